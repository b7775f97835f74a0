// Portals, plane sets, clipping, the visibility pass and the portal queries.
#include "collision/portal.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "collision/collision.h"
#include "collision/room.h"
#include "collision/roomneeds.h"
#include "collision/worldquery.h"
#include "core/platform/vyx/plat.h"
#include "render/camera.h"
#include "render/model.h"
#include "render/object.h"

// Keeps the global list of portals that join rooms, finds the rooms each camera can see through
// them, and answers geometric questions about crossing or touching a portal. A visibility pass
// starts in the camera's room with the camera's frustum, clips each opening against the planes its
// room was entered with, and queues the far room with the narrower set built from what remains.
// The results are the visible room list, per-camera bits on rooms and portals, and the plane sets
// that later point tests read. portalInit must come before a pass, because without its queue the
// pass returns at once. The queries at the end use portal geometry and room ids and do not need a
// pass.
PORTAL* gPortalList = nullptr;
int16_t gPortalCount = 0;
ROOM* roomVisibleList[ROOM_VISIBLE_MAX] = {};
int32_t roomVisibleCount = 0;
int32_t roomVisiblePortalCount = 0;
int32_t gRoomHeapPops = 0;

namespace {
// The planes pointer is borrowed, either from the camera's frustum or from a pool, and is in that
// camera's view space. A null via marks the room the walk started in.
struct HEAP_ENTRY {
  ROOM* room;
  const PLANE_SET* planes;
  PORTAL* via;
};

// Plane sets of one camera's pass: every pushed room holds one until the pass ends, and the
// portals keep theirs until that camera's next pass. A pass pushes fewer than 500 + 90 rooms.
constexpr int32_t PLANE_POOL_SIZE = 600;
// The walk asserts that it stays below this many pops. It ends because a portal is passed at most
// twice per pass, so only a large room graph can come near the limit.
constexpr int32_t HEAP_POP_LIMIT = 500;

// State shared by the steps of a pass. The queue is a ring between head and tail, the stamp tells
// this pass's portal visits from older ones without clearing each portal, and separate pools let
// one camera's plane sets outlive another camera's pass.
struct PortalModule {
  HEAP_ENTRY* heap = nullptr;
  int32_t heapCapacity = 0;
  int32_t head = 0, tail = 0;
  uint32_t stamp = 1;
  CLIP_BUFFER clip;
  PLANE_SET* pools[4] = {};  // one per camera bit
  int32_t poolUsed[4] = {};
  int32_t pool = 0;  // the pool of the running pass
  xmathMatrix cameraFrame;
  xmathVector cameraPos;
};
PortalModule gPM;

xmathVector sub(const xmathVector& a, const xmathVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
xmathVector add(const xmathVector& a, const xmathVector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
xmathVector scale(const xmathVector& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float dot(const xmathVector& a, const xmathVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
xmathVector cross(const xmathVector& a, const xmathVector& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// A zero vector comes back unchanged, so a later dot product with it gives 0 rather than a NaN.
xmathVector normalised(const xmathVector& v) {
  const float l = std::sqrt(dot(v, v));
  return l > 0 ? scale(v, 1.0f / l) : v;
}
// Positive means outside: plane normals point out of the volume, and each clip and point test here
// relies on that sign.
float planeDistance(const float p[4], const xmathVector& v) { return p[0] * v.x + p[1] * v.y + p[2] * v.z + p[3]; }

// The camera's own placement is used while its track is active or when it has no object; otherwise
// the object's placement decides. Position and axes both come through here, so they agree with
// each other.
const xmathMatrix& cameraMatrix(const CAMERA* c) {
  const uint32_t b = gPrevMatrixBuffer & 1;
  return (c->anim[0].flags & CAMERA_TRACK_ACTIVE) || !c->object ? c->placement[b] : c->object->placement[b];
}
xmathVector cameraPosition(const CAMERA* c) {
  const xmathMatrix& m = cameraMatrix(c);
  return {m.m[12], m.m[13], m.m[14]};
}
void toView(const xmathMatrix& frame, const xmathVector& pos, const xmathVector& world, xmathVector* out) {
  const xmathVector v = sub(world, pos);
  const xmathVector x{frame.m[0], frame.m[1], frame.m[2]};
  const xmathVector y{frame.m[4], frame.m[5], frame.m[6]};
  const xmathVector z{frame.m[8], frame.m[9], frame.m[10]};
  *out = {dot(v, x), dot(v, y), dot(v, z)};
}
// Undoes toView by summing the frame's axes, which is exact only while those axes are unit length
// and at right angles.
void fromView(const xmathMatrix& frame, const xmathVector& pos, const xmathVector& view, xmathVector* out) {
  *out = {pos.x + view.x * frame.m[0] + view.y * frame.m[4] + view.z * frame.m[8],
          pos.y + view.x * frame.m[1] + view.y * frame.m[5] + view.z * frame.m[9],
          pos.z + view.x * frame.m[2] + view.y * frame.m[6] + view.z * frame.m[10]};
}
int32_t cameraRoomId(const CAMERA* c) { return c && c->object ? c->object->room : -1; }

// Edge against plane: 0 both inside, 1 both outside, 2 in then out, 3 out then in.
int32_t clipEdge(const float p[4], const xmathVector& a, const xmathVector& b, xmathVector* crossing) {
  const float d0 = planeDistance(p, a), d1 = planeDistance(p, b);
  // A point exactly on the plane counts as inside, so touching edges are kept. The crossing is
  // written only for results 2 and 3, where the signs differ and the divisor below cannot be 0.
  if (d0 <= 0 && d1 <= 0) return 0;
  if (d0 > 0 && d1 > 0) return 1;
  // With d0 = -1 and d1 = 3 the crossing lies 1 / (1 + 3) = 0.25 of the way from a to b.
  const float t = std::fabs(d0) / (std::fabs(d0) + std::fabs(d1));
  *crossing = add(a, scale(sub(b, a), t));
  return d0 <= 0 ? 2 : 3;
}

// Sets are handed out in order from the running pass's pool and are all reclaimed together when
// that camera's next pass resets the count.
PLANE_SET* takePlaneSet() {
  int32_t& used = gPM.poolUsed[gPM.pool];
  ASSERT(used < PLANE_POOL_SIZE, "Too many plane sets in pass");
  return &gPM.pools[gPM.pool][used++];
}
// Only the set taken last can be returned; a call with an older one changes nothing. Callers must
// therefore give a set back before taking another.
void giveBackPlaneSet(const PLANE_SET* set) {
  int32_t& used = gPM.poolUsed[gPM.pool];
  if (used > 0 && set == &gPM.pools[gPM.pool][used - 1]) --used;
}
}  // namespace

// Approximates the length without a square root as the largest component plus a quarter of the
// other two. For (3, 4, 0) it gives 4 + 0.25 * 3 = 4.75 where the true length is 5, so use it for
// comparisons, not for exact distances.
float suppFastLength(const xmathVector* v) {
  float a = std::fabs(v->x), b = std::fabs(v->y), c = std::fabs(v->z);
  if (a < b) std::swap(a, b);
  if (a < c) std::swap(a, c);
  return a + 0.25f * (b + c);
}

// Releases earlier buffers first, so it can be called again with another capacity. The capacity is
// at least 2 because the ring keeps one slot empty and a single slot could hold nothing.
void portalInit(int32_t heapCapacity) {
  portalRelease();
  gPM.heapCapacity = heapCapacity > 1 ? heapCapacity : 2;
  gPM.heap = new HEAP_ENTRY[size_t(gPM.heapCapacity)]();
  for (PLANE_SET*& p : gPM.pools) p = new PLANE_SET[PLANE_POOL_SIZE];
  gPM.head = gPM.tail = 0;
  gPM.stamp = 1;
  for (int32_t& u : gPM.poolUsed) u = 0;
}

// Portals are left in the list, but any plane set they kept points into these pools and must not
// be read afterwards. The null heap also makes roomFindVisibleRooms do nothing until the next
// portalInit.
void portalRelease() {
  delete[] gPM.heap;
  gPM.heap = nullptr;
  for (PLANE_SET*& p : gPM.pools) {
    delete[] p;
    p = nullptr;
  }
  gPM.heapCapacity = 0;
}

// The next link is read before the delete because it lives inside the portal. The rooms' own
// portal arrays are not changed here, so their pointers must not be followed afterwards.
void portalFreeAll() {
  for (PORTAL* p = gPortalList; p;) {
    PORTAL* n = p->next;
    delete p;
    p = n;
  }
  gPortalList = nullptr;
  gPortalCount = 0;
}

int32_t portalSideOf(const PORTAL* portal, int32_t roomId) {
  // A free side stores -1, so without this check an unknown room would match the free side of a
  // portal.
  if (roomId < 0) return -1;
  if (portal->rooms[0] == roomId) return 0;
  if (portal->rooms[1] == roomId) return 1;
  return -1;
}
// The result is -1 both when the room is not on this portal and when the other side is free, so
// callers have to test it before using it as an id.
int32_t portalFarRoomId(const PORTAL* portal, int32_t roomId) {
  const int32_t s = portalSideOf(portal, roomId);
  return s < 0 ? -1 : portal->rooms[1 - s];
}

namespace {
const char* roomModelName(const ROOM* room) {
  // PORTAL_DETACHED is a marker and not a real room, so it has to be ruled out before the pointer
  // is followed.
  return room && room != PORTAL_DETACHED && room->sceneObject && room->sceneObject->model
             ? room->sceneObject->model->name
             : "?";
}
uint32_t roomModelFlags(const ROOM* room) { return room && room->data ? room->data->modelFlags : 0; }
}  // namespace

// Two rooms sharing an opening each call this. The first call creates the portal on side 0, and
// the second finds it by its corners and fills the free side. Null is returned only when a
// matching portal already has both sides taken. The portal belongs to the global list.
PORTAL* portalCreate(ROOM* room, int32_t vertexCount, const PORTAL_RECORD* record) {
  xmathVector sum{0, 0, 0};
  for (int i = 0; i < 4; ++i) sum = add(sum, record->corners[i]);
  const xmathVector centre = scale(sum, 0.25f);
  for (PORTAL* p = gPortalList; p; p = p->next) {
    if (p->vertexCount != vertexCount) continue;
    xmathVector other{0, 0, 0};
    for (int i = 0; i < 4; ++i) other = add(other, p->vertices[i]);
    const xmathVector d = sub(other, sum);
    // The corner sums are compared, so the order in which each room lists the corners does not
    // matter. A squared difference under 0.5 between sums means the centres are within about 0.18
    // units of each other.
    if (dot(d, d) >= 0.5f) continue;
    // The same opening: the new room takes whichever side is free (a rebuilt room finds the
    // side its earlier build left).
    int32_t freeSide = -1;
    if (p->rooms[1] < 0) freeSide = 1;
    else if (p->rooms[0] < 0) freeSide = 0;
    if (freeSide < 0) {
      plat_debug_printf("Create Portal Err: %s %s\n", roomModelName(p->side[1].room), roomModelName(room));
      return nullptr;
    }
    p->side[freeSide].room = room;
    p->side[freeSide].normal = record->normal;
    p->rooms[freeSide] = room->id;
    // A second record can turn the portal into type 1 but cannot turn it back.
    if (record->type == 1) p->type = 1;
    // The XOR is nonzero when exactly one of the two rooms carries the special flag. Portals
    // marked this way are the ones traverse collects in the camera's own portal list.
    const ROOM* otherRoom = p->side[1 - freeSide].room;
    if (otherRoom != PORTAL_DETACHED &&
        ((roomModelFlags(otherRoom) ^ roomModelFlags(room)) & ROOM_MODEL_FLAG_SPECIAL))
      p->portalFlags2 |= 0x4;
    return p;
  }
  PORTAL* p = new PORTAL();
  // New portals go to the end, so the list keeps creation order; portalFindNearestPortal returns
  // the earlier one when two are equally near.
  PORTAL** tail = &gPortalList;
  while (*tail) tail = &(*tail)->next;
  *tail = p;
  ++gPortalCount;
  p->side[0].room = room;
  p->side[0].normal = record->normal;
  p->rooms[0] = room->id;
  // An opening whose normal has a y part of 0.1 or more becomes type 2, whatever the record says.
  // The queries treat type 2 as lying flat, like a hole in a floor or ceiling.
  p->type = std::fabs(record->normal.y) < 0.1f ? record->type : 2;
  // A bit in 0xF0 lets the visibility walk go through the portal, so a new one starts open. The
  // four bits below it are the per-camera seen marks.
  p->flags = 0x10;
  p->vertexCount = vertexCount;
  p->extraTest = record->extraTest;
  float minY = record->corners[0].y, maxY = minY, radius = 0;
  for (int i = 0; i < 4; ++i) {
    p->vertices[i] = record->corners[i];
    const xmathVector d = sub(record->corners[i], centre);
    radius = std::fmax(radius, std::sqrt(dot(d, d)));
    minY = std::fmin(minY, record->corners[i].y);
    maxY = std::fmax(maxY, record->corners[i].y);
  }
  p->centre = centre;
  p->radius = radius;
  p->innerRadius = 0.75f * radius;
  const xmathVector n = normalised(record->normal);
  // Edges 0-3, 0-1, 2-1, 2-3, each normal pointing away from the centre.
  static const int kEdges[4][2] = {{0, 3}, {0, 1}, {2, 1}, {2, 3}};
  // The cross product gives a direction in the opening's plane but its sign depends on corner
  // order. A point nudged 2% outward from the edge's middle settles it: if that point is nearer
  // the centre than the middle was, the normal is flipped.
  for (int e = 0; e < 4; ++e) {
    const xmathVector a = record->corners[kEdges[e][0]], b = record->corners[kEdges[e][1]];
    xmathVector out = normalised(cross(normalised(sub(b, a)), n));
    const xmathVector mid = scale(add(a, b), 0.5f);
    const xmathVector toMid = sub(mid, centre);
    const xmathVector test = add(mid, scale(out, std::sqrt(dot(toMid, toMid)) * 0.02f));
    const xmathVector toTest = sub(test, centre);
    if (dot(toTest, toTest) < dot(toMid, toMid)) out = scale(out, -1);
    p->edgeNormals[e] = out;
  }
  // The stored range is already 0.1 wider at each end, and portalTestSegment adds another 0.1.
  // Corners at heights 0 and 3 are stored as -0.1 and 3.1 and accept an end point from -0.2 to
  // 3.2.
  p->minY = minY - 0.1f;
  p->maxY = maxY + 0.1f;
  // Edges 0-1 and 1-2 are enough to measure a rectangle. One that runs more than 0.9 of its length
  // along y gives the height, the other the width; a flat opening has no such edge, so its width
  // ends as the length of edge 1-2.
  for (int e = 0; e < 2; ++e) {
    const xmathVector d = sub(record->corners[e + 1], record->corners[e]);
    const float len = std::sqrt(dot(d, d));
    const bool vertical = len > 0 && std::fabs(d.y / len) > 0.9f;
    if (vertical) p->height = len;
    else p->width = len;
  }
  return p;
}

void portalDetachRoom(int32_t roomId) {
  // Walking by the address of the link lets a portal be unlinked without tracking its predecessor.
  // A portal is deleted only when both sides are free; until then the remaining room keeps it, and
  // a rebuilt room can claim the free side again.
  PORTAL** link = &gPortalList;
  while (*link) {
    PORTAL* p = *link;
    for (int s = 0; s < 2; ++s)
      if (p->rooms[s] == roomId) {
        p->rooms[s] = -1;
        p->side[s].room = PORTAL_DETACHED;
      }
    if (p->rooms[0] < 0 && p->rooms[1] < 0) {
      *link = p->next;
      delete p;
      --gPortalCount;
      // The link already points at the following portal, so advancing here would skip one.
      continue;
    }
    link = &p->next;
  }
}

int32_t portalPlaneFromPoints(const xmathVector* p0, const xmathVector* p1, const xmathVector* p2, int32_t throughOrigin,
                              float out[4]) {
  const xmathVector n = cross(sub(*p1, *p0), sub(*p2, *p0));
  // The cross product grows with the triangle's size, so this refuses small triangles as well as
  // flat ones. Legs of 0.5 and 0.5 along two axes give 0.25 and are refused; legs of 1 and 0.5
  // give 0.5 and pass. Nothing is written on refusal.
  if (std::fabs(n.x) + std::fabs(n.y) + std::fabs(n.z) < 0.37f) return 0;
  const xmathVector u = normalised(n);
  out[0] = u.x;
  out[1] = u.y;
  out[2] = u.z;
  // In view space the eye is the origin, so planes through the eye have an offset of exactly 0.
  out[3] = throughOrigin ? 0.0f : -dot(u, *p0);
  return 1;
}

// Each side plane passes through the eye and one edge of a rectangle at the far distance. The
// rectangle grows with that distance, so it affects only whether the triangles pass the size
// check, not the planes' directions. No far plane is made.
void portalBuildFrustumPlanes(float fieldOfView, float shape, float farDistance, PLANE_SET* out, int32_t withNear) {
  const float F = farDistance;
  const float X = F * std::tan(0.515f * fieldOfView) / shape;
  const float Y = F * std::tan(0.35f * fieldOfView);
  const xmathVector eye{0, 0, 0};
  const xmathVector lines[4][2] = {
      {{-X, -Y, F}, {-X, Y, F}},  // left: bottom then top
      {{X, Y, F}, {X, -Y, F}},    // right: top then bottom
      {{-X, Y, F}, {X, Y, F}},    // top: left then right
      {{X, -Y, F}, {-X, -Y, F}},  // bottom: right then left
  };
  out->count = 0;
  // The order of each pair makes the normal point outward. With X = Y = F = 1 the left pair gives
  // a normal along (-1, 0, -1), so (0, 0, 1) is inside and (-2, 0, 1) is outside. The count moves
  // on only when the plane was accepted.
  for (const auto& l : lines)
    if (portalPlaneFromPoints(&eye, &l[0], &l[1], 1, out->planes[out->count])) ++out->count;
  if (withNear) {
    float* p = out->planes[out->count++];
    // The distance to this plane is -z, so whatever lies behind the eye is outside.
    p[0] = 0, p[1] = 0, p[2] = -1, p[3] = 0;
  }
}

// Cuts the polygon by one plane after another, swapping the two buffers between planes. The input
// must be closed, with its last point repeating the first, since edges are read as neighbouring
// pairs. A polygon wholly outside some plane ends with a count of 0.
void portalClipPolygon(const xmathVector* points, int32_t count, const PLANE_SET* set, CLIP_BUFFER* out) {
  // Two buffers, each with room for the polygon and one more point per plane.
  xmathVector a[CLIP_POINTS_MAX], b[CLIP_POINTS_MAX];
  int32_t n = count < CLIP_POINTS_MAX ? count : CLIP_POINTS_MAX;
  std::memcpy(a, points, sizeof(xmathVector) * size_t(n));
  xmathVector* cur = a;
  xmathVector* next = b;
  const uint32_t planes = set->count < uint32_t(PLANE_SET_MAX) ? set->count : uint32_t(PLANE_SET_MAX);
  for (uint32_t k = 0; k < planes && n > 1; ++k) {
    int32_t m = 0;
    for (int32_t i = 0; i + 1 < n; ++i) {
      xmathVector crossing;
      const int32_t r = clipEdge(set->planes[k], cur[i], cur[i + 1], &crossing);
      // Each plane adds at most one point to a convex polygon; the check guards the buffer.
      ASSERT(m + 2 < CLIP_POINTS_MAX, "Too clip points");
      // Each edge writes its start point if inside, plus any crossing; its end point is written by
      // the next edge. For a square A, B, C, D with C and D outside, this gives A, B, the crossing
      // on BC and the crossing on DA.
      if (r == 0) next[m++] = cur[i];
      else if (r == 2) next[m++] = cur[i], next[m++] = crossing;
      else if (r == 3) next[m++] = crossing;
    }
    // Repeats the first point so that the next plane, and the caller, again get a closed polygon.
    // The cut square above ends with 5 points.
    if (m > 0) next[m++] = next[0];
    n = m;
    std::swap(cur, next);
  }
  out->count = n;
  std::memcpy(out->points, cur, sizeof(xmathVector) * size_t(n));
}

void portalToViewSpace(const CAMERA* camera, const xmathVector* world, xmathVector* out) {
  toView(cameraMatrix(camera), cameraPosition(camera), *world, out);
}

// With a radius as tolerance this is a sphere test made plane by plane. It can accept a sphere
// just outside a corner, where no single plane rejects it, but it does not reject one that reaches
// inside. An empty set accepts every point.
int32_t portalPointInsidePlanes(const xmathVector* point, float tolerance, const PLANE_SET* set, const CAMERA* camera) {
  xmathVector v;
  portalToViewSpace(camera, point, &v);
  for (uint32_t k = 0; k < set->count && k < uint32_t(PLANE_SET_MAX); ++k)
    if (planeDistance(set->planes[k], v) > tolerance) return 0;
  return 1;
}

namespace {
// Clips a view-space segment; 0 when it lies wholly outside one plane.
int32_t clipViewSegment(xmathVector* a, xmathVector* b, const PLANE_SET* set) {
  // Each plane sees the segment as already shortened by the earlier ones. That is how a segment
  // passing outside a corner is caught, even when no single plane has the whole original segment
  // outside.
  for (uint32_t k = 0; k < set->count && k < uint32_t(PLANE_SET_MAX); ++k) {
    xmathVector c;
    const int32_t r = clipEdge(set->planes[k], *a, *b, &c);
    if (r == 1) return 0;
    if (r == 2) *b = c;
    else if (r == 3) *a = c;
  }
  return 1;
}
}  // namespace

int32_t clipSegmentToPlanes(xmathVector* a, xmathVector* b, const PLANE_SET* set, const CAMERA* camera,
                            int32_t writeBack) {
  const xmathMatrix& frame = cameraMatrix(camera);
  const xmathVector pos = cameraPosition(camera);
  xmathVector va, vb;
  toView(frame, pos, *a, &va);
  toView(frame, pos, *b, &vb);
  if (!clipViewSegment(&va, &vb, set)) return 0;
  // The caller's points change only on success and only when asked; with writeBack 0 this is a
  // pure visibility test.
  if (writeBack) {
    fromView(frame, pos, va, a);
    fromView(frame, pos, vb, b);
  }
  return 1;
}

int32_t portalClipSegmentToCurrentCamera(xmathVector* a, xmathVector* b, const PLANE_SET* set) {
  return gCurrentCamera ? clipSegmentToPlanes(a, b, set, gCurrentCamera, 1) : 0;
}

// ---- the visibility pass ----

namespace {
// These four bits are used both in a room's seenByCameras and in the low bits of a portal's flags.
uint8_t cameraMask(const CAMERA* c) { return uint8_t(c->viewBit & 0xF); }

void heapPush(ROOM* room, PORTAL* via, CAMERA* camera, const PLANE_SET* planes) {
  // One slot always stays empty, so head equal to tail can only mean an empty queue. A capacity of
  // 4 therefore holds 3 rooms.
  const int32_t nextTail = (gPM.tail + 1) % gPM.heapCapacity;
  ASSERT(nextTail != gPM.head, "Too many rooms in heap");
  // A room entered without a portal gets the camera's full frustum and the planes argument is
  // ignored. With a portal, the set must stay untouched until the entry is popped.
  gPM.heap[gPM.tail] = HEAP_ENTRY{room, via ? planes : &camera->frustum, via};
  gPM.tail = nextTail;
  // The whole virtual screen: the renderer is not clipped to the portals' screen bounds.
  room->screenBounds[0] = (2048 - 256) * 16.0f;
  room->screenBounds[1] = (2048 + 256) * 16.0f;
  room->screenBounds[2] = (2048 - gScreenHeight / 2) * 16.0f;
  room->screenBounds[3] = (2048 + gScreenHeight / 2) * 16.0f;
  room->boundsFrame = gFrameCount;
}

// Takes the oldest entry, so rooms are visited breadth first, nearest in portal steps before
// farther ones.
HEAP_ENTRY heapPop() {
  ASSERT(gPM.head != gPM.tail, "Bad POP from Room Heap");
  HEAP_ENTRY e = gPM.heap[gPM.head];
  gPM.head = (gPM.head + 1) % gPM.heapCapacity;
  return e;
}

// Distinct points of a closed clip polygon: a sliver collapses to a line or a point.
int32_t distinctPoints(const CLIP_BUFFER& clip) {
  int32_t n = 0;
  // The closing point is left out, as it repeats the first. Points closer than 0.001 units count
  // as one, since the test is on the squared distance.
  for (int32_t i = 0; i + 1 < clip.count; ++i) {
    bool repeat = false;
    for (int32_t k = 0; k < i && !repeat; ++k) {
      const xmathVector d = sub(clip.points[i], clip.points[k]);
      repeat = dot(d, d) < 1e-6f;
    }
    if (!repeat) ++n;
  }
  return n;
}

// Builds the portal's plane set for the entry: 0 built, 1 not seen, 2 use the entry's set.
int32_t buildPlanes(PORTAL* p, const HEAP_ENTRY& e, CAMERA* camera) {
  PLANE_SET* set = takePlaneSet();
  p->planes = set;
  p->planesCamera = camera;
  // The corners are turned into view space on the portal's first visit in a pass and reused on the
  // second. The depth is the largest z, so the test below drops a portal only when all four
  // corners are behind the camera.
  if (p->visitStamp != gPM.stamp) {
    p->viewDepth = -999.9f;
    for (int i = 0; i < 4; ++i) {
      toView(gPM.cameraFrame, gPM.cameraPos, p->vertices[i], &p->viewVertices[i]);
      p->viewDepth = std::fmax(p->viewDepth, p->viewVertices[i].z);
    }
    if (p->viewDepth < -0.1f) return 1;
  }
  xmathVector poly[5] = {p->viewVertices[0], p->viewVertices[1], p->viewVertices[2], p->viewVertices[3],
                         p->viewVertices[0]};
  portalClipPolygon(poly, 5, e.planes, &gPM.clip);
  // A closed triangle needs 4 stored points, 3 of them distinct; anything less has no area to see
  // through.
  if (gPM.clip.count < 4 || distinctPoints(gPM.clip) < 3) return 1;
  p->facing = p->side[0].room == e.room ? 1.0f : -1.0f;
  set->count = 0;
  const xmathVector eye{0, 0, 0};
  const int32_t n = gPM.clip.count;
  // Each remaining edge and the eye span one plane of the narrower set. Entering from side 0 reads
  // the polygon backwards so that the normals still point outward: with 5 points the first edge is
  // then point 4 to point 3.
  for (int32_t i = 0; i + 1 < n; ++i) {
    const xmathVector& a = p->facing < 0 ? gPM.clip.points[i] : gPM.clip.points[n - 1 - i];
    const xmathVector& b = p->facing < 0 ? gPM.clip.points[i + 1] : gPM.clip.points[n - 2 - i];
    // A clipped opening can have more edges than a set holds planes: the first ones are kept,
    // and the looser set only lets more through.
    if (set->count >= uint32_t(PLANE_SET_MAX)) break;
    if (!portalPlaneFromPoints(&eye, &a, &b, 1, set->planes[set->count])) return 2;
    ++set->count;
  }
  // If there is room, the opening's own plane goes last, with its outside towards the eye. For an
  // opening facing the camera at depth 1 the distance is 1 - z, so points in front of the opening
  // are rejected and points beyond it pass.
  if (set->count < uint32_t(PLANE_SET_MAX)) {
    const xmathVector* v = p->viewVertices;
    const int32_t ok = p->facing < 0 ? portalPlaneFromPoints(&v[1], &v[2], &v[0], 0, set->planes[set->count])
                                     : portalPlaneFromPoints(&v[0], &v[2], &v[1], 0, set->planes[set->count]);
    if (ok) ++set->count;
  }
  return 0;
}

bool portalIsCandidate(PORTAL* p, const HEAP_ENTRY& e, int32_t fromRoom, CAMERA* camera) {
  const uint8_t mask = cameraMask(camera);
  const int32_t farId = portalFarRoomId(p, e.room->id);
  // Stops the walk from going straight back into the room it came from by another portal already
  // marked for this camera.
  if (fromRoom >= 0 && farId == fromRoom && (p->flags & mask)) return false;
  bool inView = portalPointInsidePlanes(&p->centre, p->innerRadius, e.planes, camera);
  // When the centre fails, the two diagonals are clipped instead. This finds large openings whose
  // middle is out of view while a part of them still shows.
  for (int d = 0; !inView && d < 2; ++d) {
    xmathVector a = p->vertices[d], b = p->vertices[d + 2];
    inView = clipSegmentToPlanes(&a, &b, e.planes, camera, 0);
  }
  if (!inView) return false;
  const int32_t camRoom = cameraRoomId(camera);
  const int32_t camSide = portalSideOf(p, camRoom);
  // Side normals point into their room, so a positive value means the camera is behind the opening
  // as seen from its own room. With normal (0, 0, 1) and the portal at z = 10, a camera at z = 5
  // gives 5 and is refused, while z = 7 gives 3 and is kept.
  if (camSide >= 0 && dot(sub(p->vertices[0], gPM.cameraPos), p->side[camSide].normal) > 4.0f) return false;
  p->flags |= mask;
  return true;
}

void traverse(const HEAP_ENTRY& e, CAMERA* camera) {
  ROOM* room = e.room;
  if (room->flags & ROOM_HIDDEN) return;
  const int32_t fromRoom = e.via ? portalFarRoomId(e.via, room->id) : -1;
  for (int32_t i = 0; i < room->portalCount; ++i) {
    PORTAL* p = room->portals[i];
    if (!p || p == e.via) continue;
    // Two visits let a room be seen by two routes through one portal, and the cap keeps loops of
    // rooms from running forever.
    if (p->visitStamp == gPM.stamp && p->visits >= 2) continue;
    if (!portalIsCandidate(p, e, fromRoom, camera)) continue;
    const int32_t farId = portalFarRoomId(p, room->id);
    if (!(p->flags & 0xF0) || farId < 0) {
      // A closed portal keeps its camera mark but has no planes, so portalPointVisibleFromCamera
      // answers 0 for it.
      p->planes = nullptr;
      continue;
    }
    int32_t r = buildPlanes(p, e, camera);
    // The opening is visible but too small on screen to give reliable planes. The set it was
    // entered with is copied, which is looser and so hides nothing that should show.
    if (r == 2) {
      *const_cast<PLANE_SET*>(p->planes) = *e.planes;
    }
    if (r != 1 && p->viewDepth > -0.1f) {
      if (p->visitStamp == gPM.stamp) {
        ++p->visits;
      } else {
        p->visitStamp = gPM.stamp;
        p->visits = 1;
        ++roomVisiblePortalCount;
        // Added only on the first visit, so the camera's list has no portal twice in a pass; past
        // 30 further portals are left out.
        if ((p->portalFlags2 & 0x4) && camera->portalCount < 30) camera->portals[camera->portalCount++] = p;
      }
      ROOM* far = roomGet(farId);
      if (far && far->sceneObject) heapPush(far, p, camera, p->planes);
      else giveBackPlaneSet(p->planes);
    } else {
      giveBackPlaneSet(p->planes);
      p->planes = nullptr;
      // portalIsCandidate set the mark before the exact clip was known. It is taken back here
      // unless an earlier visit in this pass really saw through the portal.
      if (p->visitStamp != gPM.stamp || p->visits == 0) p->flags &= ~uint32_t(cameraMask(camera));
    }
  }
}

// The rooms this camera already sees as its pass starts (the camera's room tracking marks the
// rooms between the player and the camera before it) are listed first: marking them again would
// pass over them, and the list would lack the very rooms the camera stands in or looks through.
void listRoomsMarkedBefore(CAMERA* camera) {
  const uint8_t mask = cameraMask(camera);
  for (int32_t id = 0; id < gRoomCount; ++id) {
    ROOM* r = roomGet(id);
    if (!r || (r->flags & ROOM_HIDDEN) || !r->sceneObject || !(r->sceneObject->seenByCameras & mask)) continue;
    // The pass has just cleared this bit, and roomMarkVisible skips rooms already seen, so it has
    // to be set again here.
    if (r->flags & ROOM_SENSES_HIGHLIGHT) gWorldFlags |= 0x80000000u;
    if (roomVisibleCount < ROOM_VISIBLE_MAX) roomVisibleList[roomVisibleCount++] = r;
  }
}

void addRoomsAroundCamera(CAMERA* camera) {
  if (gFrameCount <= 2) return;
  const xmathVector pos = cameraPosition(camera);
  ROOM* camRoom = roomGet(cameraRoomId(camera));
  if (camRoom) {
    int32_t counted = 0, onSide = 0;
    for (int32_t i = 0; i < camRoom->portalCount && counted < 20; ++i) {
      const PORTAL* p = camRoom->portals[i];
      if (!p || p->type == 1) continue;
      const int32_t s = portalSideOf(p, camRoom->id);
      if (s < 0) continue;
      ++counted;
      const xmathVector d = sub(pos, p->centre);
      if (dot(sub(pos, p->vertices[0]), p->side[s].normal) >= 0 || dot(d, d) > 900.0f) ++onSide;
    }
    // If the camera is on the room's side of more than half the counted portals, or over 30 units
    // from their centres, its room is taken as right and nothing is added. With 4 portals, 3 are
    // enough and 2 are not; with none counted the search below still runs.
    if (onSide * 2 > counted) return;
  }
  for (int32_t id = 0; id < gRoomCount; ++id) {
    ROOM* r = roomGet(id);
    if (!r || id == gPlayerRoom || id == cameraRoomId(camera)) continue;
    // Rooms found by their box are marked visible but not queued, so the walk does not continue
    // from them on this account.
    if (roomMeshBoxHolds(r, &pos)) roomMarkVisible(r, camera);
  }
}
}  // namespace

void roomHeapPush(ROOM* room, PORTAL* viaPortal, CAMERA* camera) {
  // A portal passed here must already have its plane set built.
  heapPush(room, viaPortal, camera, viaPortal ? viaPortal->planes : nullptr);
}
ROOM* roomHeapPop() { return heapPop().room; }

void roomMarkVisible(ROOM* room, CAMERA* camera) {
  if (!room || (room->flags & ROOM_HIDDEN) || !room->sceneObject) return;
  const uint8_t mask = cameraMask(camera);
  uint8_t& seen = room->sceneObject->seenByCameras;
  // A room is listed once per camera however many routes lead to it.
  if (seen & mask) return;
  seen |= mask;
  if (gWorldFlags & 0x3) seen = 0;
  if (room->flags & ROOM_SENSES_HIGHLIGHT) gWorldFlags |= 0x80000000u;
  if (roomVisibleCount < ROOM_VISIBLE_MAX) roomVisibleList[roomVisibleCount++] = room;
}

// Run once per camera after roomClearVisibility and any room tracking, since marks already present
// are taken as rooms to list. The list and counters are reset for each call, so a caller must use
// them before the next camera's pass.
void roomFindVisibleRooms(CAMERA* camera) {
  if (!camera || !gPM.heap) return;
  // The player's position as this frame's update left it, for everything that reads it until
  // the next pass.
  if (gPlayerSceneObject) {
    const xmathMatrix& p = gPlayerSceneObject->placement[gPrevMatrixBuffer & 1];
    gPlayerPosition = {p.m[12], p.m[13], p.m[14]};
  }
  gWorldFlags &= ~0x80000000u;
  roomVisibleCount = 0;
  roomVisiblePortalCount = 0;
  camera->portalCount = 0;
  gRoomHeapPops = 0;
  listRoomsMarkedBefore(camera);
  addRoomsAroundCamera(camera);
  gPM.pool = 0;
  // The lowest set view bit chooses the pool; a camera with none of the four shares pool 0.
  for (int b = 0; b < 4; ++b)
    if (camera->viewBit & (1u << b)) {
      gPM.pool = b;
      break;
    }
  // From here on, the plane sets of this pool's previous pass are free to be overwritten, and the
  // new stamp makes earlier visit counts stale.
  gPM.poolUsed[gPM.pool] = 0;
  ++gPM.stamp;
  if (gPlayerControlFlags & 0x1FE) {
    // Mounted: the rooms flagged special near the player, no portal walk.
    const xmathVector& pp = gPlayerPosition;
    for (int32_t id = 0; id < gRoomCount; ++id) {
      ROOM* r = roomGet(id);
      if (!r) continue;
      // The 15-unit margin applies to x and z only; the player's height is not compared.
      const bool near = r->data && (r->data->modelFlags & ROOM_MODEL_FLAG_SPECIAL) && r->data->hasMesh &&
                        pp.x >= r->data->meshMin.x - 15.0f && pp.x <= r->data->meshMax.x + 15.0f &&
                        pp.z >= r->data->meshMin.z - 15.0f && pp.z <= r->data->meshMax.z + 15.0f;
      for (int32_t i = 0; i < r->portalCount; ++i) {
        PORTAL* p = r->portals[i];
        if (!p) continue;
        if (near) {
          p->flags |= cameraMask(camera);
          // A portal can join a near room and a far one. The stamp records that a near room
          // claimed it, so the far room does not clear the mark if it comes later in the loop.
          p->visitStamp = gPM.stamp;
        } else if (p->visitStamp != gPM.stamp) {
          p->flags &= ~uint32_t(cameraMask(camera));
        }
      }
      if (near) roomMarkVisible(r, camera);
    }
    return;
  }
  gPM.cameraFrame = cameraMatrix(camera);
  gPM.cameraPos = cameraPosition(camera);
  gPM.head = gPM.tail = 0;
  ROOM* start = roomGet(cameraRoomId(camera));
  if (start && start->sceneObject) heapPush(start, nullptr, camera, nullptr);
  // The player's room is listed even when no portal leads the view to it, but only for the current
  // camera and outside the director's camera.
  if (!gDirectorCamActive && camera == gCurrentCamera && gPlayerRoom != cameraRoomId(camera))
    roomMarkVisible(roomGet(gPlayerRoom), camera);
  while (gPM.head != gPM.tail) {
    const HEAP_ENTRY e = heapPop();
    ++gRoomHeapPops;
    ASSERT(gRoomHeapPops < HEAP_POP_LIMIT, "Heap iteration overflow");
    roomMarkVisible(e.room, camera);
    traverse(e, camera);
  }
}

// Clears all cameras at once. Only the low four portal bits go, so the bits that keep a portal
// open survive.
void roomClearVisibility() {
  for (int32_t id = 0; id < gRoomCount; ++id)
    if (ROOM* r = roomGet(id); r && r->sceneObject) r->sceneObject->seenByCameras = 0;
  for (PORTAL* p = gPortalList; p; p = p->next) p->flags &= ~0xFu;
}

void roomTrackCameraRoom(CAMERA* camera) {
  if (!camera || !camera->object || gPlayerRoom < 0 || !gPlayerSceneObject) return;
  const xmathMatrix& pm = gPlayerSceneObject->placement[gPrevMatrixBuffer & 1];
  float topHeight = pm.m[13];
  xmathVector point{pm.m[12], topHeight, pm.m[14]};
  if (camera->object->room < 0) camera->object->room = gPlayerRoom;
  roomMarkVisible(roomGet(camera->object->room), camera);
  int32_t current = gPlayerRoom;
  // The tracking starts again from the player's room each time and follows the line to the camera,
  // so an earlier wrong room is not carried on. The room stored before was marked visible just
  // above.
  camera->object->room = int16_t(current);
  const xmathVector target = cameraPosition(camera);
  const PORTAL* previous = nullptr;
  for (int guard = 0; guard < ROOM_TABLE_SIZE; ++guard) {
    ROOM* room = roomGet(current);
    if (!room) break;
    xmathVector hit, normal;
    // The last portal is excluded because the next search starts at the hit on its plane and could
    // find it again at once.
    PORTAL* p = portalFindCrossedPortal(room, &point, &target, &hit, &normal, 1, 0.0f, previous, 1.3f);
    if (!p) break;
    const int32_t far = portalFarRoomId(p, current);
    ROOM* farRoom = roomGet(far);
    if (!farRoom) break;
    roomMarkVisible(farRoom, camera);
    camera->object->room = int16_t(far);
    current = far;
    point = hit;
    previous = p;
  }
}

int32_t roomGetCameraRoom(CAMERA* camera) {
  if (!camera || !camera->object) return -1;
  int16_t& room = camera->object->room;
  if (gFrameCount <= 2) return room;
  const xmathVector pos = cameraPosition(camera);
  ROOM* r = roomGet(room);
  // The stored room is kept while its box holds the camera, which avoids a search and keeps the
  // answer steady where boxes overlap.
  if (!r || !r->sceneObject || !roomMeshBoxHolds(r, &pos)) room = int16_t(get_roomid_from_pos(&pos));
  return room;
}

int32_t portalPointVisibleFromCamera(const CAMERA* camera, const PORTAL* portal, const xmathVector* point,
                                     float radius) {
  if (!(portal->flags & cameraMask(camera)) || !portal->planes) return 0;
  // Planes built for another camera are in that camera's view space and would be meaningless here,
  // so this camera's whole frustum stands in for them.
  const PLANE_SET* set = portal->planesCamera == camera ? portal->planes : &camera->frustum;
  return portalPointInsidePlanes(point, radius, set, camera);
}

// ---- queries ----

int32_t portalPointInsideEdges(const PORTAL* portal, const xmathVector* point, float tolerance) {
  for (int e = 0; e < 4; ++e) {
    // Edges 0 and 1 meet at corner 0, edges 2 and 3 at corner 2, in the order portalCreate stored
    // the normals. The distance from the portal's plane is not checked, so callers pass a point
    // already on it.
    const xmathVector& origin = portal->vertices[e < 2 ? 0 : 2];
    if (dot(sub(*point, origin), portal->edgeNormals[e]) > tolerance) return 0;
  }
  return 1;
}

// Counts only a move out of the given room: the start must be on the room's side of the plane and
// the end on or past it, each within the tolerance. hitOut may be written even when the hit then
// misses the opening and null is returned.
PORTAL* portalSegmentCross(PORTAL* portal, int32_t roomId, const xmathVector* start, const xmathVector* end,
                           xmathVector* hitOut, xmathVector* normalOut, float tolerance) {
  const int32_t s = portalSideOf(portal, roomId);
  if (s < 0) return nullptr;
  const xmathVector& n = portal->side[s].normal;
  const float de = dot(sub(*end, portal->vertices[0]), n);
  const float ds = dot(sub(*start, portal->vertices[0]), n);
  if (!(de <= tolerance) || !(ds >= -tolerance)) return nullptr;
  const float denom = std::fabs(de) + std::fabs(ds);
  // With the start 3 in front and the end 1 behind, the hit is at 3 / 4 = 0.75 of the segment.
  // When both lie on the plane the start itself is the hit.
  const float t = denom > 0 ? std::fabs(ds) / denom : 0.0f;
  xmathVector scratch;
  xmathVector* hit = hitOut ? hitOut : &scratch;
  *hit = add(*start, scale(sub(*end, *start), t));
  if (!portalPointInsideEdges(portal, hit, 0.2f)) return nullptr;
  static xmathVector lastNormal;
  *(normalOut ? normalOut : &lastNormal) = n;
  return portal;
}

PORTAL* portalFindCrossedPortal(ROOM* room, const xmathVector* from, const xmathVector* to, xmathVector* hitOut,
                                xmathVector* normalOut, int32_t includeType1, float tolerance,
                                const PORTAL* excludePortal, float heightOffset) {
  if (!room) return nullptr;
  PORTAL* best = nullptr;
  float bestDistance = 0;
  xmathVector bestHit{}, bestNormal{};
  for (int32_t i = 0; i < room->portalCount; ++i) {
    PORTAL* p = room->portals[i];
    if (!p || p == excludePortal || (!includeType1 && p->type == 1)) continue;
    xmathVector start = *from;
    // The start is lifted for upright openings only; in a flat one the lift would change which
    // side of the plane the start is on.
    if (p->type != 2) start.y += heightOffset;
    xmathVector hit, normal;
    if (!portalSegmentCross(p, room->id, &start, to, &hit, &normal, tolerance)) continue;
    const xmathVector d = sub(hit, start);
    const float dist = dot(d, d);
    // The portal nearest the start wins. The caller's hit and normal are written only after the
    // search, so they keep their old values when nothing is crossed.
    if (!best || dist < bestDistance) {
      best = p;
      bestDistance = dist;
      bestHit = hit;
      bestNormal = normal;
    }
  }
  if (best) {
    static xmathVector lastHit, lastNormal;
    *(hitOut ? hitOut : &lastHit) = bestHit;
    *(normalOut ? normalOut : &lastNormal) = bestNormal;
  }
  return best;
}

// Follows one portal at most, the first along the move. The room stays the same when nothing is
// crossed or when the far side is free.
int32_t roomGetRoomAfterMove(int32_t roomId, const xmathVector* from, const xmathVector* to) {
  PORTAL* p = portalFindCrossedPortal(roomGet(roomId), from, to, nullptr, nullptr, 1, 0.0f, nullptr, 0.0f);
  if (!p) return roomId;
  const int32_t far = portalFarRoomId(p, roomId);
  return far >= 0 ? far : roomId;
}

int32_t roomFindRoomAfterMove(const xmathVector* from, const xmathVector* to, int32_t roomId) {
  if (roomId < 0) roomId = get_roomid_from_pos(from);
  return roomGetRoomAfterMove(roomId, from, to);
}

int32_t get_roomid_from_pos(const xmathVector* point) {
  int32_t candidates[4];
  int32_t count = 0;
  // Stops at four rooms, so with more overlapping boxes the higher ids are not considered.
  for (int32_t id = 0; id < gRoomCount && count < 4; ++id) {
    ROOM* r = roomGet(id);
    if (r && r->sceneObject && roomMeshBoxHolds(r, point)) candidates[count++] = id;
  }
  if (count == 0) {
    plat_debug_printf("get_roomid_from_pos PROBLEM\n");
    return gPlayerRoom;
  }
  if (count == 1) return candidates[0];
  // Where boxes overlap, a cast straight down decides: the room whose geometry is hit closest to
  // the point wins. Starting 0.1 above still finds a floor the point rests on.
  const xmathVector start{point->x, point->y + 0.1f, point->z};
  const xmathVector end{point->x, point->y - 200.0f, point->z};
  int32_t best = -1;
  float bestDistance = 0;
  for (int32_t i = 0; i < count; ++i) {
    xmathVector hit;
    if (!losTestRoomGeometry(candidates[i], &start, &end, &hit)) continue;
    const float d = xmathDistance(&hit, point);
    if (best < 0 || d < bestDistance) best = candidates[i], bestDistance = d;
  }
  // No cast hit: the first room whose box holds the point.
  return best >= 0 ? best : candidates[0];
}

int32_t portalGetCrossedPortalInfo(const xmathVector* from, const xmathVector* to, int32_t roomId,
                                   CROSSED_PORTAL_INFO* out) {
  PORTAL* p = portalFindCrossedPortal(roomGet(roomId), from, to, nullptr, nullptr, 0, 0.0f, nullptr, 0.0f);
  *out = CROSSED_PORTAL_INFO{};
  if (!p) return 0;
  out->portal = p;
  out->centre = p->centre;
  out->normal = p->side[0].normal;
  float minX = p->vertices[0].x, maxX = minX, minZ = p->vertices[0].z, maxZ = minZ;
  for (const xmathVector& v : p->vertices) {
    minX = std::fmin(minX, v.x), maxX = std::fmax(maxX, v.x);
    minZ = std::fmin(minZ, v.z), maxZ = std::fmax(maxZ, v.z);
  }
  // The area of the opening's footprint seen from above: 4 by 3 lying flat gives 12, while an
  // upright one along the x axis gives 0.
  out->extentArea = (maxX - minX) * (maxZ - minZ);
  return 1;
}

PORTAL* portalFindMostAlignedPortal(const xmathVector* from, const xmathVector* to, ROOM* room, int32_t includeType1,
                                    int32_t includeMarked) {
  if (!room) return nullptr;
  const xmathVector want = normalised(sub(*to, *from));
  PORTAL* best = nullptr;
  float bestDot = 0;
  for (int32_t i = 0; i < room->portalCount; ++i) {
    PORTAL* p = room->portals[i];
    if (!p || (!includeType1 && p->type == 1) || (!includeMarked && (p->flags & 0xF000))) continue;
    ROOM* far = roomGet(portalFarRoomId(p, room->id));
    // A far room with a single plain portal is a dead end and is passed over.
    if (!far || roomCountPlainPortals(far) <= 1) continue;
    // The cosine of the angle to the wanted direction. The best one is returned even if it points
    // backwards, as no minimum is set.
    const float d = dot(normalised(sub(p->centre, *from)), want);
    if (!best || d > bestDot) best = p, bestDot = d;
  }
  return best;
}

PORTAL* portalFindFloorPortalBelow(ROOM* room, const xmathVector* point, float lowY) {
  if (!room) return nullptr;
  for (int32_t i = 0; i < room->portalCount; ++i) {
    PORTAL* p = room->portals[i];
    if (!p || p->type != 2) continue;
    const int32_t s = portalSideOf(p, room->id);
    if (s < 0) continue;
    const xmathVector& n = p->side[s].normal;
    const xmathVector low{point->x, lowY, point->z};
    const float ds = dot(sub(*point, p->vertices[0]), n), de = dot(sub(low, p->vertices[0]), n);
    if (!(ds > 0) || !(de < 0)) continue;
    // Both signs are known here, so the divisor is positive: 2 above and 6 below gives 2 / 8 =
    // 0.25 of the drop.
    const xmathVector hit = add(*point, scale(sub(low, *point), ds / (ds - de)));
    if (portalPointInsideEdges(p, &hit, 0.2f)) return p;
  }
  return nullptr;
}

PORTAL* portalFindNearestPortal(const xmathVector* point, float maxDistance) {
  PORTAL* best = nullptr;
  float bestDistance = maxDistance;
  for (PORTAL* p = gPortalList; p; p = p->next) {
    const float d = xmathDistance(&p->centre, point);
    if (d < bestDistance) best = p, bestDistance = d;
  }
  return best;
}

PORTAL* portalFindPortalInBox(const xmathVector* point, const xmathMatrix* matrix, const xmathVector box[2]) {
  // Only the single nearest portal within 9 units is tested; a farther one that does reach into
  // the box is not found.
  PORTAL* p = portalFindNearestPortal(point, 9.0f);
  if (!p) return nullptr;
  auto inBox = [&](const xmathVector& w) {
    const xmathVector rel = sub(w, *point);
    xmathVector local;
    xmathInverseRotateVector(matrix, &rel, &local);
    return local.x >= box[0].x && local.x <= box[1].x && local.y >= box[0].y && local.y <= box[1].y &&
           local.z >= box[0].z && local.z <= box[1].z;
  };
  if (inBox(p->centre)) return p;
  // Points halfway from the centre to each corner catch a portal whose centre is outside the box.
  for (const xmathVector& v : p->vertices)
    if (inBox(scale(add(p->centre, v), 0.5f))) return p;
  return nullptr;
}

PORTAL* portalFindNearestPlane(ROOM* room, const xmathVector* points, int32_t count, float maxPlaneDistance) {
  if (!room) return nullptr;
  PORTAL* best = nullptr;
  float bestPlane = 0, bestCentre = 0;
  for (int32_t i = 0; i < room->portalCount; ++i) {
    PORTAL* p = room->portals[i];
    if (!p) continue;
    for (int32_t k = 0; k < count; ++k) {
      const float d = std::fabs(dot(sub(points[k], p->vertices[0]), p->side[0].normal));
      if (!(d < maxPlaneDistance)) continue;
      const xmathVector toCentre = sub(p->centre, points[k]);
      const float c = suppFastLength(&toCentre);
      // Planes are unbounded here, so portals in one wall give equal distances; the nearer centre
      // then decides.
      if (!best || d < bestPlane || (d == bestPlane && c < bestCentre)) best = p, bestPlane = d, bestCentre = c;
    }
  }
  return best;
}

const PORTAL_TEST_RESULT* portalTestSegment(PORTAL* portal, const xmathVector* start, const xmathVector* end,
                                            int32_t roomId, int32_t includeType1) {
  // The result is shared storage, so copy what is needed before the next call overwrites it.
  PORTAL_TEST_RESULT& result = gWorldQuery.portalTest;
  result = PORTAL_TEST_RESULT{};
  if (portal->type == 1 && !includeType1) return &result;
  const bool horizontal = portal->type == 2;
  if (!horizontal && !(end->y >= portal->minY - 0.1f && end->y <= portal->maxY + 0.1f)) return &result;
  const int32_t s = portalSideOf(portal, roomId);
  if (s < 0) return &result;
  result.nearPortal = 1;
  const int32_t far = portal->rooms[1 - s];
  if (far >= 0) result.farRoom = roomGet(far);
  xmathVector n = portal->side[s].normal;
  xmathVector ce = sub(portal->centre, *end), cs = sub(portal->centre, *start);
  if (!horizontal) n.y = 0, ce.y = 0, cs.y = 0;
  // The side normal points into the room, so a value of 0 or more means the end has reached or
  // passed the plane. Past the portal's radius it no longer counts as a crossing.
  const float d = dot(ce, n);
  result.planeDistance = std::fabs(d);
  if (d >= 0 && d < portal->radius) {
    if (!horizontal && dot(cs, n) >= 0) return &result;
    const float denom = std::fabs(dot(sub(*start, portal->centre), n)) + std::fabs(d);
    if (denom > 0) {
      // Steps back from the end. With the start 3 in front and the end 1 past, that is 1 / 4 of
      // the move.
      const xmathVector hit = sub(*end, scale(sub(*end, *start), std::fabs(d) / denom));
      if (portalPointInsideEdges(portal, &hit, 0.2f)) result.crossed = 1;
    }
  }
  return &result;
}

PORTAL* roomFindPortalTouchingObject(int32_t roomId, const SCENE_OBJECT* sceneObject) {
  ROOM* room = roomGet(roomId);
  if (!room || !sceneObject) return nullptr;
  const xmathMatrix& m = sceneObject->placement[gMatrixBuffer & 1];
  const xmathVector c{m.m[12], m.m[13], m.m[14]};
  // Without a model the radius is 0, so only a centre inside the portal's box counts as touching.
  const float r = sceneObject->model ? sceneObject->model->boundingRadius : 0.0f;
  for (int32_t i = 0; i < room->portalCount; ++i) {
    PORTAL* p = room->portals[i];
    if (!p) continue;
    xmathVector lo = p->vertices[0], hi = lo;
    for (const xmathVector& v : p->vertices) {
      lo = {std::fmin(lo.x, v.x), std::fmin(lo.y, v.y), std::fmin(lo.z, v.z)};
      hi = {std::fmax(hi.x, v.x), std::fmax(hi.y, v.y), std::fmax(hi.z, v.z)};
    }
    // Clamping the centre to the box gives the box's nearest point: with x from 0 to 4, a centre
    // at 6 becomes 4 and one at 2 stays 2.
    const xmathVector q{std::fmax(lo.x, std::fmin(c.x, hi.x)), std::fmax(lo.y, std::fmin(c.y, hi.y)),
                        std::fmax(lo.z, std::fmin(c.z, hi.z))};
    if (xmathDistanceSquared(&q, &c) <= r * r) return p;
  }
  return nullptr;
}

// The forms the general utilities and the game flow call.
const PORTAL* portalFindNearestToPoints(const ROOM* room, const xmathVector* points, int32_t count,
                                        float maximumDistance) {
  return portalFindNearestPlane(const_cast<ROOM*>(room), points, count, maximumDistance);
}
bool portalPointInsidePlanes(const xmathVector4& point, float tolerance, const void* planes, CAMERA* camera) {
  // A missing plane set or camera gives false, so the caller needs no check of its own.
  return planes && camera && portalPointInsidePlanes(&point, tolerance, static_cast<const PLANE_SET*>(planes), camera);
}
