// The front end's handler on the main loop: its enter and leave, the idle attract movie and the
// mouse cursor, driven by the loop's own passes on the trace device with the demo set's front-end
// bundles and title pack served from memory.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <strings.h>
#include <string>
#include <vector>

#include "core/gamestate.h"
#include "core/inputxb.h"
#include "core/main.h"
#include "core/pending.h"
#include "core/platform/vyx/pcwin.h"
#include "core/platform/vyx/settings.h"
#include "chunkwriter.h"
#include "demoset.h"
#include "fe_fixture.h"
#include "frontend/fe_character_shader.h"
#include "frontend/fe_menu.h"
#include "frontend/fe_screen.h"
#include "frontend/frontend.h"
#include "game/mainloop.h"
#include "host/win32.h"
#include "level/mission.h"
#include "render/all.h"
#include "render/model.h"
#include "render/object.h"
#include "render/world.h"
#include "sound/music.h"
#include "support/calls.h"
#include "support/clock.h"
#include "support/empty_bundles.h"
#include "support/mission_files.h"
#include "support/recording_movie.h"
#include "support/still_pictures.h"

namespace {
using test_support::Names;

// Bundles a test serves besides the demo set's, by path in any case of letters.
std::vector<toollib::DemoBundle>& extraBundles() {
  static std::vector<toollib::DemoBundle> bundles;
  return bundles;
}
// The demo set's front-end bundles by path; any other bundle is an empty chunk stream.
std::vector<uint8_t> demoBundle(const char* name) {
  for (const toollib::DemoBundle& b : toollib::demoFrontEndBundles())
    if (name && b.path == name) return b.bytes;
  for (const toollib::DemoBundle& b : extraBundles())
    if (name && strcasecmp(b.path.c_str(), name) == 0) return b.bytes;
  return test_support::emptyBundle();
}
uint32_t demoBundleSize(const char* name) { return uint32_t(demoBundle(name).size()); }
void demoBundleRead(const char* name, void* destination, bool parse) {
  const std::vector<uint8_t> b = demoBundle(name);
  std::memcpy(destination, b.data(), b.size());
  if (parse) allParseChunks();
}
const AllStreamIo kDemoBundles = {demoBundleSize, demoBundleRead, test_support::emptyBundleError,
                                  test_support::emptyBundleRunning};

const char* britishPath(const char* name) {
  static std::string path;
  path = std::string("data\\lang\\English_PAL\\UK_") + name;
  return path.c_str();
}

class FeHandler : public fe_test::FrontEndTest {
 protected:
  // A tenth of a second a reading: each pass is a frame of 0.1 s, the loop's longest.
  test_support::TestClock clock{1000, 100'000'000};
  test_support::RecordingMovie movie;
  void SetUp() override {
    FrontEndTest::SetUp();
    mainResetHandlers();
    pc_reset_window_state();
    gFrameStart = 0;
    ASSERT_NE(pc_create_window(nullptr), nullptr);
    allSetStreamIo(&kDemoBundles);
    xpr_set_io(&test_support::kStillPictures);
    savedPath_ = gFeLanguageFilePath;
    gFeLanguageFilePath = britishPath;
    gBinkMovie = &movie;
    gMipBias = -2;
    pending::clear();
  }
  void TearDown() override {
    if (mainCurrentHandler()) mainPopHandler();
    FE_FRONTDOOR_BeginStart();  // the back sphere's scene and the door's go
    worldReapDestroyed();
    gFeLoadingScreenOn = 0;
    gBinkMovie = nullptr;
    gFeLanguageFilePath = savedPath_;
    allSetStreamIo(nullptr);
    xpr_set_io(nullptr);
    mainResetHandlers();
    if (gMainWindow) DestroyWindow(gMainWindow);
    gMainWindow = nullptr;
    UnregisterClass("RavvikVendrok", nullptr);
    gPadHeld = gPadPrev = 0;
    FrontEndTest::TearDown();
  }
  // Passes of the main loop with these buttons held.
  static void passes(int n, uint64_t held = 0) {
    for (int i = 0; i < n; ++i) {
      gPadPrev = gPadHeld;
      gPadHeld = held;
      mainRunPass();
    }
  }
  // The vertices the last pass wrote.
  static std::vector<PRIM_VERTEX> passVertices() {
    std::vector<PRIM_VERTEX> v;
    const VERTEX_BUFFER* b = gPrimVertexBuffer;
    for (const uint8_t* p = b->lockPtr; p && p + sizeof(PRIM_VERTEX) <= b->writePtr; p += sizeof(PRIM_VERTEX)) {
      PRIM_VERTEX one;
      std::memcpy(&one, p, sizeof one);
      v.push_back(one);
    }
    return v;
  }
  static bool trackFortyAsked() {
    return (gMusicTrack == 40 && musicLooping()) ||
           (gMusicDeferred.pending && gMusicDeferred.track == 40 && gMusicDeferred.loop);
  }

 private:
  const char* (*savedPath_)(const char*) = nullptr;
};

TEST_F(FeHandler, TheEnterBuildsTheFrontEndInOrderAndTheLeaveUndoesIt) {
  gStartPoint = 12;
  gMission = 0x00070004u;
  gGameFlags = 0x23u | 0x10u;
  mainPushHandler(&gFrontEndHandler);
  Names calls = pending::calls();
  // The dossier picture, the loading picture from the act's pack, the 23 screens in their order,
  // then the front door.
  EXPECT_TRUE(test_support::inOrder(calls, {"FE_QUILLAX_LoadImage", "Mission_LoadActTexturePack", "init_fe_game_options_screen",
                              "FE_OPTINOS_init", "FE_MOVIEGALLERY_init", "init_fe_advanced_video_options_screen",
                              "FE_FRONTDOOR_Init"}));
  for (const char* each : {"FE_QUILLAX_LoadImage", "Mission_LoadActTexturePack", "FE_OPTINOS_init", "FE_FRONTDOOR_Init"})
    EXPECT_EQ(test_support::count(calls, each), 1u) << each;
  EXPECT_EQ(gInputMode, 2);
  EXPECT_EQ(gMipBias, 0);
  EXPECT_EQ(gStartPoint, 0);
  EXPECT_EQ(gMission, 0x00070001u);
  EXPECT_EQ(gGameFlags, 0x10u);
  EXPECT_EQ(gCurrentCamera, nullptr);
  EXPECT_FLOAT_EQ(gAttractDeadline, gWorldTime + 60.0f);
  EXPECT_TRUE(trackFortyAsked());
  // The front door's stand-in made the back sphere at once and let the hub run.
  ASSERT_NE(gFeState.scene, nullptr);
  ASSERT_NE(gFeState.camera, nullptr);
  EXPECT_FLOAT_EQ(gFeState.camera->fieldOfView, 120.0f);
  ASSERT_NE(gFeState.sphere, nullptr);
  EXPECT_EQ(gFeState.sphere->model, modelFind("back_sphere", 0, false, FE_BIN));
  EXPECT_EQ(gFeState.sphere->flags & 0x40000190u, 0x40000110u);
  EXPECT_EQ(gShowLoadingPicture, 0);
  EXPECT_EQ(gCurrentScreen, gFeScreens[FE_SCREEN_OPTIONS_HUB]);
  EXPECT_TRUE(FE_SCREEN_IsActive(gCurrentScreen));
  EXPECT_GT(gAllBins[FE_BIN].count, 0u);

  pending::clear();
  mainPopHandler();
  calls = pending::calls();
  EXPECT_EQ(test_support::count(calls, "FE_QUILLAX_ReleaseImage"), 1u);
  EXPECT_EQ(gMipBias, -2);
  EXPECT_EQ(gAllBins[FE_BIN].count, 0u);
  for (FE_SCREEN* s : gFeScreens) EXPECT_EQ(s, nullptr);
  EXPECT_EQ(FE_CharShader_GetList(), nullptr);
}

// Idle for more than a minute: on the hub (where the door's stand-in allows it) the attract movie
// plays once and the front end's track starts again; on a deeper screen it never plays.
TEST_F(FeHandler, AMinuteIdlePlaysTheAttractMovieOnceOnlyWhereTheDoorAllowsIt) {
  struct Case {
    const char* name;
    bool deeper;
    size_t plays;
  } cases[] = {{"options hub", false, 1}, {"game settings", true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mainPushHandler(&gFrontEndHandler);
    passes(2);
    if (c.deeper) {
      FE_SCREEN* settings = gFeScreens[FE_SCREEN_GAME_OPTIONS];
      FE_GoToScreen(settings);
      passes(15);  // the switch's second, at 0.1 s a pass
      ASSERT_EQ(gCurrentScreen, settings);
    }
    pending::clear();
    gMusicTrack = -1;
    passes(590);  // 59 s: not yet
    EXPECT_EQ(test_support::count(pending::calls(), "BinkMovie::Play"), 0u);
    passes(20);
    Names calls = pending::calls();
    EXPECT_EQ(test_support::count(calls, "BinkMovie::Play"), c.plays);
    EXPECT_EQ(trackFortyAsked(), c.plays == 1);
    EXPECT_EQ(gFrontDoorAttractPlayed, c.plays == 1 ? 1 : 0);
    gFrontDoorAttractPlayed = 0;
    mainPopHandler();
    FE_FRONTDOOR_BeginStart();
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
