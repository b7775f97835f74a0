// Path refinement: dropping points on plain open floor, pushing points off the walls around them,
// the skip-ahead and look-ahead smoothing and the string pull; and the plain floor walk that
// every walk test of a query runs.
#include <cmath>

#include "ai/statehooks.h"
#include "collision/navi.h"
#include "collision/navimove.h"
#include "collision/pathfind.h"
#include "collision/pathfindneeds.h"
#include "core/platform/vyx/plat.h"
#include "core/useful.h"

namespace {

constexpr uint32_t kBlockField = 0x3F8000;       // bits 15-21
constexpr uint32_t kBlockCleared = 0x3F0000;     // bits 16-21
// Bit 15 belongs to kBlockField, so a walk ended by blocked() fails the tests against that field.
// The three bits below lie outside the field and only add detail.
constexpr uint32_t kBlocked = 0x8000;
constexpr uint32_t kOpenEdge = 0x20000000;
constexpr uint32_t kCrossedMarked = 0x40000000;
constexpr uint32_t kRefused = 0x80000000;
// Contains kPushOutFlag, so a point on or next to a triangle with that flag is not dropped as open
// floor.
constexpr uint32_t kOpenPointFlags = 0x80 | 0x400;
constexpr uint32_t kPushOutFlag = 0x400;

// A point without a triangle has no flags and so counts as open floor.
uint32_t flagsOf(const NAVI_TRIANGLE* t) { return t ? t->flags : 0; }

xmathVector minus(const xmathVector& a, const xmathVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

float length3(const xmathVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// Both ends are included and clipped to the path. Callers rely on an empty range such as 2 to 1
// marking nothing.
void markRange(PATH_RESULT* r, int32_t from, int32_t to) {
  for (int32_t k = from; k <= to && k < r->count; ++k)
    if (k >= 0) r->points[k].removeMark = 1;
}

// A neighbour a path may step into from t: a triangle, none of the blocked set, and not
// door-blocked together with t.
NAVI_TRIANGLE* passable(const NAVI_TRIANGLE* t, int e) {
  NAVI_TRIANGLE* n = t->next[e];
  if (!n || (n->flags & NAVI_BLOCKED_SET)) return nullptr;
  if ((n->flags & NAVI_DOOR_BLOCKED) && (t->flags & NAVI_DOOR_BLOCKED)) return nullptr;
  return n;
}

// With a direction given, the normal is that direction turned by 90 degrees and stays the same
// however the line's start moves: (0, 0, 1) gives nx 1, nz 0. Without one it is worked out again
// from the line's current ends.
void setLineNormal(NAVI_LINE* line, const xmathVector* direction) {
  if (direction) line->nx = direction->z, line->nz = -direction->x;
  else naviSetEdgeNormal(line);
}

// Skip-ahead step: answers the index the anchor moves to.
int32_t skipAheadStep(PATH_RESULT* r, const xmathVector& anchor, NAVI_TRIANGLE* tri, int32_t i) {
  const int32_t last = r->count - 1;
  // Tries the point 4 ahead, then 5 further after each success, and finally the last one: from 0
  // with a last index of 12 it tests 4, 9 and 12. The first failure ends the step without trying
  // the points between. If even the first test fails, i itself becomes the next anchor.
  int32_t c = i + 4 < last ? i + 4 : last;
  int32_t remembered = i;
  while (pathfindMoveClear(tri, &anchor, &r->points[c].position, nullptr, nullptr)) {
    markRange(r, i, c - 1);
    remembered = c;
    if (c + 5 <= last) c += 5;
    else if (remembered < last) c = last;
    else return last;
  }
  return remembered;
}

// Look-ahead step: answers the index the anchor moves to.
int32_t lookAheadStep(PATH_RESULT* r, const xmathVector& anchor, NAVI_TRIANGLE* tri, int32_t i) {
  // Gathers a window of points from i on, then tests straight walks from the anchor to its far end
  // and works backwards until one is clear.
  const int32_t last = r->count - 1;
  int32_t sums[50];
  int32_t n = 0;
  int32_t sum = 0;
  for (int32_t k = i; k <= last && n < 50; ++k) {
    float d;
    if (k > 0 && r->points[k - 1].legLength != 0) {
      d = r->points[k - 1].legLength;
    } else {
      d = approx_vector_length(minus(r->points[k].position, anchor));
      if (k > 0) r->points[k - 1].legLength = d;
    }
    // Whole-unit running sums; a leg too long to count (or not a number) saturates the sum.
    const float grown = float(sum) + d;
    // The fraction is cut off at every step: two legs of 2.7 give sums of 2 and 4, not 5.
    sum = grown < 2.0e9f ? int32_t(grown) : 2000000000;
    sums[n++] = sum;
    // A leg of 18 or more closes the window, but the point at its end still belongs to it and is
    // the first one tested.
    if (d >= 18.0f) break;
  }
  int32_t c = i + n - 1;
  while (c > i) {
    bool reached = false;
    xmathVector stop{0, 0, 0};
    const bool clear = pathfindMoveClear(tri, &anchor, &r->points[c].position, &reached, &stop);
    if (clear) {
      markRange(r, i, c - 1);
      return c;
    }
    // A walk that did not arrive only rules out this point, so the next nearer one is tried. One
    // that arrived with block bits set falls through and uses its stop position to jump back
    // further.
    if (!reached) {
      --c;
      continue;
    }
    const float d = approx_vector_length(minus(stop, anchor));
    int32_t next = i;
    // Finds the last point whose running sum is below the distance walked. With sums 3, 7, 12 and
    // 20 and a distance of 9, that is the second, i + 1.
    for (int32_t k = n - 1; k >= 0; --k)
      if (float(sums[k]) < d) {
        next = i + k;
        break;
      }
    // Always come down: a candidate no nearer than the one just tested would test it again.
    c = next < c ? next : c - 1;
  }
  return i;
}

}  // namespace

bool pathfindMoveClear(NAVI_TRIANGLE* triangle, const xmathVector* from, const xmathVector* to, bool* reached,
                       xmathVector* stop) {
  // Cleared before the null check, so a caller reads false even when no walk was made. *stop is
  // left untouched in that case.
  if (reached) *reached = false;
  if (!triangle) return false;
  FLOOR_WALK_RESULT walk;
  heightClipWideSegmentToFloor(&walk, triangle, from, to, gPathRadius, 1);
  if (reached) *reached = walk.reached != 0;
  if (stop) *stop = walk.end;
  return walk.reached && !(walk.blockWord & kBlockField);
}

void pathfindDropOpenPoints(PATH_RESULT* r) {
  // The first and last points are not candidates, so fewer than three points leave nothing to
  // drop. A radius above 0.6 keeps all of them.
  if (gPathRadius > 0.6f || r->count < 3) return;
  for (int32_t i = 1; i + 1 < r->count; ++i) {
    const uint32_t f = flagsOf(r->points[i].triangle) | flagsOf(r->points[i - 1].triangle) |
                       flagsOf(r->points[i + 1].triangle);
    // Marks are not looked at while marking, so a whole run can go at once: five points on open
    // floor leave just the first and the last.
    if (!(f & kOpenPointFlags)) r->points[i].removeMark = 1;
  }
  pathfindCompact(r);
}

// Collects the walls of the triangles around the point, then moves it by one radius along each
// distinct wall normal. Only x and z change; the height and the stored triangle stay as they were.
void pathfindPushOutPoint(PATH_RESULT* r, int32_t i, NAVI_TRIANGLE* t, float radius) {
  if (!t) return;
  NAVI_TRIANGLE* list[7];
  int32_t count = 0;
  auto add = [&](NAVI_TRIANGLE* x) {
    if (!x || count >= 7) return;
    for (int32_t k = 0; k < count; ++k)
      if (list[k] == x) return;
    list[count++] = x;
  };
  add(t);
  for (int e = 0; e < 3; ++e) add(passable(t, e));
  const int32_t entry = int32_t((t->roomWord & NAVI_ENTRY_EDGE_MASK) >> NAVI_ENTRY_EDGE_SHIFT);
  // The three bits can hold 0 to 7 but a triangle has edges 0 to 2, so larger values mean there is
  // no entry edge to follow. Otherwise the triangle behind that edge adds its own neighbours.
  if (entry <= 2) {
    if (NAVI_TRIANGLE* back = passable(t, entry))
      for (int e = 0; e < 3; ++e) add(passable(back, e));
  }
  float normals[6][2];
  int32_t collected = 0;
  for (int32_t k = 0; k < count; ++k) {
    const NAVI_TRIANGLE* x = list[k];
    for (int e = 0; e < 3; ++e) {
      // Whatever a path may not step through counts as a wall: a missing neighbour, a blocked one,
      // or a pair of door-blocked triangles.
      if (passable(x, e)) continue;
      const float nx = x->mesh->edgeNx(x, e), nz = x->mesh->edgeNz(x, e);
      bool seen = false;
      // Normals that differ by at most 0.1 in both components count as one wall. Otherwise a
      // straight wall made of several edges would push the point once per edge.
      for (int32_t m = 0; m < collected && !seen; ++m)
        seen = std::fabs(normals[m][0] - nx) <= 0.1f && std::fabs(normals[m][1] - nz) <= 0.1f;
      if (seen) continue;
      // More than six distinct walls around one point: the first six push it; the rest are left
      // out rather than stopping the game.
      if (collected == 6) continue;
      normals[collected][0] = nx;
      normals[collected][1] = nz;
      ++collected;
    }
  }
  PATH_POINT& p = r->points[i];
  // The pushes add up: walls with normals (1, 0) and (0, 1) and a radius of 0.4 move the point by
  // 0.4 on both axes.
  for (int32_t m = 0; m < collected; ++m) {
    p.position.x += radius * normals[m][0];
    p.position.z += radius * normals[m][1];
  }
}

void pathfindPushOutPass(PATH_RESULT* r) {
  xmathVector previous = gPathStartPos;
  NAVI_TRIANGLE* tri = gPathStartTriangle;
  for (int32_t i = 0; i < r->count; ++i) {
    PATH_POINT& p = r->points[i];
    // Only legs that start on a triangle with this flag are tested, and their end point is pushed
    // only if the wide walk met a block bit.
    if (tri && (tri->flags & kPushOutFlag)) {
      FLOOR_WALK_RESULT walk;
      heightClipWideSegmentToFloor(&walk, tri, &previous, &p.position, gPathRadius, 1);
      if (i > 0) r->points[i - 1].legLength = length3(minus(p.position, previous));
      if (walk.blockWord & kBlockField) pathfindPushOutPoint(r, i, p.triangle, gPathRadius);
    }
    // p refers to the stored point, so the next leg is walked from the pushed position, not from
    // the old one.
    previous = p.position;
    tri = p.triangle;
  }
}

void pathfindSmoothPass(PATH_RESULT* r, int32_t mode) {
  if (r->count <= 0) return;
  xmathVector anchor = gPathStartPos;
  NAVI_TRIANGLE* tri = gPathStartTriangle;
  int32_t i = 0;
  do {
    // Both steps answer an index of at least i, so i grows each time and the loop ends. Point j is
    // kept as the new anchor; points are removed only after the loop, because the indices must
    // hold until then.
    const int32_t j = mode == 1 ? skipAheadStep(r, anchor, tri, i) : lookAheadStep(r, anchor, tri, i);
    anchor = r->points[j].position;
    tri = r->points[j].triangle;
    i = j + 1;
  } while (i < r->count);
  pathfindCompact(r);
}

void pathfindPullString(const xmathVector* startPos, NAVI_TRIANGLE* startTriangle, PATH_RESULT* r) {
  const int32_t last = r->count - 1;
  if (last <= 1) return;
  xmathVector anchor = *startPos;
  NAVI_TRIANGLE* tri = startTriangle;
  int32_t first = 0;
  for (int32_t k = 0; k <= last - 2; ++k) {
    const bool clear = pathfindMoveClear(tri, &anchor, &r->points[k + 1].position, nullptr, nullptr);
    // When the next point can't be reached from the anchor, point k is needed: it becomes the new
    // anchor and those between are marked. The final round does this even if the walk was clear,
    // so the last three points stay. Five points with every walk clear leave 2, 3 and 4.
    if (!clear || k == last - 2) {
      markRange(r, first, k - 1);
      anchor = r->points[k].position;
      tri = r->points[k].triangle;
      first = k + 1;
    }
  }
  pathfindCompact(r);
}

void pathfindWalkFloor(FLOOR_WALK_RESULT* w, NAVI_TRIANGLE* triangle, const xmathVector* from, const xmathVector* to,
                       const xmathVector* direction, int32_t trackHeights, int32_t ignoreSteps) {
  w->reached = 0;
  w->endTriangle = triangle;
  // The low 15 bits are the caller's and are kept; the result bits above them start cleared.
  w->blockWord &= 0x7FFF;
  w->end = *from;
  if (!triangle) {
    w->blockWord |= kBlocked;
    return;
  }
  // highest and lowest are written only when heights are tracked. Sampling the start, the
  // crossings and the end is enough, since the height along a straight line over a flat triangle
  // is extreme at its ends.
  if (trackHeights) w->highest = w->lowest = naviGetTriangleHeight(triangle, from->x, from->z);
  auto widen = [&](const NAVI_TRIANGLE* t, float x, float z) {
    const float h = naviGetTriangleHeight(t, x, z);
    if (h > w->highest) w->highest = h;
    if (h < w->lowest) w->lowest = h;
  };
  // reached stays 0 from the top of the function, so leaving through this helper always reports a
  // stopped walk.
  auto blocked = [&](uint32_t extra) {
    w->blockWord = (w->blockWord & ~kBlockCleared) | kBlocked | extra;
  };
  NAVI_LINE line;
  line.sx = from->x, line.sz = from->z, line.ex = to->x, line.ez = to->z;
  setLineNormal(&line, direction);
  NAVI_TRIANGLE* t = triangle;
  int32_t misses = 0, crossings = 0;
  for (;;) {
    // Comes before the blocked test, so a walk of zero length counts as reached even on a blocked
    // triangle.
    if (line.sx == line.ex && line.sz == line.ez) break;
    if (t->flags & NAVI_BLOCKED_SET) {
      w->end = {line.sx, to->y, line.sz};
      w->endTriangle = t;
      return blocked(0);
    }
    if (t->flags & 0x40000000u) w->blockWord |= kCrossedMarked;
    const NAVI_EXIT exit = naviFindExitEdge(t, &line);
    if (exit.kind == NAVI_EXIT_INSIDE) break;
    if (exit.kind == NAVI_EXIT_NONE) {
      // With no exit edge found, the line is clamped into the triangle and tried again. Five
      // misses in a row are allowed and the sixth stops the walk; a crossing resets the count.
      if (++misses > 5) {
        w->end = {line.sx, to->y, line.sz};
        w->endTriangle = t;
        return blocked(0);
      }
      naviClampInside(t, &line);
      setLineNormal(&line, direction);
      continue;
    }
    NAVI_TRIANGLE* n = t->next[exit.edge];
    w->end = {exit.x, to->y, exit.z};
    w->endTriangle = t;
    if (!n) {
      const int32_t code = naviEdgeCode(t, exit.edge);
      // An open edge also stops the walk, but the crossing point and the edge are recorded; these
      // fields are not written on other outcomes.
      if (code == NAVI_EDGE_OPEN || code == NAVI_EDGE_OPEN_PORTAL) {
        w->crossingX = exit.x;
        w->crossingZ = exit.z;
        w->exitEdge = exit.edge;
        return blocked(kOpenEdge);
      }
      return blocked(0);
    }
    // The walk ends on the near side: w->end is the crossing point and endTriangle is still t, the
    // triangle being left.
    if (naviTriangleBlocked(nullptr, t, n, ignoreSteps)) return blocked(kRefused);
    if (trackHeights) widen(n, exit.x, exit.z);
    line.sx = exit.x, line.sz = exit.z;
    setLineNormal(&line, direction);
    t = n;
    misses = 0;
    // Close enough to the target after a crossing counts as arrived, which spares a search for an
    // exit edge on a line of almost no length.
    if (std::fabs(line.sx - line.ex) <= 0.001f && std::fabs(line.sz - line.ez) <= 0.001f) break;
    // The total is not reset, unlike the misses, so a walk that circles between triangles ends at
    // its 101st crossing.
    if (++crossings > 100) {
      w->endTriangle = t;
      return blocked(0);
    }
  }
  w->reached = 1;
  w->endTriangle = t;
  w->end = *to;
  if (trackHeights) widen(t, to->x, to->z);
}
