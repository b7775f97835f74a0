#pragma once
// The game camera: what the render cameras call of it.
struct CAMERA;
struct CAMERA_ANIM_TRACK;

// A render camera's animation ended with nothing queued: the game camera takes the view back.
void gameCamCameraAnimationEnded(CAMERA* camera, CAMERA_ANIM_TRACK* track);
