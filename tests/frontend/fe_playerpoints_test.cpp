// The high-score screen: its set-up and the five rows its render filter draws in place of the
// menu (rank, initials, ten-digit score), scores above 2147483647 printed unsigned.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fe_setup_fixture.h"
#include "frontend/fe_playerpoints.h"
#include "frontend/savegame.h"
#include "render/world.h"

namespace {
using fe_test::FrontEndSetupTest;

class FePlayerPoints : public FrontEndSetupTest {
 protected:
  void SetUp() override {
    FrontEndSetupTest::SetUp();
    const uint32_t scores[5] = {2000000, 1000000, 500000, 250000, 200000};
    const char* initials[5] = {"PLW", "GHZ", "ZEK", "UQA", "JYX"};
    for (int i = 0; i < 5; ++i) {
      gHiscoreTable.score[i] = scores[i];
      std::memcpy(gHiscoreTable.initials[i], initials[i], 3);
      gHiscoreTable.gameNumber[i] = i;
    }
  }
  // The rank, the initials and the score drawn on row i (0..4).
  std::string row(int i) const {
    const float y = float(gScreenHeight / 2 - 70 + 30 * i);
    return line(FE_FONT_MENU, y, 0, 120) + "|" + line(FE_FONT_MENU, y, 120, 228) + "|" +
           line(FE_FONT_MENU, y, 228, 512);
  }
};

TEST_F(FePlayerPoints, TheTableDrawsFiveRowsInsteadOfTheMenu) {
  FE_SCREEN* s = gFeScreens[FE_SCREEN_HIGH_SCORES];
  EXPECT_EQ(FE_SCREEN_GetTitle(s), 75);
  EXPECT_EQ(s->flags, 5u);
  EXPECT_EQ(FE_MENU_GetType(FE_SCREEN_GetMenu(s)), FE_MENU_LIST);
  EXPECT_EQ(FE_MENU_GetExtraHeight(FE_SCREEN_GetMenu(s)), 150);
  gHiscoreTable.score[4] = 3000000000u;  // above the largest signed score
  show(FE_SCREEN_HIGH_SCORES);
  watch();
  FE_MAIN_RenderScreens();
  const char* expected[5] = {"01|PLW|0002000000", "02|GHZ|0001000000", "03|ZEK|0000500000", "04|UQA|0000250000",
                             "05|JYX|3000000000"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(row(i), expected[i]) << i;
  EXPECT_EQ(FE_PLAYERPOINTS_DrawTable(FE_SCREEN_GetMenu(s)), 0);
  EXPECT_EQ(gPrintState.spacingMode, 0u);  // restored at the end
}
}  // namespace
