#pragma once
// The camera's collision questions: is the line between two points clear, where must a camera
// point moving from one place to another stop, and which room does a point lie in. Each query
// gathers the rooms whose bounds the segment's box touches (spreading through portals from a
// start room) and tests the segment against each room's faces or volumes, its intact
// destructible walls, its glass and the camera targets (large objects the level marks as camera
// obstacles, and the nearest doors) around the camera.
#include <cstdint>

#include "collision/collide.h"
#include "core/xmath.h"

struct ROOM;
struct PORTAL;
struct LEVEL_OBJECT;

// The rooms of the last gather: the segment's box and up to 16 (room, portal reached through)
// pairs, the first reached with no portal.
constexpr int32_t CAMERA_ROOM_LIST_MAX = 16;
struct CAMERA_ROOM_ENTRY {
  ROOM* room = nullptr;
  PORTAL* portal = nullptr;
};
struct CAMERA_ROOM_LIST {
  COLLISION_BOX box;
  int32_t count = 0;
  CAMERA_ROOM_ENTRY entries[CAMERA_ROOM_LIST_MAX];
};

// The camera targets near the camera, rebuilt at most once per mission frame (frame holds the
// gMissionFrameCount of the last rebuild; stale forces the next query to rebuild).
constexpr int32_t CAMERA_TARGET_LIST_MAX = 40;
struct CAMERA_TARGET_LIST {
  int32_t count = 0;
  LEVEL_OBJECT* objects[CAMERA_TARGET_LIST_MAX] = {};
  uint32_t frame = 0;
  bool stale = true;
};
extern CAMERA_TARGET_LIST gCameraTargetList;
// Marks the target list stale (a camera snap, a new level).
void collisionCameraTargetsMarkStale();

// What the last camera-target hit struck: set (1) by a target hit, cleared by a volume room hit.
extern int32_t gCameraTargetHitFlag;
extern COLLISION_BOX gCameraTargetHitBox;
extern LEVEL_OBJECT* gCameraTargetHit;

// The gather's switch (off): on, the gather follows the line-of-sight room walk instead of the
// box search.
extern int32_t gCameraGatherByRoomWalk;

// The room list for the segment (its box grown by margin), or null for a room id that is not a
// built room or when no room's bounds are touched.
CAMERA_ROOM_LIST* collisionGatherRoomsForSegment(int32_t roomId, const xmathVector* start, const xmathVector* end,
                                                 float margin);
// Whether the segment hits anything of the listed rooms; the hit nearest to start is left in
// gCollisionHitPoint / gCollisionHitNormal, and without a hit gCollisionHitPoint is end.
int32_t collisionSegmentVsRoomList(CAMERA_ROOM_LIST* list, const xmathVector* start, const xmathVector* end,
                                   int32_t doubleSided, float radius, int32_t withTargets);
// Whether the segment from the camera's wanted point (far) to the point it is seen from (near)
// touches the room: its destructible walls, targets, faces or volumes, then glass.
int32_t collisionSegmentVsRoomFaces(ROOM* room, const xmathVector* far, const xmathVector* near, int32_t doubleSided,
                                    float radius, int32_t withTargets);
// Whether a listed room's bounds come within radius of the point; of several the smallest.
int32_t collisionFindRoomOfPoint(const CAMERA_ROOM_LIST* list, int16_t* roomId, const xmathVector* point, float radius);
// Whether the segment leaves a listed room's bounds shrunk by shrink; the first exit wins.
int32_t collisionSegmentLeavesRooms(const CAMERA_ROOM_LIST* list, int16_t* roomId, float shrink,
                                    const xmathVector* start, const xmathVector* end, xmathVector* point);
// Moves a camera point from the from matrix's position towards the to matrix's; answers whether
// it was stopped (out then stands 0.0001 in front of what it hit) and updates the room id.
int32_t singlePointMethod(int16_t* roomId, float margin, const xmathMatrix* from, const xmathMatrix* to,
                          xmathVector* out);
// singlePointMethod whose answer becomes the to matrix's translation.
int32_t collisionResolveCameraMove(int16_t* roomId, float margin, const xmathMatrix* from, xmathMatrix* to);
int32_t collisionSegmentVsCurrentRoom(ROOM* room, float radius, const xmathMatrix* from, const xmathMatrix* to,
                                      xmathVector* out);
// True when the line (or the segment swept by radius) is clear; the room id becomes the room of
// the hit point (or -1), the normal the hit's.
int32_t collisionCameraLineClear(int32_t* roomId, const xmathVector* start, const xmathVector* end, xmathVector* normal,
                                 CAMERA_ROOM_LIST* list);
int32_t collisionCameraSweepClear(int32_t* roomId, const xmathVector* start, const xmathVector* end,
                                  xmathVector* normal, CAMERA_ROOM_LIST* list, float radius, int32_t withTargets);
// Lists the camera targets within radius of the centre in the rooms around it, and the room's
// nearest door (both leaves).
void get_camera_lobj_collision_targets(ROOM* room, const xmathVector* centre, float radius, CAMERA_TARGET_LIST* list);
int32_t collisionCameraTargetsSegment(ROOM* room, const xmathVector* far, const xmathVector* near, float radius);
int32_t collisionSegmentVsCameraTarget(LEVEL_OBJECT* object, const xmathVector* far, const xmathVector* near,
                                       float radius);
