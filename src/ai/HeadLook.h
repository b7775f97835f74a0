#pragma once
// Head-look: one bone of a looker's model (the head, or an alternate bone) turned towards a level
// object or a direction while its body animations go on. The look is a custom animation instance
// whose bone callback sets the bone's orientation each frame from a pitch and a yaw; the
// per-frame pass computes, smooths and limits those angles. The hero also picks placed objects
// to glance at on his own.
#include <cstdint>

struct LEVEL_OBJECT;
struct SCENE_OBJECT;
struct ANIM_INSTANCE;

// The bone ids of the two look bones.
constexpr uint32_t HEAD_LOOK_HEAD_BONE = 0x4000;
constexpr uint32_t HEAD_LOOK_ALTERNATE_BONE = 0x200;

// Modes.
enum : int32_t { HEAD_LOOK_REST = 0, HEAD_LOOK_AT_OBJECT = 2, HEAD_LOOK_DIRECTION = 3 };

// Flag bits.
constexpr uint16_t HEAD_LOOK_RELEASED = 0x80;
constexpr uint16_t HEAD_LOOK_ALTERNATE = 0x100;
constexpr uint16_t HEAD_LOOK_YAW_CUT = 0x200;
constexpr uint16_t HEAD_LOOK_PITCH_CUT = 0x400;
constexpr uint16_t HEAD_LOOK_FULLY_IN = 0x800;
constexpr uint16_t HEAD_LOOK_WRITE_BACK = 0x1000;
constexpr int32_t HEAD_LOOK_STYLE_SHIFT = 14;

// The look limits: yaw 67.5 degrees, pitch 45 degrees; the goal yaw moves at most 12 degrees a pass.
constexpr float HEAD_LOOK_YAW_LIMIT = 1.1780972f;
constexpr float HEAD_LOOK_PITCH_LIMIT = 0.7853982f;
constexpr float HEAD_LOOK_YAW_STEP = 0.20943947f;

// The level object's stateFlags bit that suspends the look (the bone is left to the animations).
constexpr uint32_t HEAD_LOOK_SUSPENDED = 0x40000000;

// One per level object that has ever looked (its headLook block, malloc'd, freed with it).
struct HEAD_LOOK {
  uint32_t animId;  // the look's instance on the looker's scene object; 0 none
  float pitch, yaw;  // applied angles
  float duration;    // seconds left; -1 without end
  int32_t mode;
  float goalPitch, goalYaw;
  LEVEL_OBJECT* target;
  int32_t targetSerial;
  uint16_t flags;      // HEAD_LOOK_* bits, the style in bits 14-15
  int16_t targetBone;  // the target's head bone, 0 when it has none
  int32_t lookBone;    // the looker's look bone (a full index: models may have more than 64 bones)
  float smoothPitch, smoothYaw;
  float maxTurnSpeed;  // radians per second; -1 no smoothing
  float turnAccel;
  float pitchSpeed, yawSpeed;
  float* yawOut;
  float* pitchOut;
};

inline int32_t headLookStyle(const HEAD_LOOK* r) { return (r->flags >> HEAD_LOOK_STYLE_SHIFT) & 3; }

// Looks at the target's head bone (alternate: the looker's alternate bone turns). A null target,
// or a looker without the bone, does nothing.
void headLookSetTargetObject(LEVEL_OBJECT* looker, LEVEL_OBJECT* target, int32_t alternateBone, float duration,
                             int32_t style);
// Looks in the direction of the two variables (radians); with writeBack the limited angles are
// written back to them every frame.
void headLookSetDirection(LEVEL_OBJECT* looker, float* yaw, float* pitch, int32_t alternateBone, int32_t writeBack,
                          float duration);
// Adds a step to the goal direction (a sweep).
void headLookAddDirection(LEVEL_OBJECT* looker, float yawStep, float pitchStep, int32_t alternateBone, float duration);
void headLookSetTurnSpeed(LEVEL_OBJECT* looker, float maxTurnSpeed, float turnAccel);
void headLookGetTurnLeft(LEVEL_OBJECT* looker, float* pitch, float* yaw);
void headLookRelease(LEVEL_OBJECT* looker);
void headLookSuspend(LEVEL_OBJECT* looker);
bool headLookIsActive(const LEVEL_OBJECT* looker);
LEVEL_OBJECT* headLookGetTargetObject(const LEVEL_OBJECT* looker);
// The record (null when the looker never looked).
inline HEAD_LOOK* headLookRecord(const LEVEL_OBJECT* looker);

// The per-frame pass over the active list (the game's frame update calls it).
void headLookUpdateAll();
// The hero's choice of a placed object to glance at (every 0.5 s, from the level-object update).
void heroChooseLookTarget(LEVEL_OBJECT* hero);
void headLookChooseHeroTarget();
// The game camera says each frame whether it holds its angles in close view; while it does the
// hero picks nothing to glance at (the player is looking about himself).
void headLookSetCameraHold(LEVEL_OBJECT* hero, int32_t held);

// Internals open to the tests of the arithmetic.
void headLookAnglesToPoint(const float from[3], const float to[3], const void* placement, float* pitch, float* yaw);
void headLookClampToLimits(HEAD_LOOK* record, float* yaw, float* pitch);
void headLookBoneController(SCENE_OBJECT* object, ANIM_INSTANCE* instance, uint32_t phase, float argument);

#include "level/levelobj.h"
inline HEAD_LOOK* headLookRecord(const LEVEL_OBJECT* looker) {
  return looker ? static_cast<HEAD_LOOK*>(looker->headLook) : nullptr;
}
