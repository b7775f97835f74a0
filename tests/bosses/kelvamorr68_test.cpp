// Kelvamorr's final battle in the boss world: the arena checks, the damage rule that never kills,
// the frame-counted regeneration by tank stage, the tank's lowering, its hits with their caps and
// the slow-motion kill, the failed check of a bad damage level, and the attack deck.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bosses/kelvamorr68_world.h"
#include "ai/harek.h"
#include "camera/gamecam.h"
#include "collision/collide.h"
#include "collision/room.h"
#include "core/main.h"
#include "kindmodels.h"
#include "level/destruct.h"
#include "level/door.h"
#include "level/missiondata.h"
#include "level/missionplace.h"
#include "render/object.h"
#include "support/fatal.h"

namespace {
using kelvamorr68_world::Kelvamorr68;

// The name selects how the arena is spoiled before the battle starts: "plain tube" keeps the
// tube's model but makes it an ordinary level object, an empty name leaves out the arena rooms,
// and other names set that model's number of copies to 0.
struct PieceCase {
  const char* name;  // "" the arena rooms
  const char* message;
};
class Kelvamorr68Arena : public Kelvamorr68, public ::testing::WithParamInterface<PieceCase> {};
TEST_P(Kelvamorr68Arena, AMissingArenaPieceIsRefusedAndHeFightsPlainly) {
  const PieceCase& c = GetParam();
  // This comparison has to come first: "plain tube" is not a model's name, so the next branch
  // would store it in copies as a key and leave the real tube standing. It expects the same
  // message as the missing tube, because the search wants a destructible and not just the model.
  if (!std::strcmp(c.name, "plain tube")) plainTube = true;
  else if (*c.name) copies[c.name] = 0;
  else rooms68 = false;
  ::testing::internal::CaptureStderr();
  // startBattle is called directly because startFinal asserts that the arena was found, which is
  // the opposite of what is expected here.
  startBattle(KELVAMORR68_TYPE);
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find(c.message), std::string::npos) << log;
  EXPECT_FALSE(gKelva68.arena);
  EXPECT_TRUE(boss->stateFlags & BOSS_FLAG);
  // Nothing is compared after these frames; they run his fight without an arena, so a state that
  // relied on the missing pieces would show up here.
  frames(30);
}
INSTANTIATE_TEST_SUITE_P(Messages, Kelvamorr68Arena,
                         ::testing::Values(PieceCase{"m1 hydro tank", "cannot find the hydro tank!"},
                                           PieceCase{"m1_hydrotank_hoist", "cannot find the three hydro tank hoists!"},
                                           PieceCase{"DOOR_ANI_S_O_FIGHTSHUT", "cannot find the fight door!"},
                                           PieceCase{"blowup_freaktube", "cannot find the freak tube!"},
                                           PieceCase{"plain tube", "cannot find the freak tube!"},
                                           PieceCase{"", "cannot find an arena room model!"}));

TEST_F(Kelvamorr68, AnUnnamedCharacterOfTheTypeOnlyGetsTheBossFlags) {
  characterName = "someone else";
  startBattle(KELVAMORR68_TYPE);
  EXPECT_FALSE(gKelva68.arena);
  EXPECT_TRUE(boss->stateFlags & BOSS_FLAG);
}

// A blow of 10 counts whole or not at all. From 10.5 it leaves 0.5, so it lands; from 10, 5 or 1
// it would leave 0, -5 or -9, so his health stays as it was. The blow still answers 1 in those
// cases, so the return value does not tell whether health was lost.
TEST_F(Kelvamorr68, BlowsNeverTakeHisHealthBelowOne) {
  startFinal();
  struct Case {
    float before, after;
  } cases[] = {{50, 40}, {10.5f, 0.5f}, {10, 10}, {5, 5}, {1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    // Back to his default state, so that a case does not start in the reaction to the blow before
    // it.
    controlStateSet(boss, &kelva68Default, 0);
    boss->health = c.before;
    EXPECT_EQ(blow(), 1);
    EXPECT_FLOAT_EQ(boss->health, c.after);
  }
}

TEST_F(Kelvamorr68, RegenerationIsCountedInFramesByTankStage) {
  startFinal();
  // With a start of 100 this is 80, well above the quarter at which the stage changes, so 120
  // frames at one per 60 give exactly 82.
  boss->health = start * 0.8f;
  frames(120);
  EXPECT_FLOAT_EQ(boss->health, start * 0.8f + 2) << "stage 0: one every 60 frames";
  boss->health = 20;
  frames(1);
  EXPECT_EQ(gKelva68.stage, 1) << "below a quarter";
  // Read after the frame that changed the stage, since that frame may already have added health.
  // The 50 frames then add 50 / 5 = 10, which takes him to about 30, still short of the half (50)
  // that ends stage 1.
  const float h = boss->health;
  frames(50);
  EXPECT_FLOAT_EQ(boss->health, h + 10.0f) << "stage 1: one every 5 frames";
  // The climb from about 30 to 50 needs some 100 frames; the limit of 2000 just turns a stage that
  // does not change into a failed expectation instead of an endless loop.
  for (int i = 0; i < 2000 && gKelva68.stage == 1; ++i) frames(1);
  EXPECT_EQ(gKelva68.stage, 2) << "at half the start";
  EXPECT_NEAR(boss->health, start / 2, 1.0f);
  const float held = boss->health;
  frames(50);
  EXPECT_FLOAT_EQ(boss->health, held) << "stage 2 regenerates only at a quarter or less";
  // With a start of 100 he is set to 20, and 15 frames bring 23. The 100 frames after that have
  // time for 20 more, but he still steps at exactly 25 and stops beyond it, hence the bounds of
  // above 25 and at most 26.
  boss->health = start / 4 - 5;
  frames(15);
  EXPECT_FLOAT_EQ(boss->health, start / 4 - 5 + 3) << "stage 2: one every 5 frames at a quarter or less";
  frames(100);
  EXPECT_GT(boss->health, start / 4);
  EXPECT_LE(boss->health, start / 4 + 1) << "and no further";
}

TEST_F(Kelvamorr68, EachSmashCapsHisHealthAndTheThirdKillsInSlowMotion) {
  startFinal();
  const float caps[2] = {0.75f * start, 0.5f * start};
  for (int hit = 0; hit < 2; ++hit) {
    SCOPED_TRACE(hit);
    lowerTank();
    // lowerTank left him near 20, below both caps, where a smash would have nothing to cut. At 90
    // of 100 he has to come down to 75 on the first hit and to 50 on the second; the tolerance of
    // 1 leaves room for regeneration during the smash's frames.
    boss->health = 0.9f * start;
    smash();
    EXPECT_EQ(gKelva68.damageLevel, hit + 1);
    EXPECT_NEAR(boss->health, caps[hit], 1.0f);
    EXPECT_FLOAT_EQ(gKelva68.healthCap, caps[hit]);
    EXPECT_FALSE(gKelva68.tankUsable) << "not again until lowered anew";
    EXPECT_EQ(name(boss), "kelva68TankHit");
    frames(120);
    // The next lowerTank waits for KELVA68_HOIST_LOWERED. If the hoist were still down from this
    // hit, that wait would end at once and its check of tankUsable would fail, so the tank has to
    // be all the way up first.
    for (int i = 0; i < 1200 && gKelva68.hoist != KELVA68_HOIST_UP; ++i) frames(1);
    ASSERT_EQ(gKelva68.hoist, KELVA68_HOIST_UP);
  }
  // From below the cap: at 20 the third smash still lowers the cap, and kills.
  lowerTank();
  smash();
  EXPECT_FLOAT_EQ(gKelva68.healthCap, 0.25f * start);
  // The level goes 1, 2, 4: the third smash skips 3, the value that
  // ABadTankDamageLevelIsAFailedCheck forces to provoke the failed check.
  EXPECT_EQ(gKelva68.damageLevel, 4);
  EXPECT_TRUE(gKelva68.killed);
  EXPECT_FLOAT_EQ(boss->health, 0.0f);
  EXPECT_FLOAT_EQ(gTimeScale, 0.2f);
  EXPECT_EQ(gKelva68.stage, 3);
  for (int i = 0; i < 600 && name(boss) == "kelva68TankHit"; ++i) frames(1);
  EXPECT_FLOAT_EQ(gTimeScale, 1.0f) << "restored on the reaction's exit";
  frames(2);
  EXPECT_EQ(name(boss), "kelva68Dying") << "no action point: the walk ends at once";
  EXPECT_FALSE(traced("effect mushroom").empty());
}

TEST_F(Kelvamorr68, TheKillTakesTheCameraAndGivesItBackOnTheReactionsExit) {
  startFinal();
  smashThrice();
  ASSERT_TRUE(gKelva68.killed);
  EXPECT_NE(gameCamGetOverride(), nullptr);
  frames(1);
  const SCENE_OBJECT* view = gameCamGetRenderObject();
  ASSERT_NE(view, nullptr);
  const xmathVector at = where(boss);
  // Placements are double-buffered, and the low bit of gMatrixBuffer picks the current one.
  // Elements 12 to 14 are the position: the camera stands 1.0 above him and 2.5 towards -z along
  // the world's axes, whichever way he faces.
  const float* m = view->placement[gMatrixBuffer & 1].m;
  EXPECT_NEAR(m[12], at.x, 0.01f);
  EXPECT_NEAR(m[13], at.y + 1.0f, 0.01f);
  EXPECT_NEAR(m[14], at.z - 2.5f, 0.01f);
  EXPECT_GE(view->room, 0) << "a valid room";
  for (int i = 0; i < 600 && name(boss) == "kelva68TankHit"; ++i) frames(1);
  EXPECT_EQ(gameCamGetOverride(), nullptr);
  EXPECT_EQ(gameCamGetFollowedObject(), hero->sceneObject);
}

TEST_F(Kelvamorr68, TheFreakTubeStandsLockedUntilTheThirdSmashThenBlows) {
  startFinal();
  ASSERT_NE(tube, nullptr);
  DESTRUCT_PART* part = destructPartOf(tube);
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->locked, 1);
  // The same call is made before and after the kill, so the lock is what makes the difference:
  // here it leaves no effect, and once the third smash has cleared the lock it leaves exactly one.
  destructBlowUp(tube, 1, nullptr);
  EXPECT_TRUE(traced("effect freaktankexplo").empty()) << "locked through the fight";
  smashThrice();
  ASSERT_EQ(gKelva68.damageLevel, 4);
  EXPECT_EQ(part->locked, 0);
  destructBlowUp(tube, 1, nullptr);
  EXPECT_EQ(traced("effect freaktankexplo").size(), 1u);
  EXPECT_FALSE(traced("sound glass_smash").empty());
}

TEST_F(Kelvamorr68, TheCrackedTankJetsGasFasterAtEachStageAndSmokesWhenBeaten) {
  startFinal();
  lowerTank();
  smash();
  ASSERT_EQ(gKelva68.damageLevel, 1);
  pinHero(2, 0);
  // At level 1: the first after 5 to 10 s, then every 2 to 4 s (60 frames a second).
  std::vector<int> at = tracedAt("effect m1gasjet", 1500);
  ASSERT_GE(at.size(), 3u);
  EXPECT_GE(at[0], 5 * 60 - 2);
  EXPECT_LE(at[0], 10 * 60 + 2);
  for (size_t i = 1; i < at.size(); ++i) {
    EXPECT_GE(at[i] - at[i - 1], 2 * 60 - 2) << i;
    EXPECT_LE(at[i] - at[i - 1], 4 * 60 + 2) << i;
  }
  for (int i = 0; i < 1200 && gKelva68.hoist != KELVA68_HOIST_UP; ++i) frames(1);
  lowerTank();
  smash();
  ASSERT_EQ(gKelva68.damageLevel, 2);
  at = tracedAt("effect m1gasjet", 1500);
  ASSERT_GE(at.size(), 4u);
  // At level 2 the gaps are half a second to two seconds. The loop starts at the third jet, so the
  // gap between the first two is left unchecked.
  for (size_t i = 2; i < at.size(); ++i) {
    EXPECT_GE(at[i] - at[i - 1], 30 - 2) << i;
    EXPECT_LE(at[i] - at[i - 1], 2 * 60 + 2) << i;
  }
  for (int i = 0; i < 1200 && gKelva68.hoist != KELVA68_HOIST_UP; ++i) frames(1);
  lowerTank();
  smash();
  ASSERT_EQ(gKelva68.damageLevel, 4);
  // traced looks at the whole trace, so a count of one also shows that the first two smashes
  // raised no smoke. tracedAt on the next line counts new jets only, over 15 s, which is longer
  // than the 10 s a first jet may take at level 1.
  EXPECT_EQ(traced("effect m1tankdeadsmoke").size(), 1u);
  EXPECT_TRUE(tracedAt("effect m1gasjet", 900).empty()) << "the beaten tank only smokes";
}

TEST_F(Kelvamorr68, GasAndSparksComeEveryFourToSevenSeconds) {
  startFinal();
  std::vector<int> at;
  size_t seen = 0;
  for (int i = 0; i < 60 * 60; ++i) {
    frames(1);
    // Both kinds go into one sum, so the gaps below are measured between neighbouring events of
    // either kind and not within one kind. A minute holds at least eight of them even at seven
    // seconds apart (8 x 7 = 56).
    const size_t now = traced("effect m1freakgas").size() + traced("effect spark").size();
    if (now > seen) at.push_back(i);
    seen = now;
  }
  ASSERT_GE(at.size(), 8u);
  for (size_t i = 1; i < at.size(); ++i) {
    EXPECT_GE(at[i] - at[i - 1], 4 * 60 - 2) << i;
    EXPECT_LE(at[i] - at[i - 1], 7 * 60 + 2) << i;
  }
  EXPECT_FALSE(traced("effect m1freakgas").empty());
  EXPECT_FALSE(traced("effect spark").empty());
  EXPECT_EQ(traced("sound electric").size(), traced("effect spark").size()) << "each spark crackles";
}

TEST_F(Kelvamorr68, GrowlsKeepThreeSecondsApartAndEachSmashHurtsHimAloud) {
  startFinal();
  placeAt(16, 0, 0);
  pinHero(24, 0);
  // The hero steps in and out of reach: he goes from his stance to the stalk and back.
  std::vector<int> at;
  size_t seen = 0;
  for (int i = 0; i < 40 * 60; ++i) {
    // He stands at x = 16, so the hero is 8 away for frames 0 to 89, 3 away for 90 to 179, and so
    // on. One round takes 180 frames, or three seconds.
    if (i % 90 == 0) pinHero((i / 90) % 2 ? 19.0f : 24.0f, 0);
    frames(1);
    const size_t now = traced("sound kelvagrowl").size();
    if (now > seen) at.push_back(i);
    seen = now;
  }
  ASSERT_GE(at.size(), 2u) << "he growls as he takes his stance";
  for (size_t i = 1; i < at.size(); ++i) EXPECT_GE(at[i] - at[i - 1], 3 * 60 - 2) << i;
  // Without this the spacing check could pass merely because he rarely took his stance; more
  // stances than growls shows that some were held back.
  EXPECT_GT(traced("boss: kelva68Stance").size(), at.size()) << "some stances pass in silence";
  pinHero(2, 0);
  lowerTank();
  smash();
  EXPECT_EQ(traced("sound kelvahurt").size(), 1u);
}

TEST_F(Kelvamorr68, TheHeroThrownIntoTheTankBreaksItOnceAThrowAndCapsNothing) {
  startFinal();
  lowerTank();
  boss->health = 30;
  // The pin has to go, or the hero would be put back in the corridor instead of staying in the
  // tank's box.
  pinned = false;
  for (xmathMatrix& m : hero->sceneObject->placement) m.m[12] = 129.0f, m.m[13] = -5.0f, m.m[14] = 6.35f;
  controlStateSet(hero, &harekKelvamorrSeq9816, 0);
  frames(2);
  EXPECT_EQ(gKelva68.damageLevel, 1);
  EXPECT_TRUE(gKelva68.heroLatched);
  EXPECT_FLOAT_EQ(gKelva68.healthCap, start) << "only his own smash caps him";
  // His own smash clears tankUsable, but the hero's throw leaves it set, so the tank can still
  // take the boss's smash during the same lowering.
  EXPECT_TRUE(gKelva68.tankUsable);
  // The hero is put in the box again, so it is the latch, and not his having moved out, that keeps
  // the level at 1.
  for (xmathMatrix& m : hero->sceneObject->placement) m.m[12] = 129.0f, m.m[13] = -5.0f, m.m[14] = 6.35f;
  frames(1);
  EXPECT_EQ(gKelva68.damageLevel, 1) << "once a throw";
}

TEST_F(Kelvamorr68, ABadTankDamageLevelIsAFailedCheck) {
  startFinal();
  lowerTank();
  gKelva68.damageLevel = 3;  // forced: only the tank code sets it
  plat_set_fatal_hook(test_support::throw_fatal);
  EXPECT_FATAL(smash(), "Invalid gas tank damage level");
  plat_set_fatal_hook(test_support::throw_fatal);  // back to the tests' own hook
}

TEST_F(Kelvamorr68, NoAttackKindComesTwiceWithinACycle) {
  startFinal();
  placeAt(16, 0, 0);
  pinHero(19, 0);
  std::vector<int32_t> attacks;
  int32_t last = -1;
  std::string before = name(boss);
  for (int i = 0; i < 3000 && attacks.size() < 9; ++i) {
    frames(1);
    const std::string now = name(boss);
    // An attack is noted on the frame its state is entered, when the state's name changes to one
    // of the three; the later frames of the same attack are passed over.
    if (now != before && (now == "kelva68Leap" || now == "kelva68Charge" || now == "kelva68Run")) {
      attacks.push_back(gKelva68.lastAttack);
    }
    before = now;
  }
  ASSERT_GE(attacks.size(), 3u);
  for (size_t i = 1; i < attacks.size(); ++i) EXPECT_NE(attacks[i], attacks[i - 1]) << i;
  // Together with the loop above, which keeps neighbours different, this makes the first three
  // attacks all different: a full cycle of leap, charge and run in some order.
  EXPECT_NE(attacks[0], attacks[2]);
  (void)last;
}

TEST_F(Kelvamorr68, AThrownCrateAimsWhereTheHeroIsHeading) {
  startFinal();
  placeAt(10, 0, 0);
  // The heading and the matrix have to agree: a quarter turn is +x, and elements 8 to 10, the
  // facing axis, are set to (1, 0, 0). He stands at x = 10 and so looks straight at the hero at x
  // = 15.
  boss->ai->heading = 1.5707964f;
  for (xmathMatrix& m : boss->sceneObject->placement) {
    m.m[8] = 1, m.m[9] = 0, m.m[10] = 0;
    m.m[0] = 0, m.m[2] = -1;
  }
  boss->ai->currentState = &kelva68Dying;  // he stands still
  for (int i = 0; i < 30; ++i) {
    // The hero's z goes from -1 to 0.45 over the 30 frames, so the aim has to lie beyond 0.95. The
    // position is rewritten in small steps because the lead must come from his movement between
    // frames.
    pinHero(15, -1.0f + 0.05f * float(i));  // walking along +z at 3 a second
    frames(1);
  }
  const xmathVector aim = kelva68CrateTarget(boss);
  const xmathVector at = where(hero);
  EXPECT_GT(aim.z, at.z + 0.5f) << "ahead of him";
  EXPECT_NEAR(aim.x, at.x, 0.2f);
  EXPECT_NEAR(aim.y, at.y + 2.5f, 0.01f);
}

// ---- the arena as the mission writer places it ----
// The battle started by the mission's own start: the arena's rooms, its placed pieces, the fight
// door and the freak tube come from the mission's records, made as the level's build makes them.
class Kelvamorr68Mission : public boss_world::BossWorld {
 protected:
  void SetUp() override {
    BossWorld::SetUp();
    bossModel = std::make_unique<scene_test::OwnedModel>(toollib::kelvamorrModelSpec("kelvamorr"));
    for (const toollib::AnimSpec& a : toollib::kelvamorrAnimSpecs()) bossModel->add(a);
    list(&bossModel->model);
    for (const std::string& name : toollib::kelvamorr68PieceModels()) {
      pieces.push_back(std::make_unique<scene_test::OwnedModel>(toollib::kelvamorrPropSpec(name)));
      list(&pieces.back()->model);
    }
    const toollib::KindModelSpec d = toollib::doorModel("DOOR_ANI_S_O_FIGHTSHUT");
    door = std::make_unique<scene_test::OwnedModel>(d.model);
    for (const toollib::AnimSpec& a : d.anims) door->add(a);
    // The door is set up by hand with its radius and collision definition, which the plain pieces
    // above do without. The definition is tied to this model's address, so TearDown has to detach
    // it while the door still exists.
    door->model.boundingRadius = d.collision.sphereRadius;
    list(&door->model);
    COLLISION_DEF def;
    def.type = d.collision.type;
    def.min = d.collision.min;
    def.max = d.collision.max;
    def.sphereCentre = d.collision.sphereCentre;
    def.sphereRadius = d.collision.sphereRadius;
    collisionDefAttach(&door->model, def);
  }
  void TearDown() override {
    if (boss) levelObjectDestroy(boss);
    // The time scale is a global that the killing smash sets to 0.2; a test that ends before the
    // reaction does would otherwise hand the slow motion on to the next one.
    gTimeScale = 1.0f;
    BossWorld::TearDown();
    collisionDefDetach(&door->model);
  }
  // He waits in the corridor's second room (the arena rooms' floors lie elsewhere in this world).
  static toollib::Kelvamorr68ArenaSpec inCorridor() {
    toollib::Kelvamorr68ArenaSpec s;
    s.bossRoom = 1;
    return s;
  }
  void battle(const toollib::Kelvamorr68ArenaSpec& spec = inCorridor()) {
    if (spec.rooms)
      for (size_t i = 0; i < 3; ++i) {
        const std::string name = toollib::kelvamorr68RoomNames()[i];
        roomModel(name, corridorSpec(0, 2));
        // The corridor has rooms 0 and 1, so the three arena rooms become 2, 3 and 4. All are
        // built from the corridor's first piece, which is why their floors coincide with it.
        ASSERT_NE(roomCreate(&scene, name.c_str(), 0, int32_t(2 + i)), nullptr);
      }
    toollib::MissionWriter m = corridor();
    records = toollib::kelvamorr68Mission(m, spec);
    start(m);
    // The record number counts from 1 and the characters from 0, so record 1 is characters[0]. A
    // record of 0 would wrap to a huge index, which at() refuses with an exception.
    boss = characters.at(size_t(records.boss - 1));
    watch(boss, "boss");
  }
  // The level's build: the placed pieces, and each room's doors and destructibles.
  void heroMade() override {
    Mission_ResetPlacedRecords();
    Mission_CreatePlacedObjects(Mission_GetRoomLevelGroup(0));
    for (uint32_t i = 0; i < gMissionRoot->tables[MT_ROOM].count; ++i) {
      // Offsets into the mission are negative when there is nothing there, and are tested before
      // use. Index i has to mean the same room in the mission's table and in roomGet, since doors
      // and destructibles are attached to the latter.
      const int64_t room = missionRecord(gMissionRoot, MT_ROOM, i);
      ROOM* r = roomGet(int32_t(i));
      if (room < 0 || !r) continue;
      const int64_t doors = missionPointer(gMissionRoot, uint32_t(room) + 4);
      const int32_t doorCount = missionI32(gMissionRoot, uint32_t(room) + 8);
      for (int32_t k = 0; doors >= 0 && k < doorCount; ++k)
        doorCreateOne(&scene, uint32_t(doors) + DOOR_RECORD_SIZE * uint32_t(k), r);
      const int64_t parts = missionPointer(gMissionRoot, uint32_t(room) + 68);
      const int32_t partCount = missionI32(gMissionRoot, uint32_t(room) + 72);
      if (parts >= 0 && partCount > 0) destructCreate(r, missionAddress(gMissionRoot, parts), partCount);
    }
  }
  std::unique_ptr<scene_test::OwnedModel> bossModel, door;
  // list() is given the address of each model inside these objects. Holding them by pointer keeps
  // those addresses fixed when the vector grows.
  std::vector<std::unique_ptr<scene_test::OwnedModel>> pieces;
  toollib::Kelvamorr68ArenaRecords records;
  LEVEL_OBJECT* boss = nullptr;
};

TEST_F(Kelvamorr68Mission, TheArenaFromTheMissionsRecordsStartsTheBattleAndTheDoorShutsBehindTheHeroUntilHeIsBeaten) {
  battle();
  ASSERT_TRUE(gKelva68.arena) << gDebugText;
  ASSERT_NE(gKelva68.tank, nullptr);
  EXPECT_STREQ(gKelva68.tank->sceneObject->model->name, "m1hydrotank.mdl") << "the placed tank";
  DESTRUCT_PART* tube = destructPartOf(gKelva68.freakTube);
  ASSERT_NE(tube, nullptr) << "the freak tube is the destructible of its record";
  EXPECT_EQ(tube->locked, 1);
  DOOR* fight = doorOf(gKelva68.door);
  ASSERT_NE(fight, nullptr) << "the fight door is the door of its record";
  frames(10);
  EXPECT_FALSE(fight->locked) << "the hero is still outside the arena";
  // He steps into the first arena room (its floor overlies the corridor's first room).
  pinned = false;
  for (xmathMatrix& m : hero->sceneObject->placement) m.m[12] = 5.0f, m.m[13] = 0.0f, m.m[14] = 0.0f;
  hero->sceneObject->room = int16_t(records.firstArenaRoom);
  frames(1);
  // The two floors overlap, so his position alone cannot tell the rooms apart; this makes sure
  // that the frame did not move him back to the corridor's room before the door is judged.
  ASSERT_EQ(hero->sceneObject->room, records.firstArenaRoom);
  EXPECT_TRUE(fight->locked);
  EXPECT_EQ(fight->isOpen, 0);
  // Beaten by the third smash, he lets the hero out again.
  for (int hit = 0; hit < 3; ++hit) {
    SCOPED_TRACE(hit);
    for (int i = 0; i < 1500 && gKelva68.hoist != KELVA68_HOIST_UP && gKelva68.hoist != KELVA68_HOIST_RAISED; ++i)
      frames(1);
    // These are the steps of lowerTank and smash written out, as this fixture does not derive from
    // the one that has them: a health of 20 brings the tank down, then he is driven while standing
    // in its box.
    boss->health = 20;
    for (int i = 0; i < 600 && gKelva68.hoist != KELVA68_HOIST_LOWERED; ++i) frames(1);
    ASSERT_TRUE(gKelva68.tankUsable);
    for (xmathMatrix& m : boss->sceneObject->placement) m.m[12] = 129.0f, m.m[13] = -5.0f, m.m[14] = 6.35f;
    controlStateSet(boss, &kelva68Driven, 0);
    frames(2);
    ASSERT_EQ(gKelva68.damageLevel, hit == 2 ? 4 : hit + 1);
    // The door stays locked after hits 0 and 1 and is released by hit 2, the same frames in which
    // the level jumps from 2 to 4.
    EXPECT_EQ(bool(fight->locked), hit < 2);
  }
  EXPECT_EQ(gKelva68.stage, 3);
  EXPECT_EQ(fight->isOpen, 1);
}

// The label becomes part of the test's name, so it has to be unique and made of letters, digits or
// underscores.
struct MissionPieceCase {
  const char* label;
  toollib::Kelvamorr68ArenaSpec spec;
  const char* message;  // null: the battle runs
};
// Takes a plain function pointer, so the lambdas passed to it cannot capture anything. The boss's
// room is set before the change is applied, which lets a case override it.
toollib::Kelvamorr68ArenaSpec with(void (*change)(toollib::Kelvamorr68ArenaSpec&)) {
  toollib::Kelvamorr68ArenaSpec s;
  s.bossRoom = 1;
  change(s);
  return s;
}
class Kelvamorr68MissionPieces : public Kelvamorr68Mission, public ::testing::WithParamInterface<MissionPieceCase> {};
TEST_P(Kelvamorr68MissionPieces, EachMissingRecordIsRefusedAndDoubledOnesAreTolerated) {
  const MissionPieceCase& c = GetParam();
  ::testing::internal::CaptureStderr();
  battle(c.spec);
  const std::string log = ::testing::internal::GetCapturedStderr();
  if (c.message) {
    EXPECT_NE(log.find(c.message), std::string::npos) << log;
    EXPECT_FALSE(gKelva68.arena);
  } else {
    EXPECT_TRUE(gKelva68.arena) << log;
  }
  EXPECT_TRUE(boss->stateFlags & BOSS_FLAG);
  // Run for refused and accepted arenas alike, so that he also has to get through a second of
  // fighting with pieces missing or doubled.
  frames(60);
}
INSTANTIATE_TEST_SUITE_P(
    Records, Kelvamorr68MissionPieces,
    ::testing::Values(
        MissionPieceCase{"noTank", with([](auto& s) { s.tanks = 0; }), "cannot find the hydro tank!"},
        MissionPieceCase{"twoHoists", with([](auto& s) { s.hoists = 2; }), "cannot find the three hydro tank hoists!"},
        MissionPieceCase{"noDoor", with([](auto& s) { s.doors = 0; }), "cannot find the fight door!"},
        MissionPieceCase{"noTube", with([](auto& s) { s.tubes = 0; }), "cannot find the freak tube!"},
        MissionPieceCase{"noRooms", with([](auto& s) { s.rooms = false; }), "cannot find an arena room model!"},
        MissionPieceCase{"doubled", with([](auto& s) { s.tanks = 2, s.hoists = 4, s.doors = 2, s.tubes = 2; }), nullptr}),
    [](const ::testing::TestParamInfo<MissionPieceCase>& i) { return std::string(i.param.label); });
}  // namespace
