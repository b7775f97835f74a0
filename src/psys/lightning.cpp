// Electric arcs, body arcs, ground strikes, electrocution and shocks, scripted bolts and
// electrified wire fences.
#include "psys/lightning.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ai/ai.h"
#include "ai/controlstate.h"
#include "ai/harek.h"
#include "ai/unistate.h"
#include "collision/collide.h"
#include "collision/portal.h"
#include "collision/room.h"
#include "collision/roommodel.h"
#include "collision/segquery.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "core/useful.h"
#include "host/le.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "psys/effects.h"
#include "psys/glass.h"
#include "psys/gobj.h"
#include "psys/scriptfx.h"
#include "render/camera.h"
#include "render/model.h"
#include "render/object.h"
#include "render/primbuff.h"
#include "sound/sndemit.h"
#include "sound/sndscript.h"

// Builds lightning from random draws: an arc is a cubic curve between two points, drawn as a
// jittered textured strip. Its shape comes from a seed held for several ticks and its flicker from
// a seed that follows world time, and the drawing code that reseeds the generator puts the old
// state back. Scripted bolts and electrified panes are general objects whose update callbacks look
// for characters to shock and whose render callbacks draw the arcs. Shocks apply damage and set
// the arc timer in the character's AI record. A fence is one more object that lists its panes, so
// that switching it off kills them together.
SNDSCRIPT_INSTRUCTION* gElectricFenceLoopSFX = nullptr;
// Played once at the box centre when a fence is switched off; null plays nothing.
SNDSCRIPT_INSTRUCTION* gElectricFenceShutdownSFX = nullptr;

namespace {

xmathVector add(const xmathVector& a, const xmathVector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
xmathVector sub(const xmathVector& a, const xmathVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
xmathVector mul(const xmathVector& a, float k) { return {a.x * k, a.y * k, a.z * k}; }
float length(const xmathVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
bool finite(const xmathVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A draw of the shared generator taken modulo 1000.
float r1000() { return float(effectsRandom() % 1000u); }
// A value in -range..range.
float symmetric(float range) { return r1000() * 2.0f * range * 0.001f - range; }

// The % operator keeps the sign of a negative dividend, so n is added back to land in 0..n-1: -3
// with n 8 gives 5. n must be positive.
int32_t positiveMod(int64_t a, int32_t n) {
  const int64_t m = a % n;
  return int32_t(m < 0 ? m + n : m);
}
// The period of an arc's shape in ticks: base + 0..7 from the seed.
int32_t period(int32_t seed, int32_t base) { return positiveMod(seed / 13, 8) + base; }
// The seed that holds the shape for n ticks of 1/60 s, then jumps.
uint32_t tickSeed(int32_t seed, int32_t n) {
  // The ticks are negative, so subtracting them moves the seed up. At world time 1.0 with n 8 they
  // are -60, -60 / 8 truncates to -7 and the result is seed + 7, which holds until tick 64.
  const int64_t ticks = int64_t(std::trunc(-60.0 * double(gWorldTime)));
  return uint32_t(int64_t(seed) - ticks / n);
}
// Runs from 0 to (n-1)/n as frames pass, then starts again; the seed shifts where in the cycle an
// arc stands.
float phase(int32_t seed, int32_t n) { return float(positiveMod(int64_t(gFrameCount) + seed, n)) / float(n); }
// Changes with every 2 ms of world time and stays the same while world time stands still, so a
// halted world shows a still arc.
uint32_t flickerSeed() { return uint32_t(int64_t(std::trunc(500.0 * double(gWorldTime)))); }

// Red goes in the lowest byte and alpha in the highest. The parts are not masked, so each must be
// in 0..255.
uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | g << 8 | b << 16 | a << 24; }
struct ARC_STYLE {
  uint32_t colour;
  float jitter, amplitude;
};
// Any style other than 0 and 1 gets the grey look, which has the widest amplitude.
ARC_STYLE arcStyle(int32_t style) {
  if (style == 0) return {rgba(66, 142, 204, 128), 1.2f, 0.03f};
  if (style == 1) return {rgba(128, 32, 112, 128), 1.0f, 0.08f};
  return {rgba(128, 128, 128, 128), 1.0f, 0.2f};
}

// How the y parts of the bow are drawn: like the others, upward 0.3..1.0, or upward 0..1.
enum BOW : int32_t { BOW_ANY, BOW_WHITE, BOW_UP };

// The two control points of an arc's curve from the generator as it stands.
void controlPoints(const xmathVector& p0, const xmathVector& p1, float amplitude, float jitter, float f, BOW bow,
                   xmathVector* c1, xmathVector* c2) {
  const xmathVector d = sub(p1, p0);
  // The bow grows with the phase f and is 0 when f is 0, while the plain offsets below use a and
  // ignore f. A 2-unit arc with amplitude 0.2 at phase 0.5 gives a = 0.4 and b = 0.6.
  const float a = length(d) * amplitude, b = a * f * 3.0f;
  // The shape depends on the order and number of draws: the six bow values come first, then the
  // six offsets. An added or moved draw changes what every seed looks like.
  float w[6];
  for (int i = 0; i < 6; ++i) {
    float r;
    if ((i == 1 || i == 4) && bow == BOW_WHITE) r = r1000() * 0.0007f + 0.3f;
    else if ((i == 1 || i == 4) && bow == BOW_UP) r = r1000() * 0.001f;
    else r = symmetric(jitter);
    // Multiplying by the absolute value squares the draw but keeps its sign, which pulls small
    // draws toward 0: 0.5 gives 0.25 of b, and -0.5 gives -0.25 of b.
    w[i] = std::fabs(r) * r * b;
  }
  xmathVector o1, o2;
  o1.x = symmetric(a), o1.y = symmetric(a), o1.z = symmetric(a);
  o2.x = symmetric(a), o2.y = symmetric(a), o2.z = symmetric(a);
  *c1 = add(add(add(p0, mul(d, 0.3333f)), o1), {w[0], w[1], w[2]});
  *c2 = add(add(add(p0, mul(d, 0.6667f)), o2), {w[3], w[4], w[5]});
}

// The caller adds its strips to the returned block and must then close it with primsClose.
PRIM_BLOCK* openArcBlock(CAMERA* camera, const xmathVector& at, int32_t sprite) {
  const xmathVector4 p{at.x, at.y, at.z, 1.0f};
  PRIM_BLOCK* block = primsOpen(camera, &p, PRIMORDER_OT);
  primsSetTextureFromVRAMTGA(block, sprite);
  primsSetBlend(block, 1);
  return block;
}

void drawArc(CAMERA* camera, const xmathVector* p0, const xmathVector* p1, float width, int32_t passes,
             int32_t segments, int32_t seed, float amplitude, float jitter, BOW bow, uint32_t colour) {
  // These tests come before the reseeding, so an early return leaves the generator untouched.
  if (!camera || !p0 || !p1 || !finite(*p0) || !finite(*p1)) return;
  const int32_t n = period(seed, 8);
  // The old generator state is kept here and put back at the end, so drawing an arc does not alter
  // the random sequence other code sees.
  const uint32_t saved = effectsSeedRandom(tickSeed(seed, n));
  xmathVector c1, c2;
  controlPoints(*p0, *p1, amplitude, jitter, phase(seed, n), bow, &c1, &c2);
  // The curve is settled by now; from here the draws affect only the strip's side vector, jitter
  // and texture offset. The state this call returns is dropped because saved already holds the one
  // to restore.
  effectsSeedRandom(flickerSeed());
  PRIM_BLOCK* block = openArcBlock(camera, *p0, LIGHTNING_SPRITE);
  for (int32_t i = 0; i < passes; ++i) lightningDrawBolt(block, p0, &c1, &c2, p1, segments, width, colour);
  primsClose(block);
  effectsSeedRandom(saved);
}

// Gives null for an object without a model or with a model of no bones, so callers may take a
// remainder by the bone count once this has succeeded. The low bit of copy picks one of the two
// matrix sets.
const xmathMatrix* bones(const SCENE_OBJECT* o, uint32_t copy) {
  return o && o->model && o->model->boneCount() ? o->boneMatrices[copy & 1] : nullptr;
}
xmathVector translation(const xmathMatrix& m) { return {m.m[12], m.m[13], m.m[14]}; }

}  // namespace

// ---------------------------------------------------------------- arcs

void lightningDrawArc(CAMERA* camera, const xmathVector* p0, const xmathVector* p1, float width, int32_t passes,
                      int32_t segments, int32_t seed, int32_t style) {
  const ARC_STYLE s = arcStyle(style);
  drawArc(camera, p0, p1, width, passes, segments, seed, s.amplitude, s.jitter, BOW_ANY, s.colour);
}

// The white arc's jitter of 1.0 reaches only the x and z parts of the bow; the y parts use the
// upward range instead, so the bow itself lifts the arc.
void lightningDrawArcWhite(CAMERA* camera, const xmathVector* p0, const xmathVector* p1, float width, int32_t passes,
                           int32_t segments, int32_t seed) {
  drawArc(camera, p0, p1, width, passes, segments, seed, 0.2f, 1.0f, BOW_WHITE, rgba(255, 255, 255, 255));
}

// Adds one strip to an open block, using the generator as it stands, so repeated calls with the
// same points give different strips. The caller seeds and restores the generator and closes the
// block.
void lightningDrawBolt(PRIM_BLOCK* block, const xmathVector* p0, const xmathVector* c1, const xmathVector* c2,
                       const xmathVector* p1, int32_t segments, float width, uint32_t colour) {
  if (!block || !p0 || !c1 || !c2 || !p1) return;
  // The arrays below are sized for the largest count, so this clamp keeps the writes inside them.
  // It also rules out a division by 0 segments.
  segments = std::clamp(segments, 1, LIGHTNING_MAX_SEGMENTS);
  // A frame with more arcs than the buffer holds drops the rest.
  if (primsVertexRoom() <= uint32_t(2 * segments + 2)) return;
  const float u0 = r1000() * 0.00025f;
  // One random direction, scaled to width, serves the whole strip, so its edges lie 2 * width
  // apart before jitter: 0.14 for a width of 0.07. If all three draws are 0, the x axis stands in
  // to avoid dividing by 0.
  xmathVector side{r1000() * 0.001f, r1000() * 0.001f, r1000() * 0.001f};
  const float len = length(side);
  side = len > 0.0f ? mul(side, width / len) : xmathVector{width, 0, 0};
  float positions[(LIGHTNING_MAX_SEGMENTS + 1) * 2 * 3];
  float uvs[(LIGHTNING_MAX_SEGMENTS + 1) * 2 * 2];
  for (int32_t i = 0; i <= segments; ++i) {
    // The curve is walked backwards: t = 0 gives p1 and t = 1 gives p0, with c2 and c1 taken in
    // that order.
    const float t = float(i) / float(segments), s = 1.0f - t;
    const float k0 = s * s * s, k1 = 3.0f * s * s * t, k2 = 3.0f * s * t * t, k3 = t * t * t;
    const xmathVector p = add(add(mul(*p1, k0), mul(*c2, k1)), add(mul(*c1, k2), mul(*p0, k3)));
    float j[6];
    // Each edge point moves by up to width on each axis, the end points included, so the strip's
    // ends also tremble around p0 and p1.
    for (float& v : j) v = symmetric(width);
    const xmathVector a = sub(add(p, {j[0], j[1], j[2]}), side), b = add(add(p, {j[3], j[4], j[5]}), side);
    float* q = positions + 6 * i;
    q[0] = a.x, q[1] = a.y, q[2] = a.z, q[3] = b.x, q[4] = b.y, q[5] = b.z;
    // u falls from u0 + 0.75 at p1 to u0 at p0. As u0 stays below 0.25, u never reaches 1.
    const float u = 0.75f * k0 + u0;
    float* w = uvs + 4 * i;
    w[0] = u, w[1] = 0, w[2] = u, w[3] = 1;
  }
  primsAddStripCopyTextured(block, 2 * segments + 2, positions, uvs, &colour, 0);
}

xmathVector lightningRandomOffset(float len) {
  xmathVector p{0, 0, 0};
  // Rejection in the unit ball; the generator's spread makes a hit within a few draws certain.
  for (int tries = 0; tries < 64; ++tries) {
    p = {symmetric(1.0f), symmetric(1.0f), symmetric(1.0f)};
    if (p.x * p.x + p.y * p.y + p.z * p.z <= 1.0f) break;
  }
  float l = length(p);
  // A point this close to the centre has no usable direction, and dividing by its length could
  // blow up. Moving x to 1 gives it one before the scaling to exactly len.
  if (l < 0.01f) {
    p.x = 1.0f;
    l = length(p);
  }
  return mul(p, len / l);
}

// Draws up to eight arcs, each from a random matching bone to a point near the end of that bone's
// arc direction. Bones and end points are picked again every 15 ticks, a quarter of a second of
// world time.
void lightningDrawBodyArcs(CAMERA* camera, SCENE_OBJECT* object, uint32_t boneMask, float width) {
  const xmathMatrix* m = bones(object, gPrevMatrixBuffer);
  if (!camera || !m) return;
  const MODEL* model = object->model;
  const uint32_t count = model->boneCount();
  // Only bones with a type bit of the mask carry arcs; a model without one draws none.
  bool any = false;
  for (uint32_t b = 0; b < count && !any; ++b) any = (modelBoneTypeBits(model, b) & boneMask) != 0;
  if (!any) return;
  const int64_t ticks = int64_t(std::trunc(-60.0 * double(gWorldTime)));
  const int32_t base = int32_t(int64_t(0x1032498) - ticks / 15);
  for (int32_t k = 0; k < 8; ++k) {
    // The seeds lie 1231 apart, so the eight arcs make separate choices, though two may land on
    // the same bone.
    const uint32_t saved = effectsSeedRandom(uint32_t(base + 1231 * k));
    uint32_t bone = effectsRandom() % count;
    for (int tries = 0; tries < 1000 && !(modelBoneTypeBits(model, bone) & boneMask); ++tries)
      bone = effectsRandom() % count;
    // The loop above can also stop by running out of tries, so the bone is tested again. The
    // generator has to be restored on this path too.
    if (!(modelBoneTypeBits(model, bone) & boneMask)) {
      effectsSeedRandom(saved);
      continue;
    }
    const MODEL_ARC_RECORD arc = modelBoneArc(model, bone);
    const xmathVector start = translation(m[bone]);
    xmathVector along;
    xmathTransformDirection(&m[bone], &arc.direction, &along);
    const xmathVector end = add(add(start, along), lightningRandomOffset(arc.radius));
    // The end points are fixed by now, and lightningDrawArc saves and restores the generator for
    // itself.
    effectsSeedRandom(saved);
    lightningDrawArc(camera, &start, &end, width, 1, 4, 123012, 2);
  }
}

// Draws two strips from a random bone to a point scattered around the target, and a flat glow
// where they land. Bone and landing point hold for 12 to 19 ticks, as the period sets.
void lightningDrawGroundStrike(CAMERA* camera, SCENE_OBJECT* object, const xmathVector* point, float radius,
                               int32_t seed) {
  const xmathMatrix* m = bones(object, gMatrixBuffer);
  if (!camera || !m || !point || !finite(*point)) return;
  const int32_t n = period(seed, 12);
  const float f = phase(seed, n);
  const uint32_t saved = effectsSeedRandom(tickSeed(seed, n));
  const xmathVector start = translation(m[effectsRandom() % object->model->boneCount()]);
  xmathVector end = *point;
  // The second part grows with the phase, so the landing point drifts while its seed holds. Each
  // axis stays within 1.2 * radius of the target, and the height is not scattered.
  end.x += symmetric(radius) + symmetric(radius) * f * 0.2f;
  end.z += symmetric(radius) + symmetric(radius) * f * 0.2f;
  xmathVector c1, c2;
  controlPoints(start, end, 0.2f, 1.0f, f, BOW_UP, &c1, &c2);
  effectsSeedRandom(flickerSeed());
  PRIM_BLOCK* block = openArcBlock(camera, start, LIGHTNING_SPRITE);
  const uint32_t white = rgba(255, 255, 255, 255);
  for (int i = 0; i < 2; ++i) lightningDrawBolt(block, &start, &c1, &c2, &end, 8, 0.07f, white);
  // h runs from 0.5 to just under 1, so the glow's half-width g runs from 0.15 to just under 0.6,
  // and it flickers with the strips.
  const float h = 0.5f + r1000() * 0.0005f, g = h * h * 0.6f;
  primsSetTextureFromVRAMTGA(block, LIGHTNING_GLOW_SPRITE);
  // The quad is level and sits 0.02 above the landing point, so that it does not lie in the same
  // plane as a floor there.
  const float y = end.y + 0.02f;
  const float quad[12] = {end.x - g, y, end.z - g, end.x + g, y, end.z - g,
                          end.x + g, y, end.z + g, end.x - g, y, end.z + g};
  const float uv[8] = {0, 0, 0, 1, 1, 1, 1, 0};
  if (primsVertexRoom() > 4) primsAddPrimCopyTextured(block, 4, quad, uv, &white, 0);
  primsClose(block);
  effectsSeedRandom(saved);
}

// ---------------------------------------------------------------- electrocution and shocks

void lightningElectrocute(LEVEL_OBJECT* c, float seconds) {
  if (!c || !c->ai) return;
  // The sound starts only from a timer of exactly 0, so calls repeated while the character still
  // arcs extend the effect without playing it again.
  if (c->ai->arcTimer == 0.0f && gElectricSFX) sndemit_play_object_soundscript(c, gElectricSFX, 0.0f, __FILE__, __LINE__);
  // The new time replaces the old one even when it is shorter: 1.0 given while 1.4 is left cuts
  // the effect to 1.0.
  c->ai->arcTimer = seconds;
}

void lightningStopElectrocution(LEVEL_OBJECT* c) {
  if (c && c->ai) c->ai->arcTimer = 0.0f;
}

void lightningShock(LEVEL_OBJECT* c, const xmathVector* point, float shake) {
  if (!c) return;
  pickupApplyDamage(c, nullptr, 60.0f, 0.0f, point);
  lightningElectrocute(c, 1.5f);
  if (c == gPlayerLevelObject && shake > 0.0f && gCurrentCamera) cameraSetLoopingShake(gCurrentCamera, shake, 2);
}

// Meant to be called every frame of contact, since the amounts are scaled by the frame time. For
// the hero at 1/60 s they are 1.0 and about 0.42; for other characters the first is 0.
void lightningFloorShock(LEVEL_OBJECT* c) {
  if (!c) return;
  float rate = 0.0f;
  if (c == gPlayerLevelObject) {
    if (gCurrentCamera) cameraSetLoopingShake(gCurrentCamera, 1.0f, 2);
    rate = 60.0f;
  }
  pickupApplyDamage(c, nullptr, gFrameTime * rate, gFrameTime * 25.0f);
  lightningElectrocute(c, 1.0f);
}

// ---------------------------------------------------------------- scripted bolts

namespace {

bool roomAlive(int32_t room) { return roomGet(room) != nullptr; }
bool roomSeenNow(int32_t room) {
  const ROOM* r = roomGet(room);
  return r && r->sceneObject && r->sceneObject->seenByCameras != 0;
}

void boltToggle(ELECTRIC_BOLT* b) {
  if (!(b->flags & BOLT_VISIBLE)) {
    b->flags |= BOLT_VISIBLE;
    if (gElectricSFX) {
      const xmathVector mid = mul(add(b->start, b->end), 0.5f);
      const float at[3] = {mid.x, mid.y, mid.z};
      sndemit_play_position_soundscript(at, gElectricSFX, 15.0f, 0, __FILE__, __LINE__);
    }
  } else {
    b->flags &= ~BOLT_VISIBLE;
  }
  // Interval 2 with jitter 0.25 gives 1.5 up to just under 2.5 seconds until the next toggle.
  // Interval 0 gives a timer of 0, and boltUpdate then never toggles, so the bolt stays visible.
  b->timer = b->interval + b->interval * symmetric(b->jitter);
}

void boltUpdate(gobj* g) {
  ELECTRIC_BOLT* b = static_cast<ELECTRIC_BOLT*>(g->buffer);
  if (!b || !(b->flags & BOLT_ON)) return;
  if (!roomAlive(b->startRoom) || !roomAlive(b->endRoom)) {
    gobjKill(g);
    // The kill has freed the buffer b points to, so nothing may touch the bolt after it.
    return;
  }
  if (b->interval != 0.0f) {
    b->timer -= gFrameTime;
    if (b->timer <= 0.0f) boltToggle(b);
  }
  collisionSegmentQuery(&b->start, &b->end, b->startRoom, 0.15f, &b->query);
  for (int32_t i = 0; i < b->query.count; ++i) lightningFloorShock(b->query.hits[i].object);
}

void boltRender(gobj* g) {
  const ELECTRIC_BOLT* b = static_cast<const ELECTRIC_BOLT*>(g->buffer);
  if (!b || !(b->flags & BOLT_ON) || !(b->flags & BOLT_VISIBLE)) return;
  // The object's own room stays -1, so the render pass calls this every time. The bolt may span
  // two rooms, and seeing either is enough.
  if (!roomSeenNow(b->startRoom) && !roomSeenNow(b->endRoom)) return;
  lightningDrawArcWhite(gCurrentCamera, &b->start, &b->end, b->width, b->passes(), b->segments(), b->seed);
}

}  // namespace

gobj* electricBoltCreate(const xmathVector* start, int32_t startRoom, const xmathVector* end, int32_t endRoom,
                         float width, int32_t passes, int32_t segments, float interval, float jitter) {
  if (!start || !end) return nullptr;
  gobj* g = gobjAlloc();
  if (!g) return nullptr;
  ELECTRIC_BOLT* b = static_cast<ELECTRIC_BOLT*>(std::calloc(1, sizeof(ELECTRIC_BOLT)));
  if (!b) {
    // Returns the record to the pool through the normal kill; its callbacks are still gobjNoOp and
    // it has no buffer.
    gobjKill(g);
    return nullptr;
  }
  // effectsStopArcsAt finds bolts by this type.
  g->type = GOBJ_ELECTRIC_BOLT;
  g->buffer = b;
  g->update = boltUpdate;
  g->render = boltRender;
  b->start = *start;
  b->end = *end;
  b->startRoom = int16_t(startRoom);
  b->endRoom = int16_t(endRoom);
  b->width = width;
  b->interval = interval;
  b->jitter = jitter;
  // Passes sit in bits 1-8 and segments in bits 9-16, each cut to 8 bits: 2 passes and 8 segments
  // add 0x4 and 0x1000. A value of 256 would be stored as 0.
  b->flags = BOLT_ON | (uint32_t(passes) & 0xFF) << 1 | (uint32_t(segments) & 0xFF) << 9;
  b->seed = int32_t(effectsRandom() % 1000000u);
  collisionSegmentQueryInit(8, &b->query, SEGMENT_QUERY_CAPACITY);
  // Comes last because it reads the ends, interval and jitter. BOLT_VISIBLE is still clear, so
  // this first toggle shows the bolt, plays its sound and sets the timer.
  boltToggle(b);
  return g;
}

// The script's end of the bolts at a placement: every scripted bolt with an end within 0.5 of the
// point goes. The script's value is not read: a bolt has nothing to end with it.
void effectsStopArcsAt(const xmathVector* point, int32_t) {
  if (!point) return;
  constexpr float kTouch = 0.5f;
  // A kill keeps the record on the alive list until the flush, so the walk goes on past it.
  for (gobj* g = gGobjAliveList; g; g = g->next) {
    if (!g->alive || g->type != GOBJ_ELECTRIC_BOLT || !g->buffer) continue;
    const ELECTRIC_BOLT* b = static_cast<const ELECTRIC_BOLT*>(g->buffer);
    if (xmathDistance(&b->start, point) <= kTouch || xmathDistance(&b->end, point) <= kTouch) gobjKill(g);
  }
}

// ---------------------------------------------------------------- electrified fences

namespace {

// The pane's placement in the world: its bone's matrix (or the owner's) times its own.
xmathMatrix paneWorldMatrix(const GLASS_PANE* p) {
  const SCENE_OBJECT* o = p->owner;
  const xmathMatrix* carrier = nullptr;
  // With no owner, or with GLASS_OBJECT_SPACE set on it, the pane's own matrix is taken as the
  // world matrix.
  if (o && !(o->flags & GLASS_OBJECT_SPACE)) {
    const uint32_t copy = gMatrixBuffer & 1;
    if (o->boneMatrices[copy] && o->model && p->bone >= 0 && uint32_t(p->bone) < o->model->boneCount())
      carrier = &o->boneMatrices[copy][p->bone];
    else
      carrier = &o->placement[copy];
  }
  if (!carrier) return p->matrix;
  xmathMatrix out;
  xmathMultiplyMatrix(&p->matrix, carrier, &out);
  return out;
}

// The fractions run from 0.01 to about 0.989 of the box, which keeps arc ends just inside the
// pane's edges. The point lies in the pane's plane, local z 0.
xmathVector boxPoint(const GLASS_ELECTRIC_PANE* e) {
  const float fx = r1000() * 0.00098f + 0.01f, fy = r1000() * 0.00098f + 0.01f;
  const xmathVector local{e->boxMin.x + (e->boxMax.x - e->boxMin.x) * fx, e->boxMin.y + (e->boxMax.y - e->boxMin.y) * fy,
                          0.0f};
  xmathVector out;
  xmathTransformPoint(&e->matrix, &local, &out);
  return out;
}

// shockCheck reads the AI record and the scene object without testing them, so both must be
// present for a character to pass.
bool characterForFence(const LEVEL_OBJECT* c) {
  // Flag 0x2000: the object takes no part in collision.
  return c && c->objClass == 0 && !(c->flags & (0x1000004u | 0x400u | 0x2000u)) && c->ai &&
         c->ai->currentState && c->sceneObject;
}

// Tests the characters in the pane's rooms, then sets its own delay by how near the closest one
// was, so an empty surrounding costs little.
void shockCheck(GLASS_ELECTRIC_PANE* e) {
  e->checkTimer -= gFrameTime;
  if (e->checkTimer > 0.0f) return;
  e->checkTimer = 0.0f;
  // The box is in the pane's space and grows by 0.6 on every side, which gives the flat pane a
  // thickness of 1.2.
  const xmathVector lo{e->boxMin.x - 0.6f, e->boxMin.y - 0.6f, -0.6f}, hi{e->boxMax.x + 0.6f, e->boxMax.y + 0.6f, 0.6f};
  float nearest = 999999.9f;
  for (int32_t k = 0; k < e->roomCount; ++k) {
    ROOM* room = roomGet(e->rooms[k]);
    if (!room) continue;
    for (int32_t i = 0; i < room->objectCount; ++i) {
      LEVEL_OBJECT* c = room->objects[i];
      if (!characterForFence(c)) continue;
      xmathVector before, now;
      objectGetPosition(c->sceneObject, &before, 1, 0);
      objectGetPosition(c->sceneObject, &now, 0, 0);
      const float d = length(sub(before, e->centre)) - e->radius;
      // Recorded before the skips below, so a character that is already arcing still keeps the
      // checks frequent.
      nearest = std::min(nearest, d);
      // lightningShock sets the arc timer to 1.5, so lasting contact does not apply the full shock
      // every frame.
      if (d > 0.0f || c->ai->arcTimer > 0.0f) continue;
      xmathVector hit, normal;
      // Testing the path from the previous position to the present one catches a character that
      // crosses the pane within a frame.
      if (!collisionSegmentVsBox(&before, &now, &lo, &hi, &e->matrix, &hit, &normal)) continue;
      if (c->grabLink) {
        UniState_HeroReleaseGrab(gPlayerLevelObject);
        if (gPlayerLevelObject) controlStateSet(gPlayerLevelObject, &gPlayerDefaultState, 0);
      }
      lightningShock(c, &hit, 1.2f);
    }
  }
  const float limit = r1000() * 0.00013f + 0.04f;
  // Inside the radius the check runs every frame. Outside, the wait is the distance divided by 11,
  // up to a random limit of 0.04 to about 0.17 s: 0.33 away gives 0.03 s, and with nobody near the
  // limit applies.
  e->checkTimer = nearest < 0.0f ? 0.0f : std::clamp(nearest / 11.0f, 0.0f, limit);
}

void paneUpdate(gobj* g) {
  GLASS_ELECTRIC_PANE* e = static_cast<GLASS_ELECTRIC_PANE*>(g->buffer);
  if (!e) return;
  if (!roomAlive(g->room)) {
    gobjKill(g);
    return;
  }
  // Arc timers stand still while the room is unseen, but the shock check below runs all the same.
  if (roomSeenNow(g->room)) {
    for (int32_t i = 0; i < e->arcCount; ++i) {
      ELECTRIC_ARC& a = e->arcs[i];
      // An arc alternates between two states: delay above 0 means waiting, otherwise it is showing
      // and life runs down. It waits 1 to 3 seconds, then shows for 1 to 2 between two new points.
      if (a.delay <= 0.0f) {
        a.life -= gFrameTime;
        if (a.life <= 0.0f) a.delay = r1000() * 0.002f + 1.0f;
      } else {
        a.delay -= gFrameTime;
        if (a.delay <= 0.0f) {
          a.start = boxPoint(e);
          a.end = boxPoint(e);
          a.life = r1000() * 0.001f + 1.0f;
        }
      }
    }
  }
  shockCheck(e);
}

void paneRender(gobj* g) {
  const GLASS_ELECTRIC_PANE* e = static_cast<const GLASS_ELECTRIC_PANE*>(g->buffer);
  if (!e || !roomSeenNow(g->room)) return;
  for (int32_t i = 0; i < e->arcCount; ++i)
    if (e->arcs[i].delay <= 0.0f && e->arcs[i].life > 0.0f)
      lightningDrawArc(gCurrentCamera, &e->arcs[i].start, &e->arcs[i].end, 0.1f, 1, 10, 6031769, 2);
}

void paneKill(gobj* g) {
  GLASS_ELECTRIC_PANE* e = static_cast<GLASS_ELECTRIC_PANE*>(g->buffer);
  // Clearing the link lets the pane be electrified again. The comparison leaves it alone if it
  // names another object.
  if (e && e->pane && e->pane->electricObject == g) e->pane->electricObject = nullptr;
}

// The rooms a box placed by the matrix meets: those whose model box overlaps it, and those
// whose navigation-mesh box does (a room model without collision data has only that one).
int32_t roomsMeetingBox(const xmathMatrix* matrix, const float extents[6], int16_t out[50]) {
  int32_t count = build_list_of_rooms_intersecting_bb(matrix, extents, out, 50);
  float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
  for (int c = 0; c < 8; ++c) {
    // The bits of c choose the minimum or maximum on each axis, giving all eight corners: c = 5
    // takes maximum x, minimum y and maximum z. Their world bounds can be larger than a turned
    // box, so a room near it may be listed as well.
    const xmathVector local{extents[(c & 1) ? 3 : 0], extents[(c & 2) ? 4 : 1], extents[(c & 4) ? 5 : 2]};
    xmathVector w;
    xmathTransformPoint(matrix, &local, &w);
    const float v[3] = {w.x, w.y, w.z};
    for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], v[k]), hi[k] = std::max(hi[k], v[k]);
  }
  for (int32_t id = 0; id < gRoomCount && count < 50; ++id) {
    const ROOM* r = roomGet(id);
    if (!r || !r->data) continue;
    const xmathVector& a = r->data->meshMin;
    const xmathVector& b = r->data->meshMax;
    // A mesh box whose maximum lies below its minimum holds nothing and is passed over.
    if (b.x < a.x || b.y < a.y || b.z < a.z) continue;
    if (a.x > hi[0] || b.x < lo[0] || a.y > hi[1] || b.y < lo[1] || a.z > hi[2] || b.z < lo[2]) continue;
    bool listed = false;
    for (int32_t i = 0; i < count; ++i) listed = listed || out[i] == id;
    if (!listed) out[count++] = int16_t(id);
  }
  return count;
}

xmathVector boxCentre(const uint8_t* box) {
  return {le::f32(box + 48), le::f32(box + 52), le::f32(box + 56)};
}

}  // namespace

gobj* glassElectrifyPane(GLASS_PANE* pane, int32_t room) {
  // The link on the pane marks it as taken, so a pane has at most one electric object.
  if (!pane || pane->electricObject) return nullptr;
  gobj* g = gobjAlloc();
  if (!g) return nullptr;
  GLASS_ELECTRIC_PANE* e = static_cast<GLASS_ELECTRIC_PANE*>(std::calloc(1, sizeof(GLASS_ELECTRIC_PANE)));
  if (!e) {
    gobjKill(g);
    return nullptr;
  }
  g->buffer = e;
  g->room = int16_t(room);
  g->update = paneUpdate;
  g->render = paneRender;
  g->kill = paneKill;
  e->pane = pane;
  // Taken once, here: the box, centre and radius below rest on it, and the update does not refresh
  // it.
  e->matrix = paneWorldMatrix(pane);
  float lo[2] = {pane->corners[0][0], pane->corners[0][1]}, hi[2] = {lo[0], lo[1]};
  xmathVector sum{0, 0, 0};
  for (int c = 0; c < 4; ++c) {
    for (int k = 0; k < 2; ++k) lo[k] = std::min(lo[k], pane->corners[c][k]), hi[k] = std::max(hi[k], pane->corners[c][k]);
    sum = add(sum, {pane->corners[c][0], pane->corners[c][1], 0});
  }
  e->boxMin = {lo[0], lo[1], 0};
  e->boxMax = {hi[0], hi[1], 0};
  const xmathVector mean = mul(sum, 0.25f);
  xmathTransformPoint(&e->matrix, &mean, &e->centre);
  xmathVector wlo, whi;
  xmathTransformPoint(&e->matrix, &e->boxMin, &wlo);
  xmathTransformPoint(&e->matrix, &e->boxMax, &whi);
  // Both corners are measured because the mean of four uneven corners need not be the middle of
  // the box. An unscaled 2 by 1 rectangle gives 1.118 * 1.2, about 1.34.
  e->radius = 1.2f * std::max(length(sub(wlo, e->centre)), length(sub(whi, e->centre)));
  e->roomCount = 1;
  e->rooms[0] = room;
  const xmathVector box[2] = {e->boxMin, e->boxMax};
  // A pane set in a portal can be touched from both sides, so the room beyond it is watched as
  // well.
  if (const PORTAL* p = portalFindPortalInBox(&e->centre, &e->matrix, box)) {
    const int32_t other = p->rooms[0] == room ? p->rooms[1] : p->rooms[0];
    if (other != -1 && other != room) e->rooms[e->roomCount++] = other;
  }
  e->arcCount = 3;
  // Random first delays, from 0.01 to about 3 seconds, keep the three arcs from starting together.
  for (ELECTRIC_ARC& a : e->arcs) a.delay = r1000() * 0.00299f + 0.01f;
  pane->electricObject = g;
  return g;
}

void glassSetPanesElectrified(const uint8_t* box, int32_t on) {
  if (!box) return;
  if (!on) {
    for (gobj* g = gGobjAliveList; g; g = g->next) {
      if (!g->alive || g->type != GOBJ_ELECTRIC_SET || !g->buffer) continue;
      GLASS_ELECTRIC_SET* set = static_cast<GLASS_ELECTRIC_SET*>(g->buffer);
      // A fence is known by the address of its box, so switching off needs the same pointer that
      // switched it on; an equal copy finds nothing.
      if (set->box != box) continue;
      for (int32_t i = 0; i < set->count; ++i)
        if (set->panes[i] && set->panes[i]->electricObject) gobjKill(set->panes[i]->electricObject);
      if (set->hum) sndscript_stop(set->hum, 1);
      if (gElectricFenceShutdownSFX) {
        const xmathVector c = boxCentre(box);
        const float at[3] = {c.x, c.y, c.z};
        sndemit_play_position_soundscript(at, gElectricFenceShutdownSFX, 0.0f, SNDEMIT_POSITION, __FILE__, __LINE__);
      }
      // Comes last because it frees the set that the steps above read. The record stays on the
      // alive list until the flush, so the walk can go on.
      gobjKill(g);
    }
    return;
  }
  float extents[6];
  for (int k = 0; k < 6; ++k) extents[k] = le::f32(box + 8 + 4 * k);
  const xmathVector angles{le::f32(box + 36), le::f32(box + 40), le::f32(box + 44)};
  const xmathVector centre = boxCentre(box);
  for (float v : extents)
    if (!std::isfinite(v)) return;
  if (!finite(angles) || !finite(centre)) return;
  xmathMatrix matrix;
  xmathEulerTranslationToMatrix(&matrix, &angles, &centre);
  int16_t rooms[50];
  const int32_t roomCount = roomsMeetingBox(&matrix, extents, rooms);
  // Panes are gathered here before any object is made, so a refusal part-way leaves nothing
  // electrified.
  GLASS_PANE* panes[FENCE_SET_PANES];
  int16_t paneRooms[FENCE_SET_PANES];
  int32_t total = 0;
  for (int32_t r = 0; r < roomCount; ++r) {
    GLASS_FOUND found[10];
    const int32_t n = glassFindPanesInBox(rooms[r], &matrix, extents, 1, found, 0);
    // A room with more panes than the search takes, or more than the set holds: nothing is
    // electrified.
    if (n < 0 || total + n > FENCE_SET_PANES) return;
    for (int32_t i = 0; i < n; ++i) panes[total] = found[i].pane, paneRooms[total++] = found[i].room;
  }
  if (total == 0) return;
  gobj* g = gobjAlloc();
  if (!g) return;
  GLASS_ELECTRIC_SET* set = static_cast<GLASS_ELECTRIC_SET*>(std::calloc(1, sizeof(GLASS_ELECTRIC_SET)));
  if (!set) {
    gobjKill(g);
    return;
  }
  g->type = GOBJ_ELECTRIC_SET;
  g->buffer = set;
  set->box = box;
  set->count = total;
  if (gElectricFenceLoopSFX) {
    const float at[3] = {centre.x, centre.y, centre.z};
    set->hum = sndemit_play_position_soundscript(at, gElectricFenceLoopSFX, 0.0f, SNDEMIT_POSITION, __FILE__, __LINE__);
  }
  for (int32_t i = 0; i < total; ++i) {
    set->panes[i] = panes[i];
    set->rooms[i] = paneRooms[i];
    // When the pool runs out, the pane stays plain but remains listed; switching off tests each
    // pane's link before killing.
    glassElectrifyPane(panes[i], paneRooms[i]);
  }
}

// The game draw's pass over the electric arcs: bolts, fences and grids draw through their own
// general objects and the grid update, so nothing is left to draw here.
void lightningDrawAll() {}
