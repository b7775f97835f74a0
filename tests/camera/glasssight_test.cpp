// The game camera's sight tests and glass, on the corridor mission of our writers through the
// game's own frames: the fight sight line from the hero to the middle of the fight passes a pane
// of the room's glass (the pane stays whole and nothing is kicked), while a wall of the room's
// faces in the same place blocks it.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "ai/harek.h"
#include "camera/camera_frame.h"
#include "camera/gamecam.h"
#include "collision/room.h"
#include "modelwriter.h"
#include "ownedmodel.h"
#include "psys/glass.h"
#include "psys/gobj.h"
#include "render/model.h"
#include "render/object.h"

namespace {
using camera_test::CameraFrame;

// The hero at (15, 0) and the guard at (15, 3) of room 1: the fight's middle lies at z 1.5, and
// the hero's sight path across to it passes the plane z = 0.75.
constexpr float kHeroX = 15, kHeroZ = 0, kGuardZ = 3, kPaneZ = 0.75f;

class GlassSight : public CameraFrame {
 protected:
  void SetUp() override {
    // Floors and walls: the camera's rooms reach as far as their faces.
    withFloors = true;
    walledRooms = true;
    if (walled) {
      // A wall across the room at z = 0.75 (x 13..17, y 0..5), met from either side.
      const xmathVector a{13, 0, kPaneZ}, b{17, 0, kPaneZ}, c{17, 5, kPaneZ}, d{13, 5, kPaneZ};
      roomFaces[1] = {{a, b, c}, {a, c, d}, {a, c, b}, {a, d, c}};
    }
    CameraFrame::SetUp();
    gobjInit();
    glassInit();  // as the level start does
    makeLevel();
    still(2);
  }
  void TearDown() override {
    if (gRoomTable[1] && gRoomTable[1]->sceneObject) glassDestroyObjectPanes(gRoomTable[1]->sceneObject);
    CameraFrame::TearDown();
  }
  // A pane of room 1's own glass across the room at z = 0.75: 4 wide and 6 high, facing +z.
  GLASS_PANE* glazeRoom() {
    toollib::ModelSpec spec = toollib::boneChain("pane.mdl", 1);
    spec.texturesNeeded = 1;
    spec.sphereRadius = 3;
    spec.glass = {toollib::glassPane(4, 6, kHeroX, 1, kPaneZ)};
    window = std::make_unique<toollib::OwnedModel>(spec);
    SCENE_OBJECT* room = gRoomTable[1]->sceneObject;
    // The model's first definition, where its glass array lies in the body.
    uint32_t at;
    std::memcpy(&at, window->model.body + MODEL_OFF_GLASS, 4);
    const uint8_t* def = window->model.body + at;
    xmathMatrix m;
    std::memcpy(m.m, def, 64);
    static const float kCorners[4][2] = {{-0.5f, 0.5f}, {0.5f, 0.5f}, {-0.5f, -0.5f}, {0.5f, -0.5f}};
    return glassCreatePiece(kCorners[0], kCorners[1], kCorners[2], kCorners[3], 4, def, &m, room, -1, GLASS_INTACT,
                            nullptr);
  }
  // Frames of a fight: the hero locked on the guard (camera mode 4), both held where they stand.
  void fight(int n) {
    if (!hero->ai->bossOpponent) harekSetBossOpponent(hero, guard, 4, word(0.3f), word(0.0f));
    padFrames(n, [&](int) {
      put(hero, kHeroX, kHeroZ, 1);
      put(guard, kHeroX, kGuardZ, 1);
    });
  }
  static uint32_t word(float f) {
    uint32_t w;
    std::memcpy(&w, &f, sizeof w);
    return w;
  }
  static bool fightLineBlocked() { return gGameCamera->focus.flags & (1u << 12); }
  static int32_t shards() {
    int32_t n = 0;
    for (GLASS_SHARD* s = gGlassShardActive; s; s = s->next) ++n;
    return n;
  }
  bool walled = false;
  std::unique_ptr<toollib::OwnedModel> window;
};

class WalledSight : public GlassSight {
 protected:
  void SetUp() override {
    walled = true;
    GlassSight::SetUp();
  }
};

TEST_F(GlassSight, TheFightSightLinePassesAPaneOfTheRoomsGlass) {
  fight(60);
  ASSERT_EQ(gameCamGetFightFocus(), guard->sceneObject);
  EXPECT_FALSE(fightLineBlocked()) << "nothing between the fighters";
  GLASS_PANE* pane = glazeRoom();
  ASSERT_NE(pane, nullptr);
  // The pane lies across the hero's path to the fight's middle: an ordinary line test meets it.
  const xmathVector target = gGameCamera->focus.target;
  const xmathVector from{kHeroX, target.y, kHeroZ};
  xmathVector point, normal, local;
  GLASS_PANE* met = nullptr;
  ASSERT_TRUE(glassLineTest(gRoomTable[1]->sceneObject, &from, &target, &point, &normal, 0.0f, &met, &local, nullptr, 0));
  EXPECT_EQ(met, pane);
  fight(60);
  EXPECT_FALSE(fightLineBlocked()) << "the camera sees through glass";
  EXPECT_TRUE(pane->flags & GLASS_INTACT) << "and leaves it whole";
  EXPECT_EQ(shards(), 0);
}

TEST_F(WalledSight, AWallInThePanesPlaceBlocksTheFightSightLine) {
  fight(60);
  ASSERT_EQ(gameCamGetFightFocus(), guard->sceneObject);
  EXPECT_TRUE(fightLineBlocked());
}

}  // namespace
