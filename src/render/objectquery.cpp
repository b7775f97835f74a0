// Reading animations without changing playback: key interpolation, ground motion between
// times, velocities, key-time searches, the airborne state and a bone's matrix at a time.
#include <cmath>
#include <cstring>

#include "host/le.h"
#include "core/platform/vyx/plat.h"
#include "render/model.h"
#include "render/object.h"
#include "render/objectkeys.h"
#include "render/sceneneeds.h"

namespace animKeys {

namespace {
// A key opens with its frame number as 16 bits; ft is the length of a frame, so frame 15 at ft
// 0.04 stands at 0.6.
float keyTime(const uint8_t* key, float ft) { return float(le::u16(key)) * ft; }
uint32_t stride(const uint8_t* track) { return le::u16(track + 6); }
uint32_t count(const uint8_t* track) { return le::u16(track + 4); }
}  // namespace

// The cursor moves forward only, so the caller must put it back to an earlier key when time jumps
// back. The comparison is strict: with keys at 0 and 0.4, a time of exactly 0.4 leaves the cursor
// on key 0, and sample then reaches the second key's value with a factor of 1.
void advance(ANIM_KEY_CURSOR& c, float time, float ft) {
  if (!c.track || !c.keys) return;
  const uint32_t n = count(c.track), s = stride(c.track);
  while (c.key + 1 < n && keyTime(c.keys + size_t(c.key + 1) * s, ft) < time) ++c.key;
}

// Bit 0x2 turns the curve round by flipping both the input and the result, so an ease-out becomes
// an ease-in. With mode 1 and linearity 0, u = 0.5 gives sin(pi/4), about 0.707; mode 3 gives 1 -
// 0.707, about 0.293. The end points stay at 0 and 1 either way.
float ease(uint8_t mode, uint8_t linearity, float u) {
  if (!gAnimCurves) return u;
  const bool flip = mode & 0x2;
  if (flip) u = 1 - u;
  const uint8_t rest = mode & ~0x2;
  float e = u;
  // Linearity 255 and modes other than 0 to 3 keep the straight line. Mode 0 is a symmetric S
  // curve, so the flip leaves its shape alone; mode 1 is a quarter sine, quick at first and slow
  // at the end.
  if (linearity != 255 && rest <= 1) {
    const float curve = rest == 0 ? (1 + xmathSinQuick(XMATH_PI * u - XMATH_PI / 2)) / 2 : xmathSinQuick(XMATH_PI * u / 2);
    const float l = float(linearity) / 255.0f;
    // Linearity blends the line into the curve: 51 gives l = 0.2, so u = 0.5 in mode 1 becomes 0.2
    // * 0.5 + 0.8 * 0.707, about 0.67.
    e = l * u + (1 - l) * curve;
  }
  if (flip) e = 1 - e;
  return e;
}

void sample(const ANIM_KEY_CURSOR& c, float time, float ft, float ratio, Sample& out) {
  // Starting from a fresh sample leaves channels the track lacks at identity with their has-flags
  // false, whatever the caller passed in.
  out = Sample{};
  if (!c.track || !c.keys) return;
  const uint32_t n = count(c.track), s = stride(c.track);
  if (n == 0) return;
  const uint16_t channels = le::u16(c.track + 2);
  const ANIM_KEY_LAYOUT L = animKeyLayout(channels);
  // Both indices are held inside the track. On the last key i1 equals i0, so the factor stays 0
  // and the pose holds there.
  const uint32_t i0 = c.key < n ? c.key : n - 1;
  const uint32_t i1 = i0 + 1 < n ? i0 + 1 : i0;
  const uint8_t* k0 = c.keys + size_t(i0) * s;
  const uint8_t* k1 = c.keys + size_t(i1) * s;
  float e = 0;
  if (i1 != i0) {
    const float t0 = keyTime(k0, ft), t1 = keyTime(k1, ft);
    // Two keys on the same frame would divide by zero; they use the first key's value instead. The
    // clamp holds the pose when the time lies outside the pair.
    float u = t1 > t0 ? (time - t0) / (t1 - t0) : 0;
    u = u < 0 ? 0 : (u > 1 ? 1 : u);
    e = ease(k0[2], k0[3], u);
  }
  // A layout offset of 0 means the channel is absent, since the start of a key holds its frame
  // number.
  if (L.rotation) {
    const xmathQuaternion a = animUnpackRotation(le::u32(k0 + L.rotation));
    const xmathQuaternion b = animUnpackRotation(le::u32(k1 + L.rotation));
    xmathSlerpQuaternion(&a, &b, e, &out.rotation);
    out.hasRotation = true;
  }
  if (L.scale) {
    for (int k = 0; k < 3; ++k) {
      // Scales are signed fixed point with 1024 as one, so 1536 reads as 1.5.
      const float a = float(le::i16(k0 + L.scale + 2 * k)) / 1024.0f;
      const float b = float(le::i16(k1 + L.scale + 2 * k)) / 1024.0f;
      (&out.scale.x)[k] = a + (b - a) * e;
    }
    out.hasScale = true;
  }
  if (L.translation) {
    for (int k = 0; k < 3; ++k) {
      // Only translations take the ratio: they are lengths and depend on the skeleton's size,
      // while rotations and scales do not.
      const float a = ratio * le::f32(k0 + L.translation + 4 * k);
      const float b = ratio * le::f32(k1 + L.translation + 4 * k);
      (&out.translation.x)[k] = a + (b - a) * e;
    }
    out.hasTranslation = true;
  }
}

}  // namespace animKeys

// ---- ground motion ----

namespace {
// A ground key holds a constant rate of travel and turn up to its end time; it starts where the
// key before it ends.
struct Ground {
  float end, v[3], turn;
};
Ground groundKey(const ANIMATION* a, uint32_t i) {
  float g[5];
  animGroundKey(a, i, g);
  return {g[0], {g[1], g[2], g[3]}, g[4]};
}

// One span [from, to] of ground keys from key index i; returns false when the walk runs past
// the last key before it starts.
bool groundSpan(const ANIMATION* a, float from, float to, uint32_t& i, xmathVector& v, float& turn) {
  // The index is both input and output: it is left on the key where the span stopped, so the next
  // frame can go on from there. The sums are added to v and turn, not reset, which lets a caller
  // join two spans. A key that ends exactly at from is skipped as already used up.
  const uint32_t n = animGroundCount(a);
  while (i < n && groundKey(a, i).end <= from) ++i;
  if (i >= n) return false;
  float p = from;
  for (;;) {
    const Ground g = groundKey(a, i);
    // Each step is cut at the end of the key or of the span. With rates 2 up to 0.5 and 4 up to
    // 1.0, the span 0.25 to 0.75 gives 0.25 * 2 + 0.25 * 4 = 1.5. Beyond the last key nothing is
    // added.
    const float e = g.end < to ? g.end : to;
    const float d = e - p;
    v.x += d * g.v[0], v.y += d * g.v[1], v.z += d * g.v[2];
    turn += d * g.turn;
    p = e;
    if (g.end >= to || i + 1 >= n) break;
    ++i;
  }
  return true;
}
}  // namespace

float objectGetAnimGroundDisplacement(const ANIMATION* a, float from, float to, xmathVector* out) {
  *out = {0, 0, 0};
  float turn = 0;
  if (!a) return 0;
  uint32_t i = 0;
  // A from later than to means the animation looped between them. With a duration of 1, going from
  // 0.9 to 0.1 adds 0.9 to 1.0 and then 0 to 0.1, with the index taken back to the first key in
  // between.
  if (from <= to) {
    groundSpan(a, from, to, i, *out, turn);
  } else {
    groundSpan(a, from, animDuration(a), i, *out, turn);
    i = 0;
    groundSpan(a, 0, to, i, *out, turn);
  }
  return turn;
}

float objectGetAnimGroundMotion(const ANIMATION* a, float from, float to, int32_t reversed, xmathVector* out) {
  if (!reversed) return objectGetAnimGroundDisplacement(a, from, to, out);
  // Backward play covers the same ground as forward play from to up to from, so the ends are
  // swapped and the result negated. A loop past the start is handled by the same swap.
  const float turn = objectGetAnimGroundDisplacement(a, to, from, out);
  out->x = -out->x, out->y = -out->y, out->z = -out->z;
  return -turn;
}

// Unlike the other ground queries this one moves the instance's groundCursor, so it must run once
// per time step, with previous being the time before that step.
float objectGetAnimInstanceGroundDelta(const ANIMATION* a, ANIM_INSTANCE* inst, float previous, xmathVector* out) {
  *out = {0, 0, 0};
  if (inst->flags & ANIM_NO_TIME) return 0;
  float turn = 0;
  xmathVector v{0, 0, 0};
  bool ok;
  if (previous > inst->time) {
    ok = groundSpan(a, previous, animDuration(a), inst->groundCursor, v, turn);
    // The span after the loop starts at time 0, and groundSpan never walks back, so the cursor has
    // to return to the first key.
    inst->groundCursor = 0;
    ok = ok && groundSpan(a, 0, inst->time, inst->groundCursor, v, turn);
  } else {
    ok = groundSpan(a, previous, inst->time, inst->groundCursor, v, turn);
  }
  if (!ok) return 0;
  // Mirroring comes first, then the reversal, so an instance with both flags keeps its x and has
  // only z negated. Reversal wins when the flag that drops horizontal motion is set too.
  if (inst->flags & ANIM_MIRRORED) v.x = -v.x, turn = -turn;
  if (inst->flags & ANIM_REVERSE_HORIZONTAL) v.x = -v.x, v.z = -v.z;
  else if (inst->flags & ANIM_NO_HORIZONTAL) v.x = 0, v.z = 0;
  if (inst->flags & ANIM_NO_VERTICAL) v.y = 0;
  *out = v;
  return turn;
}

// This is an average over whole animations, not the speed at the present moment: total motion
// divided by duration, summed over the keyframed instances by weight. A weight of 0.5, a default
// speed of 1, an instance speed of 2 and a motion of 3 over 1.5 seconds give 0.5 * 2 / 1.5 * 3 =
// 2.
float objectGetAnimationVelocity(const SCENE_OBJECT* o, xmathVector* out) {
  *out = {0, 0, 0};
  float turn = 0;
  for (const ANIM_INSTANCE* i = o->animations; i; i = i->next) {
    if (i->kind != 0) continue;
    const float d = animDuration(i->animation);
    if (d == 0) continue;
    float rate = i->effectiveWeight * gAnimDefaultSpeed;
    if (!(i->flags & ANIM_NO_TIME)) rate *= i->speed;
    xmathVector m;
    float t;
    animTotalMotion(i->animation, &m, &t);
    const float k = rate / d;
    const float sx = (i->flags & ANIM_MIRRORED) ? -1.0f : 1.0f;
    out->x += sx * m.x * k, out->y += m.y * k, out->z += m.z * k;
    turn += sx * t * k;
  }
  return turn;
}

float objectGetAnimationHeading(const SCENE_OBJECT* o) {
  xmathVector v;
  objectGetAnimationVelocity(o, &v);
  // The angle is 0 along +z and grows towards +x; with no motion at all it is 0.
  return std::atan2(v.x, v.z);
}

float objectGetAnimationLocalVelocity(const ANIMATION* a, float time, xmathVector* out) {
  ASSERT(a, "NULL anim passed to objectGetAnimationLocalVelocity");
  const float d = animDuration(a);
  ASSERT(time <= d, "time (%3.3f) passed to objectGetAnimationLocalVelocity\nis greater than it's duration! (%3.3f)",
         double(time), double(d));
  *out = {0, 0, 0};
  const uint32_t n = animGroundCount(a);
  if (n == 0) return 0;
  // The last key is the answer at the very end and whenever no key reaches the time. Otherwise the
  // first key ending at or after the time is used, so a time on a boundary belongs to the key that
  // ends there.
  uint32_t i = n - 1;
  if (time < d)
    for (uint32_t k = 0; k < n; ++k)
      if (groundKey(a, k).end >= time) {
        i = k;
        break;
      }
  const Ground g = groundKey(a, i);
  *out = {g.v[0], g.v[1], g.v[2]};
  return g.turn;
}

void objectGetPositionAtTimeInAnimation(const ANIMATION* a, float time, xmathVector* out) {
  const uint32_t n = animGroundCount(a);
  ASSERT(n, "objectGetPositionAtTimeInAnimation :: No animated ground in anim %s", a->name);
  if (time == animDuration(a)) {
    animTotalMotion(a, out, nullptr);
    return;
  }
  *out = {0, 0, 0};
  float prev = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const Ground g = groundKey(a, i);
    // A key that ends at time 0 has no length to multiply by, so its values are added whole, as an
    // offset at the start.
    if (g.end == 0) {
      out->x += g.v[0], out->y += g.v[1], out->z += g.v[2];
      continue;
    }
    const float d = (g.end > time ? time : g.end) - prev;
    out->x += d * g.v[0], out->y += d * g.v[1], out->z += d * g.v[2];
    if (g.end > time) return;
    prev = g.end;
  }
}

float objectGetAnimationTotalMotion(const SCENE_OBJECT* o, uint32_t id, xmathVector* out) {
  const ANIMATION* a = objectFindAnimation(o, id);
  if (!a) {
    *out = {0, 0, 0};
    return 0;
  }
  float turn;
  animTotalMotion(a, out, &turn);
  return turn;
}

// ---- key searches and the airborne state ----

int32_t animCriteriaBit5(uint32_t w) { return (w & 0x20) != 0; }
int32_t animCriteriaBit14(uint32_t w) { return (w & 0x4000) != 0; }
int32_t animCriteriaNotBit14(uint32_t w) { return (w & 0x4000) == 0; }
// This and the next test are exact opposites, so every event word counts as one or the other. The
// boundary searches rely on that to alternate between the two.
int32_t animCriteriaAirborne(uint32_t w) { return (w & ANIM_AIRBORNE_BITS) != 0; }
int32_t animCriteriaOnFloor(uint32_t w) { return (w & ANIM_AIRBORNE_BITS) == 0; }
// The order matters: the index is the state number used below, 0 on floor and 1 airborne.
const ANIM_CRITERIA gAnimAirborneCriteria[2] = {animCriteriaOnFloor, animCriteriaAirborne};

namespace {
// The keys of the first event channel whose first key names bone 0.
struct Keys {
  const uint8_t* first = nullptr;
  uint32_t count = 0;
  float ft = 0;
  // An event key holds the bone in its first 16 bits, the frame number at byte 2 and the event
  // word at byte 4.
  float time(uint32_t i) const { return float(le::u16(first + size_t(i) * ANIM_EVENT_KEY_SIZE + 2)) * ft; }
  uint32_t word(uint32_t i) const { return le::u32(first + size_t(i) * ANIM_EVENT_KEY_SIZE + 4); }
};
Keys boneZeroKeys(const ANIMATION* a) {
  Keys k;
  if (!a) return k;
  for (uint32_t c = 0; c < animChannelCount(a); ++c) {
    const uint8_t* p = animChannel(a, c);
    if (!p || le::u16(p) != 0) continue;
    k.first = p;
    k.ft = animFrameTime(a);
    // The channel is measured by walking to the key marked ANIM_EVENT_LAST, which is counted as
    // well, so a channel that is found has at least one key.
    for (k.count = 1; !(le::u32(p + size_t(k.count - 1) * ANIM_EVENT_KEY_SIZE + 4) & ANIM_EVENT_LAST); ++k.count) {
    }
    return k;
  }
  return k;
}
// A negative time searches from the first key. Otherwise the search starts at the first key at or
// after the time; when all keys are earlier it still tests the last one, so the answer can lie
// before the time asked for. -1 means no match.
float findForward(const ANIMATION* a, float time, ANIM_CRITERIA criteria) {
  const Keys k = boneZeroKeys(a);
  if (!k.first) return -1;
  uint32_t i = 0;
  if (time >= 0)
    while (i + 1 < k.count && k.time(i) < time) ++i;
  for (; i < k.count; ++i)
    if (criteria(k.word(i))) return k.time(i);
  return -1;
}
}  // namespace

// Our animation files carry no exit points (no key marks where a move may end), so no
// animation stands at one and the floor lock that waits for one never takes hold.
int32_t objectAnimationAtExitPoint(const SCENE_OBJECT*) { return 0; }

// Foot events are the footstep bits of the bone 0 channel: 0x400000 the first foot, 0x800000 the
// second (the footsteps of the control states read the same bits while the animation plays).
int32_t objectGetAnimFootEventTimes(const ANIMATION* a, float* times, int32_t max, uint32_t* firstSide) {
  constexpr uint32_t kFirstFoot = 0x400000, kSecondFoot = 0x800000;
  if (firstSide) *firstSide = 0;
  if (!times || max <= 0) return 0;
  const Keys k = boneZeroKeys(a);
  int32_t n = 0;
  for (uint32_t i = 0; k.first && i < k.count && n < max; ++i) {
    const uint32_t word = k.word(i);
    if (!(word & (kFirstFoot | kSecondFoot))) continue;
    // A key with both foot bits is one event and counts as the first foot.
    if (n == 0 && firstSide) *firstSide = (word & kFirstFoot) ? 0 : 1;
    times[n++] = k.time(i);
  }
  // The -1 end mark is written only when there is room, so with a full array the caller must go by
  // the returned count.
  if (n < max) times[n] = -1.0f;
  return n;
}

float objectFindAnimKeyTime(const SCENE_OBJECT*, const ANIMATION* a, float time, ANIM_CRITERIA criteria) {
  ASSERT(criteria, "Please pass a pointer to a criteria function!");
  return findForward(a, time, criteria);
}

float objectFindAnimKeyTimeBackward(const SCENE_OBJECT*, const ANIMATION* a, float time, ANIM_CRITERIA criteria) {
  ASSERT(criteria, "Please pass a pointer to a criteria function!");
  const Keys k = boneZeroKeys(a);
  if (!k.first) return -1;
  // A negative time starts at the last key, otherwise the last key at or before the time does. If
  // even the first key is later, that key is still tested.
  int32_t i = int32_t(k.count) - 1;
  if (time >= 0)
    while (i > 0 && k.time(uint32_t(i)) > time) --i;
  for (; i >= 0; --i)
    if (criteria(k.word(uint32_t(i)))) return k.time(uint32_t(i));
  return -1;
}

int32_t objectIsAnimationAirborneAt(const SCENE_OBJECT* o, uint32_t id, float time) {
  const ANIMATION* a = objectFindAnimation(o, id);
  const float onFloor = findForward(a, -1, animCriteriaOnFloor);
  const float air = findForward(a, -1, animCriteriaAirborne);
  // When only one kind of key exists, the time before its first key counts as the other state: a
  // lone floor key at 0.3 means airborne until 0.3.
  if (air < 0) return onFloor >= 0 && time < onFloor ? 1 : 0;
  if (onFloor < 0) return time >= air ? 1 : 0;
  // The two first keys bound a region of one state, and each pass of the loop moves to the next
  // region and swaps the state. With air at 0.2 and floor at 0.6, time 0.4 answers 1; time 0.7
  // moves on, finds no later airborne key and answers 0.
  float lo = std::fmin(onFloor, air), hi = std::fmax(onFloor, air);
  int32_t state = air <= onFloor ? 1 : 0;  // the state of [lo, hi)
  if (time < lo) return 1 - state;
  while (!(time >= lo && time < hi)) {
    // Past hi the other state holds until the next key of this region's kind.
    const float next = findForward(a, hi, state ? animCriteriaAirborne : animCriteriaOnFloor);
    state = 1 - state;
    if (next < 0) return state;
    lo = hi;
    hi = next;
  }
  return state;
}

int32_t objectGetAirborneBoundaries(const SCENE_OBJECT* o, uint32_t id, int32_t maximum, float* out,
                                    const ANIM_CRITERIA criteria[2]) {
  const ANIMATION* a = objectFindAnimation(o, id);
  float onFloor = findForward(a, -1, criteria[0]);
  float air = findForward(a, -1, criteria[1]);
  // A kind that never occurs is put at the largest float, so the minimum and maximum below order
  // the two without special cases, and the loop ends on it.
  if (onFloor < 0) onFloor = XMATH_FLOAT_MAX;
  if (air < 0) air = XMATH_FLOAT_MAX;
  if (onFloor == XMATH_FLOAT_MAX && air == XMATH_FLOAT_MAX) {
    if (maximum > 0) out[0] = -1;
    return -1;
  }
  // The answer is the state that starts at the first boundary written, and later boundaries
  // alternate. Floor at 0, air at 0.3 and floor at 0.8 write 0, 0.3, 0.8 and -1 and answer 0. The
  // -1 is left out when the array is full.
  const int32_t state = air < onFloor ? 1 : 0;
  int32_t n = 0;
  float last = std::fmin(onFloor, air);
  int32_t kind = state;  // the kind the last boundary started: 1 airborne
  if (n < maximum) out[n++] = last;
  float next = std::fmax(onFloor, air);
  while (n < maximum && next != XMATH_FLOAT_MAX) {
    out[n++] = next;
    kind = 1 - kind;
    last = next;
    const float f = findForward(a, last, criteria[1 - kind]);
    next = f < 0 ? XMATH_FLOAT_MAX : f;
  }
  if (n < maximum) out[n] = -1;
  return state;
}

int32_t objectIsAnimationAirborne(const SCENE_OBJECT* o) {
  // With nothing playing, the player's object counts as on the floor and other objects as
  // airborne.
  if (!o->animations) return gPlayerLevelObject && o->levelObject == gPlayerLevelObject ? 0 : 1;
  for (const ANIM_INSTANCE* i = o->animations; i; i = i->next) {
    if (i->kind != 0) continue;
    // The first keyframed instance with either flag decides, so list order matters. The flag for
    // the whole animation is tested before the keys are searched.
    if (i->animation->flags & ANIM_FLAG_AIRBORNE) return 1;
    if (i->animation->flags & ANIM_FLAG_AIRBORNE_KEYS) return objectIsAnimationAirborneAt(o, i->animation->id(), i->time);
  }
  return 0;
}

// ---- bones at a time ----

void animEvaluateTrack(const uint8_t* track, const uint8_t* keys, int32_t mirrored, float time, float ft,
                       xmathMatrix* out) {
  // A fresh cursor from key 0 lets any time be asked for in any order without touching playback.
  // The loop below also steps onto a key exactly at the time, where advance would stay one key
  // before it.
  ANIM_KEY_CURSOR c{track, keys, 0};
  xmathIdentityMatrix(out);
  if (!track || !keys) return;
  const uint32_t n = le::u16(track + 4), s = le::u16(track + 6);
  while (c.key + 1 < n && float(le::u16(keys + size_t(c.key + 1) * s)) * ft <= time) ++c.key;
  animKeys::Sample smp;
  animKeys::sample(c, time, ft, 1.0f, smp);
  if (mirrored) {
    // Negating x and w gives the same rotation as negating y and z, because a quaternion and its
    // negative are equal as rotations. That is the reflection across the x = 0 plane, matching the
    // negated x translation.
    smp.rotation.x = -smp.rotation.x, smp.rotation.w = -smp.rotation.w;
    smp.translation.x = -smp.translation.x;
  }
  xmathMatrix rt, sc;
  xmathQuaternionToMatrix(&smp.rotation, &smp.translation, &rt);
  xmathScaleMatrix(&sc, &smp.scale);
  xmathMultiplyMatrix(&sc, &rt, out);
}

int32_t objectGetAnimationBoneMatrix(const SCENE_OBJECT* o, uint32_t id, int32_t bone, float time, int32_t mirrored,
                                     xmathMatrix* out) {
  xmathIdentityMatrix(out);
  const ANIMATION* a = objectFindAnimation(o, id);
  if (!a || bone < 0) return 0;
  // A mirrored pose takes this bone's motion from the track of its opposite bone;
  // animEvaluateTrack then reflects it.
  if (mirrored) bone = int32_t(modelMirrorBone(o->model, uint32_t(bone)));
  for (uint32_t t = 0; t < animTrackCount(a); ++t) {
    const uint8_t* tr = animTrack(a, t);
    if (!tr || le::u16(tr) != uint32_t(bone)) continue;
    animEvaluateTrack(tr, animTrackKeys(a, tr), mirrored, time, animFrameTime(a), out);
    // The track was sampled at ratio 1, so its translation is fitted to this model here: a model
    // of size 1.8 with an animation made for 1.2 multiplies it by 1.5. A size of 0 leaves it as it
    // is.
    const float size = animSkeletonSize(a);
    const float ratio = size != 0 ? modelSkeletonSize(o->model) / size : 1.0f;
    out->m[12] *= ratio, out->m[13] *= ratio, out->m[14] *= ratio;
    return 1;
  }
  return 0;
}

int32_t objectIsAnimation5515Broken(const SCENE_OBJECT* o, const uint8_t** track, const uint8_t** nextTrack) {
  *track = *nextTrack = nullptr;
  const ANIMATION* a = objectFindAnimation(o, 5515);
  if (!a) return 0;
  const uint32_t b = o->model->bodyBoneCount();
  for (uint32_t t = 0; t < animTrackCount(a); ++t) {
    const uint8_t* tr = animTrack(a, t);
    if (!tr || le::u16(tr) != b) continue;
    *track = tr;
    *nextTrack = animTrack(a, t + 1);
    break;
  }
  // Without a matching track the matrix stays identity, so the answer is 0; only a translation
  // that is not a number gives 1.
  xmathMatrix m;
  objectGetAnimationBoneMatrix(o, 5515, int32_t(b), 0, 0, &m);
  return std::isnan(m.m[12]) || std::isnan(m.m[13]) || std::isnan(m.m[14]) ? 1 : 0;
}

namespace {
struct PathCacheEntry {
  xmathVector position;
  int16_t animation;
  uint16_t result;
  uint32_t stamp;
};
PathCacheEntry sPathCache[5];
}  // namespace

void animPathCacheReset() { std::memset(sPathCache, 0, sizeof sPathCache); }

// The pair's start poses share a root: the partner starts a fixed reach ahead of a, facing as a
// faces (the animations carry no start offset of their own).
void objectPairedAnimPlacement(const SCENE_OBJECT* a, uint32_t, uint32_t, const SCENE_OBJECT*, uint32_t, uint32_t,
                               xmathMatrix* out) {
  if (!a || !out) return;
  *out = a->placement[gMatrixBuffer & 1];
  // Elements 8 to 10 are a's forward axis. Only x and z move, so the partner keeps a's height:
  // with a at (2, 0, 5) facing +z, the result is (2, 0, 5.8).
  out->m[12] += out->m[8] * OBJECT_PAIRED_REACH;
  out->m[14] += out->m[10] * OBJECT_PAIRED_REACH;
}

void objectPairedAnimOffset(const SCENE_OBJECT* a, uint32_t, const SCENE_OBJECT* b, const xmathMatrix* wanted,
                            uint32_t, float* yawA, float* yawB, float* distance, float* height) {
  float ya = 0, yb = 0, d = 0, h = 0;
  if (a && b && wanted) {
    const xmathMatrix& pa = a->placement[gMatrixBuffer & 1];
    const xmathMatrix& pb = b->placement[gMatrixBuffer & 1];
    // The yaw differences are not wrapped: yaws of 3.0 and -3.0 give 6.0, not the short way round.
    ya = xmathMatrixYaw(&pb) - xmathMatrixYaw(wanted);
    const float bx = pb.m[12] - pa.m[12], bz = pb.m[14] - pa.m[14];
    yb = (bx != 0 || bz != 0) ? std::atan2(bx, bz) - xmathMatrixYaw(&pa) : 0.0f;
    const float dx = pb.m[12] - wanted->m[12], dz = pb.m[14] - wanted->m[14];
    d = std::sqrt(dx * dx + dz * dz);
    // The sign comes from projecting the offset on a's facing. With the wanted place at z 5.8, b
    // at 5.5 and a facing +z, the distance is -0.3.
    if (dx * pa.m[8] + dz * pa.m[10] < 0) d = -d;
    h = pb.m[13] - wanted->m[13];
  }
  // Each output may be null, and all results are 0 when an object or the wanted placement is
  // missing.
  if (yawA) *yawA = ya;
  if (yawB) *yawB = yb;
  if (distance) *distance = d;
  if (height) *height = h;
}
