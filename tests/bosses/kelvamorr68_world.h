#pragma once
// The final battle's fixture: Kelvamorr of 100 in the hydro tank's front box, the hero pinned away
// in the corridor, and the steps the final battle's tests share (the tank lowered, a smash, the
// three smashes, traced frames).
#include <string>
#include <vector>

#include "bosses/kelvamorr_world.h"
#include "ai/controlstate.h"
#include "core/platform/vyx/plat.h"
#include "level/destruct.h"
#include "render/object.h"

namespace kelvamorr68_world {
using kelvamorr_world::KelvamorrWorld;

class Kelvamorr68 : public KelvamorrWorld {
 protected:
  // The boss of 100 in the tank's front box, the hero away in the corridor.
  void startFinal() {
    startBattle(KELVAMORR68_TYPE, 100.0f, 0, 129.0f, 6.35f);
    ASSERT_TRUE(gKelva68.arena) << gDebugText;
    start = float(gKelva68.startHealth);
    pinHero(2, 0);
  }
  // Drives him down below a quarter and waits for the tank to come down.
  void lowerTank() {
    boss->health = 20;
    for (int i = 0; i < 600 && gKelva68.hoist != KELVA68_HOIST_LOWERED; ++i) frames(1);
    ASSERT_EQ(gKelva68.hoist, KELVA68_HOIST_LOWERED);
    ASSERT_TRUE(gKelva68.tankUsable);
  }
  // He is driven (as the hero's front grab sends him) while he stands in the tank's box.
  void smash() {
    placeAt(129.0f, -5.0f, 6.35f);
    controlStateSet(boss, &kelva68Driven, 0);
    frames(2);
  }
  float start = 0;  // his health at the battle's start
  void placeAt(float x, float y, float z) {
    for (xmathMatrix& m : boss->sceneObject->placement) m.m[12] = x, m.m[13] = y, m.m[14] = z;
  }
  // The freak tube stands as the destructible the mission's loader makes of its record (a plain
  // level object of its model when plainTube).
  void heroMade() override {
    const char* kTube = "blowup_freaktube";
    const int want = copies.count(kTube) ? copies.at(kTube) : 1;
    if (!plainTube) copies[kTube] = 0;
    KelvamorrWorld::heroMade();
    if (plainTube) return;
    copies[kTube] = want;
    for (int i = 0; i < want; ++i) {
      xmathMatrix m;
      xmathTranslationMatrix(&m, 121.0f, -5.0f, -12.4f);
      tube = destructCreate(DESTRUCT_PIECE, &propModels.at(kTube)->model, &m, 1, nullptr);
      ASSERT_NE(tube, nullptr);
    }
  }
  // The three smashes, each into the tank lowered anew, ending in the kill.
  void smashThrice() {
    for (int hit = 0; hit < 3; ++hit) {
      lowerTank();
      smash();
      if (hit == 2) return;
      frames(120);
      for (int i = 0; i < 1200 && gKelva68.hoist != KELVA68_HOIST_UP; ++i) frames(1);
      ASSERT_EQ(gKelva68.hoist, KELVA68_HOIST_UP);
    }
  }
  // The frames (from now, over n) at which a line starting with the text was traced.
  std::vector<int> tracedAt(const std::string& text, int n) {
    std::vector<int> at;
    size_t seen = traced(text).size();
    for (int i = 0; i < n; ++i) {
      frames(1);
      const size_t now = traced(text).size();
      if (now > seen) at.push_back(i);
      seen = now;
    }
    return at;
  }
  bool plainTube = false;
  LEVEL_OBJECT* tube = nullptr;
};
}  // namespace kelvamorr68_world
