// The high-score screen: the five entries of the high-score table, drawn by the menu's render
// filter in place of the menu.
#include <cstdio>

#include "core/platform/vyx/plat.h"
#include "frontend/fe_main.h"
#include "frontend/fe_menu.h"
#include "frontend/fe_playerpoints.h"
#include "frontend/fe_print.h"
#include "frontend/fe_screen.h"
#include "frontend/savegame.h"
#include "render/Print.h"
#include "render/world.h"

int32_t FE_PLAYERPOINTS_DrawTable(FE_MENU*) {
  FE_MAIN_SetMenuFont(gFeMenuTextColour);
  float y = float(gScreenHeight / 2 - 70);
  char text[16];
  for (int32_t i = 0; i < 5; ++i, y += 30.0f) {
    PrintSetSpacingMode(2);
    std::snprintf(text, sizeof text, "%02d", int(i + 1));
    FE_Print(text, 50.0f, y, gFeMenuCamera, FE_PRINT_BAND);
    PrintSetSpacingMode(0);
    const char* s = gHiscoreTable.initials[i];
    std::snprintf(text, sizeof text, "%c%c%c", s[0], s[1], s[2]);
    FE_Print(text, 125.0f, y, gFeMenuCamera, FE_PRINT_BAND | FE_PRINT_GLINT);
    PrintSetSpacingMode(2);
    // Scores are unsigned: one above 2147483647 shows as it is.
    std::snprintf(text, sizeof text, "%010u", unsigned(gHiscoreTable.score[i]));
    FE_Print(text, 230.0f, y, gFeMenuCamera, FE_PRINT_BAND);
  }
  PrintSetSpacingMode(0);
  return 0;
}

void FE_PLAYERPOINTS_init(FE_SCREEN* screen) {
  FE_MENU* m = FE_SCREEN_GetMenu(screen);
  if (!ASSERT(m != nullptr, "NULL menu in FE_PLAYERPOINTS_init()")) return;
  FE_SCREEN_SetTitle(screen, 75);
  FE_SCREEN_SetFlags(screen, FE_SCREEN_BACKABLE | FE_SCREEN_ANIMATED);
  FE_MENU_SetType(m, FE_MENU_LIST);
  FE_MENU_SetRenderFilter(m, FE_PLAYERPOINTS_DrawTable);
  FE_MENU_SetExtraHeight(m, 150);
}
