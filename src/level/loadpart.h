#pragma once
// Level groups: the mission's rooms come into the world group by group. Requests wait in a ring
// of three; a per-frame state machine takes one at a time, loads the group's bundle
// ("data\%s.all") into a resource bin of its own (at once while the mission starts, through the
// asynchronous reader while the level runs), activates the loaded resources one a frame, builds
// the group's rooms with what stands in them and fires "Level Group Fully Loaded". Unloading
// takes the group's rooms out of the world and releases its bin three world updates later.
#include <cstdint>

struct LEVEL_GROUP;
struct SCENE_OBJECT;
struct ROOM;
struct NAVI_TRIANGLE;

constexpr int32_t LEVEL_GROUP_RING = 3;
constexpr int32_t LEVEL_GROUP_SLOTS = 6;
constexpr int32_t LEVEL_GROUP_SCENERY = 4;
constexpr uint16_t LEVEL_GROUP_FIRST_BIN = 2;
constexpr uint16_t LEVEL_GROUP_LAST_BIN = 9;

struct LEVEL_GROUP_REQUEST {
  LEVEL_GROUP* group = nullptr;
  const char* overrideFile = nullptr;  // null: the group's own file name (else overrideName)
  char overrideName[64] = {};
};

struct LEVEL_GROUP_SLOT {
  uint16_t used = 0;
  uint16_t bin = 0;
  uint16_t sceneryCount = 0;
  SCENE_OBJECT* scenery[LEVEL_GROUP_SCENERY] = {};
  LEVEL_GROUP* group = nullptr;
};

// The module state (one instance).
extern LEVEL_GROUP_REQUEST gLevelGroupRing[LEVEL_GROUP_RING];
extern int16_t gLevelGroupWriteIndex, gLevelGroupReadIndex;
extern int16_t gLevelGroupQueued;
extern LEVEL_GROUP_REQUEST* gLevelGroupRequest;  // the request being processed, null when idle
extern LEVEL_GROUP_REQUEST gLevelGroupCurrent;   // its copy, taken out of the ring
extern int16_t gLevelGroupLoadState;
extern int16_t gLevelGroupDelay;
extern LEVEL_GROUP_SLOT gLevelGroupSlots[LEVEL_GROUP_SLOTS];
extern int16_t gLevelGroupNextBin;
extern int16_t gLevelGroupPendingUnloads;
extern int16_t gLevelGroupStreaming;  // 1 while a bundle is read by the asynchronous reader
// gLevelGroupBusy (1 while a request is processed) lives with the shared state words.

// Called first among the module initialisers of the mission start.
void Mission_ResetLevelGroups(int32_t full);
// Queues a request and runs one step at once. A fourth queued request is refused (logged).
void Mission_LoadLevelGroup(LEVEL_GROUP* group, const char* overrideFile);
// One step of the state machine; once a frame from the level's update.
void Mission_UpdateLevelGroups();
// Loads one bundle into a bin: at once while the mission loads, else streamed. False when the
// bundle is missing or refused (the message logged).
bool lg_load_file(const char* path, int32_t bin, int32_t readMode);
void Mission_UnloadLevelGroup(LEVEL_GROUP* group);
void Mission_UnloadAllGroupBins();
void Mission_CancelLevelGroupStream();
uint32_t Mission_IsLevelGroupStreaming();
LEVEL_GROUP_SLOT* Mission_FindGroupSlot(const LEVEL_GROUP* group);
// A mission model added to the group as scenery: its index, -1 when refused (logged).
int16_t Mission_AddGroupScenery(LEVEL_GROUP* group, const char* modelName);
void Mission_SetGroupRoomsHidden(LEVEL_GROUP* group, int32_t hidden);
void Mission_CreateLevelGroupRooms(LEVEL_GROUP* group);
// Builds one room of a MISSION_ROOM record (with what stands in it); null when not built.
ROOM* Mission_CreateRoomObjects(const void* missionRoom);
void Mission_BuildRoomBoxes(ROOM* room);
// The navigation triangle under an object point, once its room is built; null otherwise.
NAVI_TRIANGLE* Mission_ObjectPointTriangle(const void* objectPoint);
// Whether loading keeps the music waiting (installed as the music's loading test).
bool Mission_LevelGroupLoadingBusy();
