// The segment query (see segquery.h).
#include "collision/segquery.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ai/ai.h"
#include "collision/room.h"
#include "core/main.h"
#include "core/useful.h"
#include "level/levelobj.h"
#include "render/object.h"

namespace {
// Finds the level objects a segment passes close to, treating each one as an upright segment and
// comparing the gap between the two with the sum of their radii. The caller keeps one record
// between calls and initialises it before the first, because the wait stored in it carries over
// from frame to frame. A query first runs down that wait, then collects hits, and finally drops
// them and sets a new wait if nothing in play was near the start.
xmathVector sub(const xmathVector& a, const xmathVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float dot(const xmathVector& a, const xmathVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The nearest points of segment a0-a1 and segment b0-b1 (both may be points).
void nearestPoints(const xmathVector& a0, const xmathVector& a1, const xmathVector& b0, const xmathVector& b1,
                   xmathVector* pa, xmathVector* pb) {
  const xmathVector d1 = sub(a1, a0), d2 = sub(b1, b0), r = sub(a0, b0);
  const float a = dot(d1, d1), e = dot(d2, d2), f = dot(d2, r);
  float s = 0, t = 0;
  if (a <= 1e-12f && e <= 1e-12f) {
  } else if (a <= 1e-12f) {
    t = std::clamp(f / e, 0.0f, 1.0f);
  } else {
    const float c = dot(d1, r);
    if (e <= 1e-12f) {
      s = std::clamp(-c / a, 0.0f, 1.0f);
    } else {
      // s is solved as if b were an endless line and t follows from it. When t leaves 0..1 it is
      // pinned to that end of b and s is solved again for that point. Parallel segments bring
      // denom near 0 and begin from s = 0.
      const float b = dot(d1, d2), denom = a * e - b * b;
      s = denom > 1e-12f ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
      t = (b * s + f) / e;
      if (t < 0) t = 0, s = std::clamp(-c / a, 0.0f, 1.0f);
      else if (t > 1) t = 1, s = std::clamp((b - c) / a, 0.0f, 1.0f);
    }
  }
  *pa = {a0.x + d1.x * s, a0.y + d1.y * s, a0.z + d1.z * s};
  *pb = {b0.x + d2.x * t, b0.y + d2.y * t, b0.z + d2.z * t};
}
}  // namespace

void collisionSegmentQueryInit(int32_t kind, SEGMENT_QUERY* q, int32_t capacity) {
  if (!q) return;
  std::memset(q, 0, sizeof *q);
  q->kind = kind;
  q->capacity = std::clamp(capacity, 0, SEGMENT_QUERY_CAPACITY);
}

void collisionSegmentQuery(const xmathVector* start, const xmathVector* end, int32_t roomId, float radius,
                           SEGMENT_QUERY* q) {
  if (!q || !start || !end) return;
  q->count = 0;
  // The call that uses up the wait still returns an empty list; the test runs on the next one.
  if (q->wait > 0.0f) {
    q->wait -= gFrameTime;
    return;
  }
  int16_t rooms[51];
  const int32_t n = build_list_of_room_local_indexes(roomId, rooms, 51);
  const xmathVector along = sub(*end, *start);
  const float reach = 2.0f * std::sqrt(dot(along, along));
  float nearest = 1e30f;
  for (int32_t k = 0; k < n; ++k) {
    ROOM* room = roomGet(rooms[k]);
    if (!room) continue;
    for (int32_t i = 0; i < room->objectCount; ++i) {
      LEVEL_OBJECT* o = room->objects[i];
      if (!o || !o->sceneObject || !(o->flags & LOBJ_IN_PLAY) || (o->linkWord & LOBJ_LINK_DESTROYED)) continue;
      xmathVector at;
      objectGetPosition(o->sceneObject, &at, 0, 0);
      // Measured before the hit and capacity tests, so objects that are not listed still hold off
      // the wait.
      nearest = std::min(nearest, std::sqrt(dot(sub(at, *start), sub(at, *start))));
      const float height = std::max(o->topHeight - o->floorHeight, 0.0f);
      const xmathVector top{at.x, at.y + height, at.z};
      xmathVector onSegment, onBody;
      nearestPoints(*start, *end, at, top, &onSegment, &onBody);
      const xmathVector gap = sub(onSegment, onBody);
      const float width = o->ai ? o->ai->pushRadius : o->radius;
      const float d = std::sqrt(dot(gap, gap));
      if (d > radius + width || q->count >= q->capacity) continue;
      // An object met again in a later room must not take a second slot.
      bool listed = false;
      for (int32_t h = 0; h < q->count; ++h) listed = listed || q->hits[h].object == o;
      if (listed) continue;
      SEGMENT_QUERY_HIT& hit = q->hits[q->count++];
      hit.object = o;
      hit.point = onSegment;
      hit.normal = d > 0.0f ? xmathVector{gap.x / d, gap.y / d, gap.z / d} : xmathVector{0, 1, 0};
    }
  }
  if (nearest > reach) {
    q->count = 0;
    // A segment 5 long has a reach of 10, so a nearest object at 21 gives (21 - 10) / 11 = 1 s.
    // With no object nearest stays 1e30 and the cap decides; its random part spreads several
    // queries over different frames.
    q->wait = std::min((nearest - reach) / 11.0f, 1.2f + float(uint32_t(random_int_between(0, 999))) * 0.0003f);
  }
}
