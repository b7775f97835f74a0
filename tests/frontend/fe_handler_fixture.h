#pragma once
// The front end's handler on the main loop, driven by the loop's own passes on the trace device
// with the demo set's front-end bundles and title pack served from memory.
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
#include "frontend/fe_frontdoor.h"
#include "frontend/fe_main.h"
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

namespace fe_test {
using test_support::Names;


// Bundles a test serves besides the demo set's, by path in any case of letters.
inline std::vector<toollib::DemoBundle>& extraBundles() {
  static std::vector<toollib::DemoBundle> bundles;
  return bundles;
}
// The demo set's front-end bundles by path; any other bundle is an empty chunk stream.
inline std::vector<uint8_t> demoBundle(const char* name) {
  for (const toollib::DemoBundle& b : toollib::demoFrontEndBundles())
    if (name && b.path == name) return b.bytes;
  for (const toollib::DemoBundle& b : extraBundles())
    if (name && strcasecmp(b.path.c_str(), name) == 0) return b.bytes;
  return test_support::emptyBundle();
}
inline uint32_t demoBundleSize(const char* name) { return uint32_t(demoBundle(name).size()); }
inline void demoBundleRead(const char* name, void* destination, bool parse) {
  const std::vector<uint8_t> b = demoBundle(name);
  std::memcpy(destination, b.data(), b.size());
  if (parse) allParseChunks();
}
inline const AllStreamIo kDemoBundles = {demoBundleSize, demoBundleRead, test_support::emptyBundleError,
                                  test_support::emptyBundleRunning};

inline const char* britishPath(const char* name) {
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
    // Each test starts as the program does: its first front end shows the title prompt.
    gFrontDoorSetupDone = 0;
    pending::clear();
  }
  void TearDown() override {
    while (mainCurrentHandler()) mainPopHandler();
    FE_FRONTDOOR_Shutdown();  // the door's scene and the back sphere's go
    FE_MAIN_DestroyScene();
    worldReapDestroyed();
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

}  // namespace fe_test
