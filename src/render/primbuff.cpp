// The primitive buffer: prim blocks recorded into the sub-routine list.
#include "render/primbuff.h"

#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "pc/pcdraw.h"
#include "pc/pcneeds.h"
#include "pc/pcrendstate.h"
#include "pc/pcrendtarget.h"
#include "pc/pcshaders.h"
#include "render/appresource.h"
#include "render/model.h"
#include "render/vramtex.h"
#include "render/world.h"
#include "render/xbprim.h"
#include "render/xbrendlist.h"

namespace {
// Turns immediate-style drawing calls into commands in the sub-routine list, which run later.
// primsOpen makes a record that holds the current gPrimCommandPtr, so the commands written up to
// primsClose form one run starting there. In between, the setters append state commands, and the
// add functions end in addVertices, which streams the vertices and appends one draw. All callers
// share the single gBlock, so a block has to be closed before the next one opens. The flags
// gathered on the way tell primsClose which states to reset.
PRIM_BLOCK gBlock;
bool gBlockOpen = false;
// One static record is enough, because a second block cannot open while the first is open and this
// record goes into no ordered list.
ORDERED_PRIM gNowRecord;  // the record of PRIMORDER_NOW blocks

// The back end's default alpha-test function and reference: nothing assigns them.
constexpr uint32_t kDefaultAlphaFunc = 0, kDefaultAlphaRef = 0;

// Operations with overloads, as the lists record them.
void opShadersSet(int32_t type, uint32_t ps) { shaders_set(type, ps); }
void opDrawPrim(uint32_t type, uint32_t first, uint32_t count, const VERTEX_BUFFER* vb) {
  rend_execute_draw_prim(type, first, count, vb);
}
void opTexture(uint32_t stage, IDirect3DBaseTexture8* texture) { rend_set_texture_surface(stage, texture); }
void opLinearTexture(uint32_t stage, IDirect3DBaseTexture8* texture) { rend_set_linear_texture_surface(stage, texture); }
void opTraceSub(const char* name) { rend_trace_sub_render_list(name); }
void opExecute(const RL_WORD* list) { execute_render_list(list); }

// Untextured geometry is drawn with the second texture of the first system pack. Null when that
// pack has no textures or fewer than two.
IDirect3DBaseTexture8* whiteTexture() {
  const CXBPackedResource& pack = gSystemTextures[0].resource;
  return pack.textures && pack.textureCount > 1 ? pack.textures[1] : nullptr;
}

void setTexture(PRIM_BLOCK* b, IDirect3DBaseTexture8* texture) {
  // The block remembers its last texture, so binding the same one again costs no command. A fresh
  // block starts at null, so asking for null first records nothing either.
  if (texture == b->texture) return;
  b->texture = texture;
  render_list_add_sub<&opTexture>(0u, texture);
}
}  // namespace

// Has a single signature and external linkage, so its address can be recorded directly as a list
// command for either texture stage.
void primsCmdSetTextureAddress(uint32_t stage, uint32_t u, uint32_t v) { rend_set_texture_address(stage, u, v); }

void primsResetOpenBlock() { gBlockOpen = false; }
bool primsBlockIsOpen() { return gBlockOpen; }

// Returns the shared block, or null when it cannot open. gBlockOpen is set only at the end, so a
// refused call leaves no block open and the caller may try again.
PRIM_BLOCK* primsOpen(const CAMERA* camera, const xmathVector4* position, int32_t order) {
  if (!ASSERT(!gBlockOpen, "Prim block is already open")) return nullptr;
  // With no visible camera the sorted and overlay orders are refused, while PRIMORDER_NOW still
  // opens. The caller may go on with the null block, since the setters and add functions ignore
  // it.
  if (gVisibleCameraCount == 0 && order != PRIMORDER_NOW) return nullptr;
  // The record takes the current gPrimCommandPtr as the start of its run, so it must be filled
  // before the block's first command is written.
  ORDERED_PRIM* r = order == PRIMORDER_NOW ? &gNowRecord : render_list_alloc_ordered();
  if (!r) return nullptr;
  *r = ORDERED_PRIM{nullptr, 0.0f, PRIM_DRAW_SUB_LIST, 1, nullptr, gPrimCommandPtr};
  switch (order) {
    case PRIMORDER_OT: {
      if (!ASSERT(camera != nullptr, "primsOpen() - Camera must be specified for PRIMORDER_OT")) return nullptr;
      // A z of exactly 600000 is a marker: it gets the fixed key 1.0e10 instead of a computed
      // depth. Without a position the key is 0.
      if (position && position->z == 600000.0f) r->key = 1.0e10f;
      else r->key = position ? render_list_depth_key(camera, position) : 0.0f;
      CAMERA_RENDER_LISTS* lists = render_list_camera_lists(camera);
      render_list_insert_ordered(lists ? &lists->ordered : nullptr, r);
      render_list_add_sub<&opShadersSet>(0x83, 0u);
      break;
    }
    case PRIMORDER_OVERLAY: {
      if (!ASSERT(camera != nullptr, "primsOpen() - Camera must be specified for PRIMORDER_OVERLAY")) return nullptr;
      // Overlay blocks all share the key 1, so depth plays no part in their order.
      r->key = 1.0f;
      CAMERA_RENDER_LISTS* lists = render_list_camera_lists(camera);
      render_list_insert_ordered(lists ? &lists->overlay : nullptr, r);
      render_list_add_sub<&opShadersSet>(0x83, 0u);
      break;
    }
    case PRIMORDER_NOW:
      // The main list gets a jump to the place where this block's commands are about to be
      // written. The target is still unwritten here, which is fine because the jump is only
      // followed when the main list executes.
      render_list_add<&opExecute>(static_cast<const RL_WORD*>(gPrimCommandPtr));
      render_list_add_sub<&opTraceSub>(r->name);
      render_list_add_sub<&opShadersSet>(0x83, 0u);
      break;
    default:
      ASSERT(0, "Invalid primOrder");
      return nullptr;
  }
  // Every block starts from the same blend, alpha test and transform, so nothing set by an earlier
  // block's run leaks into these states.
  render_list_add_sub<&rend_set_final_blend>(3);
  render_list_add_sub<&rend_set_alpha_test>(0u);
  render_list_add_sub<&rend_set_alpha_test_func>(kDefaultAlphaFunc, kDefaultAlphaRef);
  render_list_add_sub<&rend_set_view_proj_transform>();
  // Resets the texture memory, flags, UV bounds and trickery switch left by the previous block.
  // The fields below must be set after this.
  gBlock = PRIM_BLOCK{};
  gBlock.order = primOrder(order);
  gBlock.camera = camera;
  gBlock.record = r;
  gBlockOpen = true;
  // Depth-sorted blocks start in world mode with a z bias of 8. The flag makes primsClose put the
  // bias back to 0.
  if (order == PRIMORDER_OT) {
    render_list_add_sub<&rend_set_z_bias>(8u);
    gBlock.flags |= PRIM_FLAG_WORLD;
  }
  return &gBlock;
}

// Appends the resets before the terminator, because commands after it would not belong to this
// block's run.
void primsClose(PRIM_BLOCK* b) {
  if (!b) return;
  // Mask 7 is colour without alpha, the state a block without a mask of its own is drawn in.
  if (b->flags & PRIM_FLAG_COLOUR_MASK) render_list_add_sub<&rend_set_color_write_enable_flags>(7u);
  if (b->flags & PRIM_FLAG_ALPHA_TEST) {
    render_list_add_sub<&rend_set_alpha_test>(0u);
    render_list_add_sub<&rend_set_alpha_test_func>(kDefaultAlphaFunc, kDefaultAlphaRef);
  }
  if (b->flags & PRIM_FLAG_WORLD) render_list_add_sub<&rend_set_z_bias>(0u);
  b->flags = 0;
  // Writes the end mark and steps over it, so that the next block's run begins just behind this
  // one. When the list has no room left, the pointer stays where it is.
  if (render_list_sub_room(0)) {
    render_list_end(gPrimCommandPtr);
    ++gPrimCommandPtr;
  }
  gBlockOpen = false;
}

// --- transforms ---

void primsSetMatrix(PRIM_BLOCK* b, const xmathMatrix* m, int32_t worldMode) {
  if (!b) return;
  // World mode combines m with the camera's view and projection, or uses those alone when m is
  // null. It also sets the bias that primsClose takes back through PRIM_FLAG_WORLD.
  if (worldMode) {
    if (m) render_list_add_sub<&rend_calc_and_set_world_view_proj_transform>(render_list_add_matrix(m));
    else render_list_add_sub<&rend_set_view_proj_transform>();
    render_list_add_sub<&rend_set_z_bias>(8u);
    b->flags |= PRIM_FLAG_WORLD;
  } else if (m) {
    // Outside world mode a given matrix replaces the view and projection for this block, and the
    // mirror setting is not consulted.
    render_list_add_sub<&rend_set_temp_view_proj_transform>(render_list_add_matrix(m));
  } else if (!b->mirror) {
    render_list_add_sub<&rend_set_curr_proj_transform>();
  } else {
    // Without a matrix a nonzero mirror, which is the default of a fresh block, records an
    // identity with x negated. Elements 0, 5, 10 and 15 are the diagonal, hence the step of 5.
    xmathMatrix mirror{};
    for (int i = 0; i < 4; ++i) mirror.m[i * 5] = 1.0f;
    mirror.m[0] = -1.0f;
    render_list_add_sub<&rend_calc_and_set_temp_view_proj_transform>(render_list_add_matrix(&mirror));
  }
}

// Builds a matrix for a 512 by 448 screen with y pointing down. With origin (0, 0) the point (0,
// 0) goes to (-1, 1) and (512, 448) goes to (1, -1). An origin of 0.5 puts the point (0, 0) at the
// centre.
void primsSetScreen2DTransform(PRIM_BLOCK* b, float originX, float originY) {
  if (!b) return;
  xmathMatrix m{};
  for (int i = 0; i < 4; ++i) m.m[i * 5] = 1.0f;
  m.m[0] = 1.0f / 256.0f;
  m.m[5] = -2.0f / 448.0f;
  m.m[12] = (originX - 0.5f) * 2.0f;
  m.m[13] = (originY - 0.5f) * -2.0f;
  primsSetMatrix(b, &m, 0);
}

// Works on a unit square with x reversed and y pointing up: with origin (0, 0) the point (0, 0)
// goes to (1, -1) and (1, 1) goes to (-1, 1).
void primsSetUnitScreenTransform(PRIM_BLOCK* b, float originX, float originY) {
  if (!b) return;
  xmathMatrix m{};
  for (int i = 0; i < 4; ++i) m.m[i * 5] = 1.0f;
  m.m[0] = -2.0f;
  m.m[5] = 2.0f;
  m.m[12] = (originX - 0.5f) * -2.0f;
  m.m[13] = (originY - 0.5f) * 2.0f;
  primsSetMatrix(b, &m, 0);
}

// Records nothing by itself. It takes effect in a later primsSetMatrix call that has no matrix and
// no world mode, so it must come before that call.
void primsSetMirrorX(PRIM_BLOCK* b, uint32_t flag) {
  if (b) b->mirror = flag;
}

// --- render states ---

void primsSetBlendAndShader(PRIM_BLOCK* b, int32_t kind, uint32_t shader) {
  if (!b) return;
  // The shader is left alone for kind 0 and for the value 0x7FFFFFFF, which means no change. The
  // blend is recorded in either case.
  if (kind != 0 && shader != 0x7FFFFFFF) render_list_add_sub<&shaders_set_adapt_ps>(shader);
  render_list_add_sub<&rend_set_final_blend>(kind);
}

void primsSetBlend(PRIM_BLOCK* b, int32_t kind) {
  // Kinds 1, 3 and 4 bring their own pixel shader, 5, 7 and 6. Any other kind changes the blend
  // only and keeps the shader set before.
  const uint32_t adapted = kind == 1 ? 5 : kind == 3 ? 7 : kind == 4 ? 6 : 0x7FFFFFFF;
  primsSetBlendAndShader(b, kind, adapted);
}

void primsSetPixelShader(PRIM_BLOCK* b, uint32_t shader) {
  if (b) render_list_add_sub<&shaders_set_adapt_ps>(shader);
}

void primsSetColourWriteMask(PRIM_BLOCK* b, uint32_t noColour, uint32_t noAlpha) {
  if (!b) return;
  // Bits 0 to 2 enable colour and bit 3 alpha. With noColour set and noAlpha clear the mask is 8,
  // so only alpha is written; with both clear it is 15.
  const uint32_t mask = (noColour ? 0u : 7u) | (noAlpha ? 0u : 8u);
  render_list_add_sub<&rend_set_color_write_enable_flags>(mask);
  b->flags |= PRIM_FLAG_COLOUR_MASK;
}

void primsSetDepthAndAlphaTest(PRIM_BLOCK* b, uint32_t alphaFunc, uint32_t alphaRef, uint32_t, uint32_t depthTest) {
  if (!b) return;
  render_list_add_sub<&rend_set_z_enable>(depthTest);
  // Function 8 switches the test off, and any other value switches it on. The flag below makes
  // primsClose return the test to the defaults.
  render_list_add_sub<&rend_set_alpha_test>(alphaFunc != 8 ? 1u : 0u);
  render_list_add_sub<&rend_set_alpha_test_func>(alphaFunc, alphaRef);
  b->flags |= PRIM_FLAG_ALPHA_TEST;
}

void primsSetZWriteEnable(PRIM_BLOCK* b, uint32_t enable) {
  if (!b) return;
  render_list_add_sub<&rend_set_z_write_enable>(enable);
  b->flags |= PRIM_FLAG_Z_WRITE;
}

void primsSetCullMode(PRIM_BLOCK* b, uint32_t mode) {
  if (b) render_list_add_sub<&rend_set_cull_mode>(mode);
}

void primsSetTextureWrap(PRIM_BLOCK* b, uint32_t wrapU, uint32_t wrapV) {
  // Applies to stage 0 only. The values 1 and 3 are Direct3D's wrap and clamp address modes.
  if (b) render_list_add_sub<&primsCmdSetTextureAddress>(0u, wrapU ? 1u : 3u, wrapV ? 1u : 3u);
}

// Besides selecting the shader, the switch redirects primsAddStripCopyTextured to the two-texture
// version. Shader 131 is the 0x83 that primsOpen sets, so turning it off restores the opening
// state.
void primsSetTrickery(PRIM_BLOCK* b, uint32_t on) {
  if (!b) return;
  b->trickery = on;
  render_list_add_sub<&opShadersSet>(on ? 132 : 131, 0u);
}

// --- textures ---

void primsSetTextureFromVRAMTGA(PRIM_BLOCK* b, int32_t sprite) {
  if (!b) return;
  if (!ASSERT(sprite >= 0 && sprite < int32_t(VRAM_SPRITE_COUNT),
              "primsSetTextureFromVRAMTGA() - sprite index out of range"))
    return;
  const VRAM_SPRITE* s = vramtexGetSprite(sprite);
  if (!s) return;
  // The bounds are stored even if the page is already bound, since different sprites can lie on
  // one page. addVertices later maps 0..1 into them: with uMin 0.25 and uMax 0.5, an input of 0.5
  // becomes 0.375.
  b->uMin = s->uMin, b->vMin = s->vMin, b->uMax = s->uMax, b->vMax = s->vMax;
  setTexture(b, vramtexGetPageTexture(s->page));
}

void primsSetTextureFromModel(PRIM_BLOCK* b, const MODEL* model, int32_t index) {
  if (!b) return;
  const CXBPackedResource* r = model ? model->resource : nullptr;
  // A missing model, resource or texture array counts as zero textures, so the range check below
  // rejects every index and r is not dereferenced.
  const int32_t count = r && r->textures ? int32_t(r->textureCount) : 0;
  if (!ASSERT(index >= 0 && index < count, "primsSetTextureFromModel() - model texture index out of range")) return;
  b->uMin = b->vMin = 0, b->uMax = b->vMax = 1;
  setTexture(b, r->textures[index]);
}

void primsMarkPaletteTexture(PRIM_BLOCK* b) {
  if (b) b->flags |= PRIM_FLAG_PALETTE;
}

void primsSetTextureFromPaletteUV(PRIM_BLOCK* b, const Texture_Palette* palette, float uMin, float vMin, float uMax,
                                  float vMax) {
  if (!b) return;
  b->uMin = uMin, b->vMin = vMin, b->uMax = uMax, b->vMax = vMax;
  const CXBPackedResource* r = palette ? &palette->resource : nullptr;
  if (r && r->textures && r->textureCount > 0) {
    // Binds without going through setTexture, so the command is recorded even when this texture
    // was the last one bound.
    b->texture = r->textures[0];
    render_list_add_sub<&opTexture>(0u, b->texture);
  } else {
    b->texture = nullptr;
  }
  primsMarkPaletteTexture(b);
}

void primsSetTextureFromPalette(PRIM_BLOCK* b, const Texture_Palette* palette) {
  primsSetTextureFromPaletteUV(b, palette, 0, 0, 1, 1);
}

void primsSetTextureFromRenderTarget(PRIM_BLOCK* b, const RENDER_TARGET* target) {
  if (!b) return;
  b->uMin = b->vMin = 0, b->uMax = b->vMax = 1;
  // Forgetting the remembered texture makes the next setTexture with a real texture record its
  // bind, even if that texture was in use before the target.
  b->texture = nullptr;
  render_list_add_sub<&opLinearTexture>(0u, target ? target->colourTexture : nullptr);
}

void primsSetTextureFromSurfaceUV(PRIM_BLOCK* b, IDirect3DTexture8* surface, float uMax, float vMax) {
  if (!b) return;
  // The near edge is fixed at 0.05 while the caller gives the far edge, so an input coordinate of
  // 0 reads at 0.05 and 1 reads at uMax or vMax.
  b->uMin = b->vMin = 0.05f, b->uMax = uMax, b->vMax = vMax;
  b->texture = nullptr;
  render_list_add_sub<&opLinearTexture>(0u, surface);
}

// --- geometry ---

namespace {
enum : uint32_t { D3D_LINESTRIP = 3, D3D_TRILIST = 4, D3D_TRISTRIP = 5, D3D_TRIFAN = 6 };

// Writes count vertices into vb and records their draw; the checks come first.
void addVertices(PRIM_BLOCK* b, VERTEX_BUFFER* vb, uint32_t type, int32_t count, int32_t least, const float* positions,
                 uint32_t positionStride, const float* uvs, const uint32_t* colours, uint32_t perVertex,
                 bool secondUv, const char* overflow, const char* tooFew) {
  if (!b) return;
  // Both checks run before the first write, so a refused call leaves no partial vertices and no
  // draw. The lower limit also rules out negative counts before they are converted to unsigned.
  if (!ASSERT(count >= least, "%s", tooFew)) return;
  // Summed in 64 bits so that a large count cannot wrap round. The comparison is strict, so at
  // least one vertex of the buffer stays unused.
  if (!ASSERT(vb && vb->writeCount + uint64_t(count) < vb->vertexCount, "%s", overflow)) return;
  // Taken before the writes advance writeCount, because the draw must start at the first of these
  // vertices.
  const uint32_t first = vb->writeCount;
  // Runs from 0 to 63/64 and starts over every 64 frames. At the restart u2 jumps by one and v2 by
  // two, whole numbers that do not show on a wrapping texture.
  const float f = float(gTotalFrameCount & 63) / 64.0f;
  for (int32_t i = 0; i < count; ++i) {
    const float* p = positions + size_t(i) * positionStride;
    // Two-float positions carry no z and are placed at 0.1.
    const float z = positionStride == 3 ? p[2] : 0.1f;
    // Without perVertex only colours[0] is read, so a pointer to one colour is enough. Without
    // colours the vertices are opaque white.
    const uint32_t c = colours ? prim_colour_to_argb(colours[perVertex ? i : 0]) : 0xFFFFFFFFu;
    const float s = uvs ? uvs[2 * i] : 0.0f, t = uvs ? uvs[2 * i + 1] : 0.0f;
    PRIM_VERTEX v{p[0], p[1], z, 0, 0, 0, c, 0, 0, 0, 0};
    if (uvs) {
      v.u = b->uMin + (b->uMax - b->uMin) * s;
      v.v = b->vMin + (b->vMax - b->vMin) * t;
    }
    if (secondUv) {
      v.u2 = p[0] / 64.0f + f;
      v.v2 = p[1] / 64.0f + 2.0f * f;
    }
    xbprim_write_vertices(vb, &v, 1);
  }
  // Five points make 4 line segments, nine list vertices make 3 triangles, and four strip or fan
  // vertices make 2.
  const uint32_t primitives = type == D3D_LINESTRIP ? uint32_t(count - 1)
                              : type == D3D_TRILIST  ? uint32_t(count / 3)
                                                     : uint32_t(count - 2);
  render_list_add_sub<&opDrawPrim>(type, first, primitives, static_cast<const VERTEX_BUFFER*>(vb));
}

void untexturedFirst(PRIM_BLOCK* b) {
  if (b) setTexture(b, whiteTexture());
}
}  // namespace

void primsAddPrimCopyTextured(PRIM_BLOCK* b, int32_t count, const float* positions, const float* uvs,
                              const uint32_t* colours, uint32_t perVertex) {
  addVertices(b, gPrimVertexBuffer, D3D_TRIFAN, count, 3, positions, 3, uvs, colours, perVertex, false,
              "primsAddPrimCopyTextured() - vertex buffer overflow!",
              "primsAddPrimCopyTextured() - not enough vertices to form a primitive");
}

void primsAddTriangleListTextured(PRIM_BLOCK* b, int32_t count, const float* positions, const float* uvs,
                                  const uint32_t* colours, uint32_t perVertex) {
  // Drops an incomplete last triangle: 8 vertices are drawn as 6, and 2 become 0, which the
  // minimum check then refuses.
  addVertices(b, gPrimVertexBuffer, D3D_TRILIST, count - count % 3, 3, positions, 3, uvs, colours, perVertex, false,
              "primsAddTriangleListTextured() - vertex buffer overflow!",
              "primsAddTriangleListTextured() - not enough vertices to form a primitive");
}

// The largest count addVertices still accepts. With 100 vertices and 90 written this gives 9, as
// 90 + 9 is below 100. It does not cover gPrimVertexBuffer2, which the trickery strips use.
uint32_t primsVertexRoom() {
  const VERTEX_BUFFER* vb = gPrimVertexBuffer;
  return vb && vb->vertexCount > vb->writeCount ? vb->vertexCount - vb->writeCount - 1 : 0;
}

void primsAddStripCopyTextured(PRIM_BLOCK* b, int32_t count, const float* positions, const float* uvs,
                               const uint32_t* colours, uint32_t perVertex) {
  if (b && b->trickery) {
    primsAddStripCopyTexturedTrickery(b, count, positions, uvs, colours, perVertex);
    return;
  }
  addVertices(b, gPrimVertexBuffer, D3D_TRISTRIP, count, 3, positions, 3, uvs, colours, perVertex, false,
              "primsAddStripCopyTextured() - vertex buffer overflow!",
              "primsAddStripCopyTextured() - not enough vertices to form a primitive");
}

void primsAddStripCopyTexturedTrickery(PRIM_BLOCK* b, int32_t count, const float* positions, const float* uvs,
                                       const uint32_t* colours, uint32_t perVertex) {
  if (!b) return;
  // Stage 1 is only set up for a strip long enough to be drawn, so a too short one adds no
  // commands before addVertices refuses it.
  if (count >= 3) {
    const VRAM_SPRITE* s = vramtexGetSprite(112);
    render_list_add_sub<&opTexture>(1u, static_cast<IDirect3DBaseTexture8*>(s ? vramtexGetPageTexture(s->page)
                                                                             : nullptr));
    // The second texture's coordinates grow with position and time far beyond 1, so stage 1 has to
    // wrap.
    render_list_add_sub<&primsCmdSetTextureAddress>(1u, 1u, 1u);
  }
  addVertices(b, gPrimVertexBuffer2, D3D_TRISTRIP, count, 3, positions, 3, uvs, colours, perVertex, true,
              "primsAddStripCopyTexturedTrickery() - vertex buffer overflow!",
              "primsAddStripCopyTexturedTrickery() - not enough vertices to form a primitive");
}

void primsAddStripCopyUntextured(PRIM_BLOCK* b, int32_t count, const float* positions, const uint32_t* colours,
                                 uint32_t perVertex) {
  if (!b) return;
  // Checked here as well as in addVertices, so that a strip that is too short does not change the
  // block's texture first.
  if (!ASSERT(count >= 3, "primsAddStripCopyUntextured() - not enough vertices to form a primitive")) return;
  untexturedFirst(b);
  addVertices(b, gPrimVertexBuffer, D3D_TRISTRIP, count, 3, positions, 3, nullptr, colours, perVertex, false,
              "primsAddStripCopyUntextured() - vertex buffer overflow!",
              "primsAddStripCopyUntextured() - not enough vertices to form a primitive");
}

void primsAddTriangleUntextured(PRIM_BLOCK* b, const xmathVector* p0, const xmathVector* p1, const xmathVector* p2,
                                uint32_t colour) {
  if (!b || !p0 || !p1 || !p2) return;
  const float positions[9] = {p0->x, p0->y, p0->z, p1->x, p1->y, p1->z, p2->x, p2->y, p2->z};
  // Passing perVertex 0 matters: colour is a single word, and it must not be indexed by vertex.
  primsAddStripCopyUntextured(b, 3, positions, &colour, 0);
}

// Joins the points into one connected line, so 3 points give 2 segments. Points have two floats
// each, unlike the three of the other add functions.
void primsAdd2DLine(PRIM_BLOCK* b, int32_t count, const float* points, const uint32_t* colours, uint32_t perVertex) {
  if (!b) return;
  if (!ASSERT(count >= 2, "primsAdd2DLine() - not enough vertices to form a line")) return;
  untexturedFirst(b);
  addVertices(b, gPrimVertexBuffer, D3D_LINESTRIP, count, 2, points, 2, nullptr, colours, perVertex, false,
              "primsAdd2DLine() - vertex buffer overflow!", "primsAdd2DLine() - not enough vertices to form a line");
}

void primsAddPrimCopyTexturedChecked(PRIM_BLOCK* b, int32_t count, const float* positions, const float* uvs,
                                     const uint32_t* colours, uint32_t perVertex) {
  if (b) primsAddPrimCopyTextured(b, count, positions, uvs, colours, perVertex);
}
void primsAddStripCopyTexturedChecked(PRIM_BLOCK* b, int32_t count, const float* positions, const float* uvs,
                                      const uint32_t* colours, uint32_t perVertex) {
  if (b) primsAddStripCopyTextured(b, count, positions, uvs, colours, perVertex);
}
void primsAddStripCopyUntexturedChecked(PRIM_BLOCK* b, int32_t count, const float* positions,
                                        const uint32_t* colours, uint32_t perVertex) {
  if (b) primsAddStripCopyUntextured(b, count, positions, colours, perVertex);
}
