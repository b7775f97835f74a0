// Security cameras: set-up when their level group is built, the sweep and the watch of each
// frame, the view cone against the hero's bones, and the cones drawn in the senses view.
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
#include "ai/AIOBJECT.h"
#include "collision/roomneeds.h"
#include "sound/music.h"

SNDSCRIPT_INSTRUCTION* gKlaxxon_02SFX = nullptr;

namespace {
constexpr float kTwoPi = 6.2831853f;

struct CameraTable {
  const MISSION_ROOT* root = nullptr;
  std::vector<SECURITY_CAMERA_STATE> states;
  int32_t heroRoom = -1;
  int32_t viewRoom = -1;
};
CameraTable& table() {
  static CameraTable t;
  return t;
}
// The table follows the loaded mission: a new block starts every camera afresh.
std::vector<SECURITY_CAMERA_STATE>& states() {
  CameraTable& t = table();
  const uint32_t n = gMissionRoot ? gMissionRoot->tables[MT_SECCAM].count : 0;
  if (t.root != gMissionRoot || t.states.size() != n) {
    t.root = gMissionRoot;
    t.states.assign(n, SECURITY_CAMERA_STATE{});
  }
  return t.states;
}

uint32_t recordAt(uint32_t i) { return gMissionRoot->tables[MT_SECCAM].offset + 48 * i; }
float f32(uint32_t at) { return missionF32(gMissionRoot, at); }
void* missionObjectOf(uint32_t rec) { return missionAddress(gMissionRoot, missionPointer(gMissionRoot, rec)); }
LEVEL_OBJECT* cameraObject(uint32_t rec) {
  LEVEL_OBJECT** slot = Mission_CreatedSlot(missionObjectOf(rec));
  return slot ? *slot : nullptr;
}
int32_t missionRoomOf(uint32_t rec) {
  const int64_t mo = missionPointer(gMissionRoot, rec);
  return mo < 0 ? -1 : missionI32(gMissionRoot, uint32_t(mo) + 64);
}

xmathVector translation(const xmathMatrix& m) { return {m.m[12], m.m[13], m.m[14]}; }

bool works(const LEVEL_OBJECT* o) {
  const uint32_t f = o->ai ? o->ai->charFlags : 0;
  return (f & (SECCAM_NEAR_VIEW | SECCAM_IN_VIEW_LIST)) && !(f & SECCAM_SWITCHED_OFF);
}

// Bone 1 of the camera's model (the head), this frame's; the placement without the bone.
const xmathMatrix* headMatrix(const LEVEL_OBJECT* o) {
  const SCENE_OBJECT* so = o->sceneObject;
  const xmathMatrix* bones = so->boneMatrices[gMatrixBuffer & 1];
  if (bones && so->model && so->model->boneCount() > 1) return &bones[1];
  return &so->placement[gMatrixBuffer & 1];
}

void setUpCamera(uint32_t index, LEVEL_OBJECT* o) {
  const uint32_t rec = recordAt(index);
  levelObjectCreateAIBlock(o);
  o->typeFlags |= 1u << 1;
  SECURITY_CAMERA_STATE& s = states()[index];
  o->ai->charFlags = 0;
  s.sweepSpeed = f32(rec + 8) * kTwoPi / 360.0f;
  s.sweepAngle = 0;
  s.halfSweep = f32(rec + 16) * kTwoPi / 360.0f * 0.5f;
  s.pause = 0;
  s.halfFov = f32(rec + 20) / 360.0f * 0.5f;
  s.cooldown = 0;
  const int32_t room = missionRoomOf(rec);
  const xmathVector point{f32(rec + 36), f32(rec + 40), f32(rec + 44)};
  s.investigateTriangle = room == -1 ? nullptr : suppFindNaviTriangle(&point, room);
  s.setUp = true;
  effectsSetGreenBlink(o, 1);
}

void sighted(uint32_t index, LEVEL_OBJECT* o) {
  const uint32_t rec = recordAt(index);
  SECURITY_CAMERA_STATE& s = states()[index];
  void* missionObject = missionObjectOf(rec);
  scriptClearTriggerResult(&gScriptExecutor);
  scriptFireTrigger(&gScriptExecutor, TRIGGER_SECURITY_CAMERA_SEEN_PLAYER, missionObject);
  if (gAlarmLevel == 0 && gKlaxxon_02SFX)
    sndemit_play_object_soundscript(o, gKlaxxon_02SFX, 0.0f, __FILE__, __LINE__);
  const void* guards = missionAddress(gMissionRoot, missionPointer(gMissionRoot, rec + 28));
  int32_t rose = Mission_SetAlarmLevel(o, 3, guards, levelObjectRoom(o));
  if ((gMission & 0xFFFFu) == 4) rose = 1;
  s.cooldown = SECCAM_COOLDOWN_FRAMES;
  const xmathVector point{f32(rec + 36), f32(rec + 40), f32(rec + 44)};
  Mission_SendGroupToInvestigate(guards, &point, missionRoomOf(rec), s.investigateTriangle);
  if (rose && gSensesState == 0) effectsShowCameraSighting(missionObject, gFrameCount);
}

void updateCamera(uint32_t index, LEVEL_OBJECT* o) {
  const uint32_t rec = recordAt(index);
  SECURITY_CAMERA_STATE& s = states()[index];
  if (missionI32(gMissionRoot, rec + 4) != 0) {
    if (s.pause <= 0) {
      s.sweepAngle += gFrameTime * s.sweepSpeed;
      if (std::fabs(s.sweepAngle) >= s.halfSweep) {
        s.sweepAngle = s.sweepAngle < 0 ? -s.halfSweep : s.halfSweep;
        s.sweepSpeed = -s.sweepSpeed;
        s.pause = gFrameTime;
      }
      headLookAddDirection(o, gFrameTime * s.sweepSpeed, 0, 0, -1.0f);
    } else {
      s.pause += gFrameTime;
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
  if (dx * dx + dy * dy + dz * dz >= (range + 3.0f) * (range + 3.0f)) return;
  const float half = s.halfFov * kTwoPi;
  if (!aiObjectIsHeroInViewCone(headMatrix(o), half, half, range)) return;
  if (s.cooldown != 0 || harekIsHiddenFrom(o, false, false)) return;
  sighted(index, o);
}
}  // namespace

void securityCamerasForget() {
  table() = CameraTable{};
}

SECURITY_CAMERA_STATE* securityCameraState(int32_t index) {
  std::vector<SECURITY_CAMERA_STATE>& s = states();
  return index < 0 || size_t(index) >= s.size() ? nullptr : &s[size_t(index)];
}

void* aiObjectFindSecurityCamera(LEVEL_OBJECT* reference) {
  if (!gMissionRoot || !reference || !reference->missionObject) return nullptr;
  for (uint32_t i = 0; i < gMissionRoot->tables[MT_SECCAM].count; ++i)
    if (missionObjectOf(recordAt(i)) == reference->missionObject) return missionAddress(gMissionRoot, recordAt(i));
  return nullptr;
}

void aiObjectInitSecurityCameras(LEVEL_GROUP* group) {
  CameraTable& t = table();
  t.heroRoom = t.viewRoom = -1;
  gMusicKind = -1;
  gActiveAlarmPoint = nullptr;
  aiObjectClearGunZone();
  aiObjectResetAlarmTimer(nullptr);
  if (!gMissionRoot) return;
  states();
  for (uint32_t i = 0; i < gMissionRoot->tables[MT_SECCAM].count; ++i) {
    LEVEL_OBJECT* o = cameraObject(recordAt(i));
    if (!o || !o->sceneObject) continue;
    o->sceneObject->flags |= 0x200000u | 0x8000u;
    if (group && Mission_GetRoomLevelGroup(levelObjectRoom(o)) == group) setUpCamera(i, o);
  }
}

void aiObjectUpdateSecurityCameras() {
  if (!gCurrentCamera || !gMissionRoot) return;
  CameraTable& t = table();
  if (!gDirectorCamActive) {
    const int32_t heroRoom = levelObjectRoom(gPlayerLevelObject);
    if (heroRoom != t.heroRoom) {
      t.heroRoom = heroRoom;
      suppMusicTick();
    }
    const SCENE_OBJECT* followed = gCurrentCamera->object;
    const int32_t viewRoom = followed ? followed->room : -1;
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
    if (s[i].cooldown) --s[i].cooldown;
    if (works(o)) updateCamera(i, o);
  }
}

int32_t aiObjectInHeroSensesRange(LEVEL_OBJECT* o) {
  LEVEL_OBJECT* hero = gPlayerLevelObject;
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
    if (works(o) && aiObjectInHeroSensesRange(o))
      miscEffectsDrawViewCone(headMatrix(o), s[i].halfFov, f32(recordAt(i) + 24), 1.0f);
  }
}

int32_t aiObjectIsHeroInViewCone(const xmathMatrix* m, float halfYaw, float halfPitch, float range) {
  LEVEL_OBJECT* hero = gPlayerLevelObject;
  if (!m || !hero || !hero->sceneObject) return 0;
  const SCENE_OBJECT* so = hero->sceneObject;
  const xmathVector t = translation(*m);
  const xmathVector h = translation(so->placement[gMatrixBuffer & 1]);
  const float dx = h.x - t.x, dy = h.y - t.y, dz = h.z - t.z;
  if (dx * dx + dy * dy + dz * dz > (range + 3.0f) * range * 3.0f) return 0;
  const xmathMatrix* bones = so->boneMatrices[gMatrixBuffer & 1];
  const uint32_t count = bones && so->model ? so->model->boneCount() : 0;
  // Into the camera's frame by the rigid inverse: the offset on each of its axes.
  auto seen = [&](const xmathVector& p) {
    const float ox = p.x - t.x, oy = p.y - t.y, oz = p.z - t.z;
    const float x = ox * m->m[0] + oy * m->m[1] + oz * m->m[2];
    const float y = ox * m->m[4] + oy * m->m[5] + oz * m->m[6];
    const float z = ox * m->m[8] + oy * m->m[9] + oz * m->m[10];
    return z > 0 && z < range && std::fabs(std::atan2(x, z)) < halfYaw && std::fabs(std::atan2(y, z)) < halfPitch;
  };
  for (uint32_t b = 0; b < count; ++b)
    if (seen(translation(bones[b]))) return 1;
  return 0;
}

// ---------------------------------------------------------------- the security view's list

namespace {
constexpr int32_t kMaxViewDevices = 20;
struct SecurityView {
  LEVEL_OBJECT* devices[kMaxViewDevices] = {};
  int32_t count = 0;
  int32_t index = 0;
};
SecurityView gView;
}  // namespace

void securityReset() { gView = SecurityView{}; }

void securityAdd(LEVEL_OBJECT* object) {
  if (!object) return;
  if (gView.count >= kMaxViewDevices) {
    // A data fault of the scripts: the device is left out and the view goes on.
    plat_debug_printf("Too many security cameras\n");
    return;
  }
  gView.devices[gView.count++] = object;
  if (object->sceneObject) object->sceneObject->flags |= 0x8000u;
  if (object->ai) object->ai->charFlags |= SECCAM_IN_VIEW_LIST;
}

void securityRemove(LEVEL_OBJECT* object) {
  for (int32_t i = 0; i < gView.count;) {
    if (gView.devices[i] != object) {
      ++i;
      continue;
    }
    gView.devices[i] = gView.devices[--gView.count];
    gView.devices[gView.count] = nullptr;
  }
  gView.index = gView.count ? gView.index % gView.count : 0;
}

void securityFree() { gView = SecurityView{}; }

int32_t securityViewCount() { return gView.count; }
