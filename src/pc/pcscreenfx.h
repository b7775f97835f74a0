#pragma once
// Full-screen effects.
#include <cstdint>

void pcscreenfx_flush_to_backbuffer();
