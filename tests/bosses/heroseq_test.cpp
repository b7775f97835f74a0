// The hero's set-piece states reach their boss module through one dispatch: a module the game
// does not know is logged and changes nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ai/controlstate.h"
#include "ai/harek.h"
#include "ai/harekseqneeds.h"
#include "bosses/drulmak.h"
#include "core/pending.h"
#include "core/platform/vyx/plat.h"

TEST(HeroSetPieceDispatch, AnUnknownModuleIsLoggedAndTheStateGoesOn) {
  pending::clear();
  gDebugText[0] = 0;
  EXPECT_EQ(bossHeroStateCallback(99, HAREK_SEQ_ENTER, nullptr, &harekIdle), 1);
  EXPECT_NE(std::string(gDebugText).find("no module 99"), std::string::npos) << gDebugText;
  gDebugText[0] = 0;
  EXPECT_EQ(bossHeroGrabState(-1, 0), nullptr);
  EXPECT_NE(std::string(gDebugText).find("no module -1"), std::string::npos) << gDebugText;
  EXPECT_TRUE(pending::calls().empty()) << "the dispatch records nothing";
}

TEST(HeroSetPieceDispatch, ModulesWithoutAStateToGrabIntoMakeNoGrabAndLogNothing) {
  for (int32_t m : {int32_t(HAREK_SEQ_VORSAAD), int32_t(HAREK_SEQ_SQUAD_LEADER), int32_t(HAREK_SEQ_BRONTAVEX),
                    int32_t(HAREK_SEQ_SET_PIECE), int32_t(HAREK_SEQ_DRULMAK_CHASE), int32_t(HAREK_SEQ_VOID_DROID)}) {
    gDebugText[0] = 0;
    EXPECT_EQ(bossHeroGrabState(m, 0), nullptr) << m;
    EXPECT_STREQ(gDebugText, "") << m;
  }
  EXPECT_EQ(setPieceFixedCharacter(), nullptr) << "no set piece names a fixed character";
  // The built modules offer their own states.
  EXPECT_EQ(bossHeroGrabState(HAREK_SEQ_DRULMAK, 0), drulmakHeroGrabState(0));
  EXPECT_NE(bossHeroGrabState(HAREK_SEQ_DRULMAK, 0), nullptr);
}
