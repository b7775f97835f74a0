// The start-up sequence, the frame loop's steps and the shutdown, checked through the calls
// they make into the other subsystems.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/game.h"
#include "psys/ParticleManager.h"
#include "game/mainloop.h"
#include "game/winmain.h"
#include "core/main.h"
#include "core/pending.h"
#include "core/platform/vyx/pcwin.h"
#include "core/inputxb.h"
#include "frontend/fe_quillax.h"
#include "frontend/fe_frontdoor.h"
#include "frontend/frontend.h"
#include "frontend/fe_main.h"
#include "host/d3d8host.h"
#include "pc/pcrend.h"
#include "core/platform/vyx/settings.h"
#include "pc/pcscreenfx.h"
#include "render/xbresource.h"
#include "render/object.h"
#include "render/world.h"
#include "pc/binkmovie.h"
#include "render/all.h"
#include "render/xbrendlist.h"
#include "sound/music.h"
#include "support/recording_movie.h"
#include "chunkwriter.h"
#include "support/calls.h"
#include "psys/psysdef.h"
#include "support/particle_bundles.h"
#include "support/still_pictures.h"
#include "support/clock.h"
#include "support/mission_files.h"

using test_support::count;
using test_support::inOrder;
using test_support::Names;

namespace {
void handlerPre() { pending::record("handler.preUpdate"); }
void handlerUpdate() { pending::record("handler.update"); }
void handlerDraw() { pending::record("handler.draw"); }

// The effects buffers' copy to the back buffer, seen as a call of its own.
uint32_t noVertices(const SCREENFX_VERTEX*, uint32_t) { return 0; }
void copyRecorded(bool, SCREENFX_CALL, const uint64_t*, uint32_t) {
  pending::record("pcscreenfx_copy_effects_to_backbuffer");
}

int gReaps = 0;
void countReap(uint32_t, uint32_t) { ++gReaps; }

struct Loop : testing::Test {
  test_support::TestClock clock{1000, 10'000'000};  // 10 ms per reading: waits pass quickly
  void SetUp() override {
    gUseEffectsBuffers = 1;
    gEffectsTarget = &gEffectsBuffer;
    pcscreenfx_set_recorder({noVertices, copyRecorded});
    mainResetHandlers();
    mainResetOptions();
    pc_reset_window_state();
    gFrameStart = 0;
    // The world's first initialisation sets the counters' start values; a pass may run without
    // the start-up, so it is done here once, before any test counts frames.
    worldInit();
    ASSERT_NE(pc_create_window(nullptr), nullptr);
    allSetStreamIo(&test_support::kParticleSetBundles);
    xpr_set_io(&test_support::kStillPictures);
    particlemgr_forget_defs();
    pending::clear();
  }
  void TearDown() override {
    particlemgr_forget_defs();
    allSetStreamIo(nullptr);
    xpr_set_io(nullptr);
    mainResetHandlers();
    mainResetOptions();
    if (gMainWindow) DestroyWindow(gMainWindow);
    gMainWindow = nullptr;
    UnregisterClass("RavvikVendrok", nullptr);
    pcscreenfx_use_render_lists();
  }
};
}  // namespace

TEST_F(Loop, StartUpWithoutMissionShowsMoviesAndPushesTheFrontEnd) {
  uint64_t start = test_support::TestClock::ms();
  std::memset(gPadCopies, 0, sizeof gPadCopies);
  gGameFlags = 0;
  gMissionFileName[0] = 0;
  mainStartup();
  // The opened master pad is copied into the pad copies.
  for (const PAD_STATE& copy : gPadCopies) {
    EXPECT_EQ(std::memcmp(copy.map, gPad.map, sizeof gPad.map), 0);
    EXPECT_EQ(copy.map[19], -1);
    EXPECT_EQ(copy.waggleTarget, -1);
  }
  // The start-up's steps are built: none of them is reached as a placeholder.
  const Names calls = pending::calls();
  for (const char* step : {"pc_get_registry_language", "textSelectLanguage", "async_startup", "rend_init",
                           "rend_clear_viewport", "rend_present", "rend_set_default_states", "xbresource_reset_table",
                           "shaders_set", "worldInit", "xbox_show_quickie_image", "snddrv_init", "sndbank_init",
                           "sndsys_init", "sndscript_init", "sndemit_init", "allInitBins", "vramtexLoad", "PrintInit",
                           "musicSetVolume", "musicSetMovieVolume", "gameResetCheats", "inspectorBuildDebugMenus",
                           "moviePlay", "worldLoadSharedBundles", "glassInit", "sndbank_load", "particlemgr_init",
                           "weather_set", "async_set_running", "worldUpdateObjects", "worldUpdateWornObjects"})
    EXPECT_EQ(count(calls, step), 0u) << step;
  // The player was set up: its movie folder is under the base directory.
  EXPECT_EQ(std::string(gMovieFolder), std::string(gBaseDir) + "\\movies\\");
  // The common particle set was loaded, and the front end's set 9 by its enter; no other.
  ASSERT_NE(particlemgr_find_def("set0"), nullptr);
  ASSERT_NE(particlemgr_find_def("set9"), nullptr);
  ASSERT_NE(particlemgr_first_def()->next, nullptr);
  EXPECT_EQ(particlemgr_first_def()->next->next, nullptr);
  EXPECT_EQ(gGameFlags & 1u, 0u);  // no mission was loaded
  EXPECT_STREQ(gMissionFileName, "");
  EXPECT_EQ(mainCurrentHandler(), &gFrontEndHandler);
  EXPECT_EQ(gActivePadPort, 4);
  // The legal screen stays up at least five seconds.
  EXPECT_GE(test_support::TestClock::ms() - start, 5000u);
  mainShutdown();
}

TEST_F(Loop, StartUpWithAMissionSkipsTheMoviesAndPushesTheGame) {
  // Missions 2 to 4 in files 2 to 4; file 5 is missing.
  test_support::MissionFolder folder("loop");
  for (int8_t n = 2; n <= 4; ++n) folder.writeMission(n, n);
  struct Case {
    const char* line;
    int32_t startPoint;
    bool game;  // the game handler was pushed (else the front end's)
  } cases[] = {
      {"ravvik MISSION 3 STARTPOINT 2", 2, true},  // the mission's default (0) plus 2
      {"ravvik ACT 4.2 STARTPOINT 2", 17, true},   // the act's start point wins
      {"ravvik MISSION 2 LOAD_ALL_PARTICLES", 55, true},
      {"ravvik MISSION 5 STARTPOINT 2", 0, false},  // no file: the front end, whose enter starts at 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    mainResetHandlers();
    mainResetOptions();
    host_set_command_line_text(c.line);
    int32_t argc;
    char** argv;
    mainSplitCommandLine(&argc, &argv);
    mainParseOptions(argc, argv);
    gStartPoint = 10;
    pending::clear();
    mainStartup();
    Names calls = pending::calls();
    EXPECT_EQ(count(calls, "BinkMovie::Play"), 0u);
    EXPECT_NE(gParticleManager.blockArray, nullptr) << "the particle pool stands";
    // Set 0, or every set from 0 to 9, each registered under its own set number; the front end's
    // enter loads its own set 9.
    for (int32_t set = 0; set <= 9; ++set) {
      const PSYSDEF* d = particlemgr_find_def(("set" + std::to_string(set)).c_str());
      if (set == 0 || gLoadAllParticles || (set == 9 && !c.game)) {
        ASSERT_NE(d, nullptr) << set;
        EXPECT_EQ(d->setNumber, set);
      } else {
        EXPECT_EQ(d, nullptr) << set;
      }
    }
    particlemgr_forget_defs();
    EXPECT_EQ(mainCurrentHandler(), c.game ? &gGameHandler : &gFrontEndHandler);
    EXPECT_EQ(gStartPoint, c.startPoint);
    mainShutdown();
  }
}

TEST_F(Loop, PassRunsItsStepsInOrder) {
  test_support::RecordingMovie player;  // the one the start-up would make
  gBinkMovie = &player;
  MAIN_HANDLER handler{MAIN_HANDLER_TIMED_DESTROY, nullptr, handlerPre, handlerUpdate, handlerDraw, nullptr};
  mainPushHandler(&handler);
  uint32_t frames = gFrameCount, total = gTotalFrameCount, matrix = gMatrixBuffer, list = gRenderList;
  const float worldTime = gWorldTime;
  mainRunPass();
  Names expected = {"gameBeginFrame", "rend_check_device", "worldSubmitFrame", "musicUpdate",
                    "handler.preUpdate", "worldUpdateCameras", "worldBeginFrame", "worldUpdateObjects",
                    "handler.update", "glassUpdate", "worldUpdateWornObjects", "particlemgr_update",
                    "sndemit_update_all", "sndscript_update_all", "sndsys_update", "snddrv_poll_channels"};
  if (total & 1) expected.push_back("BinkMovie::Update");
  Names rest = {"worldDraw",
                "handler.draw", "pcscreenfx_copy_effects_to_backbuffer", "worldReapDestroyed",
                "inspectorUpdate", "inspectorDraw", "inspectorDebugPass", "render_list_draw_frame_rate",
                "rend_end_scene", "allCheckDiscError"};
  expected.insert(expected.end(), rest.begin(), rest.end());
  EXPECT_TRUE(inOrder(pending::calls(), expected));
  EXPECT_FLOAT_EQ(gWorldTime, worldTime + gFrameTime);  // the object pass ran once
  EXPECT_EQ(gFrameCount, frames + 1);
  EXPECT_EQ(gTotalFrameCount, total + 1);
  EXPECT_NE(gMatrixBuffer, matrix);
  EXPECT_NE(gRenderList, list);

  // The next pass runs the movie player's update when the previous one did not, and back.
  pending::clear();
  mainRunPass();
  EXPECT_EQ(count(pending::calls(), "BinkMovie::Update"), (total & 1) ? 0u : 1u);
  gBinkMovie = nullptr;
}

TEST_F(Loop, FrozenHandlerKeepsTheWorldStillButDrawsEveryPass) {
  MAIN_HANDLER frozen{MAIN_HANDLER_FREEZE_WORLD, nullptr, handlerPre, handlerUpdate, handlerDraw, nullptr};
  mainPushHandler(&frozen);
  mainRunPass();  // one pass to settle the frame timer
  uint32_t frames = gFrameCount, total = gTotalFrameCount, matrix = gMatrixBuffer, list = gRenderList;
  pending::clear();
  mainRunPass();
  Names calls = pending::calls();
  EXPECT_EQ(gFrameTime, 0.0f);
  EXPECT_GT(gScaledFrameTime, 0.0f);
  EXPECT_EQ(count(calls, "worldUpdateObjects"), 0u);
  EXPECT_EQ(count(calls, "worldUpdateWornObjects"), 0u);
  EXPECT_EQ(count(calls, "effectsUpdateTimedDestroy"), 0u);  // flag bit 1 is not set
  EXPECT_TRUE(inOrder(calls, {"handler.preUpdate", "handler.update", "glassUpdate", "worldDraw", "handler.draw",
                              "rend_end_scene"}));
  EXPECT_EQ(gFrameCount, frames);
  EXPECT_EQ(gTotalFrameCount, total + 1);
  EXPECT_EQ(gMatrixBuffer, matrix);
  EXPECT_NE(gRenderList, list);
}

TEST_F(Loop, SkippedRenderEndsThePassBeforeTheDraw) {
  // The renderer sets gSkipRender during a pass; the handler's update stands in for it here.
  MAIN_HANDLER skipper{0, nullptr, nullptr, [] { gSkipRender = 1; }, handlerDraw, nullptr};
  mainPushHandler(&skipper);
  uint32_t total = gTotalFrameCount;
  mainRunPass();
  Names calls = pending::calls();
  EXPECT_EQ(count(calls, "worldDraw"), 0u);
  EXPECT_EQ(count(calls, "handler.draw"), 0u);
  EXPECT_EQ(count(calls, "rend_end_scene"), 0u);
  EXPECT_EQ(gTotalFrameCount, total);
  EXPECT_FALSE(mainPreviousPassDrawn());  // the next pass submits the old list without running it
  skipper.update = nullptr;
  mainRunPass();
  EXPECT_TRUE(mainPreviousPassDrawn());
  EXPECT_EQ(gTotalFrameCount, total + 1);
}

TEST_F(Loop, LoadingScreenIsDrawnAtTheTopOfThePass) {
  MAIN_HANDLER handler{0, nullptr, nullptr, nullptr, nullptr, nullptr};
  mainPushHandler(&handler);
  gFeLoadingScreenOn = 1;
  gFeLoadingScreenPrepared = 0;
  mainRunPass();
  // The quick-load picture was looked for in the act's pack once, before the pass's own work.
  EXPECT_EQ(gFeLoadingScreenPrepared, 1u);
  FE_MAIN_ReleaseLoadingPictures();
  EXPECT_EQ(gFeLoadingScreenOn, 0u);
  Names calls = pending::calls();
  EXPECT_TRUE(inOrder(calls, {"pcscreenfx_copy_effects_to_backbuffer", "gameBeginFrame"}));
  EXPECT_EQ(count(calls, "pcscreenfx_copy_effects_to_backbuffer"), 1u);  // not again after the draw
}

TEST_F(Loop, ClosingTheWindowPopsEveryHandlerAtTheEndOfThePass) {
  std::vector<std::string> left;
  static std::vector<std::string>* sink;
  sink = &left;
  MAIN_HANDLER a{0, nullptr, nullptr, nullptr, nullptr, [](int32_t c) { sink->push_back("a" + std::to_string(c)); }};
  MAIN_HANDLER b{0, nullptr, nullptr, nullptr, nullptr, [](int32_t c) { sink->push_back("b" + std::to_string(c)); }};
  mainPushHandler(&a);
  mainPushHandler(&b);
  left.clear();
  PostMessage(gMainWindow, WM_CLOSE, 0, 0);
  mainRunPass();
  EXPECT_EQ(gMainWindow, nullptr);
  EXPECT_EQ(mainCurrentHandler(), nullptr);
  EXPECT_EQ(left, (std::vector<std::string>{"b0", "a0"}));
}

TEST_F(Loop, ShutdownOrder) {
  gResidentBanks[0] = 3;
  gResidentBanks[1] = -1;
  gResidentBanks[2] = 5;
  gReaps = 0;
  for (int32_t delay = 1; delay <= 4; ++delay) worldScheduleCall(countReap, 0, 0, delay);
  particlemgr_init();  // as the start-up made it
  mainShutdown();
  Names calls = pending::calls();
  // What of these is still a recording stand-in keeps its place in the order.
  const Names order = {"sndbank_free", "sndbank_free", "worldReapDestroyed", "worldReapDestroyed",
                       "worldReapDestroyed", "allUnloadBin", "vramtexUnload", "inspectorFreeAll", "snddrv_shutdown",
                       "sndemit_shutdown", "sndscript_shutdown", "rend_shutdown", "async_shutdown"};
  if (std::any_of(order.begin(), order.end(), [&](const std::string& n) { return count(calls, n) > 0; })) {
    EXPECT_TRUE(inOrder(calls, order));
  }
  EXPECT_EQ(gParticleManager.blockArray, nullptr) << "the particle pool is freed";
  EXPECT_EQ(gParticleManager.handles, nullptr);
  EXPECT_EQ(gReaps, 3);  // the calls due at the first three reaps ran, the fourth did not
  worldInit();
  for (int32_t slot : gResidentBanks) EXPECT_EQ(slot, -1);
}

TEST_F(Loop, TheProgramRunsUntilItsWindowClosesAndExitsZero) {
  DestroyWindow(gMainWindow);  // WinMain makes its own
  UnregisterClass("RavvikVendrok", nullptr);
  host_set_command_line_text("ravvik");
  mainSetFrameLimit(3);
  uint32_t total = gTotalFrameCount;
  EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, SW_SHOWDEFAULT), 0);
  mainSetFrameLimit(0);
  EXPECT_EQ(gMainWindow, nullptr);
  EXPECT_EQ(mainCurrentHandler(), nullptr);
  EXPECT_EQ(gTotalFrameCount - total, 3u);
  Names calls = pending::calls();
  if (count(calls, "pcfile_close_archives")) {
    EXPECT_EQ(calls.back(), "pcfile_close_archives");  // the very last
  }
}

TEST_F(Loop, ATerminationSignalEndsTheProgramLikeClosingTheWindow) {
  DestroyWindow(gMainWindow);  // WinMain makes its own
  UnregisterClass("RavvikVendrok", nullptr);
  host_set_command_line_text("ravvik");
  static uint32_t updates;
  updates = 0;
  MAIN_HANDLER saved = gFrontEndHandler;
  // The front end's third update stands in for a player pressing Ctrl+C or the system stopping us.
  gFrontEndHandler.update = [] {
    if (++updates == 3) std::raise(SIGINT);
  };
  uint32_t total = gTotalFrameCount;
  int result = WinMain(nullptr, nullptr, nullptr, SW_SHOWDEFAULT);
  gFrontEndHandler = saved;
  EXPECT_EQ(result, 0);
  EXPECT_EQ(gMainWindow, nullptr);
  EXPECT_EQ(mainCurrentHandler(), nullptr);
  EXPECT_EQ(gTotalFrameCount - total, 4u);  // the pass after the signal closes the window and ends
  EXPECT_FALSE(host_quit_signal_pending());
}

TEST(WinMainDeathTest, WithoutAWindowTheGameDoesNotRunAndTheResultIsOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A fresh process whose video driver does not exist cannot make the window.
  EXPECT_EXIT(
      {
        setenv("SDL_VIDEODRIVER", "no_such_driver", 1);
        pending::clear();
        int result = WinMain(nullptr, nullptr, nullptr, SW_SHOWDEFAULT);
        Names calls = pending::calls();
        std::fprintf(stderr, "passes=%u archives closed=%zu\n", unsigned(gLoopPassCount),
                     count(calls, "pcfile_close_archives"));
        std::fflush(stderr);
        std::_Exit(result);
      },
      testing::ExitedWithCode(1), "passes=0 archives closed=(1|0)\n");
}

TEST_F(Loop, LostDeviceSleepsAndSkipsPassesUntilItIsBack) {
  mainStartup();  // makes the device
  MAIN_HANDLER running{0, nullptr, handlerPre, handlerUpdate, handlerDraw, nullptr};
  mainPushHandler(&running);
  mainRunPass();
  d3d8host::script_device_loss(2, 0);  // lost for two checks, then a reset that works
  uint32_t total = gTotalFrameCount, passes = gLoopPassCount;
  pending::clear();
  // Passes while the device is lost or being reset draw nothing and leave the drawn flag off,
  // so the first drawn pass after them submits the old list without running it.
  int undrawn = 0;
  while (gTotalFrameCount == total && undrawn < 8) {
    EXPECT_TRUE(undrawn == 0 || !mainPreviousPassDrawn());
    mainRunPass();
    if (gTotalFrameCount == total) ++undrawn;
  }
  EXPECT_GE(undrawn, 2);
  EXPECT_LT(undrawn, 8);  // the device came back
  EXPECT_EQ(gTotalFrameCount, total + 1);
  EXPECT_EQ(gLoopPassCount, passes + uint32_t(undrawn) + 1);
  EXPECT_TRUE(mainPreviousPassDrawn());
  Names calls = pending::calls();
  // Lost passes end before the handler; a pass the renderer skips after the reset runs it but
  // does not draw; only the drawn pass draws.
  EXPECT_LE(count(calls, "handler.preUpdate"), size_t(undrawn + 1) - 2);
  EXPECT_GE(count(calls, "handler.preUpdate"), 1u);
  EXPECT_EQ(count(calls, "handler.draw"), 1u);
  d3d8host::clear_faults();
  mainResetHandlers();
  mainShutdown();
}

TEST(GraphicsStartupDeathTest, NoDeviceShowsTheMessageBoxAndExitsMinusOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        pc_create_window(nullptr);
        d3d8host::fail_create(true);
        pc_graphics_startup();
      },
      testing::ExitedWithCode(255),  // -1 as a process exit status
      "Ravvikorn's Vendrok: No Hardware Found: No 3D Hardware was found on your system\\. This game requires a 3D "
      "graphics accelerator to run\\.");
}

// The front end's handler: entered once the start-up's push takes effect, it asks for the front
// end's looping track and starts the front door; every drawn pass draws the door's scene;
// closing the window leaves it.
TEST_F(Loop, TheFrontEndAsksForItsTrackDrawsEachPassAndLeavesOnClose) {
  mainStartup();
  ASSERT_EQ(mainFlushHandlerBatch(), &gFrontEndHandler);
  Names calls = pending::calls();
  // The door's scene stands, with its camera.
  ASSERT_NE(gFeState.doorScene, nullptr);
  EXPECT_NE(gFeState.doorCamera, nullptr);
  // Asked for at once, or kept for when loading ends.
  const bool asked = gMusicTrack == 40 || (gMusicDeferred.pending && gMusicDeferred.track == 40 && gMusicDeferred.loop);
  EXPECT_TRUE(asked) << "track " << gMusicTrack << ", deferred " << gMusicDeferred.track;
  pending::clear();
  mainRunPass();
  mainRunPass();
  // The door's intro is over: its list runs over the screens' scene.
  EXPECT_EQ(FE_FRONTDOOR_GetState(), 1);
  EXPECT_NE(gFeState.scene, nullptr);
  // The dossier's frame picture is up when the set holds it, and goes with the front end.
  EXPECT_EQ(FE_QUILLAX_HasPicture(FE_QUILLAX_FrameImage()), xpr_file_size("qx_extras.tga") > 0);
  PostMessage(gMainWindow, WM_CLOSE, 0, 0);
  mainRunPass();
  EXPECT_EQ(mainCurrentHandler(), nullptr);
  EXPECT_FALSE(FE_QUILLAX_HasPicture(FE_QUILLAX_FrameImage()));
  EXPECT_EQ(gFeState.doorScene, nullptr);
  EXPECT_EQ(FE_FRONTDOOR_GetState(), -1);
  mainShutdown();
}
