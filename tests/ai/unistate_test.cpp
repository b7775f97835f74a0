// The universal states through the state runner: hit reactions by direction, height, side and
// random set; the release of a holder at no health into the death fall; the sector hysteresis
// of directional animations; the stealth-strike reward; the checks that stay failed checks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "ai/SUPP.h"
#include "game/hooks.h"
#include "ai/state_runner.h"
#include "ai/unistate.h"
#include "core/gamestate.h"
#include "render/text.h"
#include "support/fatal.h"

namespace {
using namespace state_test;

// The value each draw returns. A test sets it before it starts a reaction, so the choice among the
// three animation sets is fixed instead of random.
uint32_t gDraw = 0;
uint32_t fixedDraw() { return gDraw; }

// Neither state has an animation (second field 0), so an id read while a reaction runs comes from
// that reaction. kBack differs from kStand so that a test can tell a return from never having
// left.
const CONTROL_STATE kStand = {"stand", 0, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0};
const CONTROL_STATE kBack = {"back", 0, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0};
const CONTROL_STATE_DEF kDef = {"soldier", &kStand, 1, 0, ~uint64_t(0), 0, 0, 0, 0, nullptr, &kBack, nullptr};

class UniStates : public StateRunner {
 protected:
  void SetUp() override {
    StateRunner::SetUp();
    UniState_SetRandomSource(fixedDraw);
  }
  // The random source and the player pointer are globals that outlive the fixture. Left alone, a
  // later test would go on drawing from gDraw or see this test's player.
  void TearDown() override {
    UniState_SetRandomSource(nullptr);
    gPlayerLevelObject = nullptr;
    StateRunner::TearDown();
  }
  // The id of the character's background animation. backgroundAnim is the number of a playing
  // instance, not an animation id, so it is looked up on the scene object first. A negative
  // number, an instance not found or one without an animation gives 0.
  uint32_t playing(LEVEL_OBJECT* o) {
    const ANIM_INSTANCE* i = o->ai->backgroundAnim >= 0
                                 ? objectFindAnimationInstance(o->sceneObject, uint32_t(o->ai->backgroundAnim))
                                 : nullptr;
    return i && i->animation ? i->animation->id() : 0;
  }
};

TEST(UniTables, EveryRecordPassesTheChecker) {
  char text[2048];
  EXPECT_EQ(UniState_CheckTables(text, sizeof text), 0) << text;
}

TEST(UniTables, ReactionNumbering) {
  // Set 1 uses the front animation for low hits from behind.
  EXPECT_EQ(UniState_ReactionAnim(2, 1, 2, 1), 9561u);
  // The arguments are set, behind, side and height (0 high, 1 middle, 2 low). These numbers follow
  // 9000 + 200 * side + 100 * behind + 30 * set + height: set 2 from behind, side 2, middle is
  // 9000 + 400 + 100 + 60 + 1 = 9561. Here the 100 is dropped, giving 9032 and not 9132.
  EXPECT_EQ(UniState_ReactionAnim(1, 1, 0, 2), 9032u);
  EXPECT_EQ(UniState_ReactionAnim(1, 1, 1, 2), 9232u);
  EXPECT_EQ(UniState_ReactionAnim(1, 1, 2, 2), 9432u);
  EXPECT_EQ(UniState_ReactionAnim(1, 1, 2, 1), 9531u);
  EXPECT_EQ(UniState_ReactionAnim(0, 0, 1, 0), 9200u);
  EXPECT_EQ(UniState_GetReactionState(0), nullptr);
  EXPECT_EQ(UniState_GetReactionState(55), &uniStagger);
  // 3 sets, 2 directions, 3 sides and 3 heights make 54 states, numbered from 1. 0 means no
  // reaction, and 55 is the stagger that follows them.
  for (int i = 1; i <= 54; ++i) {
    const CONTROL_STATE* s = UniState_GetReactionState(i);
    ASSERT_NE(s, nullptr);
    // A reaction needs the mirror mark in both places, the state's flags and its animation id.
    EXPECT_TRUE(s->stateFlags & CSF_MIRRORABLE);
    EXPECT_TRUE(s->backgroundAnimId & CS_ANIM_MIRRORABLE);
  }
}

TEST_F(UniStates, HitReactionPlaysTheAnimationOfItsDirectionHeightSideAndSet) {
  struct Case {
    const char* what;
    uint32_t flags;
    uint32_t draw;  // & 3: 1 set 0, 2 set 1, else set 2
    uint32_t want;
  } cases[] = {
      {"behind, middle, side 4, set 2", UNI_HIT_BEHIND | UNI_HIT_MIDDLE | UNI_HIT_SIDE_B, 0, 9561},
      {"set 1 low from behind, side 3", UNI_HIT_BEHIND | UNI_HIT_SIDE_A, 2, 9032},
      {"set 1 low from behind, centre", UNI_HIT_BEHIND, 2, 9232},
      {"set 1 low from behind, side 4", UNI_HIT_BEHIND | UNI_HIT_SIDE_B, 2, 9432},
      {"set 1 middle from behind keeps behind", UNI_HIT_BEHIND | UNI_HIT_MIDDLE | UNI_HIT_SIDE_B, 2, 9531},
      {"set 0 high front centre", UNI_HIT_HIGH, 1, 9200},
      {"set 2 low front side 3", UNI_HIT_SIDE_A, 3, 9062},
  };
  // The wanted animations are registered before a character is made, so that each reaction finds
  // the one it asks for.
  for (const Case& c : cases) animation(uint16_t(c.want), 0.5f);
  for (const Case& c : cases) {
    LEVEL_OBJECT* o = character(&kDef, c.what);
    o->ai->returnState = &kBack;
    gDraw = c.draw;
    // The request comes before the state change, because uniHitReaction picks its animation from
    // these flags. No height flag means low, no side flag the centre, and no behind flag the
    // front.
    UniState_SetRequest(o, 0, 0, c.flags);
    ASSERT_EQ(controlStateSet(o, &uniHitReaction, 0), 1);
    step();
    EXPECT_EQ(playing(o), c.want) << c.what;
    ASSERT_NE(o->ai->currentState, nullptr);
    // Only the 11 letters of the prefix are compared, since the reaction states share it. The
    // animation id checked above tells which of them runs.
    EXPECT_EQ(std::strncmp(o->ai->currentState->name, "uniReaction", 11), 0) << c.what;
    // At the end it returns, with a 0.1 s blend, to the character's return state.
    step(40);
    EXPECT_EQ(o->ai->currentState, &kBack) << c.what;
    clearCharacters();
  }
}

TEST_F(UniStates, HitReactionReleasesTheGrabAndTellsThePartner) {
  // Static, because a member function of a local struct cannot reach the test's ordinary local
  // variables.
  static LEVEL_OBJECT* told = nullptr;
  static int32_t toldKind = -1;
  struct Grab {
    static void fn(LEVEL_OBJECT*, LEVEL_OBJECT* other, int32_t kind) { told = other, toldKind = kind; }
  };
  // A program table with one grab entry after the universal ones.
  static std::vector<CS_CALLBACK> table(gControlStateCallbacks, gControlStateCallbacks + gControlStateCallbackCount);
  // The entry goes last, so the universal callbacks keep their indexes. It must be added before
  // data() is taken below, as growth may move the vector's storage.
  table.push_back(csGrabCallback("grab", Grab::fn));
  controlStateUseCallbacks(table.data(), table.size());
  CONTROL_STATE_DEF holderDef = kDef;
  // The definition names its grab callback by index into the table, here the entry just added.
  // Only the holder's definition has it; the victim uses plain kDef.
  holderDef.grab = uint16_t(table.size() - 1);
  animation(9200, 0.5f);
  LEVEL_OBJECT* holder = character(&holderDef, "holder");
  LEVEL_OBJECT* victim = character(&kDef, "victim");
  victim->grabLink = holder;
  holder->grabLink = victim;
  // Draw 1 picks set 0, and a high hit on the front centre is then 9200, the one animation
  // registered here.
  gDraw = 1;
  UniState_SetRequest(victim, 0, 0, UNI_HIT_HIGH);
  controlStateSet(victim, &uniHitReaction, 0);
  EXPECT_EQ(told, victim);
  EXPECT_EQ(toldKind, UNI_GRAB_RELEASED);
  EXPECT_EQ(victim->grabLink, nullptr);
}

// The death fall needs both health at or below 0 and bit 28 of the behaviour flags. With either
// missing, the character goes to its return state.
TEST_F(UniStates, ReleasedHolderAtNoHealthFallsDead) {
  animation(9700, 0.5f);
  struct Case {
    float health;
    uint32_t behaviour;
    const CONTROL_STATE* want;
  } cases[] = {
      {0.0f, 1u << 28, &uniDeathFall},
      {-5.0f, 1u << 28, &uniDeathFall},
      {10.0f, 1u << 28, &kBack},
      {0.0f, 0, &kBack},
  };
  for (const Case& c : cases) {
    LEVEL_OBJECT* o = character(&kDef);
    o->ai->returnState = &kBack;
    o->health = c.health;
    o->behaviourFlags = c.behaviour;
    // The three bits are set first, so that finding them clear afterwards shows the release
    // cleared them.
    o->flags |= (1u << 4) | (1u << 6) | (1u << 10);
    UniState_SetGrabRequest(nullptr, o, UNI_GRAB_RELEASED);
    controlStateSet(o, &uniGrabSwitch, 0);
    // The switch reaches uniReleased within the call itself; the choice between death and return
    // is made only in the step that follows.
    EXPECT_EQ(o->ai->currentState, &uniReleased);
    EXPECT_EQ(o->flags & ((1u << 4) | (1u << 6) | (1u << 10)), 0u);
    step();
    EXPECT_EQ(o->ai->currentState, c.want) << c.health;
    clearCharacters();
  }
}

TEST_F(UniStates, GrabSwitchByKind) {
  struct Case {
    int32_t kind;
    const CONTROL_STATE* want;
  } cases[] = {{UNI_GRAB_HELD, &uniHeld}, {UNI_GRAB_CARRIED_A, &uniCarriedA}, {UNI_GRAB_CARRIED_B, &uniCarriedB}};
  for (const Case& c : cases) {
    LEVEL_OBJECT* holder = character(&kDef, "holder");
    LEVEL_OBJECT* o = character(&kDef, "held");
    UniState_SetGrabRequest(holder, o, c.kind);
    controlStateSet(o, &uniGrabSwitch, 0);
    EXPECT_EQ(o->ai->currentState, c.want) << c.kind;
    // Being held also ties the character to its holder, as grab partner and as target.
    if (c.kind == UNI_GRAB_HELD) {
      EXPECT_EQ(o->grabLink, holder);
      EXPECT_EQ(o->ai->target, holder);
    }
    clearCharacters();
  }
}

TEST(UniSectors, HysteresisKeepsASectorAThirdBeyondItsBorder) {
  // A sector is about 0.785 rad wide, so its border lies 0.393 from its centre and a third is
  // 0.262. Sector 0 is therefore kept up to about 0.654: 0.403 stays in 0, while 0.664 gives 1.
  const float w = XMATH_2PI / 8, border = w / 2, third = w / 3;
  struct Case {
    float angle;
    int32_t previous;
    int32_t want;
  } cases[] = {
      {border + 0.01f, -1, 1},           // no previous: the plain sector
      {border + 0.01f, 0, 0},            // just past the border: kept
      {border + third - 0.01f, 0, 0},    // still within a third
      {border + third + 0.01f, 0, 1},    // a third beyond: changes
      {-(border + 0.01f), 0, 0},         // the same on the other side
      {-(border + third - 0.01f), 0, 0},
      {-(border + third + 0.01f), 0, 7},
      {border + w + 0.01f, 0, 2},        // two sectors away: no hysteresis
      {border + 0.01f, 1, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(UniState_AngleToSector(c.angle, -1.0f, c.previous, 8), c.want) << c.angle << " " << c.previous;
  // A hysteresis of -1 above stands for the third of a sector, while 0 is taken literally and the
  // plain sector wins.
  EXPECT_EQ(UniState_AngleToSector(border + 0.01f, 0.0f, 0, 8), 1);  // hysteresis 0: none
}

TEST(UniSectors, MirrorDirection) {
  // The mirror of d is (count - d) % count, so straight ahead and straight back map to themselves:
  // with 8, 1 becomes 7 and 4 stays 4.
  const int32_t eight[8] = {0, 7, 6, 5, 4, 3, 2, 1};
  for (int32_t d = 0; d < 8; ++d) EXPECT_EQ(UniState_MirrorDirection(d, 8), eight[d]);
  const int32_t four[4] = {0, 3, 2, 1};
  for (int32_t d = 0; d < 4; ++d) EXPECT_EQ(UniState_MirrorDirection(d, 4), four[d]);
  EXPECT_EQ(UniState_MirrorDirection(1, 2), 1);
}

float gStick = 0;
bool stick(LEVEL_OBJECT*, float* heading) {
  *heading = gStick;
  // Only infinity counts as a resting stick. A NaN still answers true, which lets the last check
  // of the next test pass one on to the sector code.
  return !std::isinf(gStick);  // infinity: the stick rests
}

TEST_F(UniStates, DirectionalStateStartsTheSectorsAnimation) {
  for (uint16_t id = 700; id < 708; ++id) animation(id, 1.0f, true);
  // The state names the animation of sector 0, and the sector is added to it: a heading of pi / 2
  // is sector 2, so 702 plays.
  static const CONTROL_STATE dir = {"dir", 700 | CS_ANIM_MIRRORABLE, 0, 1, 1, nullptr, 0, 0,
                                    UNI_CB_UniState_EnterDirectional, 0, nullptr, 0};
  static const CONTROL_STATE_DEF def = {"d", &dir, 1, 0, ~uint64_t(0), 0, 0, 0, 0, nullptr, nullptr, nullptr};
  UniState_SetStickSource(stick);
  LEVEL_OBJECT* o = character(&def);
  o->flags |= 1;  // the stick steers it
  struct Case {
    float heading;
    bool mirror;
    uint32_t want;
  } cases[] = {
      {0.0f, false, 700}, {XMATH_PI / 2, false, 702}, {XMATH_PI / 2 + 0.1f, false, 702},  // within a third: kept
      {XMATH_PI, false, 704}, {-XMATH_PI / 4, false, 707}, {XMATH_PI / 4, true, 707},  // mirrored: 1 becomes 7
  };
  // The rows run in order on one character, so each starts from the sector the row before left
  // behind.
  for (const Case& c : cases) {
    gStick = c.heading;
    // The mirror flag is set or cleared on every row, so it cannot carry over from the one before.
    o->ai->aiFlags = c.mirror ? (o->ai->aiFlags | CS_AI_MIRROR) : (o->ai->aiFlags & ~CS_AI_MIRROR);
    step(20);
    EXPECT_EQ(playing(o), c.want) << c.heading;
  }
  gStick = INFINITY;
  EXPECT_EQ(UniState_DirectionalUpdate(o, &dir, 8), 0);  // no stick: nothing
  gStick = std::nanf("");
  // A NaN heading yields direction 8, just outside the allowed range, and must stop the program
  // with this message.
  EXPECT_FATAL(UniState_DirectionalUpdate(o, &dir, 8), "way intendDirection is 8\n should be -1...7");
  // The fixture's own TearDown does not reset the stick source, so it is done here.
  UniState_SetStickSource(nullptr);
}

TEST_F(UniStates, ReflectAnimationAndItsCheck) {
  // The length makes the divisor, length less one frame of 1/30 s, exactly 1. At 0.25 s the
  // reflected progress is 0.75, and the time becomes 0.75 * 31/30 = 0.775.
  animation(800, 31.0f / 30);
  static const CONTROL_STATE s = {"s", 800, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0};
  static const CONTROL_STATE_DEF def = {"d", &s, 1, 0, ~uint64_t(0), 0, 0, 0, 0, nullptr, nullptr, nullptr};
  LEVEL_OBJECT* o = character(&def);
  const uint32_t id = uint32_t(o->ai->backgroundAnim);
  objectSetAnimationTime(o->sceneObject, id, 0.25f);
  unistate_reflectanimation(o->sceneObject, id);
  // Progress 1 - 0.25 / (31/30 - 1/30) of the whole length.
  EXPECT_NEAR(objectFindAnimationInstance(o->sceneObject, id)->time, 0.75f * 31.0f / 30, 1e-4f);
  // No instance has this number, and that is a fatal error, not a silent return.
  EXPECT_FATAL(unistate_reflectanimation(o->sceneObject, id + 1000), "No playing anim in unistate_reflectanimation");
}

int32_t gPoints = 0;
void addPoints(int32_t points) { gPoints += points; }

TEST_F(UniStates, StealthStrikeRewardShowsTheBannerWithItsPoints) {
  // Kept so that the game flags, zeroed for this test, can be put back at the end.
  const uint32_t flags = gGameFlags;
  TEXT_WORLD_HOOKS hooks{};
  hooks.addScore = addPoints;
  textSetWorldHooks(hooks);
  gPoints = 0;
  gGameFlags = 0;
  // The language is chosen before the banner's text is read from the table below.
  textSelectLanguage(0);
  LEVEL_OBJECT* o = character(&kDef);
  EXPECT_EQ(UniState_StealthStrikeReward(o), 1);
  EXPECT_TRUE(textRewardActive());
  EXPECT_STREQ(gTextTable[65], "STEALTH STRIKE");
  EXPECT_EQ(gPoints, 10000);
  // Replaces the test's hooks, so that later scores no longer go to addPoints.
  gameInstallHooks();  // the program's own hooks again
  gGameFlags = flags;
}

}  // namespace
