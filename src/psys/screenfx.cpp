// Screen effects: field rings and links, the senses grain and sparkles, portal quads, the room
// kind for the weather and the blur parameters.
#include "psys/screenfx.h"
#include "collision/objcollneeds.h"

#include <cmath>

#include "collision/portal.h"
#include "collision/room.h"
#include "core/gamestate.h"
#include "core/platform/vyx/plat.h"
#include "core/platform/vyx/settings.h"
#include "core/useful.h"
#include "frontend/hud.h"
#include "pc/pcscreenfx.h"
#include "render/camera.h"
#include "render/model.h"
#include "render/object.h"
#include "render/primbuff.h"
#include "render/vramtex.h"

// Collects effect requests during a frame and turns them into screen geometry when a camera draws.
// Links and rings enter gVorsaadFX through one capped helper. screenfxDrawFieldEffects projects
// each ring to 16 screen points, joins the visible ones with strips and then empties the list
// unless a pause bit holds it. Sparkles have their own list, turned into view space when added and
// used up by screenfxDrawOverlays, so adding must come before drawing. Geometry goes into a block
// between primsOpen and primsClose, with primsVertexRoom checked before each strip. The room
// choice and the two blur values are independent of those lists.
VorsaadFX gVorsaadFX[VORSAADFX_MAX];
int32_t gVorsaadFXCount = 0;
// screenfxReset writes these same starting values again, so a changed default has to be changed in
// both places.
uint8_t gScreenfxTint[4] = {140, 140, 170, 128};
// Band thickness at view depth 1, as a fraction of the screen. screenfxRingPoints divides it by
// the depth, so 0.5 gives 0.05 at depth 10.
float gScreenfxRingWidth = 0.5f;
// Ring steps per unit of phase. A step is 4 world units along the link, so at rate 2 a ring
// travels 8 units while the phase grows by 1.
float gScreenfxLinkRate = 2.0f;
float gScreenfxPhase = 0.0f;
float gScreenfxSpeed = 1.0f;
xmathVector gScreenfxSparkles[SCREENFX_MAX_SPARKLES];
int32_t gScreenfxSparkleCount = 0;
float gScreenBlurStrength = 0.0f;
float gScreenBlurSpread = 1.0f;

// Setting the count to 0 is enough to empty the list, since entries past it are not read. Sparkles
// and blur are left alone here; screenfxSetDefaults restores those.
void screenfxReset() {
  gVorsaadFXCount = 0;
  const uint8_t tint[4] = {140, 140, 170, 128};
  for (int i = 0; i < 4; ++i) gScreenfxTint[i] = tint[i];
  gScreenfxRingWidth = 0.5f;
  gScreenfxLinkRate = 2.0f;
  gScreenfxPhase = 0.0f;
  gScreenfxSpeed = 1.0f;
}

namespace {

// A full list drops the new request with a debug message, so the effects added first win. Rings
// pass null for a, which screenfxReplaceObject has to allow for.
void addEffect(SCENE_OBJECT* a, SCENE_OBJECT* object, float size, float strength, int32_t kind) {
  if (gVorsaadFXCount >= VORSAADFX_MAX) {
    plat_debug_printf("Too many VorsaadFX\n");
    return;
  }
  gVorsaadFX[gVorsaadFXCount++] = VorsaadFX{a, object, size, strength, kind};
}

xmathVector translationOf(const xmathMatrix& m) { return {m.m[12], m.m[13], m.m[14]}; }
// The third row of the camera's placement, in world space. Callers use only the sign of a dot
// product with it, so its length does not matter.
xmathVector cameraZ(const CAMERA* c) {
  const xmathMatrix& m = c->placement[gPrevMatrixBuffer & 1];
  return {m.m[8], m.m[9], m.m[10]};
}

// Each channel must already fit in 8 bits, because a larger value would spill into the next one.
// For example (20, 20, 80, 54) packs to 0x36501414.
uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | g << 8 | b << 16 | a << 24; }

// One ring into the open block.
void drawRing(PRIM_BLOCK* block, const CAMERA* camera, const xmathMatrix* matrix, float width, float fade) {
  SCREENFX_RING_POINT p[16];
  screenfxRingPoints(camera, matrix, width, p);
  bool drawn[16];
  if (!screenfxRingSegments(p, drawn)) return;
  const bool buffers = gUseEffectsBuffers != 0;
  const uint32_t colour = screenfxRingColour(fade, buffers);
  // The inner edges of the band, drawn at 0.6 of the thickness, sample the picture at k instead.
  // Fade 1 gives k = 0.1, which stretches a thin slice over the middle; fade 0 gives k = 0.6,
  // which leaves the picture unbent.
  const float k = 0.6f - 0.5f * fade;
  float nx[16] = {}, ny[16] = {};
  for (int j = 0; j < 16; ++j) {
    const SCREENFX_RING_POINT &a = p[j], &b = p[(j + 1) & 15];
    if (!a.use || !b.use) continue;
    // The perpendicular of the edge to the next point, scaled by this point's thickness. Both
    // segments meeting at a point share this one normal, so their strips join without a gap. It
    // stays zero when the next point is unusable, and the band then narrows to nothing there.
    float x = a.y - b.y, y = b.x - a.x;
    const float l = std::sqrt(x * x + y * y);
    if (l > 0.0f) nx[j] = x / l * a.thickness, ny[j] = y / l * a.thickness;
  }
  const float bw = float(gEffectsBuffer.width > 0 ? gEffectsBuffer.width : 512);
  const float bh = float(gEffectsBuffer.height > 0 ? gEffectsBuffer.height : 512);
  for (int i = 0; i < 16; ++i) {
    if (!drawn[i] || primsVertexRoom() < 8) continue;
    const int n = (i + 1) & 15;
    // Four pairs across the band, from one outer edge to the other; even vertices sit on point i
    // and odd ones on point n.
    const float f[8] = {-1, -1, -0.6f, -0.6f, 0.6f, 0.6f, 1, 1};
    float pos[24], uv[16];
    for (int v = 0; v < 8; ++v) {
      const int at = (v & 1) ? n : i;
      pos[v * 3 + 0] = p[at].x + f[v] * nx[at];
      pos[v * 3 + 1] = p[at].y + f[v] * ny[at];
      pos[v * 3 + 2] = 0.0f;
      // The exact float comparison works because f holds these same literals. The outer edges
      // sample their own position, so the bent band blends into the picture around it.
      const float g = (f[v] == 0.6f || f[v] == -0.6f) ? (f[v] > 0 ? k : -k) : f[v];
      uv[v * 2 + 0] = (bw - (p[at].x + g * nx[at]) * bw) / bw;
      uv[v * 2 + 1] = (bh - (p[at].y + g * ny[at]) * bh) / bh;
    }
    if (buffers) primsAddStripCopyTextured(block, 8, pos, uv, &colour, 0);
    else primsAddStripCopyUntextured(block, 8, pos, &colour, 0);
  }
}

}  // namespace

void screenfxAddFieldLink(SCENE_OBJECT* a, SCENE_OBJECT* b, float size, float strength) {
  addEffect(a, b, size, strength, VORSAADFX_LINK);
}
void screenfxAddRaisedRing(SCENE_OBJECT* object, float size, float strength) {
  addEffect(nullptr, object, size, strength, VORSAADFX_RAISED_RING);
}
void screenfxAddRing(SCENE_OBJECT* object, float size, float strength) {
  addEffect(nullptr, object, size, strength, VORSAADFX_RING);
}

uint32_t screenfxRingColour(float fade, bool effectsBuffers) {
  uint32_t r = gScreenfxTint[0], g = gScreenfxTint[1], b = gScreenfxTint[2], a = gScreenfxTint[3];
  // The ramp reaches 0.2 * 640 = 128, the default tint alpha, so a ring fades out without a jump
  // at the threshold. A negative fade counts as 0.
  if (fade < 0.2f) a = uint32_t(int32_t(std::fmax(fade, 0.0f) * 640.0f));
  if (!effectsBuffers) {
    r = 20, g = 20, b = 80;
    // The plain band has to be fainter than the bent picture: alpha 128 becomes 64 and then 54.
    // The test keeps the unsigned subtraction from wrapping below 0.
    a /= 2;
    if (a > 10) a -= 10;
  }
  return rgba(r, g, b, a);
}

void screenfxRingPoints(const CAMERA* camera, const xmathMatrix* matrix, float width, SCREENFX_RING_POINT out[16]) {
  const int buf = gPrevMatrixBuffer & 1;
  xmathMatrix toView, toVolume;
  xmathMultiplyMatrix(matrix, &camera->view[buf], &toView);
  xmathMultiplyMatrix(&toView, &camera->volumeProjection[buf], &toVolume);
  const xmathVector z = {matrix->m[0], matrix->m[1], matrix->m[2]};
  const xmathVector cz = cameraZ(camera);
  const float side = xmathDotProduct(&z, &cz) >= 0.0f ? -1.0f : 1.0f;
  for (int i = 0; i < 16; ++i) {
    // Starts at 135 degrees and steps by 22.5, so 16 points close the circle.
    const float a = 2.3561945f + float(i) * 0.3926991f;
    const xmathVector unit{side * std::cos(a), -std::sin(a), 0.0f};
    xmathVector v;
    xmathTransformPoint(&toView, &unit, &v);
    // The unit point has z = 0 and w = 1, so the matrix's third row drops out of the projection.
    const float cx = unit.x * toVolume.m[0] + unit.y * toVolume.m[4] + toVolume.m[12];
    const float cy = unit.x * toVolume.m[1] + unit.y * toVolume.m[5] + toVolume.m[13];
    const float cw = unit.x * toVolume.m[3] + unit.y * toVolume.m[7] + toVolume.m[15];
    SCREENFX_RING_POINT& p = out[i];
    p = {0, 0, 0, 0};
    // Written as negated comparisons so that a NaN is rejected too. The point keeps use 0, and no
    // segment touching it is drawn.
    if (!(v.z > 0.0f) || !(cw > 0.0f)) continue;  // on or behind the camera plane
    const float sx = cx / cw, sy = cy / cw;
    p.x = (1.0f - sx) * 0.5f;
    p.y = (sy + 1.0f) * 0.5f;
    p.thickness = std::fmin(width / v.z, 1.5f);
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || p.x < -2.0f || p.x > 3.0f || p.y < -2.0f || p.y > 3.0f) continue;
    const float t = p.thickness;
    // The margin is the point's own thickness, so a centre just outside the screen whose band
    // still reaches in counts as on-screen.
    p.use = (p.x < -t || p.x > 1.0f + t || p.y < -t || p.y > 1.0f + t) ? 1 : 2;
  }
}

int32_t screenfxRingSegments(const SCREENFX_RING_POINT points[16], bool drawn[16]) {
  int32_t n = 0;
  for (int i = 0; i < 16; ++i) {
    const SCREENFX_RING_POINT &a = points[i], &b = points[(i + 1) & 15];
    // Two off-screen ends reject the segment even if the line between them would cross the screen.
    drawn[i] = a.use && b.use && (a.use == 2 || b.use == 2);
    n += drawn[i];
  }
  return n;
}

bool screenfxLinkRings(const CAMERA* camera, const xmathVector* a, const xmathVector* b, float size, float strength,
                       xmathMatrix matrices[5], float fades[5]) {
  const xmathVector ab{b->x - a->x, b->y - a->y, b->z - a->z};
  xmathVector d;
  if (!(xmathNormalizeVector(&ab, &d) > 1e-6f)) return false;  // the two ends coincide
  // Only the fraction of the phase matters. When it wraps from 1 to 0 each ring takes the place
  // its neighbour just left, so the flow looks continuous.
  const float s = std::fmod(gScreenfxPhase * gScreenfxLinkRate, 1.0f);
  const xmathVector cz = cameraZ(camera);
  const bool away = xmathDotProduct(&d, &cz) >= 0.0f;
  static const xmathVector kHint{0, 1, 0};
  for (int k = 0; k < 5; ++k) {
    // With s = 0.5 the rings have t = 0.5 to 4.5: they sit 2 to 18 units from a, scaled by 0.1 to
    // 0.9 of size, with fades from 0.9 down to 0.1 of strength. The distance to b plays no part; b
    // gives only the direction.
    const float t = away ? s + float(4 - k) : s + float(k);
    xmathMatrix m;
    xmathMatrixFromZAndHint(&d, &kHint, &m);
    const float scale = size * 0.2f * t;
    for (int i = 0; i < 3; ++i) m.m[i] *= scale, m.m[4 + i] *= scale, m.m[8 + i] = 0.0f;
    m.m[12] = a->x + 4.0f * t * d.x, m.m[13] = a->y + 4.0f * t * d.y, m.m[14] = a->z + 4.0f * t * d.z;
    m.m[15] = 1.0f;
    matrices[k] = m;
    fades[k] = (5.0f - t) * strength * 0.2f;
  }
  return true;
}

bool screenfxLinkEnds(const VorsaadFX* fx, int32_t buffer, xmathVector* a, xmathVector* b) {
  if (!fx || !fx->objectA) return false;
  const xmathMatrix& am = fx->objectA->placement[buffer & 1];
  *a = translationOf(am);
  if (fx->object) *b = translationOf(fx->object->placement[buffer & 1]);
  else *b = {a->x + 40.0f * am.m[8], a->y + 40.0f * am.m[9], a->z + 40.0f * am.m[10]};
  return true;
}

void screenfxDrawFieldEffects(CAMERA* camera, int32_t) {
  if (gVorsaadFXCount == 0 || !camera) return;
  // Advancing for the current camera alone keeps the rings' speed the same when other cameras draw
  // the list too.
  if (camera == gCurrentCamera) gScreenfxPhase += gScreenfxSpeed * gFrameTime;
  xmathVector4 at{};
  PRIM_BLOCK* b = primsOpen(camera, &at, PRIMORDER_NOW);
  if (b) {
    primsSetUnitScreenTransform(b, 0.0f, 0.0f);
    primsSetTextureWrap(b, 0, 0);
    primsSetBlendAndShader(b, 3, 23);
    primsSetDepthAndAlphaTest(b, 0, 0, 0, 1);
    primsSetZWriteEnable(b, 0);
    if (gUseEffectsBuffers) primsSetTextureFromRenderTarget(b, &gEffectsBuffer);
    const int buf = gPrevMatrixBuffer & 1;
    for (int32_t e = 0; e < gVorsaadFXCount; ++e) {
      const VorsaadFX& fx = gVorsaadFX[e];
      if (fx.kind == VORSAADFX_LINK) {
        xmathVector A, B;
        if (!screenfxLinkEnds(&fx, buf, &A, &B)) continue;
        xmathMatrix rings[5];
        float fades[5];
        if (!screenfxLinkRings(camera, &A, &B, fx.size, fx.strength, rings, fades)) continue;
        for (int k = 0; k < 5; ++k) drawRing(b, camera, &rings[k], gScreenfxRingWidth, fades[k]);
      } else if (fx.object) {
        xmathMatrix rx, scaled, m;
        xmathRotationMatrixX(&rx, 4.712389f);
        xmathMultiplyMatrix(&rx, &fx.object->placement[buf], &m);
        const xmathVector s{fx.size, fx.size, fx.size};
        xmathMatrix sm;
        xmathScaleMatrix(&sm, &s);
        xmathMultiplyMatrix(&m, &sm, &scaled);
        xmathVector centre{0, 0, 0};
        if (fx.kind == VORSAADFX_RAISED_RING) centre.y = std::sin(2.0f * gScreenfxSpeed) * fx.size * 0.5f;
        xmathVector world;
        xmathTransformPoint(&fx.object->placement[buf], &centre, &world);
        // The scale was applied after the placement and so multiplied the position as well; this
        // puts the ring back on the object.
        scaled.m[12] = world.x, scaled.m[13] = world.y, scaled.m[14] = world.z;
        drawRing(b, camera, &scaled, gScreenfxRingWidth, fx.strength);
      }
    }
  }
  // While that pause bit is set the entries stay, so the same effects can be drawn again without
  // being added anew.
  if (!(gPauseState & 2)) gVorsaadFXCount = 0;
  primsClose(b);
}

void screenfxAddSparkle(const xmathVector* point) {
  if (!point || !gCurrentCamera || gScreenfxSparkleCount >= SCREENFX_MAX_SPARKLES) return;
  xmathVector v;
  xmathTransformPoint(&gCurrentCamera->view[gPrevMatrixBuffer & 1], point, &v);
  if (v.z > 0.0f) gScreenfxSparkles[gScreenfxSparkleCount++] = {v.x, v.y, -v.z};
}

void screenfxDrawOverlays(CAMERA* camera, const void*, float vision) {
  if (!camera) return;
  if (gUseEffectsBuffers && primsVertexRoom() >= 4) {
    // The grain jumps sideways every frame.
    const VRAM_SPRITE* s = vramtexPeekSprite(35);
    const float u0 = s ? s->uMin : 0.0f, u1 = s ? s->uMax : 1.0f, v0 = s ? s->vMin : 0.0f, v1 = s ? s->vMax : 1.0f;
    // All four corners get this same u, so one column of the sprite is stretched across the whole
    // screen.
    const float u = u0 + (u1 - u0) * float(useful_rand() % 100) * 0.01f;
    xmathVector4 at{};
    PRIM_BLOCK* b = primsOpen(camera, &at, PRIMORDER_NOW);
    if (b) {
      xmathMatrix identity;
      xmathIdentityMatrix(&identity);
      primsSetMatrix(b, &identity, 0);
      primsSetColourWriteMask(b, 0, 1);
      primsSetDepthAndAlphaTest(b, 0, 0, 0, 0);
      primsSetZWriteEnable(b, 0);
      primsSetTextureFromVRAMTGA(b, 35);
      primsSetBlendAndShader(b, 8, 139);
      const float pos[12] = {-1, 1, 1, 1, 1, 1, -1, -1, 1, 1, -1, 1};
      const float uv[8] = {u, v0, u, v0, u, v1, u, v1};
      const uint32_t grey = uint32_t(int32_t(16.0f * vision));
      const uint32_t colour = rgba(grey, grey, grey, 255);
      primsAddStripCopyTextured(b, 4, pos, uv, &colour, 0);
      primsClose(b);
    }
  }
  if (gScreenfxSparkleCount > 0) {
    xmathVector4 at{};
    PRIM_BLOCK* b = primsOpen(camera, &at, PRIMORDER_NOW);
    if (b) {
      primsSetDepthAndAlphaTest(b, 0, 0, 0, 0);
      primsSetBlend(b, 8);
      primsSetColourWriteMask(b, 0, 1);
      primsSetTextureFromVRAMTGA(b, 58);
      const int32_t r = int32_t(gFrameCount * 43897u);
      // Adding 20 before the second remainder keeps a negative r in range, so the base grey is 32
      // to 51. Frame 1 gives 43897 % 20 = 17 and a grey of 49 at full vision.
      const uint32_t grey = uint32_t(int32_t(float((r % 20 + 20) % 20 + 32) * vision));
      const uint32_t colour = rgba(grey, grey, grey, 128);
      static const float kUv[8] = {0, 0, 1, 0, 0, 1, 1, 1};
      for (int32_t k = 0; k < gScreenfxSparkleCount && primsVertexRoom() >= 4; ++k) {
        const int32_t rk = int32_t(uint32_t(r) + uint32_t(k) * gFrameCount);
        // Half sizes run from 0 to 4.5 in steps of 0.5 and change with frame and index: on frame 1
        // the first sparkle gets 3.5 and the second 4. At 0 the sparkle vanishes for that frame.
        const float h = float((rk % 10 + 10) % 10) * 0.5f;
        const xmathVector& p = gScreenfxSparkles[k];
        const float q[12] = {p.x - h, p.y - h, p.z, p.x + h, p.y - h, p.z, p.x - h, p.y + h, p.z, p.x + h, p.y + h, p.z};
        primsAddStripCopyTextured(b, 4, q, kUv, &colour, 0);
      }
      primsClose(b);
    }
    // Emptied even when no block could be opened, because the stored positions belong to the view
    // they were added under.
    gScreenfxSparkleCount = 0;
  }
}

void screenfxDrawPortalQuads(CAMERA* camera) {
  if (!camera || camera->portalCount <= 0) return;
  xmathVector4 at{};
  PRIM_BLOCK* b = primsOpen(camera, &at, PRIMORDER_OT);
  if (!b) return;
  primsSetColourWriteMask(b, 0, 1);
  primsSetZWriteEnable(b, 0);
  primsSetCullMode(b, 2);
  const int32_t count = camera->portalCount < 30 ? camera->portalCount : 30;
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 0) primsSetBlendAndShader(b, 2, 0x7FFFFFFF);
    else primsSetBlend(b, 1);
    const uint32_t colour = pass == 0 ? rgba(128, 128, 128, 128) : rgba(0, 0, 0, 255);
    for (int32_t i = 0; i < count; ++i) {
      const PORTAL* p = camera->portals[i];
      if (!p || !(p->flags & camera->viewBit & 0xF) || primsVertexRoom() < 4) continue;
      // Turns corners listed around the outline into strip order, so the two triangles cover the
      // quad instead of crossing.
      static const int kOrder[4] = {0, 1, 3, 2};
      float q[12];
      for (int k = 0; k < 4; ++k) {
        const xmathVector& v = p->vertices[kOrder[k]];
        q[k * 3] = v.x, q[k * 3 + 1] = v.y, q[k * 3 + 2] = v.z;
      }
      primsAddStripCopyUntextured(b, 4, q, &colour, 0);
    }
  }
  primsClose(b);
}

int32_t screenfxRoomKind(CAMERA* camera, ROOM** room, int32_t* flag) {
  if (room) *room = nullptr;
  if (flag) *flag = 0;
  if (!gCurrentCamera || !camera) return 0;
  auto flagged = [](const ROOM* r) {
    return r && r->sceneObject && r->sceneObject->model && (r->sceneObject->model->flags & 0x1000);
  };
  ROOM *without = nullptr, *with = nullptr;
  int32_t withoutCount = 0, withCount = 0;
  const int32_t count = roomVisibleCount < ROOM_VISIBLE_MAX ? roomVisibleCount : ROOM_VISIBLE_MAX;
  for (int32_t i = 0; i < count; ++i) {
    ROOM* r = roomVisibleList[i];
    if (!r) continue;
    // Only the last room of each sort is remembered, which is why the pointers are used only where
    // the count is exactly 1.
    if (flagged(r)) ++withCount, with = r;
    else ++withoutCount, without = r;
  }
  // Room stays null and flag 0 for this answer.
  if (gSensesPhase == 2 || withCount == 0) return 3;
  // Tested before the flagged rooms, so one room of each sort gives kind 2 with the unflagged
  // room.
  if (withoutCount == 1) {
    if (room) *room = without;
    return 2;
  }
  if (withCount == 1) {
    if (room) *room = with;
    if (flag) *flag = 1;
    return 1;
  }
  // Reached with several flagged rooms and either no unflagged room or several. The room of the
  // camera's object decides: unflagged gives kind 2 with that room, flagged gives 0 with flag 1
  // and no room.
  const SCENE_OBJECT* attached = camera->object;
  ROOM* own = attached && attached->room >= 0 ? roomGet(attached->room) : nullptr;
  if (!own) return 0;
  if (flag) *flag = 1;
  if (flagged(own)) return 0;
  if (room) *room = own;
  return 2;
}

// Leaves the spread alone, so an earlier kick outlasts this call.
void screenfxClearBlur() { gScreenBlurStrength = 0.0f; }
void screenfxKickBlur() { gScreenBlurSpread = 3.0f; }

// The first slot of the field list naming the old object names the new one instead (a shattered
// stalactite's broken model keeps its ring).
void screenfxReplaceObject(SCENE_OBJECT* old, SCENE_OBJECT* replacement) {
  // Rings keep a null objectA, so a null old would match the first ring and turn its unused field
  // into a link start.
  if (!old) return;
  for (int32_t i = 0; i < gVorsaadFXCount && i < VORSAADFX_MAX; ++i) {
    VorsaadFX& e = gVorsaadFX[i];
    if (e.objectA == old) {
      e.objectA = replacement;
      return;
    }
    if (e.object == old) {
      e.object = replacement;
      return;
    }
  }
}
// A level starts with the full-screen blur off and unspread and no sparkle waiting: a hit at
// the end of the last level must not carry its kick into the next.
void screenfxSetDefaults() {
  gScreenBlurStrength = 0.0f;
  gScreenBlurSpread = 1.0f;
  gScreenfxSparkleCount = 0;
}
void screenfxNoopEnter() {}
void screenfxNoopLeave() {}
