#pragma once
// A mission made by our writer and loaded as the game's mission, with the script executor's
// slots allocated and reset; unloaded again at the end of the test.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/gamestate.h"
#include "level/Executor.h"
#include "level/mission.h"
#include "missionwriter.h"

namespace test_support {

// Loads the writer's mission into gMissionRoot (false when the reader refuses it).
inline bool loadMission(const toollib::MissionWriter& m) {
  const std::vector<uint8_t> bytes = m.file();
  const char* why = nullptr;
  std::unique_ptr<MISSION_ROOT> root = missionReadStream(bytes.data(), bytes.size(), &why);
  EXPECT_NE(root, nullptr) << (why ? why : "");
  if (!root) return false;
  gMissionRootOwner = std::move(root);
  gMissionRoot = gMissionRootOwner.get();
  gRoomLevelData = gMissionRoot;
  executorAlloc(&gScriptExecutor);
  executorReset(&gScriptExecutor);
  return true;
}

inline void unloadMission() {
  executorFree(&gScriptExecutor);
  Mission_FreeRoot();
}

// The address of a record of the loaded mission.
inline void* missionRecordAddress(MISSION_TABLE_ID table, int32_t index) {
  return missionAddress(gMissionRoot, missionRecord(gMissionRoot, table, index));
}

}  // namespace test_support
