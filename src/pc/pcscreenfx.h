#pragma once
// Full-screen effects.
#include <cstdint>

void pcscreenfx_flush_to_backbuffer();

// The second effects buffer, whose colour texture a material stage can show.
struct RENDER_TARGET;
extern RENDER_TARGET gEffectsBuffer2;
