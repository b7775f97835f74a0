// The AI objects' room reach.
#include "ai/AIOBJECT.h"

#include <span>
#include <vector>

#include "ai/AIMOVE.h"
#include "ai/Stateai.h"
#include "collision/portal.h"
#include "collision/room.h"
#include "core/gamestate.h"
#include "core/platform/vyx/plat.h"
#include "level/levelobj.h"

// Breadth first, by depth: every room is first reached by its fewest crossings, so a room met
// late on a long walk cannot hide a shorter way on through it.
int32_t aiObjectRoomsWithin(int32_t roomA, int32_t roomB, int32_t maxSteps) {
  if (roomA == -1 || roomB == -1 || maxSteps <= 0) return 0;
  std::vector<uint8_t> visited(size_t(gRoomCount > 0 ? gRoomCount : 0), 0);
  std::vector<int32_t> level{roomA}, next;
  if (roomGet(roomA)) visited[size_t(roomA)] = 1;
  for (int32_t depth = 0; depth < maxSteps && !level.empty(); ++depth) {
    next.clear();
    for (int32_t id : level) {
      const ROOM* room = roomGet(id);
      if (!room) {
        plat_debug_printf("AI ROOM PROB\n");
        return 0;
      }
      if (id == roomB) return 1;
      if (depth + 1 >= maxSteps) continue;
      for (int32_t i = 0; i < room->portalCount && i < ROOM_MAX_PORTALS; ++i) {
        const PORTAL* portal = room->portals[i];
        if (!portal) continue;
        const int32_t other = portalFarRoomId(portal, id);
        if (other == -1) continue;
        if (roomGet(other)) {
          if (visited[size_t(other)]) continue;
          visited[size_t(other)] = 1;
        }
        next.push_back(other);
      }
    }
    level.swap(next);
  }
  return 0;
}

int32_t aiObjectRouteNearRoom(const void* route, int32_t room) {
  const uint8_t* r = static_cast<const uint8_t*>(route);
  if (!r) return 0;
  for (int32_t i = 0; i < aiRouteCount(r); ++i)
    if (aiObjectRoomsWithin(aiRoutePointRoom(r, i), room, 4)) return 1;
  return 0;
}

// Security cameras, panels and drones: character types 3, 5 and 6.
int32_t securityIsSecurityDevice(LEVEL_OBJECT* object, const CONTROL_TRANSITION*) {
  if (!object) return 0;
  return object->typeId == 3 || object->typeId == 5 || object->typeId == 6;
}

// ---------------------------------------------------------------- alarm points

#include <cmath>

#include "ai/SUPP.h"
#include "core/main.h"
#include "core/ranrot.h"
#include "level/missionalarm.h"
#include "level/missiondata.h"
#include "level/mission.h"
#include "level/security.h"
#include "render/object.h"
#include "sound/sndemit.h"
#include "sound/sndscript.h"

void* gActiveAlarmPoint = nullptr;
int32_t gAlarmReactionDelay = 0;
void* gHeroGunZone = nullptr;

namespace {
KLAXON_TASK* gKlaxon = nullptr;
SCENE_OBJECT* gKlaxonObject = nullptr;

xmathVector lastPosition(const LEVEL_OBJECT* o) {
  const xmathMatrix& m = o->sceneObject->placement[gPrevMatrixBuffer & 1];
  return {m.m[12], m.m[13], m.m[14]};
}

// The klaxon's task: sounds at once, then again 480 frames after each playing has ended, while
// the alarm stays red.
int32_t klaxonHandler(SCENE_OBJECT*, uint32_t event, uintptr_t) {
  KLAXON_TASK* k = gKlaxon;
  if (event == OBJECT_EVENT_DESTROY) {
    delete gKlaxon;
    gKlaxon = nullptr;
    gKlaxonObject = nullptr;
    gActiveAlarmPoint = nullptr;
    return 0;
  }
  if (event != OBJECT_EVENT_FRAME || !k) return 1;
  if (gAlarmLevel < 3) {
    k->keepAlive = 0;
  } else if (k->countdown == 0) {
    if (!k->sound || !sndscript_is_playing(k->sound)) {
      k->countdown = 480;
      k->sound = 0;
    }
  } else if (--k->countdown == 0) {
    ++k->plays;
    k->sound = gKlaxxon_02SFX && k->character
                   ? sndemit_play_object_soundscript(k->character, gKlaxxon_02SFX, 0.0f, __FILE__, __LINE__)
                   : 0;
  }
  return k->keepAlive > 0 ? 1 : 0;
}
}  // namespace

const KLAXON_TASK* aiObjectKlaxonTask() { return gKlaxon; }

void* aiObjectFindNearestAlarmPoint(LEVEL_OBJECT* c) {
  MISSION_ROOT* r = gMissionRoot;
  if (!r || !c || !c->sceneObject) return nullptr;
  const xmathVector me = lastPosition(c);
  void* best = nullptr;
  float bestDistance = 0;
  for (uint32_t i = 0; i < r->tables[MT_OBJPOINT].count; ++i) {
    const uint32_t at = r->tables[MT_OBJPOINT].offset + 44 * i;
    const int64_t mo = missionPointer(r, at);
    if (missionIndexOf(r, MT_OBJECT, mo) < 0) continue;
    const float dx = missionF32(r, uint32_t(mo) + 48) - me.x, dy = missionF32(r, uint32_t(mo) + 52) - me.y,
                dz = missionF32(r, uint32_t(mo) + 56) - me.z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (!best || d < bestDistance) best = missionAddress(r, at), bestDistance = d;
  }
  return best && bestDistance <= 100.0f ? best : nullptr;
}

void aiObjectCallReinforcements(void* point) {
  MISSION_ROOT* r = gMissionRoot;
  const int64_t at = missionOffsetOf(r, point);
  if (!r || missionIndexOf(r, MT_OBJPOINT, at) < 0) return;
  const void* group = missionAddress(r, missionPointer(r, uint32_t(at) + 40));
  const int32_t n = Mission_GroupMemberCount(group);
  for (int32_t i = 0; i < n; ++i) {
    uint32_t* taken = nullptr;
    void* member = Mission_GroupMember(group, i, &taken);
    if (!member || (taken && *taken) || Mission_CharacterObject(member)) continue;
    aiCreateCharacter(member, -1, nullptr, nullptr);
  }
}

void aiObjectOperateAlarmPoint(void* point, LEVEL_OBJECT* c) {
  if (!point || gKlaxon) return;
  if (gMissionScene) {
    gKlaxon = new KLAXON_TASK{point, c, 1.0f, 1, 0, 0};
    gKlaxonObject = objectCreate(gMissionScene, nullptr, klaxonHandler);
    if (!gKlaxonObject) {
      delete gKlaxon;
      gKlaxon = nullptr;
    } else {
      gActiveAlarmPoint = point;
    }
  }
  Mission_SetAlarmLevel(c, 3, nullptr, levelObjectRoom(c));
  if (gKlaxxon_02SFX && c) sndemit_play_object_soundscript(c, gKlaxxon_02SFX, 0.0f, __FILE__, __LINE__);
  aiObjectCallReinforcements(point);
}

int32_t aiObjectCountSpawned() {
  MISSION_ROOT* r = gMissionRoot;
  if (!r) return 0;
  int32_t n = 0;
  for (uint32_t i = 0; i < r->tables[MT_CHARACTER].count; ++i) {
    LEVEL_OBJECT* o = Mission_CharacterObject(missionAddress(r, missionRecord(r, MT_CHARACTER, i)));
    if (o && (o->stateFlags & (1u << 8)) && !(o->flags & (1u << 24))) ++n;
  }
  return n;
}

void aiObjectResetAlarmTimer(LEVEL_OBJECT* c) {
  gAlarmReactionDelay = 15 + (ranrot_int(0, 0x7FFFFFFF) & 31);
  if (c) c->worldFlags &= ~((1u << 13) | (1u << 15));
}

void aiObjectClearGunZone() { gHeroGunZone = nullptr; }

// ---------------------------------------------------------------- reinforcements

#include <memory>
#include <unordered_map>

#include "ai/AISTRUCT.h"
#include "render/camera.h"
#include "render/model.h"

namespace {
// The characters the control-state list holds now: the slots past its count are not theirs.
std::span<LEVEL_OBJECT* const> listedCharacters() {
  return {gCharacterList, size_t(gCharacterCount > 0 ? gCharacterCount : 0)};
}
}  // namespace

namespace {
struct SPAWNER_TASK {
  const void* spawnReference;
  const void* group;
  uint16_t remaining;
  uint8_t immediate;
  uint8_t unlimited;
  float timer;
};
std::unordered_map<SCENE_OBJECT*, std::unique_ptr<SPAWNER_TASK>>& spawners() {
  static std::unordered_map<SCENE_OBJECT*, std::unique_ptr<SPAWNER_TASK>> s;
  return s;
}

int32_t typeIdOf(const void* missionCharacter) {
  MISSION_ROOT* r = gMissionRoot;
  const int64_t rec = missionOffsetOf(r, missionCharacter);
  if (missionIndexOf(r, MT_CHARACTER, rec) < 0) return -1;
  const int64_t type = missionPointer(r, uint32_t(rec) + 4);
  return type < 0 ? -1 : missionI16(r, uint32_t(type) + CT_TYPE_INDEX);
}

int64_t missionObjectOfCharacter(const void* missionCharacter) {
  MISSION_ROOT* r = gMissionRoot;
  const int64_t rec = missionOffsetOf(r, missionCharacter);
  if (missionIndexOf(r, MT_CHARACTER, rec) < 0) return -1;
  const int64_t mo = missionPointer(r, uint32_t(rec) + 8);
  return missionIndexOf(r, MT_OBJECT, mo) < 0 ? -1 : mo;
}

// One second's step of a spawner; 0 ends it.
int32_t spawnerStep(SPAWNER_TASK* t) {
  MISSION_ROOT* r = gMissionRoot;
  t->timer -= gFrameTime;
  if (!t->immediate && t->timer > 0) return 1;
  t->timer = 1.0f;
  const int64_t g = missionOffsetOf(r, t->group);
  if (t->remaining == 0 || !r || missionIndexOf(r, MT_CHARGROUP, g) < 0 || (missionU32(r, uint32_t(g) + 12) & 2u))
    return 0;
  if (aiObjectCountSpawned() >= 24) return 1;
  const int64_t spawn = missionObjectOfCharacter(t->spawnReference);
  LEVEL_OBJECT** spawnSlot = spawn < 0 ? nullptr : Mission_CreatedSlot(missionAddress(r, spawn));
  const int32_t n = Mission_GroupMemberCount(t->group);
  for (int32_t i = 0; i < n; ++i) {
    uint32_t* taken = nullptr;
    void* member = Mission_GroupMember(t->group, i, &taken);
    if (!member || (taken && *taken) || Mission_CharacterObject(member)) continue;
    const int64_t own = missionObjectOfCharacter(member);
    if (spawn < 0 || own < 0) continue;
    const xmathVector at{missionF32(r, uint32_t(spawn) + 48), missionF32(r, uint32_t(spawn) + 52),
                         missionF32(r, uint32_t(spawn) + 56)};
    if (!t->immediate) {
      if (!aiObjectBodyOutOfView(member, &at, 20.0f)) continue;
      bool occupied = false;
      for (LEVEL_OBJECT* c : listedCharacters()) {
        if (!c || c->objClass != 0 || !c->sceneObject || (spawnSlot && c == *spawnSlot)) continue;
        const xmathMatrix& m = c->sceneObject->placement[gPrevMatrixBuffer & 1];
        const float d = suppApproxPointDistance(&at, reinterpret_cast<const xmathVector*>(&m.m[12]));
        float radius = 0;
        if (c->sceneObject->model && !modelBoundingRadius(c->sceneObject->model, radius)) radius = 0;
        if (d * d <= 2.0f * radius * radius) occupied = true;
      }
      if (occupied) continue;
    }
    // The member takes the spawn placement (matrix and room id) and is made there.
    for (uint32_t w = 0; w < 17; ++w) missionPut32(r, uint32_t(own) + 4 * w, missionU32(r, uint32_t(spawn) + 4 * w));
    LEVEL_OBJECT* made = aiCreateCharacter(member, typeIdOf(member) == 21 ? 21 : 2, nullptr, nullptr);
    if (!made) continue;
    made->stateFlags |= 1u << 8;
    if (!t->unlimited && --t->remaining == 0) break;
  }
  return 1;
}

int32_t spawnerHandler(SCENE_OBJECT* o, uint32_t event, uintptr_t) {
  if (event == OBJECT_EVENT_CREATE) return 1;  // its record is attached right after
  auto it = spawners().find(o);
  if (it == spawners().end()) return 0;
  if (event == OBJECT_EVENT_DESTROY) {
    spawners().erase(it);
    return 0;
  }
  if (event != OBJECT_EVENT_FRAME) return 1;
  return spawnerStep(it->second.get());
}
}  // namespace

int32_t aiObjectBodyOutOfView(const void* missionCharacter, const xmathVector* point, float distance) {
  if (!point) return 0;
  if (missionCharacter && typeIdOf(missionCharacter) == 21) distance = 1.0f;
  LEVEL_OBJECT* hero = gPlayerLevelObject;
  if (hero && hero->sceneObject) {
    const xmathMatrix& m = hero->sceneObject->placement[gMatrixBuffer & 1];
    const xmathVector h{m.m[12], m.m[13], m.m[14]};
    if (suppApproxPointDistance(point, &h) <= distance) return 0;
  }
  if (!gCurrentCamera || !gCurrentCamera->object) return 1;
  const xmathMatrix& c = gCurrentCamera->object->placement[gMatrixBuffer & 1];
  xmathVector d{point->x - c.m[12], point->y - c.m[13], point->z - c.m[14]};
  const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  if (len > 0) d = {d.x / len, d.y / len, d.z / len};
  return d.x * c.m[8] + d.y * c.m[9] + d.z * c.m[10] >= 0 ? 0 : 1;
}

void aiObjectStartSpawner(const void* spawnReference, const void* group, int32_t count, int32_t immediate,
                          int32_t unlimited) {
  if (!gMissionScene) return;
  auto task = std::make_unique<SPAWNER_TASK>(
      SPAWNER_TASK{spawnReference, group, uint16_t(count < 0 ? 0 : count), uint8_t(immediate ? 1 : 0),
                   uint8_t(unlimited ? 1 : 0), 1.0f});
  SPAWNER_TASK* t = task.get();
  SCENE_OBJECT* o = objectCreate(gMissionScene, nullptr, spawnerHandler);
  if (!o) return;
  spawners()[o] = std::move(task);
  if (immediate && !spawnerStep(t)) objectDestroy(o);
}
