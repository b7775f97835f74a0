// Primitive drawing on the current device.
#include "pc/pcdraw.h"

#include "core/platform/vyx/plat.h"
#include "host/d3d8.h"
#include "pc/pcrend.h"
#include "pc/pcrendstate.h"
#include "pc/pcrendutil.h"
#include "pc/pcresourcevb.h"
#include "pc/pcshaders.h"
#include "pc/pcskin.h"

uint32_t gDrawPrimitives[PRIM_TYPE_CODES];
uint32_t gDrawCalls[PRIM_TYPE_CODES];
int32_t gAdaptedPixelShader = 0;

namespace {
IDirect3DDevice8* device() { return gCurrentAdapter ? gCurrentAdapter->device : nullptr; }

void count(uint32_t code, uint32_t n) {
  if (code >= PRIM_TYPE_CODES) return;
  gDrawPrimitives[code] += n;
  gDrawCalls[code] += 1;
}

void colourConstants() {
  if (!gColourConstantsDirty) return;
  if (gPipelineKind != 1) {
    float c38[4] = {1, 1, 1, 1}, c39[4] = {0, 0, 0, 0};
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
}  // namespace

void rend_clear_draw_stats() {
  for (uint32_t i = 0; i < PRIM_TYPE_CODES; ++i) gDrawPrimitives[i] = gDrawCalls[i] = 0;
}

int32_t rend_shader_adaption(int32_t t, bool skinnedModel) {
  gAdaptedPixelShader = 0;
  uint32_t f = t >= 0 ? shaders_get_adaption_flags(uint32_t(t)) : 0;
  if (f) {
    int32_t lights = gDirLightCount;
    if ((f & 0x8) && lights > 0) t += lights == 1 ? 1 : 2;
    if ((f & 0x1) && lights > 0) t += lights <= 2 ? 1 : 2;
    if (skinnedModel) f &= ~0x4u;
    if ((f & 0x4) && gShadowRenderMode == 2 && gPointLightCount > 0) {
      t += (f & 0x1) ? 3 : 1;
      if (gShadowFlags & 0x80) {
        uint32_t ps = t >= 0 && uint32_t(t) < SHADER_TYPE_COUNT ? gShaderTypes[t].pixelShader : 0;
        if (ps == 9) gAdaptedPixelShader = 19;
        else if (ps == 10) gAdaptedPixelShader = 20;
      }
    }
  }
  if (!ASSERT(t >= 0 && uint32_t(t) < SHADER_TYPE_COUNT, "rend_shader_adaption() - invalid shader selected")) return 0;
  gShadowRole = int32_t(shaders_get_shadow_role(uint32_t(t)));
  return t;
}

void rend_set_stream(uint32_t s, MeshVertexBuffer* vb) {
  if (s >= 4 || !vb) return;
  rend_trace("rend_set_stream(): %u, %p\r\n", s, static_cast<void*>(vb));
  IDirect3DVertexBuffer8* buffer = vb->buffer;
  uint32_t stride = vb->vertexSize;
  const SkinBuffer* skin = pcresource_skin_buffer(vb);
  if (skin) {
    stride = skin->desc.stride;
    buffer = nullptr;
    if (gSkinOutput && gSkinDraw && gSkinDraw->outputIndex < gSkinOutput->buffers.size())
      buffer = gSkinOutput->buffers[gSkinDraw->outputIndex];
  }
  if (buffer == gRenderStateCache->streamBuffer[s]) return;
  if (skin) {
    if (!ASSERT(gPreDrawFunc != nullptr, "Skinned vertex buffer with no pre-draw func set!")) return;
    gPreDrawFunc(vb);
  }
  IDirect3DDevice8* dev = device();
  if (!dev || dev->SetStreamSource(s, buffer, stride) < 0) {
    d3d_log_printf("  SetStreamSource() call fails!\r\n");
    d3d_log_printf("  stride [%u]\r\n", stride);
  }
  gRenderStateCache->streamBuffer[s] = buffer;
}

bool rend_execute_draw_prim(uint32_t type, uint32_t start, uint32_t n, MeshVertexBuffer* vb) {
  rend_trace("rend_execute_draw_prim(): %u, %u, %u\r\n", type, start, n);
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
  if (vb) {
    gSkinDraw = nullptr;
    rend_set_stream(0, vb);
  }
  IDirect3DDevice8* dev = device();
  if (!dev || dev->DrawPrimitive(D3DPRIMITIVETYPE(type), start, n) < 0) {
    d3d_log_printf("  DrawPrimitive() call fails!\r\n");
    d3d_log_printf("  PrimType [%u], NumPrims [%u]\r\n", type, n);
  }
  count(type, n);
  return true;
}

bool rend_execute_draw_indexed(uint32_t type, uint32_t vertexCount, uint32_t startIndex, uint32_t n,
                               uint32_t startVertex) {
  if (!gShaderSetOk) return false;
  // Codes past 12 would reach the device as an indexed triangle list; they are refused first.
  if (!ASSERT(type >= 1 && type < PRIM_TYPE_CODES, "rend_execute_draw() - Primitive type invalid")) return false;
  colourConstants();
  IDirect3DDevice8* dev = device();
  HRESULT hr = D3DERR_INVALIDCALL;
  if (dev)
    hr = type >= 7 ? dev->DrawIndexedPrimitive(D3DPRIMITIVETYPE(type - 6), 0, vertexCount, startIndex, n)
                   : dev->DrawPrimitive(D3DPRIMITIVETYPE(type), startVertex, n);
  if (hr < 0) {
    d3d_log_printf("  DrawPrimitive() call fails!\r\n");
    d3d_log_printf("  Model [%s], PrimType [%u], NumFaces [%u]\r\n", "null", type, n);
  }
  count(type, n);
  if (gShadowRenderMode != 1 && gRenderStateCache->zBias) rend_set_z_bias(0);
  return true;
}
