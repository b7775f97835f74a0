#pragma once
// The render back end on the trace device for benchmarks that record into the render lists:
// an adapter without shaders (the fixed-function pipeline, which needs no shader library), a
// sprite set of 60 small sprites over four pages and one visible camera whose world-to-screen
// matrix is the identity. Made once; backend().ok is false when the device did not start.
#include <cstdint>
#include <vector>

#include "host/d3d8host.h"
#include "pc/pcrend.h"
#include "pc/pcrendutil.h"
#include "render/camera.h"
#include "render/vramtex.h"
#include "render/world.h"
#include "vramwriter.h"

namespace bench_support {

inline CAMERA* camera() {
  static CAMERA* c = [] {
    CAMERA* made = new CAMERA();
    for (CAMERA_FRAME& f : made->frame)
      for (int k = 0; k < 4; ++k) f.worldToScreen.m[k * 5] = 1.0f;
    return made;
  }();
  return c;
}

struct TraceBackend {
  bool ok = false;
  TraceBackend() {
    d3d8host::set_device_kind(d3d8host::DeviceKind::Trace);
    d3d8host::AdapterSpec spec = d3d8host::gl_adapter();
    spec.caps.VertexShaderVersion = 0;
    spec.caps.PixelShaderVersion = 0;
    d3d8host::set_adapters({spec});
    if (rend_init() != 0) return;
    rend_init_resources();
    toollib::VramSetDesc d;
    d.pageCount = 4;
    d.sprites.resize(745);
    d.names = {"s"};
    for (uint16_t i = 0; i < 745; ++i) d.sprites[i] = toollib::VramSpriteDesc{uint16_t(i % 4), 0, 8, 8, 0, 8, 0, 0, 1, 1};
    const std::vector<uint8_t> inf = toollib::writeVramInf(d);
    vramtexUseSet(vramtexParse(inf.data(), inf.size(), 48));
    gVisibleCameras[0] = camera();
    gVisibleCameraCount = 1;
    ok = true;
  }
};
inline TraceBackend& backend() {
  static TraceBackend b;
  return b;
}

}  // namespace bench_support
