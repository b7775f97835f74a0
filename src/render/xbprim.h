#pragma once
// Primitive pools and the system-font text container.
#include <cstdint>

void xbprim_begin_frame(int32_t frame);
// Queues a system-font text at a virtual-screen position in a colour.
void add_prim_text(int32_t x, int32_t y, const char* text, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);
void xbox_draw_text_container();
// Queues a debug text at a position in sixteenths of the virtual screen.
void add_prim_debug_text(const char* text, int32_t x16, int32_t y16);
// Queues a 3D line of the debug drawing.
void add_prim_3d_line(const float* from, const float* to, uint32_t colour);
