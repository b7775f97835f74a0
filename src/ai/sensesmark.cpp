// The senses-view highlight: marks on the nearest characters, their senses effect, the tints.
#include "ai/sensesmark.h"

#include <cstdlib>

#include "collision/los.h"
#include "collision/room.h"
#include "collision/roomneeds.h"
#include "core/gamestate.h"
#include "level/levelobj.h"
#include "level/missiondata.h"
#include "psys/scent.h"
#include "psys/senses.h"
#include "render/object.h"

namespace {
// True already while the view switches on, so marks start before it is fully on and are swept as
// soon as it leaves these two states.
bool viewComingOn() { return gSensesState == SENSES_SWITCHING_ON || gSensesState == SENSES_ON; }
}  // namespace

void sensesAttachEffect(LEVEL_OBJECT* o) {
  if (!o || !viewComingOn()) return;
  // A linked object waits until the object behind its link is marked. Then the link is dropped and
  // the stays-marked bit keeps the sweep from freeing its effect.
  if (o->sensesLink) {
    LEVEL_OBJECT** slot = Mission_CreatedSlot(o->sensesLink);
    LEVEL_OBJECT* linked = slot ? *slot : nullptr;
    if (!linked || !(linked->worldFlags & SENSES_MARKED)) return;
    o->sensesLink = nullptr;
    o->worldFlags |= SENSES_STAYS_MARKED;
  }
  // An existing effect is kept, so repeated calls do not allocate another.
  if (!o->effects && scentInit(o)) scentStart(o);
}

void sensesMarkNearest(float range) {
  if (!gPlayerLevelObject) return;
  LOS_OBJECT_LIST near;
  losGatherObjectsNearPoint(&gPlayerPosition, range, gPlayerLevelObject, gPlayerRoom, 8, &near, 1);
  // An already marked object still uses one of the two places; no third is marked instead.
  const int32_t n = near.count < 2 ? near.count : 2;
  for (int32_t i = 0; i < n; ++i) {
    LEVEL_OBJECT* o = near.objects[i];
    if (!o || (o->worldFlags & SENSES_MARKED)) continue;
    o->worldFlags |= SENSES_MARKED;
    sensesAttachEffect(o);
    gWorldFlags |= WORLD_SENSES_MARKS;
  }
}

void sensesUpdateHighlights() {
  if (viewComingOn()) {
    sensesMarkNearest(SENSES_MARK_RANGE);
    return;
  }
  if (!(gWorldFlags & WORLD_SENSES_MARKS)) return;
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next) {
    // Only a mark without the stays bit passes: 0x4 is swept, 0xC is kept.
    if ((o->worldFlags & (SENSES_MARKED | SENSES_STAYS_MARKED)) != SENSES_MARKED) continue;
    if ((o->flags & LOBJ_FROZEN) || (o->linkWord & LOBJ_LINK_DESTROYED)) continue;
    std::free(o->effects);
    // Cleared so that sensesAttachEffect can build a new effect next time.
    o->effects = nullptr;
    o->worldFlags &= ~SENSES_MARKED;
  }
  gWorldFlags &= ~WORLD_SENSES_MARKS;
}

void sensesHighlightHook(LEVEL_OBJECT* o) {
  // Retries for marked objects whose link or effect was not ready earlier.
  if (o->worldFlags & SENSES_MARKED) sensesAttachEffect(o);
  const bool pulsing = o->sceneObject && (o->sceneObject->flags & SCENE_COLOUR_PULSE);
  if (gSensesState == SENSES_OFF) {
    if (pulsing) levelObjectStopColourPulse(o);
  } else if (!pulsing && o->sceneObject) {
    // Green wins when both tint bits are set.
    if (o->worldFlags & SENSES_TINT_GREEN) levelObjectStartColourPulse(o, 0, 100, 0, 20, 0);
    else if (o->worldFlags & SENSES_TINT_RED) levelObjectStartColourPulse(o, 100, 0, 0, 20, 0);
  }
}
