#pragma once
// Security cameras: characters placed by the mission that sweep their heads to and fro and,
// when a bone of the hero comes into their view cone within their range, report "Security
// Camera Seen Player", sound the klaxon, raise the alarm to red and send their guards to look.
#include <cstdint>

#include "core/xmath.h"

struct LEVEL_GROUP;
struct LEVEL_OBJECT;
struct NAVI_TRIANGLE;
struct SNDSCRIPT_INSTRUCTION;

// Camera bits of the camera character's charFlags.
constexpr uint32_t SECCAM_NEAR_VIEW = 1u << 0;   // its room lies near the view (the dormancy pass)
constexpr uint32_t SECCAM_SWITCHED_OFF = 1u << 1;
constexpr uint32_t SECCAM_IN_VIEW_LIST = 1u << 2;  // shown by the security view
constexpr uint32_t SECCAM_BLIND = 1u << 3;         // sweeps but never detects
constexpr int32_t TRIGGER_SECURITY_CAMERA_SEEN_PLAYER = 5;
constexpr uint16_t SECCAM_COOLDOWN_FRAMES = 180;

// The moving state of one camera, kept beside its 48-byte record with the triangle found under
// its investigation point.
struct SECURITY_CAMERA_STATE {
  float sweepSpeed = 0;  // radians per second, signed
  float sweepAngle = 0;  // radians from the rest direction
  float halfSweep = 0;   // radians
  float pause = 0;       // seconds rested at an end, 0 while moving
  float halfFov = 0;     // a fraction of a full turn
  uint16_t cooldown = 0; // frames before the camera may report again
  NAVI_TRIANGLE* investigateTriangle = nullptr;
  bool setUp = false;
};

extern SNDSCRIPT_INSTRUCTION* gKlaxxon_02SFX;  // the klaxon (our own content; null plays nothing)

void aiObjectInitSecurityCameras(LEVEL_GROUP* group);
void aiObjectUpdateSecurityCameras();
void aiObjectDrawSecurityCameras();
int32_t aiObjectIsHeroInViewCone(const xmathMatrix* matrix, float halfYaw, float halfPitch, float range);
int32_t aiObjectInHeroSensesRange(LEVEL_OBJECT* object);
// The record (by address) whose mission object is the reference's, or null.
void* aiObjectFindSecurityCamera(LEVEL_OBJECT* reference);
// The state of camera record i of the mission (null outside the table).
SECURITY_CAMERA_STATE* securityCameraState(int32_t index);
// The security view's devices (at most 20; a 21st is refused with "Too many security cameras"
// and left out): emptied by the level's start, added by script, removed when destroyed.
void securityReset();
void securityAdd(LEVEL_OBJECT* object);
void securityRemove(LEVEL_OBJECT* object);
void securityFree();
int32_t securityViewCount();
// The view's shown device (an index into its list, -1 when empty), its camera and its task.
int32_t securityShownIndex();
struct CAMERA;
struct SCENE_OBJECT;
CAMERA* securityViewCamera();
const SCENE_OBJECT* securityViewTask();
// Forgets the moving state of every camera (a new mission).
void securityCamerasForget();
