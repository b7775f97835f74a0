#pragma once
// Live particle systems as the game runs them: definitions from our writer registered through
// the bundle loader, the manager made by its start-up initialiser, and frames of the game's own
// order (the world update advances world time, then the main loop's effects step runs the
// particle manager and the effect primitives), at 1/60 s unless a test asks for other frames.
#include <gtest/gtest.h>

#include <vector>

#include "core/handle.h"
#include "core/main.h"
#include "core/platform/vyx/pcwin.h"
#include "game/mainloop.h"
#include "psys/ParticleManager.h"
#include "psys/ParticleSystem.h"
#include "psys_fixture.h"
#include "render/world.h"

namespace psys_test {

class PsysLive : public PsysTest {
 protected:
  void SetUp() override {
    PsysTest::SetUp();
    gFieldsPerSecond = 59.82f;
    particlemgr_init();
  }
  void TearDown() override {
    particlemgr_shutdown();
    gFrameTime = 1.0f / 60.0f;
    PsysTest::TearDown();
  }
  // Frames of the game: world time moves on, then the effects step.
  static void frames(int n = 1, float seconds = 1.0f / 60.0f) {
    for (int i = 0; i < n; ++i) {
      gFrameTime = seconds;
      worldUpdateObjects(seconds);
      mainStepEffectPrimitives();
    }
  }
  // A definition that emits a burst of count particles every interval ticks, each living life
  // ticks, moving up at speed metres a tick.
  static toollib::PsysDefDesc emitter(const std::string& name, uint16_t interval, uint16_t count, int32_t life,
                                      bool continuous, float emissionTime = 30, float speed = 0) {
    toollib::PsysDefDesc d = plainDef(name);
    d.flags = continuous ? PSYS_FLAG_CONTINUOUS : 0;
    d.emissionTime = emissionTime;
    d.minInterval = d.maxInterval = interval;
    d.minBurst = d.maxBurst = count;
    d.life = life;
    d.maxParticles = 4096;
    d.speed = speed;
    return d;
  }
  static uint32_t at(const char* name, xmathVector p, uint32_t flags = 0, int32_t room = -1,
                     SCENE* scene = nullptr) {
    return create_particle_system(name, &p, nullptr, nullptr, -1, 1.0f, scene, room, flags);
  }
  static ParticleSystem* sys(uint32_t handle) { return particlemgr_get(handle); }
  // The live particles of a system, in block order.
  static std::vector<Particle*> particles(ParticleSystem* s) {
    std::vector<Particle*> out;
    if (!s) return out;
    for (ParticleBlock* b = s->blocks; b; b = b->next)
      for (Particle& p : b->slots)
        if (p.flags & PARTICLE_IN_USE) out.push_back(&p);
    return out;
  }
  static int32_t blocks(const ParticleSystem* s) {
    int32_t n = 0;
    for (const ParticleBlock* b = s ? s->blocks : nullptr; b; b = b->next) ++n;
    return n;
  }
  static int32_t poolTotal() {
    const PARTICLE_MANAGER& m = gParticleManager;
    return m.freeBlocks + m.deferredBlocks + m.heldBlocks + m.cachedBlocks;
  }
};

}  // namespace psys_test
