// Script tasks: attachments, followers, animations, the attack reaction, damage, the on-screen
// countdown, the rescue countdown and the record tests.
#include "level/tasks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ai/Stateai.h"
#include "ai/ai.h"
#include "ai/controlstate.h"
#include "ai/unistate.h"
#include "collision/collision.h"
#include "collision/los.h"
#include "collision/navi.h"
#include "collision/room.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "core/useful.h"
#include "frontend/hud.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "level/missionalarm.h"
#include "psys/effects.h"
#include "render/Print.h"
#include "render/camera.h"
#include "render/model.h"
#include "render/object.h"
#include "render/xbprim.h"
#include "ai/harek.h"

// Carries out script orders that outlast the call that gives them: one object held to another, a
// walk after a target, countdowns, a helmet that can be knocked off, besides one-off hits, damage
// and animations. A start call fills a slot of a fixed table or a single record, and a function
// run later, such as taskUpdateAttachments, followUpdate or helmetHandler, moves that state on.
// Since objects can go between two runs, slots hold a pointer with the object's serial, and gone()
// tests the pair. Outcomes reach the mission as object triggers. tasksReset empties the tables.
uint32_t gTaskCountdownActive = 0;
TASK_ATTACHMENT gTaskAttachments[TASK_ATTACHMENT_COUNT];
TASK_COUNTDOWN gTaskCountdown;
TASK_SCREEN_COLOUR gTaskScreenColour;
uint32_t gTaskCurrentAnimation = 0;
LEVEL_OBJECT* gTaskSpecialObject = nullptr;
// The state a character plays a scripted animation in: the remembered animation, then back to
// its definition's first state.
CONTROL_STATE gTaskPlayAnimationState = {"taskPlayAnimation", 0, 0, 1, 1, nullptr, 0, 0,
                                         C_stateAiFallBackToDefault, 0, nullptr, 0};

namespace {
TASK_FOLLOWER gFollowers[TASK_FOLLOWER_COUNT];

constexpr int32_t kTriggerTimerFinished = 6;
constexpr int32_t kTriggerRescued = 40;
constexpr int32_t kTriggerRescueFailed = 41;
constexpr int32_t kTriggerAttacked = 43;
constexpr float kTimerEnd = 0.33333334f;

// Gives the placement that the code here treats as the newest, for reading and for writing in
// place. It follows sceneObject without a test, so callers check that first, mostly through
// gone().
xmathMatrix& thisFrame(LEVEL_OBJECT* o) { return o->sceneObject->placement[gPrevMatrixBuffer & 1]; }
xmathVector position(LEVEL_OBJECT* o) { return useful_translation(thisFrame(o)); }
xmathVector axis(const xmathMatrix& m, int i) { return {m.m[4 * i], m.m[4 * i + 1], m.m[4 * i + 2]}; }
float dot(const xmathVector& a, const xmathVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
bool gone(const LEVEL_OBJECT* o, uint16_t serial);
struct RESCUE;
void clearRescues();
void forgetHelmet();
// The serial is compared because a kept pointer alone can't tell the remembered object from
// another one in the same record. An object that has lost its scene object counts as gone too,
// which lets callers use thisFrame and position right after this test.
bool gone(const LEVEL_OBJECT* o, uint16_t serial) {
  return !o || (o->linkWord & LOBJ_LINK_DESTROYED) || o->serial != serial || !o->sceneObject;
}
// The vector in the frame's axes, and back.
xmathVector intoFrame(const xmathMatrix& m, const xmathVector& v) {
  // The dot products undo outOfFrame only while the three axes are perpendicular and of unit
  // length. With a z axis of (1, 0, 0), the world vector (2, 0, 0) becomes z = 2 in the frame.
  return {dot(v, axis(m, 0)), dot(v, axis(m, 1)), dot(v, axis(m, 2))};
}
xmathVector outOfFrame(const xmathMatrix& m, const xmathVector& v) {
  const xmathVector x = axis(m, 0), y = axis(m, 1), z = axis(m, 2);
  return {v.x * x.x + v.y * y.x + v.z * z.x, v.x * x.y + v.y * y.y + v.z * z.y, v.x * x.z + v.y * y.z + v.z * z.z};
}
}  // namespace

// ---------------------------------------------------------------- the module's reset

void taskClearAttachments() {
  for (TASK_ATTACHMENT& a : gTaskAttachments) a = TASK_ATTACHMENT{};
}

// Each follower's path is freed before its slot is overwritten, as the slot holds the pointer
// needed to free it. The helmet and rescue tables are only emptied; no scene object is destroyed
// here.
void tasksReset() {
  taskClearAttachments();
  for (TASK_FOLLOWER& f : gFollowers) {
    pathfindFreePath(&f.path);
    f = TASK_FOLLOWER{};
  }
  gTaskCountdown = TASK_COUNTDOWN{};
  gTaskCountdownActive = 0;
  gTaskScreenColour = TASK_SCREEN_COLOUR{};
  gTaskCurrentAnimation = 0;
  clearRescues();
  gTaskSpecialObject = nullptr;
  forgetHelmet();
}

// ---------------------------------------------------------------- attachments

bool taskAttach(LEVEL_OBJECT* child, LEVEL_OBJECT* parent, int32_t mode) {
  // Refuses a null, an object attached to itself and one without a scene object, since the offset
  // is worked out from both placements at once. A full table is logged and also answers false.
  if (!child || !parent || child == parent || !child->sceneObject || !parent->sceneObject) return false;
  TASK_ATTACHMENT* a = nullptr;
  for (TASK_ATTACHMENT& each : gTaskAttachments)
    if (!each.used) {
      a = &each;
      break;
    }
  if (!a) {
    plat_debug_printf("Too many obj attach\n");
    return false;
  }
  const xmathMatrix& pm = thisFrame(parent);
  const xmathMatrix& cm = thisFrame(child);
  const xmathVector p = position(parent), c = position(child);
  *a = TASK_ATTACHMENT{};
  a->used = 1;
  a->mode = uint16_t(mode);
  a->child = child;
  a->parent = parent;
  a->childSerial = child->serial;
  a->parentSerial = parent->serial;
  // The offset is stored in the parent's axes, not the world's, so the child swings round with the
  // parent when it turns.
  const xmathVector local = intoFrame(pm, {c.x - p.x, c.y - p.y, c.z - p.z});
  a->offset[0] = local.x, a->offset[1] = local.y, a->offset[2] = local.z;
  // With mode 0 the child keeps its own rotation and only its position follows. Otherwise its
  // three axes are stored as the parent sees them, and taskUpdateAttachments rebuilds them from
  // the parent each time.
  if (mode) {
    xmathIdentityMatrix(&a->rotation);
    for (int i = 0; i < 3; ++i) {
      const xmathVector r = intoFrame(pm, axis(cm, i));
      a->rotation.m[4 * i] = r.x, a->rotation.m[4 * i + 1] = r.y, a->rotation.m[4 * i + 2] = r.z;
    }
  }
  child->flags |= 0x8u;
  return true;
}

void taskUpdateAttachments() {
  for (TASK_ATTACHMENT& a : gTaskAttachments) {
    if (!a.used) continue;
    // When either side is gone the slot is freed and a remaining child simply stays at its last
    // placement.
    if (gone(a.child, a.childSerial) || gone(a.parent, a.parentSerial)) {
      a = TASK_ATTACHMENT{};
      continue;
    }
    LEVEL_OBJECT* child = a.child;
    xmathMatrix& cm = thisFrame(child);
    const xmathMatrix& pm = thisFrame(a.parent);
    // Read before the placement is overwritten, because the room walk below needs the point the
    // child comes from.
    const xmathVector before = useful_translation(cm);
    if (a.mode) {
      for (int i = 0; i < 3; ++i) {
        const xmathVector w = outOfFrame(pm, axis(a.rotation, i));
        cm.m[4 * i] = w.x, cm.m[4 * i + 1] = w.y, cm.m[4 * i + 2] = w.z;
      }
    }
    // An offset of (2, 1, 0) under an unturned parent at (20, 0, 0) puts the child at (22, 1, 0).
    // The position is computed afresh from the parent each time, so no error builds up over
    // frames.
    const xmathVector off = outOfFrame(pm, {a.offset[0], a.offset[1], a.offset[2]});
    cm.m[12] = pm.m[12] + off.x;
    cm.m[13] = pm.m[13] + off.y;
    cm.m[14] = pm.m[14] + off.z;
    SCENE_OBJECT* so = child->sceneObject;
    so->frameStamp = gFrameCount;
    so->flags |= OBJECT_POSITION_SET;
    // Only children with one of these flags have their room kept up to date. The walk traces the
    // rooms crossed from the old to the new point, and the last one becomes the child's room if it
    // differs; a walk that stays in one room changes nothing.
    if (child->flags & 0x6u) {
      const xmathVector after = useful_translation(cm);
      const int32_t room = levelObjectRoom(child);
      const LOS_ROOM_WALK* walk = room >= 0 ? losTraceRooms(room, &before, &after, 0, 0, 0) : nullptr;
      if (walk && walk->count > 1 && walk->rooms[walk->count - 1] &&
          walk->rooms[walk->count - 1]->id != room)
        levelObjectSetRoom(child, walk->rooms[walk->count - 1]->id);
    }
  }
}

// ---------------------------------------------------------------- followers

namespace {
// Drops the old path before asking for a new one. It answers true only when there is at least one
// point, which is what lets states 1 and 2 of followStep index the points without a test.
bool searchPath(TASK_FOLLOWER& f) {
  pathfindFreePath(&f.path);
  f.path = PATH_RESULT{};
  const xmathVector from = position(f.follower), to = position(f.target);
  // The triangles under both are found from their positions: a target placed by a script has a
  // floor of the frame before.
  pathfindFindPath(int16_t(levelObjectRoom(f.follower)), nullptr, &from, int16_t(levelObjectRoom(f.target)), nullptr,
                   &to, &f.path, f.target, 0);
  return f.path.count > 0 && f.path.points;
}

// Turns the follower towards the point by at most the turn rate; answers the angle left.
float turnTowards(TASK_FOLLOWER& f, const xmathVector& point) {
  // With an angle of 0.5 and a rate of 0.2, the follower turns 0.2 and 0.3 is left; the next call
  // leaves 0.1, which is under the rate, so state 1 of followStep ends. The rate must be above
  // zero: std::clamp needs ordered bounds, and with a rate of zero that test could never pass.
  xmathMatrix& m = thisFrame(f.follower);
  const xmathVector at = position(f.follower);
  const float angle = aiGetRelativeHeading(&m, &at, &point);
  const float step = std::clamp(angle, -f.turnRate, f.turnRate);
  xmathMatrix turned;
  // The position is put back after the turn, so only the heading changes whatever the rotation
  // does to the translation row.
  const xmathVector keep = at;
  xmathRotateMatrixWorldY(&m, &turned, step);
  m = turned;
  m.m[12] = keep.x, m.m[13] = keep.y, m.m[14] = keep.z;
  return std::fabs(angle) - std::fabs(step);
}

float flatDistance(const xmathVector& a, const xmathVector& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z));
}

// The best distance goes back to a large value so that the first distance to the new point counts
// as progress. Past the last point the state becomes 3, which searches a new path to where the
// target is by then.
void nextPoint(TASK_FOLLOWER& f) {
  ++f.index;
  f.best = 9999.9f;
  if (f.index >= f.path.count) f.state = 3;
}

// One step per update. States 0 and 3 search a path, 1 turns on the spot towards the first point,
// 2 walks and 4 waits. A failed search in state 0 is tried again at the next step, while one in
// state 3 first waits 60 steps in state 4.
void followStep(TASK_FOLLOWER& f) {
  switch (f.state) {
    case 0:
    case 3:
      if (searchPath(f)) {
        f.state = 1;
        f.index = 0;
        f.best = 9999.9f;
      } else if (f.state == 3) {
        f.state = 4;
        f.wait = 60;
      }
      break;
    case 1:
      if (turnTowards(f, f.path.points[f.index].position) < f.turnRate) f.state = 2;
      break;
    case 2: {
      const xmathVector point = f.path.points[f.index].position;
      const xmathVector at = position(f.follower);
      const float d = flatDistance(at, point);
      float limit = TASK_FOLLOW_SPEED_LIMIT;
      // The slowing distance grows with the square of the speed, as a stopping distance does: at a
      // speed of 0.03 it is 0.0009 * 2000 = 1.8. Full speed is kept if the next point lies within
      // 0.4 of the present heading; the last point has no next one, so the follower slows for it.
      if (d < f.speed * f.speed * 2000.0f) {
        bool straightOn = false;
        if (f.index + 1 < f.path.count) {
          const xmathVector& next = f.path.points[f.index + 1].position;
          straightOn = std::fabs(aiGetRelativeHeading(&thisFrame(f.follower), &at, &next)) < 0.4f;
        }
        if (!straightOn) limit = 0.01f;
      }
      // The speed changes by a hundredth of the difference, but by at least 0.0005, so that it
      // reaches the limit instead of creeping towards it.
      f.speed = aiStepValueTowards(f.speed, limit, std::max(std::fabs(limit - f.speed) * 0.01f, 0.0005f));
      xmathMatrix& m = thisFrame(f.follower);
      // The move goes along the follower's own z axis, not straight at the point, so a follower
      // that is still turning walks a curve. Its height is not changed here.
      m.m[12] += m.m[8] * f.speed;
      m.m[14] += m.m[10] * f.speed;
      turnTowards(f, point);
      const float left = flatDistance(position(f.follower), point);
      // The point is done within 0.02, or when the follower is nearer than 1.5 and has begun to
      // move away. Distances of 0.30, 0.28 and 0.29 end it at the third, since 0.29 exceeds the
      // best of 0.28. From 1.5 on, a growing distance is allowed, because the curve may first lead
      // away.
      if (left > 0.02f && (left >= 1.5f || left <= f.best)) {
        f.best = left;
      } else {
        nextPoint(f);
      }
      break;
    }
    case 4:
      if (--f.wait <= 0) f.state = 3;
      break;
    default: f.state = 0; break;
  }
}

void followUpdate(LEVEL_OBJECT* o) {
  TASK_FOLLOWER* f = taskFollowerOf(o);
  if (!f) return;
  // With its target gone the follower stands still but keeps its slot, so a later taskFollow can
  // give it a new target.
  if (gone(f->target, f->targetSerial)) return;
  followStep(*f);
  if (f->path.count > 0 && f->path.points && gAiDebugPathSwitch) {
    aiDrawPathDebug(&f->path);
    const xmathVector at = position(o);
    const xmathVector top{at.x, at.y + 2.0f, at.z};
    add_prim_3d_line(&at, &top, 0xFF0000u);
  }
}
}  // namespace

TASK_FOLLOWER* taskFollowerOf(const LEVEL_OBJECT* o) {
  if (!o) return nullptr;
  for (TASK_FOLLOWER& f : gFollowers)
    if (f.follower == o && f.followerSerial == o->serial && !(o->linkWord & LOBJ_LINK_DESTROYED)) return &f;
  return nullptr;
}

void taskFollow(LEVEL_OBJECT* follower, LEVEL_OBJECT* target, float value) {
  if (!follower || !target || !follower->sceneObject || !target->sceneObject) return;
  TASK_FOLLOWER* f = taskFollowerOf(follower);
  // A follower that already has a slot keeps it and only changes target; otherwise the first empty
  // or abandoned slot is taken.
  for (TASK_FOLLOWER& each : gFollowers) {
    if (f) break;
    // A slot whose follower is gone is free again.
    if (!each.follower || gone(each.follower, each.followerSerial)) f = &each;
  }
  if (!f) {
    plat_debug_printf("Too many followers\n");
    return;
  }
  // The slot may still hold a path, from this follower's last order or from one that is gone, so
  // it is freed before the slot is cleared.
  pathfindFreePath(&f->path);
  *f = TASK_FOLLOWER{};
  f->follower = follower;
  f->followerSerial = follower->serial;
  f->target = target;
  f->targetSerial = target->serial;
  f->turnRate = value;
  levelObjectSetUpdateFunction(follower, followUpdate);
  // From the second mission frame on, the first step, a path search, is made at once instead of at
  // the next update.
  if (gMissionFrameCount > 1) followUpdate(follower);
}

// State 0 makes the next step search from the present positions. The old path stays in the slot
// until searchPath frees it.
void taskFollowSearchAgain() {
  for (TASK_FOLLOWER& f : gFollowers)
    if (f.follower) f.state = 0;
}

// ---------------------------------------------------------------- animations

void taskPlayAnimation(LEVEL_OBJECT* object, int32_t animation, int32_t loop) {
  if (!object || !object->sceneObject) return;
  // Objects of this class play the animation directly on their scene object. Others need AI data
  // and play it through a control state, where the loop argument has no effect.
  if (object->objClass == 1) {
    objectStartAnimation(object->sceneObject, uint32_t(animation), loop ? 0u : 33u);
    return;
  }
  if (!object->ai) return;
  gTaskCurrentAnimation = uint32_t(animation);
  AI_DATA* ai = object->ai;
  // The current state's exit callback is run here by hand and its answer kept in the AI flags. The
  // state is then emptied, so controlStateSet starts without a current one.
  if (const CONTROL_STATE* s = ai->currentState) {
    const CS_CALLBACK* exit = controlStateCallback(s->exit, CS_CB_STATE);
    const int32_t answer = exit && exit->state ? exit->state(object, s) : 0;
    ai->aiFlags = answer ? (ai->aiFlags | CS_AI_EXIT_RESULT) : (ai->aiFlags & ~CS_AI_EXIT_RESULT);
  }
  ai->currentState = nullptr;
  // All characters share this one state record, so the animation must be written before
  // controlStateSet is called and holds only until the next call.
  gTaskPlayAnimationState.backgroundAnimId = uint32_t(animation) & CS_ANIM_ID_MASK;
  controlStateSet(object, &gTaskPlayAnimationState, 2);
}

// ---------------------------------------------------------------- attacks and damage

uint32_t taskCharacterAttackedAt(LEVEL_OBJECT* c, const xmathVector* point) {
  // Answers 1 only if the character has a reaction to being hit and nothing bars it. The tests
  // come before any change, so a refused attack releases no grab, fires no trigger and makes no
  // noise.
  if (!c || !c->ai || !c->ai->currentState || !c->sceneObject) return 0;
  if ((c->ai->currentState->stateFlags & 1u) && gStartPoint != 21 && gStartPoint != 59) return 0;
  if (c->behaviourFlags & (1u << 24)) return 0;
  const CONTROL_STATE_DEF* def = c->ai->stateDef;
  const CS_CALLBACK* reaction = def ? controlStateCallback(def->hitReaction, CS_CB_DEF_REACTION) : nullptr;
  if (!reaction || !reaction->reaction) return 0;
  UniState_HeroReleaseGrab(c);
  // The bit marks a hit from behind and is cleared first, so an attack without a point counts as
  // frontal. For a character facing (0, 0, 1), a point 3 to the side and 1 back gives a product of
  // -1 and sets it; a point exactly beside gives 0 and sets it too. The reaction is called after
  // this.
  c->worldFlags &= ~0x20u;
  if (point) {
    const xmathVector at = position(c);
    const xmathVector to{point->x - at.x, point->y - at.y, point->z - at.z};
    if (!(dot(axis(thisFrame(c), 2), to) > 0)) c->worldFlags |= 0x20u;
  }
  Mission_FireObjectTrigger(c, kTriggerAttacked);
  // A reaction may answer null, which leaves the state as it is; the trigger has fired all the
  // same and the attack still counts as taken.
  if (const CONTROL_STATE* s = reaction->reaction(c, 0)) controlStateSet(c, s, 2);
  if (point) Mission_AlertCharactersToNoise(point, c, levelObjectRoom(c), c->floor);
  return 1;
}

uint32_t taskCharacterAttacked(LEVEL_OBJECT* character, LEVEL_OBJECT* attacker) {
  // Without a usable attacker the character still reacts, but no direction is set and no one is
  // alerted to the noise.
  if (!attacker || !attacker->sceneObject) return taskCharacterAttackedAt(character, nullptr);
  const xmathVector at = position(attacker);
  return taskCharacterAttackedAt(character, &at);
}

void taskDamageCharacter(LEVEL_OBJECT* c, float damage, float second, int32_t reacts, float blast) {
  if (!c || !c->sceneObject) return;
  const xmathVector at = position(c);
  if (reacts) {
    const xmathVector f = axis(thisFrame(c), 2);
    // A point one step ahead of the character makes the hit count as frontal, as its product with
    // the facing axis is positive.
    const xmathVector ahead{at.x + f.x, at.y + f.y, at.z + f.z};
    taskCharacterAttackedAt(c, &ahead);
  }
  if (blast != 0) effectsExplode(&at, levelObjectRoom(c), 6.0f, 6.0f, 0, 0.0f, nullptr, 0);
  // The damage is a share of full health: 0.25 for a character with a maximum of 80 takes 20. It
  // is applied after the reaction has been chosen.
  pickupApplyDamage(c, nullptr, damage * c->maxHealth, second * 100.0f);
}

void taskSetScreenColour(int32_t value, int32_t r, int32_t g, int32_t b) {
  gTaskScreenColour.value = value;
  gTaskScreenColour.flag = 1;
  // Each channel keeps its low 8 bits, so values are expected in 0 to 255; 256 would turn into 0.
  gTaskScreenColour.colour[0] = uint8_t(r);
  gTaskScreenColour.colour[1] = uint8_t(g);
  gTaskScreenColour.colour[2] = uint8_t(b);
  gTaskScreenColour.colour[3] = 255;
  gTaskScreenColour.second = 0;
}

// ---------------------------------------------------------------- the countdown

void taskStartCountdown(int32_t minutes, int32_t seconds, int32_t colour) {
  gTaskCountdown.running = 1;
  gTaskCountdown.paused = 0;
  // Negative parts count as zero, so -1 minutes and 90 seconds start at 90 seconds.
  gTaskCountdown.seconds = float(std::max(0, minutes)) * 60.0f + float(std::max(0, seconds));
  // A colour of 0 keeps the one in use. Black can therefore be set only through
  // taskSetCountdownColour.
  if (colour) taskSetCountdownColour(colour);
  gTaskCountdownActive = 1;
}

void taskStopCountdown() {
  gTaskCountdown.running = 0;
  gTaskCountdownActive = 0;
}

void taskSetCountdownColour(int32_t value) { gTaskCountdown.colour = uint32_t(value) & 0xFFFFFFu; }
void taskSetTimerPaused(int32_t paused) { gTaskCountdown.paused = paused ? 1 : 0; }

// This also runs the clock, so time passes only on frames that get here: a director camera or the
// cheat both hides the timer and holds it. While bit 2 of the pause state is set the timer is
// drawn but not counted down.
void taskDrawCountdownTimer() {
  TASK_COUNTDOWN& t = gTaskCountdown;
  if (gDirectorCamActive || !t.running || gCheatDisableMissionCountdown) return;
  if (!(gPauseState & 2u)) {
    if (!t.paused) t.seconds -= gFrameTime;
    const bool ended = (gGameFlags & (GAME_FLAG_MISSION_END | GAME_FLAG_MISSION_FAILED)) != 0;
    if (t.seconds <= kTimerEnd || ended) {
      // Only a run-out fires the trigger; a timer stopped by the mission's end or failure does so
      // silently. Stopping it here keeps the trigger from firing again on the next frame.
      if (t.seconds <= kTimerEnd && gPlayerLevelObject) Mission_FireObjectTrigger(gPlayerLevelObject, kTriggerTimerFinished);
      taskStopCountdown();
    }
  }
  // One is added after the fraction is dropped, so 89.5 seconds show as 01:30 and the last moment
  // as 00:01, never 00:00.
  const int32_t whole = int32_t(std::max(0.0f, t.seconds)) + 1;
  char minutes[16], seconds[16];
  std::snprintf(minutes, sizeof minutes, "%02d", whole / 60);
  std::snprintf(seconds, sizeof seconds, ":%02d", whole % 60);
  PrintSetFont(PRINT_FONT_MAIN);
  PrintSetScale(1.3f, 1.3f);
  PrintSetColourRGB(t.colour);
  // The minutes end at x = 256 and the colon starts there, so the colon stays in place whatever
  // the width of the digits.
  const int32_t width = PrintGetStringWidth(minutes);
  PrintX(minutes, 256 - width, 20, 0, nullptr);
  PrintX(seconds, 256, 20, 0, nullptr);
}

// ---------------------------------------------------------------- the rescue countdown

namespace {
// The rescue timers, beside the objects they count down for.
struct RESCUE {
  const LEVEL_OBJECT* object = nullptr;
  uint16_t serial = 0;
  float timer = 0.0f;
};
RESCUE gRescues[TASK_RESCUE_COUNT];
// The whole table is searched before a free slot is used, since the object's own entry may lie
// behind a free one. Entries of gone objects count as free. Without make, an unknown object gives
// null and the table is untouched.
RESCUE* rescueOf(const LEVEL_OBJECT* o, bool make) {
  if (!o) return nullptr;
  RESCUE* free = nullptr;
  for (RESCUE& r : gRescues) {
    if (r.object == o && r.serial == o->serial) return &r;
    if (!free && (!r.object || gone(r.object, r.serial))) free = &r;
  }
  if (!make || !free) return nullptr;
  *free = RESCUE{o, o->serial, 0.0f};
  return free;
}
void clearRescues() {
  for (RESCUE& r : gRescues) r = RESCUE{};
}
}  // namespace

int32_t taskRescueCount() { return int32_t((gPlayerStats.missionCounter >> 9) & 0xFFu); }

// The hero is tested before the clock, so reaching the object on the last frame still counts as a
// rescue. The object's timer bit is not tested here: each call with the hero's position inside the
// box fires the trigger and adds to the count.
void taskRescueUpdate(LEVEL_OBJECT* o) {
  if (!o || !o->sceneObject) return;
  LEVEL_OBJECT* hero = gPlayerLevelObject;
  float box[6];
  if (hero && hero->sceneObject && losGetObjectBox(o->sceneObject, 0.5f, box, 1)) {
    const xmathVector h = position(hero);
    if (h.x >= box[0] && h.x <= box[3] && h.y >= box[1] && h.y <= box[4] && h.z >= box[2] && h.z <= box[5]) {
      Mission_FireObjectTrigger(o, kTriggerRescued);
      o->typeFlags &= ~(1u << 24);
      // The count sits in 8 bits from bit 9, so 0x0A00 holds 5 and becomes 0x0C00. The mask makes
      // 255 go round to 0 instead of spilling into the bits above, and the other bits are kept.
      const uint32_t count = ((gPlayerStats.missionCounter >> 9) + 1) & 0xFFu;
      gPlayerStats.missionCounter = (gPlayerStats.missionCounter & ~(0xFFu << 9)) | (count << 9);
      return;
    }
  }
  RESCUE* r = rescueOf(o, false);
  // A timer at zero means no time limit, which also keeps the failure from being reported twice.
  if (!r || !(r->timer > 0)) return;
  r->timer -= gFrameTime;
  if (r->timer <= 0) {
    Mission_FireObjectTrigger(o, kTriggerRescueFailed);
    o->typeFlags &= ~(1u << 24);
    r->timer = 0;
  }
}

// A second start for the same object reuses its slot and sets the time anew. A null object ends in
// the same message as a full table. Zero seconds leaves the object waiting for rescue without a
// limit.
void taskStartRescue(LEVEL_OBJECT* o, float seconds) {
  RESCUE* r = rescueOf(o, true);
  if (!r) {
    plat_debug_printf("Too many rescues\n");
    return;
  }
  r->timer = seconds;
  o->typeFlags |= 1u << 24;
}

float taskRescueTimeLeft(const LEVEL_OBJECT* o) {
  RESCUE* r = rescueOf(o, false);
  return r ? r->timer : 0.0f;
}

// ---------------------------------------------------------------- record tests

namespace {
// The test is by address range, so a pointer into the middle of a record passes too. A table at
// offset 1000 with 4 records of 48 bytes takes offsets 1000 to 1191. The sums are made in 64 bits
// so that a large count can't wrap.
uint32_t inTable(const void* p, MISSION_TABLE_ID table) {
  const int64_t at = missionOffsetOf(gMissionRoot, p);
  if (at < 0) return 0;
  const MISSION_TABLE& t = gMissionRoot->tables[table];
  return uint64_t(at) >= t.offset && uint64_t(at) < uint64_t(t.offset) + uint64_t(t.count) * kMissionTables[table].stride
             ? 1u
             : 0u;
}
}  // namespace

uint32_t taskIsCharacterRecord(const void* p) { return inTable(p, MT_CHARACTER); }
uint32_t taskIsSmallRecord(const void* p) { return inTable(p, MT_RECORD12); }
uint32_t taskIsWaypointRecord(const void* p) { return inTable(p, MT_PLACED); }
uint32_t taskIsRouteRecord(const void* p) { return inTable(p, MT_ROUTE); }

// ---------------------------------------------------------------- the special object

namespace {
constexpr uint32_t kSpecialModelMark = 0x10000;
uint16_t gSpecialSerial = 0;
uint8_t gSpecialShow[2] = {};  // shown (scene-object flag 0x400 set), hidden (cleared)

// Each frame the object stands at the current camera's position, unturned.
void specialObjectUpdate(LEVEL_OBJECT* o) {
  SCENE_OBJECT* so = o->sceneObject;
  if (!so) return;
  if (gCurrentCamera) {
    const xmathVector* at = cameraGetPosition(gCurrentCamera);
    xmathMatrix& m = thisFrame(o);
    xmathIdentityMatrix(&m);
    if (at) m.m[12] = at->x, m.m[13] = at->y, m.m[14] = at->z;
    so->frameStamp = gFrameCount;
    so->flags |= OBJECT_POSITION_SET;
  }
  if (gSpecialShow[0]) so->flags |= OBJECT_FORCED_VISIBLE;
  else if (gSpecialShow[1]) so->flags &= ~OBJECT_FORCED_VISIBLE;
}
}  // namespace

void taskSetSpecialObject(const char* modelName, int32_t roomId, int32_t mode) {
  // One special object exists at a time. While it lives, a call changes only whether it shows, and
  // the model name and room are ignored; once it is gone, the next call makes a new one.
  if (gone(gTaskSpecialObject, gSpecialSerial)) gTaskSpecialObject = nullptr;
  if (!gTaskSpecialObject) {
    // A model the data set lacks is logged and nothing is made: the mission is running already.
    MODEL* model = modelName ? Mission_GetModel(modelName, 2, 0) : nullptr;
    if (!model) {
      plat_debug_printf("Can't find model: %s\n", modelName ? modelName : "");
      return;
    }
    model->flags |= kSpecialModelMark;
    xmathMatrix identity;
    xmathIdentityMatrix(&identity);
    LEVEL_OBJECT* o = levelObjectCreate(gMissionScene, model, &identity, 0, roomId, 0x402);
    if (!o) {
      plat_debug_printf("special object not created: %s\n", modelName);
      return;
    }
    o->typeFlags |= 0x2;
    levelObjectSetUpdateFunction(o, specialObjectUpdate);
    o->sceneObject->flags = (o->sceneObject->flags | OBJECT_COLOURED) & ~(OBJECT_SHADOW | OBJECT_RECEIVES_SHADOWS);
    o->flags |= 1u << 17;
    gTaskSpecialObject = o;
    gSpecialSerial = o->serial;
  }
  // Mode 2 shows the object and mode 1 hides it; any other value leaves its visibility as it is.
  // specialObjectUpdate applies this when it next runs.
  gSpecialShow[0] = mode == 2;
  gSpecialShow[1] = mode == 1;
}

// ---------------------------------------------------------------- the helmet

namespace {
// The two lists go in step: piece i is the model i worn on the mount i.
const char* const kHelmetModels[TASK_HELMET_PIECES] = {"mount_helm_left.mdl", "mount_helm_right.mdl",
                                                       "mount_helm_back.mdl"};
const char* const kHelmetMounts[TASK_HELMET_PIECES] = {"HELM_LEFT", "HELM_RIGHT", "HELM_BACK"};
constexpr uint32_t kCopiedHeroFlags = 0x200020;
constexpr float kHelmetGravity = 9.8f;
constexpr float kHelmetRestSpeed = 0.4f;  // a bounce slower than this ends the fall
constexpr int32_t kHelmetMostBounces = 8;
constexpr float kTwoPi = 6.2831853f;
TASK_HELMET_PIECE gHelmet[TASK_HELMET_PIECES];

void forgetHelmet() {
  for (TASK_HELMET_PIECE& p : gHelmet) p = TASK_HELMET_PIECE{};
}

// Takes a thousandth share of the way from a to b: a remainder of 500 between 0.3 and 0.55 gives
// 0.425.
float between(float a, float b) { return a + (b - a) * float(effectsRandom() % 1000) * 0.001f; }

bool hasMount(const MODEL* m, const char* name) {
  const uint32_t n = m ? modelMountCount(m) : 0;
  for (uint32_t i = 0; i < n; ++i) {
    const MODEL_MOUNT mp = modelMount(m, i);
    if (mp.name && std::strcmp(mp.name, name) == 0) return true;
  }
  return false;
}

// Shows or hides every bone of a scene object's model, or one bone of id boneId.
void showBones(SCENE_OBJECT* so, bool shown, int32_t onlyIndex = -1) {
  // A negative index means every bone, and one past the last changes nothing.
  if (!so || !so->model || !so->boneWords) return;
  const uint32_t n = so->model->boneCount();
  for (uint32_t b = 0; b < n; ++b) {
    if (onlyIndex >= 0 && b != uint32_t(onlyIndex)) continue;
    if (shown) so->boneWords[b] |= BONE_VISIBLE;
    else so->boneWords[b] &= ~BONE_VISIBLE;
  }
}

TASK_HELMET_PIECE* pieceOf(const SCENE_OBJECT* so) {
  for (TASK_HELMET_PIECE& p : gHelmet)
    if (p.object && p.object == so) return &p;
  return nullptr;
}

// The piece's rotation turned by the spin over dt, kept orthonormal through the axis rotations.
void spinRotation(xmathMatrix& m, const xmathVector& spin, float dt) {
  // Turns the axes about the world's x, y and z one after the other by mixing two columns at a
  // time. The translation row is left out, so the piece spins in place.
  const float angles[3] = {spin.x * dt, spin.y * dt, spin.z * dt};
  for (int axisIndex = 0; axisIndex < 3; ++axisIndex) {
    const float c = std::cos(angles[axisIndex]), s = std::sin(angles[axisIndex]);
    const int i = (axisIndex + 1) % 3, j = (axisIndex + 2) % 3;
    for (int row = 0; row < 3; ++row) {
      const float a = m.m[4 * row + i], b = m.m[4 * row + j];
      m.m[4 * row + i] = c * a - s * b;
      m.m[4 * row + j] = s * a + c * b;
    }
  }
}

// A fallen piece's step: gravity, the move and the spin; on the floor it bounces with a random
// share of its speed kept and its spin slowed, until a bounce is too slow to leave the floor.
void helmetFall(TASK_HELMET_PIECE& p, SCENE_OBJECT* so) {
  const float dt = gFrameTime;
  const xmathMatrix& was = so->placement[gMatrixBuffer & 1];
  xmathMatrix m = was;
  if (dt > 0.0f) {
    p.velocity.y -= kHelmetGravity * dt;
    m.m[12] += p.velocity.x * dt;
    m.m[13] += p.velocity.y * dt;
    m.m[14] += p.velocity.z * dt;
    spinRotation(m, p.spin, dt);
    // The piece is put back on the floor before it bounces; left below, it would count as landing
    // again on the next frame.
    if (m.m[13] <= p.ground) {
      m.m[13] = p.ground;
      const float kept = between(0.3f, 0.55f);
      p.velocity.y = -p.velocity.y * kept;
      p.velocity.x *= kept;
      p.velocity.z *= kept;
      const float slowed = between(0.3f, 0.7f);
      p.spin = {p.spin.x * slowed, p.spin.y * slowed, p.spin.z * slowed};
      // A fall at 5 with 0.4 kept rises at 2 and goes on, while a fall at 1 with 0.3 kept rises at
      // 0.3, under the rest speed, and ends. The cap on bounces ends the fall in any case.
      if (p.velocity.y < kHelmetRestSpeed || ++p.bounces >= kHelmetMostBounces) {
        p.velocity = {0, 0, 0};
        p.spin = {0, 0, 0};
        p.resting = 1;
      }
    }
  }
  // Both placements are written, so the result is the same whichever buffer is read next.
  so->placement[0] = so->placement[1] = m;
  so->frameStamp = gFrameCount;
  so->flags |= OBJECT_POSITION_SET;
  so->poseDirty[0] = so->poseDirty[1] = 1;
}

// Called for each event of a piece's scene object. An object without a slot, such as one dropped
// by forgetHelmet, is left alone. On destruction the slot is cleared, so it never keeps a pointer
// to a dead object.
int32_t helmetHandler(SCENE_OBJECT* so, uint32_t event, uintptr_t) {
  TASK_HELMET_PIECE* p = pieceOf(so);
  if (!p) return 1;
  if (event == OBJECT_EVENT_DESTROY) {
    *p = TASK_HELMET_PIECE{};
    return 1;
  }
  if (event != OBJECT_EVENT_FRAME) return 1;
  if (p->worn) {
    // The wearer going (his record destroyed, his scene object dying): the piece leaves him
    // before his object is freed and stays where it was.
    SCENE_OBJECT* wearer = so->wearer;
    // The test for a gone hero must come before his room is read below, as it also covers a
    // missing scene object. The piece is marked as resting, so it hangs where it was instead of
    // falling.
    if (!wearer || (wearer->flags & (OBJECT_DYING | OBJECT_DEAD)) || gone(p->hero, p->heroSerial)) {
      if (wearer) objectUnwear(so);
      p->worn = 0;
      p->resting = 1;
      return 1;
    }
    // Worn: the hero's room, and out of sight while the view is close on his head.
    so->room = p->hero->sceneObject->room;
    showBones(so, !(p->hero == gPlayerLevelObject && gHarekSpecialView));
    return 1;
  }
  if (!p->resting) helmetFall(*p, so);
  return 1;
}
}  // namespace

const TASK_HELMET_PIECE& taskHelmetPiece(int32_t piece) {
  // An index outside the table gets this empty piece, so callers always have something to read.
  static const TASK_HELMET_PIECE none;
  return piece >= 0 && piece < TASK_HELMET_PIECES ? gHelmet[piece] : none;
}

void taskAttachHelmet(LEVEL_OBJECT* hero) {
  if (!hero || gone(hero, hero->serial) || !hero->sceneObject->model) return;
  if ((gMission >> 18) & 0xFFu) return;  // a costume wears none
  SCENE_OBJECT* heroSo = hero->sceneObject;
  // The hero's part under the helmet is hidden first, even if a piece then can't be made.
  const int32_t head = modelFindBoneIndex(heroSo->model, TASK_HELMET_HIDDEN_PART);
  if (head >= 0) showBones(heroSo, false, head);
  SCENE* scene = heroSo->scene ? heroSo->scene : gMissionScene;
  for (int32_t i = 0; i < TASK_HELMET_PIECES; ++i) {
    TASK_HELMET_PIECE& p = gHelmet[i];
    // A repeated call makes only the pieces that are missing.
    if (p.object && p.worn && p.hero == hero && !gone(hero, p.heroSerial)) continue;  // worn already
    // The mission is running: a model or a mount the data lack costs the piece, not the game.
    MODEL* model = Mission_GetModel(kHelmetModels[i], 2, 0);
    if (!model) {
      plat_debug_printf("Can't find model: %s\n", kHelmetModels[i]);
      continue;
    }
    if (!hasMount(heroSo->model, kHelmetMounts[i]) || !scene) {
      plat_debug_printf("helmet piece not created: %s\n", kHelmetMounts[i]);
      continue;
    }
    SCENE_OBJECT* so = objectCreate(scene, model, helmetHandler);
    if (!so) {
      plat_debug_printf("helmet piece not created: %s\n", kHelmetModels[i]);
      continue;
    }
    p = TASK_HELMET_PIECE{};
    // The slot is filled before the piece is put on, because helmetHandler finds it by its scene
    // object.
    p.object = so;
    p.hero = hero;
    p.heroSerial = hero->serial;
    p.worn = 1;
    so->flags |= OBJECT_FORCED_VISIBLE | (heroSo->flags & kCopiedHeroFlags);
    objectWearOnMountPoint(heroSo, kHelmetMounts[i], so);
  }
}

void taskKnockHelmetOff(LEVEL_OBJECT* hero) {
  if (!hero) return;
  for (TASK_HELMET_PIECE& p : gHelmet) {
    if (!p.object || !p.worn || p.hero != hero) continue;
    SCENE_OBJECT* so = p.object;
    // Its world placements of the last two frames, kept when it leaves the head.
    objectUnwear(so);
    p.worn = 0;
    // The close view may have hidden the bones while the piece was worn, and helmetHandler no
    // longer sets them once it is off.
    showBones(so, true);
    const xmathVector now = useful_translation(so->placement[gPrevMatrixBuffer & 1]);
    const xmathVector before = useful_translation(so->placement[gMatrixBuffer & 1]);
    // The speed comes from the head's last movement: 0.05 in one frame gives 0.5 per second. Both
    // placements must be read before the older one is overwritten below.
    p.velocity = {10.0f * (now.x - before.x), 10.0f * (now.y - before.y), 10.0f * (now.z - before.z)};
    p.spin = {between(-kTwoPi, kTwoPi), between(-kTwoPi, kTwoPi), between(-kTwoPi, kTwoPi)};
    // helmetFall starts from this buffer, so it gets the newest placement; otherwise the piece
    // would jump back a frame.
    so->placement[gMatrixBuffer & 1] = so->placement[gPrevMatrixBuffer & 1];
    // The floor below it: the hero's triangle, or one searched 10 above and below.
    const NAVI_TRIANGLE* floor = hero->floor;
    if (!floor) floor = naviFindTriangleAtPoint(roomGet(so->room), &now, now.y - 10.0f, now.y + 10.0f, 0);
    p.ground = floor ? naviGetTriangleHeight(floor, now.x, now.z)
                     : useful_translation(hero->sceneObject->placement[gPrevMatrixBuffer & 1]).y;
    // A floor above the piece (or none to be read) leaves it where it is.
    if (!std::isfinite(p.ground) || p.ground > now.y) p.ground = now.y;
    p.bounces = 0;
    p.resting = 0;
  }
}
