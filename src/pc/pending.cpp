// Placeholders for calls into this subsystem made before it is built. Each records its name
// (core/pending.h) and does nothing else; the work that builds a call's module removes it here.
#include "core/pending.h"

#include "render/neighbours.h"

#include "pc/pcneeds.h"
#include "pc/pcshaders.h"

// placeholder until the renderer's object scale lands (the game-state reset writes it)
#include "pc/pcrend.h"
float gRendObjectScale = 1.0f;


// placeholder until the overlay characters' composition through the effects buffers lands
#include "render/xbworld.h"
void pcscreenfx_overlay_composite() { PENDING_CALL(); }
