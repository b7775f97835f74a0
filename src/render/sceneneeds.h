#pragma once
// What the render cameras, scene objects, animation playback and worn objects call or read of
// the subsystems above them (rooms and collision, characters, level objects, the game camera,
// effects and the world) and of render modules not in the tree yet. Each is declared with just
// the signature used; until its owner lands, a recording placeholder stands in the owner's
// pending.cpp.
#include <cstdint>

#include "core/xmath.h"

struct SCENE;
struct SCENE_OBJECT;
struct CAMERA;
struct CAMERA_ANIM_TRACK;
struct LEVEL_OBJECT;
struct PORTAL;

// ---- the frame (the main loop) ----
extern float gFrameTime;
extern uint32_t gFrameCount;
extern float gWorldTime;
extern int32_t gStartPoint;
extern uint64_t& gPadHeld;

// ---- rooms, portals and collision ----
// A view-space plane set: a count, then up to seven planes a, b, c, d.
struct FRUSTUM_PLANES {
  uint32_t count = 0;
  float planes[7][4] = {};
};
void portalBuildFrustumPlanes(float fieldOfView, float aspect, float farDistance, FRUSTUM_PLANES* out,
                              int32_t withNear);
struct LOS_RAY_RESULT {
  int16_t room = -1;
};
int32_t losRayCast(int32_t room, const xmathVector* start, const xmathVector* end, uint32_t word, uint32_t mask,
                   LOS_RAY_RESULT* out, int32_t flags);
void collisionFreeLevelObject(LEVEL_OBJECT* levelObject);
void collisionUpdateObjectRoom(LEVEL_OBJECT* levelObject, const xmathVector* position);
int32_t collisionGetPushOut(LEVEL_OBJECT* levelObject, const xmathVector* start, const xmathVector* target,
                            int32_t room, xmathVector* push, int32_t objects, float height);
void levelObjectClearCollisionClearance(LEVEL_OBJECT* levelObject);

// ---- characters (the AI block of a level object) ----
// The AI-block fields the scene code writes and reads; null for a level object without one.
struct AI_GRAB_FIELDS {
  float heading = 0;
  float secondHeading = 0;
  float horizontalScale = 1;
  float verticalScale = 1;
  float verticalCorrection = 0;
  float verticalCorrectionTime = 0;
  float animScaleY = 1;
};
AI_GRAB_FIELDS* levelObjectAiBlock(LEVEL_OBJECT* levelObject);

// ---- level objects ----
extern LEVEL_OBJECT* gPlayerLevelObject;
// The fields of a level object the scene code reads or writes.
SCENE_OBJECT** levelObjectSceneObject(LEVEL_OBJECT* levelObject);
uint32_t levelObjectFlags(LEVEL_OBJECT* levelObject);  // first flag word (0x800000: frozen)
void levelObjectAddFlags(LEVEL_OBJECT* levelObject, uint32_t flags);
void levelObjectClearFlags(LEVEL_OBJECT* levelObject, uint32_t flags);
uint8_t levelObjectClass(LEVEL_OBJECT* levelObject);  // 0 for a character
void levelObjectSetRoom(LEVEL_OBJECT* levelObject, int32_t room);

// ---- the game camera and the director cameras ----
extern uint8_t gDirectorCamActive;
void gameCamCameraAnimationEnded(CAMERA* camera, CAMERA_ANIM_TRACK* track);

// ---- effects ----
struct NOISE_CHANNEL {
  float phase = 0;
  uint32_t octaves = 0;
  float frequency = 0;
  float scale = 0;
};
void noise_channel_init(NOISE_CHANNEL* channel, uint32_t octaves, float frequency);
float noise_channel_sample(NOISE_CHANNEL* channel);
extern int32_t gSensesPhase;
void glassCreateObjectPanes(SCENE_OBJECT* object);
void glassFreeObjectPanes(SCENE_OBJECT* object);

// ---- render modules not in the tree yet ----
// The visible cameras of this frame (the world's camera pass) and the screen's height in lines
// (the camera set-up).
extern CAMERA* gVisibleCameras[8];
extern int32_t gVisibleCameraCount;
extern int32_t gScreenHeight;
// The lights and shadows of a room (scene lights, object shadows).
void lightDestroyRoomLights(int32_t room);
void shadowDestroyRoomShadows(int32_t room);
// The player's root path display records where the path's animation started (debug displays).
void debugRecordAnimPath(const xmathMatrix* placement, const struct ANIMATION* animation);
// Debug drawing (core debug displays).
void debugDrawJointCone(const xmathMatrix* frame, float minX, float maxX, float minY, float maxY, float length,
                        int32_t segments, uint32_t apex, uint32_t rim1, uint32_t rim2);
