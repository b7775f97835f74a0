// The game camera: its record and statics, its tweak menu, the operations the rest of the game
// calls, and the frame with the follow mode. The follow mode keeps the followed character in
// view from behind at an ideal distance: each frame a framing rule says which heading and
// elevation to reach, and heading, elevation and distance move there with accelerate-and-brake
// dynamics while the camera looks at a smoothed point above the character.
#include "ai/AIOBJECT.h"
#include "camera/gamecam.h"
#include "collision/roomneeds.h"
#include "ai/harekneeds.h"
#include "ai/harekfightneeds.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "ai/AIOBJECT.h"
#include "ai/HeadLook.h"
#include "ai/ai.h"
#include "ai/harek.h"
#include "ai/statehooks.h"
#include "ai/controlstate.h"
#include "bosses/bosses.h"
#include "camera/camera.h"
#include "camera/camroute.h"
#include "collision/camquery.h"
#include "collision/collide.h"
#include "collision/los.h"
#include "collision/navineeds.h"
#include "collision/navi.h"
#include "collision/portal.h"
#include "collision/room.h"
#include "core/gamestate.h"
#include "core/inputxb.h"
#include "core/inspector.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "core/debugdisp.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "render/camera.h"
#include "render/model.h"
#include "render/object.h"
#include "sound/music.h"

// The one camera record. Stage 0 of gameCamCreateOrDestroy allocates it and stage 2 deletes it, so
// it is null between levels and when the allocation failed. The public operations test it first
// and then do nothing or answer a neutral value.
GAME_CAMERA* gGameCamera = nullptr;
// Points at placement[0] of the camera's scene object. Writers here fill both placement buffers
// with the same matrix, so this pointer and the buffer picked by gPrevMatrixBuffer agree. It is
// nulled together with the record.
xmathMatrix* gCameraMatrix = nullptr;
// Degrees. Follow and fight mode copy it into the field-of-view target every frame, while the
// fixed mode leaves the target alone.
float gCameraFocalAngle = 100.0f;
GAME_CAMERA_TWEAKS gGameCamTweaks;

namespace {

// ---- module state ----
GameCamOverride sOverride = nullptr;
// Set while something else owns the view (an override just removed, a mount camera, certain world
// flags). The first normal frame of gameCamUpdate then attaches to the followed object anew
// instead of easing from a stale position.
int32_t sResnapPending = 0;
// gameCamSetCloseUpMode sets the four switches together, but each acts in its own place: headFocus
// in gameCamFocusPoint, distanceOverride in gameCamIdealDistance, unlimited in
// gameCamSelectDynamics and framing in selectRule. The distance counts only while its switch is
// on.
struct CloseUp {
  uint32_t headFocus = 0, distanceOverride = 0, unlimited = 0, framing = 0;
  float idealDistance = 0.1f;
} sCloseUp;
// 0 means no override: gameCamGetMaxFightFrame then answers the tweak.
float sMaxFightFrameOverride = 0;
// Read by holdAndRestore while a saved view is held: 1 gives the view back at once, 2 first
// returns to the player and clears itself, and other values wait for the stick, a reset or the
// hero moving.
int32_t sFocusReleaseMode = 0;
// The view shown while route.holdRestore is set. It comes from the last drawn matrix or from the
// last frame of a camera animation, and is also where the camera starts from when the hold ends.
xmathMatrix sSavedView{};
// Seconds the saved view is kept even if the hero is already moving. Stick input or a reset ends
// the hold regardless of it.
float sSavedViewTimer = 0;
xmathMatrix sSnapViewMatrix{};  // the matrix answered while a snap is pending
SCENE_OBJECT* sCameraObject = nullptr;
float sFreeCameraRates[4] = {};  // the free camera's turn rates, kept from frame to frame

constexpr float kPi = XMATH_PI;
// Maps an angle of 0 to a quarter turn onto 0 to 1; 45 degrees (0.7854) gives 0.5.
constexpr float kTwoOverPi = 0.63661975f;
// Radians, about -34 to 83 degrees, positive with the camera above its focus. Staying short of
// straight down matters: lookAtOrientation has no level horizon for a vertical line and would keep
// the old orientation.
constexpr float kElevationMin = -0.6f, kElevationMax = 1.45f;

// The fixed dynamics sets.
constexpr GAME_CAMERA_DYNAMICS kCloseBlend = {0.06f, 0.002f, 0.0012f, 0.06f, 0.002f, 0.0012f, 0.075f, 0.01f};
// The order in each set is heading maximum, acceleration and deceleration, the same three for
// elevation, then the orientation's maximum and acceleration. Values are radians per tick of 1/60
// second.
constexpr GAME_CAMERA_DYNAMICS kLookAround = {0.0462f, 0.002f, 0.004f, 0.0462f, 0.002f, 0.004f, 0.1f, 0.01f};
constexpr GAME_CAMERA_DYNAMICS kSwingBack = {0.2f, 0.02f, 0.02f, 0.2f, 0.02f, 0.02f, 0.1f, 0.01f};
// Maximum, acceleration and deceleration that gameCamFollow puts in place of the elevation's own
// when the wall test answers bit 1 and the camera has to come down.
constexpr float kCeiling[3] = {0.7f, 0.4f, 0.012f};
// The same three for the heading, used when the wall test answers bit 0.
constexpr float kSlowedHeading[3] = {0.12f, 0.01f, 0.004f};

xmathVector add(const xmathVector& a, const xmathVector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
xmathVector sub(const xmathVector& a, const xmathVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
xmathVector scale(const xmathVector& a, float k) { return {a.x * k, a.y * k, a.z * k}; }
float length(const xmathVector& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
float clampf(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }
bool finite(const xmathVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Scene objects hold two placement buffers and gPrevMatrixBuffer names the one to read. Reading
// through here keeps positions and headings of different objects from the same buffer.
const xmathMatrix& placementOf(const SCENE_OBJECT* o) { return o->placement[gPrevMatrixBuffer & 1]; }
xmathVector positionOf(const SCENE_OBJECT* o) {
  const float* m = placementOf(o).m;
  return {m[12], m[13], m[14]};
}
// Characters carry a heading of their own, which is preferred to the yaw of the drawn matrix;
// objects without one use the matrix.
float headingOf(const SCENE_OBJECT* o) {
  if (o->levelObject && o->levelObject->ai) return o->levelObject->ai->heading;
  return xmathWrapAngle(xmathMatrixYaw(&placementOf(o)));
}
// A menu-edited divisor of 0 stands for the item's smallest step.
float divisor(float v, float step) { return v == 0.0f ? step : v; }

// The unit vector of (heading, elevation): from the camera toward what it looks at.
xmathVector unitOf(float heading, float elevation) {
  // A positive elevation points the vector down, so subtracting it from the focus puts the camera
  // above. At heading 0, elevation 0.5 and distance 1 the camera stands 0.88 behind in z and 0.48
  // higher.
  const float c = std::cos(elevation);
  return {std::sin(heading) * c, -std::sin(elevation), std::cos(heading) * c};
}

// The orientation looking from `from` at `to` with a level horizon; false (out untouched) when
// the points coincide or the line is vertical, so the last orientation stays.
bool lookAtOrientation(const xmathVector& from, const xmathVector& to, xmathQuaternion* out) {
  const xmathVector d = sub(to, from);
  const float len = length(d);
  // Written as a negated comparison so that a NaN length is refused as well as a tiny one; the
  // second test catches infinity.
  if (!(len > 1e-6f) || !std::isfinite(len)) return false;
  const xmathVector z = scale(d, 1.0f / len);
  // World up crossed with the forward axis. Its y is 0 by construction, which is what keeps the
  // horizon level; its length falls to 0 as the line becomes vertical, hence the test before the
  // division.
  xmathVector x{z.z, 0.0f, -z.x};
  const float lx = std::sqrt(x.x * x.x + x.z * x.z);
  if (!(lx > 1e-6f)) return false;
  x = scale(x, 1.0f / lx);
  const xmathVector y{z.y * x.z - z.z * x.y, z.z * x.x - z.x * x.z, z.x * x.y - z.y * x.x};
  xmathMatrix m;
  xmathIdentityMatrix(&m);
  m.m[0] = x.x, m.m[1] = x.y, m.m[2] = x.z;
  m.m[4] = y.x, m.m[5] = y.y, m.m[6] = y.z;
  m.m[8] = z.x, m.m[9] = z.y, m.m[10] = z.z;
  xmathQuaternion q;
  xmathMatrixToQuaternion(&m, &q, nullptr);
  xmathNormalizeQuaternionSafe(&q, &q);
  *out = q;
  return true;
}

// The exclusive or leaves the buttons that changed since the last frame, and the mask with held
// keeps those now down. With previous 01 and held 11 the change is 10, so just the second button
// counts as pressed.
bool padPressed(int button) { return ((gPad.held ^ gPad.previous) & gPad.held & padBit(button)) != 0; }
bool padReleased(int button) { return ((gPad.held ^ gPad.previous) & gPad.previous & padBit(button)) != 0; }
bool padHeld(int button) { return (gPad.held & padBit(button)) != 0; }
bool rightStickCentred() { return gPad.rightProcX == 0 && gPad.rightProcY == 0; }

LEVEL_OBJECT* followedCharacter(const GAME_CAMERA* c) {
  return c->objects.followed ? c->objects.followed->levelObject : nullptr;
}
bool followsPlayer(const GAME_CAMERA* c) {
  return c->objects.followed && c->objects.followed == gPlayerSceneObject && gPlayerLevelObject;
}
bool heroInSpecialStance(const GAME_CAMERA* c) { return (c->framing.control.flags & CCI_STANCES) != 0; }

// The hero fills the control record (the player only).
void fillControl(GAME_CAMERA* c) {
  LEVEL_OBJECT* hero = gPlayerLevelObject;
  // With anyone else followed, just the valid bit goes and the other fields keep their last
  // contents. Code that uses the hero's times and steering therefore has to look at CCI_VALID
  // first.
  if (!followsPlayer(c) || !hero->ai) {
    c->framing.control.flags &= ~CCI_VALID;
    return;
  }
  // The last frame's flags go in before the hero builds the new ones, and gameCamControlFromHero
  // overwrites them afterwards. Reversing the steps would hide the earlier state from the builder.
  c->framing.hero.flags = c->framing.control.flags;
  // The heading travels as the bit pattern of the float, not as a converted integer; memcpy does
  // this without breaking the aliasing rules.
  uint32_t headingWord;
  std::memcpy(&headingWord, &c->result.heading, sizeof headingWord);
  harekBuildCameraControlInfo(&c->framing.hero, hero, headingWord, (c->framing.viewFlags & 1) != 0);
  gameCamControlFromHero(&c->framing.hero, &c->framing.control);
}

void writeCameraMatrix(GAME_CAMERA* c, const xmathMatrix& m) {
  SCENE_OBJECT* o = c->objects.renderObject;
  if (!o) return;
  // Both buffers get the matrix, so whichever one is read next, the camera does not fall back to
  // an older view.
  o->placement[0] = o->placement[1] = m;
}
void writeCamera(GAME_CAMERA* c) {
  xmathMatrix m;
  xmathQuaternionToMatrix(&c->orient.current, &c->motion.position, &m);
  m.m[15] = 1.0f;
  writeCameraMatrix(c, m);
  // The new position may lie in another room, so the old id is dropped. gameCamFixed, which tracks
  // its room, writes the id back after this call; a caller that swaps the two loses it.
  if (c->objects.renderObject) c->objects.renderObject->room = -1;
}

// The direction runs from the look-at point to the camera, opposite to unitOf. When the two
// coincide the direction is the zero vector rather than the result of a division by 0.
void measureDistances(GAME_CAMERA* c) {
  const xmathVector d = sub(c->motion.position, c->focus.tracked);
  const float len = length(d);
  c->motion.distance = len;
  c->motion.directionLength = len;
  c->motion.direction = len > 0 ? scale(d, 1.0f / len) : xmathVector{0, 0, 0};
  c->result.distance = len;
}

// ---- reset and stick input ----
void readReset(GAME_CAMERA* c) {
  GAME_CAMERA::Framing& f = c->framing;
  // In a special stance a reset is neither started nor cleared and the running-toward-the-camera
  // time stands still.
  if (heroInSpecialStance(c)) return;
  if (f.control.flags & CCI_TOWARD_FLAT)
    f.runAtCameraTime += gFrameTime;
  else
    f.runAtCameraTime = 0;
  // Two ways to ask: the button's press edge, or, with the tweak on, the hero having run toward
  // the camera for longer than the set time. The timer restarts from 0 as soon as he turns away.
  const bool asked = padPressed(18) || (gGameCamTweaks.runAtScreenReset &&
                                        f.runAtCameraTime > gGameCamTweaks.runAtScreenResetTime);
  LEVEL_OBJECT* boss = gPlayerLevelObject ? harekGetBossOpponent(gPlayerLevelObject) : nullptr;
  // A boss opponent normally rules out a reset because rule 4 frames him; mode 6 lifts that unless
  // the hero has flag 0x10.
  const bool bossFree = !boss || (gHarekBossCameraMode == 6 && !(gPlayerLevelObject->flags & 0x10));
  if (asked && followsPlayer(c) && bossFree && !gHarekSpecialView) {
    // The quarter second and the hold flag make readStick answer 0, so a stick already pushed does
    // not pull the view out of the swing that begins now.
    f.stickHoldTimer = 0.25f;
    f.modeFlags |= GCM_RESET | GCM_STICK_HOLD;
  } else {
    f.modeFlags &= ~GCM_RESET;
  }
}
void readStick(GAME_CAMERA* c, float dt) {
  GAME_CAMERA::Framing& f = c->framing;
  if (padReleased(18)) f.modeFlags |= GCM_STICK_HOLD;
  // The hold has two conditions for ending: the timer has run out with the button up, and the
  // stick has been let back to the centre. A player who keeps the stick pushed through a reset
  // gets no look-around until he releases it.
  if ((f.modeFlags & GCM_STICK_HOLD) && !padHeld(18)) {
    f.stickHoldTimer = std::max(0.0f, f.stickHoldTimer - dt);
    if (f.stickHoldTimer == 0 && rightStickCentred()) f.modeFlags &= ~GCM_STICK_HOLD;
  }
  LEVEL_OBJECT* who = followedCharacter(c);
  if ((f.modeFlags & GCM_STICK_HOLD) || f.stickHoldTimer > 0 || (who && who->health <= 0)) {
    f.pitchInput = f.yawInput = 0;
    // State 7, a look-around being held without the stick, survives muted input; other states end
    // here.
    if (c->look.state() != 7) c->look.setState(0);
  } else {
    // A processed stick value of 127 becomes 1.0.
    f.yawInput = float(gPad.rightProcX) * (1.0f / 127.0f);
    f.pitchInput = float(gPad.rightProcY) * (1.0f / 127.0f);
  }
}
void runReset(GAME_CAMERA* c) {
  GAME_CAMERA::Framing& f = c->framing;
  // Prepares the swing behind the character: the held angles become his facing and the default
  // elevation. SWING_START makes selectRule load the rule 6 timer, SWING_BACK keeps the swing
  // going until holdRules ends it, and PASSED has to be cleared or the swing would end before it
  // turned.
  f.heldHeading = c->objects.followed ? headingOf(c->objects.followed) : 0.0f;
  f.heldElevation = GAME_CAMERA_DEFAULT_ELEVATION;
  f.lookDistance = gameCamIdealDistance();
  c->look.setState(0);
  f.modeFlags |= GCM_SWING_BACK | GCM_SWING_START;
  f.modeFlags &= ~GCM_PASSED;
  // The swing turns the shorter way round to the held heading.
  if (xmathAngleDifference(c->motion.heading, f.heldHeading) >= 0)
    f.modeFlags |= GCM_TURN_POSITIVE;
  else
    f.modeFlags &= ~GCM_TURN_POSITIVE;
  // While this hold lasts gameCamStickAngleToTurn answers 0, so the hero does not veer as the view
  // swings round under a held stick.
  gameCamStartFixedHold(c);
  f.orientEaseTimer = 0;
}

// ---- focus ----
void focusTracking(GAME_CAMERA* c, const SCENE_OBJECT* who, float dt) {
  gameCamFocusPoint(who, 0, &c->focus.target);
  // Speeds and accelerations are per 1/60 second tick. A frame of 1/30 second counts as 2 ticks,
  // which keeps the motion alike at other frame rates.
  const float dt60 = dt * 60.0f;
  const xmathVector d = sub(c->focus.target, c->focus.tracked);
  const float len = length(d);
  float speed = length(c->focus.velocity);
  if (len > 0) {
    // Answers the distance to go this frame and updates the speed. The speed is kept as the length
    // of focus.velocity, so it carries over when the direction to the target changes.
    const float moved = xmathMoveTowards(&speed, len, gGameCamTweaks.focusMax, gGameCamTweaks.focusAccel, dt60, nullptr);
    const xmathVector u = scale(d, 1.0f / len);
    c->focus.tracked = add(c->focus.tracked, scale(u, moved));
    c->focus.velocity = scale(u, speed);
  } else {
    c->focus.velocity = {0, 0, 0};
  }
  const LEVEL_OBJECT* lo = who->levelObject;
  xmathVector ground = positionOf(who);
  // The higher of feet and floor, so a character placed a little below his floor does not pull the
  // sight points into the ground.
  if (lo) ground.y = std::max(ground.y, lo->floorHeight);
  const xmathVector base{ground.x, ground.y + 0.31f, ground.z};
  c->focus.sightBase = base;
  c->focus.sightMid = scale(add(base, c->focus.target), 0.5f);
  c->focus.cameraRoom = who->room;
  // The line's points may lie in the rooms above or beyond the character's: each room is the one
  // reached from his ground point and room.
  const xmathVector* points[3] = {&c->focus.sightBase, &c->focus.sightMid, &c->focus.target};
  // Raised around the room look-ups alone. An early return put between here and the reset below
  // would leave it on for everything that follows.
  gGameCamSightTestActive = 1;
  for (int i = 0; i < 3; ++i)
    c->focus.sightRooms[i] = int16_t(who->room >= 0 ? collisionGetRoomAfterMove(&ground, points[i], who->room) : who->room);
  gGameCamSightTestActive = 0;
  c->focus.focusRoom = c->focus.sightRooms[2];
}

// ---- record positions ----
// A snap turns the view at once. The pad's stick angle (turned by the camera's filter into a turn
// from the followed character's heading) is worked out again under the new view's heading, so a
// stick held through the cut keeps pointing where it points on the screen. Not while the control
// hold answers 0 for it: the hero keeps his way then.
void rebaseHeldStick(GAME_CAMERA* c) {
  // Nothing to correct without a stick angle or a followed character.
  if (!(gPad.leftMagnitude > 0) || c->route.fixedHold || !c->objects.followed) return;
  xmathMatrix view;
  xmathQuaternionToMatrix(&c->snap.orientation, &c->snap.position, &view);
  const float heading = xmathWrapAngle(xmathMatrixYaw(&view));
  // The stick's turn grows by as much as the view turns. With a stored turn of 0.2 and a cut from
  // view heading 1.0 to 1.5 the new turn is 0.7, which is the same screen direction. The next line
  // wraps the result into a signed angle.
  const float turned = gPad.leftAngle + xmathAngleDifference(c->result.heading, heading);
  if (std::isfinite(turned)) gPad.leftAngle = xmathAngleDifference(0.0f, turned);
}

// Brings the record up to date before a rule is chosen: takes a pending snap or reads back the
// drawn matrix, moves the look-at point, measures speeds, carries the camera along with the
// look-at point, works out heading and elevation, and tests for walls. The order matters, because
// each step uses the one before it.
void recordPositions(GAME_CAMERA* c, float dt) {
  GAME_CAMERA::Motion& m = c->motion;
  if (c->snap.flags & GCS_PENDING) {
    // Must come before the snap is applied: it compares the snap's heading with result.heading,
    // which still belongs to the view last shown.
    rebaseHeldStick(c);
    // The quaternion dot is the cosine of half the angle, so below 0.9 means a turn of more than
    // about 52 degrees. Smaller cuts leave the steering readable and start no hold.
    if ((c->snap.flags & GCS_CUT) && (c->framing.control.flags & CCI_VALID) &&
        !(c->framing.control.flags & CCI_STRAFE) &&
        xmathQuaternionDotAbs(&c->snap.orientation, &c->orient.current) < 0.9f)
      gameCamStartFixedHold(c);
    c->focus.cameraRoom = c->snap.room;
    // Setting both positions and both orientations keeps the jump from being measured as camera
    // speed below.
    m.position = m.previousPosition = c->snap.position;
    c->orient.current = c->orient.previous = c->snap.orientation;
    c->fov.speed = 0;
    c->snap.flags &= ~(GCS_PENDING | GCS_CUT);
    c->route.distanceSpeed = 0;
    c->route.state = 0;
  } else {
    m.previousPosition = m.position;
    c->orient.previous = c->orient.current;
    // The matrix is read back instead of trusting the record, so a view written straight into the
    // placement, as the free camera does, is where this frame starts.
    if (c->objects.renderObject) {
      const xmathMatrix& mm = c->objects.renderObject->placement[gPrevMatrixBuffer & 1];
      m.position = {mm.m[12], mm.m[13], mm.m[14]};
      xmathQuaternion q;
      xmathMatrixToQuaternion(&mm, &q, nullptr);
      // A degenerate matrix gives a non-finite or very short quaternion; the last orientation is
      // kept then.
      if (std::isfinite(q.w) && xmathQuaternionLength(&q) > 0.5f) xmathNormalizeQuaternionSafe(&c->orient.current, &q);
    }
  }
  // A requested jump moves the smoothed point onto the target and makes both look-at positions
  // equal, so the carry further down is zero in that frame.
  if (c->snap.flags & GCS_LOOK_AT) {
    c->focus.tracked = m.lookAt = m.previousLookAt = c->focus.target;
    c->focus.velocity = {0, 0, 0};
    c->snap.flags &= ~GCS_LOOK_AT;
  } else {
    m.previousLookAt = m.lookAt;
    m.lookAt = c->focus.target;
  }
  if (c->snap.flags & GCS_FOV) {
    if (c->objects.camera) cameraSetFieldOfView(c->objects.camera, c->snap.fov);
    c->snap.flags &= ~GCS_FOV;
  }
  // Measured before the carry, so it is how far the drawn camera moved since the last frame, a
  // distance per frame and not per second. gameCamGetMoveSpeed answers it.
  m.velocity = sub(m.position, m.previousPosition);
  m.speed = length(m.velocity);
  m.lookAtVelocity = sub(m.lookAt, m.previousLookAt);
  m.lookAtSpeed = length(m.lookAtVelocity);
  const xmathVector previous = m.position;
  // The camera moves along with the character first; the angles worked out next then change
  // through real orbiting and not through his walking.
  m.position = add(m.position, m.lookAtVelocity);
  float e, h;
  gameCamElevationAndHeading(c, &m.position, &m.lookAt, &e, &h);
  m.previousElevation = m.elevation;
  m.previousHeading = m.heading;
  // Changes of 0.00013 radians or less are dropped, so rounding in the positions does not make
  // resting angles creep.
  if (std::fabs(e - m.elevation) > 0.00013f) m.elevation = e;
  if (std::fabs(xmathAngleDifference(m.heading, h)) > 0.00013f) m.heading = h;
  // Tests the carry for walls. Just the flag is kept: the swept end point is a local copy, and the
  // camera position is not clipped here.
  int16_t room = c->focus.cameraRoom;
  xmathVector to = m.position;
  if (gameCamSweep(&room, &previous, &to))
    c->framing.modeFlags |= GCM_BLOCKED;
  else
    c->framing.modeFlags &= ~GCM_BLOCKED;
  room = c->focus.cameraRoom;
  // focus.visible names the point to test when a mode has chosen one, else the target itself. A
  // blocked line adds to the hidden time and one clear frame returns it to 0.
  xmathVector seen = c->focus.visible ? *c->focus.visible : c->focus.target;
  if (gameCamSweep(&room, &previous, &seen)) {
    c->framing.hiddenTime += dt;
    c->framing.modeFlags |= GCM_HIDDEN;
  } else {
    c->framing.hiddenTime = 0;
    c->framing.modeFlags &= ~GCM_HIDDEN;
  }
}

// ---- framing rule selection ----
void selectRule(GAME_CAMERA* c, LEVEL_OBJECT* who) {
  // Picks the rule by priority, the first match returning: close-up, boss opponent, look-around,
  // start of a swing, rest of a swing, the hero's control data, and last the plain view from
  // behind. A new rule has to be placed with that order in mind.
  GAME_CAMERA::Framing& f = c->framing;
  const GAME_CAMERA_TWEAKS& t = gGameCamTweaks;
  const uint32_t F = f.control.flags;
  const float current = c->motion.heading, elevation = c->motion.elevation;
  // Rules that aim at angles worked out this frame, here the character's back.
  const auto behind = [&](int32_t rule) {
    f.rule = rule;
    f.targetHeading = f.headingBehind;
    f.targetElevation = t.defaultElevation;
    f.modeFlags |= GCM_RULE_ANGLES;
  };
  // Rules that aim at angles stored earlier by a reset, an attach or the look-around.
  const auto held = [&](int32_t rule) {
    f.rule = rule;
    f.targetHeading = f.heldHeading;
    f.targetElevation = f.heldElevation;
    f.modeFlags |= GCM_HELD_ANGLES;
  };
  // Rebuilt every frame. A path that sets neither angle flag keeps the last target angles, and
  // gameCamFollow then takes the predicted stopping place as its ideal position.
  f.modeFlags &= ~(GCM_RULE_ANGLES | GCM_HELD_ANGLES | GCM_RULE_CLEARED);
  if (who && stateAiFollowsFloor(who))
    c->focus.flags |= 1u << 10;
  else
    c->focus.flags &= ~(1u << 10);
  const bool onFloor = (c->focus.flags & (1u << 10)) != 0;
  if (sCloseUp.framing) {
    f.modeFlags &= ~(GCM_SWING_BACK | GCM_SWING_START);  // the close-up owns the framing
    behind(13);
    return;
  }
  LEVEL_OBJECT* hero = gPlayerLevelObject;
  LEVEL_OBJECT* boss = hero ? harekGetBossOpponent(hero) : nullptr;
  // The boss view needs a real opponent, neither of the two holding the other, and a mode that
  // does not free the camera. The heading is the line from the followed character to the boss, so
  // the camera stands on the far side of the character with both in view.
  if (boss && boss->grabLink != hero && hero->grabLink != boss &&
      !(gHarekBossCameraMode == 6 && !(hero->flags & 0x10)) && c->objects.followed && boss->sceneObject) {
    const xmathVector from = positionOf(c->objects.followed), to = positionOf(boss->sceneObject);
    float e, h;
    gameCamElevationAndHeading(c, &from, &to, &e, &h);
    if (std::fabs(xmathAngleDifference(f.targetHeading, h)) > 0.00013f) f.targetHeading = h;
    if (std::fabs(e - f.targetElevation) > 0.00013f) f.targetElevation = e;
    if (gHarekBossCameraMode == 5) {
      float angle;
      // The word holds the bits of a float. A non-finite value is ignored and the computed
      // elevation stays.
      std::memcpy(&angle, &gHarekBossCameraValues[0], sizeof angle);
      if (std::isfinite(angle)) f.targetElevation = angle;
    }
    f.rule = 4;
    f.modeFlags |= GCM_RULE_ANGLES;
    return;
  }
  const uint32_t look = c->look.state();
  // State 3, the head turned to an object, does not take the framing away from the other rules.
  if (look != 0 && look != 3) {
    // Set on entering rule 8 and not while it runs; otherwise each frame's distance would feed the
    // next one's limit.
    if (f.rule != 8) f.lookDistance = std::max(t.lookDistance, c->motion.distance);
    held(8);
    return;
  }
  if (f.modeFlags & GCM_SWING_START) {
    // The swing begins with 0.534 seconds of rule 6. SWING_START is cleared at the end of
    // gameCamFollow, so the timer is loaded once, after which SWING_BACK chooses between rules 6
    // and 7.
    f.ruleHoldTimer = 0.534f;
    held(6);
    return;
  }
  if (f.modeFlags & GCM_SWING_BACK) {
    held(f.ruleHoldTimer > 0 ? 6 : 7);
    return;
  }
  if (F & CCI_VALID) {
    const float stickTime = f.control.stickTime;
    if (f.control.steering != 0 || (F & CCI_GLOBAL)) {
      // With CCI_GLOBAL the steering is a heading in the world, otherwise an offset from the
      // character's. Facing 1.0 with steering 0.5 gives 0.5 in the first case and 1.5 in the
      // second.
      f.targetHeading = xmathWrapAngle(((F & CCI_GLOBAL) ? 0.0f : f.headingBehind) + f.control.steering);
      f.targetElevation = t.defaultElevation;
      if (F & CCI_STANCES) {
        f.rule = 10;
        f.modeFlags |= GCM_HELD_ANGLES;
      } else if (F & CCI_HERO_BIT) {
        f.rule = 11;
        f.modeFlags |= GCM_HELD_ANGLES;
      } else {
        f.rule = 5;
        f.modeFlags |= GCM_RULE_ANGLES;
      }
      return;
    }
    // On such a floor no new angles are chosen: rule 0 leaves the targets as they are.
    if (onFloor) {
      f.rule = 0;
      return;
    }
    if (F & CCI_TOWARD) {
      f.rule = 5;
      return;
    }
    // True in the frame the stick is let go. After more than a third of a second of movement the
    // view settles behind the hero; a shorter push does not start that.
    if ((F & CCI_NO_STICK) && !(F & CCI_NO_STICK_BEFORE)) {
      if (stickTime > 0.3333f) {
        f.rule2Flag = 1;
        // While these timers run gameCamUpdate reports stickTime and firstWord as 0. Without them
        // the test below would cancel the settling through values left from the movement just
        // ended.
        f.control.rule2Timer[0] = f.control.rule2Timer[1] = 0.3f;
        f.heldHeading = f.headingBehind;
        f.heldElevation = t.defaultElevation;
        behind(2);
        return;
      }
      f.rule2Flag = 0;
    }
    if (f.rule2Flag) {
      // New stick movement or a turn of the hero ends the settling; until then rule 3 keeps the
      // angles stored when the stick was released.
      if ((stickTime != 0 && !(F & CCI_NO_STICK)) || f.control.firstWord != 0) {
        f.rule2Flag = 0;
      } else {
        held(3);
        return;
      }
    }
    // Rules 0 and 12 leave the camera where it is, so they need a reason to change. With the stick
    // at rest nothing happens; with it pushed for over a quarter second the view goes to rule 1
    // unless the hero is walking away.
    if (f.rule == 0 || f.rule == 12) {
      if (!(F & CCI_NO_STICK)) {
        int32_t next = f.rule;
        if (!(F & CCI_IDLE) && (F & CCI_NO_DIRECTION)) {
          next = 0;
          f.targetHeading = current;
          f.targetElevation = elevation;
          f.modeFlags |= GCM_RULE_ANGLES;
        } else if (stickTime > 0.25f) {
          f.targetHeading = current;
          f.targetElevation = t.defaultElevation;
          f.modeFlags |= GCM_RULE_ANGLES;
          if (!(F & CCI_AWAY_FLAT)) next = onFloor ? 0 : 1;
        }
        if (f.rule == 12 && next == 1) {
          // Rule 12 gives way only when the character faces the way the camera looks and
          // stands close to it.
          bool gives = false;
          if (c->objects.followed) {
            // The camera's heading plus half a turn is the direction back toward the camera, so a
            // small difference means the character faces it.
            const float facing = std::fabs(xmathAngleDifference(xmathWrapAngle(current + kPi), f.headingBehind));
            const xmathVector p = positionOf(c->objects.followed);
            const float dx = p.x - c->motion.position.x, dz = p.z - c->motion.position.z;
            gives = facing <= 1.0f && std::sqrt(dx * dx + dz * dz) < 0.5f;
          }
          if (!gives) next = 12;
        }
        f.rule = next;
      }
      if (f.rule == 12 && padPressed(32)) behind(1);
      return;
    }
    if (!(F & CCI_NO_STICK)) {
      // A stick without a direction freezes the angles at the present view; one with a direction
      // puts the camera behind.
      if (F & CCI_NO_DIRECTION) {
        f.targetHeading = current;
        f.targetElevation = elevation;
        f.modeFlags |= GCM_RULE_ANGLES;
        if (!(F & CCI_IDLE)) f.rule = 0;
      } else {
        behind(1);
      }
    }
    return;
  }
  // No valid hero data, as when another character is followed: the view simply goes behind him.
  behind(1);
}

void turnHeadingAndElevation(GAME_CAMERA* c, const GAME_CAMERA_DYNAMICS& d, uint32_t wallBits, int32_t turnMode,
                             float dt60) {
  GAME_CAMERA::Framing& f = c->framing;
  GAME_CAMERA::Motion& m = c->motion;
  // The close-up jumps to its angles. The speeds are cleared so that no leftover motion shows when
  // it ends.
  if (f.rule == 13) {
    m.heading = xmathWrapAngle(f.targetHeading);
    m.elevation = clampf(f.targetElevation, kElevationMin, kElevationMax);
    c->route.headingSpeed = c->route.elevationSpeed = 0;
    return;
  }
  m.heading = xmathTurnAngleTowards(&c->route.headingSpeed, f.targetHeading, m.heading, d.headingMax, d.headingAccel,
                                    d.headingDecel, dt60, turnMode, nullptr, nullptr);
  const float towards = f.targetElevation - m.elevation;
  // With a ceiling or floor contact, speed leading away from the target is dropped at once instead
  // of being braked against the wall.
  if ((wallBits & 2) && c->route.elevationSpeed * towards < 0) c->route.elevationSpeed = 0;
  float e = xmathTurnAngleTowards(&c->route.elevationSpeed, f.targetElevation, m.elevation, d.elevationMax,
                                  d.elevationAccel, d.elevationDecel, dt60, 2, nullptr, nullptr);
  // Brings a result in the upper half of the turn back to a signed elevation before the clamp; 6.1
  // becomes about -0.18. Clamping first would turn it into the highest elevation.
  if (e > kPi) e -= XMATH_2PI;
  m.elevation = clampf(e, kElevationMin, kElevationMax);
}

// The swing back: rule 6 while its timer runs, then rule 7 until the heading has passed the held
// heading (in the hold's turn direction, or settled within 0.003 of it) and the elevation has
// reached the held one; the hold then ends in rule 12 with the angles it reached.
void holdRules(GAME_CAMERA* c, float oldHeading, float dt) {
  GAME_CAMERA::Framing& f = c->framing;
  if (!(f.modeFlags & GCM_SWING_BACK)) return;
  f.ruleHoldTimer = std::max(0.0f, f.ruleHoldTimer - dt);
  if (f.ruleHoldTimer > 0) {
    f.rule = 6;
    return;
  }
  const float newHeading = c->motion.heading;
  // Looks at the flag from an earlier frame, since a pass is noted further down. The angles
  // reached are stored as the held ones, so rule 12 begins without a step.
  if ((f.modeFlags & GCM_PASSED) && std::fabs(c->motion.elevation - f.heldElevation) < 0.001f) {
    f.heldHeading = newHeading;
    f.heldElevation = c->motion.elevation;
    f.lookDistance = c->motion.distance;
    f.rule = 12;
    f.modeFlags &= ~GCM_SWING_BACK;
    f.modeFlags |= GCM_HELD_ANGLES;
    return;
  }
  // Signed positions relative to the held heading. Turning positively toward 1.0 from 0.95 to 1.02
  // gives -0.05 and then 0.02; the change of sign is the pass.
  const float before = xmathAngleDifference(f.heldHeading, oldHeading);
  const float after = xmathAngleDifference(f.heldHeading, newHeading);
  bool passed;
  if (std::fabs(before) < 0.003f && std::fabs(after) < 0.003f)
    passed = true;
  else if (std::fabs(before) > kPi / 2 || std::fabs(after) > kPi / 2)
    passed = false;  // a wrap through the far side, not a pass
  else if (f.modeFlags & GCM_TURN_POSITIVE)
    passed = before < 0 && after >= 0;
  else
    passed = before >= 0 && after < 0;
  if (passed) f.modeFlags |= GCM_PASSED;
  f.rule = 7;
}

void stepFieldOfView(GAME_CAMERA* c, float dt) {
  CAMERA* cam = c->objects.camera;
  if (!cam) return;
  const float current = cam->fieldOfView;
  // This takes dt in seconds, not ticks, so the two tweaks are degrees per second and per second
  // squared. A result outside 0 to 180 degrees is not applied.
  const float moved = xmathMoveTowards(&c->fov.speed, c->fov.target - current, gGameCamTweaks.fovMaxVel,
                                       gGameCamTweaks.fovAccel, dt, nullptr);
  const float next = current + moved;
  if (std::isfinite(next) && next > 0.0f && next < 180.0f) cameraSetFieldOfView(cam, next);
}

void orient(GAME_CAMERA* c, const GAME_CAMERA_DYNAMICS& d, const xmathVector& from, float dt60) {
  xmathQuaternion target = c->orient.current;
  // The orientation aims at the smoothed point, not at the raw target, so it shares that point's
  // easing.
  if (!lookAtOrientation(from, c->focus.tracked, &target)) return;  // keep the last orientation
  GAME_CAMERA::Framing& f = c->framing;
  if (f.orientEaseTimer > 0) f.orientEaseTimer = std::max(0.0f, f.orientEaseTimer - dt60 / 60.0f);
  if (f.orientEaseTimer > 0 && !gGameCamTweaks.noOrientDynamics && d.orientAccel < XMATH_FLOAT_MAX) {
    // Eased: the turn per tick is limited and grows as the ease runs out.
    const float maxTurn = d.orientMax / f.orientEaseTimer;
    // Both limits are divided by the time left. With a maximum of 0.075 the turn may be 0.075 per
    // tick at 1.0 second left and 0.3 at 0.25, so the view catches up fully by the end.
    const float rate = d.orientAccel / f.orientEaseTimer;
    // Twice the arc cosine of the dot is the angle between the orientations; the clamp keeps a dot
    // rounded above 1 from giving NaN.
    const float angle = 2.0f * std::acos(clampf(xmathQuaternionDotAbs(&c->orient.current, &target), 0.0f, 1.0f));
    c->focus.turnSpeed = std::min(c->focus.turnSpeed + rate * dt60, maxTurn);
    const float step = c->focus.turnSpeed * dt60;
    // The interpolation factor is the share of the angle covered this frame. When the step reaches
    // the target, control falls to the assignment at the end and lands exactly on it.
    if (angle > step && angle > 0) {
      xmathQuaternion q;
      xmathSlerpQuaternion(&c->orient.current, &target, step / angle, &q);
      xmathNormalizeQuaternionSafe(&c->orient.current, &q);
      return;
    }
  } else {
    // Without easing the whole angle is turned in one frame and stored, so gameCamGetTurnSpeed
    // still has a figure.
    c->focus.turnSpeed = 2.0f * std::acos(clampf(xmathQuaternionDotAbs(&c->orient.current, &target), 0.0f, 1.0f));
  }
  c->orient.current = target;
}

void restoreView(GAME_CAMERA* c) {
  // Ends the hold by a snap to the saved view, so the camera moves off from what was on screen.
  // Speeds are zeroed because they belong to the time before the hold.
  c->route.holdRestore = 0;
  c->route.headingSpeed = c->route.elevationSpeed = c->route.distanceSpeed = 0;
  // The stored floor height may be old after a hold; the character's own height gives the focus
  // point a matching start.
  if (LEVEL_OBJECT* who = followedCharacter(c)) who->floorHeight = positionOf(c->objects.followed).y;
  xmathQuaternion q;
  xmathMatrixToQuaternion(&sSavedView, &q, nullptr);
  xmathNormalizeQuaternionSafe(&c->snap.orientation, &q);
  c->snap.position = {sSavedView.m[12], sSavedView.m[13], sSavedView.m[14]};
  c->snap.room = c->objects.renderObject ? c->objects.renderObject->room : -1;
  // The cut flag is removed on purpose: the view does not change on screen, so recordPositions has
  // no reason to hold the stick.
  c->snap.flags = (c->snap.flags | GCS_PENDING | GCS_LOOK_AT) & ~GCS_CUT;
}

// Turns the matrix about its own forward axis until its X axis is level (the free camera's
// steering rolls it). A turn by the arc sine of the X axis's height levels it only while the view
// is not pitched, so the rows are rebuilt from the forward axis, keeping which way is up.
void removeRoll(xmathMatrix* m) {
  const xmathVector z{m->m[8], m->m[9], m->m[10]};
  // lx is the horizontal length of the forward axis. Too small against the whole length means
  // looking straight up or down, where no level X axis exists and the matrix stays.
  const float lz = length(z), lx = std::sqrt(z.z * z.z + z.x * z.x);
  if (!(lz > 1e-6f) || !(lx > 1e-6f * lz) || !std::isfinite(lx)) return;  // looking straight up or down
  // A negative Y component of the up axis means the view is upside down. The flip is carried into
  // X, and through the cross product into Y, so the view does not turn over while being levelled.
  const float flip = m->m[5] < 0 ? -1.0f : 1.0f;
  const xmathVector f = scale(z, 1.0f / lz);
  const xmathVector x = scale(xmathVector{f.z, 0.0f, -f.x}, flip / std::sqrt(f.z * f.z + f.x * f.x));
  const xmathVector y{f.y * x.z - f.z * x.y, f.z * x.x - f.x * x.z, f.x * x.y - f.y * x.x};
  m->m[0] = x.x, m->m[1] = x.y, m->m[2] = x.z;
  m->m[4] = y.x, m->m[5] = y.y, m->m[6] = y.z;
  m->m[8] = f.x, m->m[9] = f.y, m->m[10] = f.z;
}

// Answers whether the view was held this frame.
bool holdAndRestore(GAME_CAMERA* c, float dt) {
  if (!c->route.holdRestore) return false;
  // The input is refreshed during the hold because the tests below decide from it whether the hold
  // ends.
  fillControl(c);
  readReset(c);
  readStick(c, dt);
  switch (sFocusReleaseMode) {
    case 1: restoreView(c); return false;
    case 2:
      // Following the player goes first: attaching clears holdRestore and sets its own snap, which
      // restoreView then replaces with the saved view.
      gameCamFollowObject(gPlayerSceneObject);
      sFocusReleaseMode = 0;
      restoreView(c);
      return false;
    default: break;
  }
  const bool stickMoved = c->framing.pitchInput != 0 || c->framing.yawInput != 0;
  if (stickMoved || (c->framing.modeFlags & GCM_RESET)) {
    restoreView(c);
    return false;
  }
  sSavedViewTimer = std::max(0.0f, sSavedViewTimer - dt);
  // The hold ends when the hero stops standing still and the minimum time is over. An idle hero
  // keeps the saved view on screen for as long as he does nothing.
  if (c->framing.control.idleTime == 0 && sSavedViewTimer <= 0) {
    c->route.distanceSpeed = 0;
    restoreView(c);
    return false;
  }
  // The saved matrix is written again each held frame, and the ease timer is kept at a full second
  // so that the orientation glides and does not jump when the follow mode takes over.
  writeCameraMatrix(c, sSavedView);
  c->framing.orientEaseTimer = 1.0f;
  return true;
}

}  // namespace

// ---------------------------------------------------------------- the record

void gameCamControlFromHero(const HAREK_CAMERA_INPUT* h, CAMERA_CONTROL_INFO* out) {
  // Copies the hero's values into the camera's own record under its names. The rule 2 timers are
  // not among them: they belong to the camera and run on over these copies.
  out->firstWord = h->turnTime;
  out->secondWord = h->steadyTime;
  out->stickTime = h->movingTime;
  out->idleTime = h->stillTime;
  out->steering = h->headingOffset;
  out->facingDifference = h->fixedHeadingDelta;
  out->stickSize = h->stickSize;
  out->flags = h->flags;
}

void gameCamInitRecord(GAME_CAMERA* c) {
  *c = GAME_CAMERA{};
  c->objects.followed = nullptr;
  // -1 stands for no room, which 0 could not, being an index that may exist.
  c->focus.cameraRoom = c->focus.focusRoom = -1;
  c->snap.room = -1;
  c->fov.target = gCameraFocalAngle;
  c->route.idealDistance = gameCamIdealDistance();
  // Bits 17 to 24 hold the opponent's bone index, 0xFF for none, and bit 25 says that a focus is
  // set. Places that drop the focus restore this pattern.
  c->fight.modeWord = 0xFFu << 17;
  sFocusReleaseMode = 0;
  sMaxFightFrameOverride = 0;
}

void gameCamSetStanceFlag() {
  if (gGameCamera) gGameCamera->framing.modeFlags |= GCM_STANCE;
}

// The event handler of the camera's scene object: stage 0 builds the record, stage 1 has nothing
// to do, stage 2 frees it. Other events answer 0.
int32_t gameCamCreateOrDestroy(SCENE_OBJECT* object, uint32_t stage) {
  switch (stage) {
    case 0: {
      gCameraFocalAngle = 100.0f;
      // A new level starts without the last one's close-up, override or re-snap.
      sCloseUp = CloseUp{};
      for (float& r : sFreeCameraRates) r = 0;
      sOverride = nullptr;
      sResnapPending = 0;
      GAME_CAMERA* c = new (std::nothrow) GAME_CAMERA;
      // Deleting null is harmless, so one branch serves both a failed allocation and a missing
      // object.
      if (!c || !object) {
        delete c;
        return 1;  // the game runs without a game camera
      }
      gGameCamera = c;
      sCameraObject = object;
      xmathIdentityMatrix(&object->placement[0]);
      xmathIdentityMatrix(&object->placement[1]);
      // Overwrites the whole record, so the flags and the render object have to be set after it.
      gameCamInitRecord(c);
      c->framing.modeFlags |= GCM_STANCE;
      c->objects.renderObject = object;
      CAMERA* cam = object->scene ? cameraCreate(object) : nullptr;
      c->objects.camera = cam;
      gCurrentCamera = cam;
      if (cam) {
        cameraSetFieldOfView(cam, 100.0f);
        cameraSetAmbientShake(cam, 1.0f, 1);
        cam->flags |= 0x2E;
        for (float* fog : {cam->fogCurrent, cam->fogTarget, cam->fogStart}) {
          fog[FOG_RED] = fog[FOG_GREEN] = fog[FOG_BLUE] = 30;
          fog[FOG_INTENSITY] = 0;
        }
      }
      gCameraMatrix = &object->placement[0];
      object->room = int16_t(gPlayerRoom);
      // Comes last, since it works through gGameCamera and needs the render object. Without a
      // player object yet it returns without attaching.
      gameCamSnapToObject(gPlayerSceneObject);
      return 1;
    }
    case 1: return 1;
    case 2: {
      GAME_CAMERA* c = gGameCamera;
      // The object is compared so that an event for another object cannot free the present camera.
      // A null object, passed by gameCamDestroy, means unconditionally.
      if (c && (!object || object == sCameraObject)) {
        if (c->objects.camera) cameraFree(c->objects.camera);
        gGameCamera = nullptr;
        gCameraMatrix = nullptr;
        sCameraObject = nullptr;
        sOverride = nullptr;
        sResnapPending = 0;
        delete c;
      }
      return 1;
    }
    default: return 0;
  }
}

void gameCamCreate(SCENE* scene) {
  if (!scene || gGameCamera) return;
  objectCreate(scene, nullptr, [](SCENE_OBJECT* so, uint32_t event, uintptr_t) {
    return gameCamCreateOrDestroy(so, event);
  });
}

void gameCamDestroy() {
  if (!gGameCamera) return;
  // Destroying the object leads back to stage 2, which clears sCameraObject; with no object the
  // stage is called directly.
  if (sCameraObject)
    objectDestroy(sCameraObject);  // its handler frees the record
  else
    gameCamCreateOrDestroy(nullptr, 2);
}

void gameCamForgetSceneObject(SCENE_OBJECT* o) {
  GAME_CAMERA* c = gGameCamera;
  if (!c || !o) return;
  // Falls back to the player unless he is the one going, in which case nothing is followed and
  // gameCamFollow leaves the camera standing.
  if (c->objects.followed == o) c->objects.followed = gPlayerSceneObject != o ? gPlayerSceneObject : nullptr;
  if (c->fight.focus == o) {
    c->fight.focus = nullptr;
    c->fight.modeWord = (c->fight.modeWord & ~(1u << 25)) | (0xFFu << 17);
  }
  if (c->fight.secondary == o) c->fight.secondary = nullptr;
}

void gameCamReplaceSceneObject(SCENE_OBJECT* oldObject, SCENE_OBJECT* newObject) {
  GAME_CAMERA* c = gGameCamera;
  if (!c || !oldObject) return;
  // The pointers are exchanged without attaching, so the view does not jump when a character's
  // scene object is replaced. A null new object clears the links.
  if (c->objects.followed == oldObject) c->objects.followed = newObject;
  if (c->fight.focus == oldObject) c->fight.focus = newObject;
  if (c->fight.secondary == oldObject) c->fight.secondary = newObject;
}

// ---------------------------------------------------------------- the frame

float gameCamIdealDistance() {
  if (sCloseUp.distanceOverride) return sCloseUp.idealDistance;
  const float d = gGameCamTweaks.idealDistance;
  // The lower bound keeps the divisions by the ideal distance in gameCamFollow away from 0; a NaN
  // fails the comparison and also gives 0.005.
  return d > 0.005f ? d : 0.005f;
}

void gameCamFocusPoint(const SCENE_OBJECT* o, int32_t fight, xmathVector* out) {
  const xmathVector p = positionOf(o);
  const LEVEL_OBJECT* lo = o->levelObject;
  // Heights start from the higher of feet and floor. With a skeleton size of 0.7 the normal focus
  // is 0.125 + 0.85 = 0.975 above it and the fight focus 0.125 + 0.35 = 0.475. The close-up
  // ignores both and hangs from the head bone.
  const float floor = lo ? std::max(p.y, lo->floorHeight) : p.y;
  const float size = o->model ? modelSkeletonSize(o->model) : 0.0f;
  *out = p;
  if (sCloseUp.headFocus && o->model) {
    xmathVector head;
    objectGetBonePosition(o, &head, 0x4000, 0, 0);
    const bool hidden = lo && lo == gPlayerLevelObject && harekIsHidden(gPlayerLevelObject);
    out->y = head.y - (hidden ? 0.375f : 0.1f);
  } else if (fight) {
    out->y = floor + 0.125f + 0.5f * size;
  } else {
    out->y = floor + 0.125f + 1.2142857f * size;
  }
  if (!std::isfinite(out->y)) out->y = p.y;
}

void gameCamElevationAndHeading(const GAME_CAMERA* c, const xmathVector* from, const xmathVector* to,
                                float* elevation, float* heading) {
  xmathVector d = sub(*to, *from);
  if (c) {
    const xmathQuaternion& q = c->orient.followed;
    // On sloped ground the angles are measured in the tilted frame stored in orient.followed. A
    // position built from them must turn its direction by the same quaternion, as gameCamFight
    // does.
    if (!(q.x == 0 && q.y == 0 && q.z == 0)) xmathRotateVectorByInverseQuaternion(&q, &d, &d);
  }
  // Matches unitOf, so angles and vectors convert both ways. For a line of (0, -1, 1) the heading
  // is 0 and the elevation 0.785: looking down is positive.
  const float h = xmathWrapAngle(-std::atan2(-d.x, d.z));
  const float zf = std::sqrt(d.x * d.x + d.z * d.z);
  *heading = std::isfinite(h) ? h : 0.0f;
  *elevation = -std::atan2(d.y, zf);
  if (!std::isfinite(*elevation)) *elevation = 0;
}

float gameCamSelectDynamics(GAME_CAMERA* c, float factor, int32_t rule, GAME_CAMERA_DYNAMICS* out) {
  const GAME_CAMERA_TWEAKS& t = gGameCamTweaks;
  const GAME_CAMERA::Framing& f = c->framing;
  const float a1 = xmathAngleDifference(f.headingBehind, c->motion.heading);
  const float a2 = xmathAngleDifference(xmathWrapAngle(f.headingBehind + kPi), c->motion.heading);
  // Measures how far the camera is from standing straight behind or straight in front, whichever
  // is nearer; the smaller difference is at most a quarter turn, which maps to 1.
  float s = std::min(std::fabs(a1), std::fabs(a2)) * kTwoOverPi;
  s = std::max(s, std::fabs(c->motion.elevation - t.defaultElevation) * kTwoOverPi);
  // The stick's push scales the need for speed, so a character at rest does not hurry the camera.
  // The shortfall in distance sets a lower bound: with the camera at 0.6 of its ideal distance the
  // blend is at least 0.4.
  s = std::min(s, 1.0f) * std::min(f.control.stickSize, 1.0f);
  s = std::max(s, 1.0f - factor);
  if (rule == 4) {
    float limit;
    // The boss word carries the speed limit as float bits; negative or non-finite values become 0,
    // which stops the turn.
    std::memcpy(&limit, &gHarekBossCameraValues[1], sizeof limit);
    if (!std::isfinite(limit) || limit < 0) limit = 0;
    *out = {limit, 0.002f, 0.0012f, limit, 0.002f, 0.0012f, 0.075f, 0.01f};
  } else if (sCloseUp.unlimited) {
    // This maximum is also what makes orient skip its easing.
    const float m = XMATH_FLOAT_MAX;
    *out = {m, m, m, m, m, m, m, m};
  } else if (f.modeFlags & GCM_SWING_BACK) {
    *out = kSwingBack;
  } else if (f.viewFlags & 1) {
    *out = {c->look.headingLimit, t.lookAroundAccel, 0.004f, c->look.elevationLimit, t.lookAroundAccel, 0.004f,
            t.orientMax, t.orientAccel};
  } else if (f.control.flags & (CCI_STANCES | CCI_HERO_BIT)) {
    *out = kLookAround;
  } else if (f.rule2Flag) {
    *out = kCloseBlend;
  } else {
    // Blends between the tweaks at s = 0 and the fixed brisk values at s = 1. A camera 45 degrees
    // off with a full stick gives s = 0.5, so the heading limit lies midway between 0.06 and
    // aroundMax.
    const float r = 1.0f - s;
    const float hMax = 0.06f * s + t.aroundMax * r;
    const float hAcc = 0.002f * s + t.aroundAccel * r;
    const float hDec = 0.0012f * s + divisor(t.aroundDecel, 0.0001f) * r;
    *out = {hMax, hAcc, hDec, hMax, hAcc, hDec, 0.075f * s + t.orientMax * r, 0.01f * s + t.orientAccel * r};
  }
  // A deceleration of 0 (an edited tweak) is the item's smallest step.
  out->headingDecel = divisor(out->headingDecel, 0.0001f);
  out->elevationDecel = divisor(out->elevationDecel, 0.0001f);
  return s;
}

// Classes 0 and 1 turn the near view on, 2 turns it off and 3 leaves it as it was. Bit 0 of
// viewFlags also chooses the look-around dynamics.
void gameCamApplyDistanceClass(GAME_CAMERA* c, int32_t cls) {
  switch (cls) {
    case 0:
    case 1: c->framing.viewFlags |= 1; break;
    case 2: c->framing.viewFlags &= ~1u; break;
    case 3: break;
    default: ASSERT(false, "Camera distance classification %d not recognised", cls); break;
  }
}

void gameCamAttachToObject(GAME_CAMERA* c, SCENE_OBJECT* o) {
  if (!c || !o) return;
  GAME_CAMERA::Framing& f = c->framing;
  // Cleared before the object changes, so hero data cannot count for someone else; fillControl
  // sets it again further down if the new object is the player.
  f.control.flags &= ~CCI_VALID;
  c->objects.followed = o;
  f.control.rule2Timer[0] = f.control.rule2Timer[1] = 0;
  f.hiddenTime = 0;
  f.orientEaseTimer = 0;
  f.modeFlags |= GCM_HOLD_FRAME;
  f.rule = 12;
  c->route.headingSpeed = c->route.elevationSpeed = 0;
  // The pointer goes back to the record's own target; after a fight it may still name the last
  // fight focus point.
  c->focus.visible = &c->focus.target;
  c->route.holdRestore = 0;
  gGameCamTweaks.defaultElevation = GAME_CAMERA_DEFAULT_ELEVATION;
  gameCamReleaseHeadLook(c);
  gameCamFocusPoint(o, 0, &c->focus.target);
  c->focus.tracked = c->focus.target;
  c->focus.velocity = {0, 0, 0};
  f.runAtCameraTime = 0;
  f.headingBehind = headingOf(o);
  // For half a second gameCamUpdate reports no stick time, no steering and a long idle time, so
  // movement from before the change does not steer the new view.
  f.snapTimer = 0.5f;
  f.pitchInput = f.yawInput = 0;
  c->route.idealDistance = gameCamIdealDistance();
  f.rule2Flag = 0;
  fillControl(c);
  measureDistances(c);
  // The start: the ideal distance behind at the default elevation, clipped at walls.
  const xmathVector start = sub(c->focus.target, scale(unitOf(f.headingBehind, gGameCamTweaks.defaultElevation),
                                                       c->route.idealDistance));
  xmathVector clipped = start;
  int16_t room = o->room;
  // Swept from the focus outward, so a wall behind the character shortens the distance. The angles
  // are then measured from the clipped point, and held distance and heading match where the camera
  // will really stand.
  gameCamSweep(&room, &c->focus.target, &clipped);
  f.lookDistance = length(sub(clipped, c->focus.target));
  float e, h;
  gameCamElevationAndHeading(c, &clipped, &c->focus.target, &e, &h);
  f.heldElevation = e;
  f.heldHeading = h;
  // A swing whose start already equals its end: with the timer at 0 rule 7 runs at once, finds the
  // heading settled, and holdRules ends it in rule 12.
  f.modeFlags |= GCM_SWING_BACK;
  f.modeFlags &= ~GCM_PASSED;
  f.ruleHoldTimer = 0;
  c->motion.heading = h;
  c->motion.elevation = e;
  c->snap.position = clipped;
  // Starts from the last snap orientation, which stays if the clipped point leaves no usable line
  // to the focus.
  xmathQuaternion q = c->snap.orientation;
  lookAtOrientation(clipped, c->focus.target, &q);
  c->snap.orientation = q;
  c->snap.room = o->room;
  // Nothing has moved yet. recordPositions takes the position, orientation and look-at jump in the
  // next frame, and until then gameCamGetViewMatrix already answers the new view.
  c->snap.flags |= GCS_PENDING | GCS_CUT | GCS_LOOK_AT;
  const int32_t bone = o->model ? modelFindBoneIndex(o->model, 0x4000) : -1;
  // The head bone's index fills the top byte, 0xFF when there is none, and the rest of the word is
  // zeroed, which puts the look state at 0.
  c->look.stateWord = (uint32_t(bone) & 0xFFu) << 24;
  c->look.headLookHeading = c->look.headLookElevation = 0;
  c->route.idealDistance = f.lookDistance;
}

void gameCamFollow(SCENE_OBJECT* cameraObject, SCENE_OBJECT* focusObject, GAME_CAMERA* c, float dt) {
  (void)cameraObject;
  SCENE_OBJECT* who = focusObject ? focusObject : c->objects.followed;
  if (!who) return;
  GAME_CAMERA::Framing& f = c->framing;
  GAME_CAMERA::Motion& m = c->motion;
  const GAME_CAMERA_TWEAKS& t = gGameCamTweaks;
  LEVEL_OBJECT* lo = who->levelObject;
  // World upright again, since a fight may have left the frame tilted to a slope.
  c->orient.followed = {0, 0, 0, 1};
  f.headingBehind = headingOf(who);
  readReset(c);
  readStick(c, dt);
  if (who->flags & 0x10000) gameCamAttachToObject(c, who);
  focusTracking(c, who, dt);
  float d = gameCamIdealDistance();
  // Has to run before recordPositions, because the turn direction is chosen from the heading still
  // on screen.
  if (f.modeFlags & GCM_RESET) {
    runReset(c);
    d = c->route.idealDistance;
  }
  recordPositions(c, dt);
  readStick(c, dt);
  if (gameCamLookAround(c))
    f.viewFlags |= 1;
  else
    f.viewFlags &= ~1u;
  gGameCamTweaks.defaultElevation = GAME_CAMERA_DEFAULT_ELEVATION;
  selectRule(c, lo);
  // When both kinds are set the held angles win, so the later code sees one source.
  if ((f.modeFlags & GCM_HELD_ANGLES) && (f.modeFlags & GCM_RULE_ANGLES)) f.modeFlags &= ~GCM_RULE_ANGLES;
  if (gPlayerLevelObject && lo == gPlayerLevelObject) {
    const bool nearClass = (f.modeFlags & GCM_HELD_ANGLES) && (f.viewFlags & 1);
    headLookSetCameraHold(lo, nearClass ? 1 : 0);
    gameCamApplyDistanceClass(c, int32_t(harekGetCameraDistanceClass(gPlayerLevelObject, nearClass)));
  }
  c->fov.target = gCameraFocalAngle;
  stepFieldOfView(c, dt);
  c->orient.followedPrevious = c->orient.followed;
  measureDistances(c);
  const float ideal = gameCamIdealDistance();
  // While the hero moves the distance may return to the full ideal. At rest it can just shrink, so
  // a camera pushed in by a wall does not drift out again by itself.
  if (f.control.stickTime > 0)
    c->route.idealDistance = ideal;
  else
    c->route.idealDistance = std::min(c->route.idealDistance, m.distance);
  {
    xmathVector to = add(c->focus.tracked, scale(m.direction, ideal));
    int16_t room = c->focus.focusRoom;
    // The free distance behind the focus along the present direction; without a hit it is the full
    // ideal.
    f.freeDistance = gameCamSweep(&room, &c->focus.target, &to) ? length(sub(to, c->focus.target)) : ideal;
  }
  float factor;
  if (f.rule == 8) {
    factor = 1.0f;
    // Looking around never goes farther out than the ideal distance, and the minimum is applied
    // last, so it wins over a shorter look distance.
    d = std::max(std::min(d, f.lookDistance), t.minimumDistance);
  } else {
    factor = std::min(m.distance, ideal) / ideal;
  }
  GAME_CAMERA_DYNAMICS dyn;
  gameCamSelectDynamics(c, factor, f.rule, &dyn);
  const float dt60 = dt * 60.0f;
  // Where the camera would stop with its present speeds, and where the rule wants it.
  const float eDec = dyn.elevationDecel, hDec = dyn.headingDecel;
  // Speed times its absolute value over twice the deceleration is the braking distance with its
  // sign. At 0.06 per tick and a deceleration of 0.0012 the camera still turns 1.5 radians, so
  // walls have to be tested there and not at the present angle.
  float stopE = clampf(m.elevation + c->route.elevationSpeed * std::fabs(c->route.elevationSpeed) / (2 * eDec),
                       kElevationMin, kElevationMax);
  float stopH = xmathWrapAngle(m.heading + c->route.headingSpeed * std::fabs(c->route.headingSpeed) / (2 * hDec));
  // While the stick steers the look-around its held angles are where the view is to stop (the
  // wall test aims rules 4 and 8 at the predicted stop): from rest the view could not start.
  if (f.rule == 8 && c->look.state() == 2) {
    stopH = xmathWrapAngle(f.heldHeading);
    stopE = clampf(f.heldElevation, kElevationMin, kElevationMax);
  }
  xmathVector stopPosition = sub(c->focus.tracked, scale(unitOf(stopH, stopE), m.distance));
  xmathVector idealPosition = (f.modeFlags & (GCM_RULE_ANGLES | GCM_HELD_ANGLES))
                                  ? sub(c->focus.tracked, scale(unitOf(f.targetHeading, f.targetElevation), d))
                                  : stopPosition;
  c->focus.visible = &c->focus.target;
  // Gets the rule and the distance by address and may change both, so the code below has to read
  // f.rule and d afresh.
  const uint32_t wall = gameCamWallTest(c, &f.rule, &d, &stopPosition, &idealPosition);
  if (wall & 1) dyn.headingMax = kSlowedHeading[0], dyn.headingAccel = kSlowedHeading[1], dyn.headingDecel = kSlowedHeading[2];
  // The quick set is for coming down; a camera that wants to rise keeps its normal dynamics.
  if ((wall & 2) && f.targetElevation < m.elevation)
    dyn.elevationMax = kCeiling[0], dyn.elevationAccel = kCeiling[1], dyn.elevationDecel = kCeiling[2];
  float zMax = t.zMax, zAcc = t.zAccel, zDec = divisor(t.zDecel, 0.0001f);
  int32_t turnMode = 2;
  // Boss, look-around and rule 9 change distance up to 8 times as fast, the swing 4 times. Until
  // the swing has passed its held heading, the turn mode fixes the direction runReset chose, so it
  // cannot reverse when the character turns meanwhile.
  if (f.rule == 4 || f.rule == 8 || f.rule == 9) {
    zMax *= 8, zAcc *= 2, zDec *= 2;
  } else if (f.rule == 6 || f.rule == 7) {
    zMax *= 4, zAcc *= 2, zDec *= 2;
    turnMode = (f.modeFlags & GCM_PASSED) ? 2 : (f.modeFlags & GCM_TURN_POSITIVE) ? 0 : 1;
  }
  // holdRules detects the pass by comparing headings on both sides of the turn, so the old one has
  // to be saved first.
  const float oldHeading = m.heading;
  turnHeadingAndElevation(c, dyn, wall, turnMode, dt60);

  holdRules(c, oldHeading, dt);
  if (f.rule == 13 || t.noZDynamics) {
    m.distance = d;
    c->route.distanceSpeed = 0;
  } else {
    m.distance = xmathTurnAngleTowards(&c->route.distanceSpeed, d, m.distance, zMax, zAcc, zDec, dt60, 3, nullptr,
                                       nullptr);
  }
  if (!std::isfinite(m.distance) || m.distance < 0) m.distance = d;
  // A constrained frame keeps within the route's free distance in its direction.
  if (f.rule == 7) m.distance = std::min(m.distance, camrouteRouteFreeDistance(&gCamrouteState, m.elevation, m.heading));
  // Built from the exact look-at point, while the orientation aims at the smoothed one; a
  // non-finite result leaves the last position.
  const xmathVector position = sub(m.lookAt, scale(unitOf(m.heading, m.elevation), m.distance));
  if (finite(position)) m.position = position;
  orient(c, dyn, t.orientFromFinal ? idealPosition : m.position, dt60);
  writeCamera(c);
  gameCamFixedHoldCheck(c, dt);
  // Both flags last one frame. Leaving SWING_START set would reload the rule 6 timer every frame
  // and the swing would never finish.
  f.modeFlags &= ~(GCM_HOLD_FRAME | GCM_SWING_START);
}

void gameCamUpdate(float dt) {
  GAME_CAMERA* c = gGameCamera;
  if (!c) return;
  // The hero stands still while the free camera is steered, when the tweak asks it.
  gCameraHoldsPlayer = (gGameCamTweaks.directControl && gGameCamTweaks.stopHeroInDirect) ? 1 : 0;
  // Another system owns the view. The record is not updated, so a snap is noted for the first
  // frame after.
  if ((gWorldFlags & 0xF0000u) || gMountCamera) {
    if (gMountCamera) writeCameraMatrix(c, gMountCameraMatrix);
    sResnapPending = 1;
    return;
  }
  if (sResnapPending) {
    gameCamSnapToObject(c->objects.followed);
    sResnapPending = 0;
  }
  // Scales the camera's motion. The control timers further down use gFrameTime and keep real time.
  dt *= gGameCamTweaks.speedScale;
  SCENE_OBJECT* so = c->objects.renderObject;
  xmathMatrix lastMatrix{};
  int16_t lastRoom = -1;
  if (gGameCamTweaks.directControl && so) {
    // The free camera steers on from its own last matrix. The normal modes still run and write the
    // placement below, so the matrix must be saved before them.
    lastMatrix = so->placement[gPrevMatrixBuffer & 1];
    lastRoom = so->room;
  }
  bool headingFromMatrix = true;
  if (sOverride) {
    // An override does the whole frame; no rule, timer or position of the record is updated.
    sOverride(c->objects.camera);
  } else {
    GAME_CAMERA::Framing& f = c->framing;
    if (followsPlayer(c) && gPlayerLevelObject->ai) {
      harekUpdateStillTime(gPlayerLevelObject);
      fillControl(c);
      // The timers mask the hero's freshly built values, so this comes after fillControl; the
      // other way round the values would be refilled and the masks lost.
      float* timers[3] = {&f.control.rule2Timer[0], &f.control.rule2Timer[1], &f.snapTimer};
      for (float* timer : timers) *timer = std::max(0.0f, *timer - gFrameTime);
      if (f.control.rule2Timer[0] > 0) f.control.stickTime = 0;
      if (f.control.rule2Timer[1] > 0) f.control.firstWord = 0;
      if (f.snapTimer > 0) {
        f.control.stickTime = 0;
        f.control.idleTime = 100.0f;
        f.control.steering = 0;
      }
    } else {
      f.control.flags &= ~CCI_VALID;
    }
    // A held view ends the frame here, so the reported heading and distance stay those of the last
    // live frame.
    if (holdAndRestore(c, dt)) {
      f.modeFlags |= GCM_HOLD_FRAME;
      return;
    }
    const bool fixedOn = c->fixed.matrix && gGameCamTweaks.useFixedCameras;
    // The tweak decides the order. Without it a fixed camera comes before the fight and the follow
    // mode; with it the fight comes first, and the fixed camera before the follow mode.
    if (!gGameCamTweaks.fightPriority) {
      if (fixedOn) {
        gameCamFixed(so, c, dt);
        if (c->route.fixedHold) {
          gameCamFixedHoldCheck(c, dt);
          // During the hold the reported heading stays that of the view before the cut.
          headingFromMatrix = false;
        }
      } else if (c->fight.focus) {
        if (c->fight.secondary)
          gameCamFollow(so, c->fight.secondary, c, dt);
        else
          gameCamFight(so, c, dt);
      } else {
        gameCamFollow(so, nullptr, c, dt);
      }
    } else if (c->fight.focus) {
      SCENE_OBJECT* a = c->objects.followed;
      SCENE_OBJECT* b = c->fight.focus;
      // One of the two is being worn by the other, so there is no fight to frame: the focus is
      // dropped and the follow mode runs in the same frame.
      if (a && (a->wearer == b || b->wearer == a)) {
        gameCamSetFightFocus(nullptr);
        gameCamFollow(so, nullptr, c, dt);
      } else {
        gameCamFight(so, c, dt);
      }
    } else if (fixedOn) {
      gameCamFixed(so, c, dt);
      if (c->route.fixedHold && !(f.control.flags & CCI_NO_STICK)) gameCamFixedHoldCheck(c, dt);
    } else {
      gameCamFollow(so, nullptr, c, dt);
    }
  }
  if (headingFromMatrix && so) c->result.heading = xmathWrapAngle(xmathMatrixYaw(&so->placement[gPrevMatrixBuffer & 1]));
  c->result.distance = length(sub(c->motion.position, c->focus.tracked));
  if (so) gGameCamTweaks.room = so->room;
  if (gGameCamTweaks.directControl && so) {
    xmathMatrix out = so->placement[gPrevMatrixBuffer & 1];
    int32_t room = lastRoom;
    debugFreeCameraUpdate(&lastMatrix, &out, sFreeCameraRates, gGameCamTweaks.radius,
                          gGameCamTweaks.lockDirect ? 0 : 1, 0, 0, &room);
    // The rates are carried from frame to frame, so one non-finite value would spoil all later
    // frames if it stayed.
    for (float& r : sFreeCameraRates)
      if (!std::isfinite(r)) r = 0;
    removeRoll(&out);
    so->placement[0] = so->placement[1] = out;
    so->room = int16_t(room);
    c->result.heading = xmathWrapAngle(xmathMatrixYaw(&out));
  }
}

// ---------------------------------------------------------------- the fixed-view hold

void gameCamStartFixedHold(GAME_CAMERA* c) {
  // After a cut or a reset the stick would mean another direction. For up to 0.534 seconds the
  // stick filter answers no turn, so the hero keeps his way until gameCamFixedHoldCheck lets go.
  c->route.fixedHold = 1;
  c->route.fixedHoldTimer = 0.534f;
  c->result.stickAngle = gPad.leftAngle;
}

void gameCamFixedHoldCheck(GAME_CAMERA* c, float dt) {
  c->route.fixedHoldTimer = std::max(0.0f, c->route.fixedHoldTimer - dt);
  // The timer has run on above, but a swing postpones the end: the view is still turning, so the
  // stick's meaning is not settled.
  if (!c->route.fixedHold || (c->framing.modeFlags & GCM_SWING_BACK)) return;
  // Where the stick points in the world under the view now shown: the pad's angle before the
  // stick filter (which answers 0 while the hold lasts) turned by the heading of the matrix just
  // written. The hold ends once that is near the way the hero is going anyway.
  const float stick = gPad.leftMagnitude > 0 ? gRawStickAngle : 0.0f;
  float view = c->result.heading;
  if (const SCENE_OBJECT* o = c->objects.renderObject) view = xmathWrapAngle(xmathMatrixYaw(&placementOf(o)));
  // The hold goes on while the stick points 1.1 radians (63 degrees) or more away from the hero's
  // heading and time is left. With the hero heading 2.0 and the stick pointing at 0 it waits for
  // the timer; pointing at 1.5 it ends at once.
  const bool keeps = gPlayerLevelObject && !(gPlayerLevelObject->flags & 0x800) &&
                     std::fabs(xmathAngleDifference(c->framing.headingBehind, xmathWrapAngle(stick + view))) >= 1.1f &&
                     c->route.fixedHoldTimer != 0;
  if (!keeps) {
    c->route.fixedHold = 0;
    c->route.fixedHoldTimer = 0;
  }
}

// ---------------------------------------------------------------- public operations

void gameCamFollowObject(SCENE_OBJECT* object) {
  GAME_CAMERA* c = gGameCamera;
  if (!c) return;
  if (object && object == gPlayerSceneObject && gPlayerLevelObject) Mission_FireObjectTrigger(gPlayerLevelObject, 45);
  // A null object is allowed: nothing is followed and the follow mode leaves the camera where it
  // stands.
  c->objects.followed = object;
  if (object) gameCamAttachToObject(c, object);
  c->route.holdRestore = 0;
}

SCENE_OBJECT* gameCamSnapToObject(SCENE_OBJECT* object) {
  GAME_CAMERA* c = gGameCamera;
  if (!c || !object) return c ? c->objects.followed : nullptr;
  gameCamAttachToObject(c, object);
  // The targets around the old view are no use at the new one.
  collisionCameraTargetsMarkStale();
  // Setting the record again marks it new, so the fixed camera repeats its cut or builds its route
  // from the present place.
  if (c->fixed.record) gameCamSetFixedCamera(c->fixed.record);
  return c->objects.followed;
}

void gameCamSetFollowedObject(SCENE_OBJECT* object) {
  // Changes the pointer alone, without a snap: the camera moves to the new object with its normal
  // dynamics.
  if (gGameCamera) gGameCamera->objects.followed = object;
}
SCENE_OBJECT* gameCamGetFollowedObject() { return gGameCamera ? gGameCamera->objects.followed : nullptr; }
SCENE_OBJECT* gameCamGetRenderObject() { return gGameCamera ? gGameCamera->objects.renderObject : sCameraObject; }
void gameCamSetRenderObject(SCENE_OBJECT* object) {
  if (gGameCamera) gGameCamera->objects.renderObject = object;
}

GameCamOverride gameCamSetOverride(GameCamOverride function) {
  if (!gGameCamera) return nullptr;
  if (!function) return gameCamClearOverride();
  const GameCamOverride previous = sOverride;
  sOverride = function;
  return previous;
}
GameCamOverride gameCamClearOverride() {
  if (!gGameCamera) return nullptr;
  const GameCamOverride previous = sOverride;
  // A snap is due just when an override really ran; otherwise clearing twice would jerk a normal
  // view.
  if (previous) sResnapPending = 1;
  sOverride = nullptr;
  return previous;
}
GameCamOverride gameCamGetOverride() { return gGameCamera ? sOverride : nullptr; }
int32_t gameCamResnapPending() { return sResnapPending; }

void gameCamSetFightFocus(SCENE_OBJECT* object) {
  GAME_CAMERA* c = gGameCamera;
  if (!c) return;
  // The hero's targeting tells the camera its focus every frame: telling it the focus it has
  // already (or none while it has none) changes nothing, so the view is held only when a fight
  // really ends and the look-at point jumps only when the focus changes.
  if (object == c->fight.focus) return;
  aiObjectClearGunZone();
  gameCamReleaseHeadLook(c);
  // A new focus, or none, leaves the gun zone the hero stood in for the old one.
  aiObjectClearGunZone();
  if (!object) {
    // The smoothed point starts from the last point the fight camera looked at.
    c->focus.tracked = c->fight.lastFocusPoint;
    c->fight.modeWord = (c->fight.modeWord & ~(1u << 25)) | (0xFFu << 17);
    c->fight.focus = nullptr;
    // Holds the last fight view through holdAndRestore until the player acts, so the end of a
    // fight is not a sudden swing.
    gameCamSaveView();
  } else {
    const bool had = c->fight.focus != nullptr;
    // The rail starts from rest when a fight begins. A change from one opponent to another keeps
    // speeds and routing, so the camera flows on.
    if (!had) c->fight.railHeadingSpeed = c->fight.railElevationSpeed = 0;
    const int32_t bone = object->model ? modelFindBoneIndex(object->model, 0x4000) : -1;
    c->fight.modeWord = (c->fight.modeWord & ~(0xFFu << 17)) | ((uint32_t(bone) & 0xFFu) << 17) | (1u << 25);
    c->fight.focus = object;
    if (!had) camrouteReset(c);
  }
  c->snap.flags |= GCS_LOOK_AT;
}
SCENE_OBJECT* gameCamGetFightFocus() { return gGameCamera ? gGameCamera->fight.focus : nullptr; }
int32_t gameCamHasFightFocus() { return gGameCamera && gGameCamera->fight.focus ? 1 : 0; }

void gameCamSetSecondaryFocus(LEVEL_OBJECT* object) {
  GAME_CAMERA* c = gGameCamera;
  if (!c) return;
  // A character without a scene object has no position to follow, so he counts as none.
  if (!object || !object->sceneObject) {
    c->fight.secondary = nullptr;
    return;
  }
  c->fight.secondary = object->sceneObject;
  c->focus.tracked = c->fight.lastFocusPoint;
}

void gameCamReleaseDistantFightFocus(LEVEL_OBJECT* character) {
  GAME_CAMERA* c = gGameCamera;
  if (!c || !character || !character->sceneObject || character->sceneObject != c->fight.focus || !gPlayerSceneObject)
    return;
  const xmathVector a = positionOf(character->sceneObject), b = positionOf(gPlayerSceneObject);
  if (std::fabs(a.x - b.x) > 1.5f && std::fabs(a.z - b.z) > 1.5f) gameCamSetFightFocus(nullptr);
}

void gameCamSetFocusReleaseMode(int32_t mode) {
  if (gGameCamera) sFocusReleaseMode = mode;
}
int32_t gameCamGetFocusReleaseMode() { return gGameCamera ? sFocusReleaseMode : 0; }
void gameCamSetMaxFightFrame(float distance) {
  if (gGameCamera) sMaxFightFrameOverride = distance;
}
void gameCamResetMaxFightFrame() {
  if (gGameCamera) sMaxFightFrameOverride = 0;
}
void gameCamSetCloseUpMode(LEVEL_OBJECT* character, int32_t on) {
  GAME_CAMERA* c = gGameCamera;
  if (!c) return;
  const uint32_t v = on ? 1 : 0;
  sCloseUp.headFocus = sCloseUp.distanceOverride = sCloseUp.unlimited = sCloseUp.framing = v;
  sCloseUp.idealDistance = 0.1f;
  // A fixed camera would otherwise keep the view, and the close-up rule would have no effect.
  if (on && c->fixed.matrix) gameCamReleaseFixedCamera(c->fixed.record);
  if (character && character->sceneObject) gameCamFollowObject(character->sceneObject);
  c->look.setState(0);
}

float gameCamGetMaxFightFrame() {
  return sMaxFightFrameOverride != 0 ? sMaxFightFrameOverride : gGameCamTweaks.maxFightFrame;
}

void gameCamSetFocalLength(float f) {
  GAME_CAMERA* c = gGameCamera;
  if (!c || f == 0) return;
  // A focal length of 1 gives 2 * atan(1) = 90 degrees, and 2 gives about 53. The flag makes
  // recordPositions apply it at once, past the eased target.
  c->snap.fov = 2.0f * std::atan(1.0f / f) * (180.0f / kPi);
  c->snap.flags |= GCS_FOV;
}
void gameCamSetFieldOfView(float degrees) {
  // Sets a target that stepFieldOfView approaches. Follow and fight mode write the normal angle
  // over it each frame, so it lasts in the fixed mode.
  if (gGameCamera) gGameCamera->fov.target = degrees;
}
void gameCamSetDirectedFocalLength(float f) {
  if (!gGameCamera || f == 0) return;  // 0 has no angle: the target stays
  gGameCamera->fov.target = 2.0f * std::atan(1.0f / f) * (180.0f / kPi);
}
float gameCamGetProjectionScale() {
  if (!gGameCamera || !gGameCamera->objects.camera) return 0;
  const float fov = gGameCamera->objects.camera->fieldOfView;
  // The inverse of the focal length formula: 90 degrees gives 1.
  return 1.0f / std::tan(fov * 0.5f * (kPi / 180.0f));
}

// Turns a stick angle relative to the view into a turn relative to the character's heading. The
// early returns pass the angle through unchanged, except during the fixed hold, which answers no
// turn.
float gameCamStickAngleToTurn(float angle, int32_t flag) {
  GAME_CAMERA* c = gGameCamera;
  if (!c || !c->objects.followed) return angle;
  if (c->route.fixedHold) return 0.0f;
  const bool player = c->objects.followed == gPlayerSceneObject && gPlayerLevelObject;
  if (player && harekIsHeadingLocked(gPlayerLevelObject)) return angle;
  if (flag && player) {
    INSPECTOR_ITEM* rolls = inspectorFindItem(inspectorFindMenu("Gameplay Options"), "Simple Directional Rolls");
    // Flagged calls keep the raw angle unless the menu option is on and the hero has a target.
    const float simple = rolls && rolls->target ? *static_cast<const float*>(rolls->target) : 0.0f;
    if (!(simple != 0 && gPlayerLevelObject->ai && gPlayerLevelObject->ai->target)) return angle;
  }
  // The added 40 whole turns keep the argument of fmod positive, since fmod keeps the sign. View
  // 0.5 and stick -1.0 give 5.78, which against a character heading 0 is a turn of -0.5.
  const float world = std::fmod(c->result.heading + angle + XMATH_80PI, XMATH_2PI);
  return xmathAngleDifference(headingOf(c->objects.followed), world);
}

float gameCamGetMoveSpeed() {
  GAME_CAMERA* c = gGameCamera;
  // A pending snap is a jump and not a movement, so it answers 0.
  if (!c || (c->snap.flags & GCS_PENDING)) return 0;
  return c->motion.speed;
}
float gameCamGetTurnSpeed() {
  GAME_CAMERA* c = gGameCamera;
  if (!c || (c->snap.flags & (GCS_PENDING | GCS_LOOK_AT))) return 0;
  return c->focus.turnSpeed;
}

const xmathMatrix* gameCamGetViewMatrix(int32_t* room) {
  GAME_CAMERA* c = gGameCamera;
  if (!c || !c->objects.renderObject) return nullptr;
  // Callers get the view about to be shown, so work done between the request and the next frame
  // does not use the old place.
  if (c->snap.flags & GCS_PENDING) {
    xmathQuaternionToMatrix(&c->snap.orientation, &c->snap.position, &sSnapViewMatrix);
    sSnapViewMatrix.m[15] = 1.0f;
    if (room) *room = c->snap.room;
    return &sSnapViewMatrix;
  }
  if (room) *room = c->objects.renderObject->room;
  return &c->objects.renderObject->placement[gPrevMatrixBuffer & 1];
}

int32_t gameCamIsInHeadLook() {
  if (!gGameCamera) return 0;
  const uint32_t s = gGameCamera->look.state();
  // Leaves out state 3, the turn to an object, and 7, the view held after the stick was let go;
  // gameCamIsHeadLookActive counts every state but 0.
  return s == 1 || s == 2 || s == 4 || s == 5 || s == 6;
}
int32_t gameCamIsHeadLookActive() { return gGameCamera && gGameCamera->look.state() != 0; }

void gameCamSaveView() {
  GAME_CAMERA* c = gGameCamera;
  if (!c || !c->objects.renderObject) return;
  sSavedView = c->objects.renderObject->placement[gPrevMatrixBuffer & 1];
  // No minimum time: the hold ends as soon as the hero is no longer still.
  sSavedViewTimer = 0;
  c->route.holdRestore = 1;
}

void gameCamOnCameraAnimationEnd(CAMERA* camera, CAMERA_ANIM_TRACK* track) {
  GAME_CAMERA* c = gGameCamera;
  if (!c || camera != c->objects.camera || !track) return;
  // Keeps the animation's last view for at least a quarter second unless the player takes the
  // stick. The track's end is evaluated and written now, so no frame shows the follow camera in
  // between.
  sSavedViewTimer = 0.25f;
  c->route.holdRestore = 1;
  c->look.setState(0);
  if (track->track) {
    cameraEvaluateAnimation(track, track->track->length, &sSavedView);
    writeCameraMatrix(c, sSavedView);
  }
  musicRestoreVolume();
}

// ---------------------------------------------------------------- the tweak menu

void gameCamBuildTweakMenu(INSPECTOR_MENU* menu) {
  GAME_CAMERA_TWEAKS& t = gGameCamTweaks;
  struct Item {
    int32_t submenu;  // -1 the "Camera" menu itself
    const char* name;
    void* target;
    uint32_t type;
    const char* help;
  };
  // The submenu number of an item is an index into this list, so the order of the names must not
  // change without the numbers.
  static const char* const kSubmenus[] = {"Camera Positioning", "Camera HeadLook", "Camera Dynamics",
                                          "Camera Routing", "Fight Camera Parameters", "Fixed Camera Parameters"};
  const Item items[] = {
      {-1, "Run at Screen Auto Reset", &t.runAtScreenReset, INSPECTOR_SWITCH, nullptr},
      {-1, "Run at Screen Auto Reset Time", &t.runAtScreenResetTime, INSPECTOR_FLOAT_005, nullptr},
      {-1, "Direct Control", &t.directControl, INSPECTOR_SWITCH, "Steer the camera from the pad"},
      {-1, "Direct Interior Camera Mode", &t.directInterior, INSPECTOR_SWITCH, nullptr},
      {-1, "Lock Direct Camera", &t.lockDirect, INSPECTOR_SWITCH, "The steered camera stays where it is"},
      {-1, "Stop Ravvik In Direct Camera", &t.stopHeroInDirect, INSPECTOR_SWITCH,
       "Ravvik stands still while the camera is steered"},
      {-1, "Camera Radius", &t.radius, INSPECTOR_FLOAT_005,
       "Collision radius of the camera.\nNot used until collision is revised."},
      {-1, "Camera Room", &t.room, INSPECTOR_INT | INSPECTOR_READ_ONLY, "The room the camera is in"},
      {-1, "Normal Focal Angle", &gCameraFocalAngle, INSPECTOR_DEGREES, "Field of view of the game camera"},
      {-1, "Elliptic Collision", &t.ellipticCollision, INSPECTOR_SWITCH, "Elliptic camera collision"},
      {-1, "Use Fixed Cameras", &t.useFixedCameras, INSPECTOR_SWITCH, "Fixed and directed cameras take the view"},
      {-1, "FightCam Priority Over Fixed", &t.fightPriority, INSPECTOR_SWITCH,
       "The fight and follow cameras win over a fixed camera"},
      {-1, "Camera Speed Scale", &t.speedScale, INSPECTOR_FLOAT_0005, "Scales the camera's frame time"},
      {0, "Default Elevation", &t.defaultElevation, INSPECTOR_RADIANS, "Elevation of the camera behind Ravvik"},
      {0, "Ideal Z Distance", &t.idealDistance, INSPECTOR_FLOAT_0005, "Distance from the camera to its focus"},
      {0, "Minimum Z Distance", &t.minimumDistance, INSPECTOR_FLOAT_0005, "Closest distance while looking around"},
      {1, "Camera Look Distance", &t.lookDistance, INSPECTOR_FLOAT_0005, "Distance while looking around"},
      {2, "Orient Target is FinalDest", &t.orientFromFinal, INSPECTOR_SWITCH,
       "Orientation aims from the ideal position"},
      {2, "Renormalise MaxSpeed", &t.orientMax, INSPECTOR_FLOAT_00001, "Turn speed limit of the orientation"},
      {2, "Renormalise Acceleration", &t.orientAccel, INSPECTOR_FLOAT_00001, "Turn acceleration of the orientation"},
      {2, "FocusTrack MaxSpeed", &t.focusMax, INSPECTOR_FLOAT_00001, "Speed limit of the look-at point"},
      {2, "FocusTrack Acceleration", &t.focusAccel, INSPECTOR_FLOAT_00001, "Acceleration of the look-at point"},
      {2, "Z Motion MaxSpeed", &t.zMax, INSPECTOR_FLOAT_00001, "Speed limit of distance changes"},
      {2, "Z Motion Acceleration", &t.zAccel, INSPECTOR_FLOAT_00001, "Acceleration of distance changes"},
      {2, "Z Motion Deceleration", &t.zDecel, INSPECTOR_FLOAT_00001, "Deceleration of distance changes"},
      {2, "Around MaxSpeed", &t.aroundMax, INSPECTOR_FLOAT_00001, "Heading and elevation speed limit"},
      {2, "Around Acceleration", &t.aroundAccel, INSPECTOR_FLOAT_00001, "Heading and elevation acceleration"},
      {2, "Around Deceleration", &t.aroundDecel, INSPECTOR_FLOAT_00001, "Heading and elevation deceleration"},
      {2, "LookAround Motion MaxSpeed", &t.lookAroundMax, INSPECTOR_FLOAT_00001, "Look-around speed at full stick"},
      {2, "LookAround Acceleration", &t.lookAroundAccel, INSPECTOR_FLOAT_00001, "Look-around acceleration"},
      {2, "No Dynamics on Z Motion", &t.noZDynamics, INSPECTOR_SWITCH, "The distance jumps to its target"},
      {2, "No Dynamics on Orientation", &t.noOrientDynamics, INSPECTOR_SWITCH, "The orientation jumps to its target"},
      {2, "Fov Change MaxVel", &t.fovMaxVel, INSPECTOR_FLOAT_0005, "Field-of-view change speed limit"},
      {2, "Fov Change Accel", &t.fovAccel, INSPECTOR_FLOAT_0005, "Field-of-view change acceleration"},
      {3, "Z Dist is over total Route ", &t.zOverRoute, INSPECTOR_SWITCH, "Distance measured along the route"},
      {3, "Direct Paths Only", &t.directPaths, INSPECTOR_SWITCH, "Routes go straight"},
      {3, "Add Velocity Cost", &t.velocityCost, INSPECTOR_SWITCH, nullptr},
      {3, "Cost for Getting Close", &t.closeCost, INSPECTOR_FLOAT_005, nullptr},
      {3, "Cost for Getting Away", &t.awayCost, INSPECTOR_FLOAT_005, nullptr},
      {4, "Hook Offset Number", &t.hookOffset, INSPECTOR_INT, "Hook offset of the fight camera"},
      {4, "Change Hook", &t.changeHook, INSPECTOR_SWITCH, "Change the fight camera's hook"},
      {4, "Min Elevation", &t.fightMinElevation, INSPECTOR_FLOAT_0005, "Lowest fight camera elevation"},
      {4, "Max Elevation", &t.fightMaxElevation, INSPECTOR_FLOAT_0005, "Highest fight camera elevation"},
      {4, "Elevation Speed", &t.fightElevationSpeed, INSPECTOR_FLOAT_0005, "Fight camera elevation speed"},
      {4, "Min Fight Frame", &t.minFightFrame, INSPECTOR_FLOAT_005, "Smallest fight framing distance"},
      {4, "Max Fight Frame", &t.maxFightFrame, INSPECTOR_FLOAT_005, "Largest fight framing distance"},
      {4, "Fight Spin Speed", &t.fightSpinSpeed, INSPECTOR_FLOAT_00001, "Spin speed of the fight camera"},
      {4, "No ReSwitch Time", &t.noReswitchTime, INSPECTOR_FLOAT_1, "Time before the fight camera switches again"},
      {5, "Minimise Tracking Roll", &t.minimiseRoll, INSPECTOR_SWITCH, "Tracking fixed cameras keep the horizon level"},
      {5, "Route Progress Time", &t.routeProgressTime, INSPECTOR_FLOAT_005,
       "Time a farther route point must be visible"},
      {5, "Portal Guide Push", &t.routeProgressTime, INSPECTOR_FLOAT_005, "Time a farther route point must be visible"},
      {-1, "Bronts Frame Both Characters Cam", &t.frameBothCharacters, INSPECTOR_SWITCH, nullptr},
  };
  // Submenus are made when their first item comes up, so the order of the items also decides the
  // order of the submenus.
  INSPECTOR_MENU* sub[6] = {};
  for (const Item& it : items) {
    INSPECTOR_MENU* m = menu;
    if (it.submenu >= 0) {
      if (!sub[it.submenu]) sub[it.submenu] = inspectorAddMenu(menu, kSubmenus[it.submenu], kSubmenus[it.submenu]);
      m = sub[it.submenu];
    }
    if (it.help)
      inspectorAddItem(m, it.name, it.target, it.type, it.help);
    else
      inspectorAddItemNoHelp(m, it.name, it.target, it.type);
  }
}

// ---------------------------------------------------------------- the fight camera
// While the hero fights, the camera frames him and his opponent: it looks at the point between
// them from a distance that grows with their separation, and the routing rings choose a free
// height ring and heading around them, along which the camera moves with the rail step.

namespace {

// The fight's heading and elevation dynamics, per tick.
constexpr float kFightMax = 0.0304f, kFightAccel = 0.0004f, kFightDecel = 0.0012f;
// The states of a character that attack: the counted attackers are in one of them.
constexpr uint64_t kAttackingStates = 0x8806728u;
constexpr float kAttackerRange = 5.0f;

// A fighter's ground point: where his feet are (the higher of his position and his floor), 0.1 up.
xmathVector fightGroundPoint(const SCENE_OBJECT* o) {
  xmathVector p = positionOf(o);
  if (const LEVEL_OBJECT* lo = o->levelObject) p.y = std::max(p.y, lo->floorHeight);
  p.y += 0.1f;
  return p;
}

// One leg of a sight path: the point moves from `from` to `to` through the rooms; answers whether
// it arrived (else `to` becomes where it stopped).
bool sightLeg(int16_t* room, const xmathVector& from, xmathVector* to) {
  xmathMatrix a, b;
  // The mover takes a start and an end matrix; just their translations matter here. The room is
  // updated along the way, so the second leg starts in the room the first one reached.
  xmathIdentityMatrix(&a);
  xmathIdentityMatrix(&b);
  a.m[12] = from.x, a.m[13] = from.y, a.m[14] = from.z;
  b.m[12] = to->x, b.m[13] = to->y, b.m[14] = to->z;
  const int32_t stopped = collisionResolveCameraMove(room, gGameCamTweaks.radius, &a, &b);
  if (stopped) *to = {b.m[12], b.m[13], b.m[14]};
  return !stopped;
}

// The sight path from a fighter to the target: up (or down) at his ground point to the target's
// height, then across to it. -1: the vertical leg stopped (the point is the target); 0: the
// horizontal leg stopped (the point is where); 1: clear (the point is the target).
int32_t sightPath(const SCENE_OBJECT* fighter, const xmathVector& target, xmathVector* point, int16_t* room) {
  const xmathVector ground = fightGroundPoint(fighter);
  *room = fighter->room;
  // Going up first and across second lets a target above a low obstacle count as seen, where a
  // straight line from the feet would hit it.
  xmathVector up{ground.x, target.y, ground.z};
  if (!sightLeg(room, ground, &up)) {
    *point = target;
    return -1;
  }
  xmathVector across = target;
  if (!sightLeg(room, up, &across)) {
    *point = across;
    return 0;
  }
  *point = target;
  return 1;
}

float distanceBetween(const xmathVector& a, const xmathVector& b) { return length(sub(a, b)); }

// The orientation turning world up onto the normal (identity for world up, or for a normal with
// no direction: two floors facing opposite ways blend to nothing, and the frame is then level).
xmathQuaternion groundFrame(const xmathVector& normal, bool* sloped) {
  xmathQuaternion q{0, 0, 0, 1};
  const float len = length(normal);
  *sloped = false;
  if (!(len > 1e-4f) || !std::isfinite(len)) return q;
  const xmathVector n = scale(normal, 1.0f / len);
  if (n.y <= 0.0f) return q;  // a floor facing down (or sideways) frames nothing
  *sloped = n.y <= 0.996195f;
  const xmathVector axis{n.z, 0.0f, -n.x};  // up × n
  const float s = length(axis);
  if (!(s > 1e-6f)) return q;
  const xmathVector unitAxis = scale(axis, 1.0f / s);
  // The axis length is the sine of the tilt and n.y its cosine, so atan2 gives the angle. A floor
  // counts as sloped from 5 degrees on, whose cosine is 0.996195: a tilt of 3 degrees still turns
  // the frame but does not set the flag.
  xmathQuaternionFromAxisAngle(&unitAxis, std::atan2(s, n.y), &q);
  xmathNormalizeQuaternionSafe(&q, &q);
  return q;
}

// Boss values arrive as raw float bits; a non-finite one becomes 0 so that it cannot spread into
// the angles.
float floatOfWord(uint32_t w) {
  float f;
  std::memcpy(&f, &w, sizeof f);
  return std::isfinite(f) ? f : 0.0f;
}

}  // namespace

void gameCamFightFocusPoint(const SCENE_OBJECT* o, xmathVector* out) {
  if (!o || !out) return;
  const xmathVector p = positionOf(o);
  const float size = o->model ? modelSkeletonSize(o->model) : 0.0f;
  const LEVEL_OBJECT* lo = o->levelObject;
  // The floor height keeps the point from bobbing when a fighter leaves the ground; objects
  // without one, or with the top flag bit, use their own height.
  const float base = (!lo || (o->flags & 0x80000000u)) ? p.y : lo->floorHeight;
  *out = {p.x, base + 1.5f * size, p.z};
  if (!std::isfinite(out->y)) out->y = p.y;
}

int32_t gameCamFightSightTest(GAME_CAMERA* c, const xmathVector* target, xmathVector* point, int16_t* room) {
  SCENE_OBJECT* a = c->objects.followed;
  SCENE_OBJECT* b = c->fight.focus;
  if (!a || !b || !target) return 0;
  xmathVector pa, pb;
  int16_t ra, rb;
  gGameCamSightTestActive = 1;
  const int32_t first = sightPath(a, *target, &pa, &ra);
  const int32_t second = sightPath(b, *target, &pb, &rb);
  gGameCamSightTestActive = 0;
  // Both paths are clear, so the target itself is the point and the first fighter's walk supplies
  // its room.
  if (first == 1 && second == 1) {
    *point = *target;
    *room = ra;
    return 1;
  }
  if (first == -1 || second == -1) {
    *point = pb;
    *room = a->room;
    return -1;
  }
  // With both horizontal legs usable but at least one cut short, the stopping point nearer the
  // target is taken, together with the room reached there.
  if (distanceBetween(pa, *target) < distanceBetween(pb, *target)) {
    *point = pa;
    *room = ra;
  } else {
    *point = pb;
    *room = rb;
  }
  return 0;
}

int32_t gameCamCountAttackers(SCENE_OBJECT* object) {
  if (!object) return 0;
  const xmathVector p = positionOf(object);
  int32_t count = 0;
  const int32_t n = std::min<int32_t>(gCharacterCount, CS_MAX_CHARACTERS);
  for (int32_t i = 0; i < n; ++i) {
    LEVEL_OBJECT* ch = gCharacterList[i];
    if (!ch || !ch->sceneObject || !aiIsTargetableCharacter(ch, object->levelObject)) continue;
    // A character counts when he is targetable, in one of the attacking states and within 5 units
    // of the object.
    if (!(ch->ai && ch->ai->currentState && (ch->ai->currentState->stateFlags & kAttackingStates))) continue;
    if (distanceBetween(positionOf(ch->sceneObject), p) < kAttackerRange) ++count;
  }
  return count;
}

void gameCamFight(SCENE_OBJECT* cameraObject, GAME_CAMERA* c, float dt) {
  (void)cameraObject;
  SCENE_OBJECT* a = c->objects.followed;
  SCENE_OBJECT* b = c->fight.focus;
  // The fight needs both fighters; if one is gone the follow mode draws this frame.
  if (!a || !b) {
    gameCamFollow(cameraObject, nullptr, c, dt);
    return;
  }
  if (c->route.fixedHold) {
    c->route.fixedHold = 0;
    c->route.fixedHoldTimer = 0;
    // Ending a leftover hold takes this frame: the camera stands still and the fight view begins
    // in the next.
    return;
  }
  GAME_CAMERA::Framing& f = c->framing;
  GAME_CAMERA::Motion& m = c->motion;
  GAME_CAMERA::Fight& g = c->fight;
  const GAME_CAMERA_TWEAKS& t = gGameCamTweaks;
  f.rule = 0;
  f.modeFlags &= ~(GCM_SWING_BACK | GCM_SWING_START);
  const float largest = gameCamGetMaxFightFrame();

  // The look-at point follows the point between the fighters.
  xmathVector fa, fb;
  gameCamFightFocusPoint(a, &fa);
  gameCamFightFocusPoint(b, &fb);
  {
    xmathVector ha, hb;
    gameCamFocusPoint(a, 1, &ha);
    gameCamFocusPoint(b, 1, &hb);
    if (const LEVEL_OBJECT* lb = b->levelObject) {
      const float above = positionOf(b).y - lb->floorHeight;
      if (above < 0.05f) hb.y -= above;
    }
    const xmathVector pa = positionOf(a), pb = positionOf(b);
    // A target for the smoothed point at body height between the two. It is used for the tracking
    // step below and then replaced by the higher point between the fighters.
    c->focus.target = {0.5f * (pa.x + pb.x), 0.5f * (ha.y + hb.y), 0.5f * (pa.z + pb.z)};
    const float dt60 = dt * 60.0f;
    const xmathVector d = sub(c->focus.target, c->focus.tracked);
    const float len = length(d);
    float speed = length(c->focus.velocity);
    if (len > 0 && std::isfinite(len)) {
      const float moved = xmathMoveTowards(&speed, len, t.focusMax, t.focusAccel, dt60, nullptr);
      const xmathVector u = scale(d, 1.0f / len);
      c->focus.tracked = add(c->focus.tracked, scale(u, moved));
      c->focus.velocity = scale(u, speed);
    } else {
      c->focus.velocity = {0, 0, 0};
    }
  }
  {
    // From here on the target is the point that the sight test, the carry and the camera position
    // use. With more than 30 units of height between the fighters the middle would hang in the
    // void, so the followed one's height is taken.
    xmathVector mid = scale(add(fa, fb), 0.5f);
    if (std::fabs(fa.y - fb.y) > 30.0f) mid.y = fa.y;
    c->focus.target = mid;
    g.lastFocusPoint = mid;
    int16_t room = a->room;
    xmathVector seen = mid;
    const int32_t sight = gameCamFightSightTest(c, &mid, &seen, &room);
    // The sight test may pull the point back to where a path stopped; the camera then orbits a
    // point that can be seen.
    g.lastFocusPoint = seen;
    c->focus.visible = &g.lastFocusPoint;
    c->focus.focusRoom = room;
    if (sight == 1)
      c->focus.flags &= ~(1u << 12);
    else
      c->focus.flags |= 1u << 12;
  }
  // A narrow doorway between the fighters' rooms: the view centres on it.
  g.doorway = 0;
  g.halfWidth = 0;
  if (a->room != b->room && a->room >= 0 && b->room >= 0) {
    if (const ROOM* r = roomGet(a->room)) {
      const int32_t n = std::min<int32_t>(r->portalCount, ROOM_MAX_PORTALS);
      for (int32_t i = 0; i < n; ++i) {
        const PORTAL* p = r->portals[i];
        if (!p || p->type != 0 || portalFarRoomId(p, a->room) != b->room) continue;
        // Narrow means at least 1.5 times as high as wide and no more than 6 square units: 1.2 by
        // 2.4 qualifies, 3 by 3 does not. The first fitting portal between the rooms ends the
        // search either way.
        if (p->height >= 1.5f * p->width && p->width * p->height <= 6.0f) {
          g.lastFocusPoint = c->focus.target = c->focus.tracked = p->centre;
          c->focus.focusRoom = a->room;
          g.doorway = 1;
          g.halfWidth = 0.5f * p->width;
        }
        break;
      }
    }
  }
  readStick(c, dt);
  // The ground frame: the floors under both fighters, blended.
  bool sloped = false;
  {
    // A fighter without a floor normal counts as standing on level ground.
    xmathVector na{0, 1, 0}, nb{0, 1, 0};
    if (a->levelObject && !naviGetObjectFloorNormal(a->levelObject, &na)) na = {0, 1, 0};
    if (b->levelObject && !naviGetObjectFloorNormal(b->levelObject, &nb)) nb = {0, 1, 0};
    c->orient.followed = groundFrame(scale(add(na, nb), 0.5f), &sloped);
  }
  // Comes after the ground frame, because the heading and elevation it works out are measured in
  // that frame.
  recordPositions(c, dt);
  {
    // The floor on the tick count avoids a division by 0 in a frame without time.
    const float dt60 = std::max(dt * 60.0f, 1e-6f);
    const float dh = xmathAngleDifference(m.previousHeading, m.heading);
    const float de = m.elevation - m.previousElevation;
    // The rail takes its speeds from how the angles really changed, walking of the fighters
    // included, limited to what the rail itself may do.
    g.railHeadingSpeed = std::fabs(dh) < 0.00013f ? 0.0f : clampf(dh / dt60, -kFightMax, kFightMax);
    g.railElevationSpeed = std::fabs(de) < 0.00013f ? 0.0f : clampf(de / dt60, -kFightMax, kFightMax);
    g.railHeading = m.heading;
    g.railElevation = m.elevation;
  }
  c->fov.target = gCameraFocalAngle;
  stepFieldOfView(c, dt);
  const float apart = distanceBetween(positionOf(a), positionOf(b));
  float frame = std::max(1.2f * apart, t.minFightFrame);
  // The upper limit is applied last, so it wins if it is set below the minimum. Fighters 3 apart
  // ask for 3.6.
  frame = std::min(frame, largest);
  const float dt60 = dt * 60.0f;
  // Where the rail would stop with its present speeds.
  g.targetHeading = std::fmod(
      g.railHeading + g.railHeadingSpeed * std::fabs(g.railHeadingSpeed) / (2 * kFightDecel) + XMATH_80PI, XMATH_2PI);
  {
    // The braking distance again: at the full 0.0304 per tick it is about 0.385 radians. The wrap
    // below brings the sum into half a turn either side of 0.
    float e = g.railElevation + g.railElevationSpeed * std::fabs(g.railElevationSpeed) / (2 * kFightDecel);
    e = std::fmod(e + kPi + XMATH_80PI, XMATH_2PI) - kPi;
    g.targetElevation = e;
  }
  // Describes the present view, the wanted distance and the predicted stop for the ring search.
  // Doorway, slope, blocked sight and a boss's forced angles are extra conditions added as flags.
  CAMROUTE_REQUEST q;
  q.elevation = q.elevation2 = m.elevation;
  q.heading = q.heading2 = m.heading;
  g.lastRequest[0] = m.elevation;
  g.lastRequest[1] = m.heading;
  q.wantedDistance = frame;
  q.flags = crqSectors(16);
  if (c->focus.flags & (1u << 12)) q.flags |= CRQ_HOLD;
  if (sloped) q.flags |= CRQ_MINIMUM_RING_1;
  if (g.doorway) {
    q.flags |= CRQ_DOORWAY;
    q.doorwayDistance = g.halfWidth;
  }
  q.railMax = kFightMax, q.railAccel = kFightAccel, q.railDecel = kFightDecel;
  q.targetElevation = g.targetElevation;
  q.targetHeading = g.targetHeading;
  q.headingSpeed = g.railHeadingSpeed;
  q.elevationSpeed = g.railElevationSpeed;
  q.characters[0] = a->levelObject;
  q.characters[1] = b->levelObject;
  if (gHarekBossCameraMode == 3 || gHarekBossCameraMode == 4) {
    q.flags |= CRQ_FORCED;
    q.forcedElevation = floatOfWord(gHarekBossCameraValues[0]);
    q.forcedHeading = floatOfWord(gHarekBossCameraValues[1]);
  }
  const int32_t fighters = (b->levelObject && bossesKelvamorr()) ? 2 : gameCamCountAttackers(a);
  const CAMROUTE_STATE* route = camrouteSearchFight(&q, &m.position, &c->focus.tracked, fighters);
  // Without a choice the predicted stop remains the target and the rail simply comes to rest.
  if (route && (route->flags & CRST_CHOSEN)) {
    g.targetHeading = route->chosenHeading;
    g.targetElevation = route->chosenElevation;
    g.freeDistance = route->chosenFreeDistance;
  }
  // Uses the same 16 as the sectors of the request, so the rail aims at headings the search knows.
  g.targetHeading = xmathSnapAngle(g.targetHeading, 16);
  // Moves the rail's own heading and elevation and answers how much room there is at the new
  // place.
  const float free = camrouteRailStep(&g.railHeadingSpeed, &g.railElevationSpeed, &g.railHeading, &g.railElevation,
                                      g.targetHeading, g.targetElevation, kFightMax, kFightAccel, kFightDecel, dt60);
  m.heading = g.railHeading;
  // The rail and a boss's word may ask for an elevation past the rings' range (a predicted stop
  // wraps through the whole turn): the camera keeps within it, as in follow mode.
  g.railElevation = clampf(g.railElevation, kElevationMin, kElevationMax);
  m.elevation = clampf(gHarekBossCameraMode == 2 ? floatOfWord(gHarekBossCameraValues[0]) : g.railElevation,
                       kElevationMin, kElevationMax);
  // The rings answer no free distance where they have not been swept (outside every room): the
  // camera then keeps to the framing distance.
  const float wanted = (free > 0 && std::isfinite(free)) ? std::min(free, frame) : frame;
  m.distance = xmathTurnAngleTowards(&c->route.distanceSpeed, wanted, m.distance, t.zMax, t.zAccel,
                                     divisor(t.zDecel, 0.0001f), dt60, 3, nullptr, nullptr);
  if (!std::isfinite(m.distance) || m.distance < 0) m.distance = wanted;
  xmathVector dir = unitOf(m.heading, m.elevation);
  // The angles belong to the ground frame, so the direction is turned back into the world before
  // it is used.
  xmathRotateVectorByQuaternion(&c->orient.followed, &dir, &dir);
  // Orbits the visible point, which in a doorway is the portal's centre.
  const xmathVector position = sub(*c->focus.visible, scale(dir, m.distance));
  if (finite(position)) m.position = position;
  // Reloaded every frame, so the turn limits stay near their plain values during the fight, and
  // the follow mode inherits a full second of easing when it ends.
  f.orientEaseTimer = 1.0f;
  const GAME_CAMERA_DYNAMICS dyn{kFightMax, kFightAccel, kFightDecel, kFightMax, kFightAccel, kFightDecel,
                                 t.orientMax, t.orientAccel};
  orient(c, dyn, m.position, dt60);
  writeCamera(c);
  gameCamFixedHoldCheck(c, dt);
}

// ---------------------------------------------------------------- the directed camera

namespace {
// One directed camera for the whole game. Its record points at its own matrix and the game camera
// keeps both addresses, so it must outlive any single call.
DIRECTED_CAMERA sDirected;
}  // namespace

const DIRECTED_CAMERA& gameCamGetDirectedCamera() { return sDirected; }

void gameCamSetDirectedCamera(const xmathMatrix* matrix, uint32_t roomWord, uint32_t track, float spare,
                              uint32_t travel, uint32_t keepView, uint32_t aimFromFinal, uint32_t direct,
                              uint32_t globalOption) {
  // A null matrix keeps the last one, which lets a caller change the other settings alone.
  if (matrix) sDirected.matrix = *matrix;
  sDirected.roomWord = roomWord;
  FIXED_CAMERA& f = sDirected.record;
  f.matrix = &sDirected.matrix;
  f.roomWord = roomWord;
  f.track = track;
  std::memcpy(&f.spare, &spare, sizeof f.spare);
  f.travel = travel;
  f.keepView = keepView;
  f.aimFromFinal = aimFromFinal;
  f.direct = direct;
  sDirected.globalOption = globalOption;
  gameCamSetFixedCamera(&f);
}

void gameCamSetDirectedCameraRotation(const xmathMatrix* matrix) {
  if (!matrix) return;
  // The first twelve floats are the three axes; the position in 12 to 14 is left alone.
  for (int k = 0; k < 12; ++k) sDirected.matrix.m[k] = matrix->m[k];
}

void gameCamSetDirectedCameraPosition(const xmathVector* point) {
  if (!point) return;
  sDirected.matrix.m[12] = point->x, sDirected.matrix.m[13] = point->y, sDirected.matrix.m[14] = point->z;
  // Route point 0 is the destination, so a camera already travelling heads for the new place.
  if (gGameCamera) gGameCamera->fixed.routePoint[0] = *point;
}

void gameCamReleaseDirectedCamera() { gameCamReleaseFixedCamera(&sDirected.record); }

// ---------------------------------------------------------------- fixed cameras
// A fixed camera is a placed view: a cut puts the camera there at once; otherwise it travels
// there from where it is, through the portal on the way (a point before it and one past it),
// moving on to the next point once that has been in sight a little while, and cutting when the
// way is hidden or blocked. A tracking one turns to look at the followed character.

void gameCamSetFixedCamera(FIXED_CAMERA* record) {
  GAME_CAMERA* c = gGameCamera;
  if (!c || !record || !gGameCamTweaks.useFixedCameras) return;
  const int32_t room = int32_t(record->roomWord & 0xFFFFu);
  // Refused before anything is stored, so the camera that was set stays in force.
  if (!roomGet(room)) {
    plat_debug_printf("Fixed camera in room %d: no such room, not set\n", room);
    return;
  }
  GAME_CAMERA::Fixed& x = c->fixed;
  x.record = record;
  x.matrix = record->matrix;
  uint32_t flags = x.flags;
  if (record->aimFromFinal)
    flags |= GCF_AIM_FINAL;
  else
    flags &= ~GCF_AIM_FINAL;
  flags &= ~GCF_ARRIVED;
  c->snap.flags &= ~GCS_FOV;
  if (const xmathMatrix* m = record->matrix) {
    xmathQuaternion q{0, 0, 0, 1};
    xmathMatrixToQuaternion(m, &q, nullptr);
    if (std::isfinite(q.w) && xmathQuaternionLength(&q) > 0.5f) xmathNormalizeQuaternionSafe(&x.orientation, &q);
    // No travel means a cut: position, orientation and room go into the snap that recordPositions
    // takes next frame. A tracking camera already looks at the followed point in that first frame.
    if (record->travel == 0) {
      const xmathVector at{m->m[12], m->m[13], m->m[14]};
      c->snap.orientation = x.orientation;
      if (record->track) {
        xmathQuaternion look = x.orientation;
        if (lookAtOrientation(at, c->focus.tracked, &look)) c->snap.orientation = look;
      }
      c->snap.position = at;
      c->snap.room = int16_t(room);
      c->snap.flags |= GCS_PENDING | GCS_CUT;
      flags |= GCF_CUT;
    } else {
      flags &= ~GCF_CUT;
    }
  }
  const auto set = [&flags](uint32_t bit, bool on) { flags = on ? flags | bit : flags & ~bit; };
  set(GCF_SNAP_BACK, record->keepView == 0);
  set(GCF_TRACK, record->track != 0);
  set(GCF_DIRECT, record->direct != 0);
  set(GCF_GLOBAL, record == &sDirected.record && sDirected.globalOption != 0);
  // The low bits of the flags carry the room id, which gameCamFixed reads back; GCF_NEW makes it
  // build a route before moving.
  flags = (flags & ~GCF_ROOM_WORD) | (record->roomWord & GCF_ROOM_WORD);
  x.flags = flags | GCF_NEW;
}

void gameCamReleaseFixedCamera(FIXED_CAMERA*) {
  GAME_CAMERA* c = gGameCamera;
  if (!c || !gGameCamTweaks.useFixedCameras) return;
  c->route.fixedHold = 0;
  c->route.fixedHoldTimer = 0;
  // The record goes with the matrix: a later snap must not set a released camera again.
  c->fixed.matrix = nullptr;
  c->fixed.record = nullptr;
  c->fov.target = gCameraFocalAngle;
  // Set when the record does not keep the view: the camera is attached behind the character again.
  // Otherwise the follow mode moves off from the place where the camera stands.
  if ((c->fixed.flags & GCF_SNAP_BACK) && c->objects.followed) gameCamAttachToObject(c, c->objects.followed);
}

namespace {

// The room the fixed mode's camera stands in: the render object's, else found from its position.
int16_t fixedCameraRoom(const GAME_CAMERA* c) {
  const SCENE_OBJECT* o = c->objects.renderObject;
  if (o && roomGet(o->room)) return o->room;
  return int16_t(get_roomid_from_pos(&c->motion.position));
}

// A route point beside the portal: the test from the portal's centre toward it (pushed a little
// further along the normal) in the room on its side moves it to the wall it meets.
void keepOffWalls(const xmathVector& centre, const xmathVector& normal, float side, int32_t room, xmathVector* point) {
  if (room < 0 || !roomGet(room)) return;
  const xmathVector pushed = add(*point, scale(normal, 0.2f * side));
  const LOS_ROOM_WALK* walk = losTraceRooms(room, &centre, &pushed, 1, 1, 1);
  const LOS_RESULT* r = losTestRoomGeometry(&centre, room, &pushed, walk, 0.15f, 0);
  if (r && (r->code == LOS_HIT_WALL || r->code == LOS_HIT_GLASS) && r->hitPoint && finite(*r->hitPoint))
    *point = *r->hitPoint;
}

void buildFixedRoute(GAME_CAMERA* c, const xmathVector& final, int16_t room, bool cut) {
  GAME_CAMERA::Fixed& x = c->fixed;
  // The points are stored from the end backward: 0 the final place, 1 past the portal, 2 before
  // it. Travel begins at the highest index and counts down, so index 0 means the last leg.
  x.routePoint[0] = final;
  x.routeCount = 1;
  x.flags &= ~GCF_PORTAL;
  if (!(x.flags & GCF_DIRECT) && !cut && roomGet(room)) {
    const xmathVector from = c->motion.position;
    CROSSED_PORTAL_INFO info;
    bool found = false;
    // The portal on the way to the followed character is tried first, at 1.0 above his position,
    // and the one on the way to the final place when there is none.
    if (c->objects.followed) {
      xmathVector raised = positionOf(c->objects.followed);
      raised.y += 1.0f;
      found = portalGetCrossedPortalInfo(&from, &raised, room, &info) && info.portal;
    }
    if (!found) found = portalGetCrossedPortalInfo(&from, &final, room, &info) && info.portal;
    const float nl = found ? length(info.normal) : 0.0f;
    if (found && nl > 1e-6f && std::isfinite(nl)) {
      x.flags |= GCF_PORTAL;
      const xmathVector n = scale(info.normal, 1.0f / nl);
      const xmathVector toCentre = sub(info.centre, from);
      // A portal's normal may point either way; the sign turns it along the direction of travel,
      // so point 1 lies on the far side.
      const float sign = (n.x * toCentre.x + n.y * toCentre.y + n.z * toCentre.z) > 0 ? 1.0f : -1.0f;
      const xmathVector step = scale(n, (0.333f + gGameCamTweaks.radius) * sign);
      x.routePoint[1] = add(info.centre, step);  // past the portal
      x.routePoint[2] = sub(info.centre, step);  // before it
      keepOffWalls(info.centre, n, sign, portalFarRoomId(info.portal, room), &x.routePoint[1]);
      keepOffWalls(info.centre, n, -sign, room, &x.routePoint[2]);
      x.routeCount = 3;
    }
  }
  for (float& t : x.visibleTime) t = 0;
  // A new route starts with no sight times, so a point must be seen anew before it can be chosen.
  x.routeTarget = x.routeCount - 1;
  x.flags &= ~GCF_NEW;
}

// Moves the route target on; answers whether the route failed.
bool progressFixedRoute(GAME_CAMERA* c) {
  GAME_CAMERA::Fixed& x = c->fixed;
  const int32_t target = std::clamp(x.routeTarget, 0, 2);
  // While the present point is in sight, a later one takes over once it has been seen for longer
  // than the progress time. With 0.5 and times of 0.2, 0.6 and 0.8 for points 0 to 2, the target
  // goes from 2 to 1.
  if (x.visibleTime[target] > 0) {
    float best = gGameCamTweaks.routeProgressTime;
    for (int32_t i = 0; i < target; ++i)
      if (x.visibleTime[i] > best) best = x.visibleTime[i], x.routeTarget = i;
    return false;
  }
  // The final place itself is hidden and there is no further point to try, so the route has
  // failed.
  if (target == 0) return true;
  int32_t chosen = -1;
  float best = 0;
  for (int32_t i = 0; i < target; ++i)
    if (x.visibleTime[i] > best) best = x.visibleTime[i], chosen = i;
  x.routeTarget = chosen >= 0 ? chosen : 0;
  // The present point is hidden: the later point seen longest replaces it without any waiting
  // time, and if none is seen the failure makes gameCamFixed cut.
  return chosen < 0;
}

// The orientation the fixed camera wants from the eye.
xmathQuaternion fixedOrientation(const GAME_CAMERA* c, const xmathVector& eye) {
  const xmathQuaternion& base = c->fixed.orientation;
  if (!(c->fixed.flags & GCF_TRACK)) return base;
  const xmathVector d = sub(c->focus.tracked, eye);
  const float len = length(d);
  // An eye on the look-at point has no direction to turn to: the placed orientation stays.
  if (!(len > 1e-5f) || !std::isfinite(len)) return base;
  const xmathVector dir = scale(d, 1.0f / len);
  xmathQuaternion q = base;
  // The level look-at avoids roll, but close to straight down its heading would spin, so there the
  // shortest turn from the placed forward axis is used.
  if (gGameCamTweaks.minimiseRoll && dir.y > -0.99f && lookAtOrientation(eye, c->focus.tracked, &q)) return q;
  xmathVector z;
  xmathQuaternionZAxis(&base, &z);
  xmathQuaternion turn;
  xmathQuaternionFromTwoVectors(&z, &dir, &turn);
  xmathMultiplyQuaternion(&base, &turn, &q);
  xmathNormalizeQuaternionSafe(&q, &q);
  return std::isfinite(q.w) ? q : base;
}

}  // namespace

void gameCamFixed(SCENE_OBJECT* cameraObject, GAME_CAMERA* c, float dt) {
  const xmathMatrix* fm = c->fixed.matrix;
  if (!fm) {
    gameCamFollow(cameraObject, nullptr, c, dt);
    return;
  }
  GAME_CAMERA::Fixed& x = c->fixed;
  GAME_CAMERA::Motion& m = c->motion;
  const GAME_CAMERA_TWEAKS& t = gGameCamTweaks;
  const float dt60 = dt * 60.0f;
  const bool cut = (x.flags & GCF_CUT) && !(x.flags & GCF_ARRIVED);
  const int16_t fixedRoom = int16_t(x.flags & 0xFFFFu);
  xmathVector final{fm->m[12], fm->m[13], fm->m[14]};
  // A non-finite place would spread into the matrix; the camera stays where it is.
  if (!finite(final)) final = m.position;
  SCENE_OBJECT* who = c->objects.followed;
  if (who) {
    c->framing.headingBehind = headingOf(who);
    focusTracking(c, who, dt);
  }
  c->focus.visible = &c->focus.target;
  c->orient.followedPrevious = c->orient.followed;
  c->orient.followed = {0, 0, 0, 1};
  // The snap of a cut is taken here; otherwise the camera stands where it was drawn (the
  // follow mode's carry with the look-at point is no part of a placed view).
  const bool snapped = (c->snap.flags & GCS_PENDING) != 0;
  recordPositions(c, dt);
  // Undoes the carry that recordPositions added for the follow mode. A snapped frame has taken its
  // place from the record and needs no correction.
  if (!snapped) m.position = sub(m.position, m.lookAtVelocity);
  measureDistances(c);
  int16_t room = snapped ? c->snap.room : fixedCameraRoom(c);

  if (x.flags & GCF_NEW) buildFixedRoute(c, final, room, cut);
  x.routeCount = std::clamp(x.routeCount, 1, 3);
  // Counts unbroken sight of each point: a frame without it returns the time to 0.
  for (int32_t i = 0; i < x.routeCount; ++i) {
    const LOS_RESULT* r = roomGet(room) ? losTestRoomGeometry(&m.position, room, &x.routePoint[i], nullptr, 0.15f, 0)
                                        : nullptr;
    const bool clear = !r || r->code == LOS_CLEAR || r->code == LOS_BLOCKED;
    x.visibleTime[i] = clear ? x.visibleTime[i] + dt : 0.0f;
  }
  const bool failed = progressFixedRoute(c);

  // A direct camera, or an arrived one with the global option, passes through walls and is not cut
  // when its route fails.
  const bool freeMove = (x.flags & GCF_DIRECT) || ((x.flags & GCF_ARRIVED) && (x.flags & GCF_GLOBAL));
  bool place = cut || (failed && !freeMove);
  if (!place) {
    const xmathVector target = x.routePoint[x.routeTarget];
    const xmathVector d = sub(target, m.position);
    const float len = length(d);
    xmathVector next = target;
    if (len > 0 && std::isfinite(len)) {
      const float moved = xmathMoveTowards(&c->route.distanceSpeed, len, t.zMax, t.zAccel, dt60, nullptr);
      // The move is held to the remaining distance, so the camera cannot overshoot and swing about
      // the point.
      next = add(m.position, scale(d, std::clamp(moved, 0.0f, len) / len));
    }
    if (!finite(next)) next = target;
    const bool reached = length(sub(target, next)) < 0.0001f;
    int16_t swept = room;
    xmathVector to = next;
    const bool hit = gameCamSweep(&swept, &m.position, &to) != 0;
    // A wall on the way ends the travel and puts the camera at its final place below.
    if (hit && !freeMove) {
      place = true;
    } else {
      const int32_t after = roomGet(room) ? collisionGetRoomAfterMove(&m.position, &next, room) : -1;
      if (roomGet(after)) room = int16_t(after);
      m.position = next;
      // Only the last point is the fixed camera's own place.
      if (reached && x.routeTarget == 0) x.flags |= GCF_ARRIVED;
    }
  }
  // The cut: position and room come from the record, and the travel speed is cleared so that later
  // motion starts from rest.
  if (place) {
    m.position = final;
    x.flags |= GCF_ARRIVED;
    room = fixedRoom;
    c->route.distanceSpeed = 0;
  }

  stepFieldOfView(c, dt);

  // Aiming from the final place gives the orientation the shot will end with, while the default
  // turns to match the eye as it travels.
  const xmathVector eye = (x.flags & GCF_AIM_FINAL) ? final : m.position;
  const xmathQuaternion want = fixedOrientation(c, eye);
  // Within 0.25 of the place the orientation is taken over exactly, so no slow turn remains after
  // arrival.
  if (place || length(sub(m.position, final)) < 0.25f || t.noOrientDynamics) {
    c->orient.current = want;
    c->focus.turnSpeed = 0;
  } else {
    xmathQuaternion remaining, next;
    xmathQuaternionDifference(&c->orient.current, &want, &remaining);
    c->focus.turnSpeed = xmathTurnQuaternionTowards(&c->orient.step, c->focus.turnSpeed, &remaining, t.orientMax,
                                                    t.orientAccel, dt60, nullptr);
    xmathMultiplyQuaternion(&c->orient.step, &c->orient.current, &next);
    // A failed turn falls back to the wanted orientation and clears the step, which would
    // otherwise be carried into the next frame.
    if (std::isfinite(next.w) && xmathQuaternionLength(&next) > 0.5f && std::isfinite(c->focus.turnSpeed)) {
      xmathNormalizeQuaternionSafe(&c->orient.current, &next);
    } else {
      c->orient.current = want;
      c->orient.step = {0, 0, 0, 1};
      c->focus.turnSpeed = 0;
    }
  }
  writeCamera(c);
  // After writeCamera, which has just set the room to -1.
  if (c->objects.renderObject && roomGet(room)) c->objects.renderObject->room = room;
  c->focus.cameraRoom = room;
  // A placed view may stand steeper above the look-at point than the follow and fight modes
  // reach; they start from the angles kept here, so those stay within their range.
  m.elevation = clampf(m.elevation, kElevationMin, kElevationMax);
  m.previousElevation = clampf(m.previousElevation, kElevationMin, kElevationMax);
}

// ---------------------------------------------------------------- look-around and head turns

namespace {
// Must equal the deceleration gameCamSelectDynamics uses for the near view; the held angles are
// placed by it, and a different value would make the view stop short or run past them.
constexpr float kLookAroundDecel = 0.004f;
// 60 degrees to either side and 45 up or down.
constexpr float kStanceHeadingLimit = 1.0471976f, kStanceElevationLimit = 0.7853982f;

void releaseFollowedHeadTurn(GAME_CAMERA* c) {
  if (LEVEL_OBJECT* who = followedCharacter(c)) headLookRelease(who);
}
}  // namespace

// Runs the look states and answers whether the look-around has the view. 0 rests, 2 follows the
// stick, 7 holds after it is let go, 3 is a head turn to an object and 6 waits for the stick to be
// centred after such a turn.
int32_t gameCamLookAround(GAME_CAMERA* c) {
  GAME_CAMERA::LookAround& l = c->look;
  GAME_CAMERA::Framing& f = c->framing;
  const GAME_CAMERA_TWEAKS& t = gGameCamTweaks;
  if (!(f.control.flags & CCI_VALID)) {
    l.headLookHeading = l.headLookElevation = 0;
    l.setState(0);
    return 0;
  }
  const float pitch = f.pitchInput, yaw = -f.yawInput;
  const bool moving = pitch != 0 || yaw != 0;
  switch (l.state()) {
    case 0:
      if (!moving) return 0;
      l.setState(2);
      break;
    case 1:
    case 2:
      if (!moving) {
        // Held where the turn would stop braking now.
        const float h = c->route.headingSpeed, e = c->route.elevationSpeed;
        // With a speed of 0.03 per tick this is 0.0009 / 0.008, about 0.11 radians further on, so
        // letting the stick go brakes smoothly and does not pull the view back.
        f.heldHeading = xmathWrapAngle(c->motion.heading + h * std::fabs(h) / (2 * kLookAroundDecel));
        f.heldElevation = xmathWrapAngleSigned(c->motion.elevation + e * std::fabs(e) / (2 * kLookAroundDecel));
        l.setState(7);
      }
      break;
    case 3:
      if (moving) l.setState(2);
      break;
    case 6:
      if (!moving) l.setState(0);
      return 0;
    case 7:
      if (!moving) {
        // The held look ends when the hero moves or turns: the head is released, the distance goes
        // back to the ideal and the normal rules return.
        if (f.control.idleTime == 0 || f.control.secondWord == 0) {
          c->route.idealDistance = gameCamIdealDistance();
          releaseFollowedHeadTurn(c);
          l.setState(0);
          return 0;
        }
      } else {
        l.setState(2);
      }
      break;
    default: break;
  }
  const uint32_t state = l.state();
  if (state == 3 || state == 7) {
    const LEVEL_OBJECT* who = followedCharacter(c);
    const HEAD_LOOK* r = who ? headLookRecord(who) : nullptr;
    // The head's present angles are copied out; the character may have no head-look record, which
    // counts as looking straight ahead.
    l.headLookHeading = r ? r->yaw : 0.0f;
    l.headLookElevation = r ? r->pitch : 0.0f;
    return 1;
  }
  const float dt60 = gFrameTime * t.speedScale * 60.0f;
  // A half-pushed stick gives half the speed limit. gameCamSelectDynamics uses these limits for
  // the turn itself.
  l.headingLimit = std::fabs(t.lookAroundMax * yaw);
  l.elevationLimit = std::fabs(t.lookAroundMax * pitch);
  // The held angles lie where the step of the stick's speed would stop braking: the turn toward
  // them can then speed up to it instead of braking onto a point one step ahead.
  float hs = c->route.headingSpeed, es = c->route.elevationSpeed, dh = 0, de = 0;
  xmathAccelerateToSpeed(&hs, t.lookAroundMax * yaw, t.lookAroundAccel, kLookAroundDecel, dt60, &dh);
  xmathAccelerateToSpeed(&es, t.lookAroundMax * pitch, t.lookAroundAccel, kLookAroundDecel, dt60, &de);
  f.heldHeading = xmathWrapAngle(c->motion.heading + (std::isfinite(dh) ? dh : 0.0f));
  f.heldElevation = c->motion.elevation + (std::isfinite(de) ? de : 0.0f);
  if (heroInSpecialStance(c) && c->objects.followed) {
    // Against a wall the hero looks no further round than a sixth of a turn from his facing.
    const float facing = headingOf(c->objects.followed);
    const float off = clampf(xmathAngleDifference(facing, f.heldHeading), -kStanceHeadingLimit, kStanceHeadingLimit);
    f.heldHeading = xmathWrapAngle(facing + off);
    // The elevation in a stance is held to 45 degrees as well, tighter than the general range
    // above.
    f.heldElevation = clampf(f.heldElevation, -kStanceElevationLimit, kStanceElevationLimit);
  }
  return 1;
}

void gameCamReleaseHeadLook(GAME_CAMERA* c) {
  if (!c || c->look.state() == 0) return;
  releaseFollowedHeadTurn(c);
  // Clears the state in the low bits and keeps the head bone index in the top byte.
  c->look.stateWord &= ~((1u << 21) - 1);
}

void gameCamLookAtObject(LEVEL_OBJECT* character, LEVEL_OBJECT* target) {
  GAME_CAMERA* c = gGameCamera;
  if (!c || !character || !target || !character->sceneObject) return;
  // Accepted for the followed character with no look-around in progress, so a script cannot take
  // the view from a player who is steering it.
  if (character->sceneObject != c->objects.followed || c->look.state() != 0) return;
  headLookSetTargetObject(character, target, 0, -1.0f, 1);
  // Marked as the camera's own turn, so that its end (and only that) stops it.
  c->look.setState(3);
}

void gameCamEndLookAtObject() {
  GAME_CAMERA* c = gGameCamera;
  if (!c || c->look.state() != 3) return;
  releaseFollowedHeadTurn(c);
  // State 6 and not 0: a stick pushed at this moment starts no look-around until it has been
  // centred once.
  c->look.setState(6);
}

void gameCamHeadLookAt(LEVEL_OBJECT* looker, LEVEL_OBJECT* target) { gameCamLookAtObject(looker, target); }
void gameCamHeadLookRelease(LEVEL_OBJECT*) { gameCamEndLookAtObject(); }

// The camera-target id the room module resets to -1 at every level's set-up: the game camera
// follows its target by its level object, so no target id is ever chosen and -1 stands.
int32_t gGameCamTargetId = -1;
// The camera's set-up mode, in which the claws button is left to the camera: the camera has no
// set-up mode of its own, so the claws button always reaches the hero.
int32_t gGameCamSetupMode = 0;
// The game camera's rage value, cleared when the hero's rage ends: the camera keeps no rage view,
// so there is nothing to clear.
void gameCamSetRageValue(float) {}
