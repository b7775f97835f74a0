// Writes the seeds of fuzz_chartype: mission bodies with a character type at offset 16 and a
// mission character after it, for a guard, a deaf melee type, a type with weapon and range lists
// and one whose lists run past the body.
#include <string>
#include <vector>

#include "chartypewriter.h"
#include "support/seeds.h"

namespace {
std::vector<uint8_t> body(const toollib::CharTypeSpec& s, const toollib::MissionCharSpec& m, size_t lists) {
  std::vector<uint8_t> b(16, 0);
  toollib::writeCharType(b, s);
  toollib::writeMissionChar(b, m);
  b.resize(b.size() + lists, 0);
  for (int i = 0; i < 16; ++i) b.push_back(uint8_t(i * 37));
  return b;
}
}  // namespace

int main(int argc, char** argv) {
  std::string dir;
  if (!fuzz_seeds::folder(argc, argv, &dir)) return 2;
  toollib::CharTypeSpec guard;
  guard.typeIndex = 1;
  guard.alertRange[1] = 20;
  toollib::CharTypeSpec deaf;
  deaf.typeIndex = 0;
  deaf.hearingRange = 0;
  deaf.skill = 0;
  toollib::CharTypeSpec lists;
  lists.typeIndex = 26;
  lists.weaponList = 284, lists.weaponCount = 2, lists.rangeList = 316, lists.rangeCount = 3;
  toollib::CharTypeSpec bad = lists;
  bad.rangeCount = 1000;
  // Fighters: a style set with a full aggression, and a set outside the table (fights with none).
  toollib::CharTypeSpec styled = guard;
  styled.styleSet = 2, styled.aggression = 10;
  toollib::CharTypeSpec badStyle = guard;
  badStyle.styleSet = 9;
  bool ok = true;
  ok &= fuzz_seeds::write(dir, "guard", body(guard, {0, 0, 12, 0.5f, 1}, 0));
  ok &= fuzz_seeds::write(dir, "deaf", body(deaf, {0, 0.0005f, 0, 0, 1}, 0));
  ok &= fuzz_seeds::write(dir, "lists", body(lists, {}, 64));
  ok &= fuzz_seeds::write(dir, "badlists", body(bad, {}, 64));
  ok &= fuzz_seeds::write(dir, "styled", body(styled, {0, 0, 0, 0, 1.5f}, 0));
  ok &= fuzz_seeds::write(dir, "badstyle", body(badStyle, {}, 0));
  return ok ? 0 : 1;
}
