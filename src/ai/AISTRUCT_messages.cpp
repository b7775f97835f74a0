// The AI message list: adding, the proximity update that shows a message once the player stands
// within 4.0 of its entry's object in that object's room, and the lookups of the AI states.
#include <cmath>

#include "ai/ai.h"
#include "ai/aimessages.h"
#include "core/platform/vyx/plat.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "level/missiondata.h"
#include "level/securitystates.h"
#include "render/object.h"
#include "render/text.h"

// Messages wait in a fixed array until they are shown or marked done. aiStructAddMessage appends
// entries, proximityMessageUpdate counts down their delays and shows those whose object is
// reached, and the lookups find a waiting entry by its key. Shown entries keep their slot with
// done set, so room is regained only when aiClearMessages resets the count.
AI_MESSAGE gAiMessages[AI_MESSAGE_MAX];
int16_t gAiMessageCount = 0;

namespace {
constexpr float kReach = 4.0f;
constexpr float kShowTime = 7.0f;

// The MISSION_OBJECT of a key (an entry whose word at 8 names it), as an offset, or -1.
int64_t missionObjectOf(const void* key) {
  // The 12 bytes checked end just after the word at 8, so the read below stays inside the mission
  // data.
  const MISSION_ROOT* r = gMissionRoot;
  const int64_t at = missionOffsetOf(r, key);
  if (at < 0 || !missionFits(r, uint64_t(at), 12)) return -1;
  const int64_t mo = missionPointer(r, uint32_t(at) + 8);
  return missionIndexOf(r, MT_OBJECT, mo) < 0 ? -1 : mo;
}

bool reached(AI_MESSAGE* m) {
  const MISSION_ROOT* r = gMissionRoot;
  const int64_t mo = missionObjectOf(m->key);
  if (mo < 0 || !gPlayerSceneObject) return false;
  LEVEL_OBJECT** slot = Mission_CreatedSlot(missionAddress(r, mo));
  LEVEL_OBJECT* created = slot ? *slot : nullptr;
  xmathVector at;
  if (created && created->sceneObject) {
    const xmathMatrix& p = created->sceneObject->placement[gMatrixBuffer & 1];
    at = {p.m[12], p.m[13], p.m[14]};
  } else {
    // Without a scene object there is no placement to read; clearing the pointer makes the room
    // test use the record too, so position and room come from one source.
    created = nullptr;
    at = {missionF32(r, uint32_t(mo) + 48), missionF32(r, uint32_t(mo) + 52), missionF32(r, uint32_t(mo) + 56)};
  }
  const xmathMatrix& pp = gPlayerSceneObject->placement[gMatrixBuffer & 1];
  const float dx = pp.m[12] - at.x, dy = pp.m[13] - at.y, dz = pp.m[14] - at.z;
  // Written as a negated less-than so that a NaN distance also counts as not reached.
  if (!(std::sqrt(dx * dx + dy * dy + dz * dz) < kReach)) return false;
  // A character's record only serves as its route point: its text never shows.
  if (created) return created->objClass == 1 && levelObjectRoom(created) == gPlayerRoom;
  return missionI32(r, uint32_t(mo) + 64) == gPlayerRoom;
}
}  // namespace

void aiClearMessages() { gAiMessageCount = 0; }

// Stores the key and text pointers as given, so the text must outlive the entry. A full list
// yields null.
AI_MESSAGE* aiStructAddMessage(const void* key, const char* text, int32_t param1, int32_t delay, int32_t param2) {
  if (gAiMessageCount >= AI_MESSAGE_MAX || gAiMessageCount < 0) {
    plat_debug_printf("Max Messages exceeded\n");
    return nullptr;
  }
  AI_MESSAGE* m = &gAiMessages[gAiMessageCount++];
  *m = AI_MESSAGE{};
  m->key = key;
  m->text = text;
  m->param1 = param1;
  m->delay = delay;
  m->param2 = param2;
  return m;
}

void aiStructShowMessage(AI_MESSAGE* m) {
  m->done = 1;
  if (m->text) textAddMessage(m->text, kShowTime, 1);
}

void proximityMessageUpdate() {
  for (int32_t i = 0; i < gAiMessageCount && i < AI_MESSAGE_MAX; ++i) {
    AI_MESSAGE* m = &gAiMessages[i];
    if (m->done) continue;
    if (m->delay > 0) {
      // A delay of 150 goes to 90, 30 and -30, so three calls pass and the fourth tests the
      // distance.
      m->delay -= 60;
      continue;
    }
    if (!m->key || reached(m)) aiStructShowMessage(m);
  }
}

AI_MESSAGE* aiStructFindMessageFor(const LEVEL_OBJECT* o) {
  if (!o || !o->missionEntry) return nullptr;
  for (int32_t i = 0; i < gAiMessageCount && i < AI_MESSAGE_MAX; ++i)
    if (!gAiMessages[i].done && gAiMessages[i].key == o->missionEntry) return &gAiMessages[i];
  return nullptr;
}

// Silences every entry with this key without showing its text.
void aiStructMarkDone(const void* key) {
  for (int32_t i = 0; i < gAiMessageCount && i < AI_MESSAGE_MAX; ++i)
    if (gAiMessages[i].key == key) gAiMessages[i].done = 1;
}

bool aiStructHasPendingMessage(LEVEL_OBJECT* c) { return aiStructFindMessageFor(c) != nullptr; }
void aiStructShowMessageFor(LEVEL_OBJECT* c) {
  if (AI_MESSAGE* m = aiStructFindMessageFor(c)) aiStructShowMessage(m);
}
// A message carries no music of its own (neither of the adder's two numbers is given that
// meaning), so a security device's pending message never starts the spotted music.
int32_t aiStructPendingMessageMusic(LEVEL_OBJECT*) { return -1; }
