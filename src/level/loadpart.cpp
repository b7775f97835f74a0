// Level groups: the request ring, the per-frame state machine that loads a group's bundle into a
// bin of its own and builds its rooms, the group's scenery, and unloading.
#include "level/ffield.h"
#include "level/guns.h"
#include "level/loadpart.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "ai/SUPP.h"
#include "ai/ai.h"
#include "ai/controlstate.h"
#include "collision/collide.h"
#include "collision/navi.h"
#include "collision/pathfind.h"
#include "collision/portal.h"
#include "collision/room.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "core/platform/asyncfile.h"
#include "core/platform/vyx/plat.h"
#include "core/useful.h"
#include "level/Executor.h"
#include "level/levelobj.h"
#include "level/loadneeds.h"
#include "level/mission.h"
#include "level/missionneeds.h"
#include "psys/bulletimpact.h"
#include "psys/effects.h"
#include "psys/electricgrid.h"
#include "render/all.h"
#include "render/appresource.h"
#include "render/light.h"
#include "render/model.h"
#include "render/object.h"
#include "render/shadow.h"
#include "render/world.h"
#include "render/xball.h"
#include "render/xblight.h"
#include "sound/music.h"
#include "sound/sndbank.h"
#include "sound/sndemit.h"
#include "sound/sndscript.h"

LEVEL_GROUP_REQUEST gLevelGroupRing[LEVEL_GROUP_RING];
int16_t gLevelGroupWriteIndex = 0, gLevelGroupReadIndex = 0;
int16_t gLevelGroupQueued = 0;
LEVEL_GROUP_REQUEST* gLevelGroupRequest = nullptr;
LEVEL_GROUP_REQUEST gLevelGroupCurrent;
int16_t gLevelGroupLoadState = 0;
int16_t gLevelGroupDelay = 0;
LEVEL_GROUP_SLOT gLevelGroupSlots[LEVEL_GROUP_SLOTS];
int16_t gLevelGroupNextBin = LEVEL_GROUP_FIRST_BIN;
int16_t gLevelGroupPendingUnloads = 0;
int16_t gLevelGroupStreaming = 0;

namespace {
// Where a group record lies in the mission block, -1 for an address that is not one.
int64_t groupAt(const LEVEL_GROUP* group) {
  MISSION_ROOT* r = gMissionRoot;
  const int64_t at = missionOffsetOf(r, group);
  return missionIndexOf(r, MT_LEVELGROUP, at) < 0 ? -1 : at;
}
uint8_t groupByte(const LEVEL_GROUP* group, uint32_t offset) {
  const int64_t at = groupAt(group);
  return at < 0 ? 0 : missionU8(gMissionRoot, uint32_t(at) + offset);
}
void setGroupByte(const LEVEL_GROUP* group, uint32_t offset, uint8_t value) {
  const int64_t at = groupAt(group);
  if (at >= 0) gMissionRoot->data[at + offset] = value;
}
bool groupLoaded(const LEVEL_GROUP* group) { return groupByte(group, 8) != 0; }
uint8_t groupBin(const LEVEL_GROUP* group) { return groupByte(group, 10); }

// The group of a room id (null for none), and whether a room belongs to the group.
LEVEL_GROUP* roomGroup(int32_t roomId) { return roomId < 0 ? nullptr : Mission_GetRoomLevelGroup(roomId); }
bool roomInGroup(int32_t roomId, const LEVEL_GROUP* group) { return group && roomGroup(roomId) == group; }

// The MISSION_ROOM records of a group, in table order (index = room id).
template <typename F>
void forGroupRooms(const LEVEL_GROUP* group, F&& f) {
  MISSION_ROOT* r = gMissionRoot;
  if (!r) return;
  const int64_t at = groupAt(group);
  for (uint32_t i = 0; at >= 0 && i < r->tables[MT_ROOM].count; ++i) {
    const uint32_t rec = r->tables[MT_ROOM].offset + 88 * i;
    if (missionPointer(r, rec + 76) == at) f(int32_t(i), rec);
  }
}
// The built rooms of a group.
template <typename F>
void forBuiltGroupRooms(const LEVEL_GROUP* group, F&& f) {
  for (int32_t id = 0; id < gRoomCount; ++id)
    if (ROOM* room = roomGet(id); room && room->levelGroup == group && group) f(room);
}

// The room id of a MISSION_OBJECT (by offset), -2 when the offset is not one.
int32_t objectRoom(int64_t object) {
  if (missionIndexOf(gMissionRoot, MT_OBJECT, object) < 0) return -2;
  return missionI32(gMissionRoot, uint32_t(object) + 64);
}

// Native records beside the block: the triangle under each object point, and which bounding
// boxes were turned into room trigger boxes (with the record they got).
std::vector<NAVI_TRIANGLE*> gObjectPointTriangles;
struct MadeTriggerBox {
  bool made = false;
  TRIGGER_BOX_RECORD record;
};
std::vector<MadeTriggerBox> gMadeTriggerBoxes;
// The sound emitters' sources: the placements' matrices, copied out of the block.
constexpr int32_t kEmitterSources = 64;
std::array<std::array<float, 16>, kEmitterSources> gEmitterSources;
int32_t gEmitterSourceCount = 0;

void sizeSideRecords() {
  MISSION_ROOT* r = gMissionRoot;
  gObjectPointTriangles.assign(r ? r->tables[MT_OBJPOINT].count : 0, nullptr);
  gMadeTriggerBoxes.assign(r ? r->tables[MT_BBOX].count : 0, MadeTriggerBox{});
}

bool binUsedByModels(uint32_t bin) {
  for (MODEL* m = gModelHead; m; m = m->next)
    for (MODEL* k = m; k; k = k->linked)
      if (k->bin == bin && k->userCount) return true;
  return false;
}

// ---------------------------------------------------------------- slots and bins

LEVEL_GROUP_SLOT* takeSlot(LEVEL_GROUP* group) {
  for (LEVEL_GROUP_SLOT& s : gLevelGroupSlots) {
    if (s.used) continue;
    s.used = 1;
    s.sceneryCount = 0;
    s.group = group;
    s.bin = uint16_t(gLevelGroupNextBin);
    int32_t advances = 0;
    for (;;) {
      ASSERT(advances < 19, "Seem to have used up all the bin indexes for the level groups");
      ++advances;
      if (++gLevelGroupNextBin > LEVEL_GROUP_LAST_BIN) gLevelGroupNextBin = LEVEL_GROUP_FIRST_BIN;
      bool taken = false;
      for (const LEVEL_GROUP_SLOT& o : gLevelGroupSlots) taken |= o.used && o.bin == uint16_t(gLevelGroupNextBin);
      if (!taken) break;
    }
    return &s;
  }
  return nullptr;
}

void freeSlotsOf(const LEVEL_GROUP* group) {
  for (LEVEL_GROUP_SLOT& s : gLevelGroupSlots)
    if (s.used && s.group == group) s = LEVEL_GROUP_SLOT{};
}

// ---------------------------------------------------------------- the file

// Loads the request's file (state 3). False when the group could not take a slot.
void loadGroupFile(LEVEL_GROUP_REQUEST* q) {
  LEVEL_GROUP* g = q->group;
  const int64_t at = groupAt(g);
  if (at < 0) return;
  const char* name = q->overrideFile;
  if (name) {
    if (gMissionFullLoad) setGroupByte(g, 8, 0);
  } else {
    name = missionText(gMissionRoot, uint32_t(at) + 12);
  }
  if (!groupLoaded(g) && name && *name) {
    // A restart keeps the groups' bins: a group whose bin still holds its bundle takes it again.
    if (LEVEL_GROUP_SLOT* kept = q->overrideFile ? nullptr : Mission_FindGroupSlot(g)) {
      setGroupByte(g, 10, uint8_t(kept->bin));
      setGroupByte(g, 8, 1);
      return;
    }
    LEVEL_GROUP_SLOT* slot = takeSlot(g);
    if (!slot) {
      // A seventh group: the request is refused and the group stays unloaded.
      plat_debug_printf("Too many active level groups\n");
      return;
    }
    char stem[128], path[160];
    std::snprintf(stem, sizeof stem, "%s", name);
    char stripped[128];
    strip_extension(stem, stripped);
    std::snprintf(path, sizeof path, "data\\%s.all", stripped);
    if (!lg_load_file(path, slot->bin, groupByte(g, 9) == 0 ? 1 : 0)) {
      // Missing or refused: the group stays unloaded, its slot free again.
      *slot = LEVEL_GROUP_SLOT{};
      return;
    }
    setGroupByte(g, 10, uint8_t(slot->bin));
  }
  setGroupByte(g, 8, 1);
}

// Unloads a bin a refused load filled.
void dropBin(uint32_t bin) {
  allUnloadBin(bin);
  resman_release_unreferenced();
}

// The streamed bundle arrived (states 2 and 4). False while it is still on its way.
bool fileArrived(LEVEL_GROUP_REQUEST* q) {
  if (!gLevelGroupStreaming) return true;
  if (!allStreamFinished()) return false;
  gLevelGroupStreaming = 0;
  plat_debug_printf("Stream End Frame: %d\n", int(gFrameCount));
  plat_debug_printf("***************************\n\n\n");
  const uint32_t bin = groupBin(q->group);
  if (const char* why = allCheckParsed(bin)) {
    // A damaged bundle: refused with the loader's message; the group stays unloaded.
    plat_debug_printf("Level group bundle refused: %s\n", why);
    dropBin(bin);
    freeSlotsOf(q->group);
    setGroupByte(q->group, 8, 0);
    q->group = nullptr;  // nothing to build
    return true;
  }
  allLoad(nullptr, ALL_FLAG_NO_FILE, bin);
  return true;
}

// ---------------------------------------------------------------- activation

// The resources this request has started; one whose activation failed is not started again, so
// the request goes on without it.
std::vector<const CXBPackedResource*> gStarted;
CXBPackedResource* gActivating = nullptr;
CXBPackedResource* nextPending() {
  for (CXBPackedResource& r : gResources)
    if (r.registered && !r.active && std::find(gStarted.begin(), gStarted.end(), &r) == gStarted.end()) return &r;
  return nullptr;
}

// The fix-up of the models a group's load brought (the models of its bin).
void fixupBinModels(uint32_t bin) {
  for (MODEL* m = gModelHead; m; m = m->next)
    if (m->bin == bin && m->body) model_fixup(m);
}

// ---------------------------------------------------------------- music

void resumeMusic() {
  if (!(gGameFlags & 0xCu)) musicPlayDeferred();
  gMusicDeferred.pending = 0;
}

// ---------------------------------------------------------------- finishing

void startSoundEmitters(LEVEL_GROUP* group) {
  MISSION_ROOT* r = gMissionRoot;
  for (uint32_t i = 0; i < r->tables[MT_EMITTER].count; ++i) {
    const uint32_t at = r->tables[MT_EMITTER].offset + 24 * i;
    const int64_t record = missionPointer(r, at);
    const int64_t object = record < 0 ? -1 : missionPointer(r, uint32_t(record) + 8);
    const int32_t room = objectRoom(object);
    if (room < 0 || !roomInGroup(room, group)) continue;
    // The compiled-in script the placement names: entry of bank.
    const uint32_t bank = missionU32(r, at + 4), entry = missionU32(r, at + 8);
    SNDSCRIPT_INSTRUCTION* script = nullptr;
    for (uint32_t b = 0; gSoundScriptGroups && gSoundScriptGroups[b].list; ++b) {
      if (b != bank) continue;
      for (uint32_t e = 0; gSoundScriptGroups[b].list[e].script || gSoundScriptGroups[b].list[e].name; ++e)
        if (e == entry) script = gSoundScriptGroups[b].list[e].script;
      break;
    }
    if (!script) {
      plat_debug_printf("Sound emitter %u names no sound script (%u, %u)\n", i, bank, entry);
      continue;
    }
    if (gEmitterSourceCount >= kEmitterSources) {
      plat_debug_printf("Too many sound emitters placed: %u skipped\n", i);
      continue;
    }
    std::array<float, 16>& source = gEmitterSources[size_t(gEmitterSourceCount++)];
    for (uint32_t k = 0; k < 16; ++k) source[k] = missionF32(r, uint32_t(object) + 4 * k);
    const uint32_t emitter =
        sndemit_create(source.data(), SNDEMIT_MATRIX, 20, missionF32(r, at + 12), missionF32(r, at + 16));
    if (emitter) sndemit_play_soundscript(emitter, script, 1.0f, __FILE__, __LINE__);
  }
}

void finishGroup(LEVEL_GROUP_REQUEST* q) {
  LEVEL_GROUP* group = q->group;
  gLevelGroupRequest = nullptr;
  if (!group || !groupLoaded(group)) return;  // refused: nothing was loaded, nothing fires
  Mission_CreateLevelGroupRooms(group);
  scriptClearTriggerResult(&gScriptExecutor);
  executorAddValue(&gScriptExecutor, uint32_t(missionIndexOf(gMissionRoot, MT_LEVELGROUP, groupAt(group))));
  scriptFireTriggerOn(&gScriptExecutor, group, 8, -1);
  if (gLevelSoundBank == -1) {
    char bank[32];
    std::snprintf(bank, sizeof bank, "m%dsbk", int(gMission & 0xFFFF));
    gLevelSoundBank = sndbank_load(bank, 0);
  }
  startSoundEmitters(group);
}

// The bin release three world updates after an unload; one scheduled before the module was
// reset for another mission does nothing (the start released what was left).
uint32_t gGeneration = 0;
void releaseGroupBin(uint32_t groupOffset, uint32_t binWord) {
  if ((binWord >> 8) != (gGeneration & 0xFFFFFF)) return;
  const uint32_t bin = binWord & 0xFF;
  for (LEVEL_GROUP_SLOT& s : gLevelGroupSlots)
    if (s.used && s.bin == bin && missionOffsetOf(gMissionRoot, s.group) == int64_t(groupOffset)) s = LEVEL_GROUP_SLOT{};
  allUnloadBin(bin);
  if (gLevelGroupPendingUnloads > 0) --gLevelGroupPendingUnloads;
}
}  // namespace

// ---------------------------------------------------------------- the interface

bool Mission_LevelGroupLoadingBusy() { return gLevelGroupStreaming != 0 || !async_is_file_closed(); }

void Mission_ResetLevelGroups(int32_t full) {
  musicSetLoadingTest(Mission_LevelGroupLoadingBusy);
  if (full) {
    ++gGeneration;
    // Bins a previous mission left behind (its objects gone) are released before they are reused.
    for (LEVEL_GROUP_SLOT& s : gLevelGroupSlots)
      if (s.used && !binUsedByModels(s.bin)) allUnloadBin(s.bin);
    gLevelGroupNextBin = LEVEL_GROUP_FIRST_BIN;
    gLevelGroupPendingUnloads = 0;
    gLevelGroupStreaming = 0;
    gLevelGroupQueued = 0;
    gLevelGroupWriteIndex = gLevelGroupReadIndex = 0;
    gLevelGroupRequest = nullptr;
    gMusicDeferred.track = -1;
    for (LEVEL_GROUP_SLOT& s : gLevelGroupSlots) s.used = 0;
  }
  for (LEVEL_GROUP_SLOT& s : gLevelGroupSlots) s.sceneryCount = 0;
  gMusicDeferred.pending = 0;
  gMusicDeferred.loop = 0;
  gEmitterSourceCount = 0;
  gObjectPointTriangles.clear();
  gMadeTriggerBoxes.clear();
}

void Mission_LoadLevelGroup(LEVEL_GROUP* group, const char* overrideFile) {
  if (groupAt(group) < 0) return;
  if (gLevelGroupQueued >= LEVEL_GROUP_RING) {
    plat_debug_printf("Too many stacked LoadLevelGroups!\n");
    return;
  }
  ++gLevelGroupQueued;
  LEVEL_GROUP_REQUEST& q = gLevelGroupRing[gLevelGroupWriteIndex];
  q.group = group;
  q.overrideFile = nullptr;
  if (overrideFile) {
    std::snprintf(q.overrideName, sizeof q.overrideName, "%s", overrideFile);
    q.overrideFile = q.overrideName;
  }
  if (++gLevelGroupWriteIndex >= LEVEL_GROUP_RING) gLevelGroupWriteIndex = 0;
  // Requests made while the level runs wait four frames; the mission start's load at once.
  gLevelGroupDelay = gLevelRunning && !gMissionLoading ? 4 : 0;
  Mission_UpdateLevelGroups();
}

void Mission_UpdateLevelGroups() {
  allCheckDiscError();
  if (!gLevelGroupRequest) {
    if (gLevelGroupQueued > 0) {
      --gLevelGroupQueued;
      gLevelGroupLoadState = 0;
      // The current request is a copy: the ring's entry is free again for a third waiting one.
      gLevelGroupCurrent = gLevelGroupRing[gLevelGroupReadIndex];
      if (gLevelGroupCurrent.overrideFile) gLevelGroupCurrent.overrideFile = gLevelGroupCurrent.overrideName;
      gLevelGroupRequest = &gLevelGroupCurrent;
      if (++gLevelGroupReadIndex >= LEVEL_GROUP_RING) gLevelGroupReadIndex = 0;
      gStarted.clear();
      gActivating = nullptr;
    }
    if (!gLevelGroupRequest) {
      gLevelGroupBusy = 0;
      return;
    }
  }
  if (gLevelGroupDelay > 0) {
    --gLevelGroupDelay;
    gLevelGroupBusy = 1;
    return;
  }
  for (bool again = true; again && gLevelGroupRequest;) {
    again = false;
    allCheckDiscError();
    LEVEL_GROUP_REQUEST* q = gLevelGroupRequest;
    switch (gLevelGroupLoadState) {
      case 0:
        if (gLevelGroupPendingUnloads == 0) gLevelGroupLoadState = 1, again = true;
        break;
      case 1: gLevelGroupLoadState = 3, again = true; break;
      case 2:
      case 4:
        if (fileArrived(q)) gLevelGroupLoadState = 5, again = true;
        break;
      case 3:
        loadGroupFile(q);
        gLevelGroupLoadState = 4;
        again = true;
        break;
      case 5:
        if (CXBPackedResource* r = nextPending()) {
          gStarted.push_back(r);
          gActivating = r;
          r->async_activate_resource();
          gLevelGroupLoadState = 6;
          again = true;
        } else {
          if (q->group && groupLoaded(q->group) && Mission_FindGroupSlot(q->group))
            fixupBinModels(groupBin(q->group));
          if (gLevelGroupQueued == 0) resumeMusic();
          finishGroup(q);
        }
        break;
      case 6:
        // One resource a frame: the next is started at the next step.
        if (!gActivating || gActivating->active || !gActivating->registered ||
            gActivating->async_update_CreateEnhancedResource()) {
          gActivating = nullptr;
          gLevelGroupLoadState = 5;
        }
        break;
      default: gLevelGroupLoadState = 0; break;
    }
  }
  gLevelGroupBusy = gLevelGroupRequest ? 1 : 0;
}

bool lg_load_file(const char* path, int32_t bin, int32_t readMode) {
  if (gMissionLoading) {
    gLevelGroupStreaming = 0;
    if (allBundleSize(path) == 0) {
      plat_debug_printf("Mission_LoadLevelGroup: File not found\n");
      return false;
    }
    // The bundle is read at once, then checked before anything of it is registered.
    void* buffer = nullptr;
    const int32_t answer = allStreamStart(path, &buffer, uint32_t(readMode));
    ASSERT(answer != -1, "We're already streaming in data");
    if (answer <= 0) {
      plat_debug_printf("Mission_LoadLevelGroup: File not found\n");
      return false;
    }
    allAddToBin(uint32_t(bin), buffer);
    while (!allStreamFinished()) {
      allCheckDiscError();
      std::this_thread::yield();
    }
    if (const char* why = allCheckParsed(uint32_t(bin))) {
      plat_debug_printf("Level group bundle refused: %s\n", why);
      dropBin(uint32_t(bin));
      return false;
    }
    allLoad(nullptr, ALL_FLAG_NO_FILE | uint32_t(readMode & 1), uint32_t(bin));
    resman_activate_all();
    fixupBinModels(uint32_t(bin));
    return true;
  }
  gLevelGroupStreaming = 1;
  // The music waits for the load: a track playing now is played again after it.
  if (!musicPauseForLoad()) {
    if (!gMusicDeferred.pending) {
      gMusicDeferred.track = -1;
      plat_debug_printf("lg_load_file() cleared track_after_load. (stacked %d)\n", int(gLevelGroupQueued));
    } else {
      plat_debug_printf("lg_load_file() already cleared track_after_load (stacked %d)\n", int(gLevelGroupQueued));
    }
  }
  plat_debug_printf("\n\n***************************\n");
  plat_debug_printf("Stream Start Frame: %d\n", int(gFrameCount));
  void* buffer = nullptr;
  const int32_t answer = allStreamStart(path, &buffer, uint32_t(readMode));
  ASSERT(answer != -1, "We're already streaming in data");
  if (answer == 0) {
    gLevelGroupStreaming = 0;
    plat_debug_printf("Mission_LoadLevelGroup: File not found\n");
    return false;
  }
  allAddToBin(uint32_t(bin), buffer);
  return true;
}

LEVEL_GROUP_SLOT* Mission_FindGroupSlot(const LEVEL_GROUP* group) {
  for (LEVEL_GROUP_SLOT& s : gLevelGroupSlots)
    if (s.used && s.group == group) return &s;
  return nullptr;
}

void Mission_UnloadAllGroupBins() {
  for (LEVEL_GROUP_SLOT& s : gLevelGroupSlots) {
    if (!s.used) continue;
    // A bin whose models still stand in the scene waits for the next full unload.
    if (binUsedByModels(s.bin)) continue;
    allUnloadBin(s.bin);
    s.used = 0;
  }
}

void Mission_CancelLevelGroupStream() {
  if (!gLevelGroupRequest) return;
  if (gLevelGroupStreaming) {
    async_reset();
    allStreamCancel();
  }
  gLevelGroupRequest = nullptr;
  gLevelGroupQueued = 0;
  gLevelGroupReadIndex = gLevelGroupWriteIndex;
  gLevelGroupStreaming = 0;
  gLevelGroupBusy = 0;
}

uint32_t Mission_IsLevelGroupStreaming() {
  return gLevelGroupRequest || gLevelGroupReadIndex != gLevelGroupWriteIndex || gLevelGroupQueued ? 1 : 0;
}

int16_t Mission_AddGroupScenery(LEVEL_GROUP* group, const char* modelName) {
  LEVEL_GROUP_SLOT* slot = Mission_FindGroupSlot(group);
  // The model keeps the bin it lies in (a stamp of another would outlive the bin's memory).
  MODEL* model = modelName && slot ? Mission_GetModel(modelName, slot->bin, 0) : nullptr;
  if (!slot || !model) {
    plat_debug_printf("Scenery %s refused: %s\n", modelName ? modelName : "?", slot ? "not a mission model" : "group not loaded");
    return -1;
  }
  if (slot->sceneryCount >= LEVEL_GROUP_SCENERY) {
    plat_debug_printf("Too much scenery in one level group: %s skipped\n", modelName);
    return -1;
  }
  SCENE_OBJECT* o = gMissionScene ? objectCreate(gMissionScene, model, nullptr) : nullptr;
  if (!o) return -1;
  o->room = 0;
  o->flags &= ~0x80u;
  xmathIdentityMatrix(&o->placement[0]);
  xmathIdentityMatrix(&o->placement[1]);
  slot->scenery[slot->sceneryCount] = o;
  return int16_t(slot->sceneryCount++);
}

void Mission_SetGroupRoomsHidden(LEVEL_GROUP* group, int32_t hidden) {
  forBuiltGroupRooms(group, [&](ROOM* room) { roomSetHidden(room->id, hidden); });
}

NAVI_TRIANGLE* Mission_ObjectPointTriangle(const void* objectPoint) {
  const int32_t i = missionIndexOf(gMissionRoot, MT_OBJPOINT, missionOffsetOf(gMissionRoot, objectPoint));
  return i < 0 || size_t(i) >= gObjectPointTriangles.size() ? nullptr : gObjectPointTriangles[size_t(i)];
}

// ---------------------------------------------------------------- building

ROOM* Mission_CreateRoomObjects(const void* missionRoom) {
  MISSION_ROOT* r = gMissionRoot;
  const int64_t rec = missionOffsetOf(r, missionRoom);
  const int32_t id = missionIndexOf(r, MT_ROOM, rec);
  if (id < 0) return nullptr;
  const char* name = missionText(r, uint32_t(rec));
  // A room that stands already (a group asked for again) is left as it is.
  if (roomGet(id)) return nullptr;
  ROOM* room = roomCreate(gMissionScene, name, 0, id);
  if (!room) return nullptr;
  room->missionRoom = reinterpret_cast<MISSION_ROOM*>(const_cast<void*>(missionRoom));
  room->levelGroup = reinterpret_cast<LEVEL_GROUP*>(missionAddress(r, missionPointer(r, uint32_t(rec) + 76)));
  if (room->sceneObject && room->sceneObject->model && gMissionScene)
    lightCreateModelLights(gMissionScene, room->sceneObject->model, id);
  pathfindClearPortalMemories();
  auto list = [&](uint32_t at, void (*create)(ROOM*, const void*, int32_t)) {
    const int32_t count = missionI32(r, uint32_t(rec) + at + 4);
    const int64_t records = missionPointer(r, uint32_t(rec) + at);
    if (count > 0 && records >= 0) create(room, missionAddress(r, records), count);
  };
  list(12, liftCreate);
  list(4, doorCreate);
  list(28, craneCreate);
  list(68, destructCreate);
  list(52, gunCreateFromMission);
  // Tripwire records (offset 20) have no step here: tripwires are made by script commands.
  list(60, Mission_CreateGPIs);
  return room;
}

void Mission_BuildRoomBoxes(ROOM* room) {
  MISSION_ROOT* r = gMissionRoot;
  if (!room || !r) return;
  const COLLISION_BOX bounds{room->data ? room->data->meshMin : xmathVector{0, 0, 0},
                             room->data ? room->data->meshMax : xmathVector{0, 0, 0}};
  auto touches = [&](const float box[6], const xmathVector& centre) {
    return collisionBoxOverlapsSphere(&bounds, &centre, bbox_max_abs_extent(box));
  };
  // Camera zones: without a rail curve a fixed camera, with one a rail camera; at most 31 of
  // each a room (the rest are logged and left out). A zone the reader refused is skipped.
  std::vector<uint32_t> volumes, records;
  for (uint32_t i = 0; i < r->tables[MT_DCAMBOX].count; ++i) {
    if (i < r->zoneRefused.size() && r->zoneRefused[i]) continue;
    const uint32_t at = r->tables[MT_DCAMBOX].offset + 128 * i;
    float box[6];
    for (uint32_t k = 0; k < 6; ++k) box[k] = missionF32(r, at + 4 + 4 * k);
    const bool volume = missionPointer(r, at + 80) < 0;
    if (volume)
      for (uint32_t k = 0; k < 3; ++k)
        if (box[k] > box[k + 3]) {
          std::swap(box[k], box[k + 3]);
          uint32_t lo, hi;
          std::memcpy(&lo, &box[k], 4);
          std::memcpy(&hi, &box[k + 3], 4);
          missionPut32(r, at + 4 + 4 * k, lo);
          missionPut32(r, at + 16 + 4 * k, hi);
        }
    const xmathVector centre{missionF32(r, at + 40), missionF32(r, at + 44), missionF32(r, at + 48)};
    if (!touches(box, centre)) continue;
    std::vector<uint32_t>& list = volume ? volumes : records;
    if (list.size() < 31) list.push_back(at);
    else plat_debug_printf("Room %d has more than 31 camera zones of a kind\n", int(room->id));
  }
  if ((!volumes.empty() || !records.empty()) &&
      roomAllocDirectorCameras(room, int32_t(volumes.size()), int32_t(records.size()))) {
    for (size_t k = 0; k < volumes.size(); ++k)
      dcamInitFixedCamera(missionAddress(r, volumes[k]), static_cast<ROOM_DCAM_VOLUME*>(room->dcamVolumes) + k);
    for (size_t k = 0; k < records.size(); ++k)
      dcamInitRailCamera(missionAddress(r, records[k]), static_cast<ROOM_DCAM_RECORD*>(room->dcamRecords) + k);
  }
  // Trigger boxes of subjects in this room's group that touch the room.
  if (gMadeTriggerBoxes.size() != r->tables[MT_BBOX].count) sizeSideRecords();
  for (uint32_t i = 0; i < r->tables[MT_BBOX].count; ++i) {
    const uint32_t at = r->tables[MT_BBOX].offset + 60 * i;
    const int64_t subject = missionPointer(r, at);
    const int32_t subjectRoom = objectRoom(subject);
    if (subjectRoom < 0 || !roomInGroup(subjectRoom, room->levelGroup)) continue;
    float box[6];
    for (uint32_t k = 0; k < 6; ++k) box[k] = missionF32(r, at + 8 + 4 * k);
    const xmathVector centre{missionF32(r, at + 48), missionF32(r, at + 52), missionF32(r, at + 56)};
    if (!touches(box, centre)) continue;
    MadeTriggerBox& made = gMadeTriggerBoxes[i];
    if (!made.made) {
      TRIGGER_BOX_RECORD t{};
      const xmathVector angles{missionF32(r, at + 36), missionF32(r, at + 40), missionF32(r, at + 44)};
      xmathEulerTranslationToMatrix(&t.placement, &angles, &centre);
      // Every box reaches at least 0.7 from its centre on each side.
      float reach[6];
      for (uint32_t k = 0; k < 3; ++k) {
        reach[k] = std::fmin(box[k], -0.7f);
        reach[k + 3] = std::fmax(box[k + 3], 0.7f);
      }
      t.min = {reach[0], reach[1], reach[2]};
      t.max = {reach[3], reach[4], reach[5]};
      t.radius = bbox_max_abs_extent(reach);
      t.flags = TRIGGER_BOX_ACTIVE;
      made.record = t;
      made.made = true;
    }
    const int32_t trigger = Mission_FindTrigger(missionAddress(r, subject), 26);
    const uint32_t* entry = trigger < 0 ? nullptr
                                        : reinterpret_cast<const uint32_t*>(missionAddress(
                                              r, missionRecord(r, MT_TRIGGER, trigger) + 16));
    if (!roomAddTriggerBox(room, made.record, missionAddress(r, subject), entry))
      plat_debug_printf("Too many trigger boxes in room %d: box %u skipped\n", int(room->id), i);
  }
}

void Mission_CreateLevelGroupRooms(LEVEL_GROUP* group) {
  MISSION_ROOT* r = gMissionRoot;
  if (!r || groupAt(group) < 0) return;
  if (gObjectPointTriangles.size() != r->tables[MT_OBJPOINT].count ||
      gMadeTriggerBoxes.size() != r->tables[MT_BBOX].count)
    sizeSideRecords();
  std::vector<ROOM*> built;
  forGroupRooms(group, [&](int32_t, uint32_t rec) {
    if (ROOM* room = Mission_CreateRoomObjects(missionAddress(r, rec))) built.push_back(room);
  });
  doorPairAndLink(group);
  Mission_CreatePlacedObjects(group);
  // Object points and routes whose rooms stand in the group learn the triangle under them.
  for (uint32_t i = 0; i < r->tables[MT_OBJPOINT].count; ++i) {
    const uint32_t at = r->tables[MT_OBJPOINT].offset + 44 * i;
    const int32_t room = objectRoom(missionPointer(r, at));
    if (room < 0 || !roomGet(room) || !roomInGroup(room, group)) continue;
    const xmathVector p{missionF32(r, at + 20), missionF32(r, at + 24), missionF32(r, at + 28)};
    gObjectPointTriangles[i] = suppFindNaviTriangle(&p, room);
  }
  for (uint32_t i = 0; i < r->tables[MT_ROUTE].count; ++i) {
    const uint32_t at = r->tables[MT_ROUTE].offset + 28 * i;
    const int64_t points = missionPointer(r, at + 4);
    if (points < 0 || missionI32(r, at + 8) <= 0) continue;
    const int32_t room = missionI32(r, uint32_t(points) + 12);
    if (!roomGet(room) || !roomInGroup(room, group)) continue;
    const xmathVector p{missionF32(r, uint32_t(points)), missionF32(r, uint32_t(points) + 4),
                        missionF32(r, uint32_t(points) + 8)};
    Mission_SetRouteFirstTriangle(missionAddress(r, at), suppFindNaviTriangle(&p, room));
  }
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next)
    if (!(o->linkWord & LOBJ_LINK_DESTROYED) && (o->stateFlags & (1u << 10))) doorSetupPressurePads(o);
  destructRegisterGroup(group);
  // Linked rooms: the rooms on the far side of each portal, both ways across groups.
  forBuiltGroupRooms(group, [&](ROOM* room) {
    for (int32_t k = 0; k < room->portalCount; ++k) {
      const PORTAL* p = room->portals[k];
      ROOM* other = p ? roomGet(portalFarRoomId(p, room->id)) : nullptr;
      if (!other || other == room) continue;
      roomAddLinkedRoom(room, other);
      if (other->levelGroup != group) roomAddLinkedRoom(other, room);
    }
  });
  naviLinkLevelGroupRooms(group);
  forBuiltGroupRooms(group, [&](ROOM* room) { pathfindBuildPortalSides(room); });
  // Doors and destructible pieces standing in the group are pre-lit with their rooms.
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next) {
    if ((o->linkWord & LOBJ_LINK_DESTROYED) || (o->flags & (1u << 24)) || !o->sceneObject) continue;
    SCENE_OBJECT* so = o->sceneObject;
    if ((o->kind < 11 || o->kind > 13) || !so->model || !(so->model->flags & 0x40)) continue;
    if (!roomInGroup(so->room, group)) continue;
    so->flags |= 0x10;
    if (so->model->flags & 0x80) continue;
    if ((o->flags & (0x40000 | 0x100000)) && o->portal) preLightObjectPC(so, o->portal->rooms[0], o->portal->rooms[1]);
    else preLightObjectPC(so, so->room, -1);
  }
  aiObjectInitSecurityCameras(group);
  for (ROOM* room : built) Mission_BuildRoomBoxes(room);
  gSpotlight = nullptr;
  forGroupRooms(group, [&](int32_t, uint32_t rec) {
    const int32_t count = missionI32(r, rec + 40);
    const int64_t records = missionPointer(r, rec + 36);
    if (count <= 0 || records < 0) return;
    if (ROOM* room = roomFindByName(missionText(r, rec))) ffieldCreateFromMission(room, missionAddress(r, records), count);
  });
}

// ---------------------------------------------------------------- unloading

void Mission_UnloadLevelGroup(LEVEL_GROUP* group) {
  if (!groupLoaded(group)) return;
  const uint32_t bin = groupBin(group);
  const bool ownBin = Mission_FindGroupSlot(group) != nullptr;
  auto inGroup = [&](int32_t room) { return roomInGroup(room, group); };
  auto modelInBin = [&](const MODEL* m) { return ownBin && m && m->bin == bin; };
  psysRemoveInGroup(group);
  mineRemoveForGroup(group);
  SCENE* scene = gMissionScene;
  // Objects of the scene that belong to the group's rooms and go with it.
  if (scene)
    for (SCENE_OBJECT* o = scene->objects; o; o = o->next)
      if (!(o->flags & (OBJECT_DYING | OBJECT_DEAD)) && inGroup(o->room) && (o->flags & 0x400) &&
          !o->levelObject)
        objectDestroy(o);
  // The path search forgets the portals it passed: they may go with the rooms.
  pathfindClearPortalMemories();
  // The characters standing in the group's rooms leave the control-state engine's list.
  int32_t kept = 0;
  for (int32_t i = 0; i < gCharacterCount; ++i) {
    LEVEL_OBJECT* c = gCharacterList[i];
    if (c && c->sceneObject && inGroup(c->sceneObject->room)) continue;
    gCharacterList[kept++] = c;
  }
  for (int32_t i = kept; i < gCharacterCount; ++i) gCharacterList[i] = nullptr;
  gCharacterCount = kept;
  miscAiStopCoolants(group);
  // Scenery, then every level object standing in the group's rooms or drawn from its bin.
  if (LEVEL_GROUP_SLOT* slot = Mission_FindGroupSlot(group)) {
    for (uint16_t k = 0; k < slot->sceneryCount; ++k)
      if (slot->scenery[k]) objectDestroy(slot->scenery[k]);
    slot->sceneryCount = 0;
  }
  for (LEVEL_OBJECT* o = gLevelObjectList; o;) {
    LEVEL_OBJECT* next = o->next;
    if (!(o->linkWord & LOBJ_LINK_DESTROYED) && o->sceneObject) {
      SCENE_OBJECT* so = o->sceneObject;
      if (inGroup(so->room) || modelInBin(so->model) || modelInBin(so->secondModel)) {
        if (o == gPlayerLevelObject) o->floor = nullptr;  // the player stays; he only loses his floor
        else levelObjectDestroy(o);
      } else if (o->objClass == 0 && ownBin && o->roomBin == bin) {
        if (o == gPlayerLevelObject && (o->flags & 0x8)) {
          o->floor = nullptr;
        } else {
          const xmathVector at{so->placement[gMatrixBuffer].m[12], so->placement[gMatrixBuffer].m[13],
                               so->placement[gMatrixBuffer].m[14]};
          if (!levelObjectFindFloor(o, &at, 0)) levelObjectDestroy(o);
        }
      }
    }
    o = next;
  }
  // Scene objects still drawing the bin's models (not level objects) go too.
  if (scene)
    for (SCENE_OBJECT* o = scene->objects; o; o = o->next)
      if (!(o->flags & (OBJECT_DYING | OBJECT_DEAD)) && !o->levelObject &&
          ((inGroup(o->room) && (o->flags & (1u << 22))) || modelInBin(o->model) || modelInBin(o->secondModel))) {
        bool isRoom = false;
        forBuiltGroupRooms(group, [&](ROOM* room) { isRoom |= room->sceneObject == o; });
        if (!isRoom) objectDestroy(o);
      }
  // Trigger boxes of subjects in the group's rooms leave every room.
  MISSION_ROOT* r = gMissionRoot;
  for (uint32_t i = 0; i < gMadeTriggerBoxes.size(); ++i) {
    if (!gMadeTriggerBoxes[i].made) continue;
    const uint32_t at = r->tables[MT_BBOX].offset + 60 * i;
    const int64_t subject = missionPointer(r, at);
    if (!inGroup(objectRoom(subject))) continue;
    void* address = missionAddress(r, subject);
    for (int32_t id = 0; id < gRoomCount; ++id) {
      ROOM* room = roomGet(id);
      if (!room) continue;
      for (uint32_t k = 0; k < room->triggerBoxCount();) {
        if (room->triggerBoxes[k]->subject != address) {
          ++k;
          continue;
        }
        const uint32_t n = room->triggerBoxCount();
        delete room->triggerBoxes[k];
        room->triggerBoxes[k] = room->triggerBoxes[n - 1];
        room->triggerBoxes[n - 1] = nullptr;
        room->contentCounts = (room->contentCounts & ~(0x1Fu << 10)) | ((n - 1) << 10);
      }
    }
    gMadeTriggerBoxes[i].made = false;
  }
  bulletImpactForgetLevelGroup(group);
  WepControl_KillInLevelGroup(group);
  ffieldKillInLevelGroup(group);
  arenaRemoveGroupPieces(group);
  tripwireRemoveForGroup(group);
  footprintsRemoveInGroup(group);
  naviUnlinkLevelGroup(group);
  Mission_RemoveGroupVLPs(group);
  electricGridRelease(group);
  Mission_ForgetGroupGPIs(group);
  if (gPlayerLevelObject && gPlayerLevelObject->ai) gPlayerLevelObject->ai->target = nullptr;
  effectsFreeSnowSystem();
  // The rooms (their portals are detached by the room's destruction).
  forBuiltGroupRooms(group, [&](ROOM* room) {
    if (room->sceneObject) objectDestroy(room->sceneObject);
    room->sceneObject = nullptr;
    roomDestroy(room->id);
  });
  effectsReleaseGroupEffect(group);
  for (size_t i = 0; i < gObjectPointTriangles.size(); ++i) {
    const uint32_t at = r->tables[MT_OBJPOINT].offset + 44 * uint32_t(i);
    if (inGroup(objectRoom(missionPointer(r, at)))) gObjectPointTriangles[i] = nullptr;
  }
  if (ownBin) {
    ++gLevelGroupPendingUnloads;
    worldScheduleCall(releaseGroupBin, uint32_t(groupAt(group)), bin | ((gGeneration & 0xFFFFFF) << 8), 3);
  }
  setGroupByte(group, 8, 0);
}
