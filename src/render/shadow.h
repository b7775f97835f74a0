#pragma once
// Object shadows: the shadow projectors of scenes and rooms. Unlike other scene things a
// projector is freed at once by its destroy call.
#include <cstdint>

struct SCENE;
struct SHADOW;
struct CAMERA;

void shadowInit();
// Frees the projector at once; returns the next projector of its list.
SHADOW* shadowDestroy(SHADOW* shadow);
void shadowDestroyAllRoomShadows();
// Records the shadow casters of the scene for the camera.
void shadowCastingPass(SCENE* scene, CAMERA* camera);
