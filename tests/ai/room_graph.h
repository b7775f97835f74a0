#pragma once
// Rooms joined by portals in memory, for the searches that go only by the rooms' portal lists:
// each link is a portal between two room ids; rooms listed as missing get no record, so a portal
// to one leads to a room that is not built. The records stand in the room table until the
// holder goes, which puts back what stood there.
#include <memory>
#include <utility>
#include <vector>

#include "core/gamestate.h"

namespace test_support {

class RoomGraph {
 public:
  // rooms: ids 0..count-1 are made (but the missing ones); links: (a, b) pairs, b -1 for a
  // detached side. A room already in the table is kept, and gets back its own portal count.
  RoomGraph(int count, const std::vector<std::pair<int, int>>& links, const std::vector<int>& missing = {})
      : savedCount_(gRoomCount) {
    for (int id = 0; id < count; ++id) saved_.push_back(gRoomTable[id]);
    rooms_.resize(size_t(count));
    for (int id = 0; id < count; ++id) {
      bool made = true;
      for (int m : missing) made = made && m != id;
      if (saved_[size_t(id)]) {
        kept_.push_back({saved_[size_t(id)], saved_[size_t(id)]->portalCount});
        continue;
      }
      if (made) {
        rooms_[size_t(id)] = std::make_unique<ROOM>();
        rooms_[size_t(id)]->id = int16_t(id);
      }
      gRoomTable[id] = rooms_[size_t(id)].get();
    }
    auto room = [&](int id) -> ROOM* { return id >= 0 && id < count ? gRoomTable[id] : nullptr; };
    for (const auto& [a, b] : links) {
      portals_.push_back(std::make_unique<PORTAL>());
      PORTAL* p = portals_.back().get();
      p->rooms[0] = int16_t(a), p->rooms[1] = int16_t(b);
      for (int side : {a, b})
        if (ROOM* r = room(side)) r->portals[r->portalCount++] = p;
    }
    gRoomCount = int16_t(count);
  }
  ~RoomGraph() {
    for (const auto& [room, portals] : kept_) {
      for (int i = portals; i < room->portalCount; ++i) room->portals[i] = nullptr;
      room->portalCount = portals;
    }
    for (size_t id = 0; id < saved_.size(); ++id) gRoomTable[id] = saved_[id];
    gRoomCount = savedCount_;
  }
  RoomGraph(const RoomGraph&) = delete;
  RoomGraph& operator=(const RoomGraph&) = delete;

 private:
  int16_t savedCount_;
  std::vector<ROOM*> saved_;
  std::vector<std::pair<ROOM*, int16_t>> kept_;
  std::vector<std::unique_ptr<ROOM>> rooms_;
  std::vector<std::unique_ptr<PORTAL>> portals_;
};

}  // namespace test_support
