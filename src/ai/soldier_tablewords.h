#pragma once
// Shorthands the generic and soldier state tables are written in: the mirrorable animation flag,
// a table's length, callback condition words and transitions built from a list of conditions.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "ai/controlstate.h"

namespace soldier_tables {
constexpr uint32_t M = CS_ANIM_MIRRORABLE;
template <typename T, size_t n>
constexpr int32_t N(const T (&)[n]) { return int32_t(n); }
constexpr uint32_t cb(uint16_t index, bool negate = false) { return csCond(CSCOND_CALLBACK, index, negate); }
// A transition of the kind to the target, taken on the mode and its conditions (at most seven).
constexpr CONTROL_TRANSITION make(const CONTROL_STATE* target, uint8_t kind, uint32_t mode, uint16_t bridge,
                                  std::initializer_list<uint32_t> conds) {
  CONTROL_TRANSITION t{target, kind, bridge, mode, {}};
  int i = 0;
  for (uint32_t c : conds) t.conditions[i++] = c;
  return t;
}
// A transition straight to a state.
constexpr CONTROL_TRANSITION to(const CONTROL_STATE* target, uint32_t mode, uint16_t bridge,
                                std::initializer_list<uint32_t> conds) {
  return make(target, CS_TARGET_STATE, mode, bridge, conds);
}
}  // namespace soldier_tables
