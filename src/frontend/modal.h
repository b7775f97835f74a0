#pragma once
// Small helpers the modal in-game screens share: their colour words, the pad's new presses and
// the texts of the current language.
#include <cstdint>

#include "core/inputxb.h"
#include "render/text.h"
#include "render/textids.h"

// A colour word with red in the low byte.
constexpr uint32_t modalRgba(int32_t r, int32_t g, int32_t b, int32_t a) {
  return uint32_t(r & 0xFF) | uint32_t(g & 0xFF) << 8 | uint32_t(b & 0xFF) << 16 | uint32_t(a & 0xFF) << 24;
}
// Whether a button of the mask went down this frame.
inline bool modalNewlyPressed(uint64_t mask) { return (gPadHeld & ~gPadPrev & mask) != 0; }
// The text of an id in the current language ("" for none).
inline const char* modalText(int32_t id) {
  const char* t = gTextTable && id >= 0 && id < TEXT_UI_COUNT ? gTextTable[id] : nullptr;
  return t ? t : "";
}
