#pragma once
// A running back end on the trace device (every device call recorded, nothing drawn), for
// tests of code that makes device objects. Shut it down with rend_shutdown().
#include "host/d3d8host.h"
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
}  // namespace test_support
