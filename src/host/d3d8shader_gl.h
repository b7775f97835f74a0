#pragma once
// Runs a translated vertex and pixel shader pair on a GL 3.3 core context, for checks of what
// the translation computes. Promises: a hidden SDL window on the current video driver (the
// offscreen one in tests), one triangle covering a 4x4 target, the centre texel read back.
// Differs from a device draw: no render states, no vertex buffers beyond the position; inputs
// other than v0 are constant attributes.
#include <cstdint>
#include <string>

#include "host/d3d8shader.h"

namespace d3d8shader {

struct GlInputs {
  float vsConst[96][4] = {};
  float psConst[8][4] = {};
  float attributes[16][4] = {};  // v1..v15 (v0 is the triangle's position)
  uint8_t textures[4][4] = {};   // one texel (r, g, b, a) per stage
};
struct GlRun {
  bool ok = false;
  std::string error;
  uint8_t rgba[4] = {0, 0, 0, 0};
};
GlRun run_pair_on_gl(const Result& vs, const Result& ps, const GlInputs& inputs);

}  // namespace d3d8shader
