#pragma once
// What the bosses' benchmarks share: the host started as the game starts it (offscreen window,
// dummy sound, a clock that moves 1/60 s at every pass), the rooms of our writer kept for the
// program's life, and the corridor of two floored rooms the battles play beside.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "collision/collide.h"
#include "collision/room.h"
#include "collision/roommodel.h"
#include "core/platform/vyx/pcwin.h"
#include "game/hooks.h"
#include "game/mainloop.h"
#include "host/win32.h"
#include "naviwriter.h"
#include "render/model.h"
#include "render/world.h"
#include "roommodelwriter.h"

namespace boss_bench {

// The clock the frame timer reads once a pass.
inline std::atomic<uint64_t> gNow{1'000'000'000};
inline uint64_t clock60() { return gNow.load(); }

// One pass of the main loop, 1/60 s on.
inline void pass() {
  gNow += 16'666'667;
  mainRunPass();
}

inline void listModel(MODEL* m) {
  m->next = gModelHead;
  if (gModelHead) gModelHead->prev = m;
  gModelHead = m;
}

// The host, the game's hooks, the world, the window and the rooms' table.
inline void startUp() {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("ALSOFT_DRIVERS", "null", 0);
  host_set_clock(clock60);
  mainResetHandlers();
  gameInstallHooks();
  worldInit();
  collisionInitWitnesses();
  pc_create_window(nullptr);
  roomInit();
}

// Room models made from our writer's bytes, each created in the scene under its id.
struct Rooms {
  std::deque<std::string> names;
  std::deque<MODEL> models;
  void add(SCENE& scene, const std::string& name, int32_t id, const toollib::RoomModelSpec& spec) {
    names.push_back(name);
    models.emplace_back();
    MODEL& m = models.back();
    m.name = names.back().c_str();
    listModel(&m);
    const std::vector<uint8_t> bytes = toollib::roomModelBytes(spec);
    roomModelAttach(&m, bytes.data(), bytes.size());
    roomCreate(&scene, m.name, 0, id);
  }
};

// Room i (0 or 1) of the corridor, "corr0" or "corr1": x 10i..10i + 10, z -5..5, floored, the
// two joined by an opening 4 wide and 3 high in the wall at x 10.
inline toollib::RoomModelSpec corridorRoom(int i) {
  toollib::RoomModelSpec s;
  s.meshMin = {10.0f * float(i), -1, -5};
  s.meshMax = {10.0f * float(i) + 10, 5, 5};
  s.portals.push_back(toollib::portalWallX(10.0f, -2, 2, 0, 3, i == 0 ? -1 : 1));
  toollib::NaviFloorPlan plan;
  plan.rows.assign(10, std::string(10, '.'));
  plan.x0 = 10.0f * float(i);
  plan.z0 = -5.0f;
  s.navi = toollib::naviFromFloorPlan(plan);
  return s;
}
inline void corridor(SCENE& scene, Rooms& rooms) {
  for (int i = 0; i < 2; ++i) rooms.add(scene, "corr" + std::to_string(i), i, corridorRoom(i));
}

}  // namespace boss_bench
