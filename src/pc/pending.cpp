// Placeholders for calls into this subsystem made before it is built. Each records its name
// (core/pending.h) and does nothing else; the work that builds a call's module removes it here.
#include "core/pending.h"

// placeholder until the renderer lands: the present count and the display size.
#include <cstdint>
uint32_t gPresentCount = 0;
uint32_t gScreenWidthPixels = 0;
uint32_t gScreenHeightPixels = 0;
