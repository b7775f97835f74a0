// Feeds the snow furrows and the bullet decals a fuzzed navigation mesh with its snow records:
// the input's first four bytes give the mesh body's length, the body follows, and then three
// bytes a frame (up to 600 frames) move a walker over the mesh (x and z steps, the third byte's
// low bits turn it) and, with the third byte's top bit, fire a shot at a point of the mesh with
// a spark chance from its low bits. The walker's snow query and the frame's snow step run each
// frame. The segment and trail counts must stay within their capacities, every ring vertex
// finite, and every decal's corners finite.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "collision/navi.h"
#include "collision/room.h"
#include "core/gamestate.h"
#include "fuzz_support.h"
#include "level/levelobj.h"
#include "mesh_room.h"
#include "psys/ParticleManager.h"
#include "psys/bulletimpact.h"
#include "psys/snow.h"
#include "render/object.h"

namespace {
void checkSnow() {
  if (gSnow.used < 0 || gSnow.used > SNOW_SEGMENT_COUNT) __builtin_trap();
  int32_t inUse = 0, trails = 0;
  for (int32_t i = 0; i < SNOW_SEGMENT_COUNT; ++i) {
    const SNOW_SEGMENT& s = gSnow.segments[i];
    if (!s.inUse) continue;
    ++inUse;
    for (const auto& ring : s.rings)
      for (const auto& v : ring)
        for (float f : v)
          if (!std::isfinite(f)) __builtin_trap();
  }
  for (int32_t i = 0; i < SNOW_TRAIL_COUNT; ++i) trails += effectsSnowTrailInUse(&gSnow.trails[i]);
  if (inUse != gSnow.used || trails > SNOW_TRAIL_COUNT) __builtin_trap();
}
void checkDecals() {
  if (gBulletDecals.used < 0 || gBulletDecals.used > BULLET_DECAL_CAPACITY) __builtin_trap();
  for (int16_t i = 0; i < gBulletDecals.used; ++i)
    for (const auto& c : gBulletDecals.decals[i].corners)
      for (float f : c)
        if (!std::isfinite(f)) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::install();
  static const bool particles = (particlemgr_init(), true);  // no definitions: effects are refused
  (void)particles;
  if (size < 4) return 0;
  uint32_t bodySize = 0;
  std::memcpy(&bodySize, data, 4);
  if (bodySize > size - 4) return 0;
  fuzz_support::MeshRoom held;
  if (!held.accept(data + 4, bodySize) || held.mesh->triangles.empty()) return 0;
  SCENE_OBJECT body;
  LEVEL_OBJECT walker;
  walker.sceneObject = &body;
  body.levelObject = &walker;
  body.room = 0;
  body.seenByCameras = 1;
  gMission = 1;
  gFrameTime = 1.0f / 60.0f;
  try {
    held.prepare();
    effectsInitSnow();
    bulletImpactInit();
    xmathVector lo, hi;
    held.bounds(&lo, &hi);
    xmathVector at{(lo.x + hi.x) * 0.5f, lo.y, (lo.z + hi.z) * 0.5f};
    for (xmathMatrix& m : body.placement) {
      xmathIdentityMatrix(&m);
      m.m[12] = at.x, m.m[13] = at.y, m.m[14] = at.z;
    }
    const uint8_t* frame = data + 4 + bodySize;
    const size_t frames = (size - 4 - bodySize) / 3;
    for (size_t f = 0; f < frames && f < 600; ++f, frame += 3) {
      ++gFrameCount;
      gMatrixBuffer ^= 1;
      gPrevMatrixBuffer ^= 1;
      xmathMatrix& now = body.placement[gPrevMatrixBuffer & 1];
      now = body.placement[gMatrixBuffer & 1];
      at.x += float(int8_t(frame[0])) * 0.01f;
      at.z += float(int8_t(frame[1])) * 0.01f;
      const float heading = float(frame[2] & 0x3F) * 0.1f;
      now.m[8] = std::sin(heading), now.m[9] = 0, now.m[10] = std::cos(heading);
      now.m[0] = now.m[10], now.m[2] = -now.m[8];
      now.m[12] = at.x, now.m[13] = at.y, now.m[14] = at.z;
      walker.floor = naviFindTriangleAtPoint(held.room, &at, at.y - 2.0f, at.y + 2.0f, 0);
      if (walker.floor) now.m[13] = at.y = naviGetTriangleHeight(walker.floor, at.x, at.z);
      if (!std::isfinite(at.y)) at.y = lo.y;
      effectsUpdateSnowTrough(&walker);
      effectsUpdateSnow();
      if (frame[2] & 0x80) {
        const xmathVector point{lo.x + (hi.x - lo.x) * float(frame[0]) / 255.0f, at.y + float(frame[1] & 3),
                                lo.z + (hi.z - lo.z) * float(frame[1]) / 255.0f};
        const xmathVector normal{float(int8_t(frame[0])), float(frame[2] & 0x40 ? 1 : 0), float(int8_t(frame[1]))};
        const xmathVector direction{0, 0, 1};
        bulletImpactHit(0, &point, &normal, frame[2] & 0x7F, &direction);
      }
      checkSnow();
      checkDecals();
    }
  } catch (const fuzz_support::Refused&) {
  }
  effectsFreeSnowSystem();
  bulletImpactFree();
  return 0;
}
