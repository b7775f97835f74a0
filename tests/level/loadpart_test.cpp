// A room's objects made again from the mission while its group is built: the trigger boxes of the
// mission's bounding boxes whose subjects stand in the room's group, through the writer's mission
// and the corridor of the game's frame fixture.
#include <gtest/gtest.h>

#include "collision/room.h"
#include "game/game_frame.h"
#include "level/loadpart.h"
#include "level/mission.h"

namespace {
using toollib::MissionWriter;

class RoomObjects : public game_frame_test::GameFrame {
 protected:
  // The mission's boxes of room 0 made as its group's build makes them.
  ROOM* rebuildRoom0(const MissionWriter& m) {
    load(m);
    ROOM* room = roomGet(0);
    if (!room) return nullptr;
    room->levelGroup = Mission_GetRoomLevelGroup(0);  // the fixture's room stands outside the mission
    Mission_BuildRoomBoxes(room);
    return room;
  }
};

// Each box reaches at least 0.7 from its centre on every side, however small it is written; a box
// larger than that keeps its own extents.
TEST_F(RoomObjects, TriggerBoxesReachAtLeastSevenTenthsFromTheirCentre) {
  struct Case {
    float min[3], max[3];
    float wantMin[3], wantMax[3];
  } cases[] = {
      {{0, 0, 0}, {0, 0, 0}, {-0.7f, -0.7f, -0.7f}, {0.7f, 0.7f, 0.7f}},  // a zero-size box
      {{-2, -0.1f, -0.7f}, {0.3f, 3, 0.7f}, {-2, -0.7f, -0.7f}, {0.7f, 3, 0.7f}},
  };
  MissionWriter m = twoRooms();
  for (const Case& c : cases) {
    MissionWriter::Box b;
    b.subject = m.addObject(4, 0, 0, 0);
    for (int k = 0; k < 3; ++k) b.min[k] = c.min[k], b.max[k] = c.max[k];
    b.centre[0] = 4;
    m.boxes.push_back(b);
  }
  ROOM* room = rebuildRoom0(m);
  ASSERT_NE(room, nullptr);
  ASSERT_EQ(room->triggerBoxCount(), 2u);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const TRIGGER_BOX_RECORD& r = room->triggerBoxes[i]->box;
    EXPECT_FLOAT_EQ(r.min.x, cases[i].wantMin[0]);
    EXPECT_FLOAT_EQ(r.min.y, cases[i].wantMin[1]);
    EXPECT_FLOAT_EQ(r.min.z, cases[i].wantMin[2]);
    EXPECT_FLOAT_EQ(r.max.x, cases[i].wantMax[0]);
    EXPECT_FLOAT_EQ(r.max.y, cases[i].wantMax[1]);
    EXPECT_FLOAT_EQ(r.max.z, cases[i].wantMax[2]);
    EXPECT_FLOAT_EQ(r.placement.m[12], 4.0f) << "placed at its centre";
    EXPECT_EQ(room->triggerBoxes[i]->subject, test_support::missionRecordAddress(MT_OBJECT, m.boxes[i].subject));
  }
}

// A room holds fifteen trigger boxes: a sixteenth is skipped and the room goes on with the rest;
// a box whose subject stands in no room of the group is none of the room's.
TEST_F(RoomObjects, ASixteenthTriggerBoxIsSkipped) {
  MissionWriter m = twoRooms();
  for (int i = 0; i < 16; ++i) {
    MissionWriter::Box b;
    b.subject = m.addObject(1.0f + 0.5f * float(i), 0, 0, 0);
    b.centre[0] = 1.0f + 0.5f * float(i);
    m.boxes.push_back(b);
  }
  MissionWriter::Box away;
  away.subject = m.addObject(4, 0, 0, -1);
  away.centre[0] = 4;
  m.boxes.push_back(away);
  ROOM* room = rebuildRoom0(m);
  ASSERT_NE(room, nullptr);
  ASSERT_EQ(room->triggerBoxCount(), 15u);
  for (uint32_t i = 0; i < 15; ++i)
    EXPECT_EQ(room->triggerBoxes[i]->subject, test_support::missionRecordAddress(MT_OBJECT, m.boxes[i].subject))
        << "the first fifteen in order";
}

}  // namespace
