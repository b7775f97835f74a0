// Writes script code made by our assembler as seeds for fuzz_script: the split byte, then words.
#include <cstring>
#include <string>
#include <vector>

#include "missionwriter.h"
#include "scriptmission.h"
#include "support/seeds.h"

namespace {
std::vector<uint8_t> seed(const toollib::ScriptAsm& a, const toollib::ScriptAsm& b) {
  std::vector<uint8_t> out(1 + 4 * (a.words.size() + b.words.size()));
  out[0] = uint8_t(a.words.size());
  std::memcpy(out.data() + 1, a.words.data(), 4 * a.words.size());
  std::memcpy(out.data() + 1 + 4 * a.words.size(), b.words.data(), 4 * b.words.size());
  return out;
}
}  // namespace

int main(int argc, char** argv) {
  std::string dir;
  if (!fuzz_seeds::folder(argc, argv, &dir)) return 2;
  toollib::ScriptAsm caller, callee, waits, flags;
  caller.imm(1).cmd(279).script(5).cmd(34).imm(2).cmd(279).ret();
  callee.cmd(79).imm(42).ret();
  waits.immf(0.5f).cmd(8).trigger(2).imm(1).cmd(35).imm(0).cmd(98).ret();
  flags.imm(3).cmd(101).trigger(1).cmd(291).room(0).imm(1).imm(0).imm(0).cmd(61).text("room").cmd(119).ret();
  bool ok = fuzz_seeds::write(dir, "call", seed(caller, callee)) && fuzz_seeds::write(dir, "wait", seed(waits, flags));
  // The character, object and set-piece commands by name, on the records of the fuzz mission
  // (tools/lib/scriptmission.h): characters 1 and 2 and their group 0, room 1's door, lift, gun,
  // crane and force field, placed object 0, route 0 and particle placement 0.
  toollib::ScriptAsm people, marks, things, pieces;
  people.charGroup(0).cs("create_char").character(1).character(0).immf(2).cs("follow_char").character(1).imm(2)
      .cs("footprint").charGroup(0).imm(1).cs("group_flag_23").charGroup(0).imm(0).character(0).cs("set_target")
      .character(-1).character(1).imm(1).imm(1).cs("global_snap").character(1).imm(0).cs("kill_char").ret();
  marks.character(1).cs("rescue").character(1).cs("hurt_char").character(1).character(2).imm(0).cs("give_obj")
      .charGroup(0).imm(2).cs("group_alert").character(1).charGroup(0).cs("random_snap").imm(1).cs("player_weak").ret();
  things.room(1).text("hatch").imm(1).imm(0).cs("door_cmd").room(1).text("lift_a").imm(1).immf(1).cs("lift_send")
      .room(1).text("gun1").character(1).cs("gun_alarm_point").room(1).text("gun1").character(1).cs("gun_alarm_point")
      .room(1).text("gun1").character(1).cs("gun_alarm_point").placed(0).cs("claw_nav").placed(0).cs("claw_nav")
      .placed(0).cs("claw_nav").charGroup(0).imm(uint32_t(-1)).placed(0).cs("random_placement").text("crate")
      .cs("load_model").psys(0).imm(1).cs("psys_enable").text("steam").placed(0).immf(0).immf(1).character(-1)
      .cs("vent_gas").ret();
  pieces.room(1).text("arm").placed(0).imm(1).immf(1).imm(0).cs("crane_target").room(1).text("ff1").imm(1).imm(0)
      .cs("forcefield").placed(0).immf(1).immf(2).cs("tripwire").placed(0).imm(1).immf(50).immf(25).cs("cube")
      .text("cube").imm(1).cs("cube_by_name").character(1).character(2).cs("vehicle_turret_gunner").ret();
  ok = ok && fuzz_seeds::write(dir, "people", seed(people, marks)) && fuzz_seeds::write(dir, "things", seed(things, pieces));
  // Electricity: a bolt between the two guards, the grid switch and zones of both rooms, the
  // fence of the box on and off (rows 14, 21, 22, 112, 244).
  toollib::ScriptAsm bolts, grids;
  bolts.character(1).character(2).immf(0.05f).imm(1).imm(8).imm(0).immf(0).cmd(14).imm(1).imm(0).bbox(0).cmd(244)
      .immf(1).cmd(8).imm(0).imm(0).bbox(0).cmd(244).ret();
  grids.room(0).imm(1).imm(13).cmd(112).room(1).imm(2).imm(1).immf(0).imm(1).cmd(22).room(1).imm(1).imm(0).cmd(21)
      .room(0).imm(0).imm(1).immf(1).imm(1).cmd(22).room(1).imm(0).imm(14).cmd(112).ret();
  ok = ok && fuzz_seeds::write(dir, "electric", seed(bolts, grids));
  // Effects: "steam" along the curve, ending and not, snapped, a snap of a name not running, and
  // the weather's kinds (rows 196, 203, 242).
  toollib::ScriptAsm curve, weather;
  curve.dcam(0).text("steam").immf(1).immf(2).imm(1).cmd(196).dcam(0).text("steam").immf(0.5f).immf(1).imm(0).cmd(196)
      .text("steam").dcam(0).immf(0.5f).cmd(203).text("smoke").dcam(0).immf(2).cmd(203).ret();
  weather.imm(1).cmd(242).immf(1).cmd(8).imm(2).cmd(242).imm(0).cmd(242).imm(9).cmd(242).ret();
  ok = ok && fuzz_seeds::write(dir, "effects", seed(curve, weather));
  return ok ? 0 : 1;
}
