// Placeholders for calls into this subsystem made before it is built. Each records its name
// (core/pending.h) and does nothing else; the work that builds a call's module removes it here.
#include "core/pending.h"

#include "render/neighbours.h"

// placeholder until cutscene lands
void cutsceneRegister(CUTSCENE_HEADER*) { PENDING_CALL(); }
// placeholder until the director cameras land.
#include <cstdint>
uint8_t gDirectorCamActive = 0;

// --- called by the render cameras ---
#include "render/sceneneeds.h"
// placeholder until the game camera lands
void gameCamCameraAnimationEnded(CAMERA*, CAMERA_ANIM_TRACK*) { PENDING_CALL(); }
