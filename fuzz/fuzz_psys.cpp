// Reads arbitrary bytes as a PSYS chunk: the first four bytes give the number of fix-up entries,
// then the entries (four bytes each), then the body. A tree that is accepted has its sprites
// resolved over a small sprite set and every curve sampled across time and life; then it is
// registered, created as a live system at a point in front of a camera, given in-range
// parameters drawn from the input, run for 60 frames, drawn once into the primitive buffer on the
// trace device (every vertex written must be finite) and killed hard or soft; after a clear
// every block is free again.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "host/le.h"
#include "core/handle.h"
#include "core/main.h"
#include "core/platform/vyx/pcwin.h"
#include "core/ranrot.h"
#include "render/appresource.h"
#include "render/camera.h"
#include "render/world.h"
#include "render/xbprim.h"
#include "psys/ParticleManager.h"
#include "psys/ParticleSystem.h"
#include "psys/psysdef.h"
#include "render/vramtex.h"
#include "particleview.h"
#include "vramwriter.h"

namespace {
CAMERA gCamera;
SCENE* gScene = nullptr;

// One render of the live systems for the camera; every vertex it wrote must be finite.
void renderOnce() {
  gVisibleCameras[0] = &gCamera;
  gVisibleCameraCount = 1;
  gCurrentCamera = &gCamera;
  const uint8_t* from = gPrimVertexBuffer ? gPrimVertexBuffer->writePtr : nullptr;
  particlemgr_render(&gCamera);
  if (from && gPrimVertexBuffer->writePtr >= from) {
    const size_t n = size_t(gPrimVertexBuffer->writePtr - from) / sizeof(PRIM_VERTEX);
    for (size_t i = 0; i < n; ++i) {
      PRIM_VERTEX v;
      std::memcpy(&v, from + i * sizeof(PRIM_VERTEX), sizeof v);
      if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z) || !std::isfinite(v.u) ||
          !std::isfinite(v.v))
        std::abort();
    }
  }
  toollib::nextParticleRecording();
  gVisibleCameraCount = 0;
  gCurrentCamera = nullptr;
}

void installSprites() {
  static bool done = false;
  if (done) return;
  done = true;
  toollib::VramSetDesc d;
  d.sprites.resize(VRAM_SPRITE_COUNT);
  d.names = {"none", "puff", "spark"};  // the records not available name entry 0
  d.sprites[100] = {0, 0, 8, 8, 1, 0, 0.0f, 0.0f, 0.5f, 0.5f};
  d.sprites[101] = {0, 0, 0, 16, 2, 0, 0.5f, 0.5f, 1.0f, 1.0f};  // no width: no texel step across
  const std::vector<uint8_t> inf = toollib::writeVramInf(d);
  vramtexUseSet(vramtexParse(inf.data(), inf.size(), 12));
}

volatile float gSink;
void sample(const ParticleCurve& c) {
  for (float time : {0.0f, 15.0f, 1.0e30f, -3.0f})
    for (float t : {0.0f, 0.25f, 0.5f, 1.0f, 2.0f}) {
      const float v = curve_sample(&c, time, t);
      gSink = v;
    }
}
// The accepted definition as a live system: created, tuned, run for 10 frames, killed.
void live(const uint8_t* data, size_t size, const uint8_t* fixups, uint32_t count, const std::vector<uint8_t>& body) {
  static bool ready = false;
  if (!ready) {
    toollib::startParticleTraceDevice();
    gScene = toollib::particleViewCamera(&gCamera);
    particlemgr_init();
    gFieldsPerSecond = 59.82f;
    ready = true;
  }
  uint32_t seed = 2166136261u;
  for (size_t i = 0; i < size; ++i) seed = (seed ^ data[i]) * 16777619u;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  PSYSDEF* def = particlemgr_register_def(body.data(), uint32_t(body.size()), fixups, count);
  if (!def) __builtin_trap();  // the decoder accepted it above
  try {
    ranrot_seed(next());
    const xmathVector at{float(next() % 20) - 10.0f, float(next() % 20) - 10.0f, float(next() % 40) + 1.0f};
    const uint32_t handle = create_particle_system(def->name.c_str(), &at, nullptr, nullptr, -1,
                                                   0.25f + float(next() % 16) / 4.0f, gScene, -1, 0);
    if (handle) {
      float params[7];
      for (float& p : params) p = float(next() % 301) / 100.0f;
      set_particle_system_params(handle, params);
      for (int f = 0; f < 60; ++f) {
        gFrameTime = 1.0f / 60.0f;
        ++gFrameCount;
        particlemgr_update();
        for (ParticleSystem* s = gParticleManager.live; s; s = s->next)
          for (ParticleBlock* b = s->blocks; b; b = b->next)
            for (const Particle& p : b->slots)
              if ((p.flags & PARTICLE_IN_USE) && (std::isnan(p.draw->x) || std::isnan(p.draw->size))) std::abort();
      }
      renderOnce();
      kill_particle_system(handle, int32_t(next() & 1));
      for (int f = 0; f < 3; ++f) particlemgr_update();
    }
  } catch (const fuzz_support::Refused&) {
    // A failed check of the definition (an unknown sprite) ends the creation; the clear below
    // still has to give every block back.
  }
  particlemgr_clear_scene(nullptr);
  if (gParticleManager.freeBlocks != PARTICLE_BLOCKS || gParticleManager.particlesUsed != 0 ||
      gParticleManager.live != nullptr || gParticleManager.handles->used != 0)
    __builtin_trap();
  particlemgr_forget_defs();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::install();
  installSprites();
  if (size < 4) return 0;
  const uint32_t count = uint32_t(std::min<uint64_t>(le::u32(data), (size - 4) / 4));
  const uint8_t* fixups = data + 4;
  const size_t bodyAt = 4 + size_t(count) * 4;
  std::vector<uint8_t> body(data + bodyAt, data + size);
  std::string why;
  std::unique_ptr<PsysDefTree> tree =
      psysdefDecode(body.data(), uint32_t(body.size()), fixups, count, &why);
  if (!tree) {
    if (why.empty()) __builtin_trap();  // a refusal always says why
    return 0;
  }
  particlemgr_fixup_def(tree->root());
  for (const auto& d : tree->defs) {
    for (const ParticleCurve* c : {&d->size, &d->alpha, &d->spin, &d->animRate, &d->radius}) sample(*c);
    for (const ParticleSystemCurve& s : d->systemCurves) sample(s.curve);
    if (d->spriteIndex != PSYS_SPRITE_NONE &&
        d->uvs.size() != size_t(d->frameCount) * (d->renderKind == PSYS_RENDER_STRIP ? 12 : 8))
      __builtin_trap();
  }
  for (const auto& f : tree->flares)
    for (const ParticleCurve* c : {&f->size, &f->stretch, &f->alpha, &f->animRate, &f->spin}) sample(*c);
  live(data, size, fixups, count, body);
  return 0;
}
