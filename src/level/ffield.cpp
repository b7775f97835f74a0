// Force fields, spark points and electric grids.
#include "level/ffield.h"

#include <cmath>
#include <cstring>

#include "ai/ai.h"
#include "collision/collide.h"
#include "collision/navi.h"
#include "collision/portal.h"
#include "collision/room.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "core/useful.h"
#include "level/levelobj.h"
#include "psys/lightning.h"
#include "level/mission.h"
#include "level/missiondata.h"
#include "psys/ParticleManager.h"
#include "psys/effects.h"
#include "render/camera.h"
#include "render/object.h"
#include "render/primbuff.h"
#include "render/world.h"
#include "sound/sndemit.h"
#include "sound/sndscript.h"

// Fields live in a fixed slot table, each slot pointing at its own entry in gStates; a slot is
// free when used is 0. Creation from mission records fills a slot, script commands look it up by
// record offset and set fade and flicker values, and the per-frame update moves those on, draws
// the field and marks its portal. The movement, segment and navigation tests read the same state.
// ffieldInit has to run before creation, because creation takes only slots whose state pointer is
// set.
FFIELD_SLOT gForceFields[FFIELD_SLOTS];
// Packed from index 0 with the oldest first. Adding to a full list drops entry 0, and expired
// entries are closed up by shifting, so an index or pointer into the list does not stay valid
// across a frame.
SPARK_POINT gSparkPoints[FFIELD_HAZARDS];
int32_t gSparkPointCount = 0;
FIELD_ELECTRIC_GRID gFieldElectricGrids[FFIELD_HAZARDS];
int32_t gFieldElectricGridCount = 0;
// Each of the three scripts may be null, in which case the code below leaves that sound out and
// carries on.
SNDSCRIPT_INSTRUCTION* gForceFieldLoopSFX = nullptr;
SNDSCRIPT_INSTRUCTION* gForceFieldOnSFX = nullptr;
SNDSCRIPT_INSTRUCTION* gForceFieldOffSFX = nullptr;

namespace {

constexpr float kPi = 3.14159265358979f;
FFIELD_STATE gStates[FFIELD_SLOTS];

MISSION_ROOT* root() { return gMissionRoot; }
// A random value from a towards b in steps of a thousandth of the span. The remainder is at most
// 999, so b itself is not reached: R(0.5, 1.5) tops out at 1.499.
float R(float a, float b) { return a + (b - a) * float(effectsRandom() % 1000) * 0.001f; }
xmathVector sub(const xmathVector& a, const xmathVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
xmathVector add(const xmathVector& a, const xmathVector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
xmathVector scale(const xmathVector& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
xmathVector positionOf(const FFIELD_STATE* s) { return {s->matrix.m[12], s->matrix.m[13], s->matrix.m[14]}; }
// The first byte goes to the lowest bits, the same order rgba and setWord use, so a colour
// survives the trip between bytes and word on a host of either byte order.
uint32_t word(const uint8_t c[4]) { return uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16 | uint32_t(c[3]) << 24; }
void setWord(uint8_t c[4], uint32_t w) {
  for (int k = 0; k < 4; ++k) c[k] = uint8_t(w >> (8 * k));
}
// Channels are clamped to 0..255 before the conversion, as a float outside the range of uint32_t
// has no defined result when cast.
uint32_t rgba(float r, float g, float b, float a) {
  auto c = [](float v) { return uint32_t(std::fmax(0.0f, std::fmin(255.0f, v))); };
  return c(r) | c(g) << 8 | c(b) << 16 | c(a) << 24;
}
// The colour as the strips want it: the first three bytes doubled (at most 255).
uint32_t doubled(uint32_t w) {
  // The top byte passes through unchanged. A channel of 48 becomes 96 and 28 becomes 56, while
  // anything from 128 up stops at 255 instead of carrying into the next channel.
  uint32_t out = w & 0xFF000000u;
  for (int k = 0; k < 3; ++k) out |= std::min(255u, ((w >> (8 * k)) & 0xFF) * 2) << (8 * k);
  return out;
}

// Bits 1 to 5 hold what the last command asked for: 0 on, 1 off. This differs from FFIELD_ON,
// which stays set during the fade-out and is cleared when the strength reaches 0.
void setSwitchState(FFIELD_STATE* s, uint32_t v) { s->flags = (s->flags & ~(0x1Fu << 1)) | ((v & 0x1F) << 1); }
// Bits 7 to 11 hold the flicker phase: 1 while the field is lit, 0 while it is dark or fading to
// dark.
void setPhase(FFIELD_STATE* s, uint32_t v) { s->flags = (s->flags & ~(0x1Fu << 7)) | ((v & 0x1F) << 7); }
void setArcSide(FFIELD_STATE* s, uint32_t v) { s->flags = (s->flags & ~(0x7u << 12)) | ((v & 0x7) << 12); }
uint32_t arcSide(const FFIELD_STATE* s) { return (s->flags >> 12) & 7; }
// A field that is fading out still counts until its strength is 0, and a flickering field stops
// counting during its dark spell although FFIELD_ON remains set.
bool active(const FFIELD_SLOT& f) { return f.used && (f.state->flags & FFIELD_ON) && f.state->strength > 0; }

// The box grown on every side, as a collision box.
COLLISION_BOX grown(const FFIELD_STATE* s, float margin) {
  float g[6];
  expand_box(s->box, g, margin);
  return {{g[0], g[1], g[2]}, {g[3], g[4], g[5]}};
}

// The fields of a room (its slots in slot order).
template <typename F>
void eachFieldOfRoom(int32_t roomId, F f) {
  for (FFIELD_SLOT& slot : gForceFields)
    if (slot.used && slot.room && slot.room->id == roomId) f(slot);
}

// Marks or frees the navigation triangles under a field. Only triangles already carrying
// NAVI_FORCE_FIELD and with their centre nearer than radius are touched, so ordinary floor close
// to the field stays walkable.
void ffieldSetNavBlock(FFIELD_SLOT* slot, bool on, const xmathVector& centre, float radius) {
  FFIELD_STATE* s = slot->state;
  // The flag is set even when the room has no mesh. The flicker code compares it with the phase,
  // and without it would call here again every frame.
  s->flags = on ? (s->flags | FFIELD_NAV_BLOCKED) : (s->flags & ~FFIELD_NAV_BLOCKED);
  NAVI_MESH* mesh = slot->room ? naviRoomMesh(slot->room) : nullptr;
  if (!mesh) return;
  for (NAVI_TRIANGLE& t : mesh->triangles) {
    if (!(t.flags & NAVI_FORCE_FIELD) || !(vector_distance(t.centre, centre) < radius)) continue;
    if (on) t.flags |= NAVI_DOOR_BLOCKED;
    else t.flags &= ~NAVI_DOOR_BLOCKED;
    for (NAVI_TRIANGLE* n : t.next) {
      // Neighbours in another room belong to that room's mesh, which the outer loop does not
      // visit, so they are handled here. Blocking also gives them NAVI_FORCE_FIELD; freeing takes
      // away just the block and leaves that mark in place.
      if (!n || (n->roomWord & 0xFFF) == (t.roomWord & 0xFFF)) continue;
      if (on) n->flags |= NAVI_FORCE_FIELD | NAVI_DOOR_BLOCKED;
      else n->flags &= ~NAVI_DOOR_BLOCKED;
    }
  }
}

void ffieldStopLoopSound(FFIELD_SLOT* slot) {
  if (slot->loopSound) sndscript_stop(slot->loopSound, 1);
  slot->loopSound = 0;
}
void ffieldStartLoopSound(FFIELD_SLOT* slot, uint32_t record) {
  // An earlier loop is stopped before the handle is overwritten; otherwise nothing could stop it
  // any more and two loops would play together.
  if (slot->loopSound) sndscript_stop(slot->loopSound, 1);
  slot->loopSound = 0;
  // Offsets 48, 52 and 56 are elements 12 to 14 of the placement matrix at the start of the
  // record, which is the field's position.
  const float p[3] = {missionF32(root(), record + 48), missionF32(root(), record + 52), missionF32(root(), record + 56)};
  if (gForceFieldLoopSFX) slot->loopSound = sndemit_play_position_soundscript(p, gForceFieldLoopSFX, 30.0f, 3, __FILE__, __LINE__);
}
void playAtRecord(SNDSCRIPT_INSTRUCTION* script, uint32_t record) {
  if (!script) return;
  const float p[3] = {missionF32(root(), record + 48), missionF32(root(), record + 52), missionF32(root(), record + 56)};
  sndemit_play_position_soundscript(p, script, 0.0f, 3, __FILE__, __LINE__);
}

// Moves the strength by fadeSpeed per second and ends the fade at either limit by zeroing the
// speed. At a speed of 0.85 a full fade takes about 1.18 seconds, at the flicker's 1.6 it takes
// 0.625.
void ffieldFadeStep(FFIELD_STATE* s) {
  s->strength += s->fadeSpeed * gFrameTime;
  if (s->strength >= 1.0f) s->strength = 1.0f, s->fadeSpeed = 0;
  else if (s->strength <= 0.0f) s->strength = 0.0f, s->fadeSpeed = 0;
  // Scaled from the base colours each time. Scaling the current colours again would compound the
  // loss, and a field faded to 0 could not come back.
  setWord(s->colourA, scale_colour_float(word(s->baseColourA), s->strength));
  setWord(s->colourB, scale_colour_float(word(s->baseColourB), s->strength));
}

// Begins in the lit phase, so the first dark spell comes 0.5 to 1.5 seconds later at the earliest.
// The strength and any running fade are left alone.
void ffieldStartFlicker(FFIELD_STATE* s) {
  s->flags |= FFIELD_FLICKERING;
  setPhase(s, 1);
  s->flickerTimer = R(0.5f, 1.5f);
  s->arcPause = 1.0f + 0.003f * float(effectsRandom() % 1000);
}

bool roomVisible(const ROOM* room) { return room && room->sceneObject && room->sceneObject->seenByCameras; }

// Runs two independent things: arcs and sparks along the field's side edges, and the switching
// between lit and dark phases. The phase part goes on when the room is out of view, since it also
// decides whether characters can pass.
void ffieldUpdateFlicker(FFIELD_SLOT* slot) {
  FFIELD_STATE* s = slot->state;
  if (roomVisible(slot->room) && (s->flags & FFIELD_ON)) {
    // Pause and arc take turns: a pause of 1 second or more runs out, then an arc of 0.2 to 1.2
    // seconds gets a side and a seed. The seed is kept for the whole arc. Both timers stand still
    // while the room is unseen or the field is off.
    if (s->arcPause > 0) {
      s->arcPause -= gFrameTime;
      if (s->arcPause <= 0) {
        s->arcTime = 0.2f + 0.001f * float(effectsRandom() % 1000);
        setArcSide(s, uint32_t(random_int_between(0, 1)));
        s->arcSeed = 1.0f + 999.998f * float(effectsRandom() % 1000);
      }
    }
    if (s->arcTime > 0) {
      if (gCurrentCamera) {
        const bool side0 = arcSide(s) == 0;
        // Corners 0 and 2 are the ends of one side edge, 1 and 3 of the other, so the arc runs
        // along an edge and not across the face.
        lightningDrawArcWhite(gCurrentCamera, &s->corners[side0 ? 1 : 0], &s->corners[side0 ? 3 : 2], 0.1f, 1, 10,
                               int32_t(s->arcSeed));
      }
      s->arcTime -= gFrameTime;
      if (s->arcTime <= 0) s->arcPause = 1.0f + 0.004f * float(effectsRandom() % 1000);
    }
    // Roughly a 1.2 % chance per frame, not scaled by frame time, so a higher frame rate gives
    // more sparks.
    if (random_int_between(0, 1000) < 12) {
      const int b = 0.001f * float(effectsRandom() % 1000) >= 0.5f ? 1 : 0;
      // Between 5 % and 95 % of the way along the edge, which keeps the sparks off the corners
      // themselves.
      const float f = 0.05f + 0.0009f * float(effectsRandom() % 1000);
      const xmathVector p = add(s->corners[b], scale(sub(s->corners[b + 2], s->corners[b]), f));
      xmathMatrix m;
      xmathIdentityMatrix(&m);
      m.m[12] = p.x, m.m[13] = p.y, m.m[14] = p.z;
      const xmathVector at = p;
      if (gMissionScene) {
        const uint32_t h = create_particle_system("elecgridsparks", &at, &m, nullptr, -1, 1.0f, gMissionScene,
                                                  slot->room->id, 0);
        if (h) set_particle_system_scale(h, 0.1f + 0.00025f * float(effectsRandom() % 1000));
      }
    }
  }
  const uint32_t phase = ffieldFlickerPhase(s);
  // The navigation block follows the phase and not the strength. It is lifted on the update after
  // the phase turns dark, while the field may still be fading.
  if (phase == 0 && (s->flags & FFIELD_NAV_BLOCKED)) ffieldSetNavBlock(slot, false, s->navCentre, s->radius);
  else if (phase == 1 && !(s->flags & FFIELD_NAV_BLOCKED)) ffieldSetNavBlock(slot, true, s->navCentre, s->radius);
  s->flickerTimer -= gFrameTime;
  if (s->flickerTimer > 0) return;
  s->flickerTimer = 0;
  ROOM* room = slot->room;
  if (phase == 0) {
    // Room flag 0x0200 says that a field of this room is dark. Coming back clears it and stamps
    // the time, which lets another field of the room take its turn after more than 1.5 seconds.
    room->flags &= uint16_t(~0x0200);
    room->fieldFlickerTime = gWorldTime;
    setPhase(s, 1);
    s->fadeSpeed = 1.6f;
    s->flickerTimer = 3.0f * R(0.5f, 1.5f);
  } else if (!(room->flags & 0x0200) && gWorldTime - room->fieldFlickerTime > 1.5f) {
    room->flags |= 0x0200;
    s->fadeSpeed = -1.6f;
    setPhase(s, 0);
    s->flickerTimer = 0.85f * R(1.0f, 3.0f);
  } else {
    // Another field holds the room's turn, or the last one came back too recently: stay lit and
    // try again in 0.5 to 1.5 seconds.
    s->flickerTimer = R(0.5f, 1.5f);
  }
}

// Draws one face as two textured layers over the same four corners. The corners must be in strip
// order, 0 and 1 along one edge and 2 and 3 along the opposite one, since the texture coordinates
// assume it. Each call outside a pause advances the scroll held in the state.
void ffieldDrawQuad(FFIELD_STATE* s, const CAMERA* camera, uint32_t a, uint32_t b, bool flickering) {
  if (!gGamePaused) {
    for (float* v : {&s->scrollU, &s->scrollV}) {
      *v -= 0.21f * gFrameTime;
      // The scroll is taken back by exactly one texture repeat, so the wrap does not show while
      // the value stays small enough to keep its precision.
      if (*v > 2.0f) *v -= 1.0f;
      if (*v < -2.0f) *v += 1.0f;
    }
  }
  // A slow zoom of the first layer: w swings between -0.125 and 0.125 once in about 348 frames,
  // and the wob signs push the corners apart or together by it.
  const float w = 0.125f * std::sin(1.03327f * float(gFrameCount) * 2 * kPi / 360.0f);
  // In degrees until the conversion below, so the first layer's circular drift takes 1800 frames a
  // turn. A flickering field now and then jumps up to 10 degrees either way for a single frame.
  float t = 0.2f * float(gFrameCount);
  if (flickering && random_int_between(0, 1000) < 50) t += 0.02f * float(effectsRandom() % 1000) - 10.0f;
  t *= kPi / 180.0f;
  const xmathVector p = positionOf(s);
  const xmathVector4 at{{p.x, p.y, p.z}, 1.0f};
  if (primsVertexRoom() < 8) return;  // nothing records this frame
  PRIM_BLOCK* block = primsOpen(camera, &at, 0);
  if (!block) return;
  primsSetTextureWrap(block, 1, 1);
  float pos[12];
  for (int k = 0; k < 4; ++k) pos[3 * k] = s->corners[k].x, pos[3 * k + 1] = s->corners[k].y, pos[3 * k + 2] = s->corners[k].z;
  static const float base[8] = {0, 0, 1, 0, 0, 1, 1, 1};
  static const float wob[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
  float uv[8];
  for (int k = 0; k < 4; ++k) {
    uv[2 * k] = base[2 * k] + std::cos(t) + s->scrollU + wob[2 * k] * w;
    uv[2 * k + 1] = base[2 * k + 1] + std::sin(t) + s->scrollV + wob[2 * k + 1] * w;
  }
  primsSetBlend(block, 1);
  primsSetTextureFromVRAMTGA(block, 455);
  const uint32_t ca = doubled(a);
  // The final 0 goes with one colour for the whole strip; the ring and the grid pass 1 with a
  // colour for each vertex.
  primsAddStripCopyTextured(block, 4, pos, uv, &ca, 0);
  float uv2[8];
  std::memcpy(uv2, base, sizeof uv2);
  if (flickering && random_int_between(0, 1000) < 50) {
    // A one-frame glitch: the v coordinates of both edges move towards each other by up to 0.749.
    // Past 0.5 they cross, so the layer appears upside down for that frame.
    const float g = 0.00075f * float(effectsRandom() % 1000);
    uv2[1] += g, uv2[3] += g, uv2[5] -= g, uv2[7] -= g;
  }
  primsSetBlend(block, 5);
  primsSetTextureFromVRAMTGA(block, 456);
  const uint32_t cb = doubled(b);
  primsAddStripCopyTextured(block, 4, pos, uv2, &cb, 0);
  primsClose(block);
}

void ffieldDrawForCameras(FFIELD_SLOT* slot) {
  FFIELD_STATE* s = slot->state;
  if (!roomVisible(slot->room)) return;
  const xmathVector centre = add(s->localCentre, positionOf(s));
  for (int32_t i = 0; i < gVisibleCameraCount && i < 8; ++i) {
    CAMERA* cam = gVisibleCameras[i];
    if (!cam || (cam->flags & 0x40)) continue;
    // Tested as a sphere of the field's radius around its centre, so a field partly in view is
    // still drawn.
    if (!portalPointInsidePlanes(&centre, s->radius, &cam->frustum, cam)) continue;
    const xmathVector* eyeAt = cameraGetPosition(cam);
    const xmathVector eye = eyeAt ? *eyeAt : positionOf(s);
    const float d = approx_vector_length(sub(eye, positionOf(s)));
    if (d >= 75.0f) continue;
    uint32_t a = word(s->colourA), b = word(s->colourB);
    // Fades out over the last 10 units instead of vanishing at 75: at a distance of 70 the factor
    // is (75 - 70) * 0.1 = 0.5.
    if (d > 65.0f) a = scale_colour_float(a, (75.0f - d) * 0.1f), b = scale_colour_float(b, (75.0f - d) * 0.1f);
    const bool flickering = (s->flags & FFIELD_FLICKERING) != 0;
    if (flickering) a = scale_colour_float(a, R(0.4f, 0.95f)), b = scale_colour_float(b, R(0.4f, 0.95f));
    ffieldDrawQuad(s, cam, a, b, flickering);
  }
}

// Draws a low dome of four bands between five rings on a sphere of radius 7, at elevations of 0 to
// 30 degrees. The lowest ring has radius 7 at the point's height; the highest has radius about
// 6.06 and sits 3.5 above it.
void ffieldDrawSparkRing(const SPARK_POINT& p, float fade) {
  if (!gCurrentCamera) return;
  // A new starting angle on every draw makes the ring's pattern jump around continually.
  const float p0 = 2 * kPi * float(effectsRandom() % 1000) / 1000.0f;
  xmathVector ring[5][17];
  for (int k = 0; k < 5; ++k) {
    const float a = float(k) * 7.5f * kPi / 180.0f, r = 7.0f * std::cos(a), h = 7.0f * std::sin(a);
    // Seventeen points for sixteen sectors of 22.5 degrees: the last repeats the first, which
    // closes the band.
    for (int j = 0; j < 17; ++j) {
      const float q = float(j) * 22.5f * kPi / 180.0f + p0;
      ring[k][j] = {p.position.x + r * std::sin(q), p.position.y + h, p.position.z + r * std::cos(q)};
    }
  }
  const xmathVector4 at{{p.position.x, p.position.y, p.position.z}, 1.0f};
  // Room for both layers of four bands at 34 vertices each, 272 in all, is checked before the
  // block is opened, so the dome is drawn whole or not at all.
  if (primsVertexRoom() < 8 * 34) return;
  PRIM_BLOCK* block = primsOpen(gCurrentCamera, &at, 0);
  if (!block) return;
  primsSetTextureWrap(block, 1, 1);
  for (int layer = 0; layer < 2; ++layer) {
    primsSetBlend(block, layer == 0 ? 1 : 5);
    primsSetTextureFromVRAMTGA(block, layer == 0 ? 455 : 456);
    for (int k = 1; k < 5; ++k) {
      float pos[34 * 3], uv[34 * 2];
      uint32_t colours[34];
      for (int j = 0; j < 17; ++j)
        for (int side = 0; side < 2; ++side) {
          const int ring_k = k - 1 + side, v = 2 * j + side;
          const xmathVector& q = ring[ring_k][j];
          pos[3 * v] = q.x, pos[3 * v + 1] = q.y, pos[3 * v + 2] = q.z;
          // Full brightness at the lowest ring and 0 at the highest. With fade 1 the middle ring
          // gets c = 0.5, so its 48 channels become 24 and are doubled to 48.
          const float c = float(4 - ring_k) * fade * 0.25f;
          colours[v] = doubled(layer == 0 ? rgba(0, 48 * c, 48 * c, 255) : rgba(40 * c, 28 * c, 40 * c, 255));
          uv[2 * v] = float(j);
          uv[2 * v + 1] = (layer == 0 ? std::fmod(gWorldTime, 1.0f) : 0.0f) + float(ring_k) / 8.0f;
        }
      primsAddStripCopyTextured(block, 34, pos, uv, colours, 1);
    }
  }
  primsClose(block);
}

void ffieldDrawGrid(const FIELD_ELECTRIC_GRID& g, float s) {
  if (!gCurrentCamera) return;
  // Three rows at heights -1, 1.75 and 2.5 relative to the ends make one strip of two bands. The
  // top row is coloured black below, so the upper band fades out.
  const xmathVector rows[3][2] = {{{g.endA.x, g.endA.y - 1.0f, g.endA.z}, {g.endB.x, g.endB.y - 1.0f, g.endB.z}},
                                  {{g.endA.x, g.endA.y + 1.75f, g.endA.z}, {g.endB.x, g.endB.y + 1.75f, g.endB.z}},
                                  {{g.endA.x, g.endA.y + 2.5f, g.endA.z}, {g.endB.x, g.endB.y + 2.5f, g.endB.z}}};
  float pos[18];
  for (int r = 0; r < 3; ++r)
    for (int e = 0; e < 2; ++e) {
      const int v = 2 * r + e;
      pos[3 * v] = rows[r][e].x, pos[3 * v + 1] = rows[r][e].y, pos[3 * v + 2] = rows[r][e].z;
    }
  // One texture repeat for every two units of length, so the pattern keeps its size whatever the
  // distance between the ends.
  const float uB = 0.5f * vector_distance(g.endA, g.endB), t = std::fmod(gWorldTime, 1.0f);
  const xmathVector mid = scale(add(g.endA, g.endB), 0.5f);
  const xmathVector4 at{{mid.x, mid.y, mid.z}, 1.0f};
  if (primsVertexRoom() < 12) return;
  PRIM_BLOCK* block = primsOpen(gCurrentCamera, &at, 0);
  if (!block) return;
  primsSetTextureWrap(block, 1, 1);
  for (int layer = 0; layer < 2; ++layer) {
    const float vs[3] = {layer == 0 ? t : 0.0f, layer == 0 ? t + 1.5f : 1.5f, layer == 0 ? t + 3.0f : 1.75f};
    float uv[12];
    uint32_t colours[6];
    for (int v = 0; v < 6; ++v) {
      uv[2 * v] = (v & 1) ? uB : 0.0f;
      uv[2 * v + 1] = vs[v / 2];
      colours[v] = v >= 4 ? rgba(0, 0, 0, 255)
                          : doubled(layer == 0 ? rgba(0, 48 * s, 48 * s, 255) : rgba(40 * s, 28 * s, 40 * s, 255));
    }
    primsSetBlend(block, layer == 0 ? 1 : 5);
    primsSetTextureFromVRAMTGA(block, layer == 0 ? 455 : 456);
    primsAddStripCopyTextured(block, 6, pos, uv, colours, 1);
  }
  primsClose(block);
}

// Null, a destroyed object and health of 0.1 or less all count as dead.
bool alive(const LEVEL_OBJECT* o) { return o && !(o->linkWord & LOBJ_LINK_DESTROYED) && o->health > 0.1f; }

// The created object of a mission character's MISSION_OBJECT.
LEVEL_OBJECT* characterObject(int64_t character) {
  // A negative offset stands for a null mission pointer, so empty group entries end up here as "no
  // object".
  if (character < 0) return nullptr;
  LEVEL_OBJECT** slot = Mission_CreatedSlot(missionAddress(root(), missionPointer(root(), uint32_t(character) + 8)));
  return slot ? *slot : nullptr;
}
// Calls f with the character offset that begins each 8-byte entry of the group's member table,
// whose pointer is at 4 and count at 8. A group outside the mission block yields nothing, and the
// walk ends at the first entry that does not fit in the block.
template <typename F>
void eachGroupMember(const void* group, F f) {
  const int64_t g = missionOffsetOf(root(), group);
  if (g < 0) return;
  const int64_t members = missionPointer(root(), uint32_t(g) + 4);
  const int32_t n = missionI32(root(), uint32_t(g) + 8);
  for (int32_t k = 0; members >= 0 && k < n; ++k) {
    if (!missionFits(root(), uint64_t(members) + 8u * uint64_t(k), 8)) break;
    f(missionPointer(root(), uint32_t(members) + 8 * uint32_t(k)));
  }
}

void ffieldUpdateGrid(FIELD_ELECTRIC_GRID& g) {
  int32_t total = 1, live = 0;
  if (g.group) {
    total = 0;
    eachGroupMember(g.group, [&](int64_t character) {
      // Members without a created object count in the total but not as alive, so they lower the
      // ratio just as dead ones do.
      ++total;
      if (alive(characterObject(character))) ++live;
    });
  } else if (g.owner) {
    if (alive(g.owner)) live = 1;
    else g.owner = nullptr;
  }
  if (live != g.liveCount) {
    // Played when the count falls, not when it grows. A new grid starts with a count of 1, and the
    // first real count of its group may well be higher.
    if (live < g.liveCount && gForceFieldOffSFX) {
      const xmathVector mid = scale(add(g.endA, g.endB), 0.5f);
      const float p[3] = {mid.x, mid.y, mid.z};
      sndemit_play_position_soundscript(p, gForceFieldOffSFX, 0.0f, 3, __FILE__, __LINE__);
    }
    g.liveCount = live;
  }
  // With both links cleared, later frames find total 1 and live 0, so the grid goes on fading to
  // nothing even if a group member should appear later.
  if (live == 0) g.owner = nullptr, g.group = nullptr;
  const float ratio = total > 0 ? float(live) / float(total) : 0.0f;
  if (ratio < g.strength) g.strength = std::fmax(ratio, g.strength - 0.3f * gFrameTime);
  // The square root keeps a weakened grid visible for longer: a strength of 0.25 is drawn at half
  // brightness.
  if (g.strength > 0.01f) ffieldDrawGrid(g, std::sqrt(g.strength));
}

// Where this frame's movement puts the character (the copy it writes) and where it stood.
xmathVector placedAt(const LEVEL_OBJECT* o, uint32_t copy) {
  // The scene object keeps two placements, and the lowest bit of the counter chooses between them.
  const xmathMatrix& m = o->sceneObject->placement[copy & 1];
  return {m.m[12], m.m[13], m.m[14]};
}

// Answers 1 when the character's path this frame crosses an active field registered in that room.
// The caller must have checked that the character has a scene object and an AI block, as both are
// read here without a test.
int32_t ffieldTestRoomFields(LEVEL_OBJECT* character, int32_t roomId) {
  ROOM* room = roomGet(roomId);
  if (!room) return 0;
  int32_t hit = 0;
  eachFieldOfRoom(roomId, [&](FFIELD_SLOT& slot) {
    if (hit || !active(slot)) return;
    FFIELD_STATE* s = slot.state;
    const xmathVector from = placedAt(character, gPrevMatrixBuffer), to = placedAt(character, gMatrixBuffer);
    const COLLISION_BOX b = grown(s, 0.4f);
    xmathVector point, normal;
    // The whole step from the old to the new position is tested, so a fast character cannot jump
    // over a thin field between two frames.
    if (!collisionSegmentVsBox(&from, &to, &b.min, &b.max, &s->matrix, &point, &normal)) return;
    // A character whose arc timer is still running is not shocked again, but the touch is reported
    // all the same.
    if (character->ai->arcTimer <= 0) lightningShock(character, &point, 0);
    hit = 1;
  });
  return hit;
}

}  // namespace

// ---------------------------------------------------------------- life

void ffieldInit() {
  for (int32_t i = 0; i < FFIELD_SLOTS; ++i) {
    gStates[i] = FFIELD_STATE{};
    gForceFields[i] = FFIELD_SLOT{};
    gForceFields[i].state = &gStates[i];
  }
  // Resetting the counts is enough to empty both lists, as entries beyond the count are not read.
  gSparkPointCount = gFieldElectricGridCount = 0;
}

// The record offset is a field's identity for scripts. Null when the record made no field or its
// slot has been released.
FFIELD_SLOT* ffieldSlotOf(uint32_t record) {
  for (FFIELD_SLOT& slot : gForceFields)
    if (slot.used && slot.state && slot.state->record == record) return &slot;
  return nullptr;
}

void ffieldCreateFromMission(ROOM* room, const void* records, int32_t count) {
  if (!room) return;
  // Records are 96 bytes: the placement matrix at 0 and the box's six floats at 68. When the slots
  // run out, each further record is logged and skipped, and the fields already made stay.
  missionForEachRecord(root(), records, count, 96, [room](uint32_t rec) {
    FFIELD_SLOT* slot = nullptr;
    for (FFIELD_SLOT& s : gForceFields)
      if (!s.used && s.state) {
        slot = &s;
        break;
      }
    if (!slot) {
      plat_debug_printf("Too many ff\n");
      return;
    }
    // A slot used again starts cleared, as a slot's first field does after the mission start.
    *slot->state = FFIELD_STATE{};
    FFIELD_STATE* s = slot->state;
    slot->used = 1;
    setWord(s->baseColourA, rgba(0, 48, 48, 128));
    setWord(s->baseColourB, rgba(40, 28, 40, 255));
    std::memcpy(s->colourA, s->baseColourA, 4);
    std::memcpy(s->colourB, s->baseColourB, 4);
    s->strength = 1.0f;
    slot->room = room;
    s->record = rec;
    s->flags |= FFIELD_ON;
    for (uint32_t k = 0; k < 16; ++k) s->matrix.m[k] = missionF32(root(), rec + 4 * k);
    for (uint32_t k = 0; k < 6; ++k) s->box[k] = missionF32(root(), rec + 68 + 4 * k);
    // Comes before the radius, the quad, the centre and the portal search, because all of them are
    // worked out from the box.
    box_ensure_min_size(s->box, 0.5f);
    s->radius = bbox_max_abs_extent(s->box);
    box_mid_plane_quad(&s->matrix, s->box, s->corners, false);
    s->localCentre = {(s->box[0] + s->box[3]) * 0.5f, (s->box[1] + s->box[4]) * 0.5f, (s->box[2] + s->box[5]) * 0.5f};
    const xmathVector at = positionOf(s);
    float g[6];
    expand_box(s->box, g, 0.2f);
    const xmathVector box[2] = {{g[0], g[1], g[2]}, {g[3], g[4], g[5]}};
    // The box is grown by 0.2 for the search, so that a portal lying slightly off the field is
    // still found. The result may be null; the update tests for that.
    s->portal = portalFindPortalInBox(&at, &s->matrix, box);
    // The height is that of the box's lower face, so distances to the triangle centres are
    // measured from the foot of the field and not from its middle.
    s->navCentre = {s->localCentre.x + at.x, s->box[1] + at.y, s->localCentre.z + at.z};
    ffieldSetNavBlock(slot, true, s->navCentre, s->radius);
    ffieldStartLoopSound(slot, rec);
  });
}

void ffieldKillInLevelGroup(LEVEL_GROUP* group) {
  // The state entry keeps its old contents until the slot is taken again, when creation clears it.
  for (FFIELD_SLOT& slot : gForceFields)
    if (slot.used && slot.room && Mission_GetRoomLevelGroup(slot.room->id) == group) slot.used = 0;
}

// ---------------------------------------------------------------- commands

void ffieldCommand(uint32_t record, int32_t on, int32_t flicker) {
  FFIELD_SLOT* slot = ffieldSlotOf(record);
  if (!slot) {
    plat_debug_printf("ffield = NULL\n");
    return;
  }
  FFIELD_STATE* s = slot->state;
  if (on) {
    // Repeating a command that is already in force restarts neither fade nor sound; the flicker
    // setting below is applied either way.
    if (ffieldSwitchState(s) != 0) {
      ffieldSetNavBlock(slot, true, s->navCentre, s->radius);
      setSwitchState(s, 0);
      s->flags |= FFIELD_ON;
      s->fadeSpeed = 0.85f;
      playAtRecord(gForceFieldOnSFX, record);
      ffieldStartLoopSound(slot, record);
    }
  } else if (ffieldSwitchState(s) != 1) {
    ffieldSetNavBlock(slot, false, s->navCentre, s->radius);
    setSwitchState(s, 1);
    // Fading out starts from full strength, even if the field was half faded in or dimmed by a
    // flicker. Switching on instead continues from the present strength. FFIELD_ON stays set here,
    // so the field goes on being drawn and active until the update sees strength 0.
    s->strength = 1.0f;
    s->fadeSpeed = -0.85f;
    playAtRecord(gForceFieldOffSFX, record);
    ffieldStopLoopSound(slot);
  }
  // Starts a flicker only when none is running, so a repeated command does not reset its timers.
  if (flicker && !(s->flags & FFIELD_FLICKERING)) ffieldStartFlicker(s);
  else if (!flicker && (s->flags & FFIELD_FLICKERING)) s->flags &= ~FFIELD_FLICKERING;
}

// Takes the low byte of each value and leaves the fourth byte of both colours as it was. The new
// colours show at full strength at once; a running fade rescales them on its next step.
void ffieldSetColours(uint32_t record, int32_t a1, int32_t a2, int32_t a3, int32_t b1, int32_t b2, int32_t b3) {
  FFIELD_SLOT* slot = ffieldSlotOf(record);
  if (!slot) return;  // nothing to colour
  FFIELD_STATE* s = slot->state;
  s->baseColourA[0] = uint8_t(a1), s->baseColourA[1] = uint8_t(a2), s->baseColourA[2] = uint8_t(a3);
  s->baseColourB[0] = uint8_t(b1), s->baseColourB[1] = uint8_t(b2), s->baseColourB[2] = uint8_t(b3);
  std::memcpy(s->colourA, s->baseColourA, 4);
  std::memcpy(s->colourB, s->baseColourB, 4);
}

void ffieldAddSparkPoint(LEVEL_OBJECT* owner, const xmathVector* point) {
  if (!point) return;
  const xmathVector d = sub(*point, gPlayerPosition);
  // Refused when the player is more than 7 units away (49 is 7 squared). As 7 is also the ring's
  // radius, the player stands within that distance of the centre when a ring appears.
  if (!(d.x * d.x + d.y * d.y + d.z * d.z <= 49.0f)) return;
  if (gSparkPointCount >= FFIELD_HAZARDS) {
    for (int32_t i = 1; i < FFIELD_HAZARDS; ++i) gSparkPoints[i - 1] = gSparkPoints[i];
    --gSparkPointCount;
  }
  gSparkPoints[gSparkPointCount++] = {*point, owner, 20.0f};
}

void ffieldAddGrid(LEVEL_OBJECT* owner, const xmathMatrix* m) {
  if (!m) return;
  if (gFieldElectricGridCount >= FFIELD_HAZARDS) {
    for (int32_t i = 1; i < FFIELD_HAZARDS; ++i) gFieldElectricGrids[i - 1] = gFieldElectricGrids[i];
    --gFieldElectricGridCount;
  }
  FIELD_ELECTRIC_GRID g;
  const xmathVector T{m->m[12], m->m[13], m->m[14]}, c{m->m[0], m->m[4], m->m[8]};
  // The ends lie 14 times c to either side of the matrix position, so a c of length 1 gives a grid
  // 28 units long.
  g.endA = sub(T, scale(c, 14.0f));
  g.endB = add(T, scale(c, 14.0f));
  // The horizontal perpendicular of the line between the ends. For ends at x = -14 and x = 14 it
  // is (0, 0, 28), normalised to (0, 0, 1); its sign decides which side counts as behind the grid.
  const xmathVector n{g.endA.z - g.endB.z, 0, g.endB.x - g.endA.x};
  xmathNormalizeVector(&n, &g.normal);
  g.owner = owner;
  MISSION_ROOT* r = root();
  // Looks for the first character group that contains the owner. If one is found, the grid
  // outlives its owner and lasts as long as any member lives; otherwise it depends on the owner
  // alone.
  for (uint32_t i = 0; r && owner && !g.group && i < r->tables[MT_CHARGROUP].count; ++i) {
    const void* group = missionAddress(r, missionRecord(r, MT_CHARGROUP, i));
    eachGroupMember(group, [&](int64_t character) {
      if (!g.group && characterObject(character) == owner) g.group = group;
    });
  }
  g.liveCount = 1;
  g.strength = 1.0f;
  gFieldElectricGrids[gFieldElectricGridCount++] = g;
  if (owner && gForceFieldOnSFX) sndemit_play_object_soundscript(owner, gForceFieldOnSFX, 0.0f, __FILE__, __LINE__);
}

// An owner whose health has run out is taken off its point by the update, so it stops being
// reported while the ring is still fading.
uint32_t ffieldIsSparkOwner(const LEVEL_OBJECT* object) {
  for (int32_t i = 0; i < gSparkPointCount; ++i)
    if (object && gSparkPoints[i].owner == object) return 1;
  return 0;
}

// ---------------------------------------------------------------- per frame

void forceFieldUpdateAll() {
  for (FFIELD_SLOT& slot : gForceFields) {
    if (!slot.used) continue;
    FFIELD_STATE* s = slot.state;
    // A pause freezes flicker and fade, but the drawing below goes on so that the field stays
    // visible.
    if (!gGamePaused) {
      if (s->flags & FFIELD_FLICKERING) ffieldUpdateFlicker(&slot);
      if (s->fadeSpeed != 0) ffieldFadeStep(s);
      // Tested after the fade step, so the frame that reaches 0 already clears the flag, draws
      // nothing and opens the portal.
      if (ffieldSwitchState(s) == 1 && s->strength <= 0) s->flags &= ~FFIELD_ON;
    }
    if (s->flags & FFIELD_ON) {
      ffieldDrawForCameras(&slot);
      // Bits 12 to 15 of the portal's flags are rewritten every frame: 1 while the field is on, 0
      // otherwise. A value put there by other code lasts until the next update.
      if (s->portal) s->portal->flags = (s->portal->flags & ~0xF000u) | 0x1000u;
    } else if (s->portal) {
      s->portal->flags &= ~0xF000u;
    }
  }
  for (int32_t i = 0; i < gSparkPointCount;) {
    SPARK_POINT& p = gSparkPoints[i];
    // Full brightness until the last two seconds, then a linear fade: 0.5 at one second left.
    ffieldDrawSparkRing(p, p.timeLeft < 2.0f ? p.timeLeft * 0.5f : 1.0f);
    if (p.owner && p.owner->health < 0.1f) {
      p.owner = nullptr;
      // The owner's death leaves the ring its two-second fade. The owner is cleared first so that
      // this does not set the time again on the next frame.
      p.timeLeft = 2.0f - gFrameTime;
    } else if (p.timeLeft > 0) {
      p.timeLeft -= gFrameTime;
    } else {
      for (int32_t k = i + 1; k < gSparkPointCount; ++k) gSparkPoints[k - 1] = gSparkPoints[k];
      --gSparkPointCount;
      // Skips the increment, since the next entry has just moved into index i.
      continue;
    }
    ++i;
  }
  for (int32_t i = 0; i < gFieldElectricGridCount;) {
    ffieldUpdateGrid(gFieldElectricGrids[i]);
    if (gFieldElectricGrids[i].strength <= 0.01f) {
      for (int32_t k = i + 1; k < gFieldElectricGridCount; ++k) gFieldElectricGrids[k - 1] = gFieldElectricGrids[k];
      --gFieldElectricGridCount;
      continue;
    }
    ++i;
  }
}

void ffieldCheckCharacter(LEVEL_OBJECT* character, int32_t roomId) {
  // With gUnlockAllDoors set, characters pass every field, ring and grid unharmed.
  if (gUnlockAllDoors || !character || !character->sceneObject) return;
  // Objects without an AI block have no electrocution time: they pass.
  if (!character->ai) return;
  bool touched = ffieldTestRoomFields(character, roomId) != 0;
  // A field is registered in one room only, so a character coming from the other side is found
  // through the linked rooms.
  if (!touched)
    if (ROOM* room = roomGet(roomId))
      for (int32_t i = 0; !touched && i < room->linkedCount; ++i)
        if (roomGet(room->linked[i])) touched = ffieldTestRoomFields(character, room->linked[i]) != 0;
  if (!touched) {
    const xmathVector at = placedAt(character, gPrevMatrixBuffer);
    for (int32_t i = 0; i < gSparkPointCount; ++i) {
      const float dx = at.x - gSparkPoints[i].position.x, dz = at.z - gSparkPoints[i].position.z;
      const float d = std::sqrt(dx * dx + dz * dz);
      // The danger is a band around the ring of radius 7, not the area within it, and it works
      // from both sides. Height is ignored.
      if (d > 6.8f && d < 7.5f) {
        lightningShock(character, &gSparkPoints[i].position, 0);
        touched = true;
      }
    }
    if (!touched)
      for (int32_t i = 0; i < gFieldElectricGridCount; ++i) {
        const FIELD_ELECTRIC_GRID& g = gFieldElectricGrids[i];
        const xmathVector rel{at.x - g.endA.x, 0, at.z - g.endA.z};
        // A signed test: anything behind the line is caught as well as the 0.2 in front of it.
        // With normal (0, 0, 1), a character 0.1 in front is shocked and one 1.0 in front is not.
        // The line's ends do not limit it.
        if (xmathDotProduct(&rel, &g.normal) < 0.2f) {
          lightningShock(character, &g.endA, 0);
          touched = true;
        }
      }
  }
  // Fired on each call that finds a touch, including those where the field gave no new shock
  // because one was still running.
  if (touched) Mission_FireObjectTrigger(character, 47);
}

uint32_t ffieldSegmentBlocked(const xmathVector* from, const xmathVector* to, int32_t roomId) {
  if (!from || !to) return 0;
  // The rooms looked at are the starting one and the one the move ends in; fields of rooms merely
  // crossed on the way are not tested.
  const int32_t other = collisionGetRoomAfterMove(from, to, roomId);
  uint32_t blocked = 0;
  const int32_t rooms[2] = {roomId, other};
  for (int r = 0; r < (other == roomId ? 1 : 2) && !blocked; ++r) {
    eachFieldOfRoom(rooms[r], [&](FFIELD_SLOT& slot) {
      if (blocked || !active(slot)) return;
      const COLLISION_BOX b = grown(slot.state, 0.4f);
      xmathVector point, normal;
      if (collisionSegmentVsBox(to, from, &b.min, &b.max, &slot.state->matrix, &point, &normal)) blocked = 1;
    });
  }
  return blocked;
}

// Answers 1 when the centres of both triangles lie inside one active field's grown box. One centre
// inside is not enough, so a step that only borders on the field stays open.
int32_t ffieldBlocksNavStep(const NAVI_TRIANGLE* from, const NAVI_TRIANGLE* to) {
  if (!from || !to) return 0;
  const int32_t rooms[2] = {int32_t(from->roomWord & 0xFFF), int32_t(to->roomWord & 0xFFF)};
  int32_t blocks = 0;
  for (int r = 0; r < 2 && !blocks; ++r) {
    if (r == 1 && rooms[1] == rooms[0]) break;
    eachFieldOfRoom(rooms[r], [&](FFIELD_SLOT& slot) {
      if (blocks || !active(slot)) return;
      const FFIELD_STATE* s = slot.state;
      COLLISION_BOX b = grown(s, 0.4f);
      // Leaves 1.4 units of slack above and below, against 0.4 sideways, so centres somewhat under
      // or over the field still count.
      b.min.y -= 1.0f, b.max.y += 1.0f;
      const xmathVector at = positionOf(s);
      bool inside = true;
      for (const NAVI_TRIANGLE* t : {from, to}) {
        const xmathVector rel = sub(t->centre, at);
        xmathVector local;
        // The box is in the field's own axes, so the offset from its position is turned back by
        // the field's rotation before the test.
        xmathInverseRotateVector(&s->matrix, &rel, &local);
        inside = inside && collisionPointInBox(&b, &local);
      }
      if (inside) blocks = 1;
    });
  }
  return blocks;
}

// The electric walls of the arenas draw as a force field's quad, never flickering: the quad's
// corners are the wall's, the block sorts at their centre, and the texture scroll, kept once for
// every wall, moves on once per frame however many walls are drawn.
void electricWallDrawQuad(const xmathVector quad[4], uint32_t inner, uint32_t outer, const CAMERA* camera) {
  // Scratch state for ffieldDrawQuad, which reads just the corners, the position and the scroll;
  // the other members play no part here.
  static FFIELD_STATE wall;
  static uint32_t scrolledFrame = ~0u;
  static float scroll[2] = {0, 0};
  if (!quad || !camera) return;
  xmathIdentityMatrix(&wall.matrix);
  xmathVector centre{0, 0, 0};
  for (int k = 0; k < 4; ++k) {
    wall.corners[k] = quad[k];
    centre = add(centre, quad[k]);
  }
  centre = scale(centre, 0.25f);
  wall.matrix.m[12] = centre.x, wall.matrix.m[13] = centre.y, wall.matrix.m[14] = centre.z;
  const bool first = scrolledFrame != gFrameCount;
  wall.scrollU = scroll[0], wall.scrollV = scroll[1];
  ffieldDrawQuad(&wall, camera, inner, outer, false);
  // ffieldDrawQuad has advanced the scroll it was given. Only the frame's first wall stores the
  // result; later ones start from that stored value and their own advance is dropped.
  if (first) scroll[0] = wall.scrollU, scroll[1] = wall.scrollV, scrolledFrame = gFrameCount;
}
