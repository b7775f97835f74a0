#pragma once
// StateRunner: characters on scene objects of a synthetic model, stepped at 1/60 s through the
// control-state machine, with a trace of what each frame did (the state after the frame, the
// passes it took, the animations it started with their start flags, the callbacks called).
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "ai/controlstate.h"
#include "core/gamestate.h"
#include "core/inputxb.h"
#include "core/main.h"
#include "level/levelobj.h"
#include "render/scene_fixture.h"

namespace state_test {

using Trace = std::vector<std::string>;

// The runner the callbacks write into (one at a time).
inline Trace* gTrace = nullptr;
inline void note(const std::string& s) {
  if (gTrace) gTrace->push_back(s);
}

struct Character {
  LEVEL_OBJECT object;
  AI_DATA ai;
  std::string name;
  std::set<uint32_t> seen;  // instance ids already traced
};

class StateRunner : public scene_test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    controlStateClearList();
    gTrace = &trace;
    gFrameTime = 1.0f / 60;
    gPad = PAD_STATE{};
    for (int b = 0; b < kPadButtons; ++b) gPad.map[b] = b < kPadInputs ? b : -1;
    gPlayerLevelObject = nullptr;
    gDirectorCamActive = 0;
    hero = &model(scene_test::chain("runner", 25));  // bone ids 0x1..0x1000000: feet and claws among them
  }
  void TearDown() override {
    controlStateUseCallbacks(nullptr, 0);
    controlStateSetRandomSource(nullptr);
    controlStateClearList();
    gTrace = nullptr;
    for (auto& c : characters) c->object.sceneObject = nullptr;
    SceneTest::TearDown();
  }
  // An animation of the model: id, length in seconds, looping or not.
  void animation(uint16_t id, float seconds, bool loops = false,
                 std::vector<toollib::EventSpec> events = {}) {
    toollib::AnimSpec a = scene_test::anim(id, seconds, loops ? ANIM_FLAG_LOOPS : 0);
    if (!events.empty()) a.channels.push_back(events);
    hero->add(a);
  }
  // A character of the definition, on a scene object of the model, with its callbacks table.
  LEVEL_OBJECT* character(const CONTROL_STATE_DEF* def, const char* name = "c") {
    characters.push_back(std::make_unique<Character>());
    Character& c = *characters.back();
    c.name = name;
    c.object.ai = &c.ai;
    c.object.sceneObject = object(&hero->model);
    c.object.sceneObject->flags |= 0x30000;
    c.object.sceneObject->levelObject = &c.object;
    controlStateInit(&c.object, def);
    if (def && def->defaultState && !c.ai.currentState) controlStateSet(&c.object, def->defaultState, 0);
    return &c.object;
  }
  Character* of(LEVEL_OBJECT* o) {
    for (auto& c : characters)
      if (&c->object == o) return c.get();
    return nullptr;
  }
  // One frame: every character's animations, then its control-state update, then the trace.
  void step(int frames = 1) {
    for (int f = 0; f < frames; ++f) {
      ++frame;
      ++gFrameCount;
      for (auto& c : characters) {
        objectUpdateAnimations(c->object.sceneObject, gFrameTime);
        controlStateUpdate(&c->object);
        std::string line = "f" + std::to_string(frame) + " " + c->name + ": " + stateName(&c->object) +
                           " passes " + std::to_string(gStatePassCount);
        note(line);
        traceStarts(*c);
      }
      gPad.previous = gPad.held;
    }
  }
  void traceStarts(Character& c) {
    for (ANIM_INSTANCE* i = c.object.sceneObject->animations; i; i = i->next) {
      if (!c.seen.insert(i->id).second || i->kind != 0) continue;
      char text[64];
      std::snprintf(text, sizeof text, "start %u flags 0x%x", unsigned(i->animation->id()),
                    unsigned(i->flags & (FADE_IN | HOLD_POSE | ANIM_MIRRORED | 0x1000 | ANIM_NO_HORIZONTAL)));
      note(text);
    }
  }
  // The traced starts already done by set-up are not interesting: forget them.
  void settle() {
    for (auto& c : characters) traceStarts(*c);
    trace.clear();
  }
  static std::string stateName(LEVEL_OBJECT* o) {
    const CONTROL_STATE* s = o->ai->currentState;
    return s ? s->name : "(none)";
  }
  void press(uint64_t mask) { gPad.held |= mask; }
  void release(uint64_t mask) { gPad.held &= ~mask; }

  Trace trace;
  int frame = 0;
  scene_test::OwnedModel* hero = nullptr;
  std::vector<std::unique_ptr<Character>> characters;
};

}  // namespace state_test
