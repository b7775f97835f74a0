// One frame of the HUD's full normal panel on the trace device (the hero's panel with its
// segments and rage bar, a boss panel, the stun meter, the countdown clock, the dog-tag pop-up,
// the objective counter and the STRIKE prompt with its three ground arrows), in microseconds per
// frame, beside the landed sprite and quad adds of as many records as the HUD's frame makes.
#include <benchmark/benchmark.h>

#include <vector>

#include "../support/ratio.h"
#include "ai/ai.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "core/pending.h"
#include "core/platform/vyx/settings.h"
#include "demoset.h"
#include "frontend/hud.h"
#include "host/d3d8host.h"
#include "level/levelobj.h"
#include "particleview.h"
#include "psys/gobj.h"
#include "pc/pcrend.h"
#include "render/camera.h"
#include "render/object.h"
#include "render/text.h"
#include "render/vramtex.h"
#include "render/world.h"
#include "render/xbprim.h"
#include "render/xbrendlist.h"

namespace {

struct Scene {
  bool ok = false;
  CAMERA camera;
  SCENE_OBJECT heroObject;
  AI_DATA heroAi;
  LEVEL_OBJECT hero, boss;
  uint32_t records = 0;
  Scene() {
    if (!toollib::startTraceDevice()) return;
    const std::vector<toollib::DemoBundle> set = toollib::demoSpriteSet();
    vramtexUseSet(vramtexParse(set[0].bytes.data(), set[0].bytes.size(), 4096));
    textSelectLanguage(0);
    for (CAMERA_FRAME& f : camera.frame)
      for (int k = 0; k < 4; ++k) f.worldToScreen.m[k * 5] = 1.0f;
    gVisibleCameras[0] = &camera;
    gVisibleCameraCount = 1;
    gCurrentCamera = &camera;
    gRenderList = 0;
    gOtherRenderList = 1;
    hero.sceneObject = &heroObject;
    hero.ai = &heroAi;
    hero.health = 70.0f;
    hero.maxHealth = 100.0f;
    gPlayerLevelObject = &hero;
    gFrameTime = gRealFrameTime = 1.0f / 60.0f;
    gRage = 80.0f;
    gMissionCounter = (2u << 9) | (5u << 1);
    hudInit();
    hudSetupPlayerModel();
    boss.health = 60.0f;
    boss.maxHealth = 100.0f;
    hudSetBoss(&boss, "boss_head.mdl", 2, 1);
    ok = true;
  }
  // The frame's inputs, renewed every frame as their callers do.
  void inputs() {
    hudSetStunMeter(2.0f, 5.0f);
    if (!gHudClockRunning) hudStartTimer(0, 30, 0, 120.0f);
    if (!gHudDogTag) hudShowDogTagCounter(3, 10, 100.0f, 0.0f);
    gStrikeTargetCount = 3;
    gStrikeTargetFront = gStrikeTargetPosSide = gStrikeTargetNegSide = 1;
    // The arrows are drawn while they grow: keep them growing.
    gHudEvent.arrowTimer = 0.0f;
  }
  void hudFrame() {
    worldBeginFrame();
    inputs();
    hudDraw();
    gobjRenderAll();
    hudClockStep();
    ++gFrameCount;
    pending::clear();
  }
};
Scene& scene() {
  static Scene s;
  return s;
}

void BM_HudDraw(benchmark::State& state) {
  Scene& s = scene();
  if (!s.ok) {
    state.SkipWithError("no back end");
    return;
  }
  s.hudFrame();
  s.records = gPrimPools[gOtherRenderList & 1].spriteCount;
  for (auto _ : state) s.hudFrame();
  state.counters["records"] = double(s.records);
}
BENCHMARK(BM_HudDraw)->Unit(benchmark::kMicrosecond);

// The peer: as many sprite and quad adds as the HUD's frame recorded, half of each.
void BM_SpriteAdds(benchmark::State& state) {
  Scene& s = scene();
  if (!s.ok) {
    state.SkipWithError("no back end");
    return;
  }
  const uint32_t n = s.records ? s.records : 30;
  for (auto _ : state) {
    worldBeginFrame();
    for (uint32_t i = 0; i < n; ++i) {
      if (i & 1) add_prim_2d_quad_gouraud(nullptr, int32_t(i), 40, 50100, 35, 9, 0xFF00003Fu, 0xFF0062B3u, 0xFF00003Fu,
                                          0xFF0062B3u, 0);
      else add_prim_sprite(nullptr, 37, 26, int32_t(i), 50000, 184, 73, 0x80808080u, 1.0f, 0, 0);
    }
  }
}
BENCHMARK(BM_SpriteAdds)->Unit(benchmark::kMicrosecond);

}  // namespace

RATIO_BENCH_MAIN(reporter.printRatio("hud_draw", "BM_HudDraw", "BM_SpriteAdds"))
