// Carried weapons: a soldier's gun worn on a mount point of his model, its muzzle and aim, and
// the shot decision the AI states ask every frame (the chance from the gun's rate of fire, the
// accuracy gate by distance and combat level, jitter and spread, the noise, the flash and the
// clip); the grenade hand, the two reach tests and the throw.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ai/AIOBJECT.h"
#include "ai/SUPP.h"
#include "ai/Stateai.h"
#include "ai/ai.h"
#include "ai/controlstate.h"
#include "ai/harek.h"
#include "ai/stateaineeds.h"
#include "ai/weaponneeds.h"
#include "ai/weapons.h"
#include "collision/los.h"
#include "core/gamestate.h"
#include "core/useful.h"
#include "core/platform/vyx/plat.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "level/missiondata.h"
#include "psys/bulletimpact.h"
#include "psys/debris.h"
#include "psys/effects.h"
#include "render/model.h"
#include "render/object.h"
#include "sound/sndemit.h"

// Picks where a carried weapon's shot or throw starts and which way it goes, then hands both to
// the WepTypes_ launchers. Weapon_GiveToSoldier hangs the gun on the soldier and fills his clip.
// After that, Weapon_SoldierShoot runs its chance gates in order, asks Weapon_GetAim for muzzle
// and direction, bends them, raises the noise and fires. Grenades take a parallel path: the reach
// tests and the throw share handBone and targetPoint, so they agree on who can throw and at what.
// The gun's bone is read only while its carrier is seen; otherwise a point 1 above his placement
// stands in for the muzzle.
const xmathVector kWeaponMuzzleOffset{0, 0.07f, 0.45f};

namespace {

// These four bits are tested in the word Mission_ObjectFlags returns; kBlobGunner is also written
// into the mission object when the gun is handed out.
constexpr uint32_t kFlameSoldier = 1u << 10;
constexpr uint32_t kElectricGrenades = 1u << 11;
constexpr uint32_t kBlobGunner = 1u << 17;
constexpr uint32_t kGasGrenades = 1u << 21;

// A draw of the C library's generator in its 15-bit range, and the fraction the shot tests use.
int32_t crand() { return std::rand() & 0x7FFF; }
// The result runs from 0 to just under 1, because a draw of 32767 wraps to 0. So a test of the
// form fraction() < p always passes at p = 1 and never at p = 0.
float fraction() { return float(crand() % 32767) / 32767.0f; }

xmathVector sub(const xmathVector& a, const xmathVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float len(const xmathVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
// A zero vector comes back unchanged rather than divided by zero, so a caller aiming at its own
// position gets a zero direction.
xmathVector unit(const xmathVector& v) {
  const float l = len(v);
  return l > 0 ? xmathVector{v.x / l, v.y / l, v.z / l} : v;
}
xmathVector translationOf(const xmathMatrix& m) { return {m.m[12], m.m[13], m.m[14]}; }
xmathVector forwardOf(const xmathMatrix& m) { return {m.m[8], m.m[9], m.m[10]}; }
// Matrices hold the axes in elements 0-2, 4-6 and 8-10 and the translation in 12-14. This applies
// both, so it suits points and not directions; forwardOf reads the third axis alone.
xmathVector transform(const xmathMatrix& m, const xmathVector& v) {
  return {m.m[0] * v.x + m.m[4] * v.y + m.m[8] * v.z + m.m[12], m.m[1] * v.x + m.m[5] * v.y + m.m[9] * v.z + m.m[13],
          m.m[2] * v.x + m.m[6] * v.y + m.m[10] * v.z + m.m[14]};
}
// True when any of the low four link bits is set. The muzzle and aim code asks this before it
// reads the gun's bone.
bool seen(const LEVEL_OBJECT* o) { return (o->linkWord & 0xF) != 0; }
const xmathMatrix& placement(const LEVEL_OBJECT* o, uint32_t copy) { return o->sceneObject->placement[copy & 1]; }
const xmathMatrix& weaponBone(const LEVEL_OBJECT* weapon) {
  const SCENE_OBJECT* so = weapon->sceneObject;
  // A model of no bones has no bone matrices to read: its placement stands for the bone.
  const xmathMatrix* bones = so->model && so->model->boneCount() > 0 ? so->boneMatrices[gMatrixBuffer & 1] : nullptr;
  // Bone 0 carries the muzzle offset; a gun whose bone matrices are absent uses its placement of
  // the same buffer.
  return bones ? bones[0] : so->placement[gMatrixBuffer & 1];
}
// The upper half of the 64-bit state flags, so bit n here is bit 32 + n there: 0x20000 is bit 49
// and 0x10 is bit 36. An object without AI or a current state reads as 0.
uint64_t flagsB(const LEVEL_OBJECT* o) {
  const CONTROL_STATE* s = o && o->ai ? o->ai->currentState : nullptr;
  return s ? s->stateFlags >> 32 : 0;
}
uint64_t flagsA(const LEVEL_OBJECT* o) {
  const CONTROL_STATE* s = o && o->ai ? o->ai->currentState : nullptr;
  return s ? s->stateFlags & 0xFFFFFFFFu : 0;
}
// An object without a scene object reads as the origin, so callers that need a real place test
// sceneObject first.
xmathVector positionOf(const LEVEL_OBJECT* o) {
  return o && o->sceneObject ? translationOf(placement(o, gMatrixBuffer)) : xmathVector{0, 0, 0};
}
// The shot's gun record: the entry's record word of a character type's weapon list.
const uint8_t* recordOfEntry(const void* entry) {
  // Mission data refers to itself by offsets. The entry is turned into its offset, the reference
  // at byte 12 is followed, and a negative result at either step means there is no record.
  if (!entry || !gMissionRoot) return nullptr;
  const int64_t o = missionOffsetOf(gMissionRoot, entry);
  if (o < 0) return nullptr;
  const int64_t r = missionPointer(gMissionRoot, uint32_t(o) + 12);
  return r >= 0 ? missionAddress(gMissionRoot, r) : nullptr;
}
// The reach tests' target point: the target raised 1.5, else a stored point.
bool targetPoint(LEVEL_OBJECT* thrower, LEVEL_OBJECT* target, xmathVector* out) {
  if (target && target->sceneObject) {
    *out = positionOf(target);
    out->y += 1.5f;
    return true;
  }
  // With no target in the scene, only a thrower with type bit 23 still has a point to throw at:
  // his stored sight position, used as it stands without the 1.5 raise.
  if (thrower->typeFlags & (1u << 23)) {
    const STATEAI_DATA* d = stateAiData(thrower);
    if (!d) return false;
    *out = {d->sightPosition[0], d->sightPosition[1], d->sightPosition[2]};
    return true;
  }
  return false;
}

// The thrower's hand: the first of the four hand bones his model has, -1 for none.
int32_t handBone(const LEVEL_OBJECT* thrower) {
  const SCENE_OBJECT* so = thrower ? thrower->sceneObject : nullptr;
  if (!so || !so->model) return -1;
  // The order is a preference: a later id is tried only when the model lacks the earlier ones.
  for (uint32_t id : {0x20000000u, 0x2000000u, 0x8000000u, 0x200000u}) {
    const int32_t bone = modelFindBoneIndex(so->model, id);
    if (bone >= 0) return bone;
  }
  return -1;
}

}  // namespace

namespace {
// A dropped gun's own update: it goes once its scene object is removed, and each time its timer
// runs out it goes when its place is out of the hero's view (its owner's record, 20 m), else it
// waits another 1.0 to 1.5 s.
void droppedWeaponUpdate(LEVEL_OBJECT* w) {
  SCENE_OBJECT* so = w->sceneObject;
  // Destroying the object ends its use, so both destroy branches return at once without touching
  // the timer.
  if (!so || (w->flags & (1u << 24)) || (so->flags & (OBJECT_DYING | OBJECT_DEAD))) {
    levelObjectDestroy(w);
    return;
  }
  float& timer = w->kindFloats[0];
  timer -= gFrameTime;
  if (timer > 0.0f) return;
  const xmathMatrix& m = so->placement[gMatrixBuffer & 1];
  const xmathVector at{m.m[12], m.m[13], m.m[14]};
  // The test needs the mission entry that weaponDropFalling copied from the carrier, since the gun
  // no longer hangs on anyone.
  if (aiObjectBodyOutOfView(w->missionEntry, &at, 20.0f)) {
    levelObjectDestroy(w);
    return;
  }
  timer = 1.0f + 0.0005f * float(useful_rand() % 1000);
}
}  // namespace

// Turns a worn gun into a free object that runs its own update from then on. The carrier's
// carriedWeapon pointer is not touched here.
void weaponDropFalling(LEVEL_OBJECT* carrier, LEVEL_OBJECT* weapon) {
  SCENE_OBJECT* so = weapon ? weapon->sceneObject : nullptr;
  if (!carrier || !so) return;
  // Off the carrier's mount point, a free object of the carrier's room that falls and tumbles.
  objectUnwear(so);
  // The room is taken from the carrier because the gun is no longer attached to anything that
  // would place it.
  so->room = int16_t(levelObjectRoom(carrier));
  effectsStartFallingObject(so, 2, nullptr, 1);
  weapon->missionEntry = carrier->missionEntry;
  // A timer this short makes the first view test come on the first update longer than a
  // millisecond, so a gun dropped out of sight goes almost at once.
  weapon->kindFloats[0] = 0.001f;
  weapon->update = droppedWeaponUpdate;
}

bool weaponIsMelee(const LEVEL_OBJECT* weapon) {
  // A weapon without a record counts as a gun.
  return weapon && weapon->classDef && Weapon_ReadRecord(weapon->classDef).gunKind != 1;
}

// Stops quietly when the soldier, his AI, his scene object or the record is absent. The blob flag
// and the clip are set before the model is loaded, so they hold even if no gun object can be made.
void Weapon_GiveToSoldier(LEVEL_OBJECT* soldier, const void* entry) {
  if (!soldier || !soldier->ai || !soldier->sceneObject) return;
  const uint8_t* record = recordOfEntry(entry);
  if (!record) return;
  const char* name = Weapon_RecordName(record);
  if (name && std::strcmp(name, "BLOBBYGUN") == 0 && soldier->missionObject) {
    const int64_t mo = missionOffsetOf(gMissionRoot, soldier->missionObject);
    // The bit is written into the mission data itself, and Weapon_SoldierShoot then takes the blob
    // branch for this soldier.
    if (mo >= 0) missionPut32(gMissionRoot, uint32_t(mo) + 76, missionU32(gMissionRoot, uint32_t(mo) + 76) | kBlobGunner);
  }
  // The clip starts full.
  if (STATEAI_DATA* d = stateAiData(soldier)) {
    const int16_t shots = Weapon_ReadRecord(record).shotsPerBurst;
    // Only gun kind 1 has a clip. A negative count is cut to 0 first, since a cast of -1 to 16
    // bits would give 65535 shots.
    if (Weapon_ReadRecord(record).gunKind == 1) d->shotsLeft = uint16_t(shots > 0 ? shots : 0);
  }
  const char* modelName = Weapon_RecordModelName(record);
  MODEL* model = modelName ? modelLoad(modelName, 0, 2) : nullptr;
  if (!model) return;
  xmathMatrix identity;
  xmathIdentityMatrix(&identity);
  LEVEL_OBJECT* w = levelObjectCreate(soldier->sceneObject->scene, model, &identity, 0, levelObjectRoom(soldier), 0x406);
  if (!w) return;
  w->sceneObject->flags |= 0x200000;
  const int64_t eo = missionOffsetOf(gMissionRoot, entry);
  // The entry begins with the name of the mount point. Without a name the gun is created but not
  // worn.
  const char* mount = eo >= 0 ? missionText(gMissionRoot, uint32_t(eo)) : nullptr;
  if (mount) objectWearOnMountPoint(soldier->sceneObject, mount, w->sceneObject);
  // The gun points straight at its record in the mission data and owns no copy, so the record has
  // to outlive the gun. weaponIsMelee reads it back through this pointer.
  w->classDef = const_cast<uint8_t*>(record);
  soldier->ai->carriedWeapon = w;
}

// Finds the first record of gun kind 1 in list order. A character who carries only other kinds
// gets null, which Weapon_SoldierShoot treats as no shot this call.
const uint8_t* Weapon_GetCharacterGun(LEVEL_OBJECT* character) {
  if (!character || !gMissionRoot || !character->missionEntry) return nullptr;
  // The weapon list of the character's type (16-byte entries, the record at 12).
  const int64_t c = missionOffsetOf(gMissionRoot, character->missionEntry);
  // The entry must really be one of the character table before its fields are read; the same
  // offsets in another kind of entry would mean something else.
  if (c < 0 || missionIndexOf(gMissionRoot, MT_CHARACTER, c) < 0) return nullptr;
  const int64_t type = missionPointer(gMissionRoot, uint32_t(c) + 4);
  if (type < 0) return nullptr;
  const int64_t list = missionPointer(gMissionRoot, uint32_t(type) + 180);
  const int32_t count = missionI32(gMissionRoot, uint32_t(type) + 184);
  for (int32_t k = 0; list >= 0 && k < count; ++k) {
    const uint8_t* r = recordOfEntry(missionAddress(gMissionRoot, list + 16 * k));
    if (r && Weapon_ReadRecord(r).gunKind == 1) return r;
  }
  return nullptr;
}

int32_t Weapon_GetAim(LEVEL_OBJECT* soldier, xmathVector* muzzle, xmathVector* direction, int32_t useFacing,
                      int32_t aimAtTarget) {
  bool haveDirection = false;
  LEVEL_OBJECT* target = suppGetCurrentTarget(soldier);
  // Only soldiers of high combat level aim straight at the target; the rest shoot where the gun or
  // body points.
  if (target && target->sceneObject && stateAiHighCombatLevel(soldier, nullptr)) {
    xmathVector d = sub(positionOf(target), positionOf(soldier));
    const xmathVector forward = forwardOf(placement(soldier, gMatrixBuffer));
    if (flagsB(target) & 0x20000) {
      d.y -= 0.4f;
      // From 2 units away, the aim at a target with this flag is also pulled back by one forward
      // step on the ground plane.
      if (aimAtTarget && suppExactDistance(soldier, target) >= 2.0f) d.x -= forward.x, d.z -= forward.z;
    }
    d = unit(d);
    xmathVector facing = forward;
    if (target->typeId == 7 && target->sceneObject->model) {
      const int32_t bone = modelFindBoneIndex(target->sceneObject->model, 0x4000);
      const xmathMatrix* bones = target->sceneObject->boneMatrices[gMatrixBuffer & 1];
      if (bone >= 0 && bones) facing = forwardOf(bones[bone]);
    }
    // A dot product of 0.8 is an angle of about 37 degrees. A wider angle leaves haveDirection
    // false, and the direction is then taken from the gun or the body below.
    if (d.x * facing.x + d.y * facing.y + d.z * facing.z >= 0.8f) *direction = d, haveDirection = true;
  }
  LEVEL_OBJECT* weapon = soldier->ai ? soldier->ai->carriedWeapon : nullptr;
  if (seen(soldier) && weapon && weapon->sceneObject) {
    const xmathMatrix& b = weaponBone(weapon);
    *muzzle = transform(b, kWeaponMuzzleOffset);
    // useFacing picks the body's forward over the gun's, so a swinging gun bone does not steer the
    // shot.
    if (!haveDirection) *direction = useFacing ? forwardOf(placement(soldier, gPrevMatrixBuffer)) : forwardOf(b);
    return 0;
  }
  if (!haveDirection) *direction = forwardOf(placement(soldier, gPrevMatrixBuffer));
  *muzzle = translationOf(placement(soldier, gPrevMatrixBuffer));
  muzzle->y += 1.0f;
  return 1;
}

// Returns 0 when this soldier cannot shoot this way at all, and 1 once the request was handled,
// even if a chance gate held the bullet back. A caller cannot read 1 as a shot fired.
int32_t Weapon_SoldierShoot(LEVEL_OBJECT* soldier, int32_t useFacing, int32_t fireNow, int32_t flatAim, int32_t,
                            LEVEL_OBJECT* target) {
  const bool heroFighting = harekIsInFightMode();
  if (!soldier || !soldier->ai || !soldier->ai->carriedWeapon || !soldier->sceneObject ||
      (soldier->worldFlags & (1u << 27)))
    return 0;
  if (gDirectorCamActive && stateAiIsSoldier(soldier)) return 0;
  const uint32_t mission = Mission_ObjectFlags(soldier);
  // A flame soldier never reaches the bullet code. His action animation is slowed to 0.2, and one
  // call in 16 on average starts a flame of duration 3, provided type bit 0 is clear and a given
  // target is nearer than 7.
  if (mission & kFlameSoldier) {
    if (soldier->ai->actionAnimId != 0xFFFFFFFFu) objectSetAnimationSpeed(soldier->sceneObject, soldier->ai->actionAnimId, 0.2f);
    if (!(soldier->typeFlags & 1u) && (!target || suppApproxDistance(soldier, target) < 7.0f) && (crand() & 15) == 0)
      Weapon_FireFlamethrower(soldier, target, 3.0f);
    return 0;
  }
  xmathVector muzzle, direction;
  if (mission & kBlobGunner) {
    // One call in 16 on average fires a blob. This branch skips the rate of fire, the accuracy
    // gate, the noise and the clip.
    if (((crand() >> 8) & 15) == 0) {
      Weapon_GetAim(soldier, &muzzle, &direction, useFacing, 1);
      if (target && target->sceneObject) {
        xmathVector to = positionOf(target);
        to.y += 1.0f;
        direction = unit(sub(to, muzzle));
      }
      WepTypes_FireBlob(&muzzle, &direction, levelObjectRoom(soldier), soldier);
    }
    return 1;
  }
  if (!fireNow) {
    const uint8_t* gun = Weapon_GetCharacterGun(soldier);
    if (!gun) return 1;
    // The chance is per call and not scaled by frame time. A rateOfFire of 15 gives 15 / 60 =
    // 0.25, one call in four on average, and 60 or more passes every time. fireNow skips this gate
    // but not the accuracy gate below.
    if (!(fraction() < Weapon_ReadRecord(gun).rateOfFire / 60.0f)) return 1;
  }
  const int32_t level = strikesGetCombatLevel(soldier);
  if (target && target == gPlayerLevelObject && (heroFighting || harekIsHeadingLocked(target))) {
    const float d = suppApproxDistance(soldier, target);
    const float range = stateAiGetSightRange(soldier);
    // A soldier out of sight holds his fire at the player unless the heading lock is on.
    if (!seen(soldier) && !harekIsHeadingLocked(target)) return 1;
    // The range divides just below, so a zero or negative one ends the call here.
    if (range <= 0) return 1;
    // The chance falls with distance and grows with combat level. Level 1 at 10 of a range of 20
    // gives 0.5 x 2 x 0.25 = 0.25; level 3 at point-blank gives 1. Beyond the range the value is
    // negative and no draw passes.
    if (!(fraction() <= (1.0f - d / range) * float(level + 1) * 0.25f)) return 1;
  }
  STATEAI_DATA* data = stateAiData(soldier);
  // No state sets a hold-fire chance yet: every shot that passed the gates is made.
  const int32_t bodyPoint = Weapon_GetAim(soldier, &muzzle, &direction, useFacing, 1);
  bool aimed = false;
  if ((bodyPoint || (flagsA(soldier) & (1u << 30))) && target && target->sceneObject &&
      ((flagsB(soldier) & 0x10) ||
       (target == gPlayerLevelObject && std::fabs(target->topHeight - soldier->topHeight) >= 0.2f))) {
    xmathVector to = positionOf(target);
    // A player with the flag 0x20000 is aimed at 0.2 above his position instead of 1.0.
    to.y += target == gPlayerLevelObject && (flagsB(target) & 0x20000) ? 0.2f : 1.0f;
    direction = unit(sub(to, muzzle));
    aimed = true;
  }
  // Moves the muzzle by -0.1 to just under 0.1. The direction is already fixed, so the whole line
  // of fire shifts up or down without tilting.
  muzzle.y += fraction() * 0.2f - 0.1f;
  // A shot just aimed at the target keeps its slope; flattening it would send it over or under a
  // target on another level.
  if (flatAim && !aimed) direction.y = 0;
  // Characters are alerted by each shot that gets this far, before the bullet is made and whatever
  // it hits.
  Mission_AlertCharactersToNoise(&muzzle, soldier, levelObjectRoom(soldier), soldier->floor);
  if (heroFighting && target && target == gPlayerLevelObject) {
    // The spread shrinks with combat level: at level 0 each axis is off by up to 0.09, at level 2
    // by up to 0.03, and at level 3 not at all. Size and sign are drawn separately for x and z.
    const float spreadX = fraction() * float(3 - level) * 0.03f;
    direction.x += crand() & 1 ? spreadX : -spreadX;
    const float spreadZ = fraction() * float(3 - level) * 0.03f;
    direction.z += crand() & 1 ? spreadZ : -spreadZ;
  }
  // The bullet uses the same weapon type whatever gun is carried; the gun's own record only set
  // the rate of fire and the clip.
  WepTypes_FireBullet(&muzzle, &direction, levelObjectRoom(soldier), soldier, &gWeaponTypes[WT_MP5K]);
  LEVEL_OBJECT* weapon = soldier->ai->carriedWeapon;
  if (seen(soldier) && weapon->sceneObject) effectsMuzzleFlash(weapon->sceneObject, &kWeaponMuzzleOffset, 1.2f);
  // The test keeps the unsigned count from wrapping from 0 to 65535. An empty clip does not stop
  // the shot in this function.
  if (data && data->shotsLeft != 0) --data->shotsLeft;
  return 1;
}

// The shot of a gun that no carried weapon record describes (the troop transport's): a bullet from
// the point at the target's chest, its direction off by up to (1 - accuracy) x 0.1 on each
// horizontal axis (a full accuracy never misses by aim), in the shooter's room.
void Weapon_FireAtTarget(LEVEL_OBJECT* shooter, const xmathVector* from, LEVEL_OBJECT* target, float accuracy) {
  // A null shooter is allowed: the bullet then takes the target's room and has no owner.
  if (!from || !target || !target->sceneObject) return;
  if (!(accuracy >= 0.0f)) accuracy = 0.0f;  // NaN too
  if (accuracy > 1.0f) accuracy = 1.0f;
  xmathVector to = positionOf(target);
  to.y += 1.0f;
  xmathVector direction = unit(sub(to, *from));
  // An accuracy of 0.5 gives 0.05, which is about 1 unit sideways at a distance of 20. The draw is
  // stretched to run from -1 to just under 1, so misses fall on both sides.
  const float miss = (1.0f - accuracy) * 0.1f;
  direction.x += (2.0f * fraction() - 1.0f) * miss;
  direction.z += (2.0f * fraction() - 1.0f) * miss;
  const int32_t room = levelObjectRoom(shooter ? shooter : target);
  WepTypes_FireBullet(from, &direction, room, shooter, &gWeaponTypes[WT_MP5K]);
}

void Weapon_FireFlamethrower(LEVEL_OBJECT* soldier, LEVEL_OBJECT* target, float duration) {
  if (soldier && soldier->ai && soldier->ai->carriedWeapon && !(soldier->worldFlags & (1u << 27)))
    WepTypes_FireFlame(soldier, target, duration);
}

// The point starts as the thrower's own position and is replaced once a hand bone is found, so it
// is written even when no hand exists.
void Weapon_GetThrowHand(LEVEL_OBJECT* thrower, xmathVector* point) {
  SCENE_OBJECT* so = thrower ? thrower->sceneObject : nullptr;
  *point = thrower ? positionOf(thrower) : xmathVector{0, 0, 0};
  const int32_t bone = handBone(thrower);
  // Without a hand the throw has no point to leave from: logged, and the throw is refused.
  if (bone < 0) {
    plat_debug_printf("Can't find right hand of grenade thrower");
    return;
  }
  // The bone matrices of an object no camera sees may be out of date. The count is raised to 1 for
  // this one calculation and put back, so the object does not stay marked as seen.
  if (so->seenByCameras == 0 && !(so->flags & (0x8000 | 0x0400))) {
    so->seenByCameras = 1;
    objectCalculateBoneMatrices(so);
    so->seenByCameras = 0;
  }
  const xmathMatrix* bones = so->boneMatrices[gMatrixBuffer & 1];
  if (bones) *point = translationOf(bones[bone]);
  if (thrower->typeFlags & (1u << 30)) {  // in the marked throw
    const xmathVector f = forwardOf(so->placement[gMatrixBuffer & 1]);
    point->x += f.x, point->z += f.z;
  }
}

// Requires a target point, a hand, a distance of 3 to 15, an arc that can be launched and a clear
// line. The hand is checked before Weapon_GetThrowHand, so a model without one is refused without
// the log line or a throw from the body's centre.
int32_t Weapon_CanThrowStraight(LEVEL_OBJECT* thrower, LEVEL_OBJECT* target) {
  xmathVector hand, to;
  if (!thrower || !targetPoint(thrower, target, &to) || handBone(thrower) < 0) return 0;
  Weapon_GetThrowHand(thrower, &hand);
  const float d = suppPointDistance(&hand, &to);
  if (d < 3.0f || d > 15.0f) return 0;
  // A target the throw's arc cannot reach (straight above, or as high as it is far) is refused.
  if (!WepTypes_CanLaunchTo(&hand, &to, &gGrenadeTuning)) return 0;
  LOS_SIGHT_RESULT r;
  losCanSee(thrower, &hand, levelObjectRoom(thrower), nullptr, &to, &r, 0.05f, thrower, 0);
  return r.visible ? 1 : 0;
}

// Tests a throw over an obstacle as two straight lines, hand to apex and apex to target, so it can
// succeed where the direct line is blocked. The nearest distance is 4 here, not 3.
int32_t Weapon_CanLobGrenade(LEVEL_OBJECT* thrower, LEVEL_OBJECT* target) {
  xmathVector hand, to;
  if (!thrower || !targetPoint(thrower, target, &to) || handBone(thrower) < 0) return 0;
  Weapon_GetThrowHand(thrower, &hand);
  const float d = suppPointDistance(&hand, &to);
  if (d < 4.0f || d > 15.0f) return 0;
  if (!WepTypes_CanLaunchTo(&hand, &to, &gGrenadeTuning)) return 0;
  // The apex lies halfway along and 1.5 above the mean height: a hand at 1.4 and a target point at
  // 1.5 put it at 2.95.
  const xmathVector apex{0.5f * (hand.x + to.x), 0.5f * (hand.y + to.y) + 1.5f, 0.5f * (hand.z + to.z)};
  LOS_SIGHT_RESULT r;
  losCanSee(thrower, &hand, levelObjectRoom(thrower), nullptr, &apex, &r, 0.05f, thrower, 0);
  if (!r.visible) return 0;
  LOS_SIGHT_RESULT r2;
  // The second line starts in the room the first one reported, as the apex may lie in another room
  // than the thrower.
  losCanSee(nullptr, &apex, r.room, nullptr, &to, &r2, 0.05f, thrower, 0);
  return r2.visible ? 1 : 0;
}

// Refuses without a hand, and without either a target in the scene or the stored point of type bit
// 23. The reach tests are not repeated here, so range and line of sight are the caller's to check.
void Weapon_ThrowGrenade(const xmathVector* hand, int32_t, LEVEL_OBJECT* thrower, LEVEL_OBJECT* target) {
  if (!thrower || handBone(thrower) < 0) return;
  const uint32_t mission = Mission_ObjectFlags(thrower);
  const auto jitter = [&]() {
    // The scatter on each axis depends on the grenade: about 1.8 either way for electric ones and
    // type 16, 7 for gas and 0.5 for the rest. Electric is tested first, so it wins when both bits
    // are set.
    if ((mission & kElectricGrenades) || thrower->typeId == 16) return float(effectsRandom() % 1000) * 0.0036f - 1.8f;
    if (mission & kGasGrenades) return float(effectsRandom() % 1000) * 0.014f - 7.0f;
    return fraction() - 0.5f;
  };
  const float jx = jitter(), jz = jitter();
  xmathVector to;
  if (target && target->sceneObject) {
    Weapon_GetThrowTargetPoint(target, &to, jx, jz);
  } else if (thrower->typeFlags & (1u << 23)) {
    if (!targetPoint(thrower, nullptr, &to)) return;
    to.y -= 1.5f;
    to.x += jx, to.z += jz;
  } else {
    return;
  }
  if (mission & kElectricGrenades) WepTypes_ThrowElectricGrenade(thrower, target, hand, &to, nullptr);
  else WepTypes_ThrowGrenade(thrower, target, hand, &to, nullptr);
}

// With the doubled scale, a jitter of 0.5 becomes 1.0. The height is the target's own, not raised
// as in targetPoint.
void Weapon_GetThrowTargetPoint(LEVEL_OBJECT* target, xmathVector* point, float jitterX, float jitterZ) {
  // The hero driving a void droid is hard to hit: the throw spreads twice as wide.
  const float scale = ((gWorldFlags >> 16) & 0xF) == 4 ? 2.0f : 1.0f;
  *point = positionOf(target);
  point->x += jitterX * scale;
  point->z += jitterZ * scale;
}

void Weapon_GetMuzzlePosition(LEVEL_OBJECT* character, const xmathMatrix* matrix, xmathVector* point) {
  LEVEL_OBJECT* weapon = character && character->ai ? character->ai->carriedWeapon : nullptr;
  if (weapon && weapon->sceneObject && seen(character)) {
    *point = transform(weaponBone(weapon), kWeaponMuzzleOffset);
    return;
  }
  *point = translationOf(*matrix);
  point->y += 1.0f;
}

// Gives an axis even without a character, +z, so the caller need not handle a missing result.
void Weapon_GetAimAxis(LEVEL_OBJECT* character, xmathVector* axis) {
  if (!character || !character->sceneObject) {
    *axis = {0, 0, 1};
    return;
  }
  LEVEL_OBJECT* weapon = character->ai ? character->ai->carriedWeapon : nullptr;
  if (weapon && weapon->sceneObject && seen(character)) *axis = forwardOf(weaponBone(weapon));
  else *axis = forwardOf(placement(character, gPrevMatrixBuffer));
}

void Weapon_ThrowNoise(const xmathVector* point) {
  sndemit_play_position_soundscript(&point->x, gRiccochetSFX, 0.0f, SNDEMIT_POSITION, __FILE__, __LINE__);
  // No character, room or floor goes with this noise, unlike a soldier's shot, which passes all
  // three.
  Mission_AlertCharactersToNoise(point, nullptr, -1, nullptr);
}

LEVEL_OBJECT* Weapon_GetShootTarget(LEVEL_OBJECT* character) {
  if (!character) return nullptr;
  // A scripted target (bit 22) has no record of its own yet: the player.
  if (character->typeFlags & (1u << 22)) return gPlayerLevelObject;
  // Type bit 23 means a stored point takes the place of a target, so null is the right answer and
  // targetPoint supplies the place. Bit 22 is tested first and wins if both are set.
  if (character->typeFlags & (1u << 23)) return nullptr;
  return gPlayerLevelObject;
}

void Weapon_FirePlasmaFromMount(LEVEL_OBJECT* object) {
  SCENE_OBJECT* so = object ? object->sceneObject : nullptr;
  if (!so || !so->model) return;
  // The muzzle is the model's "FLAME" mount point carried by its bone; a model without one
  // fires nothing.
  const uint32_t count = modelMountCount(so->model);
  for (uint32_t i = 0; i < count; ++i) {
    const MODEL_MOUNT mp = modelMount(so->model, i);
    if (!mp.name || std::strcmp(mp.name, "FLAME") != 0) continue;
    const xmathMatrix* bones = so->boneMatrices[gMatrixBuffer & 1];
    // The mount's bone index comes from the model data, so it is checked against the bone count; a
    // bad index or absent bones fall back to the placement.
    const bool boneOk = bones && mp.bone >= 0 && uint32_t(mp.bone) < so->model->boneCount();
    const xmathVector muzzle = transform(boneOk ? bones[mp.bone] : so->placement[gMatrixBuffer & 1], mp.offset);
    const xmathVector aim{gPlayerPosition.x, gPlayerPosition.y + 0.5f, gPlayerPosition.z};
    const xmathVector dir = unit(sub(aim, muzzle));
    WepTypes_FirePlasmaBall(&muzzle, &dir, levelObjectRoom(object), object);
    // Only the first mount with that name fires, however many the model has.
    return;
  }
}

void Weapon_DropDebris(LEVEL_OBJECT* owner, const xmathVector* start, LEVEL_OBJECT* object, float radius, void* model) {
  if (!object || !object->sceneObject) return;
  const xmathVector centre = positionOf(object);
  xmathVector landing;
  // The debris comes down at a random point within the radius around the object, not on it
  // exactly.
  suppRandomPointInCircle(&centre, radius, &landing);
  WepTypes_DropDebris(owner, object, start, &landing, model);
}

void Weapon_AlertNearGrenade(const xmathVector* point, const xmathVector*, float radius) {
  for (int32_t i = 0; i < CS_MAX_CHARACTERS; ++i) {
    LEVEL_OBJECT* c = gCharacterList[i];
    if (!c || c == gPlayerLevelObject || !stateAiIsActive(c) || !c->sceneObject) continue;
    const xmathVector at = positionOf(c);
    if (!(suppApproxPointDistance(&at, point) < radius)) continue;
    c->worldFlags |= 1u << 17;
    // One call marks one character: the first in list order inside the radius, not the nearest.
    // The player and inactive characters are passed over.
    return;
  }
}
