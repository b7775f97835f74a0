// Emission and the particle step of a system: the burst clock, the emitter shapes and the birth
// of particles, requested bursts, the walk that ages, moves, collides and colours particles, the
// actions, and death with its death systems.
#include <cmath>

#include "collision/los.h"
#include "collision/room.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "core/platform/vyx/pcwin.h"
#include "core/platform/vyx/plat.h"
#include "core/ranrot.h"
#include "psys/ParticleManager.h"
#include "psys/ParticleSystem.h"
#include "psys/noise.h"
#include "psys/psysdef.h"
#include "render/camera.h"
#include "render/object.h"
#include "render/world.h"

namespace {
constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.2831853f;
// Bounds the rejection sampling of the filled disc. A draw from the square lands in the circle
// with a chance of about 0.785, so sixteen misses in a row are next to impossible for a usable
// radius.
constexpr int32_t kDiscTries = 16;

uint8_t toByte(float v) {
  // The negated test also sends a value that is not a number to 0. Both ends are handled before
  // the cast because converting a float outside the byte's range is undefined; 254.9 is cut to
  // 254.
  if (!(v > 0)) return 0;
  return v >= 255 ? 255 : uint8_t(v);
}
// A float as an index in [0, top]: below 0 or not a number gives 0.
int32_t indexIn(float v, int32_t top) {
  if (!(v > 0)) return 0;
  return v >= float(top) ? top : int32_t(v);
}
bool finite3(float x, float y, float z) { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
bool isStreak(uint32_t kind) { return kind == PSYS_RENDER_STREAK || kind == PSYS_RENDER_STREAK_STRIP; }
// A streak has no rotation angle: the three rotation floats of its draw record hold the position
// of its far end instead. Code that writes an angle there must first rule out the streak kinds.
float* tail(ParticleDrawRecord* d) { return d->rotation; }

// The velocity of the yaw and pitch mode from a base direction (bx, bz) in the emitter's plane.
xmathVector yawPitch(const ParticleSystem* s, float bx, float bz, float v) {
  const PSYSDEF* d = s->def;
  const float spread = d->angleSpread;
  // The spread is in degrees and is converted, while the base yaw and pitch are added as they are,
  // in radians. A spread of 10 turns the angle by at most 0.1745 either way, drawn separately for
  // yaw and pitch.
  const float yaw = d->yaw + float(ranrot_float(-spread, spread)) * kPi / 180.0f;
  const float pitch = d->pitch + float(ranrot_float(-spread, spread)) * kPi / 180.0f;
  const float cp = std::cos(pitch);
  // The base direction is turned by the yaw in the plane, then shortened by the cosine of the
  // pitch while the sine goes into y. The speed comes out as v only when (bx, bz) has unit length;
  // with (0, 0) just the vertical part remains.
  return {(std::cos(yaw) * bx - std::sin(yaw) * bz) * cp * v, std::sin(pitch) * v,
          (std::sin(yaw) * bx + std::cos(yaw) * bz) * cp * v};
}

xmathVector upOrYawPitch(const ParticleSystem* s, float bx, float bz) {
  const float v = float(ranrot_spread(s->speed, s->speedSpread));
  if (s->def->velocityMode == 1) return yawPitch(s, bx, bz, v);
  return {0, v, 0};
}

// Saves the manager's walk over a system's blocks while another system is made (its pre-warm
// walks its own blocks with the same cursor).
struct CursorGuard {
  ParticleBlock* block = gParticleManager.cursorBlock;
  int32_t slot = gParticleManager.cursorSlot;
  // Restoring in the destructor covers each way out of the guarded scope, the early null return of
  // makeLinked included. The guard has to be declared before anything that may start another walk.
  ~CursorGuard() {
    gParticleManager.cursorBlock = block;
    gParticleManager.cursorSlot = slot;
  }
};

// A linked system of a definition made at a point with an overall scale, or null.
ParticleSystem* makeLinked(PSYSDEF* def, const xmathVector& at, float scale) {
  CursorGuard keep;
  ParticleSystem* s = new ParticleSystem();
  // A system that got no handle is thrown away at once, so callers have to cope with null: the
  // particle then simply goes without its child or death system.
  if (!s->handle) {
    delete s;
    return nullptr;
  }
  s->params[PSYS_PARAM_SCALE] = scale;
  s->setup_at_point(def, &at, 0);
  // Set a second time so that update_derived works from the wanted scale whatever setup_at_point
  // has left in the parameters.
  s->params[PSYS_PARAM_SCALE] = scale;
  s->update_derived();
  return s;
}

CAMERA* firstCamera(SCENE* scene) { return scene ? scene->cameras : nullptr; }

// The camera the weather actions follow; null after the failed check.
CAMERA* weatherCamera(const ParticleSystem* s, bool firstSceneToo) {
  CAMERA* c = gCurrentCamera;
  if (!c) c = firstCamera(s->scene);
  if (!c && firstSceneToo) c = firstCamera(gSceneList);
  if (!ASSERT(c != nullptr, "No camera given in PAWeather::Execute")) return nullptr;
  return c;
}

// The point the cull distance ahead of the camera in one matrix copy.
xmathVector aheadOf(const CAMERA* c, uint32_t copy, float distance) {
  // The low bit picks one of the camera's two matrix copies, so the current and the previous
  // buffer index can both be passed unmasked. Elements 12 to 14 are the position and 8 to 10 the
  // axis the distance is measured along.
  const xmathMatrix& m = c->placement[copy & 1];
  return {m.m[12] + m.m[8] * distance, m.m[13] + m.m[9] * distance, m.m[14] + m.m[10] * distance};
}

// The values the weather actions share within one frame.
struct WeatherFrame {
  uint32_t frame = 0xFFFFFFFFu;
  xmathVector motion{0, 0, 0};
  uint32_t windFrame = 0xFFFFFFFFu;
  xmathVector wind{0, 0, 0};
  float alpha = 0;
  bool alphaSet = false;  // false without a normaliser to measure the wind against
};
// One instance serves all systems. Whichever weather particle comes first in a frame fills it from
// its own system's cull distance, ticks and action values, and the later ones in that frame reuse
// the result.
WeatherFrame sWeather;

void weatherMotion(const ParticleSystem* s, bool firstSceneToo) {
  // The motion is how far the point ahead of the camera travelled between the two matrix copies,
  // worked out once per frame. Without a camera the frame is not marked as done, so the last
  // motion stays in use and the next particle tries again.
  if (sWeather.frame == gFrameCount) return;
  CAMERA* c = weatherCamera(s, firstSceneToo);
  if (!c) return;
  sWeather.frame = gFrameCount;
  const float cull = s->def->cullDistance;
  const xmathVector now = aheadOf(c, gMatrixBuffer, cull), before = aheadOf(c, gPrevMatrixBuffer, cull);
  sWeather.motion = {now.x - before.x, now.y - before.y, now.z - before.z};
}

// Moves a weather particle by the motion and wraps it into the cube of half side h.
void weatherWrap(ParticleSystem* s, Particle* p, const xmathVector& move, float h) {
  ParticleDrawRecord* d = p->draw;
  float* c[3] = {&d->x, &d->y, &d->z};
  const float m[3] = {move.x, move.y, move.z};
  for (int k = 0; k < 3; ++k) {
    float shift = 0;
    const float v = *c[k] + m[k];
    // With h = 50, a particle at 49 moved by 3 reaches 52 and is shifted by -100 to -48. The shift
    // is applied at most once per axis, so a particle that starts inside is sure to end inside
    // only if the move is no longer than 2h.
    if (v > h) shift = -2 * h;
    else if (v < -h) shift = 2 * h;
    *c[k] = v + shift;
    // The far end takes the same move and the same shift as the head. Without the shift a wrapped
    // streak would be stretched right across the cube.
    if (s->sw.streak) tail(d)[k] += m[k] + shift;
  }
}
}  // namespace

// ---------------------------------------------------------------- emission

void ParticleSystem::derive_switches() {
  const PSYSDEF* d = def;
  sw.streak = isStreak(d->renderKind);
  sw.keepTail = d->flags & PSYS_DEF_KEEP_TAIL;
  // A fade range forces the alpha to be sampled each step even when its curve would not need it,
  // because the fade follows the camera distance and not the particle's age.
  sw.alphaEvery = d->alpha.mode <= 1 || d->fadeRange > 0;
  sw.sizeEvery = d->size.mode <= 1;
  sw.noAgeing = d->flags & PSYS_DEF_NO_AGEING;
  sw.rotating = d->renderKind == PSYS_RENDER_ROTATED;
  sw.collide = (d->flags & PSYS_DEF_COLLIDE) || collide;
  sw.animate = d->animRate.maximum > 0 && frameCount != 1;
  // Kept just under the frame count so that cutting a frame value to an integer stays inside the
  // grid: 8 frames give 7.99, whose index is 7.
  sw.lastFrame = float(frameCount) - 0.01f;
}

void ParticleSystem::emit() {
  if (emitTimer <= 0) {
    // A continuous system has no end to measure against, so its fraction is the emission time in
    // seconds. Otherwise it is the share of the definition's emission time, with 0 when that time
    // is not positive.
    const float fraction = (flags & PSYS_STATE_CONTINUOUS)
                               ? emissionTime / (gFieldsPerSecond > 0 ? gFieldsPerSecond : 59.82f)
                               : (def->emissionTime > 0 ? emissionTime / def->emissionTime : 0.0f);
    emitRadius = curve_sample(&def->radius, emissionTime, fraction) * emitterSizeX;
    // The timer can lie several intervals behind after a long frame, and the loop catches up. With
    // the timer at -3, an interval of 2 and 2.5 ticks to spend, the first burst emits and leaves
    // 0.5; the second only moves the timer from -1 to 1, as less than one tick is left.
    float toSpend = emissionTime;
    // Each burst moves the clock on by at least a tick, and a frame holds no more bursts than the
    // definition has particles, whatever the data or the interval parameter say.
    const int32_t most = def->maxParticles > 1 ? def->maxParticles : 1;
    for (int32_t k = 0; emitTimer <= 0 && burstsLeft > 0 && k < most; ++k) {
      float n = float(ranrot_int(def->minInterval, def->maxInterval)) * params[PSYS_PARAM_INTERVAL];
      if (!(n >= 1)) n = 1;
      if (toSpend >= 1) {
        const int32_t count = ranrot_int(def->minBurst, def->maxBurst);
        // A burst that does not fit is dropped whole, not cut down: with 95 of 100 alive, a burst
        // of 10 makes nothing. The timer and the burst count still move on, so the dropped burst
        // is not made up later.
        if (liveParticles + count <= def->maxParticles) emit_shape(count);
      }
      if (def->flags & PSYS_FLAG_BURSTS) --burstsLeft;
      toSpend -= n;
      emitTimer += n;
    }
  }
  emitTimer -= ticks;
}

bool ParticleSystem::manual_emit(const xmathVector* position, const xmathMatrix* matrix) {
  derive_switches();
  if (matrix) {
    psysToEmitterLayout(matrix, &emitter);
  } else {
    if (!ASSERT(position != nullptr, "No pos in manual_emit")) return false;
    emitter.m[12] = position->x, emitter.m[13] = position->y, emitter.m[14] = position->z;
  }
  // Here the radius is the plain emitter size. The radius curve of the definition is sampled only
  // by the timed path in emit.
  emitRadius = emitterSizeX;
  const int32_t count = ranrot_int(def->minBurst, def->maxBurst);
  if (liveParticles + count < def->maxParticles) emit_shape(count);
  // True means that there was a place to emit from, not that particles were born: a burst that
  // does not fit also ends here.
  return true;
}

int32_t ParticleSystem::emit_shape(int32_t count) {
  const PSYSDEF* d = def;
  const float R = std::isfinite(emitRadius) ? emitRadius : 0.0f;
  if (d->shape == 5) {
    ASSERT(false, "NYI");
    return 0;
  }
  if (d->shape > 7) return 0;
  const bool even = d->flags & PSYS_DEF_EVEN_SPACING;
  // One random start angle per burst, so that evenly spaced rings of successive bursts do not line
  // up.
  const float a0 = float(ranrot_float(0, kTwoPi));
  float B = 0;
  int32_t made = 0;
  for (int32_t k = 0; k < count; ++k) {
    Particle* p = particlemgr_alloc_particle(this);
    // When the manager has no particle to give, the burst ends early; the return value is the
    // number really made, which can be below count.
    if (!p) break;
    xmathVector pos{0, 0, 0}, vel{0, 0, 0};
    switch (d->shape) {
      case 0:
        vel = {0, float(ranrot_spread(speed, speedSpread)), 0};
        break;
      case 1:
        pos = {float(ranrot_float(-R, R)), 0, float(ranrot_float(-d->radiusSpread, d->radiusSpread))};
        vel = upOrYawPitch(this, 0, 1);
        break;
      case 2:
        // The rectangle is taken from the two emitter sizes directly, so the radius curve has no
        // effect on this shape.
        pos = {float(ranrot_float(-1, 1)) * emitterSizeX, 0, float(ranrot_float(-1, 1)) * emitterSizeZ};
        vel = upOrYawPitch(this, 0, 1);
        break;
      case 3: {
        if (d->radiusMode == 2) {
          // The filled disc: drawn in the square until inside; a radius that is not finite never
          // gives a point inside, so after a few tries the centre.
          bool inside = false;
          for (int32_t i = 0; i < kDiscTries && !inside; ++i) {
            pos = {float(ranrot_float(-R, R)), 0, float(ranrot_float(-R, R))};
            inside = pos.x * pos.x + pos.z * pos.z <= R * R;
          }
          if (!inside) pos = {0, 0, 0};
        } else {
          const float r = d->radiusMode == 1 ? float(ranrot_spread(R, radiusSpread)) : R;
          // Even spacing shares the full turn among the burst: with a count of 4 the particles sit
          // a quarter turn apart, beginning one step past the start angle.
          const float a = even ? a0 + float(k + 1) * kTwoPi / float(count) : float(ranrot_float(0, kTwoPi));
          pos = {std::cos(a) * r, 0, std::sin(a) * r};
        }
        const float l = std::sqrt(pos.x * pos.x + pos.z * pos.z);
        // The outward direction has to be of unit length because yawPitch scales the speed by it.
        // At the exact centre there is no outward direction, and passing (0, 0) avoids the
        // division by zero.
        vel = l > 0 ? upOrYawPitch(this, pos.x / l, pos.z / l) : upOrYawPitch(this, 0, 0);
        break;
      }
      case 4:
      case 7: {
        float r = R;
        // Mode 2 fills the ball with a sine of a random angle, which crowds particles towards the
        // surface: half of them lie beyond 0.707 R.
        if (d->radiusMode == 1) r = float(ranrot_spread(R, radiusSpread));
        else if (d->radiusMode == 2) r = std::sin(float(ranrot_float(0, kPi / 2))) * R;
        xmathVector dir;
        if (even) {
          if (count < 2) {
            // A lone particle of an evenly spaced burst has no place on the sphere: straight up.
            dir = {0, 1, 0};
          } else {
            // Steps h evenly from -1 to 1; a count of 5 gives -1, -0.5, 0, 0.5 and 1. The branch
            // for a count below 2 keeps count - 1 from being zero here.
            const float h = 2.0f * float(k) / float(count - 1) - 1.0f;
            // Rounding can push h slightly past either end, where acos would return a value that
            // is not a number.
            const float A = std::acos(h < -1 ? -1 : (h > 1 ? 1 : h));
            if (k == 0 || k == count - 1) {
              B = 0;
            } else {
              // B lives outside the loop because each particle turns on from the one before. The
              // step widens towards the ends: with a count of 5 it is about 1.86 at h = -0.5 and
              // 1.61 at h = 0.
              const float q = float(count) * (1 - h * h);
              B = q > 0 ? std::fmod(B + 3.6f / std::sqrt(q), kTwoPi) : B;
            }
            dir = {std::cos(A) * std::sin(B), std::sin(A) * std::sin(B), std::cos(B)};
          }
        } else {
          // A uniform height together with a uniform angle around the axis spreads the directions
          // evenly over the sphere; two uniform angles would bunch them at the poles.
          const float z = float(ranrot_float(-1, 1));
          const float phi = float(ranrot_float(0, kTwoPi));
          const float s = std::sqrt(1 - z * z > 0 ? 1 - z * z : 0);
          dir = {std::cos(phi) * s, std::sin(phi) * s, z};
        }
        // Folding the lower half upwards makes a dome. It is done before position and velocity are
        // built from the direction, so both agree.
        if (d->shape == 7) dir.y = std::fabs(dir.y);
        pos = {dir.x * r, dir.y * r, dir.z * r};
        const float v = float(ranrot_spread(speed, speedSpread));
        vel = {dir.x * v, dir.y * v, dir.z * v};
        break;
      }
      case 6:
        pos = {float(ranrot_float(-R, R)), float(ranrot_float(-R, R)), float(ranrot_float(-R, R))};
        vel = upOrYawPitch(this, 1, 1);
        break;
      default:
        break;
    }
    if (gParticleManager.recycling && (p->flags & PARTICLE_HELD_BEFORE) && (d->flags & PSYS_DEF_LIGHT_REUSE))
      reinit_particle(p, &pos, &vel);
    else
      init_particle(p, &pos, &vel);
    ++made;
  }
  return made;
}

void ParticleSystem::init_particle(Particle* p, const xmathVector* local, const xmathVector* v) {
  const PSYSDEF* d = def;
  ParticleDrawRecord* r = p->draw;
  xmathVector pos = *local, vel = *v;
  const bool streak = isStreak(d->renderKind);
  float* t = tail(r);
  // The far end starts on the head, so a new streak has no length until its first move. For a
  // system not in local space it is set again below, once the position is transformed.
  if (streak) t[0] = local->x, t[1] = local->y, t[2] = local->z;
  if (!(d->flags & PSYS_DEF_LOCAL_SPACE)) {
    pos = psysEmitterPoint(&emitter, local);
    // Only the turning part of the emitter matrix is applied. Elements 12 to 14 hold its position,
    // which must not leak into a velocity.
    vel = {emitter.m[0] * v->x + emitter.m[1] * v->y + emitter.m[2] * v->z,
           emitter.m[4] * v->x + emitter.m[5] * v->y + emitter.m[6] * v->z,
           emitter.m[8] * v->x + emitter.m[9] * v->y + emitter.m[10] * v->z};
    if (streak) t[0] = pos.x, t[1] = pos.y, t[2] = pos.z;
  }
  if (!streak) {
    t[0] = (d->flags & PSYS_DEF_RANDOM_ROTATION) ? float(ranrot_float(-kPi, kPi)) : 0.0f;
    t[1] = t[2] = 0;
  }
  r->x = pos.x, r->y = pos.y, r->z = pos.z;
  // The inherited velocity is added after the transform, so the emitter's orientation does not
  // turn it.
  p->vx = vel.x + inheritedVelocity.x, p->vy = vel.y + inheritedVelocity.y, p->vz = vel.z + inheritedVelocity.z;
  p->life = float(ranrot_spread(float(d->life), float(d->lifeSpread))) * curveScales[4];
  p->timeLeft = p->life;
  p->frame = (d->flags & PSYS_DEF_RANDOM_FRAME) ? float(ranrot_int(0, int32_t(frameCount) - 1)) : 0.0f;
  // A frame count of 0 makes the random range end at -1; this brings such a draw back to the first
  // frame.
  if (p->frame < 0) p->frame = 0;
  ++liveParticles;
  p->timeOffset = (d->flags & PSYS_DEF_RANDOM_OFFSET) ? float(ranrot_float(0, d->size.period)) : 0.0f;
  // The slot may have served an earlier particle, so its mirror bit is cleared before the new
  // draw; the other flags, such as the one marking the slot as in use, must survive.
  p->flags &= uint8_t(~PARTICLE_MIRRORED);
  if ((d->flags & PSYS_DEF_RANDOM_MIRROR) && ranrot_bit()) p->flags |= PARTICLE_MIRRORED;
  p->child = nullptr;
  if (d->child && ranrot_next() <= double(d->child->probability)) {
    const xmathVector at{r->x, r->y, r->z};
    if (ParticleSystem* c = makeLinked(d->child, at, params[PSYS_PARAM_SCALE])) {
      const float k = d->child->velocityInheritance;
      c->inheritedVelocity = {p->vx * k, p->vy * k, p->vz * k};
      // Particle and child point at each other. kill_particle clears both links, since the slot
      // can be handed to another particle while the child is still running.
      c->carrier = p;
      p->child = c;
      c->flags = PSYS_EMITTING;
      c->scene = scene;
      c->room = room;
      particlemgr_link_system(c);
    }
  }
  r->frame = 0;
  r->size = params[PSYS_PARAM_SCALE] * params[PSYS_PARAM_SIZE] * curve_sample(&d->size, 0, 0);
  if (d->colourMode == 2) {
    // The colour is picked once at birth and stays: the walk recolours only for modes 0 and 1. The
    // mask keeps the index inside the palette's 256 entries.
    const uint8_t* c = d->palette[ranrot_int(0, 255) & 0xFF];
    r->red = c[0], r->green = c[1], r->blue = c[2];
  }
  r->alpha = toByte(curve_sample(&d->alpha, 0, 0));
  p->spin = 0;
  if (d->spin.mode == 3) {
    p->spin = float(ranrot_float(d->spin.minimum, d->spin.maximum));
    // The mirrored sign goes into the stored spin here, so the walk adds it unchanged; for the
    // other spin modes the walk flips the sign itself.
    if (p->flags & PARTICLE_MIRRORED) p->spin = -p->spin;
  }
  // Values of the data that overflow (a huge speed times a huge scale) are not carried into the
  // particle: it is born still at the emitter, of no size.
  if (!finite3(r->x, r->y, r->z)) r->x = emitter.m[12], r->y = emitter.m[13], r->z = emitter.m[14];
  if (!finite3(r->x, r->y, r->z)) r->x = r->y = r->z = 0;
  if (!finite3(p->vx, p->vy, p->vz)) p->vx = p->vy = p->vz = 0;
  if (!std::isfinite(r->size)) r->size = 0;
  // With no time left the next walk finds the particle below one tick and removes it.
  if (!std::isfinite(p->life)) p->life = p->timeLeft = 0;
  // This must follow the checks above, because the plane is worked out from the final position,
  // velocity and size. It fills the user bytes before the callback receives them.
  if (d->flags & PSYS_DEF_COLLIDE) init_collision_plane(p);
  p->phase = 0;
  // The random phase spreads the work over the steps. With an interval of 4 the phases run from 0
  // to 3, so about a quarter of the particles act on any one step.
  if (d->actionInterval > 1 && ASSERT(d->actionInterval < 16, "Action Execution Interval Out of Range"))
    p->phase = uint8_t(ranrot_int(0, d->actionInterval - 1));
  if (emitCallback) emitCallback(r, &p->vx, p->life, p->user);
}

// A cheap restart for a slot that has been used before. Position and velocity are taken as given,
// without the emitter transform or the inherited velocity, and colour, alpha, size, spin and phase
// keep what the slot last held.
void ParticleSystem::reinit_particle(Particle* p, const xmathVector* local, const xmathVector* v) {
  ParticleDrawRecord* r = p->draw;
  r->x = local->x, r->y = local->y, r->z = local->z;
  p->vx = v->x, p->vy = v->y, p->vz = v->z;
  if (isStreak(def->renderKind)) {
    float* t = tail(r);
    t[0] = r->x, t[1] = r->y, t[2] = r->z;
  }
  p->life = float(ranrot_spread(float(def->life), float(def->lifeSpread))) * curveScales[4];
  p->timeLeft = p->life;
  r->frame = 0;
  ++liveParticles;
}

void ParticleSystem::init_collision_plane(Particle* p) {
  ParticleDrawRecord* r = p->draw;
  const xmathVector from{r->x, r->y, r->z};
  const float l = std::sqrt(p->vx * p->vx + p->vy * p->vy + p->vz * p->vz);
  // A particle that does not move has no direction to test along: it gets no plane (a zero
  // normal, which no move crosses).
  float plane[4] = {0, 0, 0, 0};
  if (l > 0 && std::isfinite(l)) {
    const xmathVector dir{p->vx / l, p->vy / l, p->vz / l};
    const xmathVector to{from.x + dir.x * 1000, from.y + dir.y * 1000, from.z + dir.z * 1000};
    const LOS_RESULT* hit =
        (gRoomTable && roomGet(room)) ? losTestRoomGeometry(&from, room, &to, nullptr, r->size, 0) : nullptr;
    xmathVector n{0, 0, 0}, at = to;
    if (hit && hit->code && hit->hitNormal && hit->hitPoint) {
      n = *hit->hitNormal;
      at = *hit->hitPoint;
    } else {
      n = {from.x - p->vx, from.y - p->vy, from.z - p->vz};
    }
    const float nl = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (nl > 0 && std::isfinite(nl)) {
      plane[0] = n.x / nl, plane[1] = n.y / nl, plane[2] = n.z / nl;
      // Chosen so that the plane equation gives 0 at the hit point. A floor at y = 2 with an
      // upward normal gets -2, and a particle at y = 5 then measures 3.
      plane[3] = -(plane[0] * at.x + plane[1] * at.y + plane[2] * at.z);
    }
  }
  static_assert(sizeof plane <= sizeof p->user, "the plane fits the user bytes");
  __builtin_memcpy(p->user, plane, sizeof plane);
}

// ---------------------------------------------------------------- the step

void ParticleSystem::collide_plane(Particle* p, const xmathVector* to) {
  float n[4];
  __builtin_memcpy(n, p->user, sizeof n);
  ParticleDrawRecord* r = p->draw;
  const float a = n[0] * r->x + n[1] * r->y + n[2] * r->z + n[3];
  const float b = n[0] * to->x + n[1] * to->y + n[2] * to->z + n[3];
  const bool plane = n[0] != 0 || n[1] != 0 || n[2] != 0;
  // A move from 3 to -1 changes side and ends the particle; exactly 0 counts as the positive side.
  // The position is left at the start of the move, so anything born from the death appears in
  // front of the surface and not behind it.
  if (plane && ((a >= 0 && b < 0) || (b >= 0 && a < 0))) {
    p->timeLeft = 0;
    return;
  }
  r->x = to->x, r->y = to->y, r->z = to->z;
}

void ParticleSystem::update_alpha(Particle* p, bool everyStep, float f) {
  ParticleDrawRecord* r = p->draw;
  const float fade = alphaFactor;
  if ((def->flags & PSYS_DEF_WEATHER) && (flags & PSYS_CLIP_GROWN)) {
    const xmathVector at{r->x, r->y, r->z};
    xmathVector c;
    xmathTransformPoint(&clip, &at, &c);
    auto inside = [&](const xmathVector& q) {
      return q.x >= clipBox[0] && q.x <= clipBox[3] && q.y >= clipBox[1] && q.y <= clipBox[4] && q.z >= clipBox[2] &&
             q.z <= clipBox[5];
    };
    // Inside the clip box a weather particle is hidden. A streak is hidden only if both ends are
    // inside, so one that reaches out of the box stays visible. The result depends on where the
    // particle is now, so this branch writes the alpha on each call.
    bool hidden = inside(c);
    if (hidden && sw.streak) {
      const xmathVector t{tail(r)[0], tail(r)[1], tail(r)[2]};
      xmathVector ct;
      xmathTransformPoint(&clip, &t, &ct);
      if (!inside(ct)) hidden = false;
    }
    r->alpha = hidden ? 0 : toByte(curve_sample(&def->alpha, p->timeLeft, f) * fade);
    return;
  }
  if (everyStep || (flags & PSYS_PARAMS_CHANGED)) r->alpha = toByte(curve_sample(&def->alpha, p->timeLeft, f) * fade);
}

namespace {
void walk(ParticleSystem* s, bool full) {
  PARTICLE_MANAGER& m = gParticleManager;
  const PSYSDEF* def = s->def;
  s->derive_switches();
  const ParticleSystem::Switches& sw = s->sw;
  const float t = s->ticks;
  const float g = (def->flags & PSYS_DEF_GRAVITY) ? s->gravity * t : 0.0f;
  const bool actions = !def->actions.empty();
  const bool lower = def->flags & PSYS_DEF_LOWER, raise = def->flags & PSYS_DEF_RAISE;
  if (full) {
    float fade = 1;
    if (def->fadeRange > 0) {
      const float dist = s->cameraDistance, cull = def->cullDistance, range = def->fadeRange;
      // With a cull distance of 100 and a range of 20, the fade is 1 up to 80, 0.5 at 90 and 0
      // beyond 100.
      if (dist > cull) fade = 0;
      else if (dist > cull - range) fade = 1 - (dist - (cull - range)) / range;
    }
    s->alphaFactor = fade * s->params[PSYS_PARAM_ALPHA];
  }
  bool first = true;
  float largest = 0;
  // The position of the walk is held in the manager and not in locals, so a walk started from
  // inside this loop would overwrite it; the code that makes linked systems therefore saves and
  // restores it.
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
    ParticleDrawRecord* d = p.draw;
    // The shift is taken once, before the size can change, and the same amount is removed at the
    // end. Reading the size again there would make the particle creep up or down step by step.
    const float shift = full ? (lower ? -d->size : (raise ? d->size : 0.0f)) : 0.0f;
    d->y += shift;
    if (p.timeLeft < 1) {
      // The shift is undone before the kill because a death system is placed at the draw record's
      // position.
      d->y -= shift;
      s->kill_particle(&p);
      continue;
    }
    // The far end is put where the head stands before the move, so the streak spans one step of
    // travel. With the keep-tail flag it is left where it was.
    if (sw.streak && !sw.keepTail) tail(d)[0] = d->x, tail(d)[1] = d->y, tail(d)[2] = d->z;
    // Taken before the actions, since swirl and turbulence can write the position directly; the
    // fallback below then undoes their change as well.
    const float was[3] = {d->x, d->y, d->z};
    if (actions) s->do_actions(&p);
    p.vy += g;
    // The velocity already includes this step's actions and gravity, so both affect the particle
    // in the same step.
    xmathVector to{d->x + p.vx * t, d->y + p.vy * t, d->z + p.vz * t};
    if (!sw.collide) {
      d->x = to.x, d->y = to.y, d->z = to.z;
    } else if (s->collide) {
      if (s->collide(d, &to, &p.vx, p.life, p.timeLeft, p.user)) p.timeLeft = 0;
      d->x = to.x, d->y = to.y, d->z = to.z;
    } else {
      s->collide_plane(&p, &to);
    }
    // A move that overflowed (the data's factors compounding) leaves the particle where it was,
    // still, and it dies at the next step.
    if (!finite3(d->x, d->y, d->z) || !finite3(p.vx, p.vy, p.vz)) {
      d->x = was[0], d->y = was[1], d->z = was[2];
      p.vx = p.vy = p.vz = 0;
      p.timeLeft = 0;
    }
    if (p.child) {
      const xmathVector c = p.child->position();
      const xmathVector delta{d->x - shift - c.x, d->y - shift - c.y, d->z - c.z};
      p.child->translate(&delta);
    }
    if (sw.noAgeing) p.timeLeft += t;
    else p.timeLeft -= t;
    if (full) {
      const float age = p.life - p.timeLeft;
      const float f = sw.noAgeing ? 1.0f : (p.life > 0 ? 1.0f - p.timeLeft / p.life : 1.0f);
      if (def->colourMode <= 1) {
        const float x = def->colourMode == 0 ? f : 1 - f;
        // With a life of 60 and 45 left, f is 0.25 and picks entry 63; mode 1 runs the palette
        // backwards and picks 191. The factor just under 256 keeps f = 1 on the last entry.
        const int32_t i = indexIn(x * 255.999f, 255);
        d->red = def->palette[i][0], d->green = def->palette[i][1], d->blue = def->palette[i][2];
      }
      s->update_alpha(&p, sw.alphaEvery, f);
      if (sw.sizeEvery)
        d->size = curve_sample(&def->size, age + p.timeOffset, f) * s->params[PSYS_PARAM_SCALE] *
                  s->params[PSYS_PARAM_SIZE];
      if (sw.rotating) {
        if (def->spin.mode == 3) d->rotation[0] += p.spin * t;
        else {
          const float spin = curve_sample(&def->spin, age, f) * t;
          d->rotation[0] += (p.flags & PARTICLE_MIRRORED) ? -spin : spin;
        }
      }
      if (sw.animate) {
        if (def->flags & PSYS_DEF_FRAME_BY_LIFE) {
          p.frame = (sw.lastFrame - 0.01f) * f;
        } else {
          p.frame += curve_sample(&def->animRate, age, f) * t;
          // However far the rate carried it, forwards or backwards, the frame comes back into the
          // grid.
          if (sw.lastFrame > 0 && (p.frame >= sw.lastFrame || p.frame < 0)) {
            // fmod keeps the sign of its first argument, hence the correction after it. With 8
            // frames, 9 becomes 1.01 and -1 becomes 6.99.
            p.frame = std::fmod(p.frame, sw.lastFrame);
            if (p.frame < 0) p.frame += sw.lastFrame;
          }
        }
        // A frame outside the grid (a rate below 0 or a frame count of 0) is held inside it.
        if (!(p.frame >= 0)) p.frame = 0;
        const int32_t top = int32_t(s->frameCount) - 1;
        d->frame = indexIn(p.frame, top > 0 ? top : 0);
      }
      if (!std::isfinite(d->size)) d->size = 0;
      const float sz = d->size;
      if (sz > largest) largest = sz;
      const float c[3] = {d->x, d->y, d->z};
      for (int k = 0; k < 3; ++k) {
        if (first || c[k] < s->boundsMin[k]) s->boundsMin[k] = c[k];
        if (first || c[k] > s->boundsMax[k]) s->boundsMax[k] = c[k];
      }
      first = false;
    }
    d->y -= shift;
  }
  m.cursorBlock = nullptr;
  if (!full) return;
  s->largestSize = largest;
  // With no particle left to measure, the bounds shrink to the emitter's position and do not keep
  // stale values.
  if (first) {
    const xmathVector e = s->position();
    s->boundsMin[0] = s->boundsMax[0] = e.x;
    s->boundsMin[1] = s->boundsMax[1] = e.y;
    s->boundsMin[2] = s->boundsMax[2] = e.z;
  }
  for (int k = 0; k < 3; ++k) {
    // The bounds were gathered from particle centres; padding by the largest size makes room for
    // what is drawn around them.
    s->boundsMin[k] -= largest;
    s->boundsMax[k] += largest;
    s->centre[k] = 0.5f * (s->boundsMin[k] + s->boundsMax[k]);
  }
  // Coordinates are relative to the emitter here, so the box is replaced by a cube around the
  // emitter's position. Its half side is 1.414 times the largest coordinate: an extent of 10 gives
  // 14.14.
  if (def->flags & PSYS_DEF_LOCAL_SPACE) {
    float extent = 0;
    for (int k = 0; k < 3; ++k) {
      extent = std::fmax(extent, std::fabs(s->boundsMin[k]));
      extent = std::fmax(extent, std::fabs(s->boundsMax[k]));
    }
    const float h = 1.4142135f * extent;
    const xmathVector e = s->position();
    const float c[3] = {e.x, e.y, e.z};
    for (int k = 0; k < 3; ++k) {
      s->boundsMin[k] = c[k] - h;
      s->boundsMax[k] = c[k] + h;
      s->centre[k] = c[k];
    }
  }
}
}  // namespace

void ParticleSystem::step() { walk(this, true); }
void ParticleSystem::step_simple() { walk(this, false); }

void ParticleSystem::kill_particle(Particle* p) {
  ParticleDrawRecord* r = p->draw;
  if (ParticleSystem* c = p->child) {
    // With no emission time to spend, emit makes no burst. The child itself is not deleted here,
    // so its living particles can finish.
    c->emissionTime = 0;
    c->carrier = nullptr;
    p->child = nullptr;
  }
  PSYSDEF* dd = def->death;
  if (dd && ranrot_next() <= double(dd->probability)) {
    const xmathVector at{r->x, r->y, r->z};
    const float k = dd->velocityInheritance;
    // A shared death system is made at the first death, kept in the member, then moved to each
    // later death and told to burst. Its emitting flag is cleared so that its bursts come from
    // these requests.
    if (def->flags & PSYS_DEF_SHARED_DEATH) {
      if (!death) {
        if (ParticleSystem* ds = makeLinked(dd, at, params[PSYS_PARAM_SCALE])) {
          ds->parent = this;
          ds->flags &= ~PSYS_EMITTING;
          ds->scene = scene;
          ds->room = room;
          death = ds;
        }
      } else {
        death->emitter.m[12] = at.x, death->emitter.m[13] = at.y, death->emitter.m[14] = at.z;
      }
      if (death) {
        death->inheritedVelocity = {p->vx * k, p->vy * k, p->vz * k};
        death->emitTimer = 0;
        CursorGuard keep;
        death->manual_emit(&at, nullptr);
      }
    } else {
      xmathVector spawn = at;
      // For a system hosted on a bone the particle's position is an offset from the emitter, so
      // the emitter's position is added to get the spawn point.
      if (hostBone != -1 && host) spawn = {at.x + emitter.m[12], at.y + emitter.m[13], at.z + emitter.m[14]};
      bool spawns = flags & PSYS_DRAWN;
      // Distances are compared squared, which saves a root. Without a current camera the test is
      // skipped and the death system is made.
      if (spawns && dd->cullDistance > 0) {
        const CAMERA* cam = gCurrentCamera;
        if (cam) {
          const xmathMatrix& pl = cam->placement[gPrevMatrixBuffer & 1];
          const xmathVector eye{pl.m[12], pl.m[13], pl.m[14]};
          spawns = xmathDistanceSquared(&eye, &spawn) < dd->cullDistance * dd->cullDistance;
        }
      }
      if (spawns)
        if (ParticleSystem* ds = makeLinked(dd, spawn, params[PSYS_PARAM_SCALE])) {
          ds->inheritedVelocity = {p->vx * k, p->vy * k, p->vz * k};
          ds->flags &= ~PSYS_STATE_CONTINUOUS;
          ds->scene = scene;
          ds->room = room;
          particlemgr_link_system(ds);
        }
    }
  }
  // Must balance the count raised at birth, because emit and manual_emit check it against the
  // definition's maximum.
  if (liveParticles > 0) --liveParticles;
  particlemgr_free_particle(this);
}

// ---------------------------------------------------------------- actions

void ParticleSystem::do_actions(Particle* p) {
  const int32_t n = def->actionInterval;
  bool gated = false;
  // Interval 1 acts on each step and 0 only while no time has passed since birth; a negative one
  // leaves the gate shut. With an interval of 4 and a phase of 2, updates 2, 6 and 10 act. The two
  // weather actions ignore the gate because they must follow the camera each step.
  if (n == 1) gated = true;
  else if (n > 1) gated = int32_t(updates % uint32_t(n)) == p->phase;
  else if (n == 0) gated = p->timeLeft == p->life;
  for (const ParticleAction& a : def->actions) {
    switch (a.type) {
      case PA_WIND_WEATHER: PAWindWeather::Execute(&a, this, p); break;
      case PA_WEATHER: PAWeather::Execute(&a, this, p); break;
      case PA_SCALE_VELOCITY: if (gated) PAScaleVelocity::Execute(&a, this, p); break;
      case PA_DAMP_VELOCITY: if (gated) PADampVelocity::Execute(&a, this, p); break;
      case PA_ATTRACT: if (gated) PAAttract::Execute(&a, this, p); break;
      case PA_TURBULENCE: if (gated) PATurbulence::Execute(&a, this, p); break;
      case PA_SWIRL: if (gated) PASwirl::Execute(&a, this, p); break;
      default: break;
    }
  }
}

void PAScaleVelocity::Execute(const ParticleAction* a, ParticleSystem* s, Particle* p) {
  const float fx = a->param(0x04), fy = a->param(0x08), fz = a->param(0x0c);
  // At most a frame's worth of whole ticks, however long the frame.
  int32_t times = 0;
  // The factor applies per tick: 0.5 over two ticks leaves a quarter of the velocity. The 0.9
  // limit lets a frame slightly short of a whole tick still count, so 1.95 ticks give two rounds
  // and 2.5 also give two.
  for (float c = s->ticks; c > 0.9f && times < 1024; c -= 1) ++times;
  for (int32_t i = 0; i < times; ++i) p->vx *= fx, p->vy *= fy, p->vz *= fz;
}

void PADampVelocity::Execute(const ParticleAction* a, ParticleSystem* s, Particle* p) {
  // The share of the gap to the target velocity that is closed now. With a target of 0 and k =
  // 0.1, a velocity of 10 becomes 9; a k above 1 would overshoot the target.
  const float k = a->param(0x10) * s->ticks;
  p->vx += (a->param(0x04) - p->vx) * k;
  p->vy += (a->param(0x08) - p->vy) * k;
  p->vz += (a->param(0x0c) - p->vz) * k;
}

void PAAttract::Execute(const ParticleAction* a, ParticleSystem* s, Particle* p) {
  const float k = s->ticks * a->param(0x10);
  const float soft = a->param(0x14), radius = a->param(0x18);
  const float r2 = radius * radius;
  const xmathVector point{a->param(0x04), a->param(0x08), a->param(0x0c)};
  const ParticleDrawRecord* r = p->draw;
  xmathVector d;
  // The size of the radius also selects the mode. Below 1e8 the point is relative to the emitter
  // and only particles within the radius are pulled; from there on the point is used as it stands
  // and the pull has no limit.
  if (r2 < 1e16f) {
    const xmathVector e = s->position();
    d = {e.x + point.x - r->x, e.y + point.y - r->y, e.z + point.z - r->z};
  } else {
    d = {point.x - r->x, point.y - r->y, point.z - r->z};
  }
  const float d2 = d.x * d.x + d.y * d.y + d.z * d.z;
  if (r2 < 1e16f && !(d2 < r2)) return;
  // The pull weakens with distance: 3 units away without softening the divisor is 9 + 3 = 12, so
  // the velocity gains 3k / 12, a quarter of k.
  const float under = d2 + soft + std::sqrt(d2);
  // At its point with no softening the pull has no direction: nothing changes.
  if (!(under != 0) || !std::isfinite(under)) return;
  const float q = k / under;
  p->vx += d.x * q, p->vy += d.y * q, p->vz += d.z * q;
}

void PASwirl::Execute(const ParticleAction* a, ParticleSystem*, Particle* p) {
  // The angle is in radians per application and is not scaled by the frame's ticks. Only the
  // position turns about the y axis; the velocity keeps its direction.
  const float an = a->param(0x04), c = std::cos(an), s = std::sin(an);
  ParticleDrawRecord* r = p->draw;
  const float x = r->x, z = r->z;
  r->x = c * x - s * z;
  r->z = c * z + s * x;
}

void PATurbulence::Execute(const ParticleAction* a, ParticleSystem* s, Particle* p) {
  const int32_t n = s->def->actionInterval > 1 ? s->def->actionInterval : 1;
  ParticleDrawRecord* r = p->draw;
  const float px = r->x * 100, py = r->y * 100, pz = r->z * 100;
  const float f[3] = {a->param(0x04), a->param(0x08), a->param(0x0c)};
  const float rate = a->param(0x10);
  const float strength[3] = {a->param(0x14), a->param(0x18), a->param(0x1c)};
  // Each axis samples the noise at its own offset, so the three components do not move in step.
  float pts[3][3] = {{px * f[0], py * f[0], pz * f[0]},
                     {(px + 135.13f) * f[1], (py - 123.45f) * f[1], (pz + 12.39f) * f[1]},
                     {(px + 3931.49f) * f[2], (py + 11241.24f) * f[2], (pz - 141.89f) * f[2]}};
  // Copied before the time drift is added, so the finer, half-strength layer stands still while
  // the coarse one moves with time.
  float twice[3][3];
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) twice[i][k] = 2 * pts[i][k];
  if (rate != 0)
    for (auto& q : pts) q[2] += gWorldTime * rate;
  float out[3];
  for (int i = 0; i < 3; ++i)
    out[i] = f[i] != 0 ? (noise3(twice[i]) * 0.5f + noise3(pts[i])) * strength[i] : 0.0f;
  // The interval is multiplied in because the action runs on only one step in n; the total push
  // over time stays about the same.
  const float k = s->ticks * float(n);
  if (a->param(0x20) < 1) p->vx += out[0] * k, p->vy += out[1] * k, p->vz += out[2] * k;
  else r->x += out[0], r->y += out[1], r->z += out[2];
}

void PAWeather::Execute(const ParticleAction* a, ParticleSystem* s, Particle* p) {
  weatherMotion(s, true);
  weatherWrap(s, p, sWeather.motion, a->param(0x04));
}

void PAWindWeather::Execute(const ParticleAction* a, ParticleSystem* s, Particle* p) {
  weatherMotion(s, false);
  const float h = a->param(0x04);
  if (sWeather.windFrame != gFrameCount) {
    sWeather.windFrame = gFrameCount;
    NOISE_CHANNEL dir = a->channel(0x0c), elev = a->channel(0x1c), strength = a->channel(0x2c);
    const float a1 = noise_channel_sample(&dir), a2 = noise_channel_sample(&elev);
    float sv = std::fabs(noise_channel_sample(&strength));
    // The floor keeps some wind blowing when the noise passes through zero.
    const float least = a->param(0x08);
    if (sv < least) sv = least;
    const float t = s->ticks;
    sWeather.wind = {std::cos(a1) * sv * t, std::sin(a2) * sv * t, std::sin(a1) * sv * t};
    const float under = dir.scale * a->param(0x3c);
    // Without a normaliser the wind cannot be measured against it: the alpha is left alone.
    sWeather.alphaSet = under != 0 && std::isfinite(under);
    float ratio = sWeather.alphaSet ? sv / under : 1.0f;
    // Caps the ratio at 1, so the alpha does not exceed the definition's maximum: a strength of 2
    // against a normaliser of 4 with a maximum of 200 gives 100.
    if (!(ratio < 1)) ratio = 1;
    sWeather.alpha = ratio * s->def->alpha.maximum;
  }
  const xmathVector move{sWeather.wind.x + sWeather.motion.x, sWeather.wind.y + sWeather.motion.y,
                         sWeather.wind.z + sWeather.motion.z};
  weatherWrap(s, p, move, h);
  ParticleDrawRecord* r = p->draw;
  if (sWeather.alphaSet) r->alpha = toByte(sWeather.alpha);
  // Size is 0 outside the sphere that touches the cube's faces, which hides particles near the
  // faces where they wrap. The walk samples alpha and size after the actions, so these values last
  // only where the definition does not refresh them each step.
  r->size = (r->x * r->x + r->y * r->y + r->z * r->z > h * h) ? 0.0f : s->def->size.maximum;
}
