#pragma once
// Render lists: the two per-frame buffer sets.
#include <cstdint>

extern uint32_t gRenderList;       // the buffer set executed this pass
extern uint32_t gOtherRenderList;  // the buffer set recorded this pass
void set_default_vertex_shader_constants();
void render_list_draw_frame_rate();
