// Render-state setters behind the cache, the final-blend kinds with the fog override, the
// lighting inputs and the transforms handed to the pipeline slots.
#include "pc/pcrendstate.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/platform/vyx/plat.h"
#include "core/xmath.h"
#include "host/d3dx8math.h"
#include "pc/pcneeds.h"
#include "pc/pcrend.h"
#include "pc/pcrendlog.h"
#include "pc/pcrendutil.h"

// Keeps a record of the render states last asked for and passes changes on to the Direct3D device.
// Most state setters compare with the record, skip an equal value, and otherwise call the device
// and store the new one. Resetting fills a record without touching the device, so applying it must
// follow before the two agree. Blend kinds drive the alpha-blend setter and a fog colour override,
// which hides the recorded fog colour without losing it. Camera matrices are held by address, with
// their product cached, and go out through pipeline slots, as three matrices for pipeline kind 1
// and as a combined one otherwise.
RENDER_STATE_CACHE gRenderStateCacheRecord{};
RENDER_STATE_CACHE gDefaultRenderStates{};
RENDER_STATE_CACHE* gRenderStateCache = &gRenderStateCacheRecord;

// Holds either a colour that replaces the recorded fog colour on the device or FOG_OVERRIDE_NONE.
// Black, 0, is a real override, so the marker can't be tested as a plain zero.
uint32_t gFogOverride = FOG_OVERRIDE_NONE;
uint32_t gSavedFogColour = 0;
int32_t gFinalBlendOverride = 0;
uint32_t gModulateColour = 0;
uint8_t gColourConstantsDirty = 0;
// These three hold addresses, not copies. The matrices must outlive their use here, and a change
// made in place is seen by whoever reads the pointer but not by gViewProjMatrix, which has to be
// multiplied again.
const xmathMatrix* gWorldMatrix = nullptr;
const xmathMatrix* gViewMatrix = nullptr;
const xmathMatrix* gProjMatrix = nullptr;
xmathMatrix gViewProjMatrix{};
int32_t gDirLightCount = 0;
int32_t gPointLightCount = 0;
const void* gDirLightDirections = nullptr;
const void* gDirLightColours = nullptr;
const float* gLightColourOverride = nullptr;
const float gDefaultMaterialColour[4] = {1, 1, 1, 1};
const float* gMaterialColour = gDefaultMaterialColour;
int32_t gShadowRenderMode = 0;
uint32_t gShadowFlags = 0;
int32_t gSceneFlag = 0;
uint32_t gMarkedPrimCount = 0;

namespace {
RendTraceHook gTraceHook = nullptr;

// Looked up afresh on each call, so a changed adapter takes effect at once. Null when there is no
// adapter or it has no device, which callers must test; no reference is added.
IDirect3DDevice8* device() { return gCurrentAdapter ? gCurrentAdapter->device : nullptr; }

// Copies the bit pattern rather than converting the number, since Direct3D 8 takes float render
// states as a DWORD. 1.0f has the bits 0x3F800000, whereas a cast would give 1.
float as_float(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}
uint32_t as_bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

// One render state: the device call, its result kept, a failure logged with the setter's text.
template <typename... Args>
void set_state(D3DRENDERSTATETYPE state, uint32_t value, const char* failure, Args... args) {
  // The setters store the value in the cache after this returns, whether or not a device was
  // there. That lets states chosen early reach the device later through rend_apply_render_states.
  IDirect3DDevice8* dev = device();
  if (!dev) return;  // before start-up only the cache takes the value
  gD3DResult = dev->SetRenderState(state, value);
  if (d3d_check_result(gD3DResult)) d3d_log_printf(failure, args...);
}


using MatrixSlot = void (*)(const float*);
using LightsSlot = void (*)(uint32_t, uint32_t);
}  // namespace

void rend_set_trace_hook(RendTraceHook hook) { gTraceHook = hook; }

// Costs little when no hook is set, as formatting starts only after the test. Text over 511
// characters is cut and still terminated. The hook gets a buffer on this stack frame, so it must
// copy what it wants to keep.
void rend_trace(const char* format, ...) {
  if (!gTraceHook) return;
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  gTraceHook(text);
}

// An empty slot is skipped, so a pipeline need not fill them all. The slot number itself isn't
// checked and must lie within the table.
void rend_pipeline_call(int32_t slot) {
  if (REND_PIPELINE_FN fn = rend_pipeline_table[slot]) fn();
}
// A matrix not set yet (no camera has set its view or projection) is not loaded.
void rend_pipeline_matrix(int32_t slot, const xmathMatrix* m) {
  if (!m) return;
  // The cast only restores the type the slot's function must really have; a function with another
  // signature stored there would be called with wrong arguments.
  if (REND_PIPELINE_FN fn = rend_pipeline_typed_slot(slot)) reinterpret_cast<MatrixSlot>(fn)(m->m);
}

// Changes the record only; the device keeps its old states until rend_apply_render_states runs. If
// the setters are used in between, they compare with values the device may not have.
void rend_reset_render_states(RENDER_STATE_CACHE* c) {
  for (auto& s : c->stage) s = {D3DTADDRESS_WRAP, D3DTADDRESS_WRAP};
  for (auto& t : c->texture) t = nullptr;
  c->activeStageCount = 0;
  for (auto& b : c->streamBuffer) b = nullptr;
  c->indexBaseVertex = 0;
  c->indexBuffer = nullptr;
  // Kind 0 has to agree with the blend values below: disabled, ONE, ADD, ZERO is the first row of
  // the table in rend_set_final_blend. That function returns early for an unchanged kind, so a
  // mismatch would not be corrected by asking for kind 0.
  c->finalBlendKind = 0;
  c->cullMode = D3DCULL_CW;
  c->zEnable = 1;
  c->zWriteEnable = 1;
  c->alphaBlendEnable = 0;
  c->sourceBlend = D3DBLEND_ONE;
  c->blendOperation = D3DBLENDOP_ADD;
  c->destinationBlend = D3DBLEND_ZERO;
  c->alphaTestEnable = 0;
  c->alphaFunction = D3DCMP_GREATEREQUAL;
  c->alphaReference = 0x70;
  c->specularEnable = 0;
  c->zBias = 0;
  c->colourWriteMask = 0xF;
  c->fogEnable = 0;
  c->fogColour = 0;
  c->fogStart = 5.0f;
  c->fogEnd = 25.0f;
  c->fogDensity = 1.0f;
  c->edgeAntialias = 0;
}

// Writes every listed state without comparing, so it also works when the device's states are
// unknown. Pass the record that gRenderStateCache points to, or one equal to it, because later
// setters compare with that record. Textures, stream buffers and the index buffer in the record
// are not bound here.
void rend_apply_render_states(RENDER_STATE_CACHE* c) {
  IDirect3DDevice8* dev = device();
  if (!dev) return;
  for (DWORD s = 0; s < 4; ++s) {
    dev->SetTextureStageState(s, D3DTSS_COLOROP, D3DTOP_DISABLE);
    dev->SetTextureStageState(s, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    dev->SetTextureStageState(s, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    dev->SetTextureStageState(s, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    dev->SetTextureStageState(s, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    dev->SetTextureStageState(s, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    // Filters and mip bias come from globals, not from the record, and are the same for all four
    // stages.
    dev->SetTextureStageState(s, D3DTSS_MINFILTER, DWORD(gMinFilter));
    dev->SetTextureStageState(s, D3DTSS_MAGFILTER, DWORD(gMagFilter));
    dev->SetTextureStageState(s, D3DTSS_MIPFILTER, DWORD(gMipFilter));
    dev->SetTextureStageState(s, D3DTSS_MIPMAPLODBIAS, as_bits(float(gMipBias)));
    // Stage s reads texture coordinate set s, so each stage starts with its own coordinates.
    dev->SetTextureStageState(s, D3DTSS_TEXCOORDINDEX, s);
    dev->SetTextureStageState(s, D3DTSS_TEXTURETRANSFORMFLAGS, 0);
    dev->SetTextureStageState(s, D3DTSS_ADDRESSU, c->stage[s].u);
    dev->SetTextureStageState(s, D3DTSS_ADDRESSV, c->stage[s].v);
    dev->SetTextureStageState(s, D3DTSS_BORDERCOLOR, 0xFFFFFFFF);
  }
  dev->SetRenderState(D3DRS_ALPHATESTENABLE, c->alphaTestEnable);
  dev->SetRenderState(D3DRS_ALPHAFUNC, c->alphaFunction);
  dev->SetRenderState(D3DRS_ALPHAREF, c->alphaReference);
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, c->alphaBlendEnable);
  dev->SetRenderState(D3DRS_SRCBLEND, c->sourceBlend);
  dev->SetRenderState(D3DRS_BLENDOP, c->blendOperation);
  dev->SetRenderState(D3DRS_DESTBLEND, c->destinationBlend);
  dev->SetRenderState(D3DRS_FILLMODE, gWireframe ? D3DFILL_WIREFRAME : D3DFILL_SOLID);
  dev->SetRenderState(D3DRS_CULLMODE, c->cullMode);
  dev->SetRenderState(D3DRS_ZENABLE, c->zEnable);
  dev->SetRenderState(D3DRS_ZWRITEENABLE, c->zWriteEnable);
  // Equal depth passes, so a second pass over the same geometry is not rejected by the depth the
  // first one wrote.
  dev->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  dev->SetRenderState(D3DRS_ZBIAS, c->zBias);
  dev->SetRenderState(D3DRS_STENCILENABLE, 0);
  dev->SetRenderState(D3DRS_COLORWRITEENABLE, c->colourWriteMask);
  dev->SetRenderState(D3DRS_FOGENABLE, c->fogEnable);
  dev->SetRenderState(D3DRS_FOGCOLOR, c->fogColour);
  dev->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
  dev->SetRenderState(D3DRS_FOGSTART, as_bits(c->fogStart));
  dev->SetRenderState(D3DRS_FOGEND, as_bits(c->fogEnd));
  dev->SetRenderState(D3DRS_FOGDENSITY, as_bits(c->fogDensity));
  dev->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, 0);
  dev->SetRenderState(D3DRS_EDGEANTIALIAS, c->edgeAntialias);
  dev->SetRenderState(D3DRS_POINTSPRITEENABLE, 0);
  dev->SetRenderState(D3DRS_POINTSCALEENABLE, 0);
  dev->SetRenderState(D3DRS_POINTSIZE, as_bits(1.0f));
  dev->SetRenderState(D3DRS_LIGHTING, 0);
  dev->SetRenderState(D3DRS_VERTEXBLEND, 0);
  dev->SetRenderState(D3DRS_SPECULARENABLE, c->specularEnable);
  dev->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
  dev->SetRenderState(D3DRS_DITHERENABLE, 1);
  // Runs last, so the states the active pipeline sets here win over the general ones above.
  rend_pipeline_call(PIPE_DEFAULT_STATES);
}

// --- render states ----------------------------------------------------------------------------

void rend_set_cull_mode(uint32_t mode) {
  rend_trace("rend_set_cull_mode(): %u\r\n", mode);
  if (gRenderStateCache->cullMode == mode) return;
  set_state(D3DRS_CULLMODE, mode, "  SetRenderState(CULLMODE) fails! mode [%u]\r\n", mode);
  gRenderStateCache->cullMode = mode;
}

void rend_set_z_enable(uint32_t flag) {
  rend_trace("rend_set_z_enable(): %u\r\n", flag);
  if (gRenderStateCache->zEnable == flag) return;
  // The device gets 0 or 1 while the cache keeps the flag as given. Going from 1 to 2 therefore
  // repeats the device call with the same value, which does no harm.
  set_state(D3DRS_ZENABLE, flag != 0, "  SetRenderState(ZENABLE) fails! flag [%u]\r\n", flag);
  gRenderStateCache->zEnable = flag;
}

void rend_set_z_write_enable(uint32_t flag) {
  rend_trace("rend_set_z_write_enable(): %u\r\n", flag);
  if (gRenderStateCache->zWriteEnable == flag) return;
  set_state(D3DRS_ZWRITEENABLE, flag, "  SetRenderState(ZWRITEENABLE) fails!  flag [%u]\r\n", flag);
  gRenderStateCache->zWriteEnable = flag;
}

void rend_set_z_enable_and_write(uint32_t zEnable, uint32_t zWrite) {
  rend_set_z_enable(zEnable);
  rend_set_z_write_enable(zWrite);
}

void rend_set_alpha_test(uint32_t flag) {
  rend_trace("rend_set_alpha_test(): %u\r\n", flag);
  if (gRenderStateCache->alphaTestEnable == flag) return;
  set_state(D3DRS_ALPHATESTENABLE, flag, "  SetRenderState(ALPHATESTENABLE) fails!  flag [%u]\r\n", flag);
  gRenderStateCache->alphaTestEnable = flag;
}

// Function and reference are compared separately, so changing only the reference from 0x70 to 0x80
// costs one device call. Neither turns the test on; rend_set_alpha_test does that.
void rend_set_alpha_test_func(uint32_t function, uint32_t reference) {
  rend_trace("rend_set_alpha_test_func(): %u, %u\r\n", function, reference);
  if (gRenderStateCache->alphaFunction != function) {
    set_state(D3DRS_ALPHAFUNC, function, "  SetRenderState(ALPHAFUNC) fails!  func [%u]\r\n", function);
    gRenderStateCache->alphaFunction = function;
  }
  if (gRenderStateCache->alphaReference != reference) {
    set_state(D3DRS_ALPHAREF, reference, "  SetRenderState(ALPHAREF) fails!  ref [%u]\r\n", reference);
    gRenderStateCache->alphaReference = reference;
  }
}

// Each of the four values is filtered on its own. The factors are sent even when enable is 0, so
// the record and the device still match when blending is switched on later.
void rend_set_alpha_blend(uint32_t enable, uint32_t source, uint32_t operation, uint32_t destination) {
  RENDER_STATE_CACHE* c = gRenderStateCache;
  if (c->alphaBlendEnable != enable) {
    set_state(D3DRS_ALPHABLENDENABLE, enable, "  SetRenderState(ALPHABLENDENABLE) fails!  flag [%u]\r\n", enable);
    c->alphaBlendEnable = enable;
  }
  if (c->sourceBlend != source) {
    set_state(D3DRS_SRCBLEND, source, "  SetRenderState(SRCBLEND) fails!  src [%u]\r\n", source);
    c->sourceBlend = source;
  }
  if (c->blendOperation != operation) {
    set_state(D3DRS_BLENDOP, operation, "  SetRenderState(BLENDOP) fails!  op [%u]\r\n", operation);
    c->blendOperation = operation;
  }
  if (c->destinationBlend != destination) {
    set_state(D3DRS_DESTBLEND, destination, "  SetRenderState(DESTBLEND) fails!  dest [%u]\r\n", destination);
    c->destinationBlend = destination;
  }
}

void rend_set_specular_enable(uint32_t flag) {
  if (gRenderStateCache->specularEnable == flag) return;
  set_state(D3DRS_SPECULARENABLE, flag, "  SetRenderState(SPECULARENABLE) fails!  flag [%u]\r\n", flag);
  gRenderStateCache->specularEnable = flag;
}

void rend_set_z_bias(uint32_t value) {
  rend_trace("rend_set_z_bias(): %u\r\n", value);
  if (gRenderStateCache->zBias == value) return;
  set_state(D3DRS_ZBIAS, value, "  SetRenderState(ZBIAS) fails!  value [%u]\r\n", value);
  gRenderStateCache->zBias = value;
}

void rend_set_color_write_enable_flags(uint32_t mask) {
  rend_trace("rend_set_color_write_enable_flags(): %u\r\n", mask);
  if (gRenderStateCache->colourWriteMask == mask) return;
  set_state(D3DRS_COLORWRITEENABLE, mask, "  SetRenderState(COLORWRITEENABLE) fails!  value [%X]\r\n", mask);
  gRenderStateCache->colourWriteMask = mask;
}

void rend_set_fog_enable(uint32_t flag) {
  rend_trace("rend_set_fog_enable(): %u\r\n", flag);
  // Forced before the comparison, so the cache records the 0 that was really sent and repeated
  // requests for fog are filtered out.
  if (gPipelineKind == 1) flag = 0;  // the fixed-function pipeline draws without fog
  if (gRenderStateCache->fogEnable == flag) return;
  set_state(D3DRS_FOGENABLE, flag, "  SetRenderState(FOGENABLE) fails!  flag [%u]\r\n", flag);
  gRenderStateCache->fogEnable = flag;
}

void rend_set_fog_color(uint32_t colour) {
  rend_trace("rend_set_fog_color(): 0x%08X\r\n", colour);
  if (gRenderStateCache->fogColour == colour) return;
  // While an override is active the new colour goes to the cache only. set_fog_overide reads it
  // back when the override ends: a colour of 0x808080 set during a black override shows up at that
  // moment.
  if (gFogOverride == FOG_OVERRIDE_NONE)
    set_state(D3DRS_FOGCOLOR, colour, "  SetRenderState(FOGCOLOR) fails!  value[%X]\r\n", colour);
  gRenderStateCache->fogColour = colour;
}

// The parameters are float bit patterns, not integers: 0x41C80000 means 25.0. The bits go to the
// device unchanged, and the decoded floats serve the cache and the shader constant.
void rend_set_fog_attributes(uint32_t startBits, uint32_t endBits, uint32_t densityBits) {
  float start = as_float(startBits), end = as_float(endBits), density = as_float(densityBits);
  rend_trace("rend_set_fog_attributes(): %f, %f, %f\r\n", double(start), double(end), double(density));
  RENDER_STATE_CACHE* c = gRenderStateCache;
  if (c->fogStart != start) {
    set_state(D3DRS_FOGSTART, startBits, "  SetRenderState(FOGSTART) fails: start [%f]\r\n", double(start));
    c->fogStart = start;
  }
  if (c->fogEnd != end) {
    set_state(D3DRS_FOGEND, endBits, "  SetRenderState(FOGEND) fails!  end [%f]\r\n", double(end));
    c->fogEnd = end;
  }
  if (c->fogDensity != density) {
    set_state(D3DRS_FOGDENSITY, densityBits, "  SetRenderState(FOGDENSITY) fails!  density [%f]\r\n", double(density));
    c->fogDensity = density;
  }
  // The linear fog factor for a distance d is d * x + y = (end - d) / (end - start). With start
  // equal to end there is no ramp: the fog is all or nothing at that distance, so x is 0 and y
  // keeps everything nearer unfogged rather than dividing by zero.
  float range = end - start;
  // With start 5 and end 25 the range is 20, so x = -0.05 and y = 1.25. Distance 5 gives 1 (no
  // fog), 15 gives 0.5 and 25 gives 0 (full fog). Beyond the ends the result leaves 0 to 1, so its
  // reader must clamp it.
  float fog[4];
  if (range != 0.0f) {
    fog[0] = -1.0f / range;
    fog[1] = end / range;
  } else {
    fog[0] = 0.0f;
    fog[1] = 1.0f;
  }
  fog[2] = density;
  fog[3] = 0.0f;
  // Sent on every call, even when all three values were already cached, so the constant is
  // restored if something else wrote register 32.
  if (IDirect3DDevice8* dev = device()) dev->SetVertexShaderConstant(32, fog, 1);
}

// Swaps the colour on the device and leaves the cached fog colour alone, which is what makes the
// override reversible. The override is stored before the device is looked up, so it also holds
// without one. A refused call asserts here instead of going to the log as in set_state.
void set_fog_overide(uint32_t colour) {
  if (gFogOverride == colour) return;
  gFogOverride = colour;
  uint32_t shown = colour == FOG_OVERRIDE_NONE ? gRenderStateCache->fogColour : colour;
  IDirect3DDevice8* dev = device();
  if (!dev) return;
  gD3DResult = dev->SetRenderState(D3DRS_FOGCOLOR, shown);
  ASSERT(gD3DResult == 0, "set_fog_overide() fails!");
}

// There is one saved colour, not a stack, so pairs must not nest: a second push overwrites the
// colour the first one saved.
void rend_push_fog_color(uint32_t colour) {
  gSavedFogColour = gRenderStateCache->fogColour;
  rend_set_fog_color(colour);
}

void rend_pop_fog_color() { rend_set_fog_color(gSavedFogColour); }

// A kind selects both the blend equation and the fog colour. Blends that add to or subtract from
// the target use black fog: in kind 1 the result is source + target, so a fully fogged pixel adds
// 0 and fades out, where the scene's fog colour would be added a second time. Kind 3 mixes by
// source alpha and keeps the scene's fog.
void rend_set_final_blend(int32_t kind) {
  rend_trace("rend_set_final_blend(): %i\r\n", kind);
  if (gRenderStateCache->finalBlendKind == kind) return;
  struct Blend {
    uint32_t enable, src, op, dest;
    bool blackFog;
  };
  // Indexed directly by kind, so the order of rows is part of the interface and the length must
  // match the 0 to 12 range check below.
  static const Blend kKinds[13] = {
      {0, D3DBLEND_ONE, D3DBLENDOP_ADD, D3DBLEND_ZERO, false},
      {1, D3DBLEND_ONE, D3DBLENDOP_ADD, D3DBLEND_ONE, true},
      {1, D3DBLEND_DESTCOLOR, D3DBLENDOP_ADD, D3DBLEND_ZERO, false},
      {1, D3DBLEND_SRCALPHA, D3DBLENDOP_ADD, D3DBLEND_INVSRCALPHA, false},
      {1, D3DBLEND_SRCALPHA, D3DBLENDOP_ADD, D3DBLEND_ONE, true},
      {1, D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT, D3DBLEND_ONE, true},
      {1, D3DBLEND_SRCALPHA, D3DBLENDOP_REVSUBTRACT, D3DBLEND_ONE, true},
      {1, D3DBLEND_SRCALPHA, D3DBLENDOP_ADD, D3DBLEND_INVSRCALPHA, true},
      {1, D3DBLEND_DESTALPHA, D3DBLENDOP_ADD, D3DBLEND_ONE, true},
      {0, D3DBLEND_SRCALPHA, D3DBLENDOP_ADD, D3DBLEND_ZERO, true},
      {1, D3DBLEND_SRCALPHA, D3DBLENDOP_ADD, D3DBLEND_ONE, true},
      {1, D3DBLEND_DESTALPHA, D3DBLENDOP_REVSUBTRACT, D3DBLEND_ONE, true},
      {1, D3DBLEND_SRCALPHA, D3DBLENDOP_ADD, D3DBLEND_INVSRCALPHA, false},
  };
  // The kind is cached first, so that it is kept even when the check below fails.
  gRenderStateCache->finalBlendKind = kind;
  if (!ASSERT(kind >= 0 && kind <= 12, "rend_set_final_blend(() - unknown final blend type")) return;
  const Blend& b = kKinds[kind];
  // Goes through the cached setter, so moving between kinds with shared factors sends just the
  // differences: from kind 3 to kind 4 only the destination factor changes, plus the fog colour.
  rend_set_alpha_blend(b.enable, b.src, b.op, b.dest);
  set_fog_overide(b.blackFog ? 0 : FOG_OVERRIDE_NONE);
}

void rend_set_final_blend_override(int32_t kind) {
  rend_trace("rend_set_final_blend_override(): %u\r\n", uint32_t(kind));
  gFinalBlendOverride = kind;
}

// --- lighting and colour inputs -------------------------------------------------------------

// The light set-ups of both pipelines read the colour, so it never becomes null.
void rend_set_material_colour(const float* colour) { gMaterialColour = colour ? colour : gDefaultMaterialColour; }
void rend_set_light_colour_override(const float* colour) { gLightColourOverride = colour; }
// Keeps the two addresses without copying, so the arrays must stay valid for as long as the light
// set-up may read them. Null is stored as given.
void rend_set_light_data(const void* directions, const void* colours) {
  gDirLightDirections = directions;
  gDirLightColours = colours;
}
// A matrix's first twelve floats are the four x values, the four y and the four z: the column
// layout the pipelines read; the colour matrix holds one row per light.
void rend_set_object_lights(const xmathMatrix* directions, const xmathMatrix* colours) {
  rend_set_light_data(directions, colours);
}

// Reads three floats, so colour must not be null; a fourth is ignored and alpha is always 1. The
// scale is applied now, so a later change of gMasterLightScale needs a new call to show.
void rend_set_ambient_light(const float* colour) {
  gAmbientColour[0] = colour[0] * gMasterLightScale;
  gAmbientColour[1] = colour[1] * gMasterLightScale;
  gAmbientColour[2] = colour[2] * gMasterLightScale;
  gAmbientColour[3] = 1.0f;
  if (IDirect3DDevice8* dev = device()) dev->SetVertexShaderConstant(35, gAmbientColour, 1);
}

// Counts are limited before the slot runs, so it can read the final ones: 6 directional and 3
// point lights become 4 and 1. Zero and negative counts pass through unchanged. The two words go
// to the slot uninterpreted.
void rend_set_lights(int32_t directionalCount, int32_t pointCount, uint32_t word1, uint32_t word2) {
  gDirLightCount = directionalCount > 4 ? 4 : directionalCount;
  gPointLightCount = pointCount > 0 ? 1 : pointCount;
  if (REND_PIPELINE_FN fn = rend_pipeline_typed_slot(PIPE_LIGHTS)) reinterpret_cast<LightsSlot>(fn)(word1, word2);
}

void rend_set_modulate_colour(uint32_t colour) {
  // The dirty flag is raised only for a real change, so repeating a colour doesn't cause the
  // constants to be sent again. Nothing is sent from here.
  if (gModulateColour == colour) return;
  gModulateColour = colour;
  gColourConstantsDirty = 1;
}

void rend_set_shadow_render_mode(int32_t mode) {
  rend_trace("rend_set_shadow_render_mode(): %i\r\n", mode);
  gShadowRenderMode = mode;
}
void rend_set_shadow_flags(uint32_t flags) {
  rend_trace("rend_set_shadow_flags(): 0x%08X\r\n", flags);
  gShadowFlags = flags;
}
void rend_set_scene_flag(int32_t value) { gSceneFlag = value; }
void rend_count_marked_prims(uint32_t flag) {
  if (flag) ++gMarkedPrimCount;
}
// Not cached, so each call reaches the device. The count is in registers of four floats: a count
// of 2 reads 32 bytes from data.
void rend_set_vertex_shader_constant(int32_t reg, const void* data, uint32_t count) {
  rend_trace("rend_set_vertex_shader_constant(): %i\r\n", reg);
  if (IDirect3DDevice8* dev = device()) dev->SetVertexShaderConstant(DWORD(reg), data, count);
}
void rend_set_pixel_shader_constant(int32_t reg, const void* data, uint32_t count) {
  rend_trace("rend_set_pixel_shader_constant(): %i\r\n", reg);
  if (IDirect3DDevice8* dev = device()) dev->SetPixelShaderConstant(DWORD(reg), data, count);
}

// --- transforms -----------------------------------------------------------------------------

void rend_set_world_transform(const xmathMatrix* m) {
  rend_trace("rend_set_world_transform()\r\n");
  gWorldMatrix = m;
  rend_pipeline_matrix(PIPE_WORLD, m);
}

// Doesn't store m in gWorldMatrix. For pipeline kinds other than 1, m is read by the
// multiplication and must not be null, and gViewProjMatrix must already be up to date.
void rend_calc_and_set_world_view_proj_transform(const xmathMatrix* m) {
  rend_trace("rend_calc_and_set_world_view_proj_transform(): %p\r\n", static_cast<const void*>(m));
  if (gPipelineKind == 1) {
    rend_pipeline_matrix(PIPE_WORLD, m);
    rend_pipeline_matrix(PIPE_VIEW, gViewMatrix);
    rend_pipeline_matrix(PIPE_PROJECTION, gProjMatrix);
    return;
  }
  xmathMatrix wvp;
  // Vectors are rows, so the matrix applied first stands on the left: world, then view and
  // projection. Swapping the operands would give a different transform.
  rend_multiply_matrix(&wvp, m, &gViewProjMatrix);
  rend_set_world_view_proj_transform(&wvp);
}

void rend_set_world_view_proj_transform(const xmathMatrix* m) {
  rend_trace("rend_set_world_view_proj_transform(): %p\r\n", static_cast<const void*>(m));
  rend_pipeline_matrix(PIPE_WORLD_VIEW_PROJ, m);
}

// The product is refreshed here and in rend_set_proj_matrix, so view and projection can be set in
// either order; whichever comes second completes it. Passing null leaves the previous product in
// place.
void rend_set_view_matrix(const xmathMatrix* m) {
  rend_trace("rend_set_view_matrix(): %p\r\n", static_cast<const void*>(m));
  gViewMatrix = m;
  if (gProjMatrix && m) rend_multiply_matrix(&gViewProjMatrix, m, gProjMatrix);
  rend_pipeline_matrix(PIPE_VIEW, m);
}

void rend_set_proj_matrix(const xmathMatrix* m) {
  rend_trace("rend_set_proj_matrix(): %p\r\n", static_cast<const void*>(m));
  gProjMatrix = m;
  if (gViewMatrix && m) rend_multiply_matrix(&gViewProjMatrix, gViewMatrix, m);
  rend_pipeline_matrix(PIPE_PROJECTION, m);
}

void rend_calc_and_set_view_proj_transform() {
  rend_trace("rend_calc_and_set_view_proj_transform()\r\n");
  if (gPipelineKind == 1) {
    rend_pipeline_matrix(PIPE_VIEW, gViewMatrix);
    rend_pipeline_matrix(PIPE_PROJECTION, gProjMatrix);
    rend_pipeline_matrix(PIPE_WORLD, &gIdentityMatrix);
    return;
  }
  // Multiplying again picks up matrices edited in place since their addresses were set. If either
  // is missing, the last product is loaded as it stands.
  if (gViewMatrix && gProjMatrix) rend_multiply_matrix(&gViewProjMatrix, gViewMatrix, gProjMatrix);
  rend_pipeline_matrix(PIPE_VIEW_PROJ, &gViewProjMatrix);
}

// Loads the stored product without recalculating it, so it suits putting the camera back after a
// temporary transform.
void rend_set_view_proj_transform() {
  if (gPipelineKind == 1) {
    rend_pipeline_matrix(PIPE_WORLD, &gIdentityMatrix);
    rend_pipeline_matrix(PIPE_VIEW, gViewMatrix);
    rend_pipeline_matrix(PIPE_PROJECTION, gProjMatrix);
    return;
  }
  rend_pipeline_matrix(PIPE_VIEW_PROJ, &gViewProjMatrix);
}

// Draws with another view under the current projection. gViewMatrix and gViewProjMatrix stay
// untouched, so rend_set_view_proj_transform can restore the camera. Outside pipeline kind 1, m
// must not be null.
void rend_calc_and_set_temp_view_proj_transform(const xmathMatrix* m) {
  rend_trace("rend_calc_and_set_temp_view_proj_transform(): %p\r\n", static_cast<const void*>(m));
  if (gPipelineKind == 1) {
    rend_pipeline_matrix(PIPE_VIEW, m);
    rend_pipeline_matrix(PIPE_WORLD, &gIdentityMatrix);
    rend_pipeline_matrix(PIPE_PROJECTION, gProjMatrix);
    return;
  }
  xmathMatrix vp;
  if (gProjMatrix) rend_multiply_matrix(&vp, m, gProjMatrix);
  else vp = *m;
  // vp lives on this stack frame, so the slot must use its floats before returning and must not
  // keep the address.
  rend_load_view_proj(&vp);
}

void rend_set_temp_view_proj_transform(const xmathMatrix* m) {
  rend_trace("rend_set_temp_view_proj_transform(): %p\r\n", static_cast<const void*>(m));
  rend_load_view_proj(m);
}

// Leaves the view out, for vertices that are already in view space.
void rend_set_curr_proj_transform() {
  rend_trace("rend_set_curr_proj_transform()\r\n");
  if (gPipelineKind == 1) {
    rend_pipeline_matrix(PIPE_WORLD, &gIdentityMatrix);
    rend_pipeline_matrix(PIPE_VIEW, &gIdentityMatrix);
    rend_pipeline_matrix(PIPE_PROJECTION, gProjMatrix);
    return;
  }
  rend_pipeline_matrix(PIPE_VIEW_PROJ, gProjMatrix);
}

void rend_load_view_proj(const xmathMatrix* m) {
  if (gPipelineKind != 1) {
    rend_pipeline_matrix(PIPE_VIEW_PROJ, m);
    return;
  }
  rend_pipeline_matrix(PIPE_WORLD, &gIdentityMatrix);
  // Compares addresses, not contents. The camera's own product can be split into its stored view
  // and projection; for another matrix the parts are unknown, so it goes in whole as the
  // projection behind an identity view, which gives the same final positions.
  if (m == &gViewProjMatrix) {
    rend_pipeline_matrix(PIPE_VIEW, gViewMatrix);
    rend_pipeline_matrix(PIPE_PROJECTION, gProjMatrix);
  } else {
    rend_pipeline_matrix(PIPE_VIEW, &gIdentityMatrix);
    rend_pipeline_matrix(PIPE_PROJECTION, m);
  }
}

// Call this before a texture goes away, so that neither device nor cache still refers to it. A
// stale cache entry could match a new texture created at the same address.
void rend_invalidate_texture_surface(IDirect3DBaseTexture8* texture) {
  if (!texture) return;
  IDirect3DDevice8* dev = device();
  for (DWORD s = 0; s < 4; ++s) {
    // The loop carries on after a match because one texture can be bound to several stages.
    if (gRenderStateCache->texture[s] != texture) continue;
    if (dev) {
      if (dev->SetTexture(s, nullptr) < 0) d3d_log_printf("SetTexture() fails when invalidating texture surface!\r\n");
      dev->SetTextureStageState(s, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
      dev->SetTextureStageState(s, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    }
    gRenderStateCache->texture[s] = nullptr;
    // The address modes are reset together with those on the device, so the later comparisons stay
    // true.
    gRenderStateCache->stage[s] = {D3DTADDRESS_WRAP, D3DTADDRESS_WRAP};
  }
}

void rend_invalidate_texture_surface(IDirect3DTexture8* texture) {
  // The cast selects the base-class overload; without it the call would resolve to this function
  // again and never end.
  rend_invalidate_texture_surface(static_cast<IDirect3DBaseTexture8*>(texture));
}

// Works on copies and writes out last, so out may be the same matrix as a or b. The copies take 64
// bytes each, so xmathMatrix must hold sixteen floats in the order D3DXMATRIX uses.
void rend_multiply_matrix(xmathMatrix* out, const xmathMatrix* a, const xmathMatrix* b) {
  D3DXMATRIX x, y, r;
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  D3DXMatrixMultiply(&r, &x, &y);
  std::memcpy(out, &r, sizeof r);
}
