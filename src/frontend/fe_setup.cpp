// Creation of the front end's screens, and the switch requests between them: the transition
// kind is chosen from the classes of the two screens' menus.
#include <cstdlib>

#include "core/platform/vyx/plat.h"
#include "core/xbinput.h"
#include "frontend/fe_main.h"
#include "frontend/fe_menu.h"
#include "frontend/fe_screen.h"

// Builds and tears down the table of screens, and turns a request to move between two of them into
// a pending next link and a transition kind. A request does not switch screens itself: the current
// screen pointer stays as it is. Going forward also writes the target's back link, which going
// back later follows.
FE_SCREEN* gFeScreens[FE_SCREEN_COUNT] = {};

namespace {
using Init = void (*)(FE_SCREEN*);
// Indexed by FE_SCREEN_ID, so the order must match the enum; a swapped pair would still compile
// and set up the wrong screens.
constexpr Init kInits[FE_SCREEN_COUNT] = {
    init_fe_game_options_screen, FE_OPTINOS_init, FE_MOVIEGALLERY_init, init_fe_bonus_screen,
    FE_MEMORY_init, FE_MEMORY_LOAD_init, FE_MEMORY_FORMAT_init, FE_CONTROLLER_init,
    FE_PLAYERPOINTS_init, FE_JUKEBOX_init, FE_GALLERYMENU_init, FE_WARDROBE_init,
    FE_QUILLAX_init, FE_CHALLENGE_init, FE_PRODUCTIONART_init, FE_CREDITS_init,
    FE_ENTERNAME_init, init_fe_keyboard_controls_screen, init_fe_custom_controls_screen,
    init_fe_mouse_controls_screen, init_fe_camera_setup_screen, init_fe_video_options_screen,
    init_fe_advanced_video_options_screen};
}  // namespace

void FE_Setup() {
  FE_MAIN_SetColours();
  // All screens are created before the first init runs, so an init can already refer to another
  // screen through this table.
  for (FE_SCREEN*& s : gFeScreens) s = FE_SCREEN_Create();
  gCurrentScreen = gFeScreens[FE_SCREEN_OPTIONS_HUB];
  FE_SCREEN_STACK_Push(&gFeState.stack, gCurrentScreen);
  for (int32_t i = 0; i < FE_SCREEN_COUNT; ++i)
    if (gFeScreens[i]) kInits[i](gFeScreens[i]);
}

void FE_Shutdown() {
  for (FE_SCREEN*& s : gFeScreens) {
    if (s) FE_SCREEN_Destroy(s);
    s = nullptr;
  }
  FE_CREDITS_Release();
  // The current screen was destroyed in the loop above, so the pointer must not outlive it.
  gCurrentScreen = nullptr;
  UpdateMouseCentre();
}

void FE_GoToScreen(FE_SCREEN* target) {
  FE_SCREEN* current = gCurrentScreen;
  if (!target || !current) return;
  const int32_t to = FE_SCREEN_GetTransitionClass(target);
  int32_t& kind = gFeState.transition.kind;
  switch (FE_SCREEN_GetTransitionClass(current)) {
    // Between two class 0 menus the kind is 2, from class 0 to another class 0; from class 1 it is
    // 1 toward class 0, else 4. A list leading to a carousel thus gets 1.
    case 0: kind = to != 0 ? 0 : 2; break;
    case 1: kind = to != 0 ? 4 : 1; break;
    // Returns before either link is written, so a refused request leaves both screens unchanged.
    default: ASSERT(false, "invalid screen type"); return;
  }
  target->back = current;
  current->next = target;
}

void FE_GoBack(FE_SCREEN* screen) {
  if (!screen) return;
  FE_SCREEN* back = screen->back;
  // With no screen to return to, the menu is deactivated, which also stops its back handling, and
  // the door closes without starting play.
  if (!back) {
    FE_SCREEN_Deactivate(screen);
    FE_FRONTDOOR_Close(0);
    FE_MAIN_PlaySound(FE_SOUND_CURSOR);
    return;
  }
  const int32_t to = FE_SCREEN_GetTransitionClass(back);
  int32_t& kind = gFeState.transition.kind;
  switch (FE_SCREEN_GetTransitionClass(screen)) {
    case 0: kind = to != 0 ? 0 : 3; break;
    // Wheels and tickers can be left backward although FE_GoToScreen refuses them as a starting
    // point: a wheel going back to a list gets 5, to a carousel 1.
    case 1: case 3: case 4: kind = to != 0 ? 5 : 1; break;
    default: break;
  }
  screen->next = back;
}
