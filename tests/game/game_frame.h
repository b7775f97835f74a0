#pragma once
// A level in play through the main loop's own pass with the game handler on the stack: a hero
// and a guard made from a mission of our writers in a corridor of rooms, each frame the pass's
// update and draw. Tests feed positions and read what the game did.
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
#include "frontend/hud.h"
#include "game/hooks.h"
#include "game/mainloop.h"
#include "heromodel.h"
#include "level/aineeds.h"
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

namespace game_frame_test {

inline const CONTROL_STATE kStill = {"still", 0, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0};

class GameFrame : public soldier_test::SoldierRoom {
 protected:
  void SetUp() override {
    mainResetHandlers();
    // The lower layers reach the game through the hooks the start-up installs.
    gameInstallHooks();
    worldInit();
    // The level's init readies the collision pass's witnesses.
    collisionInitWitnesses();
    ASSERT_NE(pc_create_window(nullptr), nullptr);
    allSetStreamIo(&test_support::kEmptyBundles);
    xpr_set_io(&test_support::kStillPictures);
    setUpWorld(33, withFloors);
    makeGuardAndHeroModels();
    // The fixture's scene is the level's: the main loop's object pass updates it.
    scene.next = gSceneList;
    if (gSceneList) gSceneList->prev = &scene;
    gSceneList = &scene;
    gGameScene = &scene;
    gAiOrdinalCounter = 0;
    gMissionFrameCount = 1;
    // The hint box stays shut: the frames are the world's, not a hint's.
    gMission1HintsEnabled = 0;
    // The game handler as the level's enter left it on the stack.
    handler = gGameHandler;
    handler.enter = nullptr;
    handler.leave = nullptr;
    mainPushHandler(&handler);
  }
  void TearDown() override {
    mainResetHandlers();
    // The view leaves the scene's camera list (the game camera, when the level made one, stays
    // there until its scene object goes with the room fixture).
    if (viewCam) cameraFree(viewCam);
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
  // The hero (still) and the armed guard of the corridor mission (or of the writer's mission
  // made from it).
  void makeCharacters() { makeCharacters(twoRooms()); }
  void makeCharacters(const toollib::MissionWriter& m) {
    load(m);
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
  // Rooms with navigation meshes under them (set before SetUp).
  bool withFloors = false;
  std::unique_ptr<SCENE_OBJECT> viewObject;
  CAMERA* viewCam = nullptr;
  LEVEL_OBJECT* hero = nullptr;
  LEVEL_OBJECT* guard = nullptr;
};

}  // namespace game_frame_test
