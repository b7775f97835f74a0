// The void arena: its posts and walls, its stages, the shocks and pushes of the columns and the
// walls, the boss's charge check, the gas clouds, the draw, the arena-soldier spawner and the arena
// soldier's states.
#include "bosses/void_arena.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ai/SUPP.h"
#include "ai/Stateai.h"
#include "ai/ai.h"
#include "ai/controlstate.h"
#include "ai/harek.h"
#include "ai/HeadLook.h"
#include "ai/soldierFight.h"
#include "ai/strikes.h"
#include "ai/unistate.h"
#include "ai/stateaineeds.h"
#include "ai/weapons.h"
#include "bosses/bossservices.h"
#include "bosses/brontavex.h"
#include "bosses/m3_player_turret.h"
#include "bosses/miscboss.h"
#include "core/gamestate.h"
#include "core/ranrot.h"
#include "frontend/hud.h"
#include "level/levelobj.h"
#include "level/missionalarm.h"
#include "level/missiondata.h"
#include "level/mission.h"
#include "level/placeneeds.h"
#include "level/tasks.h"
#include "psys/ParticleManager.h"
#include "psys/gobj.h"
#include "psys/lightning.h"
#include "psys/shockwave.h"
#include "render/camera.h"
#include "render/model.h"
#include "render/object.h"

// Runs an arena ringed by electric walls, and two helpers that go with it. Posts are gathered one
// at a time into a shared record owned by a general object; its first update sorts them and builds
// the walls, and later updates step a stage number that switches on the columns, runs the fight,
// then fades the walls out. While the fight runs, each frame moves the gas clouds and checks boss
// and hero against posts and walls. A separate general object spawns soldiers whose state tables
// carry them from run-in to fire to leaving. The camera drones at the end share only the hero and
// the mission data with the arena: each is a level object that moves, turns, sweeps its view and
// raises the alarm from its own update.
VOID_ARENA* gVoidArena = nullptr;
xmathVector gVoidArenaCentre{0, 0, 0};
float gVoidArenaFade = 0, gVoidArenaFadeRate = 0;
int32_t gVoidArenaGasAllowed = 0;
float gVoidArenaCloudPull = 0.01f / 5.0f;
VOID_ARENA_GAS_CLOUD gVoidArenaGasClouds[VOID_ARENA_GAS_CLOUDS];
int32_t gVoidArenaGasGrenadesInFlight = 0;

namespace {
// Seconds a wall keeps its touched colours after the last contact; voidArenaDraw compares it with
// the time since lastTouch.
constexpr float kTouchWindow = 0.125f;
gobj* sArenaObject = nullptr;  // the general object that owns gVoidArena
// The arena while its general object lives (a mission start empties the pool without kills).
VOID_ARENA* arena() {
  // All three tests are needed: the object may be gone, dead, or reused with another buffer. A
  // stale pointer is cleared here, so callers that got a non-null answer may go on to use
  // gVoidArena directly.
  if (gVoidArena && (!sArenaObject || !sArenaObject->alive || sArenaObject->buffer != gVoidArena)) gVoidArena = nullptr;
  return gVoidArena;
}
float dot(const xmathVector& a, const xmathVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
xmathVector sub(const xmathVector& a, const xmathVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
// Reads the translation from the placement copy that gMatrixBuffer selects. It checks nothing, so
// the caller must have tested placed() first.
xmathVector pos(const LEVEL_OBJECT* o) {
  const float* m = o->sceneObject->placement[gMatrixBuffer & 1].m;
  return {m[12], m[13], m[14]};
}
bool placed(const LEVEL_OBJECT* o) { return o && o->sceneObject; }
// The post's "EMIT" mount point, looked up without the finder's hard stop: a post model without
// it answers false.
bool emitMount(const LEVEL_OBJECT* post, MODEL_MOUNT* out) {
  const MODEL* model = placed(post) ? post->sceneObject->model : nullptr;
  if (!model) return false;
  for (uint32_t i = 0, n = modelMountCount(model); i < n; ++i) {
    const MODEL_MOUNT m = modelMount(model, i);
    if (m.name && std::strcmp(m.name, "EMIT") == 0) {
      *out = m;
      return true;
    }
  }
  return false;
}
// Moves the object by the vector in both copies of its placement.
void shift(LEVEL_OBJECT* o, const xmathVector& by) {
  // Writing only the current copy would bring the old position back when the buffers swap, so both
  // copies move and both poses are marked dirty.
  for (xmathMatrix& m : o->sceneObject->placement) m.m[12] += by.x, m.m[13] += by.y, m.m[14] += by.z;
  o->sceneObject->poseDirty[0] = o->sceneObject->poseDirty[1] = 1;
}
// Falls back to 1.0 for a missing state or a speed that is not above zero, because the callers
// divide by the result.
float stateSpeed(const LEVEL_OBJECT* o) {
  const CONTROL_STATE* s = o->ai ? o->ai->currentState : nullptr;
  return s && s->backgroundSpeed > 0 ? s->backgroundSpeed : 1.0f;
}
// A colour word with each channel scaled by the fade.
uint32_t rgb(int r, int g, int b, float f) {
  const auto c = [f](int v) { return uint32_t(std::clamp(float(v) * f, 0.0f, 255.0f)); };
  return 0xFF000000u | (c(r) << 16) | (c(g) << 8) | c(b);
}
bool heroAirborneOrBlownUp(const LEVEL_OBJECT* h) {
  return h->ai && (h->ai->currentState == &gPlayerBlownUpState || (h->ai->aiFlags & CS_AI_AIRBORNE));
}

// The walls from the posts in ring order; each normal turned away from the centre (a ring keyed
// the other way round would point them inwards). Fewer than three posts make no ring.
void buildWalls(VOID_ARENA* a) {
  // Wall i joins post i to the next one and the last wall closes the ring back to post 0, so there
  // are as many walls as posts. The tests treat each wall as an endless plane, so the posts must
  // form a convex ring or points inside it would count as outside.
  a->wallCount = a->postCount >= 3 ? a->postCount : 0;
  for (int32_t i = 0; i < a->wallCount; ++i) {
    VOID_ARENA_WALL& w = a->walls[i];
    const xmathVector p0 = pos(a->posts[i].object), p1 = pos(a->posts[(i + 1) % a->postCount].object);
    const xmathVector along = sub(p1, p0);
    // along x (0, -1, 0)
    xmathVector n{along.z, 0, -along.x};
    const float len = std::sqrt(n.x * n.x + n.z * n.z);
    if (len > 1e-6f) n = {n.x / len, 0, n.z / len};
    else n = {0, 0, 0};
    const xmathVector mid{0.5f * (p0.x + p1.x), 0.5f * (p0.y + p1.y), 0.5f * (p0.z + p1.z)};
    // Sets the sign convention the rest relies on: dot(normal, point) - d is negative inside and
    // positive outside. With the centre at the origin and posts at (10, 0, -5) and (10, 0, 5), the
    // normal is (1, 0, 0) and d is 10, so x = 9 gives -1 and x = 11 gives +1.
    if (dot(n, sub(mid, gVoidArenaCentre)) < 0) n = {-n.x, -n.y, -n.z};
    w.normal = n;
    // Either end post gives the same d, since the normal is level and at right angles to the wall
    // in plan.
    w.d = dot(n, p1);
    const float length = std::sqrt(dot(along, along));
    const xmathVector z = length > 1e-6f ? xmathVector{along.x / length, along.y / length, along.z / length}
                                         : xmathVector{0, 0, 1};
    // Z along the wall, Y up, X across it.
    const xmathVector x{z.z, 0, -z.x};
    w.box = xmathMatrix{};
    w.box.m[0] = x.x, w.box.m[1] = x.y, w.box.m[2] = x.z;
    w.box.m[4] = 0, w.box.m[5] = 1, w.box.m[6] = 0;
    w.box.m[8] = z.x, w.box.m[9] = z.y, w.box.m[10] = z.z;
    w.box.m[12] = mid.x, w.box.m[13] = mid.y, w.box.m[14] = mid.z, w.box.m[15] = 1;
    // The box is in the wall's own space with its origin midway between the posts. The upper Y set
    // below is only a start value, as voidArenaDraw rewrites it from the fade.
    w.boxMin = {0, -2.0f, -length / 2};
    w.boxMax = {0, 3.5f, length / 2};
    // Far enough in the past that an untouched wall is not drawn as touched when the battle
    // begins.
    w.lastTouch = -9999.9f;
  }
}
// Fills the four corners in order around the edge: bottom at min Z, bottom at max Z, top at max Z,
// top at min Z. The upper row runs backwards so that the outline does not cross itself.
void buildQuad(VOID_ARENA_WALL& w, float height) {
  const float* m = w.box.m;
  const float zs[2] = {w.boxMin.z, w.boxMax.z}, ys[2] = {w.boxMin.y, height};
  int k = 0;
  for (float y : ys)
    for (int j = 0; j < 2; ++j) {
      const float zz = zs[y == ys[0] ? j : 1 - j];
      w.quad[k++] = {m[12] + m[4] * y + m[8] * zz, m[13] + m[5] * y + m[9] * zz, m[14] + m[6] * y + m[10] * zz};
    }
}

// Runs once, on the first update, so every post has to be added before then; a later one would get
// no wall. The sort must come before buildWalls, which joins neighbours by index: keys 30, 10, 20
// become 10, 20, 30. Equal keys are not swapped, which lets the loop end.
void setUp(VOID_ARENA* a) {
  // Adjacent swaps until sorted by key.
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (int32_t i = 0; i + 1 < a->postCount; ++i)
      if (a->posts[i].key > a->posts[i + 1].key) std::swap(a->posts[i], a->posts[i + 1]), swapped = true;
  }
  xmathVector c{0, 0, 0};
  for (int32_t i = 0; i < a->postCount; ++i) {
    const xmathVector p = pos(a->posts[i].object);
    c = {c.x + p.x, c.y + p.y, c.z + p.z};
    const float* m = a->posts[i].object->sceneObject->placement[gMatrixBuffer & 1].m;
    // The emitter point lies one Z axis length behind the post's origin. The sparks start from it,
    // and so does the column of a post without a mount point.
    a->posts[i].emitter = {p.x - m[8], p.y - m[9], p.z - m[10]};
  }
  if (a->postCount > 0) c = {c.x / float(a->postCount), c.y / float(a->postCount), c.z / float(a->postCount)};
  gVoidArenaCentre = c;
  buildWalls(a);
  for (VOID_ARENA_GAS_CLOUD& g : gVoidArenaGasClouds) g = VOID_ARENA_GAS_CLOUD{};
  gVoidArenaGasGrenadesInFlight = 0;
  gVoidArenaGasAllowed = 0;
  gVoidArenaCloudPull = 0.01f / 5.0f;
  gVoidArenaFade = 0;
  // Per second, so a full fade takes about 1.33 seconds. Stage 3 turns the sign round to fade out.
  gVoidArenaFadeRate = 0.7518797f;
  a->stage = 1;
}

void stepFade() {
  gVoidArenaFade = std::clamp(gVoidArenaFade + gVoidArenaFadeRate * gFrameTime, 0.0f, 1.0f);
}

// ---- the gas clouds ----
int32_t liveClouds() {
  int32_t n = 0;
  for (const VOID_ARENA_GAS_CLOUD& c : gVoidArenaGasClouds)
    if (c.effect && particle_system_exists(c.effect)) ++n;
  return n;
}
void updateClouds() {
  const bool lastPhase = gBossPhase == gBossPhaseCount;
  // Grenades in the air and clouds on the ground share one allowance: with gBossPhase at 1 the sum
  // must be below 12 for another to be allowed. In the last phase gas is refused whatever the
  // count.
  gVoidArenaGasAllowed = lastPhase ? 0 : (gVoidArenaGasGrenadesInFlight + liveClouds()) < (gBossPhase + 1) * 6;
  LEVEL_OBJECT* hero = gPlayerLevelObject;
  bool inGas = false;
  for (VOID_ARENA_GAS_CLOUD& c : gVoidArenaGasClouds) {
    if (!c.effect || !particle_system_exists(c.effect)) continue;
    c.age += gFrameTime;
    if (c.age >= c.life) {
      // Clearing active first makes the kill happen once, although the aged cloud comes through
      // here each frame until its effect has ended.
      if (c.active) {
        c.active = 0;
        kill_particle_system(c.effect, 1);
      }
      continue;
    }
    // A cloud that is dying out neither follows nor harms anyone, even while its effect can still
    // be seen.
    if (!c.active) continue;
    if (placed(hero)) {
      const xmathVector h = pos(hero);
      const float dx = h.x - c.position.x, dz = h.z - c.position.z, d = std::sqrt(dx * dx + dz * dz);
      // Clouds within 5.0 drift towards the hero, faster the closer he is: at a distance of 3.0
      // with the pull at 0.002 the step is 2.0 * 0.002 = 0.004 a frame. The lower bound avoids
      // dividing by a distance near zero.
      if (d < 5.0f && d > 0.01f) {
        const float step = (5.0f - d) * gVoidArenaCloudPull;
        const xmathVector by{dx / d * step, 0, dz / d * step};
        c.position.x += by.x, c.position.z += by.z;
        move_particle_system(c.effect, &by);
      }
      // The height is set afresh from the age and the arena's centre, so it bobs between 0.35 and
      // 0.65 above the centre whatever height the cloud was made at.
      c.position.y = std::sin(c.age / 3.0f) * 0.15f + 0.5f + gVoidArenaCentre.y;
      // The hero 0.5 wide and 1.5 high against the cloud 1.0 wide and 0.5 high.
      const float r = 0.5f + 1.0f, dd = std::sqrt((h.x - c.position.x) * (h.x - c.position.x) +
                                                  (h.z - c.position.z) * (h.z - c.position.z));
      if (dd < r && c.position.y + 0.25f > h.y && c.position.y - 0.25f < h.y + 1.5f) {
        inGas = true;
        if (hero->stateFlags & (1u << 26)) c.active = 0, kill_particle_system(c.effect, 1);
      }
    }
    // The boss breaks up clouds he touches while this state flag is set. Testing active again
    // matters, because the hero's contact just above may have ended the same cloud already.
    if (LEVEL_OBJECT* b = gVoidArenaBoss; c.active && placed(b) && (b->stateFlags & (1u << 9))) {
      const xmathVector p = pos(b);
      const float dd = std::hypot(p.x - c.position.x, p.z - c.position.z);
      if (dd < 0.75f + 1.0f && c.position.y + 0.25f > p.y && c.position.y - 0.25f < p.y + 2.0f)
        c.active = 0, kill_particle_system(c.effect, 1);
    }
  }
  if (!placed(hero) || !hero->ai) return;
  float& t = hero->ai->gasTimer;
  // Overlapping clouds do not add up, since inGas is a single yes or no. At 1.5 a second the hero
  // staggers after 2 seconds in gas and the count starts again from zero; out of gas it falls by
  // 0.05 a second, so a nearly full count needs about a minute to drain. While he has a grab
  // partner it drains even in gas.
  if (inGas && !hero->ai->grabPartner) {
    t += 1.5f * gFrameTime;
    if (t >= 3.0f) {
      t = 0;
      gHudFlags |= 1u << 6;
      heroStagger(1.5f, 1.5f, 1, 1);
    }
  } else {
    t = std::fmax(0.0f, t - 0.05f * gFrameTime);
  }
}

// ---- the run ----
void run(VOID_ARENA* a) {
  if (gBrontavexBattleOver) return;
  LEVEL_OBJECT* boss = gVoidArenaBoss;
  // 1. The charge check: the point 6.0 ahead of the boss outside any wall.
  gBrontavexChargeBlocked = 0;
  // The wall test uses the boss's Z axis as his forward direction. With a wall at d = 10 and the
  // boss at x = 5 facing it, the point lies at 11 and the charge is blocked; from x = 3 it lies at
  // 9 and is not.
  if (placed(boss)) {
    const float* m = boss->sceneObject->placement[gMatrixBuffer & 1].m;
    const xmathVector ahead{m[12] + m[8] * 6.0f, m[13] + m[9] * 6.0f, m[14] + m[10] * 6.0f};
    for (int32_t i = 0; i < a->wallCount; ++i)
      if (dot(a->walls[i].normal, ahead) - a->walls[i].d > 0) gBrontavexChargeBlocked = 1;
  }
  // 2. The clouds.
  updateClouds();
  // 3. The sparks, on the posts there are.
  for (int32_t i = 0; i < a->postCount; ++i) {
    if (ranrot_int(0, 100) >= 2) continue;
    LEVEL_OBJECT* post = a->posts[i].object;
    MODEL_MOUNT emit;
    // The posts are all made from one model, so if this one has no mount point the others have
    // none either and the loop can end.
    if (!emitMount(post, &emit)) break;
    xmathVector at = a->posts[i].emitter;
    // Lowers the spark by a random 0.3 to 2.7 from the emitter point, so the sparks are spread
    // down the column.
    at.y -= float(ranrot_float(0.3f, 2.7f));
    const uint32_t h = gBossServices.effect("m4columnspark", nullptr, &at);
    if (h) set_particle_system_scale(h, float(ranrot_float(1.0f, 3.0f)));
  }
  // 4. The boss and the hero against the columns and the walls.
  LEVEL_OBJECT* hero = gPlayerLevelObject;
  for (LEVEL_OBJECT* o : {boss, hero}) {
    // Anyone with this flag is left out, the same flag that isSoldier and liveHero reject.
    if (!placed(o) || (o->flags & (1u << 24))) continue;
    const bool isBoss = o == boss;
    const float radius = isBoss ? 0.75f : 0.5f;
    bool touchedColumn = false;
    for (int32_t i = 0; i < a->postCount; ++i) {
      LEVEL_OBJECT* post = a->posts[i].object;
      if (!placed(post)) continue;
      const xmathVector p = pos(o), q = pos(post);
      // Measured in plan only, so height does not matter: the boss touches a column within 1.25 of
      // its axis and the hero within 1.0.
      if (std::hypot(p.x - q.x, p.z - q.z) > radius + 0.5f) continue;
      if (isBoss) {
        // The boss reacts to one column a frame at most, and to none while he is shocked. In the
        // last phase the branch below sets bossShocked itself, which keeps the shock from starting
        // again on the next frame of the same contact.
        if (touchedColumn || !o->ai || o->ai->bossShocked) continue;
        touchedColumn = true;
        o->stateFlags |= 1u << 31;
        const xmathVector at{q.x, q.y + 1.5f, q.z};
        gBossServices.effect("m4columnimpact", nullptr, &at);
        if (gBossPhase == gBossPhaseCount) {
          o->ai->bossShocked = 1;
          if (gCurrentCamera) cameraSetLoopingShake(gCurrentCamera, 2.0f, 2);
          gBossServices.shake(nullptr, 2.0f, 2);
          lightningElectrocute(o, 3.0f / stateSpeed(o));
          gBossServices.effect("m4brontthrow", nullptr, &at);
        }
      } else {
        // Nothing pushes the hero off a column, so the shock and the damage repeat for each frame
        // and each column he stays in reach of.
        lightningElectrocute(o, 1.0f / stateSpeed(o));
        const float damage = o->ai && (o->ai->heroFlags & (1u << 8)) ? 5.0f : 2.5f;
        pickupApplyDamage(o, nullptr, damage, 0.0f);
      }
    }
    for (int32_t i = 0; i < a->wallCount; ++i) {
      VOID_ARENA_WALL& w = a->walls[i];
      // A hero who is airborne or blown up is stopped 0.5 earlier, at 1.0 from the wall, and takes
      // no damage. The touch is still recorded, so the wall lights up for him too.
      const bool spared = !isBoss && heroAirborneOrBlownUp(o);
      const float r = spared ? radius + 0.5f : radius;
      // The position is read again for each wall because the push from the one before may have
      // moved him; in a corner the corrections build on each other.
      const float dist = dot(w.normal, pos(o)) - w.d;
      if (dist <= -r) continue;
      w.lastTouch = gWorldTime;
      if (!isBoss) {
        if (!spared) {
          taskCharacterAttacked(o, nullptr);
          pickupApplyDamage(o, nullptr, 50.0f, 1.0f);
        }
      } else {
        // A column hit in the same frame takes precedence: the wall flag is set only when no
        // column was counted for the boss.
        if (!touchedColumn) o->worldFlags |= 1u << 20;
        if (gBossPhase == gBossPhaseCount) o->behaviourFlags |= 1u << 18;
      }
      // Back inside by the radius plus how far past the wall he is: one who crossed the wall in
      // one frame comes back in like one who only touched it.
      const float by = r + dist;
      // The push always ends at the contact radius. With r = 0.5, a dist of -0.2 gives a push of
      // 0.3 and a dist of 2.0 a push of 2.5; both finish at -0.5.
      shift(o, {-w.normal.x * by, -w.normal.y * by, -w.normal.z * by});
    }
  }
}
}  // namespace

// The first valid post also creates the arena record and its general object, and later posts join
// that record until its first update. A matrix with any non-finite value is refused before
// anything is made, since one bad position would spoil the centre and the walls.
void voidArenaAddPost(const void* item, const xmathMatrix* matrix, int32_t room) {
  if (!matrix) return;
  for (float v : matrix->m)
    if (!std::isfinite(v)) return;
  if (!arena()) {
    gobj* g = gobjAlloc();
    if (!g) return;
    VOID_ARENA* a = static_cast<VOID_ARENA*>(std::calloc(1, sizeof(VOID_ARENA)));
    if (!a) {
      gobjKill(g);
      return;
    }
    *a = VOID_ARENA{};
    g->buffer = a;
    g->update = voidArenaUpdate;
    g->render = voidArenaDraw;
    // Compares before clearing, so the end of an older object cannot take away a newer arena.
    g->kill = [](gobj* o) {
      if (o->buffer == gVoidArena) gVoidArena = nullptr;
    };
    // The first post's room becomes the arena's room, and the column effects are created in it.
    a->room = room;
    gVoidArena = a;
    sArenaObject = g;
  }
  VOID_ARENA* a = gVoidArena;
  if (a->postCount >= VOID_ARENA_POSTS) {
    stateAiRefuse(__FILE__, __LINE__, "Too many arena posts");
    return;
  }
  MODEL* model = Mission_GetModel("arenapost", 2, 1);
  if (!model) return;
  LEVEL_OBJECT* post = levelObjectCreate(gMissionScene, model, matrix, 0, room, 88);
  if (!post) return;
  post->flags &= ~(1u << 22);
  post->typeFlags |= 0x20000u;
  post->sceneObject->flags |= 0x200000u;
  VOID_ARENA_POST& p = a->posts[a->postCount++];
  p.object = post;
  p.key = 0;
  if (item && gMissionRoot) {
    const int64_t at = missionOffsetOf(gMissionRoot, item);
    // The key decides the post's place in the ring. It is read as a float and cut to a whole
    // number, so keys that differ only after the point count as equal. A post whose item is not in
    // the mission data keeps key 0.
    if (at >= 0) p.key = int32_t(missionF32(gMissionRoot, uint32_t(at) + 76));
  }
}

void voidArenaPostCreate(ROOM* room, const void* item) {
  const int64_t at = gMissionRoot && item ? missionOffsetOf(gMissionRoot, item) : -1;
  // The length check covers both the 64 bytes of matrix read here and the key at offset 76 that
  // voidArenaAddPost reads from the same record.
  if (!room || at < 0 || !missionFits(gMissionRoot, uint64_t(at), 108)) return;
  xmathMatrix m;
  for (uint32_t k = 0; k < 16; ++k) m.m[k] = missionF32(gMissionRoot, uint32_t(at) + 4 * k);
  voidArenaAddPost(item, &m, room->id);
}

// Stages go one step per update at most: 0 builds the ring, 1 starts the columns, 2 fights, 3
// turns the fade round, 4 fades out and 5 is the end, where nothing more is done or drawn.
void voidArenaUpdate(gobj* g) {
  VOID_ARENA* a = static_cast<VOID_ARENA*>(g->buffer);
  if (!a) return;
  switch (a->stage) {
    case 0: setUp(a); break;
    case 1:
      for (int32_t i = 0; i < a->postCount; ++i) {
        LEVEL_OBJECT* post = a->posts[i].object;
        if (!placed(post)) continue;
        objectStartAnimation(post->sceneObject, 0, 0x21);
        // The column rides the post's emitter bone; a post without the mount point stands at
        // its emitter point.
        MODEL_MOUNT emit;
        // The bone index is narrowed to a signed byte, so values outside 0 to 127 are passed as
        // -1; 200 would otherwise turn into -56.
        if (emitMount(post, &emit))
          create_particle_system("m4column", &emit.offset, nullptr, post->sceneObject,
                                 int8_t(emit.bone < 0 || emit.bone > 127 ? -1 : emit.bone), 1.0f, gMissionScene,
                                 a->room, 0);
        else
          gBossServices.effect("m4column", nullptr, &a->posts[i].emitter);
      }
      a->stage = 2;
      break;
    case 2:
      // Until a boss is set the fade stays where it is and no touch is tested, so the walls do not
      // act on the hero yet.
      if (!gVoidArenaBoss) break;
      stepFade();
      run(a);
      break;
    case 3:
      // Must run exactly once per battle, which is why it has a stage to itself: a second change
      // of sign would raise the walls again.
      gVoidArenaFadeRate = -gVoidArenaFadeRate;
      for (int32_t i = 0; i < a->postCount; ++i)
        if (placed(a->posts[i].object)) objectStartAnimation(a->posts[i].object->sceneObject, 1, 0x21);
      a->stage = 4;
      break;
    case 4:
      stepFade();
      if (gVoidArenaFade <= 0) a->stage = 5;
      break;
    default: break;
  }
}

void voidArenaDraw(gobj* g) {
  VOID_ARENA* a = static_cast<VOID_ARENA*>(g->buffer);
  if (!a || a->stage == 5) return;
  for (int32_t i = 0; i < a->wallCount; ++i) {
    VOID_ARENA_WALL& w = a->walls[i];
    // The walls grow out of the ground with the fade: at 0.5 the top stands at 1.75 while the
    // lower edge stays at -2.0.
    w.boxMax.y = gVoidArenaFade * 3.5f;
    buildQuad(w, w.boxMax.y);
    const bool hot = gWorldTime - w.lastTouch < kTouchWindow;
    const float f = gVoidArenaFade;
    const uint32_t inner = hot ? rgb(32, 96, 96, f) : rgb(8, 36, 36, f);
    const uint32_t outer = hot ? rgb(255, 32, 32, f) : rgb(102, 8, 8, f);
    electricWallDrawQuad(w.quad, inner, outer, gCurrentCamera);
  }
}

void voidArenaRaiseStage() {
  // A stage of 3 or more is left alone, so repeated calls cannot restart the fade-out.
  if (arena() && gVoidArena->stage < 3) gVoidArena->stage = 3;
}

uint32_t voidArenaIsHeroOnGun() {
  // The mode is a four-bit field in bits 16 to 19, so it must be compared as a number and not bit
  // by bit: flags of 0x20000 give mode 2 and true, 0x10000 gives mode 1 and false.
  const uint32_t mode = (gWorldFlags >> 16) & 0xF;
  return mode == 2 || mode == 3;
}

// Answers for the first wall whose plane is nearer than the radius, or already behind the point:
// with radius 0.5 a distance of -0.4 hits and -0.6 does not. The normal points out of the arena
// and is left untouched when nothing is hit. Without world flag bit 11 the walls count as absent.
int32_t voidArenaWallHit(const xmathVector* point, float radius, xmathVector* outNormal) {
  if (!point || !arena() || !(gWorldFlags & (1u << 11))) return 0;
  for (int32_t i = 0; i < gVoidArena->wallCount; ++i) {
    const VOID_ARENA_WALL& w = gVoidArena->walls[i];
    if (dot(w.normal, *point) - w.d > -radius) {
      if (outNormal) *outNormal = w.normal;
      return 1;
    }
  }
  return 0;
}
int32_t voidArenaTestWalls(const xmathVector* point, float radius, xmathVector* normal) {
  return voidArenaWallHit(point, radius, normal);
}

void voidArenaSpawnGasCloud(const xmathVector* point) {
  if (!point) return;
  for (VOID_ARENA_GAS_CLOUD& c : gVoidArenaGasClouds) {
    // A slot is free only when its particle system has ended, so a cloud still dying out is not
    // overwritten and its effect keeps its owner.
    if (c.effect && particle_system_exists(c.effect)) continue;
    c = VOID_ARENA_GAS_CLOUD{};
    c.position = *point;
    c.life = 10.0f;
    c.active = 1;
    c.effect = gMissionScene ? create_particle_system("mutanthuntergascloud", point, nullptr, nullptr, -1, 1.0f,
                                                      gMissionScene, gPlayerRoom, 0x100)
                             : 0;
    xmathMatrix m;
    xmathIdentityMatrix(&m);
    m.m[12] = point->x, m.m[13] = point->y, m.m[14] = point->z;
    shockwaveCreate(&m, 0.3f, 0.2f, 3, 1.0f, nullptr, nullptr);
    // A gas grenade no gunner counted takes none.
    if (gVoidArenaGasGrenadesInFlight > 0) --gVoidArenaGasGrenadesInFlight;
    return;
  }
}

float voidArenaHeroGas() { return gPlayerLevelObject && gPlayerLevelObject->ai ? gPlayerLevelObject->ai->gasTimer : 0; }

// ---- the spawner ----
namespace {
// One wave's settings and progress, held in the buffer of its own general object. The times are in
// seconds. The countdown starts at zero, so the first soldier is tried on the first update.
struct VOID_SPAWNER {
  const void* group = nullptr;  // the character group
  int32_t maxAlive = 0;
  float interval = 0, countdown = 0, firingTime = 0;
  int32_t left = 0;
};
LEVEL_OBJECT* memberObject(const void* group, int32_t i) { return Mission_CharacterObject(Mission_GroupMember(group, i, nullptr)); }
bool isSoldier(const LEVEL_OBJECT* o) {
  return o && o->ai && !(o->flags & (1u << 24)) && miscbossTypeOf(o) == VOID_ARENA_SOLDIER_TYPE;
}
int32_t countAlive(const VOID_SPAWNER* s) {
  int32_t n = 0;
  const int32_t count = Mission_GroupMemberCount(s->group);
  for (int32_t i = 0; i < count; ++i)
    if (LEVEL_OBJECT* o = memberObject(s->group, i); isSoldier(o) && o->health > 0) ++n;
  return n;
}
extern const CONTROL_STATE sSoldierLeave;
// Sends the soldiers still alive away, passing over those already leaving so that their state does
// not start again, then kills the spawner's own object. Callers must return at once and not touch
// the spawner afterwards.
void endSpawner(gobj* g) {
  VOID_SPAWNER* s = static_cast<VOID_SPAWNER*>(g->buffer);
  const int32_t count = s ? Mission_GroupMemberCount(s->group) : 0;
  for (int32_t i = 0; i < count; ++i) {
    LEVEL_OBJECT* o = memberObject(s->group, i);
    if (isSoldier(o) && o->health > 0 && o->ai->currentState != &sSoldierLeave) controlStateSet(o, &sSoldierLeave, CST_BLEND_01);
  }
  gobjKill(g);
}
void spawnerUpdate(gobj* g) {
  VOID_SPAWNER* s = static_cast<VOID_SPAWNER*>(g->buffer);
  if (!s) return;
  // Once the hero is off the gun the wave ends early, and the trigger below is not sent.
  if (!voidArenaIsHeroOnGun()) {
    endSpawner(g);
    return;
  }
  if (s->countdown > 0) {
    s->countdown -= gFrameTime;
    return;
  }
  // Reloaded before the checks, so an attempt that finds too many alive or no free entry waits a
  // full interval before the next one and does not use up the count.
  s->countdown = s->interval;
  // The wave closes one interval after the last soldier was made, whether or not he still lives.
  // With a count of 2 and an interval of 5 the tries come at about 0 and 5 seconds, and the
  // trigger at about 10.
  if (s->left <= 0) {
    if (LEVEL_OBJECT* first = memberObject(s->group, 0)) gBossServices.trigger(first, 32);
    else gBossServices.trigger(gPlayerLevelObject, 32);
    endSpawner(g);
    return;
  }
  // The entries neither taken nor made yet.
  const int32_t count = Mission_GroupMemberCount(s->group);
  int32_t free[64], n = 0;
  for (int32_t i = 0; i < count && n < 64; ++i) {
    uint32_t* taken = nullptr;
    void* mc = Mission_GroupMember(s->group, i, &taken);
    if (mc && !(taken && *taken) && !Mission_CharacterObject(mc)) free[n++] = i;
  }
  if (countAlive(s) >= s->maxAlive || n == 0) return;
  // Picks at random among the free entries, of which at most 64 are collected; n is known to be
  // above zero here, so the remainder is defined.
  void* mc = Mission_GroupMember(s->group, free[effectsRandom() % uint32_t(n)], nullptr);
  LEVEL_OBJECT* o = aiCreateCharacter(mc, VOID_ARENA_SOLDIER_TYPE, nullptr, nullptr);
  if (o && o->ai) o->ai->gasTimer = s->firingTime;  // the soldier's firing time
  --s->left;
}
}  // namespace

void voidArenaStartSpawner(int32_t group, int32_t maxAlive, int32_t interval, int32_t firingTime, int32_t count) {
  if (!gMissionRoot) return;
  const int64_t at = missionRecord(gMissionRoot, MT_CHARGROUP, group);
  if (at < 0) {
    stateAiRefuse(__FILE__, __LINE__, "No group for the arena spawner");
    return;
  }
  gobj* g = gobjAlloc();
  if (!g) return;
  VOID_SPAWNER* s = static_cast<VOID_SPAWNER*>(std::calloc(1, sizeof(VOID_SPAWNER)));
  if (!s) {
    gobjKill(g);
    return;
  }
  *s = VOID_SPAWNER{};
  s->group = missionAddress(gMissionRoot, at);
  s->maxAlive = maxAlive;
  s->interval = float(interval);
  s->firingTime = float(firingTime);
  s->left = count;
  g->buffer = s;
  g->update = spawnerUpdate;
}

// ---- the arena soldier (type 12) ----
namespace {
constexpr uint32_t kB = CST_BLEND_01;
constexpr uint32_t cbw(uint16_t i, bool negate = false) { return csCond(CSCOND_CALLBACK, i, negate); }
constexpr uint32_t kReady = csCond(CSCOND_TIME_IN_STATE_ABOVE, 512);
constexpr uint32_t kLooped = csCond(CSCOND_BACKGROUND_ANIM_LOOPED);
constexpr uint32_t kEnded = csCond(CSCOND_BACKGROUND_ANIM_ENDED);
extern const CONTROL_STATE sSoldierRunIn, sSoldierStanceA, sSoldierStanceB, sSoldierFire1, sSoldierRocket,
    sSoldierFire2, sSoldierGasAim, sSoldierGasFire, sSoldierFire3, sSoldierGone;
// At the route's end the soldiers of odd ordinal take the second stance, so a wave stands mixed.
const CONTROL_TRANSITION tRunIn[] = {
    {&sSoldierStanceB, CS_TARGET_STATE, 0, kB, {csCond(CSCOND_UPDATE_RESULT, 0, true), cbw(C_stateAiOddOrdinal)}, {}},
    {&sSoldierStanceA, CS_TARGET_STATE, 0, kB, {csCond(CSCOND_UPDATE_RESULT, 0, true)}, {}}};
// Ready: a gun and gas to spare give the second fire (the one that may throw gas), a gun alone the
// first (the one that may fire a rocket), no gun the third.
const CONTROL_TRANSITION tStance[] = {
    {&sSoldierFire2, CS_TARGET_STATE, 0, kB, {kReady, cbw(C_stateAiIsMelee, true), cbw(C_voidArenaSoldierMayGas)}, {}},
    {&sSoldierFire1, CS_TARGET_STATE, 0, kB, {kReady, cbw(C_stateAiIsMelee, true)}, {}},
    {&sSoldierFire3, CS_TARGET_STATE, 0, kB, {kReady}, {}}};
const CONTROL_TRANSITION tFire1[] = {{&sSoldierLeave, CS_TARGET_STATE, 0, kB, {cbw(C_voidArenaSoldierFired)}, {}},
                                     {&sSoldierRocket, CS_TARGET_STATE, 0, kB, {kLooped, csCond(CSCOND_RANDOM, 512)}, {}}};
// The rocket leads back to the first fire, so it can be fired again while firing time is left. The
// gas shot further down leads to leaving instead, so through these tables a soldier throws one
// grenade at most.
const CONTROL_TRANSITION tRocket[] = {{&sSoldierFire1, CS_TARGET_STATE, 0, kB, {kEnded}, {}}};
const CONTROL_TRANSITION tFire2[] = {{&sSoldierLeave, CS_TARGET_STATE, 0, kB, {cbw(C_voidArenaSoldierFired)}, {}},
                                     {&sSoldierGasAim, CS_TARGET_STATE, 0, kB, {kLooped, csCond(CSCOND_RANDOM, 512)}, {}}};
const CONTROL_TRANSITION tGasAim[] = {{&sSoldierGasFire, CS_TARGET_STATE, 0, kB, {kEnded}, {}}};
const CONTROL_TRANSITION tToLeave[] = {{&sSoldierLeave, CS_TARGET_STATE, 0, kB, {kEnded}, {}}};
const CONTROL_TRANSITION tFire3[] = {{&sSoldierLeave, CS_TARGET_STATE, 0, kB, {cbw(C_voidArenaSoldierFired)}, {}}};
const CONTROL_TRANSITION tLeave[] = {{&sSoldierGone, CS_TARGET_STATE, 0, kB, {csCond(CSCOND_UPDATE_RESULT, 0, true)}, {}}};
// The body stays in its last state, which loops on itself.
const CONTROL_TRANSITION tGone[] = {{&sSoldierGone, CS_TARGET_STATE, 0, 0, {kLooped}, {}}};
const CONTROL_STATE sSoldierRunIn = {"arenaSoldierRunIn", 10131, 0, 1, 1, tRunIn, 2, C_stateAiGoToActionPoint, C_stateAiFollowPath, 0, nullptr, 0};
const CONTROL_STATE sSoldierStanceA = {"arenaSoldierStanceA", 10155, 0, 1, 1, tStance, 3, 0, 0, 0, nullptr, 0};
const CONTROL_STATE sSoldierStanceB = {"arenaSoldierStanceB", 10156, 0, 1, 1, tStance, 3, 0, 0, 0, nullptr, 0};
const CONTROL_STATE sSoldierFire1 = {"arenaSoldierFire1", 10241, 0, 1, 1, tFire1, 2, 0, C_voidArenaSoldierFire, 0, nullptr, 0};
const CONTROL_STATE sSoldierRocket = {"arenaSoldierRocket", 10243, 0, 1, 1, tRocket, 1, C_bossFireAtHero, 0, 0, nullptr, 0};
const CONTROL_STATE sSoldierFire2 = {"arenaSoldierFire2", 10241, 0, 1, 1, tFire2, 2, 0, C_voidArenaSoldierFire, 0, nullptr, 0};
const CONTROL_STATE sSoldierGasAim = {"arenaSoldierGasAim", 10280, 0, 1, 1, tGasAim, 1, C_brontavexGunnerAimEnter, 0, 0, nullptr, 0};
const CONTROL_STATE sSoldierGasFire = {"arenaSoldierGasFire", 10280, 0, 1, 1, tToLeave, 1, C_voidArenaSoldierGasShot, 0, 0, nullptr, 0};
const CONTROL_STATE sSoldierFire3 = {"arenaSoldierFire3", 10142, 0, 1, 1, tFire3, 1, C_voidArenaSoldierLookAtHero, C_voidArenaSoldierFire, 0, nullptr, 0};
const CONTROL_STATE sSoldierLeave = {"arenaSoldierLeave", 10131, 0, 1, 1, tLeave, 1, 0, 0, 0, nullptr, 0};
const CONTROL_STATE sSoldierGone = {"arenaSoldierGone", 0, 0, 1, 1, tGone, 1, C_voidArenaSoldierGone, 0, 0, nullptr, 0};

LEVEL_OBJECT* liveHero() {
  LEVEL_OBJECT* h = gPlayerLevelObject;
  return h && h->sceneObject && !(h->flags & (1u << 24)) ? h : nullptr;
}
}  // namespace
const CONTROL_STATE& voidArenaSoldierLeaveState() { return sSoldierLeave; }
// A soldier in all but its own states: the soldiers' init, hit reaction and strike offer, and its
// own death.
const CONTROL_STATE_DEF gVoidArenaSoldierDef = [] {
  CONTROL_STATE_DEF d{"arenasoldier", &sSoldierRunIn, 1.0f, 0, ~uint64_t(0), C_stateAiSoldierInit, 0, 0, 0,
                      nullptr, nullptr, nullptr};
  d.death = C_voidArenaSoldierDeath;
  d.hitReaction = C_soldierFightHitReactionState;
  d.override = C_soldierFightFindStrikeTargets;
  d.heroQuery = C_harekMultiFinisherQuery;
  return d;
}();

// Each frame of a fire: a shot at the hero whenever the gun's rate of fire lets one go, which costs
// him a tenth of the gun's damage; the firing time (kept in the soldier's gas word) runs down.
int32_t voidArenaSoldierFire(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  if (!c->ai) return 1;
  c->stateFlags |= 1u << 20;
  LEVEL_OBJECT* h = liveHero();
  const uint8_t* gun = Weapon_GetCharacterGun(c);
  if (h && gun && placed(c)) {
    const WEAPON_RECORD_VIEW r = Weapon_ReadRecord(gun);
    // The chance is taken per frame: a rate of 6 gives 0.1, about six shots a second at 60 frames
    // a second. The damage is applied here directly, and only when the shot was really let go.
    if (ranrot_float(0.0f, 1.0f) < r.rateOfFire / 60.0f && Weapon_SoldierShoot(c, 1, 1, 0, 0, h))
      pickupApplyDamage(h, c, r.damage * 0.1f, 0.0f);
  }
  // Runs down even when there is no hero or gun, so a soldier who cannot shoot still leaves in
  // time.
  c->ai->gasTimer -= gFrameTime;
  // The result plays no part in leaving a fire state; those tables test voidArenaSoldierFired
  // instead.
  return 1;
}
int32_t voidArenaSoldierFired(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return !c->ai || c->ai->gasTimer <= 0; }
int32_t voidArenaSoldierMayGas(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return gVoidArenaGasAllowed ? 1 : 0; }
int32_t voidArenaSoldierLookAtHero(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  if (LEVEL_OBJECT* h = liveHero()) headLookSetTargetObject(c, h, 1, -1.0f, 1);
  return 1;
}
// The gas shot: the gunners' grenade at the arena's centre, always counted as gas in flight (the
// gunners count only those of their mission flag).
int32_t voidArenaSoldierGasShot(LEVEL_OBJECT* c, const CONTROL_STATE* s) {
  if (!placed(c)) return 1;
  brontavexGunnerFireEnter(c, s);
  // Adds only the grenades the gunners' code leaves out, so each is counted once.
  // voidArenaSpawnGasCloud takes one off again when the cloud appears.
  if (!(Mission_ObjectFlags(c) & (1u << 21))) ++gVoidArenaGasGrenadesInFlight;
  return 1;
}
int32_t voidArenaSoldierGone(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  aiSetCharacterDead(c);
  c->worldFlags |= 1u << 14;
  if (c->ai) c->ai->bodyTimer = 0.5f;
  return 1;
}
void voidArenaSoldierDeath(LEVEL_OBJECT* c, LEVEL_OBJECT*) {
  // A state with flag bit 0 is not interrupted, so a further death call does not start the death
  // again from the beginning.
  if (!c || !c->ai || (c->ai->currentState && (c->ai->currentState->stateFlags & 1u))) return;
  headLookRelease(c);
  // Zero health also takes the soldier out of the spawner's count of the living, which makes room
  // for the next one.
  c->health = 0;
  controlStateSet(c, &uniDeath, 0);
  c->worldFlags |= 1u << 14;
  c->ai->bodyTimer = 0.5f;
}

// The arena soldier's rocket: a missile from the gun's muzzle along the soldier's yaw, pitched at the
// hero; exact while the hero mans a gun or the soldier sees him, else off by up to 6 degrees.
int32_t bossFireAtHero(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  if (!placed(c) || !c->ai) return 1;
  LEVEL_OBJECT* h = liveHero();
  xmathVector from = pos(c), direction{0, 0, 1};
  from.y += 1.2f;
  // The point 1.2 above the feet is only the fallback; with a weapon carried, the aim call is
  // handed the start point to fill in.
  if (c->ai->carriedWeapon) Weapon_GetAim(c, &from, &direction, 1, 0);
  float pitch = 0;
  if (h) {
    xmathVector to = pos(h);
    to.y += 1.0f;
    const xmathVector d = sub(to, from);
    // The angle up from level, in radians: a target 3 higher and 3 away in plan gives 0.785.
    // Without a hero the pitch stays 0 and the missile flies level along the soldier's heading.
    pitch = std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z));
    const bool exact = voidArenaIsHeroOnGun() || (c->worldFlags & WF_HERO_IN_SIGHT);
    const float aim = exact ? 0.0f : 6.0f;
    // The error goes into the pitch alone, at most about 0.105 radians either way; the yaw is
    // always the soldier's own heading.
    if (aim > 0) pitch += float(ranrot_float(-aim, aim)) * 0.0174532925f;
  }
  WepTypes_FireHeliMissile(&from, levelObjectRoom(c), pitch, c->ai->heading, c, h, 0);
  return 1;
}

// ---- the camera drones ----
#include "ai/AIMOVE.h"
#include "collision/room.h"
#include "core/useful.h"
#include "core/platform/vyx/plat.h"
namespace {
constexpr float kDroneTwoPi = 6.28318530717959f;
// Counted in frames, not seconds: 4 seconds at 60 frames a second.
constexpr int32_t kDroneSilentFrames = 240;
xmathVector dronePathPoint(const VOID_CAMERA* c, int32_t index) {
  xmathVector p{0, 0, 0};
  if (c->path) aiRoutePoint(c->path, index, &p);
  return p;
}
xmathVector dronePosition(const LEVEL_OBJECT* o) {
  const float* m = o->sceneObject->placement[gMatrixBuffer & 1].m;
  return {m[12], m[13], m[14]};
}
// Gives a zero vector for a length near zero, so a drone already on its target gets no direction
// instead of a division by zero.
xmathVector droneUnit(const xmathVector& v) {
  const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return l > 1e-6f ? xmathVector{v.x / l, v.y / l, v.z / l} : xmathVector{0, 0, 0};
}
float droneDot(const xmathVector& a, const xmathVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The direction is fixed here for the whole leg, and droneMove follows it without aiming again. A
// leg steeper than about 44 degrees (a Y part above 0.7) counts as vertical, which stops the count
// towards a pause and changes how the view is turned.
void droneSetTarget(VOID_CAMERA* c, const xmathVector& from, int32_t index) {
  const xmathVector p = dronePathPoint(c, index);
  c->target = {p.x, p.y + c->heightOffset, p.z};
  c->direction = droneUnit({c->target.x - from.x, c->target.y - from.y, c->target.z - from.z});
  c->vertical = std::fabs(c->direction.y) > 0.7f ? 1 : 0;
}
void dronePause(VOID_CAMERA* c) {
  // Adds a full turn in the direction the sweep was heading, so a target of 0.5 becomes about
  // 6.78. The drone holds its place until droneSweep has finished that turn and calls droneResume.
  c->sweepTarget += c->sweepTarget < 0 ? -kDroneTwoPi : kDroneTwoPi;
  c->pointsLeft = c->pauseInterval;
  c->mode = VOID_CAMERA_PAUSING;
  c->slowing = 0;
}
void droneNextPoint(VOID_CAMERA* c, const xmathVector& from) {
  const int32_t n = c->pointCount;
  if (n <= 0) return;
  // On an open path the ends turn the drone round and are not counted towards a pause.
  const bool atEnd = (c->index == 0 && c->direction1 < 0) || (c->index == n - 1 && c->direction1 > 0);
  if (!c->looping && atEnd) {
    c->mode = VOID_CAMERA_TURNING_BACK;
  } else if (c->pauseInterval > 0 && !c->vertical) {
    // On a looping level path with an interval of 3, the first pause comes at the third arrival.
    // The resume comes through here too and counts one, so the next pause follows two arrivals
    // later.
    if (--c->pointsLeft <= 0) {
      dronePause(c);
      return;
    }
  }
  // Past either end a looping path wraps and an open one reverses. With 3 points, going forward
  // from index 2 gives 3, which becomes index 1 with the direction at -1. A path of one point
  // stays at index 0.
  c->index += c->direction1;
  if (c->index < 0) {
    if (c->looping) c->index = n - 1;
    else c->direction1 = -c->direction1, c->index = n > 1 ? 1 : 0;
  } else if (c->index >= n) {
    if (c->looping) c->index = 0;
    else c->direction1 = -c->direction1, c->index = n - 2 < 0 ? 0 : n - 2;
  }
  droneSetTarget(c, from, c->index);
}
void droneResume(VOID_CAMERA* c, const xmathVector& from) {
  // Takes off the full turn added by the pause, so the angles do not grow with each one; 6.78
  // comes back to about 0.5.
  wrap_angle_2pi(&c->sweep);
  wrap_angle_2pi(&c->sweepTarget);
  droneNextPoint(c, from);
  c->mode = VOID_CAMERA_MOVING;
}
// The sight test every 0.2 to 0.25 s; after a detection the drone is silent for 240 frames.
void droneSight(VOID_CAMERA* c, LEVEL_OBJECT* o) {
  c->sightTimer -= gFrameTime;
  if (c->sightTimer > 0) return;
  LEVEL_OBJECT* h = gPlayerLevelObject;
  // During the silent time the test is skipped but the timer is still set again. The view used is
  // the one droneSweep built in the previous update, because the sight test runs before the drone
  // moves.
  if (int32_t(gFrameCount) - c->lastSeenFrame > kDroneSilentFrames && h && h->sceneObject) {
    GUN_MUZZLE sight;
    sight.matrix = c->view;
    sight.viewWidth = 0.08f, sight.viewHeight = 1.0f, sight.viewLength = c->range;
    if (voidArenaCanSeeTarget(o, h, levelObjectRoom(h), &sight)) {
      Mission_SetAlarmLevel(h, 3, nullptr, -1);
      c->lastSeenFrame = int32_t(gFrameCount);
    }
  }
  // The random part spreads the tests of several drones over different frames.
  c->sightTimer = 0.2f + float(effectsRandom() % 1000) * 0.00005f;
}
void droneMove(VOID_CAMERA* c, LEVEL_OBJECT* o) {
  const xmathVector at = dronePosition(o);
  const xmathVector to{c->target.x - at.x, c->target.y - at.y, c->target.z - at.z};
  c->distance = std::sqrt(droneDot(to, to));
  const float step = xmathMoveTowards(&c->speed, c->distance, c->maxSpeed, c->acceleration, gFrameTime, nullptr);
  const xmathVector now{at.x + c->direction.x * step, at.y + c->direction.y * step, at.z + c->direction.z * step};
  for (xmathMatrix& m : o->sceneObject->placement) m.m[12] = now.x, m.m[13] = now.y, m.m[14] = now.z;
  const xmathVector left{c->target.x - now.x, c->target.y - now.y, c->target.z - now.z};
  const bool end = !c->looping && (c->index == 0 || c->index == c->pointCount - 1);
  // Points along the way count as reached from 1.0 off, so the drone passes them without braking
  // fully, while the ends of an open path need 0.1.
  const float arrival = end ? 0.1f : 1.0f;
  // A target behind the direction of travel has been overshot and also counts as reached; without
  // this a long step could carry the drone past it for good. The next direction is taken from the
  // moved position.
  if (droneDot(left, c->direction) < 0 || std::sqrt(droneDot(left, left)) < arrival) droneNextPoint(c, now);
}
float droneWrapPi(float a) {
  a = std::fmod(a, kDroneTwoPi);
  if (a > 3.14159265f) a -= kDroneTwoPi;
  if (a < -3.14159265f) a += kDroneTwoPi;
  return a;
}
// The facing turns towards the direction of travel (or stays) at a limited speed.
void droneFace(VOID_CAMERA* c, bool still) {
  // A yaw of 0 faces along +Z. A still drone wants the yaw it already has, so the difference is
  // zero.
  const float want = still ? c->yaw : std::atan2(c->direction.x, c->direction.z);
  const float diff = droneWrapPi(want - c->yaw);
  const float turned = xmathMoveTowards(&c->turnSpeed, diff, 5.0f, 5.0f, gFrameTime, nullptr);
  c->yaw = droneWrapPi(c->yaw + turned);
}
void droneSweep(VOID_CAMERA* c, LEVEL_OBJECT* o, bool still) {
  const float f = c->vertical ? 1.0f : c->maxSpeed;
  // Time in sixtieths of a second, so the small sweep constants are amounts per frame at 60 frames
  // a second and hold at other rates.
  const float dt = gFrameTime * 60.0f;
  c->sweep += xmathMoveTowards(&c->sweepSpeed, c->sweepTarget - c->sweep, 0.007f * f, 0.001f * f, dt, nullptr);
  if (c->vertical && c->sweepTurnsBody) c->sweepTarget = c->sweep;
  // The sweep has settled when both what is left and its speed are tiny; testing the distance
  // alone would also fire while it swings through the target. A pausing drone resumes first, then
  // the target goes to the other side, for example from 0.5 to -0.5.
  if (std::fabs(c->sweepTarget - c->sweep) < 0.0005f && std::fabs(c->sweepSpeed) < 0.0005f && !still) {
    if (c->mode == VOID_CAMERA_PAUSING) droneResume(c, dronePosition(o));
    c->sweepTarget = c->sweepTarget > 0 ? -c->sweepAmplitude : c->sweepAmplitude;
  }
  if (!c->vertical) {
    c->headingTarget = std::atan2(c->direction.x, c->direction.z);
    c->heading += xmathMoveTowards(&c->headingSpeed, droneWrapPi(c->headingTarget - c->heading), c->headingMaxSpeed,
                                   c->headingRate, gFrameTime, nullptr);
    c->viewYaw = c->sweep - c->heading;
  } else {
    // A steep leg has no useful heading, so the view sweeps about the yaw the drone was placed
    // with.
    c->viewYaw = kDroneTwoPi - c->startYaw + c->sweep;
  }
  xmathRotationMatrixY(&c->view, -c->viewYaw);
  const xmathVector at = dronePosition(o);
  c->view.m[12] = at.x + c->viewOffset.x, c->view.m[13] = at.y + c->viewOffset.y, c->view.m[14] = at.z + c->viewOffset.z;
  // Takes the same width, height and range as the test in droneSight; change both together or the
  // drawn cone no longer shows what the drone sees.
  if (o->sceneObject->flags & OBJECT_LIVE) roomQueueViewConeDraw(&c->view, 0.08f, c->range, 1.0f);
}
}  // namespace

// Checks the kind and the update function before the cast, since kindData means something else in
// other objects. It therefore answers null until creation has set the update function.
VOID_CAMERA* voidCameraOf(const LEVEL_OBJECT* o) {
  return o && o->kind == VOID_CAMERA_KIND && o->update == voidCameraUpdate ? static_cast<VOID_CAMERA*>(o->kindData)
                                                                         : nullptr;
}
// A parked drone with a pause interval is not still: it keeps sweeping and spinning in place.
bool voidCameraIsStill(const VOID_CAMERA* c) { return c->mode == VOID_CAMERA_PARKED && c->pauseInterval == 0; }

LEVEL_OBJECT* voidCameraCreate(const void* mo, const void* path, float speed, int32_t looping, float heightOffset,
                               float range, int32_t pauseInterval, int32_t startAtZero) {
  const int64_t at = gMissionRoot && mo ? missionOffsetOf(gMissionRoot, mo) : -1;
  // The 68 bytes are the 16 floats of the matrix and the room number after them at offset 64.
  if (at < 0 || missionIndexOf(gMissionRoot, MT_OBJECT, at) < 0 || !missionFits(gMissionRoot, uint64_t(at), 68)) {
    plat_debug_printf("Void camera: no placed mission object\n");
    return nullptr;
  }
  if (!std::isfinite(speed) || !std::isfinite(heightOffset) || !std::isfinite(range)) return nullptr;
  xmathMatrix m;
  for (uint32_t k = 0; k < 16; ++k) m.m[k] = missionF32(gMissionRoot, uint32_t(at) + 4 * k);
  for (float v : m.m)
    if (!std::isfinite(v)) return nullptr;
  const int32_t room = missionI32(gMissionRoot, uint32_t(at) + 64);
  MODEL* model = Mission_GetModel("VOID_CAMERA.MDL", 4, 1);
  if (!model) return nullptr;
  LEVEL_OBJECT* o = levelObjectCreate(gMissionScene, model, &m, 0, room, 88);
  if (!o) return nullptr;
  void* block = std::calloc(1, sizeof(VOID_CAMERA));
  if (!block) {
    // The level object already exists here, so it has to be taken down again or it would stay in
    // the level without its record.
    levelObjectDestroy(o);
    return nullptr;
  }
  VOID_CAMERA* c = new (block) VOID_CAMERA{};
  o->kindData = c;
  o->flags |= 0x10;
  o->kind = VOID_CAMERA_KIND;
  o->onHit = WepColl_DefaultHit;
  o->worldFlags |= 0x20004000u;
  o->typeFlags |= 1u << 16;
  o->health = o->maxHealth = 4.0f;
  o->sceneObject->flags |= 0x200000u;
  o->missionObject = const_cast<void*>(mo);
  if (LEVEL_OBJECT** made = Mission_CreatedSlot(mo)) *made = o;
  o->objClass = 99;
  // The model is raised after creation, in both copies; droneSetTarget adds the same offset to the
  // path points, so the drone flies level with them.
  for (xmathMatrix& p : o->sceneObject->placement) p.m[13] += heightOffset;
  c->drone = o;
  c->missionObject = mo;
  // A path that is not a route record of this mission is ignored, and so is a route without
  // points; the drone then stays parked.
  const bool isRoute = path && missionIndexOf(gMissionRoot, MT_ROUTE, missionOffsetOf(gMissionRoot, path)) >= 0;
  c->path = isRoute ? static_cast<const uint8_t*>(path) : nullptr;
  c->pointCount = c->path ? aiRouteCount(c->path) : 0;
  if (c->pointCount <= 0) c->path = nullptr, c->pointCount = 0;
  c->looping = looping ? 1 : 0;
  c->pauseInterval = pauseInterval < 0 ? 0 : pauseInterval > 127 ? 127 : pauseInterval;
  c->pointsLeft = c->pauseInterval;
  c->startAtZero = startAtZero ? 1 : 0;
  // With a speed of 10 the limit is 15 and the acceleration 3, so reaching full speed takes about
  // 5 seconds.
  c->maxSpeed = speed * 1.5f;
  c->acceleration = speed * 0.3f;
  c->heightOffset = heightOffset;
  c->range = range;
  // The sweep to either side: none when starting at zero, a full turn for fast drones and 0.5
  // radians otherwise.
  c->sweepAmplitude = startAtZero ? 0.0f : (speed >= 10.0f ? kDroneTwoPi : 0.5f);
  c->sweepTarget = c->sweepAmplitude;
  c->startYaw = std::atan2(m.m[8], m.m[10]);
  if (c->startYaw < 0) c->startYaw += kDroneTwoPi;
  c->yaw = c->startYaw;
  c->heading = c->startYaw;
  const xmathVector from = dronePosition(o);
  if (!c->path) {
    c->index = -1;
    c->mode = VOID_CAMERA_PARKED;
  } else {
    int32_t nearest = 0;
    float best = 0;
    for (int32_t i = 0; i < c->pointCount; ++i) {
      const xmathVector p = dronePathPoint(c, i);
      const xmathVector d{p.x - from.x, p.y - from.y, p.z - from.z};
      const float dd = droneDot(d, d);
      // Squared distances are enough to compare, and of two equally near points the first is kept.
      if (i == 0 || dd < best) best = dd, nearest = i;
    }
    c->index = nearest;
    const xmathVector a = dronePathPoint(c, nearest);
    const xmathVector b = dronePathPoint(c, (nearest + 1) % c->pointCount);
    const xmathVector ua = droneUnit({a.x - from.x, a.y - from.y, a.z - from.z});
    const xmathVector ub = droneUnit({b.x - from.x, b.y - from.y, b.z - from.z});
    // Goes forward when the next point lies on the same side as the nearest one. With the drone at
    // x = 0 and the nearest point at 2, a next point at 5 gives +1 and one at -5 gives -1.
    // Standing exactly on the nearest point gives a product of 0 and counts as forward.
    c->direction1 = droneDot(ua, ub) >= 0 ? 1 : -1;
    c->mode = VOID_CAMERA_MOVING;
    droneSetTarget(c, from, c->index);
    // Starts out already facing the first leg, so the drone does not have to turn before it sets
    // off.
    if (!c->vertical) c->yaw = c->heading = std::atan2(c->direction.x, c->direction.z);
  }
  levelObjectSetUpdateFunction(o, voidCameraUpdate);
  // A drone patrols and watches whether or not it is on screen.
  o->flags &= ~LOBJ_UPDATE_WHEN_SEEN;
  return o;
}

// The order matters: movement comes first because it may choose a new direction, then the facing
// and the view follow that direction, and the body matrix is written last.
void voidCameraUpdate(LEVEL_OBJECT* o) {
  VOID_CAMERA* c = voidCameraOf(o);
  if (!c || !o->sceneObject) return;
  droneSight(c, o);
  switch (c->mode) {
    case VOID_CAMERA_MOVING: droneMove(c, o); break;
    case VOID_CAMERA_PAUSING:
      if (c->distance < 0.1f) c->slowing = 1;
      break;
    case VOID_CAMERA_TURNING_BACK:
      // The drone waits at the end until its turn has died down. The move that set this mode was
      // followed by droneFace in the same update, so the turn has already picked up speed when
      // this is first tested.
      if (std::fabs(c->turnSpeed) < 0.001f) c->mode = VOID_CAMERA_MOVING;
      break;
    default: break;
  }
  const bool still = voidCameraIsStill(c);
  // The body spins at 4.2 radians a second, one turn in about 1.5 seconds. The spin goes into the
  // drawn body only and not into the view.
  if (!still) c->spin = std::fmod(c->spin + 0.07f * gFrameTime * 60.0f, kDroneTwoPi);
  else c->sweep = c->sweepTarget = 0;
  droneFace(c, still);
  droneSweep(c, o, still);
  xmathRotationMatrixY(&c->bodyMatrix, c->yaw + c->spin);
  // Copies the first twelve values only, which leaves the translation set by droneMove in place.
  for (xmathMatrix& p : o->sceneObject->placement)
    for (int k = 0; k < 12; ++k) p.m[k] = c->bodyMatrix.m[k];
  o->sceneObject->poseDirty[0] = o->sceneObject->poseDirty[1] = 1;
}

// Finds the drone by the mission object it was created from and stops at the first match; an
// object that has no drone changes nothing. The flag takes effect in droneSweep on vertical legs.
void zoneFlagObject(const void* mo, int32_t on) {
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next) {
    if (o->kind != VOID_CAMERA_KIND || o->missionObject != mo) continue;
    if (VOID_CAMERA* c = voidCameraOf(o)) c->sweepTurnsBody = on ? 1 : 0;
    return;
  }
}
