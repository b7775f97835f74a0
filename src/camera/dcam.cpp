// Director cameras: the shot's start, its frame, its end and the chain of waiting requests; the
// eases of field of view, time scale and roll; the fades, the border and the indicator.
#include "camera/dcam.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ai/controlstate.h"
#include "ai/curve.h"
#include "camera/camera.h"
#include "camera/gamecam.h"
#include "collision/collision.h"
#include "collision/portal.h"
#include "collision/room.h"
#include "collision/roomneeds.h"
#include "core/gamestate.h"
#include "core/inputxb.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "core/useful.h"
#include "host/win32.h"
#include "level/Executor.h"
#include "level/levelobj.h"
#include "level/loadpart.h"
#include "level/mission.h"
#include "level/missiondata.h"
#include "psys/effects.h"
#include "camera/dcamneeds.h"
#include "render/camera.h"
#include "render/object.h"
#include "render/vramtex.h"
#include "render/xbprim.h"
#include "sound/music.h"

// Runs director shots, which take the current camera over from whatever drove it before. dcamPlay
// checks a request and starts it or, while a shot is running, puts it in the ring queue inside
// gDcam. Each dcamUpdate moves and turns the camera by one frame time, follows rooms and, once the
// duration is up, calls endShot until the shot is really over. endShot then starts the next
// waiting request or runs the end callback, by default dcamHandBack, which restores what startShot
// saved. Starting a shot clears roll, fades and hold, so these are set after the shot has started,
// not before.
DCAM_STATE gDcam;
// An alias, not a second fade: starting a shot's fade overwrites whatever fade the game had in
// gGameFade.
SCREEN_FADE& gDirectorCamFade = gGameFade;
// The border size dcamEaseBorder works towards: 112 from the start of a shot, 0 after
// dcamHandBack.
int32_t gCameraBorderTarget = 0;
// A one-time request: the next dcamEaseBorder jumps to the target and clears it.
uint32_t gCameraBorderSnap = 0;
uint32_t gCameraHoldsPlayer = 0;

void dcamTargetStep() {}

int32_t DCAM_STATE::head() const {
  // A signed 10-bit field.
  const int32_t h = int32_t(control & DCAM_QUEUE_HEAD);
  // Sign extension of ten bits: a stored 1023 reads as -1 and 511 stays 511. The queue code itself
  // stores only 0 to DCAM_QUEUE_SIZE - 1.
  return h >= 512 ? h - 1024 : h;
}
int32_t DCAM_STATE::tail() const {
  const int32_t t = int32_t((control >> 10) & DCAM_QUEUE_HEAD);
  return t >= 512 ? t - 1024 : t;
}

namespace {
constexpr float kPi = 3.14159265358979f;
// The eases' static settings: written by every call that sets them, kept over mission starts.
float sFovMaxSpeed = 100, sFovAccel = 100;
float sTimeMaxSpeed = 100, sTimeAccel = 100;

// The value is masked before it is merged, so a negative index cannot spill into the tail or the
// flag bits that share the control word.
void setHead(int32_t h) { gDcam.control = (gDcam.control & ~DCAM_QUEUE_HEAD) | (uint32_t(h) & DCAM_QUEUE_HEAD); }
void setTail(int32_t t) {
  gDcam.control = (gDcam.control & ~(DCAM_QUEUE_HEAD << 10)) | ((uint32_t(t) & DCAM_QUEUE_HEAD) << 10);
}

// The stall bound of the wait for a pending level group before a particular curve's shot.
constexpr int32_t kStreamWaitSteps = 100;  // of 20 ms: 2 s

// ---- the mission block ----
int64_t curveOffset(const void* curve) {
  // Answers an offset only when the address is an entry of the mission's MT_DCAM table; -1 is what
  // the other functions here take as "no curve".
  MISSION_ROOT* r = gMissionRoot;
  const int64_t at = missionOffsetOf(r, curve);
  return missionIndexOf(r, MT_DCAM, at) >= 0 ? at : -1;
}
// Fills the node as twelve floats in a row beginning at start, so CURVE_NODE must keep its points
// contiguous and in the order of the mission block.
CURVE_NODE curveNode(int64_t at) {
  CURVE_NODE n{};
  float* f = &n.start[0];
  for (uint32_t k = 0; k < 12; ++k) f[k] = missionF32(gMissionRoot, uint32_t(at) + dcam_curve::POINTS + 4 * k);
  return n;
}
xmathMatrix blockMatrix(int64_t at) {
  xmathMatrix m{};
  for (uint32_t k = 0; k < 16; ++k) m.m[k] = missionF32(gMissionRoot, uint32_t(at) + 4 * k);
  return m;
}
// True also for an offset that is no curve. An index beyond the end of the refusal list counts as
// accepted.
bool curveRefused(int64_t at) {
  MISSION_ROOT* r = gMissionRoot;
  const int32_t i = missionIndexOf(r, MT_DCAM, at);
  return i < 0 || (size_t(i) < r->curveRefused.size() && r->curveRefused[size_t(i)]);
}
// The MISSION_OBJECT of a named entry (its word at offset 8), or -1.
int64_t entryObject(const void* entry) {
  MISSION_ROOT* r = gMissionRoot;
  const int64_t e = missionOffsetOf(r, entry);
  if (e < 0) return -1;
  const int64_t mo = missionPointer(r, uint32_t(e) + 8);
  return missionIndexOf(r, MT_OBJECT, mo) >= 0 ? mo : -1;
}
int64_t objectOffset(const void* object) {
  const int64_t mo = missionOffsetOf(gMissionRoot, object);
  return missionIndexOf(gMissionRoot, MT_OBJECT, mo) >= 0 ? mo : -1;
}
// The live object made from a MISSION_OBJECT, or null while there is none; callers then fall back
// on the values in the mission block.
LEVEL_OBJECT* createdAt(int64_t mo) {
  LEVEL_OBJECT** s = Mission_CreatedSlot(missionAddress(gMissionRoot, mo));
  return s ? *s : nullptr;
}

// Answers false in every case, so that a check can log its reason and fail in one return
// statement.
bool refuse(const char* text) {
  plat_debug_printf("%s\n", text);
  return false;
}

CAMERA* renderCamera() { return gCurrentCamera; }
SCENE_OBJECT* cameraObject() { return gCurrentCamera ? gCurrentCamera->object : nullptr; }

// Where the shot's camera stands (a caller's matrix, else the camera entry's object), if placed.
bool cameraPlace(const DCAM& d, xmathMatrix* out) {
  if (d.cameraMatrix) {
    *out = *d.cameraMatrix;
    return true;
  }
  const int64_t mo = entryObject(d.cameraEntry);
  if (mo < 0) return false;
  // The live object wins because it may have moved; without a scene object, the matrix at the
  // start of its MISSION_OBJECT is used.
  LEVEL_OBJECT* o = createdAt(mo);
  if (o && o->sceneObject) *out = o->sceneObject->placement[gMatrixBuffer & 1];
  else *out = blockMatrix(mo);
  return true;
}

// The look target's matrix and scene object; false for none.
bool lookTarget(const DCAM& d, xmathMatrix* out, SCENE_OBJECT** object, LEVEL_OBJECT** level) {
  *object = nullptr;
  *level = nullptr;
  // A scene object given directly comes before a mission object, and leaves level null, so orient
  // makes no floor correction for it.
  if (d.targetObject) {
    *out = d.targetObject->placement[gMatrixBuffer & 1];
    *object = d.targetObject;
    return true;
  }
  const int64_t mo = objectOffset(d.target);
  if (mo < 0) return false;
  LEVEL_OBJECT* o = createdAt(mo);
  if (o && o->sceneObject) {
    *out = o->sceneObject->placement[gMatrixBuffer & 1];
    *object = o->sceneObject;
    *level = o;
  } else {
    *out = blockMatrix(mo);
  }
  return true;
}

bool hasLookTarget(const DCAM& d) { return d.targetObject || objectOffset(d.target) >= 0; }

// Copies the three axis rows only; elements 12 to 15, the position already written by dcamUpdate,
// stay as they are.
void setRows(xmathMatrix* w, const xmathMatrix& from) {
  for (int k = 0; k < 12; ++k) w->m[k] = from.m[k];
}

// xmathMoveTowards answers the step to add and keeps the current speed in the ease between calls.
// A value already at its target is left alone, speed included.
void easeStep(DCAM_EASE* e, float target) {
  if (target == e->value) return;
  e->value += xmathMoveTowards(&e->speed, target - e->value, e->maxSpeed, e->accel, gFrameTime, nullptr);
}

void fovStep() {
  DCAM_EASE& s = gDcam.fov;
  if (s.value == gDcam.fovTarget) return;
  // The limits are copied in on every step because they live outside gDcam, which dcamReset clears
  // as a whole.
  s.maxSpeed = sFovMaxSpeed;
  s.accel = sFovAccel;
  easeStep(&s, gDcam.fovTarget);
  if (CAMERA* c = renderCamera()) cameraSetFieldOfView(c, s.value);
}
void timeScaleStep() {
  DCAM_EASE& s = gDcam.timeScale;
  if (s.value == gDcam.timeScaleTarget) return;
  s.maxSpeed = sTimeMaxSpeed;
  s.accel = sTimeAccel;
  easeStep(&s, gDcam.timeScaleTarget);
  gTimeScale = s.value;
}

// Called at the start of every shot, chained ones too. Roll, fades or hold set while a request is
// still waiting therefore act on the running shot and are gone when the waiting one starts.
void resetEffects() {
  gDcam.hold = 0;
  gDcam.rollTarget = 0;
  gDcam.roll = DCAM_EASE{};
  gDcam.roll.maxSpeed = 1.0f;
  gDcam.roll.accel = 3.0f;
  gDcam.startFadeArmed = gDcam.startFadeStarted = 0;
  gDcam.endFadeArmed = gDcam.endFadeStarted = 0;
}

// The look target's height above its matrix, measured once a shot.
float lookHeight(SCENE_OBJECT* object) {
  // Zero means not yet measured; startShot puts it back to zero. With box values 0 and 1.8 the
  // height is 1.62, and a target without a usable box gets 1.2.
  if (gDcam.lookHeight != 0) return gDcam.lookHeight;
  float box[6];
  if (object && object->model && losGetObjectBox(object, 0.0f, box, 0)) gDcam.lookHeight = (box[1] + box[4]) * 0.9f;
  else gDcam.lookHeight = 1.2f;
  return gDcam.lookHeight;
}

// Builds the new rotation in w, whose position must already be set; r is the placement of the step
// before. A look target comes first, then the curve's own start and end orientations, then the
// rows of the camera's placement.
void orient(xmathMatrix* w, xmathMatrix* r, const xmathMatrix* place) {
  const DCAM& d = gDcam.current;
  xmathMatrix target;
  SCENE_OBJECT* object;
  LEVEL_OBJECT* level;
  const int64_t curve = curveOffset(d.curve);
  if (lookTarget(d, &target, &object, &level)) {
    const float height = lookHeight(object);
    // For a floor at 10.0, a target at 10.3 is treated as standing at 10.0, while one at 10.5
    // keeps its own height.
    float y = target.m[13];
    // A target standing on its floor is looked at from its floor, not from a small bounce.
    if (level && !(level->flags & 0x8) && level->floorHeight > -999999.0f && y - level->floorHeight < 0.4f)
      y = level->floorHeight;
    const xmathVector dir{target.m[12] - w->m[12], y - w->m[13] + height, target.m[14] - w->m[14]};
    // The hint settles the roll about the view direction: fixed to the world with DCAM_WORLD_UP,
    // otherwise taken from the target's second row, so the picture tilts with the target.
    const xmathVector hint = (gDcam.control & DCAM_WORLD_UP) ? xmathVector{0, -1, 0}
                                                             : xmathVector{-target.m[4], -target.m[5], -target.m[6]};
    xmathMatrixFromZAndHint(&dir, &hint, w);
  } else if (curve >= 0) {
    // The first step is left out because r still holds the placement from before the shot, and the
    // jump from there would count as distance travelled.
    if (gDcam.elapsed > 0) {
      const float dx = w->m[12] - r->m[12], dy = w->m[13] - r->m[13], dz = w->m[14] - r->m[14];
      gDcam.distance += std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    const xmathMatrix a = blockMatrix(curve + dcam_curve::START_ORIENT), b = blockMatrix(curve + dcam_curve::END_ORIENT);
    xmathQuaternion qa, qb, q;
    xmathMatrixToQuaternion(&a, &qa, nullptr);
    xmathMatrixToQuaternion(&b, &qb, nullptr);
    // A curve of no length is at its end orientation at once.
    const float length = missionF32(gMissionRoot, uint32_t(curve) + dcam_curve::LENGTH);
    // The turn follows distance covered, not time: 3 units along a curve of length 12 give 0.25 of
    // the way from start to end orientation. Rounding or overrun is clamped to 0..1.
    float t = length > 0 ? gDcam.distance / length : 1.0f;
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    xmathSlerpQuaternion(&qa, &qb, t, &q);
    // The position is copied first because the conversion writes the whole of w.
    const xmathVector at{w->m[12], w->m[13], w->m[14]};
    xmathQuaternionToMatrix(&q, &at, w);
  } else if (place) {
    setRows(w, *place);
    if (gDcam.control & DCAM_WORLD_UP) {
      w->m[4] = 0, w->m[5] = -1, w->m[6] = 0, w->m[7] = 0;
    }
  }
  if (gDcam.elapsed == 0) *r = *w;
  // Roll comes last, on rows rebuilt in this step, so the whole angle is applied each time and
  // does not add up from step to step.
  easeStep(&gDcam.roll, gDcam.rollTarget);
  if (gDcam.roll.value != 0) xmathRotateMatrixAboutOwnAxis(w, gDcam.roll.value, 2);
}

// The room a request's camera starts in, or -1.
int32_t requestRoom(const DCAM& d) {
  // A room named by the request wins. A camera entry that does not resolve gives -1 without trying
  // the curve, and a request with only a matrix must name its room.
  if (d.room != -1) return d.room;
  if (d.cameraEntry) {
    const int64_t mo = entryObject(d.cameraEntry);
    if (mo < 0) return -1;
    if (LEVEL_OBJECT* o = createdAt(mo); o && o->sceneObject) return o->sceneObject->room;
    return missionI32(gMissionRoot, uint32_t(mo) + 64);
  }
  const int64_t curve = curveOffset(d.curve);
  return curve >= 0 ? missionI16(gMissionRoot, uint32_t(curve) + dcam_curve::ROOM) : -1;
}

// The checks a shot passes before it starts; each failure is logged by its text.
bool playable(DCAM& d) {
  // A look target alone is not enough to play a shot: something must also give the camera a
  // position, either a placement or a curve.
  const bool placed = d.cameraMatrix || entryObject(d.cameraEntry) >= 0;
  int64_t curve = curveOffset(d.curve);
  // A curve the mission's reader refused (or an address that is no curve) is no curve.
  if (curve >= 0 && curveRefused(curve)) curve = -1;
  // Changes the caller's copy, so that a refused curve is not used later by orient or
  // dcamCurvePoint.
  if (curve < 0) d.curve = nullptr;
  if (!placed && curve < 0 && !hasLookTarget(d)) return refuse("Cant resolve DCam orientation");
  if (!placed && curve < 0) return refuse("DCAM error");
  const int32_t room = requestRoom(d);
  if (room < 0 || room >= gRoomCount) return refuse("DCAM roomId prob");
  return true;
}

void startShot(const DCAM& request, int32_t startFlag) {
  inputSetRumble(&gPad, 0, 0);
  CAMERA* c = renderCamera();
  // Bits 16 to 19 of gWorldFlags say what drives the camera, 1 being a director shot. In a chained
  // shot they are already 1, so the driver and field of view saved by the first shot survive to
  // the end of the chain.
  if (((gWorldFlags >> 16) & 0xF) != 1) {
    gDcam.savedDriver = (gWorldFlags >> 16) & 0xF;
    gDcam.savedFov = c ? c->fieldOfView : 90.0f;
    dcamSetFov(90.0f, 0);
    // The shot opens at 90 degrees whether or not one ran before it.
    if (c) cameraSetFieldOfView(c, 90.0f);
  }
  resetEffects();
  gCameraBorderTarget = 112;
  if (!c) {
    plat_debug_printf("DCam:Main cam not created yet\n");
  } else {
    c->screenEffect = 0;
  }
  effectsCancelSenses();
  // Turns the saved angle into a focal length: 90 degrees gives 1 / tan(45) = 1, 60 degrees about
  // 1.73.
  gameCamSetFocalLength(1.0f / std::tan(gDcam.savedFov * 0.5f * (kPi / 180.0f)));
  gWorldFlags = (gWorldFlags & ~0xF0000u) | (1u << 16);
  gDirectorCamActive = 1;
  gDcam.current = request;
  gDcam.elapsed = 0;
  gDcam.duration = request.duration;
  gDcam.distance = 0;
  gDcam.curveParam = 0;
  gDcam.lookHeight = 0;
  gDcam.room = int16_t(requestRoom(request));
  if (startFlag) {
    dcamSetTimeScale(1.0f, 0);
    dcamHideCharacters();
    xmathMatrix m;
    SCENE_OBJECT* so;
    LEVEL_OBJECT* target;
    // Comes after dcamHideCharacters because that call may just have taken the shot's own target
    // out of the world.
    if (lookTarget(request, &m, &so, &target) && target && target->objClass == 0) levelObjectReturnToWorld(target);
  }
  if (request.startScript1 >= 0) executorStartScript(request.startScript1, 0);
  if (request.startScript2 >= 0) executorStartScript(request.startScript2, 0);
}

// The end of the shot: the end fade, the hold, the end script and the next request or the end
// callback. Answers false while the shot is still ending.
bool endShot() {
  // The end fade runs only when nothing is waiting. The first call starts it and freezes the
  // camera, later calls wait for it to run out, and one more call unfreezes; only then does the
  // hold begin.
  if (gDcam.queued == 0 && gDcam.endFadeArmed) {
    if (!gDcam.endFadeStarted) {
      gDirectorCamFade = gDcam.endFade;
      gDcam.endFadeStarted = 1;
      gDcam.control |= DCAM_FROZEN;
      return false;
    }
    if (gDirectorCamFade.secondsLeft > 0) return false;
    gDcam.endFadeArmed = 0;
    gDcam.control &= ~DCAM_FROZEN;
    return false;
  }
  if (gDcam.hold > 0) {
    // A hold of 0.05 s at 0.02 s a frame leaves 0.03, then 0.01, and ends on the third call.
    gDcam.hold -= gFrameTime;
    if (gDcam.hold > 0) return false;
    gDcam.hold = 0;
  }
  if (gDcam.current.endScript >= 0) executorStartScript(gDcam.current.endScript, 1);
  // Cleared before the callback and the queue are handled, since dcamPlay would otherwise queue
  // the next request instead of starting it.
  gDirectorCamActive = 0;
  if (gDcam.queued == 0) {
    if (gDcam.current.endCallback) gDcam.current.endCallback();
    musicApplyVolume(gMusicLevel);
    return true;
  }
  // The next waiting request starts; one that can no longer be played (its camera object gone)
  // is passed over, and when none starts the view goes back as after the last shot.
  while (gDcam.queued > 0 && !gDirectorCamActive) {
    // The head moves on only after dcamPlay returns, because the request lies in that slot and the
    // streaming wait in dcamPlay reads the curve there.
    const int32_t head = gDcam.head();
    dcamPlay(&gDcam.queue[head], 0, nullptr);
    --gDcam.queued;
    setHead(head >= DCAM_QUEUE_SIZE - 1 ? 0 : head + 1);
  }
  if (!gDirectorCamActive) {
    dcamHandBack();
    musicApplyVolume(gMusicLevel);
  }
  return true;
}
}  // namespace

// ---------------------------------------------------------------- curves

bool dcamCurvePoint(const void* curve, float t, xmathVector* out) {
  // Answers false and leaves out untouched when the address is no curve.
  const int64_t at = curveOffset(curve);
  if (at < 0) return false;
  const CURVE_NODE n = curveNode(at);
  float p[3];
  hermiteCurveGetPoint(&n, t, p);
  *out = {p[0], p[1], p[2]};
  return true;
}

// Adds up 200 straight pieces, so the result can fall slightly short of the true arc length.
// Anything that is no curve measures 0.
float dcamMeasureCurve(const void* curve) {
  xmathVector prev, p;
  if (!dcamCurvePoint(curve, 0, &prev)) return 0;
  float sum = 0;
  // Parameters 0.005 apart up to 1 inclusive, counted in whole steps.
  for (int32_t i = 1; i <= 200; ++i) {
    dcamCurvePoint(curve, float(i) * 0.005f, &p);
    const float dx = p.x - prev.x, dy = p.y - prev.y, dz = p.z - prev.z;
    sum += std::sqrt(dx * dx + dy * dy + dz * dz);
    prev = p;
  }
  return sum;
}

// Adds the stored lengths along the chain of next curves, which dcamMeasureAllCurves writes; the
// table's count bounds the walk.
float dcamGetCurveLength(const void* curve) {
  MISSION_ROOT* r = gMissionRoot;
  float sum = 0;
  int64_t at = curveOffset(curve);
  // A chain that comes back on itself is counted once round.
  for (uint32_t n = 0; at >= 0 && r && n < r->tables[MT_DCAM].count; ++n) {
    sum += missionF32(r, uint32_t(at) + dcam_curve::LENGTH);
    const int64_t next = missionPointer(r, uint32_t(at) + dcam_curve::NEXT);
    at = missionIndexOf(r, MT_DCAM, next) >= 0 ? next : -1;
  }
  return sum;
}

// Drops the running shot and the waiting requests without calling an end callback or restoring the
// camera.
void dcamReset() {
  gDcam = DCAM_STATE{};
  gDcam.room = 0;
  gDirectorCamActive = 0;
}

void dcamMeasureAllCurves() {
  MISSION_ROOT* r = gMissionRoot;
  if (!r) return;
  for (uint32_t i = 0; i < r->tables[MT_DCAM].count; ++i) {
    const uint32_t at = r->tables[MT_DCAM].offset + dcam_curve::SIZE * i;
    const float length = dcamMeasureCurve(missionAddress(r, at));
    // missionPut32 takes a raw word, so the float's bits are copied rather than its value
    // converted. orient divides by this length.
    uint32_t bits;
    std::memcpy(&bits, &length, 4);
    missionPut32(r, at + dcam_curve::LENGTH, bits);
  }
}

// ---------------------------------------------------------------- shots

void dcamPlay(const DCAM* request, int32_t startFlag, DcamCallback endCallback) {
  // While this game flag is set no request is accepted; endShot's loop then empties the queue
  // without starting anything.
  if (!request || (gGameFlags & 0x4u)) return;
  if (CAMERA* c = renderCamera()) cameraStopAnimations(c);
  DCAM d = *request;
  // A callback given by the caller replaces dcamHandBack, so it must hand the view back itself if
  // that is wanted.
  d.endCallback = endCallback ? endCallback : dcamHandBack;
  // The shot of one particular curve waits for a level group being streamed in, stepping the
  // streaming itself; a stream that stalls is given up on after 2 s.
  {
    const int64_t head = curveOffset(gDcam.queue[gDcam.head()].curve);
    const char* name = head >= 0 ? missionText(gMissionRoot, uint32_t(head) + dcam_curve::NAME) : nullptr;
    if (name && std::strcmp(name, "CamCurve12 - Amazing Grace") == 0)
      for (int32_t k = 0; gLevelGroupRequest && k < kStreamWaitSteps; ++k) {
        Sleep(20);
        Mission_UpdateLevelGroups();
      }
  }
  if (!playable(d)) return;
  if (gDirectorCamActive) {
    if (gDcam.queued >= DCAM_QUEUE_SIZE) {
      refuse("Too many Director Cams");
      return;
    }
    // The checked copy is stored, so the caller's request need not outlive the call. The tail
    // wraps to 0 after the last slot, and queued tells a full ring from an empty one.
    gDcam.queue[gDcam.tail()] = d;
    setTail(gDcam.tail() >= DCAM_QUEUE_SIZE - 1 ? 0 : gDcam.tail() + 1);
    ++gDcam.queued;
    return;
  }
  startShot(d, startFlag);
}

void dcamUpdate() {
  if (!gDirectorCamActive) return;
  SCENE_OBJECT* so = cameraObject();
  if (gDcam.startFadeArmed) {
    if (!gDcam.startFadeStarted) {
      gDirectorCamFade = gDcam.startFade;
      gDcam.startFadeStarted = 1;
    } else if (gDirectorCamFade.secondsLeft <= 0) {
      gDcam.startFadeArmed = 0;
    }
  }
  if (so) {
    // The buffer chosen by gPrevMatrixBuffer receives the new placement, and the one chosen by
    // gMatrixBuffer still holds the last.
    xmathMatrix& w = so->placement[gPrevMatrixBuffer & 1];
    xmathMatrix& r = so->placement[gMatrixBuffer & 1];
    if (!(gDcam.control & DCAM_FROZEN)) {
      const DCAM& d = gDcam.current;
      xmathMatrix place;
      const bool placed = cameraPlace(d, &place);
      if (placed) {
        w.m[12] = place.m[12], w.m[13] = place.m[13], w.m[14] = place.m[14], w.m[15] = 1.0f;
      } else {
        // A shot of no duration stands at the curve's end.
        gDcam.curveParam = gDcam.duration > 0 ? (gDcam.elapsed + gFrameTime) / gDcam.duration : 1.0f;
        xmathVector p{};
        dcamCurvePoint(d.curve, gDcam.curveParam, &p);
        w.m[12] = p.x, w.m[13] = p.y, w.m[14] = p.z, w.m[15] = 1.0f;
      }
      orient(&w, &r, placed ? &place : nullptr);
      fovStep();
      timeScaleStep();
      // An elapsed time of 0 marks the first step. Making both placements equal gives the portal
      // test below a path of no length, so the cut from the old view crosses no portal.
      if (gDcam.elapsed == 0) {
        so->room = gDcam.room;
        r = w;
      }
      const xmathVector from{r.m[12], r.m[13], r.m[14]}, to{w.m[12], w.m[13], w.m[14]};
      xmathVector hit, normal;
      PORTAL* p = portalFindCrossedPortal(roomGet(gDcam.room), &from, &to, &hit, &normal, 1, 0.0f, nullptr, 0.0f);
      if (p) {
        // The new room is the portal's other side: from room 4 through a portal joining 4 and 7
        // the camera goes to 7.
        const int32_t next = p->rooms[0] == gDcam.room ? p->rooms[1] : p->rooms[0];
        gDcam.room = int16_t(next);
        so->room = int16_t(next);
      } else {
        gDcam.room = int16_t(roomGetCameraRoom(gCurrentCamera));
      }
      if (gDcam.elapsed == 0) effectsSnapRoomScreenFx(gCurrentCamera);
    } else {
      // Both buffers get the same placement, so the picture stands still during the end fade.
      w = r;
    }
  }
  // Time runs on while the camera is frozen or has no object, so a shot still reaches its end.
  gDcam.elapsed += gFrameTime;
  if (gDcam.elapsed < gDcam.duration) return;
  endShot();
}

void dcamHandBack() {
  dcamShowCharacters();
  effectsCancelSenses();
  // The driver field stays 0 while the game camera is snapped to the player, and the saved driver
  // goes in afterwards.
  gWorldFlags &= ~0xF0000u;
  gCameraBorderTarget = 0;
  gameCamSnapToObject(gPlayerSceneObject);
  effectsSnapRoomScreenFx(gCurrentCamera);
  if (SCENE_OBJECT* so = cameraObject()) so->room = int16_t(gPlayerRoom);
  gameCamFollowObject(gPlayerSceneObject);
  gWorldFlags = (gWorldFlags & ~0xF0000u) | ((gDcam.savedDriver & 0xF) << 16);
  if (CAMERA* c = renderCamera()) cameraSetFieldOfView(c, gDcam.savedFov);
  gTimeScale = 1.0f;
  if (gDirectorCamFade.active) {
    if (CAMERA* c = renderCamera()) c->border = 0;
    gCameraBorderTarget = 0;
    gDirectorCamFade.secondsLeft = 1.5f;
    // Fades from the present value to zero in the 1.5 s set above: a value of 1 falls by 0.667 a
    // second.
    gDirectorCamFade.rate = -(gDirectorCamFade.value * 0.6666667f);
  }
}

void dcamSetFov(float degrees, float speed) {
  // A speed of 0 sets value and target together, which leaves fovStep nothing to do. Otherwise
  // only the target changes and the running shot eases towards it, with speed as both top speed
  // and acceleration.
  if (speed == 0) {
    gDcam.fov.value = gDcam.fovTarget = degrees;
    if (gDirectorCamActive)
      if (CAMERA* c = renderCamera()) cameraSetFieldOfView(c, degrees);
    return;
  }
  sFovMaxSpeed = sFovAccel = speed;
  gDcam.fovTarget = degrees;
}

void dcamSetTimeScale(float scale, float speed) {
  sTimeMaxSpeed = scale;
  sTimeAccel = speed;
  // With a speed of 0 gTimeScale changes at once, shot or no shot; an eased change advances only
  // in dcamUpdate.
  if (speed == 0) {
    gDcam.timeScale.value = gDcam.timeScaleTarget = scale;
    gTimeScale = scale;
    return;
  }
  gDcam.timeScaleTarget = scale;
}

void dcamSetRoll(float degrees, float speed) {
  gDcam.roll.maxSpeed = speed;
  // Kept in radians, so 90 degrees is stored as about 1.571 and speed is an angular speed in
  // radians.
  gDcam.rollTarget = degrees * (kPi / 180.0f);
  gDcam.roll.accel = 3.0f * speed;
  if (speed == 0) gDcam.roll.value = gDcam.rollTarget;
}

// Prepares the fades in gDcam without touching the screen; dcamUpdate and endShot copy them to
// gDirectorCamFade when their time comes. Zero seconds leaves that fade as it was, but the hold is
// replaced on every call.
void dcamSetFades(float startSeconds, int32_t startWhite, float endSeconds, int32_t endWhite, float holdSeconds) {
  if (startSeconds != 0) {
    miscEffectsStartFade(&gDcam.startFade, startWhite ? 0x00FFFFFFu : 0, startSeconds, 1);
    gDcam.startFadeArmed = 1;
    gDcam.startFadeStarted = 0;
  }
  if (endSeconds != 0) {
    miscEffectsStartFade(&gDcam.endFade, endWhite ? 0x00FFFFFFu : 0, endSeconds, 0);
    gDcam.endFadeArmed = 1;
    gDcam.endFadeStarted = 0;
  }
  gDcam.hold = holdSeconds;
}

void dcamSetWorldUp(int32_t on) {
  if (on) gDcam.control |= DCAM_WORLD_UP;
  else gDcam.control &= ~DCAM_WORLD_UP;
}

void dcamSetFlag21(int32_t on) {
  if (on) gDcam.control |= DCAM_FLAG_21;
  else gDcam.control &= ~DCAM_FLAG_21;
}

void dcamHideCharacters() {
  for (int32_t i = 0; i < gCharacterCount; ++i)
    if (LEVEL_OBJECT* o = gCharacterList[i]; o && !(o->worldFlags & LOBJ_WORLD_OUT)) levelObjectRemoveFromWorld(o);
}

// Returns every listed character, including any that was already out of the world when
// dcamHideCharacters ran.
void dcamShowCharacters() {
  for (int32_t i = 0; i < gCharacterCount; ++i)
    if (LEVEL_OBJECT* o = gCharacterList[i]) levelObjectReturnToWorld(o);
}

void dcamEaseBorder(CAMERA* camera) {
  if (!camera) return;
  if (gCameraBorderSnap) {
    camera->border = gCameraBorderTarget;
    gCameraBorderSnap = 0;
    return;
  }
  // Moves by 2 a call whatever the frame time, so opening from 0 to 112 takes 56 calls; min and
  // max stop it from overshooting an odd distance.
  if (camera->border < gCameraBorderTarget) camera->border = std::min(camera->border + 2, gCameraBorderTarget);
  else if (camera->border > gCameraBorderTarget) camera->border = std::max(camera->border - 2, gCameraBorderTarget);
}

void dcamDrawIndicator() {
  const VRAM_SPRITE* s = vramtexGetSprite(48);
  if (!s) return;
  uint32_t colour = 80u | 80u << 8 | 128u << 16 | 80u << 24;
  if (gDcam.elapsed >= 0.2f) {
    // After a steady first 0.2 s the colour pulses about once in 70 frames. k stays within -20 to
    // 20, which makes the scale run from 294 down to 215, with 255 at k = 0.
    const int32_t k = int32_t(std::sin(float(gFrameCount) * 0.09f) * -20.0f);
    colour = scale_colour_int(colour, ((128 - k) * 255) / 128);
  }
  add_prim_sprite(nullptr, 48, 464, 347, 50000, s->width, s->height, colour, 1.0f, 0, 0);
}
