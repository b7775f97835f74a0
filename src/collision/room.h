#pragma once
// Rooms and the room table: rooms built from room models, their portals and level-object lists,
// hazards and trigger boxes on the player's room, linked rooms, and the room of a point.
#include <cstdint>

#include "collision/portal.h"
#include "core/gamestate.h"  // ROOM, PORTAL, gRoomTable, gRoomCount

struct SCENE;
struct SCENE_OBJECT;
struct LEVEL_OBJECT;
struct LEVEL_GROUP;
struct MISSION_ROOM;
struct MODEL;

// Trigger-box flags.
constexpr uint32_t TRIGGER_BOX_ACTIVE = 0x1;
constexpr uint32_t TRIGGER_BOX_INSIDE = 0x80;
constexpr uint32_t TRIGGER_BOX_DAMAGES = 0x100;
constexpr uint32_t TRIGGER_BOX_ENTRY_FIRED = 0x200;

// A trigger box of a room: its record, the mission object that is the subject of its triggers
// and the trigger record armed for entry (bit 0 of its flags: armed).
struct TRIGGER_BOX {
  TRIGGER_BOX_RECORD box;
  void* subject = nullptr;
  const uint32_t* entryTriggerFlags = nullptr;  // null: armed
  uint32_t flags = 0;
};

extern int32_t gPlayerRoom;
extern int16_t gPlayerPrevRoom;
extern uint32_t gPlayerControlFlags;
extern float gPlayerViewDistance;  // bit 0 of gPlayerControlFlags: objects limited by distance beyond it go unseen
extern int16_t gMarkedRoom;
extern int32_t gMountCamera;
extern xmathMatrix gMountCameraMatrix;
extern int32_t gShowCameraBoxes;

// The room of a built, valid id, else null.
ROOM* roomGet(int32_t roomId);

void roomInit();
ROOM* roomCreate(SCENE* scene, const char* roomName, int32_t ignored, int32_t roomId);
void roomDestroy(int32_t roomId);
void roomDestroyAll();
void roomReleaseRenderObjects();
void roomAddLinkedRoom(ROOM* room, const ROOM* other);
int32_t roomGatherNeighbourRooms(int32_t roomId, int16_t* outIds, int32_t ignored, const xmathVector* point,
                                 float maxDistance);
ROOM* roomFindByName(const char* name);
int32_t roomFindRoomContainingPoint(const xmathVector* point, int32_t wantNearest);
int32_t roomCountPlainPortals(const ROOM* room);
int32_t roomAllPortalsMarked(const ROOM* room);
void roomSetHidden(int32_t roomId, int32_t hidden);
void roomSetHazard(ROOM* room, float percentPerSecond, int32_t kind);
int32_t roomGetRoomAfterMove(int32_t roomId, const xmathVector* from, const xmathVector* to);
void roomUpdatePlayerRoom(ROOM* room);
// Adds a trigger box (the loader's step); false when the room holds 15.
bool roomAddTriggerBox(ROOM* room, const TRIGGER_BOX_RECORD& record, void* subject, const uint32_t* entryFlags);
void roomApplyMountCamera();
// The navigation-mesh box of a room in world space, taken relative to the room object's
// placement: whether the point lies in it (min inclusive, max exclusive).
bool roomMeshBoxHolds(const ROOM* room, const xmathVector* point);
// Squared distance from the point to the room's mesh box.
float roomMeshBoxDistanceSquared(const ROOM* room, const xmathVector* point);

// The senses-highlight draw step: while the senses view shows and this frame's visibility pass
// saw a highlighted room, the highlighted triangles of each such room it listed.
int32_t roomDrawSensesHighlight();  // answers the number of rooms drawn

// Claw points: a record whose third word is the mission object to trigger. Registers one
// (false when the room holds 2).
bool roomAddClawPoint(ROOM* room, void* record);
void roomCheckClawPoints(ROOM* room);
int32_t roomCountOpenDoorways(int32_t roomId);

// The view-cone queue: 16 cones a frame, drawn after the world pass and then emptied.
constexpr int32_t ROOM_VIEW_CONE_QUEUE = 16;
void roomQueueViewConeDraw(const xmathMatrix* matrix, float halfAngle, float length, float aspect);
void roomDrawViewCones();
int32_t roomViewConeCount();
// The half angle and length of queued cone i; false beyond the queue.
bool roomViewConeAt(int32_t index, float* halfAngle, float* length);

// Debug boxes: the eight corners of a box (w = 1), and its twelve edges as debug lines, each
// corner through the matrix when one is given. A model box uses the model's collision box.
void roomBuildBoxCorners(xmathVector4 out[8], const xmathVector* min, const xmathVector* max);
void roomDrawDebugBox(const xmathMatrix* matrix, const xmathVector box[2], uint32_t colour);
void roomDrawModelBox(const xmathMatrix* matrix, const MODEL* model);

// The camera zones of a room: the level-group builder allocates the two arrays here (then
// builds them zone by zone); each rail camera owns a malloc'd sample array. Both are freed with
// the room.
#include "camera/dcamzone.h"
using ROOM_DCAM_VOLUME = ZONE_FIXED_CAMERA;
using ROOM_DCAM_RECORD = ZONE_RAIL_CAMERA;
// False when a count is above 31 (nothing is allocated).
bool roomAllocDirectorCameras(ROOM* room, int32_t volumes, int32_t records);
