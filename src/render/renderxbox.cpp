// Full-screen pages drawn at once, outside the frame's recording: the failure pages of core.
#include "render/renderxbox.h"

#include <cstring>

#include "core/platform/vyx/plat.h"
#include "pc/pcrend.h"
#include "render/Print.h"
#include "render/text.h"
#include "render/xbprim.h"
#include "render/xbrendlist.h"

// Draws text pages, still images and loading icons at once, and records camera, letterbox, colour
// and full-screen quad commands into the render lists. Data for recorded commands is copied to the
// list's heap, because the commands run after the recording function has returned. The
// self-contained screens call beginScreenFrame, record, then call endScreenRecording, which swaps
// the two sets, so that they can execute the set just filled and prepare the other. The streaming
// icon uses no list and talks to the device directly.
void xbox_draw_text_page(const PLAT_TEXT_PAGE& page) {
  rend_begin_scene();
  if (page.recorded)
    rend_mark_frame_recorded();
  else
    rend_set_scene_flag(1);
  set_default_vertex_shader_constants();
  // The page's texts go into the pools of the set being recorded and are drawn from it at once.
  const int32_t set = int32_t(gOtherRenderList);
  xbprim_begin_frame(set);
  uint32_t viewport[6] = {0, 0, 640, 480, 0, 0};
  const float depth[2] = {0.0f, 1.0f};
  // The last two of the six words hold the depth range as float bits, so they are copied rather
  // than converted to integers.
  std::memcpy(&viewport[4], depth, sizeof depth);
  rend_set_viewport(viewport);
  rend_clear_viewport(7, page.clearColour);
  rend_set_z_enable_and_write(false, false);
  PrintSetFont(253);
  PrintSetColour(page.colour[0], page.colour[1], page.colour[2], page.colour[3]);
  PrintSetScale(page.scale, page.scale);
  for (int32_t i = 0; i < page.lineCount; ++i) {
    const PLAT_TEXT_LINE& line = page.lines[i];
    const char* text = line.text ? line.text : "";
    // A text from the table wins over the line's own string, but only when the id is not negative,
    // the table is loaded and its entry exists. Otherwise the string, or an empty one, is kept.
    if (line.textId >= 0 && gTextTable && gTextTable[line.textId]) text = gTextTable[line.textId];
    add_prim_text(text, line.x, line.y, line.r, line.g, line.b, line.a);
  }
  // Must use the same set that xbprim_begin_frame prepared above, since the lines were collected
  // there.
  xbox_draw_text_container(set);
  // The device refuses a present inside a scene: the scene the page began ends first.
  IDirect3DDevice8* dev = rend_get_device();
  if (dev && gInScene) dev->EndScene();
  gInScene = 0;
  rend_present();
}

// ---- camera set-up, recorded into the frame's main list ----
#include <cmath>

#include "core/gamestate.h"
#include "pc/pcrendstate.h"
#include "pc/pcrendtarget.h"
#include "pc/pcscreenfx.h"
#include "render/camera.h"
#include "render/object.h"

// Scales the reach of camera fog: xbox_camera_fog adds between 0.16 and 0.8 of it to the start
// distance for intensities from 128 down to 0.
float gFogFarDistance = 0.0f;

// Converts a viewport from a 512 by 448 space centred on (2048, 2048) into target pixels. On a 640
// by 480 target, a width of 256 centred at x 2048 gives (2048 - 128 - 1792) * 640 / 512 = 160 for
// the left edge and 320 for the width. The products use 64 bits so they cannot overflow.
void xbox_camera_viewport(const CAMERA* c, uint32_t W, uint32_t H, uint32_t out[6]) {
  const int32_t width = int32_t(int64_t(c->viewportWidth) * int64_t(W) / 512);
  const int32_t height = int32_t(int64_t(c->viewportHeight) * int64_t(H) / 448);
  const int64_t x = (int64_t(c->viewportX) - (c->viewportWidth >> 1) - 1792) * int64_t(W) / 512;
  const int64_t y = (224 - int64_t(c->viewportHeight >> 1) + c->viewportY - 2048) * int64_t(H) / 448;
  // Compared unsigned: a position left of or above the target is moved to its edge.
  uint32_t ux = uint32_t(x), uy = uint32_t(y), uw = uint32_t(width), uh = uint32_t(height);
  // A position at or past the far edge also goes back to 0, which keeps the subtractions below
  // from going under zero.
  if (ux >= W) ux = 0;
  if (uy >= H) uy = 0;
  // Cuts off what would stick out of the target: a left edge of 500 and a width of 200 on 640
  // pixels leave 140.
  if (ux + uw > W) uw = W - ux;
  if (uy + uh > H) uh = H - uy;
  out[0] = ux;
  out[1] = uy;
  out[2] = uw;
  out[3] = uh;
  const float depth[2] = {0.0f, 1.0f};
  std::memcpy(&out[4], depth, sizeof depth);
}

void xbox_camera_fog(const CAMERA* c, uint32_t* colour, float* start, float* end, float* density) {
  *start = c->fogCurrent[FOG_DISTANCE];
  // With fog off the outputs still get values, with density 0 and a far end of 900000, so that the
  // caller can record them without a case of its own.
  if (!(c->flags & CAMERA_FOG)) {
    *colour = 0xFF00FFFFu;
    *end = 900000.0f;
    *density = 0.0f;
    return;
  }
  // Intensity 128 and above gives 0.8, and 64 gives 0.4. That becomes the colour's alpha, 0.4 *
  // 255 = 102, and also pulls the end nearer: the factor 0.8 - f * f falls from 0.64 at 0.4 to
  // 0.16 at 0.8.
  const float f = std::fmin(c->fogCurrent[FOG_INTENSITY] / 128.0f * 0.8f, 0.8f);
  const uint32_t alpha = uint32_t(std::fmin(f * 255.0f, 255.0f));
  // Limits the value before the conversion, because converting a float outside the unsigned range
  // is undefined.
  auto byte = [](float v) { return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v); };
  *colour = alpha << 24 | byte(c->fogCurrent[FOG_RED]) << 16 | byte(c->fogCurrent[FOG_GREEN]) << 8 |
            byte(c->fogCurrent[FOG_BLUE]);
  *end = *start + (0.8f - f * f) * gFogFarDistance + 125.0f * gSensesVision;
  *density = f;
}

// Records targets, view, viewport, projection and fog in that order. The viewport is worked out
// before the projection because the aspect ratio comes from its final, clipped size.
void xbox_begin_camera_render(CAMERA* c) {
  const uint32_t b = gPrevMatrixBuffer & 1;
  // Flag 0x80 sends the camera into the second effects buffer; otherwise it draws to the current
  // target. The viewport is then scaled to whichever was chosen.
  const RENDER_TARGET* t = (c->flags & 0x80u) ? &gEffectsBuffer2 : pcscreenfx_get_current_target();
  render_list_add<&rend_set_render_targets>(t->colourSurface, t->depthSurface, t->clearFlags);
  // The view: the rigid inverse of the placement with its first and third columns negated.
  xmathMatrix v;
  xmathInverseMatrixQuick(&c->placement[b], &v);
  // Negating two axes together is a half turn about the third, so the handedness of the view stays
  // as it was.
  for (int i : {0, 4, 8, 12, 2, 6, 10, 14}) v.m[i] = -v.m[i];
  // Keeps the view in the camera too, under the same buffer index as the placement it was made
  // from.
  c->view[b] = v;
  render_list_add<&rend_set_view_matrix>(static_cast<const xmathMatrix*>(render_list_add_matrix(&v)));
  uint32_t viewport[6];
  xbox_camera_viewport(c, t->width, t->height, viewport);
  // The projection: the right-handed perspective of the field of view.
  const float angle = c->fieldOfView * (2.0f * 3.14159265f / 360.0f) * gFovScale * 0.5f;
  // The angle was already halved once above, and is halved again here. A field of view of 90 with
  // a scale of 1 gives tan(22.5 degrees) = 0.414 and a yScale of about 2.414.
  const float yScale = 1.0f / std::tan(angle / 2.0f);
  // An empty viewport height counts as aspect 1 instead of dividing by zero.
  const float aspect = (viewport[3] ? float(viewport[2]) / float(viewport[3]) : 1.0f) * gAspectCorrection;
  const float n = c->nearDistance, f = c->farDistance;
  xmathMatrix p{};
  p.m[0] = yScale / aspect;
  p.m[5] = yScale;
  // Together with elements 11 and 14 this maps a view z of -n to depth 0 and -f to depth 1, so the
  // two distances must differ.
  p.m[10] = f / (n - f);
  p.m[11] = -1.0f;
  p.m[14] = n * f / (n - f);
  render_list_add<&rend_set_proj_matrix>(static_cast<const xmathMatrix*>(render_list_add_matrix(&p)));
  // The array is a local, so the list needs its own copy. If the heap has no space the viewport
  // command is left out and the rest is still recorded.
  const void* vp = render_list_heap_alloc(sizeof viewport, 4, viewport);
  if (vp)
    render_list_add<static_cast<void (*)(const uint32_t*)>(&rend_set_viewport)>(static_cast<const uint32_t*>(vp));
  uint32_t colour = 0;
  float start = 0, end = 0, density = 0;
  xbox_camera_fog(c, &colour, &start, &end, &density);
  render_list_add<&rend_set_fog_color>(colour);
  // The command takes unsigned words, so the floats travel as their bit patterns and not as
  // rounded integers.
  render_list_add<&rend_set_fog_attributes>(std::bit_cast<uint32_t>(start), std::bit_cast<uint32_t>(end),
                                            std::bit_cast<uint32_t>(density));
}


// ---- letterbox and colour state, recorded into the frame's main list ----
#include <algorithm>

#include "core/platform/vyx/pcwin.h"
#include "pc/pcdraw.h"
#include "pc/pcneeds.h"
#include "pc/pcshaders.h"
#include "render/appresource.h"
#include "render/world.h"
#include "render/xbworld.h"

const float gDefaultLightColour[3] = {128, 128, 128};
// While nonzero, both loading indicators return before they draw or advance the icon.
uint8_t gLoadingIndicatorSuppressed = 0;
// Shared by the loading screen and the streaming icon, so the animation carries on when one takes
// over from the other.
uint32_t gLoadingIconCounter = 0;

namespace {
using ViewportWords = void (*)(const uint32_t*);
using ViewportRecord = void (*)(const D3DVIEWPORT8*);

void recordViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
  uint32_t words[6] = {x, y, width, height, 0, 0};
  const float depth[2] = {0.0f, 1.0f};
  std::memcpy(&words[4], depth, sizeof depth);
  // The command keeps a pointer and runs later, so it needs a copy that outlives this call.
  // Nothing is recorded when the heap is full.
  const void* copy = render_list_heap_alloc(sizeof words, 4, words);
  if (copy) render_list_add<static_cast<ViewportWords>(&rend_set_viewport)>(static_cast<const uint32_t*>(copy));
}

// Takes a slot of the frame's vector heap, fills all four components (the heap sets w to 1 on
// its own) and records F with it.
template <void (*F)(const float*)>
xmathVector4* recordVec4(const xmathVector4& v) {
  xmathVector4* slot = render_list_add_vec4(nullptr);
  if (!slot) return nullptr;
  *slot = v;
  // The command points at the slot, so a change made through the returned pointer before the list
  // executes changes the colour that is applied.
  render_list_add<F>(reinterpret_cast<const float*>(slot));
  return slot;
}

// The slots of the latest colour commands, held so that callers can reach recorded values. They
// point into the frame's vector heap and are null after xbox_forget_colour_records or when no slot
// was available.
xmathVector4* gLastObjectColour = nullptr;
xmathVector4* gLastLightColour = nullptr;
}  // namespace

xmathVector4* xbox_last_object_colour() { return gLastObjectColour; }
xmathVector4* xbox_last_light_colour() { return gLastLightColour; }
void xbox_forget_colour_records() { gLastObjectColour = gLastLightColour = nullptr; }

void xbox_draw_letterbox(CAMERA* c) {
  // A border below 2 halves to a bar of zero rows, so there is nothing to draw. The same test
  // keeps negative borders out of the unsigned conversion below.
  if (!c || !(c->flags & CAMERA_ACTIVE) || (c->flags & (CAMERA_DYING | CAMERA_NEW)) || c->border < 2) return;
  const uint32_t W = gScreenWidthPixels, H = gScreenHeightPixels;
  // Each bar gets half the border: 60 gives 30 rows at the top and 30 at the bottom. The limit
  // keeps H - bar from going below zero.
  const uint32_t bar = std::min<uint32_t>(uint32_t(c->border / 2), H);
  // The bars are made by narrowing the viewport and clearing it to black, so they need no
  // vertices, shader or texture.
  recordViewport(0, 0, W, bar);
  render_list_add<&rend_clear_viewport>(7u, 0xFF000000u);
  recordViewport(0, H - bar, W, bar);
  render_list_add<&rend_clear_viewport>(7u, 0xFF000000u);
  // Without this the commands recorded next would be confined to the bottom bar.
  render_list_add<static_cast<ViewportRecord>(&rend_set_viewport)>(static_cast<const D3DVIEWPORT8*>(&gScreenViewport));
}

void xbox_set_object_colour(const xmathVector4* c) {
  const float s = gAmbientLightScale;
  // Colour is scaled by the ambient light but alpha is not: a w of 127.5 becomes 1 and 255 becomes
  // 2. Each component is capped at 4.
  const xmathVector4 v{{std::min(c->x * s, 4.0f), std::min(c->y * s, 4.0f), std::min(c->z * s, 4.0f)},
                       std::min(c->w / 127.5f, 4.0f)};
  gLastObjectColour = recordVec4<&rend_set_material_colour>(v);
}

void xbox_set_light_colour(const float* c) {
  const xmathVector4 v{{std::min(c[0] * gLightColourScale[0], 4.0f), std::min(c[1] * gLightColourScale[1], 4.0f),
                        std::min(c[2] * gLightColourScale[2], 4.0f)},
                       1.0f};
  gLastLightColour = recordVec4<&rend_set_light_colour_override>(v);
}

void xbox_set_ambient_white() { recordVec4<&rend_set_ambient_light>(xmathVector4{{1.0f, 1.0f, 1.0f}, 1.0f}); }

// Takes the scene's values as they are, without the scaling and the cap of the two colour
// functions above.
void xbox_set_scene_ambient(const SCENE* scene) {
  recordVec4<&rend_set_ambient_light>(xmathVector4{{scene->worldAmbient[0], scene->worldAmbient[1], scene->worldAmbient[2]}, 1.0f});
}

// ---- the self-contained screens: recorded and executed at once ----
namespace {
IDirect3DTexture8* packTexture(int pack, uint32_t index) {
  // Returns null for a pack that is not loaded or an index beyond its textures, so callers can ask
  // before the packs are there.
  if (!gSystemTexturesLoaded[pack]) return nullptr;
  const CXBPackedResource& r = gSystemTextures[pack].resource;
  return r.textures && index < r.textureCount ? r.textures[index] : nullptr;
}

// The loading word of the language: French and German have their own, Spanish and Italian none.
IDirect3DTexture8* loadingWordTexture() {
  switch (textGetLanguage()) {
    case 1:
    case 3: return packTexture(1, 0);
    case 2:
    case 4: return nullptr;
    default: return packTexture(0, 6);
  }
}

// The icon's next animation frame: system textures 2 to 5 in turn.
IDirect3DTexture8* nextIconTexture() {
  // Advances before use, so from 0 the first call shows texture 3, then 4, 5 and 2. The mask keeps
  // the counter within 0 to 3.
  gLoadingIconCounter = (gLoadingIconCounter + 1) & 3;
  return packTexture(0, gLoadingIconCounter + 2);
}

// A fresh recording in gOtherRenderList for a frame that is drawn; true when the dynamic
// buffers were locked on entry.
bool beginScreenFrame() {
  // Asked before the new frame begins, because the caller needs the state it found in order to
  // lock the buffers again at the end.
  const bool locked = xbprim_dynamic_VBs_locked();
  rend_mark_frame_recorded();
  xbprim_begin_frame(int32_t(gOtherRenderList));
  if (!locked) xbprim_lock_dynamic_VBs(int32_t(gOtherRenderList));
  return locked;
}

// Closes the recording and makes it the set executed now, as the main loop's flip does.
void endScreenRecording() {
  pcscreenfx_flush_to_backbuffer();
  // The end mark has to be written before the swap, and after the flush has added its commands, or
  // the flush would lie outside the list.
  render_list_end(gRenderListPtr);
  // The four indices flip together, so matrices, commands and vertices of one recording stay
  // matched. After this gRenderList names the set just recorded.
  gMatrixBuffer ^= 1;
  gPrevMatrixBuffer ^= 1;
  gRenderList ^= 1;
  gOtherRenderList ^= 1;
}

void recordCurrentTargets() {
  const RENDER_TARGET* t = pcscreenfx_get_current_target();
  render_list_add<&rend_set_render_targets>(t->colourSurface, t->depthSurface, t->clearFlags);
}

void recordScreenViewport() {
  recordViewport(gScreenViewport.X, gScreenViewport.Y, gScreenViewport.Width, gScreenViewport.Height);
}

// Four white vertices of the immediate format at depth z: corners top-left, top-right,
// bottom-right, bottom-left, with their texture coordinates.
uint32_t writeQuad(float left, float right, float top, float bottom, float z, const float uv[8]) {
  PRIM_VERTEX v[4] = {};
  const float xs[4] = {left, right, right, left}, ys[4] = {top, top, bottom, bottom};
  for (int i = 0; i < 4; ++i) {
    v[i].x = xs[i];
    v[i].y = ys[i];
    v[i].z = z;
    v[i].colour = 0xFFFFFFFFu;
    v[i].u = uv[2 * i];
    v[i].v = uv[2 * i + 1];
  }
  // Without a device there is no buffer to write into, and nothing to draw.
  if (!gPrimVertexBuffer || !gPrimVertexBuffer->writePtr) return 0;
  // Read before writing, since the draw command needs the index of the quad's first vertex.
  const uint32_t first = gPrimVertexBuffer->writeCount;
  xbprim_write_vertices(gPrimVertexBuffer, v, 4);
  return first;
}

// Meaningful only after endScreenRecording, when gRenderList selects the buffer that the screen's
// vertices were written to.
const VERTEX_BUFFER* executedT1() { return &gRenderListT1VB[gRenderList & 1]; }

constexpr float kIconLeft = 0.75f, kIconRight = 0.8671875f, kWordLeft = 0.3984375f, kWordRight = 0.73046875f;
// The icon and the word share their top and bottom edges, so they stand side by side on one line.
constexpr float kIconTop = -0.5625f, kIconBottom = -0.7053572f;
constexpr float kIconUv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
using TextureRecord = void (*)(uint32_t, IDirect3DBaseTexture8*);
using DrawPrimRecord = bool (*)(uint32_t, uint32_t, uint32_t, const VERTEX_BUFFER*);
using StreamRecord = void (*)(uint32_t, const VERTEX_BUFFER*);
}  // namespace

void xbox_show_quickie_image(const char* fileName) {
  char name[256];
  const char* file = fileName ? fileName : "";
  // Accepts the name of an .xpr file as it is, and turns a .tga name into its .xpr counterpart:
  // "title.tga" loads "title.xpr". A name with neither, or a .tga name too long for the buffer,
  // returns before anything is loaded or drawn.
  if (!std::strstr(file, ".xpr")) {
    const char* tga = std::strstr(file, ".tga");
    if (!ASSERT(tga && std::strlen(file) < sizeof name, "Bad resource filename for quickie load")) return;
    std::memcpy(name, file, std::strlen(file) + 1);
    // Both extensions have four characters, so overwriting in place keeps the terminator copied
    // above.
    std::memcpy(name + (tga - file), ".xpr", 4);
    file = name;
  }
  Texture_Palette image;
  image.load_resource("quickie_load", file);
  const CXBPackedResource& r = image.resource;
  IDirect3DTexture8* texture = r.textures && r.textureCount ? r.textures[0] : nullptr;

  const bool locked = beginScreenFrame();
  recordCurrentTargets();
  recordScreenViewport();
  render_list_add<&rend_clear_viewport>(7u, 0xFF000000u);
  render_list_add<static_cast<void (*)(int32_t, uint32_t)>(&shaders_set)>(int32_t(0x88), 0u);
  render_list_add<static_cast<TextureRecord>(&rend_set_texture_surface)>(
      0u, static_cast<IDirect3DBaseTexture8*>(texture));
  // The top corners get v 1 and the bottom corners v 0, so the picture is read upside down
  // compared with kIconUv.
  const float uv[8] = {0, 1, 1, 1, 1, 0, 0, 0};
  const uint32_t first = writeQuad(-1.0f, 1.0f, 1.0f, -1.0f, 0.0f, uv);
  // Type 6 is a triangle fan, which makes the quad from its four corners in 2 triangles.
  render_list_add<static_cast<DrawPrimRecord>(&rend_execute_draw_prim)>(
      6u, first, 2u, static_cast<const VERTEX_BUFFER*>(gPrimVertexBuffer));
  endScreenRecording();

  render_list_check_usage();
  rend_begin_scene();
  set_default_vertex_shader_constants();
  rend_set_z_enable_and_write(0, 0);
  rend_set_cull_mode(1);
  // Has to follow endScreenRecording, because executedT1 depends on the swapped index.
  rend_set_stream(0, executedT1());
  execute_render_list(gRenderLists[gRenderList & 1].main);
  rend_stub_true();
  rend_end_scene();
  rend_stub_true();
  rend_stub_true();

  // The recorded list refers to the image's texture, so the image may only be released once the
  // list has executed.
  image.release_resource();
  xbprim_begin_frame(int32_t(gOtherRenderList));
  // Gives the caller back locked buffers if it had them. They belong to the other set now, since
  // the indices were swapped.
  if (locked) xbprim_lock_dynamic_VBs(int32_t(gOtherRenderList));
}

void xbox_show_loading_progress(float, float) {
  if (gLoadingIndicatorSuppressed) return;
  IDirect3DTexture8* word = loadingWordTexture();
  IDirect3DTexture8* icon = nextIconTexture();
  const bool locked = beginScreenFrame();
  render_list_add<static_cast<void (*)(int32_t, uint32_t)>(&shaders_set)>(int32_t(0x86), 0u);
  // Both quads are written to the buffer first, and each draw later picks its own by its first
  // index.
  const uint32_t first = writeQuad(kIconLeft, kIconRight, kIconTop, kIconBottom, 1.0f, kIconUv);
  // Languages without a word get index 0 here, which is not used because the draw below is skipped
  // too.
  const uint32_t wordFirst = word ? writeQuad(kWordLeft, kWordRight, kIconTop, kIconBottom, 1.0f, kIconUv) : 0;
  render_list_add<&rend_set_final_blend>(int32_t(0));
  recordCurrentTargets();
  recordScreenViewport();
  const VERTEX_BUFFER* t1 = gPrimVertexBuffer;
  render_list_add<static_cast<TextureRecord>(&rend_set_texture_surface)>(0u, static_cast<IDirect3DBaseTexture8*>(icon));
  render_list_add<static_cast<DrawPrimRecord>(&rend_execute_draw_prim)>(6u, first, 2u, t1);
  if (word) {
    render_list_add<static_cast<TextureRecord>(&rend_set_texture_surface)>(0u, static_cast<IDirect3DBaseTexture8*>(word));
    render_list_add<static_cast<DrawPrimRecord>(&rend_execute_draw_prim)>(6u, wordFirst, 2u, t1);
  }
  endScreenRecording();

  render_list_check_usage();
  rend_begin_scene();
  set_default_vertex_shader_constants();
  rend_set_z_enable_and_write(0, 0);
  rend_set_cull_mode(1);
  // The alpha test is on only while this list executes and is switched off directly afterwards.
  rend_set_alpha_test(1);
  rend_set_stream(0, executedT1());
  execute_render_list(gRenderLists[gRenderList & 1].main);
  rend_set_alpha_test(0);
  rend_stub_true();
  xbprim_begin_frame(int32_t(gOtherRenderList));
  rend_end_scene();
  if (locked) xbprim_lock_dynamic_VBs(int32_t(gOtherRenderList));
}

// Draws through the device with vertices from the stack, so it touches neither the render lists
// nor the dynamic buffers. A recording in progress is not disturbed, unlike with the loading
// screen above.
void xbox_draw_streaming_icon(float, float) {
  if (gLoadingIndicatorSuppressed) return;
  IDirect3DTexture8* icon = nextIconTexture();
  IDirect3DTexture8* word = loadingWordTexture();
  IDirect3DDevice8* dev = rend_get_device();
  if (!dev) return;
  struct IconVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
  };
  // The device reads the vertices by the format flags set below, so the fields must keep this
  // order and have no padding.
  static_assert(sizeof(IconVertex) == 24, "XYZ | DIFFUSE | TEX1 is 24 bytes");
  auto quad = [](float left, float right, IconVertex out[4]) {
    const float xs[4] = {left, right, right, left}, ys[4] = {kIconTop, kIconTop, kIconBottom, kIconBottom};
    for (int i = 0; i < 4; ++i) out[i] = {xs[i], ys[i], 1.0f, 0xFFFFFFFFu, kIconUv[2 * i], kIconUv[2 * i + 1]};
  };
  dev->SetRenderState(D3DRS_ZENABLE, 0);
  dev->SetRenderState(D3DRS_ZWRITEENABLE, 0);
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  dev->SetViewport(&gScreenViewport);
  dev->SetRenderState(D3DRS_ALPHATESTENABLE, 1);
  dev->SetTexture(0, icon);
  dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  IconVertex v[4];
  quad(kIconLeft, kIconRight, v);
  // The device copies the vertices during this call, which is why the same array can be refilled
  // for the word.
  dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(IconVertex));
  if (word) {
    dev->SetTexture(0, word);
    quad(kWordLeft, kWordRight, v);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(IconVertex));
  }
}

// ---- full-screen quads for the screen effects ----
uint32_t xbox_add_fullscreen_quad(RENDER_TARGET* target, uint32_t, uint32_t colour, uint32_t toSubList) {
  // Colour 0 stands for opaque white, so a fully transparent black quad cannot be asked for this
  // way.
  if (colour == 0) colour = 0xFFFFFFFFu;
  const float w = float(target->textureWidth), h = float(target->textureHeight);
  const float sw = float(gScreenWidthPixels), sh = float(gScreenHeightPixels);
  // Texture coordinates are in screen pixels and not 0 to 1, while the corner positions follow the
  // target's texture size.
  const float uv[8] = {0, 0, sw, 0, sw, sh, 0, sh};
  PRIM_VERTEX v[4] = {};
  const float xs[4] = {0, w, w, 0}, ys[4] = {0, 0, h, h};
  for (int i = 0; i < 4; ++i) {
    v[i].x = xs[i];
    v[i].y = ys[i];
    v[i].z = 1.0f;
    v[i].colour = colour;
    v[i].u = uv[2 * i];
    v[i].v = uv[2 * i + 1];
  }
  xbprim_write_vertices(gPrimVertexBuffer, v, 4);
  if (toSubList)
    render_list_add_sub<static_cast<void (*)(RENDER_TARGET*)>(&pcscreenfx_cmd_nop)>(target);
  else
    render_list_add<static_cast<void (*)(RENDER_TARGET*)>(&pcscreenfx_cmd_nop)>(target);
  return gPrimVertexBuffer ? gPrimVertexBuffer->writeCount : 0;
}

void xbox_add_rotated_fullscreen_quad(float xScale, float yScale, uint32_t alpha, uint32_t rgb, float angle) {
  // Alpha is capped so that it fits the top byte: 300 becomes 255 and does not lose its high bits
  // in the shift.
  const uint32_t colour = std::min<uint32_t>(alpha, 255) << 24 | (rgb & 0xFFFFFF);
  const float c = std::cos(angle), s = std::sin(angle);
  const float W = float(gScreenWidthPixels), H = float(gScreenHeightPixels);
  const float cx[4] = {-1, -1, 1, 1}, cy[4] = {-1, 1, 1, -1};
  const float sx[4] = {0, W, W, 0}, sy[4] = {0, 0, H, H};
  // The size of the used part of the effects buffer in texels, by which the 0 to 1 coordinates
  // below are multiplied.
  const float bw = float(gEffectsBuffer.width) * gScreenXScale, bh = float(gEffectsBuffer.height) * gScreenYScale;
  PRIM_VERTEX v[4] = {};
  for (int i = 0; i < 4; ++i) {
    // The screen corners stay put and the sampled area turns and scales about its centre. With
    // angle 0 and xScale 2, u runs from -0.5 to 0.5, which becomes 0.25 to 0.75 of the buffer, so
    // the picture appears twice as large. Neither scale may be zero.
    const float u = (c * cx[i] + s * cy[i]) / xScale, t = (c * cy[i] - s * cx[i]) / yScale;
    v[i].x = sx[i];
    v[i].y = sy[i];
    v[i].z = 1.0f;
    v[i].colour = colour;
    v[i].u = (u + 1.0f) / 2.0f * bw;
    v[i].v = (t + 1.0f) / 2.0f * bh;
  }
  // Noted before the write, because the copy command recorded below has to start from this quad's
  // first vertex.
  const uint32_t first = gPrimVertexBuffer ? gPrimVertexBuffer->writeCount : 0;
  xbprim_write_vertices(gPrimVertexBuffer, v, 4);
  render_list_add<&pcscreenfx_effects_to_backbuffer>(&gEffectsBuffer, int32_t(4), first, 1u, 0u);
}
