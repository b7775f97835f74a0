#pragma once
// Primitive pools and the system-font text container.
#include <cstdint>

void xbprim_begin_frame(int32_t frame);
// Queues a system-font text at a virtual-screen position in a colour.
void add_prim_text(int32_t x, int32_t y, const char* text, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);
void xbox_draw_text_container();
