#pragma once
// Path queries seen through the asker's own path record: every query rewrites the record's
// outcome code, so a mark no query writes tells whether one ran since. On a level without floor
// meshes each query fails with "no room" or "no start"; the direct path (no search) leaves
// "built".
#include "ai/ai.h"
#include "collision/pathfind.h"
#include "level/levelobj.h"

namespace path_queries {

constexpr uint8_t kUnasked = 0xEE;

inline void mark(LEVEL_OBJECT* o) { o->ai->path.status = kUnasked; }

// Whether a search ran (and failed for want of a floor) since the mark; marks again.
inline bool searchedWithoutFloor(LEVEL_OBJECT* o) {
  const uint8_t s = o->ai->path.status;
  mark(o);
  return s == PATH_STATUS_NO_ROOM || s == PATH_STATUS_NO_START;
}

}  // namespace path_queries
