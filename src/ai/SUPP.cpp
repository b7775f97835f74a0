// The AI support library: distances, view and side tests, the current target, holding and
// releasing, smoothed turning, debug lines, the global sound slot, the alert print and the
// first-sighting music.
#include "ai/SUPP.h"
#include "ai/Stateai.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>
#include <strings.h>

#include "ai/ai.h"
#include "ai/controlstate.h"
#include "ai/statehooks.h"
#include "ai/unistate.h"
#include "collision/aineeds.h"
#include "collision/navi.h"
#include "collision/room.h"
#include "collision/roomneeds.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "core/ranrot.h"
#include "core/useful.h"
#include "level/mission.h"
#include "level/aineeds.h"
#include "level/levelobj.h"
#include "render/Print.h"
#include "render/camera.h"
#include "render/model.h"
#include "render/object.h"
#include "render/xbprim.h"
#include "sound/music.h"
#include "sound/sndemit.h"
#include "sound/sndscript.h"
#include "sound/sndsys.h"

namespace {
// An object that is null or has no scene object counts as standing at the origin, so the distance
// functions below need no check of their own. The copy index is masked to 0 or 1 because a
// placement is kept twice.
xmathVector positionIn(const LEVEL_OBJECT* o, uint32_t copy) {
  if (!o || !o->sceneObject) return {0, 0, 0};
  const xmathMatrix& m = o->sceneObject->placement[copy & 1];
  return {m.m[12], m.m[13], m.m[14]};
}
// This frame's position, or the one already built when the object was updated this frame.
xmathVector currentPosition(const LEVEL_OBJECT* o) {
  // The stamp equals gFrameCount for an object already updated this frame, and such an object is
  // read from the gPrevMatrixBuffer copy. Two objects in one distance may therefore be read from
  // different copies.
  const bool updated = o && o->sceneObject && o->sceneObject->frameStamp == gFrameCount;
  return positionIn(o, updated ? gPrevMatrixBuffer : gMatrixBuffer);
}
xmathVector sub(const xmathVector& a, const xmathVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float length(const xmathVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
constexpr uint32_t SO_KEEP_PREVIOUS = 0x8000;
// Bit 10 is 0x400, which is also part of the 0x440 that link sets on the held one. Both sides of a
// hold carry it, and suppGetCurrentTarget turns down a target that has it.
constexpr uint32_t LO_HOLDING = 1u << 10;
// Tells the two kinds of hold apart: suppGrabCharacter sets it and suppHoldCharacter clears it,
// while TYPE_PINNED is set by both.
constexpr uint32_t TYPE_HELD = 1u << 8;
constexpr uint32_t TYPE_PINNED = 1u << 12;
}  // namespace

// ---- distances ----

float suppApproxDistance(const LEVEL_OBJECT* a, const LEVEL_OBJECT* b) {
  // Both ends come from the gPrevMatrixBuffer copy whatever their frame stamps say, so this can
  // differ from suppExactDistance by a frame's movement as well as by the approximation.
  return approx_vector_length(sub(positionIn(a, gPrevMatrixBuffer), positionIn(b, gPrevMatrixBuffer)));
}
float suppExactDistance(const LEVEL_OBJECT* a, const LEVEL_OBJECT* b) {
  return length(sub(currentPosition(a), currentPosition(b)));
}
float suppPointDistance(const xmathVector* p, const xmathVector* q) { return length(sub(*p, *q)); }
float suppApproxPointDistance(const xmathVector* p, const xmathVector* q) { return approx_vector_length(sub(*p, *q)); }
float suppDistanceToPoint(const LEVEL_OBJECT* o, const xmathVector* p) { return length(sub(currentPosition(o), *p)); }
float suppApproxDistanceToPoint(const LEVEL_OBJECT* o, const xmathVector* p) {
  return approx_vector_length(sub(positionIn(o, gPrevMatrixBuffer), *p));
}

// ---- views and sides ----

namespace {
constexpr int32_t kFlyingDroid = 7;
constexpr uint32_t kHeadBone = 0x4000;
// The direction is the third axis of the placement, elements 8 to 10. Type 7 takes it from its
// head bone instead, since the head can point away from the body; without a model, bone matrices
// or that bone the body's axis stands in. The caller must have checked the scene object.
xmathVector eyeDirection(const LEVEL_OBJECT* o) {
  const SCENE_OBJECT* so = o->sceneObject;
  const xmathMatrix* m = &so->placement[gMatrixBuffer & 1];
  if (o->typeId == kFlyingDroid && so->model && so->boneMatrices[gMatrixBuffer & 1]) {
    const int32_t b = modelFindBoneIndex(so->model, kHeadBone);
    if (b >= 0) m = &so->boneMatrices[gMatrixBuffer & 1][b];
  }
  return {m->m[8], m->m[9], m->m[10]};
}
}  // namespace

// Compares the cosine of the angle between the looker's axis and the direction to the other, so a
// larger value means a narrower cone: 0.5 accepts up to 60 degrees to either side, 0 the whole
// front half. Distance and walls play no part.
bool suppIsWithinViewAngle(const LEVEL_OBJECT* looker, const LEVEL_OBJECT* other, float cosine) {
  if (!looker || !other || !looker->sceneObject || !other->sceneObject) return false;
  xmathVector d = sub(positionIn(other, gMatrixBuffer), positionIn(looker, gMatrixBuffer));
  xmathNormalizeVector(&d, &d);
  const xmathVector e = eyeDirection(looker);
  return d.x * e.x + d.y * e.y + d.z * e.z >= cosine;
}
bool suppIsInFieldOfView(LEVEL_OBJECT* looker, const LEVEL_OBJECT* other) {
  return suppIsWithinViewAngle(looker, other, stateAiGetViewCosine(looker));
}
// Gives a direction, not a distance: the offset is brought to unit length before it is turned into
// a's own frame, so x and z lie between -1 and 1. With an object missing the result stays zero.
void suppGetLocalOffset(const LEVEL_OBJECT* a, const LEVEL_OBJECT* b, xmathVector* out) {
  *out = {0, 0, 0};
  if (!a || !b || !a->sceneObject || !b->sceneObject) return;
  xmathVector d = sub(positionIn(b, gMatrixBuffer), positionIn(a, gMatrixBuffer));
  xmathNormalizeVector(&d, &d);
  xmathInverseRotateVector(&a->sceneObject->placement[gMatrixBuffer & 1], &d, out);
}
// Exactly ahead or behind counts as not on the negative side, as does the zero offset of a missing
// object.
bool suppIsOnNegSide(const LEVEL_OBJECT* a, const LEVEL_OBJECT* b) {
  xmathVector l;
  suppGetLocalOffset(a, b, &l);
  return l.x < 0;
}
// The comparison includes zero, so a target exactly abeam is in front, and so is the zero offset
// that suppGetLocalOffset gives for a missing object.
bool suppIsInFront(const LEVEL_OBJECT* a, const LEVEL_OBJECT* b) {
  xmathVector l;
  suppGetLocalOffset(a, b, &l);
  return l.z >= 0;
}

// ---- the current target and turning ----

LEVEL_OBJECT* suppGetCurrentTarget(LEVEL_OBJECT* c) {
  // The character's own target stands only while it is a live class 0 object with a current state
  // and takes no part in a hold. In other cases, a null character included, the player's object is
  // the answer.
  LEVEL_OBJECT* t = c && c->ai ? c->ai->target : nullptr;
  if (t && t->objClass == 0 && !(t->flags & (0x1000004u | 0x400u)) && !(t->linkWord & LOBJ_LINK_DESTROYED) && t->ai &&
      t->ai->currentState)
    return t;
  return gPlayerLevelObject;
}

// Returns the turn and leaves the heading alone; the caller has to add it. The speed reached is
// kept in turnRate between calls, which is what makes the turn ramp up and down.
float suppTurnTowardsPoint(LEVEL_OBJECT* c, const xmathVector* point, float maxRate, float accel) {
  if (!c || !c->ai || !c->sceneObject) return 0;
  const xmathMatrix& m = c->sceneObject->placement[gMatrixBuffer & 1];
  const xmathVector own{m.m[12], m.m[13], m.m[14]};
  // The relative heading is negative towards +x, where the heading grows: the turn is its opposite.
  const float rel = aiGetRelativeHeading(&m, &own, point);
  // The time step is counted in sixtieths of a second: a frame of 1/60 s gives 1, one of 1/30 s
  // gives 2. maxRate and accel are thus per sixtieth, not per second.
  return xmathMoveTowards(&c->ai->turnRate, -rel, maxRate, accel, 60.0f * gFrameTime, nullptr);
}

namespace {
// Unlike suppTurnTowardsPoint this adds the step to the heading itself and wraps the sum, so the
// heading stays a proper angle however long the turning goes on. The result is 1 in either case
// and says nothing about whether the turn is finished.
int32_t turnTowards(LEVEL_OBJECT* c, LEVEL_OBJECT* t) {
  if (!c || !c->ai) return 1;
  const float step = controlStateTurnTowardsTarget(c, t, c->ai->turnSpeedMax, c->ai->turnSpeedAccel, nullptr);
  c->ai->heading = xmathWrapAngle(c->ai->heading + step);
  return 1;
}
}  // namespace
int32_t suppTurnTowardsHero(LEVEL_OBJECT* c) { return turnTowards(c, gPlayerLevelObject); }
int32_t suppTurnTowardsTarget(LEVEL_OBJECT* c) { return turnTowards(c, suppGetCurrentTarget(c)); }
// Replaces the whole rotation by a pure turn about the vertical, so any pitch or roll is lost,
// while the position in elements 12 to 14 stays. Heading 0 gives the identity; a quarter turn
// (pi/2) points the third axis along +x.
void suppSetHeading(LEVEL_OBJECT* o, float heading) {
  if (!o || !o->ai || !o->sceneObject) return;
  o->ai->heading = heading;
  const float c = std::cos(heading), s = std::sin(heading);
  // Both copies are written, so that code reading either buffer this frame sees the new heading.
  for (xmathMatrix& m : o->sceneObject->placement) {
    m.m[0] = c, m.m[1] = 0, m.m[2] = -s;
    m.m[4] = 0, m.m[5] = 1, m.m[6] = 0;
    m.m[8] = s, m.m[9] = 0, m.m[10] = c;
  }
  // Bone matrices built from the old placement no longer fit it, so both copies are marked.
  o->sceneObject->poseDirty[0] = o->sceneObject->poseDirty[1] = 1;
}

// ---- holding ----

namespace {
// A background animation takes precedence over the action animation. The answer is -1 without a
// current state, and 0 when the state names neither.
int32_t stateAnimation(const LEVEL_OBJECT* o) {
  const CONTROL_STATE* s = o->ai ? o->ai->currentState : nullptr;
  if (!s) return -1;
  const uint32_t bg = s->backgroundAnimId & CS_ANIM_ID_MASK;
  return int32_t(bg ? bg : (s->actionAnimId & CS_ANIM_ID_MASK));
}
// Sets the marks of a hold on both sides and joins them through grabLink; the model is fastened
// separately by attach. What is set here has to be undone in suppReleaseGrabbed, so a mark added
// to one belongs in the other. Both objects must be non-null.
void link(LEVEL_OBJECT* holder, LEVEL_OBJECT* held) {
  if (holder->sceneObject) holder->sceneObject->flags |= SO_KEEP_PREVIOUS;
  if (held->sceneObject) held->sceneObject->flags |= SO_KEEP_PREVIOUS;
  holder->grabLink = held;
  held->grabLink = holder;
  holder->flags |= LO_HOLDING;
  held->typeFlags |= TYPE_PINNED;
  held->flags |= 0x440;
  // Together with grabLink this bit is what suppGrabCharacter looks at to see that the hero is
  // already held.
  held->stateFlags |= 1u << 4;
  if (holder->ai) holder->ai->aiFlags &= ~CS_AI_MIRROR;
  if (held->ai) held->ai->aiFlags &= ~CS_AI_MIRROR;
  // Stored on the holder's side alone: the held one finds its holder through grabLink.
  if (holder->ai) holder->ai->holding = held;
}
// The holder's pose is read from its state's animation: a model without that animation (damaged
// or mismatched data) keeps both where they stand rather than stopping the game.
void attach(LEVEL_OBJECT* holder, LEVEL_OBJECT* held, uint32_t hb, uint32_t b) {
  if (!holder->sceneObject || !held->sceneObject) return;
  const int32_t anim = stateAnimation(holder);
  // The marks set by link stay when the attachment is refused: the two count as holder and held
  // although the model is not worn.
  if (anim < 0 || !objectFindAnimation(holder->sceneObject, uint32_t(anim))) {
    plat_debug_printf("grab refused: holder has no animation %d\n", int(anim));
    return;
  }
  // One let go without being taken off (a hold ended from the held one's side leaves the model
  // worn) is taken off its old holder first: a model is worn by one wearer at a time.
  if (held->sceneObject->wearer) objectUnwear(held->sceneObject);
  // Both animations are read from the current states, so the held one's state must have been set
  // before this point, as both callers do.
  objectGrabObject(holder->sceneObject, hb, anim, held->sceneObject, b, stateAnimation(held), 0);
}
float yawOf(const LEVEL_OBJECT* o, uint32_t copy) {
  return o->sceneObject ? xmathWrapAngle(xmathMatrixYaw(&o->sceneObject->placement[copy & 1])) : 0.0f;
}
}  // namespace

// The order matters: the held one enters its state, the marks are set, the model is fastened using
// that state's animation, and last the heading is taken from the resulting pose. The hero is first
// released from an earlier grab and gets a grab request at the end.
void suppGrabCharacter(LEVEL_OBJECT* holder, LEVEL_OBJECT* held, const CONTROL_STATE* state, uint32_t hb, uint32_t b) {
  ASSERT(state != nullptr, "Need a state for grabbed objects!\n");
  // Repeats the assertion's condition, so that a missing state ends the call even where the
  // assertion lets it go on.
  if (!state || !holder || !held) return;
  const bool hero = held == gPlayerLevelObject;
  if (hero) {
    // Already held: his held marks and a partner stand.
    if ((held->stateFlags & (1u << 4)) && held->grabLink) return;
    UniState_HeroReleaseGrab(held);
  }
  if (held->ai) controlStateSet(held, state, 32);
  held->typeFlags |= TYPE_HELD;
  link(holder, held);
  attach(holder, held, hb, b);
  if (held->sceneObject) {
    // A frozen one gets the pose of its gPrevMatrixBuffer copy in the other copy too, so the two
    // agree while it is frozen.
    if (held->flags & LOBJ_FROZEN)
      held->sceneObject->placement[gMatrixBuffer & 1] = held->sceneObject->placement[gPrevMatrixBuffer & 1];
    // The grab has turned the model, so the stored heading is brought into line; otherwise later
    // turning would start from the old one.
    if (held->ai) held->ai->heading = yawOf(held, gPrevMatrixBuffer);
    cameraSnapshotAnimObjectMatrix(held->sceneObject);
  }
  if (hero) {
    harekUpdateReturnState(held);
    UniState_SetGrabRequest(holder, held, UNI_GRAB_HELD);
  }
}

void suppGrabCharacterInPlace(LEVEL_OBJECT* holder, LEVEL_OBJECT* held, const CONTROL_STATE* state, uint32_t hb,
                              uint32_t b, int32_t yawOnly) {
  if (!holder || !held || !holder->sceneObject || !held->sceneObject) return;
  // Asked before anything is changed, so a refusal by the hero leaves both characters as they
  // were.
  if (held == gPlayerLevelObject && harekRefusesHold(held)) return;
  // Where the held one stood before the grab; the holder moves by as much as the grab moves it.
  const xmathMatrix before = held->sceneObject->placement[gPrevMatrixBuffer & 1];
  // When this returns early, as for a hero already held, the placement has not changed, so the
  // shift below is zero and the holder stays put.
  suppGrabCharacter(holder, held, state, hb, b);
  xmathMatrix& after = held->sceneObject->placement[gPrevMatrixBuffer & 1];
  // Example: the held one stood at x = 5 and the grab put it at x = 7. The shift is -2, and a
  // holder at x = 8 moves to x = 6, keeping the distance the grab animation needs.
  const xmathVector shift{before.m[12] - after.m[12], before.m[13] - after.m[13], before.m[14] - after.m[14]};
  for (xmathMatrix& m : holder->sceneObject->placement) m.m[12] += shift.x, m.m[13] += shift.y, m.m[14] += shift.z;
  // after refers to the placement itself, so this assignment puts the held one's old matrix back,
  // rotation included. With yawOnly set it keeps the matrix the grab gave it.
  if (!yawOnly) after = before;
  holder->sceneObject->poseDirty[0] = holder->sceneObject->poseDirty[1] = 1;
  // Both headings are read again last, since the poses they are taken from may have changed after
  // suppGrabCharacter stored its own.
  if (holder->ai) holder->ai->heading = yawOf(holder, gPrevMatrixBuffer);
  if (held->ai) held->ai->heading = yawOf(held, gPrevMatrixBuffer);
}

// A lighter hold than suppGrabCharacter: the state is optional, no heading is taken over, and the
// hero gets no grab request.
void suppHoldCharacter(LEVEL_OBJECT* holder, LEVEL_OBJECT* held, const CONTROL_STATE* state, uint32_t hb, uint32_t b) {
  if (!holder || !held) return;
  if (state && held->ai) controlStateSet(held, state, 32);
  link(holder, held);
  // Cleared explicitly, because the held one may still carry the mark from an earlier
  // suppGrabCharacter.
  held->typeFlags &= ~TYPE_HELD;
  attach(holder, held, hb, b);
}

// Either side may be null, and the other is still cleared, so a hold can be ended after one
// partner has gone.
void suppReleaseGrabbed(LEVEL_OBJECT* holder, LEVEL_OBJECT* held) {
  if (holder) {
    if (holder->sceneObject) holder->sceneObject->flags &= ~SO_KEEP_PREVIOUS;
    holder->flags &= ~LO_HOLDING;
    // A holder that has meanwhile taken someone else keeps that newer entry.
    if (holder->ai && holder->ai->holding == held) holder->ai->holding = nullptr;
  }
  if (!held) return;
  if (held->sceneObject) held->sceneObject->flags &= ~SO_KEEP_PREVIOUS;
  held->grabLink = nullptr;
  held->flags &= ~0x440u;
  held->stateFlags &= ~(1u << 4);
  held->typeFlags &= ~(TYPE_HELD | TYPE_PINNED);
  if (held->sceneObject && held->sceneObject->wearer) objectUnwear(held->sceneObject);
  if (holder) {
    // The link is undone from both directions, which needs both partners; with a null holder this
    // step is left out.
    UniState_UnlinkGrabPartner(holder, held);
    UniState_UnlinkGrabPartner(held, holder);
  }
}

NAVI_TRIANGLE* suppFindNaviTriangle(const xmathVector* point, int32_t room) {
  if (room == -1) return nullptr;
  return naviFindTriangleAtPoint(room, point, 1.0f, 1.0f);
}

// Finds the factor by which the animation's own travel must be stretched to cover the distance. An
// animation travelling 2 units with 3 to go gives 1.5. Height is ignored, and one that does not
// travel gives 0, which also avoids a division by zero.
void suppSetAnimReachScale(LEVEL_OBJECT* c, uint32_t animation, float distance) {
  if (!c || !c->ai) return;
  c->ai->reachMode = 1;
  c->ai->reachScale = 0;
  if (!animation || !c->sceneObject) return;
  xmathVector m;
  objectGetAnimationTotalMotion(c->sceneObject, animation & CS_ANIM_ID_MASK, &m);
  const float travel = std::sqrt(m.x * m.x + m.z * m.z);
  c->ai->reachScale = travel > 0 ? distance / travel : 0;
}
// A scale of 0 means there is nothing to apply, so rootScaleH keeps its value then instead of
// stopping the character.
void suppReachStep(LEVEL_OBJECT* c) {
  if (c && c->ai && c->ai->reachMode && c->ai->reachScale > 0) c->ai->rootScaleH = c->ai->reachScale;
}

// ---- debug lines ----

SUPP_DEBUG_LINE gSuppDebugLines[SUPP_DEBUG_LINES];
int32_t gSuppDebugLineCount = 0;
void suppClearDebugLines() { gSuppDebugLineCount = 0; }
// Lines beyond the fixed array are dropped without notice until suppClearDebugLines empties it.
// The lift raises both ends equally, which keeps a line along the floor from being hidden in it.
void suppAddDebugLine(const xmathVector* from, const xmathVector* to, uint32_t colour, float lift) {
  if (gSuppDebugLineCount >= SUPP_DEBUG_LINES) return;
  SUPP_DEBUG_LINE& l = gSuppDebugLines[gSuppDebugLineCount++];
  l.from[0] = from->x, l.from[1] = from->y + lift, l.from[2] = from->z;
  l.to[0] = to->x, l.to[1] = to->y + lift, l.to[2] = to->z;
  l.colour = colour;
}
void suppDrawDebugLines() {
  for (int32_t i = 0; i < gSuppDebugLineCount; ++i)
    add_prim_3d_line(gSuppDebugLines[i].from, gSuppDebugLines[i].to, gSuppDebugLines[i].colour);
}
// The world update draws the stored lines once a frame; they stay until the next clear.
void aiDebugLines() { suppDrawDebugLines(); }

// ---- texts ----

int32_t suppComparePrefixNoCase(const char* a, const char* b) {
  // The first text is the prefix: "arena" matches "Arena_2", but not the other way round. As with
  // strcmp, 0 means a match. The casts are needed because toupper is undefined for negative char
  // values.
  for (size_t i = 0; a[i]; ++i)
    if (!b[i] || std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return 1;
  return 0;
}
void suppReplaceChar(char* text, char from, char to) {
  for (; *text; ++text)
    if (*text == from) *text = to;
}

void suppRandomPointInCircle(const xmathVector* c, float radius, xmathVector* out) {
  if (radius <= 0) {
    *out = *c;
    return;
  }
  float x, z;
  // Points are drawn in the square around the circle and thrown away when outside it, which
  // spreads them evenly over the area; an angle with an even radius would crowd the centre. About
  // 79 of 100 draws are kept, so the loop is short.
  do {
    x = float(ranrot_float(-radius, radius));
    z = float(ranrot_float(-radius, radius));
  } while (x * x + z * z > radius * radius);
  *out = {c->x + x, c->y, c->z + z};
}

void aiAnglesToPoint(const xmathMatrix* m, const xmathVector* point, xmathVector* out) {
  // The difference runs from the point to the matrix's position, the reverse of the look
  // direction, hence the minus signs below. With an identity matrix at the origin the point (1, 0,
  // 1) gives a yaw of -45 degrees and (0, 1, 1) a pitch of +45. Taking the size of z keeps the
  // pitch within 90 degrees for points behind.
  const xmathVector d{m->m[12] - point->x, m->m[13] - point->y, m->m[14] - point->z};
  xmathVector l;
  xmathInverseRotateVector(m, &d, &l);
  *out = {std::atan2(-l.y, std::fabs(l.z)), std::atan2(l.x, -l.z), 0};
}

void aiMatrixFromAngles(const xmathVector* position, xmathMatrix* out, const xmathVector* angles) {
  xmathEulerToMatrix(out, angles, position);
  xmathRotateMatrixAboutOwnAxis(out, angles->x, 2);
}

// ---- the global sound ----

uint32_t gSuppGlobalSound = 0;
void suppPlayGlobalSound(SNDSCRIPT_INSTRUCTION* script) {
  if (!script) return;
  // The slot keeps the handle of the sound started last, and that is the one suppStopGlobalSound
  // can reach.
  gSuppGlobalSound = sndemit_play_global_soundscript(nullptr, script, 1.0f, __FILE__, __LINE__);
}
void suppStopGlobalSound() {
  if (gSuppGlobalSound) sndscript_stop(gSuppGlobalSound, 0);
  // Cleared after the stop, so a second call does not touch a handle that is no longer ours.
  gSuppGlobalSound = 0;
}

// suppProjectCharacters passes over characters carrying this bit. The object must not be null.
void suppSetMarker(LEVEL_OBJECT* o) { o->stateFlags |= 1u << 23; }
void suppClearMarker(LEVEL_OBJECT* o) { o->stateFlags &= ~(1u << 23); }
void suppSetFlag31(LEVEL_OBJECT* o) { o->worldFlags |= 1u << 31; }
uint32_t gSuppSliceCounter = 0;
void suppAdvanceSliceCounter() { ++gSuppSliceCounter; }
uint32_t suppRandom64() {
  // Three sources are mixed by exclusive or and cut to six bits, so the result is 0 to 63.
  // Example: a draw of 100, a world time of 2 s (120) and a counter of 5 give 100 ^ 120 ^ 5 = 25.
  return (uint32_t(ranrot_int(0, 32767)) ^ uint32_t(gWorldTime * 60.0f) ^ gSuppSliceCounter) & 63;
}

// ---- the alert print ----

LEVEL_OBJECT* gSuppDebugCharacter = nullptr;
void suppPrintAlertDebug() {
  const LEVEL_OBJECT* c = gSuppDebugCharacter;
  if (!c || !c->ai || !gPlayerLevelObject) return;
  char text[64];
  stateAiFormatAlert(c, text, sizeof text);  // the level's name clamped to the four names
  PrintSetFont(117);
  PrintSetColourRGB(0x00ff00);
  PrintSetScale(0.45f, 0.45f);
  PrintX(text, 32, 48, 0, nullptr);
}

// ---- first-sighting music ----

SUPP_SPOTTED_MUSIC gSuppSpottedMusic;
void suppStartSpottedMusic(int32_t track) {
  // Taken before the new track starts, because gMusicTrack is the record of what was playing until
  // now.
  gSuppSpottedMusic.restoreTrack = gMusicTrack;
  gSuppSpottedMusic.playing = 1;
  gSuppSpottedMusic.room = levelObjectRoom(gPlayerLevelObject);
  musicPlayTrack(track, 0);
}
void suppRestoreMusic() {
  SUPP_SPOTTED_MUSIC& m = gSuppSpottedMusic;
  // The old track comes back once the player is in another room than the one where the music
  // began. A restoreTrack of -1 means there is nothing to go back to.
  if (m.restoreTrack == -1 || levelObjectRoom(gPlayerLevelObject) == m.room) return;
  musicPlayTrack(m.restoreTrack, 1);
  m.restoreTrack = -1;
  m.playing = 0;
}
void suppMusicTick() {
  if (gSuppSpottedMusic.playing) suppRestoreMusic();
}

void suppSetSoundLevelByDistance(LEVEL_OBJECT*, uint32_t handle, float distance, float far, float volume) {
  if (!sndscript_is_playing(handle)) return;
  // The level falls in a straight line from volume at distance 0 to nothing at far: distance 5,
  // far 20 and volume 100 give 75. Testing far > 0 keeps the division valid, and beyond far the
  // level is 0, never negative.
  const int32_t level = distance <= far && far > 0 ? int32_t((far - distance) / far * volume) : 0;
  sndsys_stub_set_levels(level, level);
}

void suppArrayRemove(void* array, int32_t index, int32_t size, int32_t* count) {
  if (!array || !count || index < 0 || index >= *count || size <= 0) return;
  uint8_t* p = static_cast<uint8_t*>(array);
  // The two ranges overlap, so memmove is required rather than memcpy. Removing index 1 of 4
  // elements of 8 bytes moves 16 bytes down from offset 16 to 8, and the order is kept. Elements
  // are moved as raw bytes, so they must be of a plain type.
  std::memmove(p + size_t(index) * size_t(size), p + size_t(index + 1) * size_t(size),
               size_t(*count - index - 1) * size_t(size));
  --*count;
}

uint16_t gSuppScriptAnims[SUPP_SCRIPT_ANIMS];
void suppInitScriptAnims() {
  // The array takes its size from SUPP_SCRIPT_ANIMS: a larger constant would leave zeros at the
  // end, a smaller one would not compile.
  static const uint16_t kIds[SUPP_SCRIPT_ANIMS] = {8946, 8948, 804, 1200, 1700, 1900, 1800,
                                                   2000, 1500, 3702, 111,  8957, 65535};
  std::memcpy(gSuppScriptAnims, kIds, sizeof kIds);
}

void suppTransformBonePoint(const LEVEL_OBJECT* o, int32_t bone, const xmathVector* in, xmathVector* out) {
  *out = *in;
  const SCENE_OBJECT* so = o ? o->sceneObject : nullptr;
  // When the bone cannot be used the caller gets the input point back untransformed, with no other
  // sign of failure.
  if (!so || !so->model || bone < 0 || uint32_t(bone) >= so->model->bodyBoneCount()) return;
  const xmathMatrix* bones = so->boneMatrices[gPrevMatrixBuffer & 1];
  if (bones) xmathTransformPoint(&bones[bone], in, out);
}

void suppDestroyType9Characters() {
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next) {
    if (o->objClass != 0 || o->typeId != 9 || (o->linkWord & LOBJ_LINK_DESTROYED)) continue;
    // The mission entry's pointer to its created object is cleared before the object goes, so the
    // entry is not left pointing at a destroyed one.
    if (LEVEL_OBJECT** created = Mission_EntryCreatedObject(o->missionEntry)) *created = nullptr;
    levelObjectDestroy(o);
  }
}

// ---- the animation path ----

SUPP_PATH gSuppAnimPath;

// Adds an event point at time t to a path whose points are sorted by time, and marks the side from
// there on. A false result leaves the path as it was.
bool suppPathInsertTime(SUPP_PATH* path, float t, uint32_t side) {
  int32_t at = 0;
  while (at < path->count && path->points[at].time < t) ++at;
  if (at >= path->count) return false;  // event times lie within the path
  // An event falling exactly on a point marks that point, so no two points share a time and no leg
  // of zero length arises.
  if (path->points[at].time == t) {
    path->points[at].flags |= SUPP_PATH_EVENT;
  } else {
    // At index 0 there is no earlier point to interpolate from, and a full array has no room for
    // the new one.
    if (path->count >= SUPP_PATH_POINTS || at == 0) return false;
    // Copied from the end backwards, so that no point is overwritten before it has been moved. The
    // old follower then stands at index at + 1, where b reads it.
    for (int32_t i = path->count; i > at; --i) path->points[i] = path->points[i - 1];
    ++path->count;
    const SUPP_PATH_POINT& a = path->points[at - 1];
    const SUPP_PATH_POINT& b = path->points[at + 1];
    SUPP_PATH_POINT& p = path->points[at];
    // Example: between times 0 and 2 a t of 0.5 gives k = 0.25, so with x going from 0 to 4 the
    // new point lies at x = 1.
    const float k = b.time > a.time ? (t - a.time) / (b.time - a.time) : 0;
    for (int i = 0; i < 3; ++i) p.position[i] = a.position[i] + (b.position[i] - a.position[i]) * k;
    p.time = t;
    // The new point takes over its follower's flags but is no key, since it was not in the
    // animation.
    p.flags = (b.flags | SUPP_PATH_EVENT) & ~SUPP_PATH_KEY;
  }
  // The side is written to the end of the path. A later event overwrites its own tail, so after
  // ascending events a point has the side of the last event at or before it.
  for (int32_t i = at; i < path->count; ++i)
    path->points[i].flags = side ? (path->points[i].flags | SUPP_PATH_SIDE) : (path->points[i].flags & ~SUPP_PATH_SIDE);
  return true;
}

void suppPathInsertEventTimes(SUPP_PATH* path, const float* times, int32_t count, uint32_t side) {
  // The list ends at count or at a time of -1, whichever comes first. The side alternates:
  // starting at 1, three events get 1, 0 and 1. The first time that cannot be inserted ends the
  // work.
  for (int32_t i = 0; i < count && times[i] != -1.0f; ++i, side ^= 1)
    if (!suppPathInsertTime(path, times[i], side)) return;
}

bool suppBuildAnimPath(SUPP_PATH* path, const ANIMATION* anim) {
  path->count = 0;
  if (!anim) return false;
  const uint32_t n = animGroundCount(anim);
  if (n == 0) return false;
  float pos[3] = {0, 0, 0}, last = 0;
  if (n > 1) {
    for (uint32_t i = 0; i < n && path->count < SUPP_PATH_POINTS; ++i) {
      float g[5];
      animGroundKey(anim, i, g);
      // A ground key holds its time and then a velocity that applies up to that time, so positions
      // are summed up leg by leg. Keys at 0.5 s with speed 2 and at 1 s with speed 1 give 1 and
      // then 1.5.
      const float d = g[0] - last;
      for (int k = 0; k < 3; ++k) pos[k] += d * g[1 + k];
      last = g[0];
      SUPP_PATH_POINT& p = path->points[path->count++];
      for (int k = 0; k < 3; ++k) p.position[k] = pos[k];
      p.time = g[0];
      p.flags = SUPP_PATH_KEY;
    }
    // The keys end at their times: the path starts at the origin at time 0.
    if (path->count < SUPP_PATH_POINTS && path->points[0].time > 0) {
      for (int32_t i = path->count; i > 0; --i) path->points[i] = path->points[i - 1];
      ++path->count;
      path->points[0] = {{0, 0, 0}, 0.0f, SUPP_PATH_KEY};
    }
  } else {
    // With a single key the path is one straight leg from the origin to the animation's total
    // motion, reached at its full duration.
    xmathVector m;
    float turn;
    animTotalMotion(anim, &m, &turn);
    path->points[0] = {{0, 0, 0}, 0.0f, SUPP_PATH_KEY};
    path->points[1] = {{m.x, m.y, m.z}, animDuration(anim), SUPP_PATH_KEY};
    path->count = 2;
  }
  return true;
}

// Works in place, so it must run once per built path; a second call would transform the points
// again. Times and flags stay as they are.
void suppTransformPathPoints(SUPP_PATH* path, const xmathMatrix* m) {
  for (int32_t i = 0; i < path->count; ++i) {
    SUPP_PATH_POINT& p = path->points[i];
    const xmathVector in{p.position[0], p.position[1], p.position[2]};
    xmathVector out;
    xmathTransformPoint(m, &in, &out);
    p.position[0] = out.x, p.position[1] = out.y, p.position[2] = out.z;
  }
}

bool suppIsAnimPathClear(LEVEL_OBJECT* c, uint32_t animation) {
  if (!c || !c->sceneObject || animation == 0xFFFFFFFFu || (animation & CS_ANIM_ID_MASK) == 0) return false;
  const ANIMATION* anim = objectFindAnimation(c->sceneObject, animation & CS_ANIM_ID_MASK);
  // The path lives in one shared global, and a call overwrites the result of the one before.
  SUPP_PATH& path = gSuppAnimPath;
  if (!suppBuildAnimPath(&path, anim)) return false;
  float times[20];
  uint32_t side = 0;
  const int32_t n = objectGetAnimFootEventTimes(anim, times, 20, &side);
  // The reported number is limited to 20, the size of times, so that nothing past the array is
  // read.
  suppPathInsertEventTimes(&path, times, n < 20 ? n : 20, side);
  // Up to here the points are relative to the character's start; both tests below need them in the
  // world.
  suppTransformPathPoints(&path, &c->sceneObject->placement[gMatrixBuffer & 1]);
  const int32_t room = levelObjectRoom(c);
  // The floor: each leg walked from where the last one ended; a leg that does not get through
  // (a wall or ledge deflects it, or the walk gives up) stops the path.
  NAVI_TRIANGLE* floor = c->floor;
  // The walk needs a triangle to start from, so a character without a floor counts as blocked.
  if (!floor) return false;
  for (int32_t i = 0; i + 1 < path.count; ++i) {
    const xmathVector a{path.points[i].position[0], path.points[i].position[1], path.points[i].position[2]};
    xmathVector b{path.points[i + 1].position[0], path.points[i + 1].position[1], path.points[i + 1].position[2]};
    FLOOR_WALK_RESULT walk;
    clip_to_floor(&walk, roomGet(room), floor, &a, &b, nullptr, 0, 0);
    if (!heightWalkClear(&walk)) return false;
    // The next leg starts on the triangle this one reached, not on the character's own.
    floor = walk.endTriangle;
  }
  // Objects are tested after the floor has let the whole path through; one hit on one leg is
  // enough to refuse it.
  for (int32_t i = 0; i + 1 < path.count; ++i) {
    const xmathVector a{path.points[i].position[0], path.points[i].position[1], path.points[i].position[2]};
    const xmathVector b{path.points[i + 1].position[0], path.points[i + 1].position[1], path.points[i + 1].position[2]};
    const uint32_t flags = c->flags;
    c->flags |= 1u << 10;  // the character does not stop its own path
    float height = 0;
    const bool hit = losFindNearestObjectHit(room, &a, &b, 0x41, 0.05f, &height) != 0;
    // The whole flag word is put back before the result is looked at, so a blocked leg does not
    // leave the bit set, and a character that already had it, as one in a hold does, keeps it.
    c->flags = flags;
    if (hit) return false;
  }
  return true;
}

NAVI_TRIANGLE* suppFindPortalTriangleNearHeight(const LEVEL_OBJECT* o, int32_t roomId, int32_t* count) {
  // The count is zeroed before the checks, so a caller reads 0 for an invalid room too.
  if (count) *count = 0;
  if (!o || !o->sceneObject || !gRoomTable || roomId < 0 || roomId >= gRoomCount || !gRoomTable[roomId]) return nullptr;
  const ROOM* room = gRoomTable[roomId];
  const float y = positionIn(o, gMatrixBuffer).y;
  NAVI_TRIANGLE* answer = nullptr;
  // The stored number is forced into 0 to ROOM_MAX_PORTALS, which keeps the loop inside the
  // portals array.
  const int32_t n = room->portalCount < 0 ? 0 : (room->portalCount > ROOM_MAX_PORTALS ? ROOM_MAX_PORTALS : room->portalCount);
  for (int32_t i = 0; i < n; ++i) {
    const PORTAL* p = room->portals[i];
    if (!p || p->type != 0 || (p->flags & 0xF000)) {
      answer = nullptr;
      continue;
    }
    // A portal joins two rooms and has a triangle for either side; the position of this room in
    // rooms tells which one belongs to it.
    NAVI_TRIANGLE* t = p->side[p->rooms[0] == roomId ? 0 : 1].sideTriangle;
    bool ok = t != nullptr;
    if (ok) {
      xmathVector c;
      naviTriangleCentre(t, &c);
      // Leaves out portals on other storeys: for an object at height 2 the triangle's centre must
      // lie between 0.5 and 3.5, ends excluded.
      ok = std::fabs(c.y - y) < 1.5f;
    }
    answer = ok ? t : nullptr;
    if (ok && !count) return t;
    if (ok) ++*count;
  }
  return count ? answer : nullptr;
}

// ---- paths and search points ----
#include "collision/navi.h"
#include "collision/room.h"

// Measures from the object to the last point of the character's path, which tells how far the
// path's end is from where the object is now. The value -1 means there is no path, so test for it
// before comparing distances.
float suppDistanceToPathEnd(LEVEL_OBJECT* character, const LEVEL_OBJECT* object) {
  if (!character || !character->ai || !object) return -1.0f;
  const PATH_RESULT& path = character->ai->path;
  if (path.count <= 0 || !path.points) return -1.0f;
  return suppApproxDistanceToPoint(object, &path.points[path.count - 1].position);
}

NAVI_TRIANGLE* suppFindSearchPoint(LEVEL_OBJECT* character, int32_t roomId, int32_t inMarkedRoom, int32_t* outRoom,
                                   int32_t) {
  if (outRoom) *outRoom = -1;
  ROOM* room = roomId >= 0 ? roomGet(roomId) : nullptr;
  NAVI_MESH* mesh = room ? naviRoomMesh(room) : nullptr;
  if (!mesh) return nullptr;
  // Set once the room is known to have a mesh, so outRoom may name a room although no triangle was
  // found in it.
  if (outRoom) *outRoom = roomId;
  // Walkable triangles of the room; outside the marked room the character's own floor is not a
  // place to search.
  constexpr uint32_t kBlocked = 0x2482280u;
  // The pointers lead to the mesh's own triangles, not to copies, so the one returned stays usable
  // after this list is gone.
  std::vector<NAVI_TRIANGLE*> candidates;
  for (NAVI_TRIANGLE& t : mesh->triangles)
    if (!(t.flags & kBlocked) && (inMarkedRoom || !character || &t != character->floor)) candidates.push_back(&t);
  // Without this the draw below would get the range 0 to -1.
  if (candidates.empty()) return nullptr;
  return candidates[size_t(ranrot_int(0, int32_t(candidates.size()) - 1))];
}
// ---- lookups in the mission data ----

namespace {
// Offset of a record of the loaded mission from its address; -1 when it is not one of the table's.
int64_t missionRecordAt(MISSION_TABLE_ID table, const void* record) {
  // An address is accepted only if it is that of a record in the given table, which lets the
  // callers take untyped pointers and refuse foreign ones.
  const int64_t at = missionOffsetOf(gMissionRoot, record);
  return missionIndexOf(gMissionRoot, table, at) < 0 ? -1 : at;
}
void* missionRecordAddress(MISSION_TABLE_ID table, uint32_t index) {
  return missionAddress(gMissionRoot, missionRecord(gMissionRoot, table, index));
}
// The name of a character group: the text its first word names.
constexpr uint32_t kGroupName = 0;
// Byte offset of the name within a box record, between the six extents at 8 to 31 and the angles
// from 36 on that suppIsObjectInBox reads.
constexpr uint32_t kBoxName = 32;
// Walks the bounding boxes with a name; the first the test accepts.
template <typename Test>
void* findBox(Test accepts) {
  // Boxes without a name are passed over, so the test never gets a null text. With several matches
  // the first in table order wins.
  const MISSION_ROOT* r = gMissionRoot;
  if (!r) return nullptr;
  for (uint32_t i = 0; i < r->tables[MT_BBOX].count; ++i) {
    const uint32_t box = r->tables[MT_BBOX].offset + i * kMissionTables[MT_BBOX].stride;
    const char* name = missionText(r, box + kBoxName);
    if (name && accepts(name)) return missionAddress(r, box);
  }
  return nullptr;
}
}  // namespace

void* suppFindPlayerRecord(void** outCharacter) {
  const MISSION_ROOT* r = gMissionRoot;
  // Cleared first, so the caller has a defined value on an early return. It can be set while the
  // result is null, when the character exists but its object is no record of the object table.
  if (outCharacter) *outCharacter = nullptr;
  const int64_t character = missionRecord(r, MT_CHARACTER, r ? r->playerCharacter : -1);
  if (character < 0) return nullptr;
  const int64_t object = missionPointer(r, uint32_t(character) + 8);
  if (outCharacter) *outCharacter = missionAddress(r, character);
  return missionIndexOf(r, MT_OBJECT, object) < 0 ? nullptr : missionAddress(r, object);
}

int32_t suppCountTriggersOfType(int32_t type) {
  const MISSION_ROOT* r = gMissionRoot;
  if (!r) return 0;
  int32_t n = 0;
  for (uint32_t i = 0; i < r->tables[MT_TRIGGER].count; ++i)
    if (missionI32(r, r->tables[MT_TRIGGER].offset + i * kMissionTables[MT_TRIGGER].stride + 12) == type) ++n;
  return n;
}

// The whole name must match, ignoring case, and of several groups with one name the first in the
// table is returned.
void* suppFindGroupByName(const char* name) {
  const MISSION_ROOT* r = gMissionRoot;
  if (!r || !name) return nullptr;
  for (uint32_t i = 0; i < r->tables[MT_CHARGROUP].count; ++i) {
    const uint32_t group = r->tables[MT_CHARGROUP].offset + i * kMissionTables[MT_CHARGROUP].stride;
    const char* own = missionText(r, group + kGroupName);
    if (own && strcasecmp(own, name) == 0) return missionRecordAddress(MT_CHARGROUP, i);
  }
  return nullptr;
}

// Both arguments must be records of the loaded mission. The group holds its member list at byte 4
// and the number of members at byte 8; list entries are 8 bytes apart, so the third is at 16, and
// each begins with the pointer that is compared.
bool suppGroupHasMember(const void* group, const void* missionCharacter) {
  const MISSION_ROOT* r = gMissionRoot;
  const int64_t g = missionRecordAt(MT_CHARGROUP, group);
  const int64_t c = missionRecordAt(MT_CHARACTER, missionCharacter);
  if (g < 0 || c < 0) return false;
  const int64_t members = missionPointer(r, uint32_t(g) + 4);
  const int32_t count = missionI32(r, uint32_t(g) + 8);
  for (int32_t k = 0; members >= 0 && k < count; ++k)
    if (missionPointer(r, uint32_t(members) + 8 * uint32_t(k)) == c) return true;
  return false;
}

void* suppFindNamedSpot(const char* name) {
  // A null name looks for the first box whose name begins with "arena" in any case. Unlike
  // suppFindBoxByName, a match of the beginning is enough.
  const char* prefix = name ? name : "arena";
  return findBox([prefix](const char* own) { return suppComparePrefixNoCase(prefix, own) == 0; });
}

void* suppFindBoxByName(const char* name) {
  if (!name) return nullptr;
  return findBox([name](const char* own) { return strcasecmp(own, name) == 0; });
}

bool suppIsObjectInBox(const void* box, const LEVEL_OBJECT* object) {
  const MISSION_ROOT* r = gMissionRoot;
  const int64_t b = missionRecordAt(MT_BBOX, box);
  if (b < 0 || !object || !object->sceneObject) return false;
  const uint32_t at = uint32_t(b);
  // Layout of a box record in bytes: six extents from 8, three angles from 36, the centre from 48.
  // The extents are relative to the centre and turned with the box, so a placement is built for
  // the test rather than comparing world coordinates.
  float extents[6];
  for (uint32_t k = 0; k < 6; ++k) extents[k] = missionF32(r, at + 8 + 4 * k);
  const xmathVector angles{missionF32(r, at + 36), missionF32(r, at + 40), missionF32(r, at + 44)};
  const xmathVector centre{missionF32(r, at + 48), missionF32(r, at + 52), missionF32(r, at + 56)};
  xmathMatrix placement;
  xmathEulerTranslationToMatrix(&placement, &angles, &centre);
  return point_in_object_box(placement, extents, bbox_max_abs_extent(extents), positionIn(object, gMatrixBuffer),
                             0.05f);
}
// ---- debug projection of the characters ----

SUPP_PROJECTED_CHARACTERS gSuppProjectedCharacters;

void suppProjectCharacters() {
  SUPP_PROJECTED_CHARACTERS& out = gSuppProjectedCharacters;
  out.count = 0;
  for (LEVEL_OBJECT* o = gLevelObjectList; o && out.count < SUPP_PROJECTED_MAX; o = o->next) {
    // Accepted are classes 0 and 3 with a scene object, with one of the low four link bits set and
    // without the marker bit of suppSetMarker.
    if ((o->objClass != 0 && o->objClass != 3) || !o->sceneObject || !(o->linkWord & 0xF) ||
        (o->stateFlags & (1u << 23)))
      continue;
    const xmathMatrix& m = o->sceneObject->placement[gMatrixBuffer & 1];
    xmathVector4 p;
    p.x = m.m[12], p.y = m.m[13], p.z = m.m[14], p.w = 1.0f;
    SUPP_PROJECTED_CHARACTER& e = out.entries[out.count];
    // The entry is written in place but counted only after a successful projection, so a character
    // that cannot be projected leaves no gap: the next one reuses its slot.
    if (!point_to_screen_fixed(p, e.screen)) continue;
    e.character = o;
    ++out.count;
  }
}
