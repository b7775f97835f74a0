#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "ai/AIOBJECT.h"
#include "ai/Stateai.h"
#include "collision/room.h"
#include "core/platform/vyx/plat.h"
#include "level/levelobj.h"
#include "room_graph.h"

namespace {

using test_support::RoomGraph;

// 0 - 1 - 2 - 3 - 4 - 5 - (6, not built), with a short cut 0 - 3 listed after the long way round
// and room 7 behind a detached portal side.
class RoomReachTest : public ::testing::Test {
 protected:
  void SetUp() override {
    roomInit();
    graph.emplace(8, std::vector<std::pair<int, int>>{{0, 1}, {1, 2}, {2, 3}, {0, 3}, {3, 4}, {4, 5}, {5, 6}, {7, -1}},
                  std::vector<int>{6});
  }
  void TearDown() override { graph.reset(); }
  std::optional<RoomGraph> graph;
};

TEST_F(RoomReachTest, RoomsAreReachedByTheirFewestCrossings) {
  struct Case {
    int a, b, steps, within;
  } cases[] = {
      {0, 0, 1, 1},   // the room itself is depth 0
      {0, 0, 0, 0},   // no depth at all
      {0, 1, 1, 0},   // one crossing needs two depths
      {0, 1, 2, 1},
      {0, 3, 2, 1},   // through the short cut, though the long way is walked first
      {0, 4, 3, 1},   // beyond a room first met late on the long way: found by its short way
      {0, 5, 3, 0},   // three crossings are not fewer than three
      {0, 5, 4, 1},
      {2, 0, 3, 1},   // either way round
      {3, 1, 3, 1},
      {0, 7, 20, 0},  // behind a detached side
      {7, 7, 1, 1},
      {-1, 0, 5, 0},
      {0, -1, 5, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(aiObjectRoomsWithin(c.a, c.b, c.steps), c.within) << c.a << " -> " << c.b << " within " << c.steps;
}

TEST_F(RoomReachTest, ARoomThatIsNotBuiltEndsTheSearch) {
  struct Case {
    int a, b, steps, within;
    bool problem;
  } cases[] = {
      {4, 3, 8, 1, false},  // room 3 is met before the walk reaches room 6
      {5, 9, 8, 0, true},   // the walk reaches room 6, which is not built
      {4, 9, 2, 0, false},  // room 6 lies beyond the reach
      {6, 5, 3, 0, true},   // the start is not built
      {60, 5, 3, 0, true},  // nor is a start past the table's rooms
  };
  for (const Case& c : cases) {
    std::memset(gDebugText, 0, sizeof gDebugText);
    EXPECT_EQ(aiObjectRoomsWithin(c.a, c.b, c.steps), c.within) << c.a << " -> " << c.b;
    EXPECT_EQ(std::string(gDebugText).find("AI ROOM PROB") != std::string::npos, c.problem) << c.a << " -> " << c.b;
  }
}

TEST(SecurityDevice, TypesThreeFiveAndSixAreSecurityDevices) {
  LEVEL_OBJECT o{};
  for (int type = 0; type < 12; ++type) {
    o.typeId = type;
    EXPECT_EQ(securityIsSecurityDevice(&o, nullptr), type == 3 || type == 5 || type == 6) << type;
  }
  EXPECT_EQ(securityIsSecurityDevice(nullptr, nullptr), 0);
}

}  // namespace
