#pragma once
// The run mission: a small mission of two rooms that plays from its start to "Mission Complete".
// Room A (group 0, x 0..10) holds the hero and, 1 m before the door in the doorway at x = 10, a
// proximity trigger whose script opens the door; room B (group 1, x 10..20) holds a soldier of
// type 0 carrying an "MP5K" on a route of three points, a climb zone and a security camera, a
// placed prop that room B's build makes and sets up (a camera made later would never be). The
// soldier's death completes the mission. Written only by our writers, with the bundles its start
// and frames read, and the damaged variants its loaders must refuse or skip.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "missionwriter.h"

namespace toollib {

// Indices of the run mission's records.
struct RunMissionIds {
  static constexpr int32_t kHero = 0, kSoldier = 1;  // characters
  static constexpr int32_t kCameraPlaced = 0;        // the camera's placed-object entry
  // Triggers, in the order they are listed.
  static constexpr int32_t kGroupLoaded = 0, kNearDoor = 1, kRoutePoint = 2, kEndOfPath = 3, kCameraSeen = 4,
                           kRedAlert = 5, kSoldierSeen = 6, kDetected = 7, kSoldierKilled = 8;
  static constexpr float kHeroStart[3] = {3.0f, 0.0f, 0.0f};
  static constexpr float kDoorX = 10.0f;
};

// The sliding door between rooms A and B of both our small missions: its model and its name.
constexpr const char* kRunDoorModel = "door_slide_ab";
constexpr const char* kRunDoorName = "ab";

// A float's bits as a mission record's word.
uint32_t runFloatWord(float f);

// The mission.
MissionWriter runMission();

// Room B's guard, as both our small missions have him: the soldier of type 0 (of the type name
// given) with his MP5K walking a route of three points once (none when emptyRoute), and the
// security camera placed in B sweeping over the doorway side with the range given, sending his
// group. Answers the soldier's character index, his route's marker object and the camera's object.
struct RunGuardRoom {
  int32_t soldier, routeMarker, cameraObject;
};
RunGuardRoom runMissionGuardRoom(MissionWriter& m, int32_t roomB, const char* typeName, float cameraRange,
                            bool emptyRoute = false);

// The bundles and loose files the run mission reads: (path, bytes). The rooms' group bundles
// ("data\\run_a.all", "data\\run_b.all": each room with its world data, the door with its opening
// and closing in room A's), and the character models, each a bundle of its own with its capsules:
// the hero ("data\\harek.all"), the soldier ("data\\grunt.all") and the camera ("data\\seccam.all").
std::vector<std::pair<std::string, std::vector<uint8_t>>> runMissionBundles();

// The damaged variants, each with the label a test names it by.
enum class RunDamage {
  FixupPastBlock,     // a fix-up listed past the end of the block
  EmptyRoute,         // the soldier's route of 0 points
  TwoTokenDoor,       // the door's model name of two tokens
  BadOpcode,          // the near-door script's first word an opcode no script knows
  TriggerType61,      // a trigger of type 61
  MissingGroupBundle, // room B's bundle missing
  NoCapsules,         // the soldier's model without its collision definition
  MissingHeroModel,   // the hero's model missing: the start stops once the rooms and door stand
};
const char* runDamageLabel(RunDamage d);
// The mission file of a variant (the bundles' damage shows in runMissionBundles(d)).
std::vector<uint8_t> runMissionFile(RunDamage d);
std::vector<std::pair<std::string, std::vector<uint8_t>>> runMissionBundles(RunDamage d);

}  // namespace toollib
