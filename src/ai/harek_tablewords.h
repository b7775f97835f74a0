#pragma once
// Shorthands the hero's state tables are written in: the condition words of their transitions,
// and the high word of an animation entry.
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
}  // namespace harek_tables
