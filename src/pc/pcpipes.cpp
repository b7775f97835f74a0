// Device adapters of the pipelines.
#include "pc/pcpipes.h"

#include <cstring>
#include <vector>

#include "core/xmath.h"
#include "host/d3d8.h"
#include "host/d3d8shader.h"
#include "pc/pcrend.h"
#include "pc/pcrendstate.h"
#include "pc/pcshaders.h"
#include "pc/tnlrend.h"

namespace {

// Carries the device calls of the fixed-function pipeline and the shader library to one Direct3D 8
// device, and turns converted console textures into device textures. Two adapter objects implement
// the abstract device interfaces; binding gives both the same device and publishes them through
// global pointers, and unbinding clears those pointers. The shader adapter checks that a token
// stream ends within its length before the device reads it. Light and colour inputs take a
// separate path: they are refreshed by a sync call that has to come before the pipeline code
// reading them.
class DeviceTnl : public TnlDevice {
 public:
  IDirect3DDevice8* dev = nullptr;
  void setRenderState(uint32_t s, uint32_t v) override { dev->SetRenderState(D3DRENDERSTATETYPE(s), v); }
  void setTextureStageState(uint32_t st, uint32_t t, uint32_t v) override {
    dev->SetTextureStageState(st, D3DTEXTURESTAGESTATETYPE(t), v);
  }
  void setMaterial(const float d[4], const float a[4], const float s[4], const float e[4], float power) override {
    D3DMATERIAL8 m{};
    std::memcpy(&m.Diffuse, d, 16);
    std::memcpy(&m.Ambient, a, 16);
    std::memcpy(&m.Specular, s, 16);
    std::memcpy(&m.Emissive, e, 16);
    m.Power = power;
    dev->SetMaterial(&m);
  }
  void setLight(uint32_t i, const float d[4], const float dir[3]) override {
    // Zeroed first, so the light adds no ambient or specular part; the position and range left at
    // zero do not matter to a directional light.
    D3DLIGHT8 l{};
    l.Type = 3;  // directional
    std::memcpy(&l.Diffuse, d, 16);
    l.Direction = {dir[0], dir[1], dir[2]};
    dev->SetLight(i, &l);
  }
  void lightEnable(uint32_t i, bool on) override { dev->LightEnable(i, on ? 1 : 0); }
  void setTransform(uint32_t k, const float* m) override {
    D3DMATRIX x;
    // Reads 64 bytes, so the caller must pass all sixteen floats.
    std::memcpy(&x, m, sizeof x);
    dev->SetTransform(D3DTRANSFORMSTATETYPE(k), &x);
  }
};

// Length of a shader token stream up to and including its end token, walked within `count`
// tokens; 0 when no end token lies inside (the device walks the stream the same way, so one
// found here keeps its reads inside the caller's tokens).
size_t shaderLength(const uint32_t* t, size_t count) {
  // Token 0 is the version, so the walk starts at 1. A version, an instruction with one
  // destination and one source, and the end token go from 1 to 4 and return 5.
  size_t i = 1;
  while (t && i < count) {
    uint32_t tok = t[i], op = tok & 0xFFFF;
    if (tok == d3d8shader::END_TOKEN) return i + 1;
    d3d8shader::OpInfo info{};
    // A comment keeps its length in bits 16 to 30, so a length of 3 skips 4 tokens. A constant
    // definition takes 6: the opcode, the register and four values.
    if (op == d3d8shader::OP_COMMENT) i += 1 + ((tok >> 16) & 0x7FFF);
    else if (op == d3d8shader::OP_DEF) i += 6;
    else if (op == d3d8shader::OP_PHASE) i += 1;
    else if (d3d8shader::op_info(op, info)) i += 1 + info.dst + info.srcs;
    else return 0;
  }
  return 0;
}

}  // namespace

std::vector<uint32_t> pcpipes_declaration_tokens(VsDecl decl) {
  std::vector<uint32_t> out;
  // The empty result is what createVertexShader turns into an invalid-call error.
  if (decl >= VSDECL_COUNT) return out;
  const VsDeclaration& d = shaders_declaration(decl);
  out.push_back(D3DVSD_STREAM(0));
  for (uint32_t i = 0; i < d.count; ++i) {
    const VsDeclInput& in = d.inputs[i];
    // A type that is neither of the two float kinds is declared as a packed colour.
    DWORD type = in.type == DECL_FLOAT2 ? D3DVSDT_FLOAT2 : in.type == DECL_FLOAT3 ? D3DVSDT_FLOAT3 : D3DVSDT_D3DCOLOR;
    out.push_back(D3DVSD_REG(in.reg, type));
  }
  out.push_back(D3DVSD_END());
  return out;
}

// Device results are returned to the library unconverted, so the two codes must be equal.
static_assert(SHADER_NOT_AVAILABLE == D3DERR_NOTAVAILABLE, "the library's not-available result is the device's");

namespace {

class DeviceShaders : public ShaderDevice {
 public:
  IDirect3DDevice8* dev = nullptr;
  int32_t createVertexShader(VsDecl decl, const uint32_t* tokens, size_t count, uint32_t* handle) override {
    std::vector<uint32_t> declaration = pcpipes_declaration_tokens(decl);
    if (!dev || !handle || declaration.empty()) return D3DERR_INVALIDCALL;
    if (!shaderLength(tokens, count)) {
      d3d_log_printf("Vertex shader has no end token inside its %u tokens\r\n", unsigned(count));
      return D3DERR_INVALIDCALL;
    }
    DWORD h = 0;
    HRESULT hr = dev->CreateVertexShader(declaration.data(), tokens, &h, 0);
    // The caller's handle is written only on success and keeps its old value otherwise.
    if (hr >= 0) *handle = h;
    return hr;
  }
  int32_t createPixelShader(const uint32_t* tokens, size_t count, uint32_t* handle) override {
    if (!dev || !handle) return D3DERR_INVALIDCALL;
    if (!shaderLength(tokens, count)) {
      d3d_log_printf("Pixel shader has no end token inside its %u tokens\r\n", unsigned(count));
      return D3DERR_INVALIDCALL;
    }
    DWORD h = 0;
    HRESULT hr = dev->CreatePixelShader(tokens, &h);
    if (hr >= 0) *handle = h;
    return hr;
  }
  // Deleting after the device was unbound answers an error instead of calling through a null
  // pointer.
  int32_t deleteVertexShader(uint32_t h) override { return dev ? dev->DeleteVertexShader(h) : D3DERR_INVALIDCALL; }
  int32_t deletePixelShader(uint32_t h) override { return dev ? dev->DeletePixelShader(h) : D3DERR_INVALIDCALL; }
  int32_t setVertexShader(uint32_t h) override { return dev->SetVertexShader(h); }
  int32_t setPixelShader(uint32_t h) override { return dev->SetPixelShader(h); }
  int32_t setVertexShaderConstant(uint32_t reg, const float* d, uint32_t n) override {
    return dev->SetVertexShaderConstant(reg, d, n);
  }
  int32_t setPixelShaderConstant(uint32_t reg, const float* d, uint32_t n) override {
    return dev->SetPixelShaderConstant(reg, d, n);
  }
};

DeviceTnl gTnl;
DeviceShaders gShaders;

}  // namespace

// No reference is taken on the device, so it must be unbound before it is destroyed, as
// rend_shutdown does.
void pcpipes_bind_device(IDirect3DDevice8* device) {
  gTnl.dev = gShaders.dev = device;
  gTnlDevice = device ? &gTnl : nullptr;
  gShaderDevice = device ? &gShaders : nullptr;
}

// Apart from the light count these are pointers, not copies of the values: a change inside an
// array is seen at once, but a global set to another array needs a new call.
void pcpipes_sync_inputs() {
  gTnlInputs.dirLightCount = gDirLightCount;
  gTnlInputs.dirLightDirections = static_cast<const float*>(gDirLightDirections);
  gTnlInputs.dirLightColours = static_cast<const float*>(gDirLightColours);
  gTnlInputs.lightColourScale = gLightColourScale;
  gTnlInputs.materialColour = gMaterialColour;
  gTnlInputs.lightColourOverride = gLightColourOverride;
  gTnlInputs.modulateColour = gModulateColour;
  gTnlInputs.identity = gIdentityMatrix.m;
}

#include "pc/pcrendutil.h"
#include "pc/pcresource.h"

IDirect3DTexture8* pcpipes_make_texture(IDirect3DDevice8* dev, const ConvertedTexture& image) {
  if (!dev || image.levels.empty()) return nullptr;
  IDirect3DTexture8* t = nullptr;
  if (dev->CreateTexture(image.width, image.height, UINT(image.levels.size()), 0, D3DFORMAT(image.d3dFormat),
                         D3DPOOL_MANAGED, &t) < 0 || !t)
    return nullptr;
  for (size_t i = 0; i < image.levels.size(); ++i) {
    // Each level halves the size but stops at 1: level 5 of a 64 by 16 image is 2 by 1, as 16 >> 5
    // would give 0.
    uint32_t w = image.width >> i ? image.width >> i : 1, h = image.height >> i ? image.height >> i : 1;
    D3DLOCKED_RECT lr{};
    if (t->LockRect(UINT(i), &lr, nullptr, 0) < 0 || !lr.pBits) continue;
    bool blocks = pcresource_is_dxt(image.d3dFormat);
    // Compressed formats store 4 by 4 blocks, so rows counts block rows, rounded up: a height of
    // 16 gives 4, a height of 2 still gives 1.
    uint32_t rows = blocks ? (h + 3) / 4 : h;
    size_t rowBytes = size_t(pcresource_level_bytes(image.d3dFormat, w, blocks ? 4 : 1));
    // The source rows lie close together, while the device may pad its rows to a larger pitch, so
    // one copy of the whole level would misplace them.
    for (uint32_t y = 0; y < rows; ++y)
      std::memcpy(static_cast<uint8_t*>(lr.pBits) + size_t(y) * size_t(lr.Pitch), image.levels[i].data() + y * rowBytes,
                  rowBytes);
    t->UnlockRect(UINT(i));
  }
  return t;
}

void CreateTexture(const uint32_t header[5], const uint8_t* video, size_t videoBytes, IDirect3DTexture8** out) {
  ConvertedTexture image;
  TexConvertResult r = pcresource_convert_texture(header, video, videoBytes, image);
  // A converted texture's only line (the non-square one) follows the making, so a texture the
  // device will not make leaves no line at all.
  if (r.status != TexConvert::Ok) {
    if (!r.log.empty()) d3d_log_printf("%s", r.log.c_str());
    return;
  }
  // Without a current adapter the null device makes pcpipes_make_texture return null, and the out
  // pointer stays untouched.
  IDirect3DDevice8* dev = gCurrentAdapter ? gCurrentAdapter->device : nullptr;
  IDirect3DTexture8* t = pcpipes_make_texture(dev, image);
  if (!t) return;
  if (!r.log.empty()) d3d_log_printf("%s", r.log.c_str());
  *out = t;
}
