// What the PC control screens share: toggles, captions and the capture of one binding.
#include "frontend/vyx/fe_controls.h"

#include "core/inputxb.h"
#include "core/xbinput.h"
#include "frontend/fe_main.h"
#include "frontend/fe_menu.h"
#include "frontend/fe_screen.h"
#include "render/text.h"

namespace fe_controls {

int32_t language() { return textGetLanguage(); }

const char* uiText(int32_t id) {
  if (id < 0 || id >= TEXT_UI_COUNT) return "";
  // A set gTextTable takes precedence over the current language's own table.
  const char* const* table = gTextTable ? gTextTable : textGetTable(textGetLanguage()).ui;
  return table[id] ? table[id] : "";
}

// The bit changes only together with the shown value, so a press towards the state already shown
// does nothing, and a value other than kOn or kOff is left alone.
void toggle(FE_MENU_OPTION* option, int32_t* word, int32_t bit) {
  if (FE_MAIN_DirectionPressed(FE_BUTTON_LEFT)) {
    if (option->value == kOn) {
      option->value = kOff;
      *word &= ~(1 << bit);
    }
  } else if (FE_MAIN_DirectionPressed(FE_BUTTON_RIGHT)) {
    if (option->value == kOff) {
      option->value = kOn;
      *word |= 1 << bit;
    }
  }
}

void arm(Capture& capture) {
  // Ignored while a capture runs, so an accept press then cannot queue a second one.
  if (!gInputCaptureActive) capture.armed = 1;
}

void bind(int32_t* list, int32_t count, int32_t c, int32_t code) {
  if (c < 0 || c >= count) return;
  // With {30, 48, 46}, binding 46 to entry 0 hands 30 to entry 2 and gives {46, 48, 30}. A list
  // without duplicates stays without them, and rebinding an entry's own code changes nothing.
  for (int32_t i = 0; i < count; ++i)
    if (list[i] == code) {
      list[i] = list[c];
      break;
    }
  list[c] = code;
}

void show(FE_SCREEN* screen, const Capture& capture) {
  FE_MENU* m = FE_SCREEN_GetMenu(screen);
  for (int32_t i = 0; i < capture.count; ++i)
    if (FE_MENU_OPTION* o = FE_MENU_GetOption(m, capture.firstItem + i)) o->value = capture.bindings[i];
}

void update(FE_SCREEN* screen, Capture& capture) {
  FE_MENU* m = FE_SCREEN_GetMenu(screen);
  if (!m) return;
  const int32_t count = FE_MENU_GetCount(m);
  const int32_t current = FE_MENU_GetCurrent(m);
  if (capture.armed && !(gPadHeld & FE_BUTTON_ACCEPT)) {
    // Accept is up again: its release can no longer be taken for the new input.
    capture.armed = 0;
    gInputCaptureActive = 1;
    gInputCaptureDevice = uint8_t(capture.kind);
    gInputCaptureResult = -1;
    capture.disabledMask = 0;
    for (int32_t i = 0; i < count && i < 32; ++i) {
      FE_MENU_OPTION* o = FE_MENU_GetOption(m, i);
      // Items that were already unselectable stay out of the mask, so the end of the capture does
      // not enable them.
      if (i == current || !(o->flags & FE_OPTION_SELECTABLE)) continue;
      o->flags &= ~FE_OPTION_SELECTABLE;
      capture.disabledMask |= 1u << i;
    }
    return;
  }
  // A result of -1 means the input layer has not answered yet.
  if (!gInputCaptureActive || gInputCaptureResult == -1) return;
  const int32_t code = gInputCaptureResult;
  // A cancel skips the binding but still runs the clean-up below, which re-enables the items.
  if (code != -2) {
    bind(capture.bindings, capture.count, current - capture.firstItem, code);
    show(screen, capture);
  }
  gInputCaptureActive = 0;
  gInputCaptureResult = -1;
  gInputCaptureDevice = 0;
  for (int32_t i = 0; i < count && i < 32; ++i)
    if (capture.disabledMask & (1u << i)) FE_MENU_GetOption(m, i)->flags |= FE_OPTION_SELECTABLE;
  capture.disabledMask = 0;
  // Called last, once the capture globals are cleared and the items are selectable again.
  if (code != -2 && capture.stored) capture.stored();
}

}  // namespace fe_controls
