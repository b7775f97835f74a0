// Writes mission files made by our writer as seeds for fuzz_mission.
#include <string>

#include "missionwriter.h"
#include "support/seeds.h"

int main(int argc, char** argv) {
  std::string dir;
  if (!fuzz_seeds::folder(argc, argv, &dir)) return 2;
  toollib::MissionWriter tiny = toollib::tinyMission(0, "demo_room");
  toollib::MissionWriter groups = tiny;
  groups.types.push_back({"guard", 0, 50, 60.0f, 1, -1});
  groups.characters.push_back({"guard", 1, groups.addObject(2, 0, 2, 0), 3});
  groups.charGroups.push_back({{0, 1, -1}});
  groups.triggers.push_back({{}, 3, 12, {}, 2, 3, 0});
  groups.weapons.push_back({"pistol"});
  groups.modelNames = {"crate"};
  // Routes with points, pauses and objects, a character's assignments, and a broken route.
  toollib::MissionWriter routes = groups;
  toollib::MissionWriter::Route walk;
  for (int k = 0; k < 3; ++k) {
    toollib::MissionWriter::RoutePoint p;
    p.position[0] = float(k) * 4.0f;
    p.object = routes.addObject(p.position[0], 0, 0, 0);
    p.wait = 1.5f;
    walk.points.push_back(p);
  }
  walk.shortest = 2, walk.longest = 5, walk.pause = 1;
  routes.routes.push_back(walk);
  toollib::MissionWriter::Route broken = walk;
  broken.points[1].room = 9;
  routes.routes.push_back(broken);
  routes.assignments.push_back({1, 0, 2, 30});
  routes.assignments.push_back({1, 1, 0, 0});
  // Named groups, bounding boxes and a type's attachments.
  toollib::MissionWriter named = groups;
  named.charGroupNames = {"patrol"};
  toollib::MissionWriter::Box box;
  box.subject = 1;
  box.name = "arena";
  named.boxes.push_back(box);
  named.typeAttachments = {{}, {7, -1}};
  // Weapon records of every field, a type carrying two of them, and a record the reader refuses.
  toollib::MissionWriter weapons = groups;
  toollib::MissionWriter::Weapon gun("MP5K", 10, 4);
  gun.model = "mp5k";
  gun.shotsPerBurst = 12;
  gun.rateOfFire = 6;
  gun.reloadTime = 1.5f;
  weapons.weapons = {gun, {"BLOBBYGUN", 22}, {"Grenade", 21, 2}};
  toollib::MissionWriter::Weapon bad("Void_Sentry_Gun", 30);
  bad.rateOfFire = -2;
  weapons.weapons.push_back(bad);
  weapons.typeWeapons = {{}, {{"GUN", 0}, {"HAND", 2}}};
  // Strikes: guards whose strike reactions name rows, one the strike from above no character may
  // have, and a fighter whose style set is outside the table.
  toollib::MissionWriter strikes = groups;
  strikes.characters[0].stealthStrikeReaction = 3;
  strikes.characters[0].doubleStrikeReaction = 1;
  toollib::MissionWriter::Type fighter = strikes.types[1];
  fighter.full = true;
  fighter.record.styleSet = 9;
  fighter.record.killReward = 2;
  strikes.types.push_back(fighter);
  strikes.characters.push_back({"above", 2, strikes.addObject(3, 0, 2, 0), 0});
  strikes.characters.back().stealthStrikeReaction = 4;
  strikes.characters.back().doubleStrikeReaction = 4;
  // Level groups: several bundles with companions and read modes, rooms by group.
  toollib::MissionWriter levels = tiny;
  const int32_t hall = levels.addGroup("hall", 1);
  const int32_t yard = levels.addGroup("yard");
  levels.groups[size_t(yard)].companion = hall;
  levels.addRoom("hall", hall);
  levels.addRoom("yard", yard);
  levels.addRoom("yard_annex", yard);
  // Security: zones, a camera with its guards, an alarm point, action points of both lists.
  toollib::MissionWriter security = groups;
  security.roomZones = {"east"};
  toollib::MissionWriter::SecurityCamera camera;
  camera.object = security.addObject(1, 2, 1, 0);
  camera.guards = 0;
  security.cameras.push_back(camera);
  toollib::MissionWriter::ObjectPoint alarm;
  alarm.object = security.addObject(3, 0, 3, 0);
  alarm.group = 0;
  security.objectPoints.push_back(alarm);
  security.actionPoints[0].push_back({security.addObject(4, 0, 0, 0), 1, 1});
  security.actionPoints[1].push_back({security.addObject(5, 0, 0, 0), 0, -1});
  // Placed objects: classes, entries, an item kind and placed items of several types.
  toollib::MissionWriter placed = tiny;
  placed.modelNames = {"crate.mdl"};
  placed.modelClasses.push_back({"crate.mdl", 10, 0x10, 0});
  placed.modelClasses.push_back({"crate.mdl", 25, 0x1080, 1});
  placed.placed.push_back({0, placed.addObject(1, 0, 1, 0)});
  placed.placed.push_back({1, placed.addObject(2, 0, 1, 0)});
  placed.itemKinds.push_back({placed.placed[1].object, 4});
  placed.particles.push_back({"steam", 0, {1, 1, 1}, 2.0f});
  for (uint32_t type : {0u, 8u, 13u, 14u, 16u, 25u}) placed.placedItems.push_back({0, type, "DISHA", {1, 0, 1}});
  // A floor part with its group, part and stand-proof words, and a breakable piece.
  placed.placedItemWords[placed.placedItems.size()] = {5, 1, 1};
  placed.placedItems.push_back({0, 13u, "FLOOR_SLAB", {2, 0, 2}});
  placed.placedItems.push_back({0, 17u, "WALL_BREAK", {3, 0, 2}});
  // The rooms' door, lift and destructible records, with names good and bad.
  toollib::MissionWriter kinds = levels;
  for (const char* model : {"DOOR_SW_A", "DOOR_ANI_T_B", "DOOR_SW", "A_B_C_D_E_F_G_H"}) {
    toollib::MissionWriter::RoomRecord r;
    r.room = 1;
    r.model = model;
    r.name = std::string("door_") + model;
    r.position[0] = 10.0f;
    r.yaw = 1.5707963f;
    kinds.doors.push_back(r);
  }
  kinds.lifts.push_back({2, "LIFT_PLAT", {4, 0, 4}, 0, "", 0});
  kinds.destructibles.push_back({2, "DESTRUCTION_M3L1CANTEEN", {1, 0, 1}, 0, "", 0});
  // Camera curves, camera points and zones: a fixed zone with its own point, one choosing among
  // the points, a rail zone on a chain of two curves, and records the reader refuses.
  toollib::MissionWriter cameras = tiny;
  const int32_t eye = cameras.addObject(3, 2, 3, 0), aim = cameras.addObject(1, 0, 1, 0);
  cameras.addRecord12("", eye);
  cameras.addRecord12("", aim);
  cameras.cameraPoints = {{eye, 1, 0}, {aim, 0, 1}, {-1, 0, 0}};
  cameras.curves.push_back(toollib::MissionWriter::Curve::line("CamCurve12 - Amazing Grace", {0, 2, -3}, {6, 2, -3}, 0));
  cameras.curves.push_back(toollib::MissionWriter::Curve::line("next", {6, 2, -3}, {6, 2, 3}, 0));
  cameras.curves[0].next = 1;
  // A chain that loops and a curve in a room the mission has not: both refused.
  cameras.curves.push_back(toollib::MissionWriter::Curve::line("loopA", {0, 1, 0}, {1, 1, 0}, 0));
  cameras.curves.push_back(toollib::MissionWriter::Curve::line("loopB", {1, 1, 0}, {0, 1, 0}, 0));
  cameras.curves[2].next = 3;
  cameras.curves[3].next = 2;
  cameras.curves.push_back(toollib::MissionWriter::Curve::line("far", {0, 1, 0}, {1, 1, 0}, 9));
  toollib::MissionWriter::Zone own;
  own.subject = 0, own.target = 1, own.point = 0, own.fovMode = 1;
  toollib::MissionWriter::Zone choose = own;
  choose.point = -1, choose.flags = 3, choose.useLimit = 2;
  toollib::MissionWriter::Zone railed = own;
  railed.curve = 0, railed.lead = 0.25f;
  toollib::MissionWriter::Zone badZone = own;
  badZone.fovMode = 7;
  cameras.zones = {own, choose, railed, badZone};
  // Guns, gun zones, force fields and a floor gun's placed item, the last field's box too thin.
  toollib::MissionWriter guns = levels;
  for (int i = 0; i < 5; ++i) {
    toollib::MissionWriter::RoomRecord field;
    field.room = i % 2;
    field.model = "frame";
    field.name = "ff" + std::to_string(i);
    field.position[0] = 2.0f * float(i);
    field.yaw = 0.5f * float(i);
    if (i == 4) field.box = {0, 0, 0, 0.1f, 0.1f, 0.1f};
    guns.forceFields.push_back(field);
  }
  guns.guns.push_back({0, "sentry", {2, 0, 0}, 1.5707963f, "", 0});
  guns.roomGunZones = {{{0, 0, 0, 4, 3, 4}}, {{-1, 0, -1, 1, 2, 1}}};
  guns.placedItems.push_back({1, 2u, "floorgun", {3, 0, 3}});
  // Vehicle types and records, tripwire and mine records naming turned objects, a crane.
  toollib::MissionWriter vehicles = tiny;
  vehicles.vehicleTypes.push_back({"HUMMER", "hummer.mdl", 1, 90.0f, 25.0f, 0});
  vehicles.vehicleTypes.push_back({"STATIC", "gm_util_01.mdl", 0, 0.0f, 0.0f, 1});
  const int32_t car = vehicles.addObject(3, 0, 3, 0);
  vehicles.objects[size_t(car)].yaw = 0.7f;
  vehicles.addRecord12("car", car, 0);
  vehicles.addRecord12("piece", car, 1);
  vehicles.addRecord12("wire", vehicles.addObject(1, 1, 0, 0));
  vehicles.addRecord12("mine", vehicles.addObject(2, 0, -1, 0));
  vehicles.cranes.push_back({0, "CRANE_M3L2", {4, 4, 0}, 0.5f, "", 0});
  bool ok = fuzz_seeds::write(dir, "vehicles", vehicles.file()) && fuzz_seeds::write(dir, "guns", guns.file()) && fuzz_seeds::write(dir, "kinds", kinds.file()) && fuzz_seeds::write(dir, "security", security.file()) && fuzz_seeds::write(dir, "placed", placed.file()) &&
            fuzz_seeds::write(dir, "levels", levels.file()) && fuzz_seeds::write(dir, "tiny", tiny.file()) && fuzz_seeds::write(dir, "groups", groups.file()) &&
            fuzz_seeds::write(dir, "routes", routes.file()) && fuzz_seeds::write(dir, "named", named.file()) &&
            fuzz_seeds::write(dir, "weapons", weapons.file()) && fuzz_seeds::write(dir, "strikes", strikes.file()) &&
            fuzz_seeds::write(dir, "cameras", cameras.file());
  return ok ? 0 : 1;
}
