// Placeholders for calls into this subsystem made before it is built. Each records its name
// (core/pending.h) and does nothing else; the work that builds a call's module removes it here.
#include "camera/cutscene.h"
#include "core/pending.h"

// placeholder until cutscene lands
void cutsceneRegister(CUTSCENE_HEADER*) { PENDING_CALL(); }

// placeholder until the game camera lands
#include "camera/gamecam.h"
void gameCamCameraAnimationEnded(CAMERA*, CAMERA_ANIM_TRACK*) { PENDING_CALL(); }
