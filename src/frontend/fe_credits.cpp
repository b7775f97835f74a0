// The credits screen: the lines of "data\credits.txt" scrolling by themselves, one row a line.
//
// The file is read once, when the screen is set up: its line feeds count the rows, and the text,
// ended with a NUL, stays until the screen is released, so a file that grows later changes
// nothing. The first render cuts the text at its line feeds and hands each row its line; a line
// of 100 characters or more is clipped to 99, which the printer takes.
#include <cstdlib>
#include <cstring>

#include "core/platform/vyx/pcfile.h"
#include "core/platform/vyx/plat.h"
#include "frontend/fe_menu.h"
#include "frontend/fe_screen.h"
#include "render/Print.h"

namespace {
constexpr const char* kCreditsFile = "data\\credits.txt";
constexpr int32_t kEmptyText = 409;
constexpr size_t kLongestLine = PRINT_MAX_TEXT - 1;

char* gCreditsText = nullptr;          // the file's bytes and a NUL
uint32_t gCreditsSize = 0;             // the file's size in bytes
int32_t gCreditsLines = 0;             // its line feeds: the rows
FE_MENU_OPTION* gCreditsRows = nullptr;
bool gCreditsCut = false;              // the rows hold their lines

intptr_t creditsRowHandler(FE_SCREEN*, FE_MENU_OPTION*, int32_t) { return 0; }

void creditsEnter(FE_SCREEN* screen) {
  FE_MENU* m = FE_SCREEN_GetMenu(screen);
  FE_MENU_SetCurrent(m, 0);
  FE_MENU_SetFlags(m, FE_MENU_ACTIVE);
}

void creditsLeave(FE_SCREEN* screen) {
  FE_MENU* m = FE_SCREEN_GetMenu(screen);
  FE_MENU_SetCurrent(m, 0);
  FE_MENU_ClearFlags(m, FE_MENU_ACTIVE);
}

// Cuts the text into its lines: row i takes line i; an empty line shows the empty text. What
// follows the last line feed is not shown.
void creditsRender(FE_SCREEN*) {
  if (gCreditsCut || !gCreditsText) return;
  char* line = gCreditsText;
  char* end = gCreditsText + gCreditsSize;
  for (int32_t row = 0; row < gCreditsLines && line < end; ++row) {
    char* feed = static_cast<char*>(std::memchr(line, '\n', size_t(end - line)));
    if (!feed) break;
    *feed = '\0';
    if (size_t(feed - line) > kLongestLine) line[kLongestLine] = '\0';
    FE_MENU_OPTION& o = gCreditsRows[row];
    if (line[0] == '\0') {
      o.text = kEmptyText;
      o.caption = nullptr;
    } else {
      o.text = -1;
      o.caption = line;
    }
    line = feed + 1;
  }
  gCreditsCut = true;
}
}  // namespace

void FE_CREDITS_init(FE_SCREEN* screen) {
  FE_CREDITS_Release();
  if (PCFILE* f = pcfile_open(kCreditsFile)) {
    gCreditsSize = pcfile_size(f);
    gCreditsText = static_cast<char*>(std::malloc(size_t(gCreditsSize) + 1));
    if (gCreditsText) {
      pcfile_read(gCreditsText, gCreditsSize, f);
      gCreditsText[gCreditsSize] = '\0';
      for (uint32_t i = 0; i < gCreditsSize; ++i) gCreditsLines += gCreditsText[i] == '\n';
    } else {
      gCreditsSize = 0;
    }
    pcfile_close(f);
  }
  if (gCreditsLines == 0) plat_debug_printf("FE_CREDITS_init: %s is missing or holds no line\n", kCreditsFile);
  if (gCreditsLines > 0) {
    gCreditsRows = static_cast<FE_MENU_OPTION*>(std::calloc(size_t(gCreditsLines), sizeof(FE_MENU_OPTION)));
    if (!gCreditsRows) gCreditsLines = 0;
  }
  for (int32_t i = 0; i < gCreditsLines; ++i)
    gCreditsRows[i] = FE_MENU_OPTION{-1, nullptr, creditsRowHandler, FE_OPTION_ACTION, i,
                                     FE_OPTION_SHOWN | FE_OPTION_SELECTABLE | FE_OPTION_CENTRED};
  FE_SCREEN_SetTitle(screen, 73);
  FE_SCREEN_SetFlags(screen, FE_SCREEN_BACKABLE | FE_SCREEN_ANIMATED);
  FE_MENU* m = FE_SCREEN_GetMenu(screen);
  FE_MENU_Setup(m, gCreditsRows, gCreditsLines);
  FE_MENU_SetType(m, FE_MENU_TICKER);
  FE_SCREEN_SetEnter(screen, creditsEnter);
  FE_SCREEN_SetLeave(screen, creditsLeave);
  FE_SCREEN_SetRender(screen, creditsRender);
}

void FE_CREDITS_Release() {
  std::free(gCreditsRows);
  std::free(gCreditsText);
  gCreditsRows = nullptr;
  gCreditsText = nullptr;
  gCreditsSize = 0;
  gCreditsLines = 0;
  gCreditsCut = false;
}
