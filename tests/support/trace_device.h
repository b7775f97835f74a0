#pragma once
// A running back end on the trace device (every device call recorded, nothing drawn), for
// tests of code that makes device objects. Shut it down with rend_shutdown().
#include "core/platform/vyx/settings.h"
#include "host/d3d8host.h"
#include "pc/pcrend.h"
#include "pc/pcrendutil.h"

namespace test_support {
inline IDirect3DDevice8* startTraceDevice() {
  d3d8host::set_device_kind(d3d8host::DeviceKind::Trace);
  d3d8host::set_adapters({d3d8host::gl_adapter()});
  d3d8host::clear_trace();
  gD3D = Direct3DCreate8(D3D_SDK_VERSION);
  gAdapterList = nullptr;
  gAdapterCount = EnumerateAdapters(&gAdapterList);
  gCurrentAdapter = gAdapterList;
  gCurrentAdapter->SetFullScreenMode(gCurrentAdapter->FindDisplayMode(640, 480, 32));
  return gCurrentAdapter->CreateD3DDevice();
}

// The back end on the trace device, started as the game's start-up starts it, for tests whose
// frames draw strips, rings or arcs into the render lists' dynamic vertex buffers: an adapter
// without shaders (the fixed-function pipeline draws without the shader library), 640 x 480 x 32
// settings kept in memory. Answers whether it started; shut it down with rend_shutdown() and
// ini_forget().
inline bool startTraceBackEnd() {
  d3d8host::AdapterSpec spec = d3d8host::gl_adapter();
  spec.caps.VertexShaderVersion = 0;
  spec.caps.PixelShaderVersion = 0;
  d3d8host::set_device_kind(d3d8host::DeviceKind::Trace);
  d3d8host::set_adapters({spec});
  d3d8host::clear_trace();
  static const char kSettings[] = "[Render]\r\nScreenWidth=640\r\nScreenHeight=480\r\nScreenDepth=32\r\n";
  ini_forget();
  ini_open_memory(kSettings, sizeof kSettings - 1);
  if (rend_init() != 0) return false;
  rend_init_resources();
  return true;
}
}  // namespace test_support
