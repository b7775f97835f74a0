// The pickups' values as the scripts set them, the kinds' actions, the carried item a script
// hands an object, and the HUD's question whether the hero can operate an object now.
#include <cstring>

#include "ai/ai.h"
#include "ai/kindneeds.h"
#include "core/main.h"
#include "level/commandneeds.h"
#include "level/levelobj.h"
#include "level/pickupuse.h"

namespace {

constexpr uint32_t kUsable = 1u << 30;
constexpr uint32_t kNotUsableNow = 1u << 29;
constexpr uint32_t kDying = 1u << 15;  // stateFlags: a kill is pending or has run
constexpr int32_t kActionKill = 7;
constexpr uint16_t kPickupKind = 30;  // the kind code of a pickup
constexpr int32_t kKillTrigger = 13;
constexpr float kKillStrength = 50.0f;

bool destroyed(const LEVEL_OBJECT* o) { return !o || (o->linkWord & LOBJ_LINK_DESTROYED); }

uint32_t pickupWord(const LEVEL_OBJECT* o) {
  uint32_t w;
  std::memcpy(&w, &o->kindFloats[4], 4);
  return w;
}
void setPickupWord(LEVEL_OBJECT* o, uint32_t w) { std::memcpy(&o->kindFloats[4], &w, 4); }

// Bits 11-18 of the pickup word: which costume or dossier entry the pickup gives.
void setEntryBits(LEVEL_OBJECT* o, int32_t entry) {
  if (!o || destroyed(o)) return;
  setPickupWord(o, (pickupWord(o) & ~(0xFFu << 11)) | ((uint32_t(entry) & 0xFFu) << 11));
}

}  // namespace

void placedKindAction(LEVEL_OBJECT* o, int32_t action, int32_t argument) {
  if (!o || destroyed(o) || (o->stateFlags & kDying)) return;
  // The kill: broken as a struck fragile object is, by the hero when the argument says so.
  if (action == kActionKill) levelObjectKill(o, argument ? gPlayerLevelObject : nullptr, nullptr, kKillStrength, kKillTrigger);
}

int32_t levelObjectHeroCanOperate(LEVEL_OBJECT* o, LEVEL_OBJECT* hero) {
  if (!o || !hero || destroyed(o) || o == hero) return 0;
  if (!(o->flags & kUsable) || (o->flags & kNotUsableNow) || !o->hitTest) return 0;
  return pickupCanUse(hero, o, 1);
}

void pickupSetValues(LEVEL_OBJECT* o, int32_t appear, float vanish) {
  // The script's times count from now.
  if (!o || destroyed(o)) return;
  pickupSetTimes(o, gWorldTime + float(appear), gWorldTime + vanish);
}

void pickupSetValueFrom(LEVEL_OBJECT* o, LEVEL_OBJECT* from) {
  if (!o || !from || destroyed(o) || destroyed(from)) return;
  o->kindFloats[2] = from->kindFloats[2];
  o->kindFloats[3] = from->kindFloats[3];
  setPickupWord(o, pickupWord(from));
}

void pickupGiveItemModel(LEVEL_OBJECT* o, int32_t pickupKind) {
  if (!o || destroyed(o) || pickupKind < 0 || pickupKind > 0x7FFF) return;
  pickupCarryKind(o, pickupKind);
}

void pickupSetKindState(LEVEL_OBJECT* source, int32_t kind) {
  if (!source || destroyed(source) || source->kind != kPickupKind) return;
  const int32_t wanted = kind >= 0 ? kind : int32_t(source->pickupKind);
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next) {
    if (o == source || destroyed(o) || o->kind != kPickupKind || int32_t(o->pickupKind) != wanted) continue;
    // The five words the pickup's update and its collection read.
    for (int i = 0; i < 5; ++i) o->kindFloats[i] = source->kindFloats[i];
    return;
  }
}

void pickupSetCostume(LEVEL_OBJECT* o, int32_t costume) { setEntryBits(o, costume); }
void pickupSetDossierEntry(LEVEL_OBJECT* o, int32_t entry) { setEntryBits(o, entry); }
