// Emission and the particle step of a system: the burst clock, births at the emitter, ageing,
// motion under gravity and deaths. Births place every particle at the emitter's point, moving
// along its up axis; the emitter shapes, actions, collision planes, death spawns and child
// systems are not made here yet.
#include <cmath>

#include "core/ranrot.h"
#include "psys/ParticleManager.h"
#include "psys/ParticleSystem.h"
#include "psys/psysdef.h"

void ParticleSystem::emit() {
  if (emitTimer <= 0) {
    float toSpend = emissionTime;
    // However far behind the clock is, a frame holds no more bursts than the pool has particles.
    for (int32_t k = 0; emitTimer <= 0 && burstsLeft > 0 && k < PSYS_MAX_BURSTS_A_FRAME; ++k) {
      const float n = float(ranrot_int(def->minInterval, def->maxInterval)) * params[PSYS_PARAM_INTERVAL];
      if (toSpend >= 1) {
        const int32_t count = ranrot_int(def->minBurst, def->maxBurst);
        if (liveParticles + count <= def->maxParticles) emit_shape(count);
      }
      if (def->flags & PSYS_FLAG_BURSTS) --burstsLeft;
      toSpend -= n;
      emitTimer += n;
      // An interval under a tick would never move the clock on: one burst a frame.
      if (!(n > 0)) break;
    }
  }
  emitTimer -= ticks;
}

int32_t ParticleSystem::emit_shape(int32_t count) {
  int32_t made = 0;
  for (int32_t i = 0; i < count; ++i) {
    Particle* p = particlemgr_alloc_particle(this);
    if (!p) break;
    const xmathVector local{0, 0, 0};
    const xmathVector velocity{0, float(ranrot_spread(speed, speedSpread)), 0};
    init_particle(p, &local, &velocity);
    ++made;
  }
  return made;
}

void ParticleSystem::init_particle(Particle* p, const xmathVector* local, const xmathVector* v) {
  ParticleDrawRecord* d = p->draw;
  xmathVector pos = *local, vel = *v;
  if (!(def->flags & PSYS_DEF_LOCAL_SPACE)) {
    pos = psysEmitterPoint(&emitter, local);
    vel = {emitter.m[0] * v->x + emitter.m[1] * v->y + emitter.m[2] * v->z,
           emitter.m[4] * v->x + emitter.m[5] * v->y + emitter.m[6] * v->z,
           emitter.m[8] * v->x + emitter.m[9] * v->y + emitter.m[10] * v->z};
  }
  d->x = pos.x, d->y = pos.y, d->z = pos.z;
  p->vx = vel.x + inheritedVelocity.x, p->vy = vel.y + inheritedVelocity.y, p->vz = vel.z + inheritedVelocity.z;
  p->life = float(ranrot_spread(float(def->life), float(def->lifeSpread))) * curveScales[4];
  p->timeLeft = p->life;
  p->frame = 0;
  p->timeOffset = 0;
  p->child = nullptr;
  ++liveParticles;
  d->frame = 0;
  d->size = params[PSYS_PARAM_SCALE] * params[PSYS_PARAM_SIZE] * curve_sample(&def->size, 0, 0);
  const float a = curve_sample(&def->alpha, 0, 0);
  d->alpha = uint8_t(a < 0 ? 0 : (a > 255 ? 255 : a));
  p->spin = def->spin.mode == 3 ? float(ranrot_float(def->spin.minimum, def->spin.maximum)) : 0.0f;
  if (emitCallback) emitCallback(d, &p->vx, p->life, p->user);
}

void ParticleSystem::kill_particle(Particle* p) {
  if (p->child) {
    p->child->carrier = nullptr;
    kill_particle_system(p->child->handle, 1);
    p->child = nullptr;
  }
  if (liveParticles > 0) --liveParticles;
  particlemgr_free_particle(this);
}

namespace {
void walk(ParticleSystem* s, bool full) {
  PARTICLE_MANAGER& m = gParticleManager;
  const float t = s->ticks;
  const float g = (s->def->flags & PSYS_DEF_GRAVITY) ? s->gravity * t : 0.0f;
  bool first = true;
  s->largestSize = 0;
  m.cursorBlock = s->blocks;
  m.cursorSlot = 0;
  while (ParticleBlock* b = m.cursorBlock) {
    if (m.cursorSlot >= PARTICLE_BLOCK_SLOTS) {
      m.cursorBlock = b->next;
      m.cursorSlot = 0;
      continue;
    }
    Particle& p = b->slots[m.cursorSlot++];
    if (!(p.flags & PARTICLE_IN_USE)) continue;
    if (p.timeLeft < 1) {
      s->kill_particle(&p);
      continue;
    }
    ParticleDrawRecord* d = p.draw;
    p.vy += g;
    d->x += p.vx * t, d->y += p.vy * t, d->z += p.vz * t;
    if (s->def->flags & PSYS_DEF_NO_AGEING) p.timeLeft += t;
    else p.timeLeft -= t;
    if (full && p.life > 0) {
      const float f = 1.0f - p.timeLeft / p.life;
      d->size = s->params[PSYS_PARAM_SCALE] * s->params[PSYS_PARAM_SIZE] *
                curve_sample(&s->def->size, p.life - p.timeLeft + p.timeOffset, f);
      const float a = curve_sample(&s->def->alpha, p.life - p.timeLeft, f) * s->params[PSYS_PARAM_ALPHA];
      d->alpha = uint8_t(a < 0 ? 0 : (a > 255 ? 255 : a));
    }
    const float c[3] = {d->x, d->y, d->z};
    for (int k = 0; k < 3; ++k) {
      if (first || c[k] < s->boundsMin[k]) s->boundsMin[k] = c[k];
      if (first || c[k] > s->boundsMax[k]) s->boundsMax[k] = c[k];
    }
    first = false;
    if (d->size > s->largestSize) s->largestSize = d->size;
  }
  m.cursorBlock = nullptr;
  for (int k = 0; k < 3; ++k) {
    s->boundsMin[k] -= s->largestSize;
    s->boundsMax[k] += s->largestSize;
    s->centre[k] = 0.5f * (s->boundsMin[k] + s->boundsMax[k]);
  }
}
}  // namespace

void ParticleSystem::step() { walk(this, true); }
void ParticleSystem::step_simple() { walk(this, false); }
