#pragma once
// What the PC control screens share: the nine actions' captions, the language's caption scales,
// the On/Off toggles of the invert items, and the capture of one binding through the input layer
// (armed by accept, started once accept is released, ended by the code the input layer reports).
#include <cstdint>

#include "frontend/fe_option.h"

struct FE_SCREEN;

namespace fe_controls {

constexpr int32_t kOn = 15, kOff = 16;
constexpr int32_t kActions = 9;
constexpr int32_t kFirstActionText = 137;  // "Punch" .. 145 "Center Camera"
constexpr int32_t kRestoreDefaultText = 170;

// The capture kinds of the input layer.
enum Kind : int32_t { kKeyboard = 1, kPad = 2, kMouse = 3 };

// One binding screen's capture: its kind, its armed byte, the bindings it edits (count entries),
// the first item showing them and what the screen does after storing a code.
struct Capture {
  Kind kind;
  int32_t* bindings;
  int32_t count;
  int32_t firstItem;
  void (*stored)();
  uint8_t armed;
  uint32_t disabledMask;  // the items this capture made unselectable
};

// The current text language: 0 English, 1 French, 2 Spanish, 3 German, 4 Italian.
int32_t language();
// A UI text of the current language (never null).
const char* uiText(int32_t id);

// Left on On makes Off and clears the bit, right on Off makes On and sets it.
void toggle(FE_MENU_OPTION* option, int32_t* word, int32_t bit);

// Accept on a binding item arms the capture.
void arm(Capture& capture);
// The screen's update: starts an armed capture once accept is released (every other item of the
// menu disabled meanwhile), and ends a capture the input layer has answered: the code is bound to
// the current item's control by the swap rule, unless it is the cancel code -2.
void update(FE_SCREEN* screen, Capture& capture);
// Binds code to entry c of the list: an entry already holding the code takes c's old code.
void bind(int32_t* list, int32_t count, int32_t c, int32_t code);
// Copies the bindings into the items' values.
void show(FE_SCREEN* screen, const Capture& capture);

}  // namespace fe_controls

// The mouse sensitivity of a Sensitivity slider value 0..100 (0 gives 0.85, 100 gives 0.15), and
// the slider value that shows a sensitivity: the nearest one, so that a stored value comes back
// as itself.
float FE_MOUSE_SensitivityOf(int32_t slider);
int32_t FE_MOUSE_SliderOf(float sensitivity);
