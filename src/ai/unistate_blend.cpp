// Blended locomotion and leaps: a state's two animations (or two neighbours of a numbered range)
// played together at one phase with weights from a blend value that follows the stick, a turn
// or a fixed value, moving the character by their weighted root motion; and leaps whose length
// follows the stick, flying ballistically between the take-off and landing keys.
#include <cfloat>
#include <cmath>
#include <set>

#include "ai/ai.h"
#include "ai/controlstate.h"
#include "ai/SUPP.h"
#include "ai/harek.h"
#include "ai/unistate.h"
#include "core/gamestate.h"
#include "core/inputxb.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "level/levelobj.h"
#include "render/model.h"
#include "render/object.h"

namespace {
// Yields null for a missing scene object, a negative id, an instance of another kind or one
// without an animation, so callers need just one null test.
ANIM_INSTANCE* instanceOf(LEVEL_OBJECT* o, int32_t id) {
  if (!o->sceneObject || id < 0) return nullptr;
  ANIM_INSTANCE* i = objectFindAnimationInstance(o->sceneObject, uint32_t(id));
  return i && i->kind == 0 && i->animation ? i : nullptr;
}
float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
// The span that phase 0 to 1 is spread over: one frame time short of the duration. It can come out
// zero, so UniState_Blend tests it before dividing.
float playLength(const ANIMATION* a) { return animDuration(a) - animFrameTime(a); }
// The ground motion between two times of an animation, across its end when the second is earlier.
float groundBetween(const ANIMATION* a, float from, float to, xmathVector* out) {
  // The return value is the turn over the span; the travelled distance goes to out.
  if (to >= from) return objectGetAnimGroundMotion(a, from, to, 0, out);
  // Across the end the tail and the head are summed: in a 1.0 s animation, from 0.9 to 0.1 gives
  // the motion of 0.9 to 1.0 plus that of 0 to 0.1.
  xmathVector m1, m2;
  const float t1 = objectGetAnimGroundMotion(a, from, animDuration(a), 0, &m1);
  const float t2 = objectGetAnimGroundMotion(a, 0, to, 0, &m2);
  *out = {m1.x + m2.x, m1.y + m2.y, m1.z + m2.z};
  return t1 + t2;
}
// A local vector turned into the world by the placement's rotation.
xmathVector toWorld(const SCENE_OBJECT* so, const xmathVector& v) {
  // The placement is double buffered and the low bit of gMatrixBuffer picks the copy in use. The
  // translation is left out, so this suits motions and velocities, not points.
  const float* m = so->placement[gMatrixBuffer & 1].m;
  return {v.x * m[0] + v.y * m[4] + v.z * m[8], v.x * m[1] + v.y * m[5] + v.z * m[9],
          v.x * m[2] + v.y * m[6] + v.z * m[10]};
}
bool isPlayer(const LEVEL_OBJECT* o) { return o && o == gPlayerLevelObject; }
// True just in the frame where the press begins; with several bits in the mask, one of them held
// before is enough to suppress it.
bool newlyPressed(uint64_t mask) { return (gPad.held & mask) && !(gPad.previous & mask); }
float animSpeedOf(const LEVEL_OBJECT* o) { return o->ai->stateDef ? o->ai->stateDef->animSpeed : 1.0f; }
}  // namespace

// ---- stick readings ----
float UniState_StickMagnitude() {
  // The deflection is a squared length: 65025 gives 255 / 255 = 1, and 16129 gives 127 / 255,
  // about 0.5. Larger values are capped at 1.
  const int32_t d = controlStateStickDeflection();
  if (d <= 0) return 0.0f;
  return std::fmin(1.0f, std::sqrt(float(d)) * (1.0f / 255.0f));
}
// Signed and not clamped here; callers that need 0 to 1 clamp it themselves.
float UniState_StickY() { return float(gPad.leftProcY) / 127.0f; }
bool UniState_StickForward() { return UniState_StickY() > 0; }

// ---- blends ----
void UniState_Interpolate(LEVEL_OBJECT* o, const CONTROL_STATE* s, uint32_t* a, uint32_t* b, float* weight) {
  // Picks the two animations to mix and the weight of the second. Without UNI_OPT_NEIGHBOURS they
  // are the state's own pair and the blend is the weight; with it the two ids are the ends of a
  // numbered range, and the blend chooses a place along it.
  const AI_DATA* ai = o->ai;
  float w = ai->uniBlend;
  if (!(ai->uniOptions & UNI_OPT_NEIGHBOURS)) {
    *a = s->backgroundAnimId;
    *b = s->actionAnimId;
  } else {
    // Just the masked bits number the animation; the remaining bits of each id word are carried
    // over unchanged into the results.
    const uint32_t base = s->backgroundAnimId & CS_ANIM_ID_MASK, top = s->actionAnimId & CS_ANIM_ID_MASK;
    const int32_t n = int32_t(top > base ? top - base : base - top);
    float v = ai->uniBlend;
    if (ai->uniOptions & UNI_OPT_NEGATE) v = -v;
    v = clamp01(v);
    int32_t i = 0;
    w = 0;
    // An empty range (n = 0) plays its first animation alone.
    if (n > 0) {
      // With ids 3 apart, a blend of 0.5 gives 1.5: i = 1 and w = 0.5, so base + 1 and base + 2
      // play half each. A blend of 1 would give i = 3, past the last pair; the cap makes it i = 2
      // with w = 1, which is base + 3 alone.
      i = int32_t(std::floor(v * float(n)));
      if (i > n - 1) i = n - 1;
      if (i < 0) i = 0;
      w = v * float(n) - float(i);
    }
    const uint32_t j = n > 0 ? uint32_t(i + 1) : 0;
    *a = (s->backgroundAnimId & ~CS_ANIM_ID_MASK) | ((base + uint32_t(i)) & CS_ANIM_ID_MASK);
    *b = (s->actionAnimId & ~CS_ANIM_ID_MASK) | ((base + j) & CS_ANIM_ID_MASK);
  }
  *weight = clamp01(w);
}

// One frame of a blend: picks the pair, starts what is not yet playing, advances the shared phase,
// then measures each animation's ground motion between its old and new time and adds the weighted
// sum to the character. uniBlend must be settled first, which is why callers run
// UniState_SmoothBlend before it. Returns 0 when there is no scene object or an animation could
// not be started.
int32_t UniState_Blend(LEVEL_OBJECT* o, const CONTROL_STATE* s, int32_t entering) {
  AI_DATA* ai = o->ai;
  SCENE_OBJECT* so = o->sceneObject;
  if (!so) return 0;
  uint32_t fa = 0, fb = 0;
  float w = 0;
  UniState_Interpolate(o, s, &fa, &fb, &w);
  // The transition's flags count just on entry; animations swapped in later, when the blend moves
  // to another pair, start with none.
  const uint32_t flags = entering && gLastBranchTransition ? gLastBranchTransition->transitionFlags : 0;
  ANIM_INSTANCE* bg = instanceOf(o, ai->backgroundAnim);
  if (!bg || ai->backgroundAnimId != (fa & CS_ANIM_ID_MASK)) {
    controlStateStartBackgroundAnim(o, s, fa, flags, 1);
  } else if (entering) {
    // The same animation is still playing from the previous state. Left at its old time, the early
    // new time would look like a wrap in groundBetween and add the motion of the tail.
    objectSetAnimationTime(so, bg->id, 0);
  }
  ANIM_INSTANCE* ac = instanceOf(o, ai->actionAnim);
  if (!ac || ai->actionAnimId != (fb & CS_ANIM_ID_MASK)) controlStateStartActionAnim(o, s, fb, flags);
  // Starting an animation may have changed the ids held in the AI data, so both instances are
  // looked up again.
  bg = instanceOf(o, ai->backgroundAnim);
  ac = instanceOf(o, ai->actionAnim);
  ASSERT(bg != nullptr, "UniState_Blend: No background playing pointer!");
  ASSERT(ac != nullptr, "UniState_Blend: No action playing pointer!");
  if (!bg || !ac) return 0;
  // Both times are set by hand below so the two animations stay at one phase; UniState_ExitBlend
  // takes the flag off the background again.
  bg->flags |= ANIM_NO_TIME;
  ac->flags |= ANIM_NO_TIME;
  const float la = playLength(bg->animation), lb = playLength(ac->animation);
  const float bs = s->backgroundSpeed, as = s->actionSpeed;
  const float p = ai->uniPhase;
  float phase = p;
  // Zero lengths or speeds leave the phase where it is: no divisor is ever zero.
  if (la > 0 && bs > 0 && as > 0) {
    // The cycle lasts the weighted mean of both durations. With speeds of 1, lengths of 1 and 2 s
    // and w = 0.5, denom is 1.5, so a step of 0.03 s moves the phase by 0.02 and both feet cycles
    // stay in step.
    const float da = la / bs, db = lb / as;
    const float denom = (db - da) * w + da;
    if (denom > 0 && std::isfinite(denom)) {
      float ta = la * p + gAnimDefaultSpeed * animSpeedOf(o) * gFrameTime * da / denom;
      if (ta <= la) {
        phase = clamp01(ta / la);
      } else if (!(ai->uniOptions & UNI_OPT_LOOP)) {
        // Holds the last pose; a phase of 1 is also what makes UniState_UpdateBlend report the
        // end.
        phase = 1.0f;
      } else {
        // The full duration is taken off, not the play length, so the frame between last and first
        // pose still takes its time. With a duration of 1.0 and a play length of 0.96, 1.03 wraps
        // to 0.03, while 0.98 goes below zero and waits at phase 0.
        ta -= animDuration(bg->animation);
        phase = ta > 0 ? clamp01(ta / la) : 0.0f;
      }
    }
  }
  ai->uniPhase = phase;
  xmathVector ma{0, 0, 0}, mb{0, 0, 0};
  // Read before the new times are set, since the root motion is measured from here.
  const float oldA = bg->time, oldB = ac->time;
  const float newA = phase * la, newB = phase * (lb > 0 ? lb : 0);
  const float turnA = groundBetween(bg->animation, oldA, newA, &ma);
  const float turnB = groundBetween(ac->animation, oldB, newB, &mb);
  objectSetAnimationTime(so, bg->id, newA);
  objectSetAnimationTime(so, ac->id, newB);
  // The weights sum to 1, and the same pair weighs the turn and the motion below, so the character
  // travels as far as the mixed pose appears to step.
  bg->weight = 1.0f - w;
  ac->weight = w;
  ai->heading = xmathWrapAngle(ai->heading + turnA * (1 - w) + turnB * w);
  const xmathVector local{ma.x * (1 - w) + mb.x * w, ma.y * (1 - w) + mb.y * w, ma.z * (1 - w) + mb.z * w};
  const xmathVector world = toWorld(so, local);
  // Added, not assigned: other sources of motion in the same frame are kept.
  ai->frameMotion[0] += world.x;
  ai->frameMotion[1] += world.y;
  ai->frameMotion[2] += world.z;
  return 1;
}

// Sets just the target; UniState_SmoothBlend moves the blend towards it. With UNI_OPT_NEGATE a
// stick reading of -0.6 becomes 0.6, so pulling back drives the blend, and pushing forward gives
// 0.
void UniState_ReadBlendInput(LEVEL_OBJECT* o) {
  AI_DATA* ai = o->ai;
  float t = (ai->uniOptions & UNI_OPT_STICK) ? UniState_StickMagnitude() : UniState_StickY();
  if (ai->uniOptions & UNI_OPT_NEGATE) t = -t;
  if (t > ai->uniBlendMax) t = ai->uniBlendMax;
  if (t < 0) t = 0;
  ai->uniBlendTarget = t;
}

void UniState_SmoothBlend(LEVEL_OBJECT* o) {
  AI_DATA* ai = o->ai;
  // All three limits at FLT_MAX mean no smoothing: the blend jumps to its target.
  if (ai->uniLimits[0] == FLT_MAX && ai->uniLimits[1] == FLT_MAX && ai->uniLimits[2] == FLT_MAX) {
    ai->uniBlend = ai->uniBlendTarget;
  } else {
    const float d = ai->uniBlendTarget - ai->uniBlend;
    // A speed left over from the opposite direction is dropped, so a reversal starts from rest
    // instead of first drifting the wrong way.
    if (ai->uniBlendSpeed * d < 0) ai->uniBlendSpeed = 0;
    ai->uniBlend += xmathMoveTowardsAccelDecel(&ai->uniBlendSpeed, d, ai->uniLimits[0], ai->uniLimits[1],
                                               ai->uniLimits[2], gAnimDefaultSpeed * gFrameTime, nullptr, nullptr);
  }
  ai->uniBlend = clamp01(ai->uniBlend);
}

// Where the heading lies between the total turns of the two animations: turns of 0 and 1.6 with a
// heading of 0.4 give 0.25. Headings outside the span get the nearer end, and a missing animation
// gives 0.
float UniState_TurnBlendFactor(LEVEL_OBJECT* o, const CONTROL_STATE* s, float heading) {
  if (!o->sceneObject) return 0;
  const ANIMATION* a = objectFindAnimation(o->sceneObject, s->backgroundAnimId & CS_ANIM_ID_MASK);
  const ANIMATION* b = objectFindAnimation(o->sceneObject, s->actionAnimId & CS_ANIM_ID_MASK);
  if (!a || !b) return 0;
  xmathVector m;
  float ta = 0, tb = 0;
  animTotalMotion(a, &m, &ta);
  animTotalMotion(b, &m, &tb);
  const float span = tb - ta;
  // Two animations of the same turn give no factor: the first one plays.
  if (std::fabs(span) < 1e-6f || !std::isfinite(span)) return 0;
  return clamp01((heading - ta) / span);
}

// The velocity is in the character's own frame and the return value is the turn rate. Any state
// but the current one gives zero, because the playing instances belong to the current state.
float UniState_StateTravelVelocity(LEVEL_OBJECT* o, const CONTROL_STATE* s, xmathVector* out) {
  *out = {0, 0, 0};
  AI_DATA* ai = o->ai;
  if (!ai || ai->currentState != s) return 0;
  float turn = 0;
  for (int32_t id : {ai->backgroundAnim, ai->actionAnim}) {
    const ANIM_INSTANCE* i = instanceOf(o, id);
    if (!i) continue;
    xmathVector v;
    const float r = objectGetAnimationLocalVelocity(i->animation, i->time, &v);
    // The weights are those UniState_Blend left on the instances, so the result matches the mix
    // now on screen.
    const float k = i->weight * i->speed;
    out->x += v.x * k, out->y += v.y * k, out->z += v.z * k;
    turn += r * k;
  }
  return turn;
}

// The common entry of the stick-driven blends. The given blend is just the starting value: the
// target is read from the stick at once and the blend begins moving towards it in the same call.
// The fields must be set before the three calls at the end, which read them.
int32_t UniState_StartBlend(LEVEL_OBJECT* o, const CONTROL_STATE* s, float blend, int32_t fromStick, int32_t negate) {
  AI_DATA* ai = o->ai;
  ai->uniBlend = blend;
  ai->uniPhase = 0;
  ai->uniLimits[0] = ai->uniLimits[1] = ai->uniLimits[2] = 14.0f;
  ai->uniBlendSpeed = 0;
  ai->uniOptions = UNI_OPT_NEIGHBOURS | UNI_OPT_LOOP | (fromStick ? UNI_OPT_STICK : 0) | (negate ? UNI_OPT_NEGATE : 0);
  // Needed before the stick is read, as the reading is capped to it.
  ai->uniBlendMax = 1.0f;
  UniState_ReadBlendInput(o);
  UniState_SmoothBlend(o);
  return UniState_Blend(o, s, 1);
}
int32_t UniState_EnterBlend(LEVEL_OBJECT* o, const CONTROL_STATE* s) { return UniState_StartBlend(o, s, 0, 0, 0); }
int32_t UniState_EnterBlendFull(LEVEL_OBJECT* o, const CONTROL_STATE* s) { return UniState_StartBlend(o, s, 1, 0, 0); }
// On a range of ids 3 apart, two thirds starts at base + 2, before smoothing moves it towards the
// stick.
int32_t UniState_EnterBlendTwoThirds(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  return UniState_StartBlend(o, s, 2.0f / 3.0f, 0, 0);
}
int32_t UniState_EnterBlendOneThird(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  return UniState_StartBlend(o, s, 1.0f / 3.0f, 0, 0);
}
int32_t UniState_EnterBlendStick(LEVEL_OBJECT* o, const CONTROL_STATE* s, int32_t fromStick, int32_t negate) {
  return UniState_StartBlend(o, s, 0, fromStick, negate);
}

// Enters a turn whose blend comes from the heading to reach rather than from the stick.
int32_t UniState_StartTurnBlend(LEVEL_OBJECT* o, const CONTROL_STATE* s, float heading) {
  AI_DATA* ai = o->ai;
  float ta = 0, tb = 0;
  if (o->sceneObject) {
    xmathVector m;
    if (const ANIMATION* a = objectFindAnimation(o->sceneObject, s->backgroundAnimId & CS_ANIM_ID_MASK))
      animTotalMotion(a, &m, &ta);
    if (const ANIMATION* b = objectFindAnimation(o->sceneObject, s->actionAnimId & CS_ANIM_ID_MASK))
      animTotalMotion(b, &m, &tb);
  }
  float w;
  // When the first animation turns negative and the second positive, the ids between them are used
  // too: turns of -1.6 and 1.6, two ids apart, with heading 0 give 0.5, which is the middle
  // animation alone. Otherwise just the two ends are mixed; a missing animation leaves its turn at
  // 0 and so also lands here.
  if (ta >= 0 || tb <= 0) {
    ai->uniOptions &= ~UNI_OPT_NEIGHBOURS;
    w = clamp01(UniState_TurnBlendFactor(o, s, heading));
  } else {
    ai->uniOptions |= UNI_OPT_NEIGHBOURS;
    w = UniState_TurnBlendFactor(o, s, heading);
    w = w < -1 ? -1 : (w > 1 ? 1 : w);
  }
  // Target and blend are equal, so there is no distance to smooth and the turn begins with its
  // final mix.
  ai->uniBlendTarget = ai->uniBlend = w;
  ai->uniPhase = 0;
  ai->uniLimits[0] = ai->uniLimits[1] = ai->uniLimits[2] = 14.0f;
  // Stick and negate bits left by an earlier blend are cleared, since UniState_Interpolate would
  // still obey the negation.
  ai->uniOptions = (ai->uniOptions | UNI_OPT_LOOP) & ~(UNI_OPT_STICK | UNI_OPT_NEGATE);
  UniState_SmoothBlend(o);
  return UniState_Blend(o, s, 1);
}

// Returns 0 once the smoothed blend, not the raw stick, has sunk to the stopped threshold, so a
// released stick first eases out.
int32_t UniState_UpdateStickBlend(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  UniState_ReadBlendInput(o);
  UniState_SmoothBlend(o);
  UniState_Blend(o, s, 0);
  return o->ai->uniBlend <= UNI_BLEND_STOPPED ? 0 : 1;
}
// Does not read the stick: the target stays as the entry set it, and the result turns 0 when the
// phase reaches its end.
int32_t UniState_UpdateBlend(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  UniState_SmoothBlend(o);
  UniState_Blend(o, s, 0);
  return o->ai->uniPhase >= 1.0f ? 0 : 1;
}
// Leaves the background animation playing alone at full weight and running on its own time; the
// next state may take it over.
int32_t UniState_ExitBlend(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  AI_DATA* ai = o->ai;
  if (o->sceneObject && ai->actionAnim >= 0) objectStopAnimation(o->sceneObject, uint32_t(ai->actionAnim), 0);
  // With the id at -1 a later UniState_Blend finds no second animation and starts a new one.
  ai->actionAnim = -1;
  ai->actionAnimId = 0xFFFFFFFF;
  if (ANIM_INSTANCE* bg = instanceOf(o, ai->backgroundAnim)) {
    bg->weight = 1.0f;
    bg->flags &= ~ANIM_NO_TIME;
    objectSetAnimationSpeed(o->sceneObject, bg->id, 1.0f);
  }
  return 1;
}

// ---- leaps ----
namespace {
// Tests on an animation key's word: the first airborne key marks the take-off, and the first floor
// key found from there marks the landing.
int32_t airborne(uint32_t w) { return (w & UNI_KEY_AIRBORNE) != 0; }
int32_t onFloor(uint32_t w) { return (w & UNI_KEY_AIRBORNE) == 0; }
// A take-off animation without the keys it needs plays on without its ballistic part; said once.
void reportMissingKeys(const ANIMATION* a) {
  static std::set<uint32_t> told;
  // insert reports true just the first time an id is added, which limits the message to once per
  // animation.
  if (told.insert(a->id()).second)
    plat_debug_printf("**** WARNING: leap animation %u has no take-off or landing key ****\n", unsigned(a->id()));
}
}  // namespace

// Prepares a leap by averaging the root motion of its chain of animations over their airborne
// parts. From here on uniPhase holds the horizontal speed, and UniState_LeapUpdate keeps the time
// to land in uniBlend, so neither means what it does in a blend.
void UniState_LeapStart(LEVEL_OBJECT* o, const CONTROL_STATE* first) {
  AI_DATA* ai = o->ai;
  SCENE_OBJECT* so = o->sceneObject;
  for (float& v : ai->launchVelocity) v = 0;
  xmathVector travel{0, 0, 0};
  float time = 0;
  const CONTROL_STATE* s = first;
  // The walk follows first transitions; it stops at a leap's last animation, a state without
  // transitions, or after as many steps as the chain may hold, so a cycle cannot hang it.
  for (int32_t step = 0; s && so && step < UNI_LEAP_CHAIN_MAX; ++step) {
    const ANIMATION* a = objectFindAnimation(so, s->backgroundAnimId & CS_ANIM_ID_MASK);
    if (a) {
      float from = objectFindAnimKeyTime(so, a, -1.0f, airborne);
      float to = from >= 0 ? objectFindAnimKeyTime(so, a, from, onFloor) : -1.0f;
      // Without a take-off key the part starts at 0, and without a landing key it runs to the
      // animation's end.
      if (from < 0) from = 0;
      if (to < 0) to = animDuration(a);
      const float speed = s->backgroundSpeed > 0 ? s->backgroundSpeed : 1.0f;
      xmathVector m;
      objectGetAnimGroundDisplacement(a, from, to, &m);
      travel.x += m.x * speed, travel.y += m.y * speed, travel.z += m.z * speed;
      time += (to - from) / speed;
    }
    // A leap mark on the first state does not end the walk, so a chain may begin with a marked
    // animation.
    if ((a && (a->flags & UNI_ANIM_LEAP_MARK) && s != first) || s->transitionCount <= 0 || !s->transitions) break;
    s = s->transitions[0].targetKind == CS_TARGET_STATE ? s->transitions[0].target : nullptr;
  }
  // No time means no animation was found; the direction is then zero rather than a division by
  // zero.
  if (time > 0) {
    ai->leapDirection[0] = travel.x / time, ai->leapDirection[1] = travel.y / time, ai->leapDirection[2] = travel.z / time;
  } else {
    ai->leapDirection[0] = ai->leapDirection[1] = ai->leapDirection[2] = 0;
  }
  ai->uniPhase = std::sqrt(ai->leapDirection[0] * ai->leapDirection[0] + ai->leapDirection[1] * ai->leapDirection[1] +
                           ai->leapDirection[2] * ai->leapDirection[2]);
  ai->uniBlendTarget = 0;
  ai->aiFlags &= ~(UNI_AI_LEAP_AIRBORNE | UNI_AI_LEAP_LANDED);
  // Presses latched during an earlier leap are dropped here, or they would fire their transitions
  // at once.
  ai->leapFlags = (ai->leapFlags & ~(UNI_LEAP_FIXED | UNI_LEAP_PUNCH | UNI_LEAP_KICK)) | UNI_LEAP_FROM_STICK;
  // Reads the blend left by the preceding movement, before UniState_LeapUpdate overwrites the
  // field. The power weakens middle values: 0.5 gives about 0.41, while 0 and 1 stay.
  ai->leapStrength = std::pow(clamp01(ai->uniBlend), 1.3f);
}
// The flag is set after UniState_LeapStart, which clears it.
int32_t UniState_LeapStartStick(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  UniState_LeapStart(o, s);
  o->ai->leapFlags |= UNI_LEAP_FIXED | UNI_LEAP_FROM_STICK;
  return 1;
}
// UniState_LeapStart turns the stick flag on, so it has to be cleared afterwards;
// UniState_LeapStrength then gives the full base speed.
int32_t UniState_LeapStartFixed(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  UniState_LeapStart(o, s);
  o->ai->leapFlags &= ~UNI_LEAP_FROM_STICK;
  if (isPlayer(o)) harekSetSteerFixedHeading(o, s);
  return 1;
}

// The stick scales the base speed from 5% at rest to 100% fully forward. A stick pulled back can
// make it negative; UniState_LeapUpdate keeps the speed itself at 0 or more. base receives the
// unscaled speed.
float UniState_LeapStrength(LEVEL_OBJECT* o, float* base) {
  const float b = gAnimDefaultSpeed * UNI_LEAP_BASE_SPEED;
  if (base) *base = b;
  if (o->ai->leapFlags & UNI_LEAP_FROM_STICK) return b * (0.05f + 0.95f * UniState_StickY());
  return b;
}

// Moves by the mean of the old and new vertical speed, which is exact under constant gravity
// whatever the frame rate. At a default speed of 1 with gravity -10, a speed of 5 over 0.1 s
// becomes 4 and the rise is 0.45.
void UniState_FallStep(LEVEL_OBJECT* o, float seconds) {
  AI_DATA* ai = o->ai;
  const float vy0 = ai->launchVelocity[1];
  // The default speed enters twice because an acceleration is per time squared.
  ai->launchVelocity[1] += gAnimDefaultSpeed * gAnimDefaultSpeed * gGravity * seconds;
  ai->frameMotion[1] += seconds * (vy0 + ai->launchVelocity[1]) * 0.5f;
}

// Runs a leap through three stages kept in aiFlags: on the ground it tracks the launch velocity,
// in the air it flies the character, and once landed it adds no more motion. The result is 1 in
// every case; leaving the state is up to the transition conditions.
int32_t UniState_LeapUpdate(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  AI_DATA* ai = o->ai;
  SCENE_OBJECT* so = o->sceneObject;
  if (!so) return 1;
  if (isPlayer(o) && (s->stateFlags & CSF_LEAP_STICK)) {
    const float stick = clamp01(UniState_StickY());
    ai->leapStrength = clamp01(ai->leapStrength + aiClampToLimit(stick - ai->leapStrength, 2.0f * gFrameTime));
    ai->rootScaleH = ai->leapStrength;
  }
  // A press shows for a single frame, so it is latched until UniState_CondLeapFlag3 or
  // UniState_CondLeapFlag4 asks for it.
  if (newlyPressed(0x2)) ai->leapFlags |= UNI_LEAP_PUNCH;
  if (newlyPressed(0x4)) ai->leapFlags |= UNI_LEAP_KICK;
  // Refreshed before anything else uses it: the step cap, the landing test and
  // UniState_CondLandingDue depend on it.
  ai->uniBlend = controlStateTimeToLand(o, 0);
  const float* m = so->placement[gMatrixBuffer & 1].m;
  ANIM_INSTANCE* bg = instanceOf(o, ai->backgroundAnim);
  if (!(ai->aiFlags & UNI_AI_LEAP_AIRBORNE)) {
    const CONTROL_STATE* next =
        s->transitionCount > 0 && s->transitions && s->transitions[0].targetKind == CS_TARGET_STATE
            ? s->transitions[0].target
            : nullptr;
    const ANIMATION* nextAnim = next ? objectFindAnimation(so, next->backgroundAnimId & CS_ANIM_ID_MASK) : nullptr;
    const ANIMATION* cur = bg ? bg->animation : objectFindAnimation(so, s->backgroundAnimId & CS_ANIM_ID_MASK);
    const bool stopped = !bg || !objectIsAnimationPlaying(so, bg->id) || (bg->flags & ANIM_ENDED) ||
                         bg->time >= playLength(bg->animation) - 1e-6f;
    // The flight begins when the current animation has run out and the next one carries the leap
    // mark.
    if (stopped && nextAnim && (nextAnim->flags & UNI_ANIM_LEAP_MARK)) {
      if (objectFindAnimKeyTime(so, nextAnim, -1.0f, airborne) < 0) {
        reportMissingKeys(nextAnim);
      } else {
        ai->aiFlags |= UNI_AI_LEAP_AIRBORNE;
        if (cur) {
          xmathVector v;
          // Takes the velocity of the last pose. Its vertical part launches the flight; the
          // horizontal parts are replaced below by the leap speed along the facing.
          objectGetAnimationLocalVelocity(cur, playLength(cur), &v);
          const float k = s->backgroundSpeed;
          const xmathVector w = toWorld(so, {v.x * k, v.y * k, v.z * k});
          ai->launchVelocity[0] = w.x, ai->launchVelocity[1] = w.y, ai->launchVelocity[2] = w.z;
        }
        if (so->ground) for (int i = 0; i < 4; ++i) so->ground[i] = 0;
      }
    } else if (bg) {
      xmathVector v;
      objectGetAnimationLocalVelocity(bg->animation, bg->time, &v);
      const xmathVector w = toWorld(so, v);
      ai->launchVelocity[0] = w.x, ai->launchVelocity[1] = w.y, ai->launchVelocity[2] = w.z;
    }
  }
  // The frame's state time is taken whole and zeroed, so code reading it later in the frame does
  // not spend it again.
  float step = gStateFrameTime;
  gStateFrameTime = 0;
  if (s->stateFlags & CSF_LEAP_SPEED) {
    const float target = UniState_LeapStrength(o, nullptr);
    const float most = gAnimDefaultSpeed * gAnimDefaultSpeed * 50.0f * step;
    // The change per frame is limited, and the floor of 0 keeps a stick pulled back from reversing
    // the leap.
    ai->uniPhase = std::fmax(0.0f, ai->uniPhase + aiClampToLimit(target - ai->uniPhase, most));
  }
  if (!(ai->aiFlags & UNI_AI_LEAP_AIRBORNE)) {
    // Elements 8 and 10 are the world x and z of the character's forward axis.
    ai->launchVelocity[0] = ai->uniPhase * m[8];
    ai->launchVelocity[2] = ai->uniPhase * m[10];
    // Reset on each grounded frame, so no ordinary fall speed carries into the leap.
    o->fallSpeed = 0;
    return 1;
  }
  if (ai->aiFlags & UNI_AI_LEAP_LANDED) return 1;
  // The last step is cut to the time left: with 0.02 s to land, a 0.05 s frame flies just 0.02 s
  // and does not sink below the floor.
  if (step > ai->uniBlend) step = ai->uniBlend;
  if (ai->uniBlend <= 0) {
    // Down on the floor: the leap has landed.
    ai->aiFlags |= UNI_AI_LEAP_LANDED;
    for (float& v : ai->launchVelocity) v = 0;
    if (bg) bg->flags &= ~(0x200u | 0x800u);
    if (isPlayer(o) && !(ai->leapFlags & UNI_LEAP_NO_STICK)) harekLeapLanded(o);
    return 1;
  }
  UniState_FallStep(o, step);
  // Taken again from the current facing each frame, so turning in the air bends the flight.
  ai->launchVelocity[0] = ai->uniPhase * m[8];
  ai->launchVelocity[2] = ai->uniPhase * m[10];
  float vx = ai->launchVelocity[0], vz = ai->launchVelocity[2];
  if (ai->leapFlags & UNI_LEAP_NO_STICK) vx -= ai->leapDirection[0], vz -= ai->leapDirection[2];
  ai->frameMotion[0] += vx * step;
  ai->frameMotion[2] += vz * step;
  return 1;
}

// More than a test: it also records the answer in UNI_LEAP_NO_STICK, which the flight and the
// landing in UniState_LeapUpdate read. Just a forward stick counts as input.
int32_t UniState_CondLeapStickInput(LEVEL_OBJECT* o, const CONTROL_TRANSITION*) {
  if (gPad.leftProcY > 0) {
    o->ai->leapFlags &= ~UNI_LEAP_NO_STICK;
    return 1;
  }
  o->ai->leapFlags |= UNI_LEAP_NO_STICK;
  return 0;
}
// Updates the same flag as the condition it inverts.
int32_t UniState_CondNoLeapStickInput(LEVEL_OBJECT* o, const CONTROL_TRANSITION* t) {
  return UniState_CondLeapStickInput(o, t) ? 0 : 1;
}
int32_t UniState_CondLandingDue(LEVEL_OBJECT* o, const CONTROL_TRANSITION* t) {
  // The landing is due once the time left in the air is no more than the lead of the landing
  // animation's first landing key (its feet touch the floor there).
  AI_DATA* ai = o->ai;
  // Before the flight there is no landing to time, so the answer is no.
  if (!(ai->aiFlags & UNI_AI_LEAP_AIRBORNE) || !o->sceneObject) return 0;
  const CONTROL_STATE* next = t && t->targetKind == CS_TARGET_STATE ? t->target : nullptr;
  if (!next) return 0;
  const ANIMATION* a = objectFindAnimation(o->sceneObject, next->backgroundAnimId & CS_ANIM_ID_MASK);
  if (!a) return 0;
  const float from = objectFindAnimKeyTime(o->sceneObject, a, -1.0f, airborne);
  float key = from >= 0 ? objectFindAnimKeyTime(o->sceneObject, a, from, onFloor) : 0.0f;
  if (key < 0) key = 0;
  const float speed = next->backgroundSpeed > 0 ? next->backgroundSpeed : 1.0f;
  // A landing key at 0.3 s played at speed 1.5 has a lead of 0.2 s, so the landing starts with 0.2
  // s or less left in the air. Without a key the lead is 0 and it waits for the floor.
  return key / speed >= ai->uniBlend ? 1 : 0;
}
int32_t UniState_CondLeapFlag3(LEVEL_OBJECT* o, const CONTROL_TRANSITION*) {
  return (o->ai->leapFlags & UNI_LEAP_PUNCH) ? 1 : 0;
}
int32_t UniState_CondLeapFlag4(LEVEL_OBJECT* o, const CONTROL_TRANSITION*) {
  return (o->ai->leapFlags & UNI_LEAP_KICK) ? 1 : 0;
}

int32_t UniState_CheckMovePath(LEVEL_OBJECT* o, const CONTROL_TRANSITION* t) {
  // Whether the target state's movement can be made: its background animation's path, placed by
  // the character's placement, asked of the support library in the character's room.
  o->ai->charFlags &= ~1u;
  const CONTROL_STATE* next = t && t->targetKind == CS_TARGET_STATE ? t->target : nullptr;
  if (!next) return 0;
  return suppIsAnimPathClear(o, next->backgroundAnimId) ? 1 : 0;
}
