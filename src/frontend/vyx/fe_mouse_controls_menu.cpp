// The Mouse Controls screen: the mouse's sensitivity, its invert switches and the buttons of the
// nine actions, each captured from the mouse, and their defaults.
#include <cmath>

#include "core/inputxb.h"
#include "core/platform/vyx/plat.h"
#include "core/platform/vyx/settings.h"
#include "core/xbinput.h"
#include "frontend/fe_main.h"
#include "frontend/fe_menu.h"
#include "frontend/fe_screen.h"
#include "frontend/vyx/fe_controls.h"

namespace {
using namespace fe_controls;

// Edits mouse settings through a slider, two switches and nine captured buttons. The slider and
// the switches change gMouseSensitivity and gControlFlags at once, and the item values are
// refreshed from those globals on entry. Button rows arm gCapture, which the screen's update
// steps. Leaving rebuilds the button actions from gMouseBindings and then writes the settings.
constexpr int32_t kSensitivity = 0, kInvertLR = 1, kInvertUD = 2, kFirstAction = 3, kRestore = 12, kItems = 13;
// Here 0 means no button and shows as "-": the first action has button 1, the eighth button 2 and
// the ninth button 3.
constexpr int32_t kDefaults[kActions] = {1, 0, 0, 0, 0, 0, 0, 2, 3};
FE_MENU_OPTION gItems[kItems];
// The bindings pointer stays null until the init sets it, so the init must come before the first
// enter.
Capture gCapture{kMouse, nullptr, kActions, kFirstAction, nullptr, 0, 0};

intptr_t sensitivityItem(FE_SCREEN*, FE_MENU_OPTION* option, int32_t event) {
  if (event < 0) return 0;
  // Scrolling past the slider leaves it alone.
  if (gPadHeld & (FE_BUTTON_UP | FE_BUTTON_DOWN)) return 0;
  const int32_t v = FE_StepValue(option->value, 0, 100, 5);
  if (v != option->value) {
    option->value = v;
    gMouseSensitivity = FE_MOUSE_SensitivityOf(v);
  }
  return 0;
}

intptr_t invertItem(FE_SCREEN*, FE_MENU_OPTION* option, int32_t event) {
  if (event < 0) return 0;
  // The bit follows the current item: 1 left/right (bit 2), 2 up/down (bit 3).
  const int32_t current = FE_MENU_GetCurrent(FE_SCREEN_GetMenu(gCurrentScreen));
  if (current == kInvertLR || current == kInvertUD) toggle(option, &gControlFlags, current + 1);
  return 0;
}

intptr_t buttonItem(FE_SCREEN*, FE_MENU_OPTION* option, int32_t event) {
  if (event == -1) {
    // The text numbers do not follow the button order: button 2 takes text 160 and button 3 text
    // 159. Entry 0 is a filler that the range test keeps from being used.
    static const int32_t kTexts[4] = {-1, 158, 160, 159};  // Left, Right, Middle
    const int32_t b = option->value;
    const char* t = b >= 1 && b <= 3 ? uiText(kTexts[b]) : nullptr;
    return reinterpret_cast<intptr_t>(t && t[0] ? t : "-");
  }
  if (event == 1) arm(gCapture);
  return 0;
}

// Masks 4 and 8 are the bits 2 and 3 that invertItem toggles, so the two must change together.
void showInverts() {
  gItems[kInvertLR].value = (gControlFlags & 4) ? kOn : kOff;
  gItems[kInvertUD].value = (gControlFlags & 8) ? kOn : kOff;
}

intptr_t restoreItem(FE_SCREEN* screen, FE_MENU_OPTION*, int32_t event) {
  if (event != 1 || !screen) return 0;
  for (int32_t i = 0; i < kActions; ++i) gMouseBindings[i] = kDefaults[i];
  // Clears both invert bits, and showInverts must follow for the rows to agree. The sensitivity
  // keeps its value.
  gControlFlags &= ~0xC;
  showInverts();
  show(screen, gCapture);
  return 0;
}

void enter(FE_SCREEN* screen) {
  show(screen, gCapture);
  showInverts();
  gItems[kSensitivity].value = FE_MOUSE_SliderOf(gMouseSensitivity);
}

void update(FE_SCREEN* screen) { fe_controls::update(screen, gCapture); }

void leave(FE_SCREEN*) {
  inputBuildMouseButtonActions(gMouseBindings);
  ini_write_control_settings();
}
}  // namespace

// A higher slider gives a smaller factor: 0 gives 0.85, 50 gives 0.5 and 100 gives 0.15.
float FE_MOUSE_SensitivityOf(int32_t slider) { return (85.0f - 0.7f * float(slider)) / 100.0f; }

// The inverse of FE_MOUSE_SensitivityOf. Rounding absorbs the float error, so 0.815 comes back as
// 5, and a factor outside 0.15..0.85 is held at an end: 1.0 gives 0.
int32_t FE_MOUSE_SliderOf(float sensitivity) {
  const long v = std::lround((85.0 - 100.0 * double(sensitivity)) / 0.7);
  return v < 0 ? 0 : v > 100 ? 100 : int32_t(v);
}

void init_fe_mouse_controls_screen(FE_SCREEN* screen) {
  FE_MENU* m = FE_SCREEN_GetMenu(screen);
  if (!ASSERT(m != nullptr, "NULL menu in init_fe_mouse_controls_screen()")) return;
  gItems[kSensitivity] = {130, nullptr, sensitivityItem, FE_OPTION_SLIDER, 100, 0x3};
  gItems[kInvertLR] = {128, nullptr, invertItem, FE_OPTION_CHOICE, kOff, 0x3};
  gItems[kInvertUD] = {129, nullptr, invertItem, FE_OPTION_CHOICE, kOff, 0x3};
  for (int32_t i = 0; i < kActions; ++i)
    gItems[kFirstAction + i] = {kFirstActionText + i, nullptr, buttonItem, FE_OPTION_TEXT, gMouseBindings[i], 0x3};
  gItems[kRestore] = {kRestoreDefaultText, nullptr, restoreItem, FE_OPTION_ACTION, 0, 0x107};
  gCapture.bindings = gMouseBindings;
  gCapture.armed = 0;
  FE_SCREEN_SetTitle(screen, 124);
  FE_SCREEN_SetFlags(screen, FE_SCREEN_BACKABLE | FE_SCREEN_COMMON | FE_SCREEN_ANIMATED);
  FE_MENU_Setup(m, gItems, kItems);
  FE_MENU_SetType(m, FE_MENU_LIST);
  FE_SCREEN_SetEnter(screen, enter);
  FE_SCREEN_SetUpdate(screen, update);
  FE_SCREEN_SetLeave(screen, leave);
}
