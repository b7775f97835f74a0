// Weapon types: the table of 19 types, each mission start taking the named guns' damage and rage
// from the mission's weapon records and the rest from built-in values; the straight-shot creator
// and the fire functions of the straight-flying shots with their draw and impact callbacks.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ai/ai.h"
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

WEAPON_TYPE gWeaponTypes[WEAPON_TYPE_COUNT];

namespace {

struct Fixed {
  const char* name;
  uint32_t kind;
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
xmathVector stepDirection(const PROJECTILE* p) {
  xmathVector d{p->position.x - p->previous.x, p->position.y - p->previous.y, p->position.z - p->previous.z};
  const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  if (l > 0) d = {d.x / l, d.y / l, d.z / l};
  return d;
}
xmathVector along(const xmathVector& a, const xmathVector& d, float t) { return {a.x + d.x * t, a.y + d.y * t, a.z + d.z * t}; }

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
    WepColl_SetupPath(s);
    if (widen) s->record->objectMask |= 0x10;
  }
  return s;
}

xmathVector reflect(const xmathVector& d, const xmathVector& n) {
  const float k = 2 * (d.x * n.x + d.y * n.y + d.z * n.z);
  return {d.x - k * n.x, d.y - k * n.y, d.z - k * n.z};
}
int32_t hitRoom(const PROJECTILE* p) { return int32_t((p->hitWord >> 4) & 0xFFFF); }

void drawTwinBeam(PROJECTILE_SLOT* s, float length, float extension, float narrow, float wide) {
  PROJECTILE* p = s->record;
  const xmathVector d = stepDirection(p);
  const xmathVector tip = along(p->position, d, length);
  effectsDrawBeam(gCurrentCamera, &p->position, &tip, narrow, 96, 96, 96, 0);
  if (!gCurrentCamera) return;
  const xmathMatrix& c = gCurrentCamera->placement[gMatrixBuffer & 1];
  const float dx = c.m[12] - p->position.x, dy = c.m[13] - p->position.y, dz = c.m[14] - p->position.z;
  if (std::sqrt(dx * dx + dy * dy + dz * dz) < 35.0f) {
    const xmathVector back = along(p->position, d, -extension);
    const xmathVector front = along(p->position, d, length + extension);
    effectsDrawBeam(gCurrentCamera, &back, &front, wide, 21, 16, 16, 0);
  }
}

}  // namespace

const char* WepTypes_RowName(int32_t row) { return row >= 0 && row < WEAPON_TYPE_COUNT ? kRows[row].name : nullptr; }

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
  const int64_t o = record && gMissionRoot ? missionOffsetOf(gMissionRoot, record) : -1;
  return o >= 0 ? missionText(gMissionRoot, uint32_t(o)) : nullptr;
}
const char* Weapon_RecordModelName(const void* record) {
  const int64_t o = record && gMissionRoot ? missionOffsetOf(gMissionRoot, record) : -1;
  return o >= 0 ? missionText(gMissionRoot, uint32_t(o) + 4) : nullptr;
}

const uint8_t* Weapon_FindRecord(const char* name) { return Mission_FindWeaponRecord(name); }

void WepTypes_Init() {
  for (int32_t i = 0; i < WEAPON_TYPE_COUNT; ++i) {
    WEAPON_TYPE& t = gWeaponTypes[i];
    const Fixed& f = kRows[i];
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
  gWeaponTypes[WT_GRID_GRENADE].damage = 0;
  gWeaponTypes[WT_DEBRIS].damage = 30;
}

WEP_TRACER_STYLE WepTypes_MissionTracer(int32_t mission) {
  switch (mission) {
    case 2:
    case 5: return {0.06f, {128, 32, 32, 0}};
    case 3: return {0.08f, {128, 128, 96, 0}};
    case 4: return {0.08f, {64, 128, 64, 0}};
    default: return {0.05f, {128, 128, 64, 0}};
  }
}

PROJECTILE_SLOT* WepTypes_CreateShot(const xmathVector* at, const xmathVector* dir, int32_t room, LEVEL_OBJECT* owner,
                                     const WEAPON_TYPE* type) {
  PROJECTILE_SLOT* s = WepControl_Spawn(type->kind, owner);
  if (!s) return nullptr;
  PROJECTILE* p = s->record;
  p->type = type;
  projectileSetRoom(p, room);
  p->position = p->previous = *at;
  xmathVector d = *dir;
  const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  d = l > 0 ? xmathVector{d.x / l, d.y / l, d.z / l} : xmathVector{0, 0, 1};
  p->direction = d;
  p->velocity = {d.x * type->speed, d.y * type->speed, d.z * type->speed};
  const float r = float(effectsRandom() % 1000) * 0.001f;
  p->life = type->life * (0.9f + 0.2f * r);
  return s;
}

PROJECTILE_SLOT* WepTypes_FireBullet(const xmathVector* at, const xmathVector* dir, int32_t room, LEVEL_OBJECT* owner,
                                     const WEAPON_TYPE* type) {
  const int32_t row = int32_t(type - gWeaponTypes);
  PROJECTILE_SLOT* s = straightShot(at, dir, room, owner, row >= 0 && row < WEAPON_TYPE_COUNT ? row : WT_MP5K,
                                    WepTypes_DrawMissionTracer, WepTypes_ImpactBullet, 0, false);
  playOnOwner(s, owner, type);
  return s;
}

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
  if (s) s->record->trace = WepColl_TraceFlyingTargets;
  return s;
}

PROJECTILE_SLOT* WepTypes_FireBlob(const xmathVector* at, const xmathVector* dir, int32_t room, LEVEL_OBJECT* owner) {
  PROJECTILE_SLOT* s = straightShot(at, dir, room, owner, WT_BLOBBYGUN, WepTypes_DrawBlob, WepTypes_ImpactBlob, 0, false);
  if (s) {
    PROJECTILE* p = s->record;
    auto* m = static_cast<xmathMatrix*>(std::calloc(1, sizeof(xmathMatrix)));
    if (m) {
      const xmathVector up{0, 1, 0};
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
  PROJECTILE_SLOT* s = WepControl_Spawn(t->kind ? t->kind : uint32_t(PK_FLAME), owner);
  if (!s) return nullptr;
  PROJECTILE* p = s->record;
  p->type = t;
  p->life = duration;
  p->target = target;
  projectileSetRoom(p, levelObjectRoom(owner));
  // The block: the stream's matrix, then the carried weapon.
  struct Block {
    xmathMatrix matrix;
    LEVEL_OBJECT* weapon;
  };
  auto* b = static_cast<Block*>(std::calloc(1, sizeof(Block)));
  p->extra = b;
  if (b) {
    xmathIdentityMatrix(&b->matrix);
    b->weapon = owner && owner->ai ? owner->ai->carriedWeapon : nullptr;
  }
  WepTypes_PlaceFlame(s);
  if (b) p->effect = create_particle_system("GPFLAMETHROW", nullptr, &b->matrix, nullptr, -1, 1.0f, nullptr,
                                            levelObjectRoom(owner), 0x2A0);
  p->roomWord = (p->roomWord & ~(0xFu << 22)) | (1u << 22);
  return s;
}

void WepTypes_PlaceFlame(PROJECTILE_SLOT* s) {
  PROJECTILE* p = s->record;
  auto* matrix = static_cast<xmathMatrix*>(p->extra);
  LEVEL_OBJECT* weapon = matrix ? *reinterpret_cast<LEVEL_OBJECT**>(reinterpret_cast<uint8_t*>(p->extra) + sizeof(xmathMatrix)) : nullptr;
  if (!weapon || !weapon->sceneObject) return;
  const SCENE_OBJECT* so = weapon->sceneObject;
  const xmathMatrix* bones = so->boneMatrices[gMatrixBuffer & 1];
  const xmathMatrix& w = bones ? bones[0] : so->placement[gMatrixBuffer & 1];
  if (p->owner) {
    const xmathVector y{-w.m[8], -w.m[9], -w.m[10]}, up{0, 1, 0};
    xmathMatrixFromYAndHint(&y, &up, matrix);
    matrix->m[12] = w.m[12], matrix->m[13] = w.m[13], matrix->m[14] = w.m[14];
  } else {
    *matrix = so->placement[gMatrixBuffer & 1];
  }
  p->position = {matrix->m[12], matrix->m[13], matrix->m[14]};
}

PROJECTILE_SLOT* WepTypes_FindOwnProjectile(LEVEL_OBJECT* owner, uint32_t kind) {
  if (!owner || kind >= 10) return nullptr;
  const xmathVector at = owner->sceneObject ? xmathVector{owner->sceneObject->placement[gMatrixBuffer & 1].m[12],
                                                          owner->sceneObject->placement[gMatrixBuffer & 1].m[13],
                                                          owner->sceneObject->placement[gMatrixBuffer & 1].m[14]}
                                            : xmathVector{0, 0, 0};
  PROJECTILE_SLOT* best = nullptr;
  float bestDistance = 0;
  for (PROJECTILE_SLOT* s = gProjectilePool.kinds[kind]; s; s = s->kindNext) {
    if (!(s->flags & PROJECTILE_LIVE) || s->record->owner != owner) continue;
    const xmathVector& q = s->record->position;
    const float d = (q.x - at.x) * (q.x - at.x) + (q.y - at.y) * (q.y - at.y) + (q.z - at.z) * (q.z - at.z);
    if (!best || d < bestDistance) best = s, bestDistance = d;
  }
  return best;
}

void WepTypes_DrawTracer(PROJECTILE_SLOT* s) { drawTwinBeam(s, 1.5f, 0.5f, 0.05f, 0.2f); }
void WepTypes_DrawHeavyTracer(PROJECTILE_SLOT* s) {
  if (s->record->type == &gWeaponTypes[WT_PLAYER_TURRET_GUN]) drawTwinBeam(s, 7.5f, 1.5f, 0.1f, 0.4f);
  else drawTwinBeam(s, 5.0f, 1.0f, 0.1f, 0.4f);
}
void WepTypes_DrawFloorGunTracer(PROJECTILE_SLOT* s) {
  PROJECTILE* p = s->record;
  const xmathVector tip = along(p->position, stepDirection(p), 2.0f);
  effectsDrawBeam(gCurrentCamera, &p->position, &tip, 0.1f, 20, 120, 20, 96);
}
void WepTypes_DrawMissionTracer(PROJECTILE_SLOT* s) {
  PROJECTILE* p = s->record;
  const WEP_TRACER_STYLE style = WepTypes_MissionTracer(gMission);
  const xmathVector tail = along(p->position, p->direction, -(p->type ? p->type->tracerLength : 0.0f));
  effectsDrawBeam(gCurrentCamera, &tail, &p->position, style.width, style.colour[0], style.colour[1], style.colour[2],
                  style.colour[3]);
}
void WepTypes_DrawBlob(PROJECTILE_SLOT* s) {
  PROJECTILE* p = s->record;
  if (auto* m = static_cast<xmathMatrix*>(p->extra)) m->m[12] = p->position.x, m->m[13] = p->position.y, m->m[14] = p->position.z;
}

void WepTypes_ImpactBullet(PROJECTILE_SLOT* s) {
  PROJECTILE* p = s->record;
  const xmathVector d = stepDirection(p);
  const uint32_t kind = projectileHitKind(p);
  if (kind == HIT_GEOMETRY && (p->hitWord & HIT_WALL_MARK)) {
    const int32_t room = int32_t((p->hitWord >> 4) & 0xFFFF);
    if (room < gRoomCount && gRoomTable && gRoomTable[room]) bulletImpactHit(room, &p->hitPoint, &p->hitNormal, 35, &d);
  } else if (kind == HIT_OBJECT && p->struck) {
    if (p->struck != gPlayerLevelObject) {
      const xmathVector r = reflect(d, p->hitNormal);
      effectsRicochetSparks(&p->hitPoint, &r, projectileRoom(p));
    }
    if (p->struck->kind == 24 && ranrot_int(0, 1000) > 700) effectsExplosion(&p->hitPoint, float(ranrot_float(0.5f, 0.9f)));
  }
}

void WepTypes_ImpactShot(PROJECTILE_SLOT* s) {
  PROJECTILE* p = s->record;
  if (projectileHitKind(p) == HIT_OBJECT && p->struck && p->struck->kind != 10) effectsDustCloud(&p->hitPoint, projectileRoom(p));
}

void WepTypes_ImpactBlob(PROJECTILE_SLOT* s) {
  PROJECTILE* p = s->record;
  if (projectileHitKind(p) == HIT_OBJECT && p->struck == gPlayerLevelObject && p->struck) cogAddToxic(3.0f);
  if (p->effect) kill_particle_system(p->effect, 0);
  p->effect = 0;
  if (auto* m = static_cast<xmathMatrix*>(p->extra))
    create_particle_system("blobbysplat", nullptr, m, nullptr, -1, 1.0f, nullptr, projectileRoom(p), 0);
  // The matrix is the kill's to free with the block.
}

void WepTypes_ImpactPlayerDroidGun(PROJECTILE_SLOT* s) {
  PROJECTILE* p = s->record;
  if (projectileHitKind(p) == HIT_OBJECT && p->struck && p->struck->kind == 25 && p->struck->health > 0)
    effectsExplode(&p->position, projectileRoom(p), 1.0f, 0.0f, 0, 0.0f, nullptr, 0);
  WepTypes_ImpactBullet(s);
}

void WepTypes_ImpactPlasma(PROJECTILE_SLOT* s) {
  PROJECTILE* p = s->record;
  const uint32_t kind = projectileHitKind(p);
  if (kind == HIT_GEOMETRY && (p->hitWord & HIT_WALL_MARK)) {
    const xmathVector at = along(p->hitPoint, p->hitNormal, 0.65f);
    create_particle_system("plasmaexplo", &at, nullptr, nullptr, -1, 1.0f, nullptr, hitRoom(p), 0);
  } else if (kind == HIT_OBJECT) {
    create_particle_system("plasmaexplo", &p->position, nullptr, nullptr, -1, 1.0f, nullptr, projectileRoom(p), 0);
    if (p->struck && p->struck == gPlayerLevelObject) heroStagger(10.0f, 15.0f, 0, 1);
  }
}

void WepTypes_ImpactOilGun(PROJECTILE_SLOT* s) {
  PROJECTILE* p = s->record;
  const uint32_t kind = projectileHitKind(p);
  if (kind == HIT_NONE) return;
  const int32_t room = kind == HIT_OBJECT ? projectileRoom(p) : hitRoom(p);
  xmathMatrix m;
  if (kind == HIT_OBJECT && p->struck) {
    const uint16_t k = p->struck->kind;
    if (k >= 21 && k <= 23) {
      rigTargetOilGunHit(p->struck, &p->previous);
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
  levelObjectApplyBlast(room, nullptr, &p->hitPoint, t->blastRadius, t->damage);
}
