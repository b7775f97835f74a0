#pragma once
// The HUD on the trace device: the printer's sprite set, a hero level object, the level start's
// two HUD calls, and the game handler's own update and draw as a main-loop pass runs them. The
// recorded screen quads of the frame are read back from the sprite pool.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "camera/camera.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "core/pending.h"
#include "frontend/hud.h"
#include "game/game.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "psys/gobj.h"
#include "render/appresource.h"
#include "render/object.h"
#include "render/print_fixture.h"
#include "render/text.h"
#include "render/world.h"
#include "render/xbprim.h"

namespace hud_test {

// The recorded colour of a flat quad: its colour bytes as given, its alpha doubled.
constexpr uint32_t quadColour(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  return ((a * 2) & 0xFF) << 24 | r << 16 | g << 8 | b;
}

struct Quad {
  int32_t sprite;
  int32_t x, y, z, w, h;
  uint32_t left, right;
  uint32_t blend;
  uint32_t flip;
};

class HudTest : public test_support::PrintFixture {
 protected:
  SCENE_OBJECT heroObject;
  AI_DATA heroAi;
  LEVEL_OBJECT hero;

  void SetUp() override {
    PrintFixture::SetUp();
    showCameras(1);
    gCurrentCamera = camera(0);
    gGameFlags = 0;
    gMission = 1;
    gPauseState = 0;
    gDirectorCamActive = 0;
    gCutsceneActive = 0;
    gCutsceneScriptHold = 0;
    gNextMissionPending = 0;
    gWorldFlags = 0;
    gFrameTime = gRealFrameTime = 1.0f / 60.0f;
    gWorldTime = 0.0f;
    gFrameCount = 64;
    gMissionFrameCount = 100;
    gCheatDisableHud = 0;
    gHudSwitch = 1;
    gameResetState();
    gAlarmLevel = 0;
    gMissionCounter = 0;
    gToxicLevel = 0;
    gHealDelay = 1.0f;  // not healing: no pulse unless a test asks for it
    gInfoDialogsShown = 0;
    gMission1HintsEnabled = 0;  // the hint box stays shut unless a test opens its gate
    gHudPromptWord = -1;
    gStrikeTargetCount = 0;
    textSelectLanguage(0);
    hero.sceneObject = &heroObject;
    hero.ai = &heroAi;
    hero.health = hero.maxHealth = 100.0f;
    heroObject.room = 0;
    gPlayerLevelObject = &hero;
    gLevelObjectList = nullptr;
    prepare();
    // The mission start's pool and the level start's HUD calls.
    gobjInit();
    hudInit();
    hudSetupPlayerModel();
    pending::clear();
  }
  void TearDown() override {
    for (SCENE* s = gSceneList; s;) s = worldDestroyScene(s);
    worldReapDestroyed();
    worldReapDestroyed();
    gobjKillAll();
    gobjInit();
    gPlayerLevelObject = nullptr;
    gCurrentCamera = nullptr;
    gAlarmLevel = 0;
    gPauseState = 0;
    gHudFlags = 0;
    PrintFixture::TearDown();
  }
  // Before the level start's HUD calls (a test's models are listed here).
  virtual void prepare() {}
  // One pass's draw step of the game handler; the screen quads it recorded.
  std::vector<Quad> draw() {
    nextPass();
    const uint8_t* from = gPrimVertexBuffer ? gPrimVertexBuffer->writePtr : nullptr;
    gameDraw();
    vertices.clear();
    if (from && gPrimVertexBuffer->writePtr > from) {
      const size_t n = size_t(gPrimVertexBuffer->writePtr - from) / sizeof(PRIM_VERTEX);
      vertices.resize(n);
      std::memcpy(vertices.data(), from, n * sizeof(PRIM_VERTEX));
    }
    std::vector<Quad> out;
    const PRIM_POOLS& p = gPrimPools[gOtherRenderList & 1];
    for (uint32_t i = 0; i < p.spriteCount; ++i) {
      const SPRITE_RECORD& s = p.sprites[i];
      out.push_back(Quad{s.sprite, int32_t(s.x), int32_t(s.y), int32_t(s.z), int32_t(s.width), int32_t(s.height),
                         s.colours[0], s.colours[2], s.blend, s.flipU});
    }
    return out;
  }
  // The vertices the frame's prim blocks wrote (glyphs, ground arrows).
  std::vector<PRIM_VERTEX> vertices;
  // Those of one colour (as recorded: ARGB, 128 full).
  std::vector<PRIM_VERTEX> verticesOf(uint32_t rgba) const {
    std::vector<PRIM_VERTEX> out;
    for (const PRIM_VERTEX& v : vertices)
      if (v.colour == prim_colour_to_argb(rgba)) out.push_back(v);
    return out;
  }
  // The quads of a depth (and, when given, of a sprite id; -1 the untextured quads).
  static std::vector<Quad> at(const std::vector<Quad>& all, int32_t z, int32_t sprite = -2) {
    std::vector<Quad> out;
    for (const Quad& q : all)
      if (q.z == z && (sprite == -2 || q.sprite == sprite)) out.push_back(q);
    return out;
  }
  static std::vector<int32_t> widths(const std::vector<Quad>& qs) {
    std::vector<int32_t> out;
    for (const Quad& q : qs) out.push_back(q.w);
    return out;
  }
  // One pass of the game handler's update (the dog-tag pop-up, the world) and then its draw.
  // The game camera is not built: the update runs without a current camera.
  std::vector<Quad> frame() {
    CAMERA* current = gCurrentCamera;
    gCurrentCamera = nullptr;
    gameUpdate();
    gCurrentCamera = current;
    return draw();
  }
};

}  // namespace hud_test
