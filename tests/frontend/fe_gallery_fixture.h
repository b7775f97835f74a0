#pragma once
// The front end on the main loop, out on its screens, with the character viewer's bundles (the
// demo set's: the hero's, the grunt's, the viewer's characters, logos and costumes) and the
// gallery pictures served from memory; keys pressed through SDL and the pad layer, each pass
// 0.1 s of the test clock unless a test says otherwise.
#include "fe_handler_fixture.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/platform/vyx/settings.h"
#include "frontend/fe_frontdoor.h"
#include "frontend/fe_gallery.h"
#include "frontend/fe_options.h"
#include "frontend/fe_quillax.h"
#include "frontend/savegame.h"
#include "frontend/viewer.h"
#include "heromodel.h"
#include "host/dinput8.h"
#include "soldiermodel.h"
#include "support/mission_files.h"
#include "support/still_pictures.h"
#include "render/text.h"

namespace fe_test {

class FeGallery : public FeHandler {
 protected:
  void SetUp() override {
    FeHandler::SetUp();
    folder_.emplace("gallery");
    test_support::TestClock::step = 0;
    test_support::TestClock::setMs(5000);
    std::snprintf(gBaseDir, sizeof gBaseDir, "%s", folder_->dir().string().c_str());
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    PadInit(&gPad, 0, 0);
    inputDefaultButtonMap(&gPad);
    gGameFlags = 0;
    gSaveRecord = SAVE_RECORD{};
    gMission = 1;
    gMusicVolume = 80;
    // A new run's galleries: waiting to be opened.
    gQuillax.state = FE_QX_WAITING;
    gQuillax.go = 1;
    gWardrobe.state = FE_WR_IDLE;
    gMovieGallery.state = FE_MG_WAITING;
    gMovieGallery.go = 1;
    gArt.state = FE_MG_WAITING;
    gArt.go = 1;
    textSelectLanguage(0);  // as the start-up does
    extraBundles() = toollib::demoViewerBundles();
    extraBundles().push_back({"data\\harek.all", toollib::heroModelBundle()});
    extraBundles().push_back({"data\\grunt.all", toollib::soldierModelBundle()});
    // The pictures the gallery screens load, beside the still pictures.
    auto& files = test_support::still::files();
    for (const toollib::DemoImage& i : toollib::demoImages()) files[i.path] = i.bytes;
    for (const toollib::DemoBundle& p : toollib::demoGalleryPacks()) files[p.path] = p.bytes;
    gFrontDoorSetupDone = 1;
    mainPushHandler(&gFrontEndHandler);
    // The door's opening ends on the main menu with the screens' scene up.
    for (int i = 0; i < 100 && !(gFeState.scene && FE_FRONTDOOR_GetState() == 1); ++i) pass();
    ASSERT_NE(gFeState.scene, nullptr);
    FE_FRONTDOOR_SetState(2);  // as Options does: out to the screens
    for (int i = 0; i < 100 && FE_FRONTDOOR_GetState() != 6; ++i) pass();
    ASSERT_EQ(FE_FRONTDOOR_GetState(), 6);
    for (int i = 0; i < 20; ++i) pass();
    pending::clear();
  }
  void TearDown() override {
    for (int k : held_) dinput_test_push_key(k, false);
    FeHandler::TearDown();
    for (int i = 0; i < 6; ++i) worldReapDestroyed();  // the viewer's scheduled unloads
    FE_MAIN_ReleaseLoadingPictures();
    extraBundles().clear();
    folder_.reset();
    ReleaseInputDevices();
    gGameFlags = 0;
    gSaveRecord = SAVE_RECORD{};
    gMission = 1;
  }
  // One pass of the main loop, ms later.
  static void pass(int32_t ms = 100) {
    test_support::TestClock::setMs(test_support::TestClock::ms() + uint64_t(ms));
    mainRunPass();
  }
  static void passes(int n) {
    for (int i = 0; i < n; ++i) pass();
  }
  // A key down for a pass and up for a pass.
  void press(int sdl) {
    dinput_test_push_key(sdl, true);
    held_.push_back(sdl);
    pass();
    dinput_test_push_key(sdl, false);
    held_.pop_back();
    pass();
  }
  // Goes to a screen and waits until the transition has handed over to it.
  static bool goTo(FE_SCREEN_ID id, int32_t ms = 100) {
    if (gCurrentScreen == gFeScreens[id]) return true;
    FE_GoToScreen(gFeScreens[id]);
    for (int i = 0; i < 400 && gCurrentScreen != gFeScreens[id]; ++i) pass(ms);
    pass(ms);
    return gCurrentScreen == gFeScreens[id];
  }
  // Opens a gallery through its row of the bonus hub (accept on the row), frames of ms, and
  // waits until the transition has handed over to it.
  bool open(FE_SCREEN_ID id, int32_t ms = 100) {
    if (!goTo(FE_SCREEN_BONUS)) return false;
    const int32_t row = id == FE_SCREEN_WARDROBE ? 2 : id == FE_SCREEN_DOSSIER ? 3 : 4;
    FE_MENU_SetCurrent(FE_SCREEN_GetMenu(gFeScreens[FE_SCREEN_BONUS]), row);
    passes(5);
    dinput_test_push_key(kSdlScancodeReturn, true);
    pass(ms);
    dinput_test_push_key(kSdlScancodeReturn, false);
    for (int i = 0; i < 400 && gCurrentScreen != gFeScreens[id]; ++i) pass(ms);
    pass(ms);
    return gCurrentScreen == gFeScreens[id];
  }
  // Passes until the predicate holds (at most n); whether it did.
  template <class F>
  static bool until(F done, int n = 300) {
    for (int i = 0; i < n && !done(); ++i) pass();
    return done();
  }

  std::optional<test_support::MissionFolder> folder_;
  std::vector<int> held_;
};

constexpr int kAcceptKey = kSdlScancodeReturn, kBackKey = kSdlScancodeEscape;
constexpr int kUpKey = kSdlScancodeUp, kDownKey = kSdlScancodeDown, kLeftKey = kSdlScancodeLeft,
              kRightKey = kSdlScancodeRight;

}  // namespace fe_test
