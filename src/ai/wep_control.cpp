// The projectile pool: 200 slots on a free list, live ones on the used list and on their kind's
// list; kills are queued and the slots return to the free list at the frame's flush, so that a
// step may end projectiles while it walks their list.
#include <cstdlib>
#include <cstring>

#include <cmath>
#include <cstdio>

#include "ai/SUPP.h"
#include "ai/ai.h"
#include "bosses/bosses.h"
#include "core/main.h"
#include "core/ranrot.h"
#include "frontend/hud.h"
#include "psys/effects.h"
#include "psys/fxprims.h"
#include "psys/misceffects.h"
#include "render/sceneneeds.h"
#include "sound/sndemit.h"
#include "sound/sndscript.h"
#include "ai/weapons.h"
#include "ai/height.h"
#include "bosses/vorsaad.h"
#include "collision/collide.h"
#include "collision/navi.h"
#include "collision/los.h"
#include "collision/room.h"
#include "collision/losneeds.h"
#include "core/platform/vyx/plat.h"
#include "core/gamestate.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "level/missiondata.h"
#include "psys/ParticleManager.h"
#include "render/model.h"
#include "render/object.h"

// Steps, draws and ends the game's projectiles, one routine per kind. A creator takes a slot from
// WepControl_Spawn and fills in its record; the per-kind steppers then move it, look for hits, and
// end it by running its impact callback and a kill. Killing frees the model, effect and extra
// block at once, so the callback has to run first. Rooms, the portal walk and the end mode share
// one packed word in the record, and pointers to level objects are rechecked before the steppers
// lean on them.
PROJECTILE_POOL gProjectilePool;

namespace {

PROJECTILE_POOL& pool() { return gProjectilePool; }
// The low byte of flags holds the list index that WepControl_Spawn chose, and the live bit is kept
// beside it in the same word.
uint32_t kindOf(const PROJECTILE_SLOT* s) { return s->flags & 0xFF; }
bool live(const PROJECTILE_SLOT* s) { return (s->flags & PROJECTILE_LIVE) != 0; }
// A negative or too large id gives null, as does a missing table, so callers test the result and
// need no range check of their own.
ROOM* roomOf(int32_t id) { return id >= 0 && gRoomTable && id < gRoomCount ? gRoomTable[id] : nullptr; }
bool frozen(const LEVEL_OBJECT* o) { return (o->flags & LOBJ_FROZEN) != 0; }
bool destroyed(const LEVEL_OBJECT* o) { return (o->linkWord & LOBJ_LINK_DESTROYED) != 0; }
// Reads bits 22 to 25 as a signed four-bit number from -8 to 7: a stored 15 comes back as -1. A
// fresh record reads 0, because Spawn clears the whole word.
int32_t endMode(const PROJECTILE* p) {
  int32_t m = int32_t((p->roomWord >> 22) & 0xF);
  return m >= 8 ? m - 16 : m;
}

void stepBullets(PROJECTILE_SLOT* list) {
  // Killing a slot leaves kindNext intact until the flush, so the walk can carry on from a bullet
  // it has just ended.
  for (PROJECTILE_SLOT* s = list; s; s = s->kindNext) {
    if (!live(s)) continue;
    PROJECTILE* p = s->record;
    WepControl_ValidateLinks(s);
    // Kept before the move, so that previous and position bound the segment covered in this step.
    p->previous = p->position;
    const xmathVector d{p->velocity.x * gFrameTime, p->velocity.y * gFrameTime, p->velocity.z * gFrameTime};
    p->position.x += d.x, p->position.y += d.y, p->position.z += d.z;
    // The effect is shifted by the same displacement rather than placed, so it keeps whatever
    // offset it had from the bullet.
    if (p->effect) move_particle_system(p->effect, &d);
    const LOS_OBJECT_HIT* hit = p->trace ? p->trace(s) : nullptr;
    if (hit && hit->hit) {
      p->position = hit->point;
      // Damage is applied while the record is still whole. The struck object's own onHit handler
      // runs later, from WepControl_KillWithImpact.
      if (projectileHitKind(p) == HIT_OBJECT && hit->object) WepColl_ApplyHit(hit->object, s, &hit->point);
      p->impact(s);
      WepControl_KillWithImpact(s);
      continue;
    }
    const int32_t count = projectileWalkCount(p);
    // Steps only while another room is left on the walk: with a count of 3, indices 0 and 1 may
    // advance and index 2 is the last room.
    if (count > 1 && projectileWalkIndex(p) + 1 < count) WepControl_StepPortal(s);
    // WepControl_StepPortal sets life to 0 when the walk leads to no valid room, and the test
    // below then ends the bullet in the same step.
    p->life -= gFrameTime;
    if (p->life <= 0) {
      p->impact(s);
      WepControl_KillWithImpact(s);
    }
  }
}

// A flame is placed afresh every step instead of being moved by a velocity. While it burns, bit 0
// of the owner's typeFlags is kept set, and it is cleared when life runs out.
void stepFlames(PROJECTILE_SLOT* list) {
  for (PROJECTILE_SLOT* s = list; s; s = s->kindNext) {
    if (!live(s)) continue;
    PROJECTILE* p = s->record;
    WepControl_ValidateLinks(s);
    WepTypes_PlaceFlame(s);
    // The owner may have been dropped by the validation just above. There is then no flag to
    // clear, and the flame ends without its impact callback.
    if (!p->owner) {
      p->life = 0;
      WepControl_KillWithImpact(s);
      continue;
    }
    p->owner->typeFlags |= 1u;
    if (p->target) {
      // A nonzero value in bits 4 to 7 of the target's linkWord makes the flame forget that
      // target; nothing in this step picks another.
      if (((p->target->linkWord >> 4) & 0xF) == 0) {
        // Damage is dealt again in each step where the reach test succeeds, and the amount is not
        // scaled by frame time here.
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

// Takes a slot off the used list and its kind's list and pushes it on the front of the free list.
// The next pointer is shared by the used and free lists, so no walk of the used list may be under
// way.
void unlink(PROJECTILE_SLOT* s) {
  PROJECTILE_POOL& P = pool();
  if (s->prev) s->prev->next = s->next;
  else P.used = s->next;
  if (s->next) s->next->prev = s->prev;
  // Must pick the same list as Spawn did, where a kind of 10 or more falls back to list 0.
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

// The room is a signed twelve-bit field, so 0xFFF reads as 4095 - 4096 = -1, the form in which a
// missing room survives packing.
int32_t projectileRoom(const PROJECTILE* p) {
  int32_t r = int32_t(p->roomWord & 0xFFF);
  return r >= 0x800 ? r - 0x1000 : r;
}
// Keeps the walk and end mode in the upper bits. Only rooms from -2048 to 2047 read back
// unchanged.
void projectileSetRoom(PROJECTILE* p, int32_t room) { p->roomWord = (p->roomWord & ~0xFFFu) | (uint32_t(room) & 0xFFF); }
int32_t projectileWalkCount(const PROJECTILE* p) { return int32_t((p->roomWord >> 12) & 0x1F); }
int32_t projectileWalkIndex(const PROJECTILE* p) { return int32_t((p->roomWord >> 17) & 0x1F); }
// Count and index take five bits each, so both must stay within 0 to 31. A count of 3 and an index
// of 1 pack as 0x3000 | 0x20000 = 0x23000.
void projectileSetWalk(PROJECTILE* p, int32_t count, int32_t index) {
  p->roomWord = (p->roomWord & ~(0x3FFu << 12)) | ((uint32_t(count) & 0x1F) << 12) | ((uint32_t(index) & 0x1F) << 17);
}
uint32_t projectileHitKind(const PROJECTILE* p) { return p->hitWord & 0xF; }

// Default callback that does nothing, which lets steppers call impact without a null test.
void WepControl_NoOp(PROJECTILE_SLOT*) {}

// Rebuilds the whole pool with the free list in ascending slot order. Pointers to slots or records
// held from before no longer name the same projectile afterwards.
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
    // Resetting the slot clears its record pointer, so the old block has to be freed before this
    // line.
    s = PROJECTILE_SLOT{};
    P.records[i] = PROJECTILE{};
    s.record = &P.records[i];
    s.next = i + 1 < PROJECTILE_POOL_SIZE ? &P.slots[i + 1] : nullptr;
  }
}

// Returns null when the pool is exhausted, so callers must check. New slots go on the front of
// both lists, which means a walk already under way does not meet them.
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
  // The count drops only when a slot is unlinked, so killed projectiles still waiting for the
  // flush are included in live and in peak.
  if (++P.live > P.peak) P.peak = P.live;
  const uint32_t k = kind < 10 ? kind : 0;
  s->kindPrev = nullptr;
  s->kindNext = P.kinds[k];
  if (P.kinds[k]) P.kinds[k]->kindPrev = s;
  P.kinds[k] = s;
  s->flags = (k & 0xFF) | PROJECTILE_LIVE;
  PROJECTILE* p = s->record;
  // These defaults wipe what the slot's last user left. Position, previous, velocity, life and
  // type are not among them, so the creator has to set those.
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

// Releases what the projectile owns and queues its slot. The extra block is freed with std::free,
// so it must come from the malloc family, and no code may touch it after this call.
void WepControl_Kill(PROJECTILE_SLOT* s) {
  if (!ASSERT(live(s), "kill weapon, not alive")) return;
  PROJECTILE_POOL& P = pool();
  PROJECTILE* p = s->record;
  // Clearing the flag first makes a second kill fail the check above, so a slot cannot be queued
  // twice and enter the free list twice.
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

// Set only for the duration of an onHit call, because the handler receives just the struck object
// and has no other argument to find the projectile by.
PROJECTILE_SLOT* gWepHitProjectile = nullptr;

// Tells the struck thing about the hit, then kills. It does not run the projectile's impact
// callback; callers that want that do it beforehand.
void WepControl_KillWithImpact(PROJECTILE_SLOT* s) {
  PROJECTILE* p = s->record;
  const uint32_t kind = projectileHitKind(p);
  if (kind == HIT_OBJECT && p->struck && !destroyed(p->struck) && p->struck->onHit) {
    gWepHitProjectile = s;
    p->struck->onHit(p->struck);
    gWepHitProjectile = nullptr;
  }
  else if (kind == HIT_GEOMETRY && p->glass) {
    // The pane takes the hit as coordinates on its own surface, so the third component is zero.
    const xmathVector at{p->glassU, p->glassV, 0};
    glassSmashPane(p->glass, &at, 1.0f);
  }
  WepControl_Kill(s);
}

// Must not run inside a walk of the pool's lists, because unlink rewrites the pointers such a walk
// follows.
void WepControl_FlushKillQueue() {
  PROJECTILE_POOL& P = pool();
  for (int32_t i = 0; i < P.queued; ++i) unlink(P.killQueue[i]);
  P.queued = 0;
}

// List heads are read when a kind's turn comes, so a projectile spawned by an earlier kind into a
// later kind's list is stepped in the same frame.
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
    // A projectile with PB_DRAW_ON_TARGET shows whenever the low four bits of its target's
    // linkWord are nonzero. Otherwise its room must exist and have been seen by the cameras.
    bool shown = (p->behaviour & PB_DRAW_ON_TARGET) && p->target && (p->target->linkWord & 0xF);
    if (!shown) {
      ROOM* r = roomOf(projectileRoom(p));
      shown = r && r->sceneObject && r->sceneObject->seenByCameras;
    }
    if (shown && p->draw) p->draw(s);
  }
}

// Leaves the killed slots queued and still linked, so the caller needs a flush afterwards to get
// them back.
void WepControl_KillAll() {
  WepControl_FlushKillQueue();
  for (PROJECTILE_SLOT* s = pool().used; s; s = s->next)
    if (live(s)) WepControl_Kill(s);
}

void WepControl_KillInLevelGroup(LEVEL_GROUP* group) {
  for (PROJECTILE_SLOT* s = pool().used; s; s = s->next) {
    if (!live(s)) continue;
    const int32_t room = projectileRoom(s->record);
    // A projectile whose room number is not valid belongs to no group here and stays alive.
    if (roomOf(room) && Mission_GetRoomLevelGroup(room) == group) WepControl_Kill(s);
  }
}

// Drops links that have gone stale, so callers must test them for null afterwards. Owner and
// target go once frozen; path and portal objects go when destroyed or when their serial differs
// from the one noted with the link, as the pointer then names another object.
void WepControl_ValidateLinks(PROJECTILE_SLOT* s) {
  PROJECTILE* p = s->record;
  if (p->owner && frozen(p->owner)) p->owner = nullptr;
  if (p->target && frozen(p->target)) p->target = nullptr;
  if (p->pathObject && (destroyed(p->pathObject) || p->pathObject->serial != p->pathSerial)) p->pathObject = nullptr;
  if (p->portalObject && (destroyed(p->portalObject) || p->portalObject->serial != p->portalSerial))
    p->portalObject = nullptr;
}

// Moves a bullet to the next room of its precomputed walk once it has passed the portal between
// them. At most one portal is crossed per call.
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
  // The side facing the current room supplies the normal. With normal (0, 0, -1) and the centre at
  // z 10, a bullet at z 9 gives -1 and waits, while one at z 11 gives 1 and steps through.
  const xmathVector& n = portal->rooms[0] == room ? portal->side[0].normal : portal->side[1].normal;
  const xmathVector& c = portal->centre;
  const float ahead = (c.x - p->position.x) * n.x + (c.y - p->position.y) * n.y + (c.z - p->position.z) * n.z;
  if (ahead <= 0) return;
  projectileSetWalk(p, projectileWalkCount(p), next + 1);
  // The index is held at 5, the last of the six entries used, when the sixth portal has been
  // crossed.
  const int32_t into = p->walkRooms[next + 1 < 6 ? next + 1 : 5];
  projectileSetRoom(p, into);
  if (!roomOf(into)) {
    p->life = 0;
    return;
  }
  p->characterTimer = 0;
  // Notes the door of the portal after this one together with its serial, so that validation can
  // tell if that door goes away.
  PORTAL* ahead2 = next + 1 < 6 ? p->walkPortals[next + 1] : nullptr;
  p->portalObject = ahead2 ? ahead2->door : nullptr;
  p->portalSerial = p->portalObject ? p->portalObject->serial : 0;
}

// ---------------------------------------------------------------- the charge ball

void WepControl_UpdateChargeBalls(PROJECTILE_SLOT* list) {
  // Held balls follow the hand; thrown ones step along the floor triangles until a box, a trace,
  // the floor or a blocked walk stops them.
  for (PROJECTILE_SLOT* s = list; s; s = s->kindNext) {
    if (!live(s)) continue;
    PROJECTILE* p = s->record;
    auto* b = static_cast<CHARGE_BALL_BLOCK*>(p->extra);
    // Kill frees the block that b points to, so code after a call to end must leave the switch
    // without reading b. It uses the plain kill, so neither onHit nor glass breaking follows.
    auto end = [s, p](const char* line) {
      Vorsaad_ClearHeroFlag();
      p->impact(s);
      WepControl_Kill(s);
      if (line) plat_debug_printf("%s", line);
    };
    if (!b) {
      end(nullptr);
      continue;
    }
    switch (b->state) {
      case CHARGE_BALL_HELD:
        // The thrown ball's first segment starts where the hand let it go.
        if (b->holder && !frozen(b->holder)) p->position = p->previous = WepTypes_ChargeBallHand(b->holder, b->bone);
        break;
      case CHARGE_BALL_THROWN: {
        if (p->owner && frozen(p->owner)) p->owner = nullptr;
        if (!b->floor) {
          end("I done hit the floor\n");
          break;
        }
        projectileSetRoom(p, naviRoomOf(b->floor));
        Vorsaad_AimChargeBall(s);
        // The step is a displacement for one update, added without frame time.
        p->position.x += b->step.x, p->position.y += b->step.y, p->position.z += b->step.z;
        bool struck = false;
        ROOM* room = roomOf(projectileRoom(p));
        // The first box met in the room's list order ends the ball, which need not be the nearest
        // one.
        for (int32_t i = 0; room && i < room->objectCount && i < ROOM_MAX_OBJECTS; ++i) {
          LEVEL_OBJECT* o = room->objects[i];
          if (!o || o == p->owner || destroyed(o) || !o->sceneObject || !o->sceneObject->model ||
              (o->flags & LOBJ_OUT_OF_PLAY))
            continue;
          const COLLISION_DEF* def = collisionDefFind(o->sceneObject->model);
          if (!def) continue;
          xmathVector point, normal;
          // A step that ends inside the box meets it too (the ball re-aims each frame and would
          // otherwise hover inside its target).
          if (!collisionSegmentVsBox(&p->previous, &p->position, &def->min, &def->max,
                                     &o->sceneObject->placement[gMatrixBuffer & 1], &point, &normal))
            continue;
          const char* name = o->sceneObject->model->name;
          // Any struck object stops the ball, but only kind 10 takes damage and sets the hit flag.
          if (o->kind != 10) {
            plat_debug_printf("object Ouch I hit %s\n", name ? name : "");
          } else {
            plat_debug_printf("ravvik Ouch I hit %s\n", name ? name : "");
            pickupApplyDamage(o, nullptr, Vorsaad_ChargeBallDamage(), 40.0f, nullptr, nullptr, p->rumble);
            gVorsaadBallHitHero = 1;
          }
          create_particle_system("m7vorsaadballexplo", &p->position, nullptr, nullptr, -1, 1.0f, nullptr,
                                 levelObjectRoom(o), 0);
          end(nullptr);
          struck = true;
          break;
        }
        // Leaves the switch, as the break above left only the object loop and b is already freed.
        if (struck) break;
        const FLOOR_WALK_RESULT walk =
            *heightClipPointToFloor(nullptr, b->holder ? b->holder->sceneObject : nullptr, &p->position, b->floor);
        const LOS_OBJECT_HIT* hit = p->trace ? p->trace(s) : nullptr;
        // Moved up only now, because the box tests above need the segment from the last position.
        p->previous = p->position;
        // The checks run in order and the first that matches ends the ball. Only a ball that
        // passes them takes over the triangle and height where the walk ended, from which the next
        // step starts.
        if (walk.blockWord & FLOOR_WALK_BLOCK_FIELD) end("I done hit the wall\n");
        else if (hit && hit->hit) end("I done hit an object\n");
        else if (p->position.y <= walk.endHeight) end("I done hit the floor\n");
        else if (walk.reached != 1) end("I done hit the floor I think\n");
        else b->floor = walk.endTriangle, b->floorHeight = walk.endHeight;
        break;
      }
      case CHARGE_BALL_FINISHED: end(nullptr); break;
      default: plat_debug_printf("vorsaad's weapon got in unhandled state\n"); break;
    }
  }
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
  // This only queues the live slots; the flush after it empties the used list.
  WepControl_KillAll();
  WepControl_FlushKillQueue();
}

// ---------------------------------------------------------------- grenades and debris

namespace {
constexpr float kPi = 3.14159265358979f;
void bounceSound(const PROJECTILE* p, const GRENADE_BLOCK* g) {
  if (g->bounceSound) sndemit_play_position_soundscript(&p->position.x, g->bounceSound, 100.0f, 3, __FILE__, __LINE__);
}
// Moves an angle by at most step towards the target, without passing it.
float settle(float a, float target, float step) {
  // With a step of 0.2 and a target of 1.57, an angle of 1.0 becomes 1.2, and 1.5 stops at 1.57.
  if (a < target) return std::fmin(target, a + step);
  return std::fmax(target, a - step);
}
float dot(const xmathVector& a, const xmathVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// A face is met only by a segment that runs along its normal, and the hit reports that normal:
// the bounces want the side the grenade comes from, so it is turned against the segment.
xmathVector facingBack(const xmathVector& n, const xmathVector& from, const xmathVector& to) {
  const xmathVector d{to.x - from.x, to.y - from.y, to.z - from.z};
  // For a ray pointing down, d = (0, -4, 0), a normal of (0, -1, 0) gives a dot of 4 and is turned
  // to (0, 1, 0).
  return dot(n, d) > 0 ? xmathVector{-n.x, -n.y, -n.z} : n;
}
void reflectVelocity(PROJECTILE* p, const xmathVector& n) {
  // Needs a unit normal. Velocity (3, -2, 0) against (0, 1, 0) gives k = -4 and becomes (3, 2, 0).
  const float k = 2 * dot(p->velocity, n);
  p->velocity = {p->velocity.x - k * n.x, p->velocity.y - k * n.y, p->velocity.z - k * n.z};
}
}  // namespace

void WepControl_UpdateGrenades(PROJECTILE_SLOT* list) {
  for (PROJECTILE_SLOT* s = list; s; s = s->kindNext) {
    if (!live(s)) continue;
    PROJECTILE* p = s->record;
    GRENADE_BLOCK* g = static_cast<GRENADE_BLOCK*>(p->extra);
    if (!g || !g->tuning) continue;
    const GRENADE_TUNING& t = *g->tuning;
    if (p->model) p->model->poseDirty[0] = p->model->poseDirty[1] = 1;
    bool bounced = false;
    WepControl_ValidateLinks(s);
    // Motion and the fuse run on this scaled time, while sinceLaunch counts plain frame time. At a
    // timeScale of 2 the fuse burns twice as fast as sinceLaunch grows.
    const float h = gFrameTime * t.timeScale;
    g->sinceLaunch += gFrameTime;
    LOS_RAY_RESULT probe;
    const xmathVector up{p->position.x, p->position.y + 2, p->position.z};
    const xmathVector down{p->position.x, p->position.y - 2, p->position.z};
    const bool floorHit = losRayCast(projectileRoom(p), &up, &down, 0.05f, 0x86, &probe, 0) != 0;
    // Without a floor within 2 units the height is put 2 below the grenade, and the bounce test
    // also asks for floorHit.
    g->floorHeight = floorHit ? probe.point.y : p->position.y - 2;
    if (floorHit) probe.normal = facingBack(probe.normal, up, down);
    if (!(g->flags & GRENADE_ROLLING)) {
      const float ground = g->floorHeight + t.groundOffset;
      // Bounces only when falling on a surface no steeper than 60 degrees, and only if the last
      // position was above the floor, so a grenade coming from beneath is not pulled up through
      // it.
      if (p->position.y < ground && p->velocity.y < 0 && floorHit && probe.normal.y >= 0.5f &&
          p->previous.y > g->floorHeight) {
        p->position.y = ground;
        p->velocity.y = -t.restitution * p->velocity.y;
        p->velocity.x *= t.friction, p->velocity.z *= t.friction;
        const float k = std::sqrt(p->velocity.x * p->velocity.x + p->velocity.z * p->velocity.z) * t.deflection;
        const float a = ranrot_float(-k, k), b = ranrot_float(-k, k);
        // The sign is chosen so that the random kick never works against the travel: with velocity
        // x 2 and a = -0.1, it becomes 2.1.
        if (a * p->velocity.x + b * p->velocity.z <= 0) p->velocity.x -= a, p->velocity.z -= b;
        else p->velocity.x += a, p->velocity.z += b;
        if (p->velocity.y < 0.1f) g->flags |= GRENADE_ROLLING;
        const float x = g->spin[0];
        g->spin[0] = -g->spin[1];
        g->spin[1] = -g->spin[2];
        g->spin[2] = ranrot_float(-t.spin, t.spin);
        (void)x;
        if (++g->bounces < 4) bounceSound(p, g);
        bounced = true;
      }
      p->velocity.y -= h * t.gravity;
      p->previous = p->position;
      p->position.x += h * p->velocity.x, p->position.y += h * p->velocity.y, p->position.z += h * p->velocity.z;
      // Adding a full turn before fmod keeps the angle from going negative: 0.1 with a change of
      // -0.3 becomes about 6.08.
      for (int k = 0; k < 3; ++k) g->angles[k] = std::fmod(g->angles[k] + h * g->spin[k] + 2 * kPi, 2 * kPi);
    } else {
      if (gFrameCount & 3) Weapon_AlertNearGrenade(&p->position, &p->velocity, t.radius);
      p->previous = p->position;
      // Height is left alone while rolling; only x and z move.
      p->position.x += h * p->velocity.x, p->position.z += h * p->velocity.z;
      p->velocity.x *= t.rollingFriction, p->velocity.z *= t.rollingFriction;
      float& ax = g->angles[0];
      // Turns towards the resting angle in the same half turn: 4.0 goes to about 4.71 and 1.0 to
      // about 1.57.
      ax = settle(ax, ax >= kPi ? 1.5f * kPi : 0.5f * kPi, 2 * h);
      // The shift of 1.5 pi lets the same two targets serve this axis; once shifted back they
      // stand for pi and 0.
      float z = std::fmod(g->angles[2] + 1.5f * kPi, 2 * kPi);
      z = settle(z, z >= kPi ? 1.5f * kPi : 0.5f * kPi, 2 * h);
      g->angles[2] = std::fmod(z - 1.5f * kPi + 2 * kPi, 2 * kPi);
      g->angles[1] += h * g->spin[1];
    }
    LOS_RAY_RESULT ray;
    const int32_t hit = losRayCast(projectileRoom(p), &p->previous, &p->position, 0.2f, 0x86, &ray, 0);
    if (ray.room >= 0) projectileSetRoom(p, ray.room);
    if (hit) ray.normal = facingBack(ray.normal, p->previous, p->position);
    // Upward faces are left to the floor probe, and the length test rejects a normal that is close
    // to zero.
    const bool wall = hit && ray.normal.y < 0.5f && dot(ray.normal, ray.normal) > 0.25f;
    if (wall) {
      // Reflecting only when moving into the wall keeps a grenade that is already leaving from
      // being turned back.
      if (dot(p->velocity, ray.normal) < 0) {
        reflectVelocity(p, ray.normal);
        bounced = true;
        if (++g->bounces <= 3) bounceSound(p, g);
      }
    } else {
      xmathVector wall;
      if (g->gas && g->sinceLaunch >= 1.0f && voidArenaTestWalls(&p->position, 0.2f, &wall)) {
        const xmathVector n{-wall.x, -wall.y, -wall.z};
        if (n.y < 0.5f && dot(p->velocity, n) < 0) {
          reflectVelocity(p, n);
          bounced = true;
          if (++g->bounces <= 3) bounceSound(p, g);
        }
      }
      const LOS_OBJECT_HIT* object = p->trace ? p->trace(s) : nullptr;
      if (object && object->hit && dot(p->velocity, object->normal) < 0) {
        reflectVelocity(p, object->normal);
        // Upward velocity after the reflection means it landed on top of the object, so it loses
        // speed as on a floor bounce.
        if (p->velocity.y > 0) {
          p->velocity.y *= t.restitution;
          p->velocity.x *= t.friction, p->velocity.z *= t.friction;
        }
        if (p->position.y < object->point.y) p->position.y = object->point.y;
        if (std::fabs(p->velocity.y) < 0.1f) g->flags |= GRENADE_ROLLING;
        bounced = true;
        if (++g->bounces < 4) bounceSound(p, g);
      }
    }
    if (!live(s)) continue;
    if (p->model) {
      const xmathVector angles{g->angles[0], g->angles[1], g->angles[2]};
      xmathEulerToMatrix(&p->model->placement[gPrevMatrixBuffer & 1], &angles, &p->position);
    }
    if ((p->behaviour & PB_PROXIMITY_FUSE) && gPlayerLevelObject && gPlayerLevelObject->sceneObject) {
      const xmathMatrix& hero = gPlayerLevelObject->sceneObject->placement[gMatrixBuffer & 1];
      const float dx = hero.m[12] - p->position.x, dz = hero.m[14] - p->position.z;
      // Only the horizontal distance counts, under 4 units since 16 is its square. Pushing the age
      // past the fuse sets it off in this same step.
      if (dx * dx + dz * dz < 16.0f) g->age = t.fuse + 1.0f;
    }
    g->age += h;
    if (g->age > t.fuse || (t.explodeOnContact && bounced)) {
      // Clears a hit kind left by an earlier trace, so the kill below does not report the
      // explosion as a direct hit.
      p->hitWord &= ~0xFu;
      if (p->impact) p->impact(s);
      WepControl_KillWithImpact(s);
    }
  }
}

// ---------------------------------------------------------------- missiles

void WepControl_UpdateMissiles(PROJECTILE_SLOT* list) {
  for (PROJECTILE_SLOT* s = list; s; s = s->kindNext) {
    if (!live(s)) continue;
    PROJECTILE* p = s->record;
    MISSILE_BLOCK* m = static_cast<MISSILE_BLOCK*>(p->extra);
    if (!m) continue;
    if (p->model) p->model->poseDirty[0] = p->model->poseDirty[1] = 1;
    WepControl_ValidateLinks(s);
    if (p->target && p->target == gPlayerLevelObject) gHudFlags |= 1u << 4;
    if (m->speed < m->maxSpeed) m->speed += m->acceleration;
    p->previous = p->position;
    // Elements 8 to 10 hold the forward axis. The missile flies along last step's heading, as the
    // orientation is rebuilt further down.
    const xmathVector fwd{m->orientation.m[8], m->orientation.m[9], m->orientation.m[10]};
    p->position.x += gFrameTime * m->speed * fwd.x;
    p->position.y += gFrameTime * m->speed * fwd.y;
    p->position.z += gFrameTime * m->speed * fwd.z;
    if (m->flags & MISSILE_HOMING) {
      xmathVector off;
      aiAnglesToPoint(&m->orientation, &m->goal, &off);
      const float maxRate = 50.0f * kPi / 180.0f, step = 10.0f * kPi / 180.0f;
      m->pitchRate = xmathNextSpeedForDistance(m->pitchRate, -off.x, 0, maxRate, step);
      m->yawRate = xmathNextSpeedForDistance(m->yawRate, -off.y, 0, maxRate, step);
      // The rates are added once per step without frame time, so their limits are per step too.
      m->pitch += m->pitchRate, m->yaw += m->yawRate;
      // Once both errors are this small homing ends, and this step does not turn it on again: the
      // missile then flies straight.
      if (std::fabs(off.x) < 0.005f && std::fabs(off.y) < 0.005f) m->flags &= ~MISSILE_HOMING;
    }
    const xmathVector angles{m->pitch, m->yaw, 0};
    aiMatrixFromAngles(&p->position, &m->orientation, &angles);
    if (p->model) p->model->placement[gPrevMatrixBuffer & 1] = m->orientation;
    const LOS_OBJECT_HIT* hit = p->trace ? p->trace(s) : nullptr;
    if (!hit || !hit->hit) {
      p->life -= gFrameTime;
      // An expired missile with a model stays until no camera sees it, and then ends without the
      // impact callback.
      if (p->life <= 0 && (!p->model || p->model->seenByCameras == 0)) {
        p->hitWord &= ~0xFu;
        WepControl_KillWithImpact(s);
      }
      continue;
    }
    if (projectileHitKind(p) == HIT_OBJECT && p->struck) {
      levelObjectReleaseHeroGrab(p->struck);
      WepColl_ApplyHit(p->struck, s, &p->hitPoint);
    }
    if (p->impact) p->impact(s);
    WepControl_KillWithImpact(s);
  }
}

// ---------------------------------------------------------------- electric beams

void WepControl_UpdateElectricBeams(PROJECTILE_SLOT* list) {
  // Drawn once per call, so the beams lit in this step share one light duration.
  const uint32_t r = effectsRandom();
  for (PROJECTILE_SLOT* s = list; s; s = s->kindNext) {
    if (!live(s)) continue;
    PROJECTILE* p = s->record;
    ELECTRIC_BEAM_BLOCK* b = static_cast<ELECTRIC_BEAM_BLOCK*>(p->extra);
    if (!b) continue;
    WepControl_ValidateLinks(s);
    if (!p->owner && b->state != BEAM_RETRACTING) b->targetLength = 0, b->state = BEAM_RETRACTING;
    if (!b->weapon || destroyed(b->weapon) || !b->weapon->sceneObject) {
      WepControl_KillWithImpact(s);
      return;
    }
    // A target the validation dropped ends the beam: it retracts along the weapon bone.
    if (!p->target && b->state != BEAM_RETRACTING) {
      // Zeroing the handle after the stop keeps the later states from stopping the same sound
      // again.
      if (b->loopSound) sndscript_stop(b->loopSound, 1);
      b->loopSound = 0;
      b->targetLength = 0, b->state = BEAM_RETRACTING;
    }
    projectileSetRoom(p, levelObjectRoom(b->weapon));
    if (p->target && p->trace) p->trace(s);
    SMOOTH_VALUE sm;
    // Length chases targetLength within speed and acceleration limits; the speed is stored back so
    // the motion continues smoothly in the next step.
    sm.value = b->length, sm.speed = b->velocity, sm.maxSpeed = b->maxSpeed, sm.accel = b->acceleration;
    aiSmoothStepValue(&sm, b->targetLength);
    b->length = sm.value;
    b->velocity = sm.speed;
    // Extending turns to on within 0.01 of the target length, on turns to retracting when the
    // timer or owner is gone, and a retracted beam under 0.01 ends.
    if (b->state == BEAM_EXTENDING) {
      if (std::fabs(b->targetLength - b->length) < 0.01f) b->state = BEAM_ON;
    } else if (b->state == BEAM_ON) {
      if (!b->loopSound && p->owner && gm1ProdFireLoopSFX)
        b->loopSound = sndemit_play_object_soundscript(p->owner, gm1ProdFireLoopSFX, 0.0f, __FILE__, __LINE__);
      b->timer -= gFrameTime;
      if (b->timer <= 0 || !p->owner) {
        if (b->loopSound) sndscript_stop(b->loopSound, 1);
        b->loopSound = 0;
        b->targetLength = 0;
        b->state = BEAM_RETRACTING;
        if (p->owner && gm1ProdOffSFX) sndemit_play_object_soundscript(p->owner, gm1ProdOffSFX, 0.0f, __FILE__, __LINE__);
      }
    } else if (b->length < 0.01f) {
      if (p->impact) p->impact(s);
      WepControl_KillWithImpact(s);
      return;
    }
    const SCENE_OBJECT* w = b->weapon->sceneObject;
    const xmathMatrix* bones = w->boneMatrices[0];
    const xmathMatrix& bone = bones ? bones[0] : w->placement[gMatrixBuffer & 1];
    b->start = {bone.m[12], bone.m[13], bone.m[14]};
    xmathVector dir{bone.m[8], bone.m[9], bone.m[10]};
    if (p->owner && p->target && p->owner->sceneObject && p->target->sceneObject) {
      const xmathMatrix& o = p->owner->sceneObject->placement[gMatrixBuffer & 1];
      const xmathMatrix& t = p->target->sceneObject->placement[gMatrixBuffer & 1];
      const xmathVector d{t.m[12] - o.m[12], t.m[13] - o.m[13], t.m[14] - o.m[14]};
      // If owner and target share a position there is no direction between them, so the weapon
      // bone's axis is used again.
      if (xmathNormalizeVector(&d, &dir) <= 0) dir = {bone.m[8], bone.m[9], bone.m[10]};
    }
    // While on, the end is pinned 1 unit above the target's origin whatever the length; in the
    // other states it lies length along dir.
    if (b->state == BEAM_ON && p->target && p->target->sceneObject) {
      const xmathMatrix& t = p->target->sceneObject->placement[gMatrixBuffer & 1];
      b->end = {t.m[12], t.m[13] + 1.0f, t.m[14]};
    } else {
      b->end = {b->start.x + dir.x * b->length, b->start.y + dir.y * b->length, b->start.z + dir.z * b->length};
    }
    const float f = float(effectsRandom() % 1000) * 0.001f;
    const xmathVector spark{b->start.x + f * (b->end.x - b->start.x), b->start.y + f * (b->end.y - b->start.y),
                            b->start.z + f * (b->end.z - b->start.z)};
    miscEffectsSparkBurst(&spark, 3, 0.05f, 1, 0.1f);
    if (float(effectsRandom() % 1000) * 0.001f < 0.5f && gMissionScene) {
      const float colour[3] = {0.1f, 0.3f, 0.5f};
      // The last factor runs from 1/60 to just under 4/60: a remainder of 500 gives 2.5/60, about
      // 0.042.
      fxlight_create(&b->start, colour, b->length, b->length, (float(r % 1000) * 0.003f + 1.0f) / 60.0f, gMissionScene,
                     projectileRoom(p));
    }
  }
}
