// The creature battle of the ice cavern: its states, its callbacks and the hero's side of the
// tail swing and the finishing grab.
#include "bosses/drulmak.h"

#include <cmath>

#include "ai/SUPP.h"
#include "ai/ai.h"
#include "ai/harek.h"
#include "ai/harekneeds.h"
#include "ai/height.h"
#include "ai/harekseqneeds.h"
#include "ai/statehooks.h"
#include "bosses/bossservices.h"
#include "bosses/drulmak_arena.h"
#include "bosses/misc_ai.h"
#include "camera/gamecam.h"
#include "collision/bonecollide.h"
#include "collision/objcoll.h"
#include "collision/room.h"
#include "collision/objcollneeds.h"
#include "core/gamestate.h"
#include "core/inputxb.h"
#include "frontend/hud.h"
#include "level/levelobj.h"
#include "psys/effects.h"
#include "psys/shockwave.h"
#include "psys/weather.h"
#include "render/model.h"
#include "render/object.h"

// Holds the battle's shared state: the claw latch, the throw, the pit and the climb all pass
// values between callbacks through it. drulmakInit replaces it as a whole, so a new field needs no
// reset line of its own.
DRULMAK_BATTLE gDrulmakBattle;
// Null means no battle. drulmakInit passes its address in the boss setup and drulmakDestroy clears
// it; the HUD, the hero's callback and the stalactite queries test it before they use the
// creature.
LEVEL_OBJECT* gDrulmak = nullptr;
uint32_t gDrulmakActive = 0;
// While this is 0, drulmakEntrance3 does not move on, and drulmakPreUpdate stops before the pit
// checks and the body's stalactite test.
uint32_t gDrulmakBattleStarted = 0;
// Their quotient A / B scales the damage of a throw, see drulmakThrowShare.
int32_t gDrulmakThrowCountA = 0, gDrulmakThrowCountB = 0;
// The direction from the creature to the hero, in radians from 0 to two pi, refreshed while the
// creature is in drulmakStunned.
float gDrulmakGrabAngle = 0;

namespace {
constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 6.28318530717959f;
constexpr uint32_t kB01 = CST_BLEND_01, kB02 = CST_BLEND_02;
constexpr uint32_t cb(uint16_t i) { return csCond(CSCOND_CALLBACK, i); }
constexpr uint32_t ended() { return csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0); }
constexpr uint32_t chance(uint32_t n) { return csCond(CSCOND_RANDOM, n); }
// Slots past the end of the list stay zero. An empty list gives the unconditional entry that
// closes tables such as tChoose and tClose. The list must fit in t.conditions, as the loop does
// not check its length.
constexpr CONTROL_TRANSITION to(const CONTROL_STATE* s, uint32_t blend, std::initializer_list<uint32_t> c) {
  CONTROL_TRANSITION t{s, CS_TARGET_STATE, 0, blend, {}};
  int i = 0;
  for (uint32_t w : c) t.conditions[i++] = w;
  return t;
}
// Names no target. The hit states need this because they interrupt more than one stun window and
// have to go back to the state that openStun stored in returnState.
constexpr CONTROL_TRANSITION back(uint32_t blend, std::initializer_list<uint32_t> c) {
  CONTROL_TRANSITION t{nullptr, CS_TARGET_RETURN, 0, blend, {}};
  int i = 0;
  for (uint32_t w : c) t.conditions[i++] = w;
  return t;
}
// State flag A sets of the table.
constexpr uint64_t F_HEAVY = csBit(0) | csBit(5) | csBit(10) | csBit(13) | csBit(27);
// F_HEAVY without bit 0.
constexpr uint64_t F_GUARD = csBit(5) | csBit(10) | csBit(13) | csBit(27);
// F_CORNER with bit 0 added; both lack the bit 13 that F_HEAVY and F_GUARD carry.
constexpr uint64_t F_DOWN = csBit(0) | csBit(5) | csBit(10) | csBit(27);
constexpr uint64_t F_CORNER = csBit(5) | csBit(10) | csBit(27);
constexpr uint64_t F_LIGHT = csBit(0) | csBit(13);
constexpr uint64_t F_STUN = csBit(13);
constexpr uint64_t F_STUNNED = csBit(13) | csBit(29);
constexpr uint64_t F_HELD = csBit(0);
constexpr uint64_t kInvulnerable = BOSS_STATE_INVULNERABLE;

const char* const kRoar = "drulmroar";
const char* const kHurt = "drulmhurt";

DRULMAK_BATTLE& B() { return gDrulmakBattle; }
// The guard to pass before positionOf, setHeading, teleport or bonePoint, which dereference the
// scene object unchecked.
bool placed(const LEVEL_OBJECT* o) { return o && o->ai && o->sceneObject; }
// Reads the translation from the placement matrix of the buffer now in use; gMatrixBuffer selects
// one of two.
xmathVector positionOf(const LEVEL_OBJECT* o) {
  const float* m = o->sceneObject->placement[gMatrixBuffer & 1].m;
  return {m[12], m[13], m[14]};
}
// Height is left out: a hero 1 away and 3 higher is still at distance 1.
float flatDistance(const xmathVector& a, const xmathVector& b) {
  const float x = a.x - b.x, z = a.z - b.z;
  return std::sqrt(x * x + z * z);
}
float wrap(float a) {
  a = std::fmod(a, kTwoPi);
  return a < 0 ? a + kTwoPi : a;
}
void setHeading(LEVEL_OBJECT* o, float heading) {
  o->ai->heading = wrap(heading);
  xmathMatrix r;
  xmathRotationMatrixY(&r, o->ai->heading);
  // Both buffers get the rotation, so the heading does not flip back when gMatrixBuffer changes.
  // Only the first twelve floats are written, because m[12] to m[14] hold the position.
  for (xmathMatrix& m : o->sceneObject->placement)
    for (int k = 0; k < 12; ++k) m.m[k] = r.m[k];
  o->sceneObject->poseDirty[0] = o->sceneObject->poseDirty[1] = 1;
}
// The object keeps its current room, so the point has to make sense in that room. Both poses are
// marked for rebuilding, as in setHeading.
void teleport(LEVEL_OBJECT* o, const xmathVector& at) {
  levelObjectTeleport(o, o->sceneObject->room, &at);
  o->sceneObject->poseDirty[0] = o->sceneObject->poseDirty[1] = 1;
}
float animProgress(const LEVEL_OBJECT* o) {
  // A negative index means no background animation and would turn into a huge one in the cast
  // below. Returning 0 keeps progress tests such as the one in drulmakChargeEndUpdate from
  // passing.
  if (!placed(o) || o->ai->backgroundAnim < 0) return 0;
  return objectGetAnimationProgress(o->sceneObject, uint32_t(o->ai->backgroundAnim));
}
// The world position of a bone (the placement's point when the pose has none).
xmathVector bonePoint(const LEVEL_OBJECT* o, uint32_t bone) {
  const SCENE_OBJECT* so = o->sceneObject;
  const xmathMatrix* bones = so->boneMatrices[gMatrixBuffer & 1];
  // The index is checked against the model as well, so a model with fewer bones takes the fallback
  // instead of reading past its matrices.
  if (bones && so->model && bone < so->model->boneCount()) return {bones[bone].m[12], bones[bone].m[13], bones[bone].m[14]};
  // Without a pose: the body's axis, one unit a bone step up and forward.
  const xmathVector p = positionOf(o);
  const float* m = so->placement[gMatrixBuffer & 1].m;
  // Only the last digit of the bone number counts: bone 7 gives 1.4 along the body's forward axis,
  // and so would bone 17. The height is 1.5 for all of them.
  const float k = float(bone % 10) * 0.2f;
  return {p.x + m[8] * k, p.y + 1.5f, p.z + m[10] * k};
}
float segmentPointDistance(const xmathVector& a, const xmathVector& b, const xmathVector& p) {
  const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
  const float len2 = dx * dx + dy * dy + dz * dz;
  // The projection of p on the segment, as a share of its length. When both ends coincide the
  // division is skipped and the distance is measured to a.
  float t = len2 > 1e-12f ? ((p.x - a.x) * dx + (p.y - a.y) * dy + (p.z - a.z) * dz) / len2 : 0.0f;
  // Clamping makes the ends count as ends. For a segment from x = 0 to x = 2 and a point at x = 3,
  // t goes from 1.5 to 1 and the distance is 1.
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  const float x = a.x + dx * t - p.x, y = a.y + dy * t - p.y, z = a.z + dz * t - p.z;
  return std::sqrt(x * x + y * y + z * z);
}

// ---- the stalactite segment tests ----
constexpr float kStalactiteRadius = 0.5f, kStalactiteHeight = 2.0f;
// Filters the level's object list for testSegments. The scene object has to exist because
// positionOf reads it next, and stalactites outside the arena room are left alone.
bool testable(const LEVEL_OBJECT* s, const LEVEL_OBJECT* creature) {
  if (s->kind != STALACTITE_KIND || (s->flags & 0x1000404u)) return false;
  if (s == gPlayerLevelObject || s == creature || s->withoutCollision) return false;
  return s->sceneObject && s->sceneObject->model && s->sceneObject->room == DRULMAK_ARENA_ROOM;
}
// Each stalactite of the arena a segment touches gets the creature's hit.
void testSegments(LEVEL_OBJECT* creature, const uint32_t (*pairs)[2], int32_t count, float radius) {
  // Room for four pairs, which kArms fills completely; a longer table needs larger arrays. The
  // bones are read once, before the walk over the objects.
  xmathVector a[4], b[4];
  for (int32_t i = 0; i < count; ++i) a[i] = bonePoint(creature, pairs[i][0]), b[i] = bonePoint(creature, pairs[i][1]);
  for (LEVEL_OBJECT* s = gLevelObjectList; s;) {
    // Taken before the contact call, so the walk does not depend on s after the stalactite has
    // reacted.
    LEVEL_OBJECT* next = s->next;
    if (testable(s, creature)) {
      const xmathVector base = positionOf(s);
      for (int32_t i = 0; i < count; ++i) {
        // The stalactite as a vertical capsule of its height.
        bool touched = false;
        // Samples five points, at heights 0, 0.5, 1, 1.5 and 2. With the arms' radius of 0.2 a
        // point counts as touched within 0.7, with the body's 0.5 within 1.0.
        for (float h = 0; h <= kStalactiteHeight && !touched; h += 0.5f)
          touched = segmentPointDistance(a[i], b[i], {base.x, base.y + h, base.z}) <= radius + kStalactiteRadius;
        if (touched) {
          collisionStalactiteContact(s, creature);
          // One contact for a stalactite in a call, even when several segments touch it.
          break;
        }
      }
    }
    s = next;
  }
}
constexpr uint32_t kBody[][2] = {{DRULMAK_BONE_BODY, DRULMAK_BONE_HEAD}};
// Each arm is a chain of three bones with consecutive numbers, so the bone constants must keep
// that order.
constexpr uint32_t kArms[][2] = {{DRULMAK_BONE_LEFT_ARM, DRULMAK_BONE_LEFT_ARM + 1},
                                 {DRULMAK_BONE_LEFT_ARM + 1, DRULMAK_BONE_LEFT_ARM + 2},
                                 {DRULMAK_BONE_RIGHT_ARM, DRULMAK_BONE_RIGHT_ARM + 1},
                                 {DRULMAK_BONE_RIGHT_ARM + 1, DRULMAK_BONE_RIGHT_ARM + 2}};
// Three segments that fan out from the body to the tail, used while the hero swings the creature.
constexpr uint32_t kSwung[][2] = {{DRULMAK_BONE_BODY, DRULMAK_BONE_TAIL_END},
                                  {DRULMAK_BONE_BODY, DRULMAK_BONE_TAIL_A},
                                  {DRULMAK_BONE_BODY, DRULMAK_BONE_TAIL_B}};

// ---- the claws and the head on the hero ----
// Each arm as two segments (its hit channel: left 0, right 1) and the head, against the hero's
// bones; a touch is the creature's blow through the hero's hit callback, once a state.
struct Limb {
  uint32_t from, to;
  // Index into lastHitBy; -1 for the head, which leaves no hand record.
  int32_t channel;
};
// The order decides ties: strikeHero stops at the first limb that touches, so the left arm comes
// before the right and the head is last.
constexpr Limb kLimbs[] = {{DRULMAK_BONE_LEFT_ARM, DRULMAK_BONE_LEFT_ARM + 1, 0},
                           {DRULMAK_BONE_LEFT_ARM + 1, DRULMAK_BONE_LEFT_ARM + 2, 0},
                           {DRULMAK_BONE_RIGHT_ARM, DRULMAK_BONE_RIGHT_ARM + 1, 1},
                           {DRULMAK_BONE_RIGHT_ARM + 1, DRULMAK_BONE_RIGHT_ARM + 2, 1},
                           {DRULMAK_BONE_NECK, DRULMAK_BONE_HEAD, -1}};
constexpr float kClawRadius = 0.2f;
// Called every frame of a swipe or charge. clawStruckIn remembers the state that already landed a
// blow, so one swipe hurts once. drulmakCharge and drulmakChargeLoop are different states and can
// each land one.
void strikeHero(LEVEL_OBJECT* c) {
  LEVEL_OBJECT* hero = gPlayerLevelObject;
  const CONTROL_STATE* now = c->ai->currentState;
  if (!placed(hero) || hero == c || !now || B().clawStruckIn == now) return;
  // The blow goes through the hero's own state definition. Without a hit callback nothing is
  // recorded, so the state's one blow is not used up.
  const CS_CALLBACK* hit = hero->ai->stateDef ? controlStateCallback(hero->ai->stateDef->hit, CS_CB_DEF_HIT) : nullptr;
  if (!hit) return;
  for (const Limb& l : kLimbs) {
    const xmathVector a = bonePoint(c, l.from), b = bonePoint(c, l.to);
    BONE_SEGMENT_HIT contact;
    if (!collisionSegmentVsBones(&a, &b, hero, kClawRadius, &contact)) continue;
    // The hero's side reads which hand struck from the channel's last victim.
    if (l.channel >= 0) c->ai->lastHitBy[l.channel] = hero;
    const uint32_t info = controlStateHitInfo(&contact.point, hero->sceneObject, c->sceneObject, l.to);
    // Set before the callback runs, so the blow already counts as given while the hero reacts.
    B().clawStruckIn = now;
    hit->hit(hero, c, int16_t(contact.bone), info);
    return;
  }
}
// A footstep on the animation's foot events.
void footstep(LEVEL_OBJECT* c) {
  // Either event bit is enough, and both in one frame still make a single sound.
  if (c->sceneObject->eventsSet & (0x400000u | 0x800000u)) gBossServices.sound(c, "drulmfootstep");
}

// ---- damage ----
void clampHealth(LEVEL_OBJECT* c) {
  // Until drulmakCorneredEnter sets finisherAllowed, health is lifted back to the floor share, so
  // blows and throws can bring the creature to the finish but not kill it.
  if (!B().finisherAllowed && c->health < c->maxHealth * DRULMAK_FLOOR_SHARE) c->health = c->maxHealth * DRULMAK_FLOOR_SHARE;
}
void throwDamage(LEVEL_OBJECT* c) {
  // The share is a percentage of the maximum: with equal counts a throw costs about 26.7 percent,
  // with count A at 0 about 16.7 percent.
  c->health -= c->maxHealth * 0.01f * drulmakThrowShare(gDrulmakThrowCountA, gDrulmakThrowCountB);
  clampHealth(c);
  inputRequestRumble(&gPad, uint32_t(0.3f * 255.0f), 0);
}
// The small margin absorbs rounding, since clampHealth leaves the health right on this limit.
bool atFloorShare(const LEVEL_OBJECT* c) { return c->health <= c->maxHealth * DRULMAK_FLOOR_SHARE + 1e-3f; }

void poundEffects(LEVEL_OBJECT* c) {
  xmathVector feet = positionOf(c);
  feet.y += 0.5f;
  gBossServices.effect("drulmpoundground", c, &feet);
  // The debris falls from above the arena's centre, wherever the creature stands.
  const xmathVector ceiling{kDrulmakArenaCentre.x, DRULMAK_FLOOR + 6.0f, kDrulmakArenaCentre.z};
  gBossServices.effect("drulmceildebris", c, &ceiling);
}
// Opens the window in which blows count. The return state and the number of hits are stored before
// the window opens, the duration after it.
void openStun(LEVEL_OBJECT* c, const CONTROL_STATE* returnState, int32_t hits, float seconds) {
  c->ai->returnState = returnState;
  c->ai->bossStunHits = hits;
  // The window's phase is taken from the health first; its length follows that phase.
  miscbossOpenStunWindow(c, nullptr);
  // Half a second less for each phase: a base of 5.0 gives 4.0 at phase 2, a base of 2.0 gives 1.5
  // at phase 1.
  c->ai->bossStunDuration = seconds - 0.5f * float(gBossPhase);
}
}  // namespace

float drulmakThrowShare(int32_t a, int32_t b) {
  // A throw before the hero's code has counted anything (b at 0) would divide by zero.
  if (b <= 0) return 26.666666f;
  // For example, counts of 3 and 4 give 16.67 + 7.5, about 24.2. Equal counts give the same value
  // as the early return above.
  return 16.666666f + 10.0f * float(a) / float(b);
}

// ---- the states ----
#define T(name) const CONTROL_TRANSITION name[]
// Works on real arrays only; a pointer or nullptr would give a wrong count or not compile, which
// is why states without transitions use S0.
#define N(t) int32_t(sizeof(t) / sizeof((t)[0]))
// The tables below take these addresses before the states are defined. The extern is needed
// because a const at namespace scope would otherwise be internal and want its value here.
extern const CONTROL_STATE drulmakEntranceRoar, drulmakEntrance2, drulmakEntrance3, drulmakEntrance4;
T(tEntranceRoar) = {to(&drulmakEntrance2, 0, {ended()})};
T(tEntrance2) = {to(&drulmakEntrance3, 0, {ended()})};
// Waits for the battle flag instead of the animation's end, so the creature can hold this pose as
// long as needed.
T(tEntrance3) = {to(&drulmakEntrance4, kB02, {cb(C_drulmakIsBattleStarted)})};
T(tEntrance4) = {to(&drulmakIdle, 0, {ended()})};
T(tIdle) = {to(&drulmakChoose, kB01, {})};
// The fight's hub: within 1.5 it goes to drulmakClose, otherwise it charges.
T(tChoose) = {to(&drulmakClose, 0, {cb(C_drulmakIsNearHero)}), to(&drulmakCharge, 0, {})};
// At most one side test holds, and each is joined with a random roll. When neither swipe is taken
// the creature charges, even though the hero is near.
T(tClose) = {to(&drulmakSwipeLeft, kB01, {cb(C_drulmakIsSwipeLeft), chance(512)}),
             to(&drulmakSwipeRight, kB01, {cb(C_drulmakIsSwipeRight), chance(512)}), to(&drulmakCharge, 0, {})};
T(tSwipe) = {to(&drulmakIdle, 0, {ended()})};
// The evading test stands before the animation's end, here and in tChargeLoop, so an evading hero
// can cut the charge short at any point of it.
T(tCharge) = {to(&drulmakCaught, kB01, {cb(C_drulmakIsHeroEvading)}), to(&drulmakChargeLoop, 0, {ended()})};
T(tChargeLoop) = {to(&drulmakCaught, kB01, {cb(C_drulmakIsHeroEvading)}),
                  to(&drulmakChargeEnd, kB01, {cb(C_drulmakIsChargeOver)})};
T(tChargeEnd) = {to(&drulmakDazed1, 0, {ended()})};
T(tCaught) = {to(&drulmakPoundStart, 0, {ended()})};
T(tPoundStart) = {to(&drulmakPound, 0, {ended()})};
T(tDazed1) = {to(&drulmakDazed2, 0, {ended()})};
// The middle daze lasts as long as the stun window, not as long as its animation. tAfter2 works
// the same way.
T(tDazed2) = {to(&drulmakDazed3, kB02, {cb(C_drulmakIsStunOver)})};
T(tDazed3) = {to(&drulmakPound, 0, {ended()})};
T(tPound) = {to(&drulmakAfterPound1, 0, {ended()})};
T(tAfter1) = {to(&drulmakAfterPound2, 0, {ended()})};
T(tAfter2) = {to(&drulmakAfterPound3, kB02, {cb(C_drulmakIsStunOver)})};
T(tAfter3) = {to(&drulmakIdle, 0, {ended()})};
T(tHit) = {back(kB01, {ended()})};
// If the window closes before the hero has grabbed the tail, the creature recovers with a pound,
// which opens the next, shorter window.
T(tStunned) = {to(&drulmakPound, kB01, {cb(C_drulmakIsStunOver)})};
T(tSwung1) = {to(&drulmakSwung2, 0, {ended()})};
// Driven from the hero's side: his throw sequence sets the thrown flag that this condition reads.
T(tSwung2) = {to(&drulmakReleased, kB01, {cb(C_drulmakIsReleased)})};
T(tReleased) = {to(&drulmakFlying, 0, {ended()})};
// The normal way out of the flight. Over the pit, drulmakPreUpdate forces drulmakPit or
// drulmakClimb instead.
T(tFlying) = {to(&drulmakLanding, 0, {cb(C_drulmakIsLanded)})};
T(tLanding) = {to(&drulmakGettingUp, 0, {ended()})};
T(tGettingUp) = {to(&drulmakPound, 0, {ended()})};
T(tPit) = {to(&drulmakClimb, 0, {ended()})};
// The cornered entry has to come first, because the second one also holds at the animation's end
// and would hide it. Health at the floor share leads to the finish, otherwise the fight goes on
// with a stun window.
T(tClimb) = {to(&drulmakCornered1, 0, {ended(), cb(C_drulmakIsCornered)}), to(&drulmakAfterPound1, 0, {ended()})};
T(tCornered1) = {to(&drulmakCornered2, 0, {ended()})};
T(tDeath1) = {to(&drulmakDeath2, 0, {ended()})};
T(tDeath2) = {to(&drulmakDeath3, 0, {ended()})};

#define S(name, bg, speed, t, en, up, ex, flags) \
  const CONTROL_STATE name = {#name, bg, 0, speed, 1.0f, t, N(t), en, up, ex, nullptr, flags};
// For end states with no way out of their own. drulmakCornered2 waits there until the hero's
// finishing grab moves the creature to drulmakDeath1.
#define S0(name, bg, speed, en, up, ex, flags) \
  const CONTROL_STATE name = {#name, bg, 0, speed, 1.0f, nullptr, 0, en, up, ex, nullptr, flags};
// Shares the pound's animation, speed and enter callback, so the entrance shows the same ground
// and ceiling effects.
S(drulmakEntranceRoar, 20060, 1.25f, tEntranceRoar, C_drulmakPoundEnter, C_drulmakEntranceRoarUpdate, 0, F_LIGHT)
S(drulmakEntrance2, 20600, 1.0f, tEntrance2, 0, 0, 0, F_STUN)
S(drulmakEntrance3, 20601, 1.0f, tEntrance3, 0, 0, 0, F_STUN)
S(drulmakEntrance4, 20602, 1.0f, tEntrance4, 0, 0, 0, F_GUARD)
S(drulmakIdle, 100, 1.0f, tIdle, 0, 0, 0, F_HEAVY)
const CONTROL_STATE drulmakChoose = {"drulmakChoose", CS_BRANCH, CS_BRANCH, 1.0f, 1.0f, tChoose, N(tChoose),
                                     C_drulmakClearVulnerable, 0, 0, nullptr, F_GUARD};
S(drulmakClose, 100, 1.0f, tClose, C_drulmakClearVulnerable, 0, 0, F_LIGHT)
S(drulmakSwipeLeft, 20960, 1.0f, tSwipe, 0, C_drulmakSwipeUpdate, 0, F_LIGHT)
S(drulmakSwipeRight, 20961, 1.0f, tSwipe, 0, C_drulmakSwipeUpdate, 0, F_LIGHT)
CONTROL_STATE drulmakCharge = {"drulmakCharge", 20200, 0, 1.0f, 1.0f, tCharge, N(tCharge), C_drulmakChargeEnter,
                               C_drulmakChargeUpdate, 0, nullptr, F_HEAVY};
// Not const, like drulmakCharge, because the charge callbacks change backgroundSpeed while the
// state plays.
CONTROL_STATE drulmakChargeLoop = {"drulmakChargeLoop", 20201, 0, 1.0f, 1.0f, tChargeLoop, N(tChargeLoop), 0,
                                   C_drulmakChargeUpdate, 0, nullptr, F_HEAVY};
S(drulmakChargeEnd, 20211, 1.0f, tChargeEnd, C_drulmakChargeEndEnter, C_drulmakChargeEndUpdate, 0, F_GUARD)
S(drulmakCaught, 20950, 1.0f, tCaught, C_drulmakCaughtEnter, 0, C_drulmakCaughtExit, F_GUARD)
S(drulmakPoundStart, 20000, 1.0f, tPoundStart, C_drulmakSoundEnter, 0, 0, F_LIGHT)
S(drulmakDazed1, 20300, 1.0f, tDazed1, 0, C_miscbossUpdateStunWindow, 0, F_STUN)
S(drulmakDazed2, 20301, 1.0f, tDazed2, 0, C_miscbossUpdateStunWindow, 0, F_STUN)
S(drulmakDazed3, 20302, 1.0f, tDazed3, 0, C_miscbossUpdateStunWindow, C_miscbossClearVulnerable, F_GUARD)
S(drulmakPound, 20060, 1.25f, tPound, C_drulmakPoundEnter, C_drulmakPoundUpdate, 0, F_LIGHT)
S(drulmakAfterPound1, 20600, 1.0f, tAfter1, 0, C_miscbossUpdateStunWindow, 0, F_STUN)
S(drulmakAfterPound2, 20601, 1.0f, tAfter2, 0, C_miscbossUpdateStunWindow, 0, F_STUN)
S(drulmakAfterPound3, 20602, 1.0f, tAfter3, 0, C_miscbossUpdateStunWindow, C_miscbossClearVulnerable, F_GUARD)
S(drulmakHitA, 20500, 2.0f, tHit, C_drulmakHitEnter, C_miscbossUpdateStunWindow, 0, F_STUN)
S(drulmakHitB, 20501, 2.0f, tHit, C_drulmakHitEnter, C_miscbossUpdateStunWindow, 0, F_STUN)
const CONTROL_STATE drulmakStunned = {"drulmakStunned", 20810, 20812, 1.0f, 1.0f, tStunned, N(tStunned), C_drulmakStunEnter,
                                      C_drulmakStunnedUpdate, C_miscbossClearVulnerable, nullptr, F_STUNNED};
// No table leads here; the hero's tail grab puts the creature into this state.
S(drulmakSwung1, 20400, 1.0f, tSwung1, C_drulmakSwung1Enter, 0, 0, F_HELD)
S(drulmakSwung2, 20401, 1.0f, tSwung2, C_drulmakSwung2Enter, C_drulmakSwung2Update, 0, F_HELD)
S(drulmakReleased, 20402, 1.0f, tReleased, C_drulmakReleasedEnter, 0, C_drulmakReleasedExit, F_HELD)
S(drulmakFlying, 20403, 1.0f, tFlying, C_drulmakFlyingEnter, C_drulmakFlyingUpdate, 0, F_HELD)
S(drulmakLanding, 20404, 1.0f, tLanding, C_drulmakLandingEnter, 0, 0, F_DOWN)
S(drulmakGettingUp, 20900, 1.5f, tGettingUp, 0, 0, 0, F_DOWN)
S(drulmakPit, 20920, 1.0f, tPit, C_drulmakPitEnter, 0, C_drulmakPitExit, F_HELD)
S(drulmakClimb, 20910, 1.0f, tClimb, C_drulmakClimbEnter, C_drulmakClimbUpdate, C_drulmakClimbExit, F_DOWN)
S(drulmakCornered1, 20940, 1.0f, tCornered1, C_drulmakCorneredEnter, 0, 0, F_CORNER)
S0(drulmakCornered2, 20941, 1.0f, C_drulmakCorneredEnter, 0, 0, F_CORNER)
S(drulmakDeath1, 20930, 1.0f, tDeath1, C_drulmakDeathEnter, 0, 0, F_HELD)
S(drulmakDeath2, 20931, 1.0f, tDeath2, 0, 0, 0, F_HELD)
S0(drulmakDeath3, 20931, 0.0f, C_drulmakDeathEnd, 0, 0, F_HELD)

const CONTROL_STATE_DEF gDrulmakDef = [] {
  CONTROL_STATE_DEF d{"drulmak", &drulmakEntranceRoar, 1.0f, 0, ~uint64_t(0), C_drulmakInit, C_drulmakPreUpdate, 0, 0,
                      &drulmakIdle, nullptr, nullptr};
  // These callbacks are assigned by name; heroQuery is the one that tells the hero which sequence
  // a strike on the creature starts.
  d.destroy = C_drulmakDestroy;
  d.hit = C_drulmakHit;
  d.override = C_drulmakStrikeCheck;
  d.heroQuery = C_drulmakStrikeState;
  return d;
}();

// ---- init, pre-update, destroy ----
void drulmakInit(LEVEL_OBJECT* c) {
  DRULMAK_BATTLE& b = B();
  b.firstHitSaid = b.firstStunSaid = b.tailHintShown = 0;
  // From any other start point there is no battle: gDrulmak and gDrulmakActive stay untouched and
  // no arena is built.
  if (gStartPoint != DRULMAK_START_POINT || !c || !c->ai) return;
  miscAiLoadStalactiteModels();
  BOSS_SETUP s;
  s.stateFlags = 0x10000000u;
  s.global = &gDrulmak;
  s.hudModel = "drulmakhud_idle.mdl";
  s.hudKind = 4;
  s.targetsPlayer = false;
  s.framing = 5;
  s.framingA = 0.6f;
  s.framingB = 0.06f;
  s.phases = 3;
  miscbossInit(c, s, nullptr);
  c->ai->pushRadius = 1.0f;
  drulmakArenaCreate(DRULMAK_ARENA_ROOM);
  // Set after miscbossInit so these values stand. Both HUD values follow, so the bar starts full.
  c->health = c->maxHealth = DRULMAK_MAX_HEALTH;
  gHud.bossStartHealth = gHud.bossShownHealth = DRULMAK_MAX_HEALTH;
  if (LEVEL_OBJECT* hero = gPlayerLevelObject) {
    // The same two bits that drulmakIsHeroEvading tests; left set, they would end the first charge
    // at once.
    hero->behaviourFlags &= ~(0x10000u | 0x20000000u);
    hero->flags |= 0x1000u;
  }
  // The grabs narrow this to 90 and the release in drulmakHeroStateCallback brings it back to 120.
  gCameraFocalAngle = 120.0f;
  // The fight camera frames the creature and the hero between 2.5 and 10.0.
  gGameCamTweaks.minFightFrame = 2.5f;
  gGameCamTweaks.maxFightFrame = 10.0f;
  // Wipes the whole record, so anything the battle needs in it must be written after this line.
  b = DRULMAK_BATTLE{};
  gDrulmakBattleStarted = 0;
  gDrulmakFaceToFace = 0;
  gBossVulnerable = 0;
  gDrulmakActive = 1;
}

int32_t drulmakPreUpdate(LEVEL_OBJECT* c) {
  if (!placed(c)) return 1;
  stateAiUpdateFallState(c);
  // Stands before the test against gDrulmak, so it runs for whichever creature uses this
  // definition.
  drulmakReleaseBrokenGrab(c);
  if (c != gDrulmak) return 1;
  // Catches health lowered by something other than drulmakHit and throwDamage, which clamp for
  // themselves.
  clampHealth(c);
  // Out of the state its claws struck in, they may strike again.
  if (B().clawStruckIn && c->ai->currentState != B().clawStruckIn) B().clawStruckIn = nullptr;
  if (!gDrulmakBattleStarted) return 1;
  DRULMAK_BATTLE& b = B();
  // The hero's pit check, once a battle.
  if (LEVEL_OBJECT* hero = gPlayerLevelObject; placed(hero) && !b.heroPitChecked) {
    // The drop of the floor under the hero, not of the hero himself: more than 5 means he is over
    // the pit.
    const float depth = DRULMAK_FLOOR - hero->floorHeight;
    const float height = DRULMAK_FLOOR - positionOf(hero).y;
    const bool holds = hero->ai->holding != nullptr;
    // While holding someone he is lost as soon as he is over the pit. Otherwise he must have sunk
    // by 1.0, so at 0.4 below the arena floor he is still spared.
    if (depth > 5.0f && (holds || height >= 1.0f)) {
      b.heroPitChecked = 1;
      // Holding someone, both let go of each other.
      if (LEVEL_OBJECT* held = hero->ai->holding) {
        // Released in both directions and before the death starts, so neither side is still tied
        // to the other when his state changes.
        suppReleaseGrabbed(hero, held);
        suppReleaseGrabbed(held, hero);
      }
      harekEnterPitDeath(hero);
    }
  }
  // The creature's pit.
  const float y = positionOf(c).y;
  if (y >= DRULMAK_FLOOR - 1.5f) c->sceneObject->flags |= 0x40u;
  else c->sceneObject->flags &= ~0x40u;
  // Five below the arena floor counts as fallen. inPit is not cleared again during the battle, so
  // drulmakPit plays once and later falls go straight to the climb.
  if (y <= DRULMAK_FLOOR - 5.0f) {
    if (b.inPit) {
      // A later fall climbs out at once; the first one's own sequence (the pit state) runs first.
      if (!b.climbing && c->ai->currentState != &drulmakPit) {
        // Clearing thrown with the damage makes a throw cost health once, either here or in
        // drulmakLandingEnter.
        if (b.thrown) throwDamage(c), b.thrown = 0;
        controlStateSet(c, &drulmakClimb, 0);
      }
    } else {
      b.inPit = 1;
      // Saved before the state change, because drulmakPitEnter moves the creature away and
      // drulmakPitExit needs this point to bring it back.
      b.pitFallPoint = positionOf(c);
      if (b.thrown) throwDamage(c), b.thrown = 0;
      controlStateSet(c, &drulmakPit, 0);
    }
  }
  testSegments(c, kBody, 1, 0.5f);
  return 1;
}

void drulmakDestroy(LEVEL_OBJECT* c) {
  if (LEVEL_OBJECT* hero = gPlayerLevelObject) hero->flags &= ~(0x10000000u | 0x1000u);
  // The globals are cleared only by the creature that owns the battle; another one being destroyed
  // leaves them alone.
  if (c == gDrulmak) {
    gDrulmak = nullptr;
    gDrulmakActive = 0;
  }
}

// ---- blows ----
int32_t drulmakHit(LEVEL_OBJECT* c, LEVEL_OBJECT* attacker, int16_t zone, uint32_t) {
  // A blow either only plays a reaction and returns 0, or takes damage and returns 1. The second
  // needs an open stun window, a state that is not invulnerable, and a fight neither won nor in
  // its face-to-face finish.
  if (!placed(c)) return 0;
  const uint64_t f = c->ai->currentState ? c->ai->currentState->stateFlags : 0;
  // The count must be above 0, or a phase count not yet set would read as a won fight.
  const bool won = gBossPhase >= gBossPhaseCount && gBossPhaseCount > 0;
  if (won || gDrulmakFaceToFace || (f & kInvulnerable) || !c->ai->bossStunOpen) {
    if (attacker)
      stateAiPlayHitReaction(c, attacker, attacker->ai ? harekFindAttackByState(attacker->ai->currentState) : nullptr, 0);
    return 0;
  }
  // Three nearly equal parts of 0 to 999: up to 330 gives animation 2, 331 to 660 gives 3, the
  // rest gives 4.
  const uint32_t r = effectsRandom() % 1000;
  gBossServices.headAnim(r <= 330 ? 2 : r <= 660 ? 3 : 4);
  if (!B().firstHitSaid) {
    B().firstHitSaid = 1;
    gBossServices.sound(c, "drulmfirsthit");
  }
  gBossServices.sound(c, kHurt);
  SOLDIER_HIT_RECORD out;
  // Bit 3 of the zone picks the reaction: zone 9 leads to drulmakHitA, zone 4 to drulmakHitB.
  gBossServices.damage(attacker, c, zone, 0.25f, &out, (uint16_t(zone) & 0x8) ? &drulmakHitA : &drulmakHitB, nullptr);
  // Clamped before the state update, so the conditions checked there see the final health.
  clampHealth(c);
  controlStateUpdate(c);
  return 1;
}
void drulmakStrikeCheck(LEVEL_OBJECT* c) {
  if (gBossVulnerable == 1) miscbossOfferBossStrike(c);
}
const CONTROL_STATE* drulmakStrikeState(LEVEL_OBJECT*, const CONTROL_TRANSITION*) {
  // Before the finish a strike offers the tail grab, and only with a target in front.
  if (!gDrulmakFaceToFace) return gStrikeTargetFrontObject ? &harekDrulmakSeq9920 : nullptr;
  // drulmakDeathEnter raises the phase to the phase count, so the finishing grab is not offered a
  // second time.
  if (miscbossOfferedRelation() >= 0 && gBossPhase != gBossPhaseCount) return &harekDrulmakSeq9924;
  return nullptr;
}

// ---- state callbacks ----
int32_t drulmakClearVulnerable(LEVEL_OBJECT*, const CONTROL_STATE*) {
  gBossVulnerable = 0;
  return 1;
}
// Passes its own state on, so drulmakPoundUpdate plays the effects but opens no stun window.
int32_t drulmakEntranceRoarUpdate(LEVEL_OBJECT* c, const CONTROL_STATE* s) { return drulmakPoundUpdate(c, s); }
int32_t drulmakSwipeUpdate(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  if (!placed(c)) return 1;
  suppTurnTowardsHero(c);
  strikeHero(c);
  footstep(c);
  testSegments(c, kArms, 4, 0.2f);
  return 1;
}
int32_t drulmakChargeEnter(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  // Charges last longer as the fight goes on: 3 seconds at phase 0, 4 at phase 1, 5 from phase 2
  // on.
  B().chargeTime = std::fmin(float(gBossPhase) + 3.0f, 5.0f);
  B().chargeSpeedFactor = 1.0f;
  // The speeds live in the shared state objects and keep the last charge's values, so both are
  // reset here.
  drulmakCharge.backgroundSpeed = drulmakChargeLoop.backgroundSpeed = 1.0f;
  if (c) c->flags |= 0x200000u;
  gBossServices.sound(c, "drulmcharge");
  return 1;
}
int32_t drulmakChargeUpdate(LEVEL_OBJECT* c, const CONTROL_STATE* s) {
  if (!placed(c)) return 1;
  CONTROL_STATE* own = s == &drulmakCharge ? &drulmakCharge : &drulmakChargeLoop;
  // Gains 0.2 a second up to 1.1, so the top is reached after half a second. Each of the two
  // states ramps up for itself.
  own->backgroundSpeed = std::fmin(own->backgroundSpeed + 0.2f * gFrameTime, 1.1f);
  const float speed = B().chargeSpeedFactor;
  if (LEVEL_OBJECT* hero = gPlayerLevelObject; placed(hero)) {
    const xmathVector at = positionOf(hero);
    // The speed factor scales how sharply the creature turns after the hero; it does not touch the
    // animation speed above.
    suppTurnTowardsPoint(c, &at, 0.06f * speed, 0.005f * speed);
  }
  strikeHero(c);
  footstep(c);
  testSegments(c, kArms, 4, 0.2f);
  // One clock for both charge states. drulmakIsChargeOver reads it, but only drulmakChargeLoop
  // acts on it, so the first animation is not cut by the time.
  B().chargeTime = std::fmax(B().chargeTime - gFrameTime, 0.0f);
  return 1;
}
int32_t drulmakChargeEndEnter(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  gBossServices.sound(c, "drulmchargeend");
  return 1;
}
int32_t drulmakChargeEndUpdate(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  // The window opens halfway through the animation, and the open flag keeps later frames from
  // opening it again.
  if (!placed(c) || c->ai->bossStunOpen || animProgress(c) < 0.5f) return 1;
  // Allows one hit, after which the creature returns to drulmakStunned.
  openStun(c, &drulmakStunned, 1, 5.0f);
  return 1;
}
int32_t drulmakCaughtEnter(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  gBossServices.sound(c, "drulmcaught");
  B().chargeTime = 0;
  return 1;
}
int32_t drulmakCaughtExit(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  if (c) c->flags &= ~0x200000u;
  return 1;
}
int32_t drulmakSoundEnter(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  gBossServices.sound(c, kRoar);
  return 1;
}
int32_t drulmakPoundUpdate(LEVEL_OBJECT* c, const CONTROL_STATE* s) {
  if (!placed(c)) return 1;
  DRULMAK_BATTLE& b = B();
  // Happens once for each entry, as drulmakPoundEnter clears the flag. The moment scales with the
  // animation: at speed 1.25 it comes after 1.0 second in the state.
  if (b.poundEffect || c->ai->timeInState < 1.25f / (s && s->backgroundSpeed > 0 ? s->backgroundSpeed : 1.0f)) return 1;
  b.poundEffect = 1;
  xmathVector feet = positionOf(c);
  feet.y += 0.5f;
  gBossServices.effect("drulmpoundground", c, &feet);
  // The weather changes with the first pound, the entrance roar included, and stays that way for
  // the battle.
  if (!b.coldWeather) {
    b.coldWeather = 1;
    weather_set(3, c->sceneObject->scene);
    weather_morph(0.0f, 0.0f, 1.0f, 1.7f);
  }
  const xmathVector ceiling{kDrulmakArenaCentre.x, DRULMAK_FLOOR + 6.0f, kDrulmakArenaCentre.z};
  gBossServices.effect("drulmceildebris", c, &ceiling);
  gBossServices.shake(&feet, 2.0f, 5);
  drulmakArenaPound(3.0f);
  // Only the real pound stuns; the entrance shares this code and must not open a window. The 255
  // hits leave the time as the practical limit.
  if (s == &drulmakPound) openStun(c, &drulmakAfterPound1, 255, 2.0f);
  return 1;
}
int32_t drulmakPoundEnter(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  // The roar at its position; the pound's effects come once, 1.25 s in.
  gBossServices.sound(c, kRoar);
  B().poundEffect = 0;
  return 1;
}
int32_t drulmakStunEnter(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  if (!B().tailHintShown) {
    B().tailHintShown = 1;
    gBossServices.text(2);
  }
  (void)c;
  return 1;
}
// Counted on entering the hit state, so a blow counts once however long its animation runs.
int32_t drulmakHitEnter(LEVEL_OBJECT* c, const CONTROL_STATE* s) { return miscbossCountStunHit(c, s); }
int32_t drulmakStunnedUpdate(LEVEL_OBJECT* c, const CONTROL_STATE* s) {
  if (!placed(c)) return 1;
  if (LEVEL_OBJECT* hero = gPlayerLevelObject; placed(hero)) {
    const xmathVector h = positionOf(hero), p = positionOf(c);
    // With x first, angle 0 points along +Z and a hero straight along +X gives half pi, the
    // convention drulmakFlyingEnter uses for headings.
    gDrulmakGrabAngle = wrap(std::atan2(h.x - p.x, h.z - p.z));
  }
  return miscbossUpdateStunWindow(c, s);
}
int32_t drulmakSwung1Enter(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  if (c) c->flags |= 0x8u;
  return 1;
}
int32_t drulmakSwung2Enter(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  gBossServices.sound(c, "drulmswing");
  return 1;
}
int32_t drulmakSwung2Update(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  if (!placed(c)) return 1;
  testSegments(c, kSwung, 3, 0.5f);
  return 1;
}
int32_t drulmakReleasedEnter(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  // In the air the creature must not be offered for another strike.
  gBossVulnerable = 0;
  if (c) c->flags |= 0x800u;
  return 1;
}
int32_t drulmakReleasedExit(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  if (!placed(c)) return 1;
  // The hero may have let go already, so the hold is checked before it is released.
  if (LEVEL_OBJECT* hero = gPlayerLevelObject; placed(hero) && hero->ai->holding == c) suppReleaseGrabbed(hero, c);
  c->flags &= ~(0x2000u | 0x400u);
  return 1;
}
int32_t drulmakFlyingEnter(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  if (!placed(c)) return 1;
  // The waggle pays off here: a throw factor of 1.0 gives a horizontal speed of 7.5, the full 2.5
  // gives 11.25.
  const float h = 5.0f + 2.5f * B().throwFactor;
  B().launch[0] = std::sin(c->ai->heading) * h;
  B().launch[1] = 5.0f;
  B().launch[2] = std::cos(c->ai->heading) * h;
  c->ai->steerMode = 2;
  return 1;
}
int32_t drulmakFlyingUpdate(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  if (!placed(c)) return 1;
  // The flight has its own gravity. From 5.0 upwards the top comes after about half a second, and
  // drulmakIsLanded refuses to report a landing before it.
  B().launch[1] -= 9.81f * gFrameTime;
  for (int k = 0; k < 3; ++k) c->ai->frameMotion[k] += B().launch[k] * gFrameTime;
  // Keeps the ordinary fall from adding to the gravity applied above.
  c->fallSpeed = 0;
  return 1;
}
int32_t drulmakLandingEnter(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  // Without the thrown flag there is nothing to charge: the pit check has already taken the
  // damage, or there was no throw.
  if (!placed(c) || !B().thrown) return 1;
  B().thrown = 0;
  throwDamage(c);
  gBossServices.sound(c, "drulmland");
  return 1;
}
int32_t drulmakPitEnter(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  if (!placed(c)) return 1;
  teleport(c, {8.088f, -115.277f, 191.410f});
  setHeading(c, 3.407f);
  for (float& v : B().launch) v = 0;
  // The hero back in his default state, unless the pit has already taken him.
  if (LEVEL_OBJECT* hero = gPlayerLevelObject; placed(hero) && hero->health > 0) {
    controlStateSet(hero, &gPlayerDefaultState, 0);
    xmathVector at = positionOf(hero);
    // Only his height changes; he stays at the same place above the arena.
    at.y = DRULMAK_FLOOR;
    teleport(hero, at);
    // Stays set while the creature is in the pit; drulmakPitExit clears it.
    hero->flags |= 0x800000u;
  }
  c->sceneObject->flags |= 0x20000u;
  return 1;
}
int32_t drulmakPitExit(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  if (!placed(c)) return 1;
  if (LEVEL_OBJECT* hero = gPlayerLevelObject; placed(hero)) {
    hero->flags &= ~0x800000u;
    gameCamFollowObject(hero->sceneObject);
  }
  c->sceneObject->flags &= ~0x20000u;
  // Puts the creature back where it fell, so that drulmakClimbEnter works out its direction from
  // that point and not from the spot drulmakPitEnter used.
  teleport(c, B().pitFallPoint);
  return 1;
}
int32_t drulmakClimbEnter(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  if (!placed(c)) return 1;
  DRULMAK_BATTLE& b = B();
  b.climbing = 1;
  const xmathVector p = positionOf(c);
  const float dx = p.x - kDrulmakArenaCentre.x, dz = p.z - kDrulmakArenaCentre.z;
  const float away = wrap(std::atan2(dx, dz));
  setHeading(c, away);
  const float distance = std::sqrt(dx * dx + dz * dz);
  // Angle and distance give back the same x and z, only the height is new. With dx = 3 and dz = 4
  // the distance is 5 and the sine and cosine return 3 and 4.
  teleport(c, {kDrulmakArenaCentre.x + std::sin(away) * distance, -119.96f, kDrulmakArenaCentre.z + std::cos(away) * distance});
  b.climbWaveTime = 2.0f;
  b.climbWaveSizes[0] = 1.25f, b.climbWaveSizes[1] = 0.25f;
  b.climbWaveArmed = 1.0f;
  b.climbWaveDone = 0;
  // Decided at the start of the climb, since drulmakClimbUpdate chooses its effects by it and
  // drulmakHit stops taking damage from here on.
  if (atFloorShare(c)) gDrulmakFaceToFace = 1;
  return 1;
}
int32_t drulmakClimbUpdate(LEVEL_OBJECT* c, const CONTROL_STATE* s) {
  if (!placed(c)) return 1;
  DRULMAK_BATTLE& b = B();
  const float speed = s && s->backgroundSpeed > 0 ? s->backgroundSpeed : 1.0f;
  // Sends the shockwave once in a climb, 2 seconds in at normal speed; drulmakClimbEnter arms it
  // anew.
  if (b.climbWaveArmed == 0 || b.climbWaveDone || c->ai->timeInState / speed < b.climbWaveTime) return 1;
  b.climbWaveDone = 1;
  SHOCKWAVE_CALLBACKS callbacks;
  // The wave first shatters stalactites, then tests the hero; only the hero's result is returned.
  callbacks.collide = [](SHOCKWAVE* w) {
    drulmakShockwaveShatter(w);
    return shockwavePlayerCollide(w);
  };
  callbacks.hit = shockwaveHitCharacter;
  shockwaveCreate(&c->sceneObject->placement[gMatrixBuffer & 1], b.climbWaveSizes[0], b.climbWaveSizes[1], 4, 20.0f,
                  nullptr, &callbacks);
  gBossServices.sound(c, "drulmclimbwave");
  xmathVector at = positionOf(c);
  // In the finish the ground effect, the debris and the arena's pound are left out and just the
  // camera shake remains.
  if (!gDrulmakFaceToFace) {
    poundEffects(c);
    drulmakArenaPound(3.0f);
  } else {
    gBossServices.shake(&at, 2.0f, 5);
  }
  return 1;
}
int32_t drulmakClimbExit(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  if (!placed(c)) return 1;
  // Cleared together with the lift to the arena floor. Left in the depth with the flag off, the
  // creature would be sent into the climb again by drulmakPreUpdate.
  B().climbing = 0;
  xmathVector at = positionOf(c);
  at.y = DRULMAK_FLOOR;
  teleport(c, at);
  return 1;
}
int32_t drulmakCorneredEnter(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  gBossVulnerable = 1;
  // Lifts the health floor of clampHealth, so that the finish can bring the health to 0.
  B().finisherAllowed = 1;
  gDrulmakFaceToFace = 1;
  // Both cornered states enter through here, so the flag keeps the fanfare to one.
  if (!B().fanfarePlayed) {
    B().fanfarePlayed = 1;
    gBossServices.sound(c, "drulmfanfare");
  }
  return 1;
}
int32_t drulmakDeathEnter(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  if (!placed(c)) return 1;
  gBossServices.sound(c, "drulmdeath");
  // The finishing grab turns the hero to pi, so heading 0 makes the two face each other.
  setHeading(c, 0.0f);
  // Marks the fight as won for drulmakHit and withdraws the finishing grab in drulmakStrikeState.
  gBossPhase = gBossPhaseCount;
  drulmakArenaSetStage(2);
  c->radius = 2.0f;
  c->flags |= 0x200000u;
  return 1;
}
int32_t drulmakDeathEnd(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  if (!placed(c)) return 1;
  if (LEVEL_OBJECT* hero = gPlayerLevelObject; placed(hero) && hero->ai->holding == c) suppReleaseGrabbed(hero, c);
  c->health = 0;
  miscbossBossDefeated(c);
  return 1;
}

// ---- conditions ----
int32_t drulmakIsNearHero(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  LEVEL_OBJECT* hero = gPlayerLevelObject;
  return placed(c) && placed(hero) && flatDistance(positionOf(c), positionOf(hero)) <= 1.5f;
}
int32_t drulmakIsBattleStarted(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return gDrulmakBattleStarted ? 1 : 0; }
namespace {
// The hero's side of the creature: +1 to its left, -1 to its right.
int32_t heroSide(LEVEL_OBJECT* c) {
  LEVEL_OBJECT* hero = gPlayerLevelObject;
  // With 0 neither swipe condition holds, so drulmakClose falls through to the charge.
  if (!placed(c) || !placed(hero)) return 0;
  const xmathVector h = positionOf(hero), p = positionOf(c);
  const float* m = c->sceneObject->placement[gMatrixBuffer & 1].m;
  // Projects the offset on the creature's own x axis. At heading 0 a hero 2 lower in x gives -2
  // and so +1; one exactly in line counts as -1.
  const float side = (h.x - p.x) * m[0] + (h.z - p.z) * m[2];
  return side < 0 ? 1 : -1;
}
}  // namespace
int32_t drulmakIsSwipeLeft(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return heroSide(c) > 0; }
int32_t drulmakIsSwipeRight(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return heroSide(c) < 0; }
int32_t drulmakIsHeroEvading(LEVEL_OBJECT*, const CONTROL_TRANSITION*) {
  const LEVEL_OBJECT* hero = gPlayerLevelObject;
  // Either of the two bits is enough.
  return hero && (hero->behaviourFlags & 0x20010000u) ? 1 : 0;
}
int32_t drulmakIsChargeOver(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return B().chargeTime <= 0 ? 1 : 0; }
int32_t drulmakIsReleased(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return B().thrown ? 1 : 0; }
int32_t drulmakIsLanded(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  if (!placed(c) || B().launch[1] > 0) return 0;
  // In flight it follows no floor: the ground is the room's floor under it (over the pit, the
  // pit's floor; nothing under it counts as ground).
  const xmathVector p = positionOf(c);
  // A gap under 0.1 counts as landed, and so does a point already below the floor, which a fast
  // fall can reach within one frame.
  return p.y - heightGetFloorHeight(c->sceneObject->room, &p, 0, c) < 0.1f ? 1 : 0;
}
int32_t drulmakIsCornered(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return placed(c) && atFloorShare(c) ? 1 : 0; }
int32_t drulmakIsStunOver(LEVEL_OBJECT* c, const CONTROL_TRANSITION* t) { return miscbossIsStunWindowClosed(c, t); }

// ---- the hero's side ----
const CONTROL_STATE* drulmakHeroGrabState(int32_t which) { return which == 0 ? &drulmakSwung1 : &drulmakDeath1; }

int32_t drulmakHeroStateCallback(int32_t step, LEVEL_OBJECT* hero, const CONTROL_STATE* s) {
  LEVEL_OBJECT* c = gDrulmak;
  if (!placed(hero) || !placed(c)) return 1;
  DRULMAK_BATTLE& b = B();
  if (s == &harekDrulmakSeq9920 && step == HAREK_SEQ_ENTER) {
    // The tail grab.
    hero->ai->steerMode = 2;
    // Marks both partners of the grab; the release below takes the same bit off both.
    hero->flags |= 0x2000u, c->flags |= 0x2000u;
    suppGrabCharacter(hero, c, &drulmakSwung1, DRULMAK_HERO_GRAB_BONE, 0);
    gCameraFocalAngle = 90.0f;
  } else if (s == &harekDrulmakSeq9921 && step == HAREK_SEQ_ENTER) {
    // The swing starts: the stick waggle speeds it.
    b.thrown = 0;
    // The lowest throw strength, which stands if the stick is not moved; drulmakHudStep raises it.
    b.throwFactor = 1.0f;
    b.struggleOn = 1;
    b.escaped = 0;
    // The swing gets shorter with the phases: 2.0 seconds at phase 0, 1.5 at phase 2.
    // drulmakEscapeLimit reports the same value.
    const float seconds = 2.0f - 0.25f * float(gBossPhase);
    b.swingSeconds = seconds;
    if (!b.firstStunSaid) {
      b.firstStunSaid = 1;
      gBossServices.text(530);
    }
    inputStartStickWaggle(5080, seconds);
  } else if (s == &harekDrulmakSeq9921 && step == HAREK_SEQ_UPDATE) {
    testSegments(c, kSwung, 3, 0.5f);
  } else if (s == &harekDrulmakSeq9922 && step == HAREK_SEQ_ENTER) {
    // The swing ends in the throw.
    b.struggleOn = 0;
    // This moves the creature from drulmakSwung2 to drulmakReleased and lets the coming landing or
    // pit fall cost health.
    b.thrown = 1;
    if (hero->ai->backgroundAnim >= 0)
      objectSetAnimationSpeed(hero->sceneObject, uint32_t(hero->ai->backgroundAnim), b.throwFactor);
  } else if (s == &harekDrulmakSeq9924 && step == HAREK_SEQ_ENTER) {
    // The finishing grab, face to face.
    hero->ai->steerMode = 2;
    setHeading(hero, kPi);
    hero->flags |= 0x2000u, c->flags |= 0x2000u;
    suppGrabCharacter(hero, c, &drulmakDeath1, DRULMAK_HERO_GRAB_BONE, 0);
    gCameraFocalAngle = 90.0f;
    gBossServices.sound(hero, "drulmfinish");
  } else if (step == HAREK_SEQ_EXIT) {
    // The release.
    gCameraFocalAngle = 120.0f;
    // This branch looks at the step alone, so leaving a sequence undoes the grab's camera and
    // flags without asking which one it was.
    hero->flags &= ~(0x400u | 0x2000u), c->flags &= ~(0x400u | 0x2000u);
    if (hero->ai->holding == c) suppReleaseGrabbed(hero, c);
  }
  return 1;
}

// The length of the last swing, as set when its sequence began.
float drulmakEscapeLimit() { return B().swingSeconds; }
void drulmakNoteEscape(float time, LEVEL_OBJECT* target) {
  DRULMAK_BATTLE& b = B();
  b.escapeTime = time;
  b.escapeTarget = target;
  b.escaped = 1;
}

// The face-to-face finish's points: the hero in front of the cornered creature in the arena.
bool drulmakFinalePoints(xmathVector* hero, xmathVector* creature, int32_t* room) {
  // Both points lie in the arena room; without it built there is nowhere to put them.
  if (!gDrulmak || !gDrulmak->sceneObject || !roomGet(DRULMAK_ARENA_ROOM)) return false;
  *hero = {14.899f, -97.014f, 208.225f};
  *creature = positionOf(gDrulmak);
  *room = DRULMAK_ARENA_ROOM;
  return true;
}

void drulmakHudStep() {
  DRULMAK_BATTLE& b = B();
  // Runs only while the swing does: entering the swing sequence sets the flag, entering the throw
  // clears it.
  if (!b.struggleOn) return;
  const PAD_STATE& pad = gPad;
  // Without a target there is nothing to divide by, and the throw factor keeps its last value.
  if (pad.waggleTarget > 0) {
    hudSetStunMeter(pad.waggleTravel, float(pad.waggleTarget));
    // Goes from 1.0 with no waggle over 1.75 at half the target to 2.5 at the full target.
    b.throwFactor = 1.0f + 1.5f * pad.waggleTravel / float(pad.waggleTarget);
    // While the swing runs the hero's animation follows the throw factor.
    if (LEVEL_OBJECT* hero = gPlayerLevelObject; placed(hero) && hero->ai->backgroundAnim >= 0)
      objectSetAnimationSpeed(hero->sceneObject, uint32_t(hero->ai->backgroundAnim), b.throwFactor);
  }
}
float drulmakHudBarValue() {
  const LEVEL_OBJECT* c = gDrulmak;
  if (!c || c->maxHealth <= 0) return 0.0f;
  // A scale of 0 to 5, so half the health shows as 2.5.
  return 5.0f * c->health / c->maxHealth;
}

// ---- what the stalactite rules ask of the battle ----
CONTROL_STATE* drulmakChargeState(int32_t which) {
  // Without a battle there is no charge to offer. The pointers are not const, so a caller can
  // change the states' speed.
  if (!gDrulmak) return nullptr;
  return which == 0 ? &drulmakCharge : which == 1 ? &drulmakChargeLoop : nullptr;
}
MODEL* drulmakBrokenStalactiteModel(int32_t which) {
  if (!gDrulmak || (which != 0 && which != 1)) return nullptr;
  return modelFind(which == 0 ? "spike_large_explode" : "spike_tiny_explode", 0, false, 0xFFFFFFFFu);
}
