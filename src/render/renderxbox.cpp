// Full-screen pages drawn at once, outside the frame's recording: the failure pages of core.
#include "render/renderxbox.h"

#include <cstring>

#include "core/platform/vyx/plat.h"
#include "pc/pcrend.h"
#include "render/Print.h"
#include "render/text.h"
#include "render/xbprim.h"
#include "render/xbrendlist.h"

void xbox_draw_text_page(const PLAT_TEXT_PAGE& page) {
  rend_begin_scene();
  if (page.recorded)
    rend_mark_frame_recorded();
  else
    rend_set_scene_flag(1);
  set_default_vertex_shader_constants();
  // The page's texts go into the pools of the set being recorded and are drawn from it at once.
  const int32_t set = int32_t(gOtherRenderList);
  xbprim_begin_frame(set);
  uint32_t viewport[6] = {0, 0, 640, 480, 0, 0};
  const float depth[2] = {0.0f, 1.0f};
  std::memcpy(&viewport[4], depth, sizeof depth);
  rend_set_viewport(viewport);
  rend_clear_viewport(7, page.clearColour);
  rend_set_z_enable_and_write(false, false);
  PrintSetFont(253);
  PrintSetColour(page.colour[0], page.colour[1], page.colour[2], page.colour[3]);
  PrintSetScale(page.scale, page.scale);
  for (int32_t i = 0; i < page.lineCount; ++i) {
    const PLAT_TEXT_LINE& line = page.lines[i];
    const char* text = line.text ? line.text : "";
    if (line.textId >= 0 && gTextTable && gTextTable[line.textId]) text = gTextTable[line.textId];
    add_prim_text(text, line.x, line.y, line.r, line.g, line.b, line.a);
  }
  xbox_draw_text_container(set);
  rend_present();
}

// ---- camera set-up, recorded into the frame's main list ----
#include <cmath>

#include "core/gamestate.h"
#include "pc/pcrendstate.h"
#include "pc/pcrendtarget.h"
#include "pc/pcscreenfx.h"
#include "render/camera.h"
#include "render/object.h"

float gFogFarDistance = 0.0f;

void xbox_camera_viewport(const CAMERA* c, uint32_t W, uint32_t H, uint32_t out[6]) {
  const int32_t width = int32_t(int64_t(c->viewportWidth) * int64_t(W) / 512);
  const int32_t height = int32_t(int64_t(c->viewportHeight) * int64_t(H) / 448);
  const int64_t x = (int64_t(c->viewportX) - (c->viewportWidth >> 1) - 1792) * int64_t(W) / 512;
  const int64_t y = (224 - int64_t(c->viewportHeight >> 1) + c->viewportY - 2048) * int64_t(H) / 448;
  // Compared unsigned: a position left of or above the target is moved to its edge.
  uint32_t ux = uint32_t(x), uy = uint32_t(y), uw = uint32_t(width), uh = uint32_t(height);
  if (ux >= W) ux = 0;
  if (uy >= H) uy = 0;
  if (ux + uw > W) uw = W - ux;
  if (uy + uh > H) uh = H - uy;
  out[0] = ux;
  out[1] = uy;
  out[2] = uw;
  out[3] = uh;
  const float depth[2] = {0.0f, 1.0f};
  std::memcpy(&out[4], depth, sizeof depth);
}

void xbox_camera_fog(const CAMERA* c, uint32_t* colour, float* start, float* end, float* density) {
  *start = c->fogCurrent[FOG_DISTANCE];
  if (!(c->flags & CAMERA_FOG)) {
    *colour = 0xFF00FFFFu;
    *end = 900000.0f;
    *density = 0.0f;
    return;
  }
  const float f = std::fmin(c->fogCurrent[FOG_INTENSITY] / 128.0f * 0.8f, 0.8f);
  const uint32_t alpha = uint32_t(std::fmin(f * 255.0f, 255.0f));
  auto byte = [](float v) { return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v); };
  *colour = alpha << 24 | byte(c->fogCurrent[FOG_RED]) << 16 | byte(c->fogCurrent[FOG_GREEN]) << 8 |
            byte(c->fogCurrent[FOG_BLUE]);
  *end = *start + (0.8f - f * f) * gFogFarDistance + 125.0f * gSensesVision;
  *density = f;
}

void xbox_begin_camera_render(CAMERA* c) {
  const uint32_t b = gPrevMatrixBuffer & 1;
  const RENDER_TARGET* t = (c->flags & 0x80u) ? &gEffectsBuffer2 : pcscreenfx_get_current_target();
  render_list_add<&rend_set_render_targets>(t->colourSurface, t->depthSurface, t->clearFlags);
  // The view: the rigid inverse of the placement with its first and third columns negated.
  xmathMatrix v;
  xmathInverseMatrixQuick(&c->placement[b], &v);
  for (int i : {0, 4, 8, 12, 2, 6, 10, 14}) v.m[i] = -v.m[i];
  c->view[b] = v;
  render_list_add<&rend_set_view_matrix>(static_cast<const xmathMatrix*>(render_list_add_matrix(&v)));
  uint32_t viewport[6];
  xbox_camera_viewport(c, t->width, t->height, viewport);
  // The projection: the right-handed perspective of the field of view.
  const float angle = c->fieldOfView * (2.0f * 3.14159265f / 360.0f) * gFovScale * 0.5f;
  const float yScale = 1.0f / std::tan(angle / 2.0f);
  const float aspect = (viewport[3] ? float(viewport[2]) / float(viewport[3]) : 1.0f) * gAspectCorrection;
  const float n = c->nearDistance, f = c->farDistance;
  xmathMatrix p{};
  p.m[0] = yScale / aspect;
  p.m[5] = yScale;
  p.m[10] = f / (n - f);
  p.m[11] = -1.0f;
  p.m[14] = n * f / (n - f);
  render_list_add<&rend_set_proj_matrix>(static_cast<const xmathMatrix*>(render_list_add_matrix(&p)));
  const void* vp = render_list_heap_alloc(sizeof viewport, 4, viewport);
  if (vp)
    render_list_add<static_cast<void (*)(const uint32_t*)>(&rend_set_viewport)>(static_cast<const uint32_t*>(vp));
  uint32_t colour = 0;
  float start = 0, end = 0, density = 0;
  xbox_camera_fog(c, &colour, &start, &end, &density);
  render_list_add<&rend_set_fog_color>(colour);
  render_list_add<&rend_set_fog_attributes>(std::bit_cast<uint32_t>(start), std::bit_cast<uint32_t>(end),
                                            std::bit_cast<uint32_t>(density));
}

void xbox_set_ambient_white() {
  const xmathVector4 white{{1.0f, 1.0f, 1.0f}, 1.0f};
  const xmathVector4* v = render_list_add_vec4(&white);
  if (v) render_list_add<&rend_set_ambient_light>(reinterpret_cast<const float*>(v));
}
