// The world's per-frame render steps: starting the frame's recording and submitting the one
// recorded in the previous pass. The rest of the world (scenes, the camera pass, the draw and the
// reap) lives beside these as it lands.
#include "render/world.h"

#include "render/xbprim.h"
#include "render/xbrendlist.h"

namespace {
// Set when a pass has started a recording that the next pass's submit closes and draws. Until
// the world's draw marks its camera turns in gWorldRecordedFlags, a started recording (texts,
// sprites, prim blocks of the handlers) is what makes a frame worth drawing.
bool gRecordingStarted = false;
}  // namespace

void worldBeginFrame() {
  xbprim_begin_frame(int32_t(gOtherRenderList));
  xbprim_lock_dynamic_VBs(int32_t(gOtherRenderList));
  for (int32_t i = 0; i < gVisibleCameraCount && i < 8; ++i) render_list_clear_camera_lists(gVisibleCameras[i]);
  gRecordingStarted = true;
}

void worldSubmitFrame(int32_t previousPassDrawn) {
  const uint32_t flags = gWorldRecordedFlags | (gRecordingStarted ? 2u : 0u);
  render_list_end(gRenderListPtr);
  if (flags != 0 && previousPassDrawn) render_list_render_frame();
  gWorldRecordedFlags = 0;
  gRecordingStarted = false;
}
