// The custom controller screen: titled with the chosen controller, it leads to Camera Setup and
// binds the nine actions to joystick buttons. A preset controller shows its own buttons, which
// cannot be changed.
#include <cstdio>

#include "core/platform/vyx/plat.h"
#include "core/platform/vyx/settings.h"
#include "frontend/fe_main.h"
#include "frontend/fe_menu.h"
#include "frontend/fe_screen.h"
#include "frontend/vyx/fe_controls.h"

namespace {
using namespace fe_controls;

// Builds a menu whose rows are one link, nine bindings and a restore action, and shows the chosen
// controller in it on entry. Controller types 0 to 4 show a fixed table and have their rows
// locked, while type 5 shows gPadBindings and lets gCapture change them. An action row arms the
// capture, and the screen's update then steps it. The init must run first, since it fills the
// items and registers the enter, update and leave callbacks.
constexpr int32_t kCameraSetup = 0, kFirstAction = 1, kRestore = 10, kItems = 11;
// The same buttons as the last preset row, so a restored custom controller matches type 4.
constexpr int32_t kDefaults[kActions] = {0, 3, 1, 2, 4, 6, 5, 7, 9};
// The buttons of the five preset controllers, Punch .. Camera.
constexpr int32_t kPresets[5][kActions] = {
    {3, 4, 0, 1, 5, 7, 2, 6, 8}, {1, 3, 0, 2, 4, 7, 6, 5, 12}, {3, 4, 0, 1, 5, 7, 2, 6, 8},
    {2, 3, 0, 1, 4, 7, 6, 5, 11}, {0, 3, 1, 2, 4, 6, 5, 7, 9}};
FE_MENU_OPTION gItems[kItems];

// The custom controller's buttons are written as soon as one is stored.
Capture gCapture{kPad, gPadBindings, kActions, kFirstAction, ini_write_control_settings, 0, 0};

intptr_t cameraSetupItem(FE_SCREEN*, FE_MENU_OPTION*, int32_t event) {
  if (event == 1) FE_GoToScreen(gFeScreens[FE_SCREEN_CAMERA_SETUP]);
  return 0;
}

// Event -1 asks for the row's text and event 1 picks the row. Numbers are printed into one static
// buffer shared by the nine rows, so a returned text lasts until the next number is printed.
intptr_t actionItem(FE_SCREEN*, FE_MENU_OPTION* option, int32_t event) {
  if (event == -1) {
    static char text[16];
    if (option->value == -1) return reinterpret_cast<intptr_t>("-");
    std::snprintf(text, sizeof text, "%i", int(option->value));
    return reinterpret_cast<intptr_t>(text);
  }
  if (event == 1) arm(gCapture);
  return 0;
}

// The range runs to kRestore inclusive, so a preset also locks Restore Default; otherwise it could
// overwrite the custom bindings.
void setActionsSelectable(bool on) {
  for (int32_t i = kFirstAction; i <= kRestore; ++i) {
    if (on) gItems[i].flags |= FE_OPTION_SELECTABLE;
    else gItems[i].flags &= ~FE_OPTION_SELECTABLE;
  }
}

intptr_t restoreItem(FE_SCREEN* screen, FE_MENU_OPTION*, int32_t event) {
  if (event != 1 || !screen) return 0;
  for (int32_t i = 0; i < kActions; ++i) gPadBindings[i] = kDefaults[i];
  show(screen, gCapture);
  return 0;
}

void enter(FE_SCREEN* screen) {
  // A type outside 0..5 counts as 5, which keeps the kPresets index in range; type 2 gives title
  // 133, type 9 gives 136.
  const int32_t type = gControllerType >= 0 && gControllerType <= 5 ? gControllerType : 5;
  FE_SCREEN_SetTitle(screen, 131 + type);
  if (type == 5) {
    show(screen, gCapture);
    setActionsSelectable(true);
  } else {
    // Preset buttons go into the items alone, so gPadBindings keeps the player's own set.
    for (int32_t i = 0; i < kActions; ++i) gItems[kFirstAction + i].value = kPresets[type][i];
    setActionsSelectable(false);
  }
}

void update(FE_SCREEN* screen) { fe_controls::update(screen, gCapture); }
void leave(FE_SCREEN*) { ini_write_control_settings(); }
}  // namespace

void init_fe_custom_controls_screen(FE_SCREEN* screen) {
  FE_MENU* m = FE_SCREEN_GetMenu(screen);
  if (!ASSERT(m != nullptr, "NULL menu in init_fe_custom_controls_screen()")) return;
  gItems[kCameraSetup] = {146, nullptr, cameraSetupItem, FE_OPTION_ACTION, 0, 0x107};
  for (int32_t i = 0; i < kActions; ++i)
    gItems[kFirstAction + i] = {kFirstActionText + i, nullptr, actionItem, FE_OPTION_TEXT, gPadBindings[i], 0x3};
  gItems[kRestore] = {kRestoreDefaultText, nullptr, restoreItem, FE_OPTION_ACTION, 0, 0x107};
  gCapture.bindings = gPadBindings;
  gCapture.armed = 0;
  FE_SCREEN_SetTitle(screen, 131 + (gControllerType >= 0 && gControllerType <= 5 ? gControllerType : 5));
  FE_SCREEN_SetFlags(screen, FE_SCREEN_BACKABLE | FE_SCREEN_COMMON | FE_SCREEN_ANIMATED);
  FE_MENU_Setup(m, gItems, kItems);
  FE_MENU_SetType(m, FE_MENU_LIST);
  FE_SCREEN_SetEnter(screen, enter);
  FE_SCREEN_SetUpdate(screen, update);
  FE_SCREEN_SetLeave(screen, leave);
}
