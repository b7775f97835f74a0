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

void dcamFrameStep();
void dcamTargetStep();
void dcamUpdate(CAMERA* camera);
// The game camera's frame (camera/gamecam.h).
void gameCamUpdate(float dt);
// Turns a stick angle into the camera-relative turn; the pad layer's stick-angle filter.
float gameCamStickAngleToTurn(float angle, int32_t stick);
// The director camera's overlay (a pulsing sprite in the corner), drawn by the HUD while a
// director camera has the view.
void dcamDrawOverlay();
