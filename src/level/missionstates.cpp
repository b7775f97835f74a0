// The mission module's control-state callbacks and the electric overlay of characters.
#include "level/missionstates.h"

#include "ai/ai.h"
#include "level/levelobj.h"
#include "psys/effects.h"
#include "psys/lightning.h"
#include "render/camera.h"
#include "render/object.h"
#include "render/world.h"

namespace {
// Most callbacks here flip bits in a character's flag words, and each exit state undoes what its
// enter state set. The overlay follows health: Mission_UpdateOverlay picks two independent
// booleans, whether the overlay shows and whether typeFlags bit 20 stays set, and
// Mission_SetCharacterOverlayFlags spreads them over the character and its gear. Carried objects
// skip the health test and copy their wearer's scene-object flag.
constexpr uint32_t kHidden = 0x48;          // flags: out of the collision and the draw
constexpr uint32_t kBackInWorld = 0x100;    // flags: set as it comes back
constexpr uint32_t kNeverVisible = 0x80;    // stateFlags
constexpr uint32_t kProbeHidden = 0x100000; // behaviourFlags
// Same value as kProbeHidden but in another word, so the two must not be swapped.
constexpr uint32_t kOverlayUpdate = 0x100000;  // typeFlags bit 20
constexpr uint32_t kHurtsClaws = 0x20;      // behaviourFlags bit 5
constexpr uint32_t kOverlayType = 0x4;      // typeFlags of the overlay soldiers
constexpr uint32_t kOverlaySoldier = 0x80000000u;  // their scene objects' flag
constexpr uint32_t kArcBones = 0x1FC61F;
constexpr float kArcsFrom = 0.35f, kArcsTo = 0.7f, kFlickerOff = 0.08f;

void setOverlay(LEVEL_OBJECT* o, bool overlay, bool bit20) {
  if (!o) return;
  if (SCENE_OBJECT* so = o->sceneObject) so->flags = overlay ? (so->flags | OBJECT_OVERLAY) : (so->flags & ~OBJECT_OVERLAY);
  o->typeFlags = bit20 ? (o->typeFlags | kOverlayUpdate) : (o->typeFlags & ~kOverlayUpdate);
}
}  // namespace

int32_t Mission_StateHideEnter(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  c->flags |= kHidden;
  c->stateFlags |= kNeverVisible;
  return 1;
}

int32_t Mission_StateHideExit(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  // Clears both hidden bits and marks the return, so flags of 0x4A become 0x102.
  c->flags = (c->flags & ~kHidden) | kBackInWorld;
  c->stateFlags &= ~kNeverVisible;
  return 1;
}

int32_t Mission_StateHideProbeEnter(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  c->flags |= kHidden;
  c->behaviourFlags |= kProbeHidden;
  return 1;
}

int32_t Mission_StateHideProbeExit(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  c->flags = (c->flags & ~kHidden) | kBackInWorld;
  c->behaviourFlags &= ~kProbeHidden;
  return 1;
}

void Mission_StateSoldierOverlayInit(LEVEL_OBJECT* c) {
  stateAiSoldierInit(c);
  // Set after the shared soldier init, so nothing it writes to these words can drop the bits.
  c->typeFlags |= kOverlayType;
  if (c->sceneObject) c->sceneObject->flags |= kOverlaySoldier;
}

void Mission_SetCharacterOverlayFlags(LEVEL_OBJECT* o, int32_t overlay, int32_t bit20) {
  if (!o) return;
  // The scene's mark is only ever set here; switching one character off says nothing about others
  // in that scene.
  if (overlay && o->sceneObject && o->sceneObject->scene) o->sceneObject->scene->flags |= SCENE_HAS_OVERLAY;
  setOverlay(o, overlay != 0, bit20 != 0);
  if (o->ai) setOverlay(o->ai->carriedWeapon, overlay != 0, bit20 != 0);
  // Skips the slot when it holds the same object as the AI's weapon, which was handled just above.
  if (const CARRIED_BLOCK* carried = static_cast<const CARRIED_BLOCK*>(o->carried))
    if (carried->slots[0].used && (!o->ai || carried->slots[0].item != o->ai->carriedWeapon))
      setOverlay(carried->slots[0].item, overlay != 0, bit20 != 0);
}

void Mission_UpdateOverlay(LEVEL_OBJECT* o) {
  if (!o || !o->sceneObject) return;
  if (o->flags & LOBJ_CARRIED) {
    o->typeFlags |= kOverlayUpdate;
    const SCENE_OBJECT* wearer = o->sceneObject->wearer;
    const bool on = wearer && (wearer->flags & OBJECT_OVERLAY);
    o->sceneObject->flags = on ? (o->sceneObject->flags | OBJECT_OVERLAY) : (o->sceneObject->flags & ~OBJECT_OVERLAY);
    return;
  }
  // A maxHealth of zero gives ratio 0, so the overlay goes off without a division.
  const float ratio = o->maxHealth > 0 ? o->health / o->maxHealth : 0.0f;
  bool overlay = false, bit20 = false;
  if (ratio > kArcsTo) {
    overlay = bit20 = true;
  } else if (ratio > kArcsFrom) {
    if (gCurrentCamera) lightningDrawBodyArcs(gCurrentCamera, o->sceneObject, kArcBones, o->ai ? o->ai->arcParameter : 0.04f);
    // Drawn afresh on each call, leaving the overlay dark about 8% of the time; bit20 stays true
    // through those gaps.
    overlay = float(effectsRandom() % 1000u) * 0.001f > kFlickerOff;
    bit20 = true;
  }
  Mission_SetCharacterOverlayFlags(o, overlay, bit20);
  // Must follow the call above, since it reads the bit just written: claws keep hurting through
  // the flicker and stop once the overlay ends.
  o->behaviourFlags = (o->typeFlags & kOverlayUpdate) ? (o->behaviourFlags | kHurtsClaws) : (o->behaviourFlags & ~kHurtsClaws);
}
