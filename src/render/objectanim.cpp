// Animation playback on scene objects: starting and stopping keyframed and custom instances,
// the per-frame update (fades, ends, loops, lead-outs, events, ground motion) and the pose pass
// that blends every instance into the bone and skin matrices and the bounds.
#include <cmath>
#include <cstring>

#include "core/debugdisp.h"
#include "host/le.h"
#include "core/platform/vyx/plat.h"
#include "render/camera.h"
#include "render/model.h"
#include "render/object.h"
#include "render/objectkeys.h"
#include "render/sceneneeds.h"
#include "render/world.h"

// Keeps a doubly linked list of animation instances on each object, sorted by layer, and turns it
// into matrices. Starting allocates and inserts an instance, the per-frame update moves its clock
// and sets its effective weight, and the pose pass blends the list from low to high layer over the
// object's base pose. Stopping normally just marks an instance; the next update frees it, so
// pointers held during the current pass stay good. Code that changes a pose sets poseDirty for
// both matrix buffers, because a pose pass clears it just for the buffer it filled.
float gAnimDefaultSpeed = 1.0f;
int32_t gAnimCurves = 1;
int32_t gAnimOptimisation = 0;
// One-shot layer requests: the next start reads its value and puts the default back, 0 for
// keyframed and 100 for custom, so custom instances blend over keyframed ones unless a layer is
// given.
uint16_t gAnimNextLayer = 0;
uint16_t gAnimNextCustomLayer = 100;
ANIMATION* gAnimPathAnimation = nullptr;
xmathMatrix gAnimPathOrigin{};

namespace {
constexpr uint32_t kLevelObjectFrozen = 0x800000;
uint32_t sNextId = 1;

// Zero is skipped on wrap because the start functions return 0 for failure; after 0xFFFFFFFF the
// next id is 1.
uint32_t takeId() {
  const uint32_t id = sNextId++;
  if (sNextId == 0) sNextId = 1;
  return id;
}

void insertByLayer(SCENE_OBJECT* o, ANIM_INSTANCE* inst) {
  ANIM_INSTANCE* after = nullptr;
  // The <= puts a new instance behind those of equal layer, so the latest start blends last. With
  // layers 0, 0, 100, a new layer 0 lands third, just before the 100.
  for (ANIM_INSTANCE* i = o->animations; i && i->layer <= inst->layer; i = i->next) after = i;
  inst->prev = after;
  if (after) {
    inst->next = after->next;
    if (after->next) after->next->prev = inst;
    after->next = inst;
  } else {
    inst->next = o->animations;
    if (o->animations) o->animations->prev = inst;
    o->animations = inst;
  }
}

// Unlinks first, then releases what the instance owns: its cursors and, for a custom one, the bone
// states. No callback runs here and no pose is held.
void freeInstance(SCENE_OBJECT* o, ANIM_INSTANCE* inst) {
  if (inst->prev) inst->prev->next = inst->next;
  else if (o->animations == inst) o->animations = inst->next;
  if (inst->next) inst->next->prev = inst->prev;
  delete[] inst->cursors;
  if (inst->custom) {
    delete[] inst->custom->bones;
    delete inst->custom;
  }
  delete inst;
}

bool levelObjectFrozen(const SCENE_OBJECT* o) {
  return o->levelObject && (scenehooks::levelObjectFlags(o->levelObject) & kLevelObjectFrozen);
}

// Cursors step forward only, so a clock that may have moved back has to start again from key 0 and
// walk up to the time.
void restartCursors(ANIM_INSTANCE* inst, float time) {
  const float ft = animFrameTime(inst->animation);
  for (uint32_t t = 0; t < animTrackCount(inst->animation); ++t) {
    ANIM_KEY_CURSOR& c = inst->cursors[t];
    c.key = 0;
    animKeys::advance(c, time, ft);
  }
}

// Swaps the left and right pairs of a mirrored instance's bone 0 word.
uint32_t mirrorEventWord(uint32_t w) {
  // Bits 6, 7 and 15 are dropped, and bits 16-23 start cleared for the loop to fill.
  uint32_t r = w & 0xFF007F3Fu;  // bits 0-5, 8-14 and 24-31
  // Each pair trades places: 0x00050000 (bits 16 and 18) becomes 0x000A0000 (bits 17 and 19).
  for (int b = 16; b < 24; b += 2) {
    if (w & (1u << b)) r |= 1u << (b + 1);
    if (w & (1u << (b + 1))) r |= 1u << b;
  }
  return r;
}

// The instance's pose into the accumulator P at its effective weight (or full weight).
void blendKeyframed(const SCENE_OBJECT* o, ANIM_INSTANCE* inst, BONE_POSE* P, float w) {
  const MODEL* m = o->model;
  const ANIMATION* a = inst->animation;
  const uint32_t bones = m->boneCount();
  const float animSize = animSkeletonSize(a);
  // Translations are resized to this model's skeleton: a model of size 1.8 playing an animation
  // made at 1.2 scales them by 1.5. An animation without a size is used as it is.
  const float ratio = animSize != 0 ? modelSkeletonSize(m) / animSize : 1.0f;
  const float ft = animFrameTime(a);
  const bool mirrored = inst->flags & ANIM_MIRRORED;
  for (uint32_t t = 0; t < animTrackCount(a); ++t) {
    ANIM_KEY_CURSOR& c = inst->cursors[t];
    if (!c.track || !c.keys) continue;
    const uint32_t bone = le::u16(c.track);
    // The same animation may name bones this model lacks; skipping them keeps the writes to P
    // inside the model's bones.
    if (bone >= bones) continue;
    // Moves the instance's own cursor, so blending changes the instance, and the time must not
    // have gone back without restartCursors.
    animKeys::advance(c, inst->time, ft);
    animKeys::Sample s;
    animKeys::sample(c, inst->time, ft, ratio, s);
    const uint32_t target = mirrored ? modelMirrorBone(m, bone) : bone;
    if (target >= bones) continue;
    BONE_POSE& p = P[target];
    if (s.hasRotation) {
      xmathQuaternion q = s.rotation;
      // Mirrors across the plane x = 0. Negating x and w gives the same rotation as negating y and
      // z, since q and -q are one rotation; the translation below flips x to match.
      if (mirrored) q.x = -q.x, q.w = -q.w;
      // Interpolates from what the lower layers left towards this track: weight 1 replaces it,
      // weight 0 leaves it. Channels the track lacks keep the value from below.
      xmathSlerpQuaternion(&p.rotation, &q, w, &p.rotation);
    }
    if (s.hasScale) xmathLerpVector(&p.scale, &s.scale, w, &p.scale);
    if (s.hasTranslation) {
      xmathVector v = s.translation;
      if (mirrored) v.x = -v.x;
      xmathLerpVector(&p.translation, &v, w, &p.translation);
    }
  }
}

void blendCustom(const SCENE_OBJECT* o, const ANIM_INSTANCE* inst, BONE_POSE* P, float w) {
  const MODEL* m = o->model;
  // The bone count was stored when the instance started, so the smaller of the two keeps both
  // arrays in range.
  const uint32_t n = inst->custom->boneCount < m->boneCount() ? inst->custom->boneCount : m->boneCount();
  // Bone 0 is left out, so a custom instance can't move the root through its bone states.
  for (uint32_t i = 1; i < n; ++i) {
    const CUSTOM_BONE_STATE& s = inst->custom->bones[i];
    // The flag bits choose channels one by one: 0x1 rotation, 0x2 scale, 0x4 translation. A
    // channel with its bit clear keeps the pose from the layers below.
    if (s.flags & 0x1) {
      const xmathQuaternion f0 = modelBoneFrame(m, i, 0), f3 = modelBoneFrame(m, i, 3);
      xmathQuaternion q;
      // The callback's rotation is not in the pose's own space; it is placed between the model's
      // bone frames 0 and 3 before blending.
      xmathMultiplyQuaternion(&f0, &s.rotation, &q);
      xmathMultiplyQuaternion(&q, &f3, &q);
      xmathSlerpQuaternion(&P[i].rotation, &q, w, &P[i].rotation);
    }
    if (s.flags & 0x2) xmathLerpVector(&P[i].scale, &s.scale, w, &P[i].scale);
    if (s.flags & 0x4) xmathLerpVector(&P[i].translation, &s.position, w, &P[i].translation);
  }
}

void stopInstance(SCENE_OBJECT* o, ANIM_INSTANCE* inst, uint32_t stopFlags);

void startCameraTrack(SCENE_OBJECT* o, ANIMATION* a, uint32_t id, uint32_t flags) {
  // Animations without camera tracks leave a running camera animation alone; one that has tracks
  // but yields no choice stops it below.
  if (!a->cameraTracks || (flags & ANIM_NO_CAMERA)) return;
  CAMERA_TRACK* t = cameraChooseAnimation(o, a);
  if (t) {
    if (flags & ANIM_MIRRORED) plat_debug_printf("**** WARNING **** Flipped animation playing with camera.... not supported!\n");
    // The instance id goes along so that objectSetAnimationSpeed can later reach this camera
    // animation.
    if (gCurrentCamera) cameraStartAnimation(gCurrentCamera, 1.0f, t, int32_t(id), 0, o);
  } else if (gCurrentCamera) {
    cameraStopAnimations(gCurrentCamera);
  }
}
}  // namespace

// Half a sine wave from 0 to 1 with flat ends: 0 gives 0, 0.25 about 0.15, 0.5 gives 0.5 and 1
// gives 1. Input outside 0 to 1 is clamped.
float animFadeInCurve(float t) {
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  return (1 + xmathSinQuick(XMATH_PI * t - XMATH_PI / 2)) / 2;
}

// The complement of animFadeInCurve: 0.25 gives about 0.85, and both curves add up to 1 at equal
// t.
float animFadeOutCurve(float t) {
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  return (1 - xmathSinQuick(XMATH_PI * t - XMATH_PI / 2)) / 2;
}

// The model's own list is searched before the shared one, so its own animation wins when both hold
// the same id.
ANIMATION* objectFindAnimation(const SCENE_OBJECT* o, uint32_t id) {
  if (!o || !o->model) return nullptr;
  for (ANIMATION* a = o->model->anims; a; a = a->next)
    if (a->id() == id) return a;
  if ((o->model->flags & MODEL_FLAG_SHARED_ANIMS) && o->model->share)
    for (ANIMATION* a = o->model->share->head; a; a = a->next)
      if (a->id() == id) return a;
  return nullptr;
}

uint32_t objectStartAnimation(SCENE_OBJECT* o, uint32_t animationId, uint32_t flags) {
  const uint16_t layer = gAnimNextLayer;
  // Reset before any early return, so a failed start can't pass its layer on to the next one.
  gAnimNextLayer = 0;
  if (!o) return 0;
  ASSERT(!(o->flags & OBJECT_MODEL_UNLOADED), "Can't start animation on object - unloaded model");
  if (!o->model) return 0;
  ASSERT(o->model->boneCount() <= uint32_t(ANIM_MAX_BONES), "Model %s has %u bones, more than a pose can hold (%d)",
         o->model->name, o->model->boneCount(), ANIM_MAX_BONES);
  ANIMATION* a = objectFindAnimation(o, animationId);
  if (!a) {
    plat_debug_printf("NON-FATAL ERROR: Animation doesn't exist: %d\nOn character %s\n", int(animationId), o->model->name);
    return 0;
  }
  // For the player, the placement at the start is kept with the animation, as the origin its path
  // is measured from.
  if (o == gPlayerSceneObject && (a->flags & ANIM_FLAG_ROOT_PATH)) {
    gAnimPathOrigin = o->placement[gMatrixBuffer & 1];
    gAnimPathAnimation = a;
    debugRecordAnimPath(&gAnimPathOrigin, a);
  }
  // Callers that name neither mode get the animation's own default; naming both is an error.
  if (!(flags & (ANIM_ONCE | ANIM_LOOP))) flags |= (a->flags & ANIM_FLAG_LOOPS) ? ANIM_LOOP : ANIM_ONCE;
  else ASSERT((flags & (ANIM_ONCE | ANIM_LOOP)) != (ANIM_ONCE | ANIM_LOOP), "Bad animation flags!");
  ANIM_INSTANCE* inst = new ANIM_INSTANCE();
  inst->layer = layer;
  insertByLayer(o, inst);
  if (animGroundCount(a)) {
    float g[5];
    animGroundKey(a, 0, g);
    // A first ground key at time zero may hold an offset that no later delta contains, so the flag
    // makes the update add it once.
    if (g[0] == 0) flags |= ANIM_START_OFFSET;
  }
  inst->kind = 0;
  inst->animation = a;
  // The pose pass skips the instance until an update has cleared ANIM_JUST_STARTED and worked out
  // its weight.
  inst->flags = flags | ANIM_JUST_STARTED;
  inst->id = takeId();
  if (flags & FADE_IN) {
    inst->effectiveWeight = 0;
    inst->flags |= FADING_IN;
  }
  const uint32_t tracks = animTrackCount(a);
  // One cursor is allocated even without tracks; each cursor begins at key 0, and a missing track
  // leaves its keys null, which blending skips.
  inst->cursors = new ANIM_KEY_CURSOR[tracks ? tracks : 1];
  for (uint32_t t = 0; t < tracks; ++t) {
    inst->cursors[t].track = animTrack(a, t);
    inst->cursors[t].keys = inst->cursors[t].track ? animTrackKeys(a, inst->cursors[t].track) : nullptr;
    inst->cursors[t].key = 0;
  }
  o->flags |= OBJECT_ANIMATED;
  o->poseDirty[0] = o->poseDirty[1] = 1;
  startCameraTrack(o, a, inst->id, flags);
  return inst->id;
}

uint32_t objectStartAnimationOnLayer(SCENE_OBJECT* o, uint32_t animationId, uint32_t flags, uint16_t layer) {
  gAnimNextLayer = layer;
  return objectStartAnimation(o, animationId, flags);
}

// Returns the instance id, or 0 without an object or model. The callback's third argument is the
// phase: 0 on start, 1 on each update with the time step, 2 on stop. Such an instance has no
// duration, so it runs until it is stopped.
uint32_t objectStartCustomAnimation(SCENE_OBJECT* o, ANIM_CUSTOM_CALLBACK callback, uint32_t userData,
                                    uint32_t flags) {
  const uint16_t layer = gAnimNextCustomLayer;
  gAnimNextCustomLayer = 100;
  if (!o || !o->model) return 0;
  const uint32_t bones = o->model->boneCount();
  ASSERT(bones <= uint32_t(ANIM_MAX_BONES), "Model %s has %u bones, more than a pose can hold (%d)", o->model->name,
         bones, ANIM_MAX_BONES);
  ANIM_INSTANCE* inst = new ANIM_INSTANCE();
  inst->layer = layer;
  insertByLayer(o, inst);
  inst->kind = 1;
  inst->custom = new ANIM_CUSTOM();
  inst->custom->callback = callback;
  inst->custom->userData = userData;
  inst->custom->boneCount = uint16_t(bones);
  inst->custom->bones = new CUSTOM_BONE_STATE[bones ? bones : 1];
  for (uint32_t i = 0; i < bones; ++i) inst->custom->bones[i].parent = int16_t(modelParent(o->model, i));
  inst->flags = flags;
  inst->id = takeId();
  if (flags & FADE_IN) {
    inst->effectiveWeight = 0;
    inst->flags |= FADING_IN;
  }
  o->flags |= OBJECT_ANIMATED;
  o->poseDirty[0] = o->poseDirty[1] = 1;
  // Called last, when the instance is linked and has its id and bone parents, but before the
  // caller knows the id.
  if (callback) callback(o, inst, 0, 0);
  return inst->id;
}

uint32_t objectStartCustomAnimationOnLayer(SCENE_OBJECT* o, ANIM_CUSTOM_CALLBACK callback, uint32_t userData,
                                           uint32_t flags, uint16_t layer) {
  gAnimNextCustomLayer = layer;
  return objectStartCustomAnimation(o, callback, userData, flags);
}

ANIM_INSTANCE* objectFindAnimationInstance(const SCENE_OBJECT* o, uint32_t id) {
  if (!o) return nullptr;
  for (ANIM_INSTANCE* i = o->animations; i; i = i->next)
    if (i->id == id) return i;
  return nullptr;
}

namespace {
// Ends an instance without freeing it. HOLD_POSE counts whether given at the start or at the stop,
// and writes into the base pose, from which later pose passes begin.
void stopInstance(SCENE_OBJECT* o, ANIM_INSTANCE* inst, uint32_t stopFlags) {
  if (inst->kind == 0 && ((inst->flags | stopFlags) & HOLD_POSE) && o->basePose) {
    // The last pose becomes the base pose, at full weight.
    blendKeyframed(o, inst, o->basePose, 1.0f);
  } else if (inst->kind == 1 && inst->custom->callback) {
    inst->custom->callback(o, inst, 2, 0);
  }
  // Freeing waits for the next update because the current one may still use the instance for
  // ground motion and events. The pose pass doesn't test this flag, so the last pose is still
  // blended until then.
  inst->flags |= ANIM_STOPPED;
  o->poseDirty[0] = o->poseDirty[1] = 1;
}
}  // namespace

// Returns the id while the instance still has a lead-out or fade to play, and 0 once it is stopped
// or can't be found. LEAD_OUT is tested before FADE_OUT, so it wins when both are given.
uint32_t objectStopAnimation(SCENE_OBJECT* o, uint32_t id, uint32_t stopFlags) {
  if (o->flags & OBJECT_MODEL_UNLOADED) {
    // Updates skip objects with an unloaded model, so a marked instance would never be collected;
    // it is freed at once.
    objectRemoveAnimInstance(o, id);
    return 0;
  }
  ANIM_INSTANCE* inst = objectFindAnimationInstance(o, id);
  if (!inst || !o->model) return 0;
  if (stopFlags & LEAD_OUT) {
    inst->flags |= LEAD_OUT | LEADING_OUT;
    // The lead-out lasts as long as the fade and is followed by it: with a fade-out time of 0.5 s
    // at default speed, the instance ends about 1 s after this call.
    inst->leadOutTime = inst->fadeOutTime;
    return id;
  }
  if (stopFlags & FADE_OUT) {
    inst->flags |= FADE_OUT | FADING_OUT;
    return id;
  }
  stopInstance(o, inst, stopFlags);
  return 0;
}

void objectStopAllAnimations(SCENE_OBJECT* o, uint32_t stopFlags) {
  for (ANIM_INSTANCE* i = o->animations; i;) {
    // The next pointer is read first because stopping frees the instance when the model is
    // unloaded.
    ANIM_INSTANCE* next = i->next;
    if (i->kind == 0) objectStopAnimation(o, i->id, stopFlags);
    i = next;
  }
}

void objectStopAllCustomAnimations(SCENE_OBJECT* o, uint32_t stopFlags) {
  for (ANIM_INSTANCE* i = o->animations; i;) {
    ANIM_INSTANCE* next = i->next;
    if (i->kind == 1) objectStopAnimation(o, i->id, stopFlags);
    i = next;
  }
}

// Frees at once, without holding the pose or telling a custom callback; don't call it on an
// instance that a loop is still using.
void objectRemoveAnimInstance(SCENE_OBJECT* o, uint32_t id) {
  if (ANIM_INSTANCE* inst = objectFindAnimationInstance(o, id)) freeInstance(o, inst);
}

// Negative speeds are refused because the cursors can't step back. The speed scales the instance's
// clock but not its fades, which run on the default speed alone.
void objectSetAnimationSpeed(SCENE_OBJECT* o, uint32_t id, float speed) {
  ASSERT(speed >= 0, "Invalid (negative) animation speed!");
  ANIM_INSTANCE* inst = objectFindAnimationInstance(o, id);
  if (!inst) return;
  inst->speed = speed;
  cameraSetAnimationSpeedForInstance(int32_t(id), speed);
}

void objectSetAnimationFadeInTime(SCENE_OBJECT* o, uint32_t id, float t) {
  ASSERT(t >= 0, "Invalid (negative) animation fade in time!");
  if (ANIM_INSTANCE* inst = objectFindAnimationInstance(o, id)) inst->fadeInTime = t;
}

void objectSetAnimationFadeOutTime(SCENE_OBJECT* o, uint32_t id, float t) {
  ASSERT(t >= 0, "Invalid (negative) animation fade out time!");
  if (ANIM_INSTANCE* inst = objectFindAnimationInstance(o, id)) inst->fadeOutTime = t;
}

void objectSetAnimationLeadOutTime(SCENE_OBJECT* o, uint32_t id, float t) {
  ASSERT(t >= 0, "Invalid (negative) animation lead out time!");
  if (ANIM_INSTANCE* inst = objectFindAnimationInstance(o, id)) inst->leadOutTime = t;
}

void objectSetAnimationFadeTimes(SCENE_OBJECT* o, uint32_t id, float fadeIn, float fadeOut, float leadOut) {
  objectSetAnimationFadeInTime(o, id, fadeIn);
  objectSetAnimationFadeOutTime(o, id, fadeOut);
  objectSetAnimationLeadOutTime(o, id, leadOut);
}

void objectSetAnimationTime(SCENE_OBJECT* o, uint32_t id, float seconds) {
  ANIM_INSTANCE* inst = objectFindAnimationInstance(o, id);
  if (!inst || inst->kind != 0) return;
  // The latest time is one frame before the end: with duration 1.0 and frame time 0.1, asking for
  // 5.0 gives 0.9.
  const float end = animDuration(inst->animation) - animFrameTime(inst->animation);
  inst->time = seconds > end ? end : seconds;
  restartCursors(inst, inst->time);
  o->poseDirty[0] = o->poseDirty[1] = 1;
}

// A fraction of 1 is held to the last frame, so with duration 2.0 and frame time 0.1 the progress
// reads back as 0.95.
void objectSetAnimationProgress(SCENE_OBJECT* o, uint32_t id, float fraction) {
  ANIM_INSTANCE* inst = objectFindAnimationInstance(o, id);
  if (!inst || inst->kind != 0) return;
  objectSetAnimationTime(o, id, fraction * animDuration(inst->animation));
}

// Pausing stops just the clock of a keyframed instance; fades go on, and custom callbacks are
// still called.
void objectPauseAnimation(SCENE_OBJECT* o, uint32_t id) {
  if (ANIM_INSTANCE* inst = objectFindAnimationInstance(o, id)) inst->flags |= ANIM_PAUSED;
}
void objectResumeAnimation(SCENE_OBJECT* o, uint32_t id) {
  if (ANIM_INSTANCE* inst = objectFindAnimationInstance(o, id)) inst->flags &= ~ANIM_PAUSED;
}
void objectPauseAllAnimations(SCENE_OBJECT* o) {
  for (ANIM_INSTANCE* i = o->animations; i; i = i->next) i->flags |= ANIM_PAUSED;
}
void objectResumeAllAnimations(SCENE_OBJECT* o) {
  for (ANIM_INSTANCE* i = o->animations; i; i = i->next) i->flags &= ~ANIM_PAUSED;
}

void objectSetAnimationOnce(SCENE_OBJECT* o, uint32_t id) {
  ANIM_INSTANCE* inst = objectFindAnimationInstance(o, id);
  if (!inst || inst->kind != 0 || !(inst->flags & ANIM_LOOP)) return;
  inst->flags = (inst->flags & ~ANIM_LOOP) | ANIM_ONCE;
  const float left = animDuration(inst->animation) - inst->time;
  // Shortens the fade to what is left so that it finishes with the animation: 0.2 s left and a 0.5
  // s fade give a 0.2 s fade. A fade already running is not touched.
  if ((inst->flags & FADE_OUT) && !(inst->flags & FADING_OUT) && left < inst->fadeOutTime) inst->fadeOutTime = left;
}

uint32_t objectSyncAnimation(SCENE_OBJECT* o, uint32_t sourceId, uint32_t targetId) {
  ANIM_INSTANCE* s = objectFindAnimationInstance(o, sourceId);
  ANIM_INSTANCE* t = objectFindAnimationInstance(o, targetId);
  if (!s || !t || s->kind != 0 || t->kind != 0 || !(t->flags & ANIM_LOOP)) return 0;
  if (!(s->flags & ANIM_STOPPED)) {
    const float sd = animDuration(s->animation);
    // Copies the fraction played, not the seconds: a source at 0.5 of 2.0 puts a 4.0 target at
    // 1.0.
    t->time = sd != 0 ? s->time / sd * animDuration(t->animation) : 0;
    // The cursors go back to the first key here, and the next blend steps them up to the new time.
    restartCursors(t, 0);
  }
  return targetId;
}

// Takes the animation's id, not an instance id, and gives the first match in layer order.
// Instances that are fading out or frozen at their end still count.
ANIM_INSTANCE* objectFindPlayingAnimationById(const SCENE_OBJECT* o, uint32_t animationId) {
  for (ANIM_INSTANCE* i = o->animations; i; i = i->next)
    if (i->kind == 0 && i->animation->id() == animationId && !(i->flags & ANIM_STOPPED)) return i;
  return nullptr;
}

// An instance frozen at its end counts as not playing, although it is still blended into the pose.
int32_t objectIsAnimationPlaying(const SCENE_OBJECT* o, uint32_t id) {
  const ANIM_INSTANCE* i = objectFindAnimationInstance(o, id);
  return i && !(i->flags & (ANIM_ENDED | ANIM_STOPPED));
}

uint32_t objectGetAnimationFlags(const SCENE_OBJECT* o, uint32_t id) {
  const ANIM_INSTANCE* i = objectFindAnimationInstance(o, id);
  return i ? i->flags : 0;
}
float objectGetAnimationWeight(const SCENE_OBJECT* o, uint32_t id) {
  const ANIM_INSTANCE* i = objectFindAnimationInstance(o, id);
  return i ? i->effectiveWeight : 0;
}
uint32_t objectGetAnimationEvents(const SCENE_OBJECT* o, uint32_t id) {
  const ANIM_INSTANCE* i = objectFindAnimationInstance(o, id);
  return i ? i->events : 0;
}
uint32_t objectGetAnimationEventsSet(const SCENE_OBJECT* o, uint32_t id) {
  const ANIM_INSTANCE* i = objectFindAnimationInstance(o, id);
  return i ? i->eventsSet : 0;
}

float objectGetAnimationProgress(const SCENE_OBJECT* o, uint32_t id) {
  const ANIM_INSTANCE* i = objectFindAnimationInstance(o, id);
  if (!i || i->kind != 0) return 0;
  const float d = animDuration(i->animation);
  return d != 0 ? i->time / d : 0;
}

float objectGetAnimationTimeRemaining(const SCENE_OBJECT* o, uint32_t id) {
  const ANIM_INSTANCE* i = objectFindAnimationInstance(o, id);
  if (!i || i->kind != 0) return 0;
  // Gives real seconds to the end of the current pass: 2.0 left at speed 2 is 1.0 s. A rate of
  // zero reports 0.
  const float rate = gAnimDefaultSpeed * i->speed;
  return rate != 0 ? (animDuration(i->animation) - i->time) / rate : 0;
}

void objectPrintAnimation(const SCENE_OBJECT* o, const ANIM_INSTANCE* i, int32_t line) {
  if (o != gPlayerSceneObject || !i) return;
  const uint32_t f = i->flags;
  plat_debug_printf("PLAYING ID: %d\tLINE %d\t( %s%s%s%s%s%s%s%s)\n", int(i->id), int(line), f & FADE_IN ? "FADE_IN " : "",
                    f & FADE_OUT ? "FADE_OUT " : "", f & LEAD_OUT ? "LEAD_OUT " : "", f & HOLD_POSE ? "HOLD_POSE " : "",
                    f & FREEZE_AT_END ? "FREEZE_AT_END " : "", f & FADING_IN ? "FADING_IN " : "",
                    f & FADING_OUT ? "FADING_OUT " : "", f & LEADING_OUT ? "LEADING_OUT " : "");
}

void objectUpdateAnimations(SCENE_OBJECT* o, float dt) {
  // While one of these three tests holds, nothing advances: clocks, fades, events and stopped
  // instances all wait.
  if ((o->flags & OBJECT_ANIMATE_WHILE_SEEN) && !o->seenByCameras) return;
  if (o->flags & OBJECT_MODEL_UNLOADED) return;
  if (levelObjectFrozen(o)) return;
  const float S = gAnimDefaultSpeed;
  const MODEL* m = o->model;
  const uint32_t bones = m ? m->boneCount() : 0;
  const uint32_t lastWord = o->eventWord;
  o->eventWord = 0;
  xmathVector motion{0, 0, 0};
  float turn = 0;
  for (ANIM_INSTANCE* inst = o->animations; inst;) {
    // Saved now because a stopped instance is freed a few lines below.
    ANIM_INSTANCE* next = inst->next;
    o->poseDirty[0] = o->poseDirty[1] = 1;
    inst->flags &= ~ANIM_JUST_STARTED;
    if (inst->flags & ANIM_STOPPED) {
      freeInstance(o, inst);
      inst = next;
      continue;
    }
    // Fades.
    float fin = 1, fout = 1;
    bool fadingIn = false, fadingOut = false;
    // The branches exclude each other, so an instance told to fade out during its fade-in finishes
    // the fade-in first.
    if (inst->flags & FADING_IN) {
      inst->fadeInElapsed += S * dt;
      fin = inst->fadeInTime > 0 ? animFadeInCurve(inst->fadeInElapsed / inst->fadeInTime) : 1;
      fadingIn = true;
      if (inst->fadeInElapsed >= inst->fadeInTime) inst->flags &= ~FADING_IN;
    } else if (inst->flags & FADING_OUT) {
      inst->fadeOutElapsed += S * dt;
      fout = inst->fadeOutTime > 0 ? animFadeOutCurve(inst->fadeOutElapsed / inst->fadeOutTime) : 0;
      fadingOut = true;
      if (inst->fadeOutElapsed >= inst->fadeOutTime) {
        stopInstance(o, inst, 0);
        inst = next;
        continue;
      }
    } else if (inst->kind == 0 && (inst->flags & FADE_OUT) && !(inst->flags & ANIM_LOOP) &&
               animDuration(inst->animation) - inst->time <= inst->fadeOutTime) {
      inst->fadeOutElapsed = S * dt;
      fout = inst->fadeOutTime > 0 ? animFadeOutCurve(inst->fadeOutElapsed / inst->fadeOutTime) : 0;
      inst->flags |= FADING_OUT;
      fadingOut = true;
    }
    if (fadingIn && fadingOut) inst->effectiveWeight = inst->weight * std::fmin(fin, fout);
    else if (fadingIn) inst->effectiveWeight = inst->weight * fin;
    else if (fadingOut) inst->effectiveWeight = inst->weight * fout;
    else inst->effectiveWeight = inst->weight;
    // Lead-out.
    if ((inst->flags & LEADING_OUT) && !(inst->flags & FADING_IN)) {
      inst->leadOutTime -= S * dt;
      if (inst->leadOutTime <= 0) {
        inst->flags &= ~(LEADING_OUT | LEAD_OUT);
        inst->leadOutTime = 0;
        objectStopAnimation(o, inst->id, FADE_OUT);
      }
    }
    // Custom instances end here: they have a weight and fades, but no clock, ground motion or
    // events.
    if (inst->kind == 1) {
      if (inst->custom->callback) inst->custom->callback(o, inst, 1, dt);
      inst = next;
      continue;
    }
    // Time.
    ANIMATION* a = inst->animation;
    const float duration = animDuration(a), ft = animFrameTime(a);
    const float t0 = inst->time;
    if (!(inst->flags & (ANIM_NO_TIME | ANIM_PAUSED))) inst->time += S * inst->speed * dt;
    const uint32_t lastEvents = inst->events;
    inst->events = 0;
    const float end = duration - ft;
    if (inst->time > end) {
      if (inst->flags & ANIM_ONCE) {
        inst->time = end;
        if (inst->flags & FREEZE_AT_END) inst->flags |= ANIM_ENDED;
        else stopInstance(o, inst, 0);
      } else if (duration > 0) {
        // Subtracting the duration instead of setting zero carries the overshoot into the next
        // pass: 2.05 in a 2.0 animation goes on at 0.05.
        inst->time -= duration;
        restartCursors(inst, inst->time);
        inst->events |= ANIM_EVENT_LOOPED;
      }
    }
    // Ground motion.
    if (m && (m->flags & MODEL_FLAG_GROUND) && animGroundCount(a)) {
      xmathVector d;
      const float u = objectGetAnimInstanceGroundDelta(a, inst, t0, &d);
      const float w = inst->effectiveWeight;
      // Blends like the bones do, each layer over the ones below: motion 1.0, delta 3.0 and weight
      // 0.25 give 1.5.
      motion.x += (d.x - motion.x) * w;
      motion.y += (d.y - motion.y) * w;
      motion.z += (d.z - motion.z) * w;
      turn = u * w + (1 - w) * turn;
      if (inst->flags & ANIM_START_OFFSET) {
        float g[5];
        animGroundKey(a, 0, g);
        motion.x += g[1], motion.y += g[2], motion.z += g[3];
        inst->flags &= ~ANIM_START_OFFSET;
      }
    }
    // Events: a key at or before the previous time sets its bone's word, a later one ORs in.
    for (uint32_t c = 0; c < animChannelCount(a); ++c) {
      const uint8_t* k = animChannel(a, c);
      if (!k) continue;
      for (;; k += ANIM_EVENT_KEY_SIZE) {
        const uint32_t word = le::u32(k + 4);
        const bool last = word & ANIM_EVENT_LAST;
        const float kt = le::u16(k + 2) * ft;
        // Stops at the first key not yet passed, so a channel's keys must be in time order.
        if (kt >= inst->time) break;
        const uint32_t bone = le::u16(k);
        ASSERT(bone < bones && o->boneWords, "ANIM TRASH: %s", a->name);
        // Each update replays the channel from its first key. With the time going from 0.10 to
        // 0.16 and keys A at 0.05, B at 0.12 and C at 0.15, the word becomes A|B|C, so short-lived
        // B isn't lost; the next update leaves C alone.
        if (kt <= t0) o->boneWords[bone] = word;
        else o->boneWords[bone] |= word;
        if (last) break;
      }
    }
    if (o->boneWords && bones) {
      const uint32_t w0 = o->boneWords[0];
      // Bone 0's word alone feeds the instance's events. Mirroring changes this copy, not the
      // stored bone word.
      inst->events |= (inst->flags & ANIM_MIRRORED) ? mirrorEventWord(w0) : w0;
    }
    o->eventWord |= inst->events;
    // Edges between updates: events 0011 before and 0110 now give 0100 set and 0001 cleared.
    inst->eventsSet = inst->events & ~lastEvents;
    inst->eventsCleared = lastEvents & ~inst->events;
    inst = next;
  }
  if (m && (m->flags & MODEL_FLAG_GROUND)) {
    if (ASSERT(o->ground, "No ground offset structure for this object!")) {
      const xmathMatrix& p = o->placement[gMatrixBuffer & 1];
      // Turns the motion by the placement's axes into world space. The placement's translation is
      // left out because this is a step, not a point.
      o->ground[0] = motion.x * p.m[0] + motion.y * p.m[4] + motion.z * p.m[8];
      o->ground[1] = motion.x * p.m[1] + motion.y * p.m[5] + motion.z * p.m[9];
      o->ground[2] = motion.x * p.m[2] + motion.y * p.m[6] + motion.z * p.m[10];
      o->ground[3] = turn;
    }
  }
  o->eventsSet = o->eventWord & ~lastWord;
  o->eventsCleared = lastWord & ~o->eventWord;
}

void objectFrameUpdate(SCENE_OBJECT* o, float dt) {
  if (!(o->flags & OBJECT_LIVE) || (o->flags & (OBJECT_DYING | OBJECT_DEAD | OBJECT_MODEL_UNLOADED))) return;
  // With no instances, the four ground values are zeroed, or the last step would repeat each
  // frame.
  if (o->model && o->animations) objectUpdateAnimations(o, dt);
  else if (o->ground) std::memset(o->ground, 0, 16);
  if (!o->handler) return;
  float t = dt;
  const int32_t keep = o->handler(o, OBJECT_EVENT_FRAME, reinterpret_cast<uintptr_t>(&t));
  // The handler may have moved the object or changed its pose, so both buffers are rebuilt.
  o->poseDirty[0] = o->poseDirty[1] = 1;
  // A handler returning 0 asks for the object to be destroyed; o must not be used after this call.
  if (!keep) objectDestroy(o);
}

void objectCalculateBoneMatrices(SCENE_OBJECT* o) {
  const uint32_t b = gPrevMatrixBuffer & 1;
  // Cleared before the early returns, so bounds count as valid only when this pass has rebuilt
  // them.
  o->flags &= ~OBJECT_BOUNDS_VALID;
  if (!o->model || !o->boneMatrices[b]) return;
  // A worn object is rebuilt even when clean, because its root follows the wearer.
  if (!o->poseDirty[b] && !o->wearer) return;
  if (o->flags & OBJECT_MODEL_UNLOADED) return;
  if (levelObjectFrozen(o)) return;
  const uint32_t unseen = OBJECT_FORCED_VISIBLE | OBJECT_NEW | OBJECT_POSE_UNSEEN | OBJECT_MOVED | OBJECT_MOVED_LAST;
  if (!o->seenByCameras && !(o->flags & unseen)) return;
  const MODEL* m = o->model;
  const uint32_t n = m->boneCount();
  ASSERT(!(gAnimOptimisation && n <= 62), "XBOX optimization not implemented yet!");
  if (!ASSERT(n <= uint32_t(ANIM_MAX_BONES), "Model %s has %u bones, more than a pose can hold (%d)", m->name, n,
              ANIM_MAX_BONES))
    return;
  xmathMatrix root;
  if (o->wearer) objectWornRootMatrix(o, &root);
  else root = o->placement[b];
  // The accumulator starts as the base pose (raw room: only the n bones are written).
  alignas(BONE_POSE) unsigned char room[sizeof(BONE_POSE) * ANIM_MAX_BONES];
  BONE_POSE* P = reinterpret_cast<BONE_POSE*>(room);
  std::memcpy(static_cast<void*>(P), o->basePose, sizeof(BONE_POSE) * n);
  for (ANIM_INSTANCE* inst = o->animations; inst; inst = inst->next) {
    // Its effective weight hasn't been set by an update yet, so blending it could show a wrong
    // pose for one frame.
    if (inst->flags & ANIM_JUST_STARTED) continue;
    if (inst->kind == 0) blendKeyframed(o, inst, P, inst->effectiveWeight);
    else blendCustom(o, inst, P, inst->effectiveWeight);
  }
  xmathMatrix* world = o->boneMatrices[b];
  const bool animated = o->flags & OBJECT_ANIMATED;
  const uint8_t* parents = modelBoneArray(m, MODEL_OFF_PARENTS, 2);
  for (uint32_t i = 0; i < n; ++i) {
    xmathMatrix local;
    // An object that was never animated takes the model's rest matrix where there is one;
    // otherwise the matrix is built from the pose.
    if (animated || !modelRestLocal(m, i, &local)) {
      xmathQuaternionToMatrix(&P[i].rotation, &P[i].translation, &local);
      if (P[i].scale.x != 1 || P[i].scale.y != 1 || P[i].scale.z != 1) {
        xmathMatrix s;
        xmathScaleMatrix(&s, &P[i].scale);
        // Scale goes on the left, so it acts in the bone's own space before rotation and
        // translation.
        xmathMultiplyMatrix(&s, &local, &local);
      }
    }
    const int32_t parent = parents ? le::i16(parents + 2 * i) : -1;
    // World matrices are built in index order, so a parent must come before its child; a missing
    // or later parent falls back to the root, as its matrix isn't ready.
    const xmathMatrix* pm = (i == 0 || parent < 0 || uint32_t(parent) >= i) ? &root : &world[parent];
    xmathMultiplyMatrix(&local, pm, &world[i]);
    if (o->skinMatrices[b]) {
      xmathMatrix skin;
      if (modelSkinMatrix(m, i, &skin)) xmathMultiplyMatrix(&skin, &world[i], &o->skinMatrices[b][i]);
      else if (animated) o->skinMatrices[b][i] = world[i];
    }
  }
  if (o->bounds && n) {
    float* bd = o->bounds;
    // Elements 0-2 hold the minimum and 4-6 the maximum, both starting at bone 0's position.
    bd[0] = bd[4] = world[0].m[12];
    bd[1] = bd[5] = world[0].m[13];
    bd[2] = bd[6] = world[0].m[14];
    const uint32_t last = (m->flags & MODEL_FLAG_BODY_BOUNDS) ? m->bodyBoneCount() : n;
    for (uint32_t i = 1; i < last && i < n; ++i)
      for (int k = 0; k < 3; ++k) {
        bd[k] = std::fmin(bd[k], world[i].m[12 + k]);
        bd[4 + k] = std::fmax(bd[4 + k], world[i].m[12 + k]);
      }
    // Bones are only points, so the box is widened by 0.2 plus the model's radius where it has
    // one.
    float r = 0.2f;
    if (m->flags & MODEL_FLAG_BOUNDS) r += m->boundingRadius;
    bd[0] -= r, bd[2] -= r;
    bd[4] += r, bd[5] += r, bd[6] += r;
    const bool character = o->levelObject && scenehooks::levelObjectClass(o->levelObject) == 0;
    // Class 0 keeps its underside at the lowest bone: with that at y 0 and r 0.7 the minimum stays
    // 0, where others get -0.7.
    if (!character) bd[1] -= r;
    o->flags |= OBJECT_BOUNDS_VALID;
  }
  o->poseDirty[b] = 0;
}
