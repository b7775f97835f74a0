// 4096 live camera-facing particles (the whole pool), one frame's update and the recording of
// their drawing into the primitive buffer on the trace device, beside a plain loop that
// integrates 4096 points under gravity and writes four vertices for each. Prints
// "ratio: particles_vs_plain R" (particle frame time over the plain loop's).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "core/main.h"
#include "core/platform/vyx/pcwin.h"
#include "core/ranrot.h"
#include "psys/ParticleManager.h"
#include "psys/ParticleSystem.h"
#include "psys/psysdef.h"
#include "psyswriter.h"
#include "render/camera.h"
#include "render/vramtex.h"
#include "render/world.h"
#include "render/xbprim.h"
#include "particleview.h"
#include "vramwriter.h"
#include "../support/ratio.h"

namespace {
constexpr int kParticles = 4096;
constexpr int kSystems = 4;

CAMERA gCamera;
SCENE* gScene = nullptr;

// The benchmark library may call BM_Particles several times while it settles on an iteration
// count; the static flag keeps later calls from creating the systems again.
void ready() {
  static bool done = false;
  if (done) return;
  done = true;
  toollib::startParticleTraceDevice();
  const std::vector<uint8_t> inf = toollib::puffSpriteSetInf();
  vramtexUseSet(vramtexParse(inf.data(), inf.size(), 12));
  gFieldsPerSecond = 59.82f;
  ranrot_seed(0);
  particlemgr_init();
  gScene = toollib::particleViewCamera(&gCamera);
  toollib::PsysDefDesc d;
  d.name = "bench_cloud";
  d.sprite = "puff";
  d.flags = PSYS_FLAG_CONTINUOUS | PSYS_DEF_GRAVITY | PSYS_DEF_NO_AGEING;
  d.emissionTime = 30;
  d.shape = 6;  // a cube
  d.sizeX = 2;
  d.radius = toollib::psysConstant(1);
  d.speed = 0.01f;
  d.gravity = -0.0001f;
  // Equal bounds leave the burst size no spread: 4096 / 4 = 1024 particles per system, with
  // maxParticles one above that at 1025.
  d.minBurst = d.maxBurst = kParticles / kSystems;
  d.maxParticles = kParticles / kSystems + 1;
  d.life = 600;
  d.renderKind = PSYS_RENDER_SQUARE;
  d.size = toollib::psysConstant(0.05f);
  d.alpha = toollib::psysConstant(200);
  toollib::PsysChunk c = toollib::writePsys(d);
  particlemgr_register_def(c.body.w.bytes.data(), c.body.size(),
                           reinterpret_cast<const uint8_t*>(c.body.fixups.data()), uint32_t(c.body.fixups.size()));
  for (int i = 0; i < kSystems; ++i) {
    // The four systems stand side by side at x = -1.5, -0.5, 0.5 and 1.5, at depth 10.
    const xmathVector at{float(i) - 1.5f, 0, 10};
    const uint32_t h =
        create_particle_system("bench_cloud", &at, nullptr, nullptr, -1, 1.0f, gScene, -1, PSYS_MANUAL_BURSTS);
    emit_particle_system_burst(h, &at, nullptr);
  }
}

void BM_Particles(benchmark::State& state) {
  ready();
  gVisibleCameras[0] = &gCamera;
  gVisibleCameraCount = 1;
  gCurrentCamera = &gCamera;
  for (auto _ : state) {
    // A fixed step, so the simulated motion does not depend on how fast the benchmark runs.
    gFrameTime = 1.0f / 60.0f;
    ++gFrameCount;
    particlemgr_update();
    particlemgr_render(&gCamera);
    state.PauseTiming();
    // Checked each frame with the clock stopped: a frame with fewer live particles or an undrawn
    // system would make the ratio meaningless, so the run ends instead.
    if (gParticleManager.particlesUsed != kParticles || gParticleManager.drawnSystems != kSystems) std::abort();
    toollib::nextParticleRecording();
    state.ResumeTiming();
  }
}

// The same work without the particle system: points integrated under gravity, four vertices
// each written into a buffer.
void BM_Plain(benchmark::State& state) {
  struct Point {
    float x, y, z, vx, vy, vz, size;
  };
  std::vector<Point> points(kParticles);
  // A 64 by 64 grid with 0.01 spacing: i = 65 lands at x = 0.01, y = 0.01.
  for (int i = 0; i < kParticles; ++i)
    points[size_t(i)] = {float(i % 64) * 0.01f, float(i / 64) * 0.01f, 10, 0, 0.01f, 0, 0.05f};
  std::vector<PRIM_VERTEX> out(size_t(kParticles) * 4);
  // Uses the same 59.82 rate and -0.0001 gravity as ready(). t is about 0.997, and g already
  // includes it, so it is added to the velocity as is.
  const float t = (1.0f / 60.0f) * 59.82f, g = -0.0001f * t;
  for (auto _ : state) {
    PRIM_VERTEX* v = out.data();
    for (Point& p : points) {
      // Velocity changes before position, so each move uses this frame's new speed. From 0.01, vy
      // takes about 100 frames to reach zero and turn downwards.
      p.vy += g;
      p.x += p.vx * t, p.y += p.vy * t, p.z += p.vz * t;
      // s is half the side: size 0.05 gives a quad 0.1 wide. The corners go round its edge, x and
      // z are negated, and the top colour byte 0xC8 is 200, as in d.alpha.
      const float s = p.size;
      *v++ = PRIM_VERTEX{-p.x - s, p.y + s, -p.z, 0, 0, 0, 0xC8FFFFFFu, 0, 0, 0, 0};
      *v++ = PRIM_VERTEX{-p.x + s, p.y + s, -p.z, 0, 0, 0, 0xC8FFFFFFu, 1, 0, 0, 0};
      *v++ = PRIM_VERTEX{-p.x + s, p.y - s, -p.z, 0, 0, 0, 0xC8FFFFFFu, 1, 1, 0, 0};
      *v++ = PRIM_VERTEX{-p.x - s, p.y - s, -p.z, 0, 0, 0, 0xC8FFFFFFu, 0, 1, 0, 0};
    }
    // Exposing the buffer and then clobbering memory forces the vertex writes to happen, though
    // nothing reads them back.
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_Particles)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Plain)->Unit(benchmark::kMicrosecond);

}  // namespace

// The last two strings must match the function names, under which BENCHMARK registers them.
RATIO_BENCH_MAIN(reporter.printRatio("particles_vs_plain", "BM_Particles", "BM_Plain"))
