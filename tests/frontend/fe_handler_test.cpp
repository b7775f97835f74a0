// The front end's handler on the main loop: its enter and leave, the idle attract movie and the
// mouse cursor, driven by the loop's own passes on the trace device with the demo set's front-end
// bundles and title pack served from memory.
#include "fe_handler_fixture.h"
#include "frontend/fe_quillax.h"

#include <gtest/gtest.h>

#include "core/pending.h"
#include "frontend/fe_frontdoor.h"
#include "frontend/fe_screen.h"
#include "render/camera.h"
#include "frontend/frontend.h"
#include "support/calls.h"

namespace {
using fe_test::FeHandler;
using fe_test::extraBundles;
using test_support::Names;

TEST_F(FeHandler, TheEnterBuildsTheFrontEndInOrderAndTheLeaveUndoesIt) {
  gStartPoint = 12;
  gMission = 0x00070004u;
  gGameFlags = 0x23u | 0x10u;
  mainPushHandler(&gFrontEndHandler);
  Names calls = pending::calls();
  // The loading picture from the act's pack, the 23 screens in their order, then the front door.
  // Every screen is built: the challenge screen with its own title and callbacks.
  EXPECT_EQ(test_support::count(calls, "FE_CHALLENGE_init"), 0u);
  ASSERT_NE(gFeScreens[FE_SCREEN_CHALLENGE], nullptr);
  EXPECT_EQ(FE_SCREEN_GetTitle(gFeScreens[FE_SCREEN_CHALLENGE]), 178);
  EXPECT_NE(gFeScreens[FE_SCREEN_CHALLENGE]->update, nullptr);
  EXPECT_EQ(gInputMode, 2);
  EXPECT_EQ(gMipBias, 0);
  EXPECT_EQ(gStartPoint, 0);
  EXPECT_EQ(gMission, 0x00070001u);
  EXPECT_EQ(gGameFlags, 0x10u);
  EXPECT_EQ(gCurrentCamera, nullptr);
  EXPECT_FLOAT_EQ(gAttractDeadline, gWorldTime + 60.0f);
  EXPECT_TRUE(trackFortyAsked());
  // The door's scene: its camera and its two models from the door's bundle, on the title prompt.
  ASSERT_NE(gFeState.doorScene, nullptr);
  ASSERT_NE(gFeState.doorCamera, nullptr);
  EXPECT_FLOAT_EQ(gFeState.doorCamera->fieldOfView, 87.0f);
  ASSERT_NE(gFeState.doorObjects[0], nullptr);
  ASSERT_NE(gFeState.doorObjects[1], nullptr);
  EXPECT_EQ(gFeState.doorObjects[0]->model, modelFind("frontdoor_dark.mdl", 0, false, FE_BIN));
  EXPECT_EQ(gFeState.doorObjects[1]->model, modelFind("frontdoor_bright.mdl", 0, false, FE_BIN));
  EXPECT_EQ(FE_FRONTDOOR_GetState(), 0);
  EXPECT_EQ(FE_BASICMENU_CurrentList(), &gFrontDoorTitleList);
  EXPECT_EQ(gFeState.scene, nullptr);
  // Its intro has nothing to wait for: the first pass makes the screens' scene with the back
  // sphere, and the loading picture stays over it while the title prompt waits.
  passes(1);
  EXPECT_EQ(FE_FRONTDOOR_GetState(), 1);
  ASSERT_NE(gFeState.scene, nullptr);
  ASSERT_NE(gFeState.camera, nullptr);
  EXPECT_FLOAT_EQ(gFeState.camera->fieldOfView, 120.0f);
  ASSERT_NE(gFeState.sphere, nullptr);
  EXPECT_EQ(gFeState.sphere->model, modelFind("back_sphere", 0, false, FE_BIN));
  EXPECT_EQ(gFeState.sphere->flags & 0x40000190u, 0x40000110u);
  EXPECT_EQ(gShowLoadingPicture, 1);
  // The hub is the screen the door opens onto, and waits behind it.
  EXPECT_EQ(gCurrentScreen, gFeScreens[FE_SCREEN_OPTIONS_HUB]);
  EXPECT_FALSE(FE_SCREEN_IsActive(gCurrentScreen));
  EXPECT_GT(gAllBins[FE_BIN].count, 0u);

  pending::clear();
  mainPopHandler();
  calls = pending::calls();
  EXPECT_FALSE(FE_QUILLAX_HasPicture(FE_QUILLAX_FrameImage()));
  EXPECT_EQ(gMipBias, -2);
  EXPECT_EQ(gAllBins[FE_BIN].count, 0u);
  EXPECT_EQ(gFeState.doorScene, nullptr);
  EXPECT_EQ(FE_FRONTDOOR_GetState(), -1);
  for (FE_SCREEN* s : gFeScreens) EXPECT_EQ(s, nullptr);
  EXPECT_EQ(FE_CharShader_GetList(), nullptr);
}

// Idle for more than a minute: on the title's main menu the attract movie plays once and the
// front end's track starts again; with the door opened onto the screens it never plays.
TEST_F(FeHandler, AMinuteIdlePlaysTheAttractMovieOnceOnlyWhereTheDoorAllowsIt) {
  struct Case {
    const char* name;
    bool deeper;
    size_t plays;
  } cases[] = {{"main menu", false, 1}, {"the screens behind the door", true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gFrontDoorSetupDone = 1;  // a later front end: straight to the main menu
    mainPushHandler(&gFrontEndHandler);
    passes(2);
    ASSERT_EQ(FE_BASICMENU_CurrentList(), &gFrontDoorMainList);
    if (c.deeper) {
      FE_FRONTDOOR_SetState(2);  // as Options does
      for (int i = 0; i < 100 && FE_FRONTDOOR_GetState() != 6; ++i) passes(1);
      ASSERT_EQ(FE_FRONTDOOR_GetState(), 6);
    }
    pending::clear();
    gMusicTrack = -1;
    passes(590);  // 59 s: not yet
    EXPECT_EQ(test_support::count(pending::calls(), "BinkMovie::Play"), 0u);
    passes(20);
    Names calls = pending::calls();
    EXPECT_EQ(test_support::count(calls, "BinkMovie::Play"), c.plays);
    EXPECT_EQ(trackFortyAsked(), c.plays == 1);
    // The main menu's next update took the movie's mark and the presses held over it.
    EXPECT_EQ(gFrontDoorAttractPlayed, 0);
    mainPopHandler();
  }
}

// The cursor: a quad 32 x 21 whose lower-left corner is the pointer, drawn every pass, over the
// quick-load picture too.
TEST_F(FeHandler, TheCursorIsAQuadAboveAndRightOfThePointerOverTheLoadingPicturesToo) {
  struct Case {
    int32_t windowX, windowY;
    bool quickLoad;
    float x, y;
  } cases[] = {{320, 240, false, 256, 224}, {0, 479, false, 0, 447}, {639, 10, true, 511, 9}};
  mainPushHandler(&gFrontEndHandler);
  passes(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.windowX << ", " << c.windowY << (c.quickLoad ? " quick load" : ""));
    gFeLoadingScreenOn = c.quickLoad ? 1 : 0;
    pc_window_proc(nullptr, WM_MOUSEMOVE, 0, LPARAM(c.windowX | c.windowY << 16));
    passes(1);
    // The cursor is the pass's last quad.
    const std::vector<PRIM_VERTEX> v = passVertices();
    ASSERT_GE(v.size(), 4u);
    const PRIM_VERTEX* q = &v[v.size() - 4];
    EXPECT_FLOAT_EQ(q[0].x, c.x);
    EXPECT_FLOAT_EQ(q[0].y, c.y - 21.0f);
    EXPECT_FLOAT_EQ(q[3].x, c.x + 32.0f);
    EXPECT_FLOAT_EQ(q[3].y, c.y);
    EXPECT_FLOAT_EQ(q[2].x, c.x);
    EXPECT_FLOAT_EQ(q[2].y, c.y);
  }
}
}  // namespace

// A model the mission's model finder loaded from its own bundle is forgotten by the front end's
// leave, so a later mission's finder never answers a model whose bin went with the last run.
TEST_F(FeHandler, TheLeaveForgetsTheModelsTheMissionsFinderLoaded) {
  test_support::MissionFolder folder("fe_models");
  toollib::ChunkStream s;
  s.chunk("MODE", toollib::modelBody("propbox"));
  s.chunk("LODY", toollib::lodBody(100.0f));
  s.term();
  extraBundles() = {{"DATA\\propbox.ALL", s.bytes()}};
  {
    // The finder looks for the bundle's file before it reads it.
    std::ofstream file(folder.dir() / "data" / "propbox.all", std::ios::binary);
    file.write(reinterpret_cast<const char*>(s.bytes().data()), std::streamsize(s.bytes().size()));
  }
  mainPushHandler(&gFrontEndHandler);
  MODEL* found = Mission_GetModel("propbox", 1, 0);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(Mission_FindIngameModel("propbox"), found);
  mainPopHandler();
  EXPECT_EQ(Mission_FindIngameModel("propbox"), nullptr);
  extraBundles().clear();
  allUnloadBin(1);
}
