// Placeholders for calls into this subsystem made before it is built. Each records its name
// (core/pending.h) and does nothing else; the work that builds a call's module removes it here.
#include "core/pending.h"

// placeholder until the game camera and the director cameras land
#include "camera/camera.h"
uint32_t gCameraHoldsPlayer = 0;
// placeholder until the render camera's border ease lands: the target is only kept
int32_t gCameraBorderTarget = 0;
uint32_t gCameraBorderSnap = 0;
void dcamFrameStep() { PENDING_CALL(); }
void dcamTargetStep() { PENDING_CALL(); }
void dcamUpdate(CAMERA*) { PENDING_CALL(); }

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
// placeholder until the game camera and the director cameras land
#include "collision/roomneeds.h"
void* gDirectorCamCurrentBuffer = nullptr;
int32_t gGameCamTargetId = -1;

#include "ai/harekneeds.h"
int32_t gGameCamSetupMode = 0;
// placeholder until the director cameras land
#include "level/missionneeds.h"
void dcamPlay(const void*, float, const void*, uint32_t, uint32_t, uint32_t) { PENDING_CALL(); }
void dcamSetGroupValue(const void*, int32_t) { PENDING_CALL(); }
void dcamSetFlag(int32_t, int32_t) { PENDING_CALL(); }
void dcamSetFovTarget(float, float) { PENDING_CALL(); }
void dcamSetRollTarget(float, float) { PENDING_CALL(); }
void dcamSetting(const int32_t*) { PENDING_CALL(); }
void dcamSetAngleTarget(float, float) { PENDING_CALL(); }
void dcamSetRoom(const void*, int32_t) { PENDING_CALL(); }
// placeholder until the director cameras land: their overlay
#include "camera/camera.h"
void dcamDrawOverlay() { PENDING_CALL(); }
// --- called by the hero's fight ---
#include "ai/harekfightneeds.h"
// placeholder until the game camera's fight focus lands
void gameCamSetStanceFlag() { PENDING_CALL(); }
void gameCamSetRageValue(float) { PENDING_CALL(); }

// --- called by level-group building (level/loadneeds.h) ---
#include "level/loadneeds.h"
// placeholder until the director cameras land
void dcamBuildVolumeFromBox(const void*, void*) { PENDING_CALL(); }
void dcamBuildRecordFromBox(const void*, void*) { PENDING_CALL(); }
