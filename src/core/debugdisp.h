#pragma once
// Debug displays: the performance display and its graphs, axes at bones, mount points, lights
// and shadow projectors, the dump of the light nearest the player, the last camera and animation
// paths, the free debug camera and the swing-limit cone of a joint. What they read of the
// scene, the lights and the collision lives above core and comes through hooks the renderer
// and the game install; what they draw goes through the inspector's drawing hooks.
#include <cstdint>

#include "core/xmath.h"

struct CAMERA;
struct ANIMATION;
struct INSPECTOR_MENU;

// A light as the displays read it.
enum : uint32_t { DEBUG_LIGHT_NO_DYNAMIC = 0x0100, DEBUG_LIGHT_DYNAMIC_ONLY = 0x0200 };
struct DEBUG_LIGHT {
  xmathVector position;
  int32_t type;       // 0 point, 1 spot, anything else invalid
  int32_t decayRate;  // 0 none, 1 linear, 2 quadratic, 3 cubic
  float intensity;
  xmathVector colour;
  float coneHalfAngle;
  float dropoff;
  uint32_t flags;  // DEBUG_LIGHT_NO_DYNAMIC, DEBUG_LIGHT_DYNAMIC_ONLY
};

// What the displays read of the world; each hook may be left out, and the display that needs
// it then draws nothing.
struct DEBUG_SCENE_HOOKS {
  int32_t (*visibleCameraCount)();
  CAMERA* (*visibleCamera)(int32_t index);
  // The frames to draw axes with for a camera's scene: kind 0 every bone of every object with a
  // model, 1 the IK axes of skinned objects, 2 the mount points of the objects the camera sees.
  // Writes at most max matrices (rotation and position) and returns how many.
  int32_t (*sceneAxes)(CAMERA* camera, int32_t kind, xmathMatrix* out, int32_t max);
  // The lights of a camera's scene (the player's room for the game scene).
  int32_t (*cameraLights)(CAMERA* camera, DEBUG_LIGHT* out, int32_t max);
  // The camera's effective shadow projector's view matrix; false when it has none.
  bool (*cameraShadowView)(CAMERA* camera, xmathMatrix* view);
  // The lights of the player's room and the player's position; false without a player.
  bool (*playerRoomLights)(DEBUG_LIGHT* out, int32_t max, int32_t* count, xmathVector* player);
  // The camera track last tested by the camera chooser: its check points (in the origin's
  // frame), the origin and whether the path is clear; false when none was tested.
  bool (*lastCameraPath)(xmathVector* points, int32_t max, int32_t* count, xmathMatrix* origin, bool* clear);
  // The root path of an animation as 4 floats a point (x, y, z, time, as animation data holds
  // them) and its flags; false when it has none.
  bool (*animationRootPath)(const ANIMATION* animation, uint32_t* flags, const float** points, int32_t* count);
  // Sweeps an ellipsoid of the radius from start by the movement through the rooms from room;
  // writes the end, the room and, when it slid, the slide's remaining movement.
  void (*sweepEllipsoid)(const xmathVector* start, const xmathVector* move, float radius, int32_t* room,
                         xmathVector* end, bool* slid, xmathVector* remaining);
  // The Gouraud 3D quad primitive (false when the platform has none).
  bool (*gouraudQuad3D)(const xmathVector* corners, const uint32_t* colours);
};
void debugSetSceneHooks(const DEBUG_SCENE_HOOKS& hooks);
const DEBUG_SCENE_HOOKS& debugSceneHooks();

// Graph state of gProfileSlots.
extern int32_t gProfileHistory[41][128];
extern int32_t gProfileHistoryCursor;
extern int32_t gProfileBarValues[41];

void profileGraphsInit(INSPECTOR_MENU* menu);
void profileDrawDisplay();
void debugDrawAxes(const xmathVector* position, const xmathMatrix* matrix);
void debugDrawSceneSkeletons(CAMERA* camera, int32_t mode);
void debugDrawSceneIKAxes(CAMERA* camera, int32_t mode);
void debugDrawSceneMountPoints(CAMERA* camera, int32_t mode);
void debugShowNearestLight();
void debugDrawLastCameraPath();
void debugDrawLastAnimationPath();
// The animation code records the path animation last started on the player.
void debugRecordAnimPath(const xmathMatrix* placement, const ANIMATION* animation);
void debugFreeCameraUpdate(const xmathMatrix* source, xmathMatrix* out, float* rates, float radius, int32_t move,
                           int32_t invert, int32_t noTurn, int32_t* room);
void debugDrawJointCone(const xmathMatrix* frame, float minX, float maxX, float minY, float maxY, float length,
                        uint32_t apex, uint32_t rim1, uint32_t rim2, int32_t segments);
void debugLerpColour(const uint8_t* a, const uint8_t* b, uint8_t* out, int32_t bytes, float t);

// Entry points that do nothing on this platform.
void debugShowControlstateProfile();
void debugDrawPoint(const xmathVector* position, uint32_t colour);
void debugDrawCollisionVolumes();
