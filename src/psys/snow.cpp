// Snow furrows: trails, segments, caps, refills, recycling and drawing.
#include "psys/snow.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "collision/navi.h"
#include "collision/navineeds.h"
#include "collision/room.h"
#include "core/gamestate.h"
#include "core/platform/vyx/plat.h"
#include "level/levelobj.h"
#include "psys/ParticleManager.h"
#include "render/camera.h"
#include "render/object.h"
#include "render/primbuff.h"
#include "render/sceneneeds.h"

// Presses furrows into the snow behind moving characters. effectsUpdateSnowTrough, run per
// character and frame, asks effectsDoSnowCollision for the snow depth and starts a trail or
// lengthens it with effectsSnowAddSegment; effectsUpdateSnow then drops idle owners, removes
// refilled segments and recycles old ones, and effectsDrawSnow draws the rest. Trails and segments
// live in two fixed pools in gSnow, a trail being a chain from oldest to newest segment with a
// rounded cap at either end. effectsInitSnow has to run first, as it allocates the pools and
// builds the cap templates and lights.
SNOW_SYSTEM gSnow;

namespace {

// The widest half section: 0.55 from kSection times the largest width factor, 1.3. The cap texture
// coordinates are scaled by the same 0.715.
constexpr float kBoxGrowth = 0.715f;
constexpr uint32_t kManualBursts = 0x800;
// The furrow's profile from side to side, as x and y. Points 1-2 and 5-6 are the raised lips, 3-4
// the floor, and 0 and 7 the outer feet. The y is multiplied by the depth, so at depth 0.4 a lip
// stands 0.1 above the section's origin and the floor lies 0.4 below it.
constexpr float kSection[8][2] = {{-0.55f, -1}, {-0.45f, 0.25f}, {-0.35f, 0.25f}, {-0.3f, -1},
                                  {0.3f, -1},   {0.35f, 0.25f},  {0.45f, 0.25f},  {0.55f, -1}};
constexpr float kRingU[8] = {0, 0.078f, 0.156f, 0.359f, 0.641f, 0.852f, 0.922f, 1.0f};
// Steps of 60 degrees over a half turn, so the first slice lies on one side of the furrow and the
// last on the other.
constexpr float kSliceAngles[SNOW_CAP_SLICES] = {0.0f, 1.0471976f, 2.0943951f, 3.1415927f};

struct LightSet {
  int32_t count;
  xmathVector directions[3];
  float colours[3][3];
  float ambient[3];
  bool brighten;
};
LightSet gLights;
xmathVector gRingNormals[8];
// Cap templates, per end (0 start, 1 end): positions and normals of each slice's four points.
xmathVector gCapPoints[2][SNOW_CAP_SLICES][4];
xmathVector gCapNormals[2][SNOW_CAP_SLICES][4];
float gCapUvs[2][SNOW_CAP_SLICES][4][2];

uint32_t gSnowBytes = 0;

const xmathMatrix* placement(const LEVEL_OBJECT* o, int buffer) {
  return o && o->sceneObject ? &o->sceneObject->placement[buffer & 1] : nullptr;
}
// The ahead point of a placement: 0.25 along its z axis.
xmathVector aheadOf(const xmathMatrix& m) {
  return {m.m[12] + 0.25f * m.m[8], m.m[13] + 0.25f * m.m[9], m.m[14] + 0.25f * m.m[10]};
}
float horizontalDistance(const xmathVector& a, const xmathVector& b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}
bool finite(const xmathVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The horizontal unit vector from a toward b; false when they coincide.
bool horizontalDirection(const xmathVector& a, const xmathVector& b, xmathVector* out) {
  const xmathVector d{b.x - a.x, 0.0f, b.z - a.z};
  const float l = std::sqrt(d.x * d.x + d.z * d.z);
  // Written as a negated comparison so that a NaN length is refused too.
  if (!(l > 1e-5f) || !std::isfinite(l)) return false;
  *out = {d.x / l, 0.0f, d.z / l};
  return true;
}

// The box only grows while a trail lives: freeing segments does not shrink it, and it restarts
// when the record begins a new trail. It may therefore cover ground without a furrow, which is
// harmless to a first rough test.
void growBox(SNOW_TRAIL* t, const xmathVector& p) {
  t->boxMin = {std::min(t->boxMin.x, p.x - kBoxGrowth), std::min(t->boxMin.y, p.y - kBoxGrowth),
               std::min(t->boxMin.z, p.z - kBoxGrowth)};
  t->boxMax = {std::max(t->boxMax.x, p.x + kBoxGrowth), std::max(t->boxMax.y, p.y + kBoxGrowth),
               std::max(t->boxMax.z, p.z + kBoxGrowth)};
}

// The section's frame at a position: Z along the direction, X = Z x n, Y = Z x X, turned over
// when Y points down.
xmathMatrix sectionFrame(const xmathVector& position, const xmathVector& direction, const xmathVector& normal) {
  xmathMatrix m;
  xmathIdentityMatrix(&m);
  xmathMatrixFromZAndHint(&direction, &normal, &m);
  // Turns Y and Z over together. Negating one axis alone would mirror the section and reverse its
  // winding.
  if (m.m[5] < 0.0f)
    for (int k : {4, 5, 6, 8, 9, 10}) m.m[k] = -m.m[k];
  m.m[3] = m.m[7] = m.m[11] = 0.0f;
  m.m[12] = position.x, m.m[13] = position.y, m.m[14] = position.z, m.m[15] = 1.0f;
  return m;
}

// A seed for the width and the jitter that depends only on place and slope, so rebuilding a cap or
// ring at the same spot gives the same shape again. At x 2, z 3 on level ground it is 5.
float kOf(const xmathVector& p, const xmathVector& n) { return std::fabs(n.y * p.z + p.x); }

// A template point scaled, placed and given its fixed jitter; its lit colour.
void buildVertex(const xmathMatrix& m, float k, float w, float depth, const xmathVector& point,
                 const xmathVector& normal, float out[3], uint32_t* colour) {
  const xmathVector scaled{point.x * w, point.y * depth, point.z * w};
  xmathVector world;
  xmathTransformPoint(&m, &scaled, &world);
  world.x += std::fmod(k * world.x, 0.05f) - 0.025f;
  world.z += std::fmod(k * world.z, 0.05f) - 0.025f;
  // A bad coordinate collapses the vertex onto the section's origin instead of reaching the vertex
  // buffer.
  if (!finite(world)) world = {m.m[12], m.m[13], m.m[14]};
  out[0] = world.x, out[1] = world.y, out[2] = world.z;
  xmathVector n;
  xmathTransformDirection(&m, &normal, &n);
  *colour = effectsSnowLight(&n);
}

// Mission 2 gets one coloured light with its colours used as they are; the others get three grey
// lights whose result effectsSnowLight lifts into a brighter range. The choice is made at
// initialisation, so a change of mission needs effectsInitSnow again before the snow's light
// follows.
void setLights(int32_t mission) {
  gLights = LightSet{};
  if (mission == 2) {
    gLights.count = 1;
    gLights.directions[0] = {0.7861049f, 0.3996f, 0.471542f};
    const float c[3] = {59, 34, 17.5f};
    std::memcpy(gLights.colours[0], c, sizeof c);
    gLights.ambient[0] = 29, gLights.ambient[1] = 43, gLights.ambient[2] = 45;
    gLights.brighten = false;
    return;
  }
  gLights.count = 3;
  gLights.directions[0] = {0.707f, -0.707f, 0};
  gLights.directions[1] = {-0.707f, -0.707f, 0};
  gLights.directions[2] = {0, -0.707f, 0.707f};
  const float grey[3] = {30, 40, 70};
  for (int i = 0; i < 3; ++i) gLights.colours[i][0] = gLights.colours[i][1] = gLights.colours[i][2] = grey[i];
  gLights.ambient[0] = gLights.ambient[1] = gLights.ambient[2] = 10;
  gLights.brighten = true;
}

// Derives the normals of the profile and sweeps its left half around the vertical axis to make
// both caps. All of it is in unit size; buildVertex applies width and depth later.
void buildTemplates() {
  for (int i = 0; i < 8; ++i) {
    // The tangent at a point runs between its two neighbours. Clamping the indices gives the two
    // outer points a one-sided tangent instead of reading past the table.
    const int a = std::max(i - 1, 0), b = std::min(i + 1, 7);
    const xmathVector d{kSection[b][0] - kSection[a][0], kSection[b][1] - kSection[a][1], 0.0f};
    static const xmathVector kZ{0, 0, 1};
    xmathVector c;
    xmathCrossProduct(&d, &kZ, &c);
    if (!(xmathNormalizeVector(&c, &gRingNormals[i]) > 0.0f)) gRingNormals[i] = {0, 1, 0};
  }
  for (int end = 0; end < 2; ++end) {
    // The start cap bulges back (along the section's +z, the way back), the end cap forward.
    const float side = end == 0 ? -1.0f : 1.0f;
    for (int s = 0; s < SNOW_CAP_SLICES; ++s) {
      const float c = std::cos(kSliceAngles[s]), sn = std::sin(kSliceAngles[s]);
      for (int i = 0; i < 4; ++i) {
        const float x = kSection[i][0], y = kSection[i][1];
        // At 0 degrees this is the left half of the profile, at 180 its mirror image: point 0 goes
        // from x -0.55 to 0.55, which is where point 7 lies. effectsSnowLinkCap relies on this
        // when it joins the last slice to points 7 down to 4.
        gCapPoints[end][s][i] = {x * c, y, side * x * sn};
        const xmathVector& n = gRingNormals[i];
        gCapNormals[end][s][i] = {n.x * c, n.y, side * n.x * sn};
        // Maps x from -0.715..0.715 to 0..1, and on the next line the distance from the ring from
        // 0..0.715 to 0..1. For x -0.55 that gives 0.165 x 0.699301, about 0.115.
        gCapUvs[end][s][i][0] = (gCapPoints[end][s][i].x + 0.715f) * 0.699301f;
        gCapUvs[end][s][i][1] = std::fabs(gCapPoints[end][s][i].z) * 1.3986f;
      }
    }
  }
}

// The object must not be null, since a null would match a trail without an owner.
SNOW_TRAIL* ownedTrail(const LEVEL_OBJECT* o) {
  for (int32_t i = 0; i < SNOW_TRAIL_COUNT; ++i)
    if (gSnow.trails[i].owner == o) return &gSnow.trails[i];
  return nullptr;
}

bool roomSeenBy(int16_t roomId, const CAMERA* camera) {
  ROOM* room = roomGet(roomId);
  return room && room->sceneObject && camera && (room->sceneObject->seenByCameras & camera->viewBit);
}

// Gives up ownership only. The segments stay in the snow until they are refilled or recycled, and
// the record becomes free once the last of them is gone.
void release(SNOW_TRAIL* t) { t->owner = nullptr; }

// Copies the outer feet of both rings in triangle strip order, near pair then far pair. The
// depth-only pass of effectsDrawSnow uses this quad.
void floorQuad(SNOW_SEGMENT* s) {
  const int corner[4][2] = {{0, 0}, {0, 7}, {1, 0}, {1, 7}};
  for (int k = 0; k < 4; ++k) std::memcpy(s->floor[k], s->rings[corner[k][0]][corner[k][1]], sizeof s->floor[k]);
}

// Frees the run of marked segments from one end of the chain: from the oldest (fromOldest) or
// from the newest, while marked.
void freeMarkedFromEnd(SNOW_TRAIL* t, bool fromOldest) {
  while (true) {
    SNOW_SEGMENT* s = fromOldest ? t->oldest : t->newest;
    if (!s || !s->refill) return;
    // Neighbour and stop condition are read before the free, which clears the segment's links. The
    // cap is rebuilt only for the last of the run, where the furrow will really end.
    SNOW_SEGMENT* next = fromOldest ? s->newer : s->older;
    const bool last = !next || !next->refill;
    effectsSnowFreeSegment(s, last);
    if (last) return;
  }
}

// Removes the whole marked run around a segment. A run touching either end of the chain just
// shortens it; one in the middle splits the trail in two. With A B C D E and C, D marked, the
// trail keeps its owner and E, while a second record takes A B.
void refillRun(SNOW_SEGMENT* s) {
  SNOW_SEGMENT* first = s;
  while (first->older && first->older->refill) first = first->older;
  SNOW_SEGMENT* last = s;
  while (last->newer && last->newer->refill) last = last->newer;
  // Looked up while the chain is whole, because the search goes by the chain's oldest segment.
  SNOW_TRAIL* t = effectsSnowTrailOfSegment(s);
  if (!t) return;
  if (!first->older) {
    freeMarkedFromEnd(t, true);
    return;
  }
  if (!last->newer) {
    freeMarkedFromEnd(t, false);
    return;
  }
  SNOW_TRAIL* copy = effectsSnowFreeTrail();
  if (!copy) return;  // no free trail record: the run waits
  *copy = *t;
  copy->owner = nullptr;
  // Cuts the chain in front of s: the copy ends at the older neighbour and the trail starts at s.
  // The marked segments on both sides of the cut are then freed. Neither part can run empty, since
  // an unmarked segment was found beyond each end of the run.
  copy->newest = s->older;
  s->older->newer = nullptr;
  s->older = nullptr;
  t->oldest = s;
  while (t->oldest && t->oldest->refill) effectsSnowFreeSegment(t->oldest, true);
  while (copy->newest && copy->newest->refill) effectsSnowFreeSegment(copy->newest, true);
  // The copy's end cap came with the record: it closes the copy where it now ends.
  if (SNOW_SEGMENT* n = copy->newest) {
    effectsSnowBuildCap(copy, 1, &n->position, &n->direction, &n->surface, n->depth);
    effectsSnowLinkCap(copy, 1);
  }
}

}  // namespace

// An owner without segments counts as well: a trail that has just begun consists of its two caps
// alone.
bool effectsSnowTrailInUse(const SNOW_TRAIL* t) { return t && (t->owner || t->newest); }

float effectsSnowWidth(const xmathVector* p, const xmathVector* n) {
  if (!p || !n) return 1.0f;
  // Gives a factor from 0.7 up to 1.3. The seed 5 leaves 0.2 after division by 0.6, so the width
  // there is 0.9.
  const float w = 0.7f + std::fmod(kOf(*p, *n), 0.6f);
  return std::isfinite(w) ? w : 1.0f;
}

// Adds to the ambient what each light gives a surface facing it. The directions are those in which
// the light travels, hence the negated product. Red goes in the lowest byte and alpha is fixed at
// 128.
uint32_t effectsSnowLight(const xmathVector* n) {
  float c[3] = {gLights.ambient[0], gLights.ambient[1], gLights.ambient[2]};
  for (int32_t l = 0; l < gLights.count; ++l) {
    const float k = std::max(0.0f, -xmathDotProduct(n, &gLights.directions[l]));
    for (int i = 0; i < 3; ++i) c[i] += k * gLights.colours[l][i];
  }
  uint32_t out = 128u << 24;
  for (int i = 0; i < 3; ++i) {
    float v = std::isfinite(c[i]) ? std::min(c[i], 255.0f) : 0.0f;
    uint32_t b = uint32_t(std::max(v, 0.0f));
    // Squeezes 0-255 into 64-191. An upright normal under the three grey lights sums to 108 after
    // truncation and comes out as 118.
    if (gLights.brighten) b = b / 2 + 64;
    out |= (b & 0xFF) << (8 * i);
  }
  return out;
}

// Allocates on the first call only; later calls empty the same pools. When either allocation fails
// both are dropped and setUp stays false, which turns the update and draw functions into no-ops.
void effectsInitSnow() {
  if (!gSnow.trails) {
    gSnow.trails = static_cast<SNOW_TRAIL*>(std::calloc(SNOW_TRAIL_COUNT, sizeof(SNOW_TRAIL)));
    gSnow.segments = static_cast<SNOW_SEGMENT*>(std::calloc(SNOW_SEGMENT_COUNT, sizeof(SNOW_SEGMENT)));
    if (!gSnow.trails || !gSnow.segments) {
      std::free(gSnow.trails), std::free(gSnow.segments);
      gSnow = SNOW_SYSTEM{};
      return;
    }
    gSnowBytes = uint32_t(SNOW_TRAIL_COUNT * sizeof(SNOW_TRAIL) + SNOW_SEGMENT_COUNT * sizeof(SNOW_SEGMENT));
    plat_debug_printf("Snow system uses %d bytes\n", int(gSnowBytes));
  }
  for (int32_t i = 0; i < SNOW_SEGMENT_COUNT; ++i) {
    gSnow.segments[i].inUse = 0;
    gSnow.segments[i].variant = 0;
    gSnow.segments[i].newer = gSnow.segments[i].older = nullptr;
  }
  // Boxes, caps and positions keep their old contents here, since effectsUpdateSnowTrough fills
  // them in when it starts a trail.
  for (int32_t i = 0; i < SNOW_TRAIL_COUNT; ++i) {
    SNOW_TRAIL& t = gSnow.trails[i];
    t.owner = nullptr;
    t.lastFrame = 0;
    t.newest = t.oldest = nullptr;
  }
  gSnow.used = 0;
  gSnow.trough = 0;
  buildTemplates();
  setLights(int32_t(gMission & 0xFFFF));
  gSnow.setUp = true;
}

void effectsFreeSnowSystem() {
  if (!gSnow.setUp && !gSnow.trails) return;
  std::free(gSnow.trails);
  std::free(gSnow.segments);
  // Clears the pointers along with setUp, so a second call does nothing and a later
  // effectsInitSnow allocates anew.
  gSnow = SNOW_SYSTEM{};
}

// Returns how far the snow's plane lies above a point slightly ahead of the character, or 0 for no
// snow. The outputs are written only when the depth is positive, and either may be null.
float effectsDoSnowCollision(LEVEL_OBJECT* o, xmathVector* point, SNOW_SURFACE* surface) {
  const xmathMatrix* m = placement(o, gPrevMatrixBuffer);
  if (!m) return 0.0f;
  const xmathVector ahead = aheadOf(*m);
  const float reference = m->m[13] + 0.25f * m->m[9];
  const int32_t roomId = levelObjectRoom(o);
  ROOM* room = roomGet(roomId);
  // A room that is gone has no snow.
  if (!ASSERT(room != nullptr, "Bad room Id in effectsDoSnowCollision")) return 0.0f;
  const NAVI_MESH* mesh = naviRoomMesh(room);
  const NAVI_TRIANGLE* t = o->floor;
  // The character's floor triangle has to belong to the mesh of his present room, because the snow
  // records are looked up in that mesh.
  if (!mesh || !t || t->mesh != mesh) return 0.0f;
  // An ahead point past the edge of the character's triangle takes the snow of the triangle it
  // lies over, so a furrow runs on across the mesh's edges.
  if (!naviPointInTriangle(t, ahead.x, ahead.z)) {
    const NAVI_TRIANGLE* next = naviFindTriangleAtPoint(room, &ahead, reference - 1.0f, reference + 1.0f, 0);
    if (next && next->mesh == mesh) t = next;
  }
  const int32_t record = naviFindSnowRecord(mesh, t);
  if (record < 0 || size_t(record) >= mesh->snowRecords.size()) return 0.0f;
  const NAVI_MESH_DATA::SNOW_RECORD& r = mesh->snowRecords[size_t(record)];
  if (r.normalIndex >= mesh->normals.size()) return 0.0f;
  const xmathVector n = mesh->normals[r.normalIndex];
  const float length = xmathVectorLength(&n);
  // Only a plane of unit normal is a snow surface.
  if (!finite(n) || !std::isfinite(r.distance) || !(std::fabs(length - 1.0f) <= 1e-3f)) return 0.0f;
  // Refuses slopes steeper than about 45 degrees, which also keeps the division by n.y below well
  // away from zero.
  if (!(n.y >= 0.7f) || !naviPointInTriangle(t, ahead.x, ahead.z)) return 0.0f;
  // Solves the plane equation for y. On level ground with distance -2 the height is 2, and a
  // reference of 1.6 then gives a depth of 0.4.
  const float height = (-r.distance - ahead.x * n.x - ahead.z * n.z) / n.y;
  const float depth = height - reference;
  // The negated test also drops a NaN. Anything more than 1 below the surface is not treated as
  // walking through snow.
  if (!(depth > 0.0f) || depth > 1.0f) return 0.0f;
  if (point) *point = {ahead.x, height, ahead.z};
  if (surface) *surface = {int16_t(roomId), record, n, r.distance};
  return depth;
}

void effectsSnowBuildRing(float out[8][3], uint32_t colours[8], const xmathVector* position,
                          const xmathVector* direction, const SNOW_SURFACE* surface, float depth) {
  const xmathMatrix m = sectionFrame(*position, *direction, surface->normal);
  const float k = kOf(*position, surface->normal);
  const float w = effectsSnowWidth(position, &surface->normal);
  for (int i = 0; i < 8; ++i)
    buildVertex(m, k, w, depth, {kSection[i][0], kSection[i][1], 0.0f}, gRingNormals[i], out[i], &colours[i]);
}

// Builds the cap in the copy that is not current and switches to it at the end, so the copy in use
// is left untouched meanwhile. Both copies may be out of date with the rings, so
// effectsSnowLinkCap has to follow whenever the trail has segments.
void effectsSnowBuildCap(SNOW_TRAIL* t, int32_t end, const xmathVector* position, const xmathVector* direction,
                         const SNOW_SURFACE* surface, float depth) {
  const int32_t e = end ? 1 : 0;
  const uint8_t other = uint8_t(t->capFlips[e] ^ 1);
  SNOW_CAP& cap = t->caps[e][other];
  const xmathMatrix m = sectionFrame(*position, *direction, surface->normal);
  const float k = kOf(*position, surface->normal);
  const float w = effectsSnowWidth(position, &surface->normal);
  for (int s = 0; s < SNOW_CAP_SLICES; ++s)
    for (int i = 0; i < 4; ++i) {
      buildVertex(m, k, w, depth, gCapPoints[e][s][i], gCapNormals[e][s][i], cap.positions[s][i], &cap.colours[s][i]);
      cap.uvs[s][i][0] = gCapUvs[e][s][i][0];
      cap.uvs[s][i][1] = gCapUvs[e][s][i][1];
    }
  t->capFlips[e] = other;
}

// Closes the seam between cap and furrow by giving the cap the exact vertices and colours of the
// ring. It edits the current copy, so it has to run after effectsSnowBuildCap. Without segments
// there is nothing to join and the cap stays as built.
void effectsSnowLinkCap(SNOW_TRAIL* t, int32_t end) {
  // The cap's first and last slices take the ring they close: the oldest segment's near ring at
  // the start, the newest segment's far ring at the end.
  const SNOW_SEGMENT* s = end ? t->newest : t->oldest;
  if (!s) return;
  const int32_t e = end ? 1 : 0;
  SNOW_CAP& cap = t->caps[e][t->capFlips[e]];
  const int ring = end ? 1 : 0;
  for (int i = 0; i < 4; ++i) {
    std::memcpy(cap.positions[0][i], s->rings[ring][i], sizeof cap.positions[0][i]);
    std::memcpy(cap.positions[SNOW_CAP_SLICES - 1][i], s->rings[ring][7 - i], sizeof cap.positions[0][i]);
    cap.colours[0][i] = s->colours[ring][i];
    cap.colours[SNOW_CAP_SLICES - 1][i] = s->colours[ring][7 - i];
  }
}

// Takes a free slot or, with the pool full, frees the segment of greatest age, whichever trail it
// belongs to. The slot is already counted in gSnow.used but not yet marked, so the caller must set
// inUse before the next allocation.
SNOW_SEGMENT* effectsSnowAllocSegment() {
  SNOW_SEGMENT* oldest = nullptr;
  for (int32_t i = 0; i < SNOW_SEGMENT_COUNT; ++i) {
    SNOW_SEGMENT* s = &gSnow.segments[i];
    if (!s->inUse) {
      ++gSnow.used;
      return s;
    }
    if (!oldest || s->age > oldest->age) oldest = s;
  }
  if (!oldest) return nullptr;
  effectsSnowFreeSegment(oldest, true);
  ++gSnow.used;
  return oldest;
}

// A record with an owner but no segments is not free, since it is a furrow that has just been
// started.
SNOW_TRAIL* effectsSnowFreeTrail() {
  for (int32_t i = SNOW_TRAIL_COUNT - 1; i >= 0; --i)
    if (!gSnow.trails[i].owner && !gSnow.trails[i].newest) return &gSnow.trails[i];
  return nullptr;
}

SNOW_TRAIL* effectsSnowTrailOfSegment(const SNOW_SEGMENT* s) {
  if (!s) return nullptr;
  const SNOW_SEGMENT* oldest = s;
  // The guard limits the walk to the size of the pool, so a damaged chain cannot loop forever.
  for (int32_t guard = 0; oldest->older && guard < SNOW_SEGMENT_COUNT; ++guard) oldest = oldest->older;
  for (int32_t i = 0; i < SNOW_TRAIL_COUNT; ++i)
    if (gSnow.trails[i].newest && gSnow.trails[i].oldest == oldest) return &gSnow.trails[i];
  return nullptr;
}

// Extends a trail from its last position to p. The direction points back along the furrow: from p
// toward q, or toward the last position when q is missing or coincides, or else as before. The
// object and the surface must not be null.
void effectsSnowAddSegment(SNOW_TRAIL* t, LEVEL_OBJECT* o, const xmathVector* p, const xmathVector* q, float depth,
                           const SNOW_SURFACE* surface) {
  if (!t || !p || !(depth > 0.0f)) return;
  LEVEL_OBJECT* owner = t->owner;
  SNOW_SEGMENT* s = effectsSnowAllocSegment();
  if (!s) return;
  // Reusing the oldest may have emptied this very trail, which stays its owner's.
  t->owner = owner;
  // Read after the allocation, which may have taken this trail's only segment. The new one then
  // counts as first and builds its own near ring.
  const bool first = !t->newest;
  SNOW_SEGMENT* older = t->newest;
  *s = SNOW_SEGMENT{};
  s->older = older;
  if (older) older->newer = s;
  t->newest = s;
  if (!t->oldest) t->oldest = s;
  // Neighbours alternate, so the draw gives them the lower and upper half of the texture in turn
  // and the pattern runs on.
  s->variant = older ? uint8_t(older->variant ^ 1) : 0;
  s->inUse = 1, s->shown = 1, s->refill = 0;
  s->age = 0.0f;
  s->room = int16_t(levelObjectRoom(o));
  // The first near ring comes from the trail's starting state, so it has to be built before the
  // fields below are overwritten. Later segments copy the far ring of their predecessor, which
  // leaves no gap between them.
  if (first) effectsSnowBuildRing(s->rings[0], s->colours[0], &t->lastPosition, &t->direction, &t->surface, t->depth);
  else std::memcpy(s->rings[0], older->rings[1], sizeof s->rings[0]), std::memcpy(s->colours[0], older->colours[1], sizeof s->colours[0]);
  xmathVector direction;
  if (!(q && horizontalDirection(*p, *q, &direction)) && !horizontalDirection(*p, t->lastPosition, &direction))
    direction = t->direction;
  // Kept for the start cap, which belongs where the trail began and not at the new position.
  const xmathVector previous = t->lastPosition;
  t->direction = direction;
  t->directionDot = xmathDotProduct(p, &direction);
  t->depth = depth;
  t->surface = *surface;
  t->lastPosition = *p;
  s->direction = direction;
  s->directionDot = t->directionDot;
  s->depth = depth;
  s->surface = *surface;
  s->position = *p;
  effectsSnowBuildRing(s->rings[1], s->colours[1], p, &direction, surface, depth);
  floorQuad(s);
  growBox(t, *p);
  effectsSnowBuildCap(t, 1, p, &direction, surface, depth);
  effectsSnowLinkCap(t, 1);
  if (first) {
    effectsSnowBuildCap(t, 0, &previous, &direction, &t->surface, depth);
    effectsSnowLinkCap(t, 0);
  }
}

bool effectsSnowSegmentVisible(const SNOW_SEGMENT* s) {
  const CAMERA* c = gCurrentCamera;
  if (!s || !c || !roomSeenBy(s->room, c)) return false;
  xmathVector v;
  xmathTransformPoint(&c->view[gPrevMatrixBuffer & 1], &s->position, &v);
  // A rough test in the horizontal plane with a margin of 0.3: in front of the camera and within
  // 45 degrees to either side. At depth 5 a segment 5.2 to the side passes and one 6 to the side
  // does not. Height is ignored.
  if (v.z < -0.3f) return false;
  return !(v.z > 0.0f) || v.z >= std::fabs(v.x) - 0.3f;
}

// Takes a segment out of its chain and repairs the trail it ended, with a puff of snow if it is in
// view. A slot not in use is ignored. Callers removing a run pass false for rebuildCaps until the
// last one.
void effectsSnowFreeSegment(SNOW_SEGMENT* s, bool rebuildCaps) {
  if (!s || !s->inUse) return;
  if (effectsSnowSegmentVisible(s) && gSnow.trough && particle_system_exists(gSnow.trough)) {
    float params[7];
    if (get_particle_system_params(gSnow.trough, params)) {
      params[0] = 1.0f;
      set_particle_system_params(gSnow.trough, params);
    }
    emit_particle_system_burst(gSnow.trough, &s->position, nullptr);
  }
  for (int32_t i = 0; i < SNOW_TRAIL_COUNT; ++i) {
    SNOW_TRAIL& t = gSnow.trails[i];
    if (!effectsSnowTrailInUse(&t)) continue;
    if (t.oldest == s) {
      t.oldest = s->newer;
      if (!t.oldest) {
        t.newest = nullptr;
        // An emptied trail loses its owner here. effectsSnowAddSegment puts the owner back when
        // its own allocation caused this.
        release(&t);
        continue;
      }
      // A segment's position is its far ring, so the freed segment's position is where the new
      // oldest one begins. For the other end the new newest segment's own position serves.
      if (rebuildCaps) effectsSnowBuildCap(&t, 0, &s->position, &t.oldest->direction, &t.oldest->surface, t.oldest->depth);
      effectsSnowLinkCap(&t, 0);
    }
    if (t.newest == s) {
      t.newest = s->older;
      if (!t.newest) {
        t.oldest = nullptr;
        release(&t);
        continue;
      }
      if (rebuildCaps)
        effectsSnowBuildCap(&t, 1, &t.newest->position, &t.newest->direction, &t.newest->surface, t.newest->depth);
      effectsSnowLinkCap(&t, 1);
    }
  }
  if (s->older) s->older->newer = s->newer;
  if (s->newer) s->newer->older = s->older;
  s->older = s->newer = nullptr;
  s->inUse = 0;
  --gSnow.used;
}

// Marks the segments a character walks over; effectsUpdateSnow removes them later. The rough box
// test comes first, then the horizontal distance.
void effectsSnowMarkRefill(const xmathVector* p, const SNOW_TRAIL* own) {
  if (!p) return;
  for (int32_t i = 0; i < SNOW_TRAIL_COUNT; ++i) {
    const SNOW_TRAIL& t = gSnow.trails[i];
    if (!t.newest) continue;
    if (!(p->x > t.boxMin.x && p->x < t.boxMax.x && p->z > t.boxMin.z && p->z < t.boxMax.z)) continue;
    // The own trail spares its newest three segments.
    const SNOW_SEGMENT* stop = nullptr;
    if (&t == own) {
      // The walk stops before the third newest segment. A trail of three or fewer therefore has
      // nothing to mark, and a character does not wipe out the furrow he is just making.
      stop = t.newest->older ? t.newest->older->older : nullptr;
      if (!stop) continue;
    }
    for (SNOW_SEGMENT* s = t.oldest; s && s != stop; s = s->newer) {
      const bool end = !s->older || !s->newer;
      // The reach is 1.5 times the 0.55 half width inside a furrow and 1.75 times at its ends.
      if (horizontalDistance(*p, s->position) < (end ? 0.9625f : 0.825f)) s->refill = 1;
    }
  }
}

void effectsSnowTroughBurst(LEVEL_OBJECT* o, const xmathVector* point) {
  const xmathMatrix* a = placement(o, 0);
  const xmathMatrix* b = placement(o, 1);
  if (!a || !b || !point) return;
  const xmathVector pa{a->m[12], a->m[13], a->m[14]}, pb{b->m[12], b->m[13], b->m[14]};
  // The distance between the two placements is the movement from one frame to the next. The
  // strength reaches 1 at 0.13: a step of 0.065 gives 0.5, and the parameter below becomes 0.8.
  const float s = std::min(xmathDistance(&pa, &pb) * 7.692308f, 1.0f);
  // One particle system serves all characters. It is made on first need and again if it has since
  // gone.
  if (!gSnow.trough || !particle_system_exists(gSnow.trough)) {
    const xmathMatrix* m = placement(o, gPrevMatrixBuffer);
    const xmathVector at{m->m[12], m->m[13], m->m[14]};
    gSnow.trough = create_particle_system("m1snowtrough", &at, nullptr, nullptr, -1, 1.0f, scenehooks::gameScene(), -1,
                                          kManualBursts);
  }
  if (!gSnow.trough) return;
  float params[7];
  if (get_particle_system_params(gSnow.trough, params)) {
    params[0] = std::isfinite(s) ? s + 0.3f : 0.3f;
    set_particle_system_params(gSnow.trough, params);
  }
  emit_particle_system_burst(gSnow.trough, point, nullptr);
}

// Returns the depth to the caller, 0 without snow or when no trail record is free. It has to run
// each frame to keep the trail owned: lastFrame goes stale when the character leaves the snow or
// is seen by no camera, and effectsUpdateSnow then ends the furrow.
float effectsUpdateSnowTrough(LEVEL_OBJECT* o) {
  if (!gSnow.setUp || !o || !o->sceneObject || !o->sceneObject->seenByCameras) return 0.0f;
  ROOM* room = roomGet(levelObjectRoom(o));
  if (room && !naviRoomMesh(room)) return 0.0f;
  xmathVector point;
  SNOW_SURFACE surface;
  const float depth = effectsDoSnowCollision(o, &point, &surface);
  if (!(depth > 0.0f)) return 0.0f;
  const xmathVector p = aheadOf(*placement(o, gPrevMatrixBuffer));
  const xmathVector q = aheadOf(*placement(o, gMatrixBuffer));
  SNOW_TRAIL* t = ownedTrail(o);
  if (t) {
    effectsSnowMarkRefill(&p, t);
    // Movement under 0.3 since the last section adds nothing but keeps the trail alive.
    if (horizontalDistance(p, t->lastPosition) < 0.3f) {
      t->lastFrame = gFrameCount;
      return t->depth;
    }
    // The stored direction points backwards, so a larger product than the newest segment's means
    // the character has moved back over his furrow. A trail still without segments cannot have
    // turned.
    if (!(t->newest && xmathDotProduct(&p, &t->newest->direction) - t->newest->directionDot > 0.0f)) {
      effectsSnowAddSegment(t, o, &p, &q, depth, &surface);
      effectsSnowTroughBurst(o, &t->lastPosition);
      t->lastFrame = gFrameCount;
      return t->depth;
    }
    release(t);  // turned back: the furrow ends here and a new one starts
  }
  t = nullptr;
  for (int32_t i = SNOW_TRAIL_COUNT - 1; i >= 0 && !t; --i)
    if (!gSnow.trails[i].owner && !gSnow.trails[i].newest) t = &gSnow.trails[i];
  if (!t) return 0.0f;
  // The record has no segments yet, so nothing is spared, not even a furrow released just above.
  effectsSnowMarkRefill(&p, t);
  t->depth = depth;
  t->owner = o;
  t->newest = t->oldest = nullptr;
  xmathVector direction;
  if (!horizontalDirection(p, q, &direction)) {
    // Standing still: back along the character's facing.
    const xmathMatrix* m = placement(o, gPrevMatrixBuffer);
    const xmathVector ahead{p.x + m->m[8], p.y, p.z + m->m[10]};
    if (!horizontalDirection(ahead, p, &direction)) direction = {0, 0, -1};
  }
  t->direction = direction;
  t->directionDot = xmathDotProduct(&p, &direction);
  t->lastFrame = gFrameCount;
  t->lastPosition = p;
  t->surface = surface;
  t->boxMin = t->boxMax = p;
  growBox(t, p);
  t->capFlips[0] = t->capFlips[1] = 0;
  // The two caps together form a closed pit at the starting point. The first segment follows once
  // the character is 0.3 away.
  effectsSnowBuildCap(t, 0, &p, &direction, &surface, depth);
  effectsSnowBuildCap(t, 1, &p, &direction, &surface, depth);
  if (stateAiFollowsFloor(o)) {
    const xmathMatrix* m = placement(o, gPrevMatrixBuffer);
    const xmathVector at{m->m[12], m->m[13], m->m[14]};
    create_particle_system("m1snowslam", &at, nullptr, nullptr, -1, 1.0f, scenehooks::gameScene(), levelObjectRoom(o), 0);
  } else {
    effectsSnowTroughBurst(o, &t->lastPosition);
  }
  return depth;
}

void effectsUpdateSnow() {
  if (!gSnow.setUp) return;
  // How many segments recycling may remove this frame; zero or less means none need to go for
  // space.
  int32_t budget = gSnow.used - SNOW_RECYCLE_ABOVE;
  for (int32_t i = 0; i < SNOW_TRAIL_COUNT; ++i) {
    SNOW_TRAIL& t = gSnow.trails[i];
    // Allows one frame of slack, so the order of this and the per-character update within a frame
    // does not matter. A trail last touched in frame 100 survives frame 101 and is released in
    // 102.
    if (t.owner && t.lastFrame + 1 < gFrameCount) release(&t);
  }
  for (int32_t i = 0; i < SNOW_SEGMENT_COUNT; ++i) {
    SNOW_SEGMENT* s = &gSnow.segments[i];
    if (!s->inUse) continue;
    if (s->refill) {
      // May free s itself, hence the test after it. A run that found no spare trail record is
      // still in use and goes on ageing.
      refillRun(s);
      if (!s->inUse) continue;
    }
    s->age += gFrameTime;
    auto gone = [](const SNOW_SEGMENT* x) { return roomGet(x->room) == nullptr; };
    // A segment whose room is gone goes at once. Recycling for space begins only at the oldest end
    // of a chain and out of view, so it shortens furrows from behind and cuts no hole into them.
    if (gone(s) || (budget > 0 && !s->older && !effectsSnowSegmentVisible(s))) {
      SNOW_SEGMENT* at = s;
      while (true) {
        SNOW_SEGMENT* next = at->newer;
        --budget;
        // Decided before the free, while the link to the next segment still exists, and with the
        // budget already lowered. The caps are rebuilt only where the run stops.
        const bool more = next && (gone(next) || (budget > 0 && !effectsSnowSegmentVisible(next)));
        effectsSnowFreeSegment(at, !more);
        if (!more) break;
        at = next;
      }
    }
  }
}

// Draws in two passes: caps and segments with texture and colour, then their floors into depth
// alone. Pieces are left out when the vertex buffer lacks room for them.
void effectsDrawSnow(CAMERA* camera) {
  if (!gSnow.setUp || !camera) return;
  xmathVector4 at{};
  PRIM_BLOCK* b = primsOpen(camera, &at, PRIMORDER_NOW);
  if (!b) return;
  primsSetMatrix(b, nullptr, 1);
  primsSetTextureFromVRAMTGA(b, 32);
  primsSetTextureWrap(b, 1, 1);
  primsSetBlend(b, 0);
  float pos[16][3], uv[16][2];
  uint32_t colours[16];
  auto capStrips = [&](const SNOW_CAP& cap) {
    // Its floor: the inner bottom points of the slices; then the three bands between slices.
    const int floorOrder[4] = {0, 1, 3, 2};
    for (int k = 0; k < 4; ++k) {
      std::memcpy(pos[k], cap.positions[floorOrder[k]][3], sizeof pos[k]);
      std::memcpy(uv[k], cap.uvs[floorOrder[k]][3], sizeof uv[k]);
      colours[k] = cap.colours[floorOrder[k]][3];
    }
    if (primsVertexRoom() >= 4) primsAddStripCopyTextured(b, 4, &pos[0][0], &uv[0][0], colours, 1);
    for (int s = 0; s + 1 < SNOW_CAP_SLICES; ++s) {
      for (int i = 0; i < 4; ++i)
        for (int h = 0; h < 2; ++h) {
          std::memcpy(pos[2 * i + h], cap.positions[s + h][i], sizeof pos[0]);
          std::memcpy(uv[2 * i + h], cap.uvs[s + h][i], sizeof uv[0]);
          colours[2 * i + h] = cap.colours[s + h][i];
        }
      if (primsVertexRoom() >= 8) primsAddStripCopyTextured(b, 8, &pos[0][0], &uv[0][0], colours, 1);
    }
  };
  auto segmentShown = [&](const SNOW_SEGMENT* s) { return s->inUse && s->shown && roomSeenBy(s->room, camera); };
  for (int32_t i = 0; i < SNOW_TRAIL_COUNT; ++i) {
    const SNOW_TRAIL& t = gSnow.trails[i];
    if (!effectsSnowTrailInUse(&t)) continue;
    capStrips(t.caps[0][t.capFlips[0]]);
    capStrips(t.caps[1][t.capFlips[1]]);
    for (const SNOW_SEGMENT* s = t.oldest; s; s = s->newer) {
      if (!segmentShown(s) || primsVertexRoom() < 16) continue;
      // Each variant covers half the texture along the furrow, 0 to 0.5 or 0.5 to 1, so two
      // neighbours make one full repeat.
      const float v0 = s->variant ? 0.5f : 0.0f, v1 = s->variant ? 1.0f : 0.5f;
      for (int k = 0; k < 8; ++k)
        for (int r = 0; r < 2; ++r) {
          std::memcpy(pos[2 * k + r], s->rings[r][k], sizeof pos[0]);
          uv[2 * k + r][0] = kRingU[k];
          uv[2 * k + r][1] = r ? v1 : v0;
          colours[2 * k + r] = s->colours[r][k];
        }
      primsAddStripCopyTextured(b, 16, &pos[0][0], &uv[0][0], colours, 1);
    }
  }
  // Depth only: the floors again, with no colour written.
  primsSetColourWriteMask(b, 1, 1);
  const uint32_t depthColour = 0x80800000u;
  for (int32_t i = 0; i < SNOW_TRAIL_COUNT; ++i) {
    const SNOW_TRAIL& t = gSnow.trails[i];
    if (!effectsSnowTrailInUse(&t)) continue;
    for (int e = 0; e < 2; ++e) {
      const SNOW_CAP& cap = t.caps[e][t.capFlips[e]];
      const int floorOrder[4] = {0, 1, 3, 2};
      for (int k = 0; k < 4; ++k) std::memcpy(pos[k], cap.positions[floorOrder[k]][3], sizeof pos[k]);
      if (primsVertexRoom() >= 4) primsAddStripCopyUntextured(b, 4, &pos[0][0], &depthColour, 0);
    }
    for (const SNOW_SEGMENT* s = t.oldest; s; s = s->newer)
      if (segmentShown(s) && primsVertexRoom() >= 4) primsAddStripCopyUntextured(b, 4, &s->floor[0][0], &depthColour, 0);
  }
  primsClose(b);
}
