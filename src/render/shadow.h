#pragma once
// Object shadows: the shadow projectors of scenes and rooms. Unlike other scene things a
// projector is freed at once by its destroy call.
#include <cstdint>

struct SCENE;
struct SHADOW;
struct CAMERA;

void shadowInit();
SHADOW* shadowCreate(SCENE* scene, int32_t sizeCode, uint32_t flags, int32_t room);
// Frees the projector at once; returns the next projector of its list.
SHADOW* shadowDestroy(SHADOW* shadow);
void shadowDestroyRoomShadows(int32_t room);
void shadowDestroyAllRoomShadows();
void shadowSetPosition(SHADOW* shadow, float x, float y, float z);
void shadowSetDirection(SHADOW* shadow, float x, float y, float z);
void shadowSetField8(SHADOW* shadow, float value);
void shadowSetRange(SHADOW* shadow, float range);
void shadowSetFieldOfView(SHADOW* shadow, float degrees);
void shadowSetFollowPlayer(SHADOW* shadow);
void shadowSetAimAtPlayer(SHADOW* shadow);
// Records the shadow casters of the scene for the camera.
void shadowCastingPass(SCENE* scene, CAMERA* camera);
