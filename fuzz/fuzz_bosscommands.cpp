// Fuzzes the bosses' script rows with random operands: the input is a run of 4-byte records
// {row, mode, operand kind, index}, each one row of a script of a mission of our writer that
// holds the hero, two rats (one never made), Vorsaad (character 3, made, Vorsaad's rows pick him
// by index 3), routes of four, one and no points and placed objects, all in the writers' small
// room "room0" (x and z -20..20), built in the run's scene with its level group standing
// loaded, so that the characters are made and what the rows place finds its room. Vorsaad's rows
// take his operands in their own order (records of the operand kind, numbers from the mode
// byte). The script runs through the real command handlers, and 30 frames of the rats' and
// Vorsaad's control-state updates follow each row, with the small mission objects' frame and
// the general objects. The rows are the boss subsystem's: 243 (the rat), Vorsaad's seven, 123 (the cleansing
// point), the mission objects' fourteen, 138 (the arena spawner) and the magnetic set pieces'
// (183, 184, 231, 236, 237, 246, 295), whose controllers are ended with the run as a level's end
// ends them; the third mission's guns and the oil rig (247, 286, 127, 130, 274); the void levels'
// 117 and 145 (the camera drones), 238 (a droid from a tube) and the piloted droid's 133 and 134
// (the run has no hero to take control from, so row 133 is refused; the droid made and flown is
// fuzz_bossbattle's); and the flying machines' (37,
// 148-151, 160, 173, 174, 191-193, 195, 245, 253) on a helicopter, a gunship and a troop transport
// the script makes first (row 28), whose frames run with the rats'.
// A crash, a read outside the block, a hang or a failed check is a finding: a row naming the
// wrong thing is logged and the game goes on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ai/Stateai.h"
#include "ai/ai.h"
#include "ai/controlstate.h"
#include "bosses/miscboss.h"
#include "bosses/misc_ai.h"
#include "bosses/rat.h"
#include "bosses/VoidDroid.h"
#include "bosses/void_arena.h"
#include "bosses/vorsaad.h"
#include "collision/room.h"
#include "collision/roommodel.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "level/Executor.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "miscaiwriter.h"
#include "helimodels.h"
#include "m7writer.h"
#include "missionwriter.h"
#include "psys/gobj.h"
#include "voiddroidmodels.h"
#include "ownedmodel.h"
#include "propmodel.h"
#include "render/model.h"
#include "render/object.h"
#include "render/world.h"
#include "roommodelwriter.h"
#include "vorsaadarena.h"
#include "boss_room.h"

namespace {
[[noreturn]] void unlisted(const char*) { std::abort(); }
constexpr uint32_t kRows[] = {243, 232, 233, 234, 235, 240, 241, 265, 123, 23,  24,  126, 166, 167, 178, 180,
                              181, 186, 188, 204, 211, 256, 257, 138, 183, 184, 231, 236, 237, 246, 295,
                              247, 286, 127, 130, 274, 117, 145, 238, 133, 134, 37,  148, 149, 150, 151, 160,
                              173, 174, 191, 192, 193, 195, 245, 253};
constexpr size_t kFirstMachineRow = 41;  // rows from here on take a machine's record first
constexpr size_t kFirstVorsaadRow = 1, kVorsaadRows = 7;  // 232-235, 240, 241, 265

toollib::MissionWriter world() {
  toollib::MissionWriter m = toollib::tinyMission(0, "room0");
  toollib::CharTypeSpec rat;
  rat.typeIndex = RAT_TYPE;
  const int32_t t = m.addCharacterType("rat", rat);
  m.addCharacter("rat1", t, 1, 0, 1, 0);
  m.addCharacter("rat2", t, 2, 0, -1, 0);
  toollib::CharTypeSpec boss;
  boss.typeIndex = VORSAAD_TYPE;
  m.addCharacter("vorsaad", m.addCharacterType("vorsaad", boss), 4, 2, 0, 0);
  toollib::MissionWriter::Route four, one, none;
  for (int i = 0; i < 4; ++i) {
    toollib::MissionWriter::RoutePoint p;
    p.position[0] = float(i), p.position[2] = float(i % 2) * 2.0f;
    four.points.push_back(p);
  }
  one.points.push_back({});
  m.routes = {four, one, none};
  // What the mission objects' rows name: a box, a curve and a group of the two rats.
  toollib::miscAiNamedBox(m, "box", {1, 1, 0}, {2, 2, 2}, 0);
  toollib::miscAiCurve(m, "curve", {0, 1, 0}, {3, 1, 0}, 0);
  toollib::miscAiCharacterGroup(m, "rats", {1, 2});
  // The flying machines: a helicopter, a gunship and a transport (records 0-2).
  const struct {
    const char* name;
    int16_t type;
  } machines[] = {{"heli", 2}, {"gunship", 1}, {"troopcoop", 3}};
  for (const auto& k : machines) {
    m.vehicleTypes.push_back({k.name, std::string(k.name) + ".mdl", 0, 60.0f, 20.0f, k.type});
    m.addRecord12(k.name, m.addObject(1.0f, 0, 0, 0), int32_t(m.vehicleTypes.size() - 1));
  }
  // Record 3: a helicopter the script never makes.
  m.addRecord12("unmade", m.addObject(2.0f, 0, 0, 0), 0);
  // The piloted droid's gun record.
  toollib::MissionWriter::Weapon gun("VOID_DROID_MACHINE_GUN", 5.0f);
  gun.shotsPerBurst = 20;
  m.weapons.push_back(gun);
  return m;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool hooked = false;
  if (!hooked) {
    plat_set_fatal_hook(unlisted);
    levelObjectInitPool();
  }
  hooked = true;
  static toollib::OwnedModel* model = [] {
    auto* o = new toollib::OwnedModel(toollib::ratModelSpec("rat.mdl"));
    for (const toollib::AnimSpec& a : toollib::ratAnimSpecs()) o->add(a);
    o->model.next = gModelHead;
    gModelHead = &o->model;
    return o;
  }();
  (void)model;
  // The vortex's six debris models, which it insists on.
  static std::vector<toollib::OwnedModel*> debris = [] {
    std::vector<toollib::OwnedModel*> out;
    for (const toollib::ModelSpec& spec : toollib::vortexDebrisModelSpecs()) {
      auto* o = new toollib::OwnedModel(spec);
      o->model.next = gModelHead;
      gModelHead = &o->model;
      out.push_back(o);
    }
    return out;
  }();
  (void)debris;
  // The camera drone's model, which its row insists on.
  static toollib::OwnedModel* drone = [] {
    auto* o = new toollib::OwnedModel(toollib::voidCameraModelSpec());
    o->model.next = gModelHead;
    gModelHead = &o->model;
    return o;
  }();
  (void)drone;
  static std::vector<toollib::OwnedModel*> machines = [] {
    std::vector<toollib::OwnedModel*> out;
    for (const toollib::KindModelSpec& spec : {toollib::helicopterModel("heli"), toollib::gunshipModel("gunship"),
                                               toollib::troopcoopModel("troopcoop")}) {
      auto* o = new toollib::OwnedModel(spec.model);
      o->model.next = gModelHead;
      gModelHead = &o->model;
      out.push_back(o);
    }
    return out;
  }();
  (void)machines;
  // The piloted droid's model, which row 133 asks for.
  static toollib::OwnedModel* droid = [] {
    auto* o = new toollib::OwnedModel(toollib::voidDroidModelSpec());
    for (const toollib::AnimSpec& a : toollib::voidDroidAnimSpecs()) o->add(a);
    o->model.next = gModelHead;
    gModelHead = &o->model;
    return o;
  }();
  (void)droid;
  // Vorsaad with his animations, the sphere and the tube he shows at the magnet.
  static std::vector<toollib::OwnedModel*> vorsaad = [] {
    std::vector<toollib::OwnedModel*> out;
    out.push_back(new toollib::OwnedModel(toollib::vorsaadModelSpec("vorsaad")));
    for (const toollib::AnimSpec& a : toollib::vorsaadAnimSpecs()) out.back()->add(a);
    out.push_back(new toollib::OwnedModel(toollib::vorsaadSphereModelSpec()));
    out.push_back(new toollib::OwnedModel(toollib::vorsaadTubeModelSpec()));
    for (toollib::OwnedModel* o : out) fuzz_support::listModel(&o->model);
    return out;
  }();
  (void)vorsaad;
  toollib::MissionWriter m = world();
  toollib::ScriptAsm code;
  for (int32_t k = 0; k < 3; ++k) code.record12(k).cmd(28);
  // An operand of the kind (0-9) with the index.
  auto operand = [&code](uint32_t kind, int32_t index) {
    switch (kind % 10) {
      case 9: code.record12(index % 4); break;
      case 6: code.bbox(0); break;
      case 7: code.dcam(0); break;
      case 8: code.charGroup(0); break;
      case 0: code.route(index % 3); break;
      case 1: code.character(index % 4); break;
      case 2: code.placed(0); break;
      case 3: code.imm(uint32_t(index)); break;
      case 4: code.room(0); break;
      default: code.raw(0); break;
    }
  };
  for (size_t at = 0; at + 4 <= size && at < 4 * 64; at += 4) {
    const size_t pick = data[at] % (sizeof kRows / sizeof kRows[0]);
    const uint32_t row = kRows[pick];
    const int32_t index = data[at + 3] >> 2;
    if (pick >= kFirstVorsaadRow && pick < kFirstVorsaadRow + kVorsaadRows) {
      // Vorsaad's rows take his operands in their order: the boss (or another by the index
      // byte), then the row's records, each of the operand kind, and its numbers from the mode
      // byte (a quarter of it, signed).
      code.character(data[at + 3] % 4);
      const uint32_t kind = data[at + 2];
      const float number = float(int8_t(data[at + 1])) * 0.25f;
      switch (row) {
        case 232:  // fly: waypoint, look target, speed, turn rate
          operand(kind, index), operand(kind / 10, index), code.immf(number), code.immf(5.0f);
          break;
        case 233:  // fly along a curve: curve, time, look target, teleport
          operand(kind, index), code.immf(number), operand(kind / 10, index), code.imm(data[at + 1] & 1);
          break;
        case 234:  // fire: target, seconds
        case 235:  // look: target, turn rate
          operand(kind, index), code.immf(number);
          break;
        case 240:  // drain: generator, start point, speed, turn rate, duration
          operand(kind, index), operand(kind / 10, index), code.immf(6.0f), code.immf(5.0f), code.immf(number);
          break;
        case 241:  // stop the drain: return waypoint
          operand(kind, index);
          break;
        default:  // 265: the battle
          break;
      }
      code.cmd(row);
      continue;
    }
    if (pick >= kFirstMachineRow) code.record12(data[at + 3] % 4);
    else code.character(data[at + 3] % 3);
    code.imm(uint32_t(int8_t(data[at + 1])));
    operand(data[at + 2], index);
    code.cmd(row);
  }
  code.ret();
  const int32_t script = m.addScript(code);
  const std::vector<uint8_t> file = m.file();
  const char* why = nullptr;
  std::unique_ptr<MISSION_ROOT> root = missionReadStream(file.data(), file.size(), &why);
  if (!root) return 0;
  gMissionRootOwner = std::move(root);
  gMissionRoot = gMissionRootOwner.get();
  SCENE scene{};
  gMissionScene = &scene;
  // The mission's level group stands loaded, its room built: the characters are made in it.
  if (gMissionRoot->tables[MT_LEVELGROUP].count > 0) gMissionRoot->data[missionRecord(gMissionRoot, MT_LEVELGROUP, 0) + 8] = 1;
  fuzz_support::makeBossRoom(&scene);
  executorAlloc(&gScriptExecutor);
  executorReset(&gScriptExecutor);
  gobjInit();
  miscAiMissionStart();
  gFrameTime = 1.0f / 60;
  controlStateClearList();
  std::vector<LEVEL_OBJECT*> rats;
  if (LEVEL_OBJECT* r = aiCreateCharacter(missionAddress(gMissionRoot, missionRecord(gMissionRoot, MT_CHARACTER, 1)), -1,
                                          nullptr, nullptr))
    rats.push_back(r);
  LEVEL_OBJECT* boss =
      aiCreateCharacter(missionAddress(gMissionRoot, missionRecord(gMissionRoot, MT_CHARACTER, 3)), -1, nullptr, nullptr);
  // His first update sets him up (the boss and his script record), as the level's first frame
  // does before its scripts give him errands.
  if (boss) controlStateUpdate(boss);
  // The machines the script made (row 28), by their records.
  auto machine = [](int32_t k) -> LEVEL_OBJECT* {
    const int64_t at = missionRecord(gMissionRoot, MT_RECORD12, uint32_t(k));
    if (at < 0) return nullptr;
    LEVEL_OBJECT** slot = Mission_CreatedSlot(missionAddress(gMissionRoot, missionPointer(gMissionRoot, uint32_t(at) + 8)));
    return slot ? *slot : nullptr;
  };
  if (scriptStart(&gScriptExecutor, script, script, nullptr, 1, 0)) {
    for (int frame = 0; frame < 30 * 64 && gScriptExecutor.running; ++frame) {
      executorStepAll(&gScriptExecutor);
      for (LEVEL_OBJECT* r : rats) controlStateUpdate(r);
      if (boss) controlStateUpdate(boss);
      for (int32_t k = 0; k < 3; ++k)
        if (LEVEL_OBJECT* v = machine(k)) controlStateUpdate(v);
      miscAiUpdate();
      gobjUpdateAll();
      gobjFlushKilled();
      gWorldTime += gFrameTime;
    }
  }
  gobjKillAll();
  gobjFlushKilled();
  miscAiMissionStart();
  for (LEVEL_OBJECT* r : rats) levelObjectDestroy(r);
  if (boss) levelObjectDestroy(boss);
  // The camera drones the run made go with it.
  for (LEVEL_OBJECT* o = gLevelObjectList; o;) {
    LEVEL_OBJECT* next = o->next;
    if (voidCameraOf(o)) levelObjectDestroy(o);
    o = next;
  }
  voidDroidResetModule();
  // A piloted droid ends with the run, as a level's shutdown frees it.
  if (LEVEL_OBJECT* piloted = gRemoteDroid ? gRemoteDroid->droid : nullptr) levelObjectDestroy(piloted);
  miscbossRemoteDroidFree();
  for (int32_t k = 0; k < 3; ++k)
    if (LEVEL_OBJECT* v = machine(k)) levelObjectDestroy(v);
  controlStateClearList();
  // The room goes down with its scene object, before the scene's others.
  if (ROOM* r = roomGet(0)) {
    if (r->sceneObject) objectDestroy(r->sceneObject), r->sceneObject = nullptr;
    roomDestroy(0);
  }
  for (SCENE_OBJECT* o = scene.objects; o;) o = objectDestroy(o);
  // A reap marks the dying dead, the next frees them.
  for (int pass = 0; pass < 2; ++pass)
    for (SCENE_OBJECT* o = scene.objects; o;) o = objectReap(o);
  executorFree(&gScriptExecutor);
  Mission_FreeRoot();
  gMissionScene = nullptr;
  return 0;
}
