// Electrified floor grids (see electricgrid.h).
#include "psys/electricgrid.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ai/AISTRUCT.h"
#include "ai/Stateai.h"
#include "ai/ai.h"
#include "ai/controlstate.h"
#include "collision/navi.h"
#include "collision/room.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "core/useful.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "psys/ParticleManager.h"
#include "psys/effects.h"
#include "psys/lightning.h"
#include "render/camera.h"
#include "render/object.h"
#include "sound/sndemit.h"

// Keeps a fixed pool of floor grids, one per room, and draws arcs between the centres of the
// room's electrified navigation triangles. Creating a grid collects those triangles and pairs each
// with a partner. The frame update then runs each spark through a wait, a new pair of end points
// and a short life of drawing. Switches act on a whole grid or on height bands, and the contact
// call shocks an object standing there, stilling the idle sparks for a moment. Grids point into
// the rooms' navigation meshes, so they must be released before those meshes go.
ELECTRIC_GRID gElectricGrids[ELECTRIC_GRID_POOL];
int32_t gElectricGridCount = 0;
int32_t gElectricGridSoundWait = 0;
uint32_t gElectricGridContactFrame = 0;

namespace {

float r1000() { return float(effectsRandom() % 1000u); }

// The count lives in bits 8 to 15 of the flags, capped so that the update cannot run past the
// spark array.
void setSparkCount(ELECTRIC_GRID* g, int32_t count) {
  if (count > ELECTRIC_GRID_SPARKS) count = ELECTRIC_GRID_SPARKS;
  g->flags = (g->flags & ~0xFF00u) | (uint32_t(uint8_t(int8_t(count))) << 8);
}

ELECTRIC_GRID* gridOf(int32_t roomId) {
  for (ELECTRIC_GRID& g : gElectricGrids)
    if ((g.flags & GRID_IN_USE) && g.room == roomId) return &g;
  return nullptr;
}

// Zeroing the record also clears GRID_IN_USE, which returns the slot to the pool. The array of
// pairs is freed, but not the triangles it points to, which belong to the mesh. The caller lowers
// gElectricGridCount.
void freeGrid(ELECTRIC_GRID* g) {
  std::free(g->triangles);
  std::memset(g, 0, sizeof *g);
}

void setLive(int32_t roomId, bool live) {
  if (ROOM* r = roomGet(roomId)) r->flags = live ? (r->flags | ROOM_ELECTRIC_LIVE) : (r->flags & ~ROOM_ELECTRIC_LIVE);
}

// Bits 17 to 20 of a spark's flags hold its zone. Four bits can reach 15, hence the range tests
// wherever the zone is used as an index.
int32_t sparkZone(const ELECTRIC_GRID_SPARK& s) { return int32_t((s.flags >> 17) & 0xF); }
bool sparkRuns(const ELECTRIC_GRID* g, const ELECTRIC_GRID_SPARK& s) {
  if (!(s.flags & SPARK_ZONED)) return true;
  const int32_t z = sparkZone(s);
  return z < ELECTRIC_GRID_ZONES && g->zones[z].on;
}

// A spark that has not yet been given end points has a null start, so its first zap is silent.
void playZap(const xmathVector* at) {
  if (!gElectricSFX || !at) return;
  const float p[3] = {at->x, at->y, at->z};
  sndemit_play_position_soundscript(p, gElectricSFX, 0.0f, SNDEMIT_POSITION, __FILE__, __LINE__);
}

// Gives the spark a life of 1.5 to about 1.65, a new arc seed in the low 16 bits and a random
// triangle with its partner. The upper flag bits are kept because they hold the zone.
void newSpark(ELECTRIC_GRID* g, ELECTRIC_GRID_SPARK& s) {
  s.life = r1000() * 0.00015f + 1.5f;
  // The range stays below 0x8000, so the seed is still positive when the update reads it back as a
  // signed 16-bit number.
  const int32_t seed = random_int_between(0x1000, 0x7000);
  s.flags = (s.flags & ~0xFFFFu) | (uint32_t(seed) & 0xFFFF);
  if (g->triangleCount <= 0) return;
  int32_t index = int32_t(effectsRandom() % uint32_t(g->triangleCount));
  if (s.flags & SPARK_ZONED) {
    const int32_t z = sparkZone(s);
    if (z < ELECTRIC_GRID_ZONES) {
      const ELECTRIC_GRID_ZONE& zone = g->zones[z];
      // Redraws until the triangle lies inside the zone's band. The tries are bounded so that a
      // band holding no triangle cannot hang the frame; the last pick is then used.
      for (int tries = 1; tries < 1000; ++tries) {
        const float y = g->triangles[index].triangle->centre.y;
        if (y > zone.lowest && y < zone.highest) break;
        index = int32_t(effectsRandom() % uint32_t(g->triangleCount));
      }
    }
  }
  const ELECTRIC_GRID_PAIR& pair = g->triangles[index];
  s.start = &pair.triangle->centre;
  s.end = pair.partner ? &pair.partner->centre : nullptr;
  // About one new spark in three also throws particles, and only while its zone is on.
  if (sparkRuns(g, s) && random_int_between(0, 100) > 66)
    create_particle_system("elecgridsparks", s.start, nullptr, nullptr, -1, 1.0f, gMissionScene, g->room, 0);
}

const CONTROL_STATE* stateWithBackground(uint32_t animation) {
  for (int32_t i = 0; i < gStateAiTableStateCount; ++i) {
    const CONTROL_STATE* s = gStateAiTableStates[i];
    if (s && (s->backgroundAnimId & CS_ANIM_ID_MASK) == animation) return s;
  }
  return nullptr;
}

// A placed scenery model follows its room: seen exactly when the room is; it never asks to go.
int32_t placedModelHandler(SCENE_OBJECT* o, uint32_t event, uintptr_t) {
  if (event == OBJECT_EVENT_DESTROY) return 0;
  if (event == OBJECT_EVENT_FRAME) {
    const ROOM* r = roomGet(o->room);
    // A room that is gone or has no scene object leaves the model unseen.
    o->seenByCameras = r && r->sceneObject ? r->sceneObject->seenByCameras : 0;
  }
  return 1;
}

}  // namespace

// Zeroes the records without freeing their arrays, so grids still in use must go through
// electricGridFreeAll first.
void electricGridInit() {
  std::memset(gElectricGrids, 0, sizeof gElectricGrids);
  gElectricGridCount = 0;
  gElectricGridSoundWait = 0;
  gElectricGridContactFrame = 0;
}

void electricGridFreeAll() {
  // The records go with their arrays: nothing may walk a freed array before the next mission.
  for (ELECTRIC_GRID& g : gElectricGrids)
    if (g.flags & GRID_IN_USE) freeGrid(&g);
  gElectricGridCount = 0;
}

void electricGridCreate(int32_t roomId) {
  ROOM* room = roomGet(roomId);
  NAVI_MESH* mesh = room ? naviRoomMesh(room) : nullptr;
  if (!mesh) return;
  // A room made again replaces the grid of its earlier self, whose triangles went with it.
  if (ELECTRIC_GRID* old = gridOf(roomId)) {
    freeGrid(old);
    --gElectricGridCount;
  }
  ELECTRIC_GRID* g = nullptr;
  for (ELECTRIC_GRID& free : gElectricGrids)
    if (!(free.flags & GRID_IN_USE)) {
      g = &free;
      break;
    }
  if (!g) {
    plat_debug_printf("Too many e-f: no grid for room %d\n", int(roomId));
    return;
  }
  int32_t count = 0;
  for (const NAVI_TRIANGLE& t : mesh->triangles) count += (t.flags & NAVI_ELECTRIC_FLAG) ? 1 : 0;
  // The count is stored in 16 signed bits. Nothing has been claimed yet, so returning here or on a
  // failed allocation leaves the slot free.
  if (count == 0 || count > 0x7FFF) return;
  ELECTRIC_GRID_PAIR* pairs = static_cast<ELECTRIC_GRID_PAIR*>(std::calloc(size_t(count), sizeof(ELECTRIC_GRID_PAIR)));
  if (!pairs) return;
  std::memset(g, 0, sizeof *g);
  g->flags = GRID_IN_USE | GRID_ON;
  setSparkCount(g, 3);
  g->room = int16_t(roomId);
  setLive(roomId, true);
  // Staggers the first sparks by 0 to just under 1, so that they don't all strike together. Their
  // life is 0 from the memset, so the update starts them in the wait.
  for (ELECTRIC_GRID_SPARK& s : g->sparks) s.delay = r1000() * 0.001f;
  int32_t n = 0;
  for (NAVI_TRIANGLE& t : mesh->triangles)
    if (t.flags & NAVI_ELECTRIC_FLAG) pairs[n++].triangle = &t;
  g->triangles = pairs;
  g->triangleCount = int16_t(count);
  // Each triangle's partner: the other electrified triangle about 4 away on the same level.
  for (int32_t i = 0; i < count; ++i) {
    const xmathVector& a = pairs[i].triangle->centre;
    float best = 999999.9f;
    for (int32_t j = 0; j < count; ++j) {
      if (j == i) continue;
      const xmathVector& b = pairs[j].triangle->centre;
      const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
      // Lowest score wins, and height counts extra. A triangle 4 away on the level scores 0 and
      // one 6 away scores 2, while one 4 across and 1 up scores 3 + 0.12 and loses to both. A lone
      // triangle keeps a null partner.
      const float score = std::fabs(dy) * 3.0f + std::fabs(std::sqrt(dx * dx + dy * dy + dz * dz) - 4.0f);
      if (score < best) best = score, pairs[i].partner = pairs[j].triangle;
    }
  }
  ++gElectricGridCount;
}

// Must run while roomGet still finds the group's rooms, since a grid whose room is not found is
// passed over.
void electricGridRelease(LEVEL_GROUP* group) {
  for (ELECTRIC_GRID& g : gElectricGrids) {
    if (!(g.flags & GRID_IN_USE)) continue;
    const ROOM* room = roomGet(g.room);
    if (!room || room->levelGroup != group) continue;
    freeGrid(&g);
    --gElectricGridCount;
  }
}

void electricGridUpdate() {
  if (gElectricGridCount <= 0) return;
  // A contact at frame 100 stills the sparks of every grid for frames 100 to 102, their timers
  // included.
  if (gFrameCount - gElectricGridContactFrame <= 2) return;
  for (ELECTRIC_GRID& g : gElectricGrids) {
    if ((g.flags & (GRID_IN_USE | GRID_ON)) != (GRID_IN_USE | GRID_ON)) continue;
    const ROOM* room = roomGet(g.room);
    if (!room || !room->sceneObject || !room->sceneObject->seenByCameras) continue;
    const int32_t n = std::min(g.sparkCount(), ELECTRIC_GRID_SPARKS);
    for (int32_t i = 0; i < n; ++i) {
      ELECTRIC_GRID_SPARK& s = g.sparks[i];
      // A spark in a zone that is off keeps its life and delay, and carries on from there when the
      // zone comes back.
      if (!sparkRuns(&g, s)) continue;
      if (s.life <= 0.0f) {
        s.delay -= gFrameTime;
        if (s.delay <= 0.0f) {
          playZap(s.start);
          newSpark(&g, s);
        }
        continue;
      }
      // A triangle without a partner throws no spark.
      if (s.start && s.end)
        lightningDrawArcWhite(gCurrentCamera, s.start, s.end, 0.08f, 1, 12, int32_t(int16_t(s.flags & 0xFFFF)));
      s.life -= gFrameTime;
      if (s.life <= 0.0f) {
        // The next wait is 0.02 to 0.2.
        s.delay = 0.2f - r1000() * 0.00018f;
        playZap(s.start);
      }
    }
  }
}

void electricGridSwitch(int32_t roomId, int32_t on, int32_t sparks) {
  ELECTRIC_GRID* g = gridOf(roomId);
  if (!g) {
    plat_debug_printf("EF prob roomID %d\n", int(roomId));
    return;
  }
  if (on) g->flags |= GRID_ON;
  else g->flags &= ~GRID_ON;
  // The room's flag is what electricGridContact tests, so it has to change together with GRID_ON.
  setLive(roomId, on != 0);
  setSparkCount(g, sparks);
}

void electricGridSetZone(int32_t roomId, int32_t zoneCount, int32_t zone, float highest, float lowest, int32_t on) {
  ELECTRIC_GRID* g = gridOf(roomId);
  if (zone < 0 || zone >= ELECTRIC_GRID_ZONES || zoneCount < 1 || zoneCount > ELECTRIC_GRID_ZONES || !g) {
    plat_debug_printf("EF prob: zone %d of %d in room %d refused\n", int(zone), int(zoneCount), int(roomId));
    return;
  }
  g->flags = (g->flags & ~(0xFu << 3)) | GRID_ZONED | (uint32_t(zoneCount) << 3);
  g->zones[zone] = {lowest, highest, 1, int16_t(on ? 1 : 0)};
  // The sparks are dealt out to the zones on the first call only; later calls just set their
  // zone's band and switch.
  if (g->flags & GRID_SPARKS_ZONED) return;
  g->flags |= GRID_SPARKS_ZONED;
  setSparkCount(g, ELECTRIC_GRID_SPARKS);
  const int32_t per = ELECTRIC_GRID_SPARKS / zoneCount;
  for (int32_t i = 0; i < ELECTRIC_GRID_SPARKS; ++i) {
    // The last zone takes the remainder. With 8 sparks and 3 zones, each share is 2: sparks 0 and
    // 1 go to zone 0, 2 and 3 to zone 1, and 4 to 7 to zone 2.
    const int32_t z = std::min(i / per, zoneCount - 1);
    g->sparks[i].flags = (g->sparks[i].flags & 0xFFFFu) | SPARK_ZONED | uint32_t(z) << 17;
  }
}

void electricGridSwitchZone(int32_t roomId, int32_t zone, int32_t on) {
  ELECTRIC_GRID* g = gridOf(roomId);
  if (zone < 0 || zone >= ELECTRIC_GRID_ZONES || !g || !(g->flags & GRID_ZONED) || !g->zones[zone].defined) {
    plat_debug_printf("EF prob: zone %d of room %d cannot be switched\n", int(zone), int(roomId));
    return;
  }
  g->zones[zone].on = int16_t(on ? 1 : 0);
}

// Answers 1 for a room without zones, leaving the decision to the room's live flag. In a zoned
// room the height must fall in a zone that is on, widened by 3 at both ends: a band of 10 to 12
// covers heights between 7 and 15.
int32_t electricGridIsLive(int32_t roomId, float height) {
  bool zoned = false;
  for (const ELECTRIC_GRID& g : gElectricGrids) {
    if (!(g.flags & GRID_IN_USE) || g.room != roomId || !(g.flags & GRID_ZONED)) continue;
    zoned = true;
    for (const ELECTRIC_GRID_ZONE& z : g.zones)
      if (z.defined && z.on && z.lowest - 3.0f < height && height < z.highest + 3.0f) return 1;
  }
  return zoned ? 0 : 1;
}

void electricGridContact(LEVEL_OBJECT* o) {
  if (!o || !o->sceneObject) return;
  // A mounted player takes only the mount damage; none of the steps below run.
  if (o == gPlayerLevelObject && (gMountFlags & 1)) {
    levelObjectMountDamage(o, nullptr, 0.0f, 60.0f);
    return;
  }
  const int32_t roomId = o->sceneObject->room;
  const ROOM* room = roomGet(roomId);
  xmathVector at;
  objectGetPosition(o->sceneObject, &at, 0, 0);
  if ((o->stateFlags & 1) || !room || !(room->flags & ROOM_ELECTRIC_LIVE) || !electricGridIsLive(roomId, at.y) ||
      o->health <= 0.0f)
    return;
  // Only characters other than the player, with an AI and held by no grab link, are put in the
  // shocked state. It is looked up by its background animation, and without a match the character
  // stays in its current state.
  if (o != gPlayerLevelObject && o->objClass == 0 && !(o->flags & (0x10000000u | 0x1000004u | 0x2000u)) &&
      !o->grabLink && o->ai) {
    const CHARACTER_TYPE* type = static_cast<const CHARACTER_TYPE*>(o->classDef);
    const bool alternative = type && (charTypeU32(type, 44) & 0x200);
    if (const CONTROL_STATE* s = stateWithBackground(alternative ? 10045 : 10040)) controlStateSet(o, s, 2);
  }
  // Counts contact calls, not frames, and is shared by all objects: after a sound the next 20
  // calls are silent and the one after plays again. Two objects in contact use up the wait twice
  // as fast.
  if (gElectricGridSoundWait == 0) {
    if (gElectricSFX) sndemit_play_object_soundscript(o, gElectricSFX, 0.0f, __FILE__, __LINE__);
    gElectricGridSoundWait = 20;
  } else {
    --gElectricGridSoundWait;
  }
  gElectricGridContactFrame = gFrameCount;
  const NAVI_TRIANGLE* floor = o->floor;
  const NAVI_MESH* mesh = floor ? floor->mesh : nullptr;
  if (!mesh) return;
  const xmathVector* points[3] = {};
  const NAVI_TRIANGLE* first = nullptr;
  int32_t n = 0;
  for (const NAVI_TRIANGLE* t : floor->next)
    if (t && (t->flags & NAVI_ELECTRIC_FLAG)) {
      if (!first) first = t;
      points[n++] = &t->centre;
    }
  if (!first) {
    plat_debug_printf("ECP: no electrified triangle beside the floor of object %d\n", int(o->serial));
    return;
  }
  // There are three strikes in all, so missing neighbours are replaced by corners of the first one
  // found. With one neighbour, its corners 1 and 2 fill the gaps.
  for (int32_t k = n; k < 3; ++k) points[k] = &mesh->vertex(first, k);
  const float width = o->ai ? o->ai->arcParameter : 0.0f;
  for (const xmathVector* p : points)
    lightningDrawGroundStrike(gCurrentCamera, o->sceneObject, p, width, int32_t(uint32_t(o->serial) * 65793u));
  lightningFloorShock(o);
}

SCENE_OBJECT* placedModelCreate(ROOM* room, const xmathMatrix* matrix, const char* name) {
  if (!room || !matrix || !name || !*name || !gMissionScene) return nullptr;
  // One NaN or infinite element refuses the whole placement, before any model is fetched.
  for (float v : matrix->m)
    if (!std::isfinite(v)) {
      plat_debug_printf("Placed model %s: its placement is not finite\n", name);
      return nullptr;
    }
  char file[80];
  std::snprintf(file, sizeof file, "%s.mdl", name);
  MODEL* model = Mission_GetModel(file, 2, 1);
  if (!model) return nullptr;
  SCENE_OBJECT* so = objectCreate(gMissionScene, model, placedModelHandler);
  if (!so) return nullptr;
  so->flags |= 0x400000u;
  so->room = int16_t(room->id);
  so->placement[0] = so->placement[1] = *matrix;
  return so;
}
