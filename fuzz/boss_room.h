#pragma once
// What the fuzz targets over boss battles and boss commands share: the game's model list, and
// the mission's room 0 ("room0", x and z -20..20) with its model, made once.
#include <cstdint>
#include <vector>

#include "collision/room.h"
#include "collision/roommodel.h"
#include "render/model.h"
#include "roommodelwriter.h"

namespace fuzz_support {

// Lists a model with the game's models.
inline void listModel(MODEL* m) {
  m->next = gModelHead;
  if (gModelHead) gModelHead->prev = m;
  gModelHead = m;
}

inline void makeBossRoom(SCENE* scene) {
  static MODEL model;
  static std::vector<uint8_t> bytes;
  if (bytes.empty()) {
    toollib::RoomModelSpec s;
    s.meshMin = {-20, -1, -20};
    s.meshMax = {20, 5, 20};
    bytes = toollib::roomModelBytes(s);
    model.name = "room0";
    roomModelAttach(&model, bytes.data(), bytes.size());
    listModel(&model);
  }
  roomCreate(scene, "room0", 0, 0);
}

}  // namespace fuzz_support
