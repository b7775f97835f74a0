// The characters the AI creates from the mission: whether a mission character's room stands, and
// its creation through the mission's own character creation after its type passes the check.
#include <cstdio>

#include "ai/AISTRUCT.h"
#include "ai/stateaineeds.h"
#include "collision/room.h"
#include "core/gamestate.h"
#include "level/mission.h"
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
