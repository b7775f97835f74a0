#pragma once
// What the render cameras, scene objects, animation playback and worn objects call or read of
// the subsystems above them (rooms and collision, characters, level objects, the game camera and
// the effects: through hooks the game installs) and of render modules not in the tree yet (each
// declared with just the signature used, a recording placeholder in render's pending.cpp).
#include <cstdint>

#include "core/xmath.h"

struct SCENE;
struct SCENE_OBJECT;
struct CAMERA;
struct CAMERA_ANIM_TRACK;
struct LEVEL_OBJECT;
struct PORTAL;

// ---- the frame and the shared state words ----
#include "core/gamestate.h"  // gStartPoint, gWorldTime, gPlayerLevelObject, gDirectorCamActive, gSensesPhase
#include "core/inputxb.h"    // gPadHeld
#include "core/main.h"       // gFrameTime, gFrameCount

// ---- records the subsystems above share with the scene code ----
// A view-space plane set: a count, then up to seven planes a, b, c, d.
struct FRUSTUM_PLANES {
  uint32_t count = 0;
  float planes[7][4] = {};
};
// What a line-of-sight cast reports: the room in which the segment ends.
struct LOS_RAY_RESULT {
  int16_t room = -1;
  // The rest of the cast: the geometry test's code and room and its hit, the nearest object hit
  // along the walk, and the answer (hit, point, normal).
  int16_t geometryCode = 0;
  int16_t geometryRoom = -1;
  xmathVector geometryPoint{0, 0, 0}, geometryNormal{0, 0, 0};
  int16_t objectHit = 0;
  int16_t objectPart = -1;
  struct LEVEL_OBJECT* object = nullptr;
  float objectDistance = 0;
  xmathVector objectPoint{0, 0, 0}, objectNormal{0, 0, 0};
  int32_t hit = 0;
  xmathVector point{0, 0, 0}, normal{0, 0, 0};
};
// The AI-block fields grabs and camera animations write and read, where the character code keeps
// them; all null for a level object without an AI block.
struct AI_GRAB_FIELDS {
  float* heading = nullptr;
  float* secondHeading = nullptr;
  float* horizontalScale = nullptr;
  float* verticalScale = nullptr;
  float* verticalCorrection = nullptr;
  float* verticalCorrectionTime = nullptr;
  float* animScaleY = nullptr;
  explicit operator bool() const {
    return heading && secondHeading && horizontalScale && verticalScale && verticalCorrection && verticalCorrectionTime &&
           animScaleY;
  }
};
// A fractal noise channel of the effects code.
struct NOISE_CHANNEL {
  float phase = 0;
  uint32_t octaves = 0;
  float frequency = 0;
  float scale = 0;
};

// The calls into rooms and collision, characters, level objects, the game camera and the effects,
// which the game installs at start-up. Until a hook is installed its call does the plain thing
// named beside it.
struct SCENE_GAME_HOOKS {
  // Rooms and collision.
  void (*portalBuildFrustumPlanes)(float fieldOfView, float aspect, float farDistance, FRUSTUM_PLANES* out,
                                   int32_t withNear);  // none: the set stays empty
  int32_t (*losRayCast)(int32_t room, const xmathVector* start, const xmathVector* end, uint32_t word,
                        uint32_t mask, LOS_RAY_RESULT* out, int32_t flags);  // none: nothing is hit
  void (*collisionFreeLevelObject)(LEVEL_OBJECT* levelObject);
  void (*collisionUpdateObjectRoom)(LEVEL_OBJECT* levelObject, const xmathVector* position);
  int32_t (*collisionGetPushOut)(LEVEL_OBJECT* levelObject, const xmathVector* start, const xmathVector* target,
                                 int32_t room, xmathVector* push, int32_t objects, float height);  // none: 0
  void (*levelObjectClearCollisionClearance)(LEVEL_OBJECT* levelObject);
  // Characters: the level object's AI block (none: no AI block).
  AI_GRAB_FIELDS (*levelObjectAiBlock)(LEVEL_OBJECT* levelObject);
  // Level objects: the scene-object slot, the first flag word (0x800000 frozen), the class byte
  // (0 for a character) and the room.
  SCENE_OBJECT** (*levelObjectSceneObject)(LEVEL_OBJECT* levelObject);  // none: null
  uint32_t (*levelObjectFlags)(LEVEL_OBJECT* levelObject);               // none: 0
  void (*levelObjectAddFlags)(LEVEL_OBJECT* levelObject, uint32_t flags);
  void (*levelObjectClearFlags)(LEVEL_OBJECT* levelObject, uint32_t flags);
  uint8_t (*levelObjectClass)(LEVEL_OBJECT* levelObject);  // none: not a character
  void (*levelObjectSetRoom)(LEVEL_OBJECT* levelObject, int32_t room);
  // The game camera takes the view back when a camera animation ends.
  void (*gameCamCameraAnimationEnded)(CAMERA* camera, CAMERA_ANIM_TRACK* track);
  // Effects: noise channels (none: the channel is set up with phase 0 and scale 1, and samples
  // 0), and the breakable glass of an object's model.
  void (*noise_channel_init)(NOISE_CHANNEL* channel, uint32_t octaves, float frequency);
  float (*noise_channel_sample)(NOISE_CHANNEL* channel);
  void (*glassCreateObjectPanes)(SCENE_OBJECT* object);
  void (*glassFreeObjectPanes)(SCENE_OBJECT* object);
  // The object's model came back at another address: its panes' definitions follow it.
  void (*glassReloadModel)(SCENE_OBJECT* object, intptr_t byteDistance);
  // The game flow: the game's own scene, null outside a level (none: null).
  SCENE* (*gameScene)();
};
void sceneSetGameHooks(const SCENE_GAME_HOOKS& hooks);
const SCENE_GAME_HOOKS& sceneGameHooks();

// The scene code's calls through the hooks.
namespace scenehooks {
void portalBuildFrustumPlanes(float fieldOfView, float aspect, float farDistance, FRUSTUM_PLANES* out,
                              int32_t withNear);
int32_t losRayCast(int32_t room, const xmathVector* start, const xmathVector* end, uint32_t word, uint32_t mask,
                   LOS_RAY_RESULT* out, int32_t flags);
void collisionFreeLevelObject(LEVEL_OBJECT* levelObject);
void collisionUpdateObjectRoom(LEVEL_OBJECT* levelObject, const xmathVector* position);
int32_t collisionGetPushOut(LEVEL_OBJECT* levelObject, const xmathVector* start, const xmathVector* target,
                            int32_t room, xmathVector* push, int32_t objects, float height);
void levelObjectClearCollisionClearance(LEVEL_OBJECT* levelObject);
AI_GRAB_FIELDS levelObjectAiBlock(LEVEL_OBJECT* levelObject);
SCENE_OBJECT** levelObjectSceneObject(LEVEL_OBJECT* levelObject);
uint32_t levelObjectFlags(LEVEL_OBJECT* levelObject);
void levelObjectAddFlags(LEVEL_OBJECT* levelObject, uint32_t flags);
void levelObjectClearFlags(LEVEL_OBJECT* levelObject, uint32_t flags);
uint8_t levelObjectClass(LEVEL_OBJECT* levelObject);
void levelObjectSetRoom(LEVEL_OBJECT* levelObject, int32_t room);
void gameCamCameraAnimationEnded(CAMERA* camera, CAMERA_ANIM_TRACK* track);
void noise_channel_init(NOISE_CHANNEL* channel, uint32_t octaves, float frequency);
float noise_channel_sample(NOISE_CHANNEL* channel);
void glassCreateObjectPanes(SCENE_OBJECT* object);
void glassFreeObjectPanes(SCENE_OBJECT* object);
void glassReloadModel(SCENE_OBJECT* object, intptr_t byteDistance);
SCENE* gameScene();
}  // namespace scenehooks

// ---- render modules not in the tree yet ----
// The visible cameras of this frame (the world's camera pass) and the screen's height in lines
// (the camera set-up).
extern CAMERA* gVisibleCameras[8];
extern int32_t gVisibleCameraCount;
extern int32_t gScreenHeight;
// The lights and shadows of a room (scene lights, object shadows).
void lightDestroyRoomLights(int32_t room);
void shadowDestroyRoomShadows(int32_t room);
