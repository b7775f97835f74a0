// Pickups the hero collects, made as model objects (a model number is a pickup kind) of a mission
// of our writer in two rooms built by the level-group loader, and run by the game's own frame.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/platform/vyx/plat.h"
#include "level/kind_fixture.h"
#include "level/missionplace.h"
#include "ai/ai.h"
#include "level/pickupuse.h"
#include "level/Executor.h"
#include "level/RUNPARSE.h"
#include "ai/weapons.h"
#include "core/gamestate.h"
#include "frontend/hud.h"
#include "level/commandneeds.h"
#include "level/mission.h"
#include "psys/bodyfire.h"

namespace {
using toollib::MissionWriter;

class Pickups : public kind_test::KindRooms {
 protected:
  void SetUp() override {
    KindRooms::SetUp();
    buildRooms();
    kindModel(toollib::consoleModel("kindprop"));
    MissionWriter m = mission();
    m.modelNames.assign(41, "kindprop.mdl");
    m.modelClasses.push_back({"kindprop.mdl", 10, 0, 0});
    m.placed.push_back({0, m.addObject(6.0f, 0.0f, 3.0f, 0)});
    start(m);
    pickupInit(1);
  }
  void TearDown() override {
    pickupInit(1);
    KindRooms::TearDown();
  }
  static LEVEL_OBJECT* make(int32_t number, float x, float y = 0.0f, float z = 1.0f) {
    xmathMatrix at;
    xmathIdentityMatrix(&at);
    at.m[12] = x, at.m[13] = y, at.m[14] = z;
    return Mission_CreateModelObject(number, x < 10.0f ? 0 : 1, nullptr, &at);
  }
};

// An instant health pickup is out of play while the hero's health is full and comes back when he
// is hurt; collected, it heals him and is gone.
TEST_F(Pickups, InstantHealthWaitsWhileTheHeroIsWhole) {
  LEVEL_OBJECT* h = hero(2.0f, 0.0f);
  h->health = h->maxHealth = 100.0f;
  LEVEL_OBJECT* p = make(5, 4.0f);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->kind, 30);
  frames(2);
  EXPECT_TRUE(p->flags & LOBJ_OUT_OF_PLAY) << "health full";
  h->health = 40.0f;
  frames(2);
  EXPECT_FALSE(p->flags & LOBJ_OUT_OF_PLAY) << "hurt";
  EXPECT_FALSE(p->stateFlags & (1u << 7)) << "shown between its times";
  pickupCollect(p);
  EXPECT_GT(h->health, 40.0f);
  EXPECT_TRUE(p->linkWord & LOBJ_LINK_DESTROYED);
  EXPECT_EQ(pickupCollectedCount(), 0) << "an instant pickup is not listed";
  // Before its appear time it is hidden; after its vanish time it goes.
  LEVEL_OBJECT* later = make(9, 5.0f);
  pickupSetTimes(later, gWorldTime + 100.0f, gWorldTime + 200.0f);
  frame();
  EXPECT_TRUE(later->stateFlags & (1u << 7));
  pickupSetTimes(later, 0.0f, gWorldTime - 1.0f);
  frame();
  EXPECT_TRUE(later->linkWord & LOBJ_LINK_DESTROYED);
}

// Five items fill the list; a sixth is refused and stays in the world; one leaving the list (as
// a key used up) frees a place for it.
TEST_F(Pickups, ASixthItemStaysInTheWorldUntilAPlaceIsFreed) {
  LEVEL_OBJECT* h = hero(2.0f, 0.0f);
  h->health = 100.0f;
  LEVEL_OBJECT* items[6];
  for (int i = 0; i < 6; ++i) {
    items[i] = make(3, 3.0f + 0.5f * float(i), 0.0f, -2.0f);
    ASSERT_NE(items[i], nullptr);
  }
  for (int i = 0; i < 5; ++i) pickupCollect(items[i]);
  EXPECT_EQ(pickupCollectedCount(), 5);
  EXPECT_TRUE(items[0]->worldFlags & LOBJ_WORLD_OUT) << "out of the world while listed";
  gDebugText[0] = 0;
  pickupCollect(items[5]);
  EXPECT_STREQ(gDebugText, "Too many pickups\n");
  EXPECT_EQ(pickupCollectedCount(), 5);
  EXPECT_FALSE(items[5]->worldFlags & LOBJ_WORLD_OUT);
  pickupRemoveCollected(items[2], 1);
  EXPECT_EQ(pickupCollectedCount(), 4);
  EXPECT_TRUE(items[2]->linkWord & LOBJ_LINK_DESTROYED);
  EXPECT_EQ(pickupCollectedItem(2), items[3]) << "the later ones move up";
  pickupCollect(items[5]);
  EXPECT_EQ(pickupCollectedCount(), 5);
  EXPECT_EQ(pickupCollectedItem(4), items[5]);
}

// A pickup in the next room is taken only when the segment from it to the hero passes one of its
// room's portals; a dead hero takes nothing.
TEST_F(Pickups, APickupNextDoorNeedsAPortalOnTheSegment) {
  LEVEL_OBJECT* h = hero(8.0f, 4.0f);
  h->health = 100.0f;
  LEVEL_OBJECT* walled = make(3, 12.0f, 1.0f, 4.0f);
  ASSERT_NE(walled, nullptr);
  pickupCollect(walled);
  EXPECT_EQ(pickupCollectedCount(), 0) << "through the wall";
  place(h, 8.0f, 0.5f);
  LEVEL_OBJECT* through = make(3, 12.0f, 1.0f, 0.5f);
  h->health = 0.0f;
  pickupCollect(through);
  EXPECT_EQ(pickupCollectedCount(), 0) << "the hero is dead";
  h->health = 100.0f;
  pickupCollect(through);
  EXPECT_EQ(pickupCollectedCount(), 1) << "through the opening";
}

// A placed entry's object carries at most three items in a block of the pool of 30; a 31st block
// is refused ("Too many CB") until the pool is cleared.
TEST_F(Pickups, CarriedBlocksHoldThreeItemsAndThePoolThirty) {
  void* entry = test_support::missionRecordAddress(MT_PLACED, 0);
  LEVEL_OBJECT** slot = Mission_CreatedSlot(test_support::missionRecordAddress(MT_OBJECT, 0));
  ASSERT_NE(slot, nullptr);
  LEVEL_OBJECT* crate = *slot;
  ASSERT_NE(crate, nullptr) << "made by the group's build";
  for (int32_t kind : {7, 8, 9, 10}) pickupAddCarriedItem(entry, kind);
  auto* block = static_cast<CARRIED_BLOCK*>(crate->carried);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->itemCount, 3) << "a full block takes nothing more";
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(block->slots[i].used, 1);
    EXPECT_EQ(block->slots[i].pickupKind, 7 + i);
    EXPECT_FLOAT_EQ(block->slots[i].dropFraction, 1.0f) << "drops only when forced";
  }
  EXPECT_TRUE(aiCarriedBlockHasItems(block));
  for (int i = 1; i < 30; ++i) EXPECT_NE(pickupAllocCarriedBlock(), nullptr) << i;
  gDebugText[0] = 0;
  EXPECT_EQ(pickupAllocCarriedBlock(), nullptr);
  EXPECT_STREQ(gDebugText, "Too many CB\n");
  crate->carried = nullptr;
  pickupClearCarriedBlocks();
  CARRIED_BLOCK* fresh = pickupAllocCarriedBlock();
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->itemCount, 0);
  EXPECT_EQ(fresh->slots[0].pickupKind, -1);
  pickupClearCarriedBlocks();
}

// A collected item's model turns in the collected-item view for 5 s.
TEST_F(Pickups, ACollectedItemShowsItsModel) {
  LEVEL_OBJECT* h = hero(2.0f, 0.0f);
  h->health = 100.0f;
  LEVEL_OBJECT* key = make(3, 3.0f, 0.0f, -2.0f);
  ASSERT_NE(key, nullptr);
  MODEL* model = key->sceneObject->model;
  ASSERT_NE(model, nullptr);
  effectsResetPickupView();
  pickupCollect(key);
  ASSERT_EQ(pickupCollectedCount(), 1);
  EXPECT_EQ(gPickupView.model, model);
  EXPECT_FLOAT_EQ(gPickupView.timer, 5.0f);
  effectsFreePickupView();
}

namespace {
int16_t statI16(int at) {
  int16_t v;
  std::memcpy(&v, gMissionStats.block + at, 2);
  return v;
}
uint32_t statU32(int at) {
  uint32_t v;
  std::memcpy(&v, gMissionStats.block + at, 4);
  return v;
}
}  // namespace

// The collectables: a dog tag (kind 36) counts one more for the mission and shows the tag counter
// in place of its text; a dossier entry (37) and a costume (38) record the entry their word
// names in their own set and count it only the first time; the pulse is grey.
TEST_F(Pickups, CollectablesCountTagsAndUnlockEntriesOnce) {
  LEVEL_OBJECT* h = hero(2.0f, 0.0f);
  h->health = h->maxHealth = 100.0f;
  Mission_ResetStats();
  gDossierFileBits = gComicCoverBits = 0;
  gDogTagTotal = 4;
  struct CASE {
    int32_t kind;
    int32_t entry;
    int countAt, setAt;  // the statistics' count and set (-1 none)
    int16_t count;       // the count after it
    uint32_t set;
  };
  const CASE cases[] = {
      {36, 0, 10, -1, 1, 0},      {36, 0, 10, -1, 2, 0},          {37, 3, 12, 16, 1, 1u << 3},
      {37, 3, 12, 16, 1, 1u << 3}, {37, 5, 12, 16, 2, 0x28u},      {38, 2, 14, 20, 1, 1u << 2},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " entry " << c.entry);
    LEVEL_OBJECT* p = make(c.kind, 3.0f, 0.0f, -2.0f);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->kind, 30);
    if (c.kind == 37) pickupSetDossierEntry(p, c.entry);
    if (c.kind == 38) pickupSetCostume(p, c.entry);
    levelObjectStopColourPulse(h);
    pickupCollect(p);
    EXPECT_TRUE(p->linkWord & LOBJ_LINK_DESTROYED);
    EXPECT_EQ(statI16(c.countAt), c.count);
    if (c.setAt >= 0) {
      EXPECT_EQ(statU32(c.setAt), c.set);
    }
    uint8_t colour[3];
    float elapsed, total;
    ASSERT_TRUE(levelObjectColourPulse(h, colour, &elapsed, &total));
    EXPECT_FLOAT_EQ(h->health, 100.0f) << "nothing healed";
    if (c.kind == 36) {
      ASSERT_NE(hudDogTag(), nullptr) << "the tag counter shows";
      EXPECT_EQ(hudDogTag()->hold, 5.0f);
      EXPECT_EQ(hudDogTag()->count, 5) << "the playthrough's tags and the mission's";
    }
  }
  // An entry unlocked in an earlier mission is recorded again but not counted.
  gComicCoverBits = 1u << 6;
  LEVEL_OBJECT* p = make(38, 3.0f, 0.0f, -2.0f);
  pickupSetCostume(p, 6);
  pickupCollect(p);
  EXPECT_EQ(statU32(20), (1u << 2) | (1u << 6));
  EXPECT_EQ(statI16(14), 1);
  gComicCoverBits = gDossierFileBits = 0;
  gDogTagTotal = 0;
  Mission_ResetStats();
}

// A fragile object breaks when a shot of the hero's mounted gun or of the piloted droid strikes
// it, never by another weapon's, and only once.
TEST_F(Pickups, AFragileObjectBreaksByTheHerosTwoGuns) {
  LEVEL_OBJECT* h = hero(2.0f, 0.0f);
  constexpr uint32_t kDying = 1u << 15;
  struct CASE {
    int32_t type;
    bool breaks;
  };
  for (const CASE& c : {CASE{WT_PLAYER_TURRET_GUN, true}, CASE{WT_PLAYER_DROID_GUN, true}, CASE{WT_MP5K, false},
                        CASE{WT_DROID_PLASMA_GUN, false}}) {
    SCOPED_TRACE(c.type);
    LEVEL_OBJECT* vase = make(19, 4.0f);
    ASSERT_NE(vase, nullptr);
    ASSERT_NE(vase->onHit, nullptr);
    PROJECTILE_SLOT* shot = WepControl_Spawn(0, h);
    ASSERT_NE(shot, nullptr);
    shot->record->type = &gWeaponTypes[c.type];
    shot->record->struck = vase;
    shot->record->hitWord = HIT_OBJECT;
    WepControl_KillWithImpact(shot);
    WepControl_FlushKillQueue();
    EXPECT_EQ(bool(vase->stateFlags & kDying), c.breaks);
    if (c.breaks) {
      EXPECT_TRUE(vase->stateFlags & (1u << 11)) << "broken by the hero";
    }
    if (!(vase->linkWord & LOBJ_LINK_DESTROYED)) levelObjectDestroy(vase);
  }
}

// The scripts' pickup rows on pickups placed by the mission: the appear and vanish times from
// now, one pickup's values taken from another's, and the entry a dossier or costume pickup gives
// in bits 11-18 of its word (the other bits kept).
class ScriptPickups : public kind_test::KindRooms {
 protected:
  void SetUp() override {
    KindRooms::SetUp();
    buildRooms();
    kindModel(toollib::consoleModel("kindprop"));
    MissionWriter m = mission();
    m.modelNames.assign(41, "kindprop.mdl");
    m.modelClasses.push_back({"kindprop.mdl", 10, 0, 0});
    const uint8_t kinds[] = {9, 5, 37, 38};
    for (int i = 0; i < 4; ++i) {
      m.placed.push_back({0, m.addObject(2.0f + float(i), 0.0f, 3.0f, 0)});
      m.itemKinds.push_back({m.placed.back().object, kinds[i]});
    }
    toollib::ScriptAsm code;
    code.placed(0).imm(10).immf(20.0f).cs("CS_powerup_tl");
    code.placed(1).placed(0).cs("CS_pickup_value");
    code.placed(2).imm(4).cs("CS_quillax_pickup");
    code.placed(3).imm(0x1FF).cs("CS_costume_pickup");
    script = m.addScript(code.imm(5).cs("collectible").ret());
    start(m);
  }
  static LEVEL_OBJECT* made(int32_t object) {
    LEVEL_OBJECT** slot = Mission_CreatedSlot(test_support::missionRecordAddress(MT_OBJECT, object));
    return slot ? *slot : nullptr;
  }
  static uint32_t word(const LEVEL_OBJECT* o) {
    uint32_t w;
    std::memcpy(&w, &o->kindFloats[4], 4);
    return w;
  }
  int32_t script = -1;
};

TEST_F(ScriptPickups, TheRowsSetTimesValuesAndEntries) {
  LEVEL_OBJECT* rage = made(0);
  LEVEL_OBJECT* health = made(1);
  LEVEL_OBJECT* dossier = made(2);
  LEVEL_OBJECT* costume = made(3);
  ASSERT_TRUE(rage && health && dossier && costume);
  ASSERT_EQ(rage->kind, 30);
  ASSERT_FLOAT_EQ(rage->kindFloats[2], 25.0f);
  ASSERT_EQ(word(dossier), 0x14au);
  gCollectibleBits = 0;
  const float now = gWorldTime;
  ASSERT_NE(scriptStart(&gScriptExecutor, script, script, nullptr, 1, 0), nullptr);
  executorStepAll(&gScriptExecutor);
  EXPECT_EQ(gCollectibleBits, 1u << 5) << "the script ran to its end";
  EXPECT_FLOAT_EQ(rage->kindFloats[0], now + 10.0f);
  EXPECT_FLOAT_EQ(rage->kindFloats[1], now + 20.0f);
  EXPECT_FLOAT_EQ(health->kindFloats[2], 25.0f) << "the rage amount taken";
  EXPECT_FLOAT_EQ(health->kindFloats[3], 0.0f) << "and the health fraction";
  EXPECT_EQ(word(health) & 0x7FF, 28u) << "and the code";
  EXPECT_EQ(word(dossier), 0x14au | (4u << 11));
  EXPECT_EQ(word(costume), 0x14bu | (0xFFu << 11));
  // Hidden before its appear time, shown between, gone after its vanish time.
  frame();
  EXPECT_TRUE(rage->stateFlags & (1u << 7));
}


// Command 144 hands one pickup's state to the first other pickup of a kind: its appear and
// vanish times, rage amount, health fraction and code. Without a kind it is the source's own
// kind; a kind no other pickup has changes nothing.
class KindStatePickups : public kind_test::KindRooms {
 protected:
  void SetUp() override {
    KindRooms::SetUp();
    buildRooms();
    kindModel(toollib::consoleModel("kindprop"));
    MissionWriter m = mission();
    m.modelNames.assign(41, "kindprop.mdl");
    m.modelClasses.push_back({"kindprop.mdl", 10, 0, 0});
    // A rage pickup (kind 9), a health one (5), a dossier entry (37) and a second rage one.
    const uint8_t kinds[] = {9, 5, 37, 9};
    for (int i = 0; i < 4; ++i) {
      m.placed.push_back({0, m.addObject(2.0f + float(i), 0.0f, 3.0f, 0)});
      m.itemKinds.push_back({m.placed.back().object, kinds[i]});
    }
    // Scripts: the health pickup's kind from the first, a kind none has, and the source's own.
    for (int32_t kind : {5, 12, -1}) {
      toollib::ScriptAsm code;
      code.placed(0);
      if (kind >= 0) code.imm(kind);
      else code.character(-1);
      scripts.push_back(m.addScript(code.cs("pickup_kind_set").imm(5).cs("collectible").ret()));
    }
    start(m);
  }
  static LEVEL_OBJECT* made(int32_t object) {
    LEVEL_OBJECT** slot = Mission_CreatedSlot(test_support::missionRecordAddress(MT_OBJECT, object));
    return slot ? *slot : nullptr;
  }
  bool run(int32_t script) {
    gCollectibleBits = 0;
    if (!scriptStart(&gScriptExecutor, script, script, nullptr, 1, 0)) return false;
    executorStepAll(&gScriptExecutor);
    return gCollectibleBits == (1u << 5);
  }
  std::vector<int32_t> scripts;
};

TEST_F(KindStatePickups, APickupOfTheKindTakesTheSourcesState) {
  LEVEL_OBJECT* rage = made(0);
  LEVEL_OBJECT* health = made(1);
  LEVEL_OBJECT* dossier = made(2);
  LEVEL_OBJECT* secondRage = made(3);
  ASSERT_TRUE(rage && health && dossier && secondRage);
  ASSERT_EQ(health->kind, 30);
  pickupSetTimes(rage, gWorldTime + 50.0f, gWorldTime + 60.0f);
  rage->kindFloats[3] = 0.75f;
  auto same = [rage](const LEVEL_OBJECT* o) { return std::memcmp(o->kindFloats, rage->kindFloats, 5 * sizeof(float)) == 0; };
  float dossierState[5], secondState[5];
  std::memcpy(dossierState, dossier->kindFloats, sizeof dossierState);
  std::memcpy(secondState, secondRage->kindFloats, sizeof secondState);
  ASSERT_FALSE(same(health));

  // A kind no other pickup has: nothing changes, and the script goes on.
  ASSERT_TRUE(run(scripts[1]));
  EXPECT_FALSE(same(health));
  // The health pickup's kind: it takes the state; the others keep theirs.
  ASSERT_TRUE(run(scripts[0]));
  EXPECT_TRUE(same(health));
  EXPECT_EQ(std::memcmp(dossier->kindFloats, dossierState, sizeof dossierState), 0);
  EXPECT_EQ(std::memcmp(secondRage->kindFloats, secondState, sizeof secondState), 0);
  // No kind given: the other pickup of the source's own kind.
  ASSERT_TRUE(run(scripts[2]));
  EXPECT_TRUE(same(secondRage));
  // The pickups' update reads the times taken: both wait, hidden, for the appear time.
  frame();
  EXPECT_TRUE(health->stateFlags & (1u << 7));
  EXPECT_TRUE(secondRage->stateFlags & (1u << 7));
}

}  // namespace
