// Character-type and mission-character records for tests, fuzz seeds and the demo mission.
#include "chartypewriter.h"

#include <cstring>

namespace toollib {
namespace {
// Appends fixed-size records and texts to a byte vector and answers where each one starts, so a
// caller can store that offset in a later record. A record is first grown with zeros, then filled
// by the little-endian put helpers at absolute positions. The helpers never grow the vector, so
// the resize has to come first. Offsets held in the records are written as plain numbers, and
// nothing here lists them for fix-up.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
void putf(std::vector<uint8_t>& b, size_t at, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  put32(b, at, v);
}
}  // namespace

size_t writeCharType(std::vector<uint8_t>& b, const CharTypeSpec& s) {
  const size_t at = b.size();
  // Offsets not written below stay zero.
  b.resize(at + 204, 0);
  put16(b, at + 4, uint16_t(s.skill));
  put16(b, at + 6, uint16_t(s.toughness));
  put16(b, at + 8, uint16_t(s.startHealth));
  putf(b, at + 12, s.viewCosine);
  putf(b, at + 16, s.sightRange);
  putf(b, at + 20, s.bodyRadius);
  putf(b, at + 24, s.awarenessBase);
  putf(b, at + 32, s.hearingRange);
  put32(b, at + 36, s.modelName);
  put32(b, at + 44, s.typeFlags);
  put16(b, at + 50, uint16_t(s.aggression));
  put16(b, at + 52, uint16_t(s.typeIndex));
  // The cast keeps the bit pattern: the default -1 is stored as FF FF.
  put16(b, at + 54, uint16_t(s.styleSet));
  putf(b, at + 56, s.headYawOffset);
  putf(b, at + 60, s.maxHealth);
  putf(b, at + 64, s.weight);
  for (int l = 0; l < 4; ++l)
    for (int i = 0; i < 4; ++i) putf(b, at + 72 + 16 * l + 4 * i, s.levelValues[l][i]);
  // Must run after the level values: levelValues[3][2] lands at 72 + 48 + 8 = 128, where
  // alertBase[0] goes, so the bases win bytes 128 to 135.
  for (int l = 0; l < 4; ++l) {
    put16(b, at + 128 + 2 * l, uint16_t(s.alertBase[l]));
    put16(b, at + 136 + 2 * l, uint16_t(s.alertRange[l]));
  }
  putf(b, at + 148, s.meleeReach);
  put16(b, at + 160, s.headModel);
  put32(b, at + 172, uint32_t(s.combatLevel));
  put32(b, at + 176, s.killReward);
  put32(b, at + 180, s.weaponList);
  put32(b, at + 184, uint32_t(s.weaponCount));
  put32(b, at + 196, s.rangeList);
  put32(b, at + 200, uint32_t(s.rangeCount));
  return at;
}

size_t writeMissionChar(std::vector<uint8_t>& b, const MissionCharSpec& s) {
  const size_t at = b.size();
  b.resize(at + 64, 0);
  put32(b, at, s.name);
  putf(b, at + 44, s.hearingOverride);
  putf(b, at + 48, s.sightOverride);
  putf(b, at + 52, s.viewOverride);
  putf(b, at + 60, s.damageMultiplier);
  return at;
}

// A text appended to an empty body gets offset 0, which the specs read as no name, so something
// must precede it.
size_t writeText(std::vector<uint8_t>& b, const std::string& text) {
  const size_t at = b.size();
  b.insert(b.end(), text.begin(), text.end());
  b.push_back(0);
  return at;
}

}  // namespace toollib
