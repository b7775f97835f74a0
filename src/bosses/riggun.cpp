// The oil-rig gun, its tower and the attack helicopters; the first-person view models of the
// manned guns.
#include "bosses/riggun.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "ai/Stateai.h"
#include "ai/weapons.h"
#include "bosses/bosses.h"
#include "bosses/bossservices.h"
#include "bosses/heli.h"
#include "bosses/void_arena.h"
#include "camera/dcam.h"
#include "collision/room.h"
#include "core/gamestate.h"
#include "core/inputxb.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "core/useful.h"
#include "frontend/hud.h"
#include "level/Executor.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "level/missiondata.h"
#include "psys/ParticleManager.h"
#include "psys/effects.h"
#include "render/camera.h"
#include "render/model.h"
#include "render/object.h"
#include "render/xbprim.h"

// Runs a gun the hero can mount, the helicopters that fly at him and the turning tower pieces he
// can shoot. The gun's state goes from free to climbing to manned: a button press near it starts
// the climb shot, the shot's completion callback hands over control, and from then on the gun's
// update steers, aims and fires once a frame. The gun, its record and the tower are reached
// through the globals below, which the create functions fill. Helicopters are level objects with a
// packed flag word; one that is shot down loses its update function and is moved by a scene-object
// handler until it explodes. Pools of view-model spins and crash records are found through a
// one-based index in the scene object's userData.
LEVEL_OBJECT* gRigGun = nullptr;
RIG_GUN* gRigGunRecord = nullptr;
LEVEL_OBJECT* gRigPlatform = nullptr;
// Points at the mission record whose placement the climbing model starts from; null leaves it at
// the hero's own pose.
const void* gRigClimbAnchor = nullptr;
// Counts dishes alone: rigDishHit raises it, while the pieces handled by rigTargetHit leave it
// unchanged.
uint8_t gRigTargetsDestroyed = 0;
// Packed settings for the random helicopters, written by rigSetHeliFlags and unpacked by
// autoHelicopters; bit 0 switches them on.
uint32_t gRigHeliFlags = 0;

namespace {


// ---------------------------------------------------------------- view models

// The spin of a view model's two barrels: speeds and angles, one record per live view model.
struct VIEW_SPIN {
  bool used = false;
  float speed[2] = {};
  float angle[2] = {};
};
// A view model created while all four records are taken still works, but its barrels do not spin.
constexpr uint32_t kViewSpins = 4;
VIEW_SPIN gViewSpins[kViewSpins];

// Declared ahead because viewSpinOf recognises a view model by comparing its handler with this
// function.
int32_t rigViewModelHandler(SCENE_OBJECT* o, uint32_t event, uintptr_t argument);

// userData holds the record's index plus one, so 0 means no record. The handler test comes first
// because userData on an object with another handler need not be an index into this pool.
VIEW_SPIN* viewSpinOf(const SCENE_OBJECT* o) {
  if (!o || o->handler != rigViewModelHandler) return nullptr;
  const uint32_t i = o->userData;
  return i >= 1 && i <= kViewSpins && gViewSpins[i - 1].used ? &gViewSpins[i - 1] : nullptr;
}

// Turns bones 1 and 2 about their Z axis by the angles that the frame event has accumulated. A
// model with fewer bones gets as many barrels turned as it has.
void poseViewModel(SCENE_OBJECT* o, ANIM_INSTANCE* instance, uint32_t phase, float) {
  if (phase != 1 || !instance) return;
  const VIEW_SPIN* s = viewSpinOf(o);
  if (!s || !o->model) return;
  for (int32_t b = 0; b < 2; ++b) {
    if (uint32_t(b + 1) >= o->model->boneCount()) break;
    xmathQuaternion q;
    const xmathVector z{0, 0, 1};
    xmathQuaternionFromAxisAngle(&z, s->angle[b], &q);
    objectSetIKBoneOrientationRelative(o, instance, b + 1, &q);
  }
}

// Claims a spin record on creation, advances it each frame and gives it back on destruction. The
// pose callback is started only if a record was found, since it has nothing to read without one.
int32_t rigViewModelHandler(SCENE_OBJECT* o, uint32_t event, uintptr_t argument) {
  if (event == OBJECT_EVENT_CREATE) {
    o->userData = 0;
    for (uint32_t i = 0; i < kViewSpins; ++i)
      if (!gViewSpins[i].used) {
        // A reused record still holds the last owner's speeds and angles, so it is reset before
        // being marked used.
        gViewSpins[i] = VIEW_SPIN{};
        gViewSpins[i].used = true;
        o->userData = i + 1;
        break;
      }
    if (o->userData) objectStartCustomAnimation(o, poseViewModel, 0, 8);
    return 1;
  }
  if (event == OBJECT_EVENT_DESTROY) {
    // The record must be looked up before userData is cleared, or it would stay marked used and be
    // lost to later view models.
    if (VIEW_SPIN* s = viewSpinOf(o)) s->used = false;
    o->userData = 0;
    return 1;
  }
  if (event != OBJECT_EVENT_FRAME) return 1;
  // The frame event may carry a pointer to its own time step; with a zero argument the global
  // frame time is used.
  const float dt = argument ? *reinterpret_cast<const float*>(argument) : gFrameTime;
  if (VIEW_SPIN* s = viewSpinOf(o))
    for (int32_t b = 0; b < 2; ++b) {
      // fmod keeps the angle within one turn in either direction, so it does not lose precision as
      // the gun goes on firing.
      s->angle[b] = std::fmod(s->angle[b] + s->speed[b] * dt, 6.2831855f);
      // The decay is per frame, not per second: a shot's speed of 20 is down to about 9.8 after 14
      // frames.
      s->speed[b] *= 0.95f;
    }
  o->flags |= OBJECT_FORCED_VISIBLE;
  return 1;
}


constexpr uint64_t kMountButton = 0x1;
constexpr uint64_t kFireButton = 1ull << 23;

// Matrices keep their translation in elements 12 to 14 and their Z axis in 8 to 10; the code below
// reads facings from the latter.
xmathVector translationOf(const xmathMatrix& m) { return {m.m[12], m.m[13], m.m[14]}; }
// Scene objects keep two placements, and gMatrixBuffer selects the one to read. The reference is
// into the object, so it follows later writes to that placement.
const xmathMatrix& finished(const SCENE_OBJECT* so) { return so->placement[gMatrixBuffer & 1]; }
// The common test before touching an object's placement: it covers null, marked destroyed and no
// scene object.
bool gone(const LEVEL_OBJECT* o) { return !o || (o->linkWord & LOBJ_LINK_DESTROYED) || !o->sceneObject; }
// Gives 0 to 0.999 in steps of 0.001; 1 itself is not reached.
float unitRandom() { return float(effectsRandom() % 1000) * 0.001f; }
uint32_t viewMode() { return (gWorldFlags >> 16) & 0xF; }
// Writes both placements, so finished() returns the new matrix whichever buffer is current, and
// marks both poses dirty.
void placeBoth(SCENE_OBJECT* so, const xmathMatrix& m) {
  so->placement[0] = so->placement[1] = m;
  so->poseDirty[0] = so->poseDirty[1] = 1;
}
// Shifts each buffer from its own position, so a difference between the two is kept, unlike in
// placeBoth.
void moveBoth(SCENE_OBJECT* so, const xmathVector& d) {
  for (xmathMatrix& m : so->placement) m.m[12] += d.x, m.m[13] += d.y, m.m[14] += d.z;
  so->poseDirty[0] = so->poseDirty[1] = 1;
}
int32_t rigState(const RIG_GUN* g) { return int32_t(g->stateWord & 0xF); }
// The state takes the low four bits of stateWord; the rest, such as the barrel bit 8 and the
// near-mark flag, must survive a state change.
void setRigState(RIG_GUN* g, int32_t s) { g->stateWord = (g->stateWord & ~0xFu) | (uint32_t(s) & 0xF); }

// Reads the matrix at the head of a placed item's record. The item must lie inside the loaded
// mission data with 108 bytes available, and a matrix with an infinite or NaN element is refused.
bool readPlacement(const void* item, xmathMatrix* out) {
  const int64_t at = gMissionRoot ? missionOffsetOf(gMissionRoot, item) : -1;
  if (at < 0 || !missionFits(gMissionRoot, uint64_t(at), 108)) return false;
  for (uint32_t k = 0; k < 16; ++k) out->m[k] = missionF32(gMissionRoot, uint32_t(at) + 4 * k);
  for (float v : out->m)
    if (!std::isfinite(v)) return false;
  return true;
}
// Hangs a record with its default member values on a level object. The memory comes from calloc,
// so it pairs with free and not with delete.
template <typename T>
T* makeRecord(LEVEL_OBJECT* o) {
  T* r = new (std::calloc(1, sizeof(T))) T{};
  o->kindData = r;
  return r;
}
// Shared by the tower and its pieces: answers null, with nothing created, when the room, model
// name, placement or model is missing. The caller sets the kind, record and update function.
LEVEL_OBJECT* placedObject(ROOM* room, const void* item, const char* model, xmathMatrix* placed) {
  if (!room || !model || !readPlacement(item, placed)) return nullptr;
  MODEL* m = Mission_GetModel(model, 2, 1);
  if (!m) return nullptr;
  return levelObjectCreate(gMissionScene, m, placed, 0, room->id, 90);
}
CAMERA* viewCamera() { return gCurrentCamera; }
xmathVector modelCentre(const LEVEL_OBJECT* o) { return translationOf(finished(o->sceneObject)); }

// ---------------------------------------------------------------- the arms

RIG_ARMS* armsOf(const SCENE_OBJECT* o) {
  return gRigGunRecord && gRigGunRecord->arms.object == o ? &gRigGunRecord->arms : nullptr;
}
// An id of 0 stands for no animation, so a record whose flinch or idle was never started counts as
// not playing.
bool playing(const SCENE_OBJECT* o, uint32_t id) { return id && o && objectFindAnimationInstance(o, id); }

// xmathMoveTowards returns the step for this frame, not the new value, which is why the result is
// added to current. The joint's speed carries over between frames and smooths the motion.
void steerByStick(GUN_STEER_JOINT* j, float target) {
  j->target = target;
  j->current += xmathMoveTowards(&j->speed, target - j->current, j->maximum, j->rate, gFrameTime, nullptr);
}

// Hangs the arms on the gun's camera each frame, leans them with the stick and now and then starts
// an idle animation.
int32_t rigArmsHandler(SCENE_OBJECT* o, uint32_t event, uintptr_t) {
  if (event != OBJECT_EVENT_FRAME) return 1;
  RIG_ARMS* a = armsOf(o);
  if (!a || !gRigGunRecord) return 1;
  o->ambient[0] = o->ambient[1] = o->ambient[2] = 53;
  o->flags |= OBJECT_FORCED_VISIBLE;
  xmathMatrix m = gRigGunRecord->cameraMatrix;
  xmathVector at;
  // The offset is applied in camera space before the sway turns, so the arms swing about their own
  // origin and not about the camera.
  xmathTransformPoint(&m, &a->offset, &at);
  m.m[12] = at.x, m.m[13] = at.y, m.m[14] = at.z;
  // A stick reading of 64 asks for 64 / 128 * 0.05 = 0.025 radians on this axis.
  steerByStick(&a->sway[1], float(gPad.leftProcY) / 128.0f * 0.05f);
  steerByStick(&a->sway[0], float(gPad.leftProcX) / 128.0f * 0.04f);
  xmathRotateMatrixAboutOwnAxis(&m, a->sway[1].current, 0);
  xmathRotateMatrixAboutOwnAxis(&m, a->sway[0].current, 2);
  placeBoth(o, m);
  // An idle starts only when neither a flinch nor an earlier idle is running. The chance per frame
  // is about 5 in 1000, or 20 in 1000 while either sway is over 0.01 radians.
  if (!playing(o, a->flinch) && !playing(o, a->idle)) {
    const bool swaying = std::fabs(a->sway[0].current) > 0.01f || std::fabs(a->sway[1].current) > 0.01f;
    if (random_int_between(0, 1000) < (swaying ? 20 : 5)) a->idle = objectStartAnimation(o, uint32_t(random_int_between(6, 8)), 24);
  }
  return 1;
}

// ---------------------------------------------------------------- the climb-in shot

int32_t climbModelHandler(SCENE_OBJECT* o, uint32_t event, uintptr_t) {
  if (event != OBJECT_EVENT_FRAME || !o->ground) return 1;
  moveBoth(o, {o->ground[0], o->ground[1], o->ground[2]});
  return 1;
}

// Ends the approach and puts the player behind the gun. It is reached from the climb shot's
// callback, or straight from rigGunClimbIn when there is no hero model to show.
void rigGunTakeControl() {
  RIG_GUN* g = gRigGunRecord;
  LEVEL_OBJECT* gun = gRigGun;
  if (!g || gone(gun)) return;
  gunSuspendGameCamera();
  hudSetMode(1);
  g->cameraOffset = {0, 1.5f, 0.3f};
  // The camera starts with the gun's orientation and its origin at cameraOffset in the gun's
  // space, so the first frame already looks along the gun before any steering has run.
  g->cameraMatrix = finished(gun->sceneObject);
  xmathVector at;
  xmathTransformPoint(&finished(gun->sceneObject), &g->cameraOffset, &at);
  g->cameraMatrix.m[12] = at.x, g->cameraMatrix.m[13] = at.y, g->cameraMatrix.m[14] = at.z;
  if (CAMERA* c = viewCamera()) {
    if (c->object) placeBoth(c->object, g->cameraMatrix);
    cameraSetAmbientShake(c, 1.0f, 0);
  }
  gun->stateFlags |= 0x80;
  // The view model and arms are made only if absent, so taking control again reuses them instead
  // of leaving a second pair in the scene.
  if (!g->viewModel) g->viewModel = rigCreateViewModel(&g->cameraMatrix, "oilriggun_barrell", levelObjectRoom(gun));
  if (!g->arms.object) {
    const xmathVector offset{0, -1.32f, 0.19f};
    rigCreateArms(&g->arms, &g->cameraMatrix, "forearms", levelObjectRoom(gun), &offset, 0.3f, 0.2f, 0.3f, 0.2f);
  }
  gBossServices.trigger(gPlayerLevelObject, 21);  // "Turret activated"
  // From here rigGunUpdate runs the manned frame; the steering, zoom and refire values are reset
  // below, before the next update can read them.
  setRigState(g, RIG_MANNED);
  g->zoom = GUN_ZOOM{};
  g->zoom.maximum = 302, g->zoom.rate = 55;
  g->pitch = GUN_STEER_JOINT{0, 0, 0, 1.0f, 2.51f, 3.5f};
  g->yaw = GUN_STEER_JOINT{0, 0, 0, 1.46f, 2.39f, 2.92f};
  g->refire = 0;
  g->turn = GUN_TURN_RECORD{};
}

// Completion callback of the climb shot. The climbing model is destroyed and its pointer cleared
// before control is taken, so it goes even if the gun has been destroyed meanwhile and
// rigGunTakeControl returns early.
void rigGunClimbInDone() {
  dcamHandBack();
  RIG_GUN* g = gRigGunRecord;
  if (g && g->climbModel) objectDestroy(g->climbModel);
  if (g) g->climbModel = nullptr;
  rigGunTakeControl();
}

void rigGunClimbIn(RIG_GUN* g) {
  const MODEL* heroModel = gPlayerSceneObject ? gPlayerSceneObject->model : nullptr;
  MODEL* model = heroModel && heroModel->name ? Mission_GetModel(heroModel->name, 6, 0) : nullptr;
  if (!model || !gMissionScene) {
    // Without the hero's model there is no shot: the gun is his at once.
    stateAiRefuse(__FILE__, __LINE__, "No Void Harek");
    rigGunTakeControl();
    return;
  }
  g->climbModel = objectCreate(gMissionScene, model, climbModelHandler);
  if (g->climbModel) {
    // The hero's pose saved at mounting is the default; a climb anchor, if one was set, supplies
    // its own placement instead.
    xmathMatrix at = g->heroMatrix;
    if (gRigClimbAnchor) readPlacement(gRigClimbAnchor, &at);
    placeBoth(g->climbModel, at);
    g->climbModel->room = int16_t(gPlayerRoom);
    g->climbAnimation = objectStartAnimation(g->climbModel, 10000, 0x20);
  }
  // Static because the request holds a pointer to this matrix, and the shot goes on after this
  // function has returned.
  static xmathMatrix shot;
  const xmathVector angles{0, 1.0f, 0}, position{27, 41.8f, -87};
  xmathEulerTranslationToMatrix(&shot, &angles, &position);
  DCAM request;
  request.duration = 3.05f;
  request.cameraMatrix = &shot;
  request.room = gPlayerRoom;
  // The gun stays in the climbing state until this callback runs, which is what moves it on to
  // manned.
  dcamPlay(&request, 1, rigGunClimbInDone);
}

// ---------------------------------------------------------------- the manned frame

void autoHelicopters(LEVEL_OBJECT* gun) {
  if (!(gRigHeliFlags & 1)) return;
  const int32_t odds = int32_t((gRigHeliFlags >> 1) & 0x1F);
  if (random_int_between(0, 2000) >= odds) return;
  const xmathVector p = translationOf(finished(gun->sceneObject));
  const float u0 = unitRandom() * 10.0f, u1 = unitRandom() * 10.0f, u2 = unitRandom() * 10.0f;
  // The point lies within 5 units of the gun sideways and 20 to 30 above it. rigHeliSpawn takes
  // only the height and the compass direction from it, so the small random offset decides the side
  // the helicopter comes from.
  const xmathVector start{p.x + u0 - 5, p.y + 20 + u1, p.z + u2 - 5};
  const int32_t low = int32_t((gRigHeliFlags >> 10) & 0xF), high = int32_t((gRigHeliFlags >> 6) & 0xF);
  // The flight time of 10 to 20 seconds sets the distance too. The two armed limits are sorted
  // first, so they may have been given in either order.
  rigHeliSpawn(10.0f + unitRandom() * 10.0f, random_int_between(std::min(low, high), std::max(low, high)),
               int32_t((gRigHeliFlags >> 14) & 0xF), &start);
}

// Recomputes the flag from scratch: set if a live missile projects to within box pixels of the
// point (256, 256) on both axes. One such missile is enough, so the search stops there.
void aimMarkTest(RIG_GUN* g, int32_t box) {
  g->stateWord &= ~RIG_NEAR_MARK;
  for (PROJECTILE_SLOT* s = gProjectilePool.kinds[PK_MISSILE]; s; s = s->kindNext) {
    if (!(s->flags & PROJECTILE_LIVE) || !s->record) continue;
    int32_t x = 0, y = 0;
    if (world_to_screen(s->record->position, &x, &y) && std::abs(x - 256) < box && std::abs(y - 256) < box) {
      g->stateWord |= RIG_NEAR_MARK;
      return;
    }
  }
}

// Fires the two barrels in turn while the button is held. Holding on raises spread from 0 to 1
// over 2.3 seconds, which both widens the shots and speeds them up.
void rigGunFire(LEVEL_OBJECT* gun, RIG_GUN* g) {
  if (!(gPad.held & kFireButton)) {
    // Letting go clears refire as well, so the next press fires at once instead of waiting out the
    // last shot.
    g->refire = g->hold = g->spread = 0;
    return;
  }
  g->hold = std::min(g->hold + gFrameTime, 2.3f);
  g->spread = g->hold / 2.3f;
  if (g->refire <= 0 && g->viewModel) {
    const xmathMatrix& vm = finished(g->viewModel);
    // At full spread the direction is moved by up to 1 / 40 = 0.025 on X and Z and half that on Y,
    // before it is normalised.
    const float s = g->spread / 40.0f;
    xmathVector dir{vm.m[8] + (unitRandom() * 2 - 1) * s, vm.m[9] + (unitRandom() * 2 - 1) * s * 0.5f,
                    vm.m[10] + (unitRandom() * 2 - 1) * s};
    xmathNormalizeVector(&dir, &dir);
    // Bit 8 of stateWord names the barrel for this shot and is flipped straight away, so the next
    // shot takes the other one.
    const int32_t b = int32_t((g->stateWord >> 8) & 1);
    g->stateWord ^= 1u << 8;
    if (SCENE_OBJECT* arms = g->arms.object)
      if (!playing(arms, g->arms.flinch)) objectStartAnimation(arms, b == 0 ? 2 : 1, playing(arms, g->arms.idle) ? 8 : 0);
    static const xmathVector kBarrels[2] = {{-0.55f, 1.0f, 3.0f}, {0.55f, 1.0f, 3.0f}};
    xmathVector start;
    xmathTransformPoint(&vm, &kBarrels[b], &start);
    WepTypes_FirePlayerTurretGun(&start, &dir, levelObjectRoom(gun), gun);
    effectsMuzzleFlash(g->viewModel, &kBarrels[b], 3.0f);
    const uint32_t id = objectStartAnimation(g->viewModel, uint32_t(b + 1), 0);
    if (id) objectSetAnimationSpeed(g->viewModel, id, 2.0f);
    // The barrels are kicked in opposite directions; the view model's frame event then slows them.
    if (VIEW_SPIN* spin = viewSpinOf(g->viewModel)) spin->speed[b] = b == 0 ? 20.0f : -20.0f;
    // Counted in frames' worth of time: 40 frame times, used up faster as spread grows. At a
    // steady frame rate and full spread each frame takes off 1 + 1 / 0.12 = 9.33 of them, so a
    // shot goes off every fifth frame.
    g->refire = 40.0f * gFrameTime;
    gBossServices.sound(gPlayerLevelObject, "plasmafire");
  }
  g->refire = std::max(0.0f, g->refire - ((g->spread / 0.12f) * gFrameTime + gFrameTime));
}

// The order matters: steering feeds the view matrix, the view matrix places the view model, and
// firing takes its muzzle and direction from the view model. The HUD values are copied last, when
// spread and the near-mark flag are current.
void rigGunManned(LEVEL_OBJECT* gun, RIG_GUN* g) {
  autoHelicopters(gun);
  m3PlayerTurretZoom(&g->zoom, 32.0f, 90.0f);
  // The limits move with the current yaw, so the gun can turn all the way round; pitch below has
  // fixed stops at -0.55 and 0.4.
  m3PlayerTurretSteerJoint(&g->yaw, g->yaw.current - 1000.0f, g->yaw.current + 1000.0f, 0x800, 0x1000,
                           gPad.leftProcX, 1.0f);
  m3PlayerTurretSteerJoint(&g->pitch, -0.55f, 0.4f, 0x400, 0x200, gPad.leftProcY, 1.0f);
  m3PlayerTurretViewMatrix(&finished(gun->sceneObject), &g->cameraOffset, g->yaw.current, g->pitch.current,
                           &g->cameraMatrix);
  if (CAMERA* c = viewCamera())
    if (c->object) c->object->placement[gPrevMatrixBuffer & 1] = g->cameraMatrix;
  if (g->viewModel) {
    xmathMatrix m = g->cameraMatrix;
    // The gun model hangs 1.5 units below the camera along the camera's own down axis, so it stays
    // put on screen as the view pitches.
    const xmathVector down{0, -1.5f, 0};
    xmathVector at;
    xmathTransformPoint(&g->cameraMatrix, &down, &at);
    m.m[12] = at.x, m.m[13] = at.y, m.m[14] = at.z;
    placeBoth(g->viewModel, m);
  }
  aimMarkTest(g, 50);
  rigGunFire(gun, g);
  g->hud.gauge = g->spread;
  g->hud.flags = g->stateWord & RIG_NEAR_MARK;
}

// ---------------------------------------------------------------- helicopters

RIG_HELI* heliOf(LEVEL_OBJECT* o);
void rigHeliUpdate(LEVEL_OBJECT* heli);

// The tumble of a shot-down helicopter, one record per falling one.
struct RIG_HELI_CRASH {
  bool used = false, started = false;
  LEVEL_OBJECT* heli = nullptr;
  xmathMatrix base{};
  float time = 0;
  float pitchSpeed = 0, spinSpeed = 0, rollSpeed = 0;
  xmathVector velocity{0, 0, 0};
  xmathVector angles{0, 0, 0};
  float spinAcceleration = 0;
  // The helicopter's movement in its last flying frame, copied by rigHeliHit; the first crash
  // frame turns it into a velocity.
  xmathVector lastMove{0, 0, 0};
  uint32_t flame = 0;
};
constexpr uint32_t kCrashes = 16;
RIG_HELI_CRASH gCrashes[kCrashes];

// Same scheme as viewSpinOf: a one-based index in userData, trusted only while the crash handler
// is on the object.
RIG_HELI_CRASH* crashOf(const SCENE_OBJECT* o) {
  if (!o || o->handler != rigHeliCrashHandler) return nullptr;
  const uint32_t i = o->userData;
  return i >= 1 && i <= kCrashes && gCrashes[i - 1].used ? &gCrashes[i - 1] : nullptr;
}

}  // namespace
// Takes over a scene object that already exists, which is why a create event is an error here. It
// tumbles the wreck until it has fallen for 8 seconds or is below height 35, then blows it up.
int32_t rigHeliCrashHandler(SCENE_OBJECT* o, uint32_t event, uintptr_t argument) {
  if (event == OBJECT_EVENT_CREATE) {
    ASSERT(false, "Didn't expect object to be created with this ctrlsub!");
    return 0;
  }
  RIG_HELI_CRASH* c = crashOf(o);
  if (event == OBJECT_EVENT_DESTROY) {
    if (c) {
      // Destroyed in mid-fall, for instance when the level goes: the flame is stopped and the
      // record returned to the pool here, since the landing code will not run.
      if (c->flame) kill_particle_system(c->flame, 1);
      *c = RIG_HELI_CRASH{};
    }
    o->userData = 0;
    return 1;
  }
  if (event != OBJECT_EVENT_FRAME || !c) return 1;
  const float dt = argument ? *reinterpret_cast<const float*>(argument) : gFrameTime;
  if (!c->started) {
    c->started = true;
    // base keeps the rotation from the start of the fall while its translation moves; the angles
    // add up from zero and are applied to it afresh each frame, so rounding does not build up in
    // the rotation.
    c->base = finished(o);
    // Last frame's movement over this frame's time: a frame of no time starts it still.
    c->velocity = dt > 0 ? xmathVector{c->lastMove.x / dt, c->lastMove.y / dt, c->lastMove.z / dt} : xmathVector{0, 0, 0};
    c->spinAcceleration = (effectsRandom() & 1) ? 4.0f : -4.0f;
  }
  c->time += dt;
  const float height = finished(o).m[13];
  if (c->time <= 8.0f && height >= 35.0f) {
    // The spin gains 4 radians a second each second, one way or the other at random, and levels
    // off just past 4, after about one second.
    if (std::fabs(c->spinSpeed) > 4.0f) c->spinAcceleration = 0;
    c->spinSpeed += c->spinAcceleration * dt;
    // Element 5 is the vertical part of the up axis. Once the wreck leans more than about 18
    // degrees (cosine 0.95) its pitching is halved each frame, so it spins down tilted rather than
    // tumbling end over end.
    if (finished(o).m[5] <= 0.95f) c->pitchSpeed *= 0.5f;
    else c->pitchSpeed += 3.0f * dt;
    c->angles.x += c->pitchSpeed * dt, c->angles.y += c->spinSpeed * dt, c->angles.z += c->rollSpeed * dt;
    xmathMatrix turn, m;
    xmathEulerToRotationMatrix(&turn, c->angles.x, c->angles.y, c->angles.z);
    xmathMultiplyMatrix(&turn, &c->base, &m);
    const xmathVector nose{m.m[8], m.m[9], m.m[10]};
    // Besides the speed it had, the wreck is pushed 30 units a second along its nose, so as it
    // spins its path curls. The old horizontal speed dies away by a tenth each frame.
    c->base.m[12] += c->velocity.x * dt + nose.x * 30.0f * dt;
    c->base.m[13] += c->velocity.y * dt;
    c->base.m[14] += c->velocity.z * dt + nose.z * 30.0f * dt;
    m.m[12] = c->base.m[12], m.m[13] = c->base.m[13], m.m[14] = c->base.m[14];
    c->velocity.x *= 0.9f, c->velocity.z *= 0.9f;
    c->velocity.y -= 6.0f * dt;
    placeBoth(o, m);
    return 1;
  }
  // Down: the flame goes, the wreck explodes and the helicopter with it.
  if (c->flame) kill_particle_system(c->flame, 1);
  c->flame = 0;
  // Read before the record is reset below, because the helicopter still has to be destroyed after
  // that.
  LEVEL_OBJECT* heli = c->heli;
  const xmathVector at = translationOf(finished(o));
  effectsExplosion(&at, 16.0f, 1);
  // The handler comes off before the object is destroyed, so its destroy event does not come back
  // here for a record already given up.
  o->handler = nullptr;
  *c = RIG_HELI_CRASH{};
  o->userData = 0;
  if (heli && heli->sceneObject == o) levelObjectDestroy(heli);
  return 1;
}
namespace {

// A null update function is accepted because rigHeliHit clears it on a falling helicopter. Callers
// that want a flying one must also test for rigHeliUpdate.
RIG_HELI* heliOf(LEVEL_OBJECT* o) {
  return o && o->kind == RIG_HELI_KIND && o->kindData && (o->update == rigHeliUpdate || o->update == nullptr)
             ? static_cast<RIG_HELI*>(o->kindData)
             : nullptr;
}

// Flies in a straight line at 20 units a second, fires at its target now and then, and removes
// itself when its lifetime runs out.
void rigHeliUpdate(LEVEL_OBJECT* heli) {
  RIG_HELI* h = heliOf(heli);
  if (!h || !heli->sceneObject) return;
  const xmathVector d{h->direction.x * 20.0f * gFrameTime, h->direction.y * 20.0f * gFrameTime,
                      h->direction.z * 20.0f * gFrameTime};
  moveBoth(heli->sceneObject, d);
  // Kept for rigHeliHit, which starts the fall from this movement.
  h->lastMove = d, h->lastFrameTime = gFrameTime;
  LEVEL_OBJECT* hero = gone(h->target) ? nullptr : h->target;
  // The low four flag bits say whether it is armed. Unarmed, or outside view mode 2, the missile
  // timer stands still.
  if ((h->flags & 0xF) && viewMode() == 2 && hero) {
    h->missileTimer += gFrameTime;
    const xmathMatrix& m = finished(heli->sceneObject);
    const xmathVector p = translationOf(m), q = translationOf(finished(hero->sceneObject));
    const xmathVector to{q.x - p.x, q.y - p.y, q.z - p.z};
    const float dist = xmathVectorLength(&to);
    const bool front = to.x * m.m[8] + to.y * m.m[9] + to.z * m.m[10] > 0;
    // A missile needs 1.5 seconds since the last, the target ahead of the nose and 40 to 250 units
    // away, and then a chance of about 4 in 1000 per frame.
    if (h->missileTimer > 1.5f && front && dist >= 40.0f && dist <= 250.0f && random_int_between(0, 1000) < 4) {
      // With the target 30 below and 40 ahead along +Z, yaw is 0 and pitch is atan2(-30, 40),
      // about -0.64.
      const float yaw = std::atan2(to.x, to.z), pitch = std::atan2(to.y, std::sqrt(to.x * to.x + to.z * to.z));
      WepTypes_FireHeliMissile(&p, levelObjectRoom(heli), pitch, yaw, heli, hero, 0);
      h->missileTimer = 0;
    }
    // Marks a helicopter that has come close; the target indicator then prefers others to it. The
    // bit is not cleared again.
    if (dist < 40.0f) h->flags |= 1u << 10;
  }
  h->lifetime -= gFrameTime;
  // Must stay the last step, as the object and its record are not to be used afterwards.
  if (h->lifetime <= 0) levelObjectDestroy(heli);
}

// ---------------------------------------------------------------- the tower and its pieces

struct RIG_PIECE {
  xmathVector offset{0, 0, 0};
  int32_t stored = 0;
  int32_t hits = 0;
};
// Turns the tower at 0.12 radians a second, a full turn in about 52 seconds. The attached pieces
// read its placement to follow it.
void rigPlatformUpdate(LEVEL_OBJECT* o) {
  SCENE_OBJECT* so = o->sceneObject;
  if (!so) return;
  so->flags = (so->flags | 0x4040000u) & ~0x100u;
  so->ambient[0] = 20, so->ambient[1] = 10, so->ambient[2] = 0;
  xmathMatrix m;
  xmathRotateMatrixWorldY(&finished(so), &m, 0.12f * gFrameTime);
  placeBoth(so, m);
}
// Carries a piece round with the tower while it turns the other way about itself at 0.36 radians a
// second.
void rigAttachUpdate(LEVEL_OBJECT* o) {
  RIG_PIECE* p = static_cast<RIG_PIECE*>(o->kindData);
  if (!p || !o->sceneObject || gone(gRigPlatform)) return;
  const xmathMatrix& platform = finished(gRigPlatform->sceneObject);
  xmathMatrix m = finished(o->sceneObject);
  // The offset is taken on the first update that finds a tower, not at creation, so a piece may be
  // created before the tower.
  if (!p->stored) {
    const xmathVector d{m.m[12] - platform.m[12], m.m[13] - platform.m[13], m.m[14] - platform.m[14]};
    xmathInverseRotateVector(&platform, &d, &p->offset);
    p->stored = 1;
  }
  xmathVector at;
  xmathTransformPoint(&platform, &p->offset, &at);
  xmathMatrix turned;
  xmathRotateMatrixWorldY(&m, &turned, -0.36f * gFrameTime);
  // The position comes from the tower and the rotation from the piece, so the translation is put
  // in after the turn.
  turned.m[12] = at.x, turned.m[13] = at.y, turned.m[14] = at.z;
  placeBoth(o->sceneObject, turned);
}
void rigPieceCreate(ROOM* room, const void* item, const char* model, uint16_t kind, int32_t hits) {
  xmathMatrix placed;
  LEVEL_OBJECT* o = placedObject(room, item, model, &placed);
  if (!o) return;
  o->kind = kind;
  RIG_PIECE* p = makeRecord<RIG_PIECE>(o);
  p->hits = hits;
  levelObjectSetUpdateFunction(o, rigAttachUpdate);
}
// Both the kind and the update function must match before kindData is read as a RIG_PIECE;
// otherwise the hit is ignored.
RIG_PIECE* pieceOf(LEVEL_OBJECT* o, uint16_t kind) {
  return o && o->kind == kind && o->update == rigAttachUpdate ? static_cast<RIG_PIECE*>(o->kindData) : nullptr;
}

}  // namespace

// Answers null, and logs it, when the model or scene is missing. The gun keeps working without a
// view model but cannot fire, as rigGunFire takes the muzzle from it.
SCENE_OBJECT* rigCreateViewModel(const xmathMatrix* matrix, const char* modelName, int32_t room) {
  MODEL* model = modelName ? Mission_GetModel(modelName, 2, 0) : nullptr;
  if (!model || !matrix || !gMissionScene) {
    stateAiRefuse(__FILE__, __LINE__, "bad rig gun");
    return nullptr;
  }
  SCENE_OBJECT* o = objectCreate(gMissionScene, model, rigViewModelHandler);
  if (!o) return nullptr;
  o->placement[0] = o->placement[1] = *matrix;
  o->room = int16_t(room);
  o->flags &= ~OBJECT_RECEIVES_SHADOWS;
  return o;
}

// The record is cleared first, even if nothing can then be created. An object it already held
// would be forgotten, not destroyed, so callers check for one beforehand, as rigGunTakeControl
// does.
void rigCreateArms(RIG_ARMS* record, const xmathMatrix* matrix, const char* modelName, int32_t room,
                   const xmathVector* offset, float firstMax, float firstRate, float secondMax, float secondRate) {
  if (!record) return;
  *record = RIG_ARMS{};
  MODEL* model = modelName ? Mission_GetModel(modelName, 2, 0) : nullptr;
  if (!model || !matrix || !gMissionScene) {
    stateAiRefuse(__FILE__, __LINE__, "bad arms mdl");
    return;
  }
  record->offset = offset ? *offset : xmathVector{0, 0, 0};
  record->sway[0].maximum = firstMax, record->sway[0].rate = firstRate;
  record->sway[1].maximum = secondMax, record->sway[1].rate = secondRate;
  record->object = objectCreate(gMissionScene, model, rigArmsHandler);
  if (!record->object) return;
  placeBoth(record->object, *matrix);
  record->object->room = int16_t(room);
}

// ---------------------------------------------------------------- the gun

void rigGunCreate(ROOM* room, const void* item, const char* model) {
  xmathMatrix placed;
  if (!room || !model || !readPlacement(item, &placed)) return;
  MODEL* m = Mission_GetModel(model, 2, 1);
  if (!m) return;
  LEVEL_OBJECT* o = levelObjectCreate(gMissionScene, m, &placed, 0, room->id, 88);
  if (!o) return;
  o->flags |= LOBJ_OUT_OF_PLAY;  // hidden, without collision
  levelObjectSetCameraCollidable(o, 1);
  RIG_GUN* g = makeRecord<RIG_GUN>(o);
  levelObjectSetUpdateFunction(o, rigGunUpdate);
  setRigState(g, RIG_FREE);
  g->hud.smooth.maxSpeed = 200, g->hud.smooth.accel = 500;
  gRigGun = o;
  gRigGunRecord = g;
}

void rigGunUpdate(LEVEL_OBJECT* gun) {
  RIG_GUN* g = gun == gRigGun ? gRigGunRecord : nullptr;
  if (!g || !gun->sceneObject) return;
  if (rigState(g) == RIG_FREE) {
    LEVEL_OBJECT* hero = gPlayerLevelObject;
    if (gone(hero)) return;
    const xmathVector a = translationOf(finished(gun->sceneObject)), b = translationOf(finished(hero->sceneObject));
    // Needs the hero within 3.8 units and the button pressed this frame; holding it down while
    // walking up does nothing.
    if (xmathDistance(&a, &b) < 3.8f && (gPad.held & ~gPad.previous & kMountButton)) rigGunMount();
  } else if (rigState(g) == RIG_MANNED) {
    rigGunManned(gun, g);
  }
}

void rigGunMount() {
  RIG_GUN* g = gRigGunRecord;
  LEVEL_OBJECT* gun = gRigGun;
  if (!g || gone(gun) || gone(gPlayerLevelObject) || rigState(g) != RIG_FREE) return;
  voidArenaRaiseStage();
  // Saved before the hero is handed over to the gun, because the climbing model starts from this
  // pose.
  g->heroMatrix = finished(gPlayerLevelObject->sceneObject);
  const xmathVector offset{0, 0.75f, 0};
  levelObjectHeroTakeControl(gun->sceneObject, &offset, 0x40400000, 2, 0, 0, 0);
  // Must come before rigGunClimbIn: without a hero model that call goes straight to manned, and
  // setting the climbing state afterwards would leave the gun stuck in it.
  setRigState(g, RIG_CLIMBING);
  gPlayerLevelObject->health = gPlayerLevelObject->maxHealth;
  rigGunClimbIn(g);
}

int32_t rigGunIsBusy(LEVEL_OBJECT*) { return gRigGunRecord && rigState(gRigGunRecord) == RIG_CLIMBING ? 1 : 0; }

RIG_GUN_HUD* rigGunHud() { return gRigGunRecord ? &gRigGunRecord->hud : nullptr; }

// In view mode 2 a blast shakes the view, and about four times in ten it makes the arms flinch
// unless they already are. The flinch id is kept so that firing and idling leave the arms alone
// meanwhile.
void rigGunMissileBlast(const xmathVector* point) {
  if (viewMode() != 2 || !point) return;
  if (RIG_GUN* g = gRigGunRecord)
    if (SCENE_OBJECT* arms = g->arms.object)
      if (random_int_between(0, 100) < 40 && !playing(arms, g->arms.flinch))
        g->arms.flinch = objectStartAnimation(arms, uint32_t(random_int_between(3, 5)), 8);
  gBossServices.shake(point, 2.5f, 9);
}

// ---------------------------------------------------------------- helicopters

void rigHeliSpawn(float seconds, int32_t armed, int32_t hits, const xmathVector* start) {
  LEVEL_OBJECT* hero = gPlayerLevelObject;
  // A NaN must be caught here, because the clamp further down would let it through.
  if (!start || gone(hero) || !gMissionScene || !std::isfinite(seconds)) return;
  const xmathVector h = translationOf(finished(hero->sceneObject));
  xmathVector d{start->x - h.x, 0, start->z - h.z};
  if (xmathNormalizeVector(&d, &d) <= 1.0e-4f || !std::isfinite(d.x)) {
    // From straight above him it would have no way to go: it flies along the gun's facing.
    xmathVector f{0, 0, 1};
    if (!gone(gRigGun)) f = {finished(gRigGun->sceneObject).m[8], 0, finished(gRigGun->sceneObject).m[10]};
    if (xmathNormalizeVector(&f, &f) <= 1.0e-4f) f = {0, 0, 1};
    d = {-f.x, 0, -f.z};
  }
  seconds = std::clamp(seconds, 0.0f, 600.0f);
  MODEL* model = Mission_GetModel("choper.mdl", 2, 0);
  if (!model) return;
  xmathMatrix m;
  xmathIdentityMatrix(&m);
  // Facing -d: its Z axis along the flight.
  m.m[8] = -d.x, m.m[10] = -d.z;
  // The X axis is worked out from Z with Y straight up, which keeps the matrix a proper rotation.
  // Flying along +Z (d.z = -1) gives X = (1, 0, 0), the identity.
  m.m[0] = -d.z, m.m[2] = d.x;
  m.m[12] = h.x + d.x * 20.0f * seconds, m.m[13] = start->y, m.m[14] = h.z + d.z * 20.0f * seconds;
  LEVEL_OBJECT* o = levelObjectCreate(gMissionScene, model, &m, 0, gPlayerRoom, 90);
  if (!o) return;
  o->kind = RIG_HELI_KIND;
  RIG_HELI* r = makeRecord<RIG_HELI>(o);
  levelObjectSetUpdateFunction(o, rigHeliUpdate);
  heliInitRotors(o);
  heliSpinRotors(o, 1);
  r->target = hero;
  r->heroAtSpawn = h;
  r->direction = {-d.x, 0, -d.z};
  // Bits 0 to 3 hold armed and 4 to 9 the hits left. Values are clamped before packing so that a
  // large one cannot spill into the next field.
  r->flags = (uint32_t(std::clamp(armed, 0, 15)) & 0xF) | ((uint32_t(std::clamp(hits, 0, 63)) & 0x3F) << 4);
  // Twice the time to reach the hero: with 10 seconds it starts 200 units away, passes over at 10
  // and is removed at 20, 200 units beyond.
  r->lifetime = 2.0f * seconds;
}

// Values are masked, not clamped: odds of 32 become 0. Example: on, odds 20, armed 2 to 5 and 3
// hits pack to 1 + 40 + 320 + 2048 + 49152 = 0xC969.
void rigSetHeliFlags(int32_t on, int32_t odds, int32_t armedLow, int32_t armedHigh, int32_t hits) {
  gRigHeliFlags = (on ? 1u : 0u) | ((uint32_t(odds) & 0x1F) << 1) | ((uint32_t(armedHigh) & 0xF) << 6) |
                  ((uint32_t(armedLow) & 0xF) << 10) | ((uint32_t(hits) & 0xF) << 14);
}

// Takes one hit off. While some remain there is a small blast; at zero the helicopter stops flying
// and is handed to the crash handler. Started with 3 hits it falls on the third; with 0 or 1, on
// the first.
void rigHeliHit(LEVEL_OBJECT* heli, const xmathVector* point) {
  RIG_HELI* h = heliOf(heli);
  if (!h || !point || !heli->sceneObject || heli->update != rigHeliUpdate) return;
  int32_t hits = int32_t((h->flags >> 4) & 0x3F) - 1;
  if (hits < 0) hits = 0;
  h->flags = (h->flags & ~(0x3Fu << 4)) | (uint32_t(hits) << 4);
  if (hits > 0) {
    effectsExplosion(point, 0.8f, 0);
    return;
  }
  effectsExplosion(point, 12.0f, 1);
  heli->flags |= LOBJ_OUT_OF_PLAY;
  // Stops the level flight, so the crash handler alone moves it, and makes the check at the top
  // turn away further hits during the fall.
  levelObjectSetUpdateFunction(heli, nullptr);
  SCENE_OBJECT* so = heli->sceneObject;
  // The crash uses the scene object's handler and userData, so both have to be free.
  if (!ASSERT(so->handler == nullptr && so->userData == 0, "Helicopter already has data attached to object!")) return;
  RIG_HELI_CRASH* c = nullptr;
  for (uint32_t i = 0; i < kCrashes && !c; ++i)
    if (!gCrashes[i].used) {
      c = &gCrashes[i];
      *c = RIG_HELI_CRASH{};
      c->used = true;
      so->userData = i + 1;
    }
  if (!c) {
    // More falling at once than the tumble records: this one goes up at once.
    levelObjectDestroy(heli);
    return;
  }
  c->heli = heli;
  // If it was hit before its first flying frame no movement is known, and the fall starts from
  // rest.
  c->lastMove = h->lastFrameTime > 0 ? h->lastMove : xmathVector{0, 0, 0};
  if (!h->flame) {
    int32_t best = 0;
    float bestD = 1e30f;
    // The flame is attached to the bone nearest the hit so that it burns where the shot landed;
    // without bone matrices it goes on bone 0.
    const xmathMatrix* bones = so->boneMatrices[gMatrixBuffer & 1];
    const uint32_t n = bones && so->model ? so->model->boneCount() : 0;
    for (uint32_t b = 0; b < n; ++b) {
      const xmathVector p = translationOf(bones[b]);
      const float dd = xmathDistanceSquared(&p, point);
      if (dd < bestD) bestD = dd, best = int32_t(b);
    }
    const xmathVector zero{0, 0, 0};
    h->flame = create_particle_system("heliflame", &zero, nullptr, so, int8_t(best), 1.0f, gMissionScene,
                                      levelObjectRoom(heli), 0);
  }
  // The flame id moves to the crash record and is cleared here, leaving one owner to stop it.
  c->flame = h->flame;
  h->flame = 0;
  // Set last, once the record is complete: from here the frame events find it through crashOf.
  so->handler = rigHeliCrashHandler;
}

// ---------------------------------------------------------------- the tower

void rigPlatformCreate(ROOM* room, const void* item, const char* model) {
  xmathMatrix placed;
  LEVEL_OBJECT* o = placedObject(room, item, model, &placed);
  if (!o) return;
  levelObjectSetCameraCollidable(o, 1);
  levelObjectSetUpdateFunction(o, rigPlatformUpdate);
  gRigPlatform = o;
}
// Only the pointer is kept, so the mission data has to stay loaded until the climb has read the
// placement.
void rigSetClimbAnchor(ROOM*, const void* item) { gRigClimbAnchor = item; }
void rigSpinnerCreate(ROOM* room, const void* item, const char* model) {
  rigPieceCreate(room, item, model, RIG_SPINNER_KIND, 0);
}
void rigTargetCreate(ROOM* room, const void* item, const char* model) {
  rigPieceCreate(room, item, model, RIG_TARGET_KIND, 10);
}
void rigDishCreate(ROOM* room, const void* item, const char* model) {
  rigPieceCreate(room, item, model, RIG_DISH_KIND, 3);
}

// Takes ten hits: nine make the piece pulse and the tenth blows it up. It does not count towards
// the tower's destruction.
void rigTargetHit(LEVEL_OBJECT* o, const xmathVector*) {
  RIG_PIECE* p = pieceOf(o, RIG_TARGET_KIND);
  if (!p || gone(o)) return;
  if (--p->hits > 0) {
    levelObjectStartColourPulse(o, 200, 200, 200, 20, 1);
    return;
  }
  // Taken before the piece is destroyed, since it reads the scene object's placement.
  const xmathVector at = modelCentre(o);
  effectsExplode(&at, levelObjectRoom(o), 2.2f, 0.0f, 1, 0.0f, nullptr, 0);
  levelObjectDestroy(o);
}

void rigDishHit(LEVEL_OBJECT* o, const xmathVector*) {
  RIG_PIECE* p = pieceOf(o, RIG_DISH_KIND);
  if (!p || gone(o)) return;
  if (--p->hits > 0) {
    levelObjectStartColourPulse(o, 200, 200, 200, 20, 1);
    return;
  }
  ++gRigTargetsDestroyed;
  const xmathVector at = modelCentre(o);
  // Exactly the twelfth dish fires the trigger and gets the large explosion; the others get the
  // small one.
  if (gRigTargetsDestroyed == 12) {
    gBossServices.trigger(gPlayerLevelObject, 37);  // "Player destroyed Oil Rig Tower"
    effectsExplosion(&at, 24.0f, 0);
  } else {
    effectsExplosion(&at, 6.0f, 0);
  }
  levelObjectDestroy(o);
}

// ---------------------------------------------------------------- the target indicator

void rigDrawTargetIndicator() {
  RIG_GUN* g = gRigGunRecord;
  if (!g || gone(gRigGun)) return;
  const xmathVector gunAt = translationOf(finished(gRigGun->sceneObject));
  LEVEL_OBJECT* best[2] = {nullptr, nullptr};
  float bestD[2] = {1e30f, 1e30f};
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next) {
    RIG_HELI* h = gone(o) ? nullptr : heliOf(o);
    if (!h || o->update != rigHeliUpdate) continue;
    const xmathVector p = translationOf(finished(o->sceneObject));
    const float d = xmathDistance(&p, &gunAt);
    // Slot 0 takes the nearest helicopter that has not come close yet, slot 1 the nearest that
    // has. The second is used only when the first is empty, even if it is nearer.
    const int32_t k = (h->flags & (1u << 10)) ? 1 : 0;
    if (d < bestD[k]) bestD[k] = d, best[k] = o;
  }
  LEVEL_OBJECT* heli = best[0] ? best[0] : best[1];
  RIG_INDICATOR& in = g->indicator;
  // Fades by 4 a call, so 32 calls from nothing to 128. The fade-out goes on while nothing is
  // drawn, so a helicopter that appears soon after starts part-way up.
  in.alpha = int16_t(std::clamp(in.alpha + (heli ? 4 : -4), 0, 128));
  if (!heli) return;
  const xmathMatrix& cam = g->cameraMatrix;
  const xmathVector p = translationOf(finished(heli->sceneObject));
  const xmathVector d{p.x - cam.m[12], p.y - cam.m[13], p.z - cam.m[14]};
  xmathVector local;
  xmathInverseRotateVector(&cam, &d, &local);
  const bool behind = local.z <= 0;
  // Kept at 0.01 or more, so a helicopter level with the camera does not cause a division by zero.
  const float depth = std::max(std::fabs(local.z), 0.01f);
  float sx = local.x / depth * 256.0f, sy = -local.y / depth * 256.0f;
  if (behind) sx = -sx, sy = -sy;
  const uint32_t alpha = uint32_t(in.alpha);
  in.colour = behind ? (128u | (128u << 8) | (128u << 16)) : (255u << 8);
  in.colour |= alpha << 24;
  const float larger = std::max(std::fabs(sx), std::fabs(sy));
  // The distance from the centre grows with the offset and stops at 0.11: an offset of 64 gives
  // 0.055, and 128 or more gives 0.11.
  in.targetRadius = larger >= 128.0f ? 0.11f : larger * 0.11f / 128.0f;
  // Only the radius is smoothed; the direction follows the helicopter at once.
  in.radius += xmathMoveTowards(&in.radiusSpeed, in.targetRadius - in.radius, 0.4f, 100.0f, gFrameTime, nullptr);
  const float l = std::sqrt(sx * sx + sy * sy);
  // With the helicopter dead centre the length is 0, and the marker sits in the middle instead of
  // dividing by it.
  const float ux = l > 0 ? sx / l : 0, uy = l > 0 ? sy / l : 0;
  in.x = 0.5f + in.radius * ux;
  in.y = 0.5f + in.radius * uy * 1.3f;
  // Screen fractions become pixels of a 512 by 448 picture, less 10 and 11 to centre the 20 by 21
  // sprite. A target far to the right settles at x = 0.61, drawn from pixel 302.
  add_prim_sprite(nullptr, 460, int32_t(in.x * 512.0f - 10.0f), int32_t(in.y * 448.0f - 11.0f), 50000,
                  int32_t(0.04f * 512.0f), int32_t(0.048f * 448.0f), in.colour, 1.0f, 0, 0);
}

// The hero died while the rig gun had the view: the gun stays manned (it has no way out of that
// state) and the death handler fails the mission at once, so nothing of the gun changes here.
void bossEndGunModeOnDeath() {}
