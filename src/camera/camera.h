#pragma once
// The game camera and the director cameras: what the game flow drives each frame.
#include <cstdint>

struct CAMERA;

extern uint32_t gCutsceneActive;  // nonzero while an in-engine cutscene plays
extern CAMERA* gCutsceneCamera;   // the playing cutscene's camera, null without one
extern uint32_t gCameraHoldsPlayer;  // the player is held in place (his translation kept)
// The letterbox border the render camera eases toward, and a request that the next step jumps
// there at once (the pause screens set both).
extern int32_t gCameraBorderTarget;
extern uint32_t gCameraBorderSnap;

// The world update's hold of the player's translation before the passes; no shot of the
// director cameras asks for it, so it does nothing.
void dcamTargetStep();

// The game camera's frame (camera/gamecam.h).
void gameCamUpdate(float dt);
// Turns a stick angle into the camera-relative turn; the pad layer's stick-angle filter.
float gameCamStickAngleToTurn(float angle, int32_t stick);
