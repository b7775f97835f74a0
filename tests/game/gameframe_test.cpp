// A level in play through the main loop's own pass with the game handler on the stack: a hero
// and a guard made from a mission of our writers in a corridor of rooms, each frame the pass's
// update and draw. The tests feed positions and read what the game did.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ai/AIMOVE.h"
#include "ai/SUPP.h"
#include "ai/Stateai.h"
#include "ai/ai.h"
#include "ai/controlstate.h"
#include "ai/soldier_room.h"
#include "collision/collide.h"
#include "collision/portal.h"
#include "collision/room.h"
#include "core/main.h"
#include "core/pending.h"
#include "core/platform/vyx/pcwin.h"
#include "game/hooks.h"
#include "game/mainloop.h"
#include "heromodel.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "missionwriter.h"
#include "render/all.h"
#include "render/xbresource.h"
#include "render/camera.h"
#include "render/object.h"
#include "render/world.h"
#include "support/empty_bundles.h"
#include "support/still_pictures.h"

// The game handler (game/game.h, whose flag names the soldiers' header also carries).
extern MAIN_HANDLER gGameHandler;
extern SCENE* gGameScene;

namespace {

const CONTROL_STATE kStill = {"still", 0, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0};

class GameFrame : public soldier_test::SoldierRoom {
 protected:
  void SetUp() override {
    mainResetHandlers();
    // The lower layers reach the game through the hooks the start-up installs.
    gameInstallHooks();
    worldInit();
    ASSERT_NE(pc_create_window(nullptr), nullptr);
    allSetStreamIo(&test_support::kEmptyBundles);
    xpr_set_io(&test_support::kStillPictures);
    setUpWorld(33);
    makeGuardAndHeroModels();
    // The fixture's scene is the level's: the main loop's object pass updates it.
    scene.next = gSceneList;
    if (gSceneList) gSceneList->prev = &scene;
    gSceneList = &scene;
    gGameScene = &scene;
    gAiOrdinalCounter = 0;
    gMissionFrameCount = 1;
    // The game handler as the level's enter left it on the stack.
    handler = gGameHandler;
    handler.enter = nullptr;
    handler.leave = nullptr;
    mainPushHandler(&handler);
  }
  void TearDown() override {
    mainResetHandlers();
    if (viewCam) {
      scene.cameras = nullptr;  // the view was the scene's only camera
      delete viewCam;
    }
    gVisibleCameraCount = 0;
    gVisibleCameras[0] = nullptr;
    gCurrentCamera = nullptr;
    if (scene.prev) scene.prev->next = scene.next;
    else if (gSceneList == &scene) gSceneList = scene.next;
    if (scene.next) scene.next->prev = scene.prev;
    scene.next = scene.prev = nullptr;
    gGameScene = nullptr;
    SoldierRoom::TearDown();
    allSetStreamIo(nullptr);
    xpr_set_io(nullptr);
    if (gMainWindow) DestroyWindow(gMainWindow);
    gMainWindow = nullptr;
    UnregisterClass("RavvikVendrok", nullptr);
    gPlayerLevelObject = nullptr;
    gPlayerSceneObject = nullptr;
  }
  // The hero (still) and the armed guard of the corridor mission.
  void makeCharacters() {
    load(twoRooms());
    hero = Mission_CreateCharacter(&scene, test_support::missionRecordAddress(MT_CHARACTER, 0), 1, nullptr);
    ASSERT_NE(hero, nullptr);
    hero->ai->currentState = &kStill;
    guard = aiCreateCharacter(test_support::missionRecordAddress(MT_CHARACTER, 1), -1, nullptr, soldier_test::armGuard);
    ASSERT_NE(guard, nullptr);
  }
  // Passes of the main loop; answers the guard's states through them (each once in a row).
  std::vector<std::string> frames(int n) {
    std::vector<std::string> seen;
    for (int f = 0; f < n; ++f) {
      mainRunPass();
      if (guard && (seen.empty() || seen.back() != name(guard))) seen.push_back(name(guard));
    }
    return seen;
  }
  // The game's view: a camera of the level's scene at the point in that room, looking along
  // the heading (0 along +x, turning towards +z) and rolled about its forward axis.
  CAMERA* view(xmathVector at, int16_t room, float heading, float roll) {
    if (!viewObject) {
      viewObject = std::make_unique<SCENE_OBJECT>();
      viewObject->scene = &scene;
      viewCam = cameraCreate(viewObject.get());
      viewCam->flags = (viewCam->flags | CAMERA_ACTIVE) & ~CAMERA_NEW;
      gCurrentCamera = viewCam;
    }
    const xmathVector f{std::cos(heading), 0, std::sin(heading)}, x{std::sin(heading), 0, -std::cos(heading)};
    const xmathVector y{0, 1, 0};
    const float c = std::cos(roll), s = std::sin(roll);
    xmathMatrix m{};
    const xmathVector rx{c * x.x + s * y.x, c * x.y + s * y.y, c * x.z + s * y.z};
    const xmathVector ry{-s * x.x + c * y.x, -s * x.y + c * y.y, -s * x.z + c * y.z};
    m.m[0] = rx.x, m.m[1] = rx.y, m.m[2] = rx.z;
    m.m[4] = ry.x, m.m[5] = ry.y, m.m[6] = ry.z;
    m.m[8] = f.x, m.m[9] = f.y, m.m[10] = f.z;
    m.m[12] = at.x, m.m[13] = at.y, m.m[14] = at.z, m.m[15] = 1;
    viewObject->placement[0] = viewObject->placement[1] = m;
    viewObject->room = room;
    return viewCam;
  }
  static uint8_t seen(int room) { return gRoomTable[room]->sceneObject->seenByCameras; }
  static bool listed(int room) {
    for (int32_t i = 0; i < roomVisibleCount; ++i)
      if (roomVisibleList[i] == gRoomTable[room]) return true;
    return false;
  }
  MAIN_HANDLER handler{};
  std::unique_ptr<SCENE_OBJECT> viewObject;
  CAMERA* viewCam = nullptr;
  LEVEL_OBJECT* hero = nullptr;
  LEVEL_OBJECT* guard = nullptr;
};

// The guard made second has ordinal 1: his sight runs on every fourth frame of the game's own,
// phased by it, and he spots the hero who stands in front of him.
TEST_F(GameFrame, AGuardOfOrdinalOneSeesTheHeroOnHisSliceOfTheFrames) {
  makeCharacters();
  ASSERT_EQ(guard->aiOrdinal & 3, 1);
  put(hero, 4, 4, 0);
  view({1, 1.5f, 0}, 0, 0, 0);
  const uint32_t slice = gSuppSliceCounter;
  frames(8);
  EXPECT_EQ(gSuppSliceCounter, slice + 8) << "once a frame";
  frames(240);
  EXPECT_EQ(guard->ai->alertLevel, HUNTING);
  EXPECT_TRUE(stateAiData(guard)->hasSighting);
}

// Each frame's camera passes start from nothing: the room left behind when the view turns away
// is no longer seen, and the rooms seen through an opening are listed again in every frame.
TEST_F(GameFrame, RoomsSeenLastFrameAreForgottenWhenTheViewTurnsAway) {
  makeCharacters();  // the hero stands in room 1, the guard in room 0
  view({18, 1.5f, 0}, 1, float(M_PI), 0);
  frames(1);
  EXPECT_TRUE(seen(1) & viewCam->viewBit);
  EXPECT_TRUE(seen(0) & viewCam->viewBit) << "through the opening at x = 10";
  frames(1);
  EXPECT_TRUE(listed(0)) << "listed in the second frame as in the first";
  view({18, 1.5f, 0}, 1, 0, 0);
  frames(1);
  EXPECT_TRUE(seen(1) & viewCam->viewBit);
  EXPECT_FALSE(seen(0) & viewCam->viewBit) << "the room behind the view";
  EXPECT_FALSE(listed(0));
}

// A view rolled 45 degrees 3.5 before the 4 x 3 opening clips it into more edges than a plane set
// holds: the frame goes on and the room beyond is seen.
TEST_F(GameFrame, ARolledViewCloseToAnOpeningSeesTheRoomBeyond) {
  makeCharacters();
  view({13.5f, 1.5f, 0}, 1, float(M_PI), float(M_PI) / 4);
  frames(2);
  EXPECT_TRUE(seen(0) & viewCam->viewBit);
  EXPECT_TRUE(listed(0));
}

// A prop whose model has no collision definition stands beside the hero and the guard: the
// frames go on, and it is in no witness of the collision pass.
TEST_F(GameFrame, APropWithoutACollisionDefinitionStaysOutOfCollision) {
  makeCharacters();
  scene_test::OwnedModel crate(scene_test::chain("crate.mdl", 1));
  xmathMatrix at;
  xmathIdentityMatrix(&at);
  at.m[12] = 4, at.m[14] = 0.5f;
  LEVEL_OBJECT* prop = levelObjectCreate(&scene, &crate.model, &at, 0, 0, 0);
  ASSERT_NE(prop, nullptr);
  EXPECT_TRUE(prop->withoutCollision);
  put(hero, 4, 0, 0);
  put(guard, 5, 0, 0);
  view({1, 1.5f, 0}, 0, 0, 0);
  frames(30);
  EXPECT_LE(collisionFirstWitness(prop), 0);
  levelObjectDestroy(prop);
  frames(3);
}

// The bounding sphere's centre goes through the object's matrix: a lamp standing behind the view
// whose sphere lies well in front of it is seen.
TEST_F(GameFrame, AnObjectIsSeenWhereItsBoundingSphereLies) {
  makeCharacters();
  toollib::ModelSpec spec = scene_test::chain("lamp.mdl", 1);
  spec.sphereCentre[0] = 4;
  spec.sphereRadius = 0.5f;
  scene_test::OwnedModel lamp(spec);
  xmathMatrix at;
  xmathIdentityMatrix(&at);
  at.m[12] = 11, at.m[13] = 1.5f;
  LEVEL_OBJECT* o = levelObjectCreate(&scene, &lamp.model, &at, 0, 1, 0);
  ASSERT_NE(o, nullptr);
  view({12, 1.5f, 0}, 1, 0, 0);
  frames(2);
  EXPECT_TRUE(o->sceneObject->seenByCameras & viewCam->viewBit) << "the sphere's centre is at x = 15";
  // Turned half round about its own place, the sphere lies behind the view.
  at.m[0] = -1, at.m[10] = -1;
  o->sceneObject->placement[0] = o->sceneObject->placement[1] = at;
  frames(2);
  EXPECT_FALSE(o->sceneObject->seenByCameras & viewCam->viewBit);
  levelObjectDestroy(o);
  frames(3);
}

// Ten seconds of play with the hero and a guard who sees him: the frames reach none of the
// stand-ins the generic AI, the mission start and the rooms have outgrown.
TEST_F(GameFrame, TenSecondsOfPlayCallNoneOfTheRetiredStandIns) {
  makeCharacters();
  put(hero, 4, 4, 0);
  view({1, 1.5f, 0}, 0, 0, 0);
  pending::clear();
  frames(600);
  const std::vector<std::string> calls = pending::calls();
  for (const char* retired : {"stateAiPathToSearchPoint", "stateAiFollowsFloor", "stateAiUpdateFallState",
                              "harekEyeHeight", "stateAiGenericReturnState", "Mission_GetModel", "naviBlockAround"})
    EXPECT_EQ(std::count(calls.begin(), calls.end(), std::string(retired)), 0) << retired;
  EXPECT_GE(guard->ai->alertLevel, AGITATED) << "the guard took notice of the hero";
}

}  // namespace
