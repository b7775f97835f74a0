// The name-entry screen: the player types three initials before a new game, then accepts, and
// the front door closes and hands over to the first mission.
#include <climits>
#include <cstring>

#include "core/platform/vyx/plat.h"
#include "core/platform/vyx/settings.h"
#include "core/xbinput.h"
#include "core/inputxb.h"
#include "frontend/fe_main.h"
#include "frontend/fe_menu.h"
#include "frontend/fe_playerpoints.h"
#include "frontend/fe_print.h"
#include "frontend/fe_screen.h"
#include "frontend/frontend.h"
#include "frontend/savegame.h"
#include "render/Print.h"
#include "sound/music.h"

namespace {
constexpr uint32_t kGameFlagRecordHeld = 0x10;
constexpr uint8_t kKeyDown = 0x80;

int32_t gCursor = 0;        // the initial being typed, 0..2
bool gConfirmed = false;    // accepted: the door closes
bool gStarted = false;      // the hand-over to play has been made
int32_t gTypingKey = -1;    // the key pressed and not yet released, -1 none
bool gTypingAllowed = false;  // the typing callback may act once this frame

FE_MENU_OPTION gNameRows[1] = {{208, nullptr, nullptr, FE_OPTION_ACTION, 0, 0x106}};

// The character a key types: the first of a one-character name, a blank for "SPACE"; 0 for
// any other key, and for a character the font cannot show.
char typedCharacter(int32_t key) {
  const char* name = pc_get_key_name(key);
  if (!name) return 0;
  if (std::strcmp(name, "SPACE") == 0) return ' ';
  if (name[0] == '\0' || name[1] != '\0') return 0;
  return SAVE_InitialInFont(uint8_t(name[0])) ? name[0] : 0;
}

void typingCallback(const uint8_t* keys) {
  if (!gTypingAllowed || !keys) return;
  gTypingAllowed = false;
  if (gTypingKey < 0) {
    for (int32_t k = 0; k < 256; ++k)
      if ((keys[k] & kKeyDown) && typedCharacter(k)) gTypingKey = k;
    return;
  }
  if (keys[gTypingKey] & kKeyDown) return;
  gEnteredInitials[gCursor] = typedCharacter(gTypingKey);
  FE_MAIN_PlaySound(FE_SOUND_CURSOR);
  gTypingKey = -1;
  gCursor = (gCursor + 1) % 3;
}

void nameEnter(FE_SCREEN* screen) {
  FE_MENU* m = FE_SCREEN_GetMenu(screen);
  FE_MENU_ClearFlags(m, FE_MENU_ACTIVE);
  FE_MENU_SetCurrent(m, 0);
  gCursor = 0;
  gConfirmed = false;
  gStarted = false;
  gTypingKey = -1;
  gTypingAllowed = false;
  gSaveRecord = SAVE_RECORD{};
  gMenuKeyHook = typingCallback;
  gMenuKeyHookActive = 1;
}

void nameLeave(FE_SCREEN*) {
  gMenuKeyHookActive = 0;
  gMenuKeyHook = nullptr;
}

void nameUpdate(FE_SCREEN* screen) {
  gTypingAllowed = true;
  if (!gConfirmed || gStarted || !FE_FRONTDOOR_AnimationEnded()) return;
  gStarted = true;
  gFeLoadingScreenOn = 1;
  FE_SCREEN_Deactivate(screen);
  FE_FRONTDOOR_StartAnimation(33, 0);
  FE_FRONTDOOR_BeginStart();
  FE_LoadMission(0, 0);
  // The new playthrough's game number follows the largest in the table; the largest number a
  // game may take is one below the top, so the next is never past it.
  const int32_t largest = FE_PLAYERPOINTS_MaxGameNumber();
  gNextGameNumber = largest < INT32_MAX - 1 ? largest + 1 : INT32_MAX - 1;
}

void nameRender(FE_SCREEN*) {
  FE_SetFont(PRINT_FONT_MAIN);
  PrintSetScale(0.8f, 0.8f);
  PrintSetColour(gFeMenuTextColour);
  static const float kX[3] = {225.0f, 255.0f, 285.0f};
  for (int32_t i = 0; i < 3; ++i) {
    const char one[2] = {gEnteredInitials[i], '\0'};
    FE_Print(one, kX[i], 110.0f, gFeMenuCamera, FE_PRINT_CENTRED);
  }
  FE_Print("_", kX[gCursor], 113.0f, gFeMenuCamera, FE_PRINT_CENTRED);
}

uint64_t newlyPressed(uint64_t buttons) { return (gPadHeld ^ gPadPrev) & gPadHeld & buttons; }
}  // namespace

intptr_t FE_ENTERNAME_OptionHandler(FE_SCREEN* screen, FE_MENU_OPTION*, int32_t event) {
  if (gConfirmed || !screen) return 0;
  if (event == 1) {
    FE_MAIN_PlaySound(FE_SOUND_CURSOR);
    FE_SCREEN_ClearFlags(screen, FE_SCREEN_BACKABLE | FE_SCREEN_COMMON);
    FE_FRONTDOOR_Close(1);
    gMovieUnlockCount = 1;
    gMovieUnlocks = 1;
    gSaveRecord.movieUnlockCount = 1;
    gSaveRecord.movieUnlocks = 1;
    gConfirmed = true;
    gStartPoint = 0;
    gGameFlags &= ~kGameFlagRecordHeld;
  } else if (newlyPressed(FE_BUTTON_LEFT)) {
    gCursor = (gCursor + 2) % 3;
    FE_MAIN_PlaySound(FE_SOUND_CURSOR);
  } else if (newlyPressed(FE_BUTTON_RIGHT)) {
    gCursor = (gCursor + 1) % 3;
    FE_MAIN_PlaySound(FE_SOUND_CURSOR);
  }
  return 0;
}

int32_t FE_ENTERNAME_Cursor() { return gCursor; }

void FE_ENTERNAME_init(FE_SCREEN* screen) {
  FE_MENU* m = FE_SCREEN_GetMenu(screen);
  if (!ASSERT(m != nullptr, "NULL menu in FE_ENTERNAME_init()")) return;
  gNameRows[0] = FE_MENU_OPTION{208, nullptr, FE_ENTERNAME_OptionHandler, FE_OPTION_ACTION, 0, 0x106};
  FE_SCREEN_SetTitle(screen, 469);
  FE_SCREEN_SetFlags(screen, FE_SCREEN_BACKABLE | FE_SCREEN_COMMON);
  FE_SCREEN_SetEnter(screen, nameEnter);
  FE_SCREEN_SetLeave(screen, nameLeave);
  FE_SCREEN_SetUpdate(screen, nameUpdate);
  FE_SCREEN_SetRender(screen, nameRender);
  FE_MENU_Setup(m, gNameRows, 1);
  FE_MENU_SetType(m, FE_MENU_NONE);
  FE_MENU_SetCurrent(m, 0);
  FE_MENU_SetExtraHeight(m, 50);
}
