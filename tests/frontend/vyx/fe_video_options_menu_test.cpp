// The video option screens on the trace device, entered from the options hub and driven by the
// front end's own frames: one adapter (the GL case) and two (the second without effects buffers,
// the first without depth textures in its 16-bit modes); the device calls of each apply and the
// [Render] section it writes; the gamma slider's round trip; mode names and wrapping; the
// advanced filters per capability set; the mip bias reaching the game when the front end is left.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/gamestate.h"
#include "core/inputxb.h"
#include "core/xbinput.h"
#include "core/platform/vyx/d3dlog.h"
#include "core/platform/vyx/settings.h"
#include "frontend/fe_handler_fixture.h"
#include "frontend/fe_main.h"
#include "frontend/fe_menu.h"
#include "frontend/fe_option.h"
#include "frontend/fe_screen.h"
#include "frontend/fe_setup_fixture.h"
#include "frontend/frontend.h"
#include "host/d3d8host.h"
#include "host/dinput8.h"
#include "host/win32.h"
#include "pc/pcrend.h"
#include "pc/pcrendlog.h"
#include "pc/pcrendutil.h"
#include "render/text.h"
#include "support/fatal.h"

namespace {
using fe_test::FrontEndSetupTest;

constexpr uint64_t kLeft = FE_BUTTON_LEFT, kRight = FE_BUTTON_RIGHT, kUp = FE_BUTTON_UP, kDown = FE_BUTTON_DOWN,
                   kAccept = FE_BUTTON_ACCEPT, kBack = FE_BUTTON_BACK;
enum { kAdapter, kScreenRes, kGamma, kShadows, kEffects, kFeral, kVideoRestore, kVideoApply, kAdvanced };
enum { kMipBias, kMipFilter, kMagFilter, kMinFilter, kAdvancedRestore, kAdvancedApply };

// The first adapter: the GL device's, with no depth textures in its 16-bit modes. Its modes:
// 640x480, 800x600 and 1024x768, each at 16 and 32 bits (1280x1024 is not one the game offers).
d3d8host::AdapterSpec firstAdapter() {
  d3d8host::AdapterSpec s = d3d8host::gl_adapter();
  s.noDepthTextureModes = {D3DFMT_R5G6B5};
  return s;
}
// The second: 640x480 and 800x600 at 32 bits, textures of at most 512 x 512, so that no mode's
// effects buffer fits and the adapter has no effects buffers.
d3d8host::AdapterSpec secondAdapter() {
  d3d8host::AdapterSpec s = d3d8host::gl_adapter();
  s.description = "Second Display Adapter 8MB";
  s.modes = {{640, 480, 60, D3DFMT_X8R8G8B8}, {800, 600, 60, D3DFMT_X8R8G8B8}};
  s.caps.MaxTextureWidth = s.caps.MaxTextureHeight = 512;
  return s;
}

std::string& logText() {
  static std::string text;
  return text;
}

// A step of a table of presses: go to the row, then press the button so many times.
struct Press {
  int32_t row;
  uint64_t button;
  int32_t times = 1;
};

// The keys of the [Render] section as written, each with its value and how often it appears.
struct RenderSection {
  std::map<std::string, std::string> values;
  std::map<std::string, int> counts;
};
RenderSection renderSection(const std::string& text) {
  RenderSection r;
  bool inRender = false;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') {
      inRender = line == "[Render]";
      continue;
    }
    const size_t eq = line.find('=');
    if (!inRender || eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    r.values[key] = line.substr(eq + 1);
    ++r.counts[key];
  }
  return r;
}
const char* const kRenderKeys[] = {"Adapter",       "ScreenWidth", "ScreenHeight", "ScreenDepth",   "GammaLevel",
                                   "UseEffectsBuffers", "FeralLayers", "ShadowDetail", "AnimSmoothness", "MipBias",
                                   "MipFilter",     "MagFilter",   "MinFilter"};

// The device calls that make or reset things, in order: "CreateDevice(adapter)", "Reset(w, h, format)"
// and the method names of the resource creations.
std::vector<std::string> deviceWork() {
  std::vector<std::string> out;
  for (const d3d8host::Call& c : d3d8host::trace()) {
    if (c.method == "CreateDevice")
      out.push_back("CreateDevice(" + std::to_string(c.args[0]) + ")");
    else if (c.method == "Reset")
      out.push_back("Reset(" + std::to_string(c.args[0]) + ", " + std::to_string(c.args[1]) + ", " +
                    std::to_string(c.args[2]) + ")");
    else if (c.method.rfind("Create", 0) == 0)
      out.push_back(c.method);
  }
  return out;
}
size_t countOf(const std::vector<std::string>& v, const std::string& what) {
  size_t n = 0;
  for (const std::string& s : v) n += s == what;
  return n;
}
std::string resetOf(uint32_t w, uint32_t h, D3DFORMAT f) {
  return "Reset(" + std::to_string(w) + ", " + std::to_string(h) + ", " + std::to_string(uint32_t(f)) + ")";
}

class FeVideo : public FrontEndSetupTest {
 protected:
  virtual std::vector<d3d8host::AdapterSpec> adapterSpecs() const { return {firstAdapter()}; }
  // The settings file the device start-up reads.
  virtual std::string settingsFile() const { return ""; }
  void configure() override {
    d3d8host::set_adapters(adapterSpecs());
    settings(settingsFile());
    gMipBiasMin = gMipBiasMax = 0;  // as at program start: no adapter with a mip bias seen yet
    logText().clear();
    d3d_log_set_observer([](const char* text) { logText() += text; });
  }
  void SetUp() override {
    FrontEndSetupTest::SetUp();
    gTextLanguage = 0;
    textSelectLanguage(0);
    hub_ = gFeScreens[FE_SCREEN_OPTIONS_HUB];
    video_ = gFeScreens[FE_SCREEN_VIDEO_OPTIONS];
    advanced_ = gFeScreens[FE_SCREEN_ADVANCED_VIDEO_OPTIONS];
  }
  void TearDown() override {
    d3d_log_set_observer(nullptr);
    FrontEndSetupTest::TearDown();
  }

  static FE_MENU_OPTION* item(FE_SCREEN* s, int32_t row) { return FE_MENU_GetOption(FE_SCREEN_GetMenu(s), row); }
  static int32_t current(FE_SCREEN* s) { return FE_MENU_GetCurrent(FE_SCREEN_GetMenu(s)); }
  static bool selectable(FE_SCREEN* s, int32_t row) { return FE_MENU_OPTION_TestFlags(item(s, row), FE_OPTION_SELECTABLE); }
  // What the row's value column shows: a choice's text, a text item's string, else the number.
  static std::string shown(FE_SCREEN* s, int32_t row) {
    FE_MENU_OPTION* o = item(s, row);
    if (o->kind == FE_OPTION_CHOICE) {
      FE_MENU_OPTION probe = *o;
      probe.caption = nullptr;
      probe.text = o->value;
      const char* t = FE_MENU_OPTION_GetCaption(&probe);
      return t ? t : "(no text)";
    }
    if (o->kind == FE_OPTION_TEXT) {
      const char* t = reinterpret_cast<const char*>(FE_MENU_OPTION_CallHandler(nullptr, o, -1));
      return t ? t : "(null)";
    }
    return std::to_string(o->value);
  }
  // Frames until the screen is the current one, active, with no transition running.
  static bool reach(FE_SCREEN* s) {
    for (int i = 0; i < 400; ++i) {
      if (gCurrentScreen == s && FE_SCREEN_IsActive(s) && !gFeState.transition.running && !s->next) return true;
      frame();
    }
    return false;
  }
  static void press(uint64_t button) {
    frame(button);
    frame(0);
  }
  static void goTo(FE_SCREEN* s, int32_t row) {
    FE_MENU* m = FE_SCREEN_GetMenu(s);
    for (int i = 0; i < 20 && current(s) != row; ++i) {
      press(current(s) < row ? kDown : kUp);
      // The cursor reaches the new row when its highlight has moved there.
      for (int k = 0; k < 60 && m->current != m->target; ++k) frame();
    }
    ASSERT_EQ(current(s), row);
  }
  static void run(FE_SCREEN* s, const std::vector<Press>& presses) {
    for (const Press& p : presses) {
      goTo(s, p.row);
      for (int32_t i = 0; i < p.times; ++i) press(p.button);
    }
  }
  // The hub's way in, and the back button's way out.
  void enterVideo() {
    ASSERT_TRUE(reach(hub_));
    FE_GoToScreen(video_);
    ASSERT_TRUE(reach(video_));
  }
  void leaveVideo() {
    press(kBack);
    ASSERT_TRUE(reach(hub_));
  }
  void enterAdvanced() {
    enterVideo();
    goTo(video_, kAdvanced);
    press(kAccept);
    ASSERT_TRUE(reach(advanced_));
  }
  // Apply on the Video Options screen, with the device trace cleared just before it.
  void apply() {
    goTo(video_, kVideoApply);
    d3d8host::clear_trace();
    logText().clear();
    press(kAccept);
  }

  FE_SCREEN* hub_ = nullptr;
  FE_SCREEN* video_ = nullptr;
  FE_SCREEN* advanced_ = nullptr;
};

TEST_F(FeVideo, TheInitsMakeTwoListScreensWithTheirItems) {
  struct Screen {
    FE_SCREEN* screen;
    int32_t title;
    std::vector<int32_t> texts;
  } screens[] = {{video_, 79, {80, 81, 82, 83, 84, 85, 170, 78, 86}}, {advanced_, 86, {111, 112, 113, 114, 170, 78}}};
  for (const Screen& s : screens) {
    SCOPED_TRACE(s.title);
    EXPECT_EQ(FE_SCREEN_GetTitle(s.screen), s.title);
    EXPECT_EQ(s.screen->flags, 7u);
    EXPECT_EQ(FE_MENU_GetType(FE_SCREEN_GetMenu(s.screen)), FE_MENU_LIST);
    ASSERT_EQ(FE_MENU_GetCount(FE_SCREEN_GetMenu(s.screen)), int32_t(s.texts.size()));
    for (size_t i = 0; i < s.texts.size(); ++i) EXPECT_EQ(item(s.screen, int32_t(i))->text, s.texts[i]) << i;
    EXPECT_NE(s.screen->enter, nullptr);
    EXPECT_EQ(s.screen->leave, nullptr);
    EXPECT_EQ(s.screen->update, nullptr);
  }
  EXPECT_STREQ(FE_MENU_OPTION_GetCaption(item(video_, kAdvanced)), "Advanced Options");
  EXPECT_STREQ(FE_MENU_OPTION_GetCaption(item(video_, kVideoApply)), "Apply Changes");
  // The caption scales: the adapter 55, the screen mode 60 in Spanish, else 75.
  EXPECT_EQ(FE_MENU_OPTION_CallHandler(nullptr, item(video_, kAdapter), -2), 55);
  for (int16_t language = 0; language < 5; ++language) {
    textSelectLanguage(language);
    EXPECT_EQ(FE_MENU_OPTION_CallHandler(nullptr, item(video_, kScreenRes), -2), language == 2 ? 60 : 75) << language;
  }
  textSelectLanguage(0);
}

TEST_F(FeVideo, ANullMenuFailsTheChecks) {
  FE_SCREEN* s = FE_SCREEN_Create();
  FE_MENU* m = s->menu;
  s->menu = nullptr;
  EXPECT_FATAL(init_fe_video_options_screen(s), "NULL menu in init_fe_video_options_screen()");
  EXPECT_FATAL(init_fe_advanced_video_options_screen(s), "NULL menu in init_fe_advanced_video_options_screen()");
  s->menu = m;
  FE_SCREEN_Destroy(s);
}

TEST_F(FeVideo, WithOneAdapterTheAdapterCannotBeChosenAndTheCursorStartsOnScreenRes) {
  enterVideo();
  EXPECT_EQ(current(video_), kScreenRes);
  EXPECT_FALSE(selectable(video_, kAdapter));
  EXPECT_EQ(shown(video_, kAdapter), "GL 3.3 device");
  EXPECT_EQ(shown(video_, kScreenRes), "640x480x32");
  EXPECT_EQ(item(video_, kScreenRes)->value, 89);
  EXPECT_EQ(item(video_, kGamma)->value, 67);  // gamma 0.8
  EXPECT_EQ(shown(video_, kShadows), "High Detail");
  EXPECT_EQ(shown(video_, kEffects), "On");
  EXPECT_TRUE(selectable(video_, kEffects));
  EXPECT_EQ(item(video_, kFeral)->value, 8);
  EXPECT_FALSE(selectable(video_, kVideoApply));
  // Up from Screen Res never lands on the adapter.
  press(kUp);
  EXPECT_NE(current(video_), kAdapter);
}

// Left and right step through the adapter's modes, wrapping both ways; a mode without depth
// textures (16 bits here) lowers High Detail, which stays lowered on the way back.
TEST_F(FeVideo, ScreenResStepsThroughTheModesAndLowersTheShadows) {
  enterVideo();
  struct Step {
    uint64_t button;
    const char* mode;
    const char* shadows;
  } steps[] = {
      {kRight, "800x600x16", "Low Detail"},  {kRight, "800x600x32", "Low Detail"},
      {kRight, "1024x768x16", "Low Detail"}, {kRight, "1024x768x32", "Low Detail"},
      {kRight, "640x480x16", "Low Detail"},  {kRight, "640x480x32", "Low Detail"},
      {kLeft, "640x480x16", "Low Detail"},   {kLeft, "1024x768x32", "Low Detail"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.mode);
    press(s.button);
    EXPECT_EQ(shown(video_, kScreenRes), s.mode);
    EXPECT_EQ(shown(video_, kShadows), s.shadows);
    EXPECT_TRUE(selectable(video_, kVideoApply));
  }
}

TEST_F(FeVideo, HighDetailCannotBeChosenInAModeWithoutDepthTextures) {
  enterVideo();
  struct Step {
    int32_t row;
    uint64_t button;
    const char* shadows;
  } steps[] = {
      {kShadows, kRight, "High Detail"},  // the top already
      {kShadows, kLeft, "Low Detail"},    {kShadows, kLeft, "Off"},      {kShadows, kLeft, "Off"},
      {kScreenRes, kLeft, "Off"},  // 640x480x16: no depth textures
      {kShadows, kRight, "Low Detail"},   {kShadows, kRight, "Low Detail"},
      {kScreenRes, kRight, "Low Detail"},  // back at 640x480x32
      {kShadows, kRight, "High Detail"},
  };
  for (const Step& s : steps) {
    goTo(video_, s.row);
    press(s.button);
    EXPECT_EQ(shown(video_, kShadows), s.shadows) << s.row << " " << shown(video_, kScreenRes);
  }
}

// Each case: the settings file at start-up, the presses before Apply, and what the apply did.
struct ApplyCase {
  const char* name;
  std::string settings;
  std::vector<Press> presses;
  std::vector<std::string> work;  // the device work of the apply, in order (resource creations
                                  // listed only as far as the case names them)
  bool exactWork;                 // no other device work at all
  std::map<std::string, std::string> render;  // [Render] keys the apply wrote
};
void PrintTo(const ApplyCase& c, std::ostream* os) { *os << c.name; }

class FeVideoApply : public FeVideo, public testing::WithParamInterface<ApplyCase> {
 protected:
  std::string settingsFile() const override { return GetParam().settings; }
};

TEST_P(FeVideoApply, TheApplyDoesItsDeviceWorkInOrderAndWritesTheWholeSection) {
  const ApplyCase& c = GetParam();
  enterVideo();
  run(video_, c.presses);
  ASSERT_TRUE(selectable(video_, kVideoApply));
  apply();
  const std::vector<std::string> work = deviceWork();
  if (c.exactWork) {
    EXPECT_EQ(work, c.work);
  } else {
    ASSERT_GE(work.size(), c.work.size());
    for (size_t i = 0; i < c.work.size(); ++i) EXPECT_EQ(work[i], c.work[i]) << i;
  }
  // Every reset is the only one: a new mode resets the device once.
  for (const std::string& w : work)
    EXPECT_TRUE(w.rfind("Reset", 0) != 0 || countOf(work, w) == 1u) << w;
  const RenderSection r = renderSection(settings_text());
  for (const char* key : kRenderKeys) EXPECT_EQ(r.counts.count(key) ? r.counts.at(key) : 0, 1) << key;
  EXPECT_EQ(r.counts.size(), std::size(kRenderKeys));
  for (const auto& [key, value] : c.render) EXPECT_EQ(r.values.count(key) ? r.values.at(key) : "", value) << key;
  // Apply is spent; the cursor is back on Screen Res (one adapter).
  EXPECT_FALSE(selectable(video_, kVideoApply));
  EXPECT_EQ(current(video_), kScreenRes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FeVideoApply,
    testing::Values(
        ApplyCase{"only_the_gamma", "", {{kGamma, kLeft}}, {}, true, {{"GammaLevel", "88"}, {"ScreenWidth", "640"}}},
        ApplyCase{"a_new_resolution",
                  "",
                  {{kScreenRes, kRight}},
                  {resetOf(800, 600, D3DFMT_R5G6B5), "CreateVertexBuffer"},
                  false,
                  {{"ScreenWidth", "800"}, {"ScreenHeight", "600"}, {"ScreenDepth", "16"}, {"ShadowDetail", "1"},
                   {"Adapter", "0"}}},
        ApplyCase{"effects_on_rebuilds_the_effects_buffers",
                  "[Render]\r\nUseEffectsBuffers=0\r\n",
                  {{kEffects, kRight}},
                  {"CreateTexture", "CreateDepthStencilSurface", "CreateTexture", "CreateDepthStencilSurface"},
                  true,
                  {{"UseEffectsBuffers", "1"}}},
        ApplyCase{"high_detail_rebuilds_the_shadow_buffer",
                  "[Render]\r\nShadowDetail=1\r\n",
                  {{kShadows, kRight}},
                  {"CreateTexture", "CreateTexture"},
                  true,
                  {{"ShadowDetail", "2"}}},
        ApplyCase{"feral_layers_only",
                  "",
                  {{kFeral, kLeft, 5}},
                  {},
                  true,
                  {{"FeralLayers", "4"}, {"GammaLevel", "80"}}}),
    [](const testing::TestParamInfo<ApplyCase>& i) { return std::string(i.param.name); });

TEST_F(FeVideo, ANewResolutionReachesTheScreenAndTheGammaRampFollowsTheSlider) {
  enterVideo();
  run(video_, {{kScreenRes, kRight, 4}, {kGamma, kLeft}});
  EXPECT_EQ(shown(video_, kScreenRes), "1024x768x32");
  apply();
  EXPECT_NE(logText().find("Setting FullScreen Mode: 1024x768x"), std::string::npos) << logText();
  EXPECT_EQ(gScreenWidthPixels, 1024u);
  EXPECT_EQ(gScreenHeightPixels, 768u);
  EXPECT_EQ(gCurrentAdapter->currentMode, gCurrentAdapter->FindDisplayMode(1024, 768, 32));
  EXPECT_DOUBLE_EQ(gGamma, 0.884);
  // The next frame's render list builds the new ramp.
  d3d8host::clear_trace();
  nextPass();
  EXPECT_EQ(d3d8host::calls_of("SetGammaRamp").size(), 1u);
  EXPECT_DOUBLE_EQ(gGammaMemory.gamma, 0.884);
}

TEST_F(FeVideo, AGammaOnlyApplyResetsNothingAndTheRampFollows) {
  enterVideo();
  run(video_, {{kGamma, kRight, 2}});
  apply();
  EXPECT_EQ(deviceWork(), std::vector<std::string>{});
  EXPECT_DOUBLE_EQ(gGamma, 0.614);
  d3d8host::clear_trace();
  nextPass();
  EXPECT_EQ(d3d8host::calls_of("SetGammaRamp").size(), 1u);
  EXPECT_EQ(gGammaMemory.gamma, gGamma);
  // Nothing moved since: the next frame builds no ramp.
  d3d8host::clear_trace();
  nextPass();
  EXPECT_EQ(d3d8host::calls_of("SetGammaRamp").size(), 0u);
}

TEST_F(FeVideo, AFailedResetReportsItselfAndTheScreenGoesOn) {
  enterVideo();
  run(video_, {{kScreenRes, kRight}});
  d3d8host::fail_call("Reset", D3DERR_DEVICELOST, 1);
  apply();
  EXPECT_NE(logText().find(d3d_result_text(D3DERR_DEVICELOST)), std::string::npos) << logText();
  EXPECT_EQ(gScreenWidthSetting, 800);
  EXPECT_FALSE(selectable(video_, kVideoApply));
  // The screen still answers.
  press(kRight);
  EXPECT_EQ(shown(video_, kScreenRes), "800x600x32");
  EXPECT_TRUE(selectable(video_, kVideoApply));
  EXPECT_EQ(gCurrentScreen, video_);
}

TEST_F(FeVideo, RestoreDefaultGivesTheDefaultsAndGamma0794) {
  enterVideo();
  run(video_, {{kScreenRes, kLeft}, {kGamma, kRight, 4}, {kShadows, kLeft, 2}, {kEffects, kLeft}, {kFeral, kLeft, 3}});
  EXPECT_EQ(shown(video_, kScreenRes), "640x480x16");
  EXPECT_EQ(shown(video_, kShadows), "Off");
  goTo(video_, kVideoRestore);
  press(kAccept);
  EXPECT_EQ(shown(video_, kScreenRes), "640x480x32");
  EXPECT_EQ(item(video_, kGamma)->value, 67);
  EXPECT_EQ(shown(video_, kShadows), "High Detail");
  EXPECT_EQ(shown(video_, kEffects), "On");
  EXPECT_EQ(item(video_, kFeral)->value, 8);
  ASSERT_TRUE(selectable(video_, kVideoApply));
  apply();
  // The slider shows 67 for the gamma 0.8 too, but the default is the slider's own 0.794.
  EXPECT_DOUBLE_EQ(gGamma, 0.794);
  EXPECT_EQ(renderSection(settings_text()).values["GammaLevel"], "79");
  EXPECT_EQ(countOf(deviceWork(), resetOf(640, 480, D3DFMT_X8R8G8B8)), 0u);  // the mode in use
}

TEST_F(FeVideo, LeavingWithoutApplyKeepsTheSettingsAndTheNextEntryShowsThem) {
  const std::string before = settings_text();
  enterVideo();
  d3d8host::clear_trace();
  run(video_, {{kScreenRes, kRight}, {kGamma, kLeft, 3}, {kShadows, kLeft}, {kEffects, kLeft}, {kFeral, kLeft}});
  leaveVideo();
  EXPECT_EQ(deviceWork(), std::vector<std::string>{});
  EXPECT_EQ(settings_text(), before);
  EXPECT_DOUBLE_EQ(gGamma, 0.8);
  EXPECT_EQ(gShadowDetail, 2);
  EXPECT_EQ(gUseEffectsBuffers, 1);
  EXPECT_EQ(gFeralLayers, 8);
  enterVideo();
  EXPECT_EQ(shown(video_, kScreenRes), "640x480x32");
  EXPECT_EQ(item(video_, kGamma)->value, 67);
  EXPECT_EQ(shown(video_, kShadows), "High Detail");
  EXPECT_EQ(shown(video_, kEffects), "On");
  EXPECT_EQ(item(video_, kFeral)->value, 8);
  EXPECT_FALSE(selectable(video_, kVideoApply));
}

// ---------------------------------------------------------------- the gamma slider

TEST_F(FeVideo, TheSliderShowsTheNearestValueOfTheGamma) {
  struct Case {
    double gamma;
    int32_t slider;
  } cases[] = {{0.8, 67}, {0.794, 67}, {2.0, 0}, {0.2, 100}, {0.776, 68}, {1.1, 50}, {1.0, 56}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gamma);
    gGamma = c.gamma;
    enterVideo();
    EXPECT_EQ(item(video_, kGamma)->value, c.slider);
    leaveVideo();
  }
  // Every slider value's gamma shows that value again.
  for (int32_t v = 0; v <= 100; ++v) {
    gGamma = (200.0 - v * 0.01 * 180.0) * 0.01;
    enterVideo();
    EXPECT_EQ(item(video_, kGamma)->value, v);
    leaveVideo();
  }
}

// From 67 down to 0 and up to 100 a step at a time: each value applied, the screen left and
// entered again shows it, and its gamma is the slider's.
TEST_F(FeVideo, EverySliderStepRoundTripsThroughApply) {
  std::vector<int32_t> values;
  for (int32_t v = 62; v > 0; v -= 5) values.push_back(v);
  values.push_back(0);
  for (int32_t v = 5; v <= 100; v += 5) values.push_back(v);
  enterVideo();
  int32_t shownBefore = 67;
  for (int32_t v : values) {
    SCOPED_TRACE(v);
    run(video_, {{kGamma, v < shownBefore ? kLeft : kRight}});
    ASSERT_EQ(item(video_, kGamma)->value, v);
    apply();
    const double g = (200.0 - v * 0.01 * 180.0) * 0.01;
    EXPECT_EQ(gGamma, g);
    EXPECT_EQ(renderSection(settings_text()).values["GammaLevel"], std::to_string(int(std::floor(g * 100.0 + 1e-6))));
    leaveVideo();
    enterVideo();
    EXPECT_EQ(item(video_, kGamma)->value, v);
    shownBefore = v;
  }
}

// Applying with the slider untouched keeps the gamma to the bit, whatever it was; a slider moved
// away and back is untouched too.
TEST_F(FeVideo, AnApplyWithTheSliderUntouchedKeepsTheGammaExactly) {
  for (double g : {0.8, 0.794, 0.5, 1.37, 2.0, 0.2, 0.333}) {
    SCOPED_TRACE(g);
    gGamma = g;
    enterVideo();
    const int32_t slider = item(video_, kGamma)->value;
    // Away and back: right then left, or left then right where right cannot move.
    const uint64_t away = slider < 100 ? kRight : kLeft, back = slider < 100 ? kLeft : kRight;
    run(video_, {{kFeral, kLeft}, {kGamma, away}, {kGamma, back}});
    ASSERT_EQ(item(video_, kGamma)->value, slider);
    apply();
    EXPECT_EQ(std::memcmp(&gGamma, &g, sizeof g), 0) << gGamma;
    // Applied again and again, the gamma does not drift.
    for (int i = 0; i < 3; ++i) {
      leaveVideo();
      enterVideo();
      EXPECT_EQ(item(video_, kGamma)->value, slider);
      run(video_, {{kFeral, i % 2 ? kLeft : kRight}});
      apply();
      EXPECT_EQ(std::memcmp(&gGamma, &g, sizeof g), 0) << gGamma;
    }
    leaveVideo();
  }
}

// ---------------------------------------------------------------- mode names

TEST_F(FeVideo, AModeWithoutANameIsPrintedFromItsSizeAndTheModesWrapBothWays) {
  // The adapter's list holds only the game's supported modes; a mode of another size is linked
  // in as a driver's list could give it, at the end of the list.
  AdapterInfo* a = gCurrentAdapter;
  gBuildAdapterOrdinal = a->ordinal;
  auto* wide = new DisplayModeInfo(1920, 1080, D3DFMT_X8R8G8B8, 21);
  gBuildAdapterOrdinal = 0;
  DisplayModeInfo* last = a->modes;
  while (last->next) last = last->next;
  wide->owner = &a->modes;
  wide->prev = last;
  last->next = wide;
  ++a->modeCount;

  enterVideo();
  struct Step {
    uint64_t button;
    int32_t times;
    const char* mode;
  } steps[] = {{kLeft, 1, "640x480x16"},   {kLeft, 1, "1920x1080x32"}, {kRight, 1, "640x480x16"},
               {kLeft, 1, "1920x1080x32"}, {kLeft, 1, "1024x768x32"},  {kRight, 1, "1920x1080x32"},
               {kRight, 2, "640x480x32"}};
  for (const Step& s : steps) {
    for (int32_t i = 0; i < s.times; ++i) press(s.button);
    EXPECT_EQ(shown(video_, kScreenRes), s.mode);
  }
  press(kLeft);
  press(kLeft);
  ASSERT_EQ(shown(video_, kScreenRes), "1920x1080x32");
  EXPECT_EQ(item(video_, kScreenRes)->kind, FE_OPTION_TEXT);
  // The value column prints it (on a row that is not the current one, drawn once).
  goTo(video_, kGamma);
  watch();
  FE_SCREEN_Render(video_);
  std::vector<std::string> lines;
  for (const Glyph& g : glyphs(FE_FONT_MENU))
    if (lines.empty() || lines.back() != line(FE_FONT_MENU, g.y)) lines.push_back(line(FE_FONT_MENU, g.y));
  EXPECT_NE(std::find(lines.begin(), lines.end(), "ScreenRes1920x1080x32"), lines.end()) << testing::PrintToString(lines);
  // Applied, it is the mode the device resets into and the settings name.
  apply();
  EXPECT_EQ(countOf(deviceWork(), resetOf(1920, 1080, D3DFMT_X8R8G8B8)), 1u);
  EXPECT_EQ(gScreenWidthSetting, 1920);
  EXPECT_EQ(gScreenHeightSetting, 1080);
  // A named mode shows its text again.
  press(kRight);
  EXPECT_EQ(shown(video_, kScreenRes), "640x480x16");
  EXPECT_EQ(item(video_, kScreenRes)->kind, FE_OPTION_CHOICE);
  EXPECT_EQ(item(video_, kScreenRes)->value, 87);
}

// ---------------------------------------------------------------- an adapter without 640 x 480

class FeVideoNo640 : public FeVideo {
 protected:
  std::vector<d3d8host::AdapterSpec> adapterSpecs() const override {
    d3d8host::AdapterSpec s = firstAdapter();
    s.modes = {{800, 600, 60, D3DFMT_X8R8G8B8}, {1024, 768, 60, D3DFMT_X8R8G8B8}};
    return {s};
  }
  std::string settingsFile() const override { return "[Render]\r\nScreenWidth=800\r\nScreenHeight=600\r\n"; }
};

TEST_F(FeVideoNo640, RestoreDefaultKeepsTheSelectedMode) {
  enterVideo();
  EXPECT_EQ(shown(video_, kScreenRes), "800x600x32");
  run(video_, {{kScreenRes, kRight}, {kGamma, kLeft}, {kVideoRestore, kAccept}});
  EXPECT_EQ(shown(video_, kScreenRes), "1024x768x32");
  EXPECT_EQ(item(video_, kGamma)->value, 67);
  apply();
  EXPECT_EQ(countOf(deviceWork(), resetOf(1024, 768, D3DFMT_X8R8G8B8)), 1u);
}

// ---------------------------------------------------------------- two adapters

class FeVideoTwo : public FeVideo {
 protected:
  std::vector<d3d8host::AdapterSpec> adapterSpecs() const override { return {firstAdapter(), secondAdapter()}; }
};

TEST_F(FeVideoTwo, WithTwoAdaptersTheCursorStartsOnTheAdapter) {
  enterVideo();
  EXPECT_EQ(current(video_), kAdapter);
  EXPECT_TRUE(selectable(video_, kAdapter));
  EXPECT_EQ(shown(video_, kAdapter), "GL 3.3 device");
  // The adapter's name is cut to its first 19 characters.
  press(kRight);
  EXPECT_EQ(shown(video_, kAdapter), "Second Display Adap");
  press(kRight);  // no third
  EXPECT_EQ(item(video_, kAdapter)->value, 1);
}

TEST_F(FeVideoTwo, AnAdapterWithoutEffectsBuffersForcesThemOffAndLocksThem) {
  ASSERT_EQ(gAdapterCount, 2u);
  EXPECT_EQ(gAdapterList->effectsSupported, 1);
  EXPECT_EQ(gAdapterList->next->effectsSupported, 0);
  enterVideo();
  struct Step {
    int32_t row;
    uint64_t button;
    const char* effects;
    bool unlocked;
    const char* mode;
  } steps[] = {
      {kAdapter, kRight, "Off", false, "640x480x32"},  // the same mode on the second adapter
      {kAdapter, kLeft, "Off", true, "640x480x32"},    // back: unlocked, but still off
      {kEffects, kRight, "On", true, "640x480x32"},
      {kScreenRes, kRight, "On", true, "800x600x16"},
      {kAdapter, kRight, "Off", false, "640x480x32"},  // no 800x600x16 there: its first mode
      {kScreenRes, kRight, "Off", false, "800x600x32"},
      {kAdapter, kLeft, "Off", true, "800x600x32"},
  };
  for (const Step& s : steps) {
    goTo(video_, s.row);
    press(s.button);
    SCOPED_TRACE(shown(video_, kAdapter));
    EXPECT_EQ(shown(video_, kEffects), s.effects);
    EXPECT_EQ(selectable(video_, kEffects), s.unlocked);
    EXPECT_EQ(shown(video_, kScreenRes), s.mode);
  }
}

TEST_F(FeVideoTwo, ANewAdapterGetsANewDeviceInOrder) {
  AdapterInfo* first = gAdapterList;
  AdapterInfo* second = first->next;
  enterVideo();
  run(video_, {{kAdapter, kRight}, {kScreenRes, kRight}});
  EXPECT_EQ(shown(video_, kScreenRes), "800x600x32");
  apply();
  const std::vector<std::string> work = deviceWork();
  ASSERT_GE(work.size(), 3u);
  EXPECT_EQ(work[0], "CreateDevice(1)");
  EXPECT_EQ(work[1], resetOf(800, 600, D3DFMT_X8R8G8B8));
  EXPECT_EQ(countOf(work, "CreateDevice(1)"), 1u);
  EXPECT_EQ(countOf(work, "CreateDevice(0)"), 0u);
  EXPECT_EQ(gCurrentAdapter, second);
  EXPECT_EQ(first->device, nullptr);
  EXPECT_NE(second->device, nullptr);
  EXPECT_EQ(rend_get_device(), second->device);
  EXPECT_EQ(second->currentMode, second->FindDisplayMode(800, 600, 32));
  EXPECT_EQ(gUseEffectsBuffers, 0);
  const size_t modeLine = logText().find("Setting FullScreen Mode: 800x600x");
  const size_t deviceLine = logText().find("Created HAL Device");
  EXPECT_NE(modeLine, std::string::npos);
  EXPECT_LT(modeLine, deviceLine);
  const RenderSection r = renderSection(settings_text());
  EXPECT_EQ(r.values.at("Adapter"), "1");
  EXPECT_EQ(r.values.at("ScreenWidth"), "800");
  EXPECT_EQ(r.values.at("UseEffectsBuffers"), "0");
  EXPECT_EQ(current(video_), kAdapter);  // two adapters: back on the adapter

  // From there a new mode on the same adapter resets it, and the first adapter comes back with
  // a device of its own.
  run(video_, {{kScreenRes, kLeft}});
  apply();
  EXPECT_EQ(deviceWork()[0], resetOf(640, 480, D3DFMT_X8R8G8B8));
  EXPECT_EQ(countOf(deviceWork(), "CreateDevice(1)"), 0u);
  run(video_, {{kAdapter, kLeft}});
  EXPECT_TRUE(selectable(video_, kEffects));
  apply();
  EXPECT_EQ(deviceWork()[0], "CreateDevice(0)");
  EXPECT_EQ(gCurrentAdapter, first);
  EXPECT_EQ(second->device, nullptr);
  EXPECT_EQ(renderSection(settings_text()).values.at("Adapter"), "0");
}

TEST_F(FeVideoTwo, RestoreDefaultReturnsToTheAdapterInUse) {
  enterVideo();
  run(video_, {{kAdapter, kRight}, {kScreenRes, kRight}, {kVideoRestore, kAccept}});
  EXPECT_EQ(item(video_, kAdapter)->value, 0);
  EXPECT_EQ(shown(video_, kAdapter), "GL 3.3 device");
  EXPECT_EQ(shown(video_, kScreenRes), "640x480x32");
  EXPECT_EQ(shown(video_, kEffects), "On");
  EXPECT_TRUE(selectable(video_, kEffects));
  apply();
  EXPECT_EQ(countOf(deviceWork(), "CreateDevice(1)"), 0u);
  EXPECT_EQ(gCurrentAdapter, gAdapterList);
}

// The second adapter's current mode is its desktop (a windowed run): not in its list, so Apply
// does not switch to it and stays on the adapter in use.
TEST_F(FeVideoTwo, ApplyNeverSwitchesToAModeTheAdapterDoesNotList) {
  AdapterInfo* second = gAdapterList->next;
  second->SetWindowedMode(1024, 768);
  ASSERT_NE(second->currentMode, nullptr);
  enterVideo();
  run(video_, {{kScreenRes, kLeft}, {kAdapter, kRight}});  // 640x480x16 is not on the second adapter
  EXPECT_EQ(shown(video_, kScreenRes), "1024x768x32");
  apply();
  EXPECT_EQ(countOf(deviceWork(), "CreateDevice(1)"), 0u);
  EXPECT_EQ(gCurrentAdapter, gAdapterList);
  EXPECT_EQ(item(video_, kAdapter)->value, 0);
  EXPECT_EQ(renderSection(settings_text()).values.at("Adapter"), "0");
  EXPECT_EQ(renderSection(settings_text()).values.at("ScreenWidth"), "640");
}

// ---------------------------------------------------------------- Advanced Options

struct FilterCase {
  const char* name;
  DWORD filterCaps;
  bool lodBias;
  const char* mipTop;
  const char* magTop;
  const char* minTop;
  const char* restored[3];  // the three filters after Restore Default
};
void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

class FeAdvancedFilters : public FeVideo, public testing::WithParamInterface<FilterCase> {
 protected:
  std::vector<d3d8host::AdapterSpec> adapterSpecs() const override {
    d3d8host::AdapterSpec s = firstAdapter();
    s.caps.TextureFilterCaps = GetParam().filterCaps;
    s.caps.RasterCaps = GetParam().lodBias ? D3DPRASTERCAPS_MIPMAPLODBIAS : 0;
    return {s};
  }
  std::string settingsFile() const override { return "[Render]\r\nMipBias=-2\r\n"; }
};

TEST_P(FeAdvancedFilters, EachFilterStopsAtWhatTheAdapterOffers) {
  const FilterCase& c = GetParam();
  enterAdvanced();
  EXPECT_EQ(selectable(advanced_, kMipBias), c.lodBias);
  EXPECT_EQ(current(advanced_), c.lodBias ? kMipBias : kMipFilter);
  EXPECT_EQ(item(advanced_, kMipBias)->value, -2);
  const struct {
    int32_t row;
    const char* top;
  } rows[] = {{kMipFilter, c.mipTop}, {kMagFilter, c.magTop}, {kMinFilter, c.minTop}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.row);
    goTo(advanced_, r.row);
    for (int i = 0; i < 6; ++i) press(kRight);
    EXPECT_EQ(shown(advanced_, r.row), r.top);
    for (int i = 0; i < 6; ++i) press(kLeft);
    EXPECT_EQ(shown(advanced_, r.row), "Off");
  }
  goTo(advanced_, kAdvancedRestore);
  press(kAccept);
  EXPECT_EQ(item(advanced_, kMipBias)->value, 0);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(shown(advanced_, kMipFilter + i), c.restored[i]) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Caps, FeAdvancedFilters,
    testing::Values(
        FilterCase{"everything",
                   D3DPTFILTERCAPS_MIPFPOINT | D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT |
                       D3DPTFILTERCAPS_MAGFLINEAR | D3DPTFILTERCAPS_MAGFANISOTROPIC | D3DPTFILTERCAPS_MAGFAFLATCUBIC |
                       D3DPTFILTERCAPS_MAGFGAUSSIANCUBIC | D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR |
                       D3DPTFILTERCAPS_MINFANISOTROPIC,
                   true, "Bilinear", "Gaussian Cubic", "Anisotropic", {"Bilinear", "Bilinear", "Bilinear"}},
        FilterCase{"flat_cubic_magnification",
                   D3DPTFILTERCAPS_MIPFPOINT | D3DPTFILTERCAPS_MAGFAFLATCUBIC | D3DPTFILTERCAPS_MINFLINEAR, true,
                   "Point", "Flat Cubic", "Bilinear", {"Point", "Bilinear", "Bilinear"}},
        FilterCase{"point_only_without_bias",
                   D3DPTFILTERCAPS_MIPFPOINT | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MINFPOINT, false, "Point",
                   "Point", "Point", {"Point", "Point", "Point"}},
        FilterCase{"nothing", 0, false, "Off", "Off", "Off", {"Off", "Off", "Off"}}),
    [](const testing::TestParamInfo<FilterCase>& i) { return std::string(i.param.name); });

TEST_F(FeVideo, AdvancedApplyWritesTheFiltersAndHoldsTheBias) {
  enterAdvanced();
  run(advanced_, {{kMipBias, kRight, 2}, {kMipFilter, kLeft}, {kMagFilter, kRight}, {kMinFilter, kLeft, 2}});
  goTo(advanced_, kAdvancedApply);
  press(kAccept);
  EXPECT_EQ(gMipBiasSetting, 2);
  EXPECT_EQ(gMipBias, 0);  // the front end runs at bias 0
  EXPECT_EQ(gMipFilter, 1);
  EXPECT_EQ(gMagFilter, 3);
  EXPECT_EQ(gMinFilter, 0);
  const RenderSection r = renderSection(settings_text());
  for (const char* key : kRenderKeys) EXPECT_EQ(r.counts.count(key) ? r.counts.at(key) : 0, 1) << key;
  EXPECT_EQ(r.values.at("MipBias"), "2");
  EXPECT_EQ(r.values.at("MipFilter"), "1");
  EXPECT_EQ(r.values.at("MagFilter"), "3");
  EXPECT_EQ(r.values.at("MinFilter"), "0");
  EXPECT_FALSE(selectable(advanced_, kAdvancedApply));
  EXPECT_EQ(current(advanced_), kMipBias);
  // Back and in again, the screen shows what was applied.
  press(kBack);
  ASSERT_TRUE(reach(video_));
  goTo(video_, kAdvanced);
  press(kAccept);
  ASSERT_TRUE(reach(advanced_));
  EXPECT_EQ(item(advanced_, kMipBias)->value, 2);
  EXPECT_EQ(shown(advanced_, kMipFilter), "Point");
  EXPECT_EQ(shown(advanced_, kMagFilter), "Anisotropic");
  EXPECT_EQ(shown(advanced_, kMinFilter), "Off");
}

// ---------------------------------------------------------------- the mip bias and the handler

// The front end's handler on the main loop, with the keyboard read by the loop's own passes.
class FeVideoInPlay : public fe_test::FeHandler {
 protected:
  void SetUp() override {
    FeHandler::SetUp();
    test_support::TestClock::step = 0;
    test_support::TestClock::setMs(5000);
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    PadInit(&gPad, 0, 0);
    inputDefaultButtonMap(&gPad);
  }
  void TearDown() override {
    FeHandler::TearDown();
    FE_MAIN_ReleaseLoadingPictures();
    ReleaseInputDevices();
  }
  // One pass of the main loop, 0.1 s later; a key pressed for a pass and released for a pass.
  static void pass() {
    test_support::TestClock::setMs(test_support::TestClock::ms() + 100);
    mainRunPass();
  }
  static void key(int sdl) {
    dinput_test_push_key(sdl, true);
    pass();
    dinput_test_push_key(sdl, false);
    pass();
  }
};

TEST_F(FeVideoInPlay, TheAppliedMipBiasReachesTheGameWhenTheFrontEndIsLeft) {
  mainPushHandler(&gFrontEndHandler);
  EXPECT_EQ(gMipBiasSetting, -2);  // the bias in use, kept as the chosen one
  EXPECT_EQ(gMipBias, 0);
  pass();
  FE_SCREEN* advanced = gFeScreens[FE_SCREEN_ADVANCED_VIDEO_OPTIONS];
  FE_MENU* menu = FE_SCREEN_GetMenu(advanced);
  FE_GoToScreen(advanced);
  for (int i = 0; i < 100 && !(gCurrentScreen == advanced && !gFeState.transition.running); ++i) pass();
  ASSERT_EQ(gCurrentScreen, advanced);
  ASSERT_EQ(FE_MENU_GetCurrent(menu), 0);
  key(kSdlScancodeRight);
  EXPECT_EQ(FE_MENU_GetOption(menu, 0)->value, -1);
  for (int i = 0; i < 5; ++i) {
    key(kSdlScancodeDown);
    for (int k = 0; k < 10 && menu->current != menu->target; ++k) pass();
  }
  ASSERT_EQ(FE_MENU_GetCurrent(menu), 5);
  key(kSdlScancodeReturn);
  EXPECT_EQ(gMipBiasSetting, -1);
  EXPECT_EQ(renderSection(settings_text()).values["MipBias"], "-1");
  for (int i = 0; i < 3; ++i) pass();
  EXPECT_EQ(gMipBias, 0);  // the front end runs at bias 0
  mainPopHandler();
  EXPECT_EQ(gMipBias, -1);
}

}  // namespace
