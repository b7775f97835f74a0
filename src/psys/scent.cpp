// Scent puffs of the senses view.
#include "psys/scent.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "collision/los.h"
#include "core/gamestate.h"
#include "level/levelobj.h"
#include "psys/effects.h"
#include "psys/senses.h"
#include "render/camera.h"
#include "render/object.h"
#include "render/primbuff.h"

namespace {

// Seconds a puff lives. scentSpawnPuff sets it, scentRelaxPuff counts it down and scentUpdate
// removes the puff at zero or below. The fade-in in scentAgeFactor (threshold 17, slope 0.33333)
// is worked out for 20, so change them together.
constexpr float kPuffLife = 20.0f;
constexpr float kRaise = 1.5f;
// Constraint pairs in the order they are relaxed, with their rest lengths.
constexpr int kPairs[5][2] = {{0, 1}, {0, 2}, {3, 1}, {3, 2}, {1, 2}};
// Corners 0 and 3 are the tips, each 0.8 from both middle corners, which sit 0.4 apart: a narrow
// diamond. No pair ties tip to tip, so the quad can fold along the edge 1-2.
constexpr float kRest[5] = {0.8f, 0.8f, 0.8f, 0.8f, 0.4f};

// Reads the translation from the matrix buffer picked by gPrevMatrixBuffer. On false, out is left
// untouched.
bool positionOf(const LEVEL_OBJECT* o, xmathVector* out) {
  if (!o || !o->sceneObject) return false;
  const xmathMatrix& m = o->sceneObject->placement[gPrevMatrixBuffer & 1];
  *out = {m.m[12], m.m[13], m.m[14]};
  return true;
}

// For a non-negative draw the result runs from -offset to 999 * scale - offset: jitter(0.0004,
// 0.2) gives about -0.2 to 0.2.
float jitter(float scale, float offset) { return float(effectsRandom() % 1000) * scale - offset; }

bool sameNormal(const xmathVector& a, const xmathVector& b) {
  return std::fabs(a.x - b.x) <= 0.05f && std::fabs(a.y - b.y) <= 0.05f && std::fabs(a.z - b.z) <= 0.05f;
}

// The wall normal the segment meets, false when it meets none or a floor-like one.
bool wallHit(const xmathVector& from, int32_t roomId, const xmathVector& to, xmathVector* normal) {
  const LOS_RESULT* r = losTestRoomGeometry(&from, roomId, &to, nullptr, 0.01f, 0);
  if (!r || r->code != LOS_HIT_WALL || !r->hitNormal) return false;
  // Normals tilted this far up or down count as floor or ceiling and give no wall to drift along.
  if (std::fabs(r->hitNormal->y) >= 0.3f) return false;
  *normal = *r->hitNormal;
  // A NaN or infinity in one component makes the sum non-finite, so one test covers all three. The
  // normal has been written by then, so callers must go by the result.
  return std::isfinite(normal->x + normal->y + normal->z);
}

}  // namespace

SCENT_TRAIL* scentTrailOf(LEVEL_OBJECT* o) { return o ? static_cast<SCENT_TRAIL*>(o->effects) : nullptr; }

SCENT_TRAIL* scentInit(LEVEL_OBJECT* o) {
  if (!o) return nullptr;
  if (o->effects) return scentTrailOf(o);
  // Freed with the level object (std::free), so a plain block.
  SCENT_TRAIL* t = static_cast<SCENT_TRAIL*>(std::calloc(1, sizeof(SCENT_TRAIL)));
  if (!t) return nullptr;
  t->lastSpawn = gWorldTime;
  o->effects = t;
  return t;
}

// Casts the segment itself and four copies shifted sideways, and lets the normals vote, so that
// one odd face in the middle does not decide the direction. The middle segment must hit, or the
// answer is false whatever the others would meet.
bool scentFindWall(const xmathVector* from, int32_t roomId, const xmathVector* to, xmathVector* normal) {
  if (!from || !to || !normal) return false;
  xmathVector found[5];
  int32_t votes[5] = {};
  int32_t n = 0;
  if (!wallHit(*from, roomId, *to, &found[0])) return false;
  votes[0] = 1, n = 1;
  const xmathVector d{to->x - from->x, to->y - from->y, to->z - from->z};
  static const xmathVector kUp{0, 1, 0};
  xmathVector side, s;
  xmathCrossProduct(&d, &kUp, &side);
  // A vertical segment has no sideways direction. The side casts are then skipped and the middle
  // hit stands alone.
  if (xmathNormalizeVector(&side, &s) > 0.0f) {
    const float offsets[4] = {0.3f, -0.3f, 0.6f, -0.6f};
    for (float k : offsets) {
      const xmathVector a{from->x + s.x * k, from->y + s.y * k, from->z + s.z * k};
      const xmathVector b{to->x + s.x * k, to->y + s.y * k, to->z + s.z * k};
      xmathVector w;
      if (!wallHit(a, roomId, b, &w)) continue;
      int32_t i = 0;
      while (i < n && !sameNormal(found[i], w)) ++i;
      // Five slots are enough: the middle cast fills one and each of the four side casts adds at
      // most one more.
      if (i < n) ++votes[i];
      else found[n] = w, votes[n++] = 1;
    }
  }
  int32_t best = 0;
  // The strict comparison keeps the earlier entry on a tie, so the middle segment's normal wins
  // over an equal rival.
  for (int32_t i = 1; i < n; ++i)
    if (votes[i] > votes[best]) best = i;
  *normal = found[best];
  return true;
}

void scentUpdateDirection(LEVEL_OBJECT* o) {
  SCENT_TRAIL* t = scentTrailOf(o);
  xmathVector c, p;
  // Without both positions the old direction and its valid flag stay as they were.
  if (!t || !positionOf(o, &c) || !positionOf(gPlayerLevelObject, &p)) return;
  const xmathVector from{c.x, c.y + kRaise, c.z}, to{p.x, p.y + kRaise, p.z};
  const xmathVector d{p.x - c.x, p.y - c.y, p.z - c.z};
  xmathVector v;
  if (!(xmathNormalizeVector(&d, &v) > 0.0f)) return;  // on the player: the last direction stays
  xmathVector n;
  if (scentFindWall(&from, levelObjectRoom(o), &to, &n)) {
    // Along the wall. Walking straight into it leaves nothing to drift along: the last
    // direction stays.
    const float k = xmathDotProduct(&v, &n);
    // Takes out the part of v that points into the wall and flattens the rest. With v = (0.6, 0,
    // 0.8) and n = (0, 0, -1), k is -0.8 and what is left is (0.6, 0, 0), which normalizes to (1,
    // 0, 0).
    const xmathVector along{v.x - k * n.x, 0.0f, v.z - k * n.z};
    xmathVector u;
    if (!(xmathNormalizeVector(&along, &u) > 1e-4f) || !std::isfinite(u.x + u.z)) return;
    t->direction = u;
  } else {
    // A quarter turn about the vertical axis: (0, 0, 1) becomes (1, 0, 0). The height part is
    // kept, so the length stays 1.
    t->direction = {v.z, v.y, -v.x};
  }
  t->directionValid = 1;
}

SCENT_PUFF* scentSpawnPuff(SCENT_TRAIL* t, const xmathVector* p, const xmathVector* d) {
  // A full trail refuses new puffs and leaves lastSpawn alone, so scentUpdate tries again on its
  // next call.
  if (!t || !p || !d || t->count >= SCENT_MAX_PUFFS) return nullptr;
  SCENT_PUFF* puff = &t->puffs[t->count++];
  puff->life = kPuffLife;
  t->lastSpawn = gWorldTime;
  // Up to about 0.01 of noise per axis makes neighbouring puffs drift slowly apart.
  xmathVector drift{d->x + jitter(0.00002f, 0.01f), d->y + jitter(0.00002f, 0.01f), d->z + jitter(0.00002f, 0.01f)};
  if (!(xmathNormalizeVector(&drift, &puff->drift) > 0.0f)) puff->drift = *d;
  // Tip 0 starts one unit ahead and tip 3 one unit behind. Corners 1 and 2 start at the centre,
  // parted only by the jitter, and relaxing then pulls the four into the rest shape.
  const float along[4] = {1.0f, 0.0f, 0.0f, -1.0f};
  for (int k = 0; k < 4; ++k) {
    puff->corners[k][0] = p->x + along[k] * d->x + jitter(0.0004f, 0.2f);
    puff->corners[k][1] = p->y + along[k] * d->y + jitter(0.0004f, 0.2f) + kRaise;
    puff->corners[k][2] = p->z + along[k] * d->z + jitter(0.0004f, 0.2f);
  }
  return puff;
}

void scentRelaxPuff(SCENT_TRAIL*, SCENT_PUFF* puff) {
  if (!puff) return;
  const float dt = gFrameTime, t = gWorldTime;
  puff->life -= dt;
  float* lead = puff->corners[0];
  lead[0] += puff->drift.x * 2.0f * dt;
  // Life falls while world time grows, so the phase depends on age and puffs born at different
  // times bob out of step.
  lead[1] += puff->drift.y * 2.0f * dt + std::sin(t - puff->life) * dt * 0.3f;
  lead[2] += puff->drift.z * 2.0f * dt;
  for (int c = 0; c < 5; ++c) {
    float* a = puff->corners[kPairs[c][0]];
    float* b = puff->corners[kPairs[c][1]];
    const float dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
    const float L = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (!(L > 1e-6f)) continue;  // coincident corners: no direction to push along
    // Each end takes half the error. At L = 1.0 with rest 0.8, k is 0.1 and both ends move 0.1
    // inwards; below the rest length k is negative and pushes them apart. A later pair disturbs an
    // earlier one, so the shape settles over several calls.
    const float k = (0.5f / L) * (L - kRest[c]);
    a[0] += dx * k, a[1] += dy * k, a[2] += dz * k;
    b[0] -= dx * k, b[1] -= dy * k, b[2] -= dz * k;
  }
}

void scentUpdate(LEVEL_OBJECT* o) {
  SCENT_TRAIL* t = scentTrailOf(o);
  if (!t) return;
  scentUpdateDirection(o);
  // Closes 3% of the gap to 3 per call, whatever the frame time. From 0 the first call gives 0.09.
  t->rate += (3.0f - t->rate) * 0.03f;
  xmathVector c;
  // The 0.1 keeps the divisor above zero while the rate is still near 0. At the full rate a puff
  // is due about every 0.32 s.
  if (t->directionValid && gWorldTime - t->lastSpawn > 1.0f / (t->rate + 0.1f) && positionOf(o, &c))
    scentSpawnPuff(t, &c, &t->direction);
  for (int32_t i = 0; i < t->count;) {
    SCENT_PUFF* puff = &t->puffs[i];
    scentRelaxPuff(t, puff);
    if (puff->life <= 0.0f) {
      *puff = t->puffs[--t->count];  // the last live puff takes its place and is relaxed next
      continue;
    }
    ++i;
  }
}

void scentStart(LEVEL_OBJECT* o) {
  SCENT_TRAIL* t = scentTrailOf(o);
  xmathVector c;
  if (!t || !positionOf(o, &c)) return;
  scentUpdateDirection(o);
  t->rate = 3.0f;
  if (!t->directionValid) return;  // no direction: nothing to spawn along
  // 20 s at 3.1 a second: 62 (in floats the quotient falls just short of it).
  const int32_t n = int32_t(std::floor(double(kPuffLife) * (3.0 + 0.1) + 1e-6));
  for (int32_t i = 0; i < n; ++i) {
    // The age this puff is given: i = 0 is newborn, i = 31 of 62 is 10 s old.
    const float a = float(i) * kPuffLife / float(n);
    SCENT_PUFF* puff = scentSpawnPuff(t, &c, &t->direction);
    if (!puff) break;
    puff->life = kPuffLife - a;
    for (auto& corner : puff->corners) {
      // Moves by the 2 units a second that scentRelaxPuff gives the lead corner, so a 10 s old
      // puff starts 20 units out.
      corner[0] += puff->drift.x * 2.0f * a;
      corner[1] += puff->drift.y * 2.0f * a;
      corner[2] += puff->drift.z * 2.0f * a;
    }
  }
}

// Fades in over the first 3 s and out over the last 0.3 s: life 18.5 and life 0.15 both give about
// 0.5.
float scentAgeFactor(float life) {
  if (life < 0.3f) return life * 3.3333f;
  if (life > 17.0f) return (kPuffLife - life) * 0.33333f;
  return 1.0f;
}

void scentDraw(LEVEL_OBJECT* o) {
  SCENT_TRAIL* t = scentTrailOf(o);
  CAMERA* camera = gCurrentCamera;
  if (!t || t->count == 0 || !camera || !(gSensesBlend > 0.01f) || gDirectorCamActive || cameraIsAnimating(camera))
    return;
  xmathVector c;
  if (!positionOf(o, &c)) return;
  const xmathVector4 at{{c.x, c.y, c.z}, 1.0f};
  PRIM_BLOCK* b = primsOpen(camera, &at, PRIMORDER_OVERLAY);
  if (!b) return;
  primsSetMatrix(b, nullptr, 1);
  primsSetDepthAndAlphaTest(b, 8, 0, 0, 1);
  primsSetTextureFromVRAMTGA(b, 8);
  primsSetBlend(b, 3);
  static const float kUvs[8] = {0, 0, 0, 1, 1, 0, 1, 1};
  for (int32_t i = 0; i < t->count; ++i) {
    if (primsVertexRoom() < 4) break;
    const SCENT_PUFF& puff = t->puffs[i];
    // At full blend and factor 1 this is 192, halved below to an alpha of 96.
    const int32_t a = int32_t(gSensesBlend * scentAgeFactor(puff.life) * 192.0f);
    const uint32_t alpha = uint32_t(a < 0 ? 0 : a) / 2;
    const uint32_t colour = 32u | 127u << 8 | 32u << 16 | (alpha & 0xFF) << 24;
    // As a strip the corners form triangles 0-1-2 and 1-2-3, sharing the edge that kPairs holds at
    // 0.4.
    primsAddStripCopyTextured(b, 4, &puff.corners[0][0], kUvs, &colour, 0);
  }
  primsClose(b);
}
