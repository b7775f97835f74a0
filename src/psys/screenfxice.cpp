// Ice crystal shards: the crystal shapes, the shard list and the four drawing passes.
#include <algorithm>
#include <cmath>

#include "core/gamestate.h"
#include "render/sceneneeds.h"
#include "core/platform/vyx/plat.h"
#include "core/platform/vyx/settings.h"
#include "level/levelobj.h"
#include "pc/pcrendtarget.h"
#include "pc/pcscreenfx.h"
#include "psys/screenfx.h"
#include "render/camera.h"
#include "render/model.h"
#include "render/object.h"
#include "render/primbuff.h"

// Draws ice crystals as faceted double pyramids standing on their lower point. Start-up code fills
// the shape and colour tables and empties the shard list, and objects then join, leave or replace
// one another in it. A draw call turns the list into an array of crystals and runs the refraction
// pass, which stores for each triangle whether it faces the screen. The highlight and lit passes
// read those flags back by counting triangles in the same order, so the refraction pass has to run
// first. Floor glows under unbroken crystals come last.
CRYSTAL_SHAPE gCrystalShapes[CRYSTAL_SHAPE_COUNT];
uint8_t gCrystalColours[4][4][4];
ICE_SHARD_LIST gIceShards;
// One byte per triangle, 1 for hidden and 0 for drawn, indexed by a running count over crystal,
// side, then upper and lower half. The values fit just the crystal array of the draw call that
// wrote them.
uint8_t gIceShardFaceFlags[ICE_SHARD_MAX * STALACTITE_MAX_PARTS * 2 * CRYSTAL_MAX_SIDES];

namespace {

constexpr float kTwoPi = 6.2831853f;

struct ShapeSpec {
  int32_t sides;
  float apex, girdle, radius;
};
// Rows 0 to 3 serve whole stalactites and rows 4 to 6 broken pieces; gatherCrystals relies on that
// split. In the first row the tip is at 3.0 and the ring at 2.8, so a cap 0.2 high sits on a long
// taper that ends at the origin.
constexpr ShapeSpec kShapes[CRYSTAL_SHAPE_COUNT] = {{6, 3.0f, 2.8f, 0.8f},  {5, 2.8f, 2.2f, 0.9f},
                                                    {6, 1.75f, 1.4f, 0.8f}, {3, 1.75f, 1.5f, 0.5f},
                                                    {3, 0.75f, 0.5f, 0.3f}, {4, 0.8f, 0.04f, 0.4f},
                                                    {5, 0.6f, 0.4f, 0.3f}};
constexpr uint8_t kColours[4][4][3] = {
    {{64, 64, 90}, {32, 32, 48}, {64, 64, 90}, {0, 0, 128}},
    {{64, 80, 90}, {32, 40, 48}, {64, 80, 90}, {0, 32, 128}},
    {{72, 64, 90}, {36, 32, 48}, {72, 64, 90}, {16, 32, 128}},
    {{90, 64, 64}, {48, 32, 32}, {90, 64, 64}, {128, 0, 0}},
};
enum { COLOUR_TINT = 0, COLOUR_HIGHLIGHT = 1, COLOUR_LIT = 2, COLOUR_GLOW = 3 };

xmathVector vec(const float v[3]) { return {v[0], v[1], v[2]}; }
void put(float out[3], const xmathVector& v) { out[0] = v.x, out[1] = v.y, out[2] = v.z; }
xmathVector sub(const xmathVector& a, const xmathVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
xmathVector normalised(const xmathVector& v) {
  xmathVector n{0, 0, 0};
  if (!(xmathNormalizeVector(&v, &n) > 0.0f)) return {0, 0, 0};
  return n;
}

uint32_t rgba(int32_t r, int32_t g, int32_t b, int32_t a) {
  auto c = [](int32_t v) { return uint32_t(std::clamp(v, 0, 255)); };
  return c(r) | c(g) << 8 | c(b) << 16 | c(a) << 24;
}
// A colour brightened by trunc(colour x k) on each channel.
uint32_t brightened(const uint8_t c[4], float k, int32_t alpha) {
  // With k = 1 a channel of 64 becomes 128, with k = 0.0625 it becomes 64 + 4 = 68. Sums above 255
  // are clamped in rgba.
  return rgba(c[0] + int32_t(float(c[0]) * k), c[1] + int32_t(float(c[1]) * k), c[2] + int32_t(float(c[2]) * k), alpha);
}

// One crystal of a shard to draw: its shape, its bone matrix, the stalactite and whether whole.
struct Crystal {
  const CRYSTAL_SHAPE* shape;
  xmathMatrix bone;
  const ICE_STALACTITE* stalactite;
  bool whole;
};

// Falls back to the object's own placement when this buffer has no bone matrices or the bone
// number is out of range, so the crystal is still drawn at its object.
const xmathMatrix& boneOf(const SCENE_OBJECT* o, int32_t bone, int buf) {
  const xmathMatrix* bones = o->boneMatrices[buf];
  if (bones && o->model && bone >= 0 && bone < int32_t(o->model->boneCount())) return bones[bone];
  return o->placement[buf];
}

// The crystals of the listed shards in drawing order; the same walk for every pass.
int32_t gatherCrystals(Crystal* out, int32_t capacity) {
  const int buf = gPrevMatrixBuffer & 1;
  int32_t n = 0;
  for (int32_t i = 0; i < gIceShards.count; ++i) {
    const SCENE_OBJECT* o = gIceShards.objects[i];
    const ICE_STALACTITE* s = screenfxShardStalactite(o);
    if (!s) continue;
    if (s->state == STALACTITE_SHATTERED) {
      const int32_t parts = std::clamp(s->partCount, 0, STALACTITE_MAX_PARTS);
      // Piece k hangs on bone k + 1, as bone 0 is used for the whole crystal. The shape filter
      // here is repeated in screenfxDrawIceShards, and the two have to agree.
      for (int32_t k = 0; k < parts && n < capacity; ++k) {
        const int32_t shape = s->partShapes[k];
        if (shape < 4 || shape > 6) continue;
        out[n++] = {&gCrystalShapes[shape], boneOf(o, k + 1, buf), s, false};
      }
    } else if (s->shape >= 0 && s->shape <= 3 && n < capacity) {
      out[n++] = {&gCrystalShapes[s->shape], boneOf(o, 0, buf), s, true};
    }
  }
  return n;
}

int32_t colourType(const ICE_STALACTITE* s) { return std::clamp(s->colourType, 0, 3); }

// A model-space point through bone x view x projection into the 0..1 screen.
void toScreen(const xmathMatrix& toClip, const float p[3], float out[2]) {
  const xmathVector4 v{{p[0], p[1], p[2]}, 1.0f};
  xmathVector4 c;
  xmathTransformVector4(&toClip, &v, &c);
  float x = c.w != 0.0f ? c.x / c.w : 0.0f, y = c.w != 0.0f ? c.y / c.w : 0.0f;
  if (!std::isfinite(x)) x = 0.0f;
  if (!std::isfinite(y)) y = 0.0f;
  // The horizontal axis is flipped: x = -1 gives 1 and x = 0.5 gives 0.25, while y = -1 gives 0.
  out[0] = (1.0f - x) * 0.5f;
  out[1] = (y + 1.0f) * 0.5f;
  if (c.w < 0.0f) out[0] = 1.0f - out[0], out[1] = 1.0f - out[1];  // behind the camera: mirrored
}

// The view-space z of a model-space direction through bone x view.
xmathVector toView(const xmathMatrix& toViewM, const float d[3]) {
  xmathVector v = vec(d), out;
  xmathTransformDirection(&toViewM, &v, &out);
  return normalised(out);
}

void worldPoint(const xmathMatrix& bone, const float p[3], float out[3]) {
  const xmathVector v = vec(p);
  xmathVector w;
  xmathTransformPoint(&bone, &v, &w);
  put(out, w);
}

// The triangles of a side: upper (U P Q), lower (P Q L); their corners and normal slots.
constexpr int kTri[2][3] = {{0, 1, 2}, {1, 2, 3}};

// Projects the corners itself and draws them with a unit screen transform. The loop runs even when
// no primitive block was opened, because facePass depends on the face flags written here.
void refractionPass(CAMERA* camera, const Crystal* crystals, int32_t count) {
  const int buf = gPrevMatrixBuffer & 1;
  const bool buffers = gUseEffectsBuffers != 0;
  xmathVector4 at{};
  PRIM_BLOCK* b = primsOpen(camera, &at, PRIMORDER_NOW);
  if (b) {
    primsSetUnitScreenTransform(b, 0.0f, 0.0f);
    primsSetTextureWrap(b, 0, 0);
    primsSetBlendAndShader(b, 0, 23);
    primsSetDepthAndAlphaTest(b, 0, 0, 0, 1);
    primsSetZWriteEnable(b, 1);
    if (buffers) primsSetTextureFromRenderTarget(b, &gEffectsBuffer);
  }
  // The picture may fill just part of its texture: 640 of 1024 texels would give 0.625 as the
  // largest coordinate.
  const float uMax = gEffectsBuffer.textureWidth ? float(gEffectsBuffer.width) / float(gEffectsBuffer.textureWidth) : 1.0f;
  const float vMax =
      gEffectsBuffer.textureHeight ? float(gEffectsBuffer.height) / float(gEffectsBuffer.textureHeight) : 1.0f;
  int32_t flag = 0;
  for (int32_t c = 0; c < count; ++c) {
    const Crystal& k = crystals[c];
    xmathMatrix toViewM, toClip;
    xmathMultiplyMatrix(&k.bone, &camera->view[buf], &toViewM);
    xmathMultiplyMatrix(&toViewM, &camera->volumeProjection[buf], &toClip);
    const float centreModel[3] = {0.0f, k.shape->apex * 0.5f, 0.0f};
    float centre[2];
    toScreen(toClip, centreModel, centre);
    const uint8_t* tint = gCrystalColours[colourType(k.stalactite)][COLOUR_TINT];
    for (int32_t side = 0; side < k.shape->sides; ++side) {
      float s[4][2];
      for (int v = 0; v < 4; ++v) toScreen(toClip, k.shape->vertices[side][v], s[v]);
      for (int t = 0; t < 2; ++t, ++flag) {
        const float* A = s[kTri[t][0]];
        const float* B = s[kTri[t][1]];
        const float* C = s[kTri[t][2]];
        const float cross = screenfxShardCross(A, B, C);
        // U P Q and P Q L run round their triangles in opposite directions, so a visible upper
        // face has a cross of zero or more and a visible lower face a negative one.
        const bool drawn = t == 0 ? cross >= 0.0f : cross < 0.0f;
        gIceShardFaceFlags[flag] = drawn ? 0 : 1;
        if (!drawn || !b || primsVertexRoom() < 3) continue;
        const float nz = toView(toViewM, k.shape->faceNormals[side][t]).z;
        // The fourth power drops the sign and favours faces square to the view: nz = 1 doubles the
        // tint, nz = 0.5 adds a sixteenth.
        const float n4 = nz * nz * nz * nz;
        const uint32_t colour = brightened(tint, n4, 128);
        const float pos[9] = {A[0], A[1], 0, B[0], B[1], 0, C[0], C[1], 0};
        if (buffers) {
          // Shifts the sampled picture halfway back towards the crystal's centre, which gives the
          // bent look. With the centre at 0.5 and the triangle's middle at 0.6, dx is -0.05; a
          // corner at 0.6 then samples 0.55, which the flip turns into u = 0.45 when uMax is 1.
          const float dx = ((A[0] + B[0] + C[0]) / 3.0f - centre[0]) * -0.5f;
          const float dy = ((A[1] + B[1] + C[1]) / 3.0f - centre[1]) * -0.5f;
          float uv[6];
          const float* corners[3] = {A, B, C};
          for (int v = 0; v < 3; ++v) {
            uv[2 * v] = uMax - std::clamp(corners[v][0] + dx, 0.0f, uMax);
            uv[2 * v + 1] = vMax - std::clamp(corners[v][1] + dy, 0.0f, vMax);
          }
          primsAddTriangleListTextured(b, 3, pos, uv, &colour, 0);
        } else {
          primsAddStripCopyUntextured(b, 3, pos, &colour, 0);
        }
      }
    }
  }
  primsClose(b);
}

// The highlight (lit = false) or the lit faces (lit = true) of the visible triangles.
void facePass(CAMERA* camera, const Crystal* crystals, int32_t count, bool lit) {
  const int buf = gPrevMatrixBuffer & 1;
  xmathVector4 at{};
  PRIM_BLOCK* b = primsOpen(camera, &at, PRIMORDER_NOW);
  if (!b) return;
  primsSetMatrix(b, nullptr, 1);
  primsSetTextureWrap(b, 0, 0);
  primsSetBlend(b, lit ? 3 : 1);
  if (!lit) primsSetTextureFromVRAMTGA(b, 17);
  int32_t flag = 0, texture = -1;
  for (int32_t c = 0; c < count; ++c) {
    const Crystal& k = crystals[c];
    xmathMatrix toViewM;
    xmathMultiplyMatrix(&k.bone, &camera->view[buf], &toViewM);
    const uint8_t* colours = gCrystalColours[colourType(k.stalactite)][lit ? COLOUR_LIT : COLOUR_HIGHLIGHT];
    for (int32_t side = 0; side < k.shape->sides; ++side) {
      for (int t = 0; t < 2; ++t, ++flag) {
        // Broken pieces get no highlight, but their triangles are still counted, or later crystals
        // would read the wrong flags.
        if (gIceShardFaceFlags[flag] || (!lit && !k.whole) || primsVertexRoom() < 3) continue;
        float pos[9], uv[6];
        uint32_t colour[3];
        for (int v = 0; v < 3; ++v) {
          worldPoint(k.bone, k.shape->vertices[side][kTri[t][v]], &pos[3 * v]);
          const xmathVector n = toView(toViewM, k.shape->vertexNormals[side][3 * t + v]);
          if (lit) {
            // Brightness comes from normals with a negative view z. Other corners get l = 0 and
            // keep the plain colour; l = 1 doubles it.
            const float l = std::max(0.0f, -n.z);
            colour[v] = brightened(colours, l * l * l * l, 128);
            uv[2 * v] = k.shape->uvs[side][3 * t + v][0];
            uv[2 * v + 1] = k.shape->uvs[side][3 * t + v][1];
          } else {
            colour[v] = rgba(colours[0], colours[1], colours[2], 128);
            // A sphere-map lookup: normal components from -1 to 1 become 0 to 1, so the highlight
            // slides as the crystal turns against the camera.
            uv[2 * v] = n.x * 0.5f + 0.5f;
            uv[2 * v + 1] = n.y * 0.5f + 0.5f;
          }
        }
        if (lit) {
          // The index starts again at side 0 for each crystal, so the pieces of one shattered
          // stalactite share the same entries.
          const int32_t face = std::clamp(int32_t(k.stalactite->faceTextures[2 * side + t]), 0, 3);
          if (18 + face != texture) primsSetTextureFromVRAMTGA(b, texture = 18 + face);
        }
        primsAddTriangleListTextured(b, 3, pos, uv, colour, 1);
      }
    }
  }
  primsClose(b);
}

void square(PRIM_BLOCK* b, const float corners[12], uint32_t colour) {
  static const float kUvs[8] = {0, 0, 1, 0, 0, 1, 1, 1};
  if (primsVertexRoom() >= 4) primsAddStripCopyTextured(b, 4, corners, kUvs, &colour, 0);
}

void floorGlow(CAMERA* camera, const Crystal& k, const SCENE_OBJECT* o) {
  const int buf = gPrevMatrixBuffer & 1;
  const xmathMatrix& m = o->placement[buf];
  const float x = m.m[12], y = m.m[13], z = m.m[14], G = ICE_FLOOR_HEIGHT;
  // An object 9.5 above the floor gives d = 10 x 0.02 = 0.2, so the glow's half width s is 0.4 and
  // the turned square's h is 3. Higher up the glow shrinks and the turned square grows.
  const float d = (y - (G - 0.5f)) * 0.02f;
  const float s = (1.0f - d) * 0.5f;
  const xmathVector4 at{{x, G, z}, 1.0f};
  PRIM_BLOCK* b = primsOpen(camera, &at, PRIMORDER_OT);
  if (!b) return;
  primsSetMatrix(b, nullptr, 1);
  primsSetTextureWrap(b, 0, 0);
  primsSetTextureFromVRAMTGA(b, 83);
  primsSetBlend(b, 3);
  const uint8_t* glow = gCrystalColours[colourType(k.stalactite)][COLOUR_GLOW];
  const float under[12] = {x - s, G, z + s, x + s, G, z + s, x - s, G, z - s, x + s, G, z - s};
  square(b, under, rgba(glow[0], glow[1], glow[2], glow[3]));
  // The second square turned with the object about the vertical.
  const float h = d * 10.0f + 1.0f;
  // The object's x and z axes are flattened onto the floor. An axis that stood upright flattens to
  // zero, and a world axis replaces it so the square does not collapse.
  xmathVector ax{m.m[0], 0.0f, m.m[2]}, az{m.m[8], 0.0f, m.m[10]};
  ax = normalised(ax), az = normalised(az);
  if (ax.x == 0.0f && ax.z == 0.0f) ax = {1, 0, 0};
  if (az.x == 0.0f && az.z == 0.0f) az = {0, 0, 1};
  float turned[12];
  const float sx[4] = {-1, 1, -1, 1}, sz[4] = {1, 1, -1, -1};
  for (int v = 0; v < 4; ++v) {
    turned[3 * v] = x + h * (sx[v] * ax.x + sz[v] * az.x);
    turned[3 * v + 1] = G;
    turned[3 * v + 2] = z + h * (sx[v] * ax.z + sz[v] * az.z);
  }
  primsSetTextureFromVRAMTGA(b, 22);
  primsSetBlend(b, 1);
  square(b, turned, rgba(32, 32, 32, 128));
  primsClose(b);
}

}  // namespace

// The sign tells which way the corners run: (0,0), (1,0), (0,1) gives -1, and swapping the last
// two gives +1.
float screenfxShardCross(const float a[2], const float b[2], const float c[2]) {
  return (b[1] - a[1]) * (c[0] - a[0]) - (b[0] - a[0]) * (c[1] - a[1]);
}

void screenfxBuildCrystalShape(CRYSTAL_SHAPE* s, int32_t n, float H, float h, float R) {
  if (!s) return;
  *s = CRYSTAL_SHAPE{};
  n = std::clamp(n, 3, CRYSTAL_MAX_SIDES);
  s->sides = n, s->apex = H, s->girdle = h, s->radius = R;
  static const float kUv[6][2] = {{0.5f, 1}, {1, 0}, {0, 0}, {0, 0}, {1, 0}, {0.5f, 1}};
  for (int32_t i = 0; i < n; ++i) {
    const float a0 = std::fmod(kTwoPi * float(i) / float(n), kTwoPi);
    // The last side ends at exactly 0, the angle where the first begins, so the ring closes
    // without a rounding gap.
    const float a1 = i + 1 == n ? 0.0f : std::fmod(kTwoPi * float(i + 1) / float(n), kTwoPi);
    const xmathVector U{0, H, 0}, P{R * std::sin(a0), h, -R * std::cos(a0)}, Q{R * std::sin(a1), h, -R * std::cos(a1)},
        L{0, 0, 0};
    put(s->vertices[i][0], U), put(s->vertices[i][1], P), put(s->vertices[i][2], Q), put(s->vertices[i][3], L);
    for (int k = 0; k < 6; ++k) s->uvs[i][k][0] = kUv[k][0], s->uvs[i][k][1] = kUv[k][1];
    const xmathVector pu = sub(P, U), pq = sub(P, Q), pl = sub(P, L);
    xmathVector upper, lower;
    // The shared edge pq is the second operand here and the first one below, so that both normals
    // point away from the axis.
    xmathCrossProduct(&pu, &pq, &upper);
    xmathCrossProduct(&pq, &pl, &lower);
    put(s->faceNormals[i][0], normalised(upper));
    put(s->faceNormals[i][1], normalised(lower));
  }
  for (int32_t i = 0; i < n; ++i) {
    // A second loop, because it needs the face normals of both neighbours. Each ring corner
    // averages the four faces meeting there, which smooths the light across edges: for side 0 of
    // 6, P uses sides 5 and 0, Q sides 0 and 1.
    const int32_t prev = (i + n - 1) % n, next = (i + 1) % n;
    auto sum = [&](int32_t a, int32_t b) {
      xmathVector v{0, 0, 0};
      for (int32_t side : {a, b})
        for (int f = 0; f < 2; ++f)
          v.x += s->faceNormals[side][f][0], v.y += s->faceNormals[side][f][1], v.z += s->faceNormals[side][f][2];
      return normalised(v);
    };
    const xmathVector atP = sum(prev, i), atQ = sum(i, next);
    put(s->vertexNormals[i][0], {0, 1, 0});
    put(s->vertexNormals[i][1], atP), put(s->vertexNormals[i][2], atQ);
    put(s->vertexNormals[i][3], atP), put(s->vertexNormals[i][4], atQ);
    put(s->vertexNormals[i][5], {0, -1, 0});
  }
}

void screenfxInitCrystalShapes() {
  for (int32_t i = 0; i < CRYSTAL_SHAPE_COUNT; ++i)
    screenfxBuildCrystalShape(&gCrystalShapes[i], kShapes[i].sides, kShapes[i].apex, kShapes[i].girdle,
                              kShapes[i].radius);
  for (int t = 0; t < 4; ++t)
    for (int k = 0; k < 4; ++k) {
      for (int c = 0; c < 3; ++c) gCrystalColours[t][k][c] = kColours[t][k][c];
      gCrystalColours[t][k][3] = k == COLOUR_GLOW ? 64 : 128;
    }
  // The list is emptied here too, so shards have to be added after this call.
  gIceShards = ICE_SHARD_LIST{};
}

void screenfxAddIceShard(SCENE_OBJECT* o) {
  // A full list refuses the object. Duplicates are not looked for, so an object added twice is
  // drawn twice.
  if (!ASSERT(gIceShards.count < ICE_SHARD_MAX, "Too many shards\n")) return;
  gIceShards.objects[gIceShards.count++] = o;
}

void screenfxRemoveIceShard(SCENE_OBJECT* o) {
  for (int32_t i = 0; i < gIceShards.count;) {
    if (gIceShards.objects[i] == o) {
      // The last entry fills the gap, which keeps the list dense but changes the drawing order.
      gIceShards.objects[i] = gIceShards.objects[--gIceShards.count];
      gIceShards.objects[gIceShards.count] = nullptr;
      continue;  // the entry moved here is looked at too
    }
    ++i;
  }
}

// Keeps the slot, and so the drawing order, and stops at the first match, whereas removal clears
// every match.
void screenfxReplaceIceShard(SCENE_OBJECT* old, SCENE_OBJECT* replacement) {
  for (int32_t i = 0; i < gIceShards.count; ++i)
    if (gIceShards.objects[i] == old) {
      gIceShards.objects[i] = replacement;
      return;
    }
}

const ICE_STALACTITE* screenfxShardStalactite(const SCENE_OBJECT* o) {
  if (!o || !o->levelObject) return nullptr;
  return static_cast<const ICE_STALACTITE*>(o->levelObject->kindData);
}

void screenfxDrawIceShards(CAMERA* camera, int32_t) {
  if (!camera || !scenehooks::gameScene() || gIceShards.count == 0) return;
  Crystal crystals[ICE_SHARD_MAX * STALACTITE_MAX_PARTS];
  const int32_t n = gatherCrystals(crystals, ICE_SHARD_MAX * STALACTITE_MAX_PARTS);
  if (n == 0) return;
  refractionPass(camera, crystals, n);
  if (gUseEffectsBuffers) facePass(camera, crystals, n, false);
  facePass(camera, crystals, n, true);
  // c repeats the walk of gatherCrystals so that each glow gets its own crystal. A shattered shard
  // with piece shapes 4, 7 and 6 moves c on by 2, because shape 7 was not gathered.
  int32_t c = 0;
  for (int32_t i = 0; i < gIceShards.count; ++i) {
    const ICE_STALACTITE* s = screenfxShardStalactite(gIceShards.objects[i]);
    if (!s) continue;
    if (s->state == STALACTITE_SHATTERED) {
      for (int32_t k = 0; k < std::clamp(s->partCount, 0, STALACTITE_MAX_PARTS); ++k) c += s->partShapes[k] >= 4 && s->partShapes[k] <= 6;
      continue;
    }
    if (s->shape >= 0 && s->shape <= 3 && c < n) floorGlow(camera, crystals[c++], gIceShards.objects[i]);
  }
}
