// The run mission and its bundles.
#include "runmission.h"

#include <cstring>

#include "chunkwriter.h"
#include "groupbundle.h"
#include "heromodel.h"
#include "kindmodels.h"
#include "level/missiondata.h"
#include "naviwriter.h"
#include "render/model.h"
#include "soldiermodel.h"

namespace toollib {

RunGuardRoom runMissionGuardRoom(MissionWriter& m, int32_t roomB, const char* typeName, float cameraRange, bool emptyRoute) {
  // The soldier (type 0) in B.
  CharTypeSpec soldierType = guardType();
  soldierType.typeIndex = 0;
  const int32_t soldierTypeIndex = m.addCharacterType(typeName, soldierType);
  const int32_t soldier = m.addCharacter("soldier", soldierTypeIndex, 13, 0, -3, roomB);
  // The security camera is a prop placed in B (model class "seccam"): room B's build makes it,
  // then sets it up as the group's camera. It looks back towards the doorway (-x).
  MissionWriter::ModelClass camClass;
  camClass.model = "seccam";
  m.modelClasses.push_back(camClass);
  const int32_t cameraObject = m.addObject(19.5f, 2.5f, 3.5f, roomB);
  m.objects[size_t(cameraObject)].yaw = -1.5707964f;
  m.placed.push_back({int32_t(m.modelClasses.size()) - 1, cameraObject});
  const int32_t guards = m.addCharacterGroup({soldier});

  // The soldier's gun and his route of three points, walked once.
  MissionWriter::Weapon gun("MP5K", 4.0f);
  gun.model = "mp5k.mdl";
  gun.shotsPerBurst = 5;
  gun.rateOfFire = 0.15f;
  gun.reloadTime = 1.0f;
  m.weapons.push_back(gun);
  m.typeWeapons.resize(size_t(soldierTypeIndex) + 1);
  m.typeWeapons[size_t(soldierTypeIndex)].push_back({"GUN", 0});
  // Each point names the one marker the route-point trigger watches.
  const int32_t routeMarker = m.addObject(16.0f, 0, -0.5f, roomB);
  MissionWriter::Route route;
  if (!emptyRoute)
    for (const auto& [x, z] : {std::pair{16.0f, -3.0f}, {16.0f, 2.0f}, {14.0f, 2.0f}}) {
      MissionWriter::RoutePoint p;
      p.position[0] = x, p.position[2] = z;
      p.room = roomB;
      p.object = routeMarker;
      route.points.push_back(p);
    }
  m.routes.push_back(route);
  m.assignments.push_back({soldier, int32_t(m.routes.size() - 1), 1, 0});

  // The security camera: a narrow sweep over the doorway side of B; the soldier's group is sent.
  MissionWriter::SecurityCamera cam;
  cam.object = cameraObject;
  cam.sweeps = 1;
  cam.sweepRange = 40;
  cam.fieldOfView = 60;
  cam.range = cameraRange;
  cam.guards = guards;
  cam.investigate[0] = 12;
  m.cameras.push_back(cam);
  return {soldier, routeMarker, cameraObject};
}

uint32_t runFloatWord(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return bits;
}

namespace {
constexpr const char* kDoorModel = kRunDoorModel;
constexpr const char* kDoorName = kRunDoorName;

MissionWriter build(RunDamage* damage) {
  using Ids = RunMissionIds;
  MissionWriter m;
  m.missionNumber = 1;
  const int32_t groupA = m.addGroup("run_a"), groupB = m.addGroup("run_b");
  m.groups[size_t(groupA)].companion = groupB;  // room B comes in with room A
  const int32_t roomA = m.addRoom("run_a", groupA), roomB = m.addRoom("run_b", groupB);
  m.roomZones = {"run", "run"};

  // The characters: the hero in A; the soldier (type 0) in B.
  m.types.push_back({"harek", 1, 100, 100.0f, 0, -1});
  m.characters.push_back({"hero", 0, m.addObject(Ids::kHeroStart[0], Ids::kHeroStart[1], Ids::kHeroStart[2], roomA), 0});
  // The camera's range 8: from 1.5 m inside B it sees the hero come through the open door.
  const RunGuardRoom guard = runMissionGuardRoom(m, roomB, "grunt", 8, damage && *damage == RunDamage::EmptyRoute);
  const int32_t soldier = guard.soldier, routeMarker = guard.routeMarker, cameraObject = guard.cameraObject;

  // The door in the doorway between A and B, in A's table, turned to span the doorway (z).
  MissionWriter::RoomRecord door;
  door.room = roomA;
  door.model = damage && *damage == RunDamage::TwoTokenDoor ? "door_ab" : kDoorModel;
  door.position[0] = Ids::kDoorX;
  door.yaw = 1.5707964f;
  door.name = kDoorName;
  m.doors.push_back(door);

  // The proximity marker 1 m before the door.
  const int32_t marker = m.addObject(Ids::kDoorX - 1.0f, 0, 0, roomA);
  m.objectives = 1;

  // Scripts. 0: the start point's: loads group A (B with it), which creates the player.
  const int32_t enter = m.addScript(ScriptAsm().group(groupA).imm(0).cmd(60).ret());
  // 1: registers the start point at the player's placement.
  m.addScript(ScriptAsm().imm(0).character(Ids::kHero).script(enter).cmd(27).ret(), 1);
  // 2: the groups stand: the soldier is made, and the door is locked until the hero comes near it.
  const int32_t loaded = m.addScript(ScriptAsm()
                                         .character(soldier)
                                         .cs("create_char")
                                         .room(roomA)
                                         .text(kDoorName)
                                         .imm(2)
                                         .imm(0)
                                         .cs("door_cmd")
                                         .objective(0)
                                         .cmd(263)
                                         .ret());
  // 3: the hero near the door: it is unlocked and opened.
  ScriptAsm open;
  if (damage && *damage == RunDamage::BadOpcode) open.raw(0x7777u);
  open.room(roomA).text(kDoorName).imm(3).imm(0).cs("door_cmd").room(roomA).text(kDoorName).imm(0).imm(0).cs("door_cmd").ret();
  const int32_t openScript = m.addScript(open);
  // 4: the soldier is dead: the mission is complete.
  const int32_t complete = m.addScript(ScriptAsm().imm(1).cmd(64).ret());
  // 5: the watched events' own script, which does nothing.
  const int32_t nothing = m.addScript(ScriptAsm().nop().ret());

  const int32_t soldierObject = m.characters[size_t(soldier)].object;
  const int32_t heroObject = m.characters[size_t(Ids::kHero)].object;
  m.triggers.push_back({MissionRef{MT_LEVELGROUP, groupA}, loaded, 8, {0xFFFFFFFFu}, 0, 0, -1});
  // Proximity is measured every 30 to 37 frames: within 4 m of the marker it fires before the
  // running hero reaches the door.
  m.triggers.push_back({MissionRef{MT_OBJECT, marker}, openScript, 0, {runFloatWord(4.0f)}, 0, 0, -1});
  // The route's points: counted three times.
  m.triggers.push_back({MissionRef{MT_OBJECT, routeMarker}, nothing, 27, {}, 2, 3, -1});
  m.triggers.push_back({MissionRef{MT_OBJECT, soldierObject}, nothing, 3, {}, 0, 0, -1});
  m.triggers.push_back({MissionRef{MT_OBJECT, cameraObject}, nothing, 5, {}, 0, 0, -1});
  m.triggers.push_back({MissionRef{MT_OBJECT, heroObject}, nothing, 30, {}, 0, 0, -1});
  m.triggers.push_back({MissionRef{MT_OBJECT, soldierObject}, nothing, 39, {}, 0, 0, -1});
  m.triggers.push_back({MissionRef{MT_OBJECT, heroObject}, nothing, 17, {}, 0, 0, -1});
  m.triggers.push_back({MissionRef{MT_OBJECT, soldierObject}, complete, 12, {}, 0, 0, -1});
  if (damage && *damage == RunDamage::TriggerType61)
    m.triggers.push_back({MissionRef{MT_OBJECT, soldierObject}, nothing, 61, {}, 0, 0, -1});
  return m;
}

GroupRoomSpec roomB() {
  GroupRoomSpec b = walledRoom("run_b", 10, true, false);
  // The climb zone: a ladder up the far wall at x 18..19, z -4.5..-3.5, climbed facing -z.
  NaviZoneSpec climb;
  climb.min = {18, 0, -4.5f};
  climb.max = {19, 3, -3.5f};
  climb.words[1] = 2;
  b.room.navi->zones.push_back(climb);
  return b;
}

// The soldier: the grunt with a gun mount on his right hand, with or without his capsules.
std::vector<uint8_t> soldierBundle(bool capsules) {
  ModelSpec spec = soldierModelSpec();
  spec.flags |= MODEL_FLAG_BOUNDS;  // the melee test meets his bones within his box
  MountSpec gunMount;
  gunMount.name = "GUN";
  gunMount.bone = 12;
  spec.mounts.push_back(gunMount);
  ChunkStream s;
  s.chunk("MODE", modelBodyFrom(spec));
  if (capsules) s.chunk("CDEF", bytesBody(collisionDefBytes(soldierCollisionDef())));
  // Every animation his tables play: the stands and walks loop (the walks carry him forward at
  // 1.5 m/s), the rest play once.
  for (uint16_t id : {10010, 10011, 10155, 10156, 10110, 10200, 10221, 10121, 10021, 10031, 10131, 10211, 10241,
                      10141, 10142, 10201, 10212, 10301, 11440}) {
    AnimSpec a = soldierAnimSpec({id, 0.5f, true, 0});
    if (id == 10021 || id == 10031 || id == 10121 || id == 10131) a.groundKeys.push_back({a.duration, 0, 0, 1.5f, 0});
    s.chunk("ANIM", animBodyFrom(a));
  }
  for (uint16_t id : {10303, 10304, 10012, 10140, 10220, 10113, 10111, 10020, 10022, 10030, 10032, 10162, 10300,
                      10240, 10242, 10213, 10222, 10120, 10123, 10112, 10210, 10114})
    s.chunk("ANIM", animBodyFrom(soldierAnimSpec({id, 0.5f, false, 0})));
  s.term();
  return s.bytes();
}

// The hero with the box the melee test meets the soldier's in, and feet whose capsules reach
// the soldier standing beside him (the generated kicks do not swing them forward).
std::vector<uint8_t> heroBundle() {
  ModelSpec spec = heroModelSpec();
  spec.flags |= MODEL_FLAG_BOUNDS;
  CollisionDefSpec collision = heroCollisionDef();
  constexpr float kFootReach = 1.2f;
  for (size_t i = 0; i < spec.bones.size() && i < collision.capsules.size(); ++i)
    if (spec.bones[i].id & (HERO_BONE_LEFT_FOOT | HERO_BONE_RIGHT_FOOT)) collision.capsules[i].radius = kFootReach;
  ChunkStream s;
  s.chunk("MODE", modelBodyFrom(spec));
  s.chunk("CDEF", bytesBody(collisionDefBytes(collision)));
  for (const AnimSpec& a : heroAnimSpecs()) s.chunk("ANIM", animBodyFrom(a));
  s.term();
  return s.bytes();
}

std::vector<uint8_t> cameraBundle() {
  KindModelSpec k = boxModel("seccam", {-0.2f, -0.2f, -0.2f}, {0.2f, 0.2f, 0.2f});
  BoneSpec head;  // the turning head
  head.parent = 0;
  head.id = 0x4000;  // the head bone a look turns
  head.restTranslation = {0, -0.1f, 0};
  k.model.bones.push_back(head);
  ChunkStream s;
  s.chunk("MODE", modelBodyFrom(k.model));
  s.chunk("CDEF", bytesBody(collisionDefBytes(k.collision)));
  s.term();
  return s.bytes();
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> bundles(const RunDamage* damage) {
  GroupBundleSpec a, b;
  a.rooms.push_back(walledRoom("run_a", 0, false, true));
  a.kindModels.push_back(doorModel(damage && *damage == RunDamage::TwoTokenDoor ? "door_ab" : kDoorModel));
  a.textures.push_back({64, 64, 1});
  b.rooms.push_back(roomB());
  b.textures.push_back({64, 64, 2});
  std::vector<std::pair<std::string, std::vector<uint8_t>>> out;
  out.push_back({"data\\run_a.all", groupBundleBytes(a)});
  if (!(damage && *damage == RunDamage::MissingGroupBundle)) out.push_back({"data\\run_b.all", groupBundleBytes(b)});
  if (!(damage && *damage == RunDamage::MissingHeroModel)) out.push_back({"data\\harek.all", heroBundle()});
  out.push_back({"data\\grunt.all", soldierBundle(!(damage && *damage == RunDamage::NoCapsules))});
  out.push_back({"data\\seccam.all", cameraBundle()});
  {
    // The gun's model has no bones: its muzzle is reckoned from its placement.
    ChunkStream gunModel;
    gunModel.chunk("MODE", modelBody("mp5k.mdl"));
    gunModel.term();
    out.push_back({"data\\mp5k.mdl", gunModel.bytes()});
  }
  return out;
}
}  // namespace

MissionWriter runMission() { return build(nullptr); }

std::vector<std::pair<std::string, std::vector<uint8_t>>> runMissionBundles() { return bundles(nullptr); }

std::vector<std::pair<std::string, std::vector<uint8_t>>> runMissionBundles(RunDamage d) { return bundles(&d); }

const char* runDamageLabel(RunDamage d) {
  switch (d) {
    case RunDamage::FixupPastBlock: return "a fix-up past the block";
    case RunDamage::EmptyRoute: return "a route of 0 points";
    case RunDamage::TwoTokenDoor: return "a door name of two tokens";
    case RunDamage::BadOpcode: return "a script with a bad opcode";
    case RunDamage::TriggerType61: return "a trigger of type 61";
    case RunDamage::MissingGroupBundle: return "a missing group bundle";
    case RunDamage::NoCapsules: return "a character model without capsules";
    case RunDamage::MissingHeroModel: return "the hero's model missing";
  }
  return "?";
}

std::vector<uint8_t> runMissionFile(RunDamage d) {
  const MissionWriter m = build(&d);
  if (d != RunDamage::FixupPastBlock) return m.file();
  ChunkBody body = m.body();
  body.fixups.push_back(body.size() + 64);
  ChunkStream s;
  s.relocChunk("DSMW", body, MISSION_EDITOR_VERSION, 1);
  s.term();
  return s.bytes();
}

}  // namespace toollib
