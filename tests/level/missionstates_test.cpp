// The mission module's control-state callbacks on the corridor mission of our writer: states
// that hide a character and a probe and bring them back, entered and left through the control
// states, and the overlay soldiers' initialiser run as a type-16 character is made.
#include <gtest/gtest.h>

#include "ai/controlstate.h"
#include "game/game_frame.h"
#include "level/missionstates.h"
#include "support/mission_fixture.h"

namespace {
using game_frame_test::GameFrame;
using game_frame_test::kStill;

const CONTROL_STATE kHide = {"hide", 0, 0, 1, 1, nullptr, 0, C_Mission_StateHideEnter, 0, C_Mission_StateHideExit, nullptr, 0};
const CONTROL_STATE kHideProbe = {"hideProbe", 0, 0, 1, 1, nullptr, 0, C_Mission_StateHideProbeEnter, 0,
                                  C_Mission_StateHideProbeExit, nullptr, 0};

TEST_F(GameFrame, TheHidingStatesTakeACharacterOutAndBringHimBack) {
  struct Case {
    const CONTROL_STATE* state;
    uint32_t LEVEL_OBJECT::*word;
    uint32_t bit;
  } cases[] = {{&kHide, &LEVEL_OBJECT::stateFlags, 0x80}, {&kHideProbe, &LEVEL_OBJECT::behaviourFlags, 0x100000}};
  makeCharacters();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state->name);
    guard->flags &= ~0x148u;
    controlStateSet(guard, c.state, 0);
    frames(2);
    EXPECT_EQ(guard->flags & 0x48u, 0x48u);
    EXPECT_TRUE(guard->*c.word & c.bit);
    controlStateSet(guard, &kStill, 0);
    EXPECT_EQ(guard->flags & 0x148u, 0x100u) << "out of hiding, asking for his floor again";
    EXPECT_FALSE(guard->*c.word & c.bit);
    frames(1);
    EXPECT_EQ(guard->flags & 0x148u, 0u) << "the frame found his floor";
  }
}

TEST_F(GameFrame, ATypeSixteenSoldierIsMadeAnOverlaySoldier) {
  toollib::MissionWriter m = twoRooms();
  toollib::CharTypeSpec t = toollib::guardType();
  t.typeIndex = 16;
  m.addCharacter("overlay", m.addCharacterType("grunt", t), 5, 0, 0, 0);
  makeCharacters(m);
  LEVEL_OBJECT* c = aiCreateCharacter(test_support::missionRecordAddress(MT_CHARACTER, 2), -1, nullptr, nullptr);
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->ai, nullptr);
  EXPECT_TRUE(c->typeFlags & 0x4);
  EXPECT_TRUE(c->sceneObject->flags & 0x80000000u);
  EXPECT_FALSE(guard->typeFlags & 0x4) << "the corridor's own guard is a plain soldier";
  EXPECT_NE(c->ai->currentState, nullptr) << "the soldiers' initialiser ran too";
}
}  // namespace
