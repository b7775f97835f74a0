// Bullet decals, wall sparks and the snow puff of a shot.
#include "psys/bulletimpact.h"

#include <cmath>
#include <cstdlib>

#include "collision/navi.h"
#include "collision/room.h"
#include "core/gamestate.h"
#include "render/sceneneeds.h"
#include "core/useful.h"
#include "level/missiondata.h"
#include "psys/ParticleManager.h"
#include "render/camera.h"
#include "render/object.h"
#include "render/primbuff.h"
#include "render/world.h"
#include "sound/sndemit.h"

// Turns a bullet strike into lasting and passing effects. bulletImpactHit picks the outcome: a
// snow puff ends the strike there, otherwise a chance spark is followed by a try at a decal. New
// decals overwrite the oldest once the ring is full, while the per-room counts limit how many a
// room ever gets. bulletImpactDraw then reads the ring for the visible cameras and culls, fades
// and batches what it finds. bulletImpactInit has to run before decals can be made, and a record
// whose room is -1 is skipped by the search and the drawing.
BULLET_DECAL_RING gBulletDecals;
int16_t gBulletDecalRoomCounts[BULLET_DECAL_ROOMS];
uint32_t gBulletWallSpark = 0;
SNDSCRIPT_INSTRUCTION* gRiccochetSFX = nullptr;
// Half widths in world units, one picked at random per hit; the quad's half height is half of the
// value, so 0.11 gives a hole 0.22 wide and 0.11 high.
const float kBulletDecalHalfWidths[6] = {0.11f, 0.07f, 0.09f, 0.13f, 0.05f, 0.1f};

namespace {

// Passed when the shared spark system is created; its sparks are then asked for with
// emit_particle_system_burst.
constexpr uint32_t kManualBursts = 0x800;
constexpr uint32_t kCameraSkipsDecals = 0x40;
// Equal to the 128 that the ramp in bulletImpactFadeAlpha climbs to, so the alpha does not jump
// where the ramp ends.
constexpr int16_t kDecalAlpha = 128;

// Largest absolute component plus a quarter of the other two.
float fastLength(const xmathVector& v) {
  // Avoids a square root and may err to either side: (3, 4, 0) gives 4.75 for a true 5, and (4, 1,
  // 0) gives 4.25 for about 4.12. Good enough for a nearness test, not for exact distances.
  const float a = std::fabs(v.x), b = std::fabs(v.y), c = std::fabs(v.z);
  if (a >= b && a >= c) return a + 0.25f * (b + c);
  if (b >= c) return b + 0.25f * (a + c);
  return c + 0.25f * (a + b);
}

// Snow is value 5 in the low five bits of the navigation triangle's surface; the higher bits are
// masked off. Without a room or a triangle the answer is no.
bool onSnow(int32_t roomId, const xmathVector& p) {
  ROOM* room = roomGet(roomId);
  NAVI_TRIANGLE* t = room ? naviFindTriangleAtPoint(room, &p, p.y - 1.2f, p.y + 0.2f, 0) : nullptr;
  return t && (t->surface & 0x1F) == 5;
}

// Visibility is taken from the room's scene object, not from the decal itself; a room that is not
// there or has no scene object counts as unseen.
bool seenBy(int16_t roomId, const CAMERA* camera) {
  ROOM* room = roomId >= 0 ? roomGet(roomId) : nullptr;
  return room && room->sceneObject && (room->sceneObject->seenByCameras & camera->viewBit);
}

// Compares clip coordinates with w instead of dividing by it, so a point with negative w also
// counts as outside.
bool outside(const xmathVector4& c) {
  return std::fabs(c.x) > c.w || std::fabs(c.y) > c.w || std::fabs(c.z) > c.w;
}

}  // namespace

int16_t bulletImpactRoomCount(int32_t room) {
  // A room id outside the table reads as full, which makes bulletImpactHit turn the decal down
  // without touching the array.
  return room >= 0 && room < BULLET_DECAL_ROOMS ? gBulletDecalRoomCounts[room] : BULLET_DECALS_PER_ROOM;
}

void bulletImpactInit() {
  for (int16_t& c : gBulletDecalRoomCounts) c = 0;
  // Frees an earlier ring first, so calling init again does not leak it.
  bulletImpactFree();
  gBulletDecals.decals = static_cast<BULLET_DECAL*>(std::calloc(size_t(BULLET_DECAL_CAPACITY), sizeof(BULLET_DECAL)));
  // If the allocation fails the capacity stays 0 and the pointer null, and the other functions
  // then do nothing with decals.
  gBulletDecals.capacity = gBulletDecals.decals ? BULLET_DECAL_CAPACITY : 0;
  gBulletDecals.next = 0;
  gBulletDecals.used = 0;
}

void bulletImpactFree() {
  std::free(gBulletDecals.decals);
  gBulletDecals = BULLET_DECAL_RING{};
  // Only forgets the handle; the particle system itself is not destroyed here.
  gBulletWallSpark = 0;
}

// Hands out the slot at next and wraps from 349 to 0. Until the ring is full, used grows with it
// and marks the records that hold data; after that the oldest decal is overwritten. The caller
// must fill in the record, since old contents are left in it.
BULLET_DECAL* bulletImpactNextSlot() {
  if (!gBulletDecals.decals || gBulletDecals.capacity <= 0) return nullptr;
  BULLET_DECAL* d = &gBulletDecals.decals[gBulletDecals.next];
  if (++gBulletDecals.next >= gBulletDecals.capacity) gBulletDecals.next = 0;
  if (gBulletDecals.used < gBulletDecals.capacity) ++gBulletDecals.used;
  return d;
}

// Compares only with decals of the same room, so a hole just across a room border does not block a
// new one.
bool bulletImpactDecalNear(int32_t room, const xmathVector* point, float distance) {
  if (!point || !gBulletDecals.decals) return false;
  for (int16_t i = 0; i < gBulletDecals.used; ++i) {
    const BULLET_DECAL& d = gBulletDecals.decals[i];
    if (d.room < 0 || d.room != room) continue;
    const xmathVector v{point->x - d.centre.x, point->y - d.centre.y, point->z - d.centre.z};
    if (fastLength(v) < distance) return true;
  }
  return false;
}

// Builds an upright quad on the wall. It does not check the limit per room, which bulletImpactHit
// does beforehand, but it does raise the count.
BULLET_DECAL* bulletImpactAddDecal(int32_t roomId, const xmathVector* point, const xmathVector* normal, int16_t alpha,
                                   float halfWidth) {
  ROOM* room = roomGet(roomId);
  if (!room || !point || !normal || (room->flags & ROOM_NO_DECALS) || roomId >= BULLET_DECAL_ROOMS) return nullptr;
  xmathVector n;
  // Summing the components tests them together: a NaN or an infinity in one of them makes the sum
  // non-finite.
  if (!(xmathNormalizeVector(normal, &n) > 0.0f) || !std::isfinite(n.x + n.y + n.z)) return nullptr;
  if (!std::isfinite(point->x + point->y + point->z)) return nullptr;  // a point off every room
  // Also keeps the cross product with the up vector below well away from zero length, so the side
  // vector can be normalised.
  if (std::fabs(n.y) > 0.95f) return nullptr;  // floors and ceilings
  if (!gBulletDecals.decals) return nullptr;
  ++gBulletDecalRoomCounts[roomId];
  BULLET_DECAL* d = bulletImpactNextSlot();
  d->room = int16_t(roomId);
  d->centre = *point;
  d->normal = n;
  d->alpha = alpha;
  d->sprite = int16_t(390 + useful_rand() % 4);
  static const xmathVector kUp{0, 1, 0};
  xmathVector side, t;
  // The side vector is horizontal and lies in the wall. Height is added along world up, so on a
  // slanted wall the quad stays vertical.
  xmathCrossProduct(&n, &kUp, &side);
  xmathNormalizeVector(&side, &t);
  t.x *= halfWidth, t.y *= halfWidth, t.z *= halfWidth;
  const float u = halfWidth * 0.5f;
  // The signs give strip order: both upper corners, then both lower ones, matching the texture
  // coordinates in bulletImpactDraw.
  const float sx[4] = {1, -1, 1, -1}, sy[4] = {1, 1, -1, -1};
  for (int k = 0; k < 4; ++k) {
    d->corners[k][0] = point->x + sx[k] * t.x;
    d->corners[k][1] = point->y + sx[k] * t.y + sy[k] * u;
    d->corners[k][2] = point->z + sx[k] * t.z;
  }
  return d;
}

void bulletImpactWallSpark(const xmathVector* point, const xmathVector* direction, int32_t room) {
  if (!point || !direction) return;
  static const xmathVector kHint{0, 1, 0};
  xmathMatrix m;
  xmathIdentityMatrix(&m);
  xmathMatrixFromZAndHint(direction, &kHint, &m);
  m.m[12] = point->x, m.m[13] = point->y, m.m[14] = point->z, m.m[15] = 1.0f;
  // The shared system may have ended since the last spark, so its handle is tested and a new
  // system made when needed.
  if (!gBulletWallSpark || !particle_system_exists(gBulletWallSpark))
    gBulletWallSpark =
        create_particle_system("bulletwallspark", point, &m, nullptr, -1, 1.0f, scenehooks::gameScene(), room, kManualBursts);
  // A reused system is moved by the point and matrix given with the burst.
  if (gBulletWallSpark) emit_particle_system_burst(gBulletWallSpark, point, &m);
}

BULLET_DECAL* bulletImpactHit(int32_t room, const xmathVector* point, const xmathVector* normal, int32_t sparkChance,
                              const xmathVector* direction) {
  if (!point || !normal) return nullptr;
  // Only surfaces facing upwards are looked up in the navigation mesh, which spares walls the
  // search.
  if (normal->y > 0.01f && onSnow(room, *point)) {
    create_particle_system("m1bullethitsnow", point, nullptr, nullptr, -1, 1.0f, scenehooks::gameScene(), room, 0);
    return nullptr;
  }
  // The roll has 101 values, so a chance of 100 still fails on a roll of 100, and 0 gives no
  // sparks.
  if (direction && bulletImpactSparks(useful_rand() % 101, sparkChance)) {
    xmathVector d, n;
    xmathNormalizeVector(direction, &d);
    xmathNormalizeVector(normal, &n);
    // Mirrors the shot about the surface: direction (0.6, -0.8, 0) on normal (0, 1, 0) gives k =
    // -1.6 and the spark direction (0.6, 0.8, 0).
    const float k = 2.0f * xmathDotProduct(&d, &n);
    const xmathVector r{d.x - k * n.x, d.y - k * n.y, d.z - k * n.z};
    bulletImpactWallSpark(point, &r, room);
    if (gRiccochetSFX) {
      const float p[3] = {point->x, point->y, point->z};
      sndemit_play_position_soundscript(p, gRiccochetSFX, 0.0f, SNDEMIT_POSITION, __FILE__, __LINE__);
    }
  }
  ROOM* r = roomGet(room);
  // The 0.02 distance keeps holes from piling up on one spot. A spark made above stays even when
  // no decal follows.
  if (!r || bulletImpactRoomCount(room) >= BULLET_DECALS_PER_ROOM || bulletImpactDecalNear(room, point, 0.02f)) return nullptr;
  return bulletImpactAddDecal(room, point, normal, kDecalAlpha, kBulletDecalHalfWidths[useful_rand() % 6]);
}

int32_t bulletImpactFadeAlpha(float d, int16_t alpha) {
  // Written as a negated comparison so that a NaN depth is also not drawn.
  if (!(d >= 300.0f)) return -1;
  // Ramps from 0 at depth 300 in whole steps: 310 gives 10 * 128 * 0.02 = 25.6, cut to 25. From
  // 350 on the decal's own alpha applies.
  if (d < 350.0f) return int32_t(float(int32_t(d - 300.0f)) * 128.0f * 0.02f);
  return alpha;
}

void bulletImpactDraw() {
  if (!gBulletDecals.decals || gBulletDecals.used == 0) return;
  static const float kUvs[8] = {1, 1, 0, 1, 1, 0, 0, 0};
  const int buf = gPrevMatrixBuffer & 1;
  for (int32_t c = 0; c < gVisibleCameraCount && c < 8; ++c) {
    CAMERA* camera = gVisibleCameras[c];
    if (!camera || (camera->flags & kCameraSkipsDecals)) continue;
    const xmathMatrix& eye = camera->placement[buf];
    const xmathMatrix& clip = camera->frame[buf].worldToClip;
    const xmathMatrix& screen = camera->frame[buf].worldToScreen;
    PRIM_BLOCK* block = nullptr;
    // Reset for each camera because a new block starts without a texture chosen here.
    int16_t texture = -1;
    for (int16_t i = 0; i < gBulletDecals.used; ++i) {
      const BULLET_DECAL& d = gBulletDecals.decals[i];
      if (d.room < 0 || !seenBy(d.room, camera)) continue;
      const xmathVector toCentre{d.centre.x - eye.m[12], d.centre.y - eye.m[13], d.centre.z - eye.m[14]};
      if (xmathDotProduct(&toCentre, &d.normal) > 0.0f) continue;  // seen from behind
      bool allOut = true;
      for (const auto& corner : d.corners) {
        const xmathVector4 p{{corner[0], corner[1], corner[2]}, 1.0f};
        xmathVector4 q;
        xmathTransformVector4(&clip, &p, &q);
        // One corner inside the view is enough to keep the quad.
        if (!outside(q)) allOut = false;
      }
      if (allOut) continue;
      const xmathVector4 first{{d.corners[0][0], d.corners[0][1], d.corners[0][2]}, 1.0f};
      xmathVector4 s;
      xmathTransformVector4(&screen, &first, &s);
      // The fade uses the first corner's depth for the whole quad; a zero w becomes depth 0, which
      // is not drawn.
      const int32_t alpha = bulletImpactFadeAlpha(s.w != 0.0f ? s.z / s.w : 0.0f, d.alpha);
      if (alpha < 0) continue;
      if (primsVertexRoom() < 4) break;
      // Opened only when a decal has passed the tests, so a camera that sees none gets no block.
      if (!block) {
        const xmathVector4 at{{0, 0, 600000.0f}, 1.0f};
        block = primsOpen(camera, &at, PRIMORDER_OT);
        if (!block) break;
        primsSetMatrix(block, nullptr, 1);
        primsSetBlend(block, 3);
      }
      // Texture changes are skipped while neighbouring records share a sprite.
      if (d.sprite != texture) {
        primsSetTextureFromVRAMTGA(block, d.sprite);
        texture = d.sprite;
      }
      const uint32_t colour = 128u | 128u << 8 | 128u << 16 | uint32_t(alpha & 0xFF) << 24;
      primsAddStripCopyTextured(block, 4, &d.corners[0][0], kUvs, &colour, 0);
    }
    if (block) primsClose(block);
  }
}

void bulletImpactForgetLevelGroup(LEVEL_GROUP* group) {
  if (!group || !gBulletDecals.decals) return;
  for (int16_t i = 0; i < gBulletDecals.used; ++i) {
    BULLET_DECAL& d = gBulletDecals.decals[i];
    if (d.room < 0) continue;
    // Decals of rooms that no longer exist are dropped as well, and that test comes first so the
    // group is asked only for a room that is there. The record keeps its slot until the ring comes
    // round to it.
    if (!roomGet(d.room) || Mission_GetRoomLevelGroup(d.room) == group) d.room = -1;
  }
}
