// Which particle systems a camera sees, and their drawing into the frame's primitive buffer as
// textured triangles in the camera's view space: squares facing the view, turned rectangles and
// streaks, with the systems' flares.
#include <cmath>
#include <vector>

#include "collision/room.h"
#include "core/gamestate.h"
#include "core/inspector.h"
#include "core/platform/vyx/plat.h"
#include "psys/ParticleManager.h"
#include "psys/ParticleSystem.h"
#include "psys/psysdef.h"
#include "psys/weather.h"
#include "render/camera.h"
#include "render/object.h"
#include "render/primbuff.h"
#include "render/vramtex.h"
#include "render/world.h"

// 0 draws weather unclipped, 1 shrinks the clip room's box, 2 grows it and 3 hides weather.
// Another value fails the check in weather_clip_particle_system and hides it too.
int32_t gWeatherStrategy = 0;
// Read only under strategies 1 and 2, which need a room whose scene object has bounds.
int32_t gWeatherClipRoom = -1;

namespace {
constexpr uint32_t SCENE_HAS_WEATHER = 0x4000;

// The low bit picks one of two copies of the camera matrices. Placement, view and clip matrices
// are all read through it, so that they belong to the same copy.
uint32_t copyIndex() { return gPrevMatrixBuffer & 1; }
xmathVector eyeOf(const CAMERA* c) {
  const xmathMatrix& m = c->placement[copyIndex()];
  return {m.m[12], m.m[13], m.m[14]};
}
// The point the distance ahead of the camera, along its view axis.
xmathVector aheadOf(const CAMERA* c, float distance) {
  const xmathMatrix& m = c->placement[copyIndex()];
  return {m.m[12] + m.m[8] * distance, m.m[13] + m.m[9] * distance, m.m[14] + m.m[10] * distance};
}
// While no current camera is set, every camera passes as the current one.
bool isCurrent(const CAMERA* c) { return !gCurrentCamera || c == gCurrentCamera; }

int32_t blendMode(uint32_t selector) { return selector == 2 ? 4 : (selector == 4 ? 5 : 3); }
// Red lands in the lowest byte: 10, 20, 30, FF (hex) packs to 0xFF302010.
uint32_t pack(const uint8_t* rgba) {
  return uint32_t(rgba[0]) | (uint32_t(rgba[1]) << 8) | (uint32_t(rgba[2]) << 16) | (uint32_t(rgba[3]) << 24);
}
bool spriteUsable(int32_t sprite) { return sprite >= 0 && sprite < int32_t(VRAM_SPRITE_COUNT); }

// The scratch arrays of one system's vertices.
std::vector<float> sPositions, sUvs;
// One entry a vertex, so its size is the vertex count of the triangle list. The three arrays are
// shared by all systems: renderInto must submit them before it recurses, since the nested call
// clears them.
std::vector<uint32_t> sColours;

void put(float x, float y, float z, const float* uv, uint32_t colour) {
  sPositions.insert(sPositions.end(), {x, y, z});
  sUvs.insert(sUvs.end(), {uv[0], uv[1]});
  sColours.push_back(colour);
}

// The frame's UV pairs of a table of `pairs` pairs a frame, or a blank frame when the table holds
// no such entry.
const float* frameUvs(const std::vector<float>& table, int32_t frame, int32_t pairs) {
  // Twelve floats cover the largest entry asked for, the six pairs of the strip kind.
  static const float kBlank[12] = {};
  const size_t per = size_t(pairs) * 2;
  if (table.size() < per) return kBlank;
  // A frame past the end shows the last one: with 4 pairs a frame, 32 floats hold 4 frames, so
  // frame 9 becomes 3 and starts at float 24.
  const size_t frames = table.size() / per;
  size_t f = frame < 0 ? 0 : size_t(frame);
  if (f >= frames) f = frames - 1;
  return table.data() + f * per;
}

// 4 x 4 row-vector product into clip space.
void toClip(const xmathMatrix& m, const float p[3], float out[4]) {
  for (int k = 0; k < 4; ++k) out[k] = p[0] * m.m[k] + p[1] * m.m[4 + k] + p[2] * m.m[8 + k] + m.m[12 + k];
}

void renderInto(ParticleSystem* s, CAMERA* camera, PRIM_BLOCK* parentBlock);
}  // namespace

// ---------------------------------------------------------------- visibility

void particle_system_get_bounds(const ParticleSystem* s, float minimum[3], float maximum[3]) {
  // Starts from the system's own box and widens it by the sibling and death systems, recursively,
  // because renderInto draws those along with it. The links must not form a loop.
  for (int k = 0; k < 3; ++k) minimum[k] = s->boundsMin[k], maximum[k] = s->boundsMax[k];
  for (const ParticleSystem* linked : {s->sibling, s->death}) {
    if (!linked) continue;
    float lo[3], hi[3];
    particle_system_get_bounds(linked, lo, hi);
    for (int k = 0; k < 3; ++k) {
      if (lo[k] < minimum[k]) minimum[k] = lo[k];
      if (hi[k] > maximum[k]) maximum[k] = hi[k];
    }
  }
}

bool weather_clip_particle_system(ParticleSystem* s, CAMERA* camera) {
  // Cleared before any return, so a change of strategy leaves no mark of the former box.
  s->flags &= ~(PSYS_CLIP_SHRUNK | PSYS_CLIP_GROWN);
  const int32_t strategy = gWeatherStrategy;
  if (strategy == 0) return true;
  if (strategy == 3) return false;
  if (!ASSERT(strategy == 1 || strategy == 2, "Unknown weather.strategy")) return false;
  const ROOM* room = roomGet(gWeatherClipRoom);
  const float* bounds = room && room->sceneObject ? room->sceneObject->bounds : nullptr;
  // Without bounds the system is still drawn, with neither clip flag set.
  if (!ASSERT(bounds != nullptr, "NULL weather.clip_room")) return true;
  // The margin grows with the largest particle. With bounds 0 to 10 and a largest size of 0.5, m
  // is 1: strategy 1 gives 1 to 9, strategy 2 gives -1 to 11.
  const float m = s->largestSize + 0.5f;
  const float sign = strategy == 1 ? 1.0f : -1.0f;
  for (int k = 0; k < 3; ++k) {
    s->clipBox[k] = bounds[k] + sign * m;
    // The upper corner starts at bounds[4], leaving bounds[3] unread, while clipBox packs its two
    // corners as six consecutive floats.
    s->clipBox[3 + k] = bounds[4 + k] - sign * m;
  }
  s->flags |= strategy == 1 ? PSYS_CLIP_SHRUNK : PSYS_CLIP_GROWN;
  xmathIdentityMatrix(&s->clip);
  const xmathVector at = aheadOf(camera, s->def->cullDistance);
  s->clip.m[12] = at.x, s->clip.m[13] = at.y, s->clip.m[14] = at.z;
  return true;
}

// More than a query: it updates the camera distance, the clip box and the drawn and room-seen
// flags, and can stop or restart emission. Calling it again for another camera can therefore
// change the system's state.
bool particle_system_visible(ParticleSystem* s, CAMERA* camera) {
  if (gVisibleCameraCount == 0 || !camera || !s->def) return false;
  const PSYSDEF* d = s->def;
  if (d->flags & PSYS_DEF_VIEW_ATTACHED) return true;
  if (s->host && !(camera->viewBit & s->host->seenByCameras)) return false;
  // Weather is decided here alone and skips the distance, scene, room and frustum tests below. Its
  // clip box and matrix are single fields of the system, so just the current camera may write
  // them.
  if (d->flags & PSYS_DEF_WEATHER) {
    if (!isCurrent(camera)) return false;
    if (!weather_clip_particle_system(s, camera)) return false;
    s->flags |= PSYS_DRAWN;
    return true;
  }
  // A cull distance of zero or less means no limit. Other cameras neither cull by distance nor
  // overwrite the stored cameraDistance.
  if (d->cullDistance > 0 && isCurrent(camera)) {
    const xmathVector eye = eyeOf(camera), at = s->position();
    s->cameraDistance = std::sqrt(xmathDistanceSquared(&eye, &at));
    if (s->cameraDistance >= d->cullDistance) return false;
  }
  if (camera->scene != s->scene) return false;
  if (s->room != -1) {
    ROOM* room = roomGet(s->room);
    if (!room) return false;
    const SCENE* game = worldGameHooks().gameScene ? worldGameHooks().gameScene() : nullptr;
    const bool inView = room->sceneObject && room->sceneObject->seenByCameras != 0;
    if (camera->scene == game && !inView) {
      // Runs once, on the change from seen to unseen, because the seen flag is cleared right
      // after. A dormant system then gives up its particles and stops emitting.
      if ((d->flags & PSYS_DEF_DORMANT) && (s->flags & PSYS_ROOM_SEEN)) {
        s->release_particles();
        s->flags &= ~PSYS_EMITTING;
      }
      s->flags &= ~PSYS_ROOM_SEEN;
      return false;
    }
    // The opposite change, from unseen to seen. The seen flag must still be clear at this test, so
    // it is set only afterwards.
    if ((d->flags & PSYS_DEF_DORMANT) && !(s->flags & PSYS_ROOM_SEEN)) {
      s->flags |= PSYS_EMITTING;
      s->prewarm();
    }
    s->flags |= PSYS_ROOM_SEEN;
  }
  float lo[3], hi[3];
  particle_system_get_bounds(s, lo, hi);
  const xmathMatrix& clip = camera->frame[copyIndex()].worldToClip;
  // Each bit stands for one clip plane and survives only if all eight corners are outside that
  // plane. Corners with codes 1 and 2 leave 0 and the box is kept, so a large box around the view
  // is not lost, though some boxes just out of view also pass.
  uint32_t all = 0x3F;
  for (int corner = 0; corner < 8; ++corner) {
    const float p[3] = {(corner & 1) ? hi[0] : lo[0], (corner & 2) ? hi[1] : lo[1], (corner & 4) ? hi[2] : lo[2]};
    float c[4];
    toClip(clip, p, c);
    uint32_t code = 0;
    // Comparing with w avoids a division, which would fail at w = 0. With w = 5, an x of -7 sets
    // bit 1.
    if (c[0] < -c[3]) code |= 1;
    if (c[0] > c[3]) code |= 2;
    if (c[1] < -c[3]) code |= 4;
    if (c[1] > c[3]) code |= 8;
    if (c[2] < -c[3]) code |= 16;
    if (c[2] > c[3]) code |= 32;
    all &= code;
  }
  if (all) return false;
  s->flags |= PSYS_DRAWN;
  return true;
}

// ---------------------------------------------------------------- drawing

void particle_render_set_matrix(const ParticleSystem* s, const CAMERA* camera, xmathMatrix* out) {
  const xmathMatrix& view = camera->view[copyIndex()];
  const PSYSDEF* d = s->def;
  // The camera's view is not used at all: y and z swap, x is negated and the result is pushed
  // cullDistance down the negative z axis, which is in front. With a cull distance of 10, the
  // point (1, 2, 3) becomes (-1, 3, -8).
  if (d->flags & PSYS_DEF_VIEW_ATTACHED) {
    xmathIdentityMatrix(out);
    const float rows[3][3] = {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) out->m[i * 4 + j] = rows[i][j];
    out->m[12] = 0, out->m[13] = 0, out->m[14] = -d->cullDistance;
  } else if (d->flags & PSYS_DEF_WEATHER) {
    *out = view;
    // Keeps the view's rotation but replaces its translation, so weather turns with the view yet
    // travels with the camera.
    out->m[12] = 0, out->m[13] = 0, out->m[14] = -d->cullDistance;
  } else if (d->flags & PSYS_DEF_LOCAL_SPACE) {
    xmathMatrix e;
    xmathIdentityMatrix(&e);
    // The emitter's 3 x 3 part is transposed for the row-vector product, while its translation is
    // already in slots 12 to 14. The product then takes a point from emitter space through world
    // to view space.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) e.m[j * 4 + i] = s->emitter.m[i * 4 + j];
    e.m[12] = s->emitter.m[12], e.m[13] = s->emitter.m[13], e.m[14] = s->emitter.m[14];
    xmathMultiplyMatrix(&e, &view, out);
  } else {
    *out = view;
  }
}

void render_particle_flare(ParticleFlare* f, PRIM_BLOCK* b, const CAMERA* camera) {
  if (!f || !b || !f->def) return;
  const ParticleFlareDef* fd = f->def;
  // Set even if the flare is then skipped for want of a sprite, so callers must set their own
  // blend again afterwards.
  primsSetBlend(b, blendMode(fd->blend));
  if (fd->spriteIndex == PSYS_SPRITE_NONE || !spriteUsable(fd->spriteIndex)) return;
  primsSetTextureFromVRAMTGA(b, fd->spriteIndex);
  // An owner's translation is read through the pointer at each draw, so it must stay valid as long
  // as the flare refers to it.
  const xmathVector world = f->ownerTranslation
                                ? xmathVector{f->ownerTranslation[0], f->ownerTranslation[1], f->ownerTranslation[2]}
                                : xmathVector{f->x, f->y, f->z};
  xmathVector p;
  // Uses the camera's plain view, not the system's matrix, so flare positions are world positions
  // even for local-space systems.
  xmathTransformPoint(&camera->view[copyIndex()], &world, &p);
  // These are half extents: size 2 with stretch 1.5 gives a rectangle 6 wide and 4 high.
  const float w = f->stretch * f->size, h = f->size;
  const float c = std::cos(f->rotation), s = std::sin(f->rotation);
  if (!std::isfinite(w) || !std::isfinite(h) || !std::isfinite(c) || !std::isfinite(p.x + p.y + p.z)) return;
  const float corners[4][2] = {{-w, h}, {w, h}, {-w, -h}, {w, -h}};
  float pos[12];
  for (int i = 0; i < 4; ++i) {
    pos[i * 3 + 0] = p.x + corners[i][0] * c - corners[i][1] * s;
    pos[i * 3 + 1] = p.y + corners[i][0] * s + corners[i][1] * c;
    pos[i * 3 + 2] = p.z;
  }
  const float fr = f->frame;
  // Limited before the conversion, since converting a float outside the int range is undefined. A
  // NaN fails the first comparison and gives frame 0.
  const float* uv = frameUvs(fd->uvs, fr > 0 ? (fr < 65536.0f ? int32_t(fr) : 65535) : 0, 4);
  const uint32_t colour = pack(f->colour);
  if (primsVertexRoom() < 4) return;
  primsAddStripCopyTextured(b, 4, pos, uv, &colour, 0);
}

namespace {
void drawFlares(ParticleSystem* s, PRIM_BLOCK* b, const CAMERA* camera) {
  for (ParticleFlare* f = s->flares; f; f = f->next) render_particle_flare(f, b, camera);
}

// The root call gets no parent block, so it opens one and closes it at the end. Sibling and death
// systems receive that block and inherit its order, cull mode and matrix, but compute their own M.
void renderInto(ParticleSystem* s, CAMERA* camera, PRIM_BLOCK* parentBlock) {
  if (gVisibleCameraCount == 0 || !s->def) return;
  const PSYSDEF* d = s->def;
  s->flags |= PSYS_DRAWN;
  xmathMatrix M;
  particle_render_set_matrix(s, camera, &M);
  const bool weather = d->flags & PSYS_DEF_WEATHER;
  PRIM_BLOCK* b = parentBlock;
  if (!b) {
    const bool local = d->flags & PSYS_DEF_LOCAL_SPACE;
    const xmathVector4 at{{local ? s->emitter.m[12] : s->centre[0], local ? s->emitter.m[13] : s->centre[1],
                           local ? s->emitter.m[14] : s->centre[2]},
                          1.0f};
    const int32_t order = weather ? PRIMORDER_NOW : ((d->flags & PSYS_DEF_OVERLAY) ? PRIMORDER_OVERLAY : PRIMORDER_OT);
    b = primsOpen(camera, &at, order);
    if (!b) return;
    b->flags = 0;
    if (weather) {
      primsSetZWriteEnable(b, 0);
      primsSetColourWriteMask(b, 0, 1);
    }
    primsSetCullMode(b, 1);
    // The vertices are moved to view space here by M, so the block gets no matrix of its own.
    primsSetMatrix(b, nullptr, 0);
  }
  if (d->flags & PSYS_DEF_FLARES_FIRST) drawFlares(s, b, camera);
  // Must follow the flares drawn first, which leave their own blend and texture in the block.
  primsSetBlend(b, blendMode(d->blend));
  if (spriteUsable(s->sprite)) primsSetTextureFromVRAMTGA(b, s->sprite);
  const uint32_t kind = d->renderKind;
  const float wf = d->widthFactor;
  sPositions.clear(), sUvs.clear(), sColours.clear();
  const uint32_t perParticle = kind == PSYS_RENDER_STREAK_STRIP ? 8 : 6;
  // A local budget, because list vertices reach the buffer only after the loop. A room of 20 at 6
  // a particle draws three and leaves 2.
  uint32_t room = primsVertexRoom();
  if (kind != PSYS_RENDER_NONE && kind <= PSYS_RENDER_STREAK_STRIP)
    for (ParticleBlock* blk = s->blocks; blk && room >= perParticle; blk = blk->next)
      for (Particle& p : blk->slots) {
        if (!(p.flags & PARTICLE_IN_USE)) continue;
        // The buffer has room for so many vertices a frame: the rest of the frame's particles
        // are not drawn.
        if (room < perParticle) break;
        const ParticleDrawRecord* r = p.draw;
        const xmathVector world{r->x, r->y, r->z};
        xmathVector P;
        xmathTransformPoint(&M, &world, &P);
        const float sz = r->size;
        if (!std::isfinite(P.x + P.y + P.z) || !std::isfinite(sz)) continue;
        const uint32_t colour = pack(&r->red);
        if (kind == PSYS_RENDER_STREAK || kind == PSYS_RENDER_STREAK_STRIP) {
          // For streaks the rotation fields hold the world position of the other end; the rotated
          // kind reads the first of them as an angle.
          const xmathVector prev{r->rotation[0], r->rotation[1], r->rotation[2]};
          xmathVector Q;
          xmathTransformPoint(&M, &prev, &Q);
          // Both ends must be at least 0.1 in front of the eye, which also protects the divisions
          // by z below. The negated form rejects NaN as well.
          if (!(P.z <= -0.1f) || !(Q.z <= -0.1f)) continue;
          // Both ends move to their mean depth without shifting on the screen: x = 2 at z = -4,
          // brought to -3, becomes 1.5, and both ratios are 0.5.
          const float zm = 0.5f * (P.z + Q.z);
          const float p0[2] = {P.x * zm / P.z, P.y * zm / P.z}, p1[2] = {Q.x * zm / Q.z, Q.y * zm / Q.z};
          const float dx = p1[0] - p0[0], dy = p1[1] - p0[1], len = std::sqrt(dx * dx + dy * dy);
          // A streak without length has no direction on the screen: nothing to draw.
          if (!(len > 0) || !std::isfinite(len)) continue;
          // (ax, ay) runs along the streak and (nx, ny) across it, both of length sz. For dx 3, dy
          // 4 and size 1 they are (0.6, 0.8) and (-0.8, 0.6).
          const float ax = sz * dx / len, ay = sz * dy / len, nx = -ay, ny = ax;
          if (kind == PSYS_RENDER_STREAK) {
            const float* uv = frameUvs(d->uvs, r->frame, 4);
            const float c[4][2] = {{p0[0] - ax * wf + nx, p0[1] - ay * wf + ny},
                                   {p1[0] + ax * wf + nx, p1[1] + ay * wf + ny},
                                   {p1[0] + ax * wf - nx, p1[1] + ay * wf - ny},
                                   {p0[0] - ax * wf - nx, p0[1] - ay * wf - ny}};
            for (int i : {0, 1, 2, 0, 2, 3}) put(c[i][0], c[i][1], zm, uv + 2 * i, colour);
          } else {
            const float* uv = frameUvs(d->uvs, r->frame, 6);
            const float c[8][2] = {{p0[0] - ax * wf + nx, p0[1] - ay * wf + ny}, {p0[0] - ax * wf - nx, p0[1] - ay * wf - ny},
                                   {p0[0] + nx, p0[1] + ny},                     {p0[0] - nx, p0[1] - ny},
                                   {p1[0] + nx, p1[1] + ny},                     {p1[0] - nx, p1[1] - ny},
                                   {p1[0] + ax * wf + nx, p1[1] + ay * wf + ny}, {p1[0] + ax * wf - nx, p1[1] + ay * wf - ny}};
            // Six UV pairs serve eight vertices: both ends of the middle section use pairs 2 and
            // 3, so the end caps keep their picture while the middle stretches with the streak's
            // length.
            const int pairs[8] = {0, 1, 2, 3, 2, 3, 4, 5};
            float pos[24], uvs[16];
            for (int i = 0; i < 8; ++i) {
              pos[i * 3] = c[i][0], pos[i * 3 + 1] = c[i][1], pos[i * 3 + 2] = zm;
              uvs[i * 2] = uv[pairs[i] * 2], uvs[i * 2 + 1] = uv[pairs[i] * 2 + 1];
            }
            // Goes to the buffer at once and bypasses the scratch arrays, so the triangle list
            // below stays empty for this kind.
            primsAddStripCopyTextured(b, 8, pos, uvs, &colour, 0);
          }
          room -= perParticle;
          continue;
        }
        const float* uv = frameUvs(d->uvs, r->frame, 4);
        float c[4][2] = {{-sz, sz}, {sz, sz}, {sz, -sz}, {-sz, -sz}};
        if (kind == PSYS_RENDER_ROTATED) {
          const float rc = std::cos(r->rotation[0]), rs = std::sin(r->rotation[0]);
          if (!std::isfinite(rc) || !std::isfinite(rs)) continue;
          for (auto& q : c) {
            // The width factor is applied before turning, so the widening follows the particle's
            // own axis. Plain squares ignore it.
            const float x = q[0] * wf, y = q[1];
            q[0] = x * rc - y * rs, q[1] = x * rs + y * rc;
          }
        }
        for (int i : {0, 1, 2, 0, 2, 3}) put(P.x + c[i][0], P.y + c[i][1], P.z, uv + 2 * i, colour);
        room -= perParticle;
      }
  if (!sColours.empty())
    primsAddTriangleListTextured(b, int32_t(sColours.size()), sPositions.data(), sUvs.data(), sColours.data(), 1);
  if (!(d->flags & PSYS_DEF_FLARES_FIRST)) drawFlares(s, b, camera);
  // Safe for the shared scratch arrays only because the list has been submitted above.
  if (s->sibling) renderInto(s->sibling, camera, b);
  if (s->death) renderInto(s->death, camera, b);
  if (!parentBlock) primsClose(b);
}
}  // namespace

void ParticleSystem::render(CAMERA* camera) { renderInto(this, camera, nullptr); }

void particlemgr_render(CAMERA* camera) {
  PARTICLE_MANAGER& m = gParticleManager;
  // The counters roll over before any early return, so a pass without a camera still reports zero
  // drawn.
  m.drawnLastPass = m.drawnSystems;
  m.drawnSystems = 0;
  if (!camera) return;
  // Cleared before the switch is tested, so turning particles off also removes the mark.
  if (camera->scene) camera->scene->flags &= ~SCENE_HAS_WEATHER;
  if (!gParticlesSwitch || !m.blockArray) return;
  for (ParticleSystem* s = m.live; s; s = s->next) {
    // Set ahead of the visibility test, so the scene is marked even when the strategy hides its
    // weather.
    if (s->def && (s->def->flags & PSYS_DEF_WEATHER) && camera->scene) camera->scene->flags |= SCENE_HAS_WEATHER;
    if (!particle_system_visible(s, camera)) continue;
    // In wireframe mode the system is not drawn here but still counts. Linked systems drawn
    // through it add nothing to the count.
    if (!gParticleWireframe) s->render(camera);
    ++m.drawnSystems;
  }
}
