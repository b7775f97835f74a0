// Drives the HUD for 300 frames on the trace device with inputs read from the bytes (the layout
// is tools/lib/hudinput.h): the hero's health and maximum, rage and its threshold, a boss with
// its health and kind, stun calls, the clock's fields, dog-tag calls, prompt requests, strike
// targets and the three modes, with values that are negative, not a number or infinite. Every
// frame's recorded screen quads and prim-block vertices must be finite, and no check may fail.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ai/ai.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "core/platform/vyx/settings.h"
#include "demoset.h"
#include "frontend/hud.h"
#include "fuzz_support.h"
#include "host/d3d8host.h"
#include "hudinput.h"
#include "particleview.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "psys/gobj.h"
#include "pc/pcrend.h"
#include "pc/pcrendutil.h"
#include "render/appresource.h"
#include "render/camera.h"
#include "render/object.h"
#include "render/text.h"
#include "render/vramtex.h"
#include "render/world.h"
#include "render/xbprim.h"
#include "render/xbrendlist.h"

namespace {
constexpr int kFrames = 300;

bool gStarted = false;
CAMERA gCamera;

void start() {
  if (gStarted) return;
  gStarted = true;
  fuzz_support::install();
  if (!toollib::startTraceDevice()) std::abort();
  const std::vector<toollib::DemoBundle> set = toollib::demoSpriteSet();
  vramtexUseSet(vramtexParse(set[0].bytes.data(), set[0].bytes.size(), 4096));
  textSelectLanguage(0);
  for (CAMERA_FRAME& f : gCamera.frame) {
    f.worldToScreen = xmathMatrix{};
    for (int k = 0; k < 4; ++k) f.worldToScreen.m[k * 5] = 1.0f;
  }
  gRenderList = 0;
  gOtherRenderList = 1;
  worldBeginFrame();
}

// The next pass: the lists flip and start anew. What a frame recorded is checked, not executed:
// the device's draw of prim blocks and sprites has fuzz targets of its own.
void nextPass() {
  gRenderList ^= 1;
  gOtherRenderList ^= 1;
  worldSubmitFrame(0);
  worldBeginFrame();
  worldReapDestroyed();
}

void checkFinite(const uint8_t* from) {
  const PRIM_POOLS& p = gPrimPools[gOtherRenderList & 1];
  for (uint32_t i = 0; i < p.spriteCount; ++i) {
    const SPRITE_RECORD& s = p.sprites[i];
    if (!std::isfinite(s.x) || !std::isfinite(s.y) || !std::isfinite(s.width) || !std::isfinite(s.height)) std::abort();
  }
  if (!from || !gPrimVertexBuffer || gPrimVertexBuffer->writePtr < from) return;
  const size_t n = size_t(gPrimVertexBuffer->writePtr - from) / sizeof(PRIM_VERTEX);
  for (size_t i = 0; i < n; ++i) {
    PRIM_VERTEX v;
    std::memcpy(&v, from + i * sizeof(PRIM_VERTEX), sizeof v);
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) std::abort();
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  start();
  const size_t records = size / toollib::HUD_INPUT_BYTES;
  if (!records) return 0;
  SCENE_OBJECT heroObject;
  AI_DATA heroAi;
  LEVEL_OBJECT hero, boss;
  hero.sceneObject = &heroObject;
  hero.ai = &heroAi;
  gPlayerLevelObject = &hero;
  gLevelObjectList = nullptr;
  gVisibleCameras[0] = &gCamera;
  gVisibleCameraCount = 1;
  gCurrentCamera = &gCamera;
  gGameFlags = 0;
  gMission = 1;
  gInfoDialogsShown = 0;
  gRealFrameTime = 1.0f / 60.0f;
  gobjInit();
  hudInit();
  hudSetupPlayerModel();
  hudResetTimer();
  for (int f = 0; f < kFrames; ++f) {
    const uint8_t* b = data + (size_t(f) % records) * toollib::HUD_INPUT_BYTES;
    using toollib::hudInputFloat;
    hero.health = hudInputFloat(b[0], 2.0f);
    hero.maxHealth = hudInputFloat(b[1], 2.0f);
    gRage = hudInputFloat(b[2], 1.0f);
    gPlayerStats.rageThreshold = hudInputFloat(b[3], 1.0f);
    boss.health = hudInputFloat(b[4], 1.0f);
    boss.maxHealth = 100.0f;
    if (b[5] & 0x8) hudSetBoss(&boss, "boss_head.mdl", b[5] & 7, 1);
    if (b[5] & 0x10) hudRemoveBossModel();
    const uint8_t calls = b[6];
    if (calls & 1) hudSetStunMeter(hudInputFloat(b[7], 0.5f), hudInputFloat(b[8], 0.5f));
    if (calls & 2) hudShowDogTagCounter(b[13], b[13] & 3, float(b[7] & 15) * 0.1f, float(b[8] & 7) * 0.5f);
    if (calls & 4) hudStartTimer(b[11] & 7, (b[11] >> 1) & 7, b[11] & 3, float(b[11] & 63));
    if (calls & 8) hudResetTimer();
    gDirectorCamActive = (calls & 16) ? 1 : 0;
    gPauseState = (calls & 32) ? 2 : 0;
    if (calls & 64) hudPlayerModelEndLoop();
    if (calls & 128) hudPlayerModelSetAnim(int8_t(b[12]));
    gHudPromptWord = int8_t(b[9]);
    gStrikeTargetCount = b[10] & 3;
    gStrikeTargetFront = (b[10] >> 2) & 1;
    gStrikeTargetPosSide = (b[10] >> 3) & 1;
    gStrikeTargetNegSide = (b[10] >> 4) & 1;
    heroAi.busyWord = (b[10] >> 5) & 1;
    const int32_t mode = (b[10] >> 6) & 3;
    hudSetMode(mode == 3 ? 0 : mode);
    gAlarmLevel = b[11] >> 6;
    gFrameTime = float(b[14]) / 240.0f;
    textSelectLanguage(b[15] % 5);
    gMissionCounter = uint32_t(b[15] >> 3) << 1 | uint32_t(b[13] & 0xFF) << 9;
    gWorldTime += gFrameTime;
    const uint8_t* from = gPrimVertexBuffer ? gPrimVertexBuffer->writePtr : nullptr;
    gobjUpdateAll();
    gobjFlushKilled();
    hudDraw();
    gobjRenderAll();
    if (gHudClockRunning) hudClockStep();
    checkFinite(from);
    nextPass();
    ++gFrameCount;
  }
  for (SCENE* s = gSceneList; s;) s = worldDestroyScene(s);
  worldReapDestroyed();
  worldReapDestroyed();
  gobjKillAll();
  gobjFlushKilled();
  gPlayerLevelObject = nullptr;
  gDirectorCamActive = 0;
  gPauseState = 0;
  gAlarmLevel = 0;
  return 0;
}
