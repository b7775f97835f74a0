// The AI objects' room reach.
#include "ai/AIOBJECT.h"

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
