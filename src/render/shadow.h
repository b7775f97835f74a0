#pragma once
// Object shadows: the shadow projectors of scenes and rooms. Unlike other scene things a
// projector is freed at once by its destroy call.
#include <cstdint>

#include "core/xmath.h"

struct SCENE;
struct CAMERA;
struct SCENE_OBJECT;
struct WORLD_SPHERE;

// Projector flags.
constexpr uint16_t SHADOW_CAST = 0x01;
constexpr uint16_t SHADOW_BUFFER_ALLOCATED = 0x02;
constexpr uint16_t SHADOW_ENABLED = 0x04;
constexpr uint16_t SHADOW_FOLLOW_PLAYER = 0x10;
constexpr uint16_t SHADOW_AIM_AT_PLAYER = 0x20;
constexpr uint16_t SHADOW_CHANGED = 0x40;
constexpr uint16_t SHADOW_SEARCH_LIGHT = 0x80;
constexpr uint16_t SHADOW_PLAYER_MODES = SHADOW_FOLLOW_PLAYER | SHADOW_AIM_AT_PLAYER;

struct SHADOW {
  uint16_t flags = SHADOW_ENABLED | SHADOW_CHANGED;
  int16_t room = -1;  // the room whose list holds it; -1 for the scene's own list
  uint16_t constant = 9;
  uint16_t bufferSize = 512;
  float shade = 0;
  float fieldOfView = 90;  // degrees
  float cotangent = 1.0f;  // 1 / tan(fieldOfView / 2)
  xmathVector position{0, 0, 0};
  float range = 0;
  xmathVector direction{0, -1, 0};
  SHADOW* next = nullptr;
  SHADOW* prev = nullptr;
  SCENE* scene = nullptr;
  SHADOW* shareOwner = nullptr;  // the projector whose buffer it shares; itself at creation
};

constexpr int32_t SHADOW_ROOM_LISTS = 190;
extern SHADOW* gRoomShadowLists[SHADOW_ROOM_LISTS];
extern SHADOW* gSpotlight;  // the search light's projector
// The inspector's "Shadows" switch is gShadowsSwitch (core/inspector.h).
// Camera flags the choice reads: no shadow for this camera; switch projectors at once.
constexpr uint32_t CAMERA_NO_SHADOW = 0x80;
constexpr uint32_t CAMERA_SHADOW_AT_ONCE = 0x20000 | 0x40000;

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
SHADOW* shadowFree(SHADOW* shadow);
void shadowAllocBuffer(SHADOW* shadow);
void shadowFreeBuffer(SHADOW* shadow);
// The projector that casts for the camera, or null.
SHADOW* shadowChooseForCamera(CAMERA* camera);
// The blend-over of the camera's effective projector towards the candidate (step of the caster
// pass): the old one fades out over 0.2 s, then the new one fades in.
void shadowBlendOver(CAMERA* camera, SHADOW* candidate);
// Writes the projector's view matrix into the camera's shadow block.
void shadowSetupView(SHADOW* shadow, CAMERA* camera);
// Whether a bounding sphere (placed by matrix) lies in the projector's volume: 0 when it does not.
// A projector that follows the player tests a cylinder along its view up to its range and writes
// the centre's depth along the view; any other one tests the volume of the clip matrices on top
// of the stack (pushed by the caster pass).
int32_t shadowTestCaster(SHADOW* shadow, CAMERA* camera, const WORLD_SPHERE* sphere, const xmathMatrix* matrix,
                         float* depthOut);
// Records the shadow casters of the scene for the camera: the shadow camera's matrices for this
// camera in the frame's heap, the casting start, each caster's shadow level of detail, the
// casting end.
void shadowCastingPass(SCENE* scene, CAMERA* camera);
// 1 when the object receives the camera's effective projector, else 0.
int32_t shadowReceive(SCENE* scene, SCENE_OBJECT* object, CAMERA* camera);
