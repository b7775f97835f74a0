// The flow of a level: its start, a frame's update and draw, the overlays, leaving and the
// shutdown, checked through the calls it makes into the subsystems it drives.
#include <gtest/gtest.h>

#include "camera/dcam.h"
#include "psys/screenfx.h"
#include "ai/meleeneeds.h"
#include "level/securityneeds.h"
#include "psys/debris.h"
#include "camera/gamecam.h"
#include "psys/bulletimpact.h"
#include "psys/snow.h"
#include "psys/glass.h"

#include <cmath>
#include <string>
#include <vector>

#include "ai/SUPP.h"
#include "ai/ai.h"
#include "camera/camera.h"
#include "collision/collision.h"
#include "collision/navi.h"
#include "collision/room.h"
#include "collision/roommodel.h"
#include "core/inputxb.h"
#include "core/main.h"
#include "core/pending.h"
#include "frontend/frontend.h"
#include "frontend/hud.h"
#include "frontend/pause.h"
#include "game/game.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "psys/ParticleManager.h"
#include "psys/effects.h"
#include "psys/psysdef.h"
#include "render/camera.h"
#include "render/object.h"
#include "render/xbprim.h"
#include "render/xbrendlist.h"
#include "render/sceneneeds.h"
#include "render/world.h"
#include "support/hints.h"
#include "support/lone_piece.h"
#include "support/calls.h"
#include "support/particle_bundles.h"
#include "support/mission_files.h"
#include "support/still_pictures.h"

using test_support::count;
using test_support::exactSteps;
using test_support::inOrder;
using test_support::Names;

namespace {
struct Flow : testing::Test {
  SCENE_OBJECT playerObject;
  AI_DATA playerAi;
  LEVEL_OBJECT player;

  void SetUp() override {
    mainResetHandlers();
    gGameFlags = 0;
    gMission = 1;
    gStartPoint = 0;
    gWorldTime = 0.0f;
    gFrameTime = 1.0f / 60.0f;
    gCutsceneScriptHold = 0;
    gNextMissionPending = 0;
    gDirectorCamActive = 0;
    gCutsceneActive = 0;
    gPadHeld = gPadPrev = 0;
    gPad.doubleTapped = 0;
    gPauseState = gPauseRequest = gDialogueBoxRequest = gStrikeScreenRequest = gGameOverPending = 0;
    gInfoDialogsShown = 0;
    gPlayerInvulnerable = 0;
    gMissionFrameCount = 100;
    gameResetState();
    player.sceneObject = &playerObject;
    player.ai = &playerAi;
    player.health = player.maxHealth = 100.0f;
    playerObject.room = 0;
    gPlayerLevelObject = &player;
    gLevelObjectList = nullptr;
    xpr_set_io(&test_support::kStillPictures);
    pending::clear();
  }
  void TearDown() override {
    xpr_set_io(nullptr);
    mainResetHandlers();
    // The scenes a level start made go the way the level shutdown sends them.
    for (SCENE* s = gSceneList; s;) s = worldDestroyScene(s);
    gGameScene = nullptr;
    worldReapDestroyed();
    worldReapDestroyed();
    gPlayerLevelObject = nullptr;
    gLevelObjectList = nullptr;
    gNextMissionPending = 0;
    gGameFlags = 0;
  }
};

// A stand-in for the front-end menu handler that counts its resumes.
int gFrontEndResumes = 0;
MAIN_HANDLER gTestFrontEnd = {0, [](int32_t resumed) { gFrontEndResumes += resumed; }, nullptr, nullptr, nullptr,
                              nullptr};
}  // namespace

TEST_F(Flow, LevelStartResetsAndStartsEveryModuleInOrder) {
  gMission = 3 | (1u << 20) | (1u << 27);  // the mission, one kept option bit, one cleared bit
  gGameFlags = 0x10 | 0x2 | 0x40;
  gRage = 70.0f;
  gWorldTime = 12.0f;
  gMarkedRoom = 7;
  gRoomCount = 3;
  gPathState = PATH_STATE_LONG;
  gPathSearchRunning = 1;
  const xmathVector at{1, 0, 1};
  pauseRegisterStartPoint(2, &at, "left from the last level");
  // What the last level left in the effects: a kicked blur, a hit effect's time, a timed
  // destruction still pending and a camera's sighting.
  gScreenBlurSpread = 3.0f;
  gEffectsScreenTimer = 2.0f;
  LEVEL_OBJECT lastLevels;
  gEffectsDelayedDestroy[4] = {&lastLevels, 5.0f};
  int lastSighting = 0;
  gSightingDisplay = SIGHTING_DISPLAY{9, &lastSighting, &lastSighting};
  mainPushHandler(&gGameHandler);
  // The pause's start-point register starts empty.
  EXPECT_EQ(pauseStartPointCount(), 0);
  // The rooms start empty, with no marked room (and the level-object pool made ready with them).
  EXPECT_EQ(gMarkedRoom, -1);
  EXPECT_EQ(gRoomCount, 0);
  EXPECT_EQ(gGlassPaneCount, 0) << "the glass pools start empty";
  EXPECT_EQ(gGlassShardCount, 0);
  // The screen effects start with their defaults and the game effects forget the last level.
  EXPECT_EQ(gScreenBlurSpread, 1.0f);
  EXPECT_EQ(gScreenBlurStrength, 0.0f);
  EXPECT_EQ(gEffectsScreenTimer, 0.0f);
  for (const DELAYED_DESTROY& d : gEffectsDelayedDestroy) EXPECT_EQ(d.object, nullptr);
  EXPECT_EQ(gSightingDisplay.cameraRecord, nullptr);
  EXPECT_EQ(gSightingDisplay.cameraState, nullptr);
  // The decal ring and, on a snow mission, the snow system are made with the level.
  EXPECT_NE(gBulletDecals.decals, nullptr);
  EXPECT_TRUE(gSnow.setUp);
  // Path search starts with its passes switched on, no long search and no query running.
  EXPECT_EQ(gPathState, PATH_STATE_PUSH_OUT | PATH_STATE_SMOOTH | PATH_STATE_DETOUR);
  EXPECT_EQ(gPathSearchRunning, 0);
  EXPECT_EQ(gLevelRunning, 1u);
  EXPECT_EQ(gWorldTime, 0.0f);
  EXPECT_EQ(gInputMode, 1);
  EXPECT_EQ(gStickAngleFilter, &gameCamStickAngleToTurn);
  EXPECT_EQ(gameFlowState().levelStarted, 1u);
  // The HUD starts with the level: its panels in place and the hero's head in a scene of its own.
  EXPECT_EQ(gHud.playerPanelY, 18);
  EXPECT_EQ(gHud.bossPanelY, 350);
  EXPECT_TRUE(gHud.hero.flags & 1u);
  EXPECT_NE(gHud.hero.scene, nullptr);
  EXPECT_NE(gHud.hero.scene, gGameScene);
  // The reset keeps the mission number and its option bits and the lasting game flags.
  EXPECT_EQ(gMission, 3u | (1u << 20));
  EXPECT_EQ(gGameFlags, 0x10u | 0x40u);
  EXPECT_EQ(gRage, 0.0f);
  EXPECT_EQ(gPlayerStats.rageThreshold, 55.0f);
  EXPECT_EQ(gPlayerDamageMultiplier, 10.0f);
  EXPECT_EQ(gPlayerStats.maxRageTime, 13.0f);
  EXPECT_EQ(gRageAnimSpeed, 1.25f);

  // A restart that is not the first start leaves the music alone.
  pending::clear();
  gameLevelInit(0);
  EXPECT_EQ(count(pending::calls(), "musicInit"), 0u);
  EXPECT_EQ(gameFlowState().firstStart, 0);
}

TEST_F(Flow, SceneCreationStartsTheMissionAndTheBlowUpCheatNeedsItsBitAndANewPress) {
  SCENE scene;
  gameLevelInit(1);
  pending::clear();
  EXPECT_EQ(gameSceneCallback(&scene, 0, 0), 1);
  EXPECT_EQ(gGameScene, &scene);
  EXPECT_NE(scene.userData, nullptr);
  EXPECT_EQ(gMissionScene, &scene) << "the mission starts in the new scene";

  struct Case {
    uint32_t cheat;
    uint64_t held, prev;
    bool blows;
  } cases[] = {{1, 4, 0, true}, {0, 4, 0, false}, {1, 4, 4, false}, {1, 0, 0, false}, {5, 4, 0, true}};
  // A piece 10 away from the hero lies within the cheat's blast of 15.
  const int32_t savedRoom = gPlayerRoom;
  gPlayerRoom = 3;
  {
    test_support::LonePiece piece(gPlayerRoom, {gPlayerPosition.x + 10.0f, gPlayerPosition.y, gPlayerPosition.z});
    for (const Case& c : cases) {
      piece.mend();
      gCheatFlags = c.cheat;
      gPadHeld = c.held;
      gPadPrev = c.prev;
      EXPECT_EQ(gameSceneCallback(&scene, 1, 0), 1);
      EXPECT_EQ(piece.broken(), c.blows) << c.cheat << " " << c.held;
    }
  }
  gPlayerRoom = savedRoom;
  EXPECT_EQ(gameSceneCallback(&scene, 2, 0), 1);
  EXPECT_EQ(scene.userData, nullptr);
  gGameScene = nullptr;
}

TEST_F(Flow, FrameUpdateRunsItsStepsInOrder) {
  LEVEL_OBJECT other;
  SCENE_OBJECT otherObject;
  otherObject.room = 0;
  other.sceneObject = &otherObject;
  player.next = &other;
  gLevelObjectList = &player;
  gameUpdate();
  Names calls = pending::calls();
  // No step of the world update is a placeholder: its steps (the script executor, the level
  // objects, the volume check, the reward messages, the player room, the height pass, the alarm
  // lighting, the heartbeat, the activate press, the mines, the tripwires, the AI debug lines and
  // the vitals' questions to the hero) have tests of their own through the game's frame.
  EXPECT_TRUE(exactSteps(calls, Names{}));
  EXPECT_EQ(count(calls, "drulmakHudStep"), 0u);
  // The camera-matrix pointer follows this frame's copy of the current camera's placement.
  if (gCurrentCamera)
    EXPECT_EQ(gCameraMatrix, &gCurrentCamera->placement[gPrevMatrixBuffer & 1]);
  else
    EXPECT_EQ(gCameraMatrix, nullptr);

  // A cutscene script holds the whole update.
  pending::clear();
  gCutsceneScriptHold = 1;
  gameUpdate();
  EXPECT_TRUE(pending::calls().empty());
}

// The AI's stored debug lines are drawn by every world update, each as a line of its colour,
// until the AI clears them.
TEST_F(Flow, TheWorldUpdateDrawsTheStoredAiDebugLines) {
  gLevelObjectList = &player;
  PRIM_POOLS& pool = gPrimPools[gOtherRenderList & 1];
  suppClearDebugLines();
  const xmathVector a{1, 2, 3}, b{4, 5, 6}, c{7, 8, 9};
  suppAddDebugLine(&a, &b, 0xFF0000u, 0.2f);
  suppAddDebugLine(&b, &c, 0x00FF00u, 0.0f);
  for (int frame = 0; frame < 2; ++frame) {
    pool.lineCount = 0;
    gameUpdate();
    ASSERT_EQ(pool.lineCount, 2u) << "frame " << frame;
    EXPECT_EQ(pool.lines[0].colour0, 0xFF0000u);
    EXPECT_FLOAT_EQ(pool.lines[0].p0[1], 2.2f) << "raised by its lift";
    EXPECT_FLOAT_EQ(pool.lines[0].p1[2], 6.0f);
    EXPECT_EQ(pool.lines[1].colour1, 0x00FF00u);
    EXPECT_FLOAT_EQ(pool.lines[1].p1[0], 7.0f);
  }
  suppClearDebugLines();
  pool.lineCount = 0;
  gameUpdate();
  EXPECT_EQ(pool.lineCount, 0u);
}

TEST_F(Flow, PreUpdateRunsTheDirectorCameraOnlyWhileItHasTheView) {
  for (uint8_t active : {1, 0}) {
    pending::clear();
    dcamReset();
    gFrameTime = 1.0f / 60;
    gDcam.duration = 10.0f;
    gDirectorCamActive = active;
    gamePreUpdate();
    // The director camera's frame counts the shot's time only while it runs.
    EXPECT_FLOAT_EQ(gDcam.elapsed, active ? gFrameTime : 0.0f);
    EXPECT_EQ(gameFlowState().directorCamFrame, active);
  }
}

TEST_F(Flow, DrawRunsItsStepsInOrderAndNothingBeforeTheNextMission) {
  gameDraw();
  EXPECT_TRUE(pending::calls().empty()) << "every step of the draw is built";
  pending::clear();
  gNextMissionPending = 1;
  gameDraw();
  EXPECT_TRUE(pending::calls().empty());
}

TEST_F(Flow, ShutdownReleasesTheLevelInOrder) {
  gTimeScale = 0.5f;
  gLevelSoundBank = -1;
  // The common particle set and a mission's.
  allSetStreamIo(&test_support::kParticleSetBundles);
  load_particle_set(0);
  load_particle_set(4);
  pending::clear();
  gameLevelShutdown(1);
  Names calls = pending::calls();
  EXPECT_EQ(gBulletDecals.decals, nullptr) << "the decal ring is freed";
  EXPECT_FALSE(gSnow.setUp) << "and the snow system";
  // The mission's particle definitions are unlinked, the common ones kept.
  EXPECT_NE(particlemgr_find_def("set0"), nullptr);
  EXPECT_EQ(particlemgr_find_def("set4"), nullptr);
  EXPECT_EQ(gTimeScale, 1.0f);
  EXPECT_EQ(gGameScene, nullptr);

  // Keeping the mission: no music stop, no particle unload; going on: the continuation screen.
  load_particle_set(4);
  pending::clear();
  gNextMissionPending = 1;
  gameLevelShutdown(0);
  calls = pending::calls();
  EXPECT_EQ(count(calls, "BinkMusic_Shutdown"), 0u);
  EXPECT_NE(particlemgr_find_def("set4"), nullptr);
  particlemgr_forget_defs();
  for (uint32_t bin : {0u, 51u}) allUnloadBin(bin);
  allSetStreamIo(nullptr);
  EXPECT_EQ(count(calls, "xbox_show_quickie_image"), 0u);
}

TEST_F(Flow, CoveringTheGameDoesNothingAndPoppingItShutsTheLevelDown) {
  mainPushHandler(&gGameHandler);
  pending::clear();
  mainPushHandler(&gPauseMenu1Handler);
  EXPECT_NE(gBulletDecals.decals, nullptr) << "the level stays";
  mainPopHandler();  // the pause menu goes: the game resumes without a new level
  EXPECT_EQ(count(pending::calls(), "glassInit"), 0u);
  EXPECT_EQ(mainCurrentHandler(), &gGameHandler);
  mainPopHandler();
  EXPECT_EQ(gBulletDecals.decals, nullptr) << "the level is shut down";
  EXPECT_EQ(gameFlowState().levelStarted, 0u);
}

TEST_F(Flow, LeavingGoesToTheNextMissionOrBackToTheFrontEnd) {
  struct Case {
    const char* label;
    bool viaPauseMenu;  // gameLeaveLevel, else the leave flag in the frame update
    uint8_t nextPending;
    uint32_t challenge;
    bool nextMission;
    int32_t mission = 2;  // the mission the leave goes on to
  } cases[] = {
      {"leave flag, no next mission", false, 0, 0, false},
      {"leave flag, next mission", false, 1, 0, true},
      {"leave flag, next mission in challenge mode", false, 1, GAME_FLAG_CHALLENGE, false},
      {"pause menu, no next mission", true, 0, 0, false},
      {"pause menu, next mission", true, 1, 0, true},
      {"pause menu, next mission in challenge mode", true, 1, GAME_FLAG_CHALLENGE, false},
      {"leave flag, next mission whose file is missing", false, 1, 0, false, 6},
      {"pause menu, next mission whose file is missing", true, 1, 0, false, 6},
  };
  // The next mission, 2, is in file 2; mission 6's file (4) is missing.
  test_support::MissionFolder folder("flow");
  folder.writeMission(2, 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    gMission = uint32_t(c.mission);
    mainResetHandlers();
    gFrontEndResumes = 0;
    mainPushHandler(&gTestFrontEnd);
    mainPushHandler(&gGameHandler);
    gScore = gScoreShown = gScoreExtra = 500;
    gGameFlags |= c.challenge;
    gNextMissionPending = c.nextPending;
    pending::clear();
    if (c.viaPauseMenu) {
      gameLeaveLevel();
    } else {
      gGameFlags |= GAME_FLAG_LEAVE_LEVEL;
      gameUpdate();
    }
    Names calls = pending::calls();
    EXPECT_EQ(gScore, 0);
    EXPECT_EQ(gScoreShown, 0);
    EXPECT_EQ(gScoreExtra, 0);
    if (c.nextMission) {
      EXPECT_NE(gBulletDecals.decals, nullptr);  // a new level
      EXPECT_EQ(gameFlowState().levelStarted, 1u);
      EXPECT_EQ(gMission & 0xFFFFu, 2u);
      EXPECT_EQ(gStartPoint, gMissionStartPoints[2]);
      EXPECT_EQ(mainCurrentHandler(), &gGameHandler);
      EXPECT_EQ(mainHandlerDepth(), 2);
      EXPECT_EQ(gFrontEndResumes, 0);
    } else {
      EXPECT_EQ(count(calls, "glassInit"), 0u);
      EXPECT_EQ(gBulletDecals.decals, nullptr) << "the level was shut down";
      EXPECT_EQ(mainCurrentHandler(), &gTestFrontEnd);
      EXPECT_EQ(mainHandlerDepth(), 1);
      EXPECT_EQ(gFrontEndResumes, 1);
    }
    gNextMissionPending = 0;
    gGameFlags = 0;
  }
}

TEST_F(Flow, LeavingTheOnlyHandlerEmptiesTheStack) {
  mainPushHandler(&gGameHandler);
  gGameFlags |= GAME_FLAG_LEAVE_LEVEL;
  gameUpdate();
  EXPECT_EQ(mainCurrentHandler(), nullptr);
  EXPECT_EQ(mainHandlerDepth(), 0);
}

TEST_F(Flow, TheNextMissionsLevelIndexSkipsTwoAboveFive) {
  struct Case {
    uint32_t mission;
    int32_t index;
  } cases[] = {{1, 0}, {3, 2}, {5, 4}, {6, 3}, {8, 5}};
  for (const Case& c : cases) {
    gMission = c.mission | 0x40000u;  // option bits above the number do not count
    EXPECT_EQ(gameMissionLevelIndex(), c.index) << c.mission;
  }
}

TEST_F(Flow, PauseIsRefusedWhenTheGameMayNotPause) {
  struct Case {
    const char* label;
    uint8_t director;
    uint32_t cutscene;
    uint64_t held, prev;
    float worldTime, health;
    int32_t invulnerable;
    uint32_t request;
    bool pauses;
  } cases[] = {
      {"pause pressed", 0, 0, 0x8000, 0, 1.0f, 100.0f, 0, 0, true},
      {"pause held from before", 0, 0, 0x8000, 0x8000, 1.0f, 100.0f, 0, 0, false},
      {"director camera", 1, 0, 0x8000, 0, 1.0f, 100.0f, 0, 0, false},
      {"cutscene", 0, 1, 0x8000, 0, 1.0f, 100.0f, 0, 0, false},
      {"second button held", 0, 0, 0xC000, 0, 1.0f, 100.0f, 0, 0, false},
      {"world time 0", 0, 0, 0x8000, 0, 0.0f, 100.0f, 0, 0, false},
      {"player dead", 0, 0, 0x8000, 0, 1.0f, 0.0f, 0, 0, false},
      {"player dead but invulnerable", 0, 0, 0x8000, 0, 1.0f, 0.0f, 1, 0, true},
      {"requested", 0, 0, 0, 0, 1.0f, 100.0f, 0, 1, true},
      {"requested while dead", 0, 0, 0, 0, 1.0f, -5.0f, 0, 1, true},
      {"requested under a director camera", 1, 0, 0, 0, 1.0f, 100.0f, 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    mainResetHandlers();
    mainPushHandler(&gGameHandler);
    gDirectorCamActive = c.director;
    gCutsceneActive = c.cutscene;
    gPadHeld = c.held;
    gPadPrev = c.prev;
    gWorldTime = c.worldTime;
    player.health = c.health;
    gPlayerInvulnerable = c.invulnerable;
    gPauseRequest = c.request;
    gamePauseCheck();
    EXPECT_EQ(mainCurrentHandler(), c.pauses ? &gPauseMenu1Handler : &gGameHandler);
    EXPECT_EQ(mainHandlerDepth(), c.pauses ? 2 : 1);
  }
  gPauseRequest = 0;
  gCutsceneActive = 0;
}

TEST_F(Flow, OverlaysOpenForMessagesStrikesAndTheGameOver) {
  struct Case {
    const char* label;
    uint32_t box, strike;
    int32_t startPoint;
    uint32_t failed;
    float health;
    uint32_t deathDone;
    uint32_t gameOverPending;
    MAIN_HANDLER* top;
  } cases[] = {
      {"nothing", 0, 0, 0, 0, 100, 0, 0, &gGameHandler},
      {"a message", 1, 0, 0, 0, 100, 0, 0, &gDialogueBoxHandler},
      {"a message at start point 21", 1, 0, 21, 0, 100, 0, 0, &gGameHandler},
      {"a strike", 0, 1, 0, 0, 100, 0, 0, &gStrikeHandler},
      {"mission failed", 0, 0, 0, GAME_FLAG_MISSION_FAILED, 100, 0, 0, &gPauseMenu2Handler},
      {"dead, animation running", 0, 0, 0, 0, 0, 0, 0, &gGameHandler},
      {"dead, animation ended", 0, 0, 0, 0, 0, AI_FLAG_DEATH_ANIM_DONE, 0, &gPauseMenu2Handler},
      {"failed with the game over pending", 0, 0, 0, GAME_FLAG_MISSION_FAILED, 100, 0, 1, &gGameHandler},
  };
  // A room whose one triangle is door-blocked: the game-over menu opens every door.
  NAVI_MESH mesh;
  mesh.triangles.resize(1);
  ROOM_MODEL roomData;
  roomData.navi = std::shared_ptr<NAVI_MESH>(&mesh, [](NAVI_MESH*) {});
  ROOM doorRoom{};
  doorRoom.data = &roomData;
  ROOM* doorTable[1] = {&doorRoom};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    mesh.triangles[0].flags = NAVI_DOOR_BLOCKED;
    mainResetHandlers();
    mainPushHandler(&gGameHandler);
    // The level start empties the room table; the room is put in after it.
    gRoomTable = doorTable;
    gRoomCount = 1;
    pending::clear();
    gDialogueBoxRequest = c.box;
    gStrikeScreenRequest = c.strike;
    gStartPoint = c.startPoint;
    gGameFlags = c.failed;
    player.health = c.health;
    playerAi.flags = c.deathDone;
    gGameOverPending = c.gameOverPending;
    gameOverlayChecks();
    EXPECT_EQ(mainCurrentHandler(), c.top);
    EXPECT_EQ(mesh.triangles[0].flags & NAVI_DOOR_BLOCKED, c.top == &gPauseMenu2Handler ? 0u : NAVI_DOOR_BLOCKED);
  }
  gDialogueBoxRequest = gStrikeScreenRequest = gGameOverPending = 0;
  gRoomTable = nullptr;
  gRoomCount = 0;
}

TEST_F(Flow, AfterTheCamerasTheHeightPassRunsAndObjectsWhoseRoomWentAwayLoseTheirFloor) {
  ROOM room{};
  ROOM* table[1] = {&room};
  gRoomTable = table;
  gRoomCount = 1;
  LEVEL_OBJECT inRoom, roomGone, skipped, outside;
  SCENE_OBJECT inRoomObject, roomGoneObject, skippedObject, outsideObject;
  inRoomObject.room = skippedObject.room = outsideObject.room = 0;
  roomGoneObject.room = 5;
  inRoom.sceneObject = &inRoomObject;
  roomGone.sceneObject = &roomGoneObject;
  skipped.sceneObject = &skippedObject;
  outside.sceneObject = &outsideObject;
  NAVI_TRIANGLE triangles[2];
  triangles[1].roomWord = 5;
  NAVI_TRIANGLE* const inRoomFloor = &triangles[0];
  inRoom.floor = inRoomFloor;
  roomGone.floor = &triangles[1];
  for (LEVEL_OBJECT* o : {&inRoom, &roomGone, &skipped, &outside}) {
    o->fallSpeed = -1.0f;
    o->floorContactHeight = -999999.9f;  // the frame's reset: no floor contact
  }
  skipped.linkWord = LOBJ_LINK_DESTROYED;
  outside.worldFlags = LEVEL_OBJECT_OUT_OF_WORLD;
  inRoom.next = &roomGone;
  roomGone.next = &skipped;
  skipped.next = &outside;
  gLevelObjectList = &inRoom;
  CAMERA seen, leftOut;
  leftOut.flags |= 0x40;
  gVisibleCameras[0] = &seen;
  gVisibleCameras[1] = &leftOut;
  gVisibleCameraCount = 2;
  gamePostCameraUpdate();
  // The object in a built room falls for one frame; the one whose room went away loses its
  // floor and stops; the destroyed one and the one out of the world are left alone.
  EXPECT_FLOAT_EQ(inRoom.fallSpeed, -1.0f - 13.0f / 60.0f);
  EXPECT_EQ(inRoom.floor, inRoomFloor);
  EXPECT_FALSE(inRoom.flags & 0x8);
  EXPECT_EQ(roomGone.floor, nullptr);
  EXPECT_TRUE(roomGone.flags & 0x8) << "no floor";
  EXPECT_FLOAT_EQ(roomGone.fallSpeed, 0.0f);
  EXPECT_FLOAT_EQ(skipped.fallSpeed, -1.0f);
  EXPECT_FLOAT_EQ(outside.fallSpeed, -1.0f);

  // The message box and the pause menu rerun the same passes when they close.
  // Each live object in the world has its camera mask worked out again (no camera sees room 0).
  inRoomObject.seenByCameras = roomGoneObject.seenByCameras = 0xF0;
  gameRefreshVisibility();
  EXPECT_EQ(inRoomObject.seenByCameras, 0);
  EXPECT_EQ(roomGoneObject.seenByCameras, 0);

  // The room module's switch stops the height pass.
  pending::clear();
  gRoomSkipObjectRefresh = 1;
  inRoom.fallSpeed = -1.0f;
  gamePostCameraUpdate();
  EXPECT_FLOAT_EQ(inRoom.fallSpeed, -1.0f);
  gRoomSkipObjectRefresh = 0;
  gVisibleCameras[0] = gVisibleCameras[1] = nullptr;
  gVisibleCameraCount = 0;
  gRoomTable = nullptr;
  gRoomCount = 0;
}

TEST_F(Flow, VolumeCheckLockedOrAskedForAndTheWallEndHint) {
  struct Case {
    uint32_t aiFlags;
    uint8_t asks;
    uint32_t debug;
    const char* call;
  } cases[] = {{AI_FLAG_VOLUME_LOCK, 1, 0, "volumeStepLocked"},
               {0, 1, 0, "volumeTestPoint"},
               {0, 0, 1, "volumeTestPoint"},
               {0, 0, 0, nullptr}};
  for (const Case& c : cases) {
    pending::clear();
    playerAi.flags = c.aiFlags;
    player.wantsVolumeTest = c.asks;
    gVolumeDebugSwitch = c.debug;
    playerAi.volumeHit = 7;  // the point test writes its answer (no volumes here: 0)
    gamePlayerVolumeCheck();
    // The locked step (no volumes here) leaves the point test's answer alone.
    const bool locked = c.call && std::string(c.call) == "volumeStepLocked";
    const bool tested = c.call && !locked;
    EXPECT_EQ(playerAi.volumeHit, tested ? 0 : 7);
  }
  gVolumeDebugSwitch = 0;
  pending::clear();
  test_support::openHintGate();
  gVolumeContact.time = 0.58f;  // not above
  gamePlayerVolumeCheck();
  EXPECT_EQ(test_support::hintAsked(), 0);
  gVolumeContact.time = 0.6f;
  gamePlayerVolumeCheck();
  EXPECT_EQ(test_support::hintAsked(), 382);
  gDialogueBoxRequest = 0;
  gamePlayerVolumeCheck();
  EXPECT_EQ(test_support::hintAsked(), 0);
  EXPECT_TRUE(gInfoDialogsShown & HINT_WALL_END);
  gVolumeContact.time = 0.0f;
}

TEST_F(Flow, AMissionLoadResetsTheHintsAndEnablesThoseOfMissionOne) {
  struct Case {
    uint32_t mission, cheats;
    int32_t startPoint;
    uint32_t enabled;
  } cases[] = {
      {1, 0, 7, 1},   // the hints' cheat bit clear
      {1, 4, 29, 1},  // set, but at the mission's default start point
      {1, 4, 7, 0},
      {2, 0, 0, 0},
  };
  for (const Case& c : cases) {
    gInfoDialogsShown = 0xFF;
    gMission1HintsEnabled = 9;
    gMission = c.mission;
    gCheatFlags = c.cheats;
    gStartPoint = c.startPoint;
    gGameFlags = GAME_FLAG_MISSION_LOADED;
    gameLevelInit(0);
    EXPECT_EQ(gInfoDialogsShown, 0u);
    EXPECT_EQ(gMission1HintsEnabled, c.enabled) << c.mission << " " << c.cheats << " " << c.startPoint;
  }
  // Without a mission load the hints stay as they were.
  gInfoDialogsShown = 0x3;
  gGameFlags = 0;
  gameLevelInit(0);
  EXPECT_EQ(gInfoDialogsShown, 0x3u);
  gameResetCheats();
  EXPECT_EQ(gCheatFlags, 4u);
}
