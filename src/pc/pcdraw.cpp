// Drawing of sections and primitives on the current device: the draw parts of model and
// immediate sections, their material set-up, the draw calls and their statistics, and the
// stream and index bindings behind the render-state cache.
#include "pc/pcdraw.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "host/le.h"
#include "core/platform/vyx/plat.h"
#include "host/d3d8.h"
#include "pc/pcneeds.h"
#include "pc/pcrend.h"
#include "pc/pcrendstate.h"
#include "pc/pcrendutil.h"
#include "pc/pcresourcevb.h"
#include "pc/pcshaders.h"
#include "pc/pcskin.h"
#include "render/appresource.h"
#include "render/model.h"
#include "render/object.h"

// Turns a draw part into device calls. rend_draw_section is the main path: it loads the part's
// bone palette, sets shaders, textures and render states, binds stream 0 and the indices, and
// issues the draw. An immediate SECTION_DRAW is converted to a DRAW_PART and then takes the same
// path. The globals below tell the lower functions which object, model and section is being drawn,
// so they must be set before the draw. Stream and index bindings are recorded in
// gRenderStateCache, which saves a device call when the wanted buffer is already there.
SCENE_OBJECT* gDrawObject = nullptr;
MODEL* gDrawModel = nullptr;
LOD* gDrawLod = nullptr;
int32_t gDrawInstance = 0;
const DRAW_PART* gDrawSection = nullptr;
int32_t gCurrentBonePalette = -1;
int32_t gCurrentShader = SHADER_NONE;
int32_t gAdaptedPixelShader = 0;
uint32_t gDrawPrimitives[PRIM_TYPE_CODES];
uint32_t gDrawCalls[PRIM_TYPE_CODES];
uint32_t gSkippedSections = 0;

namespace {
IDirect3DDevice8* device() { return gCurrentAdapter ? gCurrentAdapter->device : nullptr; }

void count(uint32_t code, uint32_t n) {
  if (code >= PRIM_TYPE_CODES) return;
  gDrawPrimitives[code] += n;
  gDrawCalls[code] += 1;
}

// Uploads registers 38 and 39 once per change: whoever changes gModulateColour has to set the
// dirty flag, or the next draw keeps the old values. Pipeline kind 1 uploads nothing and only
// clears the flag.
void colourConstants() {
  if (!gColourConstantsDirty) return;
  if (gPipelineKind != 1) {
    float c38[4] = {1, 1, 1, 1}, c39[4] = {0, 0, 0, 0};
    // A zero colour means no modulation and leaves c38 at ones and c39 at zeros. Otherwise c38
    // becomes zeros and c39 takes the colour, whose top byte is alpha: 0x80FF4000 gives red 1.0,
    // green 0.251, blue 0 and alpha 0.502.
    if (gModulateColour) {
      uint32_t m = gModulateColour;
      for (float& f : c38) f = 0;
      c39[0] = float((m >> 16) & 0xFF) / 255.0f;
      c39[1] = float((m >> 8) & 0xFF) / 255.0f;
      c39[2] = float(m & 0xFF) / 255.0f;
      c39[3] = float(m >> 24) / 255.0f;
    }
    rend_set_vertex_shader_constant(38, c38, 1);
    rend_set_vertex_shader_constant(39, c39, 1);
  }
  gColourConstantsDirty = 0;
}

const char* modelName() { return gDrawModel && gDrawModel->name ? gDrawModel->name : "null"; }

bool skinnedModel() { return gDrawModel && (gDrawModel->flags & MODEL_FLAG_SKINNED); }

// The alpha reference scaled by the material colour's alpha, truncated to 8 bits; a value the
// integer conversion cannot hold gives 0.
uint32_t alphaReference() {
  uint32_t ref = gDefaultRenderStates.alphaReference;
  if (!gMaterialColour) return ref;
  double v = double(ref) * double(gMaterialColour[3]);
  // Checked before the cast because converting a double outside the int64 range is undefined in
  // C++. The mask below wraps rather than clamps: 128 times 0.5 gives 64, while 128 times 3 gives
  // 384, which is returned as 128.
  if (!std::isfinite(v) || v <= -9.0e18 || v >= 9.0e18) return 0;
  return uint32_t(int64_t(v)) & 0xFF;
}

// Binds one stream: the buffer and stride a record gives, or for a skinned packed buffer the
// current section's output buffer after the pre-draw routine has skinned into it.
void bindStream(uint32_t s, const void* record, IDirect3DVertexBuffer8* buffer, uint32_t stride, MeshVertexBuffer* packed) {
  if (s >= 4) return;
  rend_trace("rend_set_stream(): %u, %s\r\n", s, rend_get_vb_name(record));
  const SkinBuffer* skin = packed ? pcresource_skin_buffer(packed) : nullptr;
  // A skinned buffer is not bound itself: stride and buffer are replaced by those of the output
  // buffer that gSkinDraw's output index selects. With no output, or an index past its end, the
  // buffer stays null.
  if (skin) {
    stride = skin->desc.stride;
    buffer = nullptr;
    if (gSkinOutput && gSkinDraw && gSkinDraw->outputIndex < gSkinOutput->buffers.size())
      buffer = gSkinOutput->buffers[gSkinDraw->outputIndex];
  }
  // This test comes before the skinning, so an output buffer that is still bound is not skinned
  // into again. Only the buffer is compared, not the stride.
  if (buffer == gRenderStateCache->streamBuffer[s]) return;
  if (skin) {
    if (!ASSERT(gPreDrawFunc != nullptr, "Skinned vertex buffer with no pre-draw func set!")) return;
    gPreDrawFunc(packed);
  }
  IDirect3DDevice8* dev = device();
  if (!dev || dev->SetStreamSource(s, buffer, stride) < 0) {
    d3d_log_printf("  SetStreamSource() call fails!\r\n");
    d3d_log_printf("  stride [%u]\r\n", stride);
  }
  gRenderStateCache->streamBuffer[s] = buffer;
}

// True when the part's vertices come from the current object's skinning output: that buffer
// holds the section's own vertices from its first one.
bool drawnFromSkinOutput(const DRAW_PART* d) {
  return gSkinOutput && d->packedStream && pcresource_skin_buffer(d->packedStream);
}

// Shared body of both rend_execute_draw_prim overloads. A null record means that the caller has
// already bound stream 0, so the draw uses whatever is there.
bool drawPrim(uint32_t type, uint32_t start, uint32_t n, const void* record, IDirect3DVertexBuffer8* buffer,
              uint32_t stride, MeshVertexBuffer* packed) {
  rend_trace("rend_execute_draw_prim(): %u, %u, %u, %s\r\n", type, start, n, rend_get_vb_name(record));
  if (!gShaderSetOk) return false;
  if (type == PRIM_QUADLIST) {
    d3d_log_printf("%s(%i): Got a QUADLIST primitive type!\r\n", __FILE__, __LINE__);
    return false;
  }
  // A code the device does not know is refused here rather than handed to it.
  if (type < 1 || type > 6) {
    d3d_log_printf("  Primitive type refused: %u\r\n", type);
    return false;
  }
  colourConstants();
  if (record) {
    gDrawSection = nullptr;
    gSkinDraw = nullptr;
    bindStream(0, record, buffer, stride, packed);
  }
  IDirect3DDevice8* dev = device();
  if (!dev || dev->DrawPrimitive(D3DPRIMITIVETYPE(type), start, n) < 0) {
    d3d_log_printf("  DrawPrimitive() call fails!\r\n");
    d3d_log_printf("  PrimType [%u], NumPrims [%u]\r\n", type, n);
  }
  count(type, n);
  return true;
}
}  // namespace

// --- draw parts ---

MATERIAL_WORDS rend_material_words(const DRAW_MATERIAL& m) {
  MATERIAL_WORDS w;
  if (m.native) {
    w.blend = m.native->blend;
    w.flags = m.native->flags;
  } else if (m.record && m.body && m.record >= m.body) {
    le::View v(m.body, m.bodySize);
    // The record >= body test above keeps this difference from becoming a huge offset; fits then
    // checks that the whole record lies in the body.
    const size_t at = size_t(m.record - m.body);
    if (v.fits(at, MATERIAL_SIZE)) {
      w.blend = v.u32(at + MATERIAL_OFF_BLEND);
      w.flags = v.u32(at + MATERIAL_OFF_FLAGS);
    }
  }
  return w;
}

const MATERIAL* rend_find_default_material(const char* name) {
  if (!name) return nullptr;
  for (const MATERIAL* m : {&gTextureDisplayMaterial, &gDefaultQuadMaterial, &gDefaultLine3DMaterial,
                            &gDefaultLShadowMaterial})
    if (m->name && std::strcmp(m->name, name) == 0) return m;
  return nullptr;
}

// The result borrows the pointers of p and keeps p as its source, so p must outlive it. A null p
// gives an empty part, whose type code 0 is refused by rend_execute_draw.
DRAW_PART rend_immediate_draw_part(const SECTION_DRAW* p) {
  DRAW_PART d;
  if (!p) return d;
  d.stream = p->vertexStream;
  d.indices = p->indexBuffer;
  d.material.native = rend_find_default_material(p->material);
  d.shaderType = p->shaderId;
  d.startVertex = p->start;
  d.vertexCount = p->vertexCount;
  d.startIndex = p->spare[0];
  d.bonePalette = int32_t(p->spare[1]);
  d.outputIndex = p->spare2;
  d.primitiveCount = p->primitiveCount;
  // One word carries both values: 0x07000001 splits into draw flags 1, two-sided, and type code 7,
  // the first indexed kind.
  d.drawFlags = p->drawFlags & 0xFFFFFF;
  d.typeCode = p->drawFlags >> 24;
  d.source = p;
  return d;
}

// --- the frame's draw state ---

void rend_forget_draw_state() {
  // The pointers are dropped together so that no later draw picks up a stale one. Palette -1 makes
  // the next section that uses a palette load its matrices again.
  gDrawObject = nullptr;
  gDrawModel = nullptr;
  gDrawLod = nullptr;
  gDrawInstance = 0;
  gDrawSection = nullptr;
  gSkinOutput = nullptr;
  gSkinDraw = nullptr;
  gCurrentBonePalette = -1;
}

void rend_clear_draw_stats() {
  for (uint32_t i = 0; i < PRIM_TYPE_CODES; ++i) gDrawPrimitives[i] = gDrawCalls[i] = 0;
  gSkippedSections = 0;
}

// --- sections ---

int32_t rend_shader_adaption(int32_t t, bool skinned) {
  gAdaptedPixelShader = 0;
  // The variants of a shader type lie at fixed steps after it, and the flags say which steps
  // apply. With flags 0x5 and base type 10, a gDirLightCount of 2 gives 11 and of 3 gives 12;
  // shadow mode 2 with a point light then adds 3 for an unskinned model, giving 14 or 15.
  uint32_t f = t >= 0 ? shaders_get_adaption_flags(uint32_t(t)) : 0;
  if (f) {
    int32_t lights = gDirLightCount;
    if ((f & 0x8) && lights > 0) t += lights == 1 ? 1 : 2;
    if ((f & 0x1) && lights > 0) t += lights <= 2 ? 1 : 2;
    if (skinned) f &= ~0x4u;
    if ((f & 0x4) && gShadowRenderMode == 2 && gPointLightCount > 0) {
      t += (f & 0x1) ? 3 : 1;
      if (gShadowFlags & 0x80) {
        uint32_t ps = t >= 0 && uint32_t(t) < SHADER_TYPE_COUNT ? gShaderTypes[t].pixelShader : 0;
        if (ps == 9) gAdaptedPixelShader = 19;
        else if (ps == 10) gAdaptedPixelShader = 20;
      }
    }
  }
  // A type outside the table gives type 0 and leaves gShadowRole as it was. A negative type
  // reaches this check with no steps added.
  if (!ASSERT(t >= 0 && uint32_t(t) < SHADER_TYPE_COUNT, "rend_shader_adaption() - invalid shader selected")) return 0;
  // rend_set_material_textures reads this role to decide on shadow stages, so the adaption has to
  // run before the textures are set.
  gShadowRole = int32_t(shaders_get_shadow_role(uint32_t(t)));
  return t;
}

int32_t rend_shader_adaption(int32_t t) { return rend_shader_adaption(t, skinnedModel()); }

void rend_set_section_material(const DRAW_PART* d) {
  if (!d) return;
  const MATERIAL_WORDS words = rend_material_words(d->material);
  gCurrentShader = rend_shader_adaption(d->shaderType);
  shaders_set(gCurrentShader, uint32_t(gAdaptedPixelShader));
  rend_set_material_textures(d->material);
  rend_set_specular_enable(0);
  if (words.flags & MATERIAL_ALPHA_TEST) {
    uint32_t mask = gRenderStateCache->colourWriteMask;
    // Clears the bit of value 8 in the colour write mask for alpha-tested parts. rend_draw_section
    // saves the mask beforehand and restores it after the draw; a caller that uses this function
    // directly has to do so itself.
    if (mask & 8) rend_set_color_write_enable_flags(mask & ~8u);
    rend_set_alpha_test(1);
    rend_set_alpha_test_func(D3DCMP_GREATEREQUAL, alphaReference());
  } else {
    rend_set_alpha_test(0);
  }
  rend_set_cull_mode(gShadowRenderMode == 1 || (d->drawFlags & DRAW_TWO_SIDED) ? D3DCULL_NONE : D3DCULL_CW);
  rend_set_final_blend(gFinalBlendOverride ? gFinalBlendOverride : int32_t(words.blend));
  if (words.blend != 0) {
    uint32_t ps = shaders_adapt_ps_for_blend(words.blend);
    if (ps != 0x7FFFFFFF) shaders_set_adapt_ps(ps);
    rend_set_z_bias(8);
  } else if (gShadowRenderMode != 1) {
    rend_set_z_bias(d->drawFlags & DRAW_Z_BIAS ? 8 : 0);
  }
}

void rend_set_section_material(const SECTION_DRAW* p) {
  DRAW_PART d = rend_immediate_draw_part(p);
  rend_set_section_material(&d);
}

// The order counts: gDrawSection is set before the helpers run, and the stream is bound only after
// gSkinDraw names the section, because binding a skinned buffer also skins it.
void rend_draw_section(const DRAW_PART* d) {
  if (!d) return;
  const uint32_t mask = gRenderStateCache->colourWriteMask;
  gDrawSection = d;
  // Lives on this stack frame, so gSkinDraw has to be cleared before the function returns.
  const SkinDraw skin{d->startVertex, d->vertexCount, d->outputIndex};
  if (gDrawObject && gDrawModel && rend_lod_has_palettes(gDrawLod))
    rend_set_bone_palette(gDrawObject, gDrawModel, gDrawLod, d->bonePalette);
  rend_set_section_material(d);
  // The pre-draw routine of a skinned buffer reads which section it skins.
  gSkinDraw = &skin;
  if (d->packedStream) rend_set_stream(0, d->packedStream);
  else if (d->stream) rend_set_stream(0, d->stream);
  // The device adds the base vertex to each index. For a section that starts at vertex 300, index
  // 5 reads vertex 305 of the shared buffer but vertex 5 of the skin output, hence base 0 there.
  if (d->packedIndices) rend_set_indices(d->packedIndices->buffer, drawnFromSkinOutput(d) ? 0 : d->startVertex);
  else if (d->indices) rend_set_indices(d->indices->buffer, d->startVertex);
  rend_execute_draw(d);
  if (gRenderStateCache->colourWriteMask != mask) rend_set_color_write_enable_flags(mask);
  gSkinDraw = nullptr;
  gDrawSection = nullptr;
}

void rend_draw_section(const SECTION_DRAW* p) {
  DRAW_PART d = rend_immediate_draw_part(p);
  rend_draw_section(&d);
}

void rend_execute_draw(const DRAW_PART* d) {
  if (!d || !gShaderSetOk) return;
  const uint32_t code = d->typeCode, n = d->primitiveCount;
  colourConstants();
  rend_trace("rend_execute_draw(): %u, %u\r\n", code, n);
  // Codes past 12 would reach the device as an indexed triangle list; they are refused first.
  if (!ASSERT(code >= 1 && code < PRIM_TYPE_CODES, "rend_execute_draw() - Primitive type invalid")) return;
  IDirect3DDevice8* dev = device();
  HRESULT hr = D3DERR_INVALIDCALL;
  // Codes 7 to 12 are the device types 1 to 6 drawn through the index buffer, so 10 becomes 4, a
  // triangle list. The indexed call takes no start vertex; rend_draw_section has already given it
  // to rend_set_indices as the base.
  if (dev)
    hr = code >= 7 ? dev->DrawIndexedPrimitive(D3DPRIMITIVETYPE(code - 6), 0, d->vertexCount, d->startIndex, n)
                   : dev->DrawPrimitive(D3DPRIMITIVETYPE(code), d->startVertex, n);
  if (hr < 0) {
    d3d_log_printf("  DrawPrimitive() call fails!\r\n");
    d3d_log_printf("  Model [%s], PrimType [%u], NumFaces [%u]\r\n", modelName(), code, n);
  }
  count(code, n);
  // The bias set for this part must not carry over to the next draw.
  if (gShadowRenderMode != 1 && gRenderStateCache->zBias) rend_set_z_bias(0);
}

void rend_execute_draw(const SECTION_DRAW* p) {
  DRAW_PART d = rend_immediate_draw_part(p);
  rend_execute_draw(&d);
}

bool rend_execute_draw_prim(uint32_t type, uint32_t start, uint32_t n, MeshVertexBuffer* vb) {
  return drawPrim(type, start, n, vb, vb ? vb->buffer : nullptr, vb ? vb->vertexSize : 0, vb);
}

bool rend_execute_draw_prim(uint32_t type, uint32_t start, uint32_t n, const VERTEX_BUFFER* vb) {
  return drawPrim(type, start, n, vb, vb ? vb->buffer : nullptr, vb ? vb->stride : 0, nullptr);
}

// --- streams and indices ---

void rend_set_stream(uint32_t s, MeshVertexBuffer* vb) {
  if (!vb) return;
  bindStream(s, vb, vb->buffer, vb->vertexSize, vb);
}

void rend_set_stream(uint32_t s, const VERTEX_BUFFER* vb) {
  if (!vb) return;
  bindStream(s, vb, vb->buffer, vb->stride, nullptr);
}

void rend_set_stream_source(uint32_t s, IDirect3DVertexBuffer8* buffer, uint32_t stride) {
  if (s >= 4 || gRenderStateCache->streamBuffer[s] == buffer) return;
  IDirect3DDevice8* dev = device();
  if (!dev || dev->SetStreamSource(s, buffer, stride) < 0) d3d_log_printf("  SetStreamSource() fails! stride [%u]\r\n", stride);
  gRenderStateCache->streamBuffer[s] = buffer;
}

void rend_set_indices(IDirect3DIndexBuffer8* ib, uint32_t base) {
  // Direct3D 8 takes the base vertex together with the index buffer, so sections that share a
  // buffer but start at different vertices each need a new call.
  if (gRenderStateCache->indexBuffer == ib && gRenderStateCache->indexBaseVertex == base) return;
  IDirect3DDevice8* dev = device();
  if (!dev || dev->SetIndices(ib, base) < 0) d3d_log_printf("  SetIndices() call fails!\r\n");
  gRenderStateCache->indexBuffer = ib;
  gRenderStateCache->indexBaseVertex = base;
}

// Tells the device without asking the cache, then clears the cache even when there is no device,
// so the next real buffer is bound again.
void rend_invalidate_index_buffer() {
  IDirect3DDevice8* dev = device();
  if (dev && dev->SetIndices(nullptr, 0) < 0) d3d_log_printf("SetIndices() fails when invaliding index buffer!\r\n");
  gRenderStateCache->indexBuffer = nullptr;
  gRenderStateCache->indexBaseVertex = 0;
}

const char* rend_get_vb_name(const void* record) {
  // Shared by all calls: the text for an unnamed buffer is valid only until the next such call.
  static char text[64];
  struct Named {
    const VERTEX_BUFFER* pair;
    const char* name;
  };
  const Named named[] = {{gRenderListT1VB, "RenderList T1 VB"}, {gRenderListT2VB, "RenderList T2 VB"},
                         {gLShadowVB, "LShadow VB"},           {gTextVB, "Text VB"},
                         {gPrimQuadVB, "Prim Quad VB"},        {gLine3DVB, "Line 3D VB"}};
  for (const Named& n : named)
    if (record == &n.pair[0] || record == &n.pair[1]) return n.name;
  std::snprintf(text, sizeof text, "Static VB [%p]\r\n", record);
  return text;
}

// --- placeholders of the render lists and the trace ---

void rend_cmd_nop() {}
void rend_cmd_nop2() {}
void rend_nop() {}

void rend_trace_sub_render_list(const char* name) {
  if (name) xbox_trace_step("Executing PRIMORDER_NOW Sub Render List: %s\r\n", name);
  else xbox_trace_step("Executing unknown PRIMORDER_NOW Sub Render List!\r\n");
}
