// Vorsaad as the mission scripts' puppet: his flights to waypoints and along curves, his force
// beam, the generator drains with their lightning, pulses and water tanks, and the field sound.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "ai/SUPP.h"
#include "ai/Stateai.h"
#include "ai/ai.h"
#include "ai/curve.h"
#include "bosses/bosses.h"
#include "bosses/bossservices.h"
#include "bosses/setpieces.h"
#include "bosses/vorsaad.h"
#include "core/gamestate.h"
#include "core/platform/vyx/plat.h"
#include "core/useful.h"
#include "level/Executor.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "level/missiondata.h"
#include "psys/effects.h"
#include "psys/fxprims.h"
#include "psys/lightning.h"
#include "psys/misceffects.h"
#include "psys/ParticleManager.h"
#include "collision/room.h"
#include "psys/screenfx.h"
#include "render/camera.h"
#include "render/model.h"
#include "render/object.h"

// The working state of the scripted boss, one block reached through gVorsaadBattle.script. The
// game commands below write a mode, a target and flags into it, vorsaadScriptUpdate turns those
// into motion, heading and beam each frame, and the control states read it through the vsIs
// conditions. vsFireEnter, vsFireUpdate, vsDrainStartEnter and vsDrainExit write back into it, so
// the animation graph and the mode switch steer each other.
struct VORSAAD_SCRIPT {
  xmathMatrix beamMatrix;
  xmathMatrix targetMatrix;
  uint32_t beamEffect = 0;
  // The record handed to the trigger on arrival. Modes 3 and 6 also use it as the thing to look
  // at, so changing it redirects his gaze too.
  const void* report = nullptr;
  float distance = 999999.9f;
  SMOOTH_VALUE flight;
  float commandSpeed = 0;
  // While this is set, the heading comes from the look target. When null, the curve direction or
  // the generator's heading decides.
  const void* look = nullptr;
  xmathMatrix lookMatrix;
  bool hasLook = false;
  float turnSpeed = 0, turnRate = 0;
  // Signed turn still to make, in radians, measured before the frame's turn is applied. vsIsFacing
  // reads it.
  float angleLeft = 0;
  float targetHeading = 0;
  // Shared by the modes: in 4 it delays the beam by counting down, in 5 it counts up through the
  // pulse, so each change of mode has to set it.
  float timer = 0;
  float fireTime = 0;
  CURVE_FOLLOWER follower;
  uint32_t modeFlags = 0;  // the mode in the low byte, the flags above
  // beamLength is a fraction of the arc, not a distance: 0 is no beam, 1 reaches the far end. It
  // moves towards beamTarget at the end of each update.
  float beamLength = 0, beamTarget = 0, beamSpeed = 0;
  LEVEL_OBJECT* generator = nullptr;
  xmathVector lightning[2] = {};
  float progress = 0, duration = 0;
  float pulseTarget = 0, pulseValue = 0, pulseSpeed = 0;
  // Seconds of draining at full beam left before the next pulse.
  float countdown = 20.0f;
  // Position at the previous update, from which moving is derived. Teleports write it as well, or
  // the jump would count as movement.
  xmathVector lastPosition{0, 0, 0};
  bool moving = false;
  bool drainLoop = false;
  bool fieldPlaying = false;
  bool pulseColour = false;
};

namespace {
// Null before vorsaadScriptInit, after vorsaadScriptFree and when the allocation failed. mode()
// and has() allow for that; setMode, set and clear don't, so their callers check first.
VORSAAD_SCRIPT* S() { return gVorsaadBattle.script; }
constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 6.28318530717959f;

int32_t mode() { return S() ? int32_t(S()->modeFlags & 0xFF) : 0; }
void setMode(int32_t m) { S()->modeFlags = (S()->modeFlags & ~0xFFu) | uint32_t(m & 0xFF); }
bool has(uint32_t f) { return S() && (S()->modeFlags & f); }
void set(uint32_t f) { S()->modeFlags |= f; }
void clear(uint32_t f) { S()->modeFlags &= ~f; }

xmathVector at(const LEVEL_OBJECT* o) {
  if (!o || !o->sceneObject) return {0, 0, 0};
  const float* m = o->sceneObject->placement[gMatrixBuffer & 1].m;
  return {m[12], m[13], m[14]};
}
// Heading of the matrix's third row: 0 along +Z, a quarter turn along +X.
float yawOf(const xmathMatrix& m) { return std::atan2(m.m[8], m.m[10]); }
// fmod keeps the sign of its input, so a negative remainder gets a full turn added: -0.5 becomes
// about 5.78.
float wrap(float a) {
  a = std::fmod(a, kTwoPi);
  if (a < 0) a += kTwoPi;
  return a;
}
// The shortest signed turn from b to a. With a = 6.2 and b = 0.1 the wrapped difference is 6.1,
// more than half a turn, so the result is about -0.18.
float wrappedDifference(float a, float b) {
  float d = wrap(a - b);
  if (d > kPi) d -= kTwoPi;
  return d;
}
void sound(LEVEL_OBJECT* on, const char* script) {
  if (gBossServices.sound) gBossServices.sound(on, script);
}
// A mission object record's matrix (its level object's when it has one).
bool recordMatrix(const void* record, xmathMatrix* out) {
  const MISSION_ROOT* r = gMissionRoot;
  // Works on offsets into the mission data; a null record or a missing mission gives -1 and fails.
  // The output is written only on success, so callers keep their old matrix otherwise.
  int64_t at = record && r ? missionOffsetOf(r, record) : -1;
  if (at < 0) return false;
  // A named record, a placed entry or a character stands for the mission object it names.
  if (missionIndexOf(r, MT_RECORD12, at) >= 0 || missionIndexOf(r, MT_PLACED, at) >= 0 ||
      missionIndexOf(r, MT_CHARACTER, at) >= 0)
    at = missionPointer(r, uint32_t(at) + 8);
  // A reference is followed once, and what it names has to be an object record itself.
  if (at < 0 || missionIndexOf(r, MT_OBJECT, at) < 0) return false;
  record = missionAddress(r, at);
  // The live object wins over the stored placement, so a target that has moved since the mission
  // began is found where it is now.
  LEVEL_OBJECT** made = Mission_CreatedSlot(record);
  if (made && *made && (*made)->sceneObject) {
    *out = (*made)->sceneObject->placement[gMatrixBuffer & 1];
    return true;
  }
  // No level object yet: the record starts with its sixteen matrix floats. The last one is set to
  // 1 whatever the data holds.
  for (int k = 0; k < 16; ++k) out->m[k] = missionF32(r, uint32_t(at) + 4 * uint32_t(k));
  out->m[15] = 1.0f;
  return true;
}
// The record is kept beside its matrix so that vorsaadScriptUpdate can look it up again each
// frame. Null ends the looking.
void setLook(const void* record) {
  S()->look = record;
  S()->hasLook = record && recordMatrix(record, &S()->lookMatrix);
}
xmathVector targetPoint() { return {S()->targetMatrix.m[12], S()->targetMatrix.m[13], S()->targetMatrix.m[14]}; }
// Adds to the frame's motion instead of writing the position, so several moves in one frame add
// up. Both buffered poses are marked for rebuilding.
void moveBy(LEVEL_OBJECT* o, xmathVector d) {
  o->ai->frameMotion[0] += d.x;
  o->ai->frameMotion[1] += d.y;
  o->ai->frameMotion[2] += d.z;
  o->sceneObject->poseDirty[0] = o->sceneObject->poseDirty[1] = 1;
}
// One frame of the flight to the target point (modes 1, 3, 4 and 6).
void flyToPoint(LEVEL_OBJECT* boss) {
  VORSAAD_SCRIPT* s = S();
  const xmathVector p = at(boss), t = targetPoint();
  const xmathVector d{t.x - p.x, t.y - p.y, t.z - p.z};
  s->distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // The value restarts at 0 each frame and is smoothed towards the remaining distance, so the
  // result is this frame's step. Only the smoother's speed carries over between frames.
  s->flight.value = 0;
  const float step = aiSmoothStepValue(&s->flight, s->distance);
  if (s->distance > 1e-6f) {
    // The step is capped at the distance left, so he can't overshoot. With 2.0 to go and a step of
    // 0.5 the factor is 0.25; with 0.3 to go it is 1 and he lands on the point.
    const float k = std::fmin(step, s->distance) / s->distance;
    moveBy(boss, {d.x * k, d.y * k, d.z * k});
  }
}
void startFlight(float speed) {
  VORSAAD_SCRIPT* s = S();
  s->commandSpeed = speed;
  s->flight.maxSpeed = speed;
  s->flight.accel = speed;
  s->distance = 999999.9f;
}
void taskCompleted() {
  if (S()->report) scriptFireTrigger(&gScriptExecutor, 14, const_cast<void*>(S()->report));
}
void endColourPulse() {
  if (S()->generator) levelObjectSetColourPulseCount(S()->generator, 1);
}
// The water tank of a pulse, dropped on one of the arena's five points.
void dropWaterTank() {
  static const xmathVector kDrops[5] = {
      {-16.35f, 4.0f, 83.7f}, {-24.97f, 4.0f, 79.6f}, {-22.1f, 4.0f, 74.55f}, {-24.74f, 4.0f, 68.0f}, {-17.79f, 4.0f, 76.02f}};
  const xmathVector drop = kDrops[random_int_between(0, 4)];
  // A fraction from 0 to 0.999 along the line between the two points below: 0.5 starts the tank at
  // (-16.5, 6.5, 93.8).
  const float r = float(effectsRandom() % 1000) * 0.001f;
  const xmathVector from{-20.0f, 6.5f, 94.6f}, to{-13.0f, 6.5f, 93.0f};
  xmathMatrix m;
  xmathIdentityMatrix(&m);
  m.m[12] = from.x + (to.x - from.x) * r;
  m.m[13] = from.y + (to.y - from.y) * r;
  m.m[14] = from.z + (to.z - from.z) * r;
  MODEL* model = Mission_GetModel("water_tank_big", 6, 1);
  // Without a model or a scene this pulse simply has no tank; the caller has already set
  // VS_TANK_DROPPED, so it isn't tried again until the next pulse.
  if (!model || !gMissionScene) return;
  const xmathVector point{m.m[12], m.m[13], m.m[14]};
  const int32_t room = roomFindRoomContainingPoint(&point, 1);
  LEVEL_OBJECT* tank = levelObjectCreate(gMissionScene, model, &m, 0, room, 0);
  if (!tank) return;
  tank->stateFlags |= 0x1000;
  tank->kindFloats[0] = 4.5f;
  tank->extraFlags |= 0x2050;
  magdropStart(tank, 1, &drop, 10.0f, 6.0f, 1);
}
}  // namespace

int32_t vorsaadScriptMode() { return mode(); }
uint32_t vorsaadScriptFlags() { return S() ? S()->modeFlags & ~0xFFu : 0; }
// The mask keeps the low byte out of reach, so outside callers can change flags but never the
// mode.
void vorsaadScriptSetFlags(uint32_t bits) {
  if (S()) S()->modeFlags |= bits & ~0xFFu;
}
void vorsaadScriptClearFlags(uint32_t bits) {
  if (S()) S()->modeFlags &= ~(bits & ~0xFFu);
}

void vorsaadScriptInit(LEVEL_OBJECT* boss) {
  gVorsaadMagnetism = 0;
  void* block = std::malloc(sizeof(VORSAAD_SCRIPT));
  if (!block) return;
  gVorsaadBattle.script = new (block) VORSAAD_SCRIPT();
  // Starting from his present heading and position keeps the first update from turning him or
  // reporting him as moving.
  if (boss && boss->ai) S()->targetHeading = boss->ai->heading;
  if (boss) S()->lastPosition = at(boss);
}
void vorsaadScriptFree() {
  if (!S()) return;
  // The block came from malloc and placement new, so it is destroyed by hand before free. Clearing
  // the pointer makes a second call harmless.
  S()->~VORSAAD_SCRIPT();
  std::free(S());
  gVorsaadBattle.script = nullptr;
}

// Only records the wish. vorsaadUpdateFieldSound compares it with what is playing, so asking again
// every frame doesn't restart the loop.
void vorsaadSetFieldSound(int32_t on) { gVorsaadBattle.fieldRequest = on ? 1 : 0; }
void vorsaadUpdateFieldSound(LEVEL_OBJECT* boss) {
  VORSAAD_BATTLE& b = gVorsaadBattle;
  if (b.fieldRequest && !b.fieldSound) {
    sound(boss, "vorsaad_field_loop");
    b.fieldSound = 1;
  } else if (!b.fieldRequest && b.fieldSound) {
    sound(boss, "vorsaad_field_fade");
    b.fieldSound = 0;
  }
}

void vorsaadScriptUpdate(LEVEL_OBJECT* boss) {
  VORSAAD_SCRIPT* s = S();
  if (!s || !boss->ai || !boss->sceneObject) return;
  const xmathVector p = at(boss);
  const float dx = p.x - s->lastPosition.x, dy = p.y - s->lastPosition.y, dz = p.z - s->lastPosition.z;
  // The threshold is distance per update, not per second.
  s->moving = std::sqrt(dx * dx + dy * dy + dz * dz) > 0.0003f;
  s->lastPosition = p;
  // 1. Always flying, moved and seen.
  if (boss->ai->currentState) boss->objStateFlags |= 1u << 19;
  boss->sceneObject->flags |= 0x8000 | 0x400 | 0x20;
  boss->flags |= 0x448;
  // 2. The look target.
  if (s->look) {
    // Looked up afresh each frame to follow a moving target. If the lookup fails, the last heading
    // stands.
    s->hasLook = recordMatrix(s->look, &s->lookMatrix);
    if (s->hasLook) s->targetHeading = std::atan2(s->lookMatrix.m[12] - p.x, s->lookMatrix.m[14] - p.z);
  }
  // 4. The mode.
  switch (mode()) {
    case 1:
      flyToPoint(boss);
      if (s->distance < 0.01f) {
        // Idle is set before the trigger fires; the other way round, a new command given from the
        // trigger would have its mode wiped.
        setMode(0);
        taskCompleted();
      }
      break;
    case 2: {
      const xmathVector before{s->follower.position[0], s->follower.position[1], s->follower.position[2]};
      aiCurveFollowerUpdate(&s->follower);
      // Only the follower's change of position is applied, so he keeps whatever offset he had from
      // the curve when the flight began unless the command teleported him onto it.
      moveBy(boss, {s->follower.position[0] - before.x, s->follower.position[1] - before.y, s->follower.position[2] - before.z});
      if (!s->look) {
        const float vx = s->follower.position[0] - before.x, vz = s->follower.position[2] - before.z;
        // With almost no horizontal motion atan2 would give a meaningless heading, so the previous
        // one is kept.
        if (std::fabs(vx) + std::fabs(vz) > 1e-6f) s->targetHeading = std::atan2(vx, vz);
      }
      if (s->follower.followFlags & CF_ENDED) setMode(0);
      break;
    }
    case 3: {
      flyToPoint(boss);
      // Far away he faces the generator; within 3.5 he takes on the generator's own heading, so he
      // is lined up by the time the drain begins. The look set here takes effect in the next
      // update, as the look step has already run.
      if (s->distance > 3.5f) {
        setLook(s->report);
      } else {
        s->look = nullptr;
        if (s->generator && s->generator->sceneObject) s->targetHeading = yawOf(s->generator->sceneObject->placement[gMatrixBuffer & 1]);
      }
      // Draining starts a little short of the point; mode 4 goes on flying him the rest of the
      // way.
      if (s->distance < 1.0f) {
        setMode(4);
        s->countdown = 20.0f;
        s->timer = 0;
        clear(VS_LIGHTNING);
        const xmathMatrix& g = s->targetMatrix;
        const xmathVector a{1.1f, 5.2f, 0.6f}, b{-1.1f, 5.2f, 0.6f};
        xmathTransformPoint(&g, &a, &s->lightning[0]);
        xmathTransformPoint(&g, &b, &s->lightning[1]);
      }
      break;
    }
    case 4: {
      flyToPoint(boss);
      if (s->generator && s->generator->sceneObject) s->targetHeading = yawOf(s->generator->sceneObject->placement[gMatrixBuffer & 1]);
      // vsDrainStartEnter raises VS_BEAM, so until that animation state is reached he only holds
      // his place.
      if (!has(VS_BEAM)) break;
      // The one-second delay set by vsDrainStartEnter. After a pulse the timer is 0, so the beam
      // resumes at once.
      if (s->timer > 0) {
        s->timer -= gFrameTime;
        clear(VS_LIGHTNING);
        break;
      }
      s->beamTarget = 1.0f;
      if (!has(VS_LIGHTNING)) {
        // pulseColour lets the generator's colour pulse start once per stretch of draining instead
        // of every frame.
        if (s->generator && !s->pulseColour) {
          levelObjectStartColourPulse(s->generator, 50, 50, 90, 40, -1);
          s->pulseColour = true;
        }
        set(VS_LIGHTNING);
      }
      if (has(VS_GENERATORS_DESTROYED) && s->beamLength >= 1.0f && !has(VS_GEN_TRIGGER)) {
        if (gBossServices.trigger && s->generator) gBossServices.trigger(s->generator, 51);
        set(VS_GEN_TRIGGER);
      }
      // Only time at full beam counts. Progress survives a pulse, and magnetism is its percentage:
      // 10 of 40 seconds gives 25.
      if (s->beamLength >= 1.0f && !has(VS_DRAIN_COMPLETE)) {
        s->progress += gFrameTime;
        if (s->progress >= s->duration) {
          if (gBossServices.trigger) gBossServices.trigger(boss, 30);
          s->progress = s->duration;
          set(VS_DRAIN_COMPLETE);
        }
        gVorsaadMagnetism = s->duration > 0 ? 100.0f * s->progress / s->duration : 100.0f;
      }
      if (effectsRandom() % 1000 < 500) {
        const xmathVector light{targetPoint().x, targetPoint().y - 1.0f, targetPoint().z};
        const float colour[3] = {0.5f, 0.5f, 1.0f};
        fxlight_create(&light, colour, 10.0f, 10.0f, (1.0f + 0.003f * float(effectsRandom() % 1000)) / 60.0f, gMissionScene,
                       boss->sceneObject->room);
      }
      for (const xmathVector& l : s->lightning) miscEffectsSparkBurst(&l, 2, 0.04f, 1, 0.4f);
      // The countdown to a pulse also runs at full beam only, and stops for good once the drain is
      // complete or the generators are destroyed.
      if (!has(VS_DRAIN_COMPLETE) && !has(VS_GENERATORS_DESTROYED) && s->beamLength >= 1.0f) {
        s->countdown -= gFrameTime;
        if (s->countdown <= 0) {
          endColourPulse();
          s->pulseColour = false;
          s->timer = 0;
          s->beamTarget = 0;
          // Cleared so that the coming pulse can drop its own single tank.
          clear(VS_TANK_DROPPED);
          setMode(5);
          s->pulseValue = s->pulseSpeed = s->pulseTarget = 0;
          set(VS_PULSE_STARTED);
        }
      }
      break;
    }
    // The pulse: he turns side-on to the generator's heading, the ring swells towards 2 until 7
    // seconds have passed, a tank falls at 5 seconds, then the ring shrinks, he turns back and
    // draining resumes.
    case 5: {
      s->timer += gFrameTime;
      {
        float v = s->pulseSpeed;
        s->pulseValue += xmathMoveTowards(&v, s->pulseTarget - s->pulseValue, 10.0f, 10.0f, gFrameTime, nullptr);
        s->pulseSpeed = v;
      }
      // Held at 0, so no drain progress builds up and the drawing code ends the drain loop sound.
      s->beamLength = 0;
      if (s->timer >= 5.0f && !has(VS_TANK_DROPPED)) {
        set(VS_TANK_DROPPED);
        dropWaterTank();
      }
      const float yaw = s->generator && s->generator->sceneObject ? yawOf(s->generator->sceneObject->placement[gMatrixBuffer & 1]) : s->targetHeading;
      s->look = nullptr;
      if (s->timer < 7.0f) s->targetHeading = yaw + kPi * 0.5f;
      else s->targetHeading = s->pulseValue < 0.001f ? yaw : yaw + kPi * 0.5f;
      const bool turned = std::fabs(wrappedDifference(s->targetHeading, boss->ai->heading)) < 0.001f;
      s->pulseTarget = turned && s->timer < 7.0f ? 2.0f : 0.0f;
      vorsaadSetFieldSound(1);
      // On the frame the heading target flips back, turned is false again, so this waits for the
      // whole return turn and not just for the ring.
      if (s->timer > 7.0f && turned && s->pulseValue < 0.001f) {
        setMode(4);
        s->countdown = 20.0f;
        s->timer = 0;
        clear(VS_LIGHTNING);
        vorsaadSetFieldSound(0);
      }
      screenfxAddRing(boss->sceneObject, 4.0f, s->pulseValue);
      break;
    }
    case 6: {
      s->beamTarget = 0;
      // The flag stays up until the beam has nearly shrunk away, so that vorsaadScriptDrawBeam can
      // still show it retracting.
      if (s->beamLength < 0.01f) clear(VS_BEAM);
      s->timer -= gFrameTime;
      // The report is now the waypoint given to vorsaadStopDrain. It is read each frame, so a
      // moving waypoint is followed, unlike in mode 1, where the target is fixed by the command.
      setLook(s->report);
      if (s->hasLook) s->targetMatrix = s->lookMatrix;
      flyToPoint(boss);
      if (s->distance < 0.01f) {
        setMode(0);
        taskCompleted();
      }
      break;
    }
    default: break;
  }
  // 3. The turn (after the mode chose its heading).
  s->angleLeft = wrappedDifference(s->targetHeading, boss->ai->heading);
  const float step = xmathMoveTowards(&s->turnSpeed, s->angleLeft, s->turnRate, s->turnRate, gFrameTime, nullptr);
  // The turn is cut to what is left, as a larger step would swing past and back: with 0.02 left
  // and a step of 0.05 he turns 0.02.
  const float heading = wrap(boss->ai->heading + (std::fabs(step) > std::fabs(s->angleLeft) ? s->angleLeft : step));
  boss->ai->heading = heading;
  xmathMatrix r;
  xmathRotationMatrixY(&r, heading);
  // Only the first twelve floats are replaced; the position in 12 to 14 stays as it was.
  xmathMatrix& built = boss->sceneObject->placement[gPrevMatrixBuffer & 1];
  for (int k = 0; k < 12; ++k) built.m[k] = r.m[k];
  // 5. The beam grows or shrinks.
  float v = s->beamSpeed;
  s->beamLength += xmathMoveTowards(&v, s->beamTarget - s->beamLength, 25.0f, 25.0f, gFrameTime, nullptr);
  s->beamSpeed = v;
  // A negative fraction would draw the arc backwards from its start.
  if (s->beamLength < 0) s->beamLength = 0;
}

void vorsaadScriptDrawBeam(LEVEL_OBJECT* boss) {
  VORSAAD_SCRIPT* s = S();
  if (!s || mode() < 4 || mode() > 6) return;
  if (has(VS_BEAM) && s->beamLength > 0.001f) {
    // drainLoop remembers that the loop is playing, so the start and end sounds are each sent once
    // as the beam appears and vanishes.
    if (!s->drainLoop) {
      s->drainLoop = true;
      sound(boss, "vorsaad_drain_loop");
    }
    if (!gCurrentCamera || !boss->sceneObject || !boss->sceneObject->model) return;
    const int32_t hands[2] = {VORSAAD_LEFT_HAND, VORSAAD_RIGHT_HAND};
    for (int32_t k = 0; k < 2; ++k) {
      xmathVector hand = at(boss);
      const xmathVector origin{0, 0, 0};
      // Without bone matrices, or with too few bones, the hand falls back to the boss's own
      // position.
      if (boss->sceneObject->boneMatrices[0] && boss->sceneObject->model->boneCount() > uint32_t(hands[k]))
        suppTransformBonePoint(boss, hands[k], &origin, &hand);
      miscEffectsDrawFlare(gCurrentCamera, &hand, 1.0f, 200u | (40u << 8) | (40u << 16) | (128u << 24));
      if (!has(VS_LIGHTNING)) continue;
      // The arc is drawn from its start over beamLength of the way. Draining, it grows from the
      // generator to the hand; reversed, it starts at the hand, so the shrinking beam is drawn
      // back into him. At 0.25 only the first quarter shows.
      const xmathVector from = has(VS_REVERSED) ? hand : s->lightning[k];
      const xmathVector to = has(VS_REVERSED) ? s->lightning[k] : hand;
      const xmathVector end{from.x + (to.x - from.x) * s->beamLength, from.y + (to.y - from.y) * s->beamLength,
                            from.z + (to.z - from.z) * s->beamLength};
      lightningDrawArc(gCurrentCamera, &from, &end, 0.13f, 3, 9, int32_t(gWorldTime * 60.0f) + k, 0);
    }
  } else if (s->drainLoop) {
    s->drainLoop = false;
    sound(boss, "vorsaad_drain_end");
  }
}

// ---- the game commands ----
namespace {
// Guards each command: the object must be the current Vorsaad and the script block must exist.
// Otherwise the command is reported and dropped.
bool ready(LEVEL_OBJECT* boss) {
  if (!boss || boss != gVorsaad || !S()) {
    stateAiRefuse(__FILE__, __LINE__, "Vorsaad not created");
    return false;
  }
  return true;
}
}  // namespace

void vorsaadFlyTo(LEVEL_OBJECT* boss, const void* waypoint, const void* look, float speed, float turnRate) {
  if (!ready(boss)) return;
  VORSAAD_SCRIPT* s = S();
  // Checked before anything else changes, so a bad waypoint leaves the running flight alone.
  if (!recordMatrix(waypoint, &s->targetMatrix)) {
    stateAiRefuse(__FILE__, __LINE__, "Vorsaad Fly: no waypoint");
    return;
  }
  setMode(1);
  setLook(look);
  s->report = waypoint;
  startFlight(speed);
  s->turnRate = turnRate;
  const xmathVector p = at(boss);
  s->flight.speed = std::sqrt((p.x - s->lastPosition.x) * (p.x - s->lastPosition.x) +
                              (p.z - s->lastPosition.z) * (p.z - s->lastPosition.z));
}

void vorsaadFlyCurve(LEVEL_OBJECT* boss, const void* curve, float time, const void* look, int32_t teleport) {
  if (!ready(boss)) return;
  // Written as a negation so that a NaN is refused too; the time divides the curve's length below.
  if (!(time > 0.0f)) {
    stateAiRefuse(__FILE__, __LINE__, "Vorsaad Fly Curve: the time must be above 0");
    return;
  }
  const MISSION_ROOT* r = gMissionRoot;
  const int64_t at = curve && r ? missionOffsetOf(r, curve) : -1;
  CURVE_NODE* nodes = at >= 0 && missionIndexOf(r, MT_DCAM, at) >= 0 ? Mission_CurveNodes(at) : nullptr;
  if (!nodes) {
    stateAiRefuse(__FILE__, __LINE__, "Vorsaad Fly Curve: no curve");
    return;
  }
  VORSAAD_SCRIPT* s = S();
  setLook(look);
  setMode(2);
  // At a turn rate of 0 he would never turn along the curve.
  if (s->turnRate == 0) s->turnRate = 5.0f;
  aiCurveFollowerInit(nodes, &s->follower, time, 0, 1, 1);
  s->commandSpeed = s->follower.length / time;
  // Puts him on the curve's start and faces him along it, using a second point at 0.01 for the
  // direction. Without the teleport he flies the curve's shape from where he is.
  if (teleport) {
    const xmathVector p{s->follower.position[0], s->follower.position[1], s->follower.position[2]};
    levelObjectTeleport(boss, nodes->roomId, &p);
    s->lastPosition = p;
    float next[3];
    hermiteCurveGetPoint(nodes, 0.01f, next);
    boss->ai->heading = wrap(std::atan2(next[0] - p.x, next[2] - p.z));
  }
}

// Only a request: tHover and tFly pick it up, and vsFireEnter clears it. fireTime runs down in
// vsFireUpdate alone, so turning and winding up don't use up the firing time.
void vorsaadFire(LEVEL_OBJECT* boss, const void* target, float seconds) {
  if (!ready(boss)) return;
  setLook(target);
  S()->fireTime = seconds;
  set(VS_FIRE);
}

// Leaves the mode untouched, so a flight in progress goes on while he turns.
void vorsaadLookAt(LEVEL_OBJECT* boss, const void* target, float turnRate) {
  if (!ready(boss)) return;
  setLook(target);
  S()->turnRate = turnRate;
}

void vorsaadStartDrain(LEVEL_OBJECT* boss, LEVEL_OBJECT* generator, const xmathVector* start, float speed, float turnRate,
                       float duration) {
  if (!ready(boss)) return;
  if (!generator || !generator->sceneObject) {
    stateAiRefuse(__FILE__, __LINE__, "Gen P.D.");
    return;
  }
  if (!(duration > 0.0f)) {
    stateAiRefuse(__FILE__, __LINE__, "Vorsaad P.D.: the duration must be above 0");
    return;
  }
  VORSAAD_SCRIPT* s = S();
  if (start) {
    levelObjectTeleport(boss, roomFindRoomContainingPoint(start, 1), start);
    s->lastPosition = *start;
  }
  setMode(3);
  s->generator = generator;
  // A previous drain leaves this set, and the arc would otherwise run from the hand.
  clear(VS_REVERSED);
  s->progress = 0;
  s->duration = duration;
  // Copied once, so the hover point doesn't follow the generator if it moves later.
  s->targetMatrix = generator->sceneObject->placement[gMatrixBuffer & 1];
  float top = 0;
  if (generator->sceneObject->bounds) top = generator->sceneObject->bounds[5];
  // An offset in the generator's own axes: with bounds[5] at 3.0 he hovers 4.5 up from its origin.
  const xmathVector above{-0.2f, 1.5f + top, -0.8f};
  xmathVector point;
  xmathTransformPoint(&s->targetMatrix, &above, &point);
  s->targetMatrix.m[12] = point.x, s->targetMatrix.m[13] = point.y, s->targetMatrix.m[14] = point.z;
  s->report = generator->missionObject;
  s->turnRate = turnRate;
  startFlight(speed);
  s->flight.value = 0;
}

int32_t vorsaadStopDrain(LEVEL_OBJECT* boss, const void* waypoint) {
  if (!ready(boss)) return 1;
  // Accepted only while draining, so a stop during the approach or a pulse is refused. The flag is
  // acted on by tDrain at the end of an animation loop, after which vsDrainExit sends him to the
  // waypoint.
  if (mode() != 4) {
    stateAiRefuse(__FILE__, __LINE__, "VORSAAD DRAIN PROB");
    return 1;
  }
  S()->report = waypoint;
  set(VS_STOP);
  return 1;
}

void vorsaadStartMagneticMode(LEVEL_OBJECT* boss) {
  if (!ready(boss)) return;
  vorsaadStartBattle(boss);
}

// ---- the scripted states' callbacks ----
int32_t vsFireEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  VORSAAD_SCRIPT* s = S();
  if (!s) return 1;
  // Cleared on entry, or he would fire again as soon as he was back in vsHover.
  clear(VS_FIRE);
  xmathIdentityMatrix(&s->beamMatrix);
  const xmathVector p = at(boss);
  s->beamMatrix.m[12] = p.x, s->beamMatrix.m[13] = p.y + 1.0f, s->beamMatrix.m[14] = p.z;
  if (gBossServices.effect) s->beamEffect = gBossServices.effect("m7vorsaadforce", boss, nullptr);
  sound(nullptr, "vorsaad_fire_loop");
  return 1;
}
int32_t vsFireUpdate(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  VORSAAD_SCRIPT* s = S();
  if (!s) return 1;
  // Stops at 0, where vsIsFireDone becomes true. The state also waits for its animation loop, so
  // he may fire slightly longer than asked.
  s->fireTime = std::fmax(0.0f, s->fireTime - gFrameTime);
  if (effectsRandom() % 1000 < 300) {
    const float white[3] = {1, 1, 1};
    const xmathVector o{s->beamMatrix.m[12], s->beamMatrix.m[13], s->beamMatrix.m[14]};
    fxlight_create(&o, white, 1.0f, 1.0f, 0.1f, gMissionScene, boss->sceneObject ? boss->sceneObject->room : 0);
  }
  return 1;
}
int32_t vsFireExit(LEVEL_OBJECT*, const CONTROL_STATE*) {
  VORSAAD_SCRIPT* s = S();
  if (!s) return 1;
  if (s->beamEffect) kill_particle_system(s->beamEffect, 1);
  s->beamEffect = 0;
  sound(nullptr, "vorsaad_fire_fade");
  return 1;
}
int32_t vsDrainStartEnter(LEVEL_OBJECT*, const CONTROL_STATE*) {
  if (!S()) return 0;
  S()->timer = 1.0f;
  set(VS_BEAM);
  return 0;
}
// Starts the return flight as soon as vsDrain is left, so he is already moving while the two end
// animations play.
int32_t vsDrainExit(LEVEL_OBJECT*, const CONTROL_STATE*) {
  if (!S()) return 1;
  endColourPulse();
  S()->pulseColour = false;
  setMode(6);
  set(VS_REVERSED);
  S()->timer = 1.0f;
  return 1;
}
int32_t vsIsGoingToGenerator(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return mode() == 3; }
int32_t vsIsDraining(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return mode() == 4; }
int32_t vsIsFireRequested(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return has(VS_FIRE); }
int32_t vsIsMoving(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return S() && S()->moving; }
// True without a script block, while vsIsMoving is then false, so the flying states wind down to
// vsHover.
int32_t vsIsStill(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return !S() || !S()->moving; }
int32_t vsIsStopRequested(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return has(VS_STOP); }
int32_t vsIsFacing(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return S() && std::fabs(S()->angleLeft) < 0.01f; }
int32_t vsIsFireDone(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return !S() || S()->fireTime <= 0.0f; }

// ---- the scripted states ----
namespace {
constexpr uint32_t ended() { return csCond(CSCOND_BACKGROUND_ANIM_ENDED); }
constexpr uint32_t looped() { return csCond(CSCOND_BACKGROUND_ANIM_LOOPED); }
constexpr uint32_t cb(uint16_t i) { return csCond(CSCOND_CALLBACK, i); }
constexpr uint64_t kFree = csBit(11);
#define T(target, blend, ...) {&target, CS_TARGET_STATE, 0, blend, {__VA_ARGS__}}
// Counts the rows of a table, so a transition can be added without updating a number.
#define N(t) int32_t(sizeof(t) / sizeof(t[0]))
// The last row lets him set off early in the state without waiting for the hover loop to finish.
const CONTROL_TRANSITION tHover[] = {T(vsToGenerator, 0, cb(C_vsIsGoingToGenerator)),
                                     T(vsFireStart, 0, looped(), cb(C_vsIsFireRequested)),
                                     T(vsFlyStart, 0, looped(), cb(C_vsIsMoving)),
                                     T(vsFlyStart, 0, csCond(CSCOND_TIME_IN_STATE_BELOW, 51), cb(C_vsIsMoving))};
const CONTROL_TRANSITION tFlyStart[] = {T(vsFly, 0, ended())};
const CONTROL_TRANSITION tFly[] = {T(vsFlyStop, 0, looped(), cb(C_vsIsStill)),
                                   T(vsFireTurn, CST_BLEND_01, looped(), cb(C_vsIsFireRequested))};
const CONTROL_TRANSITION tFlyStop[] = {T(vsHover, 0, ended())};
const CONTROL_TRANSITION tFireTurn[] = {T(vsFireStart, 0, ended())};
// The wind-up may end before the turn does; the beam waits until he faces the target.
const CONTROL_TRANSITION tFireStart[] = {T(vsFire, 0, ended(), cb(C_vsIsFacing))};
const CONTROL_TRANSITION tFire[] = {T(vsFireEnd, 0, looped(), cb(C_vsIsFireDone))};
const CONTROL_TRANSITION tFireEnd[] = {T(vsHover, 0, ended())};
// The drain chain: approach until the update enters mode 4, start the beam, drain until VS_STOP,
// play two endings, then leave. A pulse changes only the mode, so he stays in vsDrain throughout
// it.
const CONTROL_TRANSITION tToGenerator[] = {T(vsApproach, 0, ended())};
const CONTROL_TRANSITION tApproach[] = {T(vsDrainStart, 0, looped(), cb(C_vsIsDraining))};
const CONTROL_TRANSITION tDrainStart[] = {T(vsDrain, 0, ended())};
const CONTROL_TRANSITION tDrain[] = {T(vsDrainEnd1, 0, looped(), cb(C_vsIsStopRequested))};
const CONTROL_TRANSITION tDrainEnd1[] = {T(vsDrainEnd2, 0, ended())};
const CONTROL_TRANSITION tDrainEnd2[] = {T(vsDrainLeave, 0, ended())};
// Both ways out pass through vsFlyStop to vsHover, where a waiting fire request is then picked up.
const CONTROL_TRANSITION tDrainLeave[] = {T(vsFlyStop, 0, looped(), cb(C_vsIsStill)),
                                          T(vsFlyStop, 0, looped(), cb(C_vsIsFireRequested))};
// From here until the #undef this macro takes over the name of the S() accessor, so code that uses
// the script block has to stay above it.
#define S(name, anim, tr, en, up, ex) const CONTROL_STATE name = {#name, anim, 0, 1.0f, 1.0f, tr, N(tr), en, up, ex, nullptr, kFree};
}  // namespace
// States may share an animation and differ only in where they lead: vsFlyStop and vsFireTurn both
// play 10402, but one goes to vsHover and the other to vsFireStart.
S(vsHover, 10002, tHover, 0, 0, 0)
S(vsFlyStart, 10400, tFlyStart, 0, 0, 0)
S(vsFly, 10401, tFly, 0, 0, 0)
S(vsFlyStop, 10402, tFlyStop, 0, 0, 0)
S(vsFireTurn, 10402, tFireTurn, 0, 0, 0)
S(vsFireStart, 10101, tFireStart, 0, 0, 0)
S(vsFire, 10103, tFire, C_vsFireEnter, C_vsFireUpdate, C_vsFireExit)
S(vsFireEnd, 10102, tFireEnd, 0, 0, 0)
S(vsToGenerator, 10400, tToGenerator, 0, 0, 0)
S(vsApproach, 10401, tApproach, 0, 0, 0)
S(vsDrainStart, 10500, tDrainStart, C_vsDrainStartEnter, 0, 0)
S(vsDrain, 10501, tDrain, 0, 0, C_vsDrainExit)
S(vsDrainEnd1, 10502, tDrainEnd1, 0, 0, 0)
S(vsDrainEnd2, 10503, tDrainEnd2, 0, 0, 0)
S(vsDrainLeave, 10401, tDrainLeave, 0, 0, 0)
#undef S
#undef T
#undef N
