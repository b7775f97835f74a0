#pragma once
// The effect primitives and shockwaves as the game runs them: the main loop's own step of the
// primitives at 1/60 s, and the world render pass on the trace device with the hooks the game's
// start-up installs, over the world pass fixture's scene and camera (the game scene).
#include <gtest/gtest.h>

#include "core/inspector.h"
#include "core/main.h"
#include "game/game.h"
#include "game/hooks.h"
#include "game/mainloop.h"
#include "psys/fxprims.h"
#include "psys/shockwave.h"
#include "render/xbworld_fixture.h"

namespace fxprims_test {

class FxPrimsTest : public xbworld_test::XbworldTest {
 protected:
  void SetUp() override {
    XbworldTest::SetUp();
    gameInstallHooks();
    gGameScene = scene_;
    gParticlesSwitch = 1;
    xmathIdentityMatrix(&frame);
    frame.m[12] = 2, frame.m[13] = 0, frame.m[14] = -5;
  }
  void TearDown() override {
    shockwaveClearScene(nullptr);
    torus_clear_scene(nullptr);
    hemisphere_clear_scene(nullptr);
    fxlight_clear_scene(nullptr);
    gGameScene = nullptr;
    XbworldTest::TearDown();
  }
  // One pass's step of the primitives at 1/60 s.
  static void step(int n = 1) {
    for (int i = 0; i < n; ++i) {
      gFrameTime = 1.0f / 60.0f;
      ++gFrameCount;
      mainStepEffectPrimitives();
    }
  }
  static float red(uint32_t handle) {
    FXLIGHT* f = fxlight_get(handle);
    return f && f->light ? f->light->modelLight->colour[0] : -1.0f;
  }
  xmathMatrix frame{};
};

}  // namespace fxprims_test
