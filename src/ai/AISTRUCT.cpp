// The character-type record read in place, and the check of its bytes.
#include "ai/AISTRUCT.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {
// Building the value byte by byte works at unaligned addresses and on either host byte order: 2C
// 01 00 00 gives 300.
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
// The bits are copied, not converted: 00 00 80 3F reads as 0x3F800000, which is 1.0.
float lef(const uint8_t* p) {
  const uint32_t u = le32(p);
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}
}  // namespace

// These getters test no bounds: the offset plus the field's width must stay within the record that
// aiCheckCharacterType has measured. The signed cast turns stored FF FF into -1.
int16_t charTypeI16(const CHARACTER_TYPE* t, uint32_t o) { return int16_t(le16(t->bytes + o)); }
uint16_t charTypeU16(const CHARACTER_TYPE* t, uint32_t o) { return le16(t->bytes + o); }
int32_t charTypeI32(const CHARACTER_TYPE* t, uint32_t o) { return int32_t(le32(t->bytes + o)); }
uint32_t charTypeU32(const CHARACTER_TYPE* t, uint32_t o) { return le32(t->bytes + o); }
float charTypeF32(const CHARACTER_TYPE* t, uint32_t o) { return lef(t->bytes + o); }
// Levels are 16 bytes apart, so level 2, index 1 reads offset 72 + 32 + 4 = 108. Level 3 with
// index 2 or 3 lands on 128 or 132, inside the alert base values.
float charTypeLevelValue(const CHARACTER_TYPE* t, int32_t level, int32_t index) {
  if (level < 0 || level > 3 || index < 0 || index > 3) return 0.0f;
  return charTypeF32(t, CT_LEVEL_VALUES + 16 * uint32_t(level) + 4 * uint32_t(index));
}
// The range test matters because the tables adjoin: level 4 would read offset 136, the alert range
// of level 0.
int16_t charTypeAlertBase(const CHARACTER_TYPE* t, int32_t level) {
  return level >= 0 && level <= 3 ? charTypeI16(t, CT_ALERT_BASE + 2 * uint32_t(level)) : 0;
}
int16_t charTypeAlertRange(const CHARACTER_TYPE* t, int32_t level) {
  return level >= 0 && level <= 3 ? charTypeI16(t, CT_ALERT_RANGE + 2 * uint32_t(level)) : 0;
}
float recordF32(const void* record, uint32_t offset) { return lef(static_cast<const uint8_t*>(record) + offset); }

namespace {
// A list of count entries of entrySize at the body offset lies inside the body.
bool listInside(size_t size, uint32_t at, int32_t count, uint32_t entrySize) {
  // A negative count must go before the unsigned cast below, which would make it huge. A zero
  // count passes with whatever offset is stored, since no entry is read.
  if (count < 0) return false;
  if (count == 0) return true;
  // The sum needs 64 bits: offset 0xFFFFFFF0 with two 16-byte entries ends at 0x100000010, which
  // 32 bits would wrap to 0x10 and accept.
  const uint64_t end = uint64_t(at) + uint64_t(uint32_t(count)) * entrySize;
  return end <= size;
}
}  // namespace

const char* aiCheckCharacterType(const uint8_t* body, size_t size, size_t offset) {
  // Testing offset against size first keeps the subtraction from wrapping. In a body of 1000
  // bytes, offset 796 leaves exactly the 204 needed and 797 is refused.
  if (!body || offset > size || size - offset < CHARACTER_TYPE_SIZE) return "record shorter than its full size";
  const CHARACTER_TYPE* t = reinterpret_cast<const CHARACTER_TYPE*>(body + offset);
  const int16_t typeIndex = charTypeI16(t, CT_TYPE_INDEX);
  if (typeIndex < -1 || typeIndex >= CT_TYPE_INDEXES) return "type index out of range";
  for (uint32_t o : {uint32_t(CT_VIEW_COSINE), uint32_t(CT_SIGHT_RANGE), uint32_t(CT_BODY_RADIUS),
                     uint32_t(CT_AWARENESS_BASE), uint32_t(CT_HEARING_RANGE), uint32_t(CT_HEAD_YAW_OFFSET),
                     uint32_t(CT_MAX_HEALTH), uint32_t(CT_MELEE_REACH)})
    if (!std::isfinite(charTypeF32(t, o))) return "perception value not finite";
  // The first value of each level's group scales the awareness; the groups' tails share bytes
  // with the alert timers and are not read as values.
  for (uint32_t level = 0; level < 4; ++level)
    if (!std::isfinite(charTypeF32(t, CT_LEVEL_VALUES + 16 * level))) return "level value not finite";
  // The name's offset counts from the start of the body, not of the record, and zero means no
  // name. The search for the ending zero byte stops at the body's end, so an unterminated name is
  // refused without reading past it.
  const uint32_t name = charTypeU32(t, CT_MODEL_NAME);
  if (name != 0) {
    if (name >= size) return "model name outside the body";
    if (!std::memchr(body + name, 0, size - name)) return "model name not ended inside the body";
  }
  if (!listInside(size, charTypeU32(t, CT_WEAPON_LIST), charTypeI32(t, CT_WEAPON_COUNT), CT_WEAPON_ENTRY_SIZE))
    return "weapon list outside the body";
  if (!listInside(size, charTypeU32(t, CT_RANGE_LIST), charTypeI32(t, CT_RANGE_COUNT), CT_RANGE_ENTRY_SIZE))
    return "range list outside the body";
  return nullptr;
}

const char* aiCheckMissionCharacter(const uint8_t* body, size_t size, size_t offset) {
  // The minimum of 64 bytes just covers the last override read below, four bytes at offset 60.
  if (!body || offset > size || size - offset < MISSION_CHARACTER_MIN_SIZE) return "character record too short";
  for (uint32_t o : {uint32_t(MC_HEARING_OVERRIDE), uint32_t(MC_SIGHT_OVERRIDE), uint32_t(MC_VIEW_OVERRIDE),
                     uint32_t(MC_DAMAGE_MULTIPLIER)})
    if (!std::isfinite(recordF32(body + offset, o))) return "character override not finite";
  return nullptr;
}

bool aiAcceptCharacterType(const uint8_t* body, size_t size, size_t offset) {
  const char* why = aiCheckCharacterType(body, size, offset);
  // A style set outside the table is told and the type fights with no style (the fight reads
  // only sets inside it).
  if (!why) {
    // The style is read only once the check has passed, when the record's bytes are known to lie
    // in the body. Style -1 passes silently; 6 is logged, yet the type is still accepted.
    const int16_t style = charTypeI16(reinterpret_cast<const CHARACTER_TYPE*>(body + offset), CT_STYLE_SET);
    if (style < -1 || style >= CT_STYLE_SETS) std::fprintf(stderr, "Fighting style non-existant\n");
    return true;
  }
  std::fprintf(stderr, "character type at %zu refused: %s\n", offset, why);
  return false;
}
