// The AI objects' room reach.
#include "ai/AIOBJECT.h"

#include <vector>

#include "ai/AIMOVE.h"
#include "ai/Stateai.h"
#include "collision/portal.h"
#include "collision/room.h"
#include "core/gamestate.h"
#include "core/platform/vyx/plat.h"
#include "level/levelobj.h"

// Breadth first, by depth: every room is first reached by its fewest crossings, so a room met
// late on a long walk cannot hide a shorter way on through it.
int32_t aiObjectRoomsWithin(int32_t roomA, int32_t roomB, int32_t maxSteps) {
  if (roomA == -1 || roomB == -1 || maxSteps <= 0) return 0;
  std::vector<uint8_t> visited(size_t(gRoomCount > 0 ? gRoomCount : 0), 0);
  std::vector<int32_t> level{roomA}, next;
  if (roomGet(roomA)) visited[size_t(roomA)] = 1;
  for (int32_t depth = 0; depth < maxSteps && !level.empty(); ++depth) {
    next.clear();
    for (int32_t id : level) {
      const ROOM* room = roomGet(id);
      if (!room) {
        plat_debug_printf("AI ROOM PROB\n");
        return 0;
      }
      if (id == roomB) return 1;
      if (depth + 1 >= maxSteps) continue;
      for (int32_t i = 0; i < room->portalCount && i < ROOM_MAX_PORTALS; ++i) {
        const PORTAL* portal = room->portals[i];
        if (!portal) continue;
        const int32_t other = portalFarRoomId(portal, id);
        if (other == -1) continue;
        if (roomGet(other)) {
          if (visited[size_t(other)]) continue;
          visited[size_t(other)] = 1;
        }
        next.push_back(other);
      }
    }
    level.swap(next);
  }
  return 0;
}

int32_t aiObjectRouteNearRoom(const void* route, int32_t room) {
  const uint8_t* r = static_cast<const uint8_t*>(route);
  if (!r) return 0;
  for (int32_t i = 0; i < aiRouteCount(r); ++i)
    if (aiObjectRoomsWithin(aiRoutePointRoom(r, i), room, 4)) return 1;
  return 0;
}

// Security cameras, panels and drones: character types 3, 5 and 6.
int32_t securityIsSecurityDevice(LEVEL_OBJECT* object, const CONTROL_TRANSITION*) {
  if (!object) return 0;
  return object->typeId == 3 || object->typeId == 5 || object->typeId == 6;
}
