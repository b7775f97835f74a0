// Weapon types: the table of 19 types, each mission start taking the named guns' damage and rage
// from the mission's weapon records and the rest from built-in values; the straight-shot creator
// and the fire functions of the straight-flying shots with their draw and impact callbacks.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ai/ai.h"
#include "ai/SUPP.h"
#include "ai/harek.h"
#include "ai/stateaineeds.h"
#include "ai/weaponneeds.h"
#include "ai/weapons.h"
#include "core/gamestate.h"
#include "core/ranrot.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "level/missiondata.h"
#include "psys/ParticleManager.h"
#include "psys/effects.h"
#include "render/camera.h"
#include "render/object.h"
#include "sound/sndemit.h"
#include "bosses/bosses.h"
#include "bosses/riggun.h"
#include "collision/navi.h"
#include "collision/room.h"
#include "core/useful.h"
#include "frontend/hud.h"
#include "level/ffield.h"
#include "psys/lightning.h"
#include "psys/misceffects.h"
#include "psys/shockwave.h"
#include "render/model.h"
#include "render/primbuff.h"

// The two halves of a row, fixed values and mission values, meet here when WepTypes_Init runs.
// Live projectiles keep pointers into this array, WepTypes_FireBullet turns such a pointer back
// into a row number by subtraction, and WepTypes_DrawHeavyTracer recognises a weapon by comparing
// addresses. Rows must therefore stay in place and in the order of the WT_ constants.
WEAPON_TYPE gWeaponTypes[WEAPON_TYPE_COUNT];

namespace {

// One row's compiled-in half. The name is the key for the weapon record lookup and also a switch:
// with a null name the lookup is skipped, and damage and rage stay 0 unless they are set after the
// loop in WepTypes_Init.
struct Fixed {
  const char* name;
  uint32_t kind;
  // The order matches the initialisers: the MP5K row reads speed 60, radius 0.01, tracer 0.5, life
  // 1.8, no blast. A life of 0 appears where the type does not supply it, as with the flame, whose
  // life is the duration passed by its caller.
  float speed, radius, tracer, life, blast;
};
// The built-in values of each row (the fire sounds are compiled-in scripts: none here yet).
constexpr Fixed kRows[WEAPON_TYPE_COUNT] = {
    {"MP5K", PK_BULLET, 60, 0.01f, 0.5f, 1.8f, 0},
    {"M3_AUTO_FLOOR_GUN", PK_BULLET, 120, 0.3f, 0.3f, 3.5f, 0},
    {"Flame_Thrower", PK_FLAME, 0, 0.25f, 4.0f, 0, 0},
    {"Electric_Grenade", PK_GRENADE, 21, 0.4f, 0, 0, 0},
    {"VORSAAD_CHARGE", PK_CHARGE_BALL, 30, 0, 0, 0, 0},
    {"LASER_BEAM_NIRA_TOLP", PK_LASER, 0, 0.3f, 20, 1.0f, 0},
    {nullptr, PK_GRENADE, 40, 0.4f, 0, 0, 0},
    {"BLOBBYGUN", PK_BULLET, 22, 0.3f, 0.6f, 2.5f, 0},
    {"M3_ASSAULT_CANNON", PK_BULLET, 90, 0.3f, 0.3f, 3.5f, 0},
    {"Void_Sentry_Gun", PK_BULLET, 30, 0.01f, 0.6f, 2.5f, 0},
    {"M4_VOID_DROID_PLASMA_GUN", PK_BULLET, 30, 0.65f, 0, 2.5f, 0},
    {"M4_PLAYER_VOID_TURRET_GUN", PK_BULLET, 160, 0, 0.5f, 3.5f, 2.0f},
    {"VOID_DROID_MACHINE_GUN", PK_BULLET, 30, 0.01f, 0.6f, 2.5f, 0},
    {"M4_PLAYER_VOID_DROID_GUN", PK_BULLET, 30, 0.2f, 0.6f, 2.5f, 0},
    {"Grenade", PK_GRENADE, 21, 0.2f, 0, 0, 0},
    {"Void_Floor_Gun", PK_BULLET, 90, 0.01f, 0.3f, 3.5f, 0},
    {"ELECTRIC_GUN", PK_ELECTRIC_BEAM, 0, 0.25f, 5.0f, 0, 0},
    {"Helicopter Missile", PK_MISSILE, 25, 0.3f, 0, 20, 0},
    {nullptr, PK_GRENADE, 21, 0.4f, 0, 0, 0},
};

// Copying the bytes avoids any demand on the alignment of the record, and the value is taken in
// the machine's own byte order.
float f32At(const void* record, uint32_t offset) {
  float v;
  std::memcpy(&v, static_cast<const uint8_t*>(record) + offset, sizeof v);
  return v;
}
int16_t i16At(const void* record, uint32_t offset) {
  int16_t v;
  std::memcpy(&v, static_cast<const uint8_t*>(record) + offset, sizeof v);
  return v;
}
// The direction of the last move, which can differ from the record's direction field. A projectile
// that has not moved yet, as right after WepTypes_CreateShot, gives the zero vector, so callers
// must not expect unit length. Moving from (0,0,0) to (0,0,2) gives (0,0,1).
xmathVector stepDirection(const PROJECTILE* p) {
  xmathVector d{p->position.x - p->previous.x, p->position.y - p->previous.y, p->position.z - p->previous.z};
  const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  if (l > 0) d = {d.x / l, d.y / l, d.z / l};
  return d;
}
// The parameter t is a distance when d has unit length; a negative t goes backwards.
xmathVector along(const xmathVector& a, const xmathVector& d, float t) { return {a.x + d.x * t, a.y + d.y * t, a.z + d.z * t}; }

// The sound depends on the type having a script and on the owner, not on the slot, so callers can
// pass a null slot. WepTypes_Init clears the script pointers, so a row stays silent until one is
// assigned after it.
void playOnOwner(const PROJECTILE_SLOT* s, LEVEL_OBJECT* owner, const WEAPON_TYPE* t) {
  (void)s;
  if (t->fireSound && owner) sndemit_play_object_soundscript(owner, t->fireSound, 0.0f, __FILE__, __LINE__);
}
void playAt(const xmathVector* at, const WEAPON_TYPE* t) {
  if (t->fireSound) sndemit_play_position_soundscript(&at->x, t->fireSound, 0.0f, 3, __FILE__, __LINE__);
}

// A straight shot: the type's shot with its callbacks, its path worked out once.
PROJECTILE_SLOT* straightShot(const xmathVector* at, const xmathVector* dir, int32_t room, LEVEL_OBJECT* owner,
                              int32_t row, PROJECTILE_FN draw, PROJECTILE_FN impact, uint16_t behaviour, bool widen) {
  PROJECTILE_SLOT* s = WepTypes_CreateShot(at, dir, room, owner, &gWeaponTypes[row]);
  if (s) {
    s->record->draw = draw;
    s->record->impact = impact;
    s->record->behaviour |= behaviour;
    // Position, direction, room, callbacks and behaviour bits are all in the record before the
    // path is worked out. Anything a caller changes afterwards, such as the turret gun's trace,
    // comes on top of that result.
    WepColl_SetupPath(s);
    // The extra mask bit is added after the path set-up, on top of whatever mask the record has by
    // then.
    if (widen) s->record->objectMask |= 0x10;
  }
  return s;
}

// Mirrors d in the plane whose normal is n, which must have unit length. With d = (1,-1,0) and n =
// (0,1,0), k is -2 and the result is (1,1,0); the length of d is kept.
xmathVector reflect(const xmathVector& d, const xmathVector& n) {
  const float k = 2 * (d.x * n.x + d.y * n.y + d.z * n.z);
  return {d.x - k * n.x, d.y - k * n.y, d.z - k * n.z};
}
// The 16 bits are read unsigned, so the result is 0 to 65535 and can't be negative. A hit word of
// 0x100051 holds kind 1, room 5 and the wall mark.
int32_t hitRoom(const PROJECTILE* p) { return int32_t((p->hitWord >> 4) & 0xFFFF); }

void drawTwinBeam(PROJECTILE_SLOT* s, float length, float extension, float narrow, float wide) {
  PROJECTILE* p = s->record;
  const xmathVector d = stepDirection(p);
  const xmathVector tip = along(p->position, d, length);
  effectsDrawBeam(gCurrentCamera, &p->position, &tip, narrow, 96, 96, 96, 0);
  if (!gCurrentCamera) return;
  const xmathMatrix& c = gCurrentCamera->placement[gMatrixBuffer & 1];
  const float dx = c.m[12] - p->position.x, dy = c.m[13] - p->position.y, dz = c.m[14] - p->position.z;
  // The wide beam is left out when the shot is 35 or more from the camera, which saves the second
  // beam for distant shots.
  if (std::sqrt(dx * dx + dy * dy + dz * dz) < 35.0f) {
    const xmathVector back = along(p->position, d, -extension);
    const xmathVector front = along(p->position, d, length + extension);
    effectsDrawBeam(gCurrentCamera, &back, &front, wide, 21, 16, 16, 0);
  }
}

}  // namespace

// This reads the fixed table, so it works before WepTypes_Init has run. Null can mean either a row
// without a name or a number outside the table.
const char* WepTypes_RowName(int32_t row) { return row >= 0 && row < WEAPON_TYPE_COUNT ? kRows[row].name : nullptr; }

// A null record gives an all-zero view, which WepTypes_Init relies on for names the mission does
// not have. For any other pointer the last read covers bytes 44 to 47, so at least 48 bytes must
// be readable.
WEAPON_RECORD_VIEW Weapon_ReadRecord(const void* record) {
  WEAPON_RECORD_VIEW v;
  if (!record) return v;
  v.gunKind = i16At(record, 16);
  v.shotsPerBurst = i16At(record, 18);
  v.rateOfFire = f32At(record, 20);
  v.damage = f32At(record, 24);
  v.sentrySpread = f32At(record, 28);
  v.reloadTime = f32At(record, 36);
  v.rage = f32At(record, 44);
  return v;
}

const char* Weapon_RecordName(const void* record) {
  // The record's address is turned back into its offset in the loaded mission, so it must point
  // into that mission's data. The offset is held signed and wide so that -1 can stand for no
  // record or no mission, and the result is then null.
  const int64_t o = record && gMissionRoot ? missionOffsetOf(gMissionRoot, record) : -1;
  return o >= 0 ? missionText(gMissionRoot, uint32_t(o)) : nullptr;
}
const char* Weapon_RecordModelName(const void* record) {
  // The same lookup as for the name, but the text is fetched through the position 4 bytes further
  // on.
  const int64_t o = record && gMissionRoot ? missionOffsetOf(gMissionRoot, record) : -1;
  return o >= 0 ? missionText(gMissionRoot, uint32_t(o) + 4) : nullptr;
}

const uint8_t* Weapon_FindRecord(const char* name) { return Mission_FindWeaponRecord(name); }

// Runs once the mission's weapon records can be searched, and again for each new mission. Rows are
// refilled in place, so pointers to them stay valid but their contents change.
void WepTypes_Init() {
  for (int32_t i = 0; i < WEAPON_TYPE_COUNT; ++i) {
    WEAPON_TYPE& t = gWeaponTypes[i];
    const Fixed& f = kRows[i];
    // The full reset keeps damage, rage and fire sound from the previous mission out of this one.
    // Fire sounds must therefore be assigned after this function, or they are lost.
    t = WEAPON_TYPE{};
    if (f.name) {
      // A mission without weapon records has none to give: the row does no damage.
      const WEAPON_RECORD_VIEW r = Weapon_ReadRecord(Weapon_FindRecord(f.name));
      t.damage = r.damage;
      t.rage = r.rage;
    }
    t.kind = f.kind;
    t.speed = f.speed;
    t.radius = f.radius;
    t.tracerLength = f.tracer;
    t.life = f.life;
    t.blastRadius = f.blast;
  }
  // These are the two rows without a name, set after the loop because the loop clears every row.
  // The 30 for debris is also the fallback that WepTypes_ImpactDebris uses when a record has no
  // type.
  gWeaponTypes[WT_GRID_GRENADE].damage = 0;
  gWeaponTypes[WT_DEBRIS].damage = 30;
}

// Any mission number is accepted: those without a case of their own, out-of-range ones included,
// get the default style.
WEP_TRACER_STYLE WepTypes_MissionTracer(int32_t mission) {
  switch (mission) {
    case 2:
    case 5: return {0.06f, {128, 32, 32, 0}};
    case 3: return {0.08f, {128, 128, 96, 0}};
    case 4: return {0.08f, {64, 128, 64, 0}};
    default: return {0.05f, {128, 128, 64, 0}};
  }
}

// The common start of straight shots. It leaves draw, impact, trace and path alone, so a caller
// has to add them, as straightShot does. The type pointer is stored in the record and must outlive
// the shot. Null comes back when no slot could be spawned.
PROJECTILE_SLOT* WepTypes_CreateShot(const xmathVector* at, const xmathVector* dir, int32_t room, LEVEL_OBJECT* owner,
                                     const WEAPON_TYPE* type) {
  PROJECTILE_SLOT* s = WepControl_Spawn(type->kind, owner);
  if (!s) return nullptr;
  PROJECTILE* p = s->record;
  p->type = type;
  projectileSetRoom(p, room);
  // Both points start equal, so stepDirection yields zero until the shot has moved once.
  p->position = p->previous = *at;
  xmathVector d = *dir;
  const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // A zero direction becomes +Z instead of dividing by zero. A direction of (3,0,4) has length 5
  // and becomes (0.6,0,0.8); at speed 60 the velocity is (36,0,48).
  d = l > 0 ? xmathVector{d.x / l, d.y / l, d.z / l} : xmathVector{0, 0, 1};
  p->direction = d;
  p->velocity = {d.x * type->speed, d.y * type->speed, d.z * type->speed};
  const float r = float(effectsRandom() % 1000) * 0.001f;
  // The lifetime is spread by about a tenth either way, so shots fired together do not all expire
  // together. A draw of 250 gives r = 0.25 and a factor of 0.95, turning a life of 1.8 into 1.71.
  p->life = type->life * (0.9f + 0.2f * r);
  return s;
}

PROJECTILE_SLOT* WepTypes_FireBullet(const xmathVector* at, const xmathVector* dir, int32_t room, LEVEL_OBJECT* owner,
                                     const WEAPON_TYPE* type) {
  // The type is expected to point into gWeaponTypes: &gWeaponTypes[9] gives row 9. A row outside
  // the table flies as the MP5K, while the sound below still comes from the type that was passed.
  const int32_t row = int32_t(type - gWeaponTypes);
  PROJECTILE_SLOT* s = straightShot(at, dir, room, owner, row >= 0 && row < WEAPON_TYPE_COUNT ? row : WT_MP5K,
                                    WepTypes_DrawMissionTracer, WepTypes_ImpactBullet, 0, false);
  playOnOwner(s, owner, type);
  return s;
}

// The sound is played at the muzzle position, so it does not need an owner. The behaviour bits are
// 0, which leaves the player proximity test on for this shot.
PROJECTILE_SLOT* WepTypes_FireSentryGun(const xmathVector* at, const xmathVector* dir, int32_t room, LEVEL_OBJECT* owner) {
  PROJECTILE_SLOT* s = straightShot(at, dir, room, owner, WT_SENTRY_GUN, WepTypes_DrawTracer, WepTypes_ImpactShot, 0, false);
  playAt(at, &gWeaponTypes[WT_SENTRY_GUN]);
  return s;
}
PROJECTILE_SLOT* WepTypes_FireFloorGun(const xmathVector* at, const xmathVector* dir, int32_t room, LEVEL_OBJECT* owner) {
  PROJECTILE_SLOT* s = straightShot(at, dir, room, owner, WT_FLOOR_GUN, WepTypes_DrawTracer, WepTypes_ImpactShot, 0, false);
  playAt(at, &gWeaponTypes[WT_FLOOR_GUN]);
  return s;
}
// The two behaviour bits mark a shot aimed at others than the player: no proximity test against
// him, and hits on characters go through the victim's callback. The other shots fired on the
// hero's side below use the same pair.
PROJECTILE_SLOT* WepTypes_FireAssaultCannon(const xmathVector* at, const xmathVector* dir, int32_t room,
                                            LEVEL_OBJECT* owner) {
  PROJECTILE_SLOT* s = straightShot(at, dir, room, owner, WT_ASSAULT_CANNON, WepTypes_DrawHeavyTracer, WepTypes_ImpactShot,
                                    PB_AWAY_FROM_PLAYER | PB_HIT_CALLBACK, false);
  playOnOwner(s, owner, &gWeaponTypes[WT_ASSAULT_CANNON]);
  return s;
}
PROJECTILE_SLOT* WepTypes_FireAutoFloorGun(const xmathVector* at, const xmathVector* dir, int32_t room,
                                           LEVEL_OBJECT* owner) {
  PROJECTILE_SLOT* s = straightShot(at, dir, room, owner, WT_AUTO_FLOOR_GUN, WepTypes_DrawFloorGunTracer,
                                    WepTypes_ImpactShot, PB_AWAY_FROM_PLAYER | PB_HIT_CALLBACK, false);
  playOnOwner(s, owner, &gWeaponTypes[WT_AUTO_FLOOR_GUN]);
  return s;
}

// The last argument widens the object mask by 0x10, which the cannon and the auto floor gun do not
// ask for.
PROJECTILE_SLOT* WepTypes_FirePlayerDroidGun(const xmathVector* at, const xmathVector* dir, int32_t room,
                                             LEVEL_OBJECT* owner) {
  PROJECTILE_SLOT* s = straightShot(at, dir, room, owner, WT_PLAYER_DROID_GUN, WepTypes_DrawMissionTracer,
                                    WepTypes_ImpactPlayerDroidGun, PB_AWAY_FROM_PLAYER | PB_HIT_CALLBACK, true);
  playOnOwner(s, owner, &gWeaponTypes[WT_PLAYER_DROID_GUN]);
  return s;
}

PROJECTILE_SLOT* WepTypes_FirePlasmaBall(const xmathVector* at, const xmathVector* dir, int32_t room, LEVEL_OBJECT* owner) {
  // An owner that fights for the hero (type flag 6) sends its balls at the others.
  const bool friendly = owner && (owner->typeFlags & (1u << 6));
  // There is no draw callback because the particle effect created below shows the ball. One test
  // decides both things for a friendly owner: the behaviour bits that turn the shot away from the
  // player and the wider object mask.
  PROJECTILE_SLOT* s = straightShot(at, dir, room, owner, WT_DROID_PLASMA_GUN, nullptr, WepTypes_ImpactPlasma,
                                    friendly ? PB_AWAY_FROM_PLAYER | PB_HIT_CALLBACK : 0, friendly);
  if (s) s->record->effect = create_particle_system("PLASMABALL", &s->record->position, nullptr, nullptr, -1, 1.0f,
                                                    nullptr, room, 0x100);
  playOnOwner(s, owner, &gWeaponTypes[WT_DROID_PLASMA_GUN]);
  return s;
}

PROJECTILE_SLOT* WepTypes_FirePlayerTurretGun(const xmathVector* at, const xmathVector* dir, int32_t room,
                                              LEVEL_OBJECT* owner) {
  PROJECTILE_SLOT* s = straightShot(at, dir, room, owner, WT_PLAYER_TURRET_GUN, WepTypes_DrawHeavyTracer,
                                    WepTypes_ImpactOilGun, PB_AWAY_FROM_PLAYER | PB_HIT_CALLBACK, false);
  // This has to follow straightShot, which returns with the path set up; the assignment replaces
  // any trace the record had by then.
  if (s) s->record->trace = WepColl_TraceFlyingTargets;
  return s;
}

PROJECTILE_SLOT* WepTypes_FireBlob(const xmathVector* at, const xmathVector* dir, int32_t room, LEVEL_OBJECT* owner) {
  PROJECTILE_SLOT* s = straightShot(at, dir, room, owner, WT_BLOBBYGUN, WepTypes_DrawBlob, WepTypes_ImpactBlob, 0, false);
  if (s) {
    PROJECTILE* p = s->record;
    // The matrix belongs to the record through its extra pointer and is freed with it by the kill.
    // If the allocation fails the blob still flies and hits, but without effects;
    // WepTypes_DrawBlob and WepTypes_ImpactBlob both check for the missing matrix.
    auto* m = static_cast<xmathMatrix*>(std::calloc(1, sizeof(xmathMatrix)));
    if (m) {
      const xmathVector up{0, 1, 0};
      // The rotation is set once from the flight direction. Later WepTypes_DrawBlob changes just
      // the translation, which is enough because the shot flies straight.
      xmathMatrixFromZAndHint(&p->direction, &up, m);
      m->m[12] = p->position.x, m->m[13] = p->position.y, m->m[14] = p->position.z;
      p->extra = m;
      p->effect = create_particle_system("blobby", nullptr, m, nullptr, -1, 1.0f, nullptr, room, 0x20);
    }
  }
  playOnOwner(s, owner, &gWeaponTypes[WT_BLOBBYGUN]);
  return s;
}

PROJECTILE_SLOT* WepTypes_FireFlame(LEVEL_OBJECT* owner, LEVEL_OBJECT* target, float duration) {
  const WEAPON_TYPE* t = &gWeaponTypes[WT_FLAME_THROWER];
  // The fallback covers a table that has not been filled yet, where the kind would still be 0.
  PROJECTILE_SLOT* s = WepControl_Spawn(t->kind ? t->kind : uint32_t(PK_FLAME), owner);
  if (!s) return nullptr;
  PROJECTILE* p = s->record;
  p->type = t;
  // The caller's duration is the flame's lifetime; the type's own life is 0 and is not used.
  p->life = duration;
  p->target = target;
  projectileSetRoom(p, levelObjectRoom(owner));
  // The block: the stream's matrix, then the carried weapon.
  struct Block {
    // The matrix must stay first and the weapon directly behind it. WepTypes_PlaceFlame does not
    // know this local type: it treats the block as a matrix and reads the weapon pointer at an
    // offset of one matrix size.
    xmathMatrix matrix;
    LEVEL_OBJECT* weapon;
  };
  auto* b = static_cast<Block*>(std::calloc(1, sizeof(Block)));
  p->extra = b;
  if (b) {
    xmathIdentityMatrix(&b->matrix);
    b->weapon = owner && owner->ai ? owner->ai->carriedWeapon : nullptr;
  }
  // Placed before the effect is created, so that the stream starts at the weapon and not at the
  // identity matrix's origin.
  WepTypes_PlaceFlame(s);
  if (b) p->effect = create_particle_system("GPFLAMETHROW", nullptr, &b->matrix, nullptr, -1, 1.0f, nullptr,
                                            levelObjectRoom(owner), 0x2A0);
  // Replaces the four end-mode bits (22 to 25) with 1 and leaves the room and walk fields in the
  // same word untouched. Mode 1 lets the effect die out.
  p->roomWord = (p->roomWord & ~(0xFu << 22)) | (1u << 22);
  return s;
}

// Puts the stream on the carried weapon again, updating both the effect's matrix and the record's
// position. When the block, the weapon or its scene object is missing, nothing changes and the
// flame stays where it was.
void WepTypes_PlaceFlame(PROJECTILE_SLOT* s) {
  PROJECTILE* p = s->record;
  auto* matrix = static_cast<xmathMatrix*>(p->extra);
  LEVEL_OBJECT* weapon = matrix ? *reinterpret_cast<LEVEL_OBJECT**>(reinterpret_cast<uint8_t*>(p->extra) + sizeof(xmathMatrix)) : nullptr;
  if (!weapon || !weapon->sceneObject) return;
  const SCENE_OBJECT* so = weapon->sceneObject;
  const xmathMatrix* bones = so->boneMatrices[gMatrixBuffer & 1];
  // The first bone of this frame's buffer is preferred; a model without bone matrices falls back
  // to the placement of the whole object.
  const xmathMatrix& w = bones ? bones[0] : so->placement[gMatrixBuffer & 1];
  if (p->owner) {
    // The stream's Y axis is set against the weapon's Z axis, with world up as the hint for the
    // rest of the rotation. Without an owner the branch below copies the placement unchanged.
    const xmathVector y{-w.m[8], -w.m[9], -w.m[10]}, up{0, 1, 0};
    xmathMatrixFromYAndHint(&y, &up, matrix);
    matrix->m[12] = w.m[12], matrix->m[13] = w.m[13], matrix->m[14] = w.m[14];
  } else {
    *matrix = so->placement[gMatrixBuffer & 1];
  }
  p->position = {matrix->m[12], matrix->m[13], matrix->m[14]};
}

// Finds the owner's nearest live projectile of one kind, or null. The bound of 10 is the size of
// the pool's array of kind lists. An owner without a scene object is measured from the world
// origin.
PROJECTILE_SLOT* WepTypes_FindOwnProjectile(LEVEL_OBJECT* owner, uint32_t kind) {
  if (!owner || kind >= 10) return nullptr;
  const xmathVector at = owner->sceneObject ? xmathVector{owner->sceneObject->placement[gMatrixBuffer & 1].m[12],
                                                          owner->sceneObject->placement[gMatrixBuffer & 1].m[13],
                                                          owner->sceneObject->placement[gMatrixBuffer & 1].m[14]}
                                            : xmathVector{0, 0, 0};
  PROJECTILE_SLOT* best = nullptr;
  float bestDistance = 0;
  for (PROJECTILE_SLOT* s = gProjectilePool.kinds[kind]; s; s = s->kindNext) {
    // The live flag is tested as well as the owner, so a slot still linked in the list without
    // that flag is passed over.
    if (!(s->flags & PROJECTILE_LIVE) || s->record->owner != owner) continue;
    const xmathVector& q = s->record->position;
    // Squared distances are enough for comparing and save the root. On a tie the earlier slot in
    // the list is kept.
    const float d = (q.x - at.x) * (q.x - at.x) + (q.y - at.y) * (q.y - at.y) + (q.z - at.z) * (q.z - at.z);
    if (!best || d < bestDistance) best = s, bestDistance = d;
  }
  return best;
}

void WepTypes_DrawTracer(PROJECTILE_SLOT* s) { drawTwinBeam(s, 1.5f, 0.5f, 0.05f, 0.2f); }
void WepTypes_DrawHeavyTracer(PROJECTILE_SLOT* s) {
  // The turret gun shares this callback with the assault cannon and is told apart by its row's
  // address, which gives it a longer beam: 7.5 against 5.
  if (s->record->type == &gWeaponTypes[WT_PLAYER_TURRET_GUN]) drawTwinBeam(s, 7.5f, 1.5f, 0.1f, 0.4f);
  else drawTwinBeam(s, 5.0f, 1.0f, 0.1f, 0.4f);
}
void WepTypes_DrawFloorGunTracer(PROJECTILE_SLOT* s) {
  PROJECTILE* p = s->record;
  const xmathVector tip = along(p->position, stepDirection(p), 2.0f);
  effectsDrawBeam(gCurrentCamera, &p->position, &tip, 0.1f, 20, 120, 20, 96);
}
// Unlike the twin beam, this tracer trails behind the position and uses the stored direction, so
// it shows even before the first move. With a tracer length of 0.5 the tail lies half a unit back.
void WepTypes_DrawMissionTracer(PROJECTILE_SLOT* s) {
  PROJECTILE* p = s->record;
  const WEP_TRACER_STYLE style = WepTypes_MissionTracer(gMission);
  const xmathVector tail = along(p->position, p->direction, -(p->type ? p->type->tracerLength : 0.0f));
  effectsDrawBeam(gCurrentCamera, &tail, &p->position, style.width, style.colour[0], style.colour[1], style.colour[2],
                  style.colour[3]);
}
// Nothing is drawn here. The translation of the matrix given to the "blobby" effect is brought up
// to the shot's position, and the effect does the rest.
void WepTypes_DrawBlob(PROJECTILE_SLOT* s) {
  PROJECTILE* p = s->record;
  if (auto* m = static_cast<xmathMatrix*>(p->extra)) m->m[12] = p->position.x, m->m[13] = p->position.y, m->m[14] = p->position.z;
}

// Walls and objects are handled apart: a wall hit leaves its impact when the hit word carries the
// wall mark, while an object hit throws a spark. Any other outcome, such as a shot that ran out of
// life, shows nothing.
void WepTypes_ImpactBullet(PROJECTILE_SLOT* s) {
  PROJECTILE* p = s->record;
  const xmathVector d = stepDirection(p);
  const uint32_t kind = projectileHitKind(p);
  if (kind == HIT_GEOMETRY && (p->hitWord & HIT_WALL_MARK)) {
    const int32_t room = int32_t((p->hitWord >> 4) & 0xFFFF);
    // The room id comes out of the hit word unsigned, so comparing it with the room count is a
    // sufficient range check before the table is read.
    if (room < gRoomCount && gRoomTable && gRoomTable[room]) bulletImpactHit(room, &p->hitPoint, &p->hitNormal, 35, &d);
  } else if (kind == HIT_OBJECT && p->struck) {
    if (p->struck != gPlayerLevelObject) {
      // The spark flies off along the mirrored path, not back at the shooter. Hits on the player
      // get none.
      const xmathVector r = reflect(d, p->hitNormal);
      bulletImpactWallSpark(&p->hitPoint, &r, projectileRoom(p));
    }
    // About three hits in ten on a kind 24 object add a small explosion, with a size drawn between
    // 0.5 and 0.9.
    if (p->struck->kind == 24 && ranrot_int(0, 1000) > 700) effectsExplosion(&p->hitPoint, float(ranrot_float(0.5f, 0.9f)));
  }
}

void WepTypes_ImpactShot(PROJECTILE_SLOT* s) {
  PROJECTILE* p = s->record;
  // Dust appears for struck objects other than kind 10; wall hits produce nothing in this
  // callback.
  if (projectileHitKind(p) == HIT_OBJECT && p->struck && p->struck->kind != 10) effectsDustCloud(&p->hitPoint, projectileRoom(p));
}

// The toxic dose goes to the player alone, but the splat below is made for every end of the blob,
// including walls and expiry.
void WepTypes_ImpactBlob(PROJECTILE_SLOT* s) {
  PROJECTILE* p = s->record;
  if (projectileHitKind(p) == HIT_OBJECT && p->struck == gPlayerLevelObject && p->struck) cogAddToxic(3.0f);
  // The flying effect is stopped before the splat starts, and its handle is cleared so that it
  // cannot be stopped a second time.
  if (p->effect) kill_particle_system(p->effect, 0);
  p->effect = 0;
  if (auto* m = static_cast<xmathMatrix*>(p->extra))
    create_particle_system("blobbysplat", nullptr, m, nullptr, -1, 1.0f, nullptr, projectileRoom(p), 0);
  // The matrix is the kill's to free with the block.
}

void WepTypes_ImpactPlayerDroidGun(PROJECTILE_SLOT* s) {
  PROJECTILE* p = s->record;
  // The extra explosion needs the kind 25 object to have health left at this moment, so the order
  // of damage and impact callback matters. The ordinary bullet impact follows in either case.
  if (projectileHitKind(p) == HIT_OBJECT && p->struck && p->struck->kind == 25 && p->struck->health > 0)
    effectsExplode(&p->position, projectileRoom(p), 1.0f, 0.0f, 0, 0.0f, nullptr, 0);
  WepTypes_ImpactBullet(s);
}

void WepTypes_ImpactPlasma(PROJECTILE_SLOT* s) {
  PROJECTILE* p = s->record;
  const uint32_t kind = projectileHitKind(p);
  if (kind == HIT_GEOMETRY && (p->hitWord & HIT_WALL_MARK)) {
    // The burst is moved out along the wall's normal by 0.65, the same as this weapon's radius in
    // the built-in table, so its centre lies where the ball's centre would touch and not inside
    // the wall.
    const xmathVector at = along(p->hitPoint, p->hitNormal, 0.65f);
    create_particle_system("plasmaexplo", &at, nullptr, nullptr, -1, 1.0f, nullptr, hitRoom(p), 0);
  } else if (kind == HIT_OBJECT) {
    create_particle_system("plasmaexplo", &p->position, nullptr, nullptr, -1, 1.0f, nullptr, projectileRoom(p), 0);
    // The null test also covers the time when there is no player object, when two null pointers
    // would otherwise compare equal.
    if (p->struck && p->struck == gPlayerLevelObject) heroStagger(10.0f, 15.0f, 0, 1);
  }
}

void WepTypes_ImpactOilGun(PROJECTILE_SLOT* s) {
  PROJECTILE* p = s->record;
  const uint32_t kind = projectileHitKind(p);
  // A shot that ended without hitting leaves here, so it causes no effect, camera shake or blast.
  if (kind == HIT_NONE) return;
  // For a struck object the room is the one the shot was flying in; otherwise it is the room
  // stored with the hit.
  const int32_t room = kind == HIT_OBJECT ? projectileRoom(p) : hitRoom(p);
  xmathMatrix m;
  if (kind == HIT_OBJECT && p->struck) {
    const uint16_t k = p->struck->kind;
    // Kinds 21 to 23 have their own hit functions, which receive the shot's previous position, and
    // they get no "oilgunimpact" effect. Other objects get it along the surface normal, walls
    // along the mirrored path.
    if (k >= 21 && k <= 23) {
      if (k == 21) rigTargetHit(p->struck, &p->previous);
      else if (k == 22) rigDishHit(p->struck, &p->previous);
      else rigHeliHit(p->struck, &p->previous);
    } else {
      xmathMatrixFromDirection(&p->hitNormal, &m);
      m.m[12] = p->hitPoint.x, m.m[13] = p->hitPoint.y, m.m[14] = p->hitPoint.z;
      create_particle_system("oilgunimpact", nullptr, &m, nullptr, -1, 1.0f, nullptr, room, 0);
    }
  } else {
    const xmathVector r = reflect(stepDirection(p), p->hitNormal);
    xmathMatrixFromDirection(&r, &m);
    m.m[12] = p->hitPoint.x, m.m[13] = p->hitPoint.y, m.m[14] = p->hitPoint.z;
    create_particle_system("oilgunimpact", nullptr, &m, nullptr, -1, 1.0f, nullptr, room, 0);
  }
  if (gCurrentCamera) cameraShake(gCurrentCamera, &p->hitPoint, 1.0f, 6);
  const WEAPON_TYPE* t = p->type ? p->type : &gWeaponTypes[WT_PLAYER_TURRET_GUN];
  // Shake and blast follow every real hit, also on kinds 21 to 23. The blast is passed no owner
  // and takes its radius, 2 in the built-in table, from the type.
  levelObjectApplyBlast(room, nullptr, &p->hitPoint, t->blastRadius, t->damage);
}

// ---------------------------------------------------------------- grenades and debris

GRENADE_TUNING gGrenadeTuning = {0.4f, 0.3f, 5.0f, 9.81f, 1.0f, 7.0f, 0.05f, 1.0f, 0.8f, 2.5f, 0};
// The final 1 (explodeOnContact) also changes the throw: launchReach aims debris at the full
// distance, while a grenade aims at 80 percent. The radius of 1.5 is written out again in
// WepTypes_ImpactDebris, so changing it here does not alter that blast.
GRENADE_TUNING gDebrisTuning = {0.3f, 0.3f, 60.0f, 20.0f, 1.0f, 7.0f, 0.01f, 1.0f, 0.8f, 1.5f, 1};
// A null model is allowed: grenades and missiles then fly without one.
MODEL* gGrenadeModel = nullptr;
MODEL* gMissileModel = nullptr;
MODEL* gMissileModel2 = nullptr;
SNDSCRIPT_INSTRUCTION* gGrenadeHitFloorSFX = nullptr;
SNDSCRIPT_INSTRUCTION* gm8DebrisSFX = nullptr;
SNDSCRIPT_INSTRUCTION* gMissileLaunchSFX = nullptr;
SNDSCRIPT_INSTRUCTION* gm1ProdFireLoopSFX = nullptr;
SNDSCRIPT_INSTRUCTION* gm1ProdOffSFX = nullptr;
SNDSCRIPT_INSTRUCTION* gRavvikChargeSFX = nullptr;

namespace {
constexpr float kTwoPi = 6.28318530718f;
// The horizontal distance aimed at (short for a grenade that rolls in) and the climb.
bool launchReach(const xmathVector& start, const xmathVector& target, const GRENADE_TUNING* t, float* L, float* dy,
                 xmathVector* dir) {
  const float ox = target.x - start.x, oz = target.z - start.z;
  const float full = std::sqrt(ox * ox + oz * oz);
  // With almost no horizontal distance there is no direction to divide out, so a throw straight up
  // or down is refused, as are coordinates that are not finite.
  if (!std::isfinite(full) || full < 0.001f) return false;
  if (dir) *dir = {ox / full, 0, oz / full};
  *L = t->explodeOnContact ? full : 0.8f * full;
  *dy = target.y - start.y;
  // The launch speed divides by the reach minus the climb, so the reach must be larger. For a
  // grenade thrown at a point 10 away the reach is 8: a climb of 2 passes, a climb of 8 is
  // refused. A lower target has a negative climb and passes.
  return std::isfinite(*dy) && *L - *dy > 0.001f;
}
void throwOf(int32_t row, PROJECTILE_FN impact, uint16_t behaviour, LEVEL_OBJECT* thrower, LEVEL_OBJECT* target,
             const xmathVector* hand, const xmathVector* point, void* model) {
  // The reach is tested before a slot is spawned, so an impossible throw takes nothing from the
  // pool. Failure is silent, and callers learn nothing of it.
  if (!hand || !point || !WepTypes_CanLaunchTo(hand, point, &gGrenadeTuning)) return;
  PROJECTILE_SLOT* s = WepControl_Spawn(gWeaponTypes[row].kind, thrower);
  if (!s) return;
  s->record->type = &gWeaponTypes[row];
  s->record->impact = impact;
  s->record->behaviour |= behaviour;
  MODEL* m = model ? static_cast<MODEL*>(model) : gGrenadeModel;
  // Type, impact and behaviour are set before this call because it leaves them alone, while it
  // assigns draw, trace and model itself.
  WepTypes_LaunchBouncer(s, target, thrower, hand, point, m, &gGrenadeTuning);
}
// Red goes in the lowest byte and alpha in the highest: (128,0,0,128) becomes 0x80000080. The
// parts are not masked, so each must be at most 255 or it spills into its neighbour.
uint32_t rgbaWord(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | (g << 8) | (b << 16) | (a << 24); }
// Draws a level square with sides of twice the half size. Written this way, the size test rejects
// zero, negative and NaN alike, and WepTypes_DrawDebrisShadow depends on that once its size has
// run out.
void flatSquare(const xmathVector& at, float half, uint32_t colour) {
  if (!gCurrentCamera || !(half > 0)) return;
  const xmathVector4 c{{at.x, at.y, at.z}, 1.0f};
  // Room for the four vertices is checked before the block is opened, so an opened block always
  // gets its square and is closed again.
  if (primsVertexRoom() < 4) return;
  PRIM_BLOCK* b = primsOpen(gCurrentCamera, &c, 0);
  if (!b) return;
  const float pos[12] = {at.x - half, at.y, at.z - half, at.x + half, at.y, at.z - half,
                         at.x + half, at.y, at.z + half, at.x - half, at.y, at.z + half};
  static const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
  primsAddPrimCopyTextured(b, 4, pos, uv, &colour, 0);
  primsClose(b);
}
// An unchecked cast, valid for slots that went through WepTypes_LaunchBouncer; other kinds keep
// different blocks behind the same pointer.
GRENADE_BLOCK* grenadeOf(PROJECTILE_SLOT* s) { return static_cast<GRENADE_BLOCK*>(s->record->extra); }
// The missile's model keeps the cameras' view bits that its silent end waits on: this frame's, so
// a missile that has left the view is seen by none (the visibility test only adds bits).
int32_t missileModelHandler(SCENE_OBJECT* object, uint32_t event, uint64_t argument) {
  if (object && event == OBJECT_EVENT_FRAME) object->seenByCameras = 0;
  return camera_visibility_callback(object, event, uint32_t(argument));
}
}  // namespace

// The same test that WepTypes_LaunchBouncer makes, so true here means the launch will not be
// refused for its geometry. Any null argument gives false.
bool WepTypes_CanLaunchTo(const xmathVector* start, const xmathVector* target, const GRENADE_TUNING* tuning) {
  float L, dy;
  return start && target && tuning && launchReach(*start, *target, tuning, &L, &dy, nullptr);
}

// Takes a slot already spawned by the caller and turns it into a thrown object. On refusal it
// kills that slot itself and returns null, so the caller must not touch the slot afterwards.
PROJECTILE_SLOT* WepTypes_LaunchBouncer(PROJECTILE_SLOT* s, LEVEL_OBJECT* target, LEVEL_OBJECT* thrower,
                                        const xmathVector* start, const xmathVector* point, MODEL* model,
                                        const GRENADE_TUNING* tuning) {
  PROJECTILE* p = s->record;
  float L = 0, dy = 0;
  xmathVector dir{0, 0, 1};
  if (!launchReach(*start, *point, tuning, &L, &dy, &dir)) {
    // A target the arc cannot reach: nothing is thrown.
    WepControl_Kill(s);
    return nullptr;
  }
  GRENADE_BLOCK* g = static_cast<GRENADE_BLOCK*>(std::calloc(1, sizeof(GRENADE_BLOCK)));
  *g = GRENADE_BLOCK{};
  p->extra = g;
  p->target = target;
  p->position = p->previous = *start;
  p->direction = dir;
  // The throw rises at 45 degrees, with v as both horizontal and vertical speed. After L / v the
  // height is L - gL² / 2v², and setting that equal to dy gives this formula. With L = 8, dy = 0
  // and gravity 9.81, v is about 6.26 and the flight takes about 1.28.
  const float v = std::sqrt(L * tuning->gravity * L / (2.0f * (L - dy)));
  p->velocity = {v * dir.x, v, v * dir.z};
  for (float& a : g->angles) a = ranrot_float(0, kTwoPi);
  for (float& r : g->spin) r = ranrot_float(-tuning->spin, tuning->spin);
  g->bounceSound = gGrenadeHitFloorSFX;
  g->bounces = 0;
  g->flightTime = v > 0 ? L / v : 0;
  // The thrower's room wins when there is a thrower. Otherwise the room already in the record is
  // used, so a caller without a thrower has to set it first.
  const int32_t room = thrower ? levelObjectRoom(thrower) : projectileRoom(p);
  if (model && gMissionScene) {
    p->model = objectCreate(gMissionScene, model, nullptr);
    if (p->model) {
      const xmathVector angles{g->angles[0], g->angles[1], g->angles[2]};
      xmathEulerToMatrix(&p->model->placement[0], &angles, &p->position);
      // Both matrix buffers get the pose, so whichever one is read first already holds the start
      // position.
      p->model->placement[1] = p->model->placement[0];
      p->model->flags |= 0x400;
      p->model->room = int16_t(room);
    }
  }
  g->age = 0;
  g->flags = 0;
  // These are defaults for every thrown object. A caller that wants another draw callback or
  // bounce sound, such as WepTypes_DropDebris, must set it after this function returns.
  p->draw = WepTypes_DrawGrenade;
  projectileSetRoom(p, room);
  p->trace = WepColl_TraceGrenade;
  // The tuning is kept by pointer, so it must outlive the flight, and edits to the global tables
  // also reach objects already in the air.
  g->tuning = tuning;
  // A thrower with mission flag 21 makes this a gas grenade, which WepTypes_ImpactGrenade turns
  // into a cloud instead of an explosion.
  g->gas = thrower && (Mission_ObjectFlags(thrower) & (1u << 21)) ? 1 : 0;
  return s;
}

void WepTypes_ThrowGrenade(LEVEL_OBJECT* thrower, LEVEL_OBJECT* target, const xmathVector* hand,
                           const xmathVector* point, void* model) {
  throwOf(WT_GRENADE, WepTypes_ImpactGrenade, 0, thrower, target, hand, point, model);
}
void WepTypes_ThrowElectricGrenade(LEVEL_OBJECT* thrower, LEVEL_OBJECT* target, const xmathVector* hand,
                                   const xmathVector* point, void* model) {
  throwOf(WT_ELECTRIC_GRENADE, WepTypes_ImpactElectricGrenade, PB_ELECTRIC_GRENADE, thrower, target, hand, point,
          model);
}
void WepTypes_ThrowGridGrenade(LEVEL_OBJECT* thrower, LEVEL_OBJECT* target, const xmathVector* hand,
                               const xmathVector* point, void* model) {
  // The proximity bit lets this grenade go off near the player without waiting for its fuse.
  throwOf(WT_GRID_GRENADE, WepTypes_ImpactGridGrenade, PB_PROXIMITY_FUSE, thrower, target, hand, point, model);
}

void WepTypes_DropDebris(LEVEL_OBJECT* owner, LEVEL_OBJECT* target, const xmathVector* start,
                         const xmathVector* landing, void* model) {
  if (!start || !landing || !WepTypes_CanLaunchTo(start, landing, &gDebrisTuning)) return;
  PROJECTILE_SLOT* s = WepControl_Spawn(gWeaponTypes[WT_DEBRIS].kind, owner);
  if (!s) return;
  s->record->type = &gWeaponTypes[WT_DEBRIS];
  // A null return means the slot has already been killed, so nothing more may be written to it.
  if (!WepTypes_LaunchBouncer(s, target, owner, start, landing, static_cast<MODEL*>(model), &gDebrisTuning)) return;
  PROJECTILE* p = s->record;
  GRENADE_BLOCK* g = grenadeOf(s);
  if (gMissionScene)
    g->trail = create_particle_system("m8debristrail", &p->position, nullptr, nullptr, -1, 1.0f, gMissionScene,
                                      projectileRoom(p), 0x100);
  // The landing point is kept for the shadow on the ground, which is drawn there for the whole
  // fall and not under the falling piece.
  g->landing = *landing;
  // These replace the grenade's defaults from WepTypes_LaunchBouncer and so have to come after it.
  p->draw = WepTypes_DrawDebrisShadow;
  p->impact = WepTypes_ImpactDebris;
  g->bounceSound = gm8DebrisSFX;
}

void WepTypes_DrawGrenade(PROJECTILE_SLOT* s) {
  PROJECTILE* p = s->record;
  GRENADE_BLOCK* g = grenadeOf(s);
  if (!g) return;
  if (p->behaviour & PB_ELECTRIC_GRENADE) {
    if (gCurrentCamera) miscEffectsDrawFlare(gCurrentCamera, &p->position, 0.3f, rgbaWord(30, 30, 90, 255));
    for (uint32_t i = 0; i < 12; ++i) {
      // While this pause bit is set the stored offset is left alone, so the arcs stop jittering.
      // Otherwise each of the twelve arcs draws a new offset, reaching up to 0.3 along each axis.
      if (!(gPauseState & 2))
        g->sparkOffset = {float(effectsRandom() % 1000) * 0.0006f - 0.3f, float(effectsRandom() % 1000) * 0.0006f - 0.3f,
                          float(effectsRandom() % 1000) * 0.0006f - 0.3f};
      const xmathVector to{p->position.x + g->sparkOffset.x, p->position.y + g->sparkOffset.y,
                           p->position.z + g->sparkOffset.z};
      if (gCurrentCamera) lightningDrawArc(gCurrentCamera, &p->position, &to, 0.01f, 0, 0, int32_t(i * 0x108421u), 0);
    }
  }
  const float remaining = g->tuning ? g->tuning->fuse - g->age : 0;
  // The warning square appears for a rolling grenade in the last 3 of its fuse and blinks: lit for
  // three quarters of each 0.25 of remaining time. At 2.0 the remainder is 0 and it is dark; at
  // 1.9 the remainder is 1.2 and it is lit, with a half size of about 0.32.
  if ((g->flags & GRENADE_ROLLING) && remaining <= 3.0f && std::fmod(remaining * 8.0f, 2.0f) >= 0.5f) {
    const xmathVector at = p->model ? xmathVector{p->model->placement[gMatrixBuffer & 1].m[12],
                                                  p->model->placement[gMatrixBuffer & 1].m[13],
                                                  p->model->placement[gMatrixBuffer & 1].m[14]}
                                    : p->position;
    flatSquare(at, remaining / 6.0f, rgbaWord(128, 0, 0, 128));
  }
}

void WepTypes_DrawDebrisShadow(PROJECTILE_SLOT* s) {
  GRENADE_BLOCK* g = grenadeOf(s);
  if (!g) return;
  const xmathVector at{g->landing.x, g->landing.y + 0.2f, g->landing.z};
  // The shadow shrinks as the piece comes down: with a flight time of 1.2 the half size is 1.3 at
  // age 0.2 and 0 on landing. After that it is negative and flatSquare draws nothing. The 0.2 lift
  // keeps the square above the floor.
  flatSquare(at, (g->flightTime - g->age) * 1.3f, rgbaWord(127, 127, 127, 128));
}

void WepTypes_ImpactGrenade(PROJECTILE_SLOT* s) {
  PROJECTILE* p = s->record;
  GRENADE_BLOCK* g = grenadeOf(s);
  const float radius = g && g->tuning ? g->tuning->radius : 2.5f;
  // The fallback radius equals the grenade tuning's own. A missing block counts as an ordinary
  // grenade, not as gas.
  if (!g || !g->gas) {
    effectsExplode(&p->position, projectileRoom(p), radius, radius, 0, p->type ? p->type->damage : 0, p->owner, 1);
    return;
  }
  voidArenaSpawnGasCloud(&p->position);
}

void WepTypes_ImpactElectricGrenade(PROJECTILE_SLOT* s) {
  PROJECTILE* p = s->record;
  // Zeros stand where WepTypes_ImpactGrenade passes its second radius and the weapon's damage.
  effectsExplode(&p->position, projectileRoom(p), 0.8f, 0, 0, 0, p->owner, 0);
}

void WepTypes_ImpactGridGrenade(PROJECTILE_SLOT* s) {
  PROJECTILE* p = s->record;
  ROOM* room = roomGet(projectileRoom(p));
  // The floor is looked for in a window from 50 below to 5 above the grenade. If no room or
  // triangle is found, the grenade ends without placing anything.
  NAVI_TRIANGLE* t = room ? naviFindTriangleAtPoint(room, &p->position, p->position.y - 50, p->position.y + 5, 0) : nullptr;
  if (!t) return;
  const xmathVector floor{p->position.x, naviGetTriangleHeight(t, p->position.x, p->position.z), p->position.z};
  // A target of kind 10 gets a spark point on the floor under the grenade. Any other target gets a
  // grid at its own placement, taken from the previous frame's buffer, wherever the grenade lies.
  // Without a target nothing is placed.
  if (p->target && p->target->kind == 10) ffieldAddSparkPoint(p->owner, &floor);
  else if (p->target && p->target->sceneObject) ffieldAddGrid(p->owner, &p->target->sceneObject->placement[gPrevMatrixBuffer & 1]);
}

void WepTypes_ImpactDebris(PROJECTILE_SLOT* s) {
  PROJECTILE* p = s->record;
  GRENADE_BLOCK* g = grenadeOf(s);
  if (g && g->trail) kill_particle_system(g->trail, 1);
  // Clearing the handle keeps the ended trail from being stopped again.
  if (g) g->trail = 0;
  if (gMissionScene)
    create_particle_system("m8debrisexplo", &p->position, nullptr, nullptr, -1, 1.0f, gMissionScene,
                           p->model ? p->model->room : projectileRoom(p), 0);
  levelObjectApplyBlast(projectileRoom(p), p->owner, &p->position, 1.5f, p->type ? p->type->damage : 30.0f);
  if (gPlayerLevelObject) pickupStartHurtRumble(gPlayerLevelObject, 1.0f, 1.0f);
}

// ---------------------------------------------------------------- missiles and electric beams

PROJECTILE_SLOT* WepTypes_FireHeliMissile(const xmathVector* position, int32_t room, float pitch, float yaw,
                                          LEVEL_OBJECT* owner, LEVEL_OBJECT* target, int32_t secondModel) {
  if (!position) return nullptr;
  const WEAPON_TYPE* type = &gWeaponTypes[WT_HELICOPTER_MISSILE];
  PROJECTILE_SLOT* s = WepControl_Spawn(type->kind, owner);
  if (!s) return nullptr;
  PROJECTILE* p = s->record;
  p->type = type;
  p->impact = WepTypes_ImpactMissile;
  p->trace = WepColl_TraceMissile;
  p->target = target;
  p->position = p->previous = *position;
  MISSILE_BLOCK* m = static_cast<MISSILE_BLOCK*>(std::calloc(1, sizeof(MISSILE_BLOCK)));
  *m = MISSILE_BLOCK{};
  p->extra = m;
  m->pitch = pitch, m->yaw = yaw;
  m->flags = MISSILE_HOMING;
  // The goal is the target's position if it has one, else a point 30 ahead along the owner's Z
  // axis, else 30 along the world's Z axis.
  if (target && target->sceneObject) {
    const xmathMatrix& t = target->sceneObject->placement[gMatrixBuffer & 1];
    m->goal = {t.m[12], t.m[13], t.m[14]};
  } else if (owner && owner->sceneObject) {
    const xmathMatrix& o = owner->sceneObject->placement[gMatrixBuffer & 1];
    m->goal = {position->x + 30 * o.m[8], position->y + 30 * o.m[9], position->z + 30 * o.m[10]};
  } else {
    m->goal = {position->x, position->y, position->z + 30};
  }
  if (secondModel) {
    m->flags |= MISSILE_SECOND_MODEL;
    m->goal.y += 0.375f;
  }
  // With this owner state bit the missile starts at full speed, 3 × 25 = 75, and flies at the
  // player; the given pitch and yaw are stored but do not set its orientation. Otherwise it starts
  // at rest with a limit of 25, an acceleration of 2.5 and the given angles.
  if (owner && (owner->stateFlags & 4)) {
    m->maxSpeed = 3 * type->speed, m->acceleration = 25.0f, m->speed = 3 * type->speed;
    const xmathVector fwd = gPlayerLevelObject && gPlayerLevelObject->sceneObject
                                ? xmathVector{gPlayerLevelObject->sceneObject->placement[gMatrixBuffer & 1].m[8], 0,
                                              gPlayerLevelObject->sceneObject->placement[gMatrixBuffer & 1].m[10]}
                                : xmathVector{0, 0, 0};
    const xmathVector from = owner->sceneObject ? xmathVector{owner->sceneObject->placement[gMatrixBuffer & 1].m[12],
                                                              owner->sceneObject->placement[gMatrixBuffer & 1].m[13],
                                                              owner->sceneObject->placement[gMatrixBuffer & 1].m[14]}
                                                : *position;
    // The aim is the player's position moved one step along his level forward axis. It is measured
    // from the owner's placement, not from the launch point.
    xmathVector z{gPlayerPosition.x + fwd.x - from.x, gPlayerPosition.y + fwd.y - from.y,
                  gPlayerPosition.z + fwd.z - from.z};
    xmathNormalizeVector(&z, &z);
    const xmathVector hint{0, 1, 0};
    xmathMatrixFromZAndHint(&z, &hint, &m->orientation);
    m->orientation.m[12] = position->x, m->orientation.m[13] = position->y, m->orientation.m[14] = position->z;
  } else {
    m->speed = 0, m->maxSpeed = type->speed, m->acceleration = 0.1f * type->speed;
    const xmathVector angles{m->pitch, m->yaw, 0};
    aiMatrixFromAngles(position, &m->orientation, &angles);
  }
  MODEL* model = secondModel ? gMissileModel2 : gMissileModel;
  if (model && gMissionScene) {
    p->model = objectCreate(gMissionScene, model, missileModelHandler);
    if (p->model) {
      // Both buffers start with the same matrix, so the model has a valid pose in whichever is
      // drawn first.
      p->model->placement[0] = p->model->placement[1] = m->orientation;
      p->model->room = int16_t(room);
      // The trail rides on the model itself, with no offset of its own.
      effectsStartMissileTrail(p);
      // The record and the block now hold the same effect handle; it is one trail, not two. Trail
      // and launch sound both depend on the model having been created.
      m->trail = p->effect;
      if (gMissileLaunchSFX) sndemit_play_position_soundscript(&position->x, gMissileLaunchSFX, 0.0f, 3, __FILE__, __LINE__);
    }
  }
  projectileSetRoom(p, room);
  p->life = type->life;
  p->behaviour |= PB_OWNS_TRAIL;
  return s;
}

void WepTypes_ImpactMissile(PROJECTILE_SLOT* s) {
  PROJECTILE* p = s->record;
  const MISSILE_BLOCK* m = static_cast<const MISSILE_BLOCK*>(p->extra);
  float radius = 2.0f;
  // The second model is tested first, so its radius of 1 holds even when the owner's state bit
  // would give 8. Other missiles use 2.
  if (m && (m->flags & MISSILE_SECOND_MODEL)) radius = 1.0f;
  else if (p->owner && (p->owner->stateFlags & 4)) radius = 8.0f;
  effectsExplode(&p->position, projectileRoom(p), radius, radius, 0, p->type ? p->type->damage : 0, p->owner, 0);
}

PROJECTILE_SLOT* WepTypes_FireElectricBeam(LEVEL_OBJECT* owner, LEVEL_OBJECT* target, float duration) {
  const WEAPON_TYPE* type = &gWeaponTypes[WT_ELECTRIC_GUN];
  PROJECTILE_SLOT* s = WepControl_Spawn(type->kind, owner);
  if (!s) return nullptr;
  PROJECTILE* p = s->record;
  p->type = type;
  p->life = duration;
  p->target = target;
  p->behaviour |= PB_DRAW_ON_TARGET;
  p->draw = WepTypes_DrawElectricBeam;
  p->trace = WepColl_TraceElectric;
  // The no-op takes the place of an impact callback, so the end of a beam adds no effect of its
  // own.
  p->impact = WepControl_NoOp;
  ELECTRIC_BEAM_BLOCK* b = static_cast<ELECTRIC_BEAM_BLOCK*>(std::calloc(1, sizeof(ELECTRIC_BEAM_BLOCK)));
  *b = ELECTRIC_BEAM_BLOCK{};
  p->extra = b;
  b->state = BEAM_EXTENDING;
  // The beam starts at length 0 in the extending state and has the type's tracer length, 5 in the
  // built-in table, as its goal.
  b->targetLength = type->tracerLength;
  b->length = 0;
  b->maxSpeed = 20.0f, b->acceleration = 50.0f;
  b->weapon = owner && owner->ai ? owner->ai->carriedWeapon : nullptr;
  // The record's life and this timer start equal, but Weapon_StopElectricBeam shortens the timer
  // alone.
  b->timer = duration;
  if (owner) projectileSetRoom(p, levelObjectRoom(b->weapon ? b->weapon : owner));
  return s;
}

void Weapon_StopElectricBeam(LEVEL_OBJECT* owner) {
  // The beam is not killed here: its timer is cut to almost nothing, which leaves the slot and its
  // block in place for the beam's own step. An owner without a live beam is ignored, and of
  // several only the nearest is cut.
  if (PROJECTILE_SLOT* s = WepTypes_FindOwnProjectile(owner, PK_ELECTRIC_BEAM))
    if (ELECTRIC_BEAM_BLOCK* b = static_cast<ELECTRIC_BEAM_BLOCK*>(s->record->extra)) b->timer = 0.01f;
}

void WepTypes_DrawElectricBeam(PROJECTILE_SLOT* s) {
  const ELECTRIC_BEAM_BLOCK* b = static_cast<const ELECTRIC_BEAM_BLOCK*>(s->record->extra);
  if (!b || !gCurrentCamera) return;
  // Both ends come from the block, not from the record's position, and both are at the origin
  // until something fills them in after creation.
  lightningDrawArc(gCurrentCamera, &b->start, &b->end, 0.1f, 2, 20, int32_t(0x5C0999u), 0);
  miscEffectsDrawFlare(gCurrentCamera, &b->end, 0.9f, rgbaWord(43, 72, 255, 255));
}

// ---------------------------------------------------------------- the charge ball

xmathVector WepTypes_ChargeBallHand(const LEVEL_OBJECT* holder, int32_t bone) {
  const SCENE_OBJECT* so = holder ? holder->sceneObject : nullptr;
  if (!so) return {0, 0, 0};
  // The previous buffer is read because it holds finished bone matrices, while this frame's may
  // still be in the making. The ball therefore follows the hand one frame late.
  const xmathMatrix* bones = so->boneMatrices[gPrevMatrixBuffer & 1];
  // The sign is checked before the cast; a negative bone would otherwise turn into a huge unsigned
  // number.
  if (bones && so->model && bone >= 0 && uint32_t(bone) < so->model->boneCount()) {
    const float* m = bones[bone].m;
    return {m[12], m[13], m[14]};
  }
  const float* m = so->placement[gPrevMatrixBuffer & 1].m;
  return {m[12], m[13] + 1.0f, m[14]};
}

PROJECTILE_SLOT* WepTypes_CreateChargeBall(LEVEL_OBJECT* holder, int32_t bone, int32_t word) {
  if (!holder) return nullptr;
  PROJECTILE_SLOT* s = WepControl_Spawn(PK_CHARGE_BALL, holder);
  if (!s) return nullptr;
  PROJECTILE* p = s->record;
  auto* b = static_cast<CHARGE_BALL_BLOCK*>(std::calloc(1, sizeof(CHARGE_BALL_BLOCK)));
  if (!b) {
    // A ball is of no use without its state, so the freshly spawned slot is given back and the
    // caller sees null.
    WepControl_Kill(s);
    return nullptr;
  }
  *b = CHARGE_BALL_BLOCK{};
  b->holder = holder;
  b->bone = bone;
  b->word = word;
  // The ball starts with the floor triangle its holder stands on.
  b->floor = holder->floor;
  p->extra = b;
  p->type = &gWeaponTypes[WT_VORSAAD_CHARGE];
  p->impact = WepTypes_ImpactChargeBall;
  p->draw = WepControl_NoOp;
  // The character test of the trace stays out of it: the step tests the room's objects itself.
  p->life = 0;
  p->objectMask = 0;
  p->velocity = {0, 0, 0};
  const int32_t room = holder->sceneObject ? holder->sceneObject->room : 0;
  projectileSetRoom(p, room);
  // Both points start at the hand, so the first frame shows no jump from the origin.
  p->position = p->previous = WepTypes_ChargeBallHand(holder, bone);
  p->effect = create_particle_system("m7vorsaadball", &p->position, nullptr, nullptr, -1, 1.0f, nullptr, room, 0x100);
  p->roomWord = (p->roomWord & ~(0xFu << 22)) | (1u << 22);  // the effect dies out
  return s;
}

void WepTypes_ImpactChargeBall(PROJECTILE_SLOT* s) {
  // This callback makes the sound and nothing more; it applies no damage.
  if (gExplosionSFX)
    sndemit_play_position_soundscript(&s->record->position.x, gExplosionSFX, 0.0f, 3, __FILE__, __LINE__);
}
