// A live particle system (see ParticleSystem.h).
#include "psys/ParticleSystem.h"

#include <cmath>
#include <memory>

#include "core/handle.h"
#include "core/main.h"
#include "core/platform/vyx/pcwin.h"
#include "core/platform/vyx/plat.h"
#include "core/ranrot.h"
#include "psys/ParticleManager.h"
#include "psys/noise.h"
#include "psys/psysdef.h"
#include "render/object.h"

namespace {
void identity(xmathMatrix* m) { xmathIdentityMatrix(m); }

// The frame turned by an angle in degrees about an axis (the wobble's turn).
void turnFrame(xmathMatrix* e, const xmathVector& axis, float degrees) {
  xmathVector n = axis;
  if (xmathNormalizeVector(&axis, &n) <= 0) return;
  const float a = degrees * 3.14159265f / 180.0f, c = std::cos(a), s = std::sin(a), t = 1 - c;
  const float r[3][3] = {{t * n.x * n.x + c, t * n.x * n.y - s * n.z, t * n.x * n.z + s * n.y},
                         {t * n.x * n.y + s * n.z, t * n.y * n.y + c, t * n.y * n.z - s * n.x},
                         {t * n.x * n.z - s * n.y, t * n.y * n.z + s * n.x, t * n.z * n.z + c}};
  float out[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out[i][j] = r[i][0] * e->m[j] + r[i][1] * e->m[4 + j] + r[i][2] * e->m[8 + j];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) e->m[i * 4 + j] = out[i][j];
}
bool channelSet(const NOISE_CHANNEL& c) { return c.octaves != 0; }
}  // namespace

// Turns the matrix's rows into columns and swaps the second and third axes. From an identity
// matrix, the local point (1, 2, 3) comes out of psysEmitterPoint as (1, 3, 2). The output is
// reset first, so it must not be the input matrix.
void psysToEmitterLayout(const xmathMatrix* m, xmathMatrix* out) {
  identity(out);
  for (int i = 0; i < 3; ++i) {
    out->m[i * 4 + 0] = m->m[0 * 4 + i];
    out->m[i * 4 + 1] = m->m[2 * 4 + i];
    out->m[i * 4 + 2] = m->m[1 * 4 + i];
  }
  out->m[12] = m->m[12], out->m[13] = m->m[13], out->m[14] = m->m[14];
}

xmathVector psysEmitterPoint(const xmathMatrix* e, const xmathVector* p) {
  return {e->m[0] * p->x + e->m[1] * p->y + e->m[2] * p->z + e->m[12],
          e->m[4] * p->x + e->m[5] * p->y + e->m[6] * p->z + e->m[13],
          e->m[8] * p->x + e->m[9] * p->y + e->m[10] * p->z + e->m[14]};
}

// Takes a handle for each system, siblings included, so an effect with one sibling uses two. With
// no table or no room the handle stays 0, and the creator must check for that.
ParticleSystem::ParticleSystem() {
  identity(&clip);
  identity(&emitter);
  PARTICLE_MANAGER& m = gParticleManager;
  if (!m.handles || !ASSERT(m.handles->used < m.handles->capacity, "Max Particle System Handles Exceeded\n")) return;
  handle = alloc_handle(m.handles, this);
  if (handle) ++m.systems;
}

// The handle goes first, so lookups no longer find a system that is half gone. The destructor does
// not unlink from the live list; whoever deletes a linked system must do that before.
ParticleSystem::~ParticleSystem() {
  PARTICLE_MANAGER& m = gParticleManager;
  if (handle) {
    --m.systems;
    if (m.handles) free_handle(m.handles, handle);
    handle = 0;
  }
  release_particles();
  while (ParticleFlare* f = flares) {
    flares = f->next;
    delete f;
  }
  if (sibling) {
    ParticleSystem* s = sibling;
    sibling = nullptr;
    delete s;
  }
  if (death) {
    ParticleSystem* d = death;
    death = nullptr;
    // With its parent cleared, the death system's destructor skips the test at the end, which
    // would reach back into this object.
    d->parent = nullptr;
    delete d;
  }
  if (parent && parent->def && (parent->def->flags & PSYS_DEF_SHARED_DEATH) && def && (def->flags >> 28) == 1 &&
      parent->death == this)
    parent->death = nullptr;
}

void ParticleSystem::release_particles() {
  // Systems carried by these particles live on by themselves. Their back pointers are cut before
  // the blocks are released, because the release wipes the child pointers needed to find them.
  for (ParticleBlock* b = blocks; b; b = b->next)
    for (Particle& p : b->slots)
      if ((p.flags & PARTICLE_IN_USE) && p.child) {
        p.child->carrier = nullptr;
        p.child = nullptr;
      }
  if (blocks) particlemgr_release_blocks(blocks);
  blocks = nullptr;
  gParticleManager.particlesUsed -= liveParticles;
  if (gParticleManager.particlesUsed < 0) gParticleManager.particlesUsed = 0;
  liveParticles = 0;
}

// The frame stays at identity here; maintain_matrix places it from the host at each update.
void ParticleSystem::setup_host(PSYSDEF* definition, uint32_t creationFlags) {
  def = definition;
  identity(&emitter);
  emissionTime = def ? def->emissionTime : 0;
  flags |= creationFlags;
  setup_common();
}

void ParticleSystem::setup_at_point(PSYSDEF* definition, const xmathVector* point, uint32_t creationFlags) {
  def = definition;
  identity(&emitter);
  if (point) emitter.m[12] = point->x, emitter.m[13] = point->y, emitter.m[14] = point->z;
  // The pointer itself is kept and read at each update, so the caller's point must outlive the
  // system.
  if (creationFlags & PSYS_FOLLOW_POINT) followPoint = point;
  emissionTime = def ? def->emissionTime : 0;
  flags |= creationFlags;
  setup_common();
}

void ParticleSystem::setup_at_matrix(PSYSDEF* definition, const xmathMatrix* matrix, uint32_t creationFlags) {
  def = definition;
  if (!matrix) identity(&emitter);
  else if (creationFlags & PSYS_EMITTER_LAYOUT) emitter = *matrix;
  else psysToEmitterLayout(matrix, &emitter);
  if (matrix && (creationFlags & (PSYS_FOLLOW_MATRIX | PSYS_FOLLOW_BUFFERED_MATRIX))) {
    // Kept by address as well. For PSYS_FOLLOW_BUFFERED_MATRIX it must be the first of two
    // matrices in a row, since maintain_matrix picks one of the pair.
    followMatrix = matrix;
    lastTranslation = {matrix->m[12], matrix->m[13], matrix->m[14]};
  }
  emissionTime = def ? def->emissionTime : 0;
  flags |= creationFlags;
  setup_common();
}

// The definition must be set and not null. Each set-up method ends here, after placing the emitter
// and setting the flags that this step reads.
void ParticleSystem::setup_common() {
  for (float& v : boundsMin) v = 0;
  for (float& v : boundsMax) v = 0;
  if (def->flags & PSYS_FLAG_PREWARM) flags |= PSYS_PREWARM_PENDING;
  sprite = int16_t(def->spriteIndex);
  frameCount = def->frameCount;
  psysdefCheckSprite(def);
  identity(&clip);
  update_derived();
  script.op = nullptr;
  if (def->flags & PSYS_FLAG_CONTINUOUS) flags |= PSYS_STATE_CONTINUOUS;
  if (def->flags & PSYS_FLAG_BURSTS) {
    // Bursts override the continuous state set just above; the system then lasts by its burst
    // count.
    flags &= ~PSYS_STATE_CONTINUOUS;
    burstsLeft = ranrot_int(def->minBursts, def->maxBursts);
  } else {
    burstsLeft = 1;
  }
  if (def->sibling) {
    // The sibling's own set-up makes the next sibling in turn, so a chain of definitions gives a
    // chain of systems. They are not on the live list: this system updates and deletes them.
    // Without a free handle the effect runs without its sibling.
    std::unique_ptr<ParticleSystem> s(new ParticleSystem());
    if (s->handle) {
      s->params[PSYS_PARAM_SCALE] = params[PSYS_PARAM_SCALE];
      s->setup_at_matrix(def->sibling, &emitter, PSYS_EMITTER_LAYOUT);
      sibling = s.release();
    }
  }
  if (flags & PSYS_MANUAL_BURSTS) {
    flags &= ~PSYS_EMITTING;
    // The continuous state keeps a system without bursts alive while it waits for
    // emit_particle_system_burst, though nothing is emitted by itself.
    flags |= PSYS_STATE_CONTINUOUS;
  }
  if (def->flags & PSYS_DEF_DORMANT) {
    flags &= ~PSYS_EMITTING;
    // A dormant system skips the prewarm, the flares and the palette below.
    return;
  }
  if (flags & PSYS_PREWARM_PENDING) {
    prewarm();
    flags &= ~PSYS_PREWARM_PENDING;
  }
  if (def->hasFlares)
    for (const ParticleFlareDef* fd = def->flares; fd; fd = fd->next) {
      ParticleFlare* f = new ParticleFlare();
      f->owner = this;
      f->def = fd;
      f->life = float(ranrot_spread(float(fd->life), float(fd->lifeSpread)));
      f->timeLeft = f->life;
      f->rotation = (fd->flags & 0x10) ? float(ranrot_float(0, 6.2831853f)) : 0.0f;
      if ((fd->flags & 0x8) && ranrot_bit()) f->flags |= 1;
      // In mode 3 one spin rate is drawn now and kept for life; other modes sample the spin curve
      // at each update.
      if (fd->spin.mode == 3) {
        f->spin = float(ranrot_float(fd->spin.minimum, fd->spin.maximum));
        if (f->flags & 1) f->spin = -f->spin;
      }
      f->x = emitter.m[12], f->y = emitter.m[13], f->z = emitter.m[14];
      // Points into this system's own frame, so the flare sees the emitter move; it must not
      // outlive the system.
      f->ownerTranslation = &emitter.m[12];
      f->next = flares;
      if (flares) flares->prev = f;
      flares = f;
    }
  palette = def->palette;
}

// Must run after any change to params or curveScales, as the products are stored. With
// curveScales[1] at 0.5, an emitter parameter of 2 and a scale of 3, a is 3, and a sizeX of 4
// becomes 12.
void ParticleSystem::update_derived() {
  if (!def) return;
  const float a = curveScales[1] * params[PSYS_PARAM_EMITTER] * params[PSYS_PARAM_SCALE];
  const float b = curveScales[0] * params[PSYS_PARAM_SPEED] * params[PSYS_PARAM_SCALE];
  emitterSizeX = a * def->sizeX;
  emitterSizeZ = a * def->sizeZ;
  radiusSpread = a * def->radiusSpread;
  speed = b * def->speed;
  speedSpread = b * def->speedSpread;
  gravity = def->gravity * params[PSYS_PARAM_SCALE];
  timeScale = def->timeScale * params[PSYS_PARAM_TIME];
}

void ParticleSystem::set_params(const float values[PSYS_PARAMS]) {
  for (int i = 0; i < PSYS_PARAMS; ++i) params[i] = values[i];
  update_derived();
  // Stays set until the end of the system's next update.
  flags |= PSYS_PARAMS_CHANGED;
  if (sibling) sibling->set_params(values);
  if (death) death->set_params(values);
}

// Lasts only for a system standing by itself; one that follows a host, point or matrix gets its
// place back from maintain_matrix.
void ParticleSystem::translate(const xmathVector* delta) {
  prevPosition = position();
  emitter.m[12] += delta->x, emitter.m[13] += delta->y, emitter.m[14] += delta->z;
  if (sibling) sibling->emitter = emitter;
}

void ParticleSystem::prewarm() {
  const float s = def->prewarmStep;
  // Written as a negated comparison so that a NaN step is turned away too.
  if (!(s > 0) || !std::isfinite(s)) return;
  // A step far below the life would run without end: the steps stop at PSYS_PREWARM_MAX_STEPS.
  const double steps = std::ceil(double(def->life) / double(s));
  const int32_t n = steps < double(PSYS_PREWARM_MAX_STEPS) ? int32_t(steps) : PSYS_PREWARM_MAX_STEPS;
  // The bound is inclusive: a life of 60 with steps of 8 gives 7.5, rounded up to 8, and so 9
  // passes.
  for (int32_t i = 0; i <= n; ++i) {
    ticks = s;
    if ((flags & PSYS_EMITTING) && emissionTime > 0) emit();
    step_simple();
  }
  step();
}

void ParticleSystem::maintain_matrix() {
  if (def && (def->flags & PSYS_FLAG_WOBBLE)) {
    // This turn is about the fixed vertical; those below use the frame's own axes as already
    // turned, so changing their order changes the result.
    if (channelSet(def->wobbleVertical)) turnFrame(&emitter, {0, 1, 0}, noise_channel_sample(&def->wobbleVertical));
    if (channelSet(def->wobbleX))
      turnFrame(&emitter, {emitter.m[0], emitter.m[4], emitter.m[8]}, noise_channel_sample(&def->wobbleX));
    if (channelSet(def->wobbleZ))
      turnFrame(&emitter, {emitter.m[2], emitter.m[6], emitter.m[10]}, noise_channel_sample(&def->wobbleZ));
    if (channelSet(def->wobbleY))
      turnFrame(&emitter, {emitter.m[1], emitter.m[5], emitter.m[9]}, noise_channel_sample(&def->wobbleY));
    if (channelSet(def->speedWobble))
      speed = (noise_channel_sample(&def->speedWobble) + 1) * params[PSYS_PARAM_SCALE] * params[PSYS_PARAM_SPEED] *
              def->speed;
  }
  if (host) {
    if (host->flags & (OBJECT_DYING | OBJECT_DEAD)) {
      host = nullptr;
      emissionTime = 0;
      flags &= ~PSYS_EMITTING;
      return;
    }
    const uint32_t copy = gPrevMatrixBuffer & 1;
    if (hostBone < 0 || !host->boneMatrices[copy] || !host->model) {
      psysToEmitterLayout(&host->placement[copy], &emitter);
      const xmathVector zero{0, 0, 0};
      const xmathVector turned = psysEmitterPoint(&emitter, &refOffset);
      const xmathVector base = psysEmitterPoint(&emitter, &zero);
      // The difference of the two points is the offset turned by the host's frame without its
      // translation, which the emitter already holds.
      emitter.m[12] += turned.x - base.x, emitter.m[13] += turned.y - base.y, emitter.m[14] += turned.z - base.z;
    } else {
      xmathVector out;
      xmathTransformPoint(&host->boneMatrices[copy][hostBone], &refOffset, &out);
      // A bone supplies the position alone; the emitter keeps the orientation it had.
      emitter.m[12] = out.x, emitter.m[13] = out.y, emitter.m[14] = out.z;
    }
  }
  if (flags & PSYS_FOLLOW_POINT) {
    if (ASSERT(followPoint != nullptr, "ParticleSystem::maintain_matrix: No Ref Vec"))
      emitter.m[12] = followPoint->x, emitter.m[13] = followPoint->y, emitter.m[14] = followPoint->z;
  }
  if (followMatrix && (flags & (PSYS_FOLLOW_MATRIX | PSYS_FOLLOW_BUFFERED_MATRIX))) {
    const xmathMatrix* m = followMatrix;
    if (flags & PSYS_FOLLOW_BUFFERED_MATRIX) m = followMatrix + (gPrevMatrixBuffer & 1);
    psysToEmitterLayout(m, &emitter);
    if (flags & PSYS_OFFSET_ON_MATRIX) {
      const xmathVector p = psysEmitterPoint(&emitter, &refOffset);
      emitter.m[12] = p.x, emitter.m[13] = p.y, emitter.m[14] = p.z;
    }
    if (flags & PSYS_INHERIT_VELOCITY) {
      const float k = def ? def->velocityInheritance : 0;
      // Movement since the last update, scaled and without height: 3 units along x at an
      // inheritance of 0.5 give 1.5.
      inheritedVelocity = {(emitter.m[12] - lastTranslation.x) * k, 0, (emitter.m[14] - lastTranslation.z) * k};
      lastTranslation = position();
    }
  }
  // The sibling was set up without a host or follow flags, so it moves only by being handed this
  // frame.
  if (sibling) sibling->emitter = emitter;
}

// Answers 1 while the system has something left to do and 0 once it is finished. Curves and flares
// come first, then the emitter is placed, new particles are emitted, live ones are stepped, and
// the linked systems follow.
int32_t ParticleSystem::update() {
  ++updates;
  if (script.op) pscr_update(this);
  const float fps = gFieldsPerSecond > 0 ? gFieldsPerSecond : 59.82f;
  // For a continuous system this grows without limit as emissionTime counts up. Otherwise it runs
  // from 0 to 1 as the time counts down: 30 left of 120 gives 0.75.
  if (flags & PSYS_STATE_CONTINUOUS) emissionFraction = emissionTime / fps;
  else emissionFraction = def->emissionTime > 0 ? 1.0f - emissionTime / def->emissionTime : 1.0f;
  // A frame time of 1/60 at 60 fields and a time scale of 1 makes one tick.
  ticks = gFrameTime * timeScale * fps;
  if (!def->systemCurves.empty()) {
    for (const ParticleSystemCurve& c : def->systemCurves) {
      const float v = curve_sample(&c.curve, emissionTime, emissionFraction);
      // Targets 1 to 5 fill scales 0 to 4 and others are ignored. update_derived must follow for
      // the new scales to take effect.
      if (c.target >= 1 && c.target <= 5) curveScales[c.target - 1] = v;
    }
    update_derived();
  }
  for (ParticleFlare* f = flares; f;) {
    ParticleFlare* next = f->next;
    f->update(ticks);
    if (f->timeLeft <= 0) {
      if (f->prev) f->prev->next = f->next;
      else flares = f->next;
      if (f->next) f->next->prev = f->prev;
      delete f;
    }
    f = next;
  }
  const xmathMatrix savedFrame = emitter;
  const float savedSpeed = speed;
  maintain_matrix();
  if ((flags & PSYS_EMITTING) && emissionTime > 0) emit();
  // The wobble is meant for this update's emission alone; without the restore, each update would
  // turn the already turned frame further.
  if (def->flags & PSYS_FLAG_WOBBLE) {
    emitter = savedFrame;
    speed = savedSpeed;
  }
  if (liveParticles > 0 && gFrameTime > 0) step();
  flags |= PSYS_UPDATED_ONCE;
  bool siblingDone = true, deathDone = true;
  for (ParticleSystem* linked : {sibling, death}) {
    if (!linked) continue;
    linked->room = room;
    linked->scene = scene;
    const int32_t alive = (linked->flags & PSYS_FINISHED) ? 0 : linked->update();
    if (linked == sibling) siblingDone = alive == 0;
    else deathDone = alive == 0;
  }
  flags &= ~PSYS_PARAMS_CHANGED;
  if (flags & PSYS_FINISHED) return 0;
  if (def->flags & PSYS_FLAG_BURSTS) {
    if (burstsLeft > 0) return 1;
  } else if (flags & PSYS_STATE_CONTINUOUS) {
    emissionTime += 1.0f;
    return 1;
  } else {
    const bool left = emissionTime > 0;
    // The update that uses up the time still answers 1. With 1 left and 1 tick, this call brings
    // it to 0, and the next is the first that can finish the system.
    emissionTime -= ticks;
    if (left) return 1;
  }
  if (liveParticles == 0 && siblingDone && deathDone && !flares) {
    flags |= PSYS_FINISHED;
    return 0;
  }
  return 1;
}

void ParticleFlare::update(float t) {
  const float f = life > 0 ? 1.0f - timeLeft / life : 1.0f;
  const float age = life - timeLeft;
  const float p3 = owner ? owner->params[PSYS_PARAM_SCALE] : 1.0f;
  size = curve_sample(&def->size, timeLeft, f) * p3;
  if (def->colourMode != 2) {
    const float x = f * 255.0f;
    // Maps the age fraction to a palette entry, held to 0 to 255: a flare halfway through gives
    // 127.
    const int32_t i = x > 0 ? (x < 255 ? int32_t(x) : 255) : 0;
    for (int k = 0; k < 3; ++k) colour[k] = def->palette[i][k];
  }
  const float a = curve_sample(&def->alpha, age, f);
  colour[3] = uint8_t(!(a > 0) ? 0 : (a > 255 ? 255 : a));
  const float frames = float(def->rows) * float(def->cols);
  if (frames > 1) {
    // Spreads the frames once over the life. The 0.01 keeps the end in range: 16 frames stop at
    // 15.99, not at 16.
    if (def->flags & 0x4) frame = f * (frames - 0.01f);
    else {
      frame += curve_sample(&def->animRate, age, f) * t;
      if (frame >= frames) frame -= frames;
    }
  }
  if (def->spin.mode == 3) rotation += spin * t;
  else if (def->flags & 0x20) rotation = curve_sample(&def->spin, age, f) * t;
  else rotation += ((flags & 1) ? -1.0f : 1.0f) * curve_sample(&def->spin, age, f) * t;
  // A positive value lengthens the flare and a negative one shrinks the stretch while enlarging
  // the size: -1 gives a stretch of 0.5 at twice the size. The size was sampled anew above, so
  // this does not build up.
  if (def->stretch.mode != 3) {
    const float v = curve_sample(&def->stretch, age, f);
    if (v > 0) stretch = 1 + v;
    else {
      stretch = 1 / (1 - v);
      size *= 1 - v;
    }
  }
  // Lowered last, so the first update sees a fraction of 0; the owning system deletes the flare
  // once this reaches 0.
  timeLeft -= t;
}
