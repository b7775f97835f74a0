#pragma once
// Shorthands the hero's state tables are written in: the condition words of their transitions,
// a plain transition, and the high word of an animation entry.
#include <cstdint>

#include "ai/controlstate.h"

namespace harek_tables {
constexpr uint64_t hi(uint64_t w) { return w << 32; }
constexpr uint32_t cb(uint16_t index, bool negate = false) { return csCond(CSCOND_CALLBACK, index, negate); }
constexpr uint32_t pressed(uint32_t m) { return csCond(CSCOND_BUTTON_PRESSED, m); }
constexpr uint32_t heldBtn(uint32_t m) { return csCond(CSCOND_BUTTON_HELD, m); }
constexpr uint32_t notHeld(uint32_t m) { return csCond(CSCOND_BUTTON_NOT_HELD, m); }
constexpr uint32_t ended() { return csCond(CSCOND_BACKGROUND_ANIM_ENDED); }
constexpr uint32_t ending() { return csCond(CSCOND_BACKGROUND_ANIM_ENDING); }
constexpr uint32_t notUpdated() { return csCond(CSCOND_UPDATE_RESULT, 0, true); }
constexpr uint32_t always() { return 0; }
// A transition straight to a state, taken on the flags and up to four condition words.
constexpr CONTROL_TRANSITION to(const CONTROL_STATE* s, uint32_t flags, uint32_t c0 = 0, uint32_t c1 = 0,
                                uint32_t c2 = 0, uint32_t c3 = 0) {
  return {s, CS_TARGET_STATE, 0, flags, {c0, c1, c2, c3, 0, 0, 0}};
}
}  // namespace harek_tables
