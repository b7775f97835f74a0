// Pickups the hero collects: the short list of carried items, the instant pickups that heal him
// or fill his rage, and the resting instant pickup's per-frame function.
#include <cstring>
#include <string>

#include "ai/ai.h"
#include "ai/strikes.h"
#include "frontend/hud.h"
#include "ai/kindneeds.h"
#include "collision/portal.h"
#include "collision/room.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "level/Executor.h"
#include "level/aineeds.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "level/missiondata.h"
#include "level/pickupuse.h"
#include "psys/bodyfire.h"
#include "render/text.h"
#include "sound/sndemit.h"

// Takes items out of the level for the hero. pickupCollect makes its checks, then either applies
// an instant pickup on the spot and destroys it, or takes the item out of the world and appends it
// to a packed list. The use code walks that list by index, and removal closes the gap, so later
// indices shift. Taking an item also marks its mission record, and tags and unlocks go into the
// mission's statistics block. A separate fixed pool hands out the blocks that record what level
// objects carry.
extern SNDSCRIPT_INSTRUCTION* gPickupSFX;

namespace {

constexpr uint16_t kInstant = 30;
constexpr int32_t kTriggerPickedUp = 15;
// Entries below gCollectedCount are in use, in the order of collecting. The objects still exist
// while listed, though they are out of the world.
LEVEL_OBJECT* gCollected[PICKUP_COLLECTED_MAX] = {};
int32_t gCollectedCount = 0;

// Null counts as destroyed, so a false result also means the pointer can be read.
bool destroyed(const LEVEL_OBJECT* o) { return !o || (o->linkWord & LOBJ_LINK_DESTROYED); }
xmathVector objectPos(const LEVEL_OBJECT* o) {
  const xmathMatrix& m = o->sceneObject->placement[gPrevMatrixBuffer & 1];
  return {m.m[12], m.m[13], m.m[14]};
}
}  // namespace

void pickupShowText(int32_t id, float seconds) {
  const TEXT_TABLE& table = textGetTable(textGetLanguage());
  if (id < 0 || id >= TEXT_UI_COUNT || !table.ui[id]) return;
  std::string text = table.ui[id];
  // The change is made on a copy, so the language's table keeps its underscores.
  for (char& c : text)
    if (c == '_') c = ' ';
  textAddMessage(text.c_str(), seconds, 1);
}

namespace {
void showText(int32_t id, float seconds) { pickupShowText(id, seconds); }
// Kinds without a case map straight on, for example kind 2 to 497. An id beyond the table is
// dropped later by pickupShowText.
int32_t kindText(int32_t kind) {
  if (kind >= 15 && kind <= 17) return 498;
  switch (kind) {
    case 22: return 499;
    case 23: return 500;
    case 28: return 501;
    case 29: return 502;
    case 33: return 503;
    default: return 495 + kind;
  }
}
// Sets a bit in the word at 76 of the object's mission record, keeping the others. The pointer
// must resolve to an MT_OBJECT entry first, so an object without such a record writes nothing.
void markMissionObject(LEVEL_OBJECT* o, uint32_t bit) {
  const int64_t at = missionOffsetOf(gMissionRoot, o->missionObject);
  if (at >= 0 && missionIndexOf(gMissionRoot, MT_OBJECT, at) >= 0)
    missionPut32(gMissionRoot, uint32_t(at) + 76, missionU32(gMissionRoot, uint32_t(at) + 76) | bit);
}
// The fifth kind float holds integer bits, so they are copied rather than converted.
uint32_t itemCode(const LEVEL_OBJECT* o) {
  uint32_t word;
  std::memcpy(&word, &o->kindFloats[4], 4);
  return word;
}

// The collectables' codes: a dog tag, a dossier entry and a costume.
constexpr uint32_t kCodeTag = 269, kCodeDossier = 330, kCodeCostume = 331;
constexpr int32_t kTriggerLastRewards = 59;
constexpr uint32_t kStrikeReward = 1u << 26;  // behaviourFlags: a strike's reward pickup
// The mission's statistics: the tag count, the two entry counts and their unlock sets.
constexpr uint32_t kStatTags = 10, kStatCounts[2] = {12, 14}, kStatSets[2] = {16, 20};
constexpr int32_t kEntryDialog[2] = {387, 386};
constexpr uint32_t kEntryDialogShown[2] = {0x10000, 0x20000};  // gInfoDialogsShown

int16_t statI16(uint32_t at) {
  int16_t v;
  std::memcpy(&v, gMissionStats.block + at, 2);
  return v;
}
void setStatI16(uint32_t at, int16_t v) { std::memcpy(gMissionStats.block + at, &v, 2); }
uint32_t statU32(uint32_t at) {
  uint32_t v;
  std::memcpy(&v, gMissionStats.block + at, 4);
  return v;
}
void setStatU32(uint32_t at, uint32_t v) { std::memcpy(gMissionStats.block + at, &v, 4); }

// A dog tag: one more for the mission, the counter shown; the last strike rewards tell the
// hero's scripts. True when the counter was shown.
bool countTag(const LEVEL_OBJECT* item) {
  const int16_t tags = statI16(kStatTags);
  // The count stops at 32767 instead of wrapping to a negative number.
  if (tags < INT16_MAX) setStatI16(kStatTags, int16_t(tags + 1));
  hudShowDogTagCounter(gDogTagTotal + statI16(kStatTags), 0, 5.0f, 0.0f);
  // collectInstant destroys the item only after this returns, so it still exists while the rewards
  // are counted.
  if ((item->behaviourFlags & kStrikeReward) && strikesCountRewardPickups() < 2 && gPlayerLevelObject)
    Mission_FireObjectTrigger(gPlayerLevelObject, kTriggerLastRewards);
  return true;
}

// An entry of an unlock set (0 the dossier, 1 the costumes): its dialog the first time, its bit
// recorded, counted when it was not unlocked before.
void unlockEntry(int32_t set, uint32_t index) {
  // The dialog comes before the index check, so even an entry with an index out of range shows it
  // once.
  if (!(gInfoDialogsShown & kEntryDialogShown[set])) {
    dialogueBoxShow(kEntryDialog[set]);
    gInfoDialogsShown |= kEntryDialogShown[set];
  }
  // A set is one 32-bit word, and a shift by 32 or more would be undefined.
  if (index >= 32) return;
  const uint32_t bit = 1u << index;
  // Read before the new bit is stored, or every entry would look already unlocked. Index 3 gives
  // bit 8; if either the mission's set or the global one has it, the count stays.
  const uint32_t had = statU32(kStatSets[set]) | (set == 0 ? gDossierFileBits : gComicCoverBits);
  setStatU32(kStatSets[set], statU32(kStatSets[set]) | bit);
  if (!(had & bit)) setStatI16(kStatCounts[set], int16_t(statI16(kStatCounts[set]) + 1));
}

// The instant rule: heals, fills rage or counts; 1 when the pickup was taken.
int32_t collectInstant(LEVEL_OBJECT* item) {
  LEVEL_OBJECT* hero = gPlayerLevelObject;
  // The low 11 bits are the code and the rest an entry index: 6474 is code 330 with index 3.
  const uint32_t code = itemCode(item) & 0x7FF;
  int32_t pulse[3];
  bool shown = false;  // the tag counter shows in place of the code's text
  // A positive value here wins over the code, so such a pickup neither heals nor counts.
  if (item->kindFloats[2] > 0) {
    pickupApplyDamage(hero, nullptr, 0.0f, item->kindFloats[2], nullptr, nullptr, 0.0f, 0);
    pulse[0] = 150, pulse[1] = 30, pulse[2] = 30;
  } else if (code == kCodeTag || code == kCodeDossier || code == kCodeCostume) {
    if (code == kCodeTag) {
      shown = countTag(item);
    } else {
      unlockEntry(code == kCodeDossier ? 0 : 1, itemCode(item) >> 11);
    }
    pulse[0] = pulse[1] = pulse[2] = 130;
  } else {
    // The value is a fraction of full health: 0.25 with a maximum of 200 asks for 50.
    pickupHeal(hero->maxHealth * item->kindFloats[3]);
    pulse[0] = 40, pulse[1] = 150, pulse[2] = 40;
  }
  uint8_t colour[3];
  float elapsed, total;
  if (!levelObjectColourPulse(hero, colour, &elapsed, &total))
    levelObjectStartColourPulse(hero, pulse[0], pulse[1], pulse[2], 20, 1);
  // The code doubles as the text id. Entries have their dialog and tags their counter instead.
  if (code != kCodeDossier && code != kCodeCostume && !shown) showText(int32_t(code), 1.0f);
  levelObjectDestroy(item);
  return 1;
}

}  // namespace

int32_t pickupCollectedCount() { return gCollectedCount; }
LEVEL_OBJECT* pickupCollectedItem(int32_t i) { return i >= 0 && i < gCollectedCount ? gCollected[i] : nullptr; }

// Forgets the list without destroying its objects. The used press is cleared too, so an old frame
// number cannot block a new one.
void pickupInit(int32_t) {
  pickupForgetPress();
  gCollectedCount = 0;
  for (LEVEL_OBJECT*& o : gCollected) o = nullptr;
}

// Every refusal comes before the sound, the mission mark and the list change, so a refused item
// stays as it was and can be tried again.
void pickupCollect(LEVEL_OBJECT* item) {
  LEVEL_OBJECT* hero = gPlayerLevelObject;
  if (!item || destroyed(item) || !item->sceneObject || !hero || !hero->sceneObject) return;
  const int32_t room = levelObjectRoom(item);
  if (room != levelObjectRoom(hero)) {
    // Through a wall it is not taken: the segment to the hero must pass one of its room's portals.
    xmathVector from = objectPos(item), to = objectPos(hero);
    if (!portalFindCrossedPortal(roomGet(room), &from, &to, nullptr, nullptr, 1, 0.0f, nullptr, 0.0f)) return;
  }
  if (!(hero->health > 0)) return;
  // An item listed twice would be offered twice to each usable object.
  for (int32_t i = 0; i < gCollectedCount; ++i)
    if (gCollected[i] == item) return;
  // Instant pickups take no place in the list, so a full one does not stop them.
  if (item->kind != kInstant && gCollectedCount >= PICKUP_COLLECTED_MAX) {
    // A full list leaves the item where it lies.
    plat_debug_printf("Too many pickups\n");
    return;
  }
  if (gPickupSFX) sndemit_play_object_soundscript(hero, gPickupSFX, 0.0f, __FILE__, __LINE__);
  if (item->kind == kInstant) {
    // Marked first, because collectInstant destroys the item.
    markMissionObject(item, 1u << 14);
    collectInstant(item);
    return;
  }
  markMissionObject(item, 1u << 14);
  // pickupRemoveCollected does not clear this bit when the item leaves the list.
  if (item->pickupKind == 24) hero->stateFlags |= 1u;
  levelObjectRemoveFromWorld(item);
  gCollected[gCollectedCount++] = item;
  if (item->pickupKind != 255) showText(kindText(item->pickupKind), 2.0f);
  // Fired once the item is listed, so the scripts it runs find it there. They may also destroy it,
  // hence the fresh check before its model is used.
  Mission_FireObjectTrigger(item, kTriggerPickedUp);
  // The item's model turns in the collected-item view for a while.
  if (!destroyed(item) && item->sceneObject && item->sceneObject->model) effectsShowPickupModel(item->sceneObject->model);
}

// With destroy at 0 the object lives on and belongs to the caller, as when a script's command
// returns it to the world.
void pickupRemoveCollected(LEVEL_OBJECT* item, int32_t destroy) {
  bool found = false;
  for (int32_t i = 0; i < gCollectedCount;) {
    if (gCollected[i] != item) {
      ++i;
      continue;
    }
    // Removing A from A, B, C leaves B, C, null. The index stays put so that the item moved into
    // the gap is checked as well.
    for (int32_t k = i + 1; k < gCollectedCount; ++k) gCollected[k - 1] = gCollected[k];
    gCollected[--gCollectedCount] = nullptr;
    found = true;
  }
  if (found && destroy && !destroyed(item)) levelObjectDestroy(item);
}

// Removes only the first match, the one collected earliest.
void pickupRemoveCollectedKind(int32_t kind, int32_t destroy) {
  for (int32_t i = 0; i < gCollectedCount; ++i)
    if (gCollected[i] && gCollected[i]->pickupKind == kind) {
      pickupRemoveCollected(gCollected[i], destroy);
      return;
    }
}

// Both are absolute values of gWorldTime, not durations. Fragile objects keep an item pointer in
// these same fields, so this must not be called on them.
void pickupSetTimes(LEVEL_OBJECT* o, float appear, float vanish) {
  if (!o) return;
  o->kindFloats[0] = appear;
  o->kindFloats[1] = vanish;
}

void pickupUpdateInstant(LEVEL_OBJECT* o) {
  if (!o || destroyed(o)) return;
  LEVEL_OBJECT* hero = gPlayerLevelObject;
  if (o->kindFloats[3] > 0) {
    // A healing pickup is out of play while the hero has full health, and returns once he is hurt.
    const bool full = hero && hero->health >= hero->maxHealth;
    o->flags = full ? (o->flags | LOBJ_OUT_OF_PLAY) : (o->flags & ~LOBJ_OUT_OF_PLAY);
  }
  // With times 10 and 25, the bit is set at 8, cleared from 10 to 25, and the object destroyed
  // after that. Both left at zero would destroy it as soon as the clock passes zero.
  if (gWorldTime < o->kindFloats[0]) {
    o->stateFlags |= 1u << 7;
  } else if (gWorldTime > o->kindFloats[1]) {
    levelObjectDestroy(o);
  } else {
    o->stateFlags &= ~(1u << 7);
  }
}

// ---------------------------------------------------------------- carried blocks

namespace {
constexpr int32_t kCarriedBlocks = 30;
CARRIED_BLOCK gCarriedBlocks[kCarriedBlocks];
}  // namespace

CARRIED_BLOCK* pickupAllocCarriedBlock() {
  for (CARRIED_BLOCK& b : gCarriedBlocks) {
    if (b.used) continue;
    // The reset drops whatever the block's previous owner left; -1 then marks slots without a
    // kind.
    b = CARRIED_BLOCK{};
    b.used = 1;
    for (CARRIED_SLOT& s : b.slots) s.pickupKind = -1;
    return &b;
  }
  plat_debug_printf("Too many CB\n");
  return nullptr;
}

// Objects' own carried pointers are not reset here, so none may be used afterwards.
void pickupClearCarriedBlocks() {
  for (CARRIED_BLOCK& b : gCarriedBlocks) b = CARRIED_BLOCK{};
}

// Goes from the placed entry to the object created from it; an entry whose object does not exist
// or is destroyed gets nothing.
void pickupAddCarriedItem(const void* entry, int32_t pickupKind) {
  MISSION_ROOT* r = gMissionRoot;
  const int64_t at = missionOffsetOf(r, entry);
  if (at < 0 || missionIndexOf(r, MT_PLACED, at) < 0) return;
  LEVEL_OBJECT** slot = Mission_CreatedSlot(missionAddress(r, missionPointer(r, uint32_t(at) + 8)));
  LEVEL_OBJECT* o = slot ? *slot : nullptr;
  if (!o || destroyed(o)) return;
  pickupCarryKind(o, pickupKind);
}

// The block is allocated on the first item. With the pool empty or all slots used, the kind is
// silently not added.
void pickupCarryKind(LEVEL_OBJECT* o, int32_t pickupKind) {
  if (!o->carried) o->carried = pickupAllocCarriedBlock();
  CARRIED_BLOCK* b = static_cast<CARRIED_BLOCK*>(o->carried);
  if (!b) return;
  for (CARRIED_SLOT& s : b->slots) {
    if (s.used) continue;
    s.used = 1;
    s.pickupKind = int16_t(pickupKind);
    // Only the kind is recorded; no object exists for the slot yet.
    s.item = nullptr;
    s.dropFraction = 1.0f;
    ++b->itemCount;
    return;
  }
}
