#pragma once
// Scene objects: one drawable thing in a scene, with its placement, its model and skeleton, the
// bone matrices of its current pose and its handler. Every double-buffered matrix exists twice:
// gMatrixBuffer names the finished copy (drawn and read this frame), gPrevMatrixBuffer the copy
// this frame builds. Code that moves an object writes both placement copies and sets both
// pose-dirty flags. Objects are destroyed in two stages: objectDestroy marks one dying, the
// world's reap marks it dead and the reap after frees it, so no render list recorded before the
// destruction ever sees freed memory.
//
// Animations play on objects as instances in layers: keyframed ones play an ANIMATION, custom
// ones are driven by a callback that writes per-bone states. Each frame the update advances them
// (fades, ends, loops, lead-outs, events, ground motion) and the pose pass blends them into the
// bone and skin matrices and the bounds. Objects can be worn on other objects' bones and mount
// points, or grabbed; the bone access reads and writes bones for inverse kinematics.
#include <cstddef>
#include <cstdint>

#include "core/xmath.h"

struct MODEL;
struct SCENE;
struct SKIN_OUTPUT;
struct ANIMATION;
struct LEVEL_OBJECT;
struct GLASS_PANE;
struct MOUNT_POINT;

extern uint32_t gMatrixBuffer;      // the finished copy, drawn and read this frame
extern uint32_t gPrevMatrixBuffer;  // the copy this frame builds

struct SCENE_OBJECT;
struct ANIM_INSTANCE;
using SCENE_OBJECT_HANDLER = int32_t (*)(SCENE_OBJECT* object, uint32_t event, uintptr_t argument);

// Object flags.
constexpr uint32_t OBJECT_LIVE = 0x1;
constexpr uint32_t OBJECT_ANIMATE_WHILE_SEEN = 0x2;
constexpr uint32_t OBJECT_ANIMATED = 0x8;
constexpr uint32_t OBJECT_UNLIT = 0x10;
constexpr uint32_t OBJECT_SHADOW = 0x40;
constexpr uint32_t OBJECT_RECEIVES_SHADOWS = 0x80;
constexpr uint32_t OBJECT_COLOURED = 0x100;
constexpr uint32_t OBJECT_UNWORN = 0x200;
constexpr uint32_t OBJECT_FORCED_VISIBLE = 0x400;
constexpr uint32_t OBJECT_DYING = 0x800;
constexpr uint32_t OBJECT_DEAD = 0x1000;
constexpr uint32_t OBJECT_NEW = 0x2000;
constexpr uint32_t OBJECT_ENVIRONMENT = 0x4000;
constexpr uint32_t OBJECT_POSE_UNSEEN = 0x8000;
constexpr uint32_t OBJECT_MOVED = 0x10000;
constexpr uint32_t OBJECT_MOVED_LAST = 0x20000;
constexpr uint32_t OBJECT_RELIGHT = 0x40000;
constexpr uint32_t OBJECT_POSITION_SET = 0x1000000;
constexpr uint32_t OBJECT_MODEL_UNLOADED = 0x2000000;
constexpr uint32_t OBJECT_BOUNDS_VALID = 0x10000000;
constexpr uint32_t OBJECT_OVERLAY = 0x20000000;
// Per-bone state word: the bone is shown.
constexpr uint32_t BONE_VISIBLE = 0x20000000;
// Scene flag: its objects changed.
constexpr uint32_t SCENE_OBJECTS_CHANGED = 0x20;

// Object handler events.
enum : uint32_t { OBJECT_EVENT_CREATE = 0, OBJECT_EVENT_FRAME = 1, OBJECT_EVENT_DESTROY = 2 };

// A bone's pose: rotation, scale and translation from its parent (48 bytes, as in model bodies).
struct BONE_POSE {
  xmathQuaternion rotation{0, 0, 0, 1};
  xmathVector scale{1, 1, 1};
  float unused0 = 0;
  xmathVector translation{0, 0, 0};
  float unused1 = 0;
};
static_assert(sizeof(BONE_POSE) == 48, "a bone pose is 48 bytes, as the model body lays it out");

struct SCENE_OBJECT {
  xmathMatrix placement[2];           // object to world, one per copy
  xmathMatrix* boneMatrices[2] = {};  // per copy, one world matrix per bone
  xmathMatrix* skinMatrices[2] = {};  // per copy, one per bone (skinned models only)
  float colour[3] = {128, 128, 128};
  uint32_t flags = 0;
  MODEL* model = nullptr;
  uint8_t seenByCameras = 0;
  uint8_t textureModifierCount = 0;
  int16_t room = -1;
  SCENE_OBJECT* wearer = nullptr;
  uint8_t wearBone = 0;
  uint8_t wearKind = 0;
  uint8_t secondWearBone = 0;
  SKIN_OUTPUT* skinOutput = nullptr;        // the model's, when it has more than one bone
  SKIN_OUTPUT* secondSkinOutput = nullptr;  // the second model's likewise
  ANIM_INSTANCE* animations = nullptr;
  BONE_POSE* basePose = nullptr;
  uint32_t frameStamp = 0;
  float* bounds = nullptr;      // minimum x, y, z, one float, maximum x, y, z, one float
  float* ground = nullptr;      // this frame's ground motion x, y, z (world axes) and turn
  uint32_t* boneWords = nullptr;  // per-bone event and state words (BONE_VISIBLE among them)
  uint32_t eventWord = 0;
  uint32_t eventsSet = 0;
  uint32_t eventsCleared = 0;
  void* textureModifiers = nullptr;
  uint32_t userData = 0;
  SCENE_OBJECT_HANDLER handler = nullptr;
  LEVEL_OBJECT* levelObject = nullptr;
  SCENE_OBJECT* next = nullptr;
  SCENE_OBJECT* prev = nullptr;
  SCENE* scene = nullptr;
  int16_t lightDirections[12] = {32767, 0, 0, -32767, 0, 0, 0, 32767, 0, 0, 0, 32767};
  uint8_t lightColours[12] = {};
  uint8_t ambient[3] = {};
  uint8_t alpha = 0;
  GLASS_PANE* glass = nullptr;
  MODEL* secondModel = nullptr;
  uint8_t poseDirty[2] = {1, 1};

  SCENE_OBJECT() {
    for (xmathMatrix& m : placement) xmathIdentityMatrix(&m);
  }
};

// The player's scene object (set by the level code); searches of the registry leave its model
// unmarked.
extern SCENE_OBJECT* gPlayerSceneObject;
extern xmathVector gPlayerPosition;

// The bytes of blocks an object of this model gets after its record.
uint32_t objectBlockBytes(const MODEL* model);
// Lays the object's model's blocks out from blocks, which must hold exactly bytes of them.
void objectLayoutBlocks(SCENE_OBJECT* object, uint8_t* blocks, size_t bytes);
SCENE_OBJECT* objectCreate(SCENE* scene, MODEL* model, SCENE_OBJECT_HANDLER handler);
SCENE_OBJECT* objectDestroy(SCENE_OBJECT* object);
SCENE_OBJECT* objectFree(SCENE_OBJECT* object);
// The reap's step for one object: dying becomes dead, dead is freed (returns the next object),
// and the moved flags age. The world's reap runs it over every scene.
SCENE_OBJECT* objectReap(SCENE_OBJECT* object);
void objectSetPosition(SCENE_OBJECT* object, const xmathVector* position);
void objectGetPosition(const SCENE_OBJECT* object, xmathVector* out, int32_t previous, int32_t alternative);
void objectGetBonePosition(const SCENE_OBJECT* object, xmathVector* out, uint32_t boneId, int32_t previous,
                           int32_t alternative);
void objectSetPlacement(SCENE_OBJECT* object, const xmathVector* position, const xmathVector* angles);
void objectSetModel2(SCENE_OBJECT* object, MODEL* model);
void objectUnloadModel(SCENE_OBJECT* object);
void objectReloadModel(SCENE_OBJECT* object, intptr_t byteDistance);
void objectCreateTextureMods(SCENE_OBJECT* object, uint32_t count);
void objectFadeReset(SCENE_OBJECT* object);
void objectFadeIn(SCENE_OBJECT* object);
void objectFadeOut(SCENE_OBJECT* object);
void objectHide(SCENE_OBJECT* object);
int32_t objectFadeHandler(SCENE_OBJECT* object, uint32_t event, uintptr_t argument);
void objectPrintMatrix(const xmathMatrix* m);
// The model's fade level and fade flags (shared by all its objects).
float modelFadeLevel(const MODEL* model);

// ---- animation playback ----

// Instance flags.
constexpr uint32_t ANIM_ONCE = 0x1;
constexpr uint32_t ANIM_LOOP = 0x2;
constexpr uint32_t FADE_IN = 0x8;
constexpr uint32_t FADE_OUT = 0x10;
constexpr uint32_t HOLD_POSE = 0x20;
constexpr uint32_t ANIM_MIRRORED = 0x40;
constexpr uint32_t FREEZE_AT_END = 0x80;
constexpr uint32_t LEAD_OUT = 0x100;
constexpr uint32_t ANIM_NO_HORIZONTAL = 0x200;
constexpr uint32_t ANIM_REVERSE_HORIZONTAL = 0x400;
constexpr uint32_t ANIM_NO_VERTICAL = 0x800;
constexpr uint32_t ANIM_NO_TIME = 0x2000;
constexpr uint32_t ANIM_NO_CAMERA = 0x4000;
constexpr uint32_t FADING_IN = 0x8000;
constexpr uint32_t FADING_OUT = 0x10000;
constexpr uint32_t LEADING_OUT = 0x20000;
constexpr uint32_t ANIM_ENDED = 0x40000;
constexpr uint32_t ANIM_START_OFFSET = 0x80000;
constexpr uint32_t ANIM_JUST_STARTED = 0x100000;
constexpr uint32_t ANIM_STOPPED = 0x200000;
constexpr uint32_t ANIM_PAUSED = 0x400000;
constexpr uint32_t ANIM_EVENT_LOOPED = 0x1000000;
constexpr uint32_t ANIM_AIRBORNE_BITS = 0xF08000;
constexpr int32_t ANIM_MAX_BONES = 128;  // the pose accumulator's room

struct CUSTOM_BONE_STATE {
  xmathQuaternion rotation{0, 0, 0, 1};
  xmathVector position{0, 0, 0};
  uint32_t flags = 0;  // 0x1 rotation given, 0x2 scale given, 0x4 position given
  xmathVector scale{1, 1, 1};
  int16_t parent = -1;
};
using ANIM_CUSTOM_CALLBACK = void (*)(SCENE_OBJECT* object, ANIM_INSTANCE* instance, uint32_t event, float argument);
struct ANIM_CUSTOM {
  ANIM_CUSTOM_CALLBACK callback = nullptr;
  CUSTOM_BONE_STATE* bones = nullptr;
  uint16_t boneCount = 0;
  uint32_t userData = 0;
};
// One bone track's place: the track record, its keys and the key the cursor stands on.
struct ANIM_KEY_CURSOR {
  const uint8_t* track = nullptr;
  const uint8_t* keys = nullptr;
  uint32_t key = 0;
};

struct ANIM_INSTANCE {
  uint32_t flags = 0;
  uint16_t kind = 0;  // 0 keyframed, 1 custom
  uint16_t layer = 0;
  uint32_t id = 0;
  ANIMATION* animation = nullptr;  // keyframed
  ANIM_CUSTOM* custom = nullptr;   // custom
  float speed = 1;
  float time = 0;
  float fadeInTime = 0.2f;
  float fadeOutTime = 0.2f;
  float leadOutTime = 0.2f;
  float weight = 1;
  float spareWeight = 1;
  float fadeInElapsed = 0;
  float fadeOutElapsed = 0;
  float spare = 0;
  float effectiveWeight = 1;
  ANIM_KEY_CURSOR* cursors = nullptr;
  uint32_t groundCursor = 0;
  uint32_t events = 0;
  uint32_t eventsSet = 0;
  uint32_t eventsCleared = 0;
  ANIM_INSTANCE* next = nullptr;
  ANIM_INSTANCE* prev = nullptr;
};

extern float gAnimDefaultSpeed;   // "Default Speed"
extern int32_t gAnimCurves;       // "Animation Curves"
extern int32_t gAnimOptimisation;  // "Animation Optimisation"
// The last animation with a root path started on the player's object and the placement it
// started from (finished copy): the debug displays draw that path.
extern ANIMATION* gAnimPathAnimation;
extern xmathMatrix gAnimPathOrigin;
// The layers the next keyframed and custom starts take (reset after each start).
extern uint16_t gAnimNextLayer;
extern uint16_t gAnimNextCustomLayer;

uint32_t objectStartAnimation(SCENE_OBJECT* object, uint32_t animationId, uint32_t flags);
uint32_t objectStartAnimationOnLayer(SCENE_OBJECT* object, uint32_t animationId, uint32_t flags, uint16_t layer);
uint32_t objectStartCustomAnimation(SCENE_OBJECT* object, ANIM_CUSTOM_CALLBACK callback, uint32_t userData,
                                    uint32_t flags);
uint32_t objectStartCustomAnimationOnLayer(SCENE_OBJECT* object, ANIM_CUSTOM_CALLBACK callback, uint32_t userData,
                                           uint32_t flags, uint16_t layer);
uint32_t objectStopAnimation(SCENE_OBJECT* object, uint32_t id, uint32_t stopFlags);
void objectStopAllAnimations(SCENE_OBJECT* object, uint32_t stopFlags);
void objectStopAllCustomAnimations(SCENE_OBJECT* object, uint32_t stopFlags);
void objectRemoveAnimInstance(SCENE_OBJECT* object, uint32_t id);
void objectSetAnimationSpeed(SCENE_OBJECT* object, uint32_t id, float speed);
void objectSetAnimationFadeTimes(SCENE_OBJECT* object, uint32_t id, float fadeIn, float fadeOut, float leadOut);
void objectSetAnimationFadeInTime(SCENE_OBJECT* object, uint32_t id, float t);
void objectSetAnimationFadeOutTime(SCENE_OBJECT* object, uint32_t id, float t);
void objectSetAnimationLeadOutTime(SCENE_OBJECT* object, uint32_t id, float t);
void objectSetAnimationTime(SCENE_OBJECT* object, uint32_t id, float seconds);
void objectSetAnimationProgress(SCENE_OBJECT* object, uint32_t id, float fraction);
void objectPauseAnimation(SCENE_OBJECT* object, uint32_t id);
void objectResumeAnimation(SCENE_OBJECT* object, uint32_t id);
void objectPauseAllAnimations(SCENE_OBJECT* object);
void objectResumeAllAnimations(SCENE_OBJECT* object);
void objectSetAnimationOnce(SCENE_OBJECT* object, uint32_t id);
uint32_t objectSyncAnimation(SCENE_OBJECT* object, uint32_t sourceId, uint32_t targetId);
ANIMATION* objectFindAnimation(const SCENE_OBJECT* object, uint32_t animationId);
ANIM_INSTANCE* objectFindAnimationInstance(const SCENE_OBJECT* object, uint32_t id);
ANIM_INSTANCE* objectFindPlayingAnimationById(const SCENE_OBJECT* object, uint32_t animationId);
int32_t objectIsAnimationPlaying(const SCENE_OBJECT* object, uint32_t id);
uint32_t objectGetAnimationFlags(const SCENE_OBJECT* object, uint32_t id);
float objectGetAnimationWeight(const SCENE_OBJECT* object, uint32_t id);
uint32_t objectGetAnimationEvents(const SCENE_OBJECT* object, uint32_t id);
uint32_t objectGetAnimationEventsSet(const SCENE_OBJECT* object, uint32_t id);
float objectGetAnimationProgress(const SCENE_OBJECT* object, uint32_t id);
float objectGetAnimationTimeRemaining(const SCENE_OBJECT* object, uint32_t id);
void objectPrintAnimation(const SCENE_OBJECT* object, const ANIM_INSTANCE* instance, int32_t line);
void objectUpdateAnimations(SCENE_OBJECT* object, float frameTime);
// The world's per-frame step of one object: its animations (or a cleared ground block), then the
// frame event to its handler; a refusal destroys the object.
void objectFrameUpdate(SCENE_OBJECT* object, float frameTime);
void objectCalculateBoneMatrices(SCENE_OBJECT* object);
// The fade curves, t clamped to [0, 1].
float animFadeInCurve(float t);
float animFadeOutCurve(float t);

// ---- worn objects, grabs and bone access ----
enum : uint8_t { WEAR_ON_BONE = 0, WEAR_GRABBED = 1, WEAR_ON_MOUNT_INDEX = 3 };
void objectWearOnBone(SCENE_OBJECT* wearer, uint32_t bone, SCENE_OBJECT* worn);
void objectWearOnMountPoint(SCENE_OBJECT* wearer, const char* name, SCENE_OBJECT* worn);
void objectWearOnMountPointIndex(SCENE_OBJECT* wearer, const char* name, SCENE_OBJECT* worn);
void objectUnwear(SCENE_OBJECT* worn);
// The mount point's offset in the model body, or fails.
int32_t objectFindMountPoint(const SCENE_OBJECT* object, const char* name);
// The root matrix a worn object is posed from (building copy).
void objectWornRootMatrix(SCENE_OBJECT* object, xmathMatrix* out);
void objectGrabObject(SCENE_OBJECT* grabber, uint32_t grabberBone, int32_t grabberAnimation, SCENE_OBJECT* grabbed,
                      uint32_t grabbedBone, int32_t grabbedAnimation, int32_t method);
void objectGetGrabMatrix(SCENE_OBJECT* a, uint32_t boneA, int32_t animA, SCENE_OBJECT* b, uint32_t boneB,
                         int32_t animB, xmathMatrix* out);
struct GRAB_MOTION_SCALE {
  float horizontal = 1, vertical = 1, verticalOffset = 0, turnA = 0, turnB = 0, distanceDifference = 0;
};
void objectGetGrabMotionScale(SCENE_OBJECT* a, int32_t animA, SCENE_OBJECT* b, const xmathMatrix* m, int32_t method,
                              GRAB_MOTION_SCALE* out);
void objectAddAIVerticalCorrection(SCENE_OBJECT* object, float value, float time);
void objectGetBoneToBoneVector(const SCENE_OBJECT* from, const SCENE_OBJECT* to, uint32_t toBone, uint32_t fromBone,
                               xmathVector* out);
void objectSetIKBoneOrientationRelative(SCENE_OBJECT* object, ANIM_INSTANCE* custom, int32_t bone,
                                        const xmathQuaternion* q);
void objectSetIKBoneOrientationAbsolute(SCENE_OBJECT* object, ANIM_INSTANCE* custom, int32_t bone,
                                        const xmathQuaternion* q);
void objectSetIKBonePos(SCENE_OBJECT* object, ANIM_INSTANCE* custom, int32_t bone, const xmathVector* position);
void objectGetIKBoneOrientationRelative(const SCENE_OBJECT* object, const ANIM_INSTANCE* custom, int32_t bone,
                                        xmathQuaternion* out);
void objectGetIKBoneOrientationAbsolute(const SCENE_OBJECT* object, const void* any, int32_t bone,
                                        xmathQuaternion* out);
void objectGetIKBoneLocalMat(const SCENE_OBJECT* object, const void* any, int32_t bone, xmathMatrix* out);
const xmathVector* objectGetIKBonePos(const SCENE_OBJECT* object, const void* any, int32_t bone);
void objectGetIKBoneVec(const SCENE_OBJECT* object, int32_t bone, xmathVector* out);

// ---- animation queries and root motion ----
using ANIM_CRITERIA = int32_t (*)(uint32_t eventWord);
int32_t animCriteriaBit5(uint32_t w);
int32_t animCriteriaBit14(uint32_t w);
int32_t animCriteriaNotBit14(uint32_t w);
int32_t animCriteriaAirborne(uint32_t w);
int32_t animCriteriaOnFloor(uint32_t w);
extern const ANIM_CRITERIA gAnimAirborneCriteria[2];  // on floor, airborne

float objectGetAnimGroundDisplacement(const ANIMATION* animation, float from, float to, xmathVector* out);
float objectGetAnimGroundMotion(const ANIMATION* animation, float from, float to, int32_t reversed, xmathVector* out);
float objectGetAnimInstanceGroundDelta(const ANIMATION* animation, ANIM_INSTANCE* instance, float previous,
                                       xmathVector* out);
float objectGetAnimationVelocity(const SCENE_OBJECT* object, xmathVector* out);
float objectGetAnimationHeading(const SCENE_OBJECT* object);
float objectGetAnimationLocalVelocity(const ANIMATION* animation, float time, xmathVector* out);
void objectGetPositionAtTimeInAnimation(const ANIMATION* animation, float time, xmathVector* out);
float objectGetAnimationTotalMotion(const SCENE_OBJECT* object, uint32_t animationId, xmathVector* out);
float objectFindAnimKeyTime(const SCENE_OBJECT* object, const ANIMATION* animation, float time, ANIM_CRITERIA criteria);
float objectFindAnimKeyTimeBackward(const SCENE_OBJECT* object, const ANIMATION* animation, float time,
                                    ANIM_CRITERIA criteria);
int32_t objectIsAnimationAirborneAt(const SCENE_OBJECT* object, uint32_t animationId, float time);
int32_t objectGetAirborneBoundaries(const SCENE_OBJECT* object, uint32_t animationId, int32_t maximum, float* out,
                                    const ANIM_CRITERIA criteria[2]);
int32_t objectIsAnimationAirborne(const SCENE_OBJECT* object);
// A bone track at a time: trackRecord is the 16-byte track, keys its first key.
void animEvaluateTrack(const uint8_t* trackRecord, const uint8_t* keys, int32_t mirrored, float time, float frameTime,
                       xmathMatrix* out);
int32_t objectGetAnimationBoneMatrix(const SCENE_OBJECT* object, uint32_t animationId, int32_t bone, float time,
                                     int32_t mirrored, xmathMatrix* out);
int32_t objectIsAnimation5515Broken(const SCENE_OBJECT* object, const uint8_t** track, const uint8_t** nextTrack);
void animPathCacheReset();
// Whether the object's playing animations stand at an exit point (a key where a move may end).
int32_t objectAnimationAtExitPoint(const SCENE_OBJECT* object);
// The times of an animation's foot events (at most max, ended by -1.0 when fewer) and the side
// of the first; answers their count.
int32_t objectGetAnimFootEventTimes(const ANIMATION* animation, float* times, int32_t max, uint32_t* firstSide);
// The animation handler of a room's render object: two choices of 0 or 1 pick one of its four
// settings.
void objectSetRoomAnimHandler(SCENE_OBJECT* roomObject, int32_t first, int32_t second);
// The paired animations of two objects (a strike and its victim's reaction start together): the
// placement of b that lines animation b up with a's, and how far b stands from it (the yaw of b
// against that placement, the bearing of b from a against a's facing, the signed horizontal
// distance, negative when b stands nearer a, and the height difference).
constexpr float OBJECT_PAIRED_REACH = 0.8f;  // how far ahead of a the partner's animation starts
void objectPairedAnimPlacement(const SCENE_OBJECT* a, uint32_t mount, uint32_t animA, const SCENE_OBJECT* b,
                               uint32_t mountB, uint32_t animB, xmathMatrix* out);
void objectPairedAnimOffset(const SCENE_OBJECT* a, uint32_t animA, const SCENE_OBJECT* b, const xmathMatrix* wanted,
                            uint32_t pose, float* yawA, float* yawB, float* distance, float* height);
