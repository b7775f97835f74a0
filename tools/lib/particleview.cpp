// The trace device, and the camera of the particle fuzzer and benchmark (see particleview.h).
#include "particleview.h"

#include <cstdlib>

#include "core/platform/vyx/settings.h"
#include "host/d3d8host.h"
#include "pc/pcrend.h"
#include "pc/pcrendutil.h"
#include "render/appresource.h"
#include "render/camera.h"
#include "render/world.h"
#include "render/xbrendlist.h"

namespace toollib {

bool startTraceDevice() {
  d3d8host::set_device_kind(d3d8host::DeviceKind::Trace);
  d3d8host::AdapterSpec spec = d3d8host::gl_adapter();
  spec.caps.VertexShaderVersion = 0;
  spec.caps.PixelShaderVersion = 0;
  d3d8host::set_adapters({spec});
  ini_open_memory("", 0);
  if (rend_init() != 0) return false;
  rend_init_resources();
  return true;
}

void startParticleTraceDevice() {
  if (!startTraceDevice()) std::abort();
  gRenderList = 0;
  gOtherRenderList = 1;
  worldBeginFrame();
}

SCENE* particleViewCamera(CAMERA* camera) {
  SCENE* scene = worldCreateScene(nullptr);
  camera->scene = scene;
  // The view turns x and z about, as the camera pass makes it from an unturned placement.
  for (int k = 0; k < 2; ++k) {
    xmathIdentityMatrix(&camera->placement[k]);
    camera->view[k] = xmathMatrix{};
    camera->view[k].m[0] = -1, camera->view[k].m[5] = 1, camera->view[k].m[10] = -1, camera->view[k].m[15] = 1;
    xmathMatrix& c = camera->frame[k].worldToClip;
    c = xmathMatrix{};
    c.m[0] = -1, c.m[5] = 1, c.m[11] = 1;
  }
  return scene;
}

void nextParticleRecording() {
  gRenderList ^= 1;
  gOtherRenderList ^= 1;
  worldSubmitFrame(0);
  worldBeginFrame();
}

}  // namespace toollib
