// The tornado of the magnetic vortex: two swirling columns, a debris cloud and three sounds.
#include "psys/vorsaadtornado.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "core/gamestate.h"
#include "render/sceneneeds.h"
#include "core/platform/vyx/plat.h"
#include "psys/ParticleManager.h"
#include "psys/fxprims.h"
#include "psys/noise.h"
#include "sound/sndemit.h"
#include "sound/sndscript.h"

// Runs a growing, flickering whirl made of two hemisphere effects, a particle system and
// positional sounds. The object starts out empty: the first update creates the effects and starts
// a short growth ramp, and later updates step them until the state asks for destruction. Each step
// derives one flicker value and one size and spreads them over both columns and the debris. The
// ramps run on gWorldTime.
SNDSCRIPT_INSTRUCTION* gVorsaadVortexStartSFX = nullptr;
SNDSCRIPT_INSTRUCTION* gVorsaadVortexLoopSFX = nullptr;
SNDSCRIPT_INSTRUCTION* gVorsaadVortexEndSFX = nullptr;

namespace {

constexpr uint32_t kColumnFlags = HEMISPHERE_FOLLOW | HEMISPHERE_SWIRL;  // 0x22
constexpr int32_t kColumnSprite = 34;
constexpr float kSoundRadius = 35.0f;

float framePosition(const VORSAAD_TORNADO* t, int axis) { return t->frame->m[12 + axis]; }

void setColumn(uint32_t handle, float size, float opacity) {
  HEMISPHERE* h = hemisphere_get(handle);
  if (!h) return;  // refused or gone: skipped
  h->scale = size;
  h->opacity = opacity;
  hemisphere_build_colours(handle);
}

uint32_t makeColumn(const VORSAAD_TORNADO* t, float radius, float spin, float scroll) {
  // The first frame's opacity is 0: the first step sets it from the strength and the flicker.
  const uint32_t handle = hemisphere_create(t->frame, nullptr, radius, 0.0f, 4.0f, 0.0f, kColumnSprite, kColumnFlags);
  if (HEMISPHERE* h = hemisphere_get(handle)) {
    h->spinSpeed = spin;
    h->scrollSpeed = scroll;
  }
  return handle;
}

void create(VORSAAD_TORNADO* t) {
  t->columnA = makeColumn(t, 0.2f, -8.0f, 0.3f);
  t->columnB = makeColumn(t, 0.7f, -3.0f, 0.1f);
  const xmathVector at{framePosition(t, 0), framePosition(t, 1), framePosition(t, 2)};
  t->debris = create_particle_system("tornadodebris", &at, nullptr, nullptr, -1, 1.0f, scenehooks::gameScene(), -1, 0x100);
  noise_channel_init(&t->flicker, 2, 4.0f);
  t->flicker.scale = 1.0f;
  t->factors[0] = 1.0f, t->factors[1] = 0.5f, t->factors[2] = 0.7f;
  t->state = TORNADO_GROWING;
  // Set directly because vorsaadTornadoRampSize refuses anything this short. It also replaces a
  // ramp requested before the first update.
  t->size = {gWorldTime, gWorldTime + 0.3f, 0.0f, 1.0f};
  t->rampEndTime = gWorldTime + 0.3f;
  const float p[3] = {at.x, at.y, at.z};
  if (gVorsaadVortexStartSFX)
    sndemit_play_position_soundscript(p, gVorsaadVortexStartSFX, kSoundRadius, SNDEMIT_POSITION, __FILE__, __LINE__);
  // Without a loop script loopSound is not set here, and vorsaadTornadoStopSound plays the end
  // sound only when there is a loop to stop.
  if (gVorsaadVortexLoopSFX) {
    t->loopSound = sndemit_play_position_soundscript(p, gVorsaadVortexLoopSFX, kSoundRadius, 4, __FILE__, __LINE__);
    if (t->loopSound) sndscript_fade_in(t->loopSound, 0.9f);
  }
}

}  // namespace

VORSAAD_TORNADO* vorsaadTornadoCreate(const xmathMatrix* frame) {
  if (!frame) return nullptr;
  void* block = std::malloc(sizeof(VORSAAD_TORNADO));
  if (!block) return nullptr;
  VORSAAD_TORNADO* t = new (block) VORSAAD_TORNADO();
  // Only the pointer is kept, and positions are read through it later, so the matrix must outlive
  // the tornado.
  t->frame = frame;
  return t;
}

float vorsaadTornadoRampValue(const TORNADO_RAMP* r) {
  if (!r) return 0.0f;
  const float now = gWorldTime;
  if (now < r->start) return r->from;
  // Catches an empty or reversed ramp before the division below. A ramp from 0 to 1 between times
  // 10 and 10.3 gives 0.5 at 10.15.
  if (now >= r->end || !(r->end > r->start)) return r->to;
  return r->from + (r->to - r->from) * (now - r->start) / (r->end - r->start);
}

void vorsaadTornadoRampSize(VORSAAD_TORNADO* t, float from, float to, float seconds) {
  if (!ASSERT(t != nullptr, "NULL tornado pointer")) return;
  // A ramp this short is refused whole: a length of 0 would divide by nothing.
  if (!ASSERT(seconds > 1.0f, "Invalid time")) return;
  t->size = {gWorldTime, gWorldTime + seconds, from, to};
  t->rampEndTime = gWorldTime + seconds;
}

void vorsaadTornadoStep(VORSAAD_TORNADO* t) {
  if (!t) return;
  // With a noise sample of 0, strength 1 and size 1, f is 0.75: the columns get opacities 0.75 and
  // 0.375, params[6] becomes 0.525 and params[3] becomes 1.
  const float f = std::clamp(noise_channel_sample(&t->flicker) + 0.75f, 0.0f, 1.0f);
  const float size = vorsaadTornadoRampValue(&t->size) * t->scale;
  const float s = f * t->strength;
  setColumn(t->columnA, size, s * t->factors[0]);
  setColumn(t->columnB, size, s * t->factors[1]);
  float params[7];
  // The parameters are read first so that the five not changed here are written back as they were.
  if (t->debris && get_particle_system_params(t->debris, params)) {
    params[6] = s * t->factors[2];
    params[3] = (s - 0.5f + 0.75f) * size;
    set_particle_system_params(t->debris, params);
  }
}

void vorsaadTornadoUpdate(VORSAAD_TORNADO* t) {
  if (!t) return;
  switch (t->state) {
    case TORNADO_NEW: create(t); break;
    case TORNADO_GROWING:
      vorsaadTornadoStep(t);
      if (t->rampEndTime < gWorldTime) t->state = TORNADO_RUNNING;
      break;
    case TORNADO_RUNNING: vorsaadTornadoStep(t); break;
    // This frees t, so the caller must not use the pointer after this update.
    case TORNADO_DESTROY: vorsaadTornadoDestroy(t); break;
    default: break;
  }
}

void vorsaadTornadoStopSound(VORSAAD_TORNADO* t) {
  if (!t || !t->loopSound) return;
  sndscript_fade_out(t->loopSound, 0.5f);
  if (gVorsaadVortexEndSFX && t->frame) {
    const float p[3] = {framePosition(t, 0), framePosition(t, 1), framePosition(t, 2)};
    sndemit_play_position_soundscript(p, gVorsaadVortexEndSFX, kSoundRadius, SNDEMIT_POSITION, __FILE__, __LINE__);
  }
  // Clearing the handle makes a second call return early, so the end sound is not repeated.
  t->loopSound = 0;
}

void vorsaadTornadoDestroy(VORSAAD_TORNADO* t) {
  if (!t) return;
  if (t->columnA) hemisphere_kill(t->columnA);
  if (t->columnB) hemisphere_kill(t->columnB);
  if (t->debris) kill_particle_system(t->debris, 0);
  // Must run before the destructor, since it reads loopSound and the frame.
  vorsaadTornadoStopSound(t);
  // The object was built with placement new in a malloc block, so it is destroyed by hand and
  // released with free, not delete.
  t->~VORSAAD_TORNADO();
  std::free(t);
}
