// Object lighting: the light set of a scene object from the lights of its room (two rooms for a
// door in a portal) or of its scene, cached in the object until something marks it; what goes to
// the renderer; the colours effects shade their vertices with. And pre-lighting: vertex colours
// baked from the lights of an object's rooms.
#include "render/xblight.h"

#include <cmath>
#include <cstring>

#include "core/gamestate.h"
#include "core/main.h"
#include "core/platform/vyx/d3dlog.h"
#include "core/platform/vyx/plat.h"
#include "core/profile.h"
#include "host/le.h"
#include "pc/pcdraw.h"
#include "pc/pcresourcevb.h"
#include "render/light.h"
#include "render/lightneeds.h"
#include "render/model.h"
#include "render/neighbours.h"
#include "render/object.h"
#include "render/world.h"
#include "render/xbrendlist.h"

// Four unit directions evenly spread in space, each pair at a dot product of -1/3 (the corners of
// a regular tetrahedron). They are the starting directions of an object's light set:
// computeLightSet bends them towards the lights it gathers, and one that no light bends keeps its
// value from here.
const xmathVector gLightBasis[4] = {
    {0.0f, -1.0f, 0.0f},
    {0.0f, 0.3333333f, -0.9428090f},
    {-0.8164966f, 0.3333333f, 0.4714045f},
    {0.8164966f, 0.3333333f, 0.4714045f},
};

namespace {
float dot(const xmathVector& a, const xmathVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
xmathVector scaled(const xmathVector& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
// The unit vector along v, or zero for a zero (or non-finite) v: nothing non-finite reaches a
// light direction.
xmathVector unit(const xmathVector& v) {
  const float len = std::sqrt(dot(v, v));
  if (!(len > 0.0f) || !std::isfinite(len)) return {0, 0, 0};
  return scaled(v, 1.0f / len);
}
float clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Flags that keep a light out of an object's light set; preLightVertex has its own, different
// list.
constexpr uint16_t kSkipAlways = LIGHT_NO_DYNAMIC | LIGHT_DYING | LIGHT_DEAD;

// The vector from c towards the light: the light's direction for a directional light.
xmathVector towardsLight(const LIGHT* l, const xmathVector& c) {
  // A light exactly at c gives the zero vector through unit(). The colour pass then finds no
  // direction it lines up with and puts a quarter of its colour into the ambient.
  const float* p = l->modelLight->position;
  if (l->flags & LIGHT_DIRECTIONAL) return unit({l->modelLight->direction[0], l->modelLight->direction[1], l->modelLight->direction[2]});
  return unit({p[0] - c.x, p[1] - c.y, p[2] - c.z});
}

// One room's or scene's lights with the filter wrongSide() applies to them. A door in a portal
// uses two of these, one for each room the portal joins.
struct LitList {
  LIGHT* head;
  int32_t side;  // door in a portal: +1 lights in front of the plane, -1 behind; 0 every light
};

// A light without LIGHT_ENABLED is left out here, whereas preLightVertex does not look at that
// flag.
bool skipped(const LIGHT* l, const SCENE_OBJECT* o) {
  if (l->flags & kSkipAlways) return true;
  if ((l->flags & LIGHT_PLAYER_ONLY) && o != gPlayerSceneObject) return true;
  return !(l->flags & LIGHT_ENABLED);
}

// Signed distance of the light from the portal's plane n.p + offset. With n = (0, 0, 1) and offset
// -5, a light at z = 8 gives 3: kept for side +1, dropped for side -1. A directional light has no
// position, so its direction is tested without the offset. A light exactly on the plane is dropped
// for both sides.
bool wrongSide(const LIGHT* l, const LitList& list, const xmathVector& n, float offset) {
  if (!list.side || !l->modelLight) return false;
  const float* v = (l->flags & LIGHT_DIRECTIONAL) ? l->modelLight->direction : l->modelLight->position;
  const float s = v[0] * n.x + v[1] * n.y + v[2] * n.z + ((l->flags & LIGHT_DIRECTIONAL) ? 0.0f : offset);
  return list.side > 0 ? !(s > 0.0f) : !(s < 0.0f);
}

// Reduces the lists to four directions with a colour each, plus an ambient colour, and stores them
// in the object as small integers. Two passes are needed because a light's colour can be shared
// out only once the final directions are known.
void computeLightSet(SCENE* scene, SCENE_OBJECT* o, const LitList* lists, int32_t listCount, const xmathVector& n,
                     float offset, bool door) {
  xmathVector c = lightObjectCentre(o);
  if (door) {
    if (SCENE_OBJECT* linked = lighthooks::linkedDoor(o->levelObject)) {
      // Using the midpoint of the two linked doors evaluates the lights at a point between them,
      // not at this door's own centre; the radius stays this door's own.
      const xmathVector d = lightObjectCentre(linked);
      c = {(c.x + d.x) * 0.5f, (c.y + d.y) * 0.5f, (c.z + d.z) * 0.5f};
    }
  }
  const float radius = modelSphereRadius(o->model);
  std::memset(o->lightColours, 0, sizeof o->lightColours);
  xmathVector dirs[4] = {};
  float ambient[3] = {0, 0, 0};
  // Direction pass: each light evaluated once, bending the basis directions towards it.
  for (int32_t li = 0; li < listCount; ++li) {
    for (LIGHT* l = lists[li].head; l; l = l->next) {
      // Cleared before the skip tests, so that a value left from another object's evaluation is
      // not taken for this one's in the colour pass.
      l->flags &= uint16_t(~LIGHT_EVALUATED);
      if (skipped(l, o) || (l->flags & LIGHT_AMBIENT)) continue;
      if (wrongSide(l, lists[li], n, offset)) continue;
      // The ambient array goes in as well, so it may already hold something before the colour pass
      // adds to it.
      const float f = lightEvaluate(l, c, radius, ambient);
      if (!(f > 0.0f)) continue;
      const xmathVector L = towardsLight(l, c);
      for (int k = 0; k < 4; ++k) {
        // A basis direction is pulled only by lights in its own half-space, in proportion to the
        // alignment p and the strength f, so strong lights dominate the final direction.
        const float p = dot(L, gLightBasis[k]);
        if (p > 0.0f) {
          dirs[k].x += L.x * p * f;
          dirs[k].y += L.y * p * f;
          dirs[k].z += L.z * p * f;
        }
      }
    }
  }
  for (int k = 0; k < 4; ++k) {
    const xmathVector u = unit(dirs[k]);
    // A direction that received nothing falls back to its basis vector, so the weights below are
    // taken against unit vectors.
    dirs[k] = (u.x == 0.0f && u.y == 0.0f && u.z == 0.0f) ? gLightBasis[k] : u;
  }
  // Colour pass: each light's colour shared among the directions it lines up with.
  float colours[4][3] = {};
  for (int32_t li = 0; li < listCount; ++li) {
    for (LIGHT* l = lists[li].head; l; l = l->next) {
      if (skipped(l, o)) continue;
      const bool ambientLight = l->flags & LIGHT_AMBIENT;
      // Ambient lights pass whichever side of the portal they are on; the halving for doors
      // further down evens out the two rooms.
      if (!ambientLight && wrongSide(l, lists[li], n, offset)) continue;
      float f;
      // Reuses the result of the direction pass. Ambient lights were passed over there with the
      // flag cleared, so they are evaluated here for the first time.
      if (l->flags & LIGHT_EVALUATED) f = l->intensity;
      else f = lightEvaluate(l, c, radius, ambient);
      if (!(f > 0.0f)) continue;
      const xmathVector L = towardsLight(l, c);
      const float* col = l->modelLight->colour;
      const float q[3] = {f * col[0], f * col[1], f * col[2]};
      float w[4];
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) {
        w[k] = dot(L, dirs[k]);
        if (w[k] > 0.0f) sum += w[k];
      }
      float left = 1.0f;  // the part of q not shared out
      if (sum > 0.0f) {
        // Shares are scaled down when they exceed the whole but not scaled up when they fall
        // short. Weights 0.9 and 0.3 sum to 1.2, so the directions get 0.75 and 0.25 and nothing
        // is left. A single weight of 0.6 gives 0.6 and leaves 0.4.
        const float g = sum < 1.0f ? 1.0f : 1.0f / sum;
        for (int k = 0; k < 4; ++k) {
          if (!(w[k] > 0.0f)) continue;
          for (int i = 0; i < 3; ++i) colours[k][i] += q[i] * g * w[k];
        }
        left = sum >= 1.0f ? 0.0f : 1.0f - sum;
      }
      // The remainder is spread over the four directions' worth of ambient: with 0.4 left, the
      // ambient gains a tenth of q.
      for (int i = 0; i < 3; ++i) ambient[i] += 0.25f * q[i] * left;
    }
  }
  // Averages the ambient gathered from two rooms. It must come before the base colour is added,
  // which belongs to the object or scene and counts in full. The directional colours are not
  // halved, since each light there was taken from one side only.
  if (door)
    for (float& a : ambient) a *= 0.5f;
  const float* base = (o->flags & OBJECT_TINT_AMBIENT) ? o->colour : scene->lightAmbient;
  for (int i = 0; i < 3; ++i) ambient[i] += base[i];
  for (int k = 0; k < 4; ++k) {
    // Clamped first, because converting a float outside the byte's range is undefined; the
    // fraction is cut off.
    for (int i = 0; i < 3; ++i) o->lightColours[3 * k + i] = uint8_t(clampf(colours[k][i], 0.0f, 255.0f));
    // A component of 1.0 is stored as 32767; lightGetObjectLightMatrices multiplies by 1/32767 to
    // get it back.
    o->lightDirections[3 * k + 0] = int16_t(dirs[k].x * 32767.0f);
    o->lightDirections[3 * k + 1] = int16_t(dirs[k].y * 32767.0f);
    o->lightDirections[3 * k + 2] = int16_t(dirs[k].z * 32767.0f);
  }
  for (int i = 0; i < 3; ++i) o->ambient[i] = uint8_t(clampf(ambient[i], 0.0f, 255.0f));
}
}  // namespace

// On the 0 to 255 scale of the object colours. Only the low 16 bits of gMission are compared.
float lightMinimumBrightness() { return (gMission & 0xFFFF) == 4 ? 38.0f : 30.0f; }

// Brings the cached light set up to date when needed, then submits it. The choosing runs in a
// lambda so that its early returns skip only the recalculation: an object without a room or with
// nothing changed is still submitted with the set it holds.
int32_t lightSetupObject(SCENE* scene, SCENE_OBJECT* o, int32_t grey, int32_t alpha) {
  ProfileScope timed(profileFindSlot("Light select"));
  [&] {
    if (!gLightRealtime) return;
    // A worn object takes over the wearer's set as it is at this moment, so the wearer has to be
    // set up earlier in the pass for the two to match.
    if (o->wearer) {
      std::memcpy(o->lightDirections, o->wearer->lightDirections, sizeof o->lightDirections);
      std::memcpy(o->lightColours, o->wearer->lightColours, sizeof o->lightColours);
      std::memcpy(o->ambient, o->wearer->ambient, sizeof o->ambient);
      return;
    }
    if (!o->model || !scene) return;
    LitList lists[2] = {{nullptr, 0}, {nullptr, 0}};
    int32_t count = 1;
    bool dirty = false;
    bool door = false;
    xmathVector n{0, 0, 0};
    float offset = 0.0f;
    if (scene == lighthooks::gameScene()) {
      // This return and the one for a room outside the lists come before OBJECT_RELIGHT is
      // cleared, so a requested relight waits until the object is in a usable room.
      if (o->room < 0) return;
      const PORTAL* portal = lighthooks::doorPortal(o->levelObject);
      if (portal && portal->rooms[0] >= 0 && portal->rooms[0] < LIGHT_ROOM_LISTS && portal->rooms[1] >= 0 &&
          portal->rooms[1] < LIGHT_ROOM_LISTS) {
        // Both rooms' lists are used, each filtered to its own side of the plane, and a change in
        // either room relights the door.
        door = true;
        count = 2;
        lists[0] = {gRoomLightLists[portal->rooms[0]], 1};
        lists[1] = {gRoomLightLists[portal->rooms[1]], -1};
        dirty = lightIsRoomDirty(scene, portal->rooms[0]) || lightIsRoomDirty(scene, portal->rooms[1]);
        // The portal's plane: its stored normal (which faces the first room, whatever the
        // corners' winding), through its first corner.
        const xmathVector& v0 = portal->vertices[0];
        n = portal->side[0].normal;
        offset = -(n.x * v0.x + n.y * v0.y + n.z * v0.z);
      } else {
        // A room outside the lists has no lights to gather: the object keeps its set.
        if (o->room >= LIGHT_ROOM_LISTS) return;
        lists[0] = {gRoomLightLists[o->room], 0};
        dirty = lightIsRoomDirty(scene, o->room);
      }
    } else {
      // Outside the game scene there are no rooms: the scene's own list is used unfiltered, and -1
      // stands for the room in the dirty test.
      lists[0] = {scene->lights, 0};
      dirty = lightIsRoomDirty(scene, -1);
    }
    if (o->flags & OBJECT_RELIGHT) dirty = true;
    // Cleared once the request has been taken into account, so it forces a single recalculation.
    o->flags &= ~OBJECT_RELIGHT;
    if (!dirty) return;
    computeLightSet(scene, o, lists, count, n, offset, door);
  }();
  lightSubmitObjectLights(o, grey, alpha);
  return 4;
}

// Builds what the renderer needs from the cached set without changing the set, so the grey and
// brightness adjustments apply to this submission alone.
void lightObjectSubmission(SCENE_OBJECT* o, int32_t grey, int32_t alpha, xmathMatrix* directions,
                           xmathMatrix* colours, xmathVector4* colour) {
  lightGetObjectLightMatrices(o, directions, colours);
  if (grey) {
    for (int k = 0; k < 4; ++k) {
      float* row = &colours->m[4 * k];
      // Mean of the three channels, cut to a whole number: 200, 100 and 60 give 360 * 0.3333 =
      // 119.99, hence 119. The ambient is not made grey.
      const float g = float(int32_t((row[0] + row[1] + row[2]) * 0.3333f));
      row[0] = row[1] = row[2] = g;
    }
  }
  float ambient[3] = {float(o->ambient[0]), float(o->ambient[1]), float(o->ambient[2])};
  const float m = lightMinimumBrightness();
  const float minimum[3] = {m, m, m};
  if (o->flags & OBJECT_COLOUR_PULSE) {
    lightGetGlowAmbient(o, ambient, (o->flags & OBJECT_MINIMUM_BRIGHTNESS) ? minimum : nullptr);
  } else if (o->flags & OBJECT_MINIMUM_BRIGHTNESS) {
    for (int i = 0; i < 3; ++i) {
      // Estimates a channel's brightness as the average of the four directional colours plus the
      // ambient, and lifts the ambient by what is missing. With a minimum of 30, colours averaging
      // 10 and an ambient of 5 make 15, so the ambient becomes 20.
      const float mean = (float(o->lightColours[i]) + o->lightColours[3 + i] + o->lightColours[6 + i] +
                          o->lightColours[9 + i]) * 0.25f + ambient[i];
      if (mean < m) ambient[i] += m - mean;
    }
  }
  colour->x = ambient[0];
  colour->y = ambient[1];
  colour->z = ambient[2];
  colour->w = float(alpha);
}

void lightSubmitObjectLights(SCENE_OBJECT* o, int32_t grey, int32_t alpha) {
  xmathMatrix directions, colours;
  xmathVector4 colour;
  lightObjectSubmission(o, grey, alpha, &directions, &colours, &colour);
  xbox_set_object_colour(&colour);
  render_list_add<&rend_set_object_lights>(render_list_add_matrix(&directions), render_list_add_matrix(&colours));
}

// Adds a pulse to the cached ambient. Passing null for minimum leaves out the brightness term; the
// result is capped at 255 per channel.
void lightGetGlowAmbient(SCENE_OBJECT* o, float out[3], const float* minimum) {
  uint8_t pulse[3] = {0, 0, 0};
  float elapsed = 0.0f, total = 0.0f;
  float term[3] = {0, 0, 0};
  if (o->levelObject && lighthooks::pulseColour(o->levelObject, pulse, &elapsed, &total)) {
    if (minimum) {
      // The minimum fades out as the pulse runs: a quarter of the way through, a minimum of 30
      // adds 22.5. A total of 0 gives no term instead of a division by zero.
      const float fraction = total != 0.0f ? 1.0f - elapsed / total : 0.0f;
      for (int i = 0; i < 3; ++i) term[i] = fraction * minimum[i];
    }
  } else if (!o->levelObject) {
    // Without a level object there is no pulse to ask for, so the object flickers between 100 and
    // 0 on alternate frames.
    const uint8_t v = (gFrameCount & 1) ? 100 : 0;
    pulse[0] = pulse[1] = pulse[2] = v;
  }
  for (int i = 0; i < 3; ++i) {
    const float v = float(o->ambient[i]) + float(pulse[i]) + term[i];
    out[i] = v > 255.0f ? 255.0f : v;
  }
}

// Lays the set out for two matrix products with row vectors. Direction k fills column k, so a
// normal times this matrix yields its four dot products at once; colour k fills row k, so those
// weights times the colour matrix yield the summed colour.
void lightGetObjectLightMatrices(SCENE_OBJECT* o, xmathMatrix* directions, xmathMatrix* colours) {
  std::memset(directions, 0, sizeof *directions);
  for (int k = 0; k < 4; ++k) {
    for (int axis = 0; axis < 3; ++axis)
      directions->m[4 * axis + k] = float(o->lightDirections[3 * k + axis]) * 3.0518509e-05f;
    colours->m[4 * k + 0] = o->lightColours[3 * k + 0];
    colours->m[4 * k + 1] = o->lightColours[3 * k + 1];
    colours->m[4 * k + 2] = o->lightColours[3 * k + 2];
    colours->m[4 * k + 3] = 255.0f;
  }
}

// Shades one vertex on the CPU with the matrices from lightGetObjectLightMatrices. Either output
// may be null; each one given receives four bytes.
void lightGetColourAtPoint(const uint8_t ambient[3], const float normal[3], const xmathMatrix* directions,
                           const xmathMatrix* colours, const float tint[3], uint8_t* front, uint8_t* back) {
  const xmathVector4 nv{{normal[0], normal[1], normal[2]}, 0.0f};
  xmathVector4 w{};
  xmathTransformVector4(directions, &nv, &w);
  const float wk[4] = {w.x, w.y, w.z, w.w};
  auto shade = [&](float sign, uint8_t* out) {
    xmathVector4 weights{};
    float* pw = &weights.x;
    // The back face has the opposite normal, so its weights are the same dot products negated.
    // Clamping at zero keeps lights behind the face from subtracting colour.
    for (int k = 0; k < 4; ++k) pw[k] = std::fmax(sign * wk[k], 0.0f);
    xmathVector4 c{};
    xmathTransformVector4(colours, &weights, &c);
    const float* pc = &c.x;
    for (int i = 0; i < 3; ++i) {
      // A tint of 255 leaves the channel unchanged; light of 150 with a tint of 128 gives 75.
      const float v = (float(ambient[i]) + std::fmax(pc[i], 0.0f)) * tint[i] / 255.0f;
      out[i] = uint8_t(clampf(v, 0.0f, 255.0f));
    }
    out[3] = 128;
  };
  if (front) shade(1.0f, front);
  if (back) shade(-1.0f, back);
}

// ---- pre-lighting ----

void preLightVertex(const xmathVector* P, const xmathVector* N, float acc[3], LIGHT* list) {
  // Adds the list's contribution at point P with normal N to acc, which the caller must have
  // zeroed; calling it again with another list accumulates.
  for (LIGHT* l = list; l; l = l->next) {
    // A light being destroyed may have lost its parameters already.
    if ((l->flags & (LIGHT_DYNAMIC_ONLY | LIGHT_DYING | LIGHT_DEAD)) || !l->modelLight) continue;
    const MODEL_LIGHT* p = l->modelLight;
    xmathVector V = (l->flags & LIGHT_DIRECTIONAL) ? xmathVector{p->direction[0], p->direction[1], p->direction[2]}
                                                   : xmathVector{p->position[0] - P->x, p->position[1] - P->y,
                                                                 p->position[2] - P->z};
    const bool ambientLight = l->flags & LIGHT_AMBIENT;
    const float dist = std::sqrt(dot(V, V));
    float c = 1.0f;
    if (!ambientLight) {
      // The cosine between normal and light, completed by the division by dist. Testing the sign
      // first drops lights behind the surface and also those at zero distance, so the division is
      // by a positive length. N is expected to be of unit length.
      c = dot(V, *N);
      if (!(c > 0.0f)) continue;
      c /= dist;
    }
    float a = 0.0f;
    if (l->flags & (LIGHT_POINT | LIGHT_SPOT)) {
      // At distance 2, rate 1 gives 0.7 and rate 2 gives 1 / (1.68 * 2), about 0.3; an unknown
      // rate turns the light off.
      switch (p->decayRate) {
        case 0: a = 1.0f; break;
        case 1: a = 1.4f / dist; break;
        case 2: a = 1.0f / ((0.8f * dist + 0.08f) * dist); break;
        default: a = 0.0f; break;
      }
    } else if (l->flags & LIGHT_DIRECTIONAL) {
      a = 1.0f;
    } else if (ambientLight) {
      a = 0.4f;
    }
    a *= p->intensity;
    if (l->flags & LIGHT_POINT) {
      if (dist > l->range) a = 0.0f;
    } else if (l->flags & LIGHT_SPOT) {
      if (dist > l->spotRange) {
        a = 0.0f;
      } else {
        // The stored direction is compared with the vector from the point to the light, so it has
        // to point back towards the light's side, and be of unit length. The clamp keeps rounding
        // from leaving the arc cosine's domain.
        const float cosine = clampf(dot({p->direction[0], p->direction[1], p->direction[2]}, scaled(V, 1.0f / dist)), -1.0f, 1.0f);
        const float angle = xmathAcosQuick(cosine);
        if (angle > l->coneHalfAngle) a = 0.0f;
        // On the cone's axis the dropoff would divide by zero.
        else if (l->spotDropoff > 0.0f) a *= 0.3f / ((angle > 0.01f ? angle : 0.01f) * l->spotDropoff);
      }
    }
    // A single infinite or NaN term would spoil the sum for the whole vertex, so such a light is
    // left out.
    if (!std::isfinite(a) || !std::isfinite(c)) continue;
    for (int i = 0; i < 3; ++i) acc[i] += a * c * p->colour[i];
  }
}

void preLightObject(SCENE_OBJECT* object, int32_t roomA, int32_t roomB) { preLightObjectPC(object, roomA, roomB); }

namespace {
LIGHT* roomList(int32_t room) {
  // A room id outside the lists names no lights.
  return room >= 0 && room < LIGHT_ROOM_LISTS ? gRoomLightLists[room] : nullptr;
}

// Packs as alpha, red, green, blue from the top byte down, opaque, with the light doubled: 100, 50
// and 200 become 200, 100 and 255, that is 0xFFC864FF. Inputs from 127.5 upwards saturate.
uint32_t packColour(const float acc[3]) {
  uint32_t c = 0xFF000000u;
  for (int i = 0; i < 3; ++i) {
    const float v = clampf(acc[i] * 2.0f, 0.0f, 255.0f);
    c += uint32_t(v) << (16 - 8 * i);
  }
  return c;
}

constexpr uint32_t kDrawnStride = 44;  // position, normal, then the colour at byte 24
constexpr uint32_t kColourOffset = 24;

// Falls back to the object's placement when there are no bone matrices or the number is too large,
// so a bad bone number still yields a usable matrix.
const xmathMatrix* boneOf(const SCENE_OBJECT* o, uint32_t bone) {
  const xmathMatrix* set = o->boneMatrices[gPrevMatrixBuffer & 1];
  if (!set || !o->model || bone >= o->model->boneCount()) return &o->placement[gPrevMatrixBuffer & 1];
  return &set[bone];
}

// Writes baked colours into one opaque section's drawn vertices. A skinned section is lit from its
// source vertices and written to the object's own output buffer; a rigid one is read and written
// in place in the packed stream.
void lightSection(SCENE_OBJECT* o, const MODEL* m, const LOD* lod, uint32_t index, LIGHT* a, LIGHT* b) {
  DRAW_PART d;
  if (!rend_model_draw_part(m, lod, false, index, d) || !d.packedStream || !d.packedIndices ||
      !d.packedIndices->buffer)
    return;
  const SkinBuffer* skin = pcresource_skin_buffer(d.packedStream);
  IDirect3DVertexBuffer8* drawn = nullptr;
  uint32_t drawnCount = 0;
  if (skin) {
    const SKIN_OUTPUT* out = o->skinOutput;
    if (!out || d.outputIndex >= out->buffers.size() || skin->desc.stride != kDrawnStride) return;
    drawn = out->buffers[d.outputIndex];
    drawnCount = out->vertexCounts[d.outputIndex];
  } else {
    // Only the standard drawn layout has its colour where this writes it.
    if (d.packedStream->vertexSize != kDrawnStride) return;
    drawn = d.packedStream->buffer;
    drawnCount = d.packedStream->vertexCount;
  }
  if (!drawn) return;
  uint8_t* vertices = nullptr;
  uint8_t* indexBytes = nullptr;
  if (d3d_vertex_buffer_lock(drawn, 0, 0, &vertices, 0) < 0 || !vertices) return;
  // Both buffers are unlocked however the section ends (a failed check included).
  struct Locked {
    IDirect3DVertexBuffer8* vb;
    IDirect3DIndexBuffer8* ib = nullptr;
    ~Locked() {
      d3d_vertex_buffer_unlock(vb);
      if (ib) d3d_index_buffer_unlock(ib);
    }
  } locked{drawn};
  if (d3d_index_buffer_lock(d.packedIndices->buffer, 0, 0, &indexBytes, 0) < 0 || !indexBytes) return;
  // Recorded only after the lock succeeded, so the destructor unlocks just what was locked.
  locked.ib = d.packedIndices->buffer;
  const uint32_t indexCount = d.packedIndices->indexCount;
  const uint8_t* palette = nullptr;
  uint32_t paletteBones = 0;
  // A record lying at the start of the body must fit in it whole before its palette is read; a
  // record held elsewhere is not measured against the body's size.
  if (skin && lod->record && (lod->record != lod->base || lod->size >= LOD_RECORD_SIZE) && d.bonePalette >= 0 &&
      uint32_t(d.bonePalette) < LOD_PALETTES) {
    paletteBones = le::u32(lod->record + LOD_OFF_PALETTE_COUNTS + 4 * uint32_t(d.bonePalette));
    if (paletteBones > LOD_PALETTE_BONES) paletteBones = LOD_PALETTE_BONES;
    palette = lod->record + LOD_OFF_PALETTE_LISTS + uint32_t(d.bonePalette) * LOD_PALETTE_BONES * 4;
  }
  const xmathMatrix* bone0 = boneOf(o, 0);
  for (uint64_t t = 0; t < d.primitiveCount; ++t) {
    for (uint32_t corner = 0; corner < 3; ++corner) {
      // Sections are read as triangle lists: from start index 30, triangle 2, corner 1 is index
      // 37. The 64-bit sum cannot wrap past the check below.
      const uint64_t at = uint64_t(d.startIndex) + t * 3 + corner;
      // The indices stop where the buffer ends.
      if (at >= indexCount) return;
      const uint32_t i = le::u16(indexBytes + 2 * at);
      xmathVector P, N;
      uint8_t* target;
      if (skin) {
        if (!ASSERT(i < drawnCount, "Invalid index when prelighting object!")) return;
        // The start vertex applies to the source only; the output buffer begins at the section's
        // first vertex. With a start of 500, index 3 reads source vertex 503 and writes output
        // vertex 3.
        const uint64_t src = uint64_t(d.startVertex) + i;
        if (src >= skin->vertices.size()) continue;
        const SKIN_VERTEX& s = skin->vertices[src];
        // Only the vertex's first bone places it, without blending. The palette turns the
        // section's bone number into the model's; a number beyond the palette becomes bone 0.
        uint32_t bone = s.bones[0];
        if (palette && paletteBones) bone = bone < paletteBones ? le::u32(palette + 4 * bone) : 0;
        const xmathMatrix* bm = boneOf(o, bone);
        const xmathVector sp{s.pos[0], s.pos[1], s.pos[2]}, sn{s.normal[0], s.normal[1], s.normal[2]};
        xmathTransformPoint(bm, &sp, &P);
        xmathTransformDirection(bm, &sn, &N);
        // The source normal is used reversed, while the rigid branch takes its normal as stored.
        // The sign matters, as preLightVertex drops lights with a negative dot product.
        N = scaled(N, -1.0f);
        target = vertices + size_t(i) * kDrawnStride;
      } else {
        const uint64_t v = uint64_t(d.startVertex) + i;
        if (v >= drawnCount) continue;
        target = vertices + size_t(v) * kDrawnStride;
        const xmathVector sp{le::f32(target), le::f32(target + 4), le::f32(target + 8)};
        const xmathVector sn{le::f32(target + 12), le::f32(target + 16), le::f32(target + 20)};
        xmathTransformPoint(bone0, &sp, &P);
        xmathTransformDirection(bone0, &sn, &N);
      }
      // Starts from zero for each corner. A vertex shared by several triangles is recomputed with
      // the same result instead of growing brighter, because the colour is never read back.
      float acc[3] = {0, 0, 0};
      if (a) preLightVertex(&P, &N, acc, a);
      if (b) preLightVertex(&P, &N, acc, b);
      le::put32(target + kColourOffset, packColour(acc));
    }
  }
}
}  // namespace

void preLightObjectPC(SCENE_OBJECT* o, int32_t roomA, int32_t roomB) {
  // Only objects flagged OBJECT_UNLIT have their vertex colours baked.
  if (!o || !o->model || !(o->flags & OBJECT_UNLIT)) return;
  if (!ASSERT(!(o->flags & OBJECT_ENVIRONMENT), "Don't support re-pre-lighting rooms anymore!")) return;
  // Has to come before the sections are lit, since boneOf reads these matrices.
  objectCalculateBoneMatrices(o);
  // A negative room means none. If neither room supplies lights, the colours are still rewritten,
  // to opaque black; the same room given twice counts its lights twice.
  LIGHT* a = roomA >= 0 ? roomList(roomA) : nullptr;
  LIGHT* b = roomB >= 0 ? roomList(roomB) : nullptr;
  for (MODEL* m = o->model; m; m = m->linked) {
    d3d_log_printf("* Prelighting Model: %s [0x%08X]", m->name, uint32_t(reinterpret_cast<uintptr_t>(o)));
    for (LOD* lod = m->lods; lod; lod = lod->next) {
      // Transparent sections are not counted, so their vertex colours stay as they are.
      const uint32_t count = lod->record ? le::u16(lod->record + LOD_OFF_OPAQUE_COUNT) : 0;
      for (uint32_t s = 0; s < count; ++s) lightSection(o, m, lod, s, a, b);
    }
  }
}
