#pragma once
// Rooms and the room table: rooms built from room models, their portals and level-object lists,
// hazards and trigger boxes on the player's room, linked rooms, and the room of a point.
#include <cstdint>

#include "collision/portal.h"

struct SCENE;
struct SCENE_OBJECT;
struct LEVEL_OBJECT;
struct LEVEL_GROUP;
struct MISSION_ROOM;
struct MODEL;

constexpr int32_t ROOM_TABLE_SIZE = 190;
constexpr int32_t ROOM_MAX_PORTALS = 20;
constexpr int32_t ROOM_MAX_OBJECTS = 130;
constexpr int32_t ROOM_MAX_LINKED = 50;
constexpr int32_t ROOM_MAX_TRIGGER_BOXES = 15;

// Room flags.
constexpr uint16_t ROOM_HORIZONTAL_PORTAL = 0x0001;
constexpr uint16_t ROOM_HAZARD_ACTIVE = 0x0080;
constexpr uint16_t ROOM_SENSES_HIGHLIGHT = 0x0400;
constexpr uint16_t ROOM_HIDDEN = 0x1000;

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

struct CLAW_POINT {
  void* record = nullptr;
  uint32_t fired = 0;
};

struct ROOM {
  int16_t portalCount = 0;
  int16_t objectCount = 0;
  int16_t id = -1;
  uint16_t flags = 0;
  SCENE_OBJECT* renderObject = nullptr;
  uint32_t boundsFrame = 0;
  float screenBounds[4] = {};
  uint32_t contentCounts = 0;  // 0-4 dcam volumes, 5-9 dcam records, 10-14 trigger boxes, 15-19 claws, 20-24 hazard
  void* dcamVolumes = nullptr;
  void* dcamRecords = nullptr;
  TRIGGER_BOX* triggerBoxes[ROOM_MAX_TRIGGER_BOXES] = {};
  PORTAL* portals[ROOM_MAX_PORTALS] = {};
  LEVEL_OBJECT* objects[ROOM_MAX_OBJECTS] = {};
  CLAW_POINT clawPoints[2];
  uint32_t linkCounts = 0;  // 16-22 linked rooms, 23-31 destructible parts
  void* destructibles = nullptr;
  float hazardRate = 0;
  float fieldFlickerTime = 0;
  LEVEL_GROUP* levelGroup = nullptr;
  MISSION_ROOM* missionRoom = nullptr;
  float renderValue = 0.3f;
  int16_t linkedRooms[ROOM_MAX_LINKED] = {};

  // Native links: the model's world-space data.
  const ROOM_MODEL* data = nullptr;

  uint32_t triggerBoxCount() const { return (contentCounts >> 10) & 0x1F; }
  uint32_t hazardKind() const { return (contentCounts >> 20) & 0x1F; }
  uint32_t linkedCount() const { return (linkCounts >> 16) & 0x7F; }
};

extern ROOM* gRoomTable[ROOM_TABLE_SIZE];
extern int16_t gRoomCount;
extern int16_t gLiveRoomCount;
extern int16_t gPlayerRoom;
extern int16_t gPlayerPrevRoom;
extern uint32_t gPlayerControlFlags;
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
