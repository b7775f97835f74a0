#pragma once
// The hero on the generated hero model, stepped through the state runner with his own
// definition, a flat floor at height 0 and a stick that sets both the pad's analog values and
// its shaped reading.
#include <cmath>
#include <string>
#include <vector>

#include "ai/harek.h"
#include "ai/state_runner.h"
#include "core/gamestate.h"
#include "core/inputxb.h"
#include "heromodel.h"
#include "level/levelobj.h"
#include "level/mission.h"

namespace hero_test {

class HeroRunner : public state_test::StateRunner {
 protected:
  void SetUp() override {
    StateRunner::SetUp();
    harekResetModule();
    gWorldTime = 0;
    gGameFlags = 0;
    gPlayerInvisible = 0;
    gLevelObjectList = nullptr;
    heroModel = &model(toollib::heroModelSpec());
    for (const toollib::AnimSpec& a : toollib::heroAnimSpecs()) heroModel->add(a);
    hero = makeCharacter(&gHarekStateDef, "hero", true);
    settle();
  }
  void TearDown() override {
    gPlayerLevelObject = nullptr;
    gLevelObjectList = nullptr;
    gPlayerInvisible = 0;
    gGameFlags = 0;
    stick(0, 0);
    harekResetModule();
    StateRunner::TearDown();
  }
  // A character on the hero model; the hero is the player from before his first state.
  LEVEL_OBJECT* makeCharacter(const CONTROL_STATE_DEF* def, const char* name, bool player) {
    characters.push_back(std::make_unique<state_test::Character>());
    state_test::Character& c = *characters.back();
    c.name = name;
    c.object.ai = &c.ai;
    c.object.objClass = 0;
    c.object.floorHeight = 0;
    c.object.health = 100;
    c.object.serial = uint16_t(characters.size());
    c.object.sceneObject = object(&heroModel->model);
    c.object.sceneObject->flags |= 0x30000;
    c.object.sceneObject->levelObject = &c.object;
    if (player) {
      gPlayerLevelObject = &c.object;
      gPlayerSceneObject = c.object.sceneObject;
      c.object.flags |= 1;
    }
    controlStateInit(&c.object, def);
    if (def && def->defaultState && !c.ai.currentState) controlStateSet(&c.object, def->defaultState, 0);
    c.object.next = gLevelObjectList;
    gLevelObjectList = &c.object;
    return &c.object;
  }
  // The movement stick: x right, y forward, -127..127.
  static void stick(int x, int y) {
    gPad.leftProcX = int8_t(x);
    gPad.leftProcY = int8_t(y);
    gPad.leftMagnitude = std::sqrt(float(x * x + y * y));
    gPad.leftAngle = gPad.leftMagnitude > 0 ? std::atan2(float(x), float(y)) : 0.0f;
    auto analog = [](int button, int v) { gPad.analog[gPad.map[button]] = uint8_t(v > 127 ? 255 : v * 2); };
    analog(kPadStickUp, y > 0 ? y : 0);
    analog(kPadStickDown, y < 0 ? -y : 0);
    analog(kPadStickLeft, x < 0 ? -x : 0);
    analog(kPadStickRight, x > 0 ? x : 0);
    auto bit = [](uint64_t m, bool on) { gPad.held = on ? (gPad.held | m) : (gPad.held & ~m); };
    bit(BTN_UP, y > 0);
    bit(BTN_DOWN, y < 0);
    bit(BTN_LEFT, x < 0);
    bit(BTN_RIGHT, x > 0);
  }
  // Steps until the state is reached (at most frames); answers whether it was.
  bool stepUntil(const CONTROL_STATE* s, int frames) {
    for (int i = 0; i < frames; ++i) {
      if (hero->ai->currentState == s) return true;
      step();
    }
    return hero->ai->currentState == s;
  }
  // The states the hero passed through, each once in the order reached, from the trace.
  std::vector<std::string> states() const {
    std::vector<std::string> out;
    for (const std::string& line : trace) {
      const size_t at = line.find(" hero: ");
      if (at == std::string::npos) continue;
      const size_t from = at + 7, to = line.find(" passes", from);
      const std::string s = line.substr(from, to - from);
      if (out.empty() || out.back() != s) out.push_back(s);
    }
    return out;
  }
  float y() const { return hero->sceneObject->placement[gMatrixBuffer & 1].m[13]; }
  float z() const { return hero->sceneObject->placement[gMatrixBuffer & 1].m[14]; }
  void stepWorld(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      step();
      gWorldTime += gFrameTime;
      flip();
    }
  }

  scene_test::OwnedModel* heroModel = nullptr;
  LEVEL_OBJECT* hero = nullptr;
};

using States = std::vector<std::string>;

}  // namespace hero_test
