// Writes the seeds of fuzz_bossbattle: each arena with its pieces whole, dropped and doubled,
// under a still pad, a pad that strikes every few frames, and one that mashes; the squad leader's
// and the freak's models with and without their pieces; the cavern with its groups left out,
// oversized or doubled; Vessalinth's arena bare and whole with her stand-in hero walking the
// rooms.
#include <cstdint>
#include <string>
#include <vector>

#include "support/seeds.h"

namespace {
// The arenas' order in the harness's table.
enum : uint8_t { KELVAMORR, KELVAMORR68, DRULMAK, SQUAD_LEADER, FREAK, VESSALINTH, BRONTAVEX, TURRET, RIG_GUN, DROID };

std::vector<uint8_t> seed(uint8_t arena, std::vector<uint8_t> own, const std::vector<uint8_t>& pad) {
  own.resize(8, 0);
  std::vector<uint8_t> out{arena};
  out.insert(out.end(), own.begin(), own.end());
  out.insert(out.end(), pad.begin(), pad.end());
  return out;
}
}  // namespace

int main(int argc, char** argv) {
  std::string dir;
  if (!fuzz_seeds::folder(argc, argv, &dir)) return 2;
  bool ok = true;
  const std::vector<uint8_t> still = {0, 0};
  const std::vector<uint8_t> strikes = {0x80, 0x01, 0, 0, 0, 0, 0x80, 0x41, 0, 0};
  std::vector<uint8_t> mash;
  for (int i = 0; i < 128; ++i) mash.push_back(uint8_t(i * 37));
  // The arenas whose bytes count their objects: all once, one dropped, one doubled.
  for (uint8_t arena : {KELVAMORR, KELVAMORR68, BRONTAVEX}) {
    const std::string a = std::to_string(arena);
    ok &= fuzz_seeds::write(dir, "arena" + a + "_whole", seed(arena, {1, 1, 1, 1, 1, 1, 1, 1}, still));
    ok &= fuzz_seeds::write(dir, "arena" + a + "_dropped", seed(arena, {0, 1, 1, 1, 1, 1, 1, 1}, strikes));
    ok &= fuzz_seeds::write(dir, "arena" + a + "_doubled", seed(arena, {1, 2, 1, 1, 1, 1, 1, 1}, strikes));
    ok &= fuzz_seeds::write(dir, "arena" + a + "_mash", seed(arena, {1, 1, 1, 1, 1, 1, 1, 1}, mash));
  }
  // The first battle with the boss within his melee reach of the hero (its fifth byte even).
  ok &= fuzz_seeds::write(dir, "arena0_reach", seed(KELVAMORR, {1, 1, 1, 1, 0, 1, 1, 1}, mash));
  ok &= fuzz_seeds::write(dir, "arena0_reach_still", seed(KELVAMORR, {1, 1, 1, 1, 2, 1, 1, 1}, strikes));
  // The cavern: every group of its own size and two zones; then group 3 left out and group 1
  // oversized with a third zone; then group 2 doubled.
  ok &= fuzz_seeds::write(dir, "drulmak_whole", seed(DRULMAK, {0xFE, 0x10}, strikes));
  ok &= fuzz_seeds::write(dir, "drulmak_missing", seed(DRULMAK, {0xB5, 0x18}, mash));
  ok &= fuzz_seeds::write(dir, "drulmak_doubled", seed(DRULMAK, {0xFF, 0x0A}, still));
  // The squad leader with the knife whole, dropped, of two bones, without the wall leap; one
  // freak and two; a few seconds of a pad that taps a button.
  std::vector<uint8_t> taps;
  for (int i = 0; i < 240; ++i) taps.push_back(uint8_t(i % 7 == 0 ? 0x10 : 0)), taps.push_back(0);
  const struct {
    const char* name;
    uint8_t arena, flags;
  } knives[] = {{"tolvo", SQUAD_LEADER, 0}, {"tolvo_no_knife", SQUAD_LEADER, 1}, {"tolvo_two_bones", SQUAD_LEADER, 2},
                {"tolvo_no_leap", SQUAD_LEADER, 4}, {"freak", FREAK, 0},           {"freaks", FREAK, 1}};
  for (const auto& s : knives) ok &= fuzz_seeds::write(dir, s.name, seed(s.arena, {s.flags}, taps));
  // Vessalinth: the stand-in hero walks the rooms (a point a second) while blows land.
  std::vector<uint8_t> walk;
  for (uint32_t f = 0; f < 1200; ++f) {
    walk.push_back(f % 30 == 0 ? 0x80 : 0);
    walk.push_back(uint8_t(((f / 60) % 16) | (f % 30 == 0 ? 0x20 : 0)));
  }
  // Three pylons, every generator, both doors, two throwables; no pylon group, no generators, no
  // doors, no throwables; one pylon, the last generator, the left door only.
  ok &= fuzz_seeds::write(dir, "vessalinth_whole", seed(VESSALINTH, {4, 0xF, 3, 2, 12}, walk));
  ok &= fuzz_seeds::write(dir, "vessalinth_bare", seed(VESSALINTH, {0, 0, 0, 0, 12}, walk));
  ok &= fuzz_seeds::write(dir, "vessalinth_lone", seed(VESSALINTH, {2, 0x8, 1, 4, 1}, walk));
  // The hero-driven guns: a press of the action button mounts, then the trigger held under
  // sweeping sticks, a zoom now and then and a long hold of the action button (the exit hold);
  // the turret usable, unusable and doubled with its floor guns; the rig
  // gun whole, without its view model and arms, without its climb-in mark, with two towers.
  std::vector<uint8_t> manned = {0x01, 0x00, 0x00, 0x00};
  for (int f = 0; f < 400; ++f) {
    const uint8_t buttons = uint8_t((f % 3 ? 0x02 : 0) | (f % 97 == 0 ? 0x10 : 0) | (f > 300 ? 0x01 : 0));
    manned.push_back(buttons);
    manned.push_back(uint8_t(((f / 40) % 4) | (((f / 25) % 4) << 2) | (((f / 60) % 4) << 4)));
  }
  ok &= fuzz_seeds::write(dir, "turret_manned", seed(TURRET, {1, 1, 1, 0}, manned));
  ok &= fuzz_seeds::write(dir, "turret_unusable", seed(TURRET, {1, 2, 0, 0}, manned));
  ok &= fuzz_seeds::write(dir, "turret_doubled", seed(TURRET, {2, 2, 1, 0}, mash));
  ok &= fuzz_seeds::write(dir, "rig_whole", seed(RIG_GUN, {1, 1, 3, 1}, manned));
  ok &= fuzz_seeds::write(dir, "rig_bare", seed(RIG_GUN, {1, 1, 0, 0}, manned));
  ok &= fuzz_seeds::write(dir, "rig_no_mark", seed(RIG_GUN, {1, 0, 3, 2}, manned));
  ok &= fuzz_seeds::write(dir, "rig_doubled", seed(RIG_GUN, {2, 2, 3, 2}, mash));
  // The piloted droid: flown forward while turning, the gun held and the charge pressed now and
  // then under an aim that sweeps; whole with two droids about it, with a clip of three, refused
  // without a placeholder, asked for twice, ended by row 134 after 3 s.
  std::vector<uint8_t> flown;
  for (int f = 0; f < 600; ++f) {
    const uint8_t buttons = uint8_t((f % 4 ? 0x08 : 0) | (f % 90 < 20 ? 0x04 : 0));
    flown.push_back(buttons);
    flown.push_back(uint8_t(((f / 50) % 4) | (3 << 2) | (((f / 30) % 4) << 4) | (((f / 70) % 4) << 6)));
  }
  ok &= fuzz_seeds::write(dir, "droid_whole", seed(DROID, {1, 2, 63, 0}, flown));
  ok &= fuzz_seeds::write(dir, "droid_small_clip", seed(DROID, {1, 1, 2, 0}, flown));
  ok &= fuzz_seeds::write(dir, "droid_no_placeholder", seed(DROID, {0, 1, 63, 0}, flown));
  ok &= fuzz_seeds::write(dir, "droid_twice", seed(DROID, {2, 0, 63, 0}, mash));
  ok &= fuzz_seeds::write(dir, "droid_ended", seed(DROID, {1, 2, 63, 0x83}, flown));
  return ok ? 0 : 1;
}
