// The generic callbacks that step, struggle and hand back states: the straight walks back and
// forward on a floor plan of room 0 with walls at either side, the struggle's start, return
// state and the hero's struggle state.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ai/AIMOVE.h"
#include "ai/Stateai.h"
#include "ai/ai.h"
#include "ai/stateaineeds.h"
#include "ai/statehooks.h"
#include "ai/unistate.h"
#include "collision/navi.h"
#include "collision/room.h"
#include "collision/roommodel.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "naviwriter.h"
#include "render/model.h"
#include "render/object.h"
#include "roommodelwriter.h"
#include "sound/sndemit.h"
#include "sound/sndscript.h"
#include "core/pending.h"
#include "floor_room.h"
#include "state_runner.h"
#include "support/calls.h"

extern const CONTROL_STATE soldierStartF;  // the struggle state of the soldier tables
extern const CONTROL_STATE aiState227;     // the burning state
extern const CONTROL_STATE aiState070;     // the retreat

namespace {

const CONTROL_STATE sStand = {"stand", 1, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0};
const CONTROL_STATE_DEF kDef = {"stepper", &sStand, 1.0f, 0, ~uint64_t(0), 0, 0, 0, 0, nullptr, nullptr, nullptr};

class GenericCallbacks : public state_test::StateRunner {
 protected:
  void SetUp() override {
    StateRunner::SetUp();
    animation(1, 1.0f, true);
    roomInit();
  }
  void TearDown() override {
    dropFloor();
    gPlayerLevelObject = nullptr;
    gHarekStruggleState = nullptr;
    gMissionFrameCount = 0;
    gStateAiStruggleLoopSFX = nullptr;
    for (auto& c : characters) stateAiForget(&c->object);
    StateRunner::TearDown();
    floorRoom.release();
  }
  // Room 0 with a floor of 1 m cells from (x0, z0): rows along +z, '.' floor, '#' none.
  void floor(const std::vector<std::string>& rows, float x0, float z0) { floorRoom.build(&scene, rows, x0, z0); }
  void dropFloor() {
    for (auto& c : characters) c->object.floor = nullptr;
    floorRoom.drop();
  }
  // Puts the character at (x, z) on room 0's floor, facing along (fx, fz) (a unit direction).
  void stand(LEVEL_OBJECT* o, float x, float z, float fx, float fz) {
    for (xmathMatrix& m : o->sceneObject->placement) {
      std::memset(&m, 0, sizeof m);
      m.m[0] = fz, m.m[2] = -fx;  // the x axis: the facing turned a quarter to the right
      m.m[5] = 1;
      m.m[8] = fx, m.m[10] = fz;
      m.m[12] = x, m.m[14] = z;
      m.m[15] = 1;
    }
    o->sceneObject->room = 0;
    const xmathVector at{x, 0, z};
    o->floor = naviEnsureTriangle(nullptr, roomGet(0), &at);
  }
  ai_test::FloorRoom floorRoom{"stepfloor"};
};

// A corridor 3 cells wide along the walk's line, the character in its middle cell at 0.5 into
// it; the cells before or after stop "gap" cells out, leaving that much floor plus the half cell
// he stands in.
std::vector<std::string> corridor(int behind, int ahead) {
  std::vector<std::string> rows;
  for (int i = 0; i < 6; ++i) rows.push_back(i < 6 - behind ? "###" : "...");
  rows.push_back("...");  // the character's cell
  for (int i = 0; i < 6; ++i) rows.push_back(i < ahead ? "..." : "###");
  return rows;
}

// Two units back and forward and 0.75 back: the walk is clear only while the floor reaches past
// the step (a floor edge 0.5 or 1.5 away stops the long steps, 2.5 and more lets them through;
// 0.5 stops the short step back, 1.5 lets it through); each "cannot" is its pair's negation. The
// facing is the placement's, so a character turned round swaps back and forward.
TEST_F(GenericCallbacks, StepsBackAndForwardFollowTheFloor) {
  LEVEL_OBJECT* o = character(&kDef, "stepper");
  struct Case {
    const char* name;
    int behind, ahead;  // whole cells of floor beyond the character's own
    float facing;       // +1 along +z, -1 turned round
    int back2, forward2, backQuarter;
  } cases[] = {
      {"open both ways", 6, 6, 1, 1, 1, 1},
      {"edge 0.5 behind", 0, 6, 1, 0, 1, 0},
      {"edge 1.5 behind", 1, 6, 1, 0, 1, 1},
      {"edge 2.5 behind", 2, 6, 1, 1, 1, 1},
      {"edge 0.5 ahead", 6, 0, 1, 1, 0, 1},
      {"edge 1.5 ahead", 6, 1, 1, 1, 0, 1},
      {"edge 2.5 ahead", 6, 2, 1, 1, 1, 1},
      {"turned round, edge 1.5 behind the plan", 1, 6, -1, 1, 0, 1},
      {"turned round, edge 0.5 ahead of the plan", 6, 0, -1, 0, 1, 0},
  };
  for (const Case& c : cases) {
    floor(corridor(c.behind, c.ahead), -1.5f, -6.0f);
    stand(o, 0.0f, 0.5f, 0.0f, c.facing);
    ASSERT_NE(o->floor, nullptr) << c.name;
    EXPECT_EQ(stateAiCanStepBack2(o, nullptr), c.back2) << c.name;
    EXPECT_EQ(stateAiCannotStepBack2(o, nullptr), 1 - c.back2) << c.name;
    EXPECT_EQ(stateAiCanStepForward2(o, nullptr), c.forward2) << c.name;
    EXPECT_EQ(stateAiCannotStepForward2(o, nullptr), 1 - c.forward2) << c.name;
    EXPECT_EQ(stateAiCanStepBackQuarter(o, nullptr), c.backQuarter) << c.name;
    EXPECT_EQ(stateAiCannotStepBackQuarter(o, nullptr), 1 - c.backQuarter) << c.name;
  }
}

// The soldier tables' retreat (aiState070): once its loop has played he steps back when the floor
// allows two units behind him, else forward when it allows two ahead, else he leaves through the
// bridge out of the loop.
TEST_F(GenericCallbacks, TheRetreatChoosesItsStepByTheFloor) {
  for (uint16_t id : {10241, 10263, 10264, 10242}) animation(id, 0.25f, true);
  struct Case {
    int behind, ahead;
    const char* next;
  } cases[] = {
      {6, 6, "aiState068"},
      {1, 6, "aiState069"},
      {0, 0, "aiState021"},  // the loop's lead-out, on the way to aiState135
  };
  for (const Case& c : cases) {
    floor(corridor(c.behind, c.ahead), -1.5f, -6.0f);
    LEVEL_OBJECT* o = character(&kDef, "retreater");
    stand(o, 0.0f, 0.5f, 0.0f, 1.0f);
    ASSERT_NE(o->floor, nullptr);
    controlStateSet(o, &aiState070, 0);
    int frames = 0;
    while (o->ai->currentState == &aiState070 && frames < 60) step(), ++frames;
    EXPECT_GE(frames, 10) << "not before the loop has played";
    EXPECT_STREQ(o->ai->currentState->name, c.next) << c.behind << " " << c.ahead;
    stateAiForget(o);
    clearCharacters();
  }
}

// The floor's edge runs along z at x = -1, 1.5 behind a character facing +x: his long step back
// meets it, his short one and his steps forward do not; turned to face -x, the edge is ahead of
// him. The step is along his facing, not along z.
TEST_F(GenericCallbacks, StepsFollowTheFacingNotTheAxes) {
  LEVEL_OBJECT* o = character(&kDef, "stepper");
  floor(std::vector<std::string>(8, "#........"), -2.0f, -4.0f);
  stand(o, 0.5f, 0.5f, 1.0f, 0.0f);
  ASSERT_NE(o->floor, nullptr);
  EXPECT_EQ(stateAiCanStepBack2(o, nullptr), 0);
  EXPECT_EQ(stateAiCanStepBackQuarter(o, nullptr), 1);
  EXPECT_EQ(stateAiCanStepForward2(o, nullptr), 1);
  stand(o, 0.5f, 0.5f, -1.0f, 0.0f);
  EXPECT_EQ(stateAiCanStepForward2(o, nullptr), 0);
  EXPECT_EQ(stateAiCanStepBack2(o, nullptr), 1);
}

// The hero's struggle state, and one he may be in instead.
const CONTROL_STATE sHeroStruggle = {"heroStruggle", 0, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0};
const CONTROL_STATE sHeroIdle = {"heroIdle", 0, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0};
const CONTROL_STATE_DEF kHeroDef = {"hero", &sHeroIdle, 1.0f, 0, ~uint64_t(0), 0, 0, 0, 0, nullptr, nullptr, nullptr};
const CONTROL_STATE_DEF* const kStruggler = &gSoldierDefs[6];  // type 26's definition

// The hero is in the struggle state only while he has one and stands in it; no hero, none.
TEST_F(GenericCallbacks, HeroInTheStruggleState) {
  LEVEL_OBJECT* s = character(&kDef, "captive");
  EXPECT_EQ(stateAiHeroInStruggleState(s, nullptr), 0) << "no hero";
  LEVEL_OBJECT* h = character(&kHeroDef, "hero");
  gPlayerLevelObject = h;
  h->ai->currentState = nullptr;
  EXPECT_EQ(stateAiHeroInStruggleState(s, nullptr), 0) << "no struggle state: a hero in none is not in it";
  gHarekStruggleState = &sHeroStruggle;
  h->ai->currentState = &sHeroIdle;
  EXPECT_EQ(stateAiHeroInStruggleState(s, nullptr), 0);
  h->ai->currentState = &sHeroStruggle;
  EXPECT_EQ(stateAiHeroInStruggleState(s, nullptr), 1);
}

// Starting the struggle: the return state is the struggle state, the time starts again from 0
// (so the struggle is not over), and the return state the draining state sets is the same one.
TEST_F(GenericCallbacks, StartingTheStruggle) {
  LEVEL_OBJECT* s = character(&kDef, "captive");
  STATEAI_DATA* d = stateAiData(s);
  d->struggleTime = 6.0f;
  s->ai->returnState = &sStand;
  ASSERT_EQ(stateAiStruggleOver(s, nullptr), 1);
  EXPECT_EQ(stateAiStartStruggle(s, nullptr), 1);
  EXPECT_EQ(s->ai->returnState, &soldierStartF);
  EXPECT_EQ(d->struggleTime, 0.0f);
  EXPECT_EQ(stateAiStruggleOver(s, nullptr), 0);
  EXPECT_EQ(d->struggleSound, 0u) << "no loop script: nothing plays";
  s->ai->returnState = &sStand;
  EXPECT_EQ(stateAiSetReturnStruggle(s, nullptr), 1);
  EXPECT_EQ(s->ai->returnState, &soldierStartF);
}

// With a loop script the start plays it on the captive and keeps its instance; starting again
// stops the loop that runs and plays a fresh one.
TEST_F(GenericCallbacks, TheStruggleLoopPlaysOnce) {
  sndscript_init();
  sndemit_init();
  SNDSCRIPT_INSTRUCTION loop[2] = {};
  loop[0].opcode = SNDSCRIPT_OP_PLLP;
  loop[0].volume = 80;
  loop[1].opcode = SNDSCRIPT_OP_END;
  gStateAiStruggleLoopSFX = loop;
  LEVEL_OBJECT* s = character(&kDef, "captive");
  ASSERT_EQ(stateAiStartStruggle(s, nullptr), 1);
  const uint32_t first = stateAiData(s)->struggleSound;
  ASSERT_NE(first, 0u);
  EXPECT_TRUE(sndscript_is_playing(first));
  ASSERT_EQ(stateAiStartStruggle(s, nullptr), 1);
  const uint32_t second = stateAiData(s)->struggleSound;
  EXPECT_NE(second, first);
  sndscript_update_all();  // a stopped script ends at its next step
  EXPECT_FALSE(sndscript_is_playing(first)) << "the first loop is stopped";
  EXPECT_TRUE(sndscript_is_playing(second));
  sndscript_free_all();
  sndemit_free_all();
  sndscript_shutdown();
  sndemit_shutdown();
}

// The captive's pre-update keeps the loop while he is in a struggle state and stops it once he
// is in another; his states go on being evaluated either way.
TEST_F(GenericCallbacks, TheLoopStopsOutsideTheStruggleStates) {
  sndscript_init();
  sndemit_init();
  SNDSCRIPT_INSTRUCTION loop[2] = {};
  loop[0].opcode = SNDSCRIPT_OP_PLLP;
  loop[1].opcode = SNDSCRIPT_OP_END;
  gStateAiStruggleLoopSFX = loop;
  animation(10141, 1.0f, true);
  LEVEL_OBJECT* s = character(kStruggler, "captive");
  const uint32_t handle = stateAiData(s)->struggleSound;
  ASSERT_NE(handle, 0u);
  step(2);
  EXPECT_EQ(s->ai->currentState, &soldierStartF);
  EXPECT_EQ(stateAiData(s)->struggleSound, handle);
  EXPECT_TRUE(sndscript_is_playing(handle));
  controlStateSet(s, &sStand, 0);
  step();
  sndscript_update_all();
  EXPECT_EQ(stateAiData(s)->struggleSound, 0u);
  EXPECT_FALSE(sndscript_is_playing(handle));
  EXPECT_EQ(stateAiSoldierPreUpdateF(s), 1) << "the soldier pre-update answers";
  sndscript_free_all();
  sndemit_free_all();
  sndscript_shutdown();
  sndemit_shutdown();
}

// The rope of an abseil: made of "abseil_rope.mdl" in the character's scene and room at his
// placement, playing 10010, both drawn by every camera; each frame it takes his placement again,
// and it goes once his scene object has no model. The end clears his mark. Without the model
// loaded there is no rope and the start answers 0.
TEST_F(GenericCallbacks, TheAbseilRopeFollowsItsCharacter) {
  LEVEL_OBJECT* c = character(&kDef, "abseiler");
  stand(c, 2.0f, 3.0f, 0.0f, 1.0f);
  c->sceneObject->room = 4;
  EXPECT_EQ(stateAiStartAbseil(c, nullptr), 0) << "no rope model";
  scene_test::OwnedModel& ropeModel = model(scene_test::chain("abseil_rope.mdl", 2));
  ropeModel.add(scene_test::anim(10010, 2.0f, ANIM_FLAG_LOOPS));
  MODEL* rm = &ropeModel.model;
  rm->next = gModelHead;
  if (gModelHead) gModelHead->prev = rm;
  gModelHead = rm;
  ASSERT_EQ(stateAiStartAbseil(c, nullptr), 1);
  SCENE_OBJECT* rope = nullptr;
  for (SCENE_OBJECT* o = scene.objects; o; o = o->next)
    if (o->model == rm) rope = o;
  ASSERT_NE(rope, nullptr);
  EXPECT_EQ(rope->room, 4);
  EXPECT_EQ(scene_test::translation(rope->placement[gMatrixBuffer & 1]).x, 2.0f);
  EXPECT_EQ(scene_test::translation(rope->placement[gMatrixBuffer & 1]).z, 3.0f);
  EXPECT_TRUE(rope->flags & 0x400u);
  EXPECT_TRUE(c->sceneObject->flags & 0x400u);
  bool playing = false;
  for (ANIM_INSTANCE* i = rope->animations; i; i = i->next) playing |= i->animation && i->animation->id() == 10010;
  EXPECT_TRUE(playing);

  stand(c, -1.0f, 5.0f, 0.0f, 1.0f);
  float dt = 1.0f / 60;
  EXPECT_EQ(rope->handler(rope, OBJECT_EVENT_FRAME, reinterpret_cast<uintptr_t>(&dt)), 1);
  EXPECT_EQ(scene_test::translation(rope->placement[0]).x, -1.0f);
  EXPECT_EQ(scene_test::translation(rope->placement[1]).z, 5.0f);
  EXPECT_EQ(stateAiEndAbseil(c, nullptr), 1);
  EXPECT_FALSE(c->sceneObject->flags & 0x400u);

  MODEL* own = c->sceneObject->model;
  c->sceneObject->model = nullptr;
  EXPECT_EQ(rope->handler(rope, OBJECT_EVENT_FRAME, reinterpret_cast<uintptr_t>(&dt)), 0) << "no model: the rope goes";
  c->sceneObject->model = own;
  // A record reused for another character is not the abseiler.
  ++c->serial;
  EXPECT_EQ(rope->handler(rope, OBJECT_EVENT_FRAME, reinterpret_cast<uintptr_t>(&dt)), 0);
  objectDestroy(rope);
  gModelHead = rm->next;
  if (gModelHead) gModelHead->prev = nullptr;
  rm->next = nullptr;
}

// The soldier's pre-update: the burn test runs on the frames whose low three bits match the
// ordinal, for a living soldier outside states flagged 0x1 or 0x100000, and a burn mark in
// linkWord bits 25-28 puts him into the burning state; the character's effects run every frame;
// it always answers 1.
const CONTROL_STATE sFlagged0 = {"flagged0", 1, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 1};
const CONTROL_STATE sFlagged20 = {"flagged20", 1, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 1u << 20};
TEST_F(GenericCallbacks, TheSoldierBurnsOnHisEighthFrame) {
  animation(11431, 1.0f, true);
  LEVEL_OBJECT weapon;
  struct Case {
    const char* name;
    uint32_t frameOffset;  // the mission frame's low bits minus the ordinal's
    uint32_t linkWord;
    const CONTROL_STATE* state;
    float health;
    bool armed;
    bool burns;
  } cases[] = {
      {"marked, on his frame", 0, 1u << 26, &sStand, 100, false, true},
      {"the lowest mark bit", 0, 1u << 25, &sStand, 100, false, true},
      {"the highest mark bit", 0, 1u << 28, &sStand, 100, false, true},
      {"below the marks", 0, 1u << 24, &sStand, 100, false, false},
      {"above the marks", 0, 1u << 29, &sStand, 100, false, false},
      {"not his frame", 1, 1u << 26, &sStand, 100, false, false},
      {"four frames on", 4, 1u << 26, &sStand, 100, false, false},
      {"a state flagged 0x1", 0, 1u << 26, &sFlagged0, 100, false, false},
      {"a state flagged 0x100000", 0, 1u << 26, &sFlagged20, 100, false, false},
      {"dead", 0, 1u << 26, &sStand, 0, false, false},
      {"armed, his mission object does not keep the weapon", 0, 1u << 26, &sStand, 100, true, true},
  };
  for (const Case& c : cases) {
    LEVEL_OBJECT* o = character(&kDef, "soldier");
    o->aiOrdinal = 13;
    gMissionFrameCount = 800 + ((13 + c.frameOffset) & 7u);
    o->linkWord = c.linkWord;
    o->health = c.health;
    o->ai->carriedWeapon = c.armed ? &weapon : nullptr;
    controlStateSet(o, c.state, 0);
    pending::clear();
    EXPECT_EQ(stateAiSoldierPreUpdate(o), 1) << c.name;
    EXPECT_EQ(o->ai->currentState == &aiState227, c.burns) << c.name;
    EXPECT_EQ(o->linkWord, c.linkWord) << c.name << ": the marks are the body fires', not the pre-update's";
    aiFreePathPoints(o);
  }
}

// stateFlags bit 27 lets the carried items drop as the health lost reaches their shares.
TEST_F(GenericCallbacks, TheSoldierDropsCarriedItemsWhenAsked) {
  LEVEL_OBJECT* o = character(&kDef, "carrier");
  o->health = 50, o->maxHealth = 100;
  o->aiOrdinal = 1;
  gMissionFrameCount = 0;
  LEVEL_OBJECT item;
  item.kind = 7;
  CARRIED_BLOCK block;
  block.used = 1, block.itemCount = 2;
  block.slots[0] = {1, -1, &item, 0.25f};
  LEVEL_OBJECT other;
  other.kind = 7;
  block.slots[1] = {1, -1, &other, 0.75f};
  o->carried = &block;
  stateAiSoldierPreUpdate(o);
  EXPECT_EQ(block.slots[0].used, 1) << "not asked";
  o->stateFlags |= 1u << 27;
  stateAiSoldierPreUpdate(o);
  EXPECT_EQ(block.slots[0].used, 0) << "half the health lost: the quarter share drops";
  EXPECT_EQ(block.slots[1].used, 1);
  o->carried = nullptr;
}

// The soldier definition's grab event hands the grab to the universal states: the grab kind and
// the holder are the soldier's, and the switch, run at once, takes him through the held or
// carried state into the generic AI's own.
TEST_F(GenericCallbacks, TheGrabEventHandsTheSoldierToTheUniversalStates) {
  const CONTROL_STATE_DEF* def = &gSoldierDefs[0];
  const CS_CALLBACK* grab = controlStateCallback(def->grab, CS_CB_DEF_GRAB);
  ASSERT_NE(grab, nullptr);
  // The carried states are branches: a character of no soldier type passes through them to the
  // record that hands him back to his definition's first state.
  struct Case {
    int32_t kind;
    const char* state;
  } cases[] = {{0, "stateAiHeld"}, {3, "stateAiCarriedFallBack"}, {2, "stateAiCarriedFallBack"}};
  LEVEL_OBJECT* holder = character(&kDef, "holder");
  for (const Case& c : cases) {
    LEVEL_OBJECT* s = character(&kDef, "soldier");
    grab->grab(s, holder, c.kind);
    EXPECT_EQ(s->ai->grabKind, c.kind);
    EXPECT_EQ(s->ai->grabHolder, holder);
    EXPECT_STREQ(s->ai->currentState->name, c.state) << c.kind;
  }
}

// A captive in the struggle state enters it through its own start (the return state set), and
// goes to the looking-up state as soon as the hero is in his struggle state.
TEST_F(GenericCallbacks, CaptiveLooksUpWhenTheHeroStruggles) {
  animation(10141, 1.0f, true);
  animation(10110, 1.0f, true);
  LEVEL_OBJECT* h = character(&kHeroDef, "hero");
  gPlayerLevelObject = h;
  gHarekStruggleState = &sHeroStruggle;
  LEVEL_OBJECT* s = character(kStruggler, "captive");
  ASSERT_EQ(s->ai->currentState, &soldierStartF);
  EXPECT_EQ(s->ai->returnState, &soldierStartF);
  step(3);
  EXPECT_EQ(s->ai->currentState, &soldierStartF) << "the hero is not struggling";
  h->ai->currentState = &sHeroStruggle;
  step();
  EXPECT_STREQ(s->ai->currentState->name, "aiState177");
}

}  // namespace
