// Security cameras: set-up when their level group is built, the sweep and the watch of each
// frame, the view cone against the hero's bones, and the cones drawn in the senses view.
#include "level/commandneeds.h"
#include "level/security.h"

#include <cmath>

#include "core/platform/vyx/plat.h"
#include <vector>

#include "ai/AIMOVE.h"
#include "ai/AISTRUCT.h"
#include "ai/SUPP.h"
#include "ai/Stateai.h"
#include "ai/ai.h"
#include "ai/harek.h"
#include "collision/room.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "core/useful.h"
#include "level/Executor.h"
#include "level/levelobj.h"
#include "level/loadpart.h"
#include "level/mission.h"
#include "level/missionalarm.h"
#include "level/missiondata.h"
#include "render/camera.h"
#include "render/model.h"
#include "render/object.h"
#include "sound/sndemit.h"
#include "level/securityneeds.h"
#include "level/securitystates.h"
#include "ai/soldier_tablewords.h"
#include "ai/statehooks.h"
#include "ai/unistate.h"
#include "ai/AIOBJECT.h"
#include "collision/roomneeds.h"
#include "sound/music.h"
#include "frontend/hud.h"

// While this is null, sighted() raises the alarm without a klaxon.
SNDSCRIPT_INSTRUCTION* gKlaxxon_02SFX = nullptr;

namespace {
constexpr float kTwoPi = 6.2831853f;

struct CameraTable {
  // The mission block the states were built for; states() compares it with gMissionRoot to notice
  // a change of mission.
  const MISSION_ROOT* root = nullptr;
  std::vector<SECURITY_CAMERA_STATE> states;
  // The rooms of the hero and of the object the render camera follows, as the last update saw
  // them. -1 stands for none, so the first real room after a reset counts as a change.
  int32_t heroRoom = -1;
  int32_t viewRoom = -1;
};
CameraTable& table() {
  static CameraTable t;
  return t;
}
// The table follows the loaded mission: a new block starts every camera afresh.
std::vector<SECURITY_CAMERA_STATE>& states() {
  // Both the block's address and the camera count are compared, and a mismatch in either discards
  // every state. The assign can move the vector's storage, so a reference or pointer into it holds
  // only while the same mission stays loaded. With no mission the table is emptied.
  CameraTable& t = table();
  const uint32_t n = gMissionRoot ? gMissionRoot->tables[MT_SECCAM].count : 0;
  if (t.root != gMissionRoot || t.states.size() != n) {
    t.root = gMissionRoot;
    t.states.assign(n, SECURITY_CAMERA_STATE{});
  }
  return t.states;
}

// A camera record takes 48 bytes, so record 2 begins 96 bytes into the table. As read below: +0
// mission object, +4 sweeps when not 0, +8 sweep speed in degrees per second, +12 seconds of rest
// at each end, +16 whole sweep and +20 whole view angle in degrees, +24 range, +28 the guards to
// send, +36 to +44 the point they investigate. The caller must have checked gMissionRoot.
uint32_t recordAt(uint32_t i) { return gMissionRoot->tables[MT_SECCAM].offset + 48 * i; }
float f32(uint32_t at) { return missionF32(gMissionRoot, at); }
void* missionObjectOf(uint32_t rec) { return missionAddress(gMissionRoot, missionPointer(gMissionRoot, rec)); }
// Null both when the mission object has no created slot and when the slot is still empty, so
// callers need one test for either case.
LEVEL_OBJECT* cameraObject(uint32_t rec) {
  LEVEL_OBJECT** slot = Mission_CreatedSlot(missionObjectOf(rec));
  return slot ? *slot : nullptr;
}
// The room comes from the mission object's data at +64, not from the live object. A record without
// a mission object gives -1, which setUpCamera takes as having no triangle to look for.
int32_t missionRoomOf(uint32_t rec) {
  const int64_t mo = missionPointer(gMissionRoot, rec);
  return mo < 0 ? -1 : missionI32(gMissionRoot, uint32_t(mo) + 64);
}

xmathVector translation(const xmathMatrix& m) { return {m.m[12], m.m[13], m.m[14]}; }

// A camera runs when it is near the view or listed in the security view, and the switched-off bit
// overrules both. Without an AI block the flags count as 0, so such an object does not work.
bool works(const LEVEL_OBJECT* o) {
  const uint32_t f = o->ai ? o->ai->charFlags : 0;
  return (f & (SECCAM_NEAR_VIEW | SECCAM_IN_VIEW_LIST)) && !(f & SECCAM_SWITCHED_OFF);
}

// Bone 1 of the camera's model (the head), this frame's; the placement without the bone.
const xmathMatrix* headMatrix(const LEVEL_OBJECT* o) {
  // The scene object is used unchecked here; both per-frame loops test it before they come this
  // far.
  const SCENE_OBJECT* so = o->sceneObject;
  const xmathMatrix* bones = so->boneMatrices[gMatrixBuffer & 1];
  if (bones && so->model && so->model->boneCount() > 1) return &bones[1];
  return &so->placement[gMatrixBuffer & 1];
}

// Starts one camera afresh from its record. The AI block has to be made first, since charFlags
// lives in it. Clearing charFlags leaves works() false, so the camera neither sweeps nor watches
// until a near-view or view-list bit is set again.
void setUpCamera(uint32_t index, LEVEL_OBJECT* o) {
  const uint32_t rec = recordAt(index);
  levelObjectCreateAIBlock(o);
  o->typeFlags |= 1u << 1;
  SECURITY_CAMERA_STATE& s = states()[index];
  o->ai->charFlags = 0;
  // Degrees become radians here: a speed of 45 gives 0.785 radians per second. The sign of this
  // value later holds the direction of the sweep.
  s.sweepSpeed = f32(rec + 8) * kTwoPi / 360.0f;
  s.sweepAngle = 0;
  // The record holds the whole arc and the state half of it, as the angle swings to both sides of
  // 0: 90 degrees become 0.785 radians each way.
  s.halfSweep = f32(rec + 16) * kTwoPi / 360.0f * 0.5f;
  s.pause = 0;
  // Kept as a fraction of a full turn, not in radians: a view angle of 60 degrees gives 60 / 360 /
  // 2 = 0.0833. updateCamera multiplies by two pi before its cone test, while the drawing takes
  // the fraction as it is.
  s.halfFov = f32(rec + 20) / 360.0f * 0.5f;
  s.cooldown = 0;
  const int32_t room = missionRoomOf(rec);
  const xmathVector point{f32(rec + 36), f32(rec + 40), f32(rec + 44)};
  // The navigation triangle under the point is looked up once at set-up and then reused by each
  // sighting.
  s.investigateTriangle = room == -1 ? nullptr : suppFindNaviTriangle(&point, room);
  // The per-frame loops pass over a camera until this is set, so cameras of level groups not yet
  // built stay idle.
  s.setUp = true;
  effectsSetGreenBlink(o, 1);
}

// What follows when a camera sees the hero: the script trigger, the klaxon, the alarm, then the
// guards sent to the record's point. The trigger result is cleared first so that no result of an
// earlier trigger is left standing when this one fires.
void sighted(uint32_t index, LEVEL_OBJECT* o) {
  const uint32_t rec = recordAt(index);
  SECURITY_CAMERA_STATE& s = states()[index];
  void* missionObject = missionObjectOf(rec);
  scriptClearTriggerResult(&gScriptExecutor);
  scriptFireTrigger(&gScriptExecutor, TRIGGER_SECURITY_CAMERA_SEEN_PLAYER, missionObject);
  // Tested ahead of the alarm call below, so the klaxon depends on the level before this sighting.
  // A sighting while an alarm is already running plays none.
  if (gAlarmLevel == 0 && gKlaxxon_02SFX)
    sndemit_play_object_soundscript(o, gKlaxxon_02SFX, 0.0f, __FILE__, __LINE__);
  const void* guards = missionAddress(gMissionRoot, missionPointer(gMissionRoot, rec + 28));
  int32_t rose = Mission_SetAlarmLevel(o, 3, guards, levelObjectRoom(o));
  // In this mission the sighting counts as a rise even when the alarm level did not change, so the
  // effect below can show each time.
  if ((gMission & 0xFFFFu) == 4) rose = 1;
  // Holds off further sightings by this camera: updateCamera returns before its view tests while
  // the count is not 0. Without it a hero standing in the cone would set all of this off every
  // frame.
  s.cooldown = SECCAM_COOLDOWN_FRAMES;
  const xmathVector point{f32(rec + 36), f32(rec + 40), f32(rec + 44)};
  Mission_SendGroupToInvestigate(guards, &point, missionRoomOf(rec), s.investigateTriangle);
  if (rose && gSensesState == 0) effectsShowCameraSighting(missionObject, &s, gFrameCount);
}

// Moves the camera first and looks for the hero second, so a blind or cooling camera, or one
// running during a director camera, still sweeps. The tests then go from flags to distance to the
// bones in the cone, leaving the costliest for last.
void updateCamera(uint32_t index, LEVEL_OBJECT* o) {
  const uint32_t rec = recordAt(index);
  SECURITY_CAMERA_STATE& s = states()[index];
  // A record with 0 here describes a fixed camera: it skips the sweep but still watches.
  if (missionI32(gMissionRoot, rec + 4) != 0) {
    // The pause serves as both switch and clock: 0 means sweeping, anything above 0 is the time
    // rested so far.
    if (s.pause <= 0) {
      s.sweepAngle += gFrameTime * s.sweepSpeed;
      if (std::fabs(s.sweepAngle) >= s.halfSweep) {
        // Clamping to the exact end keeps a long frame from carrying the angle past the arc. With
        // a half sweep of 0.785 and a speed of 0.5, an angle of 0.79 is set back to 0.785, the
        // speed becomes -0.5 and the rest begins.
        s.sweepAngle = s.sweepAngle < 0 ? -s.halfSweep : s.halfSweep;
        s.sweepSpeed = -s.sweepSpeed;
        s.pause = gFrameTime;
      }
      headLookAddDirection(o, gFrameTime * s.sweepSpeed, 0, 0, -1.0f);
    } else {
      s.pause += gFrameTime;
      // Back to 0 once the rest has lasted longer than the record's time; the next frame sweeps
      // the other way, as the speed was already reversed.
      if (s.pause > f32(rec + 12)) s.pause = 0;
    }
  }
  LEVEL_OBJECT* hero = gPlayerLevelObject;
  if (gDirectorCamActive || (o->ai->charFlags & SECCAM_BLIND) || s.cooldown != 0 || !hero || !hero->sceneObject)
    return;
  if (harekIsHiddenFrom(o, false, false)) return;
  const float range = f32(rec + 24);
  const xmathVector a = translation(o->sceneObject->placement[gMatrixBuffer & 1]);
  const xmathVector b = translation(hero->sceneObject->placement[gMatrixBuffer & 1]);
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  // A rough test between the two placements, squared to save the root. The 3 units of slack allow
  // for a head or a bone lying away from its object's origin: with a range of 10 the hero is ruled
  // out from 13 on, as 13 x 13 = 169.
  if (dx * dx + dy * dy + dz * dz >= (range + 3.0f) * (range + 3.0f)) return;
  // From the fraction of a turn to radians: 0.0833 gives 0.5236, or 30 degrees to each side. The
  // same half angle serves for yaw and pitch.
  const float half = s.halfFov * kTwoPi;
  if (!aiObjectIsHeroInViewCone(headMatrix(o), half, half, range)) return;
  if (s.cooldown != 0 || harekIsHiddenFrom(o, false, false)) return;
  sighted(index, o);
}
}  // namespace

// Needed when a mission block may be loaded again at the same address with the same camera count:
// states() could not tell it from the old one and would keep the old sweeps and cooldowns.
void securityCamerasForget() {
  table() = CameraTable{};
}

// The pointer leads into the shared vector, so it should be fetched anew after a mission change.
// An index outside the table, or any index with no mission loaded, gives null.
SECURITY_CAMERA_STATE* securityCameraState(int32_t index) {
  std::vector<SECURITY_CAMERA_STATE>& s = states();
  return index < 0 || size_t(index) >= s.size() ? nullptr : &s[size_t(index)];
}

// Finds the record, not the running state, of the camera placed by the same mission object as the
// reference. Null when the object came from no mission object or is no security camera.
void* aiObjectFindSecurityCamera(LEVEL_OBJECT* reference) {
  if (!gMissionRoot || !reference || !reference->missionObject) return nullptr;
  for (uint32_t i = 0; i < gMissionRoot->tables[MT_SECCAM].count; ++i)
    if (missionObjectOf(recordAt(i)) == reference->missionObject) return missionAddress(gMissionRoot, recordAt(i));
  return nullptr;
}

void aiObjectInitSecurityCameras(LEVEL_GROUP* group) {
  CameraTable& t = table();
  // Forgetting the rooms makes the next update run the music tick and the dormancy pass again,
  // even if hero and view are still in the same rooms.
  t.heroRoom = t.viewRoom = -1;
  gMusicKind = -1;
  gActiveAlarmPoint = nullptr;
  aiObjectClearGunZone();
  aiObjectResetAlarmTimer(nullptr);
  if (!gMissionRoot) return;
  // Called for its side effect: it sizes the table for the loaded mission before the cameras are
  // set up.
  states();
  for (uint32_t i = 0; i < gMissionRoot->tables[MT_SECCAM].count; ++i) {
    LEVEL_OBJECT* o = cameraObject(recordAt(i));
    if (!o || !o->sceneObject) continue;
    // Every camera that has a scene object gets these flags, but only those whose room belongs to
    // the group are set up. With a null group none is.
    o->sceneObject->flags |= 0x200000u | 0x8000u;
    if (group && Mission_GetRoomLevelGroup(levelObjectRoom(o)) == group) setUpCamera(i, o);
  }
}

void aiObjectUpdateSecurityCameras() {
  if (!gCurrentCamera || !gMissionRoot) return;
  CameraTable& t = table();
  // While a director camera runs, neither room is tracked. Afterwards the remembered rooms are
  // compared with the new ones, so a change made meanwhile is still noticed.
  if (!gDirectorCamActive) {
    const int32_t heroRoom = levelObjectRoom(gPlayerLevelObject);
    if (heroRoom != t.heroRoom) {
      t.heroRoom = heroRoom;
      suppMusicTick();
    }
    const SCENE_OBJECT* followed = gCurrentCamera->object;
    const int32_t viewRoom = followed ? followed->room : -1;
    // Dormancy is worked out again only when the followed object changes room, not on each frame.
    // With nothing followed the old room is kept.
    if (followed && viewRoom != t.viewRoom) {
      t.viewRoom = viewRoom;
      const xmathVector at = translation(followed->placement[gMatrixBuffer & 1]);
      aiMoveUpdateDormancy(&at, viewRoom);
    }
  }
  std::vector<SECURITY_CAMERA_STATE>& s = states();
  for (uint32_t i = 0; i < s.size(); ++i) {
    LEVEL_OBJECT* o = cameraObject(recordAt(i));
    if (!o || !o->sceneObject || !o->ai || !s[i].setUp) continue;
    // Counted in frames, not seconds, and ahead of works(), so a camera that is switched off
    // meanwhile goes on cooling down.
    if (s[i].cooldown) --s[i].cooldown;
    if (works(o)) updateCamera(i, o);
  }
}

int32_t aiObjectInHeroSensesRange(LEVEL_OBJECT* o) {
  LEVEL_OBJECT* hero = gPlayerLevelObject;
  // Outside the senses view nothing is in range, which keeps the cones undrawn there.
  if (!gSensesState || !hero || !o) return 0;
  return suppApproxDistance(hero, o) <= stateAiGetSightRange(hero) ? 1 : 0;
}

void aiObjectDrawSecurityCameras() {
  if (!gMissionRoot) return;
  std::vector<SECURITY_CAMERA_STATE>& s = states();
  for (uint32_t i = 0; i < s.size(); ++i) {
    LEVEL_OBJECT* o = cameraObject(recordAt(i));
    if (!o || !o->sceneObject || !o->ai || !s[i].setUp) continue;
    if (s[i].cooldown) --s[i].cooldown;
    // The cone starts at the same head matrix that the sighting test uses. halfFov goes in as a
    // fraction of a turn here, not as radians.
    if (works(o) && aiObjectInHeroSensesRange(o))
      miscEffectsDrawViewCone(headMatrix(o), s[i].halfFov, f32(recordAt(i) + 24), 1.0f);
  }
}

// True as soon as one bone of the hero lies in the cone, so an arm reaching into it is enough.
// Angles are half angles in radians. Walls are not tested here; updateCamera asks
// harekIsHiddenFrom separately.
int32_t aiObjectIsHeroInViewCone(const xmathMatrix* m, float halfYaw, float halfPitch, float range) {
  LEVEL_OBJECT* hero = gPlayerLevelObject;
  if (!m || !hero || !hero->sceneObject) return 0;
  const SCENE_OBJECT* so = hero->sceneObject;
  const xmathVector t = translation(*m);
  const xmathVector h = translation(so->placement[gMatrixBuffer & 1]);
  const float dx = h.x - t.x, dy = h.y - t.y, dz = h.z - t.z;
  if (dx * dx + dy * dy + dz * dz > (range + 3.0f) * range * 3.0f) return 0;
  const xmathMatrix* bones = so->boneMatrices[gMatrixBuffer & 1];
  // Without bones or a model the count is 0 and the hero is not seen, however near his placement
  // is.
  const uint32_t count = bones && so->model ? so->model->boneCount() : 0;
  // Into the camera's frame by the rigid inverse: the offset on each of its axes.
  auto seen = [&](const xmathVector& p) {
    const float ox = p.x - t.x, oy = p.y - t.y, oz = p.z - t.z;
    // Dot products with the matrix's three axes turn the offset into sideways, upward and forward
    // parts. This holds for a matrix without scale; a scaled one would stretch the forward part
    // compared with the range.
    const float x = ox * m->m[0] + oy * m->m[1] + oz * m->m[2];
    const float y = ox * m->m[4] + oy * m->m[5] + oz * m->m[6];
    const float z = ox * m->m[8] + oy * m->m[9] + oz * m->m[10];
    // Points behind the camera drop out first through z > 0. A bone 2 to the side and 4 ahead lies
    // at atan2(2, 4) = 0.46 radians, inside a half angle of 0.5236; at 3 to the side it is 0.64
    // and outside. The far end is flat, as the range limits the forward part and not the distance.
    return z > 0 && z < range && std::fabs(std::atan2(x, z)) < halfYaw && std::fabs(std::atan2(y, z)) < halfPitch;
  };
  for (uint32_t b = 0; b < count; ++b)
    if (seen(translation(bones[b]))) return 1;
  return 0;
}

// ---------------------------------------------------------------- the security view

namespace {
constexpr int32_t kMaxViewDevices = 20;
constexpr float kSwitchSeconds = 5.0f;
// The devices shown in turn by a second camera of the mission's scene, its task object and the
// time the shown one has been on.
struct SecurityView {
  LEVEL_OBJECT* devices[kMaxViewDevices] = {};
  int32_t count = 0;
  int32_t index = 0;
  float timer = 0;
  SCENE_OBJECT* task = nullptr;
  CAMERA* camera = nullptr;
};
SecurityView gView;

// Fills the gap with the last device, so the order of the list is not kept. Whoever loops over the
// list must test the same i again, since another device may now stand there. The index is wrapped
// too: dropping one of three while 2 is shown leaves 2 % 2 = 0.
void dropAt(int32_t i) {
  gView.devices[i] = gView.devices[--gView.count];
  gView.devices[gView.count] = nullptr;
  gView.index = gView.count ? gView.index % gView.count : 0;
}

// A device is also gone when its room is not loaded, since the view could show nothing there. The
// null test comes first because the rest reads through the pointer.
bool gone(const LEVEL_OBJECT* o) {
  if (!o || (o->linkWord & LOBJ_LINK_DESTROYED) || !o->sceneObject) return true;
  if (o->sceneObject->flags & (0x800u | 0x1000u)) return true;
  return roomGet(levelObjectRoom(const_cast<LEVEL_OBJECT*>(o))) == nullptr;
}

// Lets go of the view's camera: the render camera no longer shows it.
void releaseCamera() {
  if (!gView.camera) return;
  // The render camera's pointer is cleared before the camera is destroyed, so it does not go on
  // pointing at a destroyed one. A picture that belongs to another camera is left alone.
  if (gCurrentCamera && gCurrentCamera->securityCamera == gView.camera) gCurrentCamera->securityCamera = nullptr;
  cameraDestroy(gView.camera);
  gView.camera = nullptr;
}

// Where the shown device looks from: its head bone (last frame's) a little forward along its
// axis. Drones have no record of their own yet and look from their placement.
xmathMatrix devicePlacement(const LEVEL_OBJECT* o) {
  const SCENE_OBJECT* so = o->sceneObject;
  const uint32_t buffer = gPrevMatrixBuffer & 1;
  const xmathMatrix* bones = so->boneMatrices[buffer];
  if (o->kind == 25 || !bones || !so->model || so->model->boneCount() <= 1) return so->placement[buffer];
  xmathMatrix m = bones[1];
  // Elements 12 to 14 are the position and 8 to 10 the forward axis, so the eye moves 0.3 units
  // forward.
  m.m[12] += 0.3f * m.m[8], m.m[13] += 0.3f * m.m[9], m.m[14] += 0.3f * m.m[10];
  return m;
}

// Runs the view from the events of its task object. Each frame it first drops the devices that are
// gone, then moves the clock on, and last puts the task where the shown device looks from, which
// its camera follows. Events for a task that is no longer gView.task leave the view alone.
int32_t viewHandler(SCENE_OBJECT* task, uint32_t event, uintptr_t) {
  if (event == OBJECT_EVENT_CREATE) {
    gView.index = 0;
    gView.timer = 100.0f;  // the first frame shows the first device at once
    return 1;
  }
  if (event == OBJECT_EVENT_DESTROY) {
    // Covers a task destroyed from elsewhere. When securityFree destroys it, gView has been
    // cleared already and this is skipped, so the camera is not released twice.
    if (gView.task == task) {
      releaseCamera();
      gView = SecurityView{};
    }
    return 0;
  }
  if (event != OBJECT_EVENT_FRAME || gView.task != task) return 1;
  for (int32_t i = 0; i < gView.count;) {
    if (gone(gView.devices[i])) dropAt(i);
    else ++i;
  }
  gView.timer += gFrameTime;
  // The last device is gone, so the view ends itself. With the task forgotten, the next
  // securityAdd makes a new view.
  if (gView.count == 0) {
    releaseCamera();
    gView = SecurityView{};
    return 0;
  }
  if (gView.timer > kSwitchSeconds) {
    gView.timer = 0;
    // Wraps round: with three devices the index runs 0, 1, 2, 0. A single device stays at 0.
    gView.index = (gView.index + 1) % gView.count;
  }
  LEVEL_OBJECT* shown = gView.devices[gView.index];
  // Both matrix buffers are written, so the camera finds the new placement whichever one it reads.
  task->placement[0] = task->placement[1] = devicePlacement(shown);
  task->room = int16_t(levelObjectRoom(shown));
  if (gView.camera) gView.camera->flags |= CAMERA_ACTIVE;
  return 1;
}

// The view's task and its camera: a small picture drawn in the corner, hidden until the task's
// first frame has placed it.
void createView() {
  if (!gMissionScene) return;
  SCENE_OBJECT* task = objectCreate(gMissionScene, nullptr, nullptr);
  if (!task) return;
  gView.task = task;
  task->handler = viewHandler;
  // The handler is attached after objectCreate has returned, so the create event is handed over
  // directly. gView.task is already set by then, as the handler compares against it.
  viewHandler(task, OBJECT_EVENT_CREATE, 0);
  CAMERA* c = cameraCreate(task);
  cameraMoveToBack(c);
  cameraSetViewportOffset(c, 2048, 2048);
  cameraSetViewportSize(c, 512, 512);
  c->flags = (c->flags | 0x4090u) & ~CAMERA_ACTIVE;
  gView.camera = c;
  // A render camera showing another picture keeps it: this view then runs undrawn.
  if (gCurrentCamera && gCurrentCamera != c && !(gCurrentCamera->flags & CAMERA_IS_SECURITY) &&
      (!gCurrentCamera->securityCamera || (gCurrentCamera->securityCamera->flags & CAMERA_DYING)))
    cameraSetSecurityCamera(gCurrentCamera, c);
  else
    plat_debug_printf("Security view: the render camera already shows another picture\n");
}
}  // namespace

// Forgets the view without destroying its task or camera, unlike securityFree.
void securityReset() { gView = SecurityView{}; }

// An object added twice is listed twice and gets two turns; securityRemove takes out both entries.
void securityAdd(LEVEL_OBJECT* object) {
  if (!object) return;
  if (gView.count >= kMaxViewDevices) {
    // A data fault of the scripts: the device is left out and the view goes on.
    plat_debug_printf("Too many security cameras\n");
    return;
  }
  if (gView.count == 0 && !gView.task) createView();
  gView.devices[gView.count++] = object;
  if (object->sceneObject) object->sceneObject->flags |= 0x8000u;
  // This bit makes works() true, so a listed camera keeps sweeping and watching even when it is
  // not near the view.
  if (object->ai) object->ai->charFlags |= SECCAM_IN_VIEW_LIST;
}

void securityRemove(LEVEL_OBJECT* object) {
  for (int32_t i = 0; i < gView.count;) {
    if (gView.devices[i] != object) ++i;
    else dropAt(i);
  }
  gView.index = gView.count ? gView.index % gView.count : 0;
}

void securityFree() {
  if (gCurrentCamera && gCurrentCamera->securityCamera)
    ASSERT(gCurrentCamera->securityCamera == gView.camera, "Bad security camera cleanup");
  SCENE_OBJECT* task = gView.task;
  // The order matters: the camera goes while gView still names it, then gView is cleared, and the
  // task is destroyed last, so its destroy event finds nothing left to release.
  releaseCamera();
  gView = SecurityView{};
  if (task) objectDestroy(task);
}

// -1 while the list is empty, to tell that apart from the first device at index 0.
int32_t securityShownIndex() { return gView.count ? gView.index : -1; }
CAMERA* securityViewCamera() { return gView.camera; }
const SCENE_OBJECT* securityViewTask() { return gView.task; }

int32_t securityViewCount() { return gView.count; }

// ---- the security devices' control states ----
extern const CONTROL_STATE aiState013;
// A const object at namespace scope has internal linkage in C++ unless declared extern first.
// These declarations give the states external linkage and let tables refer to them before they are
// defined.
extern const CONTROL_STATE securityLeadIn11001, securityLeadOut11003;
namespace {
using namespace soldier_tables;
constexpr uint32_t kDeviceBoneMask = 0x67FC79Eu;
constexpr uint32_t kEnteredFlag = 1u << 22;  // stateFlags: the device has been alerted
constexpr uint32_t kHitByHeroFlag = 1u << 21;
constexpr uint32_t kPatrolOffFlag = 1u << 29;

// Fills in what the device states have in common, so a definition names only its animation,
// transitions, callbacks and flags. A callback left out is 0.
constexpr CONTROL_STATE devState(const char* name, uint32_t bg, const CONTROL_TRANSITION* t, int32_t n,
                                 uint16_t en = 0, uint16_t up = 0, uint16_t ex = 0, uint32_t flagsA = 0) {
  return {name, bg, 0, 1.0f, 1.0f, t, n, en, up, ex, nullptr, uint64_t(flagsA)};
}
constexpr uint32_t ended() { return csCond(CSCOND_BACKGROUND_ANIM_ENDED); }
constexpr uint32_t looped() { return csCond(CSCOND_BACKGROUND_ANIM_LOOPED); }
constexpr uint32_t updated() { return csCond(CSCOND_UPDATE_RESULT); }
constexpr uint32_t notEntered() { return csCond(CSCOND_ENTER_RESULT, 0, true); }

LEVEL_OBJECT* heroOf() { return gPlayerLevelObject; }
// The test for a room of at least 0 keeps two objects that are both in no room from counting as
// together.
bool inHeroRoom(const LEVEL_OBJECT* c) {
  const LEVEL_OBJECT* h = heroOf();
  return h && c && levelObjectRoom(c) >= 0 && levelObjectRoom(c) == levelObjectRoom(h);
}
}  // namespace

// Bridge states of the 11002 loop: the lead-in and the lead-out play to their end, then the move
// the bridge queued.
namespace {
const CONTROL_TRANSITION kLeadToQueued[] = {make(nullptr, CS_TARGET_QUEUED, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED)})};
}  // namespace
const CONTROL_STATE securityLeadIn11001 = devState("securityLeadIn11001", 11001, kLeadToQueued, N(kLeadToQueued));
const CONTROL_STATE securityLeadOut11003 = devState("securityLeadOut11003", 11003 | M, kLeadToQueued, N(kLeadToQueued));

extern const CONTROL_STATE secStart3, secRouteChoose, secRoute, secRoamWait, secRoamChoose, secRoamIdle,
    secWalkToTarget, secPatrolPause, secStart5, secRouteChoose5, secRoute5, secAlarmSpin, secChase, secAlerted,
    secChaseWait, secChaseChoose, secRecover, secRecoverLoop, secRecoverEnd, secStart6, secPatrolChoose, secPatrolA,
    secPatrolB;
namespace {
// The start state only branches: to the shared alert idle when something usable is near, otherwise
// into the device's own route states.
const CONTROL_TRANSITION tStart3[] = {to(&uniAlertIdle1, 0, 0, {cb(C_Mission_HasUsableNear)}),
                                      to(&secRouteChoose, 0, 0, {})};
const CONTROL_TRANSITION tRouteChoose[] = {
    to(&secRoute, 0, 0, {cb(C_stateAiHasRoutes), cb(C_stateAiNearRouteStart)}),
    to(&secRoamWait, 2, 0, {cb(C_stateAiSpotsTarget)})};
const CONTROL_TRANSITION tRoute[] = {to(&secRouteChoose, 2, 0, {updated()}),
                                     to(&secRoamWait, 2, 0, {cb(C_stateAiSpotsTarget)})};
const CONTROL_TRANSITION tRoamWait[] = {
    to(&secRoamIdle, 2, C_stateAiBridgeIn, {cb(C_securityNoMessage), cb(C_stateAiHasRoutes)}),
    to(&secRoamIdle, 2, C_stateAiBridgeIn, {cb(C_securityNoMessage)}),
    to(&secRoamChoose, 0, 0, {cb(C_securityNearHero)})};
const CONTROL_TRANSITION tRoamChoose[] = {
    to(&secWalkToTarget, 0, C_stateAiBridgeIn, {cb(C_stateAiRouteWaitOver), cb(C_stateAiRoutePointHasObject)}),
    to(&secRoamIdle, 0, C_stateAiBridgeIn, {cb(C_stateAiRouteWaitOver), cb(C_stateAiHasRoutes)}),
    to(&secRoamIdle, 0, 0, {cb(C_stateAiRouteWaitOver)})};
// With nothing to walk the idle drops into the recovery loop and from there to the return state.
const CONTROL_TRANSITION tRoamIdle[] = {to(&secRecoverLoop, CST_OR, 0, {updated(), notEntered()})};
const CONTROL_TRANSITION tWalkToTarget[] = {to(&secPatrolPause, CST_OR, C_stateAiBridgeOut, {notEntered(), updated()})};
const CONTROL_TRANSITION tStart5[] = {to(&uniAlertIdle1, 0, 0, {cb(C_Mission_HasUsableNear)}),
                                      to(&secRouteChoose5, 0, 0, {})};
const CONTROL_TRANSITION tRouteChoose5[] = {
    to(&secRoute5, 0, 0, {cb(C_stateAiHasRoutes), cb(C_stateAiNearRouteStart)}), to(&secAlerted, 0, 0, {looped()})};
const CONTROL_TRANSITION tRoute5[] = {to(&secRouteChoose5, 2, C_stateAiBridgeOut, {updated()}),
                                      to(&secAlarmSpin, 2, C_stateAiBridgeOut, {cb(C_securityHitByHeroFlag)})};
// The spin's enter callback looks for a path. When that fails the device goes to secRecover;
// otherwise the chase begins once the animation has ended.
const CONTROL_TRANSITION tAlarmSpin[] = {to(&secRecover, 0, 0, {notEntered()}), to(&secChase, 0, 0, {ended()})};
const CONTROL_TRANSITION tChase[] = {to(&secAlerted, 2, C_stateAiBridgeOut, {updated()})};
const CONTROL_TRANSITION tAlerted[] = {to(&secChaseWait, 2, 0, {cb(C_stateAiSpotsTarget)})};
const CONTROL_TRANSITION tChaseWait[] = {to(&secPatrolPause, 2, C_stateAiBridgeIn, {cb(C_securityNoMessage)}),
                                         to(&secChaseChoose, 0, 0, {cb(C_securityDialogueUp)})};
const CONTROL_TRANSITION tChaseChoose[] = {to(&secPatrolPause, 0, C_stateAiBridgeIn, {cb(C_stateAiRouteWaitOver)})};
const CONTROL_TRANSITION tRecover[] = {to(&secRecoverLoop, 0, 0, {ended()})};
// There is no CST_OR here, so both must hold: the time bound has passed and the animation is at
// its loop point, which lets the end animation follow without a jump.
const CONTROL_TRANSITION tRecoverLoop[] = {to(&secRecoverEnd, 0, 0, {looped(), csCond(CSCOND_TIME_IN_STATE_ABOVE, 5120)})};
const CONTROL_TRANSITION tRecoverEnd[] = {make(nullptr, CS_TARGET_RETURN, 0, 0, {ended()})};
const CONTROL_TRANSITION tStart6[] = {to(&uniAlertIdle1, 0, 0, {cb(C_Mission_HasUsableNear)}),
                                      to(&secPatrolChoose, 0, 0, {})};
// Both entries need the patrol-off bit clear. The entry for tough devices stands first because the
// second one's condition holds for them as well.
const CONTROL_TRANSITION tPatrolChoose[] = {
    to(&secPatrolA, 2, C_stateAiBridgeIn, {cb(C_securityFlag29Clear), cb(C_securityIsTough)}),
    to(&secPatrolB, 2, C_stateAiBridgeIn, {cb(C_securityFlag29Clear)})};
const CONTROL_TRANSITION tPatrol[] = {to(&secPatrolChoose, 2, C_stateAiBridgeOut, {updated()})};
}  // namespace

const CONTROL_STATE secStart3 = devState("secStart3", 0, tStart3, N(tStart3));
// Entering this state sets the alerted bit that securitySpottedMusic asks for. In the security5
// set, secAlerted does so instead.
const CONTROL_STATE secRouteChoose = devState("secRouteChoose", 12020, tRouteChoose, N(tRouteChoose), C_securityEnterAlerted);
const CONTROL_STATE secRoute =
    devState("secRoute", 11436, tRoute, N(tRoute), C_stateAiStartFirstRoute, C_stateAiStepRoute, 0, 0x8000);
const CONTROL_STATE secRoamWait = devState("secRoamWait", 12020, tRoamWait, N(tRoamWait), 0, 0, C_securityMarkDialogue);
const CONTROL_STATE secRoamChoose = devState("secRoamChoose", 12020, tRoamChoose, N(tRoamChoose), C_securityShowMessage);
const CONTROL_STATE secRoamIdle = devState("secRoamIdle", 11431, tRoamIdle, N(tRoamIdle), C_securityEnterIdle,
                                           C_securityUpdateRoute, 0, 0x8800);
const CONTROL_STATE secWalkToTarget = devState("secWalkToTarget", 11431, tWalkToTarget, N(tWalkToTarget),
                                               C_stateAiPathToRouteObject, C_stateAiFollowPath, C_stateAiExitFreePath,
                                               0x10800);
// A resting state without transitions: a device leaves it only when its state is set directly, as
// securityHit does.
const CONTROL_STATE secPatrolPause = devState("secPatrolPause", 12010, nullptr, 0);
const CONTROL_STATE secStart5 = devState("secStart5", 0, tStart5, N(tStart5));
const CONTROL_STATE secRouteChoose5 = devState("secRouteChoose5", 12020, tRouteChoose5, N(tRouteChoose5));
const CONTROL_STATE secRoute5 =
    devState("secRoute5", 11436, tRoute5, N(tRoute5), C_stateAiStartFirstRoute, C_stateAiStepRoute, 0, 0x8000);
const CONTROL_STATE secAlarmSpin =
    devState("secAlarmSpin", 11430, tAlarmSpin, N(tAlarmSpin), C_stateAiPathToRouteObject, 0, 0, 0x10800);
const CONTROL_STATE secChase =
    devState("secChase", 11431, tChase, N(tChase), 0, C_stateAiFollowPath, C_stateAiExitFreePath, 0x10800);
const CONTROL_STATE secAlerted = devState("secAlerted", 12020, tAlerted, N(tAlerted), C_securityEnterAlerted);
const CONTROL_STATE secChaseWait = devState("secChaseWait", 12020, tChaseWait, N(tChaseWait), C_securityDropNearHero,
                                            C_securityDropNearHero, C_securityMarkDialogue);
const CONTROL_STATE secChaseChoose = devState("secChaseChoose", 12020, tChaseChoose, N(tChaseChoose), C_securityShowMessage);
const CONTROL_STATE secRecover = devState("secRecover", 11442, tRecover, N(tRecover), C_securityEnterRecover);
const CONTROL_STATE secRecoverLoop = devState("secRecoverLoop", 11443, tRecoverLoop, N(tRecoverLoop));
const CONTROL_STATE secRecoverEnd = devState("secRecoverEnd", 11444, tRecoverEnd, N(tRecoverEnd));
const CONTROL_STATE secStart6 = devState("secStart6", 0, tStart6, N(tStart6));
const CONTROL_STATE secPatrolChoose = devState("secPatrolChoose", 12020, tPatrolChoose, N(tPatrolChoose));
const CONTROL_STATE secPatrolA =
    devState("secPatrolA", 11002, tPatrol, N(tPatrol), C_stateAiResumeRoute, C_stateAiStepRoute, 0, 0x8800);
const CONTROL_STATE secPatrolB =
    devState("secPatrolB", 11002, tPatrol, N(tPatrol), C_stateAiResumeRoute, C_stateAiStepRoute, 0, 0x8800);

// All the states defined above, in the order of their definitions. The count is taken from the
// array, so a state added here is counted by itself.
const CONTROL_STATE* const gSecurityStates[] = {
    &securityLeadIn11001, &securityLeadOut11003, &secStart3, &secRouteChoose, &secRoute, &secRoamWait,
    &secRoamChoose, &secRoamIdle, &secWalkToTarget, &secPatrolPause, &secStart5, &secRouteChoose5, &secRoute5,
    &secAlarmSpin, &secChase, &secAlerted, &secChaseWait, &secChaseChoose, &secRecover, &secRecoverLoop,
    &secRecoverEnd, &secStart6, &secPatrolChoose, &secPatrolA, &secPatrolB};
const int32_t gSecurityStateCount = N(gSecurityStates);

namespace {
// Builds the definition of one device type. Grab and death callbacks are shared by all three;
// start state, set-up, per-frame callback, hit callback and the state in the back slot differ by
// type.
constexpr CONTROL_STATE_DEF deviceDef(const char* name, const CONTROL_STATE* start, uint16_t init, uint16_t pre,
                                      uint16_t hit, const CONTROL_STATE* back) {
  CONTROL_STATE_DEF d{name, start, 1.0f, kDeviceBoneMask, ~uint64_t(0), init, pre, 0, 0, nullptr, back, nullptr};
  d.grab = C_stateAiStartUniversalAction;
  d.hit = hit;
  d.death = C_soldierFightOnDeath;
  return d;
}
}  // namespace
// security5 differs in its hit callback, which remembers a hit by the hero. security6 starts with
// its patrol switched off and runs the plain soldier pre-update, so it starts no spotted music.
const CONTROL_STATE_DEF gSecurityDefs[3] = {
    deviceDef("security3", &secStart3, C_securityInit, C_securitySpottedMusic, C_securityHit, &secRecover),
    deviceDef("security5", &secStart5, C_securityInit, C_securitySpottedMusic, C_securityHitByHero, &secAlarmSpin),
    deviceDef("security6", &secStart6, C_securityInitB, C_stateAiSoldierPreUpdate, C_securityHit, &secRecover),
};

// ---- their callbacks ----
void securityInit(LEVEL_OBJECT* c) {
  c->typeFlags |= 1u << 2;
  if (c->sceneObject) c->sceneObject->flags |= 0x80000000u;
}
void securityInitB(LEVEL_OBJECT* c) {
  // With this bit set, neither entry of tPatrolChoose holds and the device waits in
  // secPatrolChoose until the bit is cleared.
  c->stateFlags |= kPatrolOffFlag;
  securityInit(c);
}
// Any hit is fatal, whatever its zone or strength. An attacker in front leads to the fall; one
// elsewhere, or none at all, leads to aiState013 with a blend.
int32_t securityHit(LEVEL_OBJECT* c, LEVEL_OBJECT* attacker, int16_t, uint32_t) {
  c->health = 0;
  stateAiSetDefaultReturn(c, nullptr);
  if (attacker && suppIsInFront(c, attacker))
    controlStateSet(c, &uniDeathFall, 0);
  else
    controlStateSet(c, &aiState013, CST_BLEND_01);
  return 1;
}
// The bit is set before the shared handling changes the state. Hits by anyone else, or without an
// attacker, leave it alone; tRoute5 reads it to start the alarm spin.
int32_t securityHitByHero(LEVEL_OBJECT* c, LEVEL_OBJECT* attacker, int16_t zone, uint32_t info) {
  if (attacker && attacker == heroOf()) c->stateFlags |= kHitByHeroFlag;
  return securityHit(c, attacker, zone, info);
}
// Music starts only with no dialogue up, the hero in the same room and the device alerted, and a
// negative music number means none. The soldier pre-update runs in every case, and its result is
// the one returned.
int32_t securitySpottedMusic(LEVEL_OBJECT* c) {
  if (!securityDialogueUp(c, nullptr) && inHeroRoom(c) && (c->stateFlags & kEnteredFlag)) {
    const int32_t music = aiStructPendingMessageMusic(c);
    if (music >= 0) suppStartSpottedMusic(music);
  }
  return stateAiSoldierPreUpdate(c);
}
// A dialogue is up while the message box holds a hint it will show: hints are on and one is
// asked for. The devices keep their spotted music and their messages back meanwhile.
int32_t securityDialogueUp(LEVEL_OBJECT*, const CONTROL_TRANSITION*) {
  return gMission1HintsEnabled && gDialogueBoxRequest ? 1 : 0;
}
// The exit of the devices' waiting states: no dialogue keeps a seen mark of its own (the box's
// one-time hints keep theirs in gInfoDialogsShown), so the exit only lets the state go.
int32_t securityMarkDialogue(LEVEL_OBJECT*, const CONTROL_STATE*) { return 1; }
int32_t securityNearHero(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  // The room test comes first and also fails without a hero, so the distance is not asked for with
  // a null one.
  return inHeroRoom(c) && suppExactDistance(c, heroOf()) <= 2.5f;
}
// Hands over at most one item per call, from the first used slot. It returns 1 even when nothing
// was dropped, so as an enter or update callback it does not report a failure. secChaseWait runs
// it on entering and on each update.
int32_t securityDropNearHero(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  auto* block = static_cast<CARRIED_BLOCK*>(c->carried);
  if (!block || !aiCarriedBlockHasItems(block) || !securityNearHero(c, nullptr)) return 1;
  for (int32_t i = 0; i < 3; ++i)
    if (block->slots[i].used) {
      aiDropCarriedItem(c, i);
      break;
    }
  return 1;
}
int32_t securityEnterIdle(LEVEL_OBJECT* c, const CONTROL_STATE* s) {
  securityDropNearHero(c, s);
  // The result tells whether there is a route to walk. With 0, tRoamIdle's notEntered() condition
  // sends the device on to secRecoverLoop.
  return stateAiHasRoutes(c, nullptr);
}
int32_t securityUpdateRoute(LEVEL_OBJECT* c, const CONTROL_STATE* s) {
  securityDropNearHero(c, s);
  return stateAiStepRoute(c, s);
}
int32_t securityEnterAlerted(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  c->stateFlags |= kEnteredFlag;
  return 1;
}
int32_t securityEnterRecover(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  // Points the return state at the definition's default, so secRecoverEnd leads back there.
  // secRoamIdle goes straight to secRecoverLoop and bypasses this, keeping the return state it
  // had.
  if (c->ai && c->ai->stateDef) c->ai->returnState = c->ai->stateDef->defaultState;
  return 1;
}
int32_t securityIsTough(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  const CHARACTER_TYPE* type = stateAiType(c);
  // The bound itself does not count: 50 is not tough, 51 is. A device without a character type is
  // not tough either.
  return type && charTypeI16(type, CT_TOUGHNESS) > 50;
}
int32_t securityHitByHeroFlag(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return (c->stateFlags & kHitByHeroFlag) != 0; }
int32_t securityFlag29Clear(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return (c->stateFlags & kPatrolOffFlag) == 0; }
int32_t securityNoMessage(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return !aiStructHasPendingMessage(c); }
int32_t securityShowMessage(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  aiStructShowMessageFor(c);
  return 1;
}

// The watch bits a script adds to a security camera (command 77): the cameras sweep and report the
// hero without any such bits, and nothing reads them, so the command changes nothing.
void securityCameraAddWatch(LEVEL_OBJECT*, const char*, int32_t, int32_t) {}
