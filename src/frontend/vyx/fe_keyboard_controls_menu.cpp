// The Keyboard Controls screen: the keys of the four moves, the four camera turns and the nine
// actions, each captured from the keyboard, and their defaults.
#include "core/platform/vyx/plat.h"
#include "core/platform/vyx/settings.h"
#include "frontend/fe_main.h"
#include "frontend/fe_menu.h"
#include "frontend/fe_screen.h"
#include "frontend/vyx/fe_controls.h"

namespace {
using namespace fe_controls;

constexpr int32_t kBindings = 17, kRestore = 17, kItems = 18;
constexpr int32_t kFirstMoveText = 150;  // "Move Up" .. 157 "Camera Right"
// UP DOWN LEFT RIGHT (W S A D), CAMUP .. CAMRIGHT (the arrows), then the actions on the numeric
// pad, space, left shift and the numeric pad's Enter.
constexpr int32_t kDefaults[kBindings] = {0x11, 0x1F, 0x1E, 0x20, 0xC8, 0xD0, 0xCB, 0xCD, 0x4B,
                                          0x48, 0x39, 0x4D, 0x47, 0x52, 0x2A, 0x9C, 0x4C};
FE_MENU_OPTION gItems[kItems];
Capture gCapture{kKeyboard, nullptr, kBindings, 0, nullptr, 0, 0};

intptr_t keyItem(FE_SCREEN*, FE_MENU_OPTION* option, int32_t event) {
  if (event == -2) {
    const int32_t l = language();
    return l == 2 || l == 3 ? 60 : 75;
  }
  if (event == -1) {
    // A key without a name in this language still shows that it is bound.
    const char* name = pc_get_key_name(option->value);
    return reinterpret_cast<intptr_t>(name && name[0] ? name : "-");
  }
  if (event == 1) arm(gCapture);
  return 0;
}

intptr_t restoreItem(FE_SCREEN* screen, FE_MENU_OPTION*, int32_t event) {
  if (event != 1 || !screen) return 0;
  for (int32_t i = 0; i < kBindings; ++i) gKeyBindings[i] = kDefaults[i];
  show(screen, gCapture);
  return 0;
}

void enter(FE_SCREEN* screen) { show(screen, gCapture); }
void update(FE_SCREEN* screen) { fe_controls::update(screen, gCapture); }
void leave(FE_SCREEN*) { ini_write_control_settings(); }
}  // namespace

void init_fe_keyboard_controls_screen(FE_SCREEN* screen) {
  FE_MENU* m = FE_SCREEN_GetMenu(screen);
  if (!ASSERT(m != nullptr, "NULL menu in init_fe_keyboard_controls_screen()")) return;
  for (int32_t i = 0; i < kBindings; ++i) {
    const int32_t text = i < 8 ? kFirstMoveText + i : kFirstActionText + i - 8;
    gItems[i] = {text, nullptr, keyItem, FE_OPTION_TEXT, gKeyBindings[i], 0x1003};
  }
  gItems[kRestore] = {kRestoreDefaultText, nullptr, restoreItem, FE_OPTION_ACTION, 0, 0x107};
  gCapture.bindings = gKeyBindings;
  gCapture.armed = 0;
  FE_SCREEN_SetTitle(screen, 123);
  FE_SCREEN_SetFlags(screen, FE_SCREEN_BACKABLE | FE_SCREEN_COMMON | FE_SCREEN_ANIMATED);
  FE_MENU_Setup(m, gItems, kItems);
  FE_MENU_SetType(m, FE_MENU_LIST);
  FE_SCREEN_SetEnter(screen, enter);
  FE_SCREEN_SetUpdate(screen, update);
  FE_SCREEN_SetLeave(screen, leave);
}
