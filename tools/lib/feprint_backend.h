#pragma once
// The back end on the trace device with a sprite set whose glyphs have varying sizes and
// advances, and one pass of the render lists: what the front-end printer fuzz target and
// benchmark print into.
#include <cstdint>
#include <vector>

#include "core/pending.h"
#include "host/d3d8host.h"
#include "pc/pcrend.h"
#include "pc/pcrendutil.h"
#include "render/vramtex.h"
#include "render/world.h"
#include "render/xbrendlist.h"
#include "vramwriter.h"

namespace feprint {
inline bool startBackend() {
  static const bool ok = [] {
    d3d8host::set_device_kind(d3d8host::DeviceKind::Trace);
    // An adapter without shaders: the fixed-function pipeline, which needs no shader library.
    d3d8host::AdapterSpec spec = d3d8host::gl_adapter();
    spec.caps.VertexShaderVersion = 0;
    spec.caps.PixelShaderVersion = 0;
    d3d8host::set_adapters({spec});
    if (rend_init() != 0) return false;
    rend_init_resources();
    toollib::VramSetDesc d;
    d.pageCount = 1;
    d.sprites.resize(745);
    d.names = {"glyph"};
    for (uint32_t id = 0; id < 745; ++id)
      d.sprites[id] = toollib::VramSpriteDesc{0, 0, int16_t(4 + id % 7), int16_t(10 + id % 5), 0, 3 + id % 9,
                                              0, 0, 1, 1};
    const std::vector<uint8_t> inf = toollib::writeVramInf(d);
    vramtexUseSet(vramtexParse(inf.data(), inf.size(), 48));
    gRenderList = 0;
    gOtherRenderList = 1;
    worldBeginFrame();
    return true;
  }();
  return ok;
}
// Executes what this pass recorded and starts the next one.
inline void endPass() {
  gRenderList ^= 1;
  gOtherRenderList ^= 1;
  worldSubmitFrame(1);
  worldBeginFrame();
  d3d8host::clear_trace();
  pending::clear();
}
}  // namespace feprint
