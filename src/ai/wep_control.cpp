// The projectile pool: 200 slots on a free list, live ones on the used list and on their kind's
// list; kills are queued and the slots return to the free list at the frame's flush, so that a
// step may end projectiles while it walks their list.
#include <cstdlib>
#include <cstring>

#include "ai/ai.h"
#include "ai/weapons.h"
#include "collision/los.h"
#include "collision/room.h"
#include "collision/losneeds.h"
#include "core/platform/vyx/plat.h"
#include "core/gamestate.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "level/missiondata.h"
#include "psys/ParticleManager.h"
#include "render/object.h"

PROJECTILE_POOL gProjectilePool;

namespace {

PROJECTILE_POOL& pool() { return gProjectilePool; }
uint32_t kindOf(const PROJECTILE_SLOT* s) { return s->flags & 0xFF; }
bool live(const PROJECTILE_SLOT* s) { return (s->flags & PROJECTILE_LIVE) != 0; }
ROOM* roomOf(int32_t id) { return id >= 0 && gRoomTable && id < gRoomCount ? gRoomTable[id] : nullptr; }
bool frozen(const LEVEL_OBJECT* o) { return (o->flags & LOBJ_FROZEN) != 0; }
bool destroyed(const LEVEL_OBJECT* o) { return (o->linkWord & LOBJ_LINK_DESTROYED) != 0; }
int32_t endMode(const PROJECTILE* p) {
  int32_t m = int32_t((p->roomWord >> 22) & 0xF);
  return m >= 8 ? m - 16 : m;
}

void stepBullets(PROJECTILE_SLOT* list) {
  for (PROJECTILE_SLOT* s = list; s; s = s->kindNext) {
    if (!live(s)) continue;
    PROJECTILE* p = s->record;
    WepControl_ValidateLinks(s);
    p->previous = p->position;
    const xmathVector d{p->velocity.x * gFrameTime, p->velocity.y * gFrameTime, p->velocity.z * gFrameTime};
    p->position.x += d.x, p->position.y += d.y, p->position.z += d.z;
    if (p->effect) move_particle_system(p->effect, &d);
    const LOS_OBJECT_HIT* hit = p->trace ? p->trace(s) : nullptr;
    if (hit && hit->hit) {
      p->position = hit->point;
      if (projectileHitKind(p) == HIT_OBJECT && hit->object) WepColl_ApplyHit(hit->object, s, &hit->point);
      p->impact(s);
      WepControl_KillWithImpact(s);
      continue;
    }
    const int32_t count = projectileWalkCount(p);
    if (count > 1 && projectileWalkIndex(p) + 1 < count) WepControl_StepPortal(s);
    p->life -= gFrameTime;
    if (p->life <= 0) {
      p->impact(s);
      WepControl_KillWithImpact(s);
    }
  }
}

void stepFlames(PROJECTILE_SLOT* list) {
  for (PROJECTILE_SLOT* s = list; s; s = s->kindNext) {
    if (!live(s)) continue;
    PROJECTILE* p = s->record;
    WepControl_ValidateLinks(s);
    WepTypes_PlaceFlame(s);
    if (!p->owner) {
      p->life = 0;
      WepControl_KillWithImpact(s);
      continue;
    }
    p->owner->typeFlags |= 1u;
    if (p->target) {
      if (((p->target->linkWord >> 4) & 0xF) == 0) {
        if (WepColl_FlameReaches(s))
          pickupApplyDamage(p->target, nullptr, p->type->damage, p->type->rage, nullptr, nullptr, p->rumble);
      } else {
        p->target = nullptr;
      }
    }
    p->life -= gFrameTime;
    if (p->life <= 0) {
      p->owner->typeFlags &= ~1u;
      p->impact(s);
      WepControl_KillWithImpact(s);
    }
  }
}

void unlink(PROJECTILE_SLOT* s) {
  PROJECTILE_POOL& P = pool();
  if (s->prev) s->prev->next = s->next;
  else P.used = s->next;
  if (s->next) s->next->prev = s->prev;
  const uint32_t k = kindOf(s) < 10 ? kindOf(s) : 0;
  if (s->kindPrev) s->kindPrev->kindNext = s->kindNext;
  else if (P.kinds[k] == s) P.kinds[k] = s->kindNext;
  if (s->kindNext) s->kindNext->kindPrev = s->kindPrev;
  s->prev = s->kindPrev = s->kindNext = nullptr;
  s->next = P.free;
  P.free = s;
  --P.live;
}

}  // namespace

int32_t projectileRoom(const PROJECTILE* p) {
  int32_t r = int32_t(p->roomWord & 0xFFF);
  return r >= 0x800 ? r - 0x1000 : r;
}
void projectileSetRoom(PROJECTILE* p, int32_t room) { p->roomWord = (p->roomWord & ~0xFFFu) | (uint32_t(room) & 0xFFF); }
int32_t projectileWalkCount(const PROJECTILE* p) { return int32_t((p->roomWord >> 12) & 0x1F); }
int32_t projectileWalkIndex(const PROJECTILE* p) { return int32_t((p->roomWord >> 17) & 0x1F); }
void projectileSetWalk(PROJECTILE* p, int32_t count, int32_t index) {
  p->roomWord = (p->roomWord & ~(0x3FFu << 12)) | ((uint32_t(count) & 0x1F) << 12) | ((uint32_t(index) & 0x1F) << 17);
}
uint32_t projectileHitKind(const PROJECTILE* p) { return p->hitWord & 0xF; }

void WepControl_NoOp(PROJECTILE_SLOT*) {}

void WepControl_Init() {
  PROJECTILE_POOL& P = pool();
  P.used = nullptr;
  P.free = &P.slots[0];
  P.live = P.queued = 0;
  P.peak = 0;
  std::memset(P.kinds, 0, sizeof P.kinds);
  for (int32_t i = 0; i < PROJECTILE_POOL_SIZE; ++i) {
    PROJECTILE_SLOT& s = P.slots[i];
    // A mission start after a level left projectiles behind frees their blocks here.
    if (s.record && s.record->extra) std::free(s.record->extra);
    s = PROJECTILE_SLOT{};
    P.records[i] = PROJECTILE{};
    s.record = &P.records[i];
    s.next = i + 1 < PROJECTILE_POOL_SIZE ? &P.slots[i + 1] : nullptr;
  }
}

PROJECTILE_SLOT* WepControl_Spawn(uint32_t kind, LEVEL_OBJECT* owner) {
  PROJECTILE_POOL& P = pool();
  if (!P.slots[0].record) WepControl_Init();  // a pool never set up by a mission start
  PROJECTILE_SLOT* s = P.free;
  if (!s) return nullptr;
  if (!ASSERT(!live(s), "Wep already alive")) return nullptr;
  P.free = s->next;
  s->prev = nullptr;
  s->next = P.used;
  if (P.used) P.used->prev = s;
  P.used = s;
  if (++P.live > P.peak) P.peak = P.live;
  const uint32_t k = kind < 10 ? kind : 0;
  s->kindPrev = nullptr;
  s->kindNext = P.kinds[k];
  if (P.kinds[k]) P.kinds[k]->kindPrev = s;
  P.kinds[k] = s;
  s->flags = (k & 0xFF) | PROJECTILE_LIVE;
  PROJECTILE* p = s->record;
  p->roomWord = 0;
  p->owner = owner;
  p->target = nullptr;
  p->behaviour = 0;
  p->effect = 0;
  p->impact = WepControl_NoOp;
  p->draw = WepControl_NoOp;
  p->trace = WepColl_TraceDefault;
  p->model = nullptr;
  p->extra = nullptr;
  p->portalObject = nullptr;
  p->pathObject = nullptr;
  p->hitWord = 0;
  p->rumble = 0.38f;
  return s;
}

void WepControl_Kill(PROJECTILE_SLOT* s) {
  if (!ASSERT(live(s), "kill weapon, not alive")) return;
  PROJECTILE_POOL& P = pool();
  PROJECTILE* p = s->record;
  s->flags &= ~PROJECTILE_LIVE;
  if (p->effect) kill_particle_system(p->effect, endMode(p));
  p->effect = 0;
  if (p->model) {
    objectDestroy(p->model);
    p->model = nullptr;
  }
  std::free(p->extra);
  p->extra = nullptr;
  if (P.queued < PROJECTILE_POOL_SIZE) P.killQueue[P.queued++] = s;
}

PROJECTILE_SLOT* gWepHitProjectile = nullptr;

void WepControl_KillWithImpact(PROJECTILE_SLOT* s) {
  PROJECTILE* p = s->record;
  const uint32_t kind = projectileHitKind(p);
  if (kind == HIT_OBJECT && p->struck && !destroyed(p->struck) && p->struck->onHit) {
    gWepHitProjectile = s;
    p->struck->onHit(p->struck);
    gWepHitProjectile = nullptr;
  }
  else if (kind == HIT_GEOMETRY && p->glass) {
    const xmathVector at{p->glassU, p->glassV, 0};
    glassSmashPane(p->glass, &at, 1.0f);
  }
  WepControl_Kill(s);
}

void WepControl_FlushKillQueue() {
  PROJECTILE_POOL& P = pool();
  for (int32_t i = 0; i < P.queued; ++i) unlink(P.killQueue[i]);
  P.queued = 0;
}

void WepControl_UpdateAll() {
  PROJECTILE_POOL& P = pool();
  if (P.kinds[PK_BULLET]) stepBullets(P.kinds[PK_BULLET]);
  if (P.kinds[PK_FLAME]) stepFlames(P.kinds[PK_FLAME]);
  if (P.kinds[PK_GRENADE]) WepControl_UpdateGrenades(P.kinds[PK_GRENADE]);
  if (P.kinds[PK_MISSILE]) WepControl_UpdateMissiles(P.kinds[PK_MISSILE]);
  if (P.kinds[PK_CHARGE_BALL]) WepControl_UpdateChargeBalls(P.kinds[PK_CHARGE_BALL]);
  if (P.kinds[PK_ELECTRIC_BEAM]) WepControl_UpdateElectricBeams(P.kinds[PK_ELECTRIC_BEAM]);
}

void WepControl_DrawAll() {
  for (PROJECTILE_SLOT* s = pool().used; s; s = s->next) {
    if (!live(s)) continue;
    PROJECTILE* p = s->record;
    bool shown = (p->behaviour & PB_DRAW_ON_TARGET) && p->target && (p->target->linkWord & 0xF);
    if (!shown) {
      ROOM* r = roomOf(projectileRoom(p));
      shown = r && r->sceneObject && r->sceneObject->seenByCameras;
    }
    if (shown && p->draw) p->draw(s);
  }
}

void WepControl_KillAll() {
  WepControl_FlushKillQueue();
  for (PROJECTILE_SLOT* s = pool().used; s; s = s->next)
    if (live(s)) WepControl_Kill(s);
}

void WepControl_KillInLevelGroup(LEVEL_GROUP* group) {
  for (PROJECTILE_SLOT* s = pool().used; s; s = s->next) {
    if (!live(s)) continue;
    const int32_t room = projectileRoom(s->record);
    if (roomOf(room) && Mission_GetRoomLevelGroup(room) == group) WepControl_Kill(s);
  }
}

void WepControl_ValidateLinks(PROJECTILE_SLOT* s) {
  PROJECTILE* p = s->record;
  if (p->owner && frozen(p->owner)) p->owner = nullptr;
  if (p->target && frozen(p->target)) p->target = nullptr;
  if (p->pathObject && (destroyed(p->pathObject) || p->pathObject->serial != p->pathSerial)) p->pathObject = nullptr;
  if (p->portalObject && (destroyed(p->portalObject) || p->portalObject->serial != p->portalSerial))
    p->portalObject = nullptr;
}

void WepControl_StepPortal(PROJECTILE_SLOT* s) {
  PROJECTILE* p = s->record;
  const int32_t room = projectileRoom(p);
  if (!roomOf(room)) {
    p->life = 0;
    return;
  }
  const int32_t next = projectileWalkIndex(p);
  PORTAL* portal = next < 6 ? p->walkPortals[next] : nullptr;
  if (!portal) return;
  const xmathVector& n = portal->rooms[0] == room ? portal->side[0].normal : portal->side[1].normal;
  const xmathVector& c = portal->centre;
  const float ahead = (c.x - p->position.x) * n.x + (c.y - p->position.y) * n.y + (c.z - p->position.z) * n.z;
  if (ahead <= 0) return;
  projectileSetWalk(p, projectileWalkCount(p), next + 1);
  const int32_t into = p->walkRooms[next + 1 < 6 ? next + 1 : 5];
  projectileSetRoom(p, into);
  if (!roomOf(into)) {
    p->life = 0;
    return;
  }
  p->characterTimer = 0;
  PORTAL* ahead2 = next + 1 < 6 ? p->walkPortals[next + 1] : nullptr;
  p->portalObject = ahead2 ? ahead2->door : nullptr;
  p->portalSerial = p->portalObject ? p->portalObject->serial : 0;
}

// The game frame's three calls: the kills queued since the last flush return before the frame's
// shots are made, every live projectile steps after the world update, and the level's end
// empties the pool.
void projectileSpawnStep() { WepControl_FlushKillQueue(); }
void projectileUpdateAll() {
  WepControl_UpdateAll();
  WepControl_FlushKillQueue();
}
void projectileReleaseAll() {
  WepControl_KillAll();
  WepControl_FlushKillQueue();
}
