#pragma once
// Full-screen effects.
#include <cstdint>

void pcscreenfx_flush_to_backbuffer();

// The second effects buffer, whose colour texture a material stage can show.
struct RENDER_TARGET;
extern RENDER_TARGET gEffectsBuffer2;
// The target the frame draws into: the current effects target, or the back buffer.
RENDER_TARGET* pcscreenfx_get_current_target();
