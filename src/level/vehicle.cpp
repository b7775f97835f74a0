// Vehicles.
#include "level/vehicle.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "ai/AIMOVE.h"
#include "ai/SUPP.h"
#include "ai/ai.h"
#include "ai/soldier_tablewords.h"
#include "ai/weapons.h"
#include "bosses/gunship.h"
#include "bosses/heli.h"
#include "bosses/troopcoop.h"
#include "collision/los.h"
#include "collision/navimove.h"
#include "collision/room.h"
#include "core/gamestate.h"
#include "core/platform/vyx/plat.h"
#include "core/useful.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "level/missionalarm.h"
#include "level/missiondata.h"
#include "level/missionneeds.h"
#include "psys/effects.h"
#include "render/model.h"
#include "render/object.h"
#include "sound/sndemit.h"
#include "sound/sndscript.h"

// Turns mission vehicle records into level objects and runs their wheels, mounted guns, turret and
// driving states. vehicleCreate checks a record, makes the object and fills the stores that later
// calls look up by object: a turret record in turrets(), and wheel and gun blocks in extraData and
// extraData2, marked as this module's in blockOwners(). The control states at the end switch
// between standing idle, driving a rail and firing the turret, and their callbacks read those
// stores. The turret state can start once vehicleSetGunner has seated a gunner and
// vehicleSetTurretTarget has given an aim.
SNDSCRIPT_INSTRUCTION* gVehicleEngineSFX = nullptr;

namespace {
constexpr float kFiveDegrees = 0.08726647f;
constexpr float kPitchLimit = 0.5235988f;

MISSION_ROOT* root() { return gMissionRoot; }
// A scene object keeps two placements. gPrevMatrixBuffer picks the one this module treats as
// current; gMatrixBuffer picks the one that vehicleStandStill copies from.
xmathMatrix& thisFrame(SCENE_OBJECT* so) { return so->placement[gPrevMatrixBuffer & 1]; }
xmathMatrix& lastFrame(SCENE_OBJECT* so) { return so->placement[gMatrixBuffer & 1]; }

// Keyed by object address. An unordered_map does not move its elements when it grows, so a pointer
// got from vehicleTurret holds until vehicleDestroyed erases the entry.
std::unordered_map<const LEVEL_OBJECT*, VEHICLE_TURRET>& turrets() {
  static std::unordered_map<const LEVEL_OBJECT*, VEHICLE_TURRET> t;
  return t;
}

float frand() { return float(effectsRandom() % 10000) / 10000.0f; }
// Brings an angle into -pi to pi by whole turns, so the difference of two headings becomes the
// short way round: 3.5 becomes about -2.78.
float wrapAngle(float a) {
  while (a > 3.14159265f) a -= 6.2831853f;
  while (a < -3.14159265f) a += 6.2831853f;
  return a;
}

// The type record of a vehicle record (its offset), -1 for none.
int64_t typeOf(const void* record) {
  // A vehicle record lies in the MT_RECORD12 table, with its type at byte 4 and its mission object
  // at byte 8. The type must have 36 bytes inside the mission data, because later reads reach the
  // 16-bit state type at byte 32.
  const int64_t at = missionOffsetOf(root(), record);
  if (missionIndexOf(root(), MT_RECORD12, at) < 0) return -1;
  const int64_t t = missionPointer(root(), uint32_t(at) + 4);
  return t >= 0 && missionFits(root(), uint64_t(t), 36) ? t : -1;
}
const char* typeName(int64_t type) {
  const char* n = type >= 0 ? missionText(root(), uint32_t(type)) : nullptr;
  return n ? n : "?";
}
int16_t stateTypeOf(const LEVEL_OBJECT* o) {
  const int64_t t = missionOffsetOf(root(), o ? o->classDef : nullptr);
  return t >= 0 ? missionI16(root(), uint32_t(t) + 32) : int16_t(-1);
}

// The caller must know that the object has a scene object with a model and that mount is below the
// model's mount count.
xmathVector mountWorld(const LEVEL_OBJECT* o, uint32_t mount) {
  const MODEL_MOUNT m = modelMount(o->sceneObject->model, mount);
  xmathVector out;
  xmathTransformPoint(&thisFrame(o->sceneObject), &m.offset, &out);
  return out;
}
// Aims half a unit above the hero's origin. Without a hero the answer is the world origin, so
// callers test for him first.
xmathVector heroAim() {
  LEVEL_OBJECT* h = gPlayerLevelObject;
  if (!h || !h->sceneObject) return {0, 0, 0};
  xmathVector p = useful_translation(h->sceneObject->placement[gPrevMatrixBuffer & 1]);
  p.y += 0.5f;
  return p;
}
// The yaw and pitch of a direction in the matrix's frame.
void anglesTo(const xmathMatrix& m, const xmathVector& from, const xmathVector& to, float* yaw, float* pitch) {
  // The direction is turned into the matrix's own frame, where z is ahead. Pitch is negated, so a
  // target above gives a negative one: a local direction of (1, 1, 1) gives yaw 0.785 and pitch
  // -0.615.
  const xmathVector d{to.x - from.x, to.y - from.y, to.z - from.z};
  xmathVector l;
  xmathInverseRotateVector(&m, &d, &l);
  *yaw = std::atan2(l.x, l.z);
  *pitch = -std::atan2(l.y, std::sqrt(l.x * l.x + l.z * l.z));
}
// Room geometry is tested first, then objects. The hero does not block the line, because it is
// aimed at him; another object hit on the way does.
bool clearLine(LEVEL_OBJECT* vehicle, const xmathVector& from, const xmathVector& to) {
  const int32_t room = levelObjectRoom(vehicle);
  const LOS_RESULT* g = losTestRoomGeometry(&from, room, &to, nullptr, 0.0f, 0);
  if (g->code != LOS_CLEAR) return false;
  const LOS_OBJECT_HIT* h = losFindNearestObjectHit(vehicle, nullptr, room, &from, &to, 0, 0.2f);
  return !h->hit || h->object == gPlayerLevelObject;
}

// The objects whose wheel and gun blocks this module made, by their serial: only theirs are read
// as vehicle blocks (a reused record, or another object on a rail, keeps blocks of its own).
std::unordered_map<const LEVEL_OBJECT*, uint16_t>& blockOwners() {
  static std::unordered_map<const LEVEL_OBJECT*, uint16_t> o;
  return o;
}
bool ownsBlocks(const LEVEL_OBJECT* o) {
  auto it = o ? blockOwners().find(o) : blockOwners().end();
  return it != blockOwners().end() && it->second == o->serial;
}
VEHICLE_WHEELS* wheelsOf(const LEVEL_OBJECT* o) {
  return ownsBlocks(o) ? static_cast<VEHICLE_WHEELS*>(o->extraData) : nullptr;
}
VEHICLE_GUNS* gunsOf(const LEVEL_OBJECT* o) { return ownsBlocks(o) ? static_cast<VEHICLE_GUNS*>(o->extraData2) : nullptr; }

// Set as onDestroy by vehicleCreate. The turret record is found by address alone, so without the
// erase a new object at the same address would inherit it.
void vehicleDestroyed(LEVEL_OBJECT* o) {
  turrets().erase(o);
  blockOwners().erase(o);
}
}  // namespace

VEHICLE_TURRET* vehicleTurret(const LEVEL_OBJECT* v) {
  auto it = turrets().find(v);
  return it == turrets().end() ? nullptr : &it->second;
}

int32_t vehicleCheckRecord(const void* record, int32_t mustExist) {
  const int64_t type = typeOf(record);
  if (type < 0) {
    plat_debug_printf("Vehicle: bad record\n");
    return 0;
  }
  // vehicleCreate fills the created slot of the record's mission object, so an empty slot means
  // that this vehicle has not been made.
  if (mustExist) {
    const int64_t at = missionOffsetOf(root(), record);
    LEVEL_OBJECT** made = Mission_CreatedSlot(missionAddress(root(), missionPointer(root(), uint32_t(at) + 8)));
    if (!made || !*made) {
      plat_debug_printf("Not Created: %s\n", typeName(type));
      return 0;
    }
  }
  return 1;
}

int32_t vehicleCountWheels(const LEVEL_OBJECT* o) {
  // A missing object, scene object or model ends the count at 0, so a positive count proves to
  // vehicleInitWheels that there is a model to read.
  const MODEL* m = o && o->sceneObject ? o->sceneObject->model : nullptr;
  int32_t n = 0;
  for (uint32_t i = 0; m && i < modelMountCount(m); ++i) {
    const uint32_t k = modelMount(m, i).kind;
    n += (k == VEHICLE_MOUNT_FIXED_WHEEL || k == VEHICLE_MOUNT_STEERING_WHEEL) ? 1 : 0;
  }
  return n;
}

int32_t vehicleCountGuns(const LEVEL_OBJECT* o) {
  const MODEL* m = o && o->sceneObject ? o->sceneObject->model : nullptr;
  int32_t n = 0;
  for (uint32_t i = 0; m && i < modelMountCount(m); ++i) n += modelMount(m, i).kind == VEHICLE_MOUNT_GUN ? 1 : 0;
  // -1 is kept apart from 0: vehicleCreate gives up the whole vehicle on it, while vehicleInitGuns
  // treats both as nothing to make.
  if (n > VEHICLE_MAX_GUNS) {
    plat_debug_printf("Too many rotating guns\n");
    return -1;
  }
  return n;
}

void vehicleInitWheels(LEVEL_OBJECT* o, int32_t driveMode) {
  const int32_t n = vehicleCountWheels(o);
  if (!o || n <= 0) return;
  auto* w = static_cast<VEHICLE_WHEELS*>(std::calloc(1, sizeof(VEHICLE_WHEELS)));
  auto* list = static_cast<VEHICLE_WHEEL*>(std::calloc(size_t(n), sizeof(VEHICLE_WHEEL)));
  // Either allocation may have failed; std::free accepts null, so both are released without asking
  // which.
  if (!w || !list) {
    std::free(w);
    std::free(list);
    return;
  }
  *w = VEHICLE_WHEELS{};
  w->wheels = list;
  w->wheelCount = uint16_t(n);
  w->driveMode = uint16_t(driveMode);
  const MODEL* m = o->sceneObject->model;
  int32_t k = 0;
  // Accepts the same mount kinds as vehicleCountWheels, so the list is filled exactly. A wheel
  // remembers its mount index, not its place in the list: mounts of gun, steering wheel and fixed
  // wheel give two entries with mounts 1 and 2.
  for (uint32_t i = 0; i < modelMountCount(m) && k < n; ++i) {
    const uint32_t kind = modelMount(m, i).kind;
    if (kind != VEHICLE_MOUNT_FIXED_WHEEL && kind != VEHICLE_MOUNT_STEERING_WHEEL) continue;
    list[k].steering = kind == VEHICLE_MOUNT_STEERING_WHEEL ? 1 : 0;
    list[k].mount = uint16_t(i);
    ++k;
  }
  // The floor it starts on: the three words of that triangle's normal.
  if (const NAVI_TRIANGLE* t = o->floor; t && t->mesh && t->normalIndex < t->mesh->normals.size())
    std::memcpy(w->navWords, &t->mesh->normals[t->normalIndex], sizeof w->navWords);
  // An earlier block is released in two steps. Its first word is freed as the wheel list, so
  // wheels has to stay the first member of VEHICLE_WHEELS.
  if (o->extraData) {
    std::free(*static_cast<void**>(o->extraData));
    std::free(o->extraData);
  }
  o->extraData = w;
  blockOwners()[o] = o->serial;
}

void vehicleInitGuns(LEVEL_OBJECT* o) {
  const int32_t n = vehicleCountGuns(o);
  if (!o || n <= 0) return;
  auto* g = static_cast<VEHICLE_GUNS*>(std::calloc(1, sizeof(VEHICLE_GUNS)));
  if (!g) return;
  *g = VEHICLE_GUNS{};
  const MODEL* m = o->sceneObject->model;
  for (uint32_t i = 0; i < modelMountCount(m) && g->count < uint32_t(n); ++i) {
    if (modelMount(m, i).kind != VEHICLE_MOUNT_GUN) continue;
    // count serves as the next free index while the list is filled, and the loop stops at n.
    VEHICLE_GUN& gun = g->guns[g->count++];
    gun.mount = uint16_t(i);
    gun.target = gPlayerLevelObject;
    gun.last = -1;
  }
  // The guns lie inside the block itself, so one free releases an earlier set.
  std::free(o->extraData2);
  o->extraData2 = g;
  blockOwners()[o] = o->serial;
}

// The control-state definition of a control-state type: 1 the gunship, 2 the helicopter's flight,
// 3 the troop transport; the others the vehicle's own states.
const CONTROL_STATE_DEF* vehicleDefinition(int32_t stateType) {
  // These three types are tested first, so they win over a gVehicleDefs entry with the same index.
  // A type outside 0 to 4 that matches none of them gives null.
  if (stateType == GUNSHIP_VEHICLE_TYPE) return &gGunshipDef;
  if (stateType == HELI_VEHICLE_TYPE) return &gHeliDef;
  if (stateType == TROOPCOOP_VEHICLE_TYPE) return &gTroopcoopDef;
  return stateType >= 0 && stateType < 5 ? &gVehicleDefs[stateType] : nullptr;
}

LEVEL_OBJECT* vehicleCreate(const void* record) {
  if (!vehicleCheckRecord(record, 0)) return nullptr;
  MISSION_ROOT* r = root();
  const int64_t type = typeOf(record);
  const uint32_t rec = uint32_t(missionOffsetOf(r, record));
  const int64_t mo = missionPointer(r, rec + 8);
  const char* file = missionText(r, uint32_t(type) + 4);
  if (!file || missionIndexOf(r, MT_OBJECT, mo) < 0) {
    plat_debug_printf("Vehicle: %s has no model or placement\n", typeName(type));
    return nullptr;
  }
  MODEL* model = modelFind(file, 0, false, 0);
  if (!model) model = Mission_GetModel(file, 3, 0);
  if (!model) {
    plat_debug_printf("Cant find: %s\n", file);
    return nullptr;
  }
  const int16_t stateType = missionI16(r, uint32_t(type) + 32);
  // State type 1 is the still vehicle: it takes the 0x48 creation flags, stands in room 0 whatever
  // its placement says, and gets two more flags below.
  const bool still = stateType == 1;
  const uint32_t flags =
      (std::strcmp(file, "gm_util_01.mdl") == 0 || (missionU32(r, uint32_t(type) + 12) & 1) || still) ? 0x48u : 0u;
  xmathMatrix m;
  // The mission object begins with its matrix of 16 floats, which is why its room number follows
  // at byte 64.
  for (uint32_t k = 0; k < 16; ++k) m.m[k] = missionF32(r, uint32_t(mo) + 4 * k);
  const int32_t room = still ? 0 : missionI32(r, uint32_t(mo) + 64);
  LEVEL_OBJECT* o = levelObjectCreate(gMissionScene, model, &m, 0, room, flags);
  if (!o) return nullptr;
  // Tested before the object enters its created slot or the maps, so destroying it here leaves
  // none of them pointing at it.
  if (vehicleCountGuns(o) < 0) {
    levelObjectDestroy(o);
    return nullptr;
  }
  void* missionObject = missionAddress(r, mo);
  if (LEVEL_OBJECT** made = Mission_CreatedSlot(missionObject)) *made = o;
  if (still) {
    o->sceneObject->flags |= 0x400;
    o->behaviourFlags |= 1u << 6;
  }
  o->collideClass |= 0x2;
  o->objClass = 2;
  o->classDef = missionAddress(r, type);
  o->missionEntry = const_cast<void*>(record);
  o->missionObject = missionObject;
  o->onDestroy = vehicleDestroyed;
  levelObjectSetCameraCollidable(o, 0);
  naviRecordTouchedPortal(o);
  turrets()[o] = VEHICLE_TURRET{};
  // A state type of -1 means a vehicle with no AI block and so no control states.
  if (stateType != -1) {
    levelObjectCreateAIBlock(o);
    if (AI_DATA* ai = o->ai) {
      // m[8] and m[10] are the x and z of the forward axis. The heading is kept from 0 to a full
      // turn: forward (-1, 0, 0) gives -1.571, stored as 4.712.
      ai->heading = std::atan2(m.m[8], m.m[10]);
      if (ai->heading < 0) ai->heading += 6.2831853f;
      ai->velocity[0] = ai->velocity[2] = 0;
      levelObjectSnapToGround(o);
      // Makes both placement slots agree after the snap to the ground.
      thisFrame(o->sceneObject) = lastFrame(o->sceneObject);
    }
  }
  // vehicleInitWheels copies the normal of the floor triangle, so this comes after the object has
  // been put on the ground.
  if (vehicleCountWheels(o) > 0) vehicleInitWheels(o, 0);
  if (vehicleCountGuns(o) > 0) vehicleInitGuns(o);
  // State types 0 to 4 get a definition; a higher one keeps its AI block without it. While
  // gMissionLoading is set the start state is not applied here.
  if (stateType >= 0 && stateType < 5 && o->ai) {
    controlStateInit(o, vehicleDefinition(stateType));
    if (!gMissionLoading) Mission_SetCharacterStartState(o);
  }
  return o;
}

// Gives an existing object the collision settings and the wheel and gun blocks, but no turret
// record, so the turret and engine sound functions do nothing for an object that vehicleCreate did
// not make.
void vehicleSetUp(LEVEL_OBJECT* o) {
  if (!o || !o->sceneObject) return;
  o->collideClass |= 0x2;
  o->objClass = 2;
  levelObjectSetCameraCollidable(o, 0);
  if (vehicleCountWheels(o) > 0) vehicleInitWheels(o, 0);
  if (vehicleCountGuns(o) > 0) vehicleInitGuns(o);
}

int32_t vehicleSetGunner(LEVEL_OBJECT* v, LEVEL_OBJECT* gunner) {
  VEHICLE_TURRET* t = vehicleTurret(v);
  if (!t || !gunner) return 1;
  // 0 means refused because a living gunner holds the seat, even if he is the one offered again. A
  // changed serial or the destroyed mark frees the seat. A missing turret or gunner answers 1
  // above, as there is nothing to do.
  if (t->gunner && t->gunner->serial == t->gunnerSerial && !(t->gunner->linkWord & LOBJ_LINK_DESTROYED)) return 0;
  t->gunner = gunner;
  t->gunnerSerial = gunner->serial;
  gunner->flags |= 0x2400;
  SCENE_OBJECT* vs = v->sceneObject;
  SCENE_OBJECT* gs = gunner->sceneObject;
  if (vs && gs && vs->model && modelMountCount(vs->model) > uint32_t(VEHICLE_TURRET_MOUNT)) {
    // Worn on the mount, the gunner moves with the vehicle and his own placement is relative to
    // it, so the matrix set below is an identity with a height and not a world position.
    gs->wearer = vs;
    gs->wearBone = uint8_t(VEHICLE_TURRET_MOUNT);
    gs->wearKind = WEAR_ON_MOUNT_INDEX;
    gs->room = vs->room;
  }
  if (gunner->ai) controlStateSet(gunner, &vehicleGunnerStand, 0);
  if (gs) {
    // The gunner stands at the mount, facing the turret's way.
    xmathMatrix m;
    xmathIdentityMatrix(&m);
    m.m[13] = 0.6f;
    // Both slots are written, so neither keeps the place where he stood before.
    gs->placement[0] = gs->placement[1] = m;
  }
  return 1;
}

void vehicleSetTurretTarget(LEVEL_OBJECT* v, LEVEL_OBJECT* target) {
  VEHICLE_TURRET* t = vehicleTurret(v);
  if (!t || !v->sceneObject || !target || !target->sceneObject) return;
  // Aims from the turret mount, from mount 0 if the model has fewer mounts, or from the vehicle's
  // origin if it has none. vehicleTurretFire picks its point the same way, and its angle test
  // relies on the two agreeing.
  const uint32_t mount = modelMountCount(v->sceneObject->model) > uint32_t(VEHICLE_TURRET_MOUNT) ? VEHICLE_TURRET_MOUNT : 0;
  const xmathVector from = modelMountCount(v->sceneObject->model) ? mountWorld(v, mount)
                                                                  : useful_translation(thisFrame(v->sceneObject));
  anglesTo(thisFrame(v->sceneObject), from, useful_translation(thisFrame(target->sceneObject)), &t->yaw, &t->pitch);
  // The aim is stored once, not tracked: a moving target needs a new call. The flag is what
  // vehicleTurretReady waits for besides the gunner.
  t->aiming = 1;
}
void vehicleAimTurret(LEVEL_OBJECT* v, LEVEL_OBJECT* target) { vehicleSetTurretTarget(v, target); }

void vehicleGunnerCheckSight(LEVEL_OBJECT* v, void* record) {
  auto* rail = static_cast<RAIL_FOLLOW*>(record);
  LEVEL_OBJECT* hero = gPlayerLevelObject;
  if (!v || !rail || !hero) return;
  const int64_t type = missionOffsetOf(root(), v->classDef);
  // The type holds its range at byte 24 and its full view angle in degrees at byte 20. The angle
  // is halved for the test: 90 degrees gives the cosine of 45, about 0.707.
  const float range = type >= 0 ? missionF32(root(), uint32_t(type) + 24) : 0.0f;
  const float view = type >= 0 ? missionF32(root(), uint32_t(type) + 20) : 0.0f;
  const float d = suppApproxDistance(v, hero);
  // Sight is gained within range and view angle but lost only beyond one and a half times the
  // range, so it does not flicker at the edge. With a range of 20, a hero seen at 20 stays seen up
  // to 30, even outside the view angle.
  if (rail->targetSeen) {
    if (d > 1.5f * range) rail->targetSeen = 0;
  } else if (d <= range && suppIsWithinViewAngle(v, hero, std::cos(view * 0.5f * 3.14159265f / 180.0f))) {
    rail->targetSeen = 1;
  }
  if (rail->targetSeen) v->worldFlags |= 1u << 8;
  else v->worldFlags &= ~(1u << 8);
}

void vehicleSpawnMuzzleFlash(LEVEL_OBJECT* v, int32_t gun, float size) {
  // The gun number is checked against the block, so a vehicle without guns or a number out of
  // range shows no flash.
  VEHICLE_GUNS* g = gunsOf(v);
  if (!g || gun < 0 || uint32_t(gun) >= g->count || !v->sceneObject) return;
  const MODEL_MOUNT m = modelMount(v->sceneObject->model, g->guns[gun].mount);
  effectsMuzzleFlash(v->sceneObject, &m.offset, &thisFrame(v->sceneObject), size);
}

void vehicleUpdateRotatingGun(LEVEL_OBJECT* v, int32_t) {
  VEHICLE_GUNS* g = gunsOf(v);
  if (!g || !v->sceneObject || !gPlayerLevelObject) return;
  const xmathMatrix& m = thisFrame(v->sceneObject);
  const xmathVector aim = heroAim();
  for (uint32_t i = 0; i < g->count && i < uint32_t(VEHICLE_MAX_GUNS); ++i) {
    VEHICLE_GUN& gun = g->guns[i];
    const xmathVector at = mountWorld(v, gun.mount);
    float yaw, pitch;
    anglesTo(m, at, aim, &yaw, &pitch);
    const float remainYaw = wrapAngle(yaw - gun.yaw);
    // The part of the pitch beyond the limit is added back, so the sum is the real pitch less the
    // gun's. A gun resting at its limit of 0.524 with the hero at 0.8 is 0.276 off and holds fire;
    // with him at 0.55 it is 0.026 off and may fire.
    const float remainPitch = std::clamp(pitch, -kPitchLimit, kPitchLimit) - gun.pitch + (pitch - std::clamp(pitch, -kPitchLimit, kPitchLimit));
    // Measured before the gun turns. The turn below takes the whole remainder at once, so a gun
    // that was more than five degrees off can fire on a later call at the earliest.
    const bool aligned = std::fabs(remainYaw) < kFiveDegrees && std::fabs(remainPitch) < kFiveDegrees;
    gun.yaw = wrapAngle(gun.yaw + remainYaw);
    gun.pitch = std::clamp(gun.pitch + remainPitch, -kPitchLimit, kPitchLimit);
    if (!aligned || !clearLine(v, at, aim)) continue;
    // Fires on about 15 calls in 100 that get this far. The chance is per call and is not scaled
    // by the frame time.
    if (frand() < 0.85f) continue;
    xmathVector dir{aim.x - at.x, aim.y - at.y, aim.z - at.z};
    const float l = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
    // The guard avoids dividing by zero when the hero's aim point lies on the muzzle.
    if (l > 0) dir = {dir.x / l, dir.y / l, dir.z / l};
    WepTypes_FireAssaultCannon(&at, &dir, levelObjectRoom(v), v);
    ++gun.shots;
    vehicleSpawnMuzzleFlash(v, int32_t(i), 3.2f);
  }
}

void vehicleUpdateRailTarget(LEVEL_OBJECT* v, int32_t) {
  RAIL_FOLLOW* rail = aiMoveRailRecord(v);
  VEHICLE_WHEELS* w = wheelsOf(v);
  if (!rail || !v->sceneObject) return;
  xmathVector point;
  const uint8_t* route = rail->route;
  const int64_t at = missionOffsetOf(root(), route);
  const int32_t count = at >= 0 ? missionI32(root(), uint32_t(at) + 8) : 0;
  const int64_t points = at >= 0 ? missionPointer(root(), uint32_t(at) + 4) : -1;
  // The index must lie inside the route's point count before its 24-byte point is read; point 2
  // begins 48 bytes into the list.
  if (points < 0 || rail->pointIndex < 0 || rail->pointIndex >= count) return;
  const uint32_t p = uint32_t(points) + 24u * uint32_t(rail->pointIndex);
  point = {missionF32(root(), p), missionF32(root(), p + 4), missionF32(root(), p + 8)};
  // The rest works on the wheel block alone: it eases the target, speed, steering and wheel spin
  // and does not move the vehicle.
  if (!w) return;
  // The look-ahead point: the target point, reached smoothly from the last one.
  w->railTarget = {w->railTarget.x + (point.x - w->railTarget.x) * 0.25f, point.y,
                   w->railTarget.z + (point.z - w->railTarget.z) * 0.25f};
  float target = rail->speed;
  if (target < -0.4f) target = -0.4f;
  // Speed changes by at most 0.01 a call, so going from 0 to 0.4 takes 40 calls.
  w->speed += std::clamp(target - w->speed, -0.01f, 0.01f);
  const xmathMatrix& m = thisFrame(v->sceneObject);
  float yaw, pitch;
  anglesTo(m, useful_translation(m), w->railTarget, &yaw, &pitch);
  // Steering is held within 0.6 radians either way and moves at most 0.05 a call, so going from
  // straight ahead to full lock takes 12 calls.
  w->steerAngle += std::clamp(std::clamp(yaw, -0.6f, 0.6f) - w->steerAngle, -0.05f, 0.05f);
  for (uint16_t i = 0; i < w->wheelCount; ++i) w->wheels[i].spin = std::fmod(w->wheels[i].spin + w->speed * 2.0f, 6.2831853f);
}

bool vehicleMovesStraight(const LEVEL_OBJECT* v) {
  const int16_t t = stateTypeOf(v);
  return t == 3 || t == 4;
}

// ---------------------------------------------------------------- the control states

// Route following's start sets stateFlags bit 31 while a vehicle drives its rail.
int32_t vehicleOnRail(LEVEL_OBJECT* v, const CONTROL_TRANSITION*) { return (v->stateFlags & (1u << 31)) ? 1 : 0; }

int32_t vehicleTurretReady(LEVEL_OBJECT* v, const CONTROL_TRANSITION*) {
  // The serial guards against a gunner's record reused for another object.
  const VEHICLE_TURRET* t = vehicleTurret(v);
  return t && t->gunner && t->gunner->serial == t->gunnerSerial && t->aiming ? 1 : 0;
}

int32_t vehicleDrive(LEVEL_OBJECT* v, const CONTROL_STATE*) { return aiMoveRailUpdate(v); }

int32_t vehicleEngineOn(LEVEL_OBJECT* v, const CONTROL_STATE*) {
  VEHICLE_TURRET* t = vehicleTurret(v);
  // A nonzero handle means that the engine already sounds, so entering the state again does not
  // start a second one.
  if (t && gVehicleEngineSFX && !t->engineSound)
    t->engineSound = sndemit_play_object_soundscript(v, gVehicleEngineSFX, 0.0f, __FILE__, __LINE__);
  return 1;
}

int32_t vehicleEngineOff(LEVEL_OBJECT* v, const CONTROL_STATE*) {
  VEHICLE_TURRET* t = vehicleTurret(v);
  if (t && t->engineSound) {
    sndscript_stop(t->engineSound, 0);
    // Cleared so that the next drive can start the sound again.
    t->engineSound = 0;
  }
  return 1;
}

namespace {
// The vehicle's gunner, while he is still the one it was given.
LEVEL_OBJECT* liveGunner(const VEHICLE_TURRET* t) {
  if (!t || !t->gunner || t->gunner->serial != t->gunnerSerial || (t->gunner->linkWord & LOBJ_LINK_DESTROYED)) return nullptr;
  // A gunner without an AI block counts as none, because putGunner reads his current state from
  // it.
  return t->gunner->ai ? t->gunner : nullptr;
}
void putGunner(LEVEL_OBJECT* v, const CONTROL_STATE* state) {
  // A gunner already in the state is left alone, so calls repeated every frame do not restart it.
  if (LEVEL_OBJECT* g = liveGunner(vehicleTurret(v)); g && g->ai->currentState != state) controlStateSet(g, state, 0);
}
}  // namespace

int32_t vehicleGunnerToStand(LEVEL_OBJECT* v, const CONTROL_STATE*) {
  putGunner(v, &vehicleGunnerStand);
  return 1;
}
int32_t vehicleGunnerToAim(LEVEL_OBJECT* v, const CONTROL_STATE*) {
  putGunner(v, &vehicleGunnerAim);
  return 1;
}
int32_t vehicleGunnerToFire(LEVEL_OBJECT* v, const CONTROL_STATE*) {
  putGunner(v, &vehicleGunnerFire);
  return 1;
}

int32_t vehicleTurretEnter(LEVEL_OBJECT* v, const CONTROL_STATE* s) {
  // Entry drops an aim given earlier, so vehicleSetTurretTarget has to be called again during the
  // state to point the turret anywhere but straight ahead.
  if (VEHICLE_TURRET* t = vehicleTurret(v)) t->yaw = t->pitch = 0;
  return vehicleGunnerToAim(v, s);
}

int32_t vehicleTurretFire(LEVEL_OBJECT* v, const CONTROL_STATE* s) {
  VEHICLE_TURRET* t = vehicleTurret(v);
  LEVEL_OBJECT* hero = gPlayerLevelObject;
  if (!t || !hero || !hero->sceneObject || !v->sceneObject) return 0;
  // The gunner aims on every frame the turret does not fire.
  vehicleGunnerToAim(v, s);
  float r = frand();
  // Folding the upper part down gives two windows for a shot, 0 to gFrameTime and 0.2 to 0.2 plus
  // gFrameTime. A gFrameTime of 0.033 thus gives a chance of about 0.067 per update, and longer
  // frames raise it in step.
  if (r > 0.2f) r -= 0.2f;
  if (!(r < gFrameTime)) return 0;
  const xmathMatrix& m = thisFrame(v->sceneObject);
  const uint32_t mount = modelMountCount(v->sceneObject->model) > uint32_t(VEHICLE_TURRET_MOUNT) ? VEHICLE_TURRET_MOUNT : 0;
  const xmathVector from = modelMountCount(v->sceneObject->model) ? mountWorld(v, mount) : useful_translation(m);
  const xmathVector aim = heroAim();
  float yaw, pitch;
  anglesTo(m, from, aim, &yaw, &pitch);
  // The turret does not turn here. It fires if the hero is within five degrees of the stored aim
  // in both yaw and pitch.
  if (std::fabs(wrapAngle(yaw - t->yaw)) >= kFiveDegrees || std::fabs(pitch - t->pitch) >= kFiveDegrees) return 0;
  xmathVector dir{aim.x - from.x, aim.y - from.y, aim.z - from.z};
  const float l = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
  if (l > 0) dir = {dir.x / l, dir.y / l, dir.z / l};
  WepTypes_FireAssaultCannon(&from, &dir, levelObjectRoom(v), v);
  ++t->shots;
  // Replaces the aiming state set above; the next update puts the gunner back to aiming.
  vehicleGunnerToFire(v, s);
  const xmathVector at = useful_translation(m);
  Mission_AlertCharactersNearPoint(&at, 40.0f);
  Mission_SetAlarmLevel(v, 3, nullptr, levelObjectRoom(v));
  return 1;
}

int32_t vehicleStandStill(LEVEL_OBJECT* v, const CONTROL_STATE*) {
  // Carries the other slot's placement into the current one, so an idle vehicle keeps its place.
  if (v->sceneObject) thisFrame(v->sceneObject) = lastFrame(v->sceneObject);
  return 1;
}

namespace {
using namespace soldier_tables;
// The last three arguments are the enter, update and exit callbacks; 0 leaves one out.
constexpr CONTROL_STATE vState(const char* name, const CONTROL_TRANSITION* t, int32_t n, uint16_t en = 0,
                               uint16_t up = 0, uint16_t ex = 0) {
  return {name, 0, 0, 1.0f, 1.0f, t, n, en, up, ex, nullptr, 0};
}
const CONTROL_TRANSITION tIdle[] = {to(&vehicleDriving, 0, 0, {cb(C_vehicleOnRail)}),
                                    to(&vehicleTurretState, 0, 0, {cb(C_vehicleTurretReady)})};
// The true argument negates the condition. Driving leads back to idle alone, so a vehicle with a
// ready turret passes through idle before it fires.
const CONTROL_TRANSITION tDriving[] = {to(&vehicleIdle, 0, 0, {cb(C_vehicleOnRail, true)})};
const CONTROL_TRANSITION tTurret[] = {to(&vehicleIdle, 0, 0, {cb(C_vehicleTurretReady, true)}),
                                      to(&vehicleDriving, 0, 0, {cb(C_vehicleOnRail)})};
}  // namespace

const CONTROL_STATE vehicleIdle = vState("vehicleIdle", tIdle, N(tIdle), 0, C_vehicleStandStill);
const CONTROL_STATE vehicleDriving = vState("vehicleDriving", tDriving, N(tDriving), C_vehicleEngineOn, C_vehicleDrive,
                                            C_vehicleEngineOff);
const CONTROL_STATE vehicleTurretState = vState("vehicleTurret", tTurret, N(tTurret), C_vehicleTurretEnter,
                                                C_vehicleTurretFire, C_vehicleGunnerToStand);
// The gunner states have no transitions or callbacks of their own; the vehicle's callbacks move
// the gunner between them through putGunner.
const CONTROL_STATE vehicleGunnerStand = vState("vehicleGunnerStand", nullptr, 0);
const CONTROL_STATE vehicleGunnerAim = vState("vehicleGunnerAim", nullptr, 0);
const CONTROL_STATE vehicleGunnerFire = vState("vehicleGunnerFire", nullptr, 0);

namespace {
constexpr CONTROL_STATE_DEF vehicleDef(const char* name) {
  return CONTROL_STATE_DEF{name, &vehicleIdle, 1.0f, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr};
}
}  // namespace
// Indexed by state type, so the size must match the tests against 5 in vehicleDefinition and
// vehicleCreate. The five differ in name alone and start idle.
const CONTROL_STATE_DEF gVehicleDefs[5] = {vehicleDef("vehicle0"), vehicleDef("vehicle1"), vehicleDef("vehicle2"),
                                           vehicleDef("vehicle3"), vehicleDef("vehicle4")};

// A claw striking one of a vehicle's part bones: the vehicles keep no damaged parts, and the
// strike's sparks and sound are the claw strike's own, so the part hit changes nothing.
void vehicleClawPartHit(LEVEL_OBJECT*, int32_t, const xmathVector*) {}
