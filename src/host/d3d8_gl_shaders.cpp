// Shader objects of the Direct3D 8 stand-in: creation reads the declaration and the token stream,
// translates the tokens to GLSL and lets the GL device compile them; creation fails with a log
// line naming the reason when any of that does not work. Both devices refuse the same streams.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/d3d8_internal.h"

namespace d3d8impl {

namespace {
constexpr size_t kMaxDeclaration = 1024, kMaxFunction = 1u << 16;
uint64_t bits(const void* p) { return uint64_t(reinterpret_cast<uintptr_t>(p)); }

// Keeps fcount tokens of a shader function and their translation; why names the fault when the
// stream is cut short, does not translate, or is not of the object's kind.
void translate_function(ShaderObject& s, const DWORD* function, size_t fcount, std::string& why) {
  if (fcount == 0) {
    why = "token stream has no end token or an unknown instruction";
    return;
  }
  s.function.assign(function, function + fcount);
  s.translated = d3d8shader::translate(s.function.data(), s.function.size());
  if (!s.translated.ok) why = s.translated.error;
  else if (s.translated.pixel != s.pixel)
    why = s.pixel ? "a vertex shader given as a pixel shader" : "a pixel shader given as a vertex shader";
}

// The GL device compiles a shader that translated; any failure is logged with its reason.
bool compiled(Device& dev, const char* call, DWORD handle, ShaderObject& s, std::string& why) {
  if (why.empty() && !dev.gl_create_shader(handle, s)) why = "GL does not compile the translation";
  if (why.empty()) return true;
  std::fprintf(stderr, "d3d8 stand-in: %s failed: %s\n", call, why.c_str());
  return false;
}

// A well-formed stream that uses what the translation lacks is a shader this device cannot run
// (D3DERR_NOTAVAILABLE), so the caller can go on without it; anything else is a bad call.
HRESULT refusal(const ShaderObject& s) { return s.translated.unsupported ? D3DERR_NOTAVAILABLE : D3DERR_INVALIDCALL; }
}  // namespace

uint32_t decl_type_bytes(uint32_t type) {
  static const uint32_t bytes[] = {4, 8, 12, 16, 4, 4, 4, 8};
  return type < 8 ? bytes[type] : 0;
}

std::vector<DeclInput> fvf_inputs(DWORD fvf) {
  std::vector<DeclInput> in;
  uint32_t pos = fvf & D3DFVF_POSITION_MASK;
  bool rhw = pos == D3DFVF_XYZRHW;
  in.push_back({0, 0, 0, rhw ? D3DVSDT_FLOAT4 : D3DVSDT_FLOAT3});
  uint32_t offset = rhw ? 16 : 12;
  if (pos > D3DFVF_XYZRHW) offset += 4 * ((pos - D3DFVF_XYZRHW) / 2);  // blend weights
  if (fvf & D3DFVF_NORMAL) {
    in.push_back({0, offset, 3, D3DVSDT_FLOAT3});
    offset += 12;
  }
  if (fvf & D3DFVF_PSIZE) offset += 4;
  if (fvf & D3DFVF_DIFFUSE) {
    in.push_back({0, offset, 1, D3DVSDT_D3DCOLOR});
    offset += 4;
  }
  if (fvf & D3DFVF_SPECULAR) {
    in.push_back({0, offset, 2, D3DVSDT_D3DCOLOR});
    offset += 4;
  }
  uint32_t sets = std::min<uint32_t>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT, 8);
  for (uint32_t i = 0; i < sets; ++i) {
    static const uint32_t types[] = {D3DVSDT_FLOAT2, D3DVSDT_FLOAT3, D3DVSDT_FLOAT4, D3DVSDT_FLOAT1};
    uint32_t type = types[(fvf >> (16 + 2 * i)) & 3];
    if (i < 4) in.push_back({0, offset, 4 + i, type});
    offset += decl_type_bytes(type);
  }
  return in;
}

size_t declaration_length(const DWORD* tokens) {
  for (size_t i = 0; i < kMaxDeclaration; ++i)
    if (tokens[i] == D3DVSD_END()) return i + 1;
  return 0;
}

size_t function_length(const DWORD* tokens) {
  // The version token, then instructions: an opcode token and its parameter tokens (a def carries
  // four literal values after its destination), comments with their length in the opcode token.
  size_t i = 1;
  while (i < kMaxFunction) {
    DWORD t = tokens[i];
    if (t == d3d8shader::END_TOKEN) return i + 1;
    uint32_t op = t & 0xFFFF;
    if (op == d3d8shader::OP_COMMENT) {
      i += 1 + ((t >> 16) & 0x7FFF);
      continue;
    }
    d3d8shader::OpInfo info{};
    if (op == d3d8shader::OP_DEF) {
      i += 6;
    } else if (op == d3d8shader::OP_PHASE) {
      i += 1;
    } else if (d3d8shader::op_info(op, info)) {
      i += 1 + info.dst + info.srcs;
    } else {
      return 0;
    }
  }
  return 0;
}

bool parse_declaration(const DWORD* tokens, size_t count, std::vector<DeclInput>& inputs, std::string& why) {
  inputs.clear();
  uint32_t stream = 0, offset = 0;
  char b[96];
  for (size_t i = 0; i < count; ++i) {
    DWORD t = tokens[i];
    if (t == D3DVSD_END()) return true;
    switch (t >> 29) {
      case 0: break;  // a no-op token
      case 1:         // a stream selector
        stream = t & 0xF;
        offset = 0;
        break;
      case 2:
        if (t & 0x10000000u) {  // a skip
          offset += 4 * ((t >> 16) & 0xF);
        } else {
          uint32_t reg = t & 0x1F, type = (t >> 16) & 0xF;
          if (reg >= 16 || decl_type_bytes(type) == 0) {
            std::snprintf(b, sizeof b, "declaration token %zu names register %u of type %u", i, reg, type);
            why = b;
            return false;
          }
          inputs.push_back({stream, offset, reg, type});
          offset += decl_type_bytes(type);
        }
        break;
      default:
        std::snprintf(b, sizeof b, "declaration token %zu (%08x) is not a stream input", i, unsigned(t));
        why = b;
        return false;
    }
  }
  why = "declaration has no end token";
  return false;
}

HRESULT Device::CreateVertexShader(const DWORD* declaration, const DWORD* function, DWORD* handle, DWORD usage) {
  record("CreateVertexShader", {bits(declaration), bits(function), bits(handle), usage});
  if (HRESULT f = fault("CreateVertexShader")) return f;
  if (!declaration || !function || !handle) return D3DERR_INVALIDCALL;
  ShaderObject s;
  std::string why;
  size_t dcount = declaration_length(declaration);
  size_t fcount = function_length(function);
  if (dcount == 0) {
    why = "declaration has no end token";
  } else if (parse_declaration(declaration, dcount, s.inputs, why)) {
    translate_function(s, function, fcount, why);
  }
  DWORD h = nextVertexShader;
  if (!compiled(*this, "CreateVertexShader", h, s, why)) return refusal(s);
  nextVertexShader += 2;
  vertexShaders[h] = std::move(s);
  *handle = h;
  return D3D_OK;
}

HRESULT Device::CreatePixelShader(const DWORD* function, DWORD* handle) {
  record("CreatePixelShader", {bits(function), bits(handle)});
  if (HRESULT f = fault("CreatePixelShader")) return f;
  if (!function || !handle) return D3DERR_INVALIDCALL;
  ShaderObject s;
  s.pixel = true;
  std::string why;
  size_t fcount = function_length(function);
  translate_function(s, function, fcount, why);
  DWORD h = nextPixelShader;
  if (!compiled(*this, "CreatePixelShader", h, s, why)) return refusal(s);
  ++nextPixelShader;
  pixelShaders[h] = std::move(s);
  *handle = h;
  return D3D_OK;
}

namespace {
// Both Delete*Shader calls: trace, scripted failure, then drop the handle from its table and from
// the device's current shader when it is the one set.
HRESULT delete_shader(Device& dev, const char* call, std::map<DWORD, ShaderObject>& table, DWORD& current,
                      DWORD handle, bool pixel) {
  dev.record(call, {handle});
  if (HRESULT f = dev.fault(call)) return f;
  auto it = table.find(handle);
  if (it == table.end()) return D3DERR_INVALIDCALL;
  dev.gl_delete_shader(handle, pixel);
  table.erase(it);
  if (current == handle) current = 0;
  return D3D_OK;
}
}  // namespace

HRESULT Device::DeleteVertexShader(DWORD handle) {
  return delete_shader(*this, "DeleteVertexShader", vertexShaders, vertexShader, handle, false);
}

HRESULT Device::DeletePixelShader(DWORD handle) {
  return delete_shader(*this, "DeletePixelShader", pixelShaders, pixelShader, handle, true);
}

}  // namespace d3d8impl
