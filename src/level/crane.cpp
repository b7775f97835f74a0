// Cranes.
#include "level/crane.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ai/ai.h"
#include "bosses/setpieces.h"
#include "collision/collision.h"
#include "collision/los.h"
#include "collision/navi.h"
#include "collision/room.h"
#include "core/gamestate.h"
#include "core/platform/vyx/plat.h"
#include "core/useful.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "level/missiondata.h"
#include "render/model.h"
#include "render/object.h"
#include "render/xbprim.h"
#include "sound/sndemit.h"
#include "sound/sndscript.h"

// Drives cranes through a state machine that advances once per object update. craneCreateOne
// builds the body, runner and magnet from a mission record, craneCommand leaves one order in the
// CRANE, and craneUpdate takes that order up when the crane is idle. setAction prepares a stage
// (goals, load, landing floor) and runAction carries it out, from travel through lowering and
// raising to a short stop that clears busy. craneUpdate then places the load, runner and magnet
// from runnerWorld and magnetDrop, so both must be current by then. The sound handle is shared by
// all cranes.
extern SNDSCRIPT_INSTRUCTION* gLiftLoopSFX;
extern SNDSCRIPT_INSTRUCTION* gLiftStopSFX;

namespace {
const CRANE_TYPE kCraneTypes[] = {{"CRANE_M3L2", 1}};
uint32_t gCraneSound = 0;  // one crane moves at a time

constexpr float kMagnetSpeed = 0.6f;
constexpr int32_t kTriggerTaskCompleted = 14;

MISSION_ROOT* root() { return gMissionRoot; }
// New poses are written to the slot picked by gPrevMatrixBuffer, while lastFrame reads the one
// picked by gMatrixBuffer. The two names are easy to swap by mistake.
xmathMatrix& thisFrame(SCENE_OBJECT* so) { return so->placement[gPrevMatrixBuffer & 1]; }
xmathMatrix& lastFrame(SCENE_OBJECT* so) { return so->placement[gMatrixBuffer & 1]; }

void craneDestroyed(LEVEL_OBJECT* o);

MODEL* findModel(const std::string& file, uint32_t bin) {
  MODEL* m = modelFindInBin(file.c_str(), 0, bin, false);
  return m ? m : modelFind(file.c_str(), 0, false, 0);
}

// The runner's and the magnet's handler: drawn where their room is seen.
int32_t partHandler(SCENE_OBJECT* o, uint32_t event, uintptr_t) {
  if (event == OBJECT_EVENT_DESTROY) return 0;
  if (event == OBJECT_EVENT_FRAME) {
    // The room is the one given at creation and does not follow the part as it moves. Without a
    // room object the old visibility is kept.
    if (ROOM* r = roomGet(o->room); r && r->sceneObject) o->seenByCameras = r->sceneObject->seenByCameras;
    return 1;
  }
  return 1;
}

SCENE_OBJECT* makePart(SCENE* scene, const std::string& file, uint32_t bin, const xmathMatrix& at, float drop,
                       int32_t room) {
  // A missing model yields null rather than failing the crane: place and craneDestroyed both
  // accept an absent runner or magnet.
  MODEL* m = findModel(file, bin);
  if (!m) {
    plat_debug_printf("Cant find: %s\n", file.c_str());
    return nullptr;
  }
  SCENE_OBJECT* so = objectCreate(scene, m, partHandler);
  if (!so) return nullptr;
  so->room = int16_t(room);
  xmathMatrix p = at;
  // This offset only lasts until the first craneUpdate, which places the part from runnerWorld and
  // magnetDrop instead.
  p.m[13] -= drop;
  so->placement[0] = so->placement[1] = p;
  return so;
}

void place(SCENE_OBJECT* so, const xmathVector& p) {
  if (!so) return;
  xmathMatrix& m = thisFrame(so);
  // Only the translation is replaced, so a carried load keeps its own rotation.
  m.m[12] = p.x, m.m[13] = p.y, m.m[14] = p.z;
  so->flags |= OBJECT_MOVED;
}

xmathVector position(const xmathMatrix& m) { return {m.m[12], m.m[13], m.m[14]}; }
xmathVector axis(const xmathMatrix& m, int32_t row) {
  xmathVector v{m.m[4 * row], m.m[4 * row + 1], m.m[4 * row + 2]};
  const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // A zero-length row is returned as it is, which avoids a division by zero.
  return l > 0 ? xmathVector{v.x / l, v.y / l, v.z / l} : v;
}
float dotv(const xmathVector& a, const xmathVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// A point in a matrix's frame and back.
xmathVector toLocal(const xmathMatrix& m, const xmathVector& w) {
  const xmathVector d{w.x - m.m[12], w.y - m.m[13], w.z - m.m[14]};
  // The axes are normalised, so local coordinates are in world units even if the matrix is scaled.
  // toWorld uses the same unit axes and undoes this as long as they are at right angles.
  return {dotv(d, axis(m, 0)), dotv(d, axis(m, 1)), dotv(d, axis(m, 2))};
}
xmathVector toWorld(const xmathMatrix& m, const xmathVector& l) {
  const xmathVector x = axis(m, 0), y = axis(m, 1), z = axis(m, 2);
  return {m.m[12] + x.x * l.x + y.x * l.y + z.x * l.z, m.m[13] + x.y * l.x + y.y * l.y + z.y * l.z,
          m.m[14] + x.z * l.x + y.z * l.y + z.z * l.z};
}

bool loadBox(LEVEL_OBJECT* load, float box[6]) {
  // Element 1 of the box is used as the underside of the load and element 4 as its top. False also
  // covers a load that has lost its scene object.
  return load && load->sceneObject && losGetObjectBox(load->sceneObject, 0.0f, box, 1);
}

void setAction(CRANE* c, const xmathMatrix& m, uint16_t action, uint16_t next) {
  switch (action) {
    case CRANE_ACT_TRAVEL: {
      const xmathVector p = position(m), x = axis(m, 0);
      const xmathVector d{c->target.x - p.x, c->target.y - p.y, c->target.z - p.z};
      // The body can only move along its own x axis, so the target is projected onto it. With the
      // crane at (10, 5, 0), x axis (1, 0, 0) and target (14, 0, 3), k is 4 and the body goal is
      // (14, 5, 0); the runner covers the remaining 3 along local z.
      const float k = dotv(d, x);
      c->bodyGoal = {p.x + x.x * k, p.y + x.y * k, p.z + x.z * k};
      c->bodyArrived = 0;
      const xmathVector local = toLocal(m, c->target);
      c->runnerGoal = {c->runnerLocal.x, c->runnerLocal.y, local.z};
      c->runnerArrived = 0;
      break;
    }
    case CRANE_ACT_LOWER_PICK: {
      // The search runs 100 units straight down from the runner, so travel must have finished
      // before this action is set.
      const xmathVector below{c->runnerWorld.x, c->runnerWorld.y - 100.0f, c->runnerWorld.z};
      const LOS_OBJECT_HIT* h =
          losFindNearestObjectHit(c->body, nullptr, levelObjectRoom(c->body), &c->runnerWorld, &below, 4, 0.0f);
      if (!h->hit || !h->object) {
        // Nothing to lift: the crane stops where it is.
        plat_debug_printf("Crane cant find target\n");
        action = CRANE_ACT_STOP;
        next = CRANE_ACT_NONE;
        c->stopFrames = 2;
        break;
      }
      c->load = h->object;
      break;
    }
    case CRANE_ACT_LOWER_PUT:
    case CRANE_ACT_DROP:
      if (c->load && c->load->sceneObject) {
        const xmathVector p = position(thisFrame(c->load->sceneObject));
        // The landing triangle is looked up once, from 100 below the load's origin to 0.5 above
        // it, and runAction then measures against it on each lowering step.
        c->load->floor = naviFindTriangleAtPoint(roomGet(levelObjectRoom(c->load)), &p, p.y - 100.0f, p.y + 0.5f, 0);
      }
      break;
    case CRANE_ACT_STOP: c->stopFrames = 2; break;
    default: break;
  }
  c->action = action;
  c->nextAction = next;
}

void letGo(CRANE* c, const xmathMatrix& m) {
  // The load is cleared before the raise starts, so the trigger at the end of a raise fires after
  // a pick-up but not after a put-down or a drop.
  c->load = nullptr;
  c->loadAttached = 0;
  setAction(c, m, CRANE_ACT_RAISE, CRANE_ACT_NONE);
}

void runAction(CRANE* c, LEVEL_OBJECT* o) {
  SCENE_OBJECT* so = o->sceneObject;
  xmathMatrix& m = thisFrame(so);
  // This frame's placement carries on from the last frame's.
  m = lastFrame(so);
  const float craneHeight = m.m[13];
  // The magnet moves by this much per update: a gFrameTime of 0.05 gives a step of 0.03.
  const float step = gFrameTime * kMagnetSpeed;
  switch (c->action) {
    case CRANE_ACT_TRAVEL: {
      if (!c->bodyArrived) {
        const xmathVector from = position(m);
        xmathVector to;
        const bool within = aiStepPointTowards(&from, &c->bodyGoal, gFrameTime * c->bodySpeed, &to);
        const bool moved = to.x != from.x || to.y != from.y || to.z != from.z;
        m.m[12] = to.x, m.m[13] = to.y, m.m[14] = to.z;
        // Arrival needs the goal to be in reach and the point to have stayed put, so an update
        // that still moves the body does not count. The runner uses the same test.
        c->bodyArrived = within && !moved;
      }
      if (!c->runnerArrived) {
        xmathVector to;
        const xmathVector from = c->runnerLocal;
        const bool within = aiStepPointTowards(&from, &c->runnerGoal, gFrameTime * c->runnerSpeed, &to);
        const bool moved = to.x != from.x || to.y != from.y || to.z != from.z;
        c->runnerLocal = to;
        c->runnerArrived = within && !moved;
      }
      // Recomputed after the body has moved, so the runner rides along with the gantry even when
      // its own local position is unchanged.
      c->runnerWorld = toWorld(m, c->runnerLocal);
      if (c->bodyArrived && c->runnerArrived)
        setAction(c, m, c->nextAction ? c->nextAction : uint16_t(CRANE_ACT_STOP), CRANE_ACT_NONE);
      break;
    }
    case CRANE_ACT_LOWER_PICK: {
      c->magnetDrop -= step;
      float box[6];
      // The load can vanish while the magnet is on its way down; the crane then raises empty.
      if (!loadBox(c->load, box)) {
        c->load = nullptr;
        setAction(c, m, CRANE_ACT_RAISE, CRANE_ACT_NONE);
      } else if (craneHeight + c->magnetDrop < box[4] + 0.125f) {
        c->loadAttached = 1;
        // Keeps the load's origin relative to the magnet, so it does not jump when attached. With
        // the crane at 10 and the drop at -6.9 the magnet is at 3.1; a box top of 3.0 is within
        // 0.125, and an origin at 2.0 gives -1.1.
        c->loadHeight = thisFrame(c->load->sceneObject).m[13] - (craneHeight + c->magnetDrop);
        setAction(c, m, CRANE_ACT_RAISE, CRANE_ACT_NONE);
      }
      break;
    }
    case CRANE_ACT_RAISE: {
      const float gap = c->magnetRest - c->magnetDrop;
      // Snapping within one step stops the magnet from swinging back and forth around its rest
      // height.
      if (std::fabs(gap) <= step) {
        c->magnetDrop = c->magnetRest;
        setAction(c, m, CRANE_ACT_STOP, CRANE_ACT_NONE);
        if (c->load) Mission_FireObjectTrigger(c->load, kTriggerTaskCompleted);
      } else {
        c->magnetDrop += gap > 0 ? step : -step;
      }
      break;
    }
    case CRANE_ACT_LOWER_PUT: {
      float box[6];
      if (!loadBox(c->load, box)) {
        letGo(c, m);
        break;
      }
      const float floor = c->load->floor ? naviGetTriangleHeight(c->load->floor, c->runnerWorld.x, c->runnerWorld.z)
                                         : box[1] - 100.0f;
      const float gap = box[1] - floor;
      if (gap < step) {
        // The last step is cut to the remaining gap: with a step of 0.03 and a gap of 0.01 the
        // magnet goes down 0.01. A negative gap, with the load already below the floor, moves it
        // by nothing. letGo then detaches the load, so craneUpdate will not place it in this
        // update.
        c->magnetDrop -= std::max(0.0f, gap);
        // The load is set down on the floor: placed once more where the magnet leaves it.
        xmathMatrix& lm = thisFrame(c->load->sceneObject);
        lm.m[13] = craneHeight + c->magnetDrop + c->loadHeight;
        letGo(c, m);
      } else {
        c->magnetDrop -= step;
      }
      break;
    }
    case CRANE_ACT_DROP:
      if (c->load) miscAiMakeObjectFall(c->load);
      letGo(c, m);
      break;
    case CRANE_ACT_STOP:
      m = lastFrame(so);
      if (c->stopFrames > 0) --c->stopFrames;
      // With stopFrames at 2 the first stop update leaves 1 and the second reaches 0. Until busy
      // clears here, a waiting order is not started.
      if (c->stopFrames == 0) {
        c->busy = 0;
        c->action = CRANE_ACT_NONE;
        if (gCraneSound) sndemit_remove_script(0, gCraneSound);
        gCraneSound = 0;
        if (gLiftStopSFX) sndemit_play_global_soundscript(nullptr, gLiftStopSFX, 1.0f, __FILE__, __LINE__);
      }
      break;
    default: break;
  }
}

void craneUpdate(LEVEL_OBJECT* o) {
  CRANE* c = craneOf(o);
  if (!c || !o->sceneObject) return;
  SCENE_OBJECT* so = o->sceneObject;
  if (!c->busy && c->pending) {
    // Indexed by the order: pick up, put down, go, drop. The entry for go is NONE, which the
    // travel stage turns into a stop on arrival.
    static const uint16_t kNext[4] = {CRANE_ACT_LOWER_PICK, CRANE_ACT_LOWER_PUT, CRANE_ACT_NONE, CRANE_ACT_DROP};
    setAction(c, thisFrame(so), CRANE_ACT_TRAVEL, kNext[c->order & 3]);
    if (!c->busy && gLiftLoopSFX) gCraneSound = sndemit_play_global_soundscript(nullptr, gLiftLoopSFX, 1.0f, __FILE__, __LINE__);
    c->busy = 1;
    c->pending = 0;
  }
  if (c->busy) {
    runAction(c, o);
    so->flags |= OBJECT_MOVED;
  }
  const xmathMatrix& m = thisFrame(so);
  const float craneHeight = m.m[13];
  // A load that was found but not yet reached is left where it lies; it follows the magnet only
  // once attached.
  if (c->load && c->loadAttached && c->load->sceneObject)
    place(c->load->sceneObject, {c->runnerWorld.x, craneHeight + c->magnetDrop + c->loadHeight, c->runnerWorld.z});
  place(c->runnerObject, c->runnerWorld);
  const xmathVector magnet{c->runnerWorld.x, craneHeight + c->magnetDrop, c->runnerWorld.z};
  place(c->magnetModel, magnet);
  add_prim_3d_line(&c->runnerWorld, &magnet, 0x22B3Fu);
}

void craneDestroyed(LEVEL_OBJECT* o) {
  CRANE* c = craneOf(o);
  if (!c) return;
  if (c->runnerObject) objectDestroy(c->runnerObject);
  if (c->magnetModel) objectDestroy(c->magnetModel);
  c->runnerObject = c->magnetModel = nullptr;
  // The record is cleared only if it still names this crane. The lookup goes through craneOf, so
  // kindData and onDestroy must still be set when this callback runs.
  if (craneRecordObject(c->record) == o) missionSetRecordObject(root(), c->record, nullptr);
}
}  // namespace

CRANE* craneOf(const LEVEL_OBJECT* o) {
  // Other kinds of level object use kindData too, so the destroy callback is what marks an object
  // as a crane before the cast.
  if (!o || !o->kindData || o->onDestroy != craneDestroyed) return nullptr;
  CRANE* c = static_cast<CRANE*>(o->kindData);
  return c->body == o ? c : nullptr;
}

LEVEL_OBJECT* craneRecordObject(uint32_t record) {
  LEVEL_OBJECT* o = missionRecordObject(root(), record);
  return craneOf(o) ? o : nullptr;
}

LEVEL_OBJECT* craneCreateOne(SCENE* scene, uint32_t rec, ROOM* room) {
  MISSION_ROOT* r = root();
  if (!r || !room || !scene || !missionFits(r, rec, CRANE_RECORD_SIZE)) return nullptr;
  const char* name = missionText(r, rec + CRANE_RECORD_MODEL);
  std::string stem = name ? name : "";
  // The extension is cut off because the stem also names the parts: CRANE_M3L2.mdl leads to
  // CRANE_M3L2_runner.mdl and CRANE_M3L2_magnet.mdl.
  if (const size_t dot = stem.rfind('.'); dot != std::string::npos) stem.resize(dot);
  const CRANE_TYPE* type = nullptr;
  for (const CRANE_TYPE& t : kCraneTypes)
    if (modelCompareNames(stem.c_str(), t.name) == 0) type = &t;
  if (!type) {
    plat_debug_printf("Cant setup Crane\n");
    return nullptr;
  }
  const uint32_t bin = room->sceneObject && room->sceneObject->model ? room->sceneObject->model->bin : 0;
  MODEL* model = findModel(stem + ".mdl", bin);
  if (!model) {
    plat_debug_printf("Cant find: %s.mdl within bin %d\n", stem.c_str(), int(bin));
    return nullptr;
  }
  xmathMatrix m;
  for (uint32_t k = 0; k < 16; ++k) m.m[k] = missionF32(r, rec + 4 * k);
  LEVEL_OBJECT* o = levelObjectCreate(scene, model, &m, 0, room->id, 0x458);
  if (!o) return nullptr;
  o->floor = nullptr;
  CRANE* c = static_cast<CRANE*>(std::calloc(1, sizeof(CRANE)));
  std::free(o->kindData);
  o->kindData = c;
  *c = CRANE{};
  c->craneType = type;
  c->body = o;
  c->record = rec;
  c->bodySpeed = 1.2f;
  c->runnerSpeed = 1.1f;
  o->onDestroy = craneDestroyed;
  // craneCommand finds the crane through this entry, so a crane without it cannot be given orders.
  missionSetRecordObject(r, rec, o);
  c->runnerObject = makePart(scene, stem + "_runner.mdl", bin, m, 1.094f, room->id);
  c->magnetModel = makePart(scene, stem + "_magnet.mdl", bin, m, 1.25f, room->id);
  // Both slots get the same pose, so the first busy update has a valid earlier placement to copy.
  o->sceneObject->placement[0] = o->sceneObject->placement[1] = m;
  c->magnetRest = c->magnetDrop = -1.25f;
  c->runnerLocal = {0, -1.25f, 0};
  c->runnerWorld = toWorld(m, c->runnerLocal);
  levelObjectSetUpdateFunction(o, craneUpdate);
  return o;
}

void craneCreate(ROOM* room, const void* records, int32_t count) {
  missionForEachRecord(root(), records, count, CRANE_RECORD_SIZE,
                       [room](uint32_t rec) { craneCreateOne(gMissionScene, rec, room); });
}

// Ends a pick-up at once and keeps the load: it is attached if it was not yet, the magnet jumps to
// its rest height and the crane goes into its stop. Without a load nothing happens.
void craneRelease(CRANE* c, int32_t fireTrigger) {
  if (!c || !c->load || !c->body || !c->body->sceneObject) return;
  const xmathMatrix& m = thisFrame(c->body->sceneObject);
  if (!c->loadAttached) {
    c->loadAttached = 1;
    // Must be measured before magnetDrop is reset. With the crane at 10, the drop at -4 and the
    // load at 2, the offset is -4; at a rest of -1.25 the load then appears at 4.75.
    if (c->load->sceneObject) c->loadHeight = thisFrame(c->load->sceneObject).m[13] - (m.m[13] + c->magnetDrop);
  }
  c->magnetDrop = c->magnetRest;
  c->busy = 1;
  setAction(c, m, CRANE_ACT_STOP, CRANE_ACT_NONE);
  if (fireTrigger) Mission_FireObjectTrigger(c->load, kTriggerTaskCompleted);
}

void craneCommand(uint32_t record, const xmathVector* target, int32_t order, float speed, float runnerSpeed) {
  LEVEL_OBJECT* o = craneRecordObject(record);
  CRANE* c = craneOf(o);
  if (!c) {
    plat_debug_printf("crane not created\n");
    return;
  }
  // This case is taken before the target is checked, so it works with a null target.
  if (order == CRANE_PICK_UP && runnerSpeed == 0.0f) {
    craneRelease(c, 1);
    return;
  }
  if (order < 0 || order > 3 || !target) {
    plat_debug_printf("Bad crane order %d\n", int(order));
    return;
  }
  c->order = uint16_t(order);
  // There is room for one waiting order: a later command replaces it. A crane on the move keeps
  // its current goals, but the new speeds apply to it from its next update.
  c->pending = 1;
  c->target = *target;
  c->bodySpeed = speed * 1.2f;
  c->runnerSpeed = runnerSpeed * 1.1f;
}
