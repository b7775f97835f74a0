#pragma once
// The front end's 23 screens set up as the handler's enter makes them, in a working directory of
// the test's own (where "data\credits.txt" lies as a loose file), driven by the front end's own
// update; and the glyphs of what was printed, read back from the quads: every sprite of the set
// has a u range of its own, so a quad names its glyph.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/inputxb.h"
#include "core/pending.h"
#include "fe_fixture.h"
#include "frontend/fe_menu.h"
#include "frontend/fe_screen.h"
#include "frontend/fe_transition.h"
#include "render/Print.h"
#include "render/vramtex.h"
#include "render/world.h"
#include "render/print_fixture.h"

namespace fe_test {
class FrontEndSetupTest : public FrontEndTest {
 protected:
  // The credits file the set-up finds; null for none.
  virtual const char* credits() const { return nullptr; }
  void SetUp() override {
    FrontEndTest::SetUp();
    namespace fs = std::filesystem;
    const char* tmp = std::getenv("RAVVIK_TEST_TMP");
    const fs::path base = tmp ? fs::path(tmp) : fs::temp_directory_path();
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    dir_ = base / ("fe_setup_" + std::string(info->test_suite_name()) + "_" + info->name() + "_" +
                   std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "data");
    old_ = fs::current_path();
    fs::current_path(dir_);
    if (const char* text = credits()) writeCredits(text);
    // Each sprite's u range starts at id / 1024: a glyph quad's first u names its sprite.
    VRAM_SET set;
    set.sprites.resize(VRAM_SPRITE_COUNT, test_support::printSprite(6, 10, 6));
    for (uint32_t id = 0; id < VRAM_SPRITE_COUNT; ++id) {
      set.sprites[id].uMin = float(id) / 1024.0f;
      set.sprites[id].uMax = set.sprites[id].uMin + 1.0f / 4096.0f;
    }
    set.pageCount = 1;
    vramtexUseSet(std::move(set));
    PrintInit(117);
    gPadHeld = gPadPrev = 0;
    gGalleryOwnsBack = 0;
    gMenuScrollTop = 0;
    std::memset(static_cast<void*>(&gFeState), 0, sizeof gFeState);
    FE_SCREEN_STACK_Init(&gFeState.stack);
    FE_TRANSITION_Init(&gFeState.transition);
    FE_Setup();
    FE_SCREEN_Activate(gCurrentScreen);
    // The front-end scene the front door makes: an empty one, so the screens run.
    gFeState.scene = worldCreateScene(nullptr);
    pending::clear();
  }
  void TearDown() override {
    FE_FRONTDOOR_Shutdown();  // a door a test put up
    FE_TRANSITION_Free(&gFeState.transition);
    FE_Shutdown();
    if (gFeState.scene) worldDestroyScene(gFeState.scene);
    worldReapDestroyed();
    gFeState.scene = nullptr;
    gPadHeld = gPadPrev = 0;
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
    FrontEndTest::TearDown();
  }
  void writeCredits(const std::string& text) const {
    std::ofstream out(dir_ / "data" / "credits.txt", std::ios::binary);
    out << text;
  }
  // One front-end frame with these buttons held.
  static void frame(uint64_t held = 0) {
    gPadPrev = gPadHeld;
    gPadHeld = held;
    FE_MAIN_Update();
  }
  // Shows the screen as the current one, entered and active, without a transition.
  static FE_SCREEN* show(FE_SCREEN_ID id) {
    FE_SCREEN* s = gFeScreens[id];
    gCurrentScreen = s;
    FE_SCREEN_Enter(s);
    FE_SCREEN_Activate(s);
    return s;
  }
  struct Glyph {
    float x, y;
    char c;
  };
  // The glyphs of the font written since watch(), in the order they were drawn.
  std::vector<Glyph> glyphs(int32_t font) const {
    std::vector<Glyph> out;
    const std::vector<PRIM_VERTEX> v = written();
    for (size_t i = 0; i + 4 <= v.size(); i += 4) {
      const int32_t id = int32_t(std::lround(v[i].u * 1024.0f));
      if (id < font || id >= font + 136) continue;
      out.push_back({v[i].x, v[i].y, char(id - font + 33)});
    }
    return out;
  }
  // The characters of the font printed on the line of glyphs nearest y (within 8 units),
  // left to right, that lie between x0 and x1.
  std::string line(int32_t font, float y, float x0 = -1000.0f, float x1 = 1000.0f) const {
    std::vector<Glyph> g = glyphs(font);
    std::vector<Glyph> on;
    for (const Glyph& one : g)
      if (std::fabs(one.y - y) < 8.0f && one.x >= x0 && one.x < x1) on.push_back(one);
    std::stable_sort(on.begin(), on.end(), [](const Glyph& a, const Glyph& b) { return a.x < b.x; });
    std::string s;
    float lastX = -1e9f;
    for (const Glyph& one : on) {
      if (one.x == lastX) continue;  // an outline or second pass of the same glyph
      s += one.c;
      lastX = one.x;
    }
    return s;
  }

  std::filesystem::path dir_, old_;
};
}  // namespace fe_test
