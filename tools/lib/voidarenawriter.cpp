/*
 * Appends arena pieces to a mission still being built: columns as placed items, and soldiers whose
 * characters, routes, assignments and action points refer to one another by index. New entries go
 * on the ends of the lists, so an index is read from a list's size right before or after the push.
 */
#include "voidarenawriter.h"

#include <string>

namespace toollib {
int32_t addVoidArenaPosts(MissionWriter& m, int32_t room, const std::vector<xmathVector>& points,
                          const std::vector<int32_t>& keys) {
  const int32_t first = int32_t(m.placedItems.size());
  for (size_t i = 0; i < points.size(); ++i) {
    MissionWriter::PlacedItem item;
    item.room = room;
    item.type = 18;
    item.name = "arenapost";
    item.position[0] = points[i].x, item.position[1] = points[i].y, item.position[2] = points[i].z;
    // A point without a key gets its own index: three points with the keys 7 and 5 hold 7, 5 and
    // 2.
    item.values[0] = float(i < keys.size() ? keys[i] : int32_t(i));
    m.placedItems.push_back(item);
  }
  return first;
}

int32_t addArenaSoldierGroup(MissionWriter& m, int32_t type, int32_t count, xmathVector from, xmathVector target,
                             int32_t room) {
  MissionWriter::CharGroup g;
  for (int32_t i = 0; i < count; ++i) {
    const float x = from.x + float(i);
    const int32_t c = m.addCharacter("arenasoldier" + std::to_string(m.characters.size()), type, x, from.y, from.z, room);
    g.members.push_back(c);
    MissionWriter::Route r;
    for (const xmathVector& p : {xmathVector{x, from.y, from.z}, target}) {
      MissionWriter::RoutePoint q;
      q.position[0] = p.x, q.position[1] = p.y, q.position[2] = p.z;
      q.room = room;
      r.points.push_back(q);
    }
    m.routes.push_back(r);
    // Has to follow the push of the route, since the size less one is then that route's index.
    m.assignments.push_back({c, int32_t(m.routes.size() - 1), 1, 0});
    MissionWriter::ActionPoint a;
    a.object = m.addObject(target.x, target.y, target.z, room);
    m.actionPoints[0].push_back(a);
  }
  m.charGroups.push_back(g);
  return int32_t(m.charGroups.size() - 1);
}
}  // namespace toollib
