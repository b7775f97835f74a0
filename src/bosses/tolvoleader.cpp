// The squad leader: his definition, his states and their decision table, his knife and its
// flight, his blows and his finishing strike.
#include "bosses/tolvoleader.h"

#include <cmath>

#include "ai/AISTRUCT.h"
#include "ai/SUPP.h"
#include "ai/ai.h"
#include "ai/harek.h"
#include "ai/harekneeds.h"
#include "ai/harekseqneeds.h"
#include "ai/soldierFight.h"
#include "ai/strikes.h"
#include "bosses/bossservices.h"
#include "bosses/miscboss.h"
#include "collision/collide.h"
#include "collision/los.h"
#include "collision/navi.h"
#include "collision/room.h"
#include "core/gamestate.h"
#include "frontend/hud.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "psys/effects.h"
#include "psys/lightning.h"
#include "psys/swipetrail.h"
#include "render/all.h"
#include "render/camera.h"
#include "render/model.h"
#include "render/object.h"
#include "render/sceneneeds.h"

// Set through the setup record's global pointer in tolvoInit and cleared last in tolvoDestroy.
// Null means there is no leader, and the knife's handler, bossIn and the two carrier functions at
// the end of the fight code all test for that before they touch him.
LEVEL_OBJECT* gSquadLeader = nullptr;
// One record for the whole fight, wiped at the top of tolvoInit. The per-frame measurements in it
// (d, angle, w) are written by measure and read by the row conditions, so a condition sees the
// values of the latest tolvoPreUpdate.
SQUAD_LEADER_BATTLE gSquadLeaderBattle;

namespace {
constexpr float kPi = 3.14159265f;
constexpr float kNear = 1.5f;
constexpr uint64_t kFlagA = 0x2000, kFlagAGuarded = 0x2001;
constexpr uint32_t kWhiteRoot = 0x80FFFFFFu, kWhiteTip = 0x20FFFFFFu;
constexpr uint32_t kBlueRoot = 0x800000FFu, kBlueTip = 0x200000FFu;
// kNoFloor is compared for exact equality in tolvoPreUpdate. That works because the value fits a
// float without rounding; changing a digit here would stop the match.
constexpr float kNoFloor = -999999.875f, kFallbackFloor = -117.0986f;

SQUAD_LEADER_BATTLE& B() { return gSquadLeaderBattle; }
LEVEL_OBJECT* hero() { return gPlayerLevelObject; }
bool placed(const LEVEL_OBJECT* o) { return o && o->ai && o->sceneObject; }
// Translation sits in elements 12 to 14. In this code gPrevMatrixBuffer selects the placement
// being built for this frame and gMatrixBuffer the one finished before it, as the knife's handler
// and the trail both show; swapping them makes movement and trail lag or vanish.
xmathVector positionOf(const SCENE_OBJECT* so, int32_t buffer) {
  const float* m = so->placement[buffer & 1].m;
  return {m[12], m[13], m[14]};
}
xmathVector sub(const xmathVector& a, const xmathVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
xmathVector add(const xmathVector& a, const xmathVector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
float dot(const xmathVector& a, const xmathVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float length(const xmathVector& v) { return std::sqrt(dot(v, v)); }
// The vector scaled to unit length; false (and the vector unchanged) when it has none.
bool normalised(xmathVector* v) {
  // Written as a negated greater-than so that a NaN length is refused too; the finite test catches
  // a length that overflowed. Callers rely on the vector being untouched on failure.
  const float l = length(*v);
  if (!(l > 1e-6f) || !std::isfinite(l)) return false;
  v->x /= l, v->y /= l, v->z /= l;
  return true;
}
// Short builders for the conditions of a transition row: a callback by index, a random draw, and
// the end or the loop of the state's own animation.
constexpr uint32_t cb(uint16_t index) { return csCond(CSCOND_CALLBACK, index); }
constexpr uint32_t rnd(uint32_t n) { return csCond(CSCOND_RANDOM, n); }
constexpr uint32_t ended() { return csCond(CSCOND_BACKGROUND_ANIM_ENDED); }
constexpr uint32_t looped() { return csCond(CSCOND_BACKGROUND_ANIM_LOOPED); }

// ---- the knife ----
ANIM_INSTANCE* knifeInstance() {
  SQUAD_LEADER_KNIFE& k = B().knife;
  // An animation number of -1 stands for "none playing", so it must be tested before the cast to
  // unsigned.
  if (!k.object || k.animation < 0) return nullptr;
  return objectFindAnimationInstance(k.object, uint32_t(k.animation));
}
// The detach bit is held in two places, the animation instance's events and the word of the
// knife's single bone. Both are cleared, or a bit left from one throw could be read as a release
// in the next.
void clearDetach() {
  if (ANIM_INSTANCE* i = knifeInstance()) i->events &= ~SQUAD_LEADER_KNIFE_DETACH;
  if (SCENE_OBJECT* o = B().knife.object; o && o->boneWords) o->boneWords[0] &= ~SQUAD_LEADER_KNIFE_DETACH;
}
// Both buffers are copied together with the room, so that the knife has no stale position left in
// either frame and its wall test uses the mesh of the room the leader is in.
void copyMatrices(SCENE_OBJECT* to, const SCENE_OBJECT* from) {
  if (!to || !from) return;
  to->placement[0] = from->placement[0];
  to->placement[1] = from->placement[1];
  to->room = from->room;
}
// Puts the knife back on the leader before starting, so the new animation begins from his hand and
// not from where the last flight ended. The flight flags are reset here, but slashHit is not:
// tolvoKnifeEnter clears that one itself.
void knifeStart(uint32_t animation) {
  SQUAD_LEADER_KNIFE& k = B().knife;
  if (!k.object) return;
  if (k.animation >= 0) objectStopAnimation(k.object, uint32_t(k.animation), 0);
  if (gSquadLeader && gSquadLeader->sceneObject) copyMatrices(k.object, gSquadLeader->sceneObject);
  k.animation = int32_t(objectStartAnimation(k.object, animation, ANIM_ONCE));
  // A start that answers 0 is stored as -1, the value the rest of the knife code tests for.
  if (k.animation == 0) k.animation = -1;
  k.free = k.previousFree = 0;
  k.returning = k.stuck = 0;
  k.bonePrevious = positionOf(k.object, gMatrixBuffer);
}
// Reached both from the exits of the knife states and from tolvoHit, so it can run twice for one
// attack. The second call finds animation at -1 and merely clears the same bits again.
void knifeStop() {
  SQUAD_LEADER_KNIFE& k = B().knife;
  if (k.object && k.animation >= 0) objectStopAnimation(k.object, uint32_t(k.animation), 0);
  // Must come before animation is set to -1, since clearDetach finds the instance by that number.
  clearDetach();
  k.animation = -1;
  k.free = 0;
}
bool bossIn(const CONTROL_STATE* s) { return gSquadLeader && gSquadLeader->ai && gSquadLeader->ai->currentState == s; }
// Runs the death callback named by the hero's own state definition, if there is one. It looks at
// no health value, so the caller decides when the blow is fatal.
void callHeroDeath() {
  LEVEL_OBJECT* h = hero();
  if (!h || !h->ai || !h->ai->stateDef) return;
  if (const CS_CALLBACK* c = controlStateCallback(h->ai->stateDef->death, CS_CB_DEF_DEATH)) c->death(h, nullptr);
}
// The segment against the faces of the room: whether it passes one.
bool segmentHitsRoom(int32_t roomId, const xmathVector& from, const xmathVector& to) {
  // A room number out of range, an unloaded room or a room without a mesh counts as no hit. On a
  // hit, the collision globals hold the point and normal, which measure reads straight afterwards.
  if (roomId < 0 || roomId >= gRoomCount || !gRoomTable[roomId]) return false;
  ROOM* room = gRoomTable[roomId];
  const NAVI_MESH* mesh = naviRoomMesh(room);
  if (!mesh) return false;
  const xmathMatrix* m = room->sceneObject ? &room->sceneObject->placement[gPrevMatrixBuffer & 1] : nullptr;
  return collisionSegmentVsFaces(m, 0, &mesh->faces, roomId, &from, &to, 0, 1) != 0;
}

// The knife has two modes. In the hand it copies the leader's placement each frame; once the
// animation raises the detach bit during the throw, slash or grab states, it moves itself by the
// animation's root movement and tests for walls and the hero.
int32_t knifeCallback(SCENE_OBJECT* o, uint32_t event, uintptr_t) {
  SQUAD_LEADER_KNIFE& k = B().knife;
  if (event == OBJECT_EVENT_CREATE) {
    if (!o->model || o->model->boneCount() != 1)
      stateAiRefuse(__FILE__, __LINE__, "I assume the knife has one bone. It doesn't. Problems big man");
    k.free = k.previousFree = 0;
    return 1;
  }
  if (event == OBJECT_EVENT_DESTROY) {
    // The test against o keeps the end of some other object from clearing the record of the
    // current knife.
    if (k.object == o) k.object = nullptr, k.animation = -1;
    return 1;
  }
  if (event != OBJECT_EVENT_FRAME) return 1;
  k.previousFree = k.free;
  LEVEL_OBJECT* boss = gSquadLeader;
  const bool flying = bossIn(&tolvoThrow30001) || bossIn(&tolvoSlash30015) || bossIn(&tolvoGrab30017);
  // Taken before any copying below, so the sweep tests cover the whole way from last frame's
  // position and a fast knife cannot skip past a thin target.
  const xmathVector before = positionOf(o, gMatrixBuffer);
  if (!flying || !boss || !boss->sceneObject) {
    k.free = 0;
    clearDetach();
    // In the hand it goes where the boss goes.
    if (boss && boss->sceneObject) copyMatrices(o, boss->sceneObject);
    k.bonePrevious = positionOf(o, gPrevMatrixBuffer);
    return 1;
  }
  // The detach bit is read anew each frame, so the knife counts as free just as long as the
  // animation keeps it set; when the bit drops, the knife goes back to the hand below.
  const ANIM_INSTANCE* inst = knifeInstance();
  k.free = inst && (inst->events & SQUAD_LEADER_KNIFE_DETACH) ? 1 : 0;
  xmathVector movement = o->ground ? xmathVector{o->ground[0], o->ground[1], o->ground[2]} : xmathVector{0, 0, 0};
  // First free frame. The direction is seeded with this frame's movement, so that the reversal
  // tests, which compare with lastMovement, have a direction of this flight and not of an earlier
  // one.
  if (k.free && !k.previousFree) {
    if (bossIn(&tolvoThrow30001)) copyMatrices(o, boss->sceneObject);
    k.lastMovement = movement;
    k.returning = 0;
    k.stuck = 0;
  }
  if (!k.free) {
    copyMatrices(o, boss->sceneObject);
    k.bonePrevious = positionOf(o, gPrevMatrixBuffer);
    return 1;
  }
  // Turned by a wall, it keeps flying back when its own path turns (not out again through the wall).
  if (k.stuck && k.previousFree && dot(movement, k.lastMovement) < 0) {
    movement = {-movement.x, -movement.y, -movement.z};
    if (ANIM_INSTANCE* i = knifeInstance()) i->flags ^= ANIM_REVERSE_HORIZONTAL;
  }
  const xmathVector from = positionOf(o, gMatrixBuffer);
  const xmathVector at = add(from, movement);
  // Rotation is carried over from the finished buffer and the translation alone is replaced.
  // Writing to the finished buffer instead would destroy the start point for this frame's readers.
  xmathMatrix& built = o->placement[gPrevMatrixBuffer & 1];
  built = o->placement[gMatrixBuffer & 1];
  built.m[12] = at.x, built.m[13] = at.y, built.m[14] = at.z;
  k.movement = movement;
  // Turning back: its own path reverses far enough out.
  if (k.previousFree && dot(k.movement, k.lastMovement) < 0 &&
      length(sub(at, positionOf(boss->sceneObject, gMatrixBuffer))) > 5.0f) {
    // Entered once per flight. A hero still pinned at the turning point gets his death callback
    // here, and setPieceCarrierReleased answers 1 from now on.
    if (!k.returning) {
      k.returning = 1;
      if (LEVEL_OBJECT* h = hero(); h && h->ai && h->ai->currentState == &harekAttachedToObject) callHeroDeath();
    }
  }
  k.lastMovement = k.movement;
  // A returning knife tests neither walls nor the hero, so it can pass through both on its way to
  // the hand.
  if (!k.returning) {
    if (!k.stuck && segmentHitsRoom(o->room, before, at)) {
      // Off the wall it flies back the way it came.
      if (ANIM_INSTANCE* i = knifeInstance()) i->flags ^= ANIM_REVERSE_HORIZONTAL;
      k.stuck = 1;
      // Next frame's movement, turned by the wall, is no turn of its own path.
      k.lastMovement = {-movement.x, -movement.y, -movement.z};
    }
    LEVEL_OBJECT* h = hero();
    const LOS_OBJECT_HIT* hit = placed(h) ? losTestSegmentAgainstObject(h, &before, &at, 0.3f, 0, 0, nullptr, 0) : nullptr;
    if (hit && hit->hit) {
      // The throw pins the hero and does no damage here, and a hero already pinned is not pinned
      // again. The slash takes a tenth of his full health, with the fraction dropped: 125 gives
      // 12.5, so 12.
      if (bossIn(&tolvoThrow30001)) {
        if (h->ai->currentState != &harekAttachedToObject) harekCarriedBySquadLeader(h);
      } else if (bossIn(&tolvoSlash30015) && !k.slashHit) {
        // Without this mark the slash would hurt him again in each frame the knife overlaps him.
        k.slashHit = 1;
        pickupApplyDamage(h, boss, std::trunc(h->maxHealth * 0.01f * 10.0f), 0.0f);
        callHeroDeath();
      }
    }
  }
  k.bonePrevious = at;
  return 1;
}

// ---- measurements ----
void measure(LEVEL_OBJECT* boss) {
  // Without a placed hero it returns at once and the last measurements stay in force.
  SQUAD_LEADER_BATTLE& b = B();
  LEVEL_OBJECT* h = hero();
  if (!placed(h)) return;
  b.d = suppApproxDistance(boss, h);
  const float* m = boss->sceneObject->placement[gMatrixBuffer & 1].m;
  // A copy of the forward axis: the placement stays as it is.
  xmathVector forward{m[8], m[9], m[10]};
  xmathVector toHero = sub(positionOf(h->sceneObject, gMatrixBuffer), {m[12], m[13], m[14]});
  if (normalised(&forward) && normalised(&toHero)) {
    float c = dot(forward, toHero);
    // Rounding can push the product of two unit vectors slightly past 1, where acos gives NaN.
    // With a NaN angle the 45-degree test of the grab would fail even when he faces the hero
    // squarely.
    c = c > 1.0f ? 1.0f : c < -1.0f ? -1.0f : c;
    b.angle = std::acos(c) * 180.0f / kPi;
  } else {
    b.angle = 0.0f;  // on top of the hero there is no direction to him
  }
  // The free distance behind him.
  const xmathVector p{m[12], m[13] + 1.25f, m[14]};
  xmathVector back{m[8], m[9], m[10]};
  normalised(&back);
  const xmathVector end{p.x - back.x * 30.0f, p.y - back.y * 30.0f, p.z - back.z * 30.0f};
  b.w = 31.0f;
  if (segmentHitsRoom(boss->sceneObject->room, p, end))
    b.w = std::fabs(dot(sub(p, gCollisionHitPoint), gCollisionHitNormal));
}
float heading(const LEVEL_OBJECT* from, const LEVEL_OBJECT* to) {
  const xmathVector d = sub(positionOf(to->sceneObject, gMatrixBuffer), positionOf(from->sceneObject, gMatrixBuffer));
  // Measured from +z towards +x and brought into 0 to 2 pi: a target straight along -x gives -pi/2
  // from atan2, so 3 pi/2 here.
  float a = std::atan2(d.x, d.z);
  if (a < 0) a += 2 * kPi;
  return a;
}

}  // namespace

// The attack hub's rows (tested when an animation ends), and the loop rows of the idle states
// and the walking hub followed by their close rows.
#define TOLVO_ROWS(L, TAUNT, GRAB, LAST)                                               \
  {&tolvoDaze10009, CS_TARGET_STATE, 0, 0, {L cb(C_tolvoHealthZero)}},                 \
  {&tolvoStunBlow10007, CS_TARGET_STATE, 0, 0, {L cb(C_tolvoNearMeterHigh)}},          \
  {&tolvoTaunt10005, CS_TARGET_STATE, 0, 0, {L cb(C_tolvoTauntFar), rnd(TAUNT)}},      \
  {&tolvoTaunt10006, CS_TARGET_STATE, 0, 0, {L cb(C_tolvoTauntNear), rnd(TAUNT)}},     \
  {&tolvoThrow30001, CS_TARGET_STATE, 0, 0, {L cb(C_tolvoThrowRow), rnd(819)}},        \
  {&tolvoSlash30015, CS_TARGET_STATE, 0, 0, {L cb(C_tolvoSlashRow), rnd(819)}},        \
  {&tolvoLeap30018, CS_TARGET_STATE, 0, 0, {L cb(C_tolvoWallLeapRow), rnd(512)}},      \
  {&tolvoWalk20000, CS_TARGET_STATE, 0, 0, {L cb(C_tolvoWalkRow)}},                    \
  {&tolvoRun20010, CS_TARGET_STATE, 0, 0, {L cb(C_tolvoRunRow)}},                      \
  {&tolvoLeapBack20020, CS_TARGET_STATE, 0, 0, {L cb(C_tolvoLeapBackRow), rnd(307)}},  \
  {&tolvoGrab30016, CS_TARGET_STATE, 0, 0, {L cb(GRAB), rnd(307)}},                    \
  {&tolvoKnifeAttack30025, CS_TARGET_STATE, 0, 0, {L cb(C_tolvoChargedNear), rnd(204)}}, \
  {&tolvoAttack30003, CS_TARGET_STATE, 0, 0, {L cb(C_tolvoNear), rnd(204)}},           \
  {&tolvoAttack30007, CS_TARGET_STATE, 0, 0, {L cb(C_tolvoNear), rnd(204)}},           \
  {&tolvoAttack30009, CS_TARGET_STATE, 0, 0, {L cb(C_tolvoNear), rnd(204)}},           \
  {&tolvoAttack30012, CS_TARGET_STATE, 0, 0, {L cb(C_tolvoNear), rnd(204)}},           \
  {&tolvoAttack30010, CS_TARGET_STATE, 0, 0, {L cb(C_tolvoNear), rnd(204)}},           \
  {&tolvoAttack30013, CS_TARGET_STATE, 0, 0, {L cb(C_tolvoNear), rnd(LAST)}},          \
  {&tolvoIdle10001, CS_TARGET_STATE, 0, CST_BLEND_01, {L rnd(512)}},                   \
  {&tolvoIdle10000, CS_TARGET_STATE, 0, CST_BLEND_01, {L 0}}
// These rows carry no loop condition, so a hero who steps within reach is attacked at once instead
// of at the end of the current cycle. The last row has no random draw and catches the cases where
// the earlier draws all failed.
#define TOLVO_CLOSE_ROWS                                                          \
  {&tolvoAttack30003, CS_TARGET_STATE, 0, 0, {cb(C_tolvoNear), rnd(204)}},      \
  {&tolvoAttack30007, CS_TARGET_STATE, 0, 0, {cb(C_tolvoNear), rnd(204)}},      \
  {&tolvoAttack30009, CS_TARGET_STATE, 0, 0, {cb(C_tolvoNear), rnd(204)}},      \
  {&tolvoAttack30012, CS_TARGET_STATE, 0, 0, {cb(C_tolvoNear), rnd(204)}},      \
  {&tolvoAttack30010, CS_TARGET_STATE, 0, 0, {cb(C_tolvoNear), rnd(204)}},      \
  {&tolvoAttack30013, CS_TARGET_STATE, 0, 0, {cb(C_tolvoNear)}}
// The comma belongs to the macro: it puts the loop test in front of a row's other conditions,
// while TOLVO_NONE leaves the list as it stands.
#define TOLVO_LOOP looped(),
#define TOLVO_NONE

namespace {
#define N(x) int32_t(sizeof(x) / sizeof((x)[0]))
// Used by the attack hub after a finished animation. Its last row has no condition, so the hub
// cannot be left without a state to go to.
const CONTROL_TRANSITION tEndRows[] = {TOLVO_ROWS(TOLVO_NONE, 716, C_tolvoGrabRow, 204)};
// Used by states that repeat. The full decision waits for a loop of the animation, and the close
// rows after it are open in between. The grab has the tighter test here, within 1.5 instead of 2.
const CONTROL_TRANSITION tLoopRows[] = {TOLVO_ROWS(TOLVO_LOOP, 819, C_tolvoGrabRowNear, 921), TOLVO_CLOSE_ROWS};
const CONTROL_TRANSITION tToAttackHub[] = {{&tolvoAttackHub, CS_TARGET_STATE, 0, 0, {ended()}}};
// No condition stands here: the hub's own rows, a finished loop or a near hero, decide when the
// walk cycle gives way.
const CONTROL_TRANSITION tAskWalkHub[] = {{&tolvoWalkHub, CS_TARGET_STATE, 0, 0, {}}};
const CONTROL_TRANSITION tWalk[] = {{&tolvoWalk20001, CS_TARGET_STATE, 0, 0, {ended()}}};
// A near hero ends the run-up before its animation is over. The walking hub then applies the same
// distance test in its close rows and turns the run into an attack.
const CONTROL_TRANSITION tRun[] = {{&tolvoWalkHub, CS_TARGET_STATE, 0, 0, {cb(C_tolvoNear)}},
                                   {&tolvoRun20011, CS_TARGET_STATE, 0, 0, {ended()}}};
const CONTROL_TRANSITION tRunCycle[] = {{&tolvoWalkHub, CS_TARGET_STATE, 0, 0, {cb(C_tolvoNear)}}};
// After the stunning blow the throw, slash and grab are judged by distance and angle alone,
// without the health bands and the mode that the hubs ask for. The final row catches whatever none
// of these takes.
const CONTROL_TRANSITION tStunBlow[] = {
    {&tolvoGrab30016, CS_TARGET_STATE, 0, 0, {ended(), cb(C_tolvoGrabClose), rnd(665)}},
    {&tolvoLeap30018, CS_TARGET_STATE, 0, 0, {ended(), cb(C_tolvoWallLeapRow), rnd(512)}},
    {&tolvoThrow30001, CS_TARGET_STATE, 0, 0, {ended(), cb(C_tolvoThrowDistance), rnd(716)}},
    {&tolvoSlash30015, CS_TARGET_STATE, 0, 0, {ended(), cb(C_tolvoSlashDistance), rnd(819)}},
    {&tolvoKnifeAttack30025, CS_TARGET_STATE, 0, 0, {ended(), cb(C_tolvoNear)}},
    {&tolvoWalk20000, CS_TARGET_STATE, 0, 0, {ended(), cb(C_tolvoWalkRow)}},
    {&tolvoRun20010, CS_TARGET_STATE, 0, 0, {ended(), cb(C_tolvoRunRow)}},
    {&tolvoAttackHub, CS_TARGET_STATE, 0, 0, {ended()}},
};
// The hero's distance and angle are tested again when the reach ends, so stepping away during it
// makes the grab miss and sends the leader back to the hub.
const CONTROL_TRANSITION tGrab[] = {{&tolvoGrab30017, CS_TARGET_STATE, 0, 0, {ended(), cb(C_tolvoGrabClose)}},
                                    {&tolvoAttackHub, CS_TARGET_STATE, 0, 0, {ended()}}};
const CONTROL_TRANSITION tLeap18[] = {{&tolvoLeap30019, CS_TARGET_STATE, 0, 0, {ended()}}};
const CONTROL_TRANSITION tLeap19[] = {{&tolvoLeap30020, CS_TARGET_STATE, 0, 0, {ended()}}};
// The wall leap ends in the daze, which leads to the stun, the state in which tolvoStrikeCheck
// offers the finishing strike.
const CONTROL_TRANSITION tLeap20[] = {{&tolvoDaze10009, CS_TARGET_STATE, 0, 0, {ended()}}};
const CONTROL_TRANSITION tDaze[] = {{&tolvoStun10010, CS_TARGET_STATE, 0, 0, {ended()}}};
// With health left he recovers once the stun's time is up. With none, tolvoStunOver refuses and he
// gets up at a loop of the animation, which leaves the hero time for the strike.
const CONTROL_TRANSITION tStun[] = {{&tolvoRecover10011, CS_TARGET_STATE, 0, 0, {looped(), cb(C_tolvoHealthZero)}},
                                    {&tolvoRecover10011, CS_TARGET_STATE, 0, 0, {cb(C_tolvoStunOver)}}};
const CONTROL_TRANSITION tStruck[] = {{&tolvoDeath30105, CS_TARGET_STATE, 0, 0, {ended(), cb(C_tolvoHealthZero)}},
                                      {&tolvoIdle10000, CS_TARGET_STATE, 0, 0, {ended()}}};

// The three numbers after the count are indices of the enter, update and exit callbacks; 0 stands
// for none.
constexpr CONTROL_STATE st(const char* name, uint32_t anim, const CONTROL_TRANSITION* t, int32_t n, uint16_t en,
                           uint16_t up, uint16_t ex, uint64_t flags, float speed = 1.0f) {
  return {name, anim, 0, speed, 1.0f, t, n, en, up, ex, nullptr, flags};
}
}  // namespace

// The name doubles as the state's text name, and N needs a real array, so a state without rows or
// with a speed of its own is written out by hand below.
#define S(name, anim, t, en, up, ex, flags) const CONTROL_STATE name = st(#name, anim, t, N(t), en, up, ex, flags);
// Same as S but not const, because tolvoAttackEnter writes the speed into the record. Making these
// const would turn that write into undefined behaviour.
#define A(name, anim, t, en, up, ex, flags) CONTROL_STATE name = st(#name, anim, t, N(t), en, up, ex, flags);
S(tolvoIdle10000, 10000, tLoopRows, 0, 0, 0, kFlagA)
S(tolvoIdle10001, 10001, tLoopRows, 0, 0, 0, kFlagA)
const CONTROL_STATE tolvoWalkHub = {"tolvoWalkHub", CS_BRANCH, CS_BRANCH, 1, 1, tLoopRows, N(tLoopRows), 0, 0, 0, nullptr, kFlagA};
const CONTROL_STATE tolvoAttackHub = {"tolvoAttackHub", CS_BRANCH, CS_BRANCH, 1, 1, tEndRows, N(tEndRows), 0, 0, 0, nullptr, kFlagA};
S(tolvoTaunt10005, 10005, tToAttackHub, C_tolvoTaunt10005Enter, 0, C_tolvoTaunt10005Exit, kFlagA)
S(tolvoTaunt10006, 10006, tToAttackHub, C_tolvoTaunt10006Enter, 0, C_tolvoTaunt10006Exit, kFlagA)
S(tolvoStunBlow10007, 10007, tStunBlow, C_tolvoStunBlowEnter, 0, 0, kFlagAGuarded)
S(tolvoWalk20000, 20000, tWalk, 0, C_tolvoTurnToHero, 0, kFlagA)
S(tolvoWalk20001, 20001, tAskWalkHub, 0, C_tolvoTurnToHero, 0, kFlagA)
S(tolvoRun20010, 20010, tRun, 0, C_tolvoTurnToHero, 0, kFlagA)
const CONTROL_STATE tolvoRun20011 = st("tolvoRun20011", 20011, tRunCycle, N(tRunCycle), 0, C_tolvoTurnToHero, 0, kFlagA, 1.2f);
S(tolvoLeapBack20020, 20020, tToAttackHub, C_tolvoLeapBackEnter, 0, 0, kFlagA)
// The close attacks' speed is set on entry by the mode.
A(tolvoAttack30003, 30003, tToAttackHub, C_tolvoAttackEnter, C_tolvoTurnToHero, 0, kFlagA)
A(tolvoAttack30007, 30007, tToAttackHub, C_tolvoAttackEnter, C_tolvoTurnToHero, 0, kFlagA)
A(tolvoAttack30009, 30009, tToAttackHub, C_tolvoAttackEnter, C_tolvoTurnToHero, 0, kFlagA)
A(tolvoAttack30010, 30010, tToAttackHub, C_tolvoAttackEnter, C_tolvoTurnToHero, 0, kFlagA)
A(tolvoAttack30012, 30012, tToAttackHub, C_tolvoAttackEnter, C_tolvoTurnToHero, 0, kFlagA)
A(tolvoAttack30013, 30013, tToAttackHub, C_tolvoAttackEnter, C_tolvoTurnToHero, 0, kFlagA)
A(tolvoKnifeAttack30025, 30025, tToAttackHub, C_tolvoAttackEnter, C_tolvoTurnToHero, 0, kFlagA)
S(tolvoThrow30001, 30001, tToAttackHub, C_tolvoKnifeEnter, C_tolvoTurnToHero, C_tolvoKnifeExit, kFlagA)
S(tolvoSlash30015, 30015, tToAttackHub, C_tolvoKnifeEnter, 0, C_tolvoKnifeExit, kFlagA)
S(tolvoGrab30016, 30016, tGrab, 0, 0, 0, kFlagA)
S(tolvoGrab30017, 30017, tToAttackHub, C_tolvoGrabEnter, 0, C_tolvoGrabExit, kFlagAGuarded)
S(tolvoLeap30018, 30018, tLeap18, 0, 0, 0, kFlagA)
S(tolvoLeap30019, 30019, tLeap19, C_tolvoLeapEnter, 0, 0, kFlagA)
S(tolvoLeap30020, 30020, tLeap20, C_tolvoLeapTurnEnter, 0, 0, kFlagA)
S(tolvoDaze10009, 10009, tDaze, C_tolvoDazeEnter, 0, 0, kFlagAGuarded)
S(tolvoStun10010, 10010, tStun, C_tolvoStunEnter, 0, 0, kFlagA)
S(tolvoRecover10011, 10011, tToAttackHub, 0, 0, 0, kFlagAGuarded)
S(tolvoHit30101, 30101, tToAttackHub, 0, 0, 0, kFlagA)
S(tolvoHit30102, 30102, tToAttackHub, 0, 0, 0, kFlagA)
S(tolvoHit30103, 30103, tToAttackHub, 0, 0, 0, kFlagA)
S(tolvoHit30104, 30104, tToAttackHub, 0, 0, 0, kFlagA)
S(tolvoHit30107, 30107, tToAttackHub, 0, 0, 0, kFlagA)
S(tolvoHit30108, 30108, tToAttackHub, 0, 0, 0, kFlagA)
S(tolvoHit30109, 30109, tToAttackHub, 0, 0, 0, kFlagA)
S(tolvoHit30110, 30110, tToAttackHub, 0, 0, 0, kFlagA)
S(tolvoStruck30200, 30200, tStruck, C_tolvoStruckEnter, 0, C_tolvoStruckExit, kFlagA)
const CONTROL_STATE tolvoDeath30105 = st("tolvoDeath30105", 30105, nullptr, 0, 0, C_tolvoDeathUpdate, 0, kFlagA);
#undef A
#undef S
#undef N
#undef TOLVO_ROWS
#undef TOLVO_CLOSE_ROWS
#undef TOLVO_LOOP
#undef TOLVO_NONE

// Built by a lambda so that the later members can be set by name. The override and heroQuery
// callbacks work as a pair: tolvoStrikeCheck fills the strike globals and tolvoStrikeState turns
// them into the hero's next state.
const CONTROL_STATE_DEF gSquadLeaderDef = [] {
  CONTROL_STATE_DEF d{"squadLeader", &tolvoIdle10001, 1.0f, 0x67fc79e, ~uint64_t(0), C_tolvoInit, C_tolvoPreUpdate,
                      0, 0, nullptr, nullptr, nullptr};
  d.destroy = C_tolvoDestroy;
  d.hit = C_tolvoHit;
  d.override = C_tolvoStrikeCheck;
  d.heroQuery = C_tolvoStrikeState;
  return d;
}();

LEVEL_OBJECT* squadLeaderObject() { return gSquadLeader; }

// ---- the definition's callbacks ----
void tolvoInit(LEVEL_OBJECT* boss) {
  if (!placed(boss)) return;
  SQUAD_LEADER_BATTLE& b = B();
  // Wipes everything a former fight left behind. It has to stay ahead of the lines that fill the
  // record, the trail and the knife among them.
  b = SQUAD_LEADER_BATTLE{};
  b.trailStart = kWhiteRoot, b.trailEnd = kWhiteTip;
  gLockCancelDistance = 15.0f;
  // Loaded ahead of the modelFind below, which looks for the knife that this archive supplies.
  allLoad("data\\tolvo_knife.all", 0, 0);
  boss->kind = 27;
  BOSS_SETUP setup;
  setup.global = &gSquadLeader;
  setup.hudModel = "TolvoHUDHead_Homepose.mdl";
  setup.hudKind = 2;
  miscbossInitMark(boss, setup);
  miscbossInitGlobal(boss, setup);
  miscbossInitHud(boss, setup);
  miscbossInitTarget(boss, setup);
  b.knife.animation = -1;
  b.knife.trail = swipeTrailCreate(74);
  swipeTrailSetColours(b.knife.trail, b.trailStart, b.trailEnd);
  swipeTrailFadeIn(b.knife.trail);
  b.meter = 0, b.meterStep = 0.1f;
  MODEL* knife = modelFind("tolvo_knife.mdl", 0, false, 0);
  if (!knife) {
    stateAiRefuse(__FILE__, __LINE__, "tolvo_knife model");
  } else if (SCENE_OBJECT* o = objectCreate(scenehooks::gameScene() ? scenehooks::gameScene() : boss->sceneObject->scene, knife, knifeCallback)) {
    o->flags = (o->flags & ~(1u << 7)) | (1u << 8) | (1u << 15);
    o->room = boss->sceneObject->room;
    copyMatrices(o, boss->sceneObject);
    b.knife.object = o;
    // Each condition that leads to a throw, slash or grab tests hasKnife. A missing model or one
    // with another bone count therefore leaves him to fight with his other attacks.
    b.hasKnife = knife->boneCount() == 1;
  }
  // Without the animation tolvoWallLeapRow refuses, so the leap chain is not entered from the
  // decision rows.
  b.hasLeap = objectFindAnimation(boss->sceneObject, 30019) != nullptr;
  if (!b.hasLeap) stateAiRefuse(__FILE__, __LINE__, "oh knickers");
  b.mode = SQUAD_LEADER_NORMAL;
  // An end time already in the past, so no charge is left running from the start.
  b.chargedEnd = gWorldTime - 1.0f;
  b.d = b.angle = b.w = 0;
  if (boss->sceneObject->model) boss->sceneObject->model->flags |= 1u << 31;
}

int32_t tolvoPreUpdate(LEVEL_OBJECT* boss) {
  if (!placed(boss)) return 1;
  SQUAD_LEADER_BATTLE& b = B();
  SQUAD_LEADER_KNIFE& k = b.knife;
  // The trail follows the blade.
  if (k.trail) {
    xmathVector root, tip;
    const xmathVector down{0, -0.5f, 0};
    if (k.free && k.object) {
      root = k.bonePrevious;
      const xmathMatrix& m = k.object->placement[gPrevMatrixBuffer & 1];
      xmathTransformPoint(&m, &down, &tip);
    } else {
      const SCENE_OBJECT* so = boss->sceneObject;
      const uint32_t bones = so->model ? so->model->boneCount() : 0;
      // A skeleton too short for the hand bone falls back to its last bone. With no bones the
      // index becomes -1 and the leader's own position is used.
      const int32_t bone = bones > uint32_t(SQUAD_LEADER_HAND_BONE) ? SQUAD_LEADER_HAND_BONE : int32_t(bones) - 1;
      if (bone >= 0 && so->boneMatrices[0] && so->boneMatrices[1]) {
        const xmathMatrix& previous = so->boneMatrices[gMatrixBuffer & 1][bone];
        const xmathMatrix& current = so->boneMatrices[gPrevMatrixBuffer & 1][bone];
        root = {previous.m[12], previous.m[13], previous.m[14]};
        xmathTransformPoint(&current, &down, &tip);
      } else {
        root = positionOf(so, gMatrixBuffer);
        tip = add(root, down);
      }
    }
    swipeTrailUpdate(k.trail, &root, &tip);
  }
  if (b.mode == SQUAD_LEADER_CHARGED) {
    if (gCurrentCamera) lightningDrawBodyArcs(gCurrentCamera, boss->sceneObject, 0xFFFFFFFFu, boss->ai->arcParameter);
    b.trailStart = kBlueRoot, b.trailEnd = kBlueTip;
  } else {
    b.trailStart = kWhiteRoot, b.trailEnd = kWhiteTip;
  }
  if (k.trail) swipeTrailSetColours(k.trail, b.trailStart, b.trailEnd);
  stateAiUpdateFallState(boss);
  // Runs ahead of the mode and meter updates and supplies the distances that this frame's row
  // conditions compare.
  measure(boss);
  // The meter loses a fixed step per call, not per second, and stops at 0. With 70 in it and a
  // step of 0.1, about 100 calls bring it down to the 60 that the stunning blow needs.
  b.meter = b.meter >= b.meterStep ? b.meter - b.meterStep : 0.0f;
  if (b.mode == SQUAD_LEADER_CHARGED && gWorldTime >= b.chargedEnd) b.mode = SQUAD_LEADER_NORMAL;
  if (boss->floorHeight == kNoFloor) boss->floorHeight = kFallbackFloor;
  return 1;
}

void tolvoDestroy(LEVEL_OBJECT*) {
  SQUAD_LEADER_KNIFE& k = B().knife;
  // Destroying the object sends the knife's handler its destroy event, which clears the same
  // fields; setting them again below makes the result independent of that.
  if (k.object) objectDestroy(k.object);
  k.object = nullptr;
  k.animation = -1;
  if (k.trail) swipeTrailDestroy(k.trail);
  k.trail = 0;
  gSquadLeader = nullptr;
}

// Answers 0 when the hit is refused and 1 when it was taken. Damage dealt feeds the meter, so a
// hero who keeps hitting at close range brings the stunning blow on himself.
int32_t tolvoHit(LEVEL_OBJECT* boss, LEVEL_OBJECT* attacker, int16_t zone, uint32_t) {
  if (!placed(boss)) return 0;
  const uint64_t flags = boss->ai->currentState ? boss->ai->currentState->stateFlags : 0;
  if ((flags & BOSS_STATE_INVULNERABLE) || (boss->stateFlags & (1u << 4))) return 0;
  const float r = float(effectsRandom() % 32767) / 32767.0f;
  gBossServices.headAnim(r > 0.5f ? 3 : 2);
  const CONTROL_STATE* reaction = nullptr;
  SQUAD_LEADER_KNIFE& k = B().knife;
  // A hit during the throw replaces the usual reaction with the daze, and so opens the way to the
  // finishing strike. During the slash or grab the knife is stopped as well, but the reaction
  // still follows the zone.
  if (boss->ai->currentState == &tolvoThrow30001) {
    knifeStop();
    reaction = &tolvoDaze10009;
  } else if (boss->ai->currentState == &tolvoSlash30015 || boss->ai->currentState == &tolvoGrab30017) {
    knifeStop();
  }
  k.free = 0;
  if (!reaction) {
    // Goes through an unsigned 16-bit value so that a negative zone does not spread its sign into
    // the upper bits. Bit 0 picks the set, then 0x8 beats 0x20, which beats 0x40: 0x41 gives
    // tolvoHit30102, and 0x28 gives tolvoHit30109.
    const uint32_t z = uint16_t(zone);
    if (z & 0x1) reaction = z & 0x8 ? &tolvoHit30103 : z & 0x20 ? &tolvoHit30104 : z & 0x40 ? &tolvoHit30102 : &tolvoHit30101;
    else reaction = z & 0x8 ? &tolvoHit30109 : z & 0x20 ? &tolvoHit30110 : z & 0x40 ? &tolvoHit30108 : &tolvoHit30107;
  }
  SOLDIER_HIT_RECORD out;
  const float dealt = gBossServices.damage(attacker, boss, -1, 0.25f, &out, reaction, nullptr);
  if (dealt > 0) B().meter += dealt;
  controlStateUpdate(boss);
  return 1;
}

void tolvoStrikeCheck(LEVEL_OBJECT*) {
  // Cleared on every call before any test, so an offer lasts no longer than the conditions that
  // made it.
  gStrikeTargetFrontObject = gStrikeTargetPosSideObject = gStrikeTargetNegSideObject = nullptr;
  gStrikeTargetFront = gStrikeTargetPosSide = gStrikeTargetNegSide = 0;
  LEVEL_OBJECT* h = hero();
  LEVEL_OBJECT* t = placed(h) ? h->ai->target : nullptr;
  if (!placed(t) || t == h) return;
  bool offered = false;
  if (t->objClass == 0 && !(t->flags & ((1u << 2) | (1u << 10) | (1u << 24))) &&
      t->ai->currentState && !(t->ai->currentState->stateFlags & BOSS_STATE_GUARDED) &&
      t->ai->currentState == &tolvoStun10010 && suppApproxDistance(h, t) <= 2.0f) {
    xmathVector toTarget = sub(positionOf(t->sceneObject, gMatrixBuffer), positionOf(h->sceneObject, gMatrixBuffer));
    const float* m = t->sceneObject->placement[gMatrixBuffer & 1].m;
    // The first vector points from the hero to the leader, the second is the leader's facing. They
    // must be nearly opposite: -0.75 allows the hero about 41 degrees to either side of the
    // leader's front.
    if (normalised(&toTarget) && dot(toTarget, {m[8], m[9], m[10]}) <= -0.75f) offered = true;
  }
  // With his health gone he is offered wherever the scan reaches him.
  if (t->health == 0.0f) offered = true;
  if (!offered) return;
  gStrikeTargetFrontObject = t;
  gStrikeTargetFront = 1;
  hudSetButtonPromptBit('A');
  ++gStrikeTargetCount;
}

// Reads what tolvoStrikeCheck left in the globals, so it has to be asked after that check.
const CONTROL_STATE* tolvoStrikeState(LEVEL_OBJECT*, const CONTROL_TRANSITION*) {
  if (gStrikeTargetFront || gStrikeTargetPosSide || gStrikeTargetNegSide)
    return &harekSquadLeaderSeq9911;
  return nullptr;
}

int32_t tolvoHeroStateCallback(int32_t step, LEVEL_OBJECT* h, const CONTROL_STATE*) {
  if (step != HAREK_SEQ_ENTER || !placed(h)) return 1;
  // Prefers the target the check offered and falls back to the leader himself.
  LEVEL_OBJECT* boss = gStrikeTargetFrontObject ? gStrikeTargetFrontObject : gSquadLeader;
  if (!placed(boss)) return 1;
  // The strike check skips a target with this bit while it has health, so he is not offered again
  // during the strike. tolvoStruckExit clears it.
  boss->flags |= 1u << 10;
  suppGrabCharacter(h, boss, &tolvoStruck30200, 0, 0);
  h->ai->steerMode = 2;
  return 1;
}

// ---- the pinned hero's carrier ----
// The thrown knife that pins the hero carries him while it flies: his pinned state copies the
// carrier's placement each frame. The knife is a scene object of its own and no level object, so
// a record outside the world's lists stands for it and holds only its scene object.
namespace {
LEVEL_OBJECT gKnifeCarrier;
}  // namespace
LEVEL_OBJECT* setPieceHeroCarrier() {
  const SQUAD_LEADER_KNIFE& k = B().knife;
  if (!gSquadLeader || !k.object || !k.free) {
    // The record outlives the knife's flight, so the pointer is dropped here to keep it from
    // naming a destroyed object.
    gKnifeCarrier.sceneObject = nullptr;
    return nullptr;
  }
  gKnifeCarrier.sceneObject = k.object;
  return &gKnifeCarrier;
}
// The knife lets the hero go once it has turned back, or when it is no longer in flight (the
// throw broken off or over), so that a pinned hero is never left hanging.
int32_t setPieceCarrierReleased() {
  const SQUAD_LEADER_KNIFE& k = B().knife;
  return !gSquadLeader || !k.object || !k.free || k.returning ? 1 : 0;
}

// ---- state callbacks ----
int32_t tolvoTurnToHero(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  if (placed(boss) && placed(hero()))
    boss->ai->heading = xmathWrapAngle(boss->ai->heading + controlStateTurnTowardsTarget(boss, hero(), 0.25f, 0.03f, nullptr));
  return 1;
}
// The loop looks for the writable record behind the const pointer. In any mode but the normal one,
// the taunts included, the attack runs at 1.35 speed; the normal value is written too, since the
// record keeps what the last entry set.
int32_t tolvoAttackEnter(LEVEL_OBJECT*, const CONTROL_STATE* s) {
  // The state record carries the speed the animation starts at.
  for (CONTROL_STATE* a : {&tolvoAttack30003, &tolvoAttack30007, &tolvoAttack30009, &tolvoAttack30010,
                           &tolvoAttack30012, &tolvoAttack30013, &tolvoKnifeAttack30025})
    if (a == s) a->backgroundSpeed = B().mode == SQUAD_LEADER_NORMAL ? 1.0f : 1.35f;
  return 1;
}
int32_t tolvoTaunt10005Enter(LEVEL_OBJECT*, const CONTROL_STATE*) {
  B().mode = SQUAD_LEADER_TAUNT_LONG;
  return 1;
}
int32_t tolvoTaunt10005Exit(LEVEL_OBJECT*, const CONTROL_STATE*) {
  // The charge starts as the taunt ends, here for 40 seconds against 20 for the shorter taunt.
  // tolvoPreUpdate puts the mode back to normal when the time is over.
  B().mode = SQUAD_LEADER_CHARGED;
  B().chargedEnd = gWorldTime + 40.0f;
  return 1;
}
int32_t tolvoTaunt10006Enter(LEVEL_OBJECT*, const CONTROL_STATE*) {
  B().mode = SQUAD_LEADER_TAUNT_SHORT;
  return 1;
}
int32_t tolvoTaunt10006Exit(LEVEL_OBJECT*, const CONTROL_STATE*) {
  B().mode = SQUAD_LEADER_CHARGED;
  B().chargedEnd = gWorldTime + 20.0f;
  return 1;
}
int32_t tolvoStunBlowEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  LEVEL_OBJECT* h = hero();
  if (!placed(h)) return 1;
  effectsStartSeeingStars(h);
  SOLDIER_HIT_RECORD out;
  // The blow leaves the meter as it is; the decay in tolvoPreUpdate is what brings it back under
  // the threshold.
  gBossServices.damage(boss, h, -1, 1.0f, &out, &harekKnockBack, &harekFightStance);
  return 1;
}
int32_t tolvoKnifeEnter(LEVEL_OBJECT*, const CONTROL_STATE* s) {
  // Opens the slash for one hit again. The knife's own animation has the same number as the
  // leader's state, which keeps the two in step.
  B().knife.slashHit = 0;
  knifeStart(s == &tolvoThrow30001 ? 30001u : 30015u);
  return 1;
}
int32_t tolvoKnifeExit(LEVEL_OBJECT*, const CONTROL_STATE*) {
  knifeStop();
  return 1;
}
int32_t tolvoGrabEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  LEVEL_OBJECT* h = hero();
  if (!placed(h) || !placed(boss)) return 1;
  const uint32_t bones = boss->sceneObject->model ? boss->sceneObject->model->boneCount() : 1;
  // Holds the hero at the last bone. The test for zero keeps the unsigned subtraction from
  // wrapping round to a huge index.
  suppGrabCharacter(boss, h, &harekSquadLeaderSeq9910, bones > 0 ? bones - 1 : 0, 0);
  // The flags set from here on must be undone in tolvoGrabExit. A bit added in one place and not
  // the other leaves the hero in his held condition after the grab.
  h->sceneObject->flags |= 1u << 10;
  h->flags = (h->flags | (1u << 3) | (1u << 6)) & ~(1u << 4);
  h->stateFlags |= 1u << 4;
  h->ai->steerMode = 2;
  knifeStart(30017);
  return 1;
}
int32_t tolvoGrabExit(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  LEVEL_OBJECT* h = hero();
  knifeStop();
  if (!placed(h)) return 1;
  h->sceneObject->flags &= ~(1u << 10);
  h->flags &= ~((1u << 3) | (1u << 4) | (1u << 6));
  h->stateFlags &= ~(1u << 4);
  h->typeFlags &= ~(1u << 3);
  suppReleaseGrabbed(boss, h);
  // Comes after the release and after his state flags are restored. The cost is 12 percent of full
  // health with the fraction dropped: 120 gives 14.4, so 14.
  pickupApplyDamage(h, boss, std::trunc(h->maxHealth * 0.01f * 12.0f), 0.0f);
  harekSetSteerFree(h, nullptr);
  return 1;
}
int32_t tolvoLeapBackEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  boss->ai->rootScaleH = 2.0f;
  boss->ai->rootScaleV = 1.0f;
  return 1;
}
int32_t tolvoLeapEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  const ANIMATION* a = boss->sceneObject ? objectFindAnimation(boss->sceneObject, 30019) : nullptr;
  if (!a) {
    stateAiRefuse(__FILE__, __LINE__, "oh knickers");
    return 1;
  }
  xmathVector motion{0, 0, 0};
  float turn = 0;
  animTotalMotion(a, &motion, &turn);
  const float root = std::sqrt(motion.x * motion.x + motion.z * motion.z);
  // Stops 2 units short of the wall. With w at 6 the travel is 4, and an animation that covers 2
  // gets a scale of -2, the minus reversing its root motion. With w under 2 the travel is 0.
  const float travel = std::fmax(0.0f, B().w - 2.0f);
  // An animation that goes nowhere cannot be scaled to go somewhere.
  boss->ai->rootScaleH = root > 1e-6f ? -travel / root : 0.0f;
  boss->ai->rootScaleV = 1.0f;
  return 1;
}
int32_t tolvoLeapTurnEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  if (placed(boss) && placed(hero())) {
    // Sets the heading in one step instead of turning, and clears the turn rate so that no earlier
    // turn carries him past it.
    boss->ai->heading = heading(boss, hero());
    boss->ai->turnRate = 0;
  }
  return 1;
}
int32_t tolvoDazeEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  effectsStartSeeingStars(boss);
  return 1;
}
int32_t tolvoStunEnter(LEVEL_OBJECT*, const CONTROL_STATE*) {
  B().stunEnd = gWorldTime + 1.0f;
  return 1;
}
int32_t tolvoStruckEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  // The strike costs a tenth of his full health. If that empties it, or it was empty already, the
  // rows of this state lead to his death instead of the idle.
  if (boss->health != 0.0f) pickupApplyDamage(boss, hero(), std::trunc(boss->maxHealth * 0.01f * 10.0f), 0.0f);
  return 1;
}
int32_t tolvoStruckExit(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  boss->flags &= ~(1u << 10);
  // He may be the one held or the one holding, so both links are undone.
  if (LEVEL_OBJECT* holder = boss->ai->grabPartner) suppReleaseGrabbed(holder, boss);
  if (LEVEL_OBJECT* held = boss->ai->holding) suppReleaseGrabbed(boss, held);
  return 1;
}
int32_t tolvoDeathUpdate(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  SQUAD_LEADER_BATTLE& b = B();
  // The defeated mark makes the ending happen once, although this update keeps running in the
  // death state.
  if (b.defeated || boss->health > 0 || !boss->sceneObject || boss->ai->backgroundAnim < 0) return 1;
  if (objectGetAnimationProgress(boss->sceneObject, uint32_t(boss->ai->backgroundAnim)) <= 0.95f) return 1;
  // Frozen near its end, so he stays down in the final pose.
  if (ANIM_INSTANCE* i = objectFindAnimationInstance(boss->sceneObject, uint32_t(boss->ai->backgroundAnim)))
    i->flags |= ANIM_PAUSED;
  b.defeated = true;
  aiSetCharacterDead(boss);
  miscbossBossDefeated(boss);
  return 1;
}
int32_t tolvoRootScaleReset(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  boss->ai->rootScaleH = boss->ai->rootScaleV = 1.0f;
  return 1;
}

// ---- conditions ----
namespace {
const LEVEL_OBJECT* bossOf(const LEVEL_OBJECT* c) { return c; }
// A maximum of zero gives 0 and not a division by zero, which puts him in the lowest health band.
float healthFraction(const LEVEL_OBJECT* c) { return c->maxHealth > 0 ? c->health / c->maxHealth : 0.0f; }
bool near() { return B().d <= kNear; }
}  // namespace
// Tests for exactly zero, so the death rows depend on health stopping there and not falling below.
int32_t tolvoHealthZero(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return bossOf(c)->health == 0.0f; }
int32_t tolvoHealthNotZero(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return c->health != 0.0f; }
int32_t tolvoStunOver(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return c->health != 0.0f && gWorldTime >= B().stunEnd; }
int32_t tolvoNear(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return near(); }
int32_t tolvoNearMeterHigh(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return near() && B().meter >= 60.0f; }
int32_t tolvoTauntFar(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return B().mode == SQUAD_LEADER_NORMAL && B().d >= 9.5f; }
// At a distance of 12 both taunt conditions hold; the row of the long one stands first in the
// table.
int32_t tolvoTauntNear(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return B().mode == SQUAD_LEADER_NORMAL && B().d >= 5.5f; }
int32_t tolvoThrowRow(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  // The health bands split the knife attacks: throw from 75 percent up, slash from 25 to under 75,
  // grab under 25. At half health the slash alone can pass.
  return B().hasKnife && healthFraction(c) >= 0.75f && B().d >= 3.0f && B().d <= 20.0f;
}
int32_t tolvoSlashRow(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  const float f = healthFraction(c);
  return B().hasKnife && B().mode != SQUAD_LEADER_NORMAL && f >= 0.25f && f < 0.75f && B().d >= 1.0f && B().d <= 6.0f;
}
int32_t tolvoWallLeapRow(LEVEL_OBJECT*, const CONTROL_TRANSITION*) {
  return B().hasLeap && B().d <= 8.0f && B().w >= 1.0f && B().w <= 6.0f;
}
// The run's condition also holds in normal mode, but its row comes after this one, so in practice
// he walks until a taunt has changed the mode.
int32_t tolvoWalkRow(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return B().mode == SQUAD_LEADER_NORMAL && B().d >= kNear; }
int32_t tolvoRunRow(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return B().d >= kNear; }
// Asks for 10 units of room behind him because tolvoLeapBackEnter doubles the animation's travel.
int32_t tolvoLeapBackRow(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return near() && B().w >= 10.0f; }
int32_t tolvoGrabRow(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  return B().hasKnife && healthFraction(c) < 0.25f && B().d <= 2.0f && B().angle <= 45.0f;
}
int32_t tolvoGrabRowNear(LEVEL_OBJECT* c, const CONTROL_TRANSITION* t) { return near() && tolvoGrabRow(c, t); }
int32_t tolvoChargedNear(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return near() && B().mode != SQUAD_LEADER_NORMAL; }
int32_t tolvoGrabClose(LEVEL_OBJECT*, const CONTROL_TRANSITION*) {
  return B().hasKnife && B().d <= 2.0f && B().angle <= 45.0f;
}
int32_t tolvoThrowDistance(LEVEL_OBJECT*, const CONTROL_TRANSITION*) {
  return B().hasKnife && B().d >= 3.0f && B().d <= 20.0f;
}
int32_t tolvoSlashDistance(LEVEL_OBJECT*, const CONTROL_TRANSITION*) {
  return B().hasKnife && B().d >= 1.0f && B().d <= 6.0f;
}
