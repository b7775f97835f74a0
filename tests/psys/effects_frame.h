#pragma once
// The effects layer in a level in play: the corridor mission of our writers with the hero and a
// guard, the main loop's own passes each 1/60 s later on the clock the frame timer reads, the
// named definitions registered as the bundle loader registers our writer's PSYS chunks, and the
// sound emitters made ready. The effect primitives a test leaves are cleared with the level.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/game_frame.h"
#include "psys/fxprims.h"
#include "sound/sndemit.h"
#include "sound/sndscript.h"
#include "support/clock.h"
#include "support/particle_defs.h"

namespace effects_frame_test {

class EffectsFrame : public game_frame_test::GameFrame {
 protected:
  void setUpLevel(const std::vector<std::string>& names) { setUpLevel(names, twoRooms()); }
  // The same on a mission of the test's own (the corridor's rooms and characters, its scripts).
  void setUpLevel(const std::vector<std::string>& names, const toollib::MissionWriter& mission) {
    GameFrame::SetUp();
    defs = std::make_unique<test_support::ParticleDefs>(names, false);
    sndemit_init();
    sndscript_init();
    makeCharacters(mission);
    play(1);  // the frame timer's first reading
  }
  void TearDown() override {
    // The lights a test leaves run out (half a second at most) and give their render lights back.
    play(40);
    particlemgr_clear_scene(nullptr);
    fxlight_clear_scene(nullptr);
    sndemit_free_all();
    sndscript_free_all();
    sndscript_shutdown();
    sndemit_shutdown();
    defs.reset();
    GameFrame::TearDown();
  }
  // Passes of the main loop, each 1/60 s later on the test clock.
  static void play(int n) {
    for (int i = 0; i < n; ++i) {
      test_support::TestClock::now += 16666667ull;
      mainRunPass();
    }
  }
  // The live systems' definition names, oldest first.
  static std::vector<std::string> systems() {
    std::vector<std::string> made;
    for (const ParticleSystem* s = gParticleManager.live; s; s = s->next) made.insert(made.begin(), s->def->name);
    return made;
  }
  static std::vector<FXLIGHT*> lights() {
    std::vector<FXLIGHT*> out;
    for (FXLIGHT* f = gFxLightList; f; f = f->next)
      if (!(f->flags & FXPRIM_DEAD)) out.push_back(f);
    return out;
  }
  // Each test's clock starts far from where the last one left the frame timer.
  static uint64_t startMs() {
    static uint64_t next = 0;
    return next += 100000;
  }
  test_support::TestClock clock{startMs(), 0};
  std::unique_ptr<test_support::ParticleDefs> defs;
};

}  // namespace effects_frame_test
