#pragma once
// The game camera: what the render cameras call of it.
struct CAMERA;
struct CAMERA_ANIM_TRACK;

// A render camera's animation ended with nothing queued: the game camera takes the view back.
void gameCamCameraAnimationEnded(CAMERA* camera, CAMERA_ANIM_TRACK* track);

// ---- what the characters call of the game camera ----
struct SCENE_OBJECT;
struct LEVEL_OBJECT;
// The fight focus (null clears it) and the second character framed in a fight.
void gameCamSetFightFocus(SCENE_OBJECT* object);
void gameCamSetSecondaryFocus(SCENE_OBJECT* object);
// Follows the object and snaps behind it.
void gameCamFollowObject(SCENE_OBJECT* object);
// Clears the fight focus when the character is the secondary focus and stands more than 1.5
// from the player in x and in z.
void gameCamDropFarFocus(LEVEL_OBJECT* character);
