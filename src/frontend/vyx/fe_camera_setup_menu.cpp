// The Camera Setup screen: the camera's invert switches, the choice of the joystick's extra axes
// that turn the camera (never both the same one), and a test line following the right stick.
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

// The first two indices double as bit numbers in gControlFlags: invertItem passes the current
// index to toggle as the bit, and enter reads bits 0 and 1 back. Moving either of them would
// switch the wrong flag.
enum { kInvertLR, kInvertUD, kAxisLR, kAxisUD, kTestLine, kStickX, kStickY, kItems };
FE_MENU_OPTION gItems[kItems];

intptr_t invertItem(FE_SCREEN*, FE_MENU_OPTION* option, int32_t event) {
  if (event == -2) {
    const int32_t l = language();
    return l == 1 || l == 3 || l == 4 ? 60 : 75;
  }
  if (event < 0) return 0;
  // The bit follows the current item: 0 left/right, 1 up/down.
  const int32_t current = FE_MENU_GetCurrent(FE_SCREEN_GetMenu(gCurrentScreen));
  // The change takes effect in gControlFlags at once but is not saved here; leave writes the
  // settings, whereas axisItem writes them after each step.
  if (current == kInvertLR || current == kInvertUD) toggle(option, &gControlFlags, current);
  return 0;
}

intptr_t testLine(FE_SCREEN*, FE_MENU_OPTION*, int32_t event) {
  if (event != -2) return 0;
  const int32_t l = language();
  return l == 1 || l == 3 || l == 4 ? 60 : 75;
}

// Steps one axis choice and swaps when the other item already holds the new value, so the two stay
// different. With left/right at 2 and up/down at 3, stepping left/right to 3 gives up/down the 2.
intptr_t axisItem(FE_SCREEN*, FE_MENU_OPTION* option, int32_t event) {
  if (event == -2) {
    const int32_t l = language();
    return l == 3 || l == 4 ? 60 : 75;
  }
  if (event < 0) return 0;
  const int32_t old = option->value;
  const int32_t v = FE_StepValue(old, 1, 4, 1);
  if (v != old) {
    option->value = v;
    // Telling the two items apart by address relies on the menu passing pointers into gItems
    // itself.
    FE_MENU_OPTION& other = gItems[option == &gItems[kAxisLR] ? kAxisUD : kAxisLR];
    if (other.value == v) other.value = old;
    gCameraAxisLR = gItems[kAxisLR].value;
    gCameraAxisUD = gItems[kAxisUD].value;
    ini_write_control_settings();
    ConfigureJoystickAxes();
    // The joystick set-up may move a setting past an axis the device lacks.
    gItems[kAxisLR].value = gCameraAxisLR;
    gItems[kAxisUD].value = gCameraAxisUD;
  }
  // The stick readouts are refreshed here, on a non-negative event to an axis item; stickItem
  // never sets a value.
  gItems[kStickX].value = gPad.rightX;
  gItems[kStickY].value = gPad.rightY;
  return 0;
}

intptr_t stickItem(FE_SCREEN*, FE_MENU_OPTION*, int32_t event) {
  if (event != -2) return 0;
  const int32_t l = language();
  return l == 3 || l == 4 ? 60 : 75;
}

void setSelectable(FE_MENU_OPTION& o, bool on) {
  if (on) o.flags |= FE_OPTION_SELECTABLE;
  else o.flags &= ~FE_OPTION_SELECTABLE;
}

// Reloads the items from the live settings on entry, replacing the values the init function gave
// them. The axis items can be chosen only with controller type 5 and a nonzero secondStickAxes;
// with another type they show 0, while gCameraAxisLR and gCameraAxisUD keep their values.
void enter(FE_SCREEN* screen) {
  if (gControllerType == 5) {
    gItems[kAxisLR].value = gCameraAxisLR;
    gItems[kAxisUD].value = gCameraAxisUD;
    const bool axes = xbinputState().secondStickAxes != 0;
    setSelectable(gItems[kAxisLR], axes);
    setSelectable(gItems[kAxisUD], axes);
  } else {
    gItems[kAxisLR].value = gItems[kAxisUD].value = 0;
    setSelectable(gItems[kAxisLR], false);
    setSelectable(gItems[kAxisUD], false);
  }
  gItems[kInvertLR].value = (gControlFlags & 1) ? kOn : kOff;
  gItems[kInvertUD].value = (gControlFlags & 2) ? kOn : kOff;
  FE_MENU_SetCurrent(FE_SCREEN_GetMenu(screen), 0);
}

void leave(FE_SCREEN*) { ini_write_control_settings(); }
}  // namespace

void init_fe_camera_setup_screen(FE_SCREEN* screen) {
  FE_MENU* m = FE_SCREEN_GetMenu(screen);
  if (!ASSERT(m != nullptr, "NULL menu in init_fe_camera_setup_screen()")) return;
  gItems[kInvertLR] = {125, nullptr, invertItem, FE_OPTION_CHOICE, kOff, 0x1003};
  gItems[kInvertUD] = {126, nullptr, invertItem, FE_OPTION_CHOICE, kOff, 0x1003};
  gItems[kAxisLR] = {148, nullptr, axisItem, FE_OPTION_NUMBER, gCameraAxisLR, 0x1003};
  gItems[kAxisUD] = {147, nullptr, axisItem, FE_OPTION_NUMBER, gCameraAxisUD, 0x1003};
  gItems[kTestLine] = {149, nullptr, testLine, FE_OPTION_ACTION, 0, 0x1005};
  // The readouts share text ids 148 and 147 with the axis items.
  gItems[kStickX] = {148, nullptr, stickItem, FE_OPTION_NUMBER, 0, 0x1001};
  gItems[kStickY] = {147, nullptr, stickItem, FE_OPTION_NUMBER, 0, 0x1001};
  FE_SCREEN_SetTitle(screen, 146);
  FE_SCREEN_SetFlags(screen, FE_SCREEN_BACKABLE | FE_SCREEN_COMMON | FE_SCREEN_ANIMATED);
  FE_MENU_Setup(m, gItems, kItems);
  FE_MENU_SetType(m, FE_MENU_LIST);
  FE_SCREEN_SetEnter(screen, enter);
  FE_SCREEN_SetLeave(screen, leave);
}
