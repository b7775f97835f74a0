// Floor height: the height pass (falls, floor contacts, the flags that keep an object's height,
// recovery onto the mesh), the floor height under a point, and the floor walks over meshes made
// from floor plans by our writer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "ai/controlstate.h"
#include "ai/height.h"
#include "ai/heightneeds.h"
#include "collision/collide.h"
#include "collision/navi_fixture.h"
#include "collision/navimove.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "level/levelobj.h"
#include "render/model.h"
#include "render/object.h"

using navi_test::plan;

namespace {
// Each test lays out its room first and then calls stander, which needs the mesh to find the
// object's triangle. After that it runs frames and reads topHeight, fallSpeed, floorHeight and the
// placement back from the object. The tests of the floor walks use only the mesh and skip the
// object.
class HeightTest : public navi_test::NaviTest {
 protected:
  void SetUp() override {
    NaviTest::SetUp();
    // The expected numbers below rest on these two values: one frame adds -13/60, about -0.2167,
    // to the fall speed, and the first frame from rest moves the object by -13/3600, about
    // -0.0036.
    gFrameTime = 1.0f / 60.0f;
    gGravity = -13.0f;
    gAnimDefaultSpeed = 1.0f;
    // Tests search this text for a message, so it starts empty and a match can only come from the
    // test itself.
    gDebugText[0] = 0;
  }
  // A level object at the point in room 0, its floor the triangle under it.
  LEVEL_OBJECT* stander(xmathVector at, int32_t room = 0) {
    // The room must be built before this runs. The search spans heights -1000 to 1000, so an
    // object may start far above its floor or sunk below it and still get a triangle; a point over
    // a hole fails the expectation on floor.
    xmathMatrix m;
    xmathTranslationMatrix(&m, at.x, at.y, at.z);
    LEVEL_OBJECT* o = levelObjectCreate(&scene, nullptr, &m, 0, room, 0);
    EXPECT_NE(o, nullptr);
    // EXPECT_NE does not leave the function, so the null has to be returned before the object is
    // used; callers stop on it with ASSERT_NE.
    if (!o) return nullptr;
    o->topHeight = o->baseHeight = at.y;
    o->floor = naviFindTriangleAtPoint(roomGet(room), &at, -1000.0f, 1000.0f, 0);
    EXPECT_NE(o->floor, nullptr);
    heightSetObjectFloor(o, nullptr, HEIGHT_NONE);
    return o;
  }
  // Reads the slot that the pass itself moves. After frame both slots hold the same matrix, so the
  // choice matters only when heightUpdateObject is called directly.
  static float y(const LEVEL_OBJECT* o) { return o->sceneObject->placement[gPrevMatrixBuffer].m[13]; }
  // One frame of the pass for one object: the contact reset, the pass, this frame's placement
  // becoming last frame's.
  static void frame(LEVEL_OBJECT* o, float contact = HEIGHT_NONE, LEVEL_OBJECT* on = nullptr) {
    // The reset has to come before the contact. A contact lower than the recorded one is dropped,
    // so without the reset a contact at 1.0 from the last frame would still hold the object up in
    // this one.
    heightSetObjectFloor(o, nullptr, HEIGHT_NONE);
    if (on) heightSetObjectFloor(o, on, contact);
    heightUpdateObject(o, nullptr);
    // The pass leaves its result in the gPrevMatrixBuffer slot. Copying it to the other slot means
    // the next frame starts with no move of the object's own between the two.
    o->sceneObject->placement[gMatrixBuffer] = o->sceneObject->placement[gPrevMatrixBuffer];
  }
  ROOM* walkRoom(const toollib::NaviMeshSpec& spec, int id = 0) { return meshRoom(id, spec); }
  // The band of 0.1 either way picks the floor at exactly the height asked for, which keeps a cell
  // at 2 apart from one at 0. The result is null when there is no floor at that height.
  NAVI_TRIANGLE* at(ROOM* room, float x, float yy, float z) {
    const xmathVector p{x, yy, z};
    return naviFindTriangleAtPoint(room, &p, yy - 0.1f, yy + 0.1f, 0);
  }
};

// ---------------------------------------------------------------- the height pass

TEST_F(HeightTest, AFallGainsThirteenPerSecondEachSecondAndLandsExactlyOnTheFloor) {
  // A digit in the plan is multiplied by the step, so 2 times 0.75 puts the floor at 1.5.
  toollib::NaviFloorPlan p = plan({"222", "222", "222"});
  p.step = 0.75f;  // the floor at 1.5
  planRoom(0, p);
  LEVEL_OBJECT* o = stander({1.5f, 30.0f, 1.5f});
  ASSERT_NE(o, nullptr);
  struct Case {
    int frames;
    float speed;
  };
  // Counts on across the cases, so 30, 60 and 90 are total frames of one fall and not separate
  // runs. 30 frames of -13/60 give -6.5, 60 give -13 and 90 give -19.5. By then the object has
  // dropped about 14.8 from 30 and is still well above 1.5.
  int done = 0;
  for (Case c : {Case{30, -6.5f}, Case{60, -13.0f}, Case{90, -19.5f}}) {
    for (; done < c.frames; ++done) frame(o);
    EXPECT_NEAR(o->fallSpeed, c.speed, 1e-3f) << c.frames;
    EXPECT_GT(o->topHeight, 1.5f) << "still falling";
    EXPECT_FLOAT_EQ(y(o), o->topHeight) << "the placement falls with it";
  }
  // The limit of 600 only ends the loop if the object never lands. At the same gain per frame the
  // 28.5 down to the floor takes about 126 frames in all.
  for (int i = 0; i < 600 && o->fallSpeed != 0; ++i) frame(o);
  EXPECT_EQ(o->fallSpeed, 0.0f);
  // Compared without tolerance on purpose: the height must be the floor's own value, not the last
  // step of the fall that came close to it.
  EXPECT_EQ(o->topHeight, 1.5f) << "exactly on the floor";
  EXPECT_EQ(y(o), 1.5f);
  EXPECT_EQ(o->floorHeight, 1.5f);
  // Resting on it, it stays there.
  for (int i = 0; i < 10; ++i) frame(o);
  EXPECT_EQ(o->topHeight, 1.5f);
  EXPECT_FLOAT_EQ(o->fallSpeed, 0.0f);
}

// The mesh floor lies at 0 and the contact is offered on top of it; the higher of the two becomes
// floorHeight. Bit 27 of behaviourFlags tells which one won, so the last row, with its contact at
// -0.5, expects 0 and the bit clear.
TEST_F(HeightTest, AContactAboveTheMeshFloorIsTheFloorAndLiftsWhatSankBelowIt) {
  planRoom(0, plan({"...", "...", "..."}));
  LEVEL_OBJECT box;
  struct Case {
    float contact;
    float start;
    float floor;     // the floor height this frame
    bool onContact;  // behaviourFlags bit 27
    float after;     // the height after the frame
  };
  const float g = -13.0f / 3600.0f;  // one frame's fall from rest
  for (Case c : {Case{1.0f, 0.8f, 1.0f, true, 1.0f},            // sank below the box top: lifted onto it
                 Case{1.0f, 1.0f, 1.0f, true, 1.0f},            // standing on it
                 Case{1.0f, 2.0f, 1.0f, true, 2.0f + g},        // above it: falls, not pulled down
                 Case{-0.5f, 0.3f, 0.0f, false, 0.3f + g}}) {   // a contact below the mesh floor is not taken
    // A new object for each row, so no fall speed or contact is carried over from the row before.
    LEVEL_OBJECT* o = stander({1.5f, c.start, 1.5f});
    ASSERT_NE(o, nullptr);
    frame(o, c.contact, &box);
    EXPECT_NEAR(o->floorHeight, c.floor, 1e-5f) << c.contact << " " << c.start;
    EXPECT_EQ((o->behaviourFlags & 0x8000000) != 0, c.onContact) << c.contact << " " << c.start;
    EXPECT_NEAR(o->topHeight, c.after, 1e-5f) << c.contact << " " << c.start;
    levelObjectDestroy(o);
  }
}

// No room is needed here because heightSetObjectFloor is tested only for what it records in the
// object.
TEST_F(HeightTest, ARecordedContactKeepsTheHighestOfAFrameAndTheResetAlwaysOverwrites) {
  LEVEL_OBJECT o, lift, box;
  heightSetObjectFloor(&o, nullptr, HEIGHT_NONE);
  heightSetObjectFloor(&o, &lift, 2.0f);
  // Lower than the 2.0 already recorded, so this contact is ignored and the lift stays.
  heightSetObjectFloor(&o, &box, 1.0f);
  EXPECT_EQ(o.floorContactObject, &lift);
  EXPECT_FLOAT_EQ(o.floorContactHeight, 2.0f);
  // Equal heights go to the later call: the box at 2.0 takes the place of the lift at 2.0.
  heightSetObjectFloor(&o, &box, 2.0f);
  EXPECT_EQ(o.floorContactObject, &box) << "as high is taken";
  // With a null object the height is not compared at all, so 0.5 replaces 2.0 although it is
  // lower. The reset in frame depends on this.
  heightSetObjectFloor(&o, nullptr, 0.5f);
  EXPECT_EQ(o.floorContactObject, nullptr) << "a room's floor always replaces it";
  EXPECT_FLOAT_EQ(o.floorContactHeight, 0.5f);
}

TEST_F(HeightTest, FlagsFourAndSixAndAHolderKeepAnObjectsHeight) {
  planRoom(0, plan({"...", "...", "..."}));
  LEVEL_OBJECT holder;
  holder.typeFlags = 0x100;
  struct Case {
    uint32_t flags;
    bool held;
    float start, speed;
    float after, afterSpeed;
  };
  // The floor is at 0. Flag 0x10 stops the lift but not gravity, so -0.5 sinks one frame further.
  // Flag 0x40 stops gravity but not the lift, and it leaves an existing speed of -2 as it was. A
  // holder keeps the height as well, but sets the speed to 0.
  for (Case c : {Case{0x10, false, -0.5f, 0, -0.5f - 13.0f / 3600.0f, -13.0f / 60.0f},  // never lifted
                 Case{0x40, false, 2.0f, -2.0f, 2.0f, -2.0f},                          // no gravity at all
                 Case{0x40, false, -0.5f, 0, 0.0f, 0},                                 // but lifted onto the floor
                 Case{0, true, 2.0f, -2.0f, 2.0f, 0}}) {                               // held up: stops falling
    LEVEL_OBJECT* o = stander({1.5f, c.start, 1.5f});
    ASSERT_NE(o, nullptr);
    o->flags |= c.flags;
    o->fallSpeed = c.speed;
    if (c.held) o->grabLink = &holder;
    frame(o);
    EXPECT_NEAR(o->topHeight, c.after, 1e-5f) << std::hex << c.flags;
    EXPECT_NEAR(o->fallSpeed, c.afterSpeed, 1e-5f) << std::hex << c.flags;
    // The holder is a local of the test, so the link is cleared before the object is destroyed and
    // nothing can follow it from there.
    o->grabLink = nullptr;
    levelObjectDestroy(o);
  }
}

TEST_F(HeightTest, AnObjectThatLostTheMeshIsPutOnTheNearestLowEnoughTriangle) {
  planRoom(0, plan({"..", ".."}));
  struct Case {
    float y;
    uint32_t behaviour;
    bool found;
  };
  // The floor's centres lie at 0: taken from up to 10 below them, not from 20 below, and never
  // when the object is marked not to look for the mesh again.
  for (Case c : {Case{0.0f, 0, true}, Case{-9.5f, 0, true}, Case{-20.0f, 0, false}, Case{0.0f, 0x80000000u, false}}) {
    // Even the row at -20 gets a triangle from stander, whose search reaches down to -1000. The
    // floor is cleared below, so only the recovery inside the pass can bring one back.
    LEVEL_OBJECT* o = stander({1.3f, c.y, 1.6f});
    ASSERT_NE(o, nullptr);
    o->flags |= 0x20 | 0x40;  // lost the mesh; no gravity, so it stays at y
    o->behaviourFlags |= c.behaviour;
    o->floor = nullptr;
    heightUpdateObject(o, nullptr);
    EXPECT_EQ(o->floor != nullptr, c.found) << c.y << " " << c.behaviour;
    if (o->floor) {
      // The nearest triangle to a triangle's own centre is that triangle, so asking room 0's mesh
      // this way shows that the floor found belongs to it.
      EXPECT_EQ(o->floor, naviFindNearestTriangle(naviRoomMesh(roomGet(0)), &o->floor->centre, 1e30f))
          << "a triangle of the room";
      // The distance is the sum of the x and z differences from the object's place at (1.3, 1.6),
      // not a straight line.
      EXPECT_LE(std::fabs(o->floor->centre.x - 1.3f) + std::fabs(o->floor->centre.z - 1.6f), 1.0f) << "near it";
    }
    levelObjectDestroy(o);
  }
}

TEST_F(HeightTest, AnObjectInARoomNotBuiltLosesItsFloorAndStopsFalling) {
  planRoom(0, plan({".."}));
  LEVEL_OBJECT* o = stander({0.5f, 3.0f, 0.5f});
  ASSERT_NE(o, nullptr);
  o->fallSpeed = -4.0f;
  // Only room 0 has been built. Changing the number after stander has set the floor gives an
  // object that holds a triangle but whose room does not exist.
  o->sceneObject->room = 7;
  frame(o);
  EXPECT_EQ(o->floor, nullptr);
  EXPECT_TRUE(o->flags & 0x8);
  EXPECT_FLOAT_EQ(o->fallSpeed, 0.0f);
  EXPECT_FLOAT_EQ(o->topHeight, 3.0f);
  // Put back to the room that does exist, before the fixture takes the scene down.
  o->sceneObject->room = 0;
}

TEST_F(HeightTest, OnlyThePlayerNotFollowingTheFloorIsPulledDownOntoAMovingContact) {
  planRoom(0, plan({"...", "...", "..."}));
  SCENE_OBJECT liftObject;
  LEVEL_OBJECT lift;
  lift.sceneObject = &liftObject;
  // The contact is at 1.0 and the object starts at 1.5. Pulled down, it ends at 1.0 in a single
  // frame; left to fall, it ends at 1.5 - 0.0036. Only the row with the player, a moving lift and
  // no floor following expects the pull.
  struct Case {
    bool player;
    bool moving;
    int16_t follows;
    float after;
  };
  const float g = -13.0f / 3600.0f;
  for (Case c : {Case{true, true, 0, 1.0f},          // pulled down onto the travelling lift
                 Case{true, false, 0, 1.5f + g},     // a lift at rest: he falls on his own
                 Case{true, true, 1, 1.5f + g},      // following the floor this frame
                 Case{false, true, 0, 1.5f + g}}) {  // anyone else stays above it
    LEVEL_OBJECT* o = stander({1.5f, 1.5f, 1.5f});
    ASSERT_NE(o, nullptr);
    gPlayerLevelObject = c.player ? o : nullptr;
    gPlayerFollowsFloor = c.follows;
    // Movement is shown by the two placements of the lift: 1.0 against 0.9 counts as travelling,
    // 1.0 in both counts as resting.
    liftObject.placement[0].m[13] = 1.0f;
    liftObject.placement[1].m[13] = c.moving ? 0.9f : 1.0f;
    frame(o, 1.0f, &lift);
    EXPECT_NEAR(o->topHeight, c.after, 1e-5f) << c.player << c.moving << c.follows;
    EXPECT_NEAR(y(o), c.after, 1e-5f);
    // Both globals outlive the test, and the player pointer would otherwise point at an object
    // that is destroyed two lines down.
    gPlayerLevelObject = nullptr;
    gPlayerFollowsFloor = 0;
    levelObjectDestroy(o);
  }
}

TEST_F(HeightTest, AnObjectWithABoneBoxTakesItsHeightFromTheBonesOrByTheMove) {
  planRoom(0, plan({".."}));
  struct Case {
    uint32_t sceneFlags;
    float lowestBone;
    float expected;
  };
  // Last frame at y 2 with topHeight 2.25; this frame's placement at y 2.5 (no gravity).
  for (Case c : {Case{0x10000000, 2.75f, 2.75f}, Case{0x10000000, 1.0f, 2.5f}, Case{0, 1.0f, 2.75f}}) {
    LEVEL_OBJECT* o = stander({0.5f, 2.0f, 0.5f});
    ASSERT_NE(o, nullptr);
    // The first four values are the low corner and the next four the high one, so index 1 is the
    // lowest y.
    float bounds[8] = {0, c.lowestBone, 0, 0, 1, 4, 1, 0};
    o->sceneObject->bounds = bounds;
    o->sceneObject->flags |= c.sceneFlags;
    o->flags |= 0x40;
    o->topHeight = 2.25f;
    // Only this slot is changed; the other still holds 2.0 from stander, and the difference is the
    // move of this frame.
    o->sceneObject->placement[gPrevMatrixBuffer].m[13] = 2.5f;
    heightUpdateObject(o, nullptr);
    EXPECT_FLOAT_EQ(o->topHeight, c.expected) << std::hex << c.sceneFlags << " " << c.lowestBone;
    EXPECT_FLOAT_EQ(o->baseHeight, 2.25f) << "last frame's";
    // The bounds are an array on the stack of this loop, so the object must let go of them before
    // it is destroyed.
    o->sceneObject->bounds = nullptr;
    levelObjectDestroy(o);
  }
}

TEST_F(HeightTest, ABrokenFloorIsFoundAgainUnderTheObject) {
  toollib::NaviFloorPlan p = plan({"0", "0", "#"});
  toollib::NaviMeshSpec spec = toollib::naviFromFloorPlan(p);
  ROOM* room = walkRoom(spec);
  LEVEL_OBJECT* o = stander({0.3f, 0.0f, 1.6f});
  ASSERT_NE(o, nullptr);
  NAVI_TRIANGLE* under = o->floor;
  // The object stands at z 1.6 in the second cell and this triangle lies in the first. Keeping the
  // broken floor and finding the right one therefore give different answers.
  NAVI_TRIANGLE* elsewhere = at(room, 0.7f, 0, 0.2f);
  ASSERT_NE(elsewhere, under);
  elsewhere->flags |= NAVI_BROKEN;
  o->floor = elsewhere;
  frame(o);
  EXPECT_EQ(o->floor, under);
}

// ---------------------------------------------------------------- the floor under a point

TEST_F(HeightTest, TheFloorUnderAPointComesFromTheGridAndLowBoxTops) {
  // One row of three cells: floor at 0, a hole, and floor at 2.
  toollib::NaviFloorPlan p = plan({".#2"});
  planRoom(0, p);
  // A box (collision type 2, top 0.5 above its base) standing at x 0.5.
  MODEL model;
  model.boundingRadius = 0.4f;
  COLLISION_DEF def;
  def.type = 2;
  def.max = {0.2f, 0.5f, 0.2f};
  collisionDefAttach(&model, def);
  SCENE_OBJECT boxObject;
  boxObject.model = &model;
  boxObject.room = 0;
  xmathTranslationMatrix(&boxObject.placement[0], 0.5f, 0, 0.5f);
  LEVEL_OBJECT box;
  box.sceneObject = &boxObject;
  box.topHeight = 0.2f;  // its top at 0.7
  ROOM* room = roomGet(0);
  // The box is entered in the room's list by hand. Since it is a local, it has to be taken out
  // again at the end of the test, and the collision definition detached while the model still
  // exists.
  room->objects[room->objectCount++] = &box;
  struct Case {
    xmathVector point;
    int32_t withObjects;
    LEVEL_OBJECT* ignore;
    float expected;
  };
  // When no floor is usable the function returns the point's own y, so 1.0 here means nothing was
  // found. The reach above the point is 0.5: from 1.0 it ends at 1.5 and misses the floor at 2,
  // from 1.6 it ends at 2.1 and finds it. The last point is 0.45 from the box's centre, outside
  // its radius of 0.4.
  for (Case c : {Case{{0.5f, 1.0f, 0.5f}, 0, nullptr, 0.0f},       // the floor
                 Case{{1.5f, 1.0f, 0.5f}, 0, nullptr, 1.0f},       // over the hole: the point's own y
                 Case{{2.5f, 1.0f, 0.5f}, 0, nullptr, 1.0f},       // the floor at 2 lies more than 0.5 above
                 Case{{2.5f, 1.6f, 0.5f}, 0, nullptr, 2.0f},       // within 0.5 below it
                 Case{{0.5f, 1.0f, 0.5f}, 1, nullptr, 0.7f},       // the box top below the point
                 Case{{0.5f, 0.6f, 0.5f}, 1, nullptr, 0.0f},       // the box top above the point
                 Case{{0.5f, 1.0f, 0.5f}, 1, &box, 0.0f},          // the box ignored
                 Case{{0.95f, 1.0f, 0.5f}, 1, nullptr, 0.0f}}) {   // beyond the box's radius
    EXPECT_NEAR(heightGetFloorHeight(0, &c.point, c.withObjects, c.ignore), c.expected, 1e-5f)
        << c.point.x << " " << c.point.y << " " << c.withObjects;
  }
  // The same point gave 0.7 with the box in play; with this flag the box is passed over and the
  // floor at 0 is the answer.
  box.flags |= 0x400;
  const xmathVector above{0.5f, 1.0f, 0.5f};
  EXPECT_NEAR(heightGetFloorHeight(0, &above, 1, nullptr), 0.0f, 1e-5f) << "out of play";
  room->objects[--room->objectCount] = nullptr;
  collisionDefDetach(&model);
}

TEST_F(HeightTest, ATriangleWithACornerDeepBelowIsNotUsed) {
  toollib::NaviMeshSpec spec = toollib::naviFromFloorPlan(plan({".."}));
  // Sink the corner shared by cell 1's two halves at (2, 0) far below.
  for (xmathVector& v : spec.vertices)
    if (v.x == 2.0f && v.z == 0.0f) v.y = -10000.0f;
  walkRoom(spec);
  // The first point is in cell 0, which does not touch the sunk corner, and still finds the floor
  // at 0. The second lies beside the corner and gets its own y of 1.0 back, the answer for no
  // floor.
  const xmathVector plain{0.5f, 1.0f, 0.5f}, deep{1.9f, 1.0f, 0.05f};
  EXPECT_LT(heightGetFloorHeight(0, &plain, 0, nullptr), 0.01f);
  EXPECT_FLOAT_EQ(heightGetFloorHeight(0, &deep, 0, nullptr), 1.0f);
}

// ---------------------------------------------------------------- the full walk

TEST_F(HeightTest, AWalkIntoAWallSlidesAlongItWithBitFifteenAndTheWallsNormal) {
  ROOM* room = planRoom(0, plan({"...."}));
  struct Case {
    xmathVector to;
    float x, z, nx, nz;
  };
  // A slide keeps the coordinate along the wall and stops the other one at it: the goal (1.8,
  // -0.3) ends at (1.8, 0). The wall's normal points back into the floor, so the wall at x = 4 has
  // (-1, 0).
  for (Case c : {Case{{1.8f, 0, -0.3f}, 1.8f, 0.0f, 0, 1},    // the wall at z = 0
                 Case{{4.5f, 0, 0.7f}, 4.0f, 0.7f, -1, 0},    // the wall at x = 4
                 Case{{1.2f, 0, 1.6f}, 1.2f, 1.0f, 0, -1}}) { // the wall at z = 1
    const xmathVector from{1.5f, 0, 0.5f};
    // The walk writes its stop point over the goal, so each case passes a copy.
    xmathVector to = c.to;
    FLOOR_WALK_RESULT r;
    clip_to_floor(&r, room, at(room, from.x, 0, from.z), &from, &to, nullptr, 0, 0);
    EXPECT_EQ(r.reached, 1);
    EXPECT_TRUE(r.blockWord & FLOOR_WALK_BLOCKED);
    EXPECT_NEAR(to.x, c.x, 2e-3f) << c.to.x << " " << c.to.z;
    EXPECT_NEAR(to.z, c.z, 2e-3f) << c.to.x << " " << c.to.z;
    EXPECT_TRUE(naviPointInTriangle(r.endTriangle, to.x, to.z)) << "on the wall's side";
    EXPECT_NEAR(r.wallNormal.x, c.nx, 1e-5f);
    EXPECT_NEAR(r.wallNormal.z, c.nz, 1e-5f);
    EXPECT_FLOAT_EQ(r.endHeight, 0.0f);
  }
  // A walk that stays clear of walls reports no block.
  const xmathVector from{0.5f, 0, 0.5f};
  xmathVector to{3.5f, 0, 0.4f};
  FLOOR_WALK_RESULT r;
  // All bits are set beforehand so that any the walk forgets to clear would show. Clearing bits 15
  // to 31 leaves 0x7FFF, the field that the point form uses for the room number.
  r.blockWord = 0xFFFFFFFF;
  clip_to_floor(&r, room, at(room, 0.5f, 0, 0.5f), &from, &to, nullptr, 0, 0);
  EXPECT_EQ(r.reached, 1);
  EXPECT_EQ(r.blockWord & FLOOR_WALK_CLEARED, 0u) << "bits 15-31 start cleared";
  EXPECT_EQ(r.blockWord & FLOOR_WALK_ROOM_MASK, 0x7FFFu) << "the low bits are left";
  EXPECT_FLOAT_EQ(to.x, 3.5f);
  EXPECT_EQ(r.endTriangle, at(room, 3.5f, 0, 0.4f));
}

TEST_F(HeightTest, GlassAndDoorBlockedTrianglesStopTheWalkAtTheirEdge) {
  struct Case {
    uint32_t flag;
    float stopX;
  };
  // Cells 2 and 3 flagged. A door block needs both sides blocked, so the walk enters cell 2 and
  // stops at its diagonal; glass stops it at cell 2's first edge.
  for (Case c : {Case{NAVI_GLASS_BLOCKED, 2.0f}, Case{NAVI_DOOR_BLOCKED, 2.5f}}) {
    restart();
    toollib::NaviFloorPlan p = plan({"....."});
    toollib::NaviMeshSpec spec = toollib::naviFromFloorPlan(p);
    // Both halves of a cell are flagged, which matters for the door case: the diagonal of cell 2
    // is the first edge with a blocked triangle on each side, and the walk at z = 0.5 meets it at
    // x = 2.5.
    for (int col = 2; col < 4; ++col)
      for (int half = 0; half < 2; ++half) spec.triangles[size_t(spec.planTriangle(col, 0, half))].flags |= c.flag;
    ROOM* room = walkRoom(spec);
    const xmathVector from{0.5f, 0, 0.5f};
    xmathVector to{4.5f, 0, 0.5f};
    FLOOR_WALK_RESULT r;
    clip_to_floor(&r, room, at(room, 0.5f, 0, 0.5f), &from, &to, nullptr, 0, 0);
    EXPECT_EQ(r.reached, 1);
    EXPECT_TRUE(r.blockWord & FLOOR_WALK_BLOCKED) << std::hex << c.flag;
    EXPECT_NEAR(to.x, c.stopX, 1e-4f) << std::hex << c.flag;
    EXPECT_NEAR(to.z, 0.5f, 1e-4f);
    // Glass must keep the walk out of flagged triangles altogether. The door walk ends inside one,
    // so its mask is 0 and the check passes.
    EXPECT_FALSE(r.endTriangle->flags & (c.flag == NAVI_GLASS_BLOCKED ? c.flag : 0u));
  }
}

TEST_F(HeightTest, ALedgeWithARoomDropsToTheFloorBelowWithoutOneItSlides) {
  toollib::NaviFloorPlan p = plan({"20"});
  ROOM* room = planRoom(0, p);
  NAVI_TRIANGLE* high = at(room, 0.5f, 2.0f, 0.4f);
  NAVI_TRIANGLE* low = at(room, 1.6f, 0.0f, 0.4f);
  ASSERT_NE(high, nullptr);
  ASSERT_NE(low, nullptr);
  struct Case {
    bool withRoom;
    uint32_t bits;
    float x;
    NAVI_TRIANGLE* end;
    float endHeight;
  };
  // With a room the walk looks for floor below the goal, finds the cell at 0 and keeps x at 1.6.
  // With a null room there is nothing to search, so the ledge acts as a wall and stops it at 1.0
  // on the upper floor.
  for (Case c : {Case{true, FLOOR_WALK_DROPPED, 1.6f, low, 0.0f}, Case{false, FLOOR_WALK_BLOCKED, 1.0f, high, 2.0f}}) {
    const xmathVector from{0.5f, 2.0f, 0.4f};
    xmathVector to{1.6f, 2.0f, 0.4f};
    FLOOR_WALK_RESULT r;
    // Old drop bits are put in first because the walk must replace them: the check below compares
    // the whole drop and block fields, so a leftover bit would fail it.
    r.blockWord = 0x1FC00000;  // bits 23-28 go with a drop
    clip_to_floor(&r, c.withRoom ? room : nullptr, high, &from, &to, nullptr, 0, 0);
    EXPECT_EQ(r.reached, 1);
    EXPECT_EQ(r.blockWord & (FLOOR_WALK_BLOCK_FIELD | FLOOR_WALK_DROP_FIELD), c.bits) << c.withRoom;
    EXPECT_NEAR(to.x, c.x, 2e-3f) << c.withRoom;
    EXPECT_EQ(naviPointInTriangle(r.endTriangle, to.x, to.z), 1);
    EXPECT_EQ(r.endTriangle == low, c.end == low);
    EXPECT_NEAR(r.endHeight, c.endHeight, 1e-5f);
  }
}

TEST_F(HeightTest, AnOpenEdgeStepsOntoALowerFloorAndSlidesBeforeAHigherOneOrNone) {
  struct Case {
    std::vector<std::string> rows;
    float fromY;
    uint32_t bits;  // of the block field and the open-edge bit
    float x;
  };
  // With a step of 0.25 the digit 1 is a floor at 0.25. Going from 0.25 to 0 the floor beyond is
  // not higher than the walk, so it is taken. From 0 to 0.25 it is higher, and in the last row
  // there is none, so both slide along x = 1.
  for (Case c : {Case{{"10"}, 0.25f, FLOOR_WALK_OPEN_EDGE, 1.6f},                        // a step down
                 Case{{"01"}, 0.0f, FLOOR_WALK_OPEN_EDGE | FLOOR_WALK_BLOCKED, 1.0f},    // a step up
                 Case{{".#"}, 0.0f, FLOOR_WALK_OPEN_EDGE | FLOOR_WALK_BLOCKED, 1.0f}}) { // nothing
    restart();
    toollib::NaviFloorPlan p = plan(c.rows);
    p.step = 0.25f;
    toollib::NaviMeshSpec spec = toollib::naviFromFloorPlan(p);
    // Every edge on the line x = 1 becomes open.
    for (size_t t = 0; t < spec.triangles.size(); ++t) {
      // A negative result means the triangle has no edge on that line. Opening the edge on both
      // sides removes the link between the cells, so the walk can only get across by looking for a
      // floor at the goal.
      const int32_t e = toollib::naviSpecEdgeOnLine(spec, int32_t(t), 0, 1.0f);
      if (e >= 0) spec.triangles[t].neighbour[e] = NAVI_EDGE_OPEN;
    }
    ROOM* room = walkRoom(spec);
    const xmathVector from{0.5f, c.fromY, 0.4f};
    xmathVector to{1.6f, c.fromY, 0.4f};
    FLOOR_WALK_RESULT r;
    clip_to_floor(&r, room, at(room, 0.5f, c.fromY, 0.4f), &from, &to, nullptr, 0, 0);
    EXPECT_EQ(r.reached, 1) << c.rows[0];
    EXPECT_EQ(r.blockWord & (FLOOR_WALK_BLOCK_FIELD | FLOOR_WALK_OPEN_EDGE), c.bits) << c.rows[0];
    EXPECT_NEAR(to.x, c.x, 2e-3f) << c.rows[0];
    EXPECT_EQ(naviPointInTriangle(r.endTriangle, to.x, to.z), 1) << c.rows[0];
  }
}

TEST_F(HeightTest, MoreThanAHundredCrossingsGiveUpAndLeaveTheEndAlone) {
  struct Case {
    int cells;
    int32_t reached;
  };
  // Each cell is two triangles: a walk along the strip crosses about two edges per cell.
  for (Case c : {Case{45, 1}, Case{60, 0}}) {
    restart();
    gDebugText[0] = 0;
    ROOM* room = planRoom(0, plan({std::string(size_t(c.cells), '.')}));
    NAVI_TRIANGLE* start = at(room, 0.5f, 0, 0.4f);
    const xmathVector from{0.5f, 0, 0.4f};
    const xmathVector goal{float(c.cells) - 0.5f, 0, 0.4f};
    xmathVector to = goal;
    FLOOR_WALK_RESULT r;
    clip_to_floor(&r, room, start, &from, &to, nullptr, 0, 0);
    EXPECT_EQ(r.reached, c.reached) << c.cells;
    // Holds in both cases for different reasons: the short walk arrives at the goal, while the
    // long one must not write to the end at all. Its end triangle goes back to the start, and the
    // message is logged only then.
    EXPECT_FLOAT_EQ(to.x, goal.x);
    EXPECT_EQ(r.endTriangle, c.reached ? at(room, goal.x, 0, goal.z) : start);
    EXPECT_EQ(std::strstr(gDebugText, "Bad clip_to_floor") != nullptr, c.reached == 0) << gDebugText;
  }
}

// ---------------------------------------------------------------- the point and wide forms

TEST_F(HeightTest, ThePointFormEndsAtThePointAtTheFloorHeightWithTheRoomInTheLowBits) {
  toollib::NaviFloorPlan p = plan({"111", "111"});
  p.step = 0.5f;
  ROOM* room = planRoom(3, p);
  LEVEL_OBJECT* o = stander({0.5f, 0.5f, 0.5f}, 3);
  ASSERT_NE(o, nullptr);
  NAVI_TRIANGLE* t = o->floor;
  ASSERT_NE(t, nullptr);
  struct Case {
    xmathVector point;
    bool blocked;
    float x, z;
  };
  // The first point stays inside the starting triangle, the second is cells away, and the third
  // lies past the edge at x = 3 and is stopped there. The y of 9.0 in the first shows that the
  // point's height has no effect on the result.
  for (Case c : {Case{{t->centre.x + 0.05f, 9.0f, t->centre.z - 0.02f}, false, t->centre.x + 0.05f, t->centre.z - 0.02f},
                 Case{{2.5f, 0.5f, 1.5f}, false, 2.5f, 1.5f},
                 Case{{3.5f, 0.5f, 1.5f}, true, 3.0f, 1.5f}}) {
    const FLOOR_WALK_RESULT* r = heightClipPointToFloor(o, o->sceneObject, &c.point, t);
    EXPECT_EQ(r->reached, 1);
    EXPECT_EQ((r->blockWord & FLOOR_WALK_BLOCK_FIELD) != 0, c.blocked) << c.point.x;
    EXPECT_NEAR(r->end.x, c.x, 2e-3f);
    EXPECT_NEAR(r->end.y, 0.5f, 1e-5f) << "the floor's height, not the point's";
    EXPECT_NEAR(r->end.z, c.z, 2e-3f);
    EXPECT_EQ(r->blockWord & FLOOR_WALK_ROOM_MASK, 3u);
    EXPECT_EQ(naviRoomOf(r->endTriangle), 3);
    (void)room;
  }
  const xmathVector any{1, 0, 1};
  // Without a starting triangle the result is still a valid pointer, with reached at 0, so callers
  // can test reached without checking for null.
  EXPECT_EQ(heightClipPointToFloor(o, nullptr, &any, nullptr)->reached, 0) << "no triangle";
}

TEST_F(HeightTest, AWideWalkNeedsRoomForItsHalfWidthOnBothSides) {
  // Cells of 0.3: a wall row with a gap 0.6 wide (x 0.6 to 1.2) between two open areas.
  toollib::NaviFloorPlan p = plan({".......", ".......", "##..###", ".......", "......."}, 0, 0, 0, 0.3f);
  ROOM* room = planRoom(0, p);
  const xmathVector from{0.9f, 0, 0.15f}, to{0.9f, 0, 1.35f};
  NAVI_TRIANGLE* start = at(room, from.x, 0, from.z);
  struct Case {
    float halfWidth;
    bool clear;
  };
  // The walk runs along x = 0.9, the middle of the gap. A half width of 0.35 needs 0.55 to 1.25
  // and hits both sides; 0.25 needs 0.65 to 1.15 and fits.
  for (Case c : {Case{0.35f, false}, Case{0.25f, true}, Case{0.0f, true}}) {
    FLOOR_WALK_RESULT r;
    heightClipWideSegmentToFloor(&r, start, &from, &to, c.halfWidth, 0);
    EXPECT_EQ(heightWalkClear(&r), c.clear) << c.halfWidth;
    EXPECT_EQ((r.blockWord & FLOOR_WALK_BLOCKED) != 0, !c.clear) << c.halfWidth;
    // The length is that of the segment asked for, 1.35 - 0.15, even when the walk is blocked on
    // the way.
    EXPECT_FLOAT_EQ(r.length, 1.2f);
  }
  // A walk of no length stands where it is: reached, no block, no NaN anywhere.
  FLOOR_WALK_RESULT r;
  // Set before the call to show that a walk of no length clears an old block as well.
  r.blockWord = FLOOR_WALK_BLOCKED;
  heightClipWideSegmentToFloor(&r, start, &from, &from, 0.35f, 0);
  EXPECT_EQ(r.reached, 1);
  EXPECT_EQ(r.blockWord & FLOOR_WALK_BLOCK_FIELD, 0u);
  EXPECT_EQ(r.length, 0.0f);
  EXPECT_EQ(r.endTriangle, start);
  EXPECT_FLOAT_EQ(r.endHeight, 0.0f) << "the floor where it stands";
  EXPECT_FLOAT_EQ(r.end.x, from.x);
  EXPECT_FLOAT_EQ(r.end.z, from.z);
  const WALK_CHECK_RESULT* check = heightCheckWalkableSegment(start, 0, &from, &from, 0.35f, 6, nullptr);
  // Here blocked is 0 although object is set, so a caller has to decide by blocked and not by
  // object.
  EXPECT_EQ(check->blocked, 0);
  EXPECT_NE(check->object, nullptr) << "the object test ran";
}

TEST_F(HeightTest, TheWalkableCheckKeepsTheIgnoredObjectsFlags) {
  planRoom(0, plan({"...."}));
  LEVEL_OBJECT* o = stander({0.5f, 0, 0.5f});
  ASSERT_NE(o, nullptr);
  o->flags = 0x12;
  const xmathVector from{0.5f, 0, 0.5f};
  heightCheckWalkableSegment(o->floor, 0, &from, &from, 0.2f, 6, o);
  // The whole word is compared: any bit the check sets on the ignored object while it runs must be
  // gone again when it returns.
  EXPECT_EQ(o->flags, 0x12u);
}
}  // namespace

// ---------------------------------------------------------------- the walk against a plain one

namespace {
// The floor walk written plainly over the mesh's own exit search and block test, for comparing
// answers: the same stop points, triangles and bits on every segment.
void plainWalk(FLOOR_WALK_RESULT* result, ROOM* room, NAVI_TRIANGLE* triangle, const xmathVector* from, xmathVector* to) {
  result->reached = 0;
  result->endTriangle = triangle;
  // Only bits 15 to 31 are cleared; what the caller stored below them stays, as in the walk under
  // test.
  result->blockWord &= ~FLOOR_WALK_CLEARED;
  // Records a wall hit in one place: naviSlide changes the line, the block field is replaced and
  // not added to, and the normal is that of the edge hit last.
  auto slide = [&](NAVI_TRIANGLE* t, int32_t e, NAVI_LINE* line, float x, float z) {
    naviSlide(nullptr, t, e, line, x, z);
    result->blockWord = (result->blockWord & ~FLOOR_WALK_BLOCK_FIELD) | FLOOR_WALK_BLOCKED;
    result->wallNormal = {t->mesh->edgeNx(t, e), 0, t->mesh->edgeNz(t, e)};
  };
  NAVI_LINE line{from->x, from->z, to->x, to->z, 0, 0};
  naviSetEdgeNormal(&line);
  NAVI_TRIANGLE* t = triangle;
  const NAVI_TRIANGLE* lastTried = nullptr;
  // These counters make sure the loop ends. Too many missing exits, open edges or wall slides just
  // break out, and the place reached so far is still reported as reached; only too many crossings
  // count as a failure.
  int32_t exitsNotFound = 0, openEdges = 0, crossings = 0, wallSlides = 0;
  for (;;) {
    if (line.sx == line.ex && line.sz == line.ez) break;
    const NAVI_EXIT exit = naviFindExitEdge(t, &line);
    if (exit.kind == NAVI_EXIT_INSIDE) break;
    if (exit.kind == NAVI_EXIT_NONE) {
      if (++exitsNotFound >= 21) break;
      // No exit was found although the line does not end inside, so the line is fitted into the
      // triangle and its normal worked out again before the next try.
      naviClampInside(t, &line);
      naviSetEdgeNormal(&line);
      continue;
    }
    const int32_t e = exit.edge;
    NAVI_TRIANGLE* next = t->next[e];
    if (!next) {
      const int32_t code = naviEdgeCode(t, e);
      if (code == NAVI_EDGE_LEDGE || code == NAVI_EDGE_PORTAL || code == NAVI_EDGE_BROKEN) {
        // The search is under the line's end, not under the edge, from 1000 below up to the walk's
        // height. When it succeeds the end keeps its x and z and only the triangle changes.
        const xmathVector at{line.ex, to->y, line.ez};
        if (NAVI_TRIANGLE* below = naviFindTriangleAtPoint(room, &at, to->y - 1000.0f, to->y, 0)) {
          result->blockWord = (result->blockWord & ~FLOOR_WALK_DROP_FIELD) | FLOOR_WALK_DROPPED;
          t = below;
          break;
        }
        slide(t, e, &line, exit.x, exit.z);
        // A ledge with nothing below slides once and ends the walk, while a plain wall goes round
        // the loop again with the changed line.
        break;
      }
      if (code == NAVI_EDGE_OPEN || code == NAVI_EDGE_OPEN_PORTAL) {
        result->blockWord |= FLOOR_WALK_OPEN_EDGE;
        // The floor at the goal is looked for only at the first open edge; any later one just
        // slides. The height test after the search refuses a floor above the walk, which is what
        // stops a step up.
        if (openEdges == 0 && t != lastTried) {
          lastTried = t;
          const xmathVector at{line.ex, to->y, line.ez};
          NAVI_TRIANGLE* over = naviFindTriangleAtPoint(room, &at, from->y - 0.5f, to->y, 0);
          if (over && naviGetTriangleHeight(over, line.ex, line.ez) <= to->y) {
            t = over;
            break;
          }
        }
        if (openEdges > 10) break;
        ++openEdges;
        slide(t, e, &line, exit.x, exit.z);
        continue;
      }
      if (++wallSlides > 200) break;
      slide(t, e, &line, exit.x, exit.z);
      continue;
    }
    if (naviTriangleBlocked(nullptr, t, next, 0)) {
      slide(t, e, &line, exit.x, exit.z);
      // The slide is called for the block bits and the normal. Its end point is then replaced by
      // the crossing, so a blocked triangle stops the walk at its edge and does not let it run
      // along it.
      line.ex = exit.x, line.ez = exit.z;
      break;
    }
    line.sx = exit.x, line.sz = exit.z;
    // The 101st crossing gives up: the caller's end is not written and the triangle is the
    // starting one again. Bits set on the way stay in blockWord.
    if (++crossings > 100) {
      result->reached = 0;
      result->endTriangle = triangle;
      return;
    }
    t = next;
    // Within 0.001 on both axes counts as arrived, which avoids another exit search with a line of
    // almost no length.
    if (std::fabs(line.sx - line.ex) <= 0.001f && std::fabs(line.sz - line.ez) <= 0.001f) break;
  }
  // The y of the end is left as it came in; the floor's height is handed back in endHeight.
  to->x = line.ex, to->z = line.ez;
  result->endHeight = naviGetTriangleHeight(t, line.ex, line.ez);
  result->endTriangle = t;
  result->reached = 1;
}
}  // namespace

TEST_F(HeightTest, TheWalkStopsWhereThePlainWalkStopsOnSeededSegments) {
  // A 24 by 24 floor with holes (walls), raised cells (ledges down, walls up) and triangles
  // flagged as steps, blocked, glass and door-blocked.
  std::vector<std::string> rows;
  for (int r = 0; r < 24; ++r) {
    std::string row(24, '.');
    for (int c = 0; c < 24; ++c) {
      // The holes are tested first and win where both patterns meet. Row 1, column 5 gives 7 + 15
      // = 22, a hole; row 1, column 12 gives 43, no hole, and then 5 + 12 = 17, a raised cell.
      if ((r * 7 + c * 3) % 11 == 0) row[size_t(c)] = '#';
      else if ((r * 5 + c) % 17 == 0) row[size_t(c)] = '1';
    }
    rows.push_back(row);
  }
  toollib::NaviMeshSpec spec = toollib::naviFromFloorPlan(plan(rows));
  const uint32_t kFlags[] = {NAVI_STEP, NAVI_BLOCKED, NAVI_GLASS_BLOCKED, NAVI_DOOR_BLOCKED, NAVI_SPECIAL};
  // Triangles 5, 18, 31, 44 and 57 get the five flags in turn, and 70 begins again with the first.
  for (size_t i = 0; i < spec.triangles.size(); ++i)
    if (i % 13 == 5) spec.triangles[i].flags |= kFlags[(i / 13) % 5];
  ROOM* room = walkRoom(spec);
  uint32_t seed = 98;
  auto next = [&seed] {
    // The unsigned product wraps, so the sequence is the same on every run and a walk number in a
    // failure can be found again. The top 24 bits fit a float exactly, which keeps the result at 0
    // or above and below 1.
    seed = seed * 1664525u + 1013904223u;
    return float(seed >> 8) / float(1u << 24);
  };
  int walked = 0, blocked = 0, dropped = 0, crossed = 0;
  while (walked < 1024) {
    const float y = next() < 0.2f ? 1.0f : 0.0f;
    // Inside braces the calls run from left to right, so x always takes the earlier number.
    // Changing the order or count of calls to next changes every walk after it.
    const xmathVector from{next() * 24.0f, y, next() * 24.0f};
    NAVI_TRIANGLE* start = at(room, from.x, y, from.z);
    // Points over holes, or at a height the cell does not have, are drawn again without being
    // counted, so 1024 real walks are compared.
    if (!start) continue;
    const xmathVector end{from.x + (next() - 0.5f) * 14.0f, y, from.z + (next() - 0.5f) * 14.0f};
    xmathVector mine = end, plain = end;
    FLOOR_WALK_RESULT a, b;
    // Both start with the same low bits, so the compare of the whole word also shows that neither
    // walk disturbs them.
    a.blockWord = b.blockWord = 0x1234;
    clip_to_floor(&a, room, start, &from, &mine, nullptr, 0, 0);
    plainWalk(&b, room, start, &from, &plain);
    SCOPED_TRACE(testing::Message() << "walk " << walked << " from " << from.x << "," << from.z << " to " << end.x
                                    << "," << end.z);
    ASSERT_EQ(a.reached, b.reached);
    ASSERT_EQ(a.endTriangle, b.endTriangle);
    ASSERT_EQ(a.blockWord, b.blockWord);
    // Compared bit for bit, so both walks must do the same float steps in the same order. A change
    // to the arithmetic of one that only shifts rounding already fails here.
    ASSERT_EQ(std::memcmp(&mine, &plain, sizeof mine), 0) << mine.x << "," << mine.z << " against " << plain.x << ","
                                                         << plain.z;
    // The height is written only by a walk that arrives, and the normal only by one that is
    // blocked, so each is compared only when it has been set.
    if (a.reached) {
      ASSERT_EQ(std::memcmp(&a.endHeight, &b.endHeight, sizeof a.endHeight), 0);
    }
    if (a.blockWord & FLOOR_WALK_BLOCKED) {
      ASSERT_EQ(std::memcmp(&a.wallNormal, &b.wallNormal, sizeof a.wallNormal), 0);
    }
    blocked += (a.blockWord & FLOOR_WALK_BLOCKED) != 0;
    dropped += (a.blockWord & FLOOR_WALK_DROPPED) != 0;
    crossed += a.endTriangle != start;
    ++walked;
  }
  // The table reaches every kind of answer.
  EXPECT_GT(blocked, 100);
  EXPECT_GT(dropped, 5);
  EXPECT_GT(crossed, 700);
}
