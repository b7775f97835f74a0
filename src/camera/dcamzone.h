#pragma once
// Camera zones: boxes of the mission in which the view goes from the game camera to a fixed
// camera (at a camera point, turned to frame the player and a target) or to a rail camera
// (sliding along a curve so as to stay level with the player). Each room keeps the zones that
// touch it, built when the room's level group is created; each gameplay frame the player's
// position is tested against the zones of his room. They run only while the debug setting
// "Disable Rail & Fixed Cameras" is 0 (it is 1 unless changed in the inspector).
#include <cstdint>

#include "core/xmath.h"

struct LEVEL_OBJECT;
struct ROOM;

// The zone records (128 bytes of the mission's director-camera box table), by field offset.
namespace dcam_zone {
constexpr uint32_t SUBJECT = 0;      // named entry whose word 8 is the trigger subject
constexpr uint32_t BOX = 4;          // 6 x f32 in the zone's frame
constexpr uint32_t ANGLES = 28;      // 3 x f32
constexpr uint32_t CENTRE = 40;      // 3 x f32
constexpr uint32_t TARGET = 56;      // named entry whose word 8 is the target's MISSION_OBJECT
constexpr uint32_t FLAGS = 60;       // bit 0 frame the player, bit 1 ride the nearest lift
constexpr uint32_t POINT = 64;       // the zone's own camera point, or null
constexpr uint32_t USE_LIMIT = 68;
constexpr uint32_t MIN_FOCAL = 72;
constexpr uint32_t MAX_FOCAL = 76;
constexpr uint32_t CURVE = 80;       // rail curve; null: a fixed camera
constexpr uint32_t LEAD = 84;
constexpr uint32_t RAIL_KEEP_VIEW = 92;
constexpr uint32_t DIRECT = 96;
constexpr uint32_t FOV_MODE = 100;
constexpr uint32_t HANDOVER_CUT = 104;
constexpr uint32_t HANDOVER_TRAVEL = 108;
constexpr uint32_t HANDOVER_FOV1 = 112;
constexpr uint32_t HANDOVER_FOV2 = 116;
constexpr uint32_t NO_MIRROR = 120;
constexpr uint32_t NO_FIGHT_PRIORITY = 124;
constexpr uint32_t SIZE = 128;
}  // namespace dcam_zone
// The camera points (32 bytes): their MISSION_OBJECT, the travel and keep-view words.
namespace dcam_point {
constexpr uint32_t OBJECT = 0;
constexpr uint32_t TRAVEL = 12;
constexpr uint32_t KEEP_VIEW = 16;
constexpr uint32_t SIZE = 32;
}  // namespace dcam_point

struct ZONE_FIXED_CAMERA {
  xmathMatrix frame{};
  LEVEL_OBJECT* lift = nullptr;
  xmathVector liftCentre{}, liftCamera{};  // zone centre and own camera point in the lift's frame
  xmathMatrix camera{};                    // its translation is the camera position
  int64_t point = -1;                      // the chosen camera point (block offset)
  xmathVector look{};
  int64_t zone = -1;                       // the zone record (block offset)
  float box[6] = {}, grown[6] = {};
  float radius = 0;
  xmathVector targets[2]{};
  uint8_t enabled = 0;
  uint8_t targetCount = 0;
  uint8_t ownCamera = 0;
  uint8_t candidateCount = 0;
  uint8_t fovMode = 0;
  uint8_t entryFired = 0;
  int64_t candidates[4] = {-1, -1, -1, -1};
  int32_t entryTrigger = -1;  // the mission's type-26 trigger of the zone's subject
};

struct RAIL_SAMPLE {
  xmathVector look, side, point;
};

struct ZONE_RAIL_CAMERA {
  RAIL_SAMPLE* samples = nullptr;  // owned (malloc), freed with the room
  xmathMatrix frame{};
  float box[6] = {}, grown[6] = {};
  float radius = 0;
  int64_t curve = -1, zone = -1;
  float spacing = 0, lateral = 0;
  int8_t count = 0, segment = -1;
  uint8_t vertical = 0, fovMode = 0;
};

extern ZONE_FIXED_CAMERA* gCurrentFixedCamera;
extern ZONE_RAIL_CAMERA* gCurrentRailCamera;
extern int32_t gDisableZoneCameras;  // "Disable Rail & Fixed Cameras"

// The level-group builder's two steps, one zone record at a time into the room's arrays.
void dcamInitFixedCamera(const void* zone, ZONE_FIXED_CAMERA* camera);
void dcamInitRailCamera(const void* zone, ZONE_RAIL_CAMERA* rail);
void dcamUpdateZoneCameras();
void dcamEnableZoneCameras(const void* zone, int32_t on);
void dcamDrawZoneBoxes();
// The camera point a rail camera gives for a point (the player's, raised 1.0).
xmathVector dcamRailPosition(ZONE_RAIL_CAMERA* rail, const xmathVector& p);
// The room is going: a current zone camera built in it is forgotten.
void dcamForgetRoomZones(ROOM* room);
