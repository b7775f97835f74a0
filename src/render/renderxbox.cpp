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
