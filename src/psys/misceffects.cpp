// Small shared effects: the screen fade, footprints, view cones, flares, spinning sprites and
// pulses, and the spark ring.
#include "psys/misceffects.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ai/AISTRUCT.h"
#include "ai/Stateai.h"
#include "collision/room.h"
#include "collision/roomneeds.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "core/platform/vyx/settings.h"
#include "core/platform/vyx/plat.h"
#include "level/mission.h"
#include "psys/ParticleManager.h"
#include "psys/ParticleSystem.h"
#include "psys/effects.h"
#include "psys/gobj.h"
#include "render/camera.h"
#include "render/object.h"
#include "render/primbuff.h"
#include "render/world.h"

namespace {
constexpr float kTwoPi = 6.2831853f;

// 0xAARRGGBB to the primitive buffer's word (red in the low byte).
uint32_t toPrimColour(uint32_t argb) {
  // Alpha and green keep their bytes while red and blue change places: 0x80FF0010 becomes
  // 0x801000FF. The swap is its own inverse.
  return (argb & 0xFF00FF00u) | ((argb >> 16) & 0xFFu) | ((argb & 0xFFu) << 16);
}

// The low bit of gMatrixBuffer picks one of two sets of camera matrices. miscEffectsDrawFlare
// indexes the placement the same way, so both come from the same buffer.
const CAMERA_FRAME& frameOf(const CAMERA* c) { return c->frame[gMatrixBuffer & 1]; }

// With w set to 1 the matrix's translation applies. The result isn't divided by w: callers either
// compare against w or divide themselves.
void transform4(const xmathMatrix& m, const float p[3], xmathVector4* out) {
  xmathVector4 v;
  v.x = p[0], v.y = p[1], v.z = p[2], v.w = 1.0f;
  xmathTransformVector4(&m, &v, out);
}
// Comparing with w avoids a division, and a point with negative w counts as outside, since an
// absolute value is always greater than it.
bool outsideVolume(const xmathVector4& v) {
  return std::fabs(v.x) > v.w || std::fabs(v.y) > v.w || std::fabs(v.z) > v.w;
}
}  // namespace

// ---------------------------------------------------------------- the screen fade

FADE_RECORD gGameFade;

// The value runs on a scale of 0 to 128 and becomes the alpha byte, replacing any alpha in the
// colour passed in. From opaque over 2 seconds it starts at 128 with a rate of -64 a second, so
// after half a second it is 96 and alpha is 0x60.
void miscEffectsStartFade(SCREEN_FADE* fade, uint32_t colour, float seconds, int32_t fromOpaque) {
  if (!fade) return;
  fade->colour = colour;
  fade->active = 1;
  // A fade of no time (or a bad one) takes its end value at once.
  const bool instant = !(seconds > 0.0f) || !std::isfinite(seconds);
  fade->secondsLeft = instant ? 0.0f : seconds;
  if (fromOpaque) {
    fade->value = instant ? 0.0f : 128.0f;
    fade->rate = instant ? 0.0f : -128.0f / seconds;
  } else {
    fade->value = instant ? 128.0f : 0.0f;
    fade->rate = instant ? 0.0f : 128.0f / seconds;
  }
  fade->colour = (fade->colour & 0x00FFFFFFu) | (uint32_t(fade->value) << 24);
  // Only an instant fade to clear ends here. An instant fade to opaque stays active with no time
  // left, so miscEffectsDrawFade keeps covering the screen.
  if (instant && fade->value < 2.0f) fade->active = 0;
}

void miscEffectsDrawFade(SCREEN_FADE* fade) {
  if (!fade || !fade->active) return;
  if (fade->secondsLeft > 0.0f) {
    // The last step usually overshoots: value 1 at -64 a second over a 1/30 s frame gives about
    // -1.1. Clamping keeps the conversion to an unsigned alpha valid and stops a fade to opaque at
    // 128.
    fade->value = std::fmax(0.0f, fade->value + gFrameTime * fade->rate);
    fade->value = std::fmin(fade->value, 128.0f);
    fade->colour = (fade->colour & 0x00FFFFFFu) | (uint32_t(fade->value) << 24);
    fade->secondsLeft -= gFrameTime;
    if (fade->secondsLeft <= 0.0f) {
      fade->secondsLeft = 0.0f;
      // Alpha 0 or 1 counts as clear and ends the fade. A finished fade to opaque stays active
      // instead, holding the screen covered until a new fade is started on the record.
      if ((fade->colour >> 24) < 2) fade->active = 0;
    }
  }
  if (!fade->active) return;
  if (primsVertexRoom() < 4) return;  // nothing records this frame
  PRIM_BLOCK* b = primsOpen(nullptr, nullptr, PRIMORDER_NOW);
  if (!b) return;
  primsSetScreen2DTransform(b, 0.0f, 0.0f);
  primsSetDepthAndAlphaTest(b, 0, 0, 0, 0);
  primsSetBlend(b, 3);
  const float h = float(gScreenHeight);
  const float corners[12] = {0, 0, 0, 512, 0, 0, 0, h, 0, 512, h, 0};
  const uint32_t colour = toPrimColour(fade->colour);
  primsAddStripCopyUntextured(b, 4, corners, &colour, 0);
  primsClose(b);
}

void miscEffectsFadeStep(FADE_RECORD* fade) { miscEffectsDrawFade(fade); }

// ---------------------------------------------------------------- footprints

FOOTPRINT* gFootprintBanks[FOOTPRINT_BANKS] = {};

uint32_t footprintState(const FOOTPRINT* f) { return (f->flags & FOOTPRINT_STATE_MASK) >> FOOTPRINT_STATE_SHIFT; }
static void setState(FOOTPRINT* f, uint32_t s) {
  // The state shares the flags word with the in-use bit and others, so only its own field is
  // replaced. s isn't masked and must fit the field.
  f->flags = (f->flags & ~FOOTPRINT_STATE_MASK) | (s << FOOTPRINT_STATE_SHIFT);
}

// Free slots in existing banks are used before a new bank is allocated. A reused slot keeps its
// old life, corners and room, so the caller must fill them in. Returns null when no slot can be
// had.
FOOTPRINT* footprintAlloc() {
  for (FOOTPRINT* bank : gFootprintBanks) {
    if (!bank) continue;
    for (int32_t i = 0; i < FOOTPRINTS_PER_BANK; ++i)
      if (!(bank[i].flags & FOOTPRINT_IN_USE)) {
        bank[i].flags = (bank[i].flags | FOOTPRINT_IN_USE) & ~FOOTPRINT_TAKEN_CLEAR;
        return &bank[i];
      }
  }
  for (int32_t slot = FOOTPRINT_BANKS - 1; slot >= 0; --slot) {
    if (gFootprintBanks[slot]) continue;
    FOOTPRINT* bank = static_cast<FOOTPRINT*>(std::calloc(FOOTPRINTS_PER_BANK, sizeof(FOOTPRINT)));
    if (!bank) break;
    gFootprintBanks[slot] = bank;
    bank[0].flags = FOOTPRINT_IN_USE;
    return &bank[0];
  }
  // Every bank full: the footprint is simply not made.
  plat_debug_printf("Run out of footprint banks\n");
  return nullptr;
}

void footprintStartFade(FOOTPRINT* f, float seconds) {
  // A footprint already fading is left alone, so asking again doesn't restart its fade.
  if (!f || footprintState(f) == FOOTPRINT_FADING) return;
  setState(f, FOOTPRINT_FADING);
  f->life = seconds;
}

int32_t footprintSprite(const FOOTPRINT* f) {
  if (footprintState(f) != FOOTPRINT_FADING) return FOOTPRINT_SPRITE_FIRST;
  // The remaining life picks the frame, counting back from the last sprite at 16 a second: 0.5 s
  // left gives the last minus 8, and under 1/16 s gives the last itself. The clamp covers fades
  // longer than the sprite range.
  const int32_t s = FOOTPRINT_SPRITE_LAST - int32_t(f->life * 16.0f);
  return s < FOOTPRINT_SPRITE_FIRST ? FOOTPRINT_SPRITE_FIRST : (s > FOOTPRINT_SPRITE_LAST ? FOOTPRINT_SPRITE_LAST : s);
}

int32_t footprintQuadBlend(int32_t blink, uint32_t frameCount, int32_t effectsBuffers) {
  // When blinking, frames 17 to 31 of every 32 use blend 1, and the other 17 use the ordinary
  // choice below.
  if (blink && (frameCount % 32) >= 17) return 1;
  return effectsBuffers ? 0 : 6;
}

static float heroSight() {
  const CHARACTER_TYPE* t = gPlayerLevelObject ? stateAiType(gPlayerLevelObject) : nullptr;
  // A range of 0 makes footprintDrawQuad reject every quad, so without a player footprints still
  // age but aren't drawn.
  return t ? charTypeF32(t, CT_SIGHT_RANGE) : 0.0f;
}

static void footprintUpdate(FOOTPRINT* f, float sight) {
  // Life is the time left in the current state: when a stamped print runs out, it is reloaded with
  // one second for the fade. The state is read again below, so a print that dies this frame gives
  // up its slot at once and isn't drawn.
  f->life -= gFrameTime;
  const uint32_t s = footprintState(f);
  if (s == FOOTPRINT_STAMPED && f->life <= 0.0f) footprintStartFade(f, 1.0f);
  else if (s == FOOTPRINT_FADING && f->life <= 0.0f) setState(f, FOOTPRINT_DEAD);
  if (footprintState(f) == FOOTPRINT_DEAD) {
    f->flags &= ~FOOTPRINT_IN_USE;
    return;
  }
  // This test comes after the ageing, so prints go on expiring while they are hidden.
  if (gSensesState == 0) return;
  const int32_t roomId = f->room ? f->room->id : -1;
  footprintDrawQuad(roomId, f->corners, footprintSprite(f), sight, 0);
}

void footprintUpdateAll() {
  const float sight = heroSight();
  // Taken by reference because an emptied bank is freed and its slot cleared for footprintAlloc to
  // refill. Pointers to footprints in that bank are invalid from then on.
  for (FOOTPRINT*& bank : gFootprintBanks) {
    if (!bank) continue;
    int32_t used = 0;
    for (int32_t i = 0; i < FOOTPRINTS_PER_BANK; ++i) {
      if (!(bank[i].flags & FOOTPRINT_IN_USE)) continue;
      footprintUpdate(&bank[i], sight);
      // Counted after the update, so a bank whose last print died this frame is released in the
      // same pass.
      used += int32_t((bank[i].flags & FOOTPRINT_IN_USE) != 0);
    }
    if (!used) {
      std::free(bank);
      bank = nullptr;
    }
  }
}

void footprintDrawQuad(int32_t roomId, const float corners[4][3], int32_t sprite, float maxDistance, int32_t blink) {
  const CAMERA* c = gCurrentCamera;
  if (!c || !c->object) return;
  const xmathVector* eye = cameraGetPosition(c);
  const float d[3] = {std::fabs(corners[0][0] - eye->x), std::fabs(corners[0][1] - eye->y),
                      std::fabs(corners[0][2] - eye->z)};
  const int big = d[0] >= d[1] ? (d[0] >= d[2] ? 0 : 2) : (d[1] >= d[2] ? 1 : 2);
  // A distance estimate without a square root: the largest axis plus a quarter of the other two.
  // Offsets 8, 4, 0 give 9 where the true length is about 8.94. It is measured to the first corner
  // only.
  const float approx = d[big] + 0.25f * (d[0] + d[1] + d[2] - d[big]);
  // Written as a negated less-than so that a distance that isn't a number is rejected too.
  if (!(approx < maxDistance)) return;
  if (!roomGet(roomId)) return;
  const CAMERA_FRAME& fr = frameOf(c);
  xmathVector4 clip;
  transform4(fr.worldToClip, corners[0], &clip);
  // The first corner may lie 40% beyond the clip limits before the quad is dropped: with w 10, x
  // may reach 14. This cheap test comes before all four corners are transformed.
  const float tol = clip.w * 1.4f;
  if (std::fabs(clip.x) > tol || std::fabs(clip.y) > tol || clip.z < -tol || clip.z > tol) return;
  int outside = 0;
  for (int i = 0; i < 4; ++i) {
    xmathVector4 v;
    transform4(fr.worldToVolume, corners[i], &v);
    outside += int(outsideVolume(v));
  }
  // One corner inside is enough to draw. The quad is dropped only when all four are outside.
  if (outside == 4) return;
  xmathVector4 at;
  at.x = corners[0][0], at.y = corners[0][1], at.z = corners[0][2], at.w = 1.0f;
  if (primsVertexRoom() < 4) return;
  PRIM_BLOCK* b = primsOpen(c, &at, PRIMORDER_OT);
  if (!b) return;
  primsSetTextureFromVRAMTGA(b, sprite);
  const int32_t blend = footprintQuadBlend(blink, gFrameCount, gUseEffectsBuffers);
  if (blend == 0) {
    primsSetColourWriteMask(b, 1, 0);
    primsSetDepthAndAlphaTest(b, 1, 0, 0, 1);
  }
  primsSetBlend(b, blend);
  const float uvs[8] = {0, 1, 1, 1, 1, 0, 0, 0};
  // White at alpha 0x30 reads the same with red and blue swapped, so toPrimColour isn't needed.
  const uint32_t colour = 0x30FFFFFFu;
  primsAddPrimCopyTextured(b, 4, &corners[0][0], uvs, &colour, 0);
  primsClose(b);
}

void footprintFreeBanks() {
  for (FOOTPRINT*& bank : gFootprintBanks) {
    // Freeing null does nothing, so empty slots need no test, and clearing each slot makes a
    // second call harmless.
    std::free(bank);
    bank = nullptr;
  }
}

// The banks of the last mission are given back rather than dropped: nothing else frees them.
void footprintForgetBanks() { footprintFreeBanks(); }

// ---------------------------------------------------------------- view cones

void miscEffectsDrawViewCone(const xmathMatrix* m, float f, float length, float h) {
  if (!m) return;
  // f is the horizontal half-angle in turns: 0.125 is 45 degrees, making the half-width equal to
  // the length. h scales the vertical angle rather than the height, so h 0.5 there gives 22.5
  // degrees and about 0.41 of the length.
  const float w = std::tan(kTwoPi * f) * length, v = std::tan(kTwoPi * f * h) * length;
  if (!std::isfinite(w) || !std::isfinite(v)) return;
  const xmathVector local[4] = {{-w, -v, length}, {-w, v, length}, {w, -v, length}, {w, v, length}};
  xmathVector end[4];
  for (int i = 0; i < 4; ++i) xmathTransformPoint(m, &local[i], &end[i]);
  const xmathVector apex{m->m[12], m->m[13], m->m[14]};
  xmathVector4 at;
  at.x = apex.x, at.y = apex.y, at.z = apex.z, at.w = 1.0f;
  // Sixteen vertices are needed: four side triangles of three and a strip of four closing the far
  // end.
  PRIM_BLOCK* b = primsVertexRoom() >= 16 ? primsOpen(gCurrentCamera, &at, PRIMORDER_NOW) : nullptr;
  if (b) {
    primsSetZWriteEnable(b, 1);
    primsSetDepthAndAlphaTest(b, 0, 0, 0, 1);
    if (gUseEffectsBuffers) {
      primsSetColourWriteMask(b, 1, 0);
      primsSetBlend(b, 0);
    } else {
      primsSetBlend(b, 3);
    }
    // Already in the primitive buffer's order, with red in the low byte, so it must not go through
    // toPrimColour.
    const uint32_t red = 0x40000040u;
    const xmathVector &A = end[0], &B = end[1], &C = end[2], &D = end[3];
    primsAddTriangleUntextured(b, &apex, &A, &B, red);
    primsAddTriangleUntextured(b, &apex, &B, &D, red);
    primsAddTriangleUntextured(b, &apex, &D, &C, red);
    primsAddTriangleUntextured(b, &apex, &C, &A, red);
    const float strip[12] = {A.x, A.y, A.z, B.x, B.y, B.z, C.x, C.y, C.z, D.x, D.y, D.z};
    primsAddStripCopyUntextured(b, 4, strip, &red, 0);
    primsClose(b);
  }
  // Added at the apex even when no block could be opened for the cone.
  screenfxAddSparkle(&apex);
}

// ---------------------------------------------------------------- flares, spinning sprites, pulses

float miscEffectsFlareScale() {
  // This draw is thrown away but moves the shared generator on by one. The state is then saved,
  // reseeded from the world time and restored, so calls at the same world time return the same
  // scale, from 0.5 to just under 1.
  effectsRandom();
  // The product passes 32 bits after about 205 seconds. Going through a 64-bit integer makes it
  // wrap, where a direct conversion from double would be undefined.
  const uint32_t saved = effectsSeedRandom(uint32_t(int64_t(double(gWorldTime) * 20938424.0)));
  const float r = float(effectsRandom() % 1000) * 0.0005f + 0.5f;
  effectsSeedRandom(saved);
  return r;
}

void miscEffectsDrawFlare(CAMERA* camera, const xmathVector* point, float size, uint32_t colour) {
  // Computed before the null test, so the shared generator advances even when nothing is drawn.
  const float r = miscEffectsFlareScale();
  if (!camera || !point) return;
  // Half the side of the square. Squaring widens the flicker: for size 10 it ranges from 1.5 to
  // just under 6.
  const float s = r * r * 0.6f * size;
  xmathVector4 at;
  at.x = point->x, at.y = point->y, at.z = point->z, at.w = 1.0f;
  if (primsVertexRoom() < 4) return;
  PRIM_BLOCK* b = primsOpen(camera, &at, PRIMORDER_OT);
  if (!b) return;
  primsSetTextureFromVRAMTGA(b, 52);
  primsSetBlend(b, 1);
  // Offsetting the corners along two of the camera's own axes keeps the sprite facing the camera.
  const xmathMatrix& cm = camera->placement[gMatrixBuffer & 1];
  const float X[3] = {cm.m[0] * s, cm.m[1] * s, cm.m[2] * s}, Y[3] = {cm.m[4] * s, cm.m[5] * s, cm.m[6] * s};
  const float p[3] = {point->x, point->y, point->z};
  float q[12];
  const float sx[4] = {-1, 1, 1, -1}, sy[4] = {-1, -1, 1, 1};
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 3; ++k) q[i * 3 + k] = p[k] + sx[i] * X[k] + sy[i] * Y[k];
  const float uvs[8] = {0, 0, 0, 1, 1, 1, 1, 0};
  const uint32_t c = toPrimColour(colour);
  primsAddPrimCopyTextured(b, 4, q, uvs, &c, 0);
  primsClose(b);
}

void miscEffectsDrawSpinningSprite(int32_t x, int32_t y, float size, float intensity, float spinSpeed) {
  const float R = size * intensity;
  const float a = std::fmod(gWorldTime * spinSpeed, kTwoPi);
  float q[12];
  for (int i = 0; i < 4; ++i) {
    const float angle = std::fmod(a + float(i) * kTwoPi * 0.25f, kTwoPi);
    q[i * 3 + 0] = float(x) + R * std::sin(angle);
    q[i * 3 + 1] = float(y) - R * std::cos(angle);
    q[i * 3 + 2] = 0.0f;
  }
  if (primsVertexRoom() < 4) return;
  PRIM_BLOCK* b = primsOpen(nullptr, nullptr, PRIMORDER_NOW);
  if (!b) return;
  primsSetScreen2DTransform(b, 0.0f, 0.0f);
  primsSetTextureFromVRAMTGA(b, 7);
  primsSetBlend(b, 4);
  const float uvs[8] = {0, 0, 1, 0, 0, 1, 1, 1};
  // Intensity 1 gives alpha 128. The clamp keeps the value within one byte before it is shifted
  // into place; intensity also scales the radius above.
  const float alpha = std::fmax(0.0f, std::fmin(255.0f, intensity * 128.0f));
  const uint32_t colour = (uint32_t(alpha) << 24) | 0x808080u;
  primsAddStripCopyTextured(b, 4, q, uvs, &colour, 0);
  primsClose(b);
}

static PULSE_DATA* pulseOf(gobj* o) { return reinterpret_cast<PULSE_DATA*>(o->user); }

static void pulseUpdate(gobj* o) {
  PULSE_DATA* p = pulseOf(o);
  p->time += gFrameTime;
  // The render step sets done and the kill waits for the next update, so the object isn't killed
  // from inside its own render.
  if (p->done) gobjKill(o);
}

static void pulseRender(gobj* o) {
  PULSE_DATA* p = pulseOf(o);
  // The sine is positive for the first half second and peaks at 0.25 s, which is the whole pulse.
  // At time 0 it is also 0, so the 0.1 s test below stops a new pulse from ending before it has
  // shown.
  const float s = std::sin(kTwoPi * p->time);
  if (s > 0.0f) miscEffectsDrawSpinningSprite(p->x, p->y, p->size, s, p->spinSpeed);
  else if (p->time > 0.1f) p->done = 1;
}

gobj* miscEffectsPulseCreate(int32_t x, int32_t y, float sizeFactor, float speedFactor) {
  gobj* o = gobjAlloc();
  if (!o) return nullptr;
  o->type = GOBJ_TYPE_PULSE;
  PULSE_DATA* p = pulseOf(o);
  std::memset(o->user, 0, sizeof o->user);
  // Stored in 16 bits, so screen coordinates must fit that range.
  p->x = int16_t(x), p->y = int16_t(y);
  p->size = sizeFactor * 35.0f;
  p->spinSpeed = speedFactor * 5.0f;
  o->update = pulseUpdate;
  o->render = pulseRender;
  return o;
}

// ---------------------------------------------------------------- curve effects

static CURVE_EFFECT* curveEffectOf(gobj* o) { return static_cast<CURVE_EFFECT*>(o->buffer); }
static const xmathVector* followerPoint(CURVE_EFFECT* c) {
  // The particle system keeps this pointer and follows it, so the buffer must not move or be freed
  // while the system still follows the point.
  return reinterpret_cast<const xmathVector*>(c->follower.position);
}
static int32_t followerRoom(const CURVE_FOLLOWER& f) { return int32_t((f.followFlags & CF_ROOM_MASK) >> CF_ROOM_SHIFT); }

static void curveEffectUpdate(gobj* o) {
  CURVE_EFFECT* c = curveEffectOf(o);
  if (!c) return;
  if (!(c->follower.followFlags & CF_ENDED)) {
    aiCurveFollowerUpdate(&c->follower);
    // Only the room has to be passed on each frame; the position reaches the system through the
    // pointer it follows.
    set_particle_system_room(c->system, followerRoom(c->follower));
    return;
  }
  // At the end: with the end flag the system is let die out and the object goes; without it
  // both stay, the system emitting where the curve ends.
  if (c->flags & CURVE_EFFECT_END) gobjKill(o);
}

// However the object goes, its system stops following the point in the buffer that goes with it
// and dies out where it stands.
static void curveEffectKilled(gobj* o) {
  CURVE_EFFECT* c = curveEffectOf(o);
  if (!c || !c->system) return;
  // The system may already be gone, hence the lookup. The follow flag and pointer are cleared
  // before the kill, because a system that is dying out could still read the point.
  if (ParticleSystem* ps = particlemgr_get(c->system)) {
    ps->flags &= ~PSYS_FOLLOW_POINT;
    ps->followPoint = nullptr;
  }
  kill_particle_system(c->system, 1);
  c->system = 0;
}

gobj* miscEffectsCurveEffectStart(CURVE_NODE* curve, const char* name, float speed, float scale, int32_t endAtEnd) {
  if (!curve || !name || !*name) return nullptr;
  gobj* o = gobjAlloc();
  if (!o) return nullptr;
  CURVE_EFFECT* c = static_cast<CURVE_EFFECT*>(std::calloc(1, sizeof(CURVE_EFFECT)));
  if (!c) {
    // Neither the buffer nor the kill handler is set yet, so this only gives the object back.
    gobjKill(o);
    return nullptr;
  }
  o->buffer = c;
  o->type = GOBJ_TYPE_CURVE_EFFECT;
  o->update = curveEffectUpdate;
  // Installed before the steps that can fail, so they can all back out through gobjKill. With
  // system still 0 the handler has nothing to stop.
  o->kill = curveEffectKilled;
  c->follower = CURVE_FOLLOWER{};
  if (!aiCurveFollowerInit(curve, &c->follower, speed, 0, 1, 0)) {
    gobjKill(o);
    return nullptr;
  }
  c->curve = curve;
  c->speed = speed;
  c->flags = endAtEnd ? CURVE_EFFECT_END : 0;
  // A longer name is cut to fit the field, and miscEffectsCurveEffectSnap compares against this
  // copy.
  std::snprintf(c->name, sizeof c->name, "%s", name);
  const int32_t room = c->follower.node ? c->follower.node->roomId : -1;
  c->system = create_particle_system(name, followerPoint(c), nullptr, nullptr, -1, 1.0f, gMissionScene, room,
                                     PSYS_FOLLOW_POINT);
  if (!c->system) {
    plat_debug_printf("Curve effect: no particle system %s\n", name);
    gobjKill(o);
    return nullptr;
  }
  if (scale != 1.0f) set_particle_system_scale(c->system, scale);
  return o;
}

int32_t miscEffectsCurveEffectSnap(const char* name, CURVE_NODE* curve, float fraction) {
  if (!name || !curve) return 0;
  for (gobj* o = gGobjAliveList; o; o = o->next) {
    if (!o->alive || o->type != GOBJ_TYPE_CURVE_EFFECT || !o->buffer) continue;
    CURVE_EFFECT* c = curveEffectOf(o);
    // Both name and curve must match. The curve may be the one the follower is on now or the one
    // the effect was started with. Only the first match in the list is moved.
    if (std::strcmp(c->name, name) != 0 || (c->follower.curve != curve && c->curve != curve)) continue;
    aiCurveFollowerSnap(&c->follower, fraction);
    return 1;
  }
  return 0;
}

// ---------------------------------------------------------------- sparks

SPARK gSparks[SPARK_COUNT];
int32_t gSparkWriteIndex = 0;
// A flag rather than a count: nonzero means the ring may hold live sparks, letting
// miscEffectsSparksStep return early.
int32_t gSparksLive = 0;

void miscEffectsClearSparks() {
  for (SPARK& s : gSparks) s.alive = 0;
  gSparkWriteIndex = 0;
  gSparksLive = 0;
}

SPARK* miscEffectsSparkAlloc() {
  // The next slot is taken whether or not its spark is still alive, so a full ring overwrites its
  // oldest spark and the result is never null. The caller must set velocity, colour and life.
  SPARK* s = &gSparks[gSparkWriteIndex];
  s->alive = 1;
  // Without this, the first streak would start from the screen position of the slot's previous
  // spark.
  s->seenLastFrame = 0;
  s->position[3] = 1.0f;
  gSparkWriteIndex = gSparkWriteIndex >= SPARK_COUNT - 1 ? 0 : gSparkWriteIndex + 1;
  gSparksLive = 1;
  return s;
}

uint32_t miscEffectsSparkColour(int32_t kind) {
  // The bright channel falls between 0x80 and 0xFF. It comes from the C library's generator, so
  // picking a colour doesn't advance the shared effects generator.
  const uint32_t c = (uint32_t(std::rand()) & 0x7Fu) + 0x80u;
  uint32_t r, g, b;
  switch (kind) {
    case 0: r = 0, g = 0x80, b = c; break;
    case 1: r = c, g = 0x80, b = 0; break;
    case 2: r = 0, g = c, b = 0x80; break;
    default: r = g = b = c; break;
  }
  return 0x80000000u | (r << 16) | (g << 8) | b;
}

static float unitRandom() { return float(effectsRandom() % 1000) * 0.002f - 1.0f; }

static void sparkLaunch(const xmathVector* point, xmathVector dir, float speed, int32_t kind, float life) {
  SPARK* s = miscEffectsSparkAlloc();
  s->position[0] = point->x, s->position[1] = point->y, s->position[2] = point->z;
  xmathNormalizeVector(&dir, &dir);
  // Speed is per sixtieth of a second and velocity per second: 0.1 becomes 6 units a second.
  s->velocity[0] = dir.x * speed * 60.0f, s->velocity[1] = dir.y * speed * 60.0f, s->velocity[2] = dir.z * speed * 60.0f;
  s->colour = miscEffectsSparkColour(kind);
  // Varies the life from 0.7 to just under 1.3 times the requested value.
  s->life = (float(effectsRandom() % 1000) * 0.0006f + 0.7f) * life;
}

void miscEffectsSparkBurst(const xmathVector* point, int32_t count, float speed, int32_t kind, float life) {
  if (!point) return;
  for (int32_t i = 0; i < count; ++i) {
    xmathVector d;
    d.x = unitRandom(), d.y = unitRandom(), d.z = unitRandom();
    sparkLaunch(point, d, speed, kind, life);
  }
}

void miscEffectsSparkSpray(const xmathVector* point, const xmathVector* direction, float spread, int32_t count,
                           float speed, int32_t kind, float life) {
  if (!point || !direction) return;
  for (int32_t i = 0; i < count; ++i) {
    xmathVector d;
    // Each axis shifts by up to spread either way. The direction isn't normalised first, so its
    // length matters: the same spread scatters a short vector more widely than a long one.
    d.x = direction->x + float(effectsRandom() % 1000) * 2.0f * spread * 0.001f - spread;
    d.y = direction->y + float(effectsRandom() % 1000) * 2.0f * spread * 0.001f - spread;
    d.z = direction->z + float(effectsRandom() % 1000) * 2.0f * spread * 0.001f - spread;
    sparkLaunch(point, d, speed, kind, life);
  }
}

void miscEffectsSparksStep() {
  if (!gSparksLive) return;
  // Set again by any spark found alive below. After the last one dies, one more pass finds nothing
  // and later calls return at once.
  gSparksLive = 0;
  const CAMERA* c = gCurrentCamera;
  const bool running = gFrameTime > 0.0f;
  for (SPARK& s : gSparks) {
    if (!s.alive) continue;
    gSparksLive = 1;
    float p[3] = {s.position[0], s.position[1], s.position[2]};
    if (running) {
      for (int k = 0; k < 3; ++k) s.position[k] += s.velocity[k] * gFrameTime, p[k] = s.position[k];
    } else {
      // While time is stopped only the local copy moves, by the real frame time. The spark stays
      // in place but its streak keeps some length.
      for (int k = 0; k < 3; ++k) p[k] += s.velocity[k] * gRealFrameTime;
    }
    bool seen = false;
    xmathVector4 screen{};
    if (c && c->object) {
      const CAMERA_FRAME& fr = frameOf(c);
      xmathVector4 vol;
      transform4(fr.worldToVolume, p, &vol);
      transform4(fr.worldToScreen, p, &screen);
      // Testing w first keeps the divide away from zero and from points behind the camera.
      if (!outsideVolume(vol) && screen.w > 0.0f) {
        screen.x /= screen.w, screen.y /= screen.w, screen.z /= screen.w;
        seen = int32_t(screen.z) > 100;
      }
    }
    if (!seen) {
      // Forgetting the last screen point means a spark coming back into view records a new one
      // first, instead of drawing a line from where it left.
      s.seenLastFrame = 0;
    } else {
      if (s.seenLastFrame) {
        if (s.life < 0.333333f && running) {
          const uint32_t a = s.colour >> 24;
          // In the last third of a second alpha drops by 6 per drawn frame, not by time: at 60
          // frames a second 0x80 loses 120 over 20 frames and ends at 8. The test against 6
          // prevents wrapping below zero.
          s.colour = (s.colour & 0x00FFFFFFu) | ((a > 6 ? a - 6 : 0) << 24);
        }
        PRIM_BLOCK* b = primsVertexRoom() >= 2 ? primsOpen(nullptr, nullptr, PRIMORDER_NOW) : nullptr;
        if (b) {
          primsSetScreen2DTransform(b, 0.0f, 0.0f);
          primsSetBlend(b, 1);
          const float line[6] = {s.previousScreen[0], s.previousScreen[1], 0, screen.x, screen.y, 0};
          const uint32_t colour = toPrimColour(s.colour);
          primsAdd2DLine(b, 2, line, &colour, 0);
          primsClose(b);
        }
      }
      // While time is stopped the stored point stays put, so the same streak can be redrawn each
      // frame. A spark just come into view still needs its first point.
      if (running || !s.seenLastFrame) {
        s.previousScreen[0] = screen.x, s.previousScreen[1] = screen.y, s.previousScreen[2] = screen.z;
        s.previousScreen[3] = 1.0f;
      }
      s.seenLastFrame = 1;
    }
    s.life -= gFrameTime;
    if (s.life <= 0.0f) s.alive = 0;
  }
}

// The effects of the draw: footprints and the spark ring.
void miscEffectsPass() {
  // This ages the prints as well as drawing them, so a second call in one frame would shorten
  // their lives.
  footprintUpdateAll();
  miscEffectsSparksStep();
}
