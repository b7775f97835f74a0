#pragma once
// The segment query: which level objects a segment (an electric bolt, a beam) touches, asked
// every frame but answered only as often as the nearest object's distance needs. Main thread only.
#include <cstdint>

#include "core/xmath.h"

struct LEVEL_OBJECT;

constexpr int32_t SEGMENT_QUERY_CAPACITY = 4;

struct SEGMENT_QUERY_HIT {
  LEVEL_OBJECT* object;
  xmathVector point;   // the point of the segment nearest the object
  xmathVector normal;  // from the object towards that point
};

struct SEGMENT_QUERY {
  float wait;      // seconds before the next test; the list is empty while it runs
  int32_t kind;    // the asker's kind number
  int32_t capacity;
  int32_t count;
  SEGMENT_QUERY_HIT hits[SEGMENT_QUERY_CAPACITY];
};

// Clears the record (capacity at most SEGMENT_QUERY_CAPACITY).
void collisionSegmentQueryInit(int32_t kind, SEGMENT_QUERY* query, int32_t capacity);
// When the wait has run out: lists (up to the capacity) the level objects in play of the room and
// its linked rooms whose upright body (its floor to its top, its push radius wide) comes within
// the radius of the segment. When nothing is within twice the segment's length of its start,
// waits (the distance beyond that / 11, at most 1.2 to 1.5 s) and lists nothing.
void collisionSegmentQuery(const xmathVector* start, const xmathVector* end, int32_t roomId, float radius,
                           SEGMENT_QUERY* query);
