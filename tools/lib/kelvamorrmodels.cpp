// The Kelvamorr battles' models and arena props.
#include "kelvamorrmodels.h"

#include "render/model.h"

namespace toollib {
namespace {
// Kept in step with HERO_ANIM_LOOPS in heromodel.h, which marks looping animations with the same
// bit of the flags word.
constexpr uint16_t kLoops = 0x1;
// The animations that loop: idle, stance, stalk, the run and the dazed and dying loops.
constexpr uint16_t kLooping[] = {100, 10130, 10131, 10021, 11004, 14026, 14027, 11024};
// An id belongs in one of the two lists only: kelvamorrAnimSpecs walks both, so an id in each
// would come out twice, once looping and once not.
constexpr uint16_t kOnce[] = {200,   9401,  9461,  9600,  9700,  10133, 11041, 11303, 12000, 12001, 12002, 12003,
                              12004, 12005, 12006, 13000, 13010, 13011, 13015, 13021, 13023, 13024, 13025, 13026,
                              13027, 13028, 13100, 13102, 13103, 13104, 13105, 13106, 14010, 14011, 14015, 14016,
                              14017, 14018, 14021, 14022, 14023, 14024, 14025, 14028, 15000, 15001, 15002, 15003,
                              15004, 15005, 15006, 15007, 15008, 15009, 15011, 15012, 15013, 15014, 15100, 15101,
                              15102, 15103, 15104, 15105, 15106, 10014, 10013, 11023};
// Sets no tracks, channels or ground keys; whatever is not assigned here keeps the AnimSpec
// defaults.
AnimSpec anim(uint16_t id, float duration, uint16_t flags) {
  AnimSpec a;
  a.name = "kelva" + std::to_string(id);
  a.id = id;
  a.duration = duration;
  a.flags = flags;
  return a;
}
}  // namespace

// The ground flag is set whatever leap distance the animations are later given, so the model is
// the same with and without root motion.
ModelSpec kelvamorrModelSpec(const std::string& name) { return boneChain(name.c_str(), 4, 0.5f, MODEL_FLAG_GROUND); }

// Looping animations come first, then the one-shots, each one second long. A zero or negative
// leapMotion leaves both leaps without motion.
std::vector<AnimSpec> kelvamorrAnimSpecs(float leapMotion) {
  std::vector<AnimSpec> out;
  for (uint16_t id : kLooping) out.push_back(anim(id, 1.0f, kLoops));
  for (uint16_t id : kOnce) {
    AnimSpec a = anim(id, 1.0f, 0);
    // The third component is forward travel, as in heroAnimSpec: a leapMotion of 6 moves him 6
    // units over the one-second animation.
    if (id == 11041 && leapMotion > 0) a.totalMotion = {0, 0, leapMotion, 0};
    // The final battle's leap flies as far (its landing moves no further).
    if (id == 13010 && leapMotion > 0) a.totalMotion = {0, 0, leapMotion, 0};
    out.push_back(a);
  }
  return out;
}

ModelSpec kelvamorrPropSpec(const std::string& name) { return boneChain(name.c_str(), 1, 1.0f, 0); }

std::vector<KelvamorrProp> kelvamorrArena() {
  return {{"kelvatruck2", 0.0f, 12.5f, -25.0f},
          {"kelvatruck4", -20.0f, 12.5f, -27.0f},
          {"kelvabarrel", -2.0f, 12.6f, -27.0f},
          {"kelvabattle_tank", -5.0f, 12.5f, -42.0f}};
}
// Names repeat, one entry per placed copy, so a name alone does not identify an entry. The places
// are separate literals from those in kelvamorr68Mission; a change here does not move anything
// there.
std::vector<KelvamorrProp> kelvamorr68Arena() {
  return {{"m1 hydro tank", 128.99f, 1.7f, 8.64712f},
          {"m1_hydrotank_hoist", 129.0f, 2.51f, 9.0f},
          {"m1_hydrotank_hoist", 129.0f, 2.51f, 12.0f},
          {"m1_hydrotank_hoist", 129.0f, 2.51f, 15.0f},
          {"crate1_3", 120.0f, -5.0f, 0.0f},
          {"crate1_3", 122.0f, -5.0f, 2.0f},
          {"DOOR_ANI_S_O_FIGHTSHUT", 115.0f, -5.0f, 0.0f},
          {"blowup_freaktube", 121.0f, -5.0f, -12.4f},
          {"Alarm_Beacon_01", 124.0f, -1.0f, 4.0f},  // the alarm beacons the tank's lowering switches on
          {"Alarm_Beacon_01", 134.0f, -1.0f, 4.0f}};
}
// The order matters to kelvamorr68Mission: the first name becomes the hall and the second takes
// the freak tubes.
std::vector<std::string> kelvamorr68RoomNames() { return {"l2_030", "l2_029", "l2_031"}; }
std::vector<std::string> kelvamorr68TankModels() {
  return {"hydro_tank_01.mdl", "hydro_tank_02.mdl", "hydro_tank_03.mdl", "hydro_tank_05.mdl"};
}
// Names match those of kelvamorrArena, whose barrel gets no box. With its origin at 12.5, a truck
// 3.8 high reaches 16.3 and the tank, 2.4 high, reaches 14.9.
std::vector<KelvamorrSolid> kelvamorrSolidProps() {
  // The trucks' roofs stand above 16.0 over the arena's floor of 12.5.
  return {{"kelvatruck2", {-1.2f, 0, -2.5f}, {1.2f, 3.8f, 2.5f}},
          {"kelvatruck4", {-1.2f, 0, -2.5f}, {1.2f, 3.8f, 2.5f}},
          {"kelvabattle_tank", {-1.0f, 0, -1.0f}, {1.0f, 2.4f, 1.0f}}};
}
KelvamorrSolid kelvamorrLowBlock() { return {"kelvalowblock", {-0.5f, 0, -0.5f}, {0.5f, 0.8f, 0.5f}}; }
KelvamorrSolid kelvamorrTallBlock() { return {"kelvawall", {-0.5f, 0, -0.5f}, {0.5f, 3.0f, 0.5f}}; }
ModelSpec kelvamorrSkySpec() { return boneChain("SURFACE_SKY_NIGHT.MDL", 1, 1.0f, 0); }

// These must match the model names that kelvamorr68Mission writes into its model classes and tube
// records.
std::vector<std::string> kelvamorr68PieceModels() {
  return {"m1hydrotank.mdl", "m1hoist.mdl", "crate1_3.mdl", "blowup_freaktube.mdl",
          "alarm_beacon_01.mdl"};  // the alarm beacons
}
// Appends to the mission and clears nothing, so a second call on the same writer adds a second
// boss and arena.
Kelvamorr68ArenaRecords kelvamorr68Mission(MissionWriter& m, const Kelvamorr68ArenaSpec& spec) {
  Kelvamorr68ArenaRecords out;
  const int32_t group = m.rooms.empty() ? 0 : m.rooms[0].group;
  while (m.rooms.size() < 2) m.addRoom("room" + std::to_string(m.rooms.size()), group);
  // Room 1 stands in as the hall when the arena rooms are left out; the padding to two rooms above
  // guarantees that it exists.
  int32_t hall = 1;
  if (spec.rooms) {
    for (const std::string& name : kelvamorr68RoomNames()) {
      const int32_t id = m.addRoom(name, group);
      // Only the first id is kept; -1 doubles as the "not yet set" mark.
      if (out.firstArenaRoom < 0) out.firstArenaRoom = id;
    }
    hall = out.firstArenaRoom;
  }
  CharTypeSpec t;
  t.typeIndex = 27;
  t.styleSet = 4;
  t.maxHealth = spec.bossHealth;
  // The cast drops any fraction, and bossHealth must fit 16 bits: 100.5 starts at 100.
  t.startHealth = int16_t(spec.bossHealth);
  out.boss = m.addCharacter(spec.bossName, m.addCharacterType("kelvamorr", t), spec.bossX, 0, spec.bossZ,
                           spec.bossRoom >= 0 ? spec.bossRoom : hall);
  // The placed pieces: a model class each, named as the battle finds them.
  auto place = [&](const char* model, const char* name, int32_t count, float x, float y, float z, float dz) {
    // Leaves before the class is added, so a piece that is left out has no model class either.
    if (count <= 0) return;
    // Taken before the push, so it is the index the new class is about to get.
    const int32_t cls = int32_t(m.modelClasses.size());
    m.modelClasses.push_back({model, 10, 0, 0});
    m.modelClassNames.push_back({cls, name, ""});
    // Copies are spaced along z only: three hoists with dz 3 stand at z 9, 12 and 15.
    for (int32_t i = 0; i < count; ++i) m.placed.push_back({cls, m.addObject(x, y, z + dz * float(i), hall)});
  };
  place("m1hydrotank.mdl", "m1 hydro tank", spec.tanks, 128.99f, 1.7f, 8.64712f, 0);
  place("m1hoist.mdl", "m1_hydrotank_hoist", spec.hoists, 129.0f, 2.51f, 9.0f, 3.0f);
  place("crate1_3.mdl", "crate1_3", spec.crates, 120.0f, -5.0f, 0.0f, 2.0f);
  place("alarm_beacon_01.mdl", "Alarm_Beacon_01", spec.beacons, 124.0f, -1.0f, 4.0f, 4.0f);  // the alarm beacons
  for (int32_t i = 0; i < spec.doors; ++i) {
    MissionWriter::RoomRecord r;
    r.room = hall;
    r.model = "DOOR_ANI_S_O_FIGHTSHUT";
    r.name = "DOOR_ANI_S_O_FIGHTSHUT";
    r.position[0] = 115.0f;
    r.position[2] = float(i) * 4.0f;
    r.yaw = 1.5707964f;
    m.doors.push_back(r);
  }
  for (int32_t i = 0; i < spec.tubes; ++i) {
    MissionWriter::RoomRecord r;
    // The second arena room, relying on addRoom giving consecutive ids. Without arena rooms the
    // tubes share the hall, since hall + 1 would be a room this function did not add.
    r.room = spec.rooms ? hall + 1 : hall;
    r.model = "blowup_freaktube.mdl";
    r.position[0] = 121.0f, r.position[1] = -5.0f, r.position[2] = -12.4f + 2.0f * float(i);
    m.destructibles.push_back(r);
  }
  return out;
}
}  // namespace toollib

