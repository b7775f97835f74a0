// The creature battle in the boss world: the creature of character type 18 made at the arena's
// start point, its entrance, its charge and its stun windows, the tail swing and the throw, the
// floor of its health and the face-to-face finish; the arena's stalactite drops and the groups'
// bad input; the zones. The hero's own strike (the button that takes the strike state the
// creature's definition offers) and the pit room are not part of the world: the tests start the
// hero's offered state as his strike would, and the pit room's fall is left to the game's level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ai/charactions.h"
#include "ai/harek.h"
#include "ai/harekseqneeds.h"
#include "ai/unistate.h"
#include "core/gamestate.h"
#include "bosses/boss_world.h"
#include "bosses/drulmak.h"
#include "bosses/drulmak_arena.h"
#include "bosses/misc_ai.h"
#include "bosses/setpieces.h"
#include "bosses/void_arena.h"
#include "camera/gamecam.h"
#include "collision/room.h"
#include "core/inputxb.h"
#include "core/pending.h"
#include "core/platform/vyx/plat.h"
#include "drulmakwriter.h"
#include "miscaiwriter.h"
#include "naviwriter.h"
#include "voiddroidmodels.h"
#include "roommodelwriter.h"
#include "level/missionplace.h"
#include "level/Executor.h"
#include "collision/portal.h"
#include "psys/gobj.h"
#include "psys/screenfx.h"

namespace {
using boss_world::BossWorld;
using toollib::MissionWriter;

class Drulmak : public BossWorld {
 protected:
  void SetUp() override {
    BossWorld::SetUp();
    // The pounds drop stalactites, whose landings draw rings.
    startBackEnd();
    model = std::make_unique<scene_test::OwnedModel>(toollib::drulmakModelSpec("drulmak.mdl"));
    for (const toollib::AnimSpec& a : toollib::drulmakAnimSpecs()) model->add(a);
    list(&model->model);
    chaseModel = std::make_unique<scene_test::OwnedModel>(toollib::drulmakModelSpec("drulmakchase.mdl"));
    for (const toollib::AnimSpec& a : toollib::drulmakChaseAnimSpecs()) chaseModel->add(a);
    list(&chaseModel->model);
    // The six spike models the creature's init loads for its stalactites.
    for (const toollib::ModelSpec& s : toollib::spikeModelSpecs()) {
      spikes.push_back(std::make_unique<scene_test::OwnedModel>(s));
      toollib::AnimSpec a = toollib::spikeAnimSpec();
      a.name = s.name + "0";
      spikes.back()->add(a);
      list(&spikes.back()->model);
    }
    // What the mission start resets: the general objects, the zones, the battle's globals.
    gobjInit();
    zoneReset();
    gDrulmak = nullptr;
    gDrulmakActive = 0;
    gDrulmakBattleStarted = 0;
    gStartPoint = DRULMAK_START_POINT;
    gDrulmakThrowCountA = gDrulmakThrowCountB = 0;
    gBodyTemperature = 0;
    gMissionCounter = 0;
    gHarekFailCountdown = -1.0f;
    gGameFlags &= ~GAME_FLAG_MISSION_FAILED;
    tweaks = gGameCamTweaks;
  }
  GAME_CAMERA_TWEAKS tweaks;
  void TearDown() override {
    gGameCamTweaks = tweaks;  // the battle's framing stays with its test
    // The level's shutdown: the general objects go with their buffers.
    gobjKillAll();
    gobjFlushKilled();
    gStartPoint = 0;
    gBodyTemperature = 0;
    gMissionCounter = 0;
    gHarekFailCountdown = -1.0f;
    gGameFlags &= ~GAME_FLAG_MISSION_FAILED;
    BossWorld::TearDown();
  }
  // The corridor with the cavern's records; the hero and the creature are made, the ceiling points
  // stay records; each room's placed items are built as the level group's build makes them.
  void begin(const toollib::DrulmakCavernSpec& spec = {}, const std::function<void(MissionWriter&)>& more = {}) {
    MissionWriter m = corridor();
    // The cavern is room 20 (its floor with the pit ring), where the stalactites fall; the rooms
    // between stay records, never built.
    cavern = toollib::drulmakCavern(m, spec);
    if (more) more(m);
    load(m);
    if (!roomGet(DRULMAK_ARENA_ROOM)) {
      roomModel("cavern", toollib::drulmakCavernRoom(cavernFaces));
      ASSERT_NE(roomCreate(&scene, "cavern", 0, DRULMAK_ARENA_ROOM), nullptr);
    }
    hero = Mission_CreateCharacter(&scene, test_support::missionRecordAddress(MT_CHARACTER, 0), 1, nullptr);
    ASSERT_NE(hero, nullptr);
    hero->ai->currentState = &game_frame_test::kStill;
    creature = aiCreateCharacter(test_support::missionRecordAddress(MT_CHARACTER, cavern.creature), -1, nullptr, nullptr);
    ASSERT_NE(creature, nullptr);
    for (uint32_t i = 0; i < gMissionRoot->tables[MT_ROOM].count; ++i) {
      const uint32_t rec = uint32_t(missionRecord(gMissionRoot, MT_ROOM, i));
      const int32_t count = missionI32(gMissionRoot, rec + 64);
      if (count > 0)
        Mission_CreateGPIs(roomGet(int32_t(i)), missionAddress(gMissionRoot, missionPointer(gMissionRoot, rec + 60)), count);
    }
    watch(creature, "drulmak");
    watch(hero, "hero");
    if (firstFrame) frames(1);
  }
  bool firstFrame = true;
  bool cavernFaces = false;  // the cavern's middle floor in its face set too
  // A character put at a point of a room facing the heading (radians, 0 along +z), as a
  // teleport puts it.
  static void putAt(LEVEL_OBJECT* o, float x, float y, float z, int32_t room, float heading = -1) {
    const xmathVector at{x, y, z};
    levelObjectTeleport(o, room, &at);
    if (heading >= 0) {
      o->ai->heading = heading;
      xmathMatrix r;
      xmathRotationMatrixY(&r, heading);
      for (xmathMatrix& m : o->sceneObject->placement)
        for (int k = 0; k < 12; ++k) m.m[k] = r.m[k];
    }
    o->fallSpeed = 0;
  }
  static constexpr float kCentreX = toollib::kDrulmakCavernCentreX, kCentreZ = toollib::kDrulmakCavernCentreZ;
  std::string state() const { return name(creature); }
  // Frames until the creature is in the state (at most n); answers whether it got there.
  bool until(const std::string& s, int n = 1200) {
    for (int i = 0; i < n && state() != s; ++i) frames(1);
    return state() == s;
  }
  bool heroUntil(const std::string& s, int n = 1200) {
    for (int i = 0; i < n && name(hero) != s; ++i) frames(1);
    return name(hero) == s;
  }
  int32_t blow() {
    const CS_CALLBACK* h = controlStateCallback(creature->ai->stateDef->hit, CS_CB_DEF_HIT);
    return h ? h->hit(creature, hero, 0x40, 0) : -1;
  }
  int count(const std::string& line) const { return int(std::count(trace.begin(), trace.end(), line)); }
  static int pendingCount(const std::string& line) {
    int n = 0;
    for (const std::string& l : pending::calls()) n += l == line;
    return n;
  }
  // The members of the group whose stalactite stands, of the kind (0 large, medium or small, 1
  // tiny; falling or stuck in the floor).
  static int standingOf(int32_t group, int32_t kind) {
    int n = 0;
    const DRULMAK_STALAG_GROUP& g = drulmakArena()->groups[group];
    for (int32_t k = 0; k < g.count; ++k)
      if (const LEVEL_OBJECT* o = g.members[k].stalactite)
        n += o->kind == STALACTITE_KIND && o->kindData && (static_cast<const ICE_STALACTITE*>(o->kindData)->state & 1) == kind;
    return n;
  }
  std::unique_ptr<scene_test::OwnedModel> model, chaseModel;
  std::vector<std::unique_ptr<scene_test::OwnedModel>> spikes;
  toollib::DrulmakCavern cavern;
  LEVEL_OBJECT* creature = nullptr;
};

TEST_F(Drulmak, AtTheArenaStartPointItIsTheBattlesBoss) {
  begin();
  EXPECT_EQ(gDrulmak, creature);
  EXPECT_TRUE(creature->stateFlags & BOSS_FLAG);
  EXPECT_EQ(gBossPhaseCount, 3);
  EXPECT_FLOAT_EQ(creature->maxHealth, 10000.0f);
  EXPECT_FLOAT_EQ(gCameraFocalAngle, 120.0f);
  EXPECT_FLOAT_EQ(gGameCamTweaks.minFightFrame, 2.5f) << "the fight camera's framing";
  EXPECT_FLOAT_EQ(gGameCamTweaks.maxFightFrame, 10.0f);
  EXPECT_NE(drulmakArena(), nullptr);
  EXPECT_EQ(gDrulmakActive, 1u);
}

TEST_F(Drulmak, ElsewhereItKeepsItsPlainTypeData) {
  gStartPoint = 3;
  begin();
  EXPECT_EQ(gDrulmak, nullptr);
  EXPECT_FALSE(creature->stateFlags & BOSS_FLAG);
  EXPECT_EQ(drulmakArena(), nullptr);
}

TEST_F(Drulmak, TheEntranceEndsOnlyOnceTheBattleHasStarted) {
  begin();
  ASSERT_TRUE(until("drulmakEntrance3", 400));
  frames(600);
  EXPECT_EQ(state(), "drulmakEntrance3") << "ten seconds without the hero's entrance";
  gDrulmakBattleStarted = 1;  // the hero's entrance code
  EXPECT_TRUE(until("drulmakEntrance4", 5));
  EXPECT_TRUE(until("drulmakCharge", 120)) << "through the idle and the choice";
}

TEST_F(Drulmak, HealthStopsAtFivePerCentUntilItIsCornered) {
  begin();
  creature->health = 100.0f;
  frames(1);
  EXPECT_FLOAT_EQ(creature->health, 500.0f);
  controlStateSet(creature, &drulmakCornered1, 0);
  frames(1);
  creature->health = 100.0f;
  frames(1);
  EXPECT_FLOAT_EQ(creature->health, 100.0f) << "the finisher is allowed";
  EXPECT_EQ(gBossVulnerable, 1);
}

TEST_F(Drulmak, AJumpDuringAChargeStopsItAtOnceAndItRoars) {
  begin();
  gDrulmakBattleStarted = 1;
  ASSERT_TRUE(until("drulmakCharge", 600));
  trace.clear();
  hero->behaviourFlags |= 0x10000u;  // in his jump
  frames(1);
  EXPECT_EQ(state(), "drulmakCaught");
  hero->behaviourFlags &= ~0x10000u;
  ASSERT_TRUE(until("drulmakPoundStart", 120));
  EXPECT_EQ(count("sound drulmroar"), 1);
}

TEST_F(Drulmak, ItsChargeStepsOnItsFeetAndItsClawsStrikeTheHeroOnce) {
  giveBodies();
  begin();
  gDrulmakBattleStarted = 1;
  ASSERT_TRUE(until("drulmakCharge", 600));
  trace.clear();
  // Out of its reach: only its feet are heard, twice a second.
  frames(60);
  EXPECT_EQ(count("sound drulmfootstep"), 2);
  EXPECT_FLOAT_EQ(hero->health, hero->maxHealth);
  // In front of it, within its claws' reach: the blow takes hold of him, once.
  const xmathVector p = where(creature);
  const float h = creature->ai->heading;
  putAt(hero, p.x + 1.0f * std::sin(h), p.y, p.z + 1.0f * std::cos(h), creature->sceneObject->room, h + 3.14159265f);
  hero->ai->currentState = &game_frame_test::kStill;
  hero->health = hero->maxHealth = 1000.0f;
  std::string held;
  for (int i = 0; i < 30 && held.empty(); ++i) {
    frames(1);
    if (name(hero).rfind("harekDrulmakGrabbed", 0) == 0) held = name(hero);
  }
  EXPECT_FALSE(held.empty()) << name(hero);
  EXPECT_FLOAT_EQ(hero->health, hero->maxHealth - 450.0f);
}

// At phase 2 (a third of its health or less) the windows are shorter.
TEST_F(Drulmak, AtPhaseTwoTheWindowsAreShorter) {
  begin();
  gDrulmakBattleStarted = 1;
  creature->health = 3000.0f;
  ASSERT_TRUE(until("drulmakChargeEnd", 900));
  ASSERT_TRUE(until("drulmakDazed1", 120));
  EXPECT_EQ(gBossPhase, 2);
  EXPECT_FLOAT_EQ(creature->ai->bossStunDuration, 4.0f) << "the dazed window";
  ASSERT_TRUE(until("drulmakAfterPound1", 900));
  EXPECT_FLOAT_EQ(creature->ai->bossStunDuration, 1.0f) << "the after-pound window";
  // The swing's waggle: the hero takes the tail.
  controlStateSet(hero, &harekDrulmakSeq9920, 0);
  ASSERT_TRUE(heroUntil("harekDrulmakSeq9921", 120));
  EXPECT_FLOAT_EQ(gPad.waggleTimeLeft, 1.5f);
  EXPECT_EQ(gPad.waggleTarget, 5080);
}

// Without the button the swing lasts as long as its waggle (2.0 s at phase 0) and then lets go:
// the moment and the creature the hero held are kept for the throw.
TEST_F(Drulmak, WithoutTheButtonTheSwingLetsGoWhenItsWaggleRunsOut) {
  begin();
  gDrulmakBattleStarted = 1;
  frames(2);
  gBossVulnerable = 1;
  gStrikeTargetFrontObject = creature;
  controlStateSet(hero, &harekDrulmakSeq9920, 0);
  ASSERT_TRUE(heroUntil("harekDrulmakSeq9921", 120));
  EXPECT_FLOAT_EQ(drulmakEscapeLimit(), 2.0f);
  EXPECT_EQ(gDrulmakBattle.escaped, 0u);
  frames(60 * 2 - 10);
  EXPECT_EQ(name(hero), "harekDrulmakSeq9921") << "still swinging before the waggle's end";
  ASSERT_TRUE(heroUntil("harekDrulmakSeq9922", 30));
  EXPECT_EQ(gDrulmakBattle.escaped, 1u);
  EXPECT_NEAR(gDrulmakBattle.escapeTime, 2.0f, 1.5f / 60.0f);
  EXPECT_EQ(gDrulmakBattle.escapeTarget, hero->ai->target);
}

// At phase two the waggle, and with it the swing, is half a second shorter.
TEST_F(Drulmak, AtPhaseTwoTheSwingLetsGoHalfASecondSooner) {
  begin();
  gDrulmakBattleStarted = 1;
  frames(2);
  gBossPhase = 2;
  gBossVulnerable = 1;
  gStrikeTargetFrontObject = creature;
  controlStateSet(hero, &harekDrulmakSeq9920, 0);
  ASSERT_TRUE(heroUntil("harekDrulmakSeq9921", 120));
  EXPECT_FLOAT_EQ(drulmakEscapeLimit(), 1.5f);
  ASSERT_TRUE(heroUntil("harekDrulmakSeq9922", 60 * 2));
  EXPECT_NEAR(gDrulmakBattle.escapeTime, 1.5f, 1.5f / 60.0f);
}

TEST_F(Drulmak, AThrowWithTheCountersAtTheirStartCostsAQuarterAndAFifteenth) {
  begin();
  gDrulmakBattleStarted = 1;
  frames(2);
  // Offered from behind while it is open, the strike is the tail grab.
  gBossVulnerable = 1;
  gStrikeTargetFrontObject = creature;
  const CS_CALLBACK* q = controlStateCallback(gDrulmakDef.heroQuery, CS_CB_DEF_HERO_QUERY);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->heroQuery(creature, nullptr), &harekDrulmakSeq9920);
  controlStateSet(hero, q->heroQuery(creature, nullptr), 0);
  ASSERT_TRUE(until("drulmakSwung2", 120));
  ASSERT_TRUE(until("drulmakLanding", 1200));
  EXPECT_NEAR(creature->health, 10000.0f - 2666.6666f, 0.5f);
  EXPECT_EQ(count("text 530"), 1);
  // A second swing does not show the text again.
  gStrikeTargetFrontObject = creature;
  controlStateSet(hero, &harekDrulmakSeq9920, 0);
  ASSERT_TRUE(until("drulmakLanding", 1200));
  EXPECT_EQ(count("text 530"), 1);
  EXPECT_NEAR(creature->health, 10000.0f - 2 * 2666.6666f, 1.0f);
}

TEST_F(Drulmak, TheLandingShareMendsADivisionByZero) {
  struct Case {
    int32_t a, b;
    float share;
  } cases[] = {{0, 0, 26.666666f}, {5, -1, 26.666666f}, {1, 2, 21.666666f}, {3, 3, 26.666666f}, {0, 4, 16.666666f}};
  for (const Case& c : cases) EXPECT_NEAR(drulmakThrowShare(c.a, c.b), c.share, 1e-4f) << c.a << "/" << c.b;
}

TEST_F(Drulmak, TheFaceToFaceFinishDefeatsItAndEndsTheArena) {
  begin();
  gDrulmakBattleStarted = 1;
  creature->health = 500.0f;
  // Cornered after its climb (the pit room is the level's): the finishing grab face to face.
  controlStateSet(creature, &drulmakCornered1, 0);
  frames(1);
  ASSERT_EQ(gDrulmakFaceToFace, 1);
  controlStateSet(hero, &harekDrulmakSeq9924, 0);
  ASSERT_TRUE(until("drulmakDeath1", 60));
  ASSERT_TRUE(until("drulmakDeath3", 300));
  frames(2);
  EXPECT_EQ(count("trigger 31"), 1) << "Boss Defeated";
  ASSERT_NE(drulmakArena(), nullptr);
  EXPECT_EQ(drulmakArena()->stage, 2);
  EXPECT_EQ(gBossPhase, gBossPhaseCount);
}

TEST_F(Drulmak, AHitWhileDazedLeavesItStunnedAndTheHintShowsOnce) {
  begin();
  gDrulmakBattleStarted = 1;
  ASSERT_TRUE(until("drulmakDazed1", 900));
  EXPECT_EQ(blow(), 1);
  ASSERT_TRUE(until("drulmakStunned", 60));
  EXPECT_EQ(count("text 2"), 1);
  EXPECT_LT(creature->health, 10000.0f);
}

TEST_F(Drulmak, BothDefinitionsPassTheChecker) {
  char text[4096];
  for (const CONTROL_STATE_DEF* d : {controlStateDefFor(DRULMAK_TYPE), controlStateDefFor(DRULMAK_CHASE_TYPE)}) {
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(controlStateCheckDefinition(d, text, sizeof text), 0) << text;
  }
}

// ---- the cavern's pit ----
TEST_F(Drulmak, TheHerosPitCheckWaitsForTheBattleAndRunsOnce) {
  begin(toollib::DrulmakCavernSpec::inCavern());
  // On the cavern's middle floor nothing happens, the battle started or not.
  putAt(hero, kCentreX + 6.0f, DRULMAK_FLOOR, kCentreZ, DRULMAK_ARENA_ROOM);
  frames(30);
  gDrulmakBattleStarted = 1;
  frames(30);
  EXPECT_EQ(count("hero: harekCollapse"), 0);
  gDrulmakBattleStarted = 0;
  // Fallen into the pit ring, on its floor 22.5 below.
  putAt(hero, kCentreX + 16.0f, DRULMAK_FLOOR - toollib::kDrulmakCavernPitDepth, kCentreZ, DRULMAK_ARENA_ROOM);
  frames(30);
  EXPECT_LT(hero->floorHeight, DRULMAK_FLOOR - 5.0f);
  EXPECT_EQ(count("hero: harekCollapse"), 0) << "before the battle has started";
  EXPECT_GT(hero->health, 0.0f);
  gDrulmakBattleStarted = 1;  // the hero's entrance code
  frames(1);
  EXPECT_EQ(count("hero: harekCollapse"), 1) << "he dies where he fell";
  EXPECT_FLOAT_EQ(hero->health, 0.0f);
  EXPECT_FALSE(gGameFlags & GAME_FLAG_MISSION_FAILED);
  frames(30);
  EXPECT_EQ(count("hero: harekCollapse"), 1) << "once a battle";
  // The mission's death flow: it fails 2.0 s after the fall.
  frames(60 * 2 - 40);
  EXPECT_FALSE(gGameFlags & GAME_FLAG_MISSION_FAILED);
  frames(15);
  EXPECT_TRUE(gGameFlags & GAME_FLAG_MISSION_FAILED);
}

TEST_F(Drulmak, AHeroWhoFallsIntoThePitHoldingTheCreatureLetsGoAtOnce) {
  begin(toollib::DrulmakCavernSpec::inCavern());
  gDrulmakBattleStarted = 1;
  frames(2);
  gBossVulnerable = 1;
  gStrikeTargetFrontObject = creature;
  controlStateSet(hero, &harekDrulmakSeq9920, 0);
  ASSERT_TRUE(heroUntil("harekDrulmakSeq9921", 120));
  ASSERT_EQ(hero->ai->holding, creature);
  // Down in the pit with the creature still in his hands.
  const float pit = DRULMAK_FLOOR - toollib::kDrulmakCavernPitDepth;
  putAt(hero, kCentreX + 16.0f, pit, kCentreZ, DRULMAK_ARENA_ROOM);
  putAt(creature, kCentreX + 16.5f, pit, kCentreZ, DRULMAK_ARENA_ROOM);
  // (Its update runs once a camera has seen it there.)
  frames(2);
  EXPECT_EQ(name(hero), "harekCollapse");
  EXPECT_FLOAT_EQ(hero->health, 0.0f);
  EXPECT_EQ(hero->ai->holding, nullptr) << "they let go of each other";
  EXPECT_EQ(creature->grabLink, nullptr);
}

TEST_F(Drulmak, AThrowIntoThePitCostsItsShareAndItClimbsOutWithAShockwave) {
  begin(toollib::DrulmakCavernSpec::inCavern());
  gDrulmakBattleStarted = 1;
  // Facing the pit, 4.0 short of its edge, with the hero behind it.
  putAt(creature, kCentreX - 8.0f, DRULMAK_FLOOR, kCentreZ, DRULMAK_ARENA_ROOM, 1.5f * 3.14159265f);
  putAt(hero, kCentreX - 6.5f, DRULMAK_FLOOR, kCentreZ, DRULMAK_ARENA_ROOM, 1.5f * 3.14159265f);
  frames(2);
  gBossVulnerable = 1;
  gStrikeTargetFrontObject = creature;
  controlStateSet(hero, &harekDrulmakSeq9920, 0);
  // The swing lasts until the hold's escape limit lets go.
  ASSERT_TRUE(until("drulmakFlying", 1200));
  trace.clear();
  ASSERT_TRUE(until("drulmakPit", 300)) << where(creature).x << " " << where(creature).y << " " << where(creature).z;
  EXPECT_NEAR(creature->health, 10000.0f - 2666.6666f, 0.5f) << "26.67 % with the counters at their start";
  EXPECT_EQ(count("drulmak: drulmakLanding"), 0) << "it fell into the pit, it did not land";
  const xmathVector in = where(creature);
  EXPECT_NEAR(in.x, 8.088f, 0.01f);
  EXPECT_NEAR(in.z, 191.410f, 0.01f);
  EXPECT_TRUE(hero->flags & 0x800000u);
  EXPECT_FALSE(creature->sceneObject->flags & 0x40u) << "deep below the floor";
  frames(30);
  EXPECT_EQ(state(), "drulmakPit") << "its fall's animation plays";
  ASSERT_TRUE(until("drulmakClimb", 300));
  EXPECT_FALSE(hero->flags & 0x800000u);
  // 2.0 s into the climb its shockwave starts, and with it the pound's effects and drops.
  frames(60 * 2 - 5);
  EXPECT_EQ(count("sound drulmclimbwave"), 0);
  frames(10);
  EXPECT_EQ(count("sound drulmclimbwave"), 1);
  EXPECT_EQ(count("effect drulmceildebris"), 1);
  EXPECT_EQ(drulmakArena()->poundActive, 1u);
  EXPECT_NEAR(creature->health, 10000.0f - 2666.6666f, 0.5f) << "the pit costs it once";
  // Its climb carries it out onto the cavern's floor beyond the pit, open after the pound.
  ASSERT_TRUE(until("drulmakAfterPound1", 120));
  frames(30);
  const xmathVector out = where(creature);
  const float d = std::hypot(out.x - kCentreX, out.z - kCentreZ);
  EXPECT_GE(d, toollib::kDrulmakCavernPitOuter) << out.x << " " << out.z;
  EXPECT_NEAR(out.y, DRULMAK_FLOOR, 0.05f);
  EXPECT_EQ(count("drulmak: drulmakPit"), 1);
  EXPECT_EQ(count("drulmak: drulmakClimb"), 1);
  // Thrown in again: it pays again and climbs straight out, without the first fall's sequence.
  putAt(creature, kCentreX - 8.0f, DRULMAK_FLOOR, kCentreZ, DRULMAK_ARENA_ROOM, 1.5f * 3.14159265f);
  putAt(hero, kCentreX - 6.5f, DRULMAK_FLOOR, kCentreZ, DRULMAK_ARENA_ROOM, 1.5f * 3.14159265f);
  frames(2);
  gBossVulnerable = 1;
  gStrikeTargetFrontObject = creature;
  controlStateSet(hero, &harekDrulmakSeq9920, 0);
  ASSERT_TRUE(until("drulmakFlying", 1200));
  trace.clear();
  ASSERT_TRUE(until("drulmakClimb", 300));
  EXPECT_EQ(count("drulmak: drulmakPit"), 0);
  EXPECT_NEAR(creature->health, 10000.0f - 2 * 2666.6666f, 1.0f);
}

// ---- the character-action table ----
namespace {
// A state of the chase creature's running kind (flags A 0x800), as the chase's tables would give.
const CONTROL_STATE kRunning = {"running", 0, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, DRULMAK_CHASE_GROUND_STATE};
const CONTROL_STATE kStanding = {"standing", 0, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0};
}  // namespace

class DrulmakActions : public Drulmak {
 protected:
  // The creature the cavern writer places, with soldiers of the corridor beside it; each script of the list
  // is added in order (script i).
  void beginWith(toollib::DrulmakCavernSpec spec, std::vector<xmathVector> at,
                 const std::function<std::vector<toollib::ScriptAsm>(int32_t creature, int32_t firstSoldier)>& scripts) {
    firstFrame = false;
    int32_t first = -1;
    begin(spec, [&](MissionWriter& m) {
      const int32_t grunt = m.addCharacterType("grunt", toollib::guardType());
      for (const xmathVector& p : at) {
        const int32_t i = m.addCharacter("soldier" + std::to_string(m.characters.size()), grunt, p.x, p.y, p.z, p.x < 10 ? 0 : 1);
        if (first < 0) first = i;
      }
      for (const toollib::ScriptAsm& s : scripts(cavern.creature, first)) m.addScript(s);
    });
    for (size_t k = 0; k < at.size(); ++k) {
      LEVEL_OBJECT* s = aiCreateCharacter(test_support::missionRecordAddress(MT_CHARACTER, first + int32_t(k)), -1, nullptr, nullptr);
      ASSERT_NE(s, nullptr);
      soldiers.push_back(s);
      watch(s, "soldier" + std::to_string(k));
    }
    frames(1);
  }
  void run(int32_t script) {
    ASSERT_NE(scriptStart(&gScriptExecutor, 0, script, nullptr, 1, 0), nullptr);
  }
  // Frames while the creature is in a state whose name starts with the text (at most n).
  bool untilOut(const std::string& prefix, int n = 600) {
    for (int i = 0; i < n && state().rfind(prefix, 0) == 0; ++i) frames(1);
    return state().rfind(prefix, 0) != 0;
  }
  static toollib::ScriptAsm action(int32_t creature, uint32_t number) {
    return toollib::ScriptAsm().character(creature).imm(number).cs("char_action");
  }
  std::vector<LEVEL_OBJECT*> soldiers;
};

TEST_F(DrulmakActions, TheChaseCreaturesRoarAndGrabsComeFromTheScripts) {
  toollib::DrulmakCavernSpec spec;
  spec.chase = true;
  // Its roar, then (waiting for the roar to end) the grab of the soldier it found; then the hero.
  beginWith(spec, {{16.0f, 0, 1.0f}}, [](int32_t c, int32_t) {
    return std::vector<toollib::ScriptAsm>{action(c, 0).ret(), action(c, 0).character(c).imm(2).cs("char_action").ret(), action(c, 1).ret()};
  });
  ASSERT_EQ(miscbossTypeOf(creature), DRULMAK_CHASE_TYPE);
  LEVEL_OBJECT* soldier = soldiers[0];
  // The idle finds the soldier within 3.5: its target, the chase's soldier.
  ASSERT_TRUE(until("drulmakChaseIdle", 5));
  for (int i = 0; i < 240 && creature->ai->target != soldier; ++i) frames(1);
  ASSERT_EQ(creature->ai->target, soldier);
  EXPECT_EQ(gDrulmakChaseSoldier, soldier);
  EXPECT_EQ(chaseHeldCharacter(), soldier);
  EXPECT_GE(count("trigger 42"), 1) << "Boss Stage Completed";
  trace.clear();
  run(1);
  frames(2);
  EXPECT_EQ(state(), "drulmakChaseRoarState");
  EXPECT_EQ(count("sound drulmchaseroar"), 1);
  frames(30);
  EXPECT_EQ(state(), "drulmakChaseRoarState") << "the grab waits for the roar";
  ASSERT_TRUE(until("drulmakChaseGrabSoldier", 120));
  EXPECT_EQ(count("trigger 42"), 1) << "leaving the roar";
  EXPECT_EQ(soldier->grabLink, creature);
  EXPECT_EQ(creature->ai->holding, soldier);
  EXPECT_EQ(count("sound drulmchasegrab"), 1);
  // 1.1 s later its second grab animation.
  frames(60);
  EXPECT_EQ(state(), "drulmakChaseGrabSoldier");
  frames(10);
  EXPECT_EQ(state(), "drulmakChaseGrabSoldier2");
  EXPECT_EQ(count("sound drulmchasegrab2"), 1);
  ASSERT_TRUE(until("drulmakChaseIdle", 120));
  // The hero's grab: he is held on its hold bone.
  run(2);
  ASSERT_TRUE(until("drulmakChaseGrabHero", 5));
  EXPECT_EQ(name(hero), "harekDrulmakChaseSeq8501");
  EXPECT_EQ(hero->grabLink, creature);
}

TEST_F(DrulmakActions, AnActionTheTypeLacksIsLoggedAndTheScriptGoesOn) {
  toollib::DrulmakCavernSpec spec;
  spec.chase = true;
  beginWith(spec, {}, [](int32_t c, int32_t) {
    return std::vector<toollib::ScriptAsm>{action(c, 7).character(c).imm(0).cs("char_action").ret()};
  });
  run(0);
  frames(2);
  EXPECT_NE(std::string(gDebugText).find("no action 7 for character type 30"), std::string::npos) << gDebugText;
  EXPECT_EQ(state(), "drulmakChaseRoarState") << "the next command ran";
}

TEST_F(DrulmakActions, EachOfTheBattleCreaturesFourGrabsHoldsItsTargetSoldierAndKillsHim) {
  gStartPoint = 3;  // outside the arena, where the scripts hand it soldiers
  struct Case {
    uint32_t action;
    const char* first;
    const char* last;
  } cases[] = {{0, "drulmakGrabSoldierA", "drulmakGrabSoldierA2"},
               {1, "drulmakGrabSoldierB", "drulmakGrabSoldierB2"},
               {2, "drulmakGrabSoldierC", "drulmakGrabSoldierC2"},
               {3, "drulmakGrabSoldierD", "drulmakGrabSoldierD3"}};
  beginWith({}, {{12.0f, 0, 2.0f}, {13.0f, 0, -2.0f}, {15.0f, 0, 2.0f}, {16.0f, 0, -2.0f}}, [&](int32_t c, int32_t s) {
    std::vector<toollib::ScriptAsm> out;
    for (const Case& k : cases)
      out.push_back(toollib::ScriptAsm().character(c).imm(0).character(s + int32_t(k.action)).cs("set_target")
                        .character(c).imm(k.action).cs("char_action").ret());
    return out;
  });
  pinHero(17.0f, 0.0f);  // 3.0 from the creature: near enough for the grab that asks
  for (const Case& k : cases) {
    SCOPED_TRACE(k.first);
    LEVEL_OBJECT* soldier = soldiers[k.action];
    run(int32_t(k.action));
    ASSERT_TRUE(until(k.first, 5));
    EXPECT_EQ(soldier->grabLink, creature) << "held on its hold bone";
    EXPECT_EQ(creature->ai->holding, soldier);
    ASSERT_TRUE(until(k.last, 240));
    EXPECT_GT(soldier->health, 0.0f) << "alive until the grab's end";
    ASSERT_TRUE(untilOut("drulmakGrabSoldier"));
    EXPECT_EQ(count(std::string("drulmak: ") + k.last), 1);
    EXPECT_FLOAT_EQ(soldier->health, 0.0f);
    EXPECT_EQ(soldier->grabLink, nullptr) << "let go of";
    EXPECT_EQ(creature->ai->holding, nullptr);
    EXPECT_EQ(name(soldier).rfind("uni", 0), 0u) << name(soldier);
  }
  for (LEVEL_OBJECT* s : soldiers) EXPECT_FLOAT_EQ(s->health, 0.0f);
}

TEST_F(DrulmakActions, TheGrabThatAsksForTheHeroTakesNobodyWithHimFarAway) {
  gStartPoint = 3;
  beginWith({}, {{13.0f, 0, 2.0f}}, [](int32_t c, int32_t s) {
    return std::vector<toollib::ScriptAsm>{
        toollib::ScriptAsm().character(c).imm(0).character(s).cs("set_target").character(c).imm(1).cs("char_action").ret()};
  });
  pinHero(4.0f, 0.0f);  // 10.0 away
  run(0);
  ASSERT_TRUE(until("drulmakGrabSoldierB", 5));
  EXPECT_EQ(soldiers[0]->grabLink, nullptr);
  ASSERT_TRUE(untilOut("drulmakGrabSoldier"));
  EXPECT_GT(soldiers[0]->health, 0.0f) << "nobody to kill";
}

TEST_F(DrulmakActions, AGrabBrokenOffBeforeItsEndLetsTheSoldierGoAlive) {
  gStartPoint = 3;
  beginWith({}, {{13.0f, 0, 2.0f}}, [](int32_t c, int32_t s) {
    return std::vector<toollib::ScriptAsm>{
        toollib::ScriptAsm().character(c).imm(0).character(s).cs("set_target").character(c).imm(0).cs("char_action").ret()};
  });
  pinHero(17.0f, 0.0f);
  run(0);
  ASSERT_TRUE(until("drulmakGrabSoldierA", 5));
  ASSERT_EQ(soldiers[0]->grabLink, creature);
  // Its fight takes it out of the grab (as a charge does): the soldier goes, alive.
  controlStateSet(creature, &drulmakCharge, 0);
  frames(2);
  EXPECT_EQ(soldiers[0]->grabLink, nullptr);
  EXPECT_EQ(creature->ai->holding, nullptr);
  frames(120);
  EXPECT_GT(soldiers[0]->health, 0.0f);
}

// ---- the chase creature's ground ----
TEST_F(Drulmak, TheChaseCreatureMeetsTheGroundOnlyInItsRunningStates) {
  toollib::DrulmakCavernSpec spec = toollib::DrulmakCavernSpec::inCavern();
  spec.chase = true;
  spec.x = kCentreX - 4.0f;  // on the middle floor's faces
  cavernFaces = true;
  begin(spec);
  ASSERT_EQ(miscbossTypeOf(creature), DRULMAK_CHASE_TYPE);
  // The hero beside it, so that the camera sees it and it runs.
  putAt(hero, kCentreX, DRULMAK_FLOOR, kCentreZ, DRULMAK_ARENA_ROOM);
  // Standing: the characters' pass of the cavern's faces finds no floor for it.
  creature->ai->currentState = &kStanding;
  creature->floorContactHeight = -999999.875f;
  frames(5);
  EXPECT_LT(creature->floorContactHeight, -999999.0f);
  // Running: its own ground collision finds the cavern's floor under it.
  creature->ai->currentState = &kRunning;
  frames(2);
  EXPECT_NEAR(creature->floorContactHeight, DRULMAK_FLOOR, 0.05f) << where(creature).y << " " << creature->topHeight;
}

// ---- the arena ----
TEST_F(Drulmak, APoundDropsGroupsOneTwoAndFourButNotThreeBeforePhaseTwo) {
  toollib::DrulmakCavernSpec spec;
  spec.members[0] = 3, spec.members[1] = 4, spec.members[2] = 5, spec.members[3] = 2;
  begin(spec);
  ASSERT_TRUE(until("drulmakEntrance2", 400)) << "the entrance roar pounds";
  frames(2);
  EXPECT_EQ(standingOf(0, STALACTITE_BIG), 3);
  EXPECT_EQ(standingOf(1, STALACTITE_BIG), 4);
  EXPECT_EQ(standingOf(2, STALACTITE_BIG) + standingOf(2, STALACTITE_TINY), 0) << "not before phase 2";
  EXPECT_EQ(standingOf(3, STALACTITE_TINY), 2) << "group 4 drops the tiny kind";
  EXPECT_EQ(drulmakArena()->standing, 9);
  EXPECT_EQ(gIceShards.count, 9) << "each with its glint";
  // At phase 2 the next pound adds group 3; the members standing do not drop again.
  creature->health = 1000.0f;
  gDrulmakBattleStarted = 1;
  ASSERT_TRUE(until("drulmakPound", 900));
  ASSERT_TRUE(until("drulmakAfterPound1", 300));
  EXPECT_EQ(standingOf(2, STALACTITE_BIG), 5);
  int linked = 0;
  for (int32_t g = 0; g < DRULMAK_STALAG_GROUPS; ++g) linked += standingOf(g, STALACTITE_BIG) + standingOf(g, STALACTITE_TINY);
  EXPECT_EQ(drulmakArena()->standing, linked) << "the count follows what was made and what has gone since";
}

TEST_F(Drulmak, DestroyedMembersDropAgainAndFortyTwoStandingDropNothing) {
  begin();
  ASSERT_TRUE(until("drulmakEntrance2", 400));
  DRULMAK_ARENA* a = drulmakArena();
  ASSERT_EQ(a->standing, 18);
  // Two stalactites are gone: destroying them tells the arena.
  LEVEL_OBJECT* const first = a->groups[0].members[1].stalactite;
  ASSERT_NE(first, nullptr);
  ASSERT_NE(a->groups[3].members[0].stalactite, nullptr);
  levelObjectDestroy(a->groups[0].members[1].stalactite);
  levelObjectDestroy(a->groups[3].members[0].stalactite);
  EXPECT_EQ(a->standing, 16);
  EXPECT_EQ(a->groups[0].members[1].stalactite, nullptr);
  EXPECT_EQ(a->groups[0].members[1].dropped, 0u);
  drulmakArenaPound(3.0f);
  frames(2);
  EXPECT_NE(a->groups[0].members[1].stalactite, nullptr) << "its member drops again";
  EXPECT_NE(a->groups[3].members[0].stalactite, nullptr);
  EXPECT_EQ(a->standing, 18);
  // Four groups of ten are forty: 42 standing is a count no pound of this arena reaches, so the
  // arena's record is set there to show the limit.
  levelObjectDestroy(a->groups[1].members[2].stalactite);
  a->standing = 42;
  drulmakArenaPound(3.0f);
  frames(10);
  EXPECT_EQ(a->groups[1].members[2].stalactite, nullptr);
}

TEST_F(Drulmak, AStalactiteThatCannotBeMadeLeavesItsMemberToDropAgain) {
  // The spike models are gone: the arena's drops are refused and nothing counts as standing.
  for (auto& s : spikes) {
    MODEL* m = &s->model;
    if (m->prev) m->prev->next = m->next;
    else gModelHead = m->next;
    if (m->next) m->next->prev = m->prev;
    m->next = m->prev = nullptr;
  }
  begin();
  ASSERT_TRUE(until("drulmakEntrance2", 400));
  frames(2);
  DRULMAK_ARENA* a = drulmakArena();
  EXPECT_EQ(a->standing, 0);
  EXPECT_EQ(a->groups[0].members[0].dropped, 0u);
}

TEST_F(Drulmak, AMissingGroupAndAnOversizedGroupAreLogged) {
  {
    toollib::DrulmakCavernSpec spec;
    spec.members[2] = -1;
    firstFrame = false;
    begin(spec);
    frames(1);
    EXPECT_NE(std::string(gDebugText).find("Could not find group"), std::string::npos) << gDebugText;
    EXPECT_EQ(drulmakArena()->groups[2].count, 0);
    EXPECT_EQ(drulmakArena()->groups[3].count, 6);
  }
}

TEST_F(Drulmak, AGroupOfMoreThanTenKeepsTen) {
  toollib::DrulmakCavernSpec spec;
  spec.members[0] = 12;
  firstFrame = false;
  begin(spec);
  frames(1);
  EXPECT_NE(std::string(gDebugText).find("Too many members"), std::string::npos) << gDebugText;
  EXPECT_EQ(drulmakArena()->groups[0].count, 10);
  ASSERT_TRUE(until("drulmakEntrance2", 400));
  EXPECT_EQ(drulmakArena()->standing, 22) << "ten, six and six";
}

// ---- the zones ----
class Zones : public Drulmak {
 protected:
  void SetUp() override {
    Drulmak::SetUp();
    gStartPoint = 0;  // the zones belong to the levels around the cavern
  }
};

TEST_F(Zones, AThirdZoneIsRefused) {
  begin({}, [](MissionWriter& m) {
    for (int i = 0; i < 3; ++i) toollib::drulmakZone(m, 5, 12.0f + 2.0f * float(i), 0, 0, 1, 0.5f, 1.0f, 0.5f);
  });
  EXPECT_EQ(gZoneCount, 2);
  EXPECT_NE(std::string(gDebugText).find("Too many zones"), std::string::npos) << gDebugText;
  EXPECT_FLOAT_EQ(gZones[1].centre.x, 14.0f);
}

TEST_F(Zones, CleansingCountsOnlyNearItsPointAndFiresAgainOnReturn) {
  begin({}, [](MissionWriter& m) {
    toollib::drulmakZone(m, 5, 16, 0, 3, 1, 0.5f, 1.0f, 0.5f);
    toollib::CharTypeSpec mark;
    mark.typeIndex = -1;
    const int32_t p = m.addCharacter("cleansing point", m.addCharacterType("stalag", mark), 16, 0, 0, 1);
    // Row 123: the point, its room and the duration in seconds.
    m.addScript(toollib::ScriptAsm().character(p).imm(1).imm(2).cmd(123).ret());
  });
  ASSERT_NE(scriptStart(&gScriptExecutor, 0, 0, nullptr, 1, 0), nullptr);
  frames(2);
  ASSERT_FLOAT_EQ(gZones[0].duration, 2.0f);
  pinHero(16.5f, 1.0f);  // 1.1 from the point
  frames(30);
  EXPECT_EQ(count("trigger 24"), 1) << "Cleansing activated";
  const float half = gZones[0].spent;
  EXPECT_NEAR(half, 0.5f, 0.05f);
  pinHero(16.0f, 2.0f);  // 2.0 away
  frames(30);
  EXPECT_FLOAT_EQ(gZones[0].spent, half);
  pinHero(16.0f, 0.5f);
  frames(120);
  EXPECT_EQ(count("trigger 24"), 2);
  EXPECT_EQ(count("trigger 25"), 1) << "Cleansing complete";
  EXPECT_FLOAT_EQ(gZones[0].spent, 2.0f);
  EXPECT_EQ(gMissionCounter & 1u, 1u);
}

TEST_F(Zones, TheTemperatureTextsShowOnlyInsideTheirRanges) {
  begin({}, [](MissionWriter& m) { toollib::drulmakZone(m, 4, 4, 0, 0, 0, 0.5f, 1.0f, 0.5f); });
  pinHero(18, 0);
  gBodyTemperature = 96.0f;
  frames(1);
  EXPECT_EQ(gZoneTemperatureText, 0) << "at 95 or above";
  frames(12);
  EXPECT_EQ(gZoneTemperatureText, 246) << "Body Temperature Increasing";
  gBodyTemperature = 5.05f;
  frames(1);
  EXPECT_EQ(gZoneTemperatureText, 0) << "at 5 or below";
  frames(60);
  EXPECT_FLOAT_EQ(gBodyTemperature, 0.0f);
  // In a cold room whose portals are all marked it lowers at the full rate until 95.
  ROOM* cold = roomGet(1);
  cold->flags |= 0x40;
  for (int32_t i = 0; i < cold->portalCount; ++i)
    if (cold->portals[i]) cold->portals[i]->flags |= 0x100;
  for (int i = 0; i < 60 * 15; ++i) {
    frames(1);
    if (gBodyTemperature < 95.0f) ASSERT_EQ(gZoneTemperatureText, 245) << gBodyTemperature;
    else ASSERT_EQ(gZoneTemperatureText, 0) << gBodyTemperature;
  }
  EXPECT_GE(gBodyTemperature, 95.0f);
  cold->flags &= ~0x40;
  for (int32_t i = 0; i < cold->portalCount; ++i)
    if (cold->portals[i]) cold->portals[i]->flags &= ~0x100u;
}

TEST_F(Zones, ACooledHeroPassesTheScannerUnseen) {
  begin({}, [](MissionWriter& m) { toollib::drulmakZone(m, 4, 15, 0, 0, 1, 0.5f, 2.0f, 0.5f); });
  pinHero(18, 0);
  frames(1);
  gBodyTemperature = 50.0f;
  pinHero(15, 0);
  frames(5);
  EXPECT_EQ(count("trigger 48"), 0);
  pinHero(18, 0);
  frames(5);
  gBodyTemperature = 0.0f;
  pinHero(15, 0);
  frames(5);
  EXPECT_EQ(count("trigger 48"), 1) << "Body scan detected Ravvik, once while inside";
}

// ---- the scripts' switch on the camera drones (row 145) ----
class DroneSwitch : public BossWorld {
 protected:
  scene_test::OwnedModel drone{toollib::voidCameraModelSpec()};
};

TEST_F(DroneSwitch, AScriptSwitchesTheDroneItsRecordNamesAndNoOther) {
  list(&drone.model);
  MissionWriter m = corridor();
  const int32_t a = m.addObject(2, 0, 0, 0), b = m.addObject(4, 0, 0, 0);
  // The scripts name the drone's mission object through a record of the mission, as they name
  // every object.
  const int32_t named = m.addRecord12("drone a", a);
  m.addScript(toollib::ScriptAsm().record12(named).imm(1).cs("arena_group").ret());
  m.addScript(toollib::ScriptAsm().record12(named).imm(0).cs("arena_group").ret());
  start(m);
  LEVEL_OBJECT* first = voidCameraCreate(object(a), nullptr, 1.0f, 0, 0.0f, 10.0f, 0, 0);
  LEVEL_OBJECT* second = voidCameraCreate(object(b), nullptr, 1.0f, 0, 0.0f, 10.0f, 0, 0);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(scriptStart(&gScriptExecutor, 0, 0, nullptr, 1, 0), nullptr);
  frames(2);
  EXPECT_EQ(voidCameraOf(first)->sweepTurnsBody, 1);
  EXPECT_EQ(voidCameraOf(second)->sweepTurnsBody, 0);
  ASSERT_NE(scriptStart(&gScriptExecutor, 0, 1, nullptr, 1, 0), nullptr);
  frames(2);
  EXPECT_EQ(voidCameraOf(first)->sweepTurnsBody, 0);
  EXPECT_EQ(voidCameraOf(second)->sweepTurnsBody, 0);
}
}  // namespace
