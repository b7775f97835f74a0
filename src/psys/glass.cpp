// Breakable glass: panes, smashing, the segment test, shard physics, kicks, fence strips and
// drawing.
#include "psys/glass.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ai/ai.h"
#include "ai/controlstate.h"
#include "ai/height.h"
#include "collision/collide.h"
#include "collision/collision.h"
#include "collision/navi.h"
#include "collision/navineeds.h"
#include "collision/room.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "core/useful.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "level/missionalarm.h"
#include "psys/ParticleManager.h"
#include "psys/effects.h"
#include "render/camera.h"
#include "render/model.h"
#include "render/object.h"
#include "render/primbuff.h"
#include "render/sceneneeds.h"
#include "render/xbresource.h"
#include "render/world.h"
#include "sound/sndemit.h"

// Turns the glass definitions held in a model into pane records on their owner's list, and breaks
// an intact pane into up to 48 pieces that fly until they rest or expire. Panes and pieces share
// one record type and pool; a moving piece also holds a record of the shard pool, and the two
// point at each other. A smash builds the pieces, starts their physics, then frees the pane; when
// shard records run short it waits in a queue that glassUpdate drains. Fence panes instead become
// four strips with their own update and drawing. Searches stop at the first record that is not
// intact, so panes must stay ahead of pieces in the list.
GLASS_PANE gGlassPanePool[GLASS_PANE_POOL];
int32_t gGlassPaneCount = 0;
GLASS_SHARD gGlassShardPool[GLASS_SHARD_POOL];
int32_t gGlassShardCount = 0;
GLASS_SHARD* gGlassShardActive = nullptr;
int32_t gGlassSmashQueueCount = 0;
GLASS_FENCE_PIECE gGlassFencePieces[GLASS_FENCE_PIECES];
uint8_t gGlassIncludeFences = 0;
SNDSCRIPT_INSTRUCTION* gGlassShatterSFX = nullptr;
SNDSCRIPT_INSTRUCTION* gMegaClawsSFX = nullptr;

namespace {

// Both free lists are chained through the same next field that the owner's list and the active
// shard list use, so a record has to leave its old list before it is pushed here.
GLASS_PANE* gFreePanes = nullptr;
GLASS_SHARD* gFreeShards = nullptr;
// A smash put off for lack of shard records. The point is in the pane's unit square, not in the
// world, and the force is not kept: glassUpdate carries the smash out with force 1.
struct QUEUED_SMASH {
  GLASS_PANE* pane;
  xmathVector point;
};
QUEUED_SMASH gQueue[GLASS_SMASH_QUEUE];
// Where the sixteen cracks of the current smash meet the border of the unit square, in order round
// it. Each smash overwrites the table, so nothing may keep a pointer into it.
float gCrackPoints[16][2];
// Set for the length of one glassSmashNearest call. While it is true, a smash puts the floors and
// the sill 200 lower, so the pieces drop past the real ground.
bool gFallFar = false;

// One value per row of the piece's matrix, the same for every piece whatever its size. The
// inverses are 0.01225, 0.01225 and 0.0245: the third axis, across the face, resists turning twice
// as much as the other two, as with a flat square plate.
constexpr float kInverseInertia[3] = {81.63265f, 81.63265f, 40.81632f};

// ---- the definition's fields (unaligned reads of the model data) ----
float f32(const uint8_t* d, uint32_t at) {
  float f;
  std::memcpy(&f, d + at, 4);
  return f;
}
// Carries the pane's plane coordinates (x, y, 0) into the space of its bone. Elements 0-2, 4-6 and
// 8-10 are the axes and 12-14 the position; code below reads the axis across the pane straight
// from 8-10.
xmathMatrix defMatrix(const uint8_t* d) {
  xmathMatrix m;
  std::memcpy(m.m, d + glassdef::MATRIX, 64);
  return m;
}
// The corners go round the pane: 0 and 1 bound the edge at v = -0.5, 3 and 2 the edge at v = 0.5.
// This is not the strip order in which a pane record stores its own corners.
float defCorner(const uint8_t* d, int i, int axis) { return f32(d, glassdef::CORNERS + 8 * i + 4 * axis); }
float defUV(const uint8_t* d, int i, int axis) { return f32(d, glassdef::UVS + 8 * i + 4 * axis); }
xmathVector defNormal(const uint8_t* d) {
  return {f32(d, glassdef::PLANE), f32(d, glassdef::PLANE + 4), f32(d, glassdef::PLANE + 8)};
}
// The plane is kept as dot(p, normal) = distance, which is why signedDistance subtracts this
// value.
float defDistance(const uint8_t* d) { return f32(d, glassdef::PLANE + 12); }
// Each edge plane is four floats, the normal and then the distance, in the same space as the
// pane's plane. The inner side of each is the one with the distance of 0 or more.
xmathVector edgeNormal(const uint8_t* d, int k) {
  const uint32_t at = glassdef::EDGES + 16 * uint32_t(k);
  return {f32(d, at), f32(d, at + 4), f32(d, at + 8)};
}
float edgeDistance(const uint8_t* d, int k) { return f32(d, glassdef::EDGES + 16 * uint32_t(k) + 12); }
bool isFence(const uint8_t* d) { return d && d[glassdef::FENCE] == 1; }
// A fence's colour channel: the mean of its definition's two colours, held to a byte (the
// definition's floats are only checked finite).
uint8_t fenceColour(const uint8_t* d, int c) {
  // Two channels of 100 and 180 give 140; 300 and 400 have a mean of 350 and are held to 255. The
  // clamp has to come before the cast, since converting a float outside the byte's range is
  // undefined.
  return uint8_t(std::clamp((f32(d, glassdef::COLOUR_A + 4 * c) + f32(d, glassdef::COLOUR_B + 4 * c)) * 0.5f, 0.0f, 255.0f));
}
int16_t defTexture(const uint8_t* d) {
  int16_t t;
  std::memcpy(&t, d + glassdef::TEXTURE, 2);
  return t;
}
// Read as signed, so a byte of 0xFF is bone -1, which boneMatrix turns into the object's own
// placement.
int8_t defBone(const uint8_t* d) { return int8_t(d[glassdef::BONE]); }
float dot(const xmathVector& a, const xmathVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
xmathVector sub(const xmathVector& a, const xmathVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
xmathVector add(const xmathVector& a, const xmathVector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
xmathVector mul(const xmathVector& a, float k) { return {a.x * k, a.y * k, a.z * k}; }
xmathVector cross(const xmathVector& a, const xmathVector& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float signedDistance(const xmathVector& p, const xmathVector& n, float d) { return dot(p, n) - d; }
// The point must be in the definition's space, so world points go through fromWorld first. A point
// exactly on an edge counts as inside.
bool insideEdges(const uint8_t* def, const xmathVector& p) {
  for (int k = 0; k < 4; ++k)
    if (signedDistance(p, edgeNormal(def, k), edgeDistance(def, k)) < 0.0f) return false;
  return true;
}

// The glass of an object's model.
const uint8_t* modelGlass(const MODEL* m, uint32_t& count) {
  count = m ? modelGlassCount(m) : 0;
  if (!count) return nullptr;
  uint32_t at;
  std::memcpy(&at, m->body + MODEL_OFF_GLASS, 4);
  return m->body + at;
}

// The owner's current matrix of a bone, null when the panes are not carried by a bone.
const xmathMatrix* boneMatrix(const SCENE_OBJECT* owner, int32_t bone, uint32_t copy) {
  // Null tells the callers that no transform is needed: toWorld and fromWorld then hand the point
  // back unchanged.
  if (!owner || (owner->flags & GLASS_OBJECT_SPACE)) return nullptr;
  // A pane of bone -1, or of an object without bone matrices, is carried by the object.
  if (!owner->boneMatrices[copy] || !owner->model || bone < 0 || uint32_t(bone) >= owner->model->boneCount())
    return &owner->placement[copy];
  return &owner->boneMatrices[copy][bone];
}
// Placements and bone matrices are kept in two copies. Smashing, tests and physics read the copy
// named by gMatrixBuffer and drawing the one named by gPrevMatrixBuffer; a pane must be tested and
// placed with the same copy or it shifts by a frame's movement.
uint32_t nowCopy() { return gMatrixBuffer & 1; }
uint32_t drawCopy() { return gPrevMatrixBuffer & 1; }

xmathVector toWorld(const SCENE_OBJECT* owner, int32_t bone, const xmathVector& p) {
  const xmathMatrix* b = boneMatrix(owner, bone, nowCopy());
  if (!b) return p;
  xmathVector out;
  xmathTransformPoint(b, &p, &out);
  return out;
}
// Works out a full matrix inverse on each call. glassLineTest therefore keeps its converted end
// points for as long as the bone stays the same.
xmathVector fromWorld(const SCENE_OBJECT* owner, int32_t bone, const xmathVector& p) {
  const xmathMatrix* b = boneMatrix(owner, bone, nowCopy());
  if (!b) return p;
  xmathMatrix inverse;
  xmathInverseMatrix(b, &inverse);
  xmathVector out;
  xmathTransformPoint(&inverse, &p, &out);
  return out;
}

// A point of the unit square mapped into the pane's plane and into texture space.
void bilinear(const uint8_t* def, float u, float v, float out[2], float uv[2]) {
  // The square runs from -0.5 to 0.5, so adding 0.5 gives blend weights from 0 to 1. With u = 0
  // and v = 0 both weights are 0.5 and the result is the mean of the four corners; v = -0.5 lands
  // on the edge from corner 0 to corner 1.
  const float s = u + 0.5f, t = v + 0.5f;
  for (int a = 0; a < 2; ++a) {
    const float top = defCorner(def, 0, a) + (defCorner(def, 1, a) - defCorner(def, 0, a)) * s;
    const float bottom = defCorner(def, 3, a) + (defCorner(def, 2, a) - defCorner(def, 3, a)) * s;
    out[a] = top + (bottom - top) * t;
    const float utop = defUV(def, 0, a) + (defUV(def, 1, a) - defUV(def, 0, a)) * s;
    const float ubottom = defUV(def, 3, a) + (defUV(def, 2, a) - defUV(def, 3, a)) * s;
    uv[a] = utop + (ubottom - utop) * t;
  }
  // The second texture coordinate is turned over after blending: a blended 0.25 comes out as 0.75.
  uv[1] = 1.0f - uv[1];
}

// ---- the pool ----
void unlinkFromOwner(GLASS_PANE* p) {
  if (!p->owner) return;
  // Walks the links rather than the records, so removing the head needs no special case: the link
  // that is rewritten is then the owner's own glass pointer.
  for (GLASS_PANE** at = &p->owner->glass; *at; at = &(*at)->next)
    if (*at == p) {
      *at = p->next;
      break;
    }
  p->next = nullptr;
}

// A freed record can be handed out again at once, so an entry left in the queue would later smash
// whatever took its place.
void removeFromQueue(GLASS_PANE* p) {
  for (int32_t i = 0; i < gGlassSmashQueueCount; ++i)
    if (gQueue[i].pane == p) {
      // The last entry fills the gap, so the queue's order is not kept. Stepping i back makes the
      // loop look at the entry that was just moved in.
      gQueue[i] = gQueue[--gGlassSmashQueueCount];
      --i;
    }
}

bool gPoolsReady = false;

// Answers a cleared record with just GLASS_IN_USE set, or null when the pool is full and no piece
// can be given up. Because it may destroy existing pieces, a caller must not assume that older
// pieces outlive the call.
GLASS_PANE* allocatePane() {
  if (!gPoolsReady) glassInit();
  if (!gFreePanes) {
    // Pieces of unseen objects go first, every second one; then any piece that is neither an
    // intact pane nor being smashed, skipping ahead four each time.
    bool take = true;
    // This sweep runs through the whole pool and also spares pieces stuck in the frame; the second
    // one may take those too. The pane being smashed is spared by both, since its owner, bone and
    // definition are still read while its pieces are being made.
    for (GLASS_PANE& p : gGlassPanePool)
      if ((p.flags & GLASS_IN_USE) && !(p.flags & (GLASS_INTACT | GLASS_STUCK | GLASS_SMASHING)) &&
          !(p.owner && p.owner->seenByCameras)) {
        if (take) glassDestroyShard(&p);
        take = !take;
      }
    for (int32_t i = 0; !gFreePanes && i < GLASS_PANE_POOL;) {
      GLASS_PANE& p = gGlassPanePool[i];
      if ((p.flags & GLASS_IN_USE) && !(p.flags & (GLASS_INTACT | GLASS_SMASHING))) {
        glassDestroyShard(&p);
        i += 4;
      } else {
        ++i;
      }
    }
  }
  GLASS_PANE* p = gFreePanes;
  if (!p) return nullptr;
  // The link has to be read before the record is cleared, or the rest of the free list would be
  // lost.
  gFreePanes = p->next;
  *p = GLASS_PANE{};
  p->flags = GLASS_IN_USE;
  ++gGlassPaneCount;
  return p;
}

// ---- shard physics helpers ----
void quaternionFromMatrix(const xmathMatrix& m, xmathQuaternion& q) {
  // A quaternion holds rotation alone, so the length of each axis is taken out in a copy first. An
  // axis of zero length is left as it is rather than divided by.
  xmathMatrix r = m;
  for (int row = 0; row < 3; ++row) {
    const xmathVector axis{r.m[row * 4], r.m[row * 4 + 1], r.m[row * 4 + 2]};
    xmathVector n;
    if (xmathNormalizeVector(&axis, &n) > 0.0f) r.m[row * 4] = n.x, r.m[row * 4 + 1] = n.y, r.m[row * 4 + 2] = n.z;
  }
  xmathVector t;
  xmathMatrixToQuaternion(&r, &q, &t);
  xmathNormalizeQuaternionSafe(&q, &q);
}

// The world inverse inertia applied to a vector: into the piece's frame, scaled, and back.
xmathVector inverseInertia(const xmathMatrix& m, const xmathVector& v) {
  xmathVector out{0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    const xmathVector axis{m.m[i * 4], m.m[i * 4 + 1], m.m[i * 4 + 2]};
    // The dot product is the part of v along one axis, which is scaled and put back along the same
    // axis. The axes must be of unit length: v = 0.01 along the third row gives about 0.408 along
    // that row.
    out = add(out, mul(axis, dot(v, axis) * kInverseInertia[i]));
  }
  return out;
}

xmathVector pieceCentre(const GLASS_PANE* p) { return {p->matrix.m[12], p->matrix.m[13], p->matrix.m[14]}; }

// The positions are in the same space as the piece's matrix: the bone's until detach, the world's
// after it. Drawing, kicks and contacts read these stored points, so each change of the matrix or
// corners has to be followed by this call.
void refreshPositions(GLASS_PANE* p) {
  for (int c = 0; c < p->cornerCount(); ++c) {
    const xmathVector local{p->corners[c][0], p->corners[c][1], 0};
    xmathVector w;
    xmathTransformPoint(&p->matrix, &local, &w);
    p->positions[c][0] = w.x, p->positions[c][1] = w.y, p->positions[c][2] = w.z;
  }
}

// The piece leaves its bone: its matrix and the definition's planes go into world space.
void detach(GLASS_SHARD* s) {
  GLASS_PANE* p = s->piece;
  s->detached = true;
  const uint8_t* def = p->definition;
  const xmathMatrix* b = (p->flags & GLASS_WORLD) ? nullptr : boneMatrix(p->owner, p->bone, nowCopy());
  if (b) {
    xmathMatrix world;
    // The piece's matrix comes first and the bone's second: a corner goes from the piece to the
    // bone and then to the world. From here on the bone's movement no longer carries the piece.
    xmathMultiplyMatrix(&p->matrix, b, &world);
    p->matrix = world;
  }
  p->flags |= GLASS_WORLD;
  // The orientation set when the physics started was relative to the bone, so it is taken again
  // from the world matrix. Without this the first step would turn the piece back to its unrotated
  // bone pose.
  quaternionFromMatrix(p->matrix, s->orientation);
  if (!def) return;
  auto plane = [&](const xmathVector& n, float d, xmathVector& outN, float& outD) {
    if (!b) {
      outN = n, outD = d;
      return;
    }
    // A distance cannot be carried over by itself, so a point of the plane is moved and measured
    // again. For the normal (0, 0, 1), distance 2 and a bone shifted by 3 along z, the point (0,
    // 0, 2) becomes (0, 0, 5) and the new distance is 5.
    const xmathVector onPlane = mul(n, d);
    xmathVector wn, wp;
    xmathTransformDirection(b, &n, &wn);
    xmathNormalizeVector(&wn, &wn);
    xmathTransformPoint(b, &onPlane, &wp);
    outN = wn, outD = dot(wp, wn);
  };
  plane(defNormal(def), defDistance(def), s->planeNormal, s->planeDistance);
  // The planes of edges 1 and 2 are kept with the shard to bound the sill: a piece crossing the
  // pane's plane outside them does not touch it.
  plane(edgeNormal(def, 1), edgeDistance(def, 1), s->sideNormal[0], s->sideDistance[0]);
  plane(edgeNormal(def, 2), edgeDistance(def, 2), s->sideNormal[1], s->sideDistance[1]);
}

// One step of one shard: wait out the delay, find the deepest contact, answer it with an impulse,
// then advance momentum, orientation and position. The step can end by freeing the piece or by
// returning the shard record to its pool, so the caller has to fetch the next shard before the
// call and must not use this one after it.
void stepShard(GLASS_SHARD* s, float step) {
  GLASS_PANE* p = s->piece;
  // Until the delay falls below 0 the piece hangs in the frame, still carried by its bone. A delay
  // of 0 lets it go in its first step.
  s->delay -= step;
  if (s->delay >= 0.0f) return;
  if (!s->detached) detach(s);
  // Contacts: the floor on each side of the pane and the sill of its frame.
  refreshPositions(p);
  const int32_t n = p->cornerCount();
  // Holds until a corner is found more than 0.025 above its floor. Without a definition no corner
  // is tested.
  bool resting = true;
  float depth = 0.0f;
  xmathVector normal{0, 1, 0}, at{0, 0, 0};
  float sides[5];
  bool front = false, behind = false;
  // A piece always keeps its definition; one without is moved without contacts.
  if (!p->definition) plat_debug_printf("Bad collision... no pane pointer\n");
  if (p->definition) {
    for (int c = 0; c < n; ++c) {
      const xmathVector w{p->positions[c][0], p->positions[c][1], p->positions[c][2]};
      // The sign tells which side of the pane the corner is on. The floors on the two sides can
      // differ in height, so every corner is measured against the floor of its own side.
      sides[c] = signedDistance(w, s->planeNormal, s->planeDistance);
      (sides[c] >= 0.0f ? front : behind) = true;
      const float h = w.y - (sides[c] >= 0.0f ? p->floorInFront : p->floorBehind);
      if (h > 0.025f) resting = false;
      // The depth is negative below the floor, and the deepest corner alone is kept as the point
      // of contact.
      if (h < depth) depth = h, normal = {0, 1, 0}, at = w;
    }
    if (front && behind) {
      float sillDepth = 0.0f;
      xmathVector sillAt{0, 0, 0};
      for (int c = 0; c < n; ++c) {
        const int e = (c + 1) % n;
        if ((sides[c] >= 0.0f) == (sides[e] >= 0.0f)) continue;
        // One end is at 0 or more and the other below 0, so the divisor cannot be 0. With sides of
        // 0.3 and -0.1, t = 0.3 / 0.4 = 0.75, and the cut lies three quarters of the way to the
        // second corner.
        const float t = sides[c] / (sides[c] - sides[e]);
        const xmathVector a{p->positions[c][0], p->positions[c][1], p->positions[c][2]};
        const xmathVector b{p->positions[e][0], p->positions[e][1], p->positions[e][2]};
        const xmathVector cut = add(a, mul(sub(b, a), t));
        if (signedDistance(cut, s->sideNormal[0], s->sideDistance[0]) <= 0.0f ||
            signedDistance(cut, s->sideNormal[1], s->sideDistance[1]) <= 0.0f)
          continue;
        const float d = cut.y - p->sill;
        if (d < sillDepth) sillDepth = d, sillAt = cut;
      }
      // A piece already well below the sill has passed it.
      if (sillDepth < 0.0f && sillDepth >= -0.1f && sillDepth < depth) {
        // The sill takes the place of the floor contact just when it is the deeper of the two, so
        // one contact at most is answered in a step.
        depth = sillDepth;
        at = sillAt;
        // The push leans half the pane's normal toward the side that already holds the centre, so
        // a piece balanced on the sill slips off to that side.
        const float k = signedDistance(pieceCentre(p), s->planeNormal, s->planeDistance) >= 0.0f ? 0.5f : -0.5f;
        normal = add({0, 1, 0}, mul(s->planeNormal, k));
      }
    }
  }
  xmathVector impulse{0, 0, 0}, angularImpulse{0, 0, 0};
  xmathVector centre = pieceCentre(p);
  if (depth < 0.0f) {
    // The depth is negative, so this moves the centre outward: a depth of -0.02 on the floor lifts
    // it by 0.02. It happens even when the piece is already moving away and gets no impulse.
    centre = sub(centre, mul(normal, depth));
    const xmathVector r = sub(at, centre);
    // The speed of the touching point itself, the turning included. A piece whose centre rises can
    // still have a corner that strikes the floor, and that is what the test below looks at.
    const xmathVector v = add(cross(s->angularVelocity, r), s->velocity);
    const float vn = dot(v, normal);
    if (vn < 0.0f) {
      const xmathVector k = cross(inverseInertia(p->matrix, cross(r, normal)), r);
      // The impulse that sends the contact back at a fifth of its speed. With the contact straight
      // under the centre, the rotation term is 0: for vn = -2 and an inverse mass of 3.333, j =
      // 1.2 * 2 / 3.333 = 0.72, which changes the speed by 2.4 and leaves 0.4 upward.
      const float j = -(1.0f + 0.2f) * vn / (dot(normal, k) + s->inverseMass);
      impulse = mul(normal, j);
      angularImpulse = cross(r, impulse);
      // Friction works on the part of the speed along the surface alone and takes away a tenth of
      // that at each contact. It also has a share in the spin, so a sliding piece starts to
      // tumble.
      const xmathVector friction = mul(sub(v, mul(normal, vn)), s->mass * -0.1f);
      impulse = add(impulse, friction);
      angularImpulse = add(angularImpulse, cross(r, friction));
      ++s->bounces;
    }
  }
  // Gravity is a force and is scaled by the step; the contact impulse is already a change of
  // momentum and is added whole.
  s->momentum = add(s->momentum, add({0, -9.81f * s->mass * step, 0}, impulse));
  // With a mass of 0.3 the limits are 3 for the momentum, which is a speed of 10, and 0.09 for the
  // angular momentum. They are applied before the velocities are derived, so a hard hit cannot
  // throw a piece further than this in a step.
  const float pMax = 10.0f * s->mass, lMax = 0.3f * s->mass;
  if (const float l = xmathVectorLength(&s->momentum); l > pMax) s->momentum = mul(s->momentum, pMax / l);
  s->angularMomentum = add(s->angularMomentum, angularImpulse);
  if (const float l = xmathVectorLength(&s->angularMomentum); l > lMax) s->angularMomentum = mul(s->angularMomentum, lMax / l);
  s->velocity = mul(s->momentum, s->inverseMass);
  s->angularVelocity = inverseInertia(p->matrix, s->angularMomentum);
  const xmathVector w = mul(s->angularVelocity, step);
  xmathQuaternion& q = s->orientation;
  const xmathVector qv{q.x, q.y, q.z};
  // The change of a quaternion q under a turning speed w is half the product of (0, w) and q; this
  // is its scalar part and dv its vector part. The sum is no longer of unit length, hence the
  // normalizing after it, without which the piece would slowly be distorted.
  const float dw = -0.5f * dot(w, qv);
  const xmathVector dv = mul(add(cross(w, qv), mul(w, q.w)), 0.5f);
  q.w += dw, q.x += dv.x, q.y += dv.y, q.z += dv.z;
  xmathNormalizeQuaternionSafe(&q, &q);
  centre = add(centre, mul(s->velocity, step));
  // The matrix is rebuilt from the orientation and the centre, which are what the step really
  // advances. The stored corner points follow it for the drawing.
  xmathQuaternionToMatrix(&q, &centre, &p->matrix);
  refreshPositions(p);
  s->age += gFrameTime;
  // A piece that keeps bouncing or falls without end is removed here. That gives back the shard
  // record as well, so the function has to leave at once.
  if (s->bounces > 150 || s->age > 5.0f) {
    glassDestroyShard(p);
    return;
  }
  // For a mass of 0.3 the spin counts as still below about 0.027; after more than 35 bounces a
  // piece lying on the floor is stopped whatever its spin. The shard record alone is freed: the
  // piece stays on its owner's list and is drawn where it lies.
  if (resting && (dot(s->angularMomentum, s->angularMomentum) < 0.05f * 0.05f * s->mass || s->bounces > 35))
    glassStopShardPhysics(p);
}

// ---- fence strips ----
void edgePoint(const uint8_t* def, int from, int to, float k, float out[3], float uv[2]) {
  for (int a = 0; a < 2; ++a) {
    out[a] = defCorner(def, from, a) + (defCorner(def, to, a) - defCorner(def, from, a)) * k;
    uv[a] = defUV(def, from, a) + (defUV(def, to, a) - defUV(def, from, a)) * k;
  }
  out[2] = 0.0f;
}

// A strip across the fence between two cuts. s0 and s1 are the places of the cuts on the side from
// corner 0 to 3, t0 and t1 those on the side from 1 to 2. The end at s0, t0 is the one a hinged
// strip hangs by, so the caller picks the direction by the order of the values.
void createFencePiece(const uint8_t* def, MODEL* model, int32_t room, float s0, float s1, float t0, float t1,
                      bool hinged, float floor) {
  GLASS_FENCE_PIECE* f = nullptr;
  for (GLASS_FENCE_PIECE& slot : gGlassFencePieces)
    if (!(slot.flags & 1)) {
      f = &slot;
      break;
    }
  // With all slots in use, a random strip is replaced, so a new cut is shown even when many older
  // strips are still hanging.
  if (!f) f = &gGlassFencePieces[useful_rand() % GLASS_FENCE_PIECES];
  *f = GLASS_FENCE_PIECE{};
  f->flags = 1;
  f->matrix = defMatrix(def);
  for (int c = 0; c < 3; ++c)
    f->colour[c] = fenceColour(def, c);
  f->colour[3] = 128;
  f->model = model;
  f->room = int16_t(room);
  f->textureIndex = defTexture(def);
  // Five pairs at 0, 1/4, 1/2, 3/4 and 1 of the way, one vertex on each side, form a strip of ten
  // vertices. With s0 = 0 and s1 = 0.2 the pair at k = 4 is at s = 0.1. The inner pairs are what
  // lets the strip bend.
  for (int k = 0; k <= 8; k += 2) {
    const float s = s0 + (s1 - s0) * float(k) / 8.0f, t = t0 + (t1 - t0) * float(k) / 8.0f;
    edgePoint(def, 0, 3, s, f->vertices[k], f->uvs[k]);
    edgePoint(def, 1, 2, t, f->vertices[k + 1], f->uvs[k + 1]);
  }
  xmathVector origin;
  // A hinged strip takes the middle of its first pair as origin, so that curling leaves the
  // attached end in place. A loose one takes the mean of its two end pairs and so spins about its
  // middle.
  if (hinged)
    origin = {(f->vertices[0][0] + f->vertices[1][0]) * 0.5f, (f->vertices[0][1] + f->vertices[1][1]) * 0.5f, 0};
  else
    origin = {(f->vertices[0][0] + f->vertices[1][0] + f->vertices[8][0] + f->vertices[9][0]) * 0.25f,
              (f->vertices[0][1] + f->vertices[1][1] + f->vertices[8][1] + f->vertices[9][1]) * 0.25f, 0};
  for (auto& v : f->vertices) v[0] -= origin.x, v[1] -= origin.y;
  xmathVector t;
  xmathTransformPoint(&f->matrix, &origin, &t);
  // The matrix moves to the place the origin had, which makes up for taking the origin off the
  // vertices: the strip looks unmoved when it is cut.
  f->matrix.m[12] = t.x, f->matrix.m[13] = t.y, f->matrix.m[14] = t.z;
  // Bit 1 marks a slot in use, 2 a strip that has come to rest with its vertices in the world, and
  // 4 one that flies freely. The last is taken away again at the end for a hinged strip, whose
  // velocity and spin then go unused.
  f->flags |= 4;
  f->velocity = {float(effectsRandom() % 1000) * 0.004f - 2.0f, float(effectsRandom() % 1000) * 0.001f + 4.0f,
                 float(effectsRandom() % 1000) * 0.004f - 2.0f};
  f->spin = {float(effectsRandom() % 1000) * 0.004f - 2.0f, float(effectsRandom() % 1000) * 0.004f - 2.0f,
             float(effectsRandom() % 1000) * 0.004f - 2.0f};
  f->curl = 1.0f;
  // The alpha of a flying strip is 64 times the life left, so a life of 2 starts at 128, the same
  // value the colour was given above, and the strip fades without a jump.
  f->life = 2.0f;
  f->curlDirection = uint16_t(useful_rand() & 1);
  f->floor = floor;
  if (hinged) f->flags &= ~4u;
}

// The room ids whose glass a search walks: the room and, when asked, the room beyond a portal
// near the point.
int32_t roomsNear(int32_t roomId, const xmathVector& p, float portalReach, int32_t out[2]) {
  int32_t n = 0;
  out[n++] = roomId;
  if (portalReach > 0.0f) {
    const int32_t other = room_beyond_nearest_portal(roomId, p, portalReach);
    // The room itself comes first and is not entered twice. A neighbour that has no room record is
    // left out.
    if (other >= 0 && other != roomId && roomGet(other)) out[n++] = other;
  }
  return n;
}
SCENE_OBJECT* roomObject(int32_t roomId) {
  ROOM* r = roomGet(roomId);
  return r ? r->sceneObject : nullptr;
}

// Reads four corners, so it is meant for whole panes; a triangular piece has three. The mean is
// taken in the bone's space and then moved to the world once.
xmathVector paneCentre(const GLASS_PANE* p) {
  xmathVector sum{0, 0, 0};
  for (int c = 0; c < 4; ++c) {
    const xmathVector local{p->corners[c][0], p->corners[c][1], 0};
    xmathVector q;
    xmathTransformPoint(&p->matrix, &local, &q);
    sum = add(sum, q);
  }
  return toWorld(p->owner, p->bone, mul(sum, 0.25f));
}

// A point of the owner's bone space as the pane's local point (u, v, 0), clamped to the square.
xmathVector localPoint(const GLASS_PANE* pane, const xmathVector& inBone) {
  const xmathMatrix m = defMatrix(pane->definition);
  xmathMatrix inverse;
  xmathInverseMatrix(&m, &inverse);
  xmathVector q;
  xmathTransformPoint(&inverse, &inBone, &q);
  const uint8_t* d = pane->definition;
  // Turns a plane position into the square of -0.5 to 0.5 by dividing by the pane's size: x = 0.5
  // on a pane 2 wide gives u = 0.25. A size of 0 gives 0. The second value changes sign, since y
  // grows upward and v grows toward the edge from corner 3 to 2.
  const float width = defCorner(d, 1, 0) - defCorner(d, 0, 0), height = defCorner(d, 1, 1) - defCorner(d, 2, 1);
  const float u = width != 0.0f ? q.x / width : 0.0f, v = height != 0.0f ? q.y / height : 0.0f;
  return {std::fmax(-0.5f, std::fmin(0.5f, u)), -std::fmax(-0.5f, std::fmin(0.5f, v)), 0.0f};
}

}  // namespace

// ---------------------------------------------------------------- panes and pieces

void glassInit() {
  // Rebuilds both pools from nothing and does not look at the owners, whose lists would still
  // point at the cleared records; glassReset empties those first. The loops run downward so that
  // record 0 is the first to be handed out.
  gPoolsReady = true;
  gFreePanes = nullptr;
  for (int32_t i = GLASS_PANE_POOL - 1; i >= 0; --i) {
    gGlassPanePool[i] = GLASS_PANE{};
    gGlassPanePool[i].next = gFreePanes;
    gFreePanes = &gGlassPanePool[i];
  }
  gGlassPaneCount = 0;
  gGlassSmashQueueCount = 0;
  gFreeShards = nullptr;
  gGlassShardActive = nullptr;
  for (int32_t i = GLASS_SHARD_POOL - 1; i >= 0; --i) {
    gGlassShardPool[i] = GLASS_SHARD{};
    gGlassShardPool[i].next = gFreeShards;
    gFreeShards = &gGlassShardPool[i];
  }
  gGlassShardCount = 0;
  glassClearFencePieces();
}

// The lists have to be emptied while the records still name their owners, which means that the
// owners must still exist when this is called.
void glassReset() {
  for (GLASS_PANE& p : gGlassPanePool)
    if ((p.flags & GLASS_IN_USE) && p.owner) p.owner->glass = nullptr;
  glassInit();
}

void glassCreateObjectPanes(SCENE_OBJECT* object) {
  if (!object) return;
  // The old list is dropped without freeing its panes, so the object must hold none at this point;
  // glassDestroyObjectPanes is what gives them back.
  object->glass = nullptr;
  uint32_t count = 0;
  const uint8_t* defs = modelGlass(object->model, count);
  // The whole square in strip order, two corners of one edge and then two of the other, because
  // the corners are later drawn as a triangle strip in the order they are stored.
  static const float kCorners[4][2] = {{-0.5f, 0.5f}, {0.5f, 0.5f}, {-0.5f, -0.5f}, {0.5f, -0.5f}};
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* def = defs + i * GLASS_DEF_SIZE;
    const xmathMatrix m = defMatrix(def);
    GLASS_PANE* p = glassCreatePiece(kCorners[0], kCorners[1], kCorners[2], kCorners[3], 4, def, &m, object,
                                     defBone(def), GLASS_INTACT, nullptr);
    if (p) p->definition = def;
  }
}

// Each destroyed record unlinks itself from the head of the list, so the loop ends with an empty
// list. Pieces still on the list go along with the panes.
void glassDestroyObjectPanes(SCENE_OBJECT* object) {
  if (!object) return;
  while (object->glass) {
    GLASS_PANE* p = object->glass;
    if (!(p->flags & GLASS_IN_USE)) {
      object->glass = p->next;  // never left on a list, but a stale link must not loop
      continue;
    }
    glassDestroyShard(p);
  }
}

// The distance is in bytes, from the old place of the model data to the new one. Pieces are moved
// as well as panes, since both read their definition later on. Calling it twice for one move would
// shift the pointers twice.
void glassReloadModel(SCENE_OBJECT* object, intptr_t distance) {
  if (!object) return;
  for (GLASS_PANE* p = object->glass; p; p = p->next)
    if (p->definition) p->definition += distance;
}

// Frees a pane or a piece alike. The order matters: the queue entry and the physics go while the
// record is still valid, and the owner's list is mended before next is reused for the free list.
void glassDestroyShard(GLASS_PANE* p) {
  if (!p || !ASSERT(p->flags & GLASS_IN_USE, "Bad glass shard in glassDestroyShard")) return;
  removeFromQueue(p);
  if (p->physics) glassStopShardPhysics(p);
  unlinkFromOwner(p);
  p->flags = 0;
  p->owner = nullptr;
  p->next = gFreePanes;
  gFreePanes = p;
  --gGlassPaneCount;
}

// Builds a pane or a piece from points of the unit square. The first two points are the outer edge
// and the rest follow in strip order; a count of 3 makes a triangle. Missing points or a missing
// definition give null, and so does a pool with nothing to give up, so callers have to test the
// answer.
GLASS_PANE* glassCreatePiece(const float* p0, const float* p1, const float* p2, const float* p3, int32_t count,
                             const uint8_t* def, const xmathMatrix* matrix, SCENE_OBJECT* owner, int32_t bone,
                             uint8_t flags, const GLASS_PANE* source) {
  if (!def || !p0 || !p1 || !p2 || (count == 4 && !p3)) return nullptr;
  uint8_t colour[4] = {128, 128, 128, 128};
  if (isFence(def))
    for (int c = 0; c < 3; ++c)
      colour[c] = fenceColour(def, c);
  GLASS_PANE* p = allocatePane();
  if (!ASSERT(p != nullptr, "Run out of glass shards")) return nullptr;
  p->textureIndex = defTexture(def);
  p->bone = int8_t(bone);
  p->definition = def;
  p->owner = owner;
  // New records go to the tail. The panes are made first, so they stay ahead of all pieces, and
  // the searches that stop at the first record that is not intact still see every whole pane.
  if (owner) {
    GLASS_PANE** tail = &owner->glass;
    while (*tail) tail = &(*tail)->next;
    *tail = p;
  }
  if (matrix) p->matrix = *matrix;
  else xmathIdentityMatrix(&p->matrix);
  // The outer piece of a sector that spans a corner of the square takes that corner first.
  const float* points[5];
  int32_t n = 0;
  static const float kSquare[4][2] = {{0.5f, 0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}, {-0.5f, -0.5f}};
  // Between a crack ending on the right edge, say (0.5, 0.3), and the next ending at (0.2, 0.5),
  // the corner (0.5, 0.5) would be left out. Put first, it adds one triangle to the strip, which
  // gives five corners. Exact comparison works because the clipping of the cracks stores exactly
  // 0.5 or -0.5.
  if (p0[0] == 0.5f && p1[1] == 0.5f) points[n++] = kSquare[0];
  else if (p0[1] == -0.5f && p1[0] == 0.5f) points[n++] = kSquare[1];
  else if (p0[1] == 0.5f && p1[0] == -0.5f) points[n++] = kSquare[2];
  else if (p0[0] == -0.5f && p1[1] == -0.5f) points[n++] = kSquare[3];
  points[n++] = p0, points[n++] = p1, points[n++] = p2;
  if (count == 4) points[n++] = p3;
  float cx = 0, cy = 0;
  for (int32_t i = 0; i < n; ++i) {
    bilinear(def, points[i][0], points[i][1], p->corners[i], p->uvs[i]);
    std::memcpy(p->colours[i], colour, 4);
    cx += p->corners[i][0], cy += p->corners[i][1];
  }
  // The corners are made relative to their mean and the matrix is moved there, so the piece turns
  // about its own middle while its place stays the same. Corners at x = 1 and x = 3 become -1 and
  // 1 around 2.
  cx /= float(n), cy /= float(n);
  for (int32_t i = 0; i < n; ++i) p->corners[i][0] -= cx, p->corners[i][1] -= cy;
  const xmathVector centre{cx, cy, 0};
  xmathVector t;
  xmathTransformPoint(&p->matrix, &centre, &t);
  p->matrix.m[12] = t.x, p->matrix.m[13] = t.y, p->matrix.m[14] = t.z;
  p->cornerByte = uint8_t(n & 0xF);
  p->flags |= flags;
  refreshPositions(p);
  // The floors and the sill are found once for the smashed pane and copied, which spares each of
  // its pieces the search.
  if (source) p->floorBehind = source->floorBehind, p->floorInFront = source->floorInFront, p->sill = source->sill;
  return p;
}

// Looks down from two opposite corners of the pane's bounds, moved off its plane by side, and
// answers the lowest floor in the owner's room and the rooms linked to it. The sign of side picks
// the front or the back. A pane without an owner has no room to search and gets -1000.
float glassFloorBelowPane(const GLASS_PANE* pane, float side) {
  if (!pane || !pane->owner) return -1000.0f;
  float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
  for (int c = 0; c < pane->cornerCount(); ++c)
    for (int a = 0; a < 2; ++a) lo[a] = std::fmin(lo[a], pane->corners[c][a]), hi[a] = std::fmax(hi[a], pane->corners[c][a]);
  xmathVector points[2];
  const xmathVector local[2] = {{lo[0], lo[1], side}, {hi[0], hi[1], side}};
  for (int k = 0; k < 2; ++k) {
    xmathVector q;
    xmathTransformPoint(&pane->matrix, &local[k], &q);
    points[k] = (pane->flags & GLASS_WORLD) ? q : toWorld(pane->owner, pane->bone, q);
  }
  float lowest = 1e30f;
  int32_t where = pane->owner->room;
  ROOM* room = roomGet(pane->owner->room);
  for (const xmathVector& q : points) {
    int32_t rooms[1 + ROOM_MAX_LINKED];
    int32_t n = 0;
    rooms[n++] = pane->owner->room;
    if (room)
      for (int32_t k = 0; k < room->linkedCount && k < ROOM_MAX_LINKED; ++k) rooms[n++] = room->linked[k];
    for (int32_t k = 0; k < n; ++k) {
      if (!roomGet(rooms[k])) continue;
      const float h = heightGetFloorHeight(rooms[k], &q, 0, nullptr);
      if (h < lowest) lowest = h, where = rooms[k];
    }
  }
  // No floor under either point: one 1000 below the pane stands in for it, and a falling piece
  // runs out of its five seconds first.
  if (lowest >= 1e30f) return points[0].y - 1000.0f;
  const uint32_t mission = gMission & 0xFFFF;
  ROOM* found = roomGet(where);
  if ((mission == 2 || mission == 3) && found && found->sceneObject && found->sceneObject->model &&
      (found->sceneObject->model->flags & 0x1000))
    return lowest - 1000.0f;
  // A floor at exactly the height of the first point is not taken as ground under the pane, and
  // the answer is put 1000 lower.
  if (lowest == points[0].y) return lowest - 1000.0f;
  return lowest;
}

// The point is in the pane's unit square, and null means its middle. The force acts along the
// third axis of the definition's matrix, and its sign picks the side to which the pieces fly. The
// pane may still be intact afterwards, when the smash was queued or refused, so callers have to
// look at its flags before they go on with the list.
void glassSmashPane(GLASS_PANE* pane, const xmathVector* point, float force) {
  if (!pane || !(pane->flags & GLASS_INTACT) || !pane->definition) return;
  const uint8_t* def = pane->definition;
  SCENE_OBJECT* owner = pane->owner;
  const xmathVector at = point ? *point : xmathVector{0, 0, 0};
  if (isFence(def)) {
    if (pane->electricObject) return;
    glassCutFence(def, owner ? owner->model : nullptr, owner ? owner->room : -1, &at, glassFloorBelowPane(pane, 0.5f));
    pane->flags &= ~GLASS_SMASHING;
    glassDestroyShard(pane);
    return;
  }
  // Sixteen sectors of three pieces need up to 48 shard records. With fewer free, the pane stays
  // whole and waits its turn; the flag keeps it from being queued twice, and a full queue leaves
  // it unbroken.
  if (GLASS_SHARD_POOL - gGlassShardCount < 48) {
    if (!(pane->flags & GLASS_QUEUED) && gGlassSmashQueueCount < GLASS_SMASH_QUEUE) {
      gQueue[gGlassSmashQueueCount++] = {pane, at};
      pane->flags |= GLASS_QUEUED;
    }
    return;
  }
  if (!ASSERT(pane->flags & GLASS_INTACT, "Can't smash this pane/shard (glassSmashPane)")) return;
  pane->flags |= GLASS_SMASHING;
  // The impact point is kept inside the square, so the clipping of each crack along its ray
  // never divides by a point beyond the edge.
  const float u = std::fmax(-0.5f, std::fmin(0.5f, std::isfinite(at.x) ? at.x : 0.0f));
  const float v = std::fmax(-0.5f, std::fmin(0.5f, std::isfinite(at.y) ? at.y : 0.0f));
  for (int i = 0; i < 16; ++i) {
    // A step is a sixteenth of a turn and the random part stays under half a step, so the cracks
    // keep their order round the square and no two cross.
    const float a = float(i) * 0.3926991f + float(useful_rand() % 100) * 0.0019634955f;
    // A length of 2 is longer than the diagonal of the square, about 1.41, so from every point
    // inside it the end falls outside and gets clipped to an edge.
    float x = u + 2.0f * std::sin(a), y = v - 2.0f * std::cos(a);
    // Slides the end back along its own ray. From the middle, the end (1.6, -1.2) becomes y = -1.2
    // + 1.1 * 1.2 / 1.6 = -0.375 at x = 0.5. The later tests use the point already moved, so an
    // end beyond two edges is brought back to the nearer one.
    if (x > 0.5f) y -= (x - 0.5f) * (y - v) / (x - u), x = 0.5f;
    if (x < -0.5f) y -= (x + 0.5f) * (y - v) / (x - u), x = -0.5f;
    if (y > 0.5f) x -= (y - 0.5f) * (x - u) / (y - v), y = 0.5f;
    if (y < -0.5f) x -= (y + 0.5f) * (x - u) / (y - v), y = -0.5f;
    gCrackPoints[i][0] = x, gCrackPoints[i][1] = y;
  }
  const uint32_t mission = gMission & 0xFFFF;
  const float g = (mission == 7 || (mission == 3 && owner && owner->room == 109)) ? 2.0f : 1.0f;
  // Floors are looked up at a distance in front of and behind the pane, not right under it. The
  // 0.05 added keeps the pieces a little above the ground they land on.
  pane->floorInFront = glassFloorBelowPane(pane, g) + 0.05f;
  pane->floorBehind = glassFloorBelowPane(pane, -g) + 0.05f;
  pane->sill = (owner && (owner->flags & GLASS_OBJECT_SPACE)) ? edgeDistance(def, 0) + 0.05f
                                                              : std::fmin(pane->floorInFront, pane->floorBehind);
  if (gFallFar) pane->floorInFront -= 200.0f, pane->floorBehind -= 200.0f, pane->sill -= 200.0f;
  const xmathMatrix m = defMatrix(def);
  const xmathVector unit{u, v, 0};
  float impact2[2], impactUV[2];
  bilinear(def, u, v, impact2, impactUV);
  const xmathVector inPlane{impact2[0], impact2[1], 0};
  xmathVector impact;
  xmathTransformPoint(&m, &inPlane, &impact);
  // The push is six times the force along the axis across the pane: a force of 4 gives 24. How
  // much of it a piece receives depends on its distance from the impact.
  const xmathVector J = mul({m.m[8], m.m[9], m.m[10]}, force * 6.0f);
  const float centre[2] = {u, v};
  (void)unit;
  for (int i = 0; i < 16; ++i) {
    const int nx = (i + 1) % 16;
    // The share of the impact point in each mix: 0 is the end of the crack, 1 the impact. The
    // first pair stays between 0.2 and 0.4475 and the second between 0.5 and 0.7475, so the inner
    // ring cannot pass the outer one and the middle pieces do not fold over.
    const float f1 = 0.2f + float(useful_rand() % 100) * 0.0025f, f2 = 0.2f + float(useful_rand() % 100) * 0.0025f;
    const float f3 = 0.5f + float(useful_rand() % 100) * 0.0025f, f4 = 0.5f + float(useful_rand() % 100) * 0.0025f;
    auto mix = [&](float f, const float* q, float out[2]) {
      out[0] = f * u + (1.0f - f) * q[0], out[1] = f * v + (1.0f - f) * q[1];
    };
    float A[2], B[2], C[2], D[2];
    mix(f1, gCrackPoints[i], A), mix(f2, gCrackPoints[nx], B), mix(f3, gCrackPoints[i], C), mix(f4, gCrackPoints[nx], D);
    GLASS_PANE* outer = glassCreatePiece(gCrackPoints[i], gCrackPoints[nx], A, B, 4, def, &m, owner, pane->bone, 0, pane);
    GLASS_PANE* middle = glassCreatePiece(A, B, C, D, 4, def, &m, owner, pane->bone, 0, pane);
    GLASS_PANE* inner = glassCreatePiece(C, D, centre, nullptr, 3, def, &m, owner, pane->bone, 0, pane);
    if (outer) {
      // A quarter of the outer pieces stay in the frame and get no physics until a kick moves
      // them. Of the others, 26 in 64 leave at once, and the rest wait up to 1.98 seconds.
      if ((useful_rand() & 63) < 16) {
        outer->flags |= GLASS_STUCK;
      } else {
        const float delay = (useful_rand() & 63) < 26 ? 0.0f : float(useful_rand() % 100) * 0.02f;
        glassStartShardPhysics(outer, &J, &impact, delay);
      }
    }
    // Either piece may be null when the pool had nothing left; the call then does nothing.
    glassStartShardPhysics(middle, &J, &impact, 0.0f);
    glassStartShardPhysics(inner, &J, &impact, 0.0f);
  }
  const xmathVector world = owner ? toWorld(owner, pane->bone, impact) : impact;
  Mission_AlertCharactersToNoise(&world, nullptr, owner ? owner->room : -1, nullptr);
  // The navigation under the pane is opened while the record still holds its matrix and corners,
  // so this has to come before the pane is freed.
  if (owner && (owner->flags & GLASS_OPENS_NAVIGATION)) naviOpenTrianglesUnderPane(pane);
  pane->flags &= ~GLASS_SMASHING;
  glassDestroyShard(pane);
  const float sound[3] = {world.x, world.y, world.z};
  if (gGlassShatterSFX) sndemit_play_position_soundscript(sound, gGlassShatterSFX, 0.0f, 3, __FILE__, __LINE__);
  if (gPlayerLevelObject) Mission_FireObjectTrigger(gPlayerLevelObject, 46);
}

// The point is in the world here, unlike in glassSmashPane. A force of exactly -1, or no point,
// asks for a random impact within 0.3 of the middle and a force of 1, so -1 cannot be used as a
// real force.
void glassSmashPaneAtPoint(GLASS_PANE* pane, const xmathVector* point, float force) {
  if (!pane || !pane->definition) return;
  if (force == -1.0f || !point) {
    const xmathVector local{float(effectsRandom() % 1000) * 0.0006f - 0.3f, float(effectsRandom() % 1000) * 0.0006f - 0.3f,
                            0};
    glassSmashPane(pane, &local, 1.0f);
    return;
  }
  const xmathVector inBone = fromWorld(pane->owner, pane->bone, *point);
  const xmathVector local = localPoint(pane, inBone);
  // A point on the positive side of the plane turns the force round, so the same positive force
  // works from either side of the pane.
  if (signedDistance(inBone, defNormal(pane->definition), defDistance(pane->definition)) > 0.0f) force = -force;
  glassSmashPane(pane, &local, force);
}

namespace {
// The nearest intact glass pane of a room's list to a point, starting from the given distance.
GLASS_PANE* nearestIn(SCENE_OBJECT* o, const xmathVector& p, float& best) {
  GLASS_PANE* found = nullptr;
  for (GLASS_PANE* g = o ? o->glass : nullptr; g && (g->flags & GLASS_INTACT) && g->definition; g = g->next) {
    if (isFence(g->definition)) continue;
    const xmathVector c = paneCentre(g);
    const xmathVector d = sub(c, p);
    const float l = xmathVectorLength(&d);
    if (l < best) best = l, found = g;
  }
  return found;
}
}  // namespace

void glassSmashNearest(int32_t roomId, const xmathVector* point, float force, int32_t fallFar) {
  if (!point) return;
  if (!roomGet(roomId)) {
    // A script naming no room: refused, and the script goes on.
    plat_debug_printf("Glass prob: no room %d\n", int(roomId));
    return;
  }
  // The flag has to be cleared again once the smash is done, or later smashes would lose their
  // floors as well.
  gFallFar = fallFar != 0;
  int32_t rooms[2];
  const int32_t n = roomsNear(roomId, *point, 50.0f, rooms);
  float best = 999999.9f;
  GLASS_PANE* nearest = nullptr;
  // The best distance is carried from room to room, so a pane of the neighbour wins just when it
  // is nearer than the one found before.
  for (int32_t k = 0; k < n; ++k)
    if (GLASS_PANE* g = nearestIn(roomObject(rooms[k]), *point, best)) nearest = g;
  if (nearest) glassSmashPaneAtPoint(nearest, point, force);
  gFallFar = false;
}

void glassSmashInRadius(int32_t roomId, const xmathVector* point, float radius) {
  if (!point || !roomGet(roomId)) return;
  int16_t rooms[20];
  const int32_t n = build_list_of_rooms_touching_sphere(roomId, *point, radius, 20, rooms);
  for (int32_t k = 0; k < n && k < 20; ++k) {
    SCENE_OBJECT* o = roomObject(rooms[k]);
    // The list changes as panes go: restart from the head after each smash.
    for (bool again = true; again && o;) {
      again = false;
      for (GLASS_PANE* g = o->glass; g && (g->flags & GLASS_INTACT) && g->definition; g = g->next) {
        if (isFence(g->definition) || (g->flags & GLASS_QUEUED)) continue;
        const xmathVector d = sub(paneCentre(g), *point);
        if (xmathVectorLength(&d) < radius) {
          glassSmashPaneAtPoint(g, nullptr, -1.0f);
          // If the smash was merely queued, the pane is still intact and the walk goes on; the
          // queued flag then skips it. If it broke, g has left the list and its next link cannot
          // be followed, so the walk starts again from the head.
          again = !(g->flags & GLASS_IN_USE) || !(g->flags & GLASS_INTACT);
          if (again) break;
        }
      }
    }
  }
}

// Answers 1 when at least one pane broke; a smash that was just queued does not count. The player
// is refused here, as is an object without AI, without a current state or outside a room.
int32_t glassSmashByCharacter(LEVEL_OBJECT* c, float reach) {
  if (!c || c == gPlayerLevelObject || !c->sceneObject || c->sceneObject->room < 0 || !c->ai || !c->ai->currentState)
    return 0;
  if (!stateAiFollowsFloor(c) && !(c->ai->currentState->stateFlags & 0x2000006u)) return 0;
  SCENE_OBJECT* so = c->sceneObject;
  const xmathMatrix& now = so->placement[gPrevMatrixBuffer & 1];
  const xmathMatrix& then = so->placement[gMatrixBuffer & 1];
  const xmathVector cur{now.m[12], now.m[13], now.m[14]}, prev{then.m[12], then.m[13], then.m[14]};
  int32_t rooms[2];
  const int32_t n = roomsNear(so->room, prev, reach, rooms);
  int32_t smashed = 0;
  for (int32_t k = 0; k < n; ++k) {
    SCENE_OBJECT* o = roomObject(rooms[k]);
    for (bool again = true; again && o;) {
      again = false;
      for (GLASS_PANE* g = o->glass; g && (g->flags & GLASS_INTACT) && g->definition; g = g->next) {
        const uint8_t* def = g->definition;
        const xmathVector p0 = fromWorld(o, g->bone, prev), p1 = fromWorld(o, g->bone, cur);
        const float s0 = signedDistance(p0, defNormal(def), defDistance(def));
        const float s1 = signedDistance(p1, defNormal(def), defDistance(def));
        // Breaks the pane when the two placements lie on opposite sides of it, or when the first
        // is within reach and nearer to the plane than the second. Distances of 0.1 and -0.1 hit
        // by the sign; 0.2 and 0.3 hit with a reach of 0.5.
        const bool hit = (std::fabs(s0) < std::fabs(s1) && std::fabs(s0) < reach) || s0 * s1 < 0.0f;
        if (!hit || !insideEdges(def, p0)) continue;
        const xmathVector local = localPoint(g, p0);
        glassSmashPane(g, &local, s0 < 0.0f ? 4.0f : -4.0f);
        if (!(g->flags & GLASS_IN_USE) || !(g->flags & GLASS_INTACT) || g->owner != o) {
          smashed = 1;
          again = true;
          break;
        }
      }
    }
  }
  return smashed;
}

void glassSmashObjectFraction(SCENE_OBJECT* object, float fraction) {
  if (!object) return;
  GLASS_PANE* panes[50];
  int32_t count = 0;
  // The panes are gathered before any is broken, since a smash changes the list being walked. At
  // most 50 are considered.
  for (GLASS_PANE* g = object->glass; g && count < 50; g = g->next)
    if (g->flags & GLASS_INTACT) panes[count++] = g;
  if (!count) return;
  // Spreads the smashes evenly over the list: ten panes at a fraction of 0.25 give n = 2 and a
  // step of 5, so panes 0 and 5 break. A fraction of 0 still breaks one.
  int32_t n = int32_t(float(count) * std::fmin(1.0f, std::fmax(0.0f, fraction)));
  if (n < 1) n = 1;
  const int32_t step = count / n;
  const xmathVector centre{0, 0, 0};
  for (int32_t i = 0; i < count; i += step)
    if (panes[i]->flags & GLASS_INTACT) glassSmashPane(panes[i], &centre, 1.0f);
}

// Answers with the first pane in list order that the segment meets, which need not be the one
// nearest to its start. When given, nearest is lowered to the least distance of either end from
// the plane of a pane tested, and set to 0 on a hit, so the caller has to start it with a large
// value.
int32_t glassLineTest(SCENE_OBJECT* object, const xmathVector* a, const xmathVector* b, xmathVector* outPoint,
                      xmathVector* outNormal, float, GLASS_PANE** outPane, xmathVector* outLocal, float* nearest,
                      int32_t includeFences) {
  if (!object || !object->glass || !a || !b) return 0;
  int32_t cachedBone = -1000;
  xmathVector p0 = *a, p1 = *b;
  const xmathMatrix* bm = nullptr;
  for (GLASS_PANE* g = object->glass; g; g = g->next) {
    if (!(g->flags & GLASS_INTACT)) return 0;
    const uint8_t* def = g->definition;
    if (!def) continue;
    if (isFence(def) && !includeFences && !gGlassIncludeFences) continue;
    // Neighbouring panes often share a bone, so the end points are converted again just when it
    // changes. The starting value of -1000 does not fit a bone's signed byte, which makes the
    // first pane convert.
    if (!(object->flags & GLASS_OBJECT_SPACE) && g->bone != cachedBone) {
      cachedBone = g->bone;
      bm = boneMatrix(object, g->bone, nowCopy());
      p0 = fromWorld(object, g->bone, *a);
      p1 = fromWorld(object, g->bone, *b);
    }
    const xmathVector n = defNormal(def);
    const float d0 = signedDistance(p0, n, defDistance(def)), d1 = signedDistance(p1, n, defDistance(def));
    if (nearest) *nearest = std::fmin(*nearest, std::fmin(std::fabs(d0), std::fabs(d1)));
    if (d0 * d1 > 0.0f) continue;
    // Equal distances can get here just when both are 0, with the segment lying in the plane; its
    // start is then taken, and the division by 0 is avoided. Otherwise 3 and -1 give t = 0.75.
    const float t = d0 == d1 ? 0.0f : d0 / (d0 - d1);
    const xmathVector hit = add(p0, mul(sub(p1, p0), t));
    if (!insideEdges(def, hit)) continue;
    xmathVector wp = hit, wn = n;
    if (bm && !(object->flags & GLASS_OBJECT_SPACE)) {
      xmathTransformPoint(bm, &hit, &wp);
      xmathTransformDirection(bm, &n, &wn);
      xmathNormalizeVector(&wn, &wn);
    }
    const xmathVector along = sub(*b, *a);
    // The normal is turned against the direction of the segment, so the caller gets the face that
    // was struck whichever way the definition's plane points.
    if (dot(along, wn) > 0.0f) wn = mul(wn, -1.0f);
    if (outPoint) *outPoint = wp;
    if (outNormal) *outNormal = wn;
    if (outPane) *outPane = g;
    if (outLocal) *outLocal = localPoint(g, hit);
    if (nearest) *nearest = 0.0f;
    return 1;
  }
  return 0;
}

// Kind 0 takes glass, 1 takes fences, and other values take both. A pane counts when one of its
// four corners lies in the box, which is widened by 0.2 on each side. More than ten matches answer
// -1 with the ten places already filled, so the answer has to be tested before it is used as a
// count.
int32_t glassFindPanesInBox(int32_t roomId, const xmathMatrix* matrix, const float box[6], int32_t kind,
                            GLASS_FOUND out[10], int32_t searchNeighbour) {
  if (!matrix || !box || !out) return 0;
  if (!roomGet(roomId)) {
    plat_debug_printf("Shard prob: no room %d\n", int(roomId));
    return 0;
  }
  const xmathVector at{matrix->m[12], matrix->m[13], matrix->m[14]};
  int32_t rooms[2];
  const int32_t nr = roomsNear(roomId, at, searchNeighbour ? 20.0f : 0.0f, rooms);
  const float grown[6] = {box[0] - 0.2f, box[1] - 0.2f, box[2] - 0.2f, box[3] + 0.2f, box[4] + 0.2f, box[5] + 0.2f};
  int32_t found = 0;
  for (int32_t k = 0; k < nr; ++k) {
    SCENE_OBJECT* o = roomObject(rooms[k]);
    for (GLASS_PANE* g = o ? o->glass : nullptr; g && (g->flags & GLASS_INTACT) && g->definition; g = g->next) {
      const bool fence = isFence(g->definition);
      if ((kind == 0 && fence) || (kind == 1 && !fence)) continue;
      bool touches = false;
      for (int c = 0; c < 4 && !touches; ++c) {
        const xmathVector local{g->corners[c][0], g->corners[c][1], 0};
        xmathVector q;
        xmathTransformPoint(&g->matrix, &local, &q);
        q = sub(toWorld(o, g->bone, q), at);
        xmathVector inBox;
        xmathInverseRotateVector(matrix, &q, &inBox);
        touches = collisionBoxOverlapsSphere(grown, inBox, 0.0f);
      }
      if (!touches) continue;
      if (found == 10) {
        plat_debug_printf("Too many shards: the box meets more than 10 panes\n");
        return -1;
      }
      out[found++] = {g, int16_t(rooms[k])};
    }
  }
  return found;
}

// ---------------------------------------------------------------- shard physics

void glassStartShardPhysics(GLASS_PANE* piece, const xmathVector* impulse, const xmathVector* point, float delay) {
  // A piece that already flies keeps its shard record and is started afresh with its momentum
  // cleared. One that lies still or is stuck in the frame gets a new record and moves again.
  if (!piece) return;
  GLASS_SHARD* s = piece->physics;
  if (!gPoolsReady) glassInit();
  if (!s) {
    if (!ASSERT(gFreeShards != nullptr, "Run out of glass shard physics")) return;
    s = gFreeShards;
    gFreeShards = s->next;
    *s = GLASS_SHARD{};
    s->next = gGlassShardActive;
    gGlassShardActive = s;
    s->piece = piece;
    piece->physics = s;
    ++gGlassShardCount;
  }
  s->mass = 0.3f, s->inverseMass = 3.3333333f, s->bounces = 0;
  s->momentum = s->angularMomentum = s->velocity = s->angularVelocity = {0, 0, 0};
  quaternionFromMatrix(piece->matrix, s->orientation);
  // Each part of the starting spin is random: with a mass of 0.3 the range is 0.03, giving values
  // from 0.015 down to -0.0147. A delayed piece gets a fifth of that and no push, so it simply
  // drops out of the frame.
  const float range = (delay > 0.0f ? 0.02f : 0.1f) * s->mass;
  float* l = &s->angularMomentum.x;
  for (int k = 0; k < 3; ++k) l[k] = range * 0.5f - float(useful_rand() % 100) * range * 0.01f;
  if (delay <= 0.0f && point) {
    const xmathVector off = sub(pieceCentre(piece), *point);
    // Pieces spread away from the impact at twice their distance from it per second. The point has
    // to be in the same space as the piece's matrix for the difference to mean anything.
    s->momentum = mul(off, 2.0f * s->mass);
    const float d = std::fmax(std::fabs(off.x), std::fabs(off.y));
    // The push fades to nothing at 0.6 from the impact, measured along the larger of the x and y
    // offsets. At 0.2, with an impulse of 24, it adds 24 * 0.4 * 0.3 = 2.88 to the momentum.
    if (impulse) s->momentum = add(s->momentum, mul(*impulse, std::fmax(0.0f, 0.6f - d) * s->mass));
  }
  s->delay = delay;
}

// Gives the shard record back and leaves the piece where it is. Both pointers between the two are
// cleared, since the record may soon serve another piece.
void glassStopShardPhysics(GLASS_PANE* piece) {
  if (!piece || !piece->physics) return;
  GLASS_SHARD* s = piece->physics;
  GLASS_SHARD** at = &gGlassShardActive;
  while (*at && *at != s) at = &(*at)->next;
  if (!ASSERT(*at != nullptr, "Couldn't find physics to destroy")) return;
  *at = s->next;
  s->piece = nullptr;
  s->next = gFreeShards;
  gFreeShards = s;
  --gGlassShardCount;
  piece->physics = nullptr;
}

void glassUpdate(float dt) {
  if (gGlassSmashQueueCount > 0) {
    // One waiting smash is done per call, the last queued first. The entry is copied and taken off
    // before the smash, which may itself change the queue, and the flag is cleared so that the
    // pane could be queued anew.
    QUEUED_SMASH q = gQueue[gGlassSmashQueueCount - 1];
    if (GLASS_SHARD_POOL - gGlassShardCount >= 48) {
      --gGlassSmashQueueCount;
      q.pane->flags &= ~GLASS_QUEUED;
      glassSmashPane(q.pane, &q.point, 1.0f);
    }
  }
  if (!gGlassShardActive) return;
  // When dt is longer than the real frame time, it is split into two equal steps, which keeps the
  // contacts steadier than one long step would.
  const int steps = dt > gRealFrameTime ? 2 : 1;
  const float step = dt / float(steps);
  for (int k = 0; k < steps; ++k)
    for (GLASS_SHARD* s = gGlassShardActive; s;) {
      // The step may return s to the free list, where its next link leads elsewhere, so the
      // following shard is read first.
      GLASS_SHARD* next = s->next;
      if (s->piece) stepShard(s, step);
      s = next;
    }
}

void glassKickShards(SCENE_OBJECT* character, SCENE_OBJECT* glassObject) {
  // A frozen frame has no movement to take an impulse from; nor is anything kicked while the game
  // camera traces its sight lines.
  if (!character || !glassObject || gFrameTime <= 0.0f || gGameCamSightTestActive) return;
  const xmathMatrix& now = character->placement[gPrevMatrixBuffer & 1];
  const xmathMatrix& then = character->placement[gMatrixBuffer & 1];
  const xmathVector cur{now.m[12], now.m[13] + 0.7f, now.m[14]}, prev{then.m[12], then.m[13] + 0.7f, then.m[14]};
  bool any = false;
  // The first pass marks the panes and pieces whose plane the character crossed between its two
  // placements. The plane has no bounds here; the second pass checks how near each piece is. With
  // no mark set, that costlier pass is skipped.
  for (GLASS_PANE* g = glassObject->glass; g; g = g->next) {
    g->passThrough = 0;
    if (!g->definition) continue;
    const xmathMatrix* b = boneMatrix(glassObject, g->bone, nowCopy());
    xmathVector p0 = prev, p1 = cur;
    if (b) p0 = fromWorld(glassObject, g->bone, prev), p1 = fromWorld(glassObject, g->bone, cur);
    const xmathVector n = defNormal(g->definition);
    const float d = defDistance(g->definition);
    if (signedDistance(p0, n, d) * signedDistance(p1, n, d) < 0.0f) g->passThrough = 1, any = true;
  }
  if (!any) return;
  // The character's horizontal movement divided by the frame time, which is a speed; the test for
  // a frame time of 0 above protects this division.
  const xmathVector impulse{(prev.x - cur.x) / gFrameTime, 0, (prev.z - cur.z) / gFrameTime};
  for (GLASS_PANE* g = glassObject->glass; g; g = g->next) {
    if ((g->flags & GLASS_INTACT) || !g->passThrough || isFence(g->definition)) continue;
    for (int c = 0; c < g->cornerCount(); ++c) {
      xmathVector w{g->positions[c][0], g->positions[c][1], g->positions[c][2]};
      if (!(g->flags & GLASS_WORLD)) w = toWorld(glassObject, g->bone, w);
      const xmathVector d = sub(w, prev);
      // Compares squares: 0.49 is a distance of 0.7. One corner within it is enough, and the loop
      // ends there so that the piece is not started more than once.
      if (dot(d, d) < 0.49f) {
        // The impact point in the piece's own space (its bone's until it flies).
        const xmathVector from = (g->flags & GLASS_WORLD) ? prev : fromWorld(glassObject, g->bone, prev);
        glassStartShardPhysics(g, &impulse, &from, 0.0f);
        break;
      }
    }
  }
}

void glassKickShards(LEVEL_OBJECT* character) {
  if (!character || !character->sceneObject) return;
  ROOM* room = roomGet(character->sceneObject->room);
  if (!room) return;
  if (room->sceneObject && room->sceneObject->glass) glassKickShards(character->sceneObject, room->sceneObject);
  // The rooms linked to the character's own are done too, since glass lying by a doorway may
  // belong to the list of the neighbour.
  for (int32_t k = 0; k < room->linkedCount && k < ROOM_MAX_LINKED; ++k)
    if (SCENE_OBJECT* o = roomObject(room->linked[k]); o && o->glass) glassKickShards(character->sceneObject, o);
}

// ---------------------------------------------------------------- drawing

namespace {
// A model's texture when its texture set has it; a model whose set is missing draws its glass
// untextured rather than failing the primitive layer's check.
void setModelTexture(PRIM_BLOCK* block, const MODEL* model, int32_t index) {
  const CXBPackedResource* r = model ? model->resource : nullptr;
  if (r && r->textures && index >= 0 && uint32_t(index) < r->textureCount) primsSetTextureFromModel(block, model, index);
}
// Red ends up in the lowest byte and alpha in the highest: {128, 128, 128, 64} becomes 0x40808080.
uint32_t primColour(const uint8_t c[4]) {
  return uint32_t(c[0]) | (uint32_t(c[1]) << 8) | (uint32_t(c[2]) << 16) | (uint32_t(c[3]) << 24);
}
}  // namespace

void glassDrawObject(CAMERA* camera, SCENE_OBJECT* object) {
  if (!camera || !object || !object->glass) return;
  int32_t base = 58;
  if ((gMission & 0xFFFF) == 4) {
    ROOM* r = roomGet(gPlayerRoom);
    if (r && r->sceneObject && r->sceneObject->model && (r->sceneObject->model->flags & 0x1000)) base = 128;
  }
  const int32_t range = 128 - base;
  const xmathMatrix& view = camera->view[drawCopy()];
  PRIM_BLOCK* block = nullptr;
  const uint8_t* lastDef = nullptr;
  int32_t lastTexture = -1;
  for (GLASS_PANE* g = object->glass; g; g = g->next) {
    if (!g->definition || g->cornerCount() < 3) continue;
    // Five vertices is the most a single piece can need. When fewer are left the loop stops, and
    // the open block is still closed below.
    if (primsVertexRoom() < 5) break;
    const bool onBone = !(g->flags & GLASS_WORLD) && !(object->flags & GLASS_OBJECT_SPACE);
    const xmathMatrix* b = onBone ? boneMatrix(object, g->bone, drawCopy()) : nullptr;
    // Pieces of one pane share a block, placed in the drawing order by the centre of their
    // definition. A change of definition closes the block and opens another, and the texture is
    // then set again.
    if (g->definition != lastDef || !block) {
      if (block) primsClose(block);
      const xmathMatrix m = defMatrix(g->definition);
      xmathVector c{m.m[12], m.m[13], m.m[14]};
      if (b) xmathTransformPoint(b, &c, &c);
      const xmathVector4 at{{c.x, c.y, c.z}, 1.0f};
      block = primsOpen(camera, &at, PRIMORDER_OT);
      if (!block) return;
      primsSetBlend(block, 3);
      primsSetTextureWrap(block, 1, 1);
      lastDef = g->definition;
      lastTexture = -1;
    }
    if (g->textureIndex != lastTexture) {
      setModelTexture(block, object->model, g->textureIndex);
      lastTexture = g->textureIndex;
    }
    xmathVector n{g->matrix.m[8], g->matrix.m[9], g->matrix.m[10]};
    if (b) xmathTransformDirection(b, &n, &n);
    xmathVector vn;
    xmathTransformDirection(&view, &n, &vn);
    xmathNormalizeVector(&vn, &vn);
    uint8_t colour[4];
    std::memcpy(colour, g->colours[0], 4);
    // Glass is more opaque seen at a slant: with a base of 58, a pane facing the camera gets alpha
    // 58 and one seen edge-on gets 128. A base of 128 leaves a range of 0 and makes the angle
    // irrelevant. Fences keep a fixed 128.
    colour[3] = isFence(g->definition) ? 128 : uint8_t(base + int32_t((1.0f - std::fabs(vn.z)) * float(range)));
    primsSetMatrix(block, b, b ? 0 : 1);
    uint32_t colours[5];
    for (uint32_t& c : colours) c = primColour(colour);
    primsAddStripCopyTextured(block, g->cornerCount(), &g->positions[0][0], &g->uvs[0][0], colours, 1);
  }
  if (block) primsClose(block);
}

// ---------------------------------------------------------------- fences

void glassCutFence(const uint8_t* def, MODEL* model, int32_t roomId, const xmathVector*, float floor) {
  if (!def) return;
  float a[2], bb[2], c[2];
  for (int k = 0; k < 2; ++k) {
    // Three cuts for each side of the fence, held in the order bb, a, c so that the strips do not
    // cross: a lies from 0.25 to just under 0.75, bb is at most 0.25 and below a, and c is at
    // least 0.75. With a = 0.5 and a random part of 0.8, bb = min(0.25, 0.4) = 0.25.
    a[k] = float(effectsRandom() % 1000) * 0.0005f + 0.25f;
    bb[k] = std::fmin(0.25f, float(effectsRandom() % 1000) * a[k] * 0.001f);
    c[k] = std::fmax(0.75f, a[k] + float(effectsRandom() % 1000) * (1.0f - a[k]) * 0.001f);
  }
  SCENE* scene = scenehooks::gameScene();
  xmathMatrix m = defMatrix(def);
  create_particle_system("m1fence", nullptr, &m, nullptr, -1, 1.0f, scene, roomId, 0);
  xmathMatrix back = m;
  // The same effect is started three times: along the pane's third axis, against it, and with that
  // axis pointing straight up.
  for (int i = 8; i < 11; ++i) back.m[i] = -back.m[i];
  create_particle_system("m1fence", nullptr, &back, nullptr, -1, 1.0f, scene, roomId, 0);
  xmathMatrix up;
  xmathIdentityMatrix(&up);
  up.m[5] = 0, up.m[6] = 1, up.m[9] = 1, up.m[10] = 0;
  up.m[12] = m.m[12], up.m[13] = m.m[13], up.m[14] = m.m[14];
  create_particle_system("m1fence", nullptr, &up, nullptr, -1, 1.0f, scene, roomId, 0);
  // The two outer strips are hinged at the ends of the fence and the two inner ones fly off. The
  // last two run from the far end toward a, so that the hinged one has its fixed end at 1.
  createFencePiece(def, model, roomId, 0.0f, bb[0], 0.0f, bb[1], true, floor);
  createFencePiece(def, model, roomId, bb[0], a[0], bb[1], a[1], false, floor);
  createFencePiece(def, model, roomId, c[0], a[0], c[1], a[1], false, floor);
  createFencePiece(def, model, roomId, 1.0f, c[0], 1.0f, c[1], true, floor);
  // The fence's plane as a pane record for the navigation's box under it.
  GLASS_PANE outline;
  outline.matrix = m;
  outline.cornerByte = 4;
  for (int k = 0; k < 4; ++k) outline.corners[k][0] = defCorner(def, k, 0), outline.corners[k][1] = defCorner(def, k, 1);
  naviOpenTrianglesUnderPane(&outline);
  const float at[3] = {m.m[12], m.m[13], m.m[14]};
  if (gMegaClawsSFX) sndemit_play_position_soundscript(at, gMegaClawsSFX, 0.0f, 3, __FILE__, __LINE__);
}

void glassUpdateFencePieces() {
  const float dt = gFrameTime;
  for (GLASS_FENCE_PIECE& f : gGlassFencePieces) {
    if (!(f.flags & 1)) continue;
    if (!(f.flags & 2)) {
      if (f.curl > 0.0f) {
        const float k = f.curlDirection == 1 ? 4.0f : -4.0f;
        for (auto& v : f.vertices) {
          // Each vertex turns about the x axis by an angle that grows with its y, so the far end
          // moves most and the strip rolls up instead of tilting as a whole. At y = 0, the hinge,
          // the angle is 0.
          const float angle = dt * f.curl * k * v[1];
          const float cs = std::cos(angle), sn = std::sin(angle);
          const float y = v[1] * cs - v[2] * sn, z = v[1] * sn + v[2] * cs;
          v[1] = y, v[2] = z;
        }
        // The curl falls by a fixed amount per call, not per second, and ends after about 25
        // updates.
        f.curl = std::fmax(0.0f, f.curl - 0.04f);
      }
      // A hinged strip that has finished curling gets its vertices moved into the world once; bit
      // 2 keeps this from being repeated and tells the drawing to leave the matrix out. Such a
      // strip has no life running down.
      if (f.curl <= 0.0f && !(f.flags & 4)) {
        for (auto& v : f.vertices) {
          const xmathVector local{v[0], v[1], v[2]};
          xmathVector w;
          xmathTransformPoint(&f.matrix, &local, &w);
          v[0] = w.x, v[1] = w.y, v[2] = w.z;
        }
        f.flags |= 2;
      }
    }
    if (f.flags & 4) {
      f.life -= dt;
      if (f.life < 0.0f) {
        f.flags = 0;
        continue;
      }
      f.colour[3] = uint8_t(std::fmin(255.0f, std::fmax(0.0f, f.life * 64.0f)));
      xmathMatrix turn;
      xmathEulerToRotationMatrix(&turn, dt * f.spin.x, dt * f.spin.y, dt * f.spin.z);
      const xmathVector t{f.matrix.m[12], f.matrix.m[13], f.matrix.m[14]};
      xmathMatrix turned;
      // The turn goes before the matrix, so the strip spins about its own axes. The position was
      // saved beforehand and is written back with the movement added, so the turn has no effect on
      // it.
      xmathMultiplyMatrix(&turn, &f.matrix, &turned);
      f.matrix = turned;
      f.velocity.y -= dt * 9.81f;
      f.matrix.m[12] = t.x + dt * f.velocity.x, f.matrix.m[13] = t.y + dt * f.velocity.y,
      f.matrix.m[14] = t.z + dt * f.velocity.z;
    }
  }
}

void glassDrawFencePieces() {
  SCENE* scene = scenehooks::gameScene();
  for (int32_t i = 0; i < gVisibleCameraCount && i < 8; ++i) {
    CAMERA* camera = gVisibleCameras[i];
    if (!camera || !camera->viewBit) continue;
    for (GLASS_FENCE_PIECE& f : gGlassFencePieces) {
      if (!(f.flags & 1)) continue;
      ROOM* room = roomGet(f.room);
      // A strip whose room is gone, or whose scene has either of these flags set, is given up here
      // in the drawing rather than in the update.
      if (!room || (scene && (scene->flags & 0x6))) {
        f.flags = 0;
        continue;
      }
      if (!room->sceneObject || !(room->sceneObject->seenByCameras & camera->viewBit)) continue;
      if (primsVertexRoom() < 10) return;
      const bool settled = f.flags & 2;
      xmathVector4 at{{f.matrix.m[12], f.matrix.m[13], f.matrix.m[14]}, 1.0f};
      // The vertices of a settled strip are already in the world, so its first vertex gives the
      // sorting position and no matrix is set; a second transform would throw it out of place.
      if (settled) at = {{f.vertices[0][0], f.vertices[0][1], f.vertices[0][2]}, 1.0f};
      PRIM_BLOCK* block = primsOpen(camera, &at, PRIMORDER_OT);
      if (!block) return;
      primsSetMatrix(block, settled ? nullptr : &f.matrix, settled ? 1 : 0);
      setModelTexture(block, f.model, f.textureIndex);
      primsSetBlend(block, 3);
      primsSetTextureWrap(block, 1, 1);
      uint32_t colours[10];
      for (uint32_t& c : colours) c = primColour(f.colour);
      primsAddStripCopyTextured(block, 10, &f.vertices[0][0], &f.uvs[0][0], colours, 1);
      primsClose(block);
    }
  }
}

void glassClearFencePieces() {
  for (GLASS_FENCE_PIECE& f : gGlassFencePieces) f.flags = 0;
}
