// The general utilities.
#include "core/useful.h"

#include <cmath>
#include <cstdlib>

#include "core/platform/vyx/plat.h"

// A failed check of this module names it as its source.
#define USEFUL_CHECK(cond, message) \
  ((cond) ? uint8_t(1) : (gAssertFile = "game\\useful", gAssertLine = __LINE__, assertCheck(0, "%s", message)))

namespace {
// Gathers small helpers for text, random numbers, vectors, colours, boxes, screen projection,
// visibility and room lists. The arithmetic helpers stand alone; those that need the world reach
// it through the hook table, which has to be installed first, and through the global room table. A
// missing hook or object generally leads to a fallback such as null, false or an empty result. Two
// queries return pointers to static results that the next call of the same query overwrites, so
// callers copy what they want to keep.
constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;

// All hooks are null until useful_set_world_hooks copies a table in, which is why the code below
// tests a hook before calling it.
USEFUL_WORLD_HOOKS gHooks = {};
uint32_t gRandomState = 1;
DISTANCE_AND_FACING gDistanceAndFacing = {};
NEAREST_PICKUP gNearestPickup = {};

// Turns a room id into its entry. Ids outside the table, including the -1 that stands for no room,
// give null, and an entry may itself be null, so callers test the result.
const ROOM* roomEntry(int32_t id) {
  if (id < 0 || id >= gRoomCount || !gRoomTable) return nullptr;
  return gRoomTable[id];
}

xmathVector sub(const xmathVector& a, const xmathVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// Both a null object and a missing hook give null here, so callers need one test for either case.
const xmathMatrix* placementOf(const SCENE_OBJECT* object, int32_t building) {
  return object && gHooks.placement ? gHooks.placement(object, building) : nullptr;
}

// The far room of a portal seen from a room.
int32_t farRoom(const PORTAL* portal, int32_t room) {
  // A room on neither side of the portal gets rooms[0].
  return portal->rooms[0] == room ? portal->rooms[1] : portal->rooms[0];
}

uint8_t channel(uint32_t colour, int shift) { return uint8_t(colour >> shift); }
}  // namespace

void useful_set_world_hooks(const USEFUL_WORLD_HOOKS& hooks) { gHooks = hooks; }
const USEFUL_WORLD_HOOKS& useful_world_hooks() { return gHooks; }

// ---------------------------------------------------------------- text and numbers

void strip_extension(const char* name, char* out) {
  if (!name || !out) return;
  for (size_t i = 0; name[i]; ++i) {
    // The cut is at the first dot, so "wall.old.tga" gives "wall".
    if (name[i] == '.') {
      out[i] = 0;
      return;
    }
    out[i] = name[i];
    // The terminator is moved along after each character, which leaves out a complete string when
    // the name has no dot. out needs as much room as name with its terminator.
    out[i + 1] = 0;
  }
}

int32_t useful_rand() {
  // The state wraps modulo 2^32 and the result is taken from bits 16 to 30, giving 0 to 32767.
  // From the initial state 1 the new state is 2745024 and the first result is 41.
  gRandomState = gRandomState * 214013u + 2531011u;
  return int32_t((gRandomState >> 16) & 0x7FFF);
}

void useful_seed_random(uint32_t seed) { gRandomState = seed; }

int32_t random_int_between(int32_t a, int32_t b) {
  // Putting the bounds in order makes the span at least 1, so the remainder below does not divide
  // by zero.
  if (a > b) {
    int32_t t = a;
    a = b;
    b = t;
  }
  // Wide arithmetic: the span of two extreme bounds does not fit 32 bits.
  int64_t span = int64_t(b) - int64_t(a) + 1;
  // Both ends are included. For 3 and 7 the span is 5, and a draw of 41 gives 41 % 5 = 1, so 4.
  return int32_t(int64_t(useful_rand()) % span + int64_t(a));
}

// t is not limited to 0..1; values outside extend the line past a or b.
float lerp_float(float a, float b, float t) { return a + (b - a) * t; }

// Estimates the length without a square root: the largest component plus a quarter of the other
// two. For (3, 4, 0) this gives 4.75 where the true length is 5, so use it for rough comparisons.
float approx_vector_length(const xmathVector& v) {
  float x = std::fabs(v.x), y = std::fabs(v.y), z = std::fabs(v.z);
  if (x >= y && x >= z) return x + 0.25f * (y + z);
  if (y >= z) return y + 0.25f * (x + z);
  return z + 0.25f * (x + y);
}

float vector_distance(const xmathVector& a, const xmathVector& b) {
  xmathVector d = sub(a, b);
  return xmathVectorLength(&d);
}

bool is_second_point_closer(const xmathVector& a, const xmathVector& b, const xmathVector& ref) {
  return vector_distance(b, ref) < vector_distance(a, ref);
}

// Adds or removes one turn at most, so the result is within -2pi to 2pi for angles up to two turns
// either way. Negative angles in that range stay negative.
void wrap_angle_2pi(float* angle) {
  if (*angle > kTwoPi) *angle -= kTwoPi;
  if (*angle < -kTwoPi) *angle += kTwoPi;
}

xmathVector useful_translation(const xmathMatrix& m) { return {m.m[12], m.m[13], m.m[14]}; }

float relative_movement_heading(const SCENE_OBJECT* object) {
  const xmathMatrix* building = placementOf(object, 1);
  const xmathMatrix* finished = placementOf(object, 0);
  if (!building || !finished) return 0.0f;
  xmathVector m = sub(useful_translation(*building), useful_translation(*finished));
  // An object that has not moved has no direction, and a zero vector must not reach the
  // normalising step.
  if (m.x == 0.0f && m.y == 0.0f && m.z == 0.0f) return 0.0f;
  xmathNormalizeVector(&m, &m);
  xmathVector zRow{building->m[8], building->m[9], building->m[10]};
  xmathVector xRow{building->m[0], building->m[1], building->m[2]};
  float angle = xmathAcosQuick(xmathDotProduct(&zRow, &m));
  // The arc cosine covers half a turn only, so the side of the x row on which the movement lies
  // chooses the half. Movement straight along the x row has an angle of pi/2 to the z row and
  // returns 3pi/2.
  if (xmathDotProduct(&xRow, &m) > 0.0f) return 2.0f * kPi - angle;
  return angle;
}

const DISTANCE_AND_FACING* distance_and_facing_to_point(const xmathMatrix& m, const xmathVector& p) {
  // The difference runs from the point to the object. With an unrotated matrix at the origin and
  // the point at (0, 0, 5), the distance is 5 and the facing is -1; a point behind gives +1.
  xmathVector d = sub(useful_translation(m), p);
  float length = xmathVectorLength(&d);
  gDistanceAndFacing.distance = length;
  // At zero distance there is no direction to divide out, so the facing is set to 0.
  if (length == 0.0f) {
    gDistanceAndFacing.facing = 0.0f;
  } else {
    xmathVector n{d.x / length, d.y / length, d.z / length};
    xmathVector zRow{m.m[8], m.m[9], m.m[10]};
    gDistanceAndFacing.facing = xmathDotProduct(&zRow, &n);
  }
  return &gDistanceAndFacing;
}

// ---------------------------------------------------------------- colours

uint32_t scale_colour_int(uint32_t colour, int32_t k) {
  uint32_t out = colour & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    // k counts in 256ths: 256 keeps a channel and 128 turns 200 into 100. With k at 400, 200 gives
    // 312 and is held at 255; negative results become 0. The top byte passes through unscaled.
    int64_t c = (int64_t(channel(colour, shift)) * k) >> 8;
    if (c >= 256) c = 255;
    if (c < 0) c = 0;
    out |= uint32_t(c) << shift;
  }
  return out;
}

uint32_t scale_colour_float(uint32_t colour, float f) {
  if (f == 1.0f) return colour;
  uint32_t out = colour & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    float c = float(channel(colour, shift)) * f;
    // The low 8 bits of the product truncated toward zero; products outside what 64 bits
    // hold (or not a number) give 0 rather than an undefined conversion.
    int64_t whole = std::isfinite(c) && std::fabs(c) < 9.0e18f ? int64_t(c) : 0;
    // Unlike scale_colour_int, this wraps instead of holding at 255: 200 times 1.5 is 300, which
    // leaves 44.
    out |= (uint32_t(uint64_t(whole)) & 0xFFu) << shift;
  }
  return out;
}

uint32_t lerp_colour(uint32_t a, uint32_t b, float t) {
  // From 1 upwards the whole of b is returned, its top byte included, while below 1 the top byte
  // comes from a.
  if (t >= 1.0f) return b;
  // Weights below -2^23 (or not a number) are held there instead of overflowing the conversion.
  float weight = t * 256.0f;
  int32_t k = weight > -8388608.0f ? int32_t(weight) : -8388608;
  // The alpha byte is the first colour's.
  uint32_t out = a & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    int32_t ca = channel(a, shift), cb = channel(b, shift);
    // The limit on k keeps the product within 32 bits, as 255 * 8388608 is 2139095040. Going from
    // 0 to 255 at t = 0.5, k is 128 and the channel becomes 127.
    int32_t c = ca + (((cb - ca) * k) >> 8);
    out |= (uint32_t(c) & 0xFFu) << shift;
  }
  return out;
}

// ---------------------------------------------------------------- boxes and points

float bbox_max_abs_extent(const float box[6]) {
  // Gives the largest distance from the origin along an axis, not the size of the box: a box from
  // -1 to 3 on each axis gives 3. Boxes here hold the three minima first, then the three maxima.
  float best = std::fabs(box[0]);
  for (int i = 1; i < 6; ++i) best = std::fmax(best, std::fabs(box[i]));
  return best;
}

// The first four corners lie on the low z side and the last four repeat their x and y on the high
// side, so corner i + 4 is opposite corner i along z.
void box_corners(xmathVector out[8], const float box[6]) {
  const float x0 = box[0], y0 = box[1], z0 = box[2], x1 = box[3], y1 = box[4], z1 = box[5];
  out[0] = {x0, y1, z0};
  out[1] = {x0, y0, z0};
  out[2] = {x1, y0, z0};
  out[3] = {x1, y1, z0};
  out[4] = {x0, y1, z1};
  out[5] = {x0, y0, z1};
  out[6] = {x1, y0, z1};
  out[7] = {x1, y1, z1};
}

void box_mid_plane_quad(const xmathMatrix* m, const float box[6], xmathVector out[4], bool swapLast) {
  const float x0 = box[0], y0 = box[1], z0 = box[2], x1 = box[3], y1 = box[4], z1 = box[5];
  // The quad stands in the middle of the thinner horizontal extent. A box 1 wide in x and 4 in z
  // gets a quad at the middle x that spans z; equal extents take the other branch.
  if (x1 - x0 < z1 - z0) {
    float mx = (x0 + x1) * 0.5f;
    out[0] = {mx, y1, z0};
    out[1] = {mx, y1, z1};
    out[2] = {mx, y0, z1};
    out[3] = {mx, y0, z0};
  } else {
    float mz = (z0 + z1) * 0.5f;
    out[0] = {x0, y1, mz};
    out[1] = {x1, y1, mz};
    out[2] = {x1, y0, mz};
    out[3] = {x0, y0, mz};
  }
  if (m)
    for (int i = 0; i < 4; ++i) {
      // The corner is copied first so that the transform does not read and write the same vector.
      xmathVector p = out[i];
      xmathTransformPoint(m, &p, &out[i]);
    }
  // The corners go round the edge of the quad; exchanging the last two gives the order of a
  // triangle strip.
  if (swapLast) {
    xmathVector t = out[2];
    out[2] = out[3];
    out[3] = t;
  }
}

void box_ensure_min_size(float box[6], float minimum) {
  for (int axis = 0; axis < 3; ++axis) {
    float extent = box[axis + 3] - box[axis];
    if (extent < minimum) {
      // The missing length is shared between both sides, so the centre stays put: an extent of 1
      // with a minimum of 3 grows by 1 at each end.
      float half = (minimum - extent) * 0.5f;
      box[axis] -= half;
      box[axis + 3] += half;
    }
  }
}

void expand_box(const float in[6], float out[6], float margin) {
  for (int i = 0; i < 3; ++i) {
    // Each element depends on its own input element alone, so in and out may be the same array.
    out[i] = in[i] - margin;
    out[i + 3] = in[i + 3] + margin;
  }
}

void triangle_bbox(float out[6], const xmathVector& p0, const xmathVector& p1, const xmathVector& p2, float margin) {
  for (int i = 0; i < 3; ++i) {
    // The bounds start inside out so that the first point replaces them, which relies on
    // coordinates lying within 999999 of the origin.
    out[i] = 999999.0f;
    out[i + 3] = -999999.0f;
  }
  for (const xmathVector* p : {&p0, &p1, &p2}) {
    const float c[3] = {p->x, p->y, p->z};
    for (int i = 0; i < 3; ++i) {
      out[i] = std::fmin(out[i], c[i]);
      out[i + 3] = std::fmax(out[i + 3], c[i]);
    }
  }
  for (int i = 0; i < 3; ++i) {
    out[i] -= margin;
    out[i + 3] += margin;
  }
}

bool point_in_object_box(const xmathMatrix& m, const float box[6], float radius, const xmathVector& p,
                         float tolerance) {
  xmathVector d = sub(p, useful_translation(m));
  // A cheap distance test comes before the box test. It is written as a negation so that a
  // distance that is not a number is refused too.
  if (!(xmathVectorLength(&d) < 2.0f * radius)) return false;
  xmathVector local;
  // The box is in the object's own space, so the offset is turned back by the object's rotation;
  // the subtraction has already removed its position.
  xmathInverseRotateVector(&m, &d, &local);
  return gHooks.boxOverlapsSphere && gHooks.boxOverlapsSphere(box, local, tolerance);
}

bool point_near_object_box(const xmathVector& p, LEVEL_OBJECT* object, float r) {
  SCENE_OBJECT* so = object && gHooks.levelObjectSceneObject ? gHooks.levelObjectSceneObject(object) : nullptr;
  const xmathMatrix* m = placementOf(so, 0);
  // A null object or a missing lookup hook has already ended in a null matrix, so this one test
  // covers those cases as well.
  if (!m || !gHooks.objectBox || !gHooks.boxOverlapsSphere) return false;
  float box[6];
  gHooks.objectBox(so, r, box, 0);
  xmathVector d = sub(p, useful_translation(*m)), local;
  xmathInverseRotateVector(m, &d, &local);
  return gHooks.boxOverlapsSphere(box, local, r);
}

void bone_point_to_world(const SCENE_OBJECT* object, int32_t bone, const xmathVector& in, xmathVector* out) {
  const xmathMatrix* m = object && gHooks.boneMatrix ? gHooks.boneMatrix(object, bone) : nullptr;
  // Without a bone matrix out is left as it was, so the caller should give it a usable value
  // beforehand.
  if (!m || !out) return;
  xmathVector d;
  xmathTransformDirection(m, &in, &d);
  *out = {d.x + m->m[12], d.y + m->m[13], d.z + m->m[14]};
}

// ---------------------------------------------------------------- screen

bool point_to_screen_fixed(const xmathVector4& p, int32_t out[4]) {
  CAMERA* camera = gHooks.currentCamera ? gHooks.currentCamera() : nullptr;
  const xmathMatrix* toVolume = nullptr;
  const xmathMatrix* toScreen = nullptr;
  if (!camera || !gHooks.cameraProjections || !gHooks.cameraProjections(camera, &toVolume, &toScreen)) return false;
  xmathVector4 c;
  xmathTransformVector4(toVolume, &p, &c);
  // A point is inside the view volume when x, y and z are each within -w to w. A negative w fails
  // at once, as no absolute value is below it.
  if (std::fabs(c.x) > c.w || std::fabs(c.y) > c.w || std::fabs(c.z) > c.w) return false;
  xmathProjectPointFixed(out, toScreen, &p, 1);
  return true;
}

bool world_to_screen(const xmathVector& p, int32_t* x, int32_t* y) {
  xmathVector4 q;
  q.x = p.x;
  q.y = p.y;
  q.z = p.z;
  q.w = 1.0f;
  int32_t s[4];
  if (!point_to_screen_fixed(q, s)) {
    *x = 0;
    *y = 0;
    return false;
  }
  // The projected values are in sixteenths, hence the shifts by 4. With 32768 in both and the
  // fallback height of 448, x is 2048 - 1792 = 256 and y is 2048 - 2048 + 224 = 224.
  int32_t height = gHooks.screenHeight ? gHooks.screenHeight() : 448;
  *x = (s[0] >> 4) - 1792;
  *y = (s[1] >> 4) - 2048 + height / 2;
  return true;
}

// ---------------------------------------------------------------- object handlers

int32_t object_room_visibility_handler(SCENE_OBJECT* object, uint32_t event, uint32_t) {
  if (event == 2) return 0;
  // Just event 1 does work here; event 2 answers 0 and the others 1.
  if (event != 1 || !object || !gHooks.objectRoom || !gHooks.seenMask) return 1;
  const ROOM* room = roomEntry(gHooks.objectRoom(object));
  if (room && room->sceneObject) {
    uint8_t* mine = gHooks.seenMask(object);
    uint8_t* rooms = gHooks.seenMask(room->sceneObject);
    // The object takes over the mask of its room's scene object, replacing its own, so the room's
    // mask has to be settled before this event arrives.
    if (mine && rooms) *mine = *rooms;
  }
  return 1;
}

int32_t camera_visibility_callback(SCENE_OBJECT* object, uint32_t event, uint32_t) {
  if (event == 2) return 0;
  if (event != 1 || !object || !gHooks.seenMask) return 1;
  uint8_t* mask = gHooks.seenMask(object);
  if (!mask) return 1;
  CAMERA* camera = gHooks.currentCamera ? gHooks.currentCamera() : nullptr;
  // With no camera to test against, the object is marked as seen in all eight bits.
  if (!camera) {
    *mask = 0xFF;
    return 1;
  }
  xmathVector centre{0, 0, 0};
  float radius = 0.0f;
  const xmathMatrix* m = placementOf(object, 0);
  // Without a placement or a bounding sphere nothing can be tested, and the mask keeps its earlier
  // value.
  if (!m || !gHooks.modelSphere || !gHooks.modelSphere(object, &centre, &radius)) return 1;
  xmathVector4 world;
  xmathTransformPoint(m, &centre, &world);
  world.w = 1.0f;
  const void* planes = gHooks.cameraFrustumPlanes ? gHooks.cameraFrustumPlanes(camera) : nullptr;
  // The camera's bit is added to the mask, so bits set for other views stay.
  if (gHooks.pointInsidePlanes && gHooks.pointInsidePlanes(world, radius, planes, camera))
    *mask |= gHooks.cameraViewBit ? gHooks.cameraViewBit(camera) : 0;
  return 1;
}

bool object_room_seen(const SCENE_OBJECT* object) {
  if (!object || !gHooks.objectRoom || !gHooks.seenMask) return false;
  const ROOM* room = roomEntry(gHooks.objectRoom(object));
  if (!room) return false;
  auto seen = [](const ROOM* r) {
    if (!r->sceneObject) return false;
    uint8_t* mask = gHooks.seenMask(r->sceneObject);
    return mask && *mask != 0;
  };
  if (seen(room)) return true;
  // The linked rooms are tried when the object's own room is unseen. The limit of 50 guards
  // against a count larger than the list, and -1 marks an unused link.
  for (int32_t i = 0; i < room->linkedCount && i < 50; ++i) {
    const ROOM* linked = room->linked[i] == -1 ? nullptr : roomEntry(room->linked[i]);
    if (linked && seen(linked)) return true;
  }
  return false;
}

// ---------------------------------------------------------------- rooms

int32_t build_list_of_room_local_indexes(int32_t room, int16_t* out, int32_t capacity) {
  const ROOM* r = roomEntry(room);
  if (!r) return 0;
  // The room itself comes first, followed by its links in their stored order. An unknown room
  // returns 0 and leaves out untouched.
  out[0] = int16_t(room);
  int32_t count = 1;
  for (int32_t i = 0; i < r->linkedCount && i < 50; ++i) {
    if (r->linked[i] == -1) continue;
    USEFUL_CHECK(count < capacity, "increase array size passed to build_list_of_room_local_indexes");
    out[count++] = r->linked[i];
  }
  return count;
}

int32_t build_list_of_rooms_intersecting_bb(const xmathMatrix* m, const float box[6], int16_t* out, int32_t capacity) {
  float b[6] = {box[0], box[1], box[2], box[3], box[4], box[5]};
  // With a matrix, the box is rebuilt around its eight transformed corners. For a rotated box the
  // result is larger than the box itself, so rooms near it can be listed as well. Without a matrix
  // the box is compared as given.
  if (m) {
    xmathVector corners[8];
    box_corners(corners, box);
    for (int i = 0; i < 8; ++i) {
      xmathVector c;
      xmathTransformPoint(m, &corners[i], &c);
      const float v[3] = {c.x, c.y, c.z};
      for (int a = 0; a < 3; ++a) {
        // The first corner sets the bounds, replacing the untransformed values copied above.
        b[a] = i == 0 ? v[a] : std::fmin(b[a], v[a]);
        b[a + 3] = i == 0 ? v[a] : std::fmax(b[a + 3], v[a]);
      }
    }
  }
  int32_t count = 0;
  for (int32_t id = 0; id < gRoomCount; ++id) {
    const ROOM* r = roomEntry(id);
    if (!r || !r->sceneObject || !gHooks.modelBox) continue;
    float rb[6];
    if (!gHooks.modelBox(r->sceneObject, rb)) continue;
    bool meets = true;
    // Boxes that merely touch count as meeting, since the comparisons include equality.
    for (int a = 0; a < 3; ++a) meets = meets && rb[a] <= b[a + 3] && rb[a + 3] >= b[a];
    if (!meets) continue;
    USEFUL_CHECK(count < capacity, "increase array size passed to build_list_of_rooms_intersecting_bb");
    out[count++] = int16_t(id);
  }
  return count;
}

void add_room_beyond_portal(const PORTAL* portal, const xmathVector& p, int32_t room, float radius, int16_t* list,
                            int32_t* count) {
  // Nothing is added when there is no room beyond the portal or when it is already listed. The
  // caller must leave space for one more entry.
  int32_t far = farRoom(portal, room);
  if (far == -1) return;
  for (int32_t i = 0; i < *count; ++i)
    if (list[i] == far) return;
  // The portal is treated as a sphere about its centre, so the far room is added when the two
  // spheres overlap.
  if (vector_distance(portal->centre, p) < radius + portal->radius) list[(*count)++] = int16_t(far);
}

int32_t build_list_of_rooms_touching_sphere(int32_t room, const xmathVector& p, float radius, int32_t maximum,
                                            int16_t* out) {
  int16_t local[20];
  int32_t localCount = build_list_of_room_local_indexes(room, local, 20);
  // The starting room is listed even when it is unknown, so the result is at least 1 and out needs
  // at least one element.
  out[0] = int16_t(room);
  int32_t count = 1;
  if (localCount == 0) return 1;
  // The search covers the portals of the starting room and its linked rooms. Rooms added to out
  // are not searched in turn unless they are in that local list.
  for (int32_t i = 0; i < localCount && count < maximum; ++i) {
    const ROOM* r = roomEntry(local[i]);
    if (!r) continue;
    // One call adds at most one room, so testing count before each call keeps the writes within
    // maximum.
    for (int32_t k = 0; k < r->portalCount && k < 20 && count < maximum; ++k)
      if (r->portals[k]) add_room_beyond_portal(r->portals[k], p, local[i], radius, out, &count);
  }
  return count;
}

int32_t room_beyond_nearest_portal(int32_t room, const xmathVector& p, float maximumDistance) {
  const ROOM* r = roomEntry(room);
  if (!r || !gHooks.nearestPortal) return -1;
  const PORTAL* portal = gHooks.nearestPortal(r, &p, 1, maximumDistance);
  if (!portal) return -1;
  return portal->rooms[0] != room ? portal->rooms[0] : portal->rooms[1];
}

const NEAREST_PICKUP* find_nearest_pickup_of_kind(int32_t room, const xmathVector& p, uint8_t kind) {
  // The result starts as no pickup, room -1 and a very large distance. It is returned in that form
  // when nothing is found, so callers test the object and not the pointer.
  gNearestPickup = NEAREST_PICKUP{nullptr, -1, 999999.9f};
  const ROOM* r = roomEntry(room);
  if (!r) return &gNearestPickup;
  const ROOM* searched[2] = {r, nullptr};
  // Besides the room itself, the room across its nearest portal within 10 units is searched, so a
  // pickup just past a doorway is found.
  if (gHooks.nearestPortal)
    if (const PORTAL* portal = gHooks.nearestPortal(r, &p, 1, 10.0f)) searched[1] = roomEntry(farRoom(portal, room));
  for (const ROOM* s : searched) {
    if (!s) continue;
    for (int32_t i = 0; i < s->objectCount && i < 130; ++i) {
      LEVEL_OBJECT* o = s->objects[i];
      if (!o || !gHooks.pickupKind || gHooks.pickupKind(o) != kind) continue;
      SCENE_OBJECT* so = gHooks.levelObjectSceneObject ? gHooks.levelObjectSceneObject(o) : nullptr;
      const xmathMatrix* m = placementOf(so, 0);
      if (!m) continue;
      float d = vector_distance(p, useful_translation(*m));
      // The comparison is strict, so on equal distances the earlier find stays, and the starting
      // room is searched first.
      if (d < gNearestPickup.distance) gNearestPickup = NEAREST_PICKUP{o, s->id, d};
    }
  }
  return &gNearestPickup;
}

// ---------------------------------------------------------------- others

void create_scene_view(SCENE_VIEW* view, SceneCallback callback, float fieldOfView) {
  SCENE* scene = gHooks.createScene ? gHooks.createScene(callback) : nullptr;
  SCENE_OBJECT* object = nullptr;
  CAMERA* camera = nullptr;
  // Each step needs the one before it. When one fails, the view still receives what was made and
  // null for the rest, so callers check the camera before using the view.
  if (scene) {
    if (gHooks.moveSceneToBack) gHooks.moveSceneToBack(scene);
    object = gHooks.createBareObject ? gHooks.createBareObject(scene) : nullptr;
    camera = object && gHooks.createCamera ? gHooks.createCamera(object) : nullptr;
    if (camera && gHooks.prepareViewCamera) gHooks.prepareViewCamera(camera, fieldOfView);
  }
  view->scene = scene;
  view->object = object;
  view->camera = camera;
}

void draw_debug_line(const xmathVector&, const xmathVector&, uint32_t) {}
