// What scripts set on a character beside his AI block, the generic AI's states that the game
// commands put a character into, and the hanging of a carried object on a character.
#include "ai/scriptorders.h"

#include <cmath>
#include <unordered_map>

#include "ai/Stateai.h"
#include "ai/ai.h"
#include "ai/controlstate.h"
#include "ai/stateaineeds.h"
#include "core/platform/vyx/plat.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "level/pickupuse.h"

// The generic tables' states the commands enter.
extern const CONTROL_STATE aiState018, aiState104, aiState113, aiState123, aiState216, aiState261;

namespace {
struct SCRIPT_WORDS {
  uint16_t serial = 0;
  const void* target = nullptr;
  uint8_t ready = 0;
};
std::unordered_map<const LEVEL_OBJECT*, SCRIPT_WORDS>& words() {
  static std::unordered_map<const LEVEL_OBJECT*, SCRIPT_WORDS> table;
  return table;
}
// The character's entry, made afresh when the record now holds another character.
SCRIPT_WORDS& entry(LEVEL_OBJECT* c) {
  SCRIPT_WORDS& w = words()[c];
  if (w.serial != c->serial) w = SCRIPT_WORDS{c->serial, nullptr, 0};
  return w;
}
const SCRIPT_WORDS* find(const LEVEL_OBJECT* c) {
  auto it = c ? words().find(c) : words().end();
  return it == words().end() || it->second.serial != c->serial ? nullptr : &it->second;
}
}  // namespace

void aiSetScriptTarget(LEVEL_OBJECT* c, const void* target) {
  if (c) entry(c).target = target;
}
const void* aiScriptTarget(const LEVEL_OBJECT* c) {
  const SCRIPT_WORDS* w = find(c);
  return w ? w->target : nullptr;
}
void aiSetScriptReady(LEVEL_OBJECT* c, uint8_t ready) {
  if (c) entry(c).ready = ready;
}
uint8_t aiScriptReady(const LEVEL_OBJECT* c) {
  const SCRIPT_WORDS* w = find(c);
  return w ? w->ready : 0;
}

// ---- the commands' states ----

namespace {
constexpr uint64_t kUninterruptible = 1u << 0;      // flags A: nothing breaks the state off
constexpr uint32_t kForcedAlertForbidden = 1u << 27;  // worldFlags: command 115 forbade forced alerts

// The states are the soldiers' tables': a character of another kind keeps his own.
bool ready(const LEVEL_OBJECT* c) { return c && c->ai && c->sceneObject && stateAiIsSoldier(c); }

// The placement of a MISSION_OBJECT record: its translation at 48, its room at 64.
bool recordPlacement(const void* record, xmathVector* at, int32_t* room) {
  const int64_t o = record ? missionOffsetOf(gMissionRoot, record) : -1;
  if (o < 0 || !missionFits(gMissionRoot, uint64_t(o), 68)) return false;
  const uint32_t u = uint32_t(o);
  *at = {missionF32(gMissionRoot, u + 48), missionF32(gMissionRoot, u + 52), missionF32(gMissionRoot, u + 56)};
  *room = missionI32(gMissionRoot, u + 64);
  return std::isfinite(at->x) && std::isfinite(at->y) && std::isfinite(at->z);
}
}  // namespace

void stateAiScriptHunt(LEVEL_OBJECT* c) {
  if (ready(c)) controlStateSet(c, &aiState113, 0);
}

void stateAiScriptAlert(LEVEL_OBJECT* c) {
  if (!ready(c) || (c->worldFlags & kForcedAlertForbidden)) return;
  controlStateSet(c, &aiState104, 0);
}

int32_t stateAiScriptMayGoTo(LEVEL_OBJECT* c) {
  if (!ready(c) || c->grabLink) return 0;
  const CONTROL_STATE* now = c->ai->currentState;
  return now && (now->stateFlags & kUninterruptible) ? 0 : 1;
}

void stateAiScriptGoToTarget(LEVEL_OBJECT* c, LEVEL_OBJECT* target, const void* record) {
  if (!ready(c)) return;
  // A made object standing on the mesh is walked to as the chosen character; anything else by
  // its record's placement.
  if (target && target != c && target->floor && target->sceneObject) {
    stateAiData(c)->chosen = target;
    controlStateSet(c, &aiState216, 0);
    return;
  }
  stateAiScriptGoToPoint(c, record);
}

void stateAiScriptGoToPoint(LEVEL_OBJECT* c, const void* record) {
  xmathVector at;
  int32_t room = -1;
  if (!ready(c) || !recordPlacement(record, &at, &room)) return;
  // The walk's state frees the path it leaves: the state first, then the path it follows.
  controlStateSet(c, &aiState018, 0);
  aiRequestPathToPoint(c, &at, room, nullptr);
}

void stateAiScriptHuntHero(LEVEL_OBJECT* c) {
  if (ready(c)) controlStateSet(c, &aiState123, 0);
}

void stateAiScriptWatchTarget(LEVEL_OBJECT* c) {
  if (ready(c)) controlStateSet(c, &aiState261, 0);
}

// The carry command's state: no carry state stands in the generic AI's tables, and the
// character's carried objects go by their own orders (the hung object below), so turning it on or
// off leaves the character as he is.
void stateAiScriptCarry(LEVEL_OBJECT*, int32_t) {}

// ---- the hung object ----

void aiHangCarriedObject(LEVEL_OBJECT* carrier, LEVEL_OBJECT* item) {
  if (!carrier || !item) return;
  if (!carrier->carried) carrier->carried = pickupAllocCarriedBlock();
  if (CARRIED_BLOCK* b = static_cast<CARRIED_BLOCK*>(carrier->carried)) {
    for (CARRIED_SLOT& s : b->slots) {
      if (s.used) continue;
      s.used = 1;
      s.pickupKind = -1;
      s.item = item;
      s.dropFraction = 1.0f;  // handed over only when forced
      ++b->itemCount;
      return;
    }
  }
  // No place on the carrier: the object stays in the world.
  plat_debug_printf("Carry full: %s  %s\n", levelObjectGetName(carrier), levelObjectGetName(item));
  item->flags &= ~LOBJ_CARRIED;
  levelObjectReturnToWorld(item);
}
