// Placeholders for calls into this subsystem made before it is built. Each records its name
// (core/pending.h) and does nothing else; the work that builds a call's module removes it here.
#include "core/pending.h"


// --- the game camera's other modes and its wall tests ---
#include "camera/gamecam.h"
// placeholder until the fixed and directed cameras land
void gameCamFixed(SCENE_OBJECT*, GAME_CAMERA*, float) { PENDING_CALL(); }
void gameCamSetFixedCamera(FIXED_CAMERA*) { PENDING_CALL(); }
void gameCamReleaseFixedCamera(FIXED_CAMERA*) { PENDING_CALL(); }
// placeholder until the look-around lands: never in close view
int32_t gameCamLookAround(GAME_CAMERA*) {
  PENDING_CALL();
  return 0;
}
void gameCamReleaseHeadLook(GAME_CAMERA*) { PENDING_CALL(); }
void gameCamHeadLookAt(LEVEL_OBJECT*, LEVEL_OBJECT*) { PENDING_CALL(); }
void gameCamHeadLookRelease(LEVEL_OBJECT*) { PENDING_CALL(); }

// --- called by level objects (teleport, the hero's mount, a new model) and rooms ---
// placeholder until the game camera's target records land
#include "collision/roomneeds.h"
int32_t gGameCamTargetId = -1;

#include "ai/harekneeds.h"
int32_t gGameCamSetupMode = 0;
// --- called by the hero's fight ---
#include "ai/harekfightneeds.h"
// placeholder until the game camera's fight focus lands
void gameCamSetStanceFlag() { PENDING_CALL(); }
void gameCamSetRageValue(float) { PENDING_CALL(); }
