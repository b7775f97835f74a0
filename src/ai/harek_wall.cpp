// The hero against the level's geometry: the wall mode with its states (his back to a wall,
// shuffling along it, the wall's ends from where the double and triple strikes start), and the
// climb onto a room's climb zone from above or below, up and down it with the stick, off its top
// or letting go. Both hand the game camera a fixed facing (gHarekWallMode, wallHeading). The
// player's step of a frame keeps the hug (collision/collidewall.cpp) and the climbing flag.
#include <cmath>

#include "ai/ai.h"
#include "ai/controlstate.h"
#include "ai/harek.h"
#include "ai/harek_tablewords.h"
#include "ai/harekneeds.h"
#include "ai/strikes.h"
#include "collision/collide.h"
#include "collision/collision.h"
#include "collision/navi.h"
#include "collision/room.h"
#include "core/gamestate.h"
#include "core/inputxb.h"
#include "core/main.h"
#include "level/levelobj.h"
#include "render/object.h"

// Minus 60 degrees in radians. harekSetWallMode turns wallHeading by it for side 1 and by its
// opposite for side 2; the wall's ends use their own 17 degrees instead.
float gWallSideAngle = -1.0471976f;
// The zone he could get onto now, looked for afresh by harekFindActionClimbZone. It turns into
// gHarekClimbZone only when a climb-on state is entered, so a later search can't change the zone
// under a climb.
NAVI_ZONE* gActionClimbZone = nullptr;
ROOM* gActionClimbZoneRoom = nullptr;
NAVI_ZONE* gHarekClimbZone = nullptr;
// Set once per climbStart: 1 when the zone's top lies about level with a floor. It decides how
// early the top is reached and how he gets off there.
int32_t gClimbTopAtFloor = 0;
// Refreshed by each climbing update from the box test; while it is 1, the stick can't run the
// climb further down.
int32_t gClimbBelowBottom = 0;
// The sideways correction for getting on: what the animation's own motion leaves short of the
// climb point. gClimbOnApplied holds how much of it has been handed out so far.
float gClimbOnOffset[3] = {};
float gClimbOnApplied[3] = {};
// Also tells harekClimbUpdate its phase: 1030 or 1045 means he has just got on, 1060, 1070 or 1071
// that he is getting off, and -1 that he is on the climb under the stick.
int32_t gClimbAnim = -1;

namespace {
constexpr float kPi = 3.14159265f, kTwoPi = 6.2831853f;
constexpr uint32_t LO_FLAG_CLIMBING = 1u << 21;  // the level object's flag while he is in harekClimb
// The room gHarekClimbZone belongs to; the two are set and cleared together.
ROOM* sClimbRoom = nullptr;

// fmod keeps the sign of its input, so 40 full turns are added first to bring negative headings
// into 0 to 2 pi: -pi/2 comes out as 3 pi/2. Inputs below -80 pi would still come out negative.
float wrap(float a) { return std::fmod(a + 80.0f * kPi, kTwoPi); }
xmathVector position(const LEVEL_OBJECT* o) {
  const xmathMatrix& m = o->sceneObject->placement[gPrevMatrixBuffer & 1];
  return {m.m[12], m.m[13], m.m[14]};
}
const CONTROL_STATE* stateOf(const LEVEL_OBJECT* o) { return o && o->ai ? o->ai->currentState : nullptr; }
// Replaces the two-bit side kept from bit 22 up: 0 none, 1 left, 2 right. The old side is cleared
// first, or 1 followed by 2 would read as 3.
void setSide(AI_DATA* a, uint32_t side) { a->charFlags = (a->charFlags & ~HF_WALL_SIDE) | ((side & 3u) << 22); }
// The background animation instance the state plays (0 none).
uint32_t background(const LEVEL_OBJECT* o) {
  // A backgroundAnim of -1 and one of 0 both come out as 0, so callers need a single test before
  // they touch the animation.
  return o->ai->backgroundAnim >= 0 ? uint32_t(o->ai->backgroundAnim) : 0;
}
float stickY() { return float(gPad.leftProcY); }
}  // namespace

// ---- wall mode ----
void harekSetWallMode(LEVEL_OBJECT* o, int32_t on, int32_t corner, int32_t side) {
  AI_DATA* a = o->ai;
  // A corner turns the mode on whatever `on` says.
  const bool wallOn = corner ? true : on != 0;
  a->charFlags = wallOn ? (a->charFlags | HF_WALL) : (a->charFlags & ~HF_WALL);
  a->charFlags = corner ? (a->charFlags | HF_WALL_END) : (a->charFlags & ~HF_WALL_END);
  setSide(a, uint32_t(side));
  if (!wallOn && !corner) {
    // A heading of 0 together with gHarekWallMode 0 is the off state; climbEnd leaves the same
    // pair.
    a->wallHeading = 0;
    gHarekWallMode = 0;
    return;
  }
  // Along the wall side 1 turns by -60 degrees and side 2 by +60. At an end the signs swap and the
  // angle is smaller: +17 for side 1, -17 for side 2. With no side there is no turn.
  float turn = side == 0 ? 0.0f : corner ? 0.2967060f : gWallSideAngle;
  if (side == 2) turn = -turn;
  a->wallHeading = wrap(gVolumeContact.heading + turn);
  gHarekWallMode = 1;
  if (wallOn) {
    const float f = gVolumeContact.startHeading;
    // The hero's own heading, as opposed to the camera's above: a quarter turn off the contact's
    // start heading to either side, or a half turn with no side. A start heading of 0 gives 3
    // pi/2, pi/2 and pi.
    a->fixedHeading = wrap(side == 1 ? f - kPi / 2 : side == 2 ? f + kPi / 2 : f + kPi);
  }
}

// Ends the hug but leaves the camera's wall facing on, now straight along the contact heading with
// no side turn. With HF_WALL gone, harekWallAndClimbStep goes back to looking for a new hug
// instead of updating this one.
int32_t harekKeepWallFacing(LEVEL_OBJECT* o) {
  AI_DATA* a = o->ai;
  a->steerMode = 2;
  a->wallHeading = gVolumeContact.heading;
  gHarekWallMode = 1;
  a->charFlags &= ~(HF_WALL | HF_STEALTH_IDLE);
  a->wallHugRequest = 0;
  return 1;
}

namespace {
// Shared entry of the states that hold or move along the wall, as against the scripted steps of
// harekWallStepEnter.
int32_t wallOnWithSide(LEVEL_OBJECT* o, int32_t corner, int32_t side) {
  harekSetWallMode(o, 1, corner, side);
  o->ai->steerMode = 1;  // keeps the fixed heading the wall mode set
  return 1;
}
}  // namespace

// Entry of the states that only play a step: onto the wall, into or out of a shuffle, to or from
// an end. It drops the pending hug request, since he is already going to the wall.
int32_t harekWallStepEnter(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  AI_DATA* a = o->ai;
  a->charFlags &= ~HF_STEALTH_IDLE;
  a->wallHugRequest &= ~1u;
  a->steerMode = 2;
  // The scripted step onto the wall: wall mode on, no side, the scripted steering.
  harekSetWallMode(o, 1, 0, 0);
  // Differs from the 1 of wallOnWithSide, though harekSetWallMode has written fixedHeading here
  // too.
  a->steerMode = 3;
  return 1;
}
int32_t harekWallIdleEnter(LEVEL_OBJECT* o, const CONTROL_STATE*) { return wallOnWithSide(o, 0, 0); }
int32_t harekWallShuffleLeftEnter(LEVEL_OBJECT* o, const CONTROL_STATE*) { return wallOnWithSide(o, 0, 1); }
int32_t harekWallShuffleRightEnter(LEVEL_OBJECT* o, const CONTROL_STATE*) { return wallOnWithSide(o, 0, 2); }
// The ends pass the corner flag, which sets HF_WALL_END and picks the 17 degree turn.
int32_t harekWallLeftEndEnter(LEVEL_OBJECT* o, const CONTROL_STATE*) { return wallOnWithSide(o, 1, 1); }
int32_t harekWallRightEndEnter(LEVEL_OBJECT* o, const CONTROL_STATE*) { return wallOnWithSide(o, 1, 2); }
// Switches the mode off even when the next state is another wall state, whose enter switches it on
// again. The mode therefore survives a change of state only if this runs before that enter.
int32_t harekWallExit(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  harekSetWallMode(o, 0, 0, 0);
  return 1;
}
// Goes further than harekWallExit: steering returns to 0 and every pending hug request is dropped.
// The shuffle stops use it as well; harekWallIdleEnter then sets the steering again.
int32_t harekWallLeaveExit(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  AI_DATA* a = o->ai;
  a->steerMode = 0;
  a->charFlags &= ~(HF_WALL | HF_STEALTH_IDLE);
  a->wallHugRequest = 0;
  harekSetWallMode(o, 0, 0, 0);
  return 1;
}

int32_t harekWallShuffleUpdate(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  // The state itself tells the side. Other wall states share this update and pass through with no
  // effect.
  const bool left = s == &harekWallShuffleLeft;
  if (!left && s != &harekWallShuffleRight) return 1;
  // The raw stick's push towards the shuffle's side (before the camera's filter; x grows to the
  // right) sets the pace, never below a fifth.
  float speed = float(gPad.leftX) * 0.007874016f;
  // A push to the left gives a negative x, so it is flipped before the clamp. For the left shuffle
  // x = -64 gives about 0.5, while x = 30 gives -0.24 and is raised to 0.2.
  if (left) speed = -speed;
  speed = speed < 0.2f ? 0.2f : speed > 1.0f ? 1.0f : speed;
  if (const uint32_t bg = background(o)) objectSetAnimationSpeed(o->sceneObject, bg, speed);
  AI_DATA* a = o->ai;
  a->fixedHeading = wrap(gVolumeContact.startHeading + (left ? -kPi / 2 : kPi / 2));
  // Repeated on each update, so that a change in gVolumeContact's headings while he moves reaches
  // both the camera and his own heading.
  harekSetWallMode(o, 1, 0, left ? 1 : 2);
  a->steerMode = 1;
  return 1;
}

int32_t harekWallEndUpdate(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  // These are the same finders the end states' tables test together with the action button, so the
  // prompt word is set on the condition that lets the strike start.
  const int32_t found = s == &harekWallLeftEnd ? strikeCondFindDouble(o, nullptr) : strikeCondFindTriple(o, nullptr);
  if (!found) return 0;
  gHudPromptWord = 2;
  return 1;
}

// ---- wall conditions ----
int32_t harekCondWallHugStart(LEVEL_OBJECT* o, const CONTROL_TRANSITION*) {
  // Has a side effect: success uses up the request. In a transition with several conditions it
  // belongs last, or the request could be spent while the transition still fails.
  AI_DATA* a = o->ai;
  if (!(a->charFlags & HF_STEALTH) || !(a->wallHugRequest & 1)) return 0;
  // Squaring drops the sign, so the limit is about 0.316 radians, or 18 degrees, either way: 0.3
  // gives 0.09 and passes, 0.35 gives 0.1225 and fails. On failure the request stays set for
  // another try.
  const float d = xmathAngleDifference(a->heading, gVolumeContact.startHeading);
  if (!(d * d < 0.1f)) return 0;
  a->wallHugRequest &= ~1u;
  return 1;
}
int32_t harekCondWallLost(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return (gVolumeContact.flags & WALL_HUG_LOST) != 0; }
int32_t harekCondWallLeftEnd(LEVEL_OBJECT*, const CONTROL_TRANSITION*) {
  // Left is the end against the contact's direction and right the end along it, as
  // harekCondWallRightEnd shows.
  return (gVolumeContact.flags & WALL_HUG_END_AGAINST) != 0;
}
int32_t harekCondNotWallLeftEnd(LEVEL_OBJECT* o, const CONTROL_TRANSITION* t) { return !harekCondWallLeftEnd(o, t); }
int32_t harekCondWallRightEnd(LEVEL_OBJECT*, const CONTROL_TRANSITION*) {
  return (gVolumeContact.flags & WALL_HUG_END_ALONG) != 0;
}
int32_t harekCondNotWallRightEnd(LEVEL_OBJECT* o, const CONTROL_TRANSITION* t) { return !harekCondWallRightEnd(o, t); }
// Exactly 30 does not count as up.
int32_t harekCondStickUp(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return stickY() > 30.0f; }

// ---- climbing ----
void harekClimbPoint(const NAVI_ZONE* z, xmathVector* out) {
  // Steps 0.7 back from the middle of the zone's footprint, opposite to its facing. With a facing
  // of 0 the point has the middle's x and a z 0.7 smaller. out->y is left alone, so the caller
  // must set it beforehand.
  const float a = wrap(z->facing() + kPi);
  out->x = (z->min.x + z->max.x) * 0.5f + 0.7f * std::sin(a);
  out->z = (z->min.z + z->max.z) * 0.5f + 0.7f * std::cos(a);
}
void harekSetClimbFacing(LEVEL_OBJECT* o, const NAVI_ZONE* z) {
  float f = wrap(z->facing());
  // 0 is what wallHeading holds when no facing is set, so a zone that faces exactly 0 gets a tiny
  // angle instead.
  if (f == 0) f = 0.0001f;
  o->ai->wallHeading = f;
  gHarekWallMode = 1;
}

// Clears the shared wall and climb globals only. The hero's own flags and gHarekWallMode keep
// their values, and the climb-on offsets are rewritten when he next gets onto a zone.
void harekResetWallAndClimb() {
  gActionClimbZone = gHarekClimbZone = nullptr;
  gActionClimbZoneRoom = sClimbRoom = nullptr;
  gClimbTopAtFloor = gClimbBelowBottom = 0;
  gClimbAnim = -1;
  gVolumeContact = WALL_HUG_STATE{};
}

void harekFindActionClimbZone(LEVEL_OBJECT* o) {
  // Cleared before the checks, so a hero who is dead, holding something or without a room ends up
  // with no zone rather than the previous one.
  gActionClimbZone = nullptr;
  gActionClimbZoneRoom = nullptr;
  if (!o || !o->ai || !o->sceneObject || o->health <= 0 || o->ai->holding) return;
  ROOM* room = roomGet(o->sceneObject->room);
  if (NAVI_ZONE* z = room ? aiFindRoomZoneAtObject(o, room) : nullptr) {
    gActionClimbZone = z;
    gActionClimbZoneRoom = room;
  }
}

// Compares his height with both ends of the zone. In a zone from 0 to 4, a height of 3 is 1 from
// the top and 3 from the bottom, so he comes from above. A height of 2 is a tie and counts as from
// below.
int32_t harekCondClimbFromAbove(LEVEL_OBJECT* o, const CONTROL_TRANSITION*) {
  const NAVI_ZONE* z = gActionClimbZone;
  if (!z || !o->sceneObject) return 0;
  const float y = position(o).y;
  return std::fabs(z->max.y - y) < std::fabs(z->min.y - y);
}
int32_t harekCondClimbFromBelow(LEVEL_OBJECT* o, const CONTROL_TRANSITION* t) {
  // The zone is tested here too, since the negated call alone would be true with no zone at all.
  return gActionClimbZone && o->sceneObject && !harekCondClimbFromAbove(o, t);
}

namespace {
// Runs on entry to both climb-on states and again on entry to harekClimb. Only the first run takes
// over the zone and works out the sideways correction; the second keeps the zone already chosen.
void climbStart(LEVEL_OBJECT* o, bool gettingOn) {
  AI_DATA* a = o->ai;
  if (gettingOn) {
    gHarekClimbZone = gActionClimbZone;
    sClimbRoom = gActionClimbZoneRoom;
  }
  // The save must come before the filter is cleared, because climbEnd puts the saved one back. It
  // also comes before the check for a missing zone, so the exit has something to restore in either
  // case.
  inputSaveStickAngleFilter();
  inputSetStickAngleFilter(nullptr);
  a->charFlags |= HF_HEADING_LOCK;
  harekRetractClaws(o, nullptr);
  gClimbBelowBottom = 0;
  const NAVI_ZONE* z = gHarekClimbZone;
  if (!z) return;
  harekSetClimbFacing(o, z);
  const xmathVector box[2] = {z->min, z->max};
  // Fills gZoneTriangles, which the floor picks of the whole climb read later.
  naviGatherTrianglesInBox(sClimbRoom, box, &gZoneTriangles, 1.0f);
  const float cx = (z->min.x + z->max.x) * 0.5f, cz = (z->min.z + z->max.z) * 0.5f;
  float floorTop = 0;
  for (int32_t i = 0; i < gZoneTriangles.count && i < 50; ++i) {
    const float h = naviGetTriangleHeight(gZoneTriangles.triangles[i], cx, cz);
    // The first height is taken as it is, so floors below 0 work: -3 and -1 give -1. With no
    // triangles floorTop stays 0. Triangles after the fiftieth are not looked at.
    if (i == 0 || h > floorTop) floorTop = h;
  }
  // With the zone's top at 4, a floor at 3.8 is within 0.25 and counts, one at 3.5 does not. A
  // floor higher than the top counts too. A low mission word of 7 forces the result to 1.
  gClimbTopAtFloor = (z->max.y - floorTop <= 0.25f || (gMission & 0xFFFF) == 7) ? 1 : 0;
  a->steerMode = 1;
  a->fixedHeading = wrap(z->facing());
  if (!gettingOn) return;
  // Must name the animations that harekClimbOnFromAbove and harekClimbOnFromBelow play, as the
  // motion measured below is taken from this number.
  const uint32_t anim = harekCondClimbFromAbove(o, nullptr) ? 1045 : 1030;
  xmathVector point{0, 0, 0};
  harekClimbPoint(z, &point);
  const xmathVector at = position(o);
  xmathVector motion{0, 0, 0};
  objectGetAnimationTotalMotion(o->sceneObject, anim, &motion);
  const float c = std::cos(a->fixedHeading), s = std::sin(a->fixedHeading);
  // The root motion turned about the vertical axis to the heading (x right, z ahead).
  const float mx = motion.x * c + motion.z * s, mz = -motion.x * s + motion.z * c;
  // If the climb point is 2 away and the animation itself covers 1.5, 0.5 is left to spread over
  // it. Height gets no correction and is left to the animation.
  gClimbOnOffset[0] = point.x - at.x - mx;
  gClimbOnOffset[1] = 0;
  gClimbOnOffset[2] = point.z - at.z - mz;
  gClimbOnApplied[0] = gClimbOnApplied[1] = gClimbOnApplied[2] = 0;
  // Outlives the climb-on state, so that harekClimb's first update knows he has just arrived.
  gClimbAnim = int32_t(anim);
}

// Re-picks the hero's floor from the triangles about the zone.
void repick(LEVEL_OBJECT* o, int32_t inside, int32_t below) {
  const xmathVector p = position(o);
  aiPickFloorTriangleByHeight(o, &gZoneTriangles, &p, inside, below);
}

void startClimbOff(LEVEL_OBJECT* o, uint32_t anim) {
  AI_DATA* a = o->ai;
  const uint32_t id = objectStartAnimation(o->sceneObject, anim, 0x20);
  // Recorded even if the animation fails to start. backgroundAnim is then -1, and the next
  // harekClimbUpdate finds nothing playing and leaves the climb at once.
  gClimbAnim = int32_t(anim);
  a->backgroundAnim = id ? int32_t(id) : -1;
  a->backgroundAnimId = anim;
  if (id) objectSetAnimationSpeed(o->sceneObject, id, 1.0f);
}
}  // namespace

int32_t harekClimbOnEnter(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  climbStart(o, true);
  return 1;
}
// The setup has to run again, because harekClimbOnExit has just restored the stick filter,
// unlocked the heading and cleared the facing.
int32_t harekClimbEnter(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  climbStart(o, false);
  return 1;
}

int32_t harekClimbOnUpdate(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  const uint32_t bg = background(o);
  // With no animation the progress counts as complete and no correction is given.
  const float p = bg ? objectGetAnimationProgress(o->sceneObject, bg) : 1.0f;
  if (p < 1.0f) {
    AI_DATA* a = o->ai;
    // Works from the share due so far minus what was already given, so uneven frames still add up.
    // For an offset of 0.5, progress 0.2 gives 0.1 and progress 0.5 then gives 0.15 more. Anything
    // still missing at the end is closed by harekClimbUpdate's pull to the climb point.
    const float dx = gClimbOnOffset[0] * p - gClimbOnApplied[0], dz = gClimbOnOffset[2] * p - gClimbOnApplied[2];
    a->frameMotion[0] = dx;
    a->frameMotion[2] = dz;
    gClimbOnApplied[0] += dx;
    gClimbOnApplied[2] += dz;
  }
  return 1;
}

int32_t harekClimbUpdate(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  AI_DATA* a = o->ai;
  SCENE_OBJECT* so = o->sceneObject;
  const NAVI_ZONE* z = gHarekClimbZone;
  if (!z || !so) return 1;
  harekSetClimbFacing(o, z);
  o->flags |= 0x50;
  // Getting off: the stick is ignored and only the end of the animation matters. It then leads to
  // harekCrouch after 1071 and to harekIdle after the others.
  if (gClimbAnim == 1060 || gClimbAnim == 1070 || gClimbAnim == 1071) {
    o->flags &= ~0x10u;
    const uint32_t bg = background(o);
    if (!bg || objectGetAnimationTimeRemaining(so, bg) <= 0)
      controlStateSet(o, gClimbAnim == 1071 ? &harekCrouch : &harekIdle, 0);
    return 1;
  }
  repick(o, 1, 1);
  const bool justOn = gClimbAnim == 1030 || gClimbAnim == 1045;
  // Cleared at once, so the start of the climbing animation further down happens on one update
  // only.
  if (justOn) gClimbAnim = -1;
  xmathVector point{0, 0, 0};
  harekClimbPoint(z, &point);
  const xmathVector at = position(o);
  // Asks for half the remaining gap on each update, 0.4 then 0.2 then 0.1, which draws him onto
  // the climb line without a jump.
  a->frameMotion[0] = (point.x - at.x) * 0.5f;
  a->frameMotion[2] = (point.z - at.z) * 0.5f;
  // Animation seconds for this frame: the stick's value over 88, times the frame time. At 44 the
  // climb runs at half pace, and a negative value runs it backwards, down the zone.
  const float climb = stickY() * gStateFrameTime * 0.011363637f;
  COLLISION_BOX box;
  if (so->bounds) {
    box.min = {so->bounds[0], so->bounds[1], so->bounds[2]};
    // The bounds hold two corners four floats apart, so index 3 is skipped.
    box.max = {so->bounds[4], so->bounds[5], so->bounds[6]};
  } else {
    box.min = box.max = at;
  }
  // Stretching the box makes the limits trigger early: the bottom 0.25 before his feet get there
  // and, unless a floor is level with the top, the upper limit 0.6 before his head does.
  box.min.y -= 0.25f;
  if (!gClimbTopAtFloor) box.max.y += 0.6f;
  const COLLISION_BOX zone{z->min, z->max};
  const uint32_t outcode = collisionBoxOutcode(&zone, &box);
  // As used here, bit 8 of the outcode means the box reaches past the zone's bottom, and bit 4,
  // tested below, past its top.
  gClimbBelowBottom = (outcode & 8) ? 1 : 0;
  if (justOn) {
    repick(o, 1, 0);
    const uint32_t id = objectStartAnimation(so, 1010, 0);
    // The stick alone runs the climbing animation: its time does not pass by itself.
    if (ANIM_INSTANCE* inst = id ? objectFindAnimationInstance(so, id) : nullptr) inst->flags |= ANIM_NO_TIME;
    a->backgroundAnim = id ? int32_t(id) : -1;
    a->backgroundAnimId = 1010;
  }
  // He stays on the climb unless he is pushing up and has reached the top. Resting or climbing
  // down there does not take him off.
  if (climb <= 0 || !(outcode & 4)) {
    float seconds = climb;
    // At the bottom a downward push is held at 0 seconds; an upward one still passes.
    if (seconds < 0 && gClimbBelowBottom) seconds = 0;
    if (const uint32_t bg = background(o)) controlStateAdvanceAnim(o, bg, seconds, a->frameMotion);
    return 1;
  }
  // Off the top.
  if (const uint32_t bg = background(o)) objectStopAnimation(so, bg, 0);
  // With a floor level with the top, the floor is picked first because its flag 0x400000 chooses
  // the ending: with it he comes up hidden and ends crouched, without it, or with no floor, he
  // ends standing.
  if (!gClimbBelowBottom && gClimbTopAtFloor) {
    repick(o, 0, 0);
    if (!o->floor || !(o->floor->flags & 0x400000)) {
      repick(o, 0, 1);
      startClimbOff(o, 1060);
    } else {
      harekSetHidden(o, true);
      startClimbOff(o, 1071);
    }
    a->charFlags |= HF_CLIMBED_OFF;
    repick(o, 1, 1);
  } else if (!gClimbBelowBottom) {
    startClimbOff(o, 1060);
    repick(o, 1, 0);
  } else {
    // Reached when the box passes both the top and the bottom at once, as happens in a zone
    // shorter than the stretched box.
    startClimbOff(o, 1060);
    repick(o, 1, 1);
  }
  return 1;
}

namespace {
// Undoes climbStart and the flags set while climbing. keepAnim is true only for leaving a climb-on
// state, where gClimbAnim must carry over to harekClimb; otherwise a stale number would be taken
// for a phase of the next climb.
void climbEnd(LEVEL_OBJECT* o, bool keepAnim) {
  AI_DATA* a = o->ai;
  inputRestoreStickAngleFilter();
  harekUnlockClaws(o, nullptr);
  a->charFlags &= ~(HF_HEADING_LOCK | HF_CLIMBED_OFF | (1u << 19));
  // Puts the speed back to normal for whatever is still playing as the state ends.
  if (const uint32_t bg = background(o)) objectSetAnimationSpeed(o->sceneObject, bg, 1.0f);
  o->flags &= ~0x50u;
  a->steerMode = 0;
  a->frameMotion[0] = a->frameMotion[1] = a->frameMotion[2] = 0;
  if (!keepAnim) gClimbAnim = -1;
  a->wallHeading = 0;
  gHarekWallMode = 0;
}
}  // namespace
int32_t harekClimbExit(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  climbEnd(o, false);
  return 1;
}
int32_t harekClimbOnExit(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  climbEnd(o, true);
  return 1;
}

// ---- the player's step ----
void harekWallAndClimbStep(LEVEL_OBJECT* o) {
  if (!o || !o->ai || !o->sceneObject) return;
  AI_DATA* a = o->ai;
  // Worked out afresh from the current state on each step, so no exit has to clear the flag.
  if (stateOf(o) == &harekClimb) o->flags |= LO_FLAG_CLIMBING;
  else o->flags &= ~LO_FLAG_CLIMBING;
  if (a->charFlags & HF_WALL) {
    collisionWallHugUpdate(o);
  } else if ((o->flags & (1u << 11)) || gHeroClimbTarget) {
    // Finding a wall only raises a request and notes its normal. The change of state waits until
    // harekCondWallHugStart accepts it, which also needs stealth and a matching heading.
    if (collisionWallHugStart(o)) {
      a->wallHugRequest |= 1;
      a->wallNormal = gVolumeContact.normal;
    }
  }
}

// ---- the tables ----
namespace {
using namespace harek_tables;
#define H(fn) HAREK_CB_##fn
// Works on real arrays only; on a pointer it would give a wrong count.
#define N(a) int32_t(sizeof(a) / sizeof((a)[0]))
constexpr uint32_t OR = CST_OR;
constexpr uint64_t kWall = hi(0x1000);

const CONTROL_TRANSITION tWallStart[] = {to(&harekWallIdle, 0, ended())};
const CONTROL_TRANSITION tWallIdle[] = {
    to(&harekWallLeave, 0, cb(H(harekCondStickUp))),
    to(&harekWallShuffleLeftStart, 0, heldBtn(BTN_LEFT), cb(H(harekCondNotWallLeftEnd))),
    to(&harekWallShuffleRightStart, 0, heldBtn(BTN_RIGHT), cb(H(harekCondNotWallRightEnd))),
};
const CONTROL_TRANSITION tWallLeave[] = {to(&harekIdle, 0, ended())};
// Shared by both shuffle stops and both end leaves, which all lead back to the idle stance.
const CONTROL_TRANSITION tToWallIdle[] = {to(&harekWallIdle, 0, ended())};
// The two lines test opposite conditions, so one of them holds when the animation ends: shuffle
// on, or stop at once if he is already at the left end.
const CONTROL_TRANSITION tShuffleLeftStart[] = {
    to(&harekWallShuffleLeft, 0, ended(), cb(H(harekCondNotWallLeftEnd))),
    to(&harekWallShuffleLeftStop, 0, ended(), cb(H(harekCondWallLeftEnd))),
};
// OR makes either condition enough to stop: BTN_UP let go, or the end reached. Losing the hug
// leads to the strike position at the end instead.
const CONTROL_TRANSITION tShuffleLeft[] = {
    to(&harekWallShuffleLeftStop, OR, notHeld(BTN_UP), cb(H(harekCondWallLeftEnd))),
    to(&harekWallLeftEndArrive, 0, cb(H(harekCondWallLost))),
};
const CONTROL_TRANSITION tLeftEndArrive[] = {to(&harekWallLeftEnd, 0, ended())};
// He stays at the end only while BTN_UP is held; the strike needs the action button and a target
// in the same test.
const CONTROL_TRANSITION tLeftEnd[] = {
    to(&harekWallLeftEndLeave, 0, notHeld(BTN_UP)),
    to(&harekDoubleStrike, 0, pressed(BTN_ACTION), cb(C_strikeCondFindDouble)),
};
const CONTROL_TRANSITION tShuffleRightStart[] = {
    to(&harekWallShuffleRight, 0, ended(), cb(H(harekCondNotWallRightEnd))),
    to(&harekWallShuffleRightStop, 0, ended(), cb(H(harekCondWallRightEnd))),
};
const CONTROL_TRANSITION tShuffleRight[] = {
    to(&harekWallShuffleRightStop, OR, notHeld(BTN_UP), cb(H(harekCondWallRightEnd))),
    to(&harekWallRightEndArrive, 0, cb(H(harekCondWallLost))),
};
const CONTROL_TRANSITION tRightEndArrive[] = {to(&harekWallRightEnd, 0, ended())};
const CONTROL_TRANSITION tRightEnd[] = {
    to(&harekWallRightEndLeave, 0, notHeld(BTN_UP)),
    to(&harekDoubleStrike, 0, pressed(BTN_ACTION), cb(C_strikeCondFindTriple)),
};
const CONTROL_TRANSITION tClimbOn[] = {to(&harekClimb, 0, ended())};
// The table's only way out is letting go. Getting off the top is done by harekClimbUpdate, which
// sets the next state itself.
const CONTROL_TRANSITION tClimb[] = {to(&harekClimbLetGo, 0x2, pressed(BTN_ACTION))};
const CONTROL_TRANSITION tLetGo[] = {to(&harekIdle, 0, ended())};

constexpr CONTROL_STATE state(const char* name, uint32_t bg, float bs, const CONTROL_TRANSITION* t, int32_t n,
                              uint16_t en, uint16_t up, uint16_t ex, uint64_t flags) {
  return {name, bg, 0, bs, 1, t, n, en, up, ex, nullptr, flags};
}
}  // namespace

// Takes the name once for both the variable and its text, and counts the table itself, so the
// count can't drift from the array. The tables and callbacks above already point at these states,
// so a new one must be declared before them.
#define S(name, bg, bs, t, en, up, ex, flags) const CONTROL_STATE name = state(#name, bg, bs, t, N(t), en, up, ex, flags);
// Columns are animation, blend value, table, enter, update, exit and flags; a 0 callback means
// none. harekClimb has animation 0 because its update starts 1010 itself.
S(harekWallStart, 501, 1, tWallStart, H(harekWallStepEnter), H(harekWallShuffleUpdate), H(harekWallExit), kWall)
S(harekWallIdle, 503, 1, tWallIdle, H(harekWallIdleEnter), H(harekWallShuffleUpdate), H(harekWallExit), kWall)
S(harekWallLeave, 504, 2, tWallLeave, 0, 0, H(harekWallLeaveExit), kWall)
S(harekWallShuffleLeftStart, 512, 1, tShuffleLeftStart, H(harekWallStepEnter), 0, H(harekWallExit), kWall)
S(harekWallShuffleLeft, 502, 1, tShuffleLeft, H(harekWallShuffleLeftEnter), H(harekWallShuffleUpdate), H(harekWallExit), kWall)
S(harekWallShuffleLeftStop, 513, 1, tToWallIdle, H(harekWallStepEnter), 0, H(harekWallLeaveExit), kWall)
S(harekWallLeftEndArrive, 506, 1, tLeftEndArrive, H(harekWallStepEnter), H(harekWallShuffleUpdate), H(harekWallExit), kWall)
S(harekWallLeftEnd, 507, 1, tLeftEnd, H(harekWallLeftEndEnter), H(harekWallEndUpdate), H(harekWallExit), kWall)
S(harekWallLeftEndLeave, 505, 1, tToWallIdle, H(harekWallStepEnter), 0, H(harekWallExit), kWall)
S(harekWallShuffleRightStart, 522, 1, tShuffleRightStart, H(harekWallStepEnter), 0, H(harekWallExit), kWall)
S(harekWallShuffleRight, 532, 1, tShuffleRight, H(harekWallShuffleRightEnter), H(harekWallShuffleUpdate), H(harekWallExit), kWall)
S(harekWallShuffleRightStop, 533, 1, tToWallIdle, H(harekWallStepEnter), H(harekWallShuffleUpdate), H(harekWallLeaveExit), kWall)
S(harekWallRightEndArrive, 526, 1, tRightEndArrive, H(harekWallStepEnter), H(harekWallShuffleUpdate), H(harekWallExit), kWall)
S(harekWallRightEnd, 527, 1, tRightEnd, H(harekWallRightEndEnter), H(harekWallEndUpdate), H(harekWallExit), kWall)
S(harekWallRightEndLeave, 525, 1, tToWallIdle, H(harekWallStepEnter), 0, H(harekWallExit), kWall)
S(harekClimbOnFromAbove, 1045, 1, tClimbOn, H(harekClimbOnEnter), H(harekClimbOnUpdate), H(harekClimbOnExit), hi(0x10000))
S(harekClimbOnFromBelow, 1030, 1, tClimbOn, H(harekClimbOnEnter), H(harekClimbOnUpdate), H(harekClimbOnExit), 0)
S(harekClimb, 0, 1, tClimb, H(harekClimbEnter), H(harekClimbUpdate), H(harekClimbExit), 0x20000000u | hi(0x1800))
S(harekClimbLetGo, 1050, 1, tLetGo, 0, 0, 0, kWall)
#undef S

const CONTROL_STATE* const gHarekWallStates[] = {
    &harekWallStart, &harekWallIdle, &harekWallLeave, &harekWallShuffleLeftStart, &harekWallShuffleLeft,
    &harekWallShuffleLeftStop, &harekWallLeftEndArrive, &harekWallLeftEnd, &harekWallLeftEndLeave,
    &harekWallShuffleRightStart, &harekWallShuffleRight, &harekWallShuffleRightStop, &harekWallRightEndArrive,
    &harekWallRightEnd, &harekWallRightEndLeave, &harekClimbOnFromAbove, &harekClimbOnFromBelow, &harekClimb,
    &harekClimbLetGo,
};
// Taken from the array, so a state added to the list is counted without a change here.
const int32_t gHarekWallStateCount = N(gHarekWallStates);

