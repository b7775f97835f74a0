// The hero's activate button: what lies in his reach in his room and the rooms linked to it,
// usable objects and the collected items offered to them, the scripts' commands on the collected
// list, and the fragile objects' use and hit callbacks.
#include <cmath>
#include <cstring>

#include "ai/ai.h"
#include "ai/weapons.h"
#include "ai/controlstate.h"
#include "ai/harek.h"
#include "ai/kindneeds.h"
#include "collision/room.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "core/useful.h"
#include "level/Executor.h"
#include "level/door.h"
#include "level/levelobj.h"
#include "level/lift.h"
#include "level/mission.h"
#include "level/missiondata.h"
#include "level/pickupuse.h"
#include "render/model.h"
#include "render/text.h"
#include "sound/sndemit.h"
#include "sound/sndscript.h"

// The activate press that found nothing (our own content; null plays nothing).
SNDSCRIPT_INSTRUCTION* gDeviceFailureSFX = nullptr;
// A debug setting: every usable object in reach is used as if it needed nothing.
int32_t gPickupForceUse = 0;

namespace {

constexpr uint32_t kUsable = 1u << 30;
constexpr uint32_t kNotUsableNow = 1u << 29;
constexpr uint32_t kUsedBare = 1u << 18;  // stateFlags: used without an item
constexpr uint32_t kMustFace = 1u << 1;
constexpr uint32_t kIsDoor = 1u << 10;
constexpr int32_t kTriggerFunctional = 10;
constexpr int32_t kTextNothingToUse = 24, kTextDoesNotWork = 33;
constexpr uint32_t kBusyState = 0x80;  // the high word of a state's flags

uint32_t gUsedPressFrame = ~0u;

bool destroyed(const LEVEL_OBJECT* o) { return !o || (o->linkWord & LOBJ_LINK_DESTROYED); }
const xmathMatrix& placement(const LEVEL_OBJECT* o) { return o->sceneObject->placement[gPrevMatrixBuffer & 1]; }
xmathVector position(const LEVEL_OBJECT* o) {
  const xmathMatrix& m = placement(o);
  return {m.m[12], m.m[13], m.m[14]};
}
float modelRadius(const LEVEL_OBJECT* o) {
  return o->sceneObject && o->sceneObject->model ? o->sceneObject->model->boundingRadius : 0.0f;
}
bool alive(const LEVEL_OBJECT* hero) { return hero && !destroyed(hero) && hero->health > 0; }
bool fighting(const LEVEL_OBJECT* hero) { return hero->ai && hero->ai->target; }
// The hero's special grab mode (his AI block follows his special control state).
bool grabMode(const LEVEL_OBJECT* hero) { return hero->ai && (hero->ai->flags & AI_FLAG_SPECIAL_STATE); }

// Whether a character near the hero is in a state that keeps him from using things.
bool heroBusy(const LEVEL_OBJECT* hero) {
  const xmathVector at = position(hero);
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next) {
    if (o == hero || destroyed(o) || !o->ai || !o->ai->currentState || !o->sceneObject) continue;
    if (!(uint32_t(o->ai->currentState->stateFlags >> 32) & kBusyState)) continue;
    const xmathVector p = position(o);
    const float dx = p.x - at.x, dy = p.y - at.y, dz = p.z - at.z;
    if (dx * dx + dy * dy + dz * dz < 4.0f) return true;
  }
  return false;
}

// The required item of a fragile object, kept in its first two kind values.
LEVEL_OBJECT* requiredItem(const LEVEL_OBJECT* o) {
  LEVEL_OBJECT* item = nullptr;
  std::memcpy(&item, &o->kindFloats[0], sizeof item);
  return item;
}

int32_t fragileUse(LEVEL_OBJECT* o, LEVEL_OBJECT* user, int32_t force) {
  if (force) return 1;
  LEVEL_OBJECT* needed = requiredItem(o);
  if (!needed) return 1;
  if (user != needed) return 0;
  if (user->useCount > 0) --user->useCount;
  return user->useCount == 0 ? 2 : 1;
}

}  // namespace

// ---------------------------------------------------------------- reach

int32_t pickupInReach(LEVEL_OBJECT* hero, LEVEL_OBJECT* o) {
  if (!hero || !o || !hero->sceneObject || !o->sceneObject || (o->worldFlags & LOBJ_WORLD_OUT)) return 0;
  const xmathVector h = position(hero), p = position(o);
  if (std::fabs(aiGetRelativeHeading(&placement(hero), &h, &p)) > 1.2f) return 0;
  const float reach = o->sceneObject->model ? 1.2f * (modelRadius(hero) + modelRadius(o)) : 2.2f;
  const float dx = p.x - h.x, dz = p.z - h.z;
  if (!(std::sqrt(dx * dx + dz * dz) < reach)) return 0;
  return p.y > h.y - 0.45f && p.y < h.y + 1.5f ? 1 : 0;
}

int32_t pickupIsFacing(LEVEL_OBJECT* hero, LEVEL_OBJECT* o) {
  if (!hero || !o || !hero->sceneObject || !o->sceneObject) return 0;
  const xmathMatrix &a = placement(hero), &b = placement(o);
  return a.m[8] * b.m[8] + a.m[9] * b.m[9] + a.m[10] * b.m[10] < -0.55f ? 1 : 0;
}

int32_t pickupCanUse(LEVEL_OBJECT* hero, LEVEL_OBJECT* o, int32_t busyCheck) {
  if (!hero || !o || !hero->sceneObject || !o->sceneObject) return 0;
  if (o->stateFlags & kIsDoor) return doorIsFacing(hero, o);
  if (busyCheck && heroBusy(hero)) return 0;
  if ((o->stateFlags & kMustFace) && !pickupIsFacing(hero, o)) return 0;
  return pickupInReach(hero, o);
}

// ---------------------------------------------------------------- using

void pickupActivateObject(LEVEL_OBJECT* o, int32_t type, int32_t stop) {
  if (!o) return;
  const int64_t at = missionOffsetOf(gMissionRoot, o->missionObject);
  if (at >= 0 && missionIndexOf(gMissionRoot, MT_OBJECT, at) >= 0) {
    const uint32_t flags = missionU32(gMissionRoot, uint32_t(at) + 76);
    if (!(flags & 4)) missionPut32(gMissionRoot, uint32_t(at) + 76, flags | 4);
  }
  scriptClearTriggerResult(&gScriptExecutor);
  if (!scriptFireTriggerOn(&gScriptExecutor, o->missionObject, type, -1)) return;
  ++o->pickupFlags;
  if (stop && Mission_HasSingleOnceTrigger(o)) o->flags &= ~kUsable;
}

LEVEL_OBJECT* gPickupUseTarget = nullptr;

namespace {
// A placed object's own use message: the text number its model class holds at 100 (0 none).
constexpr uint32_t kModelClassUseMessage = 100;
int32_t useMessageOf(const LEVEL_OBJECT* o) {
  if (o->objClass != 1 || !o->classDef) return 0;
  const int64_t at = missionOffsetOf(gMissionRoot, o->classDef);
  if (at < 0 || !missionFits(gMissionRoot, uint64_t(at) + kModelClassUseMessage, 4)) return 0;
  uint32_t text;
  std::memcpy(&text, static_cast<const uint8_t*>(o->classDef) + kModelClassUseMessage, sizeof text);
  return text < uint32_t(TEXT_UI_COUNT) ? int32_t(text) : 0;
}
}  // namespace

int32_t pickupUseInRoom(ROOM* room, int32_t, int32_t use, int32_t) {
  LEVEL_OBJECT* hero = gPlayerLevelObject;
  if (!room || !alive(hero) || !hero->sceneObject || fighting(hero)) return 0;
  // A strike's or a grab's victim in the room takes the press.
  if (hero->ai) {
    for (LEVEL_OBJECT* victim : {hero->ai->strikeVictim, hero->ai->grabPartner}) {
      if (destroyed(victim) || !victim->sceneObject || levelObjectRoom(victim) != room->id) continue;
      gPickupUseTarget = victim;
      return 1;
    }
  }
  LEVEL_OBJECT* candidate = nullptr;
  int32_t message = 0;
  for (int32_t i = 0; i < room->objectCount && i < ROOM_MAX_OBJECTS; ++i) {
    LEVEL_OBJECT* o = room->objects[i];
    if (destroyed(o) || o == hero) continue;
    // A placed object still carrying items hands the next one over.
    if (o->carried && o->objClass != 0 && aiCarriedBlockHasItems(static_cast<CARRIED_BLOCK*>(o->carried)) &&
        pickupInReach(hero, o)) {
      CARRIED_BLOCK* b = static_cast<CARRIED_BLOCK*>(o->carried);
      for (int32_t s = 0; s < 3; ++s)
        if (b->slots[s].used) {
          if (LEVEL_OBJECT* item = aiTakeCarriedItem(o, s)) pickupCollect(item);
          break;
        }
    }
    if (!(o->flags & kUsable) || (o->flags & kNotUsableNow) || !o->hitTest || !pickupCanUse(hero, o, 1)) continue;
    if (!use) return 1;
    if ((o->stateFlags & kUsedBare) || gPickupForceUse) {
      o->hitTest(o, hero, gPickupForceUse);
      pickupActivateObject(o, kTriggerFunctional, 1);
      return 1;
    }
    if (!(o->stateFlags & kIsDoor)) {
      candidate = o;
      message = useMessageOf(o);
    }
    for (int32_t k = 0; k < pickupCollectedCount(); ++k) {
      LEVEL_OBJECT* item = pickupCollectedItem(k);
      switch (o->hitTest(o, item, 0)) {
        case 1:
          pickupActivateObject(o, kTriggerFunctional, 1);
          return 1;
        case 2:
          pickupActivateObject(o, kTriggerFunctional, 1);
          pickupRemoveCollected(item, 1);
          return 1;
        case 3:
          pickupActivateObject(o, kTriggerFunctional, 0);
          pickupRemoveCollected(item, 0);
          return 1;
        default: break;
      }
    }
  }
  // Nothing carried works on it: the object says its own message, or the general one while a
  // script still waits on it.
  if (!candidate) return 0;
  if (message > 0) {
    pickupShowText(message, 2.0f);
    return 1;
  }
  if (!Mission_HasTrigger(candidate, -1, 0)) return 0;
  pickupShowText(kTextDoesNotWork, 1.0f);
  return 1;
}

void pickupHeroActivate(int32_t hint) { pickupActivatePress(hint); }

void pickupForgetPress() { gUsedPressFrame = ~0u; }

int32_t pickupActivatePress(int32_t hint) {
  LEVEL_OBJECT* hero = gPlayerLevelObject;
  // The moves made on the run are not broken off by a use.
  static const CONTROL_STATE* const kUninterruptible[] = {&harekSlide, &harekRunningAction, &harekRunningActionEnd};
  if (gUsedPressFrame != gFrameCount) gPickupUseTarget = nullptr;
  if (!hero || !hero->sceneObject || fighting(hero) || gDirectorCamActive) return 0;
  if (!(gPadHeld & 1) || (gPadPrev & 1) || gSensesVision > 0 || grabMode(hero)) return 0;
  if (hero->ai)
    for (const CONTROL_STATE* s : kUninterruptible)
      if (hero->ai->currentState == s) return 0;
  // The frame asks more than once; a press that was used is not used again in the same frame.
  if (gUsedPressFrame == gFrameCount) return 0;
  ROOM* room = roomGet(levelObjectRoom(hero));
  bool used = pickupUseInRoom(room, 0, 1, 0) != 0;
  for (int32_t i = 0; !used && room && i < room->linkedCount && i < ROOM_MAX_LINKED; ++i)
    used = pickupUseInRoom(roomGet(room->linked[i]), 0, 1, 0) != 0;
  if (used) {
    gUsedPressFrame = gFrameCount;
    return 1;
  }
  if (liftHeroOnLift(hero, nullptr)) return 1;
  if (!hint) return 0;
  // A character near enough to grab is grabbed.
  if (hero->ai && harekFindSoldierInReach(hero, 0, -1, -1, 0.0f, 2.0f)) {
    controlStateSet(hero, &harekGrab, 0);
    return 0;
  }
  if (!grabMode(hero)) {
    pickupShowText(kTextNothingToUse, 2.0f);
    if (gDeviceFailureSFX) sndemit_play_object_soundscript(hero, gDeviceFailureSFX, 0.0f, __FILE__, __LINE__);
  }
  return 0;
}

// ---------------------------------------------------------------- scripts' commands

void pickupCollectedCommand(int32_t command, int32_t pickupKind) {
  LEVEL_OBJECT* hero = gPlayerLevelObject;
  switch (command) {
    case 0:
      for (int32_t k = 0; k < pickupCollectedCount(); ++k) {
        LEVEL_OBJECT* item = pickupCollectedItem(k);
        if (!item || item->pickupKind != pickupKind) continue;
        // Handed back: into the hero's room and the world again, off the list.
        if (item->sceneObject && hero) item->sceneObject->room = int16_t(levelObjectRoom(hero));
        levelObjectReturnToWorld(item);
        pickupRemoveCollected(item, 0);
        return;
      }
      break;
    case 1:
      if (hero && hero->sceneObject) {
        const NEAREST_PICKUP* n =
            find_nearest_pickup_of_kind(levelObjectRoom(hero), position(hero), uint8_t(pickupKind));
        if (n && n->object) pickupCollect(n->object);
      }
      break;
    case 2: pickupRemoveCollectedKind(pickupKind, 1); break;
    default: break;
  }
}

// Keys of the kind, whether lying in the world or collected, take the use count.
void pickupSetKeyUses(int32_t pickupKind, int32_t uses) {
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next)
    if (!destroyed(o) && !(o->flags & kUsable) && o->pickupKind == pickupKind) o->useCount = uint8_t(uses);
}

// ---------------------------------------------------------------- fragile objects

namespace {
constexpr uint32_t kDying = 1u << 15;  // stateFlags: a kill is pending or has run
constexpr float kFragileSoundRadius = 8.0f;
constexpr float kFragileKillStrength = 50.0f;
constexpr int32_t kFragileKillTrigger = 13;

// The shots that break a fragile object: the hero's own guns, the mounted one and the piloted
// droid's.
void fragileOnHit(LEVEL_OBJECT* o) {
  if (!o || destroyed(o) || (o->stateFlags & kDying)) return;
  const PROJECTILE_SLOT* slot = gWepHitProjectile;
  const PROJECTILE* p = slot ? slot->record : nullptr;
  const WEAPON_TYPE* type = p ? p->type : nullptr;
  if (type != &gWeaponTypes[WT_PLAYER_TURRET_GUN] && type != &gWeaponTypes[WT_PLAYER_DROID_GUN]) return;
  levelObjectKill(o, p->owner, nullptr, kFragileKillStrength, kFragileKillTrigger);
}
}  // namespace

// The fragile objects' sound (our own content; none found plays nothing).
const char* gFragileSoundScript = "fragile_object";

void pickupSetupFragileObject(LEVEL_OBJECT* o) {
  if (!o) return;
  if (SNDSCRIPT_INSTRUCTION* sound = sndscript_find(gFragileSoundScript))
    sndemit_play_object_soundscript(o, sound, kFragileSoundRadius, __FILE__, __LINE__);
  o->hitTest = fragileUse;
  o->onHit = fragileOnHit;
  std::memset(&o->kindFloats[0], 0, sizeof(LEVEL_OBJECT*));
}

void pickupSetRequiredItem(LEVEL_OBJECT* o, LEVEL_OBJECT* item) {
  if (!o) return;
  o->stateFlags &= ~kUsedBare;
  std::memcpy(&o->kindFloats[0], &item, sizeof item);
}
