// Cranes made by the level-group build from the crane records of our mission writer, driven by the
// game's own frame at 1/60 s.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "core/platform/vyx/plat.h"
#include "level/Executor.h"
#include "level/crane.h"
#include "level/kind_fixture.h"
#include "level/mission.h"

namespace {
using toollib::MissionWriter;

constexpr int32_t kTaskCompleted = 14;

class Cranes : public kind_test::KindRooms {
 protected:
  // A crane over room 0 at (5, 4, 0) facing +z (its rail along x, its runner's track along z), a
  // crate standing at (crateX, 0, crateZ) whose mission object has a "Task completed" trigger.
  LEVEL_OBJECT* build(float crateX = 7.0f, float crateZ = 1.0f, bool crate = true,
                      const std::string& craneName = "CRANE_M3L2") {
    buildRooms();
    for (auto k : {toollib::craneModel(), toollib::craneRunnerModel(), toollib::craneMagnetModel()}) kindModel(k);
    if (craneName != "CRANE_M3L2") kindModel(toollib::craneModel(craneName));
    MODEL* crateModel = kindModel(toollib::crateModel("kindcrate"));
    MissionWriter m = mission();
    m.cranes.push_back({0, craneName, {5.0f, 4.0f, 0.0f}, 0, "", 0});
    crateObject = m.addObject(crateX, 0.0f, crateZ, 0);
    toollib::ScriptAsm done;
    done.ret();
    m.triggers.push_back({toollib::MissionRef{MT_OBJECT, crateObject}, m.addScript(done), kTaskCompleted, {}, 0, 1, -1});
    start(m);
    gFrameTime = 1.0f / 60.0f;
    if (crate) {
      xmathMatrix at;
      xmathIdentityMatrix(&at);
      at.m[12] = crateX, at.m[14] = crateZ;
      load = levelObjectCreate(&scene, crateModel, &at, 0, 0, 0);
      load->collideClass |= 0x4;
      load->missionObject = load->missionEntry = test_support::missionRecordAddress(MT_OBJECT, crateObject);
    }
    return craneRecordObject(record());
  }
  static uint32_t record() {
    const uint32_t room = uint32_t(missionRecord(gMissionRoot, MT_ROOM, 0));
    return uint32_t(missionPointer(gMissionRoot, room + 28));
  }
  static xmathVector at(const LEVEL_OBJECT* o) {
    const xmathMatrix& m = o->sceneObject->placement[gPrevMatrixBuffer & 1];
    return {m.m[12], m.m[13], m.m[14]};
  }
  bool taskArmed() const {
    return Mission_FindArmedTrigger(test_support::missionRecordAddress(MT_OBJECT, crateObject), kTaskCompleted) >= 0;
  }
  // Frames until the crane is idle again (at most limit); the actions seen in order.
  std::string runToIdle(CRANE* c, int limit = 2000) {
    std::string seen;
    frame();
    for (int i = 0; i < limit && c->busy; ++i) {
      if (seen.empty() || seen.back() != char('0' + c->action)) seen += char('0' + c->action);
      frame();
    }
    return seen;
  }
  int32_t crateObject = -1;
  LEVEL_OBJECT* load = nullptr;
};

// The room build makes the crane with its runner 1.094 and its magnet 1.25 below it; an order to
// go only travels and stops; a pick-up travels, lowers, raises, holds the crate and fires "Task
// completed" for it once.
TEST_F(Cranes, GoOnlyTravelsAndAPickUpLiftsTheCrateAndCompletesTheTask) {
  struct Case {
    int32_t order;
    const char* actions;  // travel 1, lower 2, raise 3, stop 6
    bool holds;
  } cases[] = {{CRANE_GO, "16", false}, {CRANE_PICK_UP, "1236", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.order);
    restart();
    LEVEL_OBJECT* o = build();
    ASSERT_NE(o, nullptr) << gDebugText;
    CRANE* k = craneOf(o);
    ASSERT_NE(k->runnerObject, nullptr);
    ASSERT_NE(k->magnetModel, nullptr);
    EXPECT_NEAR(k->runnerObject->placement[0].m[13], 4.0f - 1.094f, 1e-5f);
    EXPECT_NEAR(k->magnetModel->placement[0].m[13], 4.0f - 1.25f, 1e-5f);
    const xmathVector to{7.0f, 0.0f, 1.0f};
    craneCommand(record(), &to, c.order, 1.0f, 1.0f);
    EXPECT_EQ(runToIdle(k), c.actions);
    EXPECT_NEAR(at(o).x, 7.0f, 1e-4f);
    EXPECT_NEAR(at(o).z, 0.0f, 1e-4f);  // the rail runs along x only
    EXPECT_NEAR(k->runnerWorld.z, 1.0f, 1e-4f);
    EXPECT_NEAR(k->magnetDrop, -1.25f, 1e-5f);
    EXPECT_EQ(k->load != nullptr, c.holds);
    EXPECT_EQ(taskArmed(), !c.holds);
    if (c.holds) {
      EXPECT_EQ(k->loadAttached, 1);
      // Raised with the magnet: its top 0.125 under the magnet's lowest point, now 1.625 higher.
      EXPECT_NEAR(at(load).y, 1.625f - 0.01f, 0.02f);
      EXPECT_NEAR(at(load).x, 7.0f, 1e-4f);
    }
  }
}

// Speed 1.0 carries the gantry 1.2 a second along its rail and the runner 1.1 along the gantry;
// the magnet lowers at 0.6 a second.
TEST_F(Cranes, TheGantryRunnerAndMagnetMoveAtTheirSpeeds) {
  LEVEL_OBJECT* o = build(9.5f, 4.5f);
  CRANE* k = craneOf(o);
  const xmathVector to{9.5f, 0.0f, 4.5f};
  craneCommand(record(), &to, CRANE_PICK_UP, 1.0f, 1.0f);
  frame();  // the order starts
  const float x0 = at(o).x, z0 = k->runnerLocal.z;
  for (int i = 0; i < 60; ++i) frame();
  EXPECT_NEAR(at(o).x - x0, 1.2f, 1e-3f);
  EXPECT_NEAR(k->runnerLocal.z - z0, 1.1f, 1e-3f);
  for (int i = 0; i < 600 && k->action == CRANE_ACT_TRAVEL; ++i) frame();
  ASSERT_EQ(k->action, CRANE_ACT_LOWER_PICK);
  const float d0 = k->magnetDrop;
  for (int i = 0; i < 60; ++i) frame();
  EXPECT_NEAR(d0 - k->magnetDrop, 0.6f, 1e-3f);
}

// Order 0 with a runner speed of 0 takes no new load: it lets the one held hang at the rest height,
// stops, and fires "Task completed" for it.
TEST_F(Cranes, OrderZeroWithRunnerSpeedZeroReleasesAtTheRestHeight) {
  LEVEL_OBJECT* o = build();
  CRANE* k = craneOf(o);
  const xmathVector to{7.0f, 0.0f, 1.0f};
  craneCommand(record(), &to, CRANE_PICK_UP, 1.0f, 1.0f);
  runToIdle(k);
  ASSERT_EQ(k->load, load);
  // The trigger fired once; a second one for the release.
  toollib::ScriptAsm done;
  (void)done;
  const float held = at(load).y;
  const xmathVector elsewhere{2.0f, 0.0f, -3.0f};
  craneCommand(record(), &elsewhere, CRANE_PICK_UP, 1.0f, 0.0f);
  EXPECT_EQ(k->pending, 0);
  EXPECT_EQ(runToIdle(k), "6");
  EXPECT_NEAR(k->magnetDrop, k->magnetRest, 1e-6f);
  EXPECT_EQ(k->loadAttached, 1);
  EXPECT_NEAR(at(load).y, held, 1e-4f);
  EXPECT_NEAR(at(o).x, 7.0f, 1e-4f);  // it did not travel
}

// A put-down lowers the held crate onto the floor and lets it go; the magnet rises again.
TEST_F(Cranes, APutDownSetsTheCrateOnTheFloor) {
  LEVEL_OBJECT* o = build();
  CRANE* k = craneOf(o);
  const xmathVector to{7.0f, 0.0f, 1.0f};
  craneCommand(record(), &to, CRANE_PICK_UP, 1.0f, 1.0f);
  runToIdle(k);
  const xmathVector there{3.0f, 0.0f, -2.0f};
  craneCommand(record(), &there, CRANE_PUT_DOWN, 1.0f, 1.0f);
  EXPECT_EQ(runToIdle(k), "1436");
  EXPECT_EQ(k->load, nullptr);
  EXPECT_NEAR(at(load).y, 0.0f, 0.02f);
  EXPECT_NEAR(at(load).x, 3.0f, 1e-3f);
  EXPECT_NEAR(at(load).z, -2.0f, 1e-3f);
  EXPECT_NEAR(k->magnetDrop, -1.25f, 1e-5f);
}

// Bad data is logged and the game goes on: a model that is no crane type, an order for a record
// without a crane, a pick-up with nothing below.
TEST_F(Cranes, BadCranesAndOrdersAreLoggedAndSkipped) {
  gDebugText[0] = 0;
  EXPECT_EQ(build(7.0f, 1.0f, true, "HOIST_X"), nullptr);
  EXPECT_STREQ(gDebugText, "Cant setup Crane\n");
  const xmathVector to{7.0f, 0.0f, 1.0f};
  craneCommand(record(), &to, CRANE_GO, 1.0f, 1.0f);
  EXPECT_STREQ(gDebugText, "crane not created\n");

  restart();
  LEVEL_OBJECT* o = build(7.0f, 1.0f, false);
  CRANE* k = craneOf(o);
  craneCommand(record(), &to, CRANE_PICK_UP, 1.0f, 1.0f);
  EXPECT_EQ(runToIdle(k), "16");
  EXPECT_STREQ(gDebugText, "Crane cant find target\n");
  EXPECT_EQ(k->load, nullptr);
}

}  // namespace
