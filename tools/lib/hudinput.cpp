// HUD inputs as bytes, for the HUD's fuzz target and its seeds.
#include "hudinput.h"

#include <limits>

namespace toollib {

float hudInputFloat(uint8_t b, float scale) {
  if (b == HUD_INPUT_NAN) return std::numeric_limits<float>::quiet_NaN();
  if (b == HUD_INPUT_INFINITE) return std::numeric_limits<float>::infinity();
  return float(int8_t(b)) * scale;
}

std::vector<uint8_t> writeHudInput(const std::vector<HudInputFrame>& frames) {
  std::vector<uint8_t> out;
  for (const HudInputFrame& f : frames) out.insert(out.end(), f.bytes, f.bytes + HUD_INPUT_BYTES);
  return out;
}

}  // namespace toollib
