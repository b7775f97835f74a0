// The characters the AI creates from the mission: whether a mission character's room stands, and
// its creation through the mission's own character creation after its type passes the check.
#include <cstdio>

#include "ai/AISTRUCT.h"
#include "ai/stateaineeds.h"
#include "collision/room.h"
#include "core/gamestate.h"
#include "level/mission.h"
#include "level/levelobj.h"
#include "level/missiondata.h"

namespace {
// The mission object of a mission character given by address, or -1.
int64_t missionObjectOf(const void* character) {
  MISSION_ROOT* r = gMissionRoot;
  const int64_t rec = missionOffsetOf(r, character);
  if (missionIndexOf(r, MT_CHARACTER, rec) < 0) return -1;
  const int64_t mo = missionPointer(r, uint32_t(rec) + 8);
  return missionIndexOf(r, MT_OBJECT, mo) < 0 ? -1 : mo;
}
}  // namespace

// Tests that build no mission answer through the stand-in.
StateAiCreateFn gStateAiCreateStandIn = nullptr;

bool Mission_CharacterRoomLoaded(const void* character) {
  if (gStateAiCreateStandIn) return true;
  MISSION_ROOT* r = gMissionRoot;
  const int64_t mo = missionObjectOf(character);
  if (mo < 0) return false;
  const int32_t room = missionI32(r, uint32_t(mo) + 64);
  if (room == -1) return false;
  const ROOM* loaded = roomGet(room);
  if (!loaded || !loaded->sceneObject) return false;
  LEVEL_OBJECT** slot = Mission_CreatedSlot(missionAddress(r, mo));
  return !(slot && *slot);
}

LEVEL_OBJECT* Mission_CreateCharacter(void* character, const char* model) {
  if (gStateAiCreateStandIn) return gStateAiCreateStandIn(character, model);
  MISSION_ROOT* r = gMissionRoot;
  const int64_t rec = missionOffsetOf(r, character);
  if (!r || !gMissionScene || missionIndexOf(r, MT_CHARACTER, rec) < 0) return nullptr;
  const int64_t type = missionPointer(r, uint32_t(rec) + 4);
  // A damaged type refuses its characters (logged by the check); the mission goes on.
  if (type < 0 || !aiAcceptCharacterType(r->data, r->size, size_t(type))) return nullptr;
  if (aiCheckMissionCharacter(r->data, r->size, size_t(rec))) {
    std::fprintf(stderr, "mission character at %lld refused: %s\n", static_cast<long long>(rec),
                 aiCheckMissionCharacter(r->data, r->size, size_t(rec)));
    return nullptr;
  }
  MODEL* m = model && *model ? Mission_GetModel(model, 4, 0) : nullptr;
  return Mission_CreateCharacter(gMissionScene, character, 0, m);
}

uint32_t Mission_ObjectFlags(const LEVEL_OBJECT* character) {
  if (!character || !character->missionObject) return 0;
  MISSION_ROOT* r = gMissionRoot;
  const int64_t mo = missionOffsetOf(r, character->missionObject);
  if (missionIndexOf(r, MT_OBJECT, mo) < 0) return 0;
  return missionU32(r, uint32_t(mo) + 76);
}

int32_t Mission_CharacterRoutes(const void* character, void** firstEntry, xmathVector* firstPoint) {
  MISSION_ROOT* r = gMissionRoot;
  const int64_t rec = missionOffsetOf(r, character);
  if (missionIndexOf(r, MT_CHARACTER, rec) < 0) return 0;
  const int64_t list = missionPointer(r, uint32_t(rec) + 12);
  const int32_t count = missionI32(r, uint32_t(rec) + 16);
  if (list < 0 || count <= 0) return 0;
  if (firstEntry) *firstEntry = missionAddress(r, list);
  if (firstPoint) {
    // The load checked the entries against the route table and each route's points.
    const int64_t route = missionPointer(r, uint32_t(list));
    const int64_t points = route < 0 ? -1 : missionPointer(r, uint32_t(route) + 4);
    if (points < 0 || missionI32(r, uint32_t(route) + 8) <= 0) return 0;
    *firstPoint = {missionF32(r, uint32_t(points)), missionF32(r, uint32_t(points) + 4), missionF32(r, uint32_t(points) + 8)};
  }
  return count;
}

void* Mission_ObjectPointObject(const void* point) {
  MISSION_ROOT* r = gMissionRoot;
  const int64_t rec = missionOffsetOf(r, point);
  if (missionIndexOf(r, MT_OBJPOINT, rec) < 0) return nullptr;
  return missionAddress(r, missionPointer(r, uint32_t(rec)));
}

int32_t Mission_ObjectPointRoom(const void* point) {
  MISSION_ROOT* r = gMissionRoot;
  const int64_t mo = missionOffsetOf(r, Mission_ObjectPointObject(point));
  return mo < 0 ? -1 : missionI32(r, uint32_t(mo) + 64);
}
