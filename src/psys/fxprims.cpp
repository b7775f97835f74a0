// Effect lights, hemispheres and tori (see fxprims.h).
#include "psys/fxprims.h"

#include <cmath>
#include <cstdlib>

#include "core/handle.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "psys/noise.h"
#include "render/camera.h"
#include "render/light.h"
#include "render/object.h"
#include "render/primbuff.h"

// Keeps three sorts of effect primitive: point lights that dim to black, and hemispheres and tori
// built from textured triangle strips. Each sort has a linked list that owns its records and a
// handle table through which callers reach them. A create function fills a record, the update pass
// moves it on by gFrameTime, and for hemispheres and tori the draw pass computes positions and
// hands the strips to the camera. Fades and kills only set FXPRIM_DEAD; the next update pass frees
// the record, while the clear and shutdown functions free at once.
FXLIGHT* gFxLightList = nullptr;
HEMISPHERE* gHemisphereList = nullptr;
TORUS* gTorusList = nullptr;

// Templates indexed by the kind given to torus_create, which copies the row into the new record. A
// later torus_set_size therefore changes that one torus and leaves its kind as it was.
const TORUS_KIND gTorusKinds[TORUS_KIND_COUNT] = {
    {32, 8, 89, 0.0f, 6.28319f, -1.5708f, 4.0f, 0.5f, 0.2f, 1.0472f, 4},
    {32, 8, 89, 0.0f, 6.28319f, -1.5708f, 3.8f, 0.5f, 0.2f, -1.0472f, 4},
    {5, 8, 116, 3.14159f, 4.71239f, 3.14159f, 1.0f, 0.6f, 2.0f, 0.0f, 0},
    {5, 8, 116, 3.14159f, 4.71239f, 0.0f, 1.0f, 0.1f, 2.0f, 0.0f, 0},
    {5, 8, 116, 3.14159f, 4.71239f, 0.0f, 1.0f, 0.3f, 0.0f, 0.0f, 0},
    {32, 4, 91, 0.0f, 6.28319f, 0.0f, 1.0f, 0.5f, 0.0f, 0.0f, 0},
    {32, 4, 84, 0.0f, 6.28319f, 0.0f, 1.0f, 0.5f, 0.0f, 0.0f, 0},
};

namespace {
constexpr float kPi = 3.14159265f;

// Null until the first init or create call and again after shutdown, so the get and free functions
// test the table before using it.
handle_table* gFxLightHandles = nullptr;
handle_table* gHemisphereHandles = nullptr;
handle_table* gTorusHandles = nullptr;

// New records go in front, so update and draw passes visit the newest first.
template <class T>
void linkAtHead(T* r, T*& head) {
  r->prev = nullptr;
  r->next = head;
  if (head) head->prev = r;
  head = r;
}
// A record with no prev that is not the head was never linked; the head is then left alone.
template <class T>
void unlinkFrom(T* r, T*& head) {
  if (r->prev) r->prev->next = r->next;
  else if (head == r) head = r->next;
  if (r->next) r->next->prev = r->prev;
  r->prev = r->next = nullptr;
}

// A table with no free slot drops the new primitive with its warning.
bool tableFull(handle_table* table, const char* warning) {
  if (table->used < table->capacity) return false;
  plat_debug_printf("%s", warning);
  return true;
}

// Grey (127, 127, 127) with the alpha byte (value truncated, even part) / 2.
uint32_t greyWithAlpha(float value) {
  // NaN and infinity become 0 here, because converting them to an integer is undefined. Example:
  // 127.5 truncates to 127, the even part is 126, and the alpha byte is 63. The largest value,
  // 255, gives 127.
  int32_t v = std::isfinite(value) ? int32_t(value) : 0;
  if (v < 0) v = 0;
  if (v > 255) v = 255;
  const uint32_t a = uint32_t(v & ~1) / 2;
  return 127u | 127u << 8 | 127u << 16 | a << 24;
}

float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// A fade of the alpha: above 0 seconds from invisible up, otherwise down from where it is. A
// zero time would divide by zero: it ends at once at its end value (out), marking the record
// dead when it fades out.
template <class T>
void startFade(T* r, float seconds) {
  // Example: at alpha 0.5, seconds of -2 give a rate of -0.25, so the alpha reaches 0 after two
  // seconds. Seconds of 2 restart from 0 at a rate of 0.5, whatever the alpha was before.
  r->flags |= FXPRIM_FADING;
  if (seconds > 0.0f) {
    r->alpha = 0.0f;
    r->alphaRate = 1.0f / seconds;
  } else if (seconds < 0.0f) {
    r->alphaRate = r->alpha / seconds;
  } else {
    r->alpha = 0.0f;
    r->alphaRate = 0.0f;
    r->flags |= FXPRIM_DEAD;
  }
}
// One step of a fade; true when the alpha changed.
template <class T>
bool stepFade(T* r, float dt) {
  // The flag stays set once a fade in has reached 1, so later steps still return true with the
  // alpha held at 1. Only a falling fade that arrives at 0 marks the record dead.
  if (!(r->flags & FXPRIM_FADING)) return false;
  r->alpha = clamp01(r->alpha + dt * r->alphaRate);
  if (r->alphaRate < 0.0f && r->alpha <= 0.0f) r->flags |= FXPRIM_DEAD;
  return true;
}

// The mask keeps the index at 0 or 1, whatever the buffer counter holds.
const xmathMatrix* objectMatrix(const SCENE_OBJECT* o, uint32_t buffer) { return &o->placement[buffer & 1]; }
}  // namespace

// ---------------------------------------------------------------- effect lights

namespace {
// Destroys the render light only when the renderer has not already begun to do so, which keeps it
// from being destroyed twice. The record must not be used after this call, so loops over the list
// read next first.
void fxlightFree(FXLIGHT* f) {
  unlinkFrom(f, gFxLightList);
  if (gFxLightHandles && f->handle) free_handle(gFxLightHandles, f->handle);
  if (f->light && !(f->light->flags & (LIGHT_DYING | LIGHT_DEAD))) lightDestroy(f->light);
  delete f;
}
}  // namespace

// Does nothing when the table exists. fxlight_create calls it too, so a light can be made without
// a separate init.
void fxlight_init() {
  if (!gFxLightHandles) gFxLightHandles = create_handle_table(FXLIGHT_HANDLES, "fxlight_handles");
}

void fxlight_shutdown() {
  // The records go first: freeing each one gives its handle back to the table, which must still
  // exist at that point.
  fxlight_clear_scene(nullptr);
  if (gFxLightHandles) destroy_handle_table(gFxLightHandles);
  gFxLightHandles = nullptr;
}

FXLIGHT* fxlight_get(uint32_t handle) {
  return gFxLightHandles ? static_cast<FXLIGHT*>(get_handle_data(gFxLightHandles, handle)) : nullptr;
}

// Makes the record and its render light; returns 0 when the table is full. A null position means
// the origin and a null colour means black. The intensity falls in a straight line from 1 to 0
// over the life: a life of 2 gives a rate of -0.5 a second.
uint32_t fxlight_create(const xmathVector* position, const float colour[3], float lightRange, float renderRange,
                        float life, SCENE* scene, int32_t room) {
  fxlight_init();
  if (tableFull(gFxLightHandles, "WARNING - dropping fxlight\n")) return 0;
  FXLIGHT* f = new FXLIGHT();
  f->handle = alloc_handle(gFxLightHandles, f);
  linkAtHead(f, gFxLightList);
  f->position = position ? *position : xmathVector{0, 0, 0};
  for (int i = 0; i < 3; ++i) f->colour[i] = colour ? colour[i] : 0.0f;
  f->lightRange = lightRange;
  f->lifeLeft = f->life = life;
  f->intensity = 1.0f;
  // A life of 0 would make the rate -1/0: such a light goes out at its first step instead.
  f->intensityRate = life > 0.0f ? -1.0f / life : 0.0f;
  f->scene = scene;
  LIGHT* l = lightCreate(scene, LIGHT_POINT, nullptr);
  f->light = l;
  // Without a render light the record still lives out its time and its handle stays valid; there
  // is just nothing to colour.
  if (l) {
    lightSetMoving(l);
    lightSetRoom(l, room);
    lightSetPosition(l, f->position.x, f->position.y, f->position.z);
    // Colour components are scaled by 128, here and in fxlight_update_all, so 1.0 is passed on as
    // 128. Both places must use the same factor or the light would jump at its first step.
    lightSetColour(l, f->colour[0] * 128.0f, f->colour[1] * 128.0f, f->colour[2] * 128.0f);
    lightSetSpotParameters(l, 2, lightRange, 0.0f, 0.0f, nullptr);
    lightMarkAffectedDirty(l);
    l->range = renderRange;
  }
  return f->handle;
}

void fxlight_update_all() {
  const float dt = gFrameTime;
  for (FXLIGHT* f = gFxLightList; f;) {
    // Read before the record can be freed, since fxlightFree clears the links and deletes it.
    FXLIGHT* next = f->next;
    if (f->flags & FXPRIM_DEAD) {
      fxlightFree(f);
      f = next;
      continue;
    }
    // A render light the renderer destroyed first (its room went) is forgotten while its
    // record still stands: the reaper frees it only two passes after it is marked.
    if (f->light && (f->light->flags & (LIGHT_DYING | LIGHT_DEAD))) f->light = nullptr;
    f->lifeLeft -= dt;
    f->intensity += dt * f->intensityRate;
    // The colour is 0 at the end of the life, however the steps add up.
    if (f->lifeLeft <= 0.0f || f->intensity < 0.0f) f->intensity = 0.0f;
    if (f->light) {
      lightSetColour(f->light, f->colour[0] * f->intensity * 128.0f, f->colour[1] * f->intensity * 128.0f,
                     f->colour[2] * f->intensity * 128.0f);
      lightMarkAffectedDirty(f->light);
    }
    // Only marked here and freed on the next pass, so the render light first receives its black
    // colour. With a life of 2 and steps of 0.5, the fourth pass sets black and the fifth frees.
    if (f->lifeLeft <= 0.0f) f->flags |= FXPRIM_DEAD;
    f = next;
  }
}

// Frees the lights of one scene at once, or those of every scene when given null, as
// fxlight_shutdown does.
void fxlight_clear_scene(SCENE* scene) {
  for (FXLIGHT* f = gFxLightList; f;) {
    FXLIGHT* next = f->next;
    if (!scene || f->scene == scene) fxlightFree(f);
    f = next;
  }
}

// ---------------------------------------------------------------- hemispheres

namespace {
// Also works on a half-built record: std::free and delete[] accept null, so hemisphere_create
// calls it when an allocation fails.
void hemisphereFree(HEMISPHERE* h) {
  unlinkFrom(h, gHemisphereList);
  if (gHemisphereHandles && h->handle) free_handle(gHemisphereHandles, h->handle);
  std::free(h->positions);
  std::free(h->uvs);
  std::free(h->colours);
  delete[] h->noise;
  delete h;
}

// Each ring is one triangle strip. Even vertices lie on its upper edge (i + 1), odd ones on its
// lower edge (i), and k / 2 is the step round the circle. hemisphereBuildColours and
// hemisphereDraw rely on the same layout.
void hemisphereBuildUvs(HEMISPHERE* h) {
  const int32_t rings = h->rings, segments = h->segments, strip = h->stripLength;
  for (int32_t i = 0; i < rings; ++i) {
    float* uv = h->uvs + 2 * strip * i;
    for (int32_t k = 0; k < strip; ++k) {
      const bool upper = (k & 1) == 0;
      float u = 0, v = 0;
      if (h->flags & HEMISPHERE_RADIAL_UV) {
        // The texture is mapped as a disc round (0.5, 0.5). With one ring the step is 0.5: the
        // lower edge lies at rho 0.5 and the upper at the centre. On odd frames with
        // HEMISPHERE_REBUILD_UV, a radialMargin of 0.1 makes the step 0.4, so the upper edge stops
        // at rho 0.1.
        float step = 0.5f / float(rings);
        if ((h->flags & HEMISPHERE_REBUILD_UV) && (gFrameCount & 1)) step = (0.5f - h->radialMargin) / float(rings);
        const float rho = 0.5f - step * float(upper ? i + 1 : i);
        const float theta = float(k / 2) * 2.0f * kPi / float(segments);
        u = std::cos(theta) * rho + 0.5f;
        v = std::sin(theta) * rho + 0.5f;
      } else if (h->flags & HEMISPHERE_SWIRL) {
        u = float(k / 2) / float(segments);
        v = 1.0f - float(upper ? i + 1 : i) / float(rings);
      } else if (h->flags & HEMISPHERE_FLAT) {
        u = (k & 2) ? 1.0f : 0.0f;
        v = float(k & 1);
      } else {
        // The lowest set bit among those tested decides: k = 12 has no bit 2 but has bit 4, giving
        // 0.5, while k = 14 has bit 2 and gives 0.25. The v left at 0 here is filled in by
        // hemisphereDraw from the scroll.
        u = (k & 2) ? 0.25f : (k & 4) ? 0.5f : (k & 8) ? 0.75f : (k & 16) ? 1.0f : 0.0f;
        if (upper && i == rings - 1) u = 0.5f;
      }
      uv[2 * k] = u;
      uv[2 * k + 1] = v;
    }
  }
}

// Writes one colour per vertex, with the alpha rising from 0 at the base to full at the top. Six
// rings at alpha 1 give a step of 42.5: ring 0 runs from 0 to 42.5 and ring 5 from 212.5 to 255.
// Neighbouring rings get the same value on their shared edge, so no seam shows. Opacity is applied
// last.
void hemisphereBuildColours(HEMISPHERE* h) {
  const int32_t rings = h->rings, strip = h->stripLength;
  const float step = h->alpha * 255.0f / float(rings);
  for (int32_t i = 0; i < rings; ++i) {
    float lower = float(i) * step, upper = float(i + 1) * step;
    if (h->flags & HEMISPHERE_SWIRL) {
      lower = 255.0f - lower;
      upper = 255.0f - upper;
    } else if (h->flags & HEMISPHERE_FLAT) {
      lower = upper = h->alpha * 255.0f;
    }
    for (int32_t k = 0; k < strip; ++k)
      h->colours[strip * i + k] = greyWithAlpha(((k & 1) ? lower : upper) * h->opacity);
  }
}

// Copies the matrix anew on each update. The followed pointer is borrowed, so its target must
// outlive the hemisphere or the hemisphere must be freed first. Without a follow flag the frame
// copied at creation stays.
void hemisphereFollow(HEMISPHERE* h) {
  if (!h->followed) return;
  if (h->flags & HEMISPHERE_FOLLOW_OBJECT)
    h->frame = *objectMatrix(static_cast<const SCENE_OBJECT*>(h->followed), gMatrixBuffer);
  else if (h->flags & HEMISPHERE_FOLLOW)
    h->frame = *static_cast<const xmathMatrix*>(h->followed);
}

// Brings a scroll into the range from 0 to 0.5: 0.7 becomes 0.2 and -0.1 becomes 0.4. fmod keeps
// the sign of its input, hence the added half. A value that is not finite restarts at 0 instead of
// spoiling every later step.
float wrapHalf(float v) {
  if (!std::isfinite(v)) return 0.0f;
  v = std::fmod(v, 0.5f);
  return v < 0.0f ? v + 0.5f : v;
}

// Radius, spin and scroll need no rebuild, since hemisphereDraw reads them each time. The colour
// array does, but only while a fade is running.
void hemisphereUpdate(HEMISPHERE* h, float dt) {
  h->radius += dt * h->growth;
  h->spin += dt * h->spinSpeed;
  h->scroll = wrapHalf(h->scroll + dt * h->scrollSpeed);
  hemisphereFollow(h);
  if (h->flags & HEMISPHERE_REBUILD_UV) hemisphereBuildUvs(h);
  if (stepFade(h, dt)) hemisphereBuildColours(h);
}

void hemisphereDraw(CAMERA* camera, HEMISPHERE* h) {
  // A frame whose vertex buffer cannot take every ring leaves the hemisphere out.
  if (primsVertexRoom() < uint32_t(h->rings) * h->stripLength) return;
  const xmathVector4 at{{h->frame.m[12], h->frame.m[13], h->frame.m[14]}, 1.0f};
  PRIM_BLOCK* b = primsOpen(camera, &at, PRIMORDER_OT);
  if (!b) return;
  // The spin turns about Y, the axis the swirl's rings circle; hemisphere_create gives a spin
  // speed to swirls only.
  xmathMatrix spin, transform;
  xmathRotationMatrixY(&spin, h->spin);
  xmathMultiplyMatrix(&spin, &h->frame, &transform);
  // The axes are scaled; the translation stays where the block is sorted.
  for (int i = 0; i < 12; ++i) transform.m[i] *= h->scale;
  primsSetMatrix(b, &transform, 1);
  primsSetTextureFromVRAMTGA(b, h->sprite);
  primsSetBlend(b, 4);
  const int32_t rings = h->rings, segments = h->segments, strip = h->stripLength;
  const float r = h->radius, height = h->height;
  const xmathVector& o = h->offset;
  const bool swirl = h->flags & HEMISPHERE_SWIRL, flat = h->flags & HEMISPHERE_FLAT;
  for (int32_t i = 0; i < rings; ++i) {
    float* p = h->positions + 3 * strip * i;
    float* uv = h->uvs + 2 * strip * i;
    // The first two values shift the lower edge in x and z, the last two the upper edge. Ring i
    // reads channels from 2 * i, so its upper edge uses the same channels as the lower edge of
    // ring i + 1. Past the last channel the offset stays 0.
    float n[4] = {};
    if (swirl && h->noise)
      for (int c = 0; c < 4 && 2 * i + c < HEMISPHERE_NOISE_CHANNELS; ++c) n[c] = noise_channel_sample(&h->noise[2 * i + c]);
    const float vLower = wrapHalf(h->scroll + float(i) * h->ringScrollStep);
    const float vUpper = wrapHalf(h->scroll + float(i + 1) * h->ringScrollStep);
    // One pair more than there are segments: the last repeats the angle of the first and closes
    // the ring.
    for (int32_t pair = 0; pair <= segments; ++pair) {
      const float theta = float(pair) * 2.0f * kPi / float(segments);
      const float c = std::cos(theta), s = std::sin(theta);
      float* up = p + 6 * pair;
      float* lo = up + 3;
      if (flat) {
        // A flat ring in the XY plane, where height is the width of the band: radius 2 and height
        // 1 reach from 2 to 3.
        up[0] = r * c + o.x, up[1] = r * s + o.y, up[2] = o.z;
        lo[0] = (height + r) * c + o.x, lo[1] = (height + r) * s + o.y, lo[2] = o.z;
      } else if (swirl) {
        // The divisor 12 is the ring count hemisphere_create gives a swirl, so the top edge lies
        // at height. The radius widens by 0.1 per edge, 1.2 in all.
        const float yLo = float(i) * height / 12.0f, yHi = float(i + 1) * height / 12.0f;
        const float rLo = r + 0.1f * float(i), rHi = r + 0.1f * float(i + 1);
        lo[0] = rLo * c + o.x + n[0], lo[1] = yLo + o.y, lo[2] = rLo * s + n[1] + o.z;
        up[0] = rHi * c + o.x + n[2], up[1] = yHi + o.y, up[2] = rHi * s + n[3] + o.z;
        uv[4 * pair + 1] = vUpper;
        uv[4 * pair + 3] = vLower;
      } else {
        // Elevation angles of the ring's two edges: with six rings each covers 15 degrees, and the
        // last ends at 90, where the radius shrinks to nothing and the dome closes. Height is a
        // factor on the radius here, not a length.
        const float e0 = float(i) * (kPi / 2.0f) / float(rings), e1 = e0 + (kPi / 2.0f) / float(rings);
        up[0] = r * std::cos(e1) * c + o.x, up[1] = r * std::cos(e1) * s + o.y, up[2] = height * r * std::sin(e1) + o.z;
        lo[0] = r * std::cos(e0) * c + o.x, lo[1] = r * std::cos(e0) * s + o.y, lo[2] = height * r * std::sin(e0) + o.z;
        // The scroll stays below or at 0.5 through wrapHalf, so v does not pass 1.
        uv[4 * pair + 1] = h->scroll + 0.5f;
        uv[4 * pair + 3] = h->scroll;
      }
    }
    // Passes one colour per vertex, unlike torusDraw, which passes a single colour for the whole
    // strip and 0 as the last argument.
    primsAddStripCopyTextured(b, strip, p, uv, h->colours + strip * i, 1);
  }
  primsClose(b);
}
}  // namespace

void hemisphere_init() {
  if (!gHemisphereHandles) gHemisphereHandles = create_handle_table(HEMISPHERE_HANDLES, "hemisphere_handles");
}

void hemisphere_shutdown() {
  hemisphere_clear_scene(nullptr);
  if (gHemisphereHandles) destroy_handle_table(gHemisphereHandles);
  gHemisphereHandles = nullptr;
}

HEMISPHERE* hemisphere_get(uint32_t handle) {
  return gHemisphereHandles ? static_cast<HEMISPHERE*>(get_handle_data(gHemisphereHandles, handle)) : nullptr;
}

int32_t hemisphere_exists(uint32_t handle) { return hemisphere_get(handle) ? 1 : 0; }

// The flags decide what frame points to: a SCENE_OBJECT with HEMISPHERE_FOLLOW_OBJECT, otherwise
// an xmathMatrix. The wrong pairing would read foreign memory as a matrix. A null frame means the
// identity and nothing to follow. Returns 0 when the table is full or memory runs out.
uint32_t hemisphere_create(const void* frame, const xmathVector* offset, float radius, float growth, float height,
                           float opacity, int32_t sprite, uint32_t flags) {
  hemisphere_init();
  if (tableFull(gHemisphereHandles, "WARNING - dropping hemisphere\n")) return 0;
  HEMISPHERE* h = new HEMISPHERE();
  h->handle = alloc_handle(gHemisphereHandles, h);
  linkAtHead(h, gHemisphereList);
  h->flags = (flags & 0xFFFFu) | FXPRIM_VISIBLE;
  h->rings = (flags & HEMISPHERE_FLAT) ? 1 : (flags & HEMISPHERE_SWIRL) ? 12 : 6;
  h->segments = 16;
  h->sprite = uint16_t(sprite);
  h->radius = radius;
  h->growth = growth;
  h->height = height;
  h->opacity = opacity;
  h->scrollSpeed = (flags & HEMISPHERE_NO_SCROLL) ? 0.0f : 4.0f;
  h->scene = scenehooks::gameScene();
  if (offset) h->offset = *offset;
  if (flags & (HEMISPHERE_FOLLOW | HEMISPHERE_FOLLOW_OBJECT)) h->followed = frame;
  if (frame) {
    if (flags & HEMISPHERE_FOLLOW_OBJECT) h->frame = *objectMatrix(static_cast<const SCENE_OBJECT*>(frame), gMatrixBuffer);
    else h->frame = *static_cast<const xmathMatrix*>(frame);
  } else {
    xmathIdentityMatrix(&h->frame);
  }
  if (flags & HEMISPHERE_SWIRL) {
    h->spinSpeed = 0.20944f;
    h->noise = new NOISE_CHANNEL[HEMISPHERE_NOISE_CHANNELS];
    for (int32_t c = 0; c < HEMISPHERE_NOISE_CHANNELS; ++c) {
      noise_channel_init(&h->noise[c], 2, 0.1f);
      // Channels 0 and 1 move the base edge of the swirl; they alone get scale 0.
      h->noise[c].scale = c < 2 ? 0.0f : 1.0f;
    }
  }
  // Two vertices for each of the 17 pairs make 34. A flat ring then has 34 vertices, a dome 204
  // and a swirl 408, well within 16 bits.
  h->stripLength = uint16_t(h->segments * 2 + 2);
  h->vertexCount = uint16_t(h->rings * h->stripLength);
  h->positions = static_cast<float*>(std::calloc(size_t(h->vertexCount) * 3, sizeof(float)));
  h->uvs = static_cast<float*>(std::calloc(size_t(h->vertexCount) * 2, sizeof(float)));
  h->colours = static_cast<uint32_t*>(std::calloc(h->vertexCount, sizeof(uint32_t)));
  // The record is already linked and holds a handle, so it must go through hemisphereFree; a plain
  // delete would leave both pointing at freed memory.
  if (!h->positions || !h->uvs || !h->colours) {
    hemisphereFree(h);
    return 0;
  }
  // Both arrays must be filled here: later updates rebuild them only for HEMISPHERE_REBUILD_UV or
  // a fade.
  hemisphereBuildUvs(h);
  hemisphereBuildColours(h);
  return h->handle;
}

void hemisphere_fade(uint32_t handle, float seconds) {
  HEMISPHERE* h = hemisphere_get(handle);
  if (!h) return;
  startFade(h, seconds);
  // Rebuilt at once so that a draw before the next update already shows the starting alpha.
  hemisphereBuildColours(h);
}

// Needed after alpha or opacity is changed through hemisphere_get, because outside a fade the
// colours are not rebuilt by the update.
void hemisphere_build_colours(uint32_t handle) {
  if (HEMISPHERE* h = hemisphere_get(handle)) hemisphereBuildColours(h);
}

// The draw pass skips the hemisphere from now on, but its handle and memory last until the next
// update pass.
void hemisphere_kill(uint32_t handle) {
  if (HEMISPHERE* h = hemisphere_get(handle)) h->flags |= FXPRIM_DEAD;
}

void hemisphere_update_all() {
  const float dt = gFrameTime;
  for (HEMISPHERE* h = gHemisphereList; h;) {
    HEMISPHERE* next = h->next;
    if (h->flags & FXPRIM_DEAD) hemisphereFree(h);
    else hemisphereUpdate(h, dt);
    h = next;
  }
}

void hemisphere_draw_all(CAMERA* camera) {
  if (!camera) return;
  for (HEMISPHERE* h = gHemisphereList; h; h = h->next)
    if ((h->flags & FXPRIM_VISIBLE) && !(h->flags & FXPRIM_DEAD) && h->scene == camera->scene) hemisphereDraw(camera, h);
}

void hemisphere_clear_scene(SCENE* scene) {
  for (HEMISPHERE* h = gHemisphereList; h;) {
    HEMISPHERE* next = h->next;
    if (!scene || h->scene == scene) hemisphereFree(h);
    h = next;
  }
}

// ---------------------------------------------------------------- tori

namespace {
void torusFree(TORUS* t) {
  unlinkFrom(t, gTorusList);
  if (gTorusHandles && t->handle) free_handle(gTorusHandles, t->handle);
  std::free(t->positions);
  std::free(t->uvs);
  delete t;
}

// Lays v across the tube and alternates u between 0 and 1 from pair to pair. With TORUS_MIRROR_UV
// and eight rings the step is 0.25: v climbs to 1 at edge 4 and falls back to 0 at edge 8. With
// TORUS_REBUILD_UV, odd frames run v the other way.
void torusBuildUvs(TORUS* t) {
  const int32_t rings = t->rings, strip = t->stripLength;
  const float step = (t->flags & TORUS_MIRROR_UV) ? 2.0f / float(rings) : 1.0f / float(rings);
  const bool reversed = (t->flags & TORUS_REBUILD_UV) && (gFrameCount & 1);
  auto vOf = [&](int32_t edge) {
    float v = float(edge) * step;
    if (v > 1.0f) v = 2.0f - v;
    return reversed ? 1.0f - v : v;
  };
  for (int32_t j = 0; j < rings; ++j) {
    float* uv = t->uvs + 2 * strip * j;
    for (int32_t k = 0; k < strip; ++k) {
      uv[2 * k] = (k & 2) ? 1.0f : 0.0f;
      uv[2 * k + 1] = vOf((k & 1) ? j : j + 1);
    }
  }
}

void torusDraw(CAMERA* camera, TORUS* t) {
  // A frame whose vertex buffer cannot take every ring leaves the torus out.
  if (primsVertexRoom() < uint32_t(t->rings) * uint32_t(t->stripLength)) return;
  const xmathVector4 at{{t->frame.m[12], t->frame.m[13], t->frame.m[14]}, 1.0f};
  PRIM_BLOCK* b = primsOpen(camera, &at, PRIMORDER_OT);
  if (!b) return;
  primsSetMatrix(b, &t->frame, 1);
  primsSetTextureFromVRAMTGA(b, t->sprite);
  primsSetBlend(b, 4);
  const int32_t rings = t->rings, segments = t->segments, strip = t->stripLength;
  const float R = t->majorRadius, tube = t->tubeRadius;
  const xmathVector& o = t->offset;
  // The sweep may be less than a full circle, which draws an arc. The spin is added to the angle
  // itself, so the frame matrix is passed on unchanged.
  const float sweep = (t->sweepEnd - t->sweepStart) / float(segments);
  for (int32_t j = 0; j < rings; ++j) {
    // The rings together cover half of the tube's cross-section, starting at tubeStart. From
    // -1.5708 they run from -90 to 90 degrees: the radius is R at both rims and R + tube in the
    // middle, so the outer half is drawn.
    const float p0 = t->tubeStart + float(j) * kPi / float(rings), p1 = p0 + kPi / float(rings);
    float* p = t->positions + 3 * strip * j;
    for (int32_t pair = 0; pair <= segments; ++pair) {
      const float theta = t->spin + t->sweepStart + float(pair) * sweep;
      const float c = std::cos(theta), s = std::sin(theta);
      float* up = p + 6 * pair;
      float* lo = up + 3;
      const float ru = R + tube * std::cos(p1), rl = R + tube * std::cos(p0);
      up[0] = ru * c + o.x, up[1] = tube * std::sin(p1) * t->heightScale + o.y, up[2] = ru * s + o.z;
      lo[0] = rl * c + o.x, lo[1] = tube * std::sin(p0) * t->heightScale + o.y, lo[2] = rl * s + o.z;
    }
    primsAddStripCopyTextured(b, strip, p, t->uvs + 2 * strip * j, &t->colour, 0);
  }
  primsClose(b);
}
}  // namespace

void torus_init() {
  if (!gTorusHandles) gTorusHandles = create_handle_table(TORUS_HANDLES, "torus_handles");
}

void torus_shutdown() {
  torus_clear_scene(nullptr);
  if (gTorusHandles) destroy_handle_table(gTorusHandles);
  gTorusHandles = nullptr;
}

TORUS* torus_get(uint32_t handle) {
  return gTorusHandles ? static_cast<TORUS*>(get_handle_data(gTorusHandles, handle)) : nullptr;
}

// Returns 0 for a kind outside the table, a full handle table or a failed allocation. With
// TORUS_FOLLOW_OBJECT in the flags, frame must be a SCENE_OBJECT, which is borrowed and must
// outlive the torus; otherwise it is a matrix, copied once.
uint32_t torus_create(int32_t kind, const void* frame, const xmathVector* offset, float majorRadius, uint32_t flags) {
  torus_init();
  if (kind < 0 || kind >= TORUS_KIND_COUNT) return 0;
  if (tableFull(gTorusHandles, "WARNING - dropping torus\n")) return 0;
  const TORUS_KIND& k = gTorusKinds[kind];
  TORUS* t = new TORUS();
  t->handle = alloc_handle(gTorusHandles, t);
  linkAtHead(t, gTorusList);
  t->flags = k.flags | (flags & 0xFFFFu) | FXPRIM_VISIBLE;
  t->segments = k.segments;
  t->rings = k.rings;
  t->sprite = k.sprite;
  t->majorRadius = majorRadius;
  t->tubeRadius = k.tubeRadius;
  t->heightScale = k.heightScale;
  t->alpha = k.alpha;
  t->spinSpeed = k.spin;
  t->tubeStart = k.tubeStart;
  t->sweepStart = k.sweepStart;
  t->sweepEnd = k.sweepEnd;
  if (offset) t->offset = *offset;
  if (frame && (flags & TORUS_FOLLOW_OBJECT)) {
    t->followed = const_cast<SCENE_OBJECT*>(static_cast<const SCENE_OBJECT*>(frame));
    t->frame = *objectMatrix(t->followed, gPrevMatrixBuffer);
  } else if (frame) {
    t->frame = *static_cast<const xmathMatrix*>(frame);
  } else {
    xmathIdentityMatrix(&t->frame);
  }
  // The value greyWithAlpha gives for half alpha; it holds until the first update or fade computes
  // the colour from alpha.
  t->colour = 0x3f7f7f7f;
  t->scene = scenehooks::gameScene();
  t->stripLength = uint16_t(t->segments * 2 + 2);
  t->vertexCount = uint16_t(t->rings * t->stripLength);
  t->positions = static_cast<float*>(std::calloc(size_t(t->vertexCount) * 3, sizeof(float)));
  t->uvs = static_cast<float*>(std::calloc(size_t(t->vertexCount) * 2, sizeof(float)));
  if (!t->positions || !t->uvs) {
    torusFree(t);
    return 0;
  }
  torusBuildUvs(t);
  return t->handle;
}

void torus_fade(uint32_t handle, float seconds) {
  TORUS* t = torus_get(handle);
  if (!t) return;
  startFade(t, seconds);
  t->colour = greyWithAlpha(t->alpha * 255.0f);
}

// A size of zero or less leaves that measure as it is, so a caller can change one alone. The next
// draw shows the result, since positions are computed there.
void torus_set_size(uint32_t handle, float majorRadius, float tubeRadius, float heightScale) {
  TORUS* t = torus_get(handle);
  if (!t) return;
  if (majorRadius > 0.0f) t->majorRadius = majorRadius;
  if (tubeRadius > 0.0f) t->tubeRadius = tubeRadius;
  if (heightScale > 0.0f) t->heightScale = heightScale;
}

void torus_update_all() {
  const float dt = gFrameTime;
  for (TORUS* t = gTorusList; t;) {
    TORUS* next = t->next;
    if (t->flags & FXPRIM_DEAD) {
      torusFree(t);
      t = next;
      continue;
    }
    // Reads the placement of the previous matrix buffer, as torus_create does, whereas hemispheres
    // read the current one. The null test covers a torus whose kind sets the flag but which was
    // created without an object.
    if ((t->flags & TORUS_FOLLOW_OBJECT) && t->followed) t->frame = *objectMatrix(t->followed, gPrevMatrixBuffer);
    t->spin += dt * t->spinSpeed;
    // With no time passing the coordinates are kept, so the swap on odd frames stops while time
    // stands still.
    if ((t->flags & TORUS_REBUILD_UV) && dt > 0.0f) torusBuildUvs(t);
    stepFade(t, dt);
    // Computed on every update, fading or not, so an alpha changed through torus_get needs no
    // further call.
    t->colour = greyWithAlpha(t->alpha * 255.0f);
    t = next;
  }
}

// Draws only the tori of the camera's own scene, leaving out dead ones still waiting for the
// update pass to free them.
void torus_draw_all(CAMERA* camera) {
  if (!camera) return;
  for (TORUS* t = gTorusList; t; t = t->next)
    if ((t->flags & FXPRIM_VISIBLE) && !(t->flags & FXPRIM_DEAD) && t->scene == camera->scene) torusDraw(camera, t);
}

void torus_clear_scene(SCENE* scene) {
  for (TORUS* t = gTorusList; t;) {
    TORUS* next = t->next;
    if (!scene || t->scene == scene) torusFree(t);
    t = next;
  }
}
