// The GL device of the Direct3D 8 stand-in: a GL 3.3 core context on the game's SDL window (or a
// hidden window of its own, which SDL's offscreen driver gives headless). The back buffer and
// every render target are textures drawn through framebuffer objects with an upper-left origin
// and 0..1 depth (glClipControl), so row 0 of every picture is its top row, as locks expect.
// Present runs the gamma ramp as a lookup pass onto the window. Draws link a vertex half (a
// fixed-function variant, or a created vertex shader's translation) with a pixel half (a variant
// of the texture stages, or a pixel shader's translation). What a draw costs GL is kept to what
// changed since the last one: GL state, each uniform, each texture's sampling and the unfed
// attributes' constants are shadowed; a vertex array object is made once per layout and buffers;
// user-pointer vertices and indices are written into one stream ring buffer; nothing is
// allocated per draw. A repeated draw is its draw call alone.
#include "host/gl_funcs.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>

#include "host/d3d8_internal.h"

namespace d3d8impl {
namespace {

glfuncs::GlFuncs gl;

bool load_gl() { return gl.load(); }

// Every GL call goes through this, so the device can report how many it issued.
#define GL(name) (++gGlCalls, gl.name)

struct GlFormat {
  GLint internal;
  GLenum format, type;
  GLint swizzle[4];
  bool compressed;
};

GlFormat gl_format(D3DFORMAT f) {
  const GLint rgba[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
  GlFormat g{GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, {rgba[0], rgba[1], rgba[2], rgba[3]}, false};
  auto opaque = [&] { g.swizzle[3] = GL_ONE; };
  switch (f) {
    case D3DFMT_A8R8G8B8: break;
    case D3DFMT_X8R8G8B8: opaque(); break;
    case D3DFMT_R5G6B5: g = {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, {rgba[0], rgba[1], rgba[2], GL_ONE}, false}; break;
    case D3DFMT_A1R5G5B5: g.internal = GL_RGB5_A1; g.type = GL_UNSIGNED_SHORT_1_5_5_5_REV; break;
    case D3DFMT_X1R5G5B5: g.internal = GL_RGB5_A1; g.type = GL_UNSIGNED_SHORT_1_5_5_5_REV; opaque(); break;
    case D3DFMT_A4R4G4B4: g.internal = GL_RGBA4; g.type = GL_UNSIGNED_SHORT_4_4_4_4_REV; break;
    case D3DFMT_X4R4G4B4: g.internal = GL_RGBA4; g.type = GL_UNSIGNED_SHORT_4_4_4_4_REV; opaque(); break;
    case D3DFMT_A8: g = {GL_R8, GL_RED, GL_UNSIGNED_BYTE, {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED}, false}; break;
    case D3DFMT_L8: g = {GL_R8, GL_RED, GL_UNSIGNED_BYTE, {GL_RED, GL_RED, GL_RED, GL_ONE}, false}; break;
    case D3DFMT_A8L8: g = {GL_RG8, GL_RG, GL_UNSIGNED_BYTE, {GL_RED, GL_RED, GL_RED, GL_GREEN}, false}; break;
    case D3DFMT_DXT1: g.internal = 0x83F1; g.compressed = true; break;
    case D3DFMT_DXT2: case D3DFMT_DXT3: g.internal = 0x83F2; g.compressed = true; break;
    case D3DFMT_DXT4: case D3DFMT_DXT5: g.internal = 0x83F3; g.compressed = true; break;
    case D3DFMT_D16: case D3DFMT_D16_LOCKABLE:
      g = {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, {rgba[0], rgba[1], rgba[2], rgba[3]}, false}; break;
    case D3DFMT_D24X8:
      g = {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, {rgba[0], rgba[1], rgba[2], rgba[3]}, false}; break;
    case D3DFMT_D32:
      g = {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, {rgba[0], rgba[1], rgba[2], rgba[3]}, false}; break;
    case D3DFMT_D24S8: case D3DFMT_D15S1: case D3DFMT_D24X4S4:
      g = {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, {rgba[0], rgba[1], rgba[2], rgba[3]}, false}; break;
    default: break;
  }
  return g;
}

bool has_stencil(D3DFORMAT f) { return f == D3DFMT_D24S8 || f == D3DFMT_D15S1 || f == D3DFMT_D24X4S4; }

// The largest depth a depth format holds (2^bits - 1): shadow lookups scale their reference by
// its reciprocal, as the depth texture's values are stored in 0..1.
float depth_largest(D3DFORMAT f) {
  switch (f) {
    case D3DFMT_D15S1: return 32767.0f;
    case D3DFMT_D16: case D3DFMT_D16_LOCKABLE: return 65535.0f;
    case D3DFMT_D32: return 4294967295.0f;
    default: return 16777215.0f;  // the 24-bit formats
  }
}

// Sends a level's memory to the texture bound at GL_TEXTURE_2D; the GL copy is current after.
void upload_level(const GlFormat& f, Surface* s) {
  if (f.compressed)
    GL(CompressedTexImage2D)(GL_TEXTURE_2D, GLint(s->level), GLenum(f.internal), GLsizei(s->desc.Width),
                             GLsizei(s->desc.Height), 0, GLsizei(s->desc.Size), s->mem.data());
  else
    GL(TexSubImage2D)(GL_TEXTURE_2D, GLint(s->level), 0, 0, GLsizei(s->desc.Width), GLsizei(s->desc.Height), f.format,
                      f.type, s->mem.data());
  s->memNewer = false;
}

// The fixed-function vertex half. Both fixed-function halves speak the interstage names of the
// translated shaders (vsD0, vsD1 colours, vsT0..vsT3 texture coordinates), so either links with a
// translated other half. Inputs: 0 position, 1 diffuse, 2 specular, 3 normal, 4-7 the texture
// coordinate sets. The choices (transformed or not, lighting, the lights' kinds, material
// sources, coordinate sets, fog) are constants each variant writes in place of @choices@.
const char* kDrawVs = R"(#version 330 core
layout(location = 0) in vec4 a_pos;
layout(location = 1) in vec4 a_diffuse;
layout(location = 2) in vec4 a_specular;
layout(location = 3) in vec3 a_normal;
layout(location = 4) in vec4 a_tex0;
layout(location = 5) in vec4 a_tex1;
layout(location = 6) in vec4 a_tex2;
layout(location = 7) in vec4 a_tex3;
uniform mat4 u_wvp;
uniform mat4 u_world;
uniform mat4 u_wv;
uniform vec3 u_fog;  // on, start, end: linear fog by depth from the eye
@choices@
uniform vec4 u_vp;
uniform vec4 u_ambient;
uniform vec4 u_mat_diffuse;
uniform vec4 u_mat_ambient;
uniform vec4 u_mat_emissive;
uniform vec3 u_light_pos[4];
uniform vec3 u_light_dir[4];
uniform vec4 u_light_diffuse[4];
uniform vec4 u_light_ambient[4];
uniform vec4 u_light_atten[4];
out vec4 vsD0;
out vec4 vsD1;
out vec4 vsT0;
out vec4 vsT1;
out vec4 vsT2;
out vec4 vsT3;
out float vsFog;
vec4 source(int s, vec4 material) {
  return s == 1 ? a_diffuse : s == 2 ? a_specular : material;
}
vec4 coords(int i) {
  if (i == 1) return a_tex1;
  if (i == 2) return a_tex2;
  if (i == 3) return a_tex3;
  return a_tex0;
}
void main() {
  vec4 diffuse = a_diffuse;
  if (u_rhw != 0) {
    float w = a_pos.w != 0.0 ? 1.0 / a_pos.w : 1.0;
    vec2 ndc = vec2((a_pos.x + 0.5 - u_vp.x) / u_vp.z * 2.0 - 1.0, 1.0 - (a_pos.y + 0.5 - u_vp.y) / u_vp.w * 2.0);
    gl_Position = vec4(ndc * w, a_pos.z * w, w);
  } else {
    gl_Position = u_wvp * vec4(a_pos.xyz, 1.0);
    if (u_lighting != 0) {
      vec4 src = source(u_sources[0], u_mat_diffuse);
      vec3 ambient = source(u_sources[1], u_mat_ambient).rgb;
      vec3 p = (u_world * vec4(a_pos.xyz, 1.0)).xyz;
      vec3 n = normalize((u_world * vec4(a_normal, 0.0)).xyz);
      vec3 c = source(u_sources[2], u_mat_emissive).rgb + u_ambient.rgb * ambient;
      for (int i = 0; i < u_light_count; ++i) {
        vec3 l;
        float att = 1.0;
        if (u_light_type[i] == 3) {
          l = -normalize(u_light_dir[i]);
        } else {
          vec3 d = u_light_pos[i] - p;
          float dist = length(d);
          l = dist > 0.0 ? d / dist : vec3(0.0);
          if (dist > u_light_atten[i].w) {
            att = 0.0;
          } else {
            float k = u_light_atten[i].x + u_light_atten[i].y * dist + u_light_atten[i].z * dist * dist;
            att = k > 0.0 ? 1.0 / k : 1.0;
          }
        }
        c += att * (u_light_ambient[i].rgb * ambient + max(dot(n, l), 0.0) * u_light_diffuse[i].rgb * src.rgb);
      }
      diffuse = vec4(clamp(c, 0.0, 1.0), src.a);
    }
  }
  vsD0 = diffuse;
  vsD1 = a_specular;
  // The fog factor, as a vertex shader's fog output gives it: 1 clear, 0 all fog.
  vsFog = 1.0;
  if (u_fog_on != 0 && u_rhw == 0) {
    float z = (u_wv * vec4(a_pos.xyz, 1.0)).z;
    vsFog = u_fog.z != u_fog.y ? clamp((u_fog.z - z) / (u_fog.z - u_fog.y), 0.0, 1.0) : (z < u_fog.z ? 1.0 : 0.0);
  }
  vsT0 = coords(u_tci[0]);
  vsT1 = coords(u_tci[1]);
  vsT2 = coords(u_tci[2]);
  vsT3 = coords(u_tci[3]);
}
)";

// What a fixed-function vertex half does, as its variant's constants.
struct FfVertexKey {
  int32_t rhw = 0, lighting = 0, fog = 0, lightCount = 0;
  int32_t sources[3] = {}, lightType[4] = {}, tci[4] = {};
  bool operator==(const FfVertexKey& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
  bool operator<(const FfVertexKey& o) const { return std::memcmp(this, &o, sizeof *this) < 0; }
};

std::string ff_vertex_source(const FfVertexKey& k) {
  auto list = [](const int32_t* v, int n) {
    std::string s = "int[" + std::to_string(n) + "](";
    for (int i = 0; i < n; ++i) s += (i ? ", " : "") + std::to_string(v[i]);
    return s + ")";
  };
  std::string choices = "const int u_rhw = " + std::to_string(k.rhw) + ";\nconst int u_lighting = " +
                        std::to_string(k.lighting) + ";\nconst int u_fog_on = " + std::to_string(k.fog) +
                        ";\nconst int u_light_count = " + std::to_string(k.lightCount) + ";\nconst int u_sources[3] = " +
                        list(k.sources, 3) + ";\nconst int u_light_type[4] = " + list(k.lightType, 4) +
                        ";\nconst int u_tci[4] = " + list(k.tci, 4) + ";";
  std::string s = kDrawVs;
  s.replace(s.find("@choices@"), 9, choices);
  return s;
}

// What a fixed-function pixel half does: the texture stages in use (processing ends at the first
// stage whose colour operation is disable) with their operations and arguments, which of them
// have a texture, the specular sum, fog and the alpha test's function. Each different one gets a
// program of its own with these choices written in, so the driver compiles them away rather
// than branching on them for every pixel; colours and the alpha reference stay uniforms.
struct FfPixelKey {
  int32_t stages = 0;
  int32_t texOn = 0;  // bit per stage in use
  int32_t op[4][6] = {};  // per stage in use: colour op, arg1, arg2; alpha op, arg1, arg2
  int32_t specular = 0, fogOn = 0;
  int32_t afunc = 8;  // the alpha test's compare function, 8 (always) when the test is off
  bool operator==(const FfPixelKey& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
  bool operator<(const FfPixelKey& o) const { return std::memcmp(this, &o, sizeof *this) < 0; }
};

// A stage argument: the register (0 diffuse, 1 current, 2 texture, 3 factor, 4 specular; others
// read current), then the complement and alpha-replicate modifiers.
std::string ff_arg(int32_t a) {
  int which = a & 15;
  std::string v = which == 0 ? "vsD0" : which == 2 ? "t" : which == 3 ? "u_tfactor" : which == 4 ? "vsD1" : "cur";
  if (a & 16) v = "(1.0 - " + v + ")";
  if (a & 32) v = v + ".aaaa";
  return v;
}

// A stage operation on its two arguments; unknown operations modulate.
std::string ff_combine(int32_t op, int32_t arg1, int32_t arg2) {
  std::string a = ff_arg(arg1), b = ff_arg(arg2);
  switch (op) {
    case 2: return a;
    case 3: return b;
    case 4: return a + " * " + b;
    case 5: return "min(" + a + " * " + b + " * 2.0, 1.0)";
    case 6: return "min(" + a + " * " + b + " * 4.0, 1.0)";
    case 7: return "min(" + a + " + " + b + ", 1.0)";
    case 8: return "clamp(" + a + " + " + b + " - 0.5, 0.0, 1.0)";
    case 9: return "clamp((" + a + " + " + b + " - 0.5) * 2.0, 0.0, 1.0)";
    case 10: return "max(" + a + " - " + b + ", 0.0)";
    case 11: return "min(" + a + " + " + b + " - " + a + " * " + b + ", 1.0)";
    case 12: return "mix(" + b + ", " + a + ", vsD0.a)";
    case 13: return "mix(" + b + ", " + a + ", t.a)";
    case 14: return "mix(" + b + ", " + a + ", u_tfactor.a)";
    case 15: return "min(" + a + " + " + b + " * (1.0 - t.a), 1.0)";
    case 16: return "mix(" + b + ", " + a + ", cur.a)";
    case 24: return "vec4(clamp(dot(" + a + ".rgb - 0.5, " + b + ".rgb - 0.5) * 4.0, 0.0, 1.0))";
    default: return a + " * " + b;
  }
}

// The pixel half of a key. A stage without a texture reads its texture argument as opaque white.
std::string ff_pixel_source(const FfPixelKey& k) {
  std::string s =
      "#version 330 core\nin vec4 vsD0;\nin vec4 vsD1;\nin vec4 vsT0;\nin vec4 vsT1;\nin vec4 vsT2;\nin vec4 vsT3;\n"
      "in float vsFog;\nuniform sampler2D s0;\nuniform sampler2D s1;\nuniform sampler2D s2;\nuniform sampler2D s3;\n"
      "uniform vec4 u_tfactor;\nuniform vec4 u_fog_colour;\nuniform float u_aref;\nout vec4 o;\n"
      "void main() {\n  vec4 c = vsD0;\n";
  for (int i = 0; i < k.stages; ++i) {
    const int32_t* op = k.op[i];
    std::string n = std::to_string(i);
    s += "  {\n    vec4 t = " + ((k.texOn >> i) & 1 ? "texture(s" + n + ", vsT" + n + ".xy)" : std::string("vec4(1.0)")) +
         ";\n    vec4 cur = c;\n    vec4 rgb = " + ff_combine(op[0], op[1], op[2]) +
         ";\n    vec4 a = " + (op[3] == 1 ? std::string("cur") : ff_combine(op[3], op[4], op[5])) +
         ";\n    c = vec4(rgb.rgb, a.a);\n  }\n";
  }
  if (k.specular) s += "  c.rgb = min(c.rgb + vsD1.rgb, 1.0);\n";
  if (k.fogOn) s += "  c.rgb = mix(u_fog_colour.rgb, c.rgb, clamp(vsFog, 0.0, 1.0));\n";
  static const char* kCompare[] = {nullptr, nullptr, "<", "==", "<=", ">", "!=", ">="};
  if (k.afunc >= 2 && k.afunc <= 7)
    s += std::string("  if (!(floor(c.a * 255.0 + 0.5) ") + kCompare[k.afunc] + " u_aref)) discard;\n";
  else if (k.afunc != 8)
    s += "  discard;\n";  // never, and functions the device does not know, pass nothing
  s += "  o = c;\n}\n";
  return s;
}

const char* kPresentVs = R"(#version 330 core
out vec2 v_uv;
void main() {
  vec2 p = vec2(float((gl_VertexID & 1) << 2) - 1.0, float((gl_VertexID & 2) << 1) - 1.0);
  v_uv = vec2(p.x * 0.5 + 0.5, 0.5 - p.y * 0.5);
  gl_Position = vec4(p, 0.0, 1.0);
}
)";

// The gamma ramp as a lookup: each channel's 8-bit value picks its ramp entry.
const char* kPresentFs = R"(#version 330 core
in vec2 v_uv;
uniform sampler2D u_image;
uniform sampler2D u_ramp;
out vec4 o;
void main() {
  vec3 c = texture(u_image, v_uv).rgb;
  vec3 i = (floor(c * 255.0 + 0.5) + 0.5) / 256.0;
  o = vec4(texture(u_ramp, vec2(i.r, 0.5)).r, texture(u_ramp, vec2(i.g, 0.5)).g, texture(u_ramp, vec2(i.b, 0.5)).b, 1.0);
}
)";

GLuint compile(GLenum kind, const char* text) {
  GLuint s = GL(CreateShader)(kind);
  GL(ShaderSource)(s, 1, &text, nullptr);
  GL(CompileShader)(s);
  GLint ok = 0;
  GL(GetShaderiv)(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024];
    GL(GetShaderInfoLog)(s, sizeof log, nullptr, log);
    std::fprintf(stderr, "d3d8 stand-in: shader does not compile: %s\n", log);
  }
  return s;
}

// Compiles one stage; 0 (with the GL log printed) when it does not compile.
GLuint compile_checked(GLenum kind, const char* text, const char* what) {
  GLuint s = GL(CreateShader)(kind);
  GL(ShaderSource)(s, 1, &text, nullptr);
  GL(CompileShader)(s);
  GLint ok = 0;
  GL(GetShaderiv)(s, GL_COMPILE_STATUS, &ok);
  if (ok) return s;
  char log[1024] = {};
  GL(GetShaderInfoLog)(s, sizeof log, nullptr, log);
  std::fprintf(stderr, "d3d8 stand-in: %s does not compile: %s\n", what, log);
  GL(DeleteShader)(s);
  return 0;
}

GLuint link(const char* vs, const char* fs) {
  GLuint p = GL(CreateProgram)();
  GLuint a = compile(GL_VERTEX_SHADER, vs), b = compile(GL_FRAGMENT_SHADER, fs);
  GL(AttachShader)(p, a);
  GL(AttachShader)(p, b);
  GL(LinkProgram)(p);
  GL(DeleteShader)(a);
  GL(DeleteShader)(b);
  return p;
}

GLenum gl_compare(DWORD f) {
  static const GLenum map[] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
  return f < 9 ? map[f] : GL_ALWAYS;
}
GLenum gl_blend(DWORD b) {
  switch (b) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
  }
}
GLenum gl_blend_op(DWORD op) {
  switch (op) {
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN: return GL_MIN;
    case D3DBLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
  }
}
GLenum gl_primitive(D3DPRIMITIVETYPE t) {
  switch (t) {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
  }
}
GLint gl_address(DWORD a) {
  switch (a) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
  }
}

// What GL currently has, so that only changes are sent.
struct Shadow {
  GLuint fbo = ~0u, program = ~0u, vao = ~0u, arrayBuffer = ~0u;
  GLuint activeUnit = ~0u;  // 0..3, ~0 unknown
  GLuint unitTexture[4] = {~0u, ~0u, ~0u, ~0u};
  int blend = -1, depthTest = -1, cull = -1, scissor = -1, polyOffset = -1;
  GLenum srcBlend = 0, dstBlend = 0, blendOp = 0, depthFunc = 0, cullFace = 0, polygonMode = 0;
  int depthMask = -1;
  DWORD colourMask = ~0u;
  float offset = -1e30f;
  D3DVIEWPORT8 viewport{~0u, ~0u, ~0u, ~0u, -1, -1};
};

// Uniform values of one draw; each is sent only when it differs from the program's last one.
struct DrawUniforms {
  float wvp[16], world[16], wv[16], fog[3], fogColour[4], vp[4], ambient[4], matDiffuse[4], matAmbient[4], matEmissive[4], tfactor[4];
  float lightPos[12], lightDir[12], lightDiffuse[16], lightAmbient[16], lightAtten[16];
  GLint rhw, lighting, sources[3], lightCount, lightType[4], tci[4];
  GLint fogOn, afunc;
  float bumpEnv[16], bumpLum[16];  // per stage: the bump matrix; the luminance scale and offset
  float aref;
  float shadowScale[4];  // per stage compared as a shadow buffer: 1 / the depth format's largest value
};

// A program: a vertex half (a translated shader's handle, or 0 for fixed function) with a pixel
// half (likewise).
struct ProgramKey {
  DWORD vs, ps;
  uint32_t vsVariant, psVariant;  // fixed-function variants' numbers (0 with a translated half)
  bool operator==(const ProgramKey& o) const {
    return vs == o.vs && ps == o.ps && vsVariant == o.vsVariant && psVariant == o.psVariant;
  }
  bool operator<(const ProgramKey& o) const {
    return vs != o.vs ? vs < o.vs : ps != o.ps ? ps < o.ps : vsVariant != o.vsVariant ? vsVariant < o.vsVariant : psVariant < o.psVariant;
  }
};

struct Program {
  GLuint id = 0;
  bool ok = false;
  GLint wvp, world, rhw, vp, lighting, sources, ambient, matDiffuse, matAmbient, matEmissive, lightCount, lightType,
      lightPos, lightDir, lightDiffuse, lightAmbient, lightAtten, tci, tfactor, afunc, aref, vc, pc, wv, fog, fogOn,
      fogColour, bumpEnv[4], bumpLum[4], shadowScale;
  DrawUniforms last{};
  bool uploaded = false;
  std::vector<float> lastVc, lastPc;
};

// A vertex array object is made once for each vertex layout (the format or the shader handle
// whose inputs it reads) with the buffers and strides of the streams it reads and the index
// buffer, and reused by every draw with the same ones.
struct LayoutKey {
  DWORD shader = 0;
  uint32_t elements = 0;
  uint32_t buffers[16] = {}, strides[16] = {};
  bool operator==(const LayoutKey& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
  bool operator<(const LayoutKey& o) const { return std::memcmp(this, &o, sizeof *this) < 0; }
  bool uses(uint32_t buffer) const {
    if (elements == buffer) return true;
    for (uint32_t b : buffers)
      if (b == buffer) return true;
    return false;
  }
};
struct Layout {
  GLuint vao = 0;
  uint32_t fed = 0;  // the attribute locations a stream feeds
};

void colour_value(DWORD argb, float out[4]) {
  out[0] = float((argb >> 16) & 255) / 255.0f;
  out[1] = float((argb >> 8) & 255) / 255.0f;
  out[2] = float(argb & 255) / 255.0f;
  out[3] = float(argb >> 24) / 255.0f;
}
void colour_value(const D3DCOLORVALUE& c, float out[4]) {
  out[0] = c.r;
  out[1] = c.g;
  out[2] = c.b;
  out[3] = c.a;
}

class GlDevice;
// The GL device the newest gl_start made, for d3d8host::forget_gl_state.
GlDevice* gNewestGlDevice = nullptr;

class GlDevice final : public Device {
 public:
  GlDevice(Direct3D* d3d, UINT adapter, const D3DPRESENT_PARAMETERS& p) : Device(d3d, adapter, p) {}
  ~GlDevice() override;
  bool is_gl() const override { return true; }
  HRESULT gl_start() override;
  void gl_resize_back_buffer() override;
  void gl_clear(DWORD flags, DWORD colour, float z, DWORD stencil) override;
  void gl_present() override;
  void gl_draw(const DrawCall& call) override;
  void gl_read_surface(Surface* s) override;
  void gl_write_surface(Surface* s) override;
  void gl_forget_texture(Texture* t) override;
  void gl_forget_surface(Surface* s) override;
  void gl_forget_buffer(uint32_t& b) override;
  void gl_copy(Surface* src, const RECT& r, Surface* dst, POINT at) override;
  void gl_read_front(std::vector<uint8_t>& out) override;
  // Everything the device remembers of GL's state is dropped: the next calls set again what
  // they need, as on a fresh context.
  void forget_gl_state() {
    sh = Shadow{};
    attribConstantKnown = 0;
  }

 private:
  void current();
  GLuint texture_of(Surface* s);
  void ensure_texture(Texture* t);
  void ensure_surface(Surface* s);
  GLuint framebuffer(Surface* colour, Surface* depth);
  void bind_fbo(GLuint fbo);
  void apply_viewport();
  void apply_states();
  void set_mask(DWORD colourMask, bool depth);
  void set_scissor(bool on);
  void finish_present();
  bool gl_create_shader(DWORD handle, ShaderObject& s) override;
  void gl_delete_shader(DWORD handle, bool pixel) override;
  Program* program_for(const ProgramKey& key);
  uint32_t ff_variant(const FfPixelKey& key);
  uint32_t ff_variant(const FfVertexKey& key);
  void bind_stage_texture(int stage, Texture* tex, bool compare);
  GLuint shadow_pixel_object(DWORD handle, const ShaderObject& s, uint32_t mask);
  void bind_array_buffer(GLuint buffer);
  void active_unit(GLuint unit);
  void forget_bound_texture(GLuint name);
  void bound_here(GLuint name) {
    if (sh.activeUnit < 4) sh.unitTexture[sh.activeUnit] = name;
  }
  const Layout* layout_for(const LayoutKey& key, const std::vector<DeclInput>& inputs, bool user);
  void forget_layouts(bool (*match)(const LayoutKey&, uint32_t), uint32_t what);
  bool stream_user_data(const DrawCall& call, size_t vertexBytes, size_t indexBytes, size_t& vertexAt, size_t& indexAt,
                        GLuint& buffer);
  void set_attrib_constant(GLuint index, float x, float y, float z, float w);

  SDL_Window* window = nullptr;
  bool ownWindow = false;
  SDL_GLContext context = nullptr;
  GLuint frontTexture = 0, frontFbo = 0;
  uint32_t frontWidth = 0, frontHeight = 0;
  GLuint presentVao = 0, presentProgram = 0, rampTexture = 0;
  GLint presentImage = -1, presentRamp = -1;
  std::map<DWORD, GLuint> vsObjects, psObjects;  // compiled translations by handle
  // Pixel shaders translated again with some stages comparing depths: (handle, stage mask) ->
  // the compiled object (0: that translation does not compile or the shader cannot compare).
  std::map<std::pair<DWORD, uint32_t>, GLuint> psShadowObjects;
  std::map<FfVertexKey, uint32_t> ffVsVariants;  // fixed-function vertex halves: key -> number
  std::vector<GLuint> ffVsObjects;               // compiled by number - 1 (0: does not compile)
  FfVertexKey lastFfVsKey;
  uint32_t lastFfVsVariant = 0;
  std::map<FfPixelKey, uint32_t> ffVariants;  // fixed-function pixel halves: key -> number (1 on)
  std::vector<GLuint> ffObjects;              // compiled by number - 1 (0: does not compile)
  FfPixelKey lastFfKey;
  uint32_t lastFfVariant = 0;
  std::map<ProgramKey, Program> programs;
  ProgramKey lastProgramKey{~0u, ~0u, ~0u, ~0u};
  Program* lastProgram = nullptr;
  std::map<LayoutKey, Layout> layouts;
  LayoutKey lastLayoutKey;
  const Layout* lastLayout = nullptr;
  // The constant each attribute location reads while no stream feeds it (GL keeps these outside
  // the vertex array objects); known marks the ones set.
  float attribConstants[16][4] = {};
  uint32_t attribConstantKnown = 0;
  // The user-pointer draws' vertices and indices go one after another into the ring (several
  // frames of them), and those of a draw too big for a segment of the mapped ring into spill.
  struct StreamBuffer {
    GLuint name = 0;
    size_t size = size_t(4) << 20, at = 0;  // at: where the next draw's bytes go
    bool fresh = false;                     // has storage
    uint8_t* mapped = nullptr;              // the persistent mapping, when there is one
  };
  static constexpr size_t kRingSegments = 4;
  StreamBuffer ring, spill;
  size_t ringSegment = 0;
  GLsync ringFences[kRingSegments] = {};
  Shadow sh;
  std::map<std::pair<Surface*, Surface*>, GLuint> fbos;
  std::pair<Surface*, Surface*> lastFboKey{};
  GLuint lastFbo = 0;  // the framebuffer of lastFboKey, 0 none
  std::chrono::steady_clock::time_point lastPresent{};
  bool vsync = false;
  D3DGAMMARAMP uploadedRamp{};
  bool rampUploaded = false;
  bool rampIdentity = false;
};

void GlDevice::current() {
  if (SDL_GL_GetCurrentContext() != context) SDL_GL_MakeCurrent(window, context);
}

HRESULT GlDevice::gl_start() {
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "d3d8 stand-in: no video: %s\n", SDL_GetError());
    return D3DERR_NOTAVAILABLE;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  if (gWindowLookup && params.hDeviceWindow) window = gWindowLookup(params.hDeviceWindow);
  if (!window) {
    window = SDL_CreateWindow("ravvik", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, int(params.BackBufferWidth),
                              int(params.BackBufferHeight), SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ownWindow = true;
  }
  if (!window) {
    std::fprintf(stderr, "d3d8 stand-in: no window: %s\n", SDL_GetError());
    return D3DERR_NOTAVAILABLE;
  }
  // A first context on a hidden window stays for the whole run: the GL driver then stays loaded
  // between devices, and what it keeps for the process is still reachable at exit.
  static SDL_Window* keeperWindow = nullptr;
  static SDL_GLContext keeper = nullptr;
  if (!keeper) {
    keeperWindow = SDL_CreateWindow("ravvik-gl", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (keeperWindow) keeper = SDL_GL_CreateContext(keeperWindow);
  }
  context = SDL_GL_CreateContext(window);
  if (!context || !load_gl()) {
    std::fprintf(stderr, "d3d8 stand-in: no GL 3.3 core context: %s\n", SDL_GetError());
    return D3DERR_NOTAVAILABLE;
  }
  current();
  gGlDeviceWindow = window;
  gNewestGlDevice = this;
  vsync = SDL_GL_SetSwapInterval(1) == 0 && std::strcmp(SDL_GetCurrentVideoDriver(), "offscreen") != 0;
  GL(ClipControl)(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
  GL(PixelStorei)(GL_PACK_ALIGNMENT, 1);
  GL(PixelStorei)(GL_UNPACK_ALIGNMENT, 1);
  GL(GenVertexArrays)(1, &presentVao);
  GL(GenBuffers)(1, &ring.name);
  GL(GenBuffers)(1, &spill.name);
  if (gPersistentStreaming && gl.BufferStorage && SDL_GL_ExtensionSupported("GL_ARB_buffer_storage")) {
    const GLbitfield flags = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
    bind_array_buffer(ring.name);
    GL(BufferStorage)(GL_ARRAY_BUFFER, GLsizeiptr(ring.size), nullptr, flags);
    ring.mapped = static_cast<uint8_t*>(GL(MapBufferRange)(GL_ARRAY_BUFFER, 0, GLsizeiptr(ring.size), flags));
    ring.fresh = ring.mapped != nullptr;
    if (!ring.mapped) {
      // Storage that cannot be mapped cannot be given again either: start over with a new buffer.
      GL(DeleteBuffers)(1, &ring.name);
      GL(GenBuffers)(1, &ring.name);
      sh.arrayBuffer = ~0u;
    }
  }
  // A fixed-function program of the starting states: without it nothing draws.
  if (!program_for({0, 0, ff_variant(FfVertexKey{}), ff_variant(FfPixelKey{})})) return D3DERR_NOTAVAILABLE;
  presentProgram = link(kPresentVs, kPresentFs);
  presentImage = GL(GetUniformLocation)(presentProgram, "u_image");
  presentRamp = GL(GetUniformLocation)(presentProgram, "u_ramp");
  GL(GenTextures)(1, &rampTexture);
  GL(BindTexture)(GL_TEXTURE_2D, rampTexture);
  GL(TexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  GL(TexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  GL(TexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  GL(TexImage2D)(GL_TEXTURE_2D, 0, GL_RGB16, 256, 1, 0, GL_RGB, GL_UNSIGNED_SHORT, nullptr);
  sh.unitTexture[0] = rampTexture;
  sh.activeUnit = 0;
  return D3D_OK;
}

GlDevice::~GlDevice() {
  if (!context) {
    if (ownWindow && window) SDL_DestroyWindow(window);
    return;
  }
  current();
  // The base destructor deletes the back buffers, which call back into gl_forget_surface: do it
  // while this object and its context still exist.
  drop_back_buffers();
  for (auto& [key, fbo] : fbos) GL(DeleteFramebuffers)(1, &fbo);
  fbos.clear();
  for (auto& [key, layout] : layouts) GL(DeleteVertexArrays)(1, &layout.vao);
  layouts.clear();
  for (GLsync f : ringFences)
    if (f) GL(DeleteSync)(f);
  GL(DeleteBuffers)(1, &ring.name);
  GL(DeleteBuffers)(1, &spill.name);
  GL(DeleteVertexArrays)(1, &presentVao);
  for (auto& [key, prog] : programs)
    if (prog.id) GL(DeleteProgram)(prog.id);
  programs.clear();
  for (auto& [h, obj] : vsObjects) GL(DeleteShader)(obj);
  for (auto& [h, obj] : psObjects) GL(DeleteShader)(obj);
  for (auto& [k, obj] : psShadowObjects)
    if (obj) GL(DeleteShader)(obj);
  psShadowObjects.clear();
  for (GLuint obj : ffObjects)
    if (obj) GL(DeleteShader)(obj);
  for (GLuint obj : ffVsObjects)
    if (obj) GL(DeleteShader)(obj);
  GL(DeleteProgram)(presentProgram);
  GL(DeleteTextures)(1, &rampTexture);
  if (frontFbo) GL(DeleteFramebuffers)(1, &frontFbo);
  if (frontTexture) GL(DeleteTextures)(1, &frontTexture);
  SDL_GL_MakeCurrent(window, nullptr);
  SDL_GL_DeleteContext(context);
  if (gGlDeviceWindow == window) gGlDeviceWindow = nullptr;
  if (gNewestGlDevice == this) gNewestGlDevice = nullptr;
  if (ownWindow) SDL_DestroyWindow(window);
}

void GlDevice::gl_resize_back_buffer() {
  current();
  if (ownWindow) SDL_SetWindowSize(window, int(params.BackBufferWidth), int(params.BackBufferHeight));
  if (backBuffer) ensure_surface(backBuffer);
  if (autoDepth) ensure_surface(autoDepth);
  sh.viewport = {~0u, ~0u, ~0u, ~0u, -1, -1};
}

void GlDevice::ensure_surface(Surface* s) {
  if (s->parent) {
    ensure_texture(s->parent);
    return;
  }
  if (s->glTexture) return;
  GlFormat f = gl_format(s->desc.Format);
  GL(GenTextures)(1, &s->glTexture);
  GL(BindTexture)(GL_TEXTURE_2D, s->glTexture);
  GL(TexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  GL(TexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  GL(TexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  GL(TexImage2D)(GL_TEXTURE_2D, 0, f.internal, GLsizei(s->desc.Width), GLsizei(s->desc.Height), 0, f.format, f.type, nullptr);
  bound_here(s->glTexture);
}

void GlDevice::ensure_texture(Texture* t) {
  GlFormat f = gl_format(t->format);
  if (!t->glTexture) {
    GL(GenTextures)(1, &t->glTexture);
    t->glSampling = {};
    GL(BindTexture)(GL_TEXTURE_2D, t->glTexture);
    GL(TexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(t->levels.size() - 1));
    GL(TexParameteriv)(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, f.swizzle);
    for (Surface* s : t->levels) {
      if (f.compressed) {
        std::vector<uint8_t> zero(s->desc.Size, 0);
        GL(CompressedTexImage2D)(GL_TEXTURE_2D, GLint(s->level), GLenum(f.internal), GLsizei(s->desc.Width),
                                 GLsizei(s->desc.Height), 0, GLsizei(s->desc.Size), zero.data());
      } else {
        GL(TexImage2D)(GL_TEXTURE_2D, GLint(s->level), f.internal, GLsizei(s->desc.Width), GLsizei(s->desc.Height), 0,
                       f.format, f.type, nullptr);
      }
    }
    bound_here(t->glTexture);
    t->dirty = true;
  }
  if (!t->dirty) return;
  GL(BindTexture)(GL_TEXTURE_2D, t->glTexture);
  bound_here(t->glTexture);
  for (Surface* s : t->levels) {
    if (!s->memNewer || s->mem.size() < s->desc.Size) continue;
    upload_level(f, s);
  }
  t->dirty = false;
}

GLuint GlDevice::texture_of(Surface* s) {
  ensure_surface(s);
  return s->parent ? s->parent->glTexture : s->glTexture;
}

GLuint GlDevice::framebuffer(Surface* colour, Surface* depth) {
  auto key = std::make_pair(colour, depth);
  if (lastFbo && key == lastFboKey) return lastFbo;
  auto it = fbos.find(key);
  if (it != fbos.end()) {
    lastFboKey = key;
    lastFbo = it->second;
    return lastFbo;
  }
  GLuint fbo;
  GL(GenFramebuffers)(1, &fbo);
  GL(BindFramebuffer)(GL_FRAMEBUFFER, fbo);
  sh.fbo = fbo;
  if (colour) {
    GL(FramebufferTexture2D)(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_of(colour), GLint(colour->level));
    GLenum draw = GL_COLOR_ATTACHMENT0;
    GL(DrawBuffers)(1, &draw);
    GL(ReadBuffer)(GL_COLOR_ATTACHMENT0);
  } else {
    GLenum none = GL_NONE;
    GL(DrawBuffers)(1, &none);
    GL(ReadBuffer)(GL_NONE);
  }
  if (depth) {
    GLenum point = has_stencil(depth->desc.Format) ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
    GL(FramebufferTexture2D)(GL_FRAMEBUFFER, point, GL_TEXTURE_2D, texture_of(depth), GLint(depth->level));
  }
  fbos[key] = fbo;
  return fbo;
}

void GlDevice::bind_fbo(GLuint fbo) {
  if (sh.fbo == fbo) return;
  GL(BindFramebuffer)(GL_FRAMEBUFFER, fbo);
  sh.fbo = fbo;
}

void GlDevice::set_scissor(bool on) {
  if (sh.scissor == int(on)) return;
  on ? GL(Enable)(GL_SCISSOR_TEST) : GL(Disable)(GL_SCISSOR_TEST);
  sh.scissor = on;
}

void GlDevice::apply_viewport() {
  // Draws and clears keep inside the viewport by the scissor, needed only when the viewport
  // leaves part of the target out.
  const Surface* t = colourTarget ? colourTarget : depthTarget;
  set_scissor(t && (viewport.X != 0 || viewport.Y != 0 || viewport.Width < t->desc.Width || viewport.Height < t->desc.Height));
  if (std::memcmp(&sh.viewport, &viewport, sizeof viewport) == 0) return;
  GL(Viewport)(GLint(viewport.X), GLint(viewport.Y), GLsizei(viewport.Width), GLsizei(viewport.Height));
  GL(Scissor)(GLint(viewport.X), GLint(viewport.Y), GLsizei(viewport.Width), GLsizei(viewport.Height));
  GL(DepthRange)(viewport.MinZ, viewport.MaxZ);
  sh.viewport = viewport;
}

void GlDevice::set_mask(DWORD colourMask, bool depth) {
  if (sh.colourMask != colourMask) {
    GL(ColorMask)(colourMask & 1, (colourMask >> 1) & 1, (colourMask >> 2) & 1, (colourMask >> 3) & 1);
    sh.colourMask = colourMask;
  }
  if (sh.depthMask != int(depth)) {
    GL(DepthMask)(depth);
    sh.depthMask = depth;
  }
}

void GlDevice::gl_clear(DWORD flags, DWORD colour, float z, DWORD stencil) {
  current();
  bind_fbo(framebuffer(colourTarget, depthTarget));
  apply_viewport();
  GLbitfield mask = 0;
  if (flags & D3DCLEAR_TARGET) {
    GL(ClearColor)(float((colour >> 16) & 255) / 255.0f, float((colour >> 8) & 255) / 255.0f, float(colour & 255) / 255.0f,
                   float(colour >> 24) / 255.0f);
    mask |= GL_COLOR_BUFFER_BIT;
  }
  if (flags & D3DCLEAR_ZBUFFER) {
    GL(ClearDepth)(z);
    mask |= GL_DEPTH_BUFFER_BIT;
  }
  if (flags & D3DCLEAR_STENCIL) {
    GL(ClearStencil)(GLint(stencil));
    GL(StencilMask)(0xFF);
    mask |= GL_STENCIL_BUFFER_BIT;
  }
  // Clears ignore the colour-write and depth-write states on the device.
  set_mask(0xF, true);
  GL(Clear)(mask);
}

void GlDevice::apply_states() {
  const auto& rs = renderStates;
  bool blend = rs[D3DRS_ALPHABLENDENABLE] != 0;
  if (sh.blend != int(blend)) {
    blend ? GL(Enable)(GL_BLEND) : GL(Disable)(GL_BLEND);
    sh.blend = blend;
  }
  if (blend) {
    GLenum s = gl_blend(rs[D3DRS_SRCBLEND]), d = gl_blend(rs[D3DRS_DESTBLEND]), op = gl_blend_op(rs[D3DRS_BLENDOP]);
    if (sh.srcBlend != s || sh.dstBlend != d) {
      GL(BlendFunc)(s, d);
      sh.srcBlend = s;
      sh.dstBlend = d;
    }
    if (sh.blendOp != op) {
      GL(BlendEquation)(op);
      sh.blendOp = op;
    }
  }
  bool depthTest = rs[D3DRS_ZENABLE] != 0 && depthTarget;
  if (sh.depthTest != int(depthTest)) {
    depthTest ? GL(Enable)(GL_DEPTH_TEST) : GL(Disable)(GL_DEPTH_TEST);
    sh.depthTest = depthTest;
  }
  if (depthTest) {
    GLenum f = gl_compare(rs[D3DRS_ZFUNC]);
    if (sh.depthFunc != f) {
      GL(DepthFunc)(f);
      sh.depthFunc = f;
    }
  }
  set_mask(rs[D3DRS_COLORWRITEENABLE] & 0xF, rs[D3DRS_ZWRITEENABLE] != 0);
  // With the upper-left origin GL's winding on screen is the device's: cull the named one.
  DWORD cullMode = rs[D3DRS_CULLMODE];
  bool cull = cullMode == D3DCULL_CW || cullMode == D3DCULL_CCW;
  if (sh.cull != int(cull)) {
    cull ? GL(Enable)(GL_CULL_FACE) : GL(Disable)(GL_CULL_FACE);
    sh.cull = cull;
  }
  if (cull) {
    GLenum face = cullMode == D3DCULL_CW ? GL_CW : GL_CCW;  // the winding that is culled, as GL's front
    if (sh.cullFace != face) {
      GL(FrontFace)(face);
      GL(CullFace)(GL_FRONT);
      sh.cullFace = face;
    }
  }
  GLenum fill = rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE : rs[D3DRS_FILLMODE] == D3DFILL_POINT ? GL_POINT : GL_FILL;
  if (sh.polygonMode != fill) {
    GL(PolygonMode)(GL_FRONT_AND_BACK, fill);
    sh.polygonMode = fill;
  }
  float bias = float(rs[D3DRS_ZBIAS]);
  if (sh.offset != bias) {
    if (bias != 0.0f) {
      if (sh.polyOffset != 1) GL(Enable)(GL_POLYGON_OFFSET_FILL);
      sh.polyOffset = 1;
      GL(PolygonOffset)(-bias, -bias);
    } else if (sh.polyOffset != 0) {
      GL(Disable)(GL_POLYGON_OFFSET_FILL);
      sh.polyOffset = 0;
    }
    sh.offset = bias;
  }
}

bool GlDevice::gl_create_shader(DWORD handle, ShaderObject& s) {
  current();
  GLuint obj = compile_checked(s.pixel ? GL_FRAGMENT_SHADER : GL_VERTEX_SHADER, s.translated.glsl.c_str(),
                               s.pixel ? "a translated pixel shader" : "a translated vertex shader");
  if (!obj) return false;
  (s.pixel ? psObjects : vsObjects)[handle] = obj;
  return true;
}

void GlDevice::gl_delete_shader(DWORD handle, bool pixel) {
  if (!context) return;
  current();
  auto& objects = pixel ? psObjects : vsObjects;
  auto it = objects.find(handle);
  if (it == objects.end()) return;
  for (auto p = programs.begin(); p != programs.end();) {
    if ((pixel ? p->first.ps : p->first.vs) == handle) {
      if (p->second.id) GL(DeleteProgram)(p->second.id);
      if (sh.program == p->second.id) sh.program = ~0u;
      p = programs.erase(p);
    } else {
      ++p;
    }
  }
  lastProgram = nullptr;
  lastProgramKey = {~0u, ~0u, ~0u, ~0u};
  if (pixel) {
    for (auto v = psShadowObjects.begin(); v != psShadowObjects.end();) {
      if (v->first.first != handle) {
        ++v;
        continue;
      }
      if (v->second) GL(DeleteShader)(v->second);
      v = psShadowObjects.erase(v);
    }
  }
  if (!pixel) forget_layouts([](const LayoutKey& k, uint32_t h) { return k.shader == h; }, handle);
  GL(DeleteShader)(it->second);
  objects.erase(it);
}

// The pixel shader translated with the stages of mask comparing depths, compiled on first use.
GLuint GlDevice::shadow_pixel_object(DWORD handle, const ShaderObject& s, uint32_t mask) {
  auto key = std::make_pair(handle, mask);
  auto it = psShadowObjects.find(key);
  if (it != psShadowObjects.end()) return it->second;
  d3d8shader::Options o;
  o.shadowMask = mask;
  d3d8shader::Result r = d3d8shader::translate(s.function.data(), s.function.size(), o);
  GLuint obj = 0;
  if (r.ok) obj = compile_checked(GL_FRAGMENT_SHADER, r.glsl.c_str(), "a translated pixel shader comparing depths");
  else std::fprintf(stderr, "d3d8 stand-in: pixel shader %08x cannot compare depths: %s\n", unsigned(handle), r.error.c_str());
  psShadowObjects[key] = obj;
  return obj;
}

// The number of the fixed-function pixel half of a key, compiled on first use; 0 when it does
// not compile.
uint32_t GlDevice::ff_variant(const FfPixelKey& key) {
  if (lastFfVariant && key == lastFfKey) return lastFfVariant;
  auto it = ffVariants.find(key);
  uint32_t n;
  if (it != ffVariants.end()) {
    n = it->second;
  } else {
    std::string text = ff_pixel_source(key);
    ffObjects.push_back(compile_checked(GL_FRAGMENT_SHADER, text.c_str(), "a fixed-function pixel program"));
    n = uint32_t(ffObjects.size());
    ffVariants[key] = n;
  }
  lastFfKey = key;
  lastFfVariant = n;
  return n;
}

uint32_t GlDevice::ff_variant(const FfVertexKey& key) {
  if (lastFfVsVariant && key == lastFfVsKey) return lastFfVsVariant;
  auto it = ffVsVariants.find(key);
  uint32_t n;
  if (it != ffVsVariants.end()) {
    n = it->second;
  } else {
    std::string text = ff_vertex_source(key);
    ffVsObjects.push_back(compile_checked(GL_VERTEX_SHADER, text.c_str(), "a fixed-function vertex program"));
    n = uint32_t(ffVsObjects.size());
    ffVsVariants[key] = n;
  }
  lastFfVsKey = key;
  lastFfVsVariant = n;
  return n;
}

// The program of a vertex half and a pixel half, linked on first use; null when it does not link.
Program* GlDevice::program_for(const ProgramKey& key) {
  auto it = programs.find(key);
  if (it != programs.end()) return it->second.ok ? &it->second : nullptr;
  Program& p = programs[key];
  GLuint a = key.vs ? vsObjects[key.vs] : key.vsVariant ? ffVsObjects[key.vsVariant - 1] : 0;
  // A translated pixel half's variant is its mask of stages comparing depths (0 plain).
  GLuint b = key.ps ? (key.psVariant ? psShadowObjects[{key.ps, key.psVariant}] : psObjects[key.ps])
             : key.psVariant ? ffObjects[key.psVariant - 1] : 0;
  if (!a || !b) return nullptr;
  p.id = GL(CreateProgram)();
  GL(AttachShader)(p.id, a);
  GL(AttachShader)(p.id, b);
  GL(LinkProgram)(p.id);
  GLint ok = 0;
  GL(GetProgramiv)(p.id, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    GL(GetProgramInfoLog)(p.id, sizeof log, nullptr, log);
    std::fprintf(stderr, "d3d8 stand-in: shaders %08x and %08x do not link: %s\n", unsigned(key.vs), unsigned(key.ps), log);
    return nullptr;
  }
  p.ok = true;
  auto loc = [&](const char* name) { return GL(GetUniformLocation)(p.id, name); };
  p.wvp = loc("u_wvp"), p.world = loc("u_world"), p.rhw = loc("u_rhw"), p.vp = loc("u_vp");
  p.lighting = loc("u_lighting"), p.sources = loc("u_sources"), p.ambient = loc("u_ambient");
  p.matDiffuse = loc("u_mat_diffuse"), p.matAmbient = loc("u_mat_ambient"), p.matEmissive = loc("u_mat_emissive");
  p.lightCount = loc("u_light_count"), p.lightType = loc("u_light_type"), p.lightPos = loc("u_light_pos");
  p.lightDir = loc("u_light_dir"), p.lightDiffuse = loc("u_light_diffuse"), p.lightAmbient = loc("u_light_ambient");
  p.lightAtten = loc("u_light_atten"), p.tci = loc("u_tci"), p.tfactor = loc("u_tfactor");
  p.afunc = loc("u_afunc"), p.aref = loc("u_aref"), p.vc = loc("vc"), p.pc = loc("pc");
  p.wv = loc("u_wv"), p.fog = loc("u_fog"), p.fogOn = loc("u_fog_on"), p.fogColour = loc("u_fog_colour");
  for (int i = 0; i < 4; ++i) {
    std::string n = std::to_string(i);
    p.bumpEnv[i] = loc(("u_bumpenv" + n).c_str()), p.bumpLum[i] = loc(("u_bumplum" + n).c_str());
  }
  p.shadowScale = loc("u_shadowscale");
  GL(UseProgram)(p.id);
  sh.program = p.id;
  for (int i = 0; i < 4; ++i) {
    char name[4] = {'s', char('0' + i), 0, 0};
    GLint l = loc(name);
    if (l >= 0) GL(Uniform1i)(l, i);
  }
  return &p;
}

void GlDevice::bind_array_buffer(GLuint buffer) {
  if (sh.arrayBuffer == buffer) return;
  GL(BindBuffer)(GL_ARRAY_BUFFER, buffer);
  sh.arrayBuffer = buffer;
}

void GlDevice::active_unit(GLuint unit) {
  if (sh.activeUnit == unit) return;
  GL(ActiveTexture)(GLenum(GL_TEXTURE0 + unit));
  sh.activeUnit = unit;
}

// A deleted texture leaves every unit it was bound to with none.
void GlDevice::forget_bound_texture(GLuint name) {
  for (GLuint& t : sh.unitTexture)
    if (t == name) t = ~0u;
}

void GlDevice::set_attrib_constant(GLuint index, float x, float y, float z, float w) {
  float* c = attribConstants[index];
  uint32_t bit = 1u << index;
  if ((attribConstantKnown & bit) && c[0] == x && c[1] == y && c[2] == z && c[3] == w) return;
  GL(VertexAttrib4f)(index, x, y, z, w);
  c[0] = x, c[1] = y, c[2] = z, c[3] = w;
  attribConstantKnown |= bit;
}

// The vertex array object of a key, made on first use: each input a stream of the key feeds
// reads its buffer at the input's offset with the stream's stride (a draw's first vertex is
// given to the draw call, not to the pointers).
const Layout* GlDevice::layout_for(const LayoutKey& key, const std::vector<DeclInput>& inputs, bool user) {
  if (lastLayout && key == lastLayoutKey) return lastLayout;
  auto it = layouts.find(key);
  if (it == layouts.end()) {
    Layout l;
    GL(GenVertexArrays)(1, &l.vao);
    GL(BindVertexArray)(l.vao);
    sh.vao = l.vao;
    for (const DeclInput& in : inputs) {
      static const GLint sizes[] = {1, 2, 3, 4, GL_BGRA, 4, 2, 4};
      static const GLenum types[] = {GL_FLOAT, GL_FLOAT, GL_FLOAT, GL_FLOAT, GL_UNSIGNED_BYTE, GL_UNSIGNED_BYTE, GL_SHORT, GL_SHORT};
      if (in.stream >= 16 || in.type >= 8 || !key.buffers[in.stream] || (user && in.stream != 0)) continue;
      bind_array_buffer(key.buffers[in.stream]);
      GL(EnableVertexAttribArray)(in.reg);
      GL(VertexAttribPointer)(in.reg, sizes[in.type], types[in.type], in.type == D3DVSDT_D3DCOLOR,
                              GLsizei(key.strides[in.stream]), reinterpret_cast<const void*>(size_t(in.offset)));
      l.fed |= 1u << in.reg;
    }
    if (key.elements) GL(BindBuffer)(GL_ELEMENT_ARRAY_BUFFER, key.elements);
    it = layouts.emplace(key, l).first;
  }
  lastLayoutKey = key;
  lastLayout = &it->second;
  return lastLayout;
}

// Drops the vertex array objects whose keys match (a buffer about to be deleted, whose name GL
// may hand out again; a deleted vertex shader).
void GlDevice::forget_layouts(bool (*match)(const LayoutKey&, uint32_t), uint32_t what) {
  for (auto it = layouts.begin(); it != layouts.end();) {
    if (match(it->first, what)) {
      if (sh.vao == it->second.vao) sh.vao = ~0u;
      GL(DeleteVertexArrays)(1, &it->second.vao);
      it = layouts.erase(it);
    } else {
      ++it;
    }
  }
  lastLayout = nullptr;
}

// Copies a user-pointer draw's vertices (at a multiple of the stride, so the draw names its first
// vertex) and indices (at a multiple of four bytes) into a stream buffer; buffer names the one used.
//
// Into the persistently mapped ring, when the driver gives one, the bytes are written straight:
// the ring is cut in segments, each fenced when the writes leave it, and a segment is written
// again only once GL has passed its fence. Otherwise (and for a draw too big for a segment) the
// buffer is orphaned when the bytes do not fit in what is left, and written through a mapping that
// need not wait for GL: since the last orphaning the buffer has only been written further on, so no
// draw issued reads the bytes the writes go to.
bool GlDevice::stream_user_data(const DrawCall& call, size_t vertexBytes, size_t indexBytes, size_t& vertexAt,
                                size_t& indexAt, GLuint& buffer) {
  auto place = [&](size_t from) {
    vertexAt = (from + call.stride - 1) / call.stride * call.stride;
    indexAt = (vertexAt + vertexBytes + 3) / 4 * 4;
    return indexAt + indexBytes;
  };
  const size_t segment = ring.size / kRingSegments;
  if (ring.mapped && vertexBytes + indexBytes + call.stride + 4 <= segment) {
    size_t end = place(ring.at);
    if (end > (ringSegment + 1) * segment) {
      ringFences[ringSegment] = GL(FenceSync)(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
      ringSegment = (ringSegment + 1) % kRingSegments;
      if (GLsync f = ringFences[ringSegment]) {
        while (GL(ClientWaitSync)(f, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000) == GL_TIMEOUT_EXPIRED) {
        }
        GL(DeleteSync)(f);
        ringFences[ringSegment] = nullptr;
      }
      end = place(ringSegment * segment);
    }
    std::memcpy(ring.mapped + vertexAt, call.vertices, vertexBytes);
    if (indexBytes) std::memcpy(ring.mapped + indexAt, call.indices, indexBytes);
    ring.at = end;
    buffer = ring.name;
    return true;
  }
  StreamBuffer& sb = ring.mapped ? spill : ring;
  buffer = sb.name;
  size_t end = place(sb.at);
  bind_array_buffer(sb.name);
  if (!sb.fresh || end > sb.size) {
    end = place(0);
    while (sb.size < end) sb.size *= 2;
    GL(BufferData)(GL_ARRAY_BUFFER, GLsizeiptr(sb.size), nullptr, GL_STREAM_DRAW);
    sb.fresh = true;
  }
  void* p = GL(MapBufferRange)(GL_ARRAY_BUFFER, GLintptr(vertexAt), GLsizeiptr(end - vertexAt),
                               GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
  sb.at = end;
  if (!p) {
    // A driver that does not map: the same bytes by copies it orders itself.
    GL(BufferSubData)(GL_ARRAY_BUFFER, GLintptr(vertexAt), GLsizeiptr(vertexBytes), call.vertices);
    if (indexBytes) GL(BufferSubData)(GL_ARRAY_BUFFER, GLintptr(indexAt), GLsizeiptr(indexBytes), call.indices);
    return true;
  }
  auto* bytes = static_cast<uint8_t*>(p);
  std::memcpy(bytes, call.vertices, vertexBytes);
  if (indexBytes) std::memcpy(bytes + (indexAt - vertexAt), call.indices, indexBytes);
  // False when the buffer's contents were lost while mapped (GL can do that); the draw is skipped.
  return GL(UnmapBuffer)(GL_ARRAY_BUFFER) == GL_TRUE;
}

// compare: the stage reads its depth texture as a shadow buffer (GL's depth comparison, lit where
// the reference is at or before the stored depth); a depth texture read any other way gives its
// depths.
void GlDevice::bind_stage_texture(int stage, Texture* tex, bool compare) {
  const auto& st = stageStates[size_t(stage)];
  GLint mag = st[D3DTSS_MAGFILTER] >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST;
  GLint min = st[D3DTSS_MINFILTER] >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST;
  if (tex->levels.size() > 1 && st[D3DTSS_MIPFILTER] != D3DTEXF_NONE)
    min = st[D3DTSS_MIPFILTER] == D3DTEXF_POINT ? (min == GL_LINEAR ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST)
                                                : (min == GL_LINEAR ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR);
  const GLint wrapS = gl_address(st[D3DTSS_ADDRESSU]), wrapT = gl_address(st[D3DTSS_ADDRESSV]);
  const bool border = st[D3DTSS_ADDRESSU] == D3DTADDRESS_BORDER || st[D3DTSS_ADDRESSV] == D3DTADDRESS_BORDER;
  // The texture keeps the sampling it was last given: only what differs is sent, and a stage
  // whose texture is bound and current as it should be costs no GL call at all.
  Texture::GlSampling& had = tex->glSampling;
  const bool newBorder = border && (!had.borderSet || had.border != st[D3DTSS_BORDERCOLOR]);
  const int32_t compareMode = compare ? GL_COMPARE_REF_TO_TEXTURE : GL_NONE;
  const bool newCompare = format_is_depth(tex->format) && had.compare != compareMode;
  if (tex->glTexture && !tex->dirty && sh.unitTexture[stage] == tex->glTexture && had.mag == mag && had.min == min &&
      had.wrapS == wrapS && had.wrapT == wrapT && !newBorder && !newCompare)
    return;
  // The stage's unit first: creating or uploading the texture binds it there.
  active_unit(GLuint(stage));
  ensure_texture(tex);
  if (sh.unitTexture[stage] != tex->glTexture) {
    GL(BindTexture)(GL_TEXTURE_2D, tex->glTexture);
    sh.unitTexture[stage] = tex->glTexture;
  }
  auto param = [&](GLenum name, int32_t& was, GLint now) {
    if (was == now) return;
    GL(TexParameteri)(GL_TEXTURE_2D, name, now);
    was = now;
  };
  param(GL_TEXTURE_MAG_FILTER, had.mag, mag);
  param(GL_TEXTURE_MIN_FILTER, had.min, min);
  param(GL_TEXTURE_WRAP_S, had.wrapS, wrapS);
  param(GL_TEXTURE_WRAP_T, had.wrapT, wrapT);
  if (newCompare) {
    GL(TexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, compareMode);
    GL(TexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    had.compare = compareMode;
  }
  if (newBorder) {
    // The stage's border colour, as integers GL maps 0..2^31-1 onto 0..1.
    float c[4];
    colour_value(st[D3DTSS_BORDERCOLOR], c);
    GLint value[4];
    for (int i = 0; i < 4; ++i) value[i] = GLint(double(c[i]) * 2147483647.0);
    GL(TexParameteriv)(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, value);
    had.border = st[D3DTSS_BORDERCOLOR];
    had.borderSet = true;
  }
}

void GlDevice::gl_draw(const DrawCall& call) {
  current();
  bind_fbo(framebuffer(colourTarget, depthTarget));
  apply_viewport();
  apply_states();
  // Which halves run: an odd handle names a created vertex shader, an even one is a
  // fixed-function vertex format (whose coordinate-size bits reach past 16 bits); a pixel shader
  // handle of 0 is the texture stages.
  const bool vsShader = (vertexShader & 1) != 0;
  const ShaderObject* vso = nullptr;
  const ShaderObject* pso = nullptr;
  if (vsShader) {
    auto it = vertexShaders.find(vertexShader);
    if (it == vertexShaders.end()) return;  // a deleted or unknown shader draws nothing
    vso = &it->second;
  }
  if (pixelShader) {
    auto it = pixelShaders.find(pixelShader);
    if (it == pixelShaders.end()) return;
    pso = &it->second;
  }
  const auto& rs = renderStates;
  DWORD fvf = vsShader ? 0 : vertexShader;
  bool rhw = !vsShader && (fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
  const std::vector<DeclInput>* inputs = current_inputs();
  if (!inputs) return;
  bool hasNormal = false, hasDiffuse = false, hasSpecular = vso != nullptr;
  if (!vso)
    for (const DeclInput& in : *inputs) {
      hasNormal = hasNormal || in.reg == 3;
      hasDiffuse = hasDiffuse || in.reg == 1;
      hasSpecular = hasSpecular || in.reg == 2;
    }
  // Fog and the alpha test follow either pixel half. A vertex shader gives its fog output as the
  // factor; fixed-function vertices are fogged by depth in the linear modes.
  GLint fogOn = rs[D3DRS_FOGENABLE] != 0 &&
                (vso || (!rhw && (rs[D3DRS_FOGVERTEXMODE] == D3DFOG_LINEAR || rs[D3DRS_FOGTABLEMODE] == D3DFOG_LINEAR)));
  GLint afunc = rs[D3DRS_ALPHATESTENABLE] ? GLint(rs[D3DRS_ALPHAFUNC]) : 8;

  // The textures of the stages the pixel half reads; the fixed-function half's choices. A pixel
  // shader reading a depth texture compares with it, through a variant translated so.
  bool texOn[4] = {};
  uint32_t shadowMask = 0;
  float shadowScale[4] = {1, 1, 1, 1};
  if (pso)
    for (int i = 0; i < 4; ++i) {
      auto* tex = static_cast<Texture*>(textures[size_t(i)]);
      if (tex && (pso->translated.samplerMask & (1u << i)) && format_is_depth(tex->format)) {
        shadowMask |= 1u << i;
        shadowScale[i] = 1.0f / depth_largest(tex->format);
      }
    }
  if (shadowMask && !shadow_pixel_object(pixelShader, *pso, shadowMask)) shadowMask = 0;
  for (int i = 0; i < 4; ++i) {
    auto* tex = static_cast<Texture*>(textures[size_t(i)]);
    bool wanted = pso ? bool(pso->translated.samplerMask & (1u << i)) : true;
    if (tex && wanted) {
      bind_stage_texture(i, tex, (shadowMask >> i) & 1);
      texOn[i] = true;
    }
  }
  DrawUniforms u{};
  std::memcpy(u.shadowScale, shadowScale, sizeof shadowScale);
  if (!pso) {
    colour_value(rs[D3DRS_TEXTUREFACTOR], u.tfactor);
  } else {
    // The bump-mapping states of the stages the shader's texbem / texbeml read (floats as bits).
    auto state = [&](int i, D3DTEXTURESTAGESTATETYPE t) {
      float f;
      std::memcpy(&f, &stageStates[size_t(i)][t], 4);
      return f;
    };
    for (int i = 0; i < 4; ++i) {
      if (pso->translated.bumpMask & (1u << i))
        for (int k = 0; k < 4; ++k) u.bumpEnv[4 * i + k] = state(i, D3DTEXTURESTAGESTATETYPE(D3DTSS_BUMPENVMAT00 + k));
      if (pso->translated.luminanceMask & (1u << i)) {
        u.bumpLum[4 * i] = state(i, D3DTSS_BUMPENVLSCALE);
        u.bumpLum[4 * i + 1] = state(i, D3DTSS_BUMPENVLOFFSET);
      }
    }
  }
  u.fogOn = fogOn;
  colour_value(rs[D3DRS_FOGCOLOR], u.fogColour);
  u.afunc = afunc;
  u.aref = float(rs[D3DRS_ALPHAREF] & 255);
  if (!vso) {
    u.rhw = rhw;
    u.vp[0] = float(viewport.X), u.vp[1] = float(viewport.Y), u.vp[2] = float(viewport.Width), u.vp[3] = float(viewport.Height);
    D3DMATRIX wv{}, wvp{};
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 4; ++k) wv.m[r][c] += world.m[r][k] * view.m[k][c];
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 4; ++k) wvp.m[r][c] += wv.m[r][k] * projection.m[k][c];
    std::memcpy(u.wvp, &wvp.m[0][0], sizeof u.wvp);
    std::memcpy(u.world, &world.m[0][0], sizeof u.world);
    std::memcpy(u.wv, &wv.m[0][0], sizeof u.wv);
    // Linear fog by depth, in either the vertex or the table mode; not for transformed vertices.
    float start, end;
    std::memcpy(&start, &rs[D3DRS_FOGSTART], 4);
    std::memcpy(&end, &rs[D3DRS_FOGEND], 4);
    u.fog[0] = u.fogOn ? 1.0f : 0.0f, u.fog[1] = start, u.fog[2] = end;
    // Lighting needs normals: formats without them keep their vertex colours.
    u.lighting = !rhw && hasNormal && rs[D3DRS_LIGHTING] != 0;
    // Material colours from the vertex colours the sources name, when the format carries them.
    const D3DRENDERSTATETYPE sources[3] = {D3DRS_DIFFUSEMATERIALSOURCE, D3DRS_AMBIENTMATERIALSOURCE,
                                           D3DRS_EMISSIVEMATERIALSOURCE};
    for (int i = 0; i < 3; ++i) {
      DWORD from = rs[D3DRS_COLORVERTEX] != 0 ? rs[sources[i]] : D3DMCS_MATERIAL;
      u.sources[i] = (from == D3DMCS_COLOR1 && hasDiffuse) ? 1 : (from == D3DMCS_COLOR2 && hasSpecular) ? 2 : 0;
    }
    colour_value(rs[D3DRS_AMBIENT], u.ambient);
    colour_value(material.Diffuse, u.matDiffuse);
    colour_value(material.Ambient, u.matAmbient);
    colour_value(material.Emissive, u.matEmissive);
    for (size_t i = 0; i < lights.size() && u.lightCount < 4; ++i) {
      if (!lightEnabled[i]) continue;
      const D3DLIGHT8& l = lights[i];
      int n = u.lightCount++;
      u.lightType[n] = GLint(l.Type);
      float* pos = u.lightPos + 3 * n;
      float* dir = u.lightDir + 3 * n;
      pos[0] = l.Position.x, pos[1] = l.Position.y, pos[2] = l.Position.z;
      dir[0] = l.Direction.x, dir[1] = l.Direction.y, dir[2] = l.Direction.z;
      colour_value(l.Diffuse, u.lightDiffuse + 4 * n);
      colour_value(l.Ambient, u.lightAmbient + 4 * n);
      float* at = u.lightAtten + 4 * n;
      at[0] = l.Attenuation0, at[1] = l.Attenuation1, at[2] = l.Attenuation2, at[3] = l.Range;
    }
    for (int i = 0; i < 4; ++i) u.tci[i] = GLint(std::min<DWORD>(stageStates[size_t(i)][D3DTSS_TEXCOORDINDEX] & 0xFFFF, 3));
  }
  uint32_t variant = 0;
  if (!pso) {
    FfPixelKey k;
    while (k.stages < 4 && stageStates[size_t(k.stages)][D3DTSS_COLOROP] != D3DTOP_DISABLE) ++k.stages;
    for (int i = 0; i < k.stages; ++i) {
      const auto& st = stageStates[size_t(i)];
      k.texOn |= int32_t(texOn[i]) << i;
      const D3DTEXTURESTAGESTATETYPE ops[6] = {D3DTSS_COLOROP, D3DTSS_COLORARG1, D3DTSS_COLORARG2,
                                               D3DTSS_ALPHAOP, D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2};
      for (int j = 0; j < 6; ++j) k.op[i][j] = int32_t(st[ops[j]]);
    }
    k.specular = rs[D3DRS_SPECULARENABLE] != 0 && hasSpecular;
    k.fogOn = fogOn;
    k.afunc = afunc;
    variant = ff_variant(k);
    if (!ffObjects[variant - 1]) return;
  }
  uint32_t vsVariant = 0;
  if (!vso) {
    FfVertexKey k;
    k.rhw = u.rhw, k.lighting = u.lighting, k.fog = u.fogOn, k.lightCount = u.lightCount;
    std::memcpy(k.sources, u.sources, sizeof k.sources);
    std::memcpy(k.lightType, u.lightType, sizeof k.lightType);
    std::memcpy(k.tci, u.tci, sizeof k.tci);
    vsVariant = ff_variant(k);
    if (!ffVsObjects[vsVariant - 1]) return;
  }
  if (pso) variant = shadowMask;
  ProgramKey pk{vso ? vertexShader : 0, pso ? pixelShader : 0, vsVariant, variant};
  Program* prog;
  if (lastProgram && pk == lastProgramKey) {
    prog = lastProgram;
  } else {
    prog = program_for(pk);
    if (!prog) return;
    lastProgram = prog;
    lastProgramKey = pk;
  }
  if (sh.program != prog->id) {
    GL(UseProgram)(prog->id);
    sh.program = prog->id;
  }

  // The vertex data: the bound buffers, or the caller's memory streamed into the ring.
  const size_t isize = call.indices ? (call.indexFormat == D3DFMT_INDEX32 ? 4 : 2)
                                    : (call.indexed && indices && indices->format == D3DFMT_INDEX32 ? 4 : 2);
  uint32_t count = 0;
  switch (call.type) {
    case D3DPT_POINTLIST: count = call.primitiveCount; break;
    case D3DPT_LINELIST: count = call.primitiveCount * 2; break;
    case D3DPT_LINESTRIP: count = call.primitiveCount + 1; break;
    case D3DPT_TRIANGLELIST: count = call.primitiveCount * 3; break;
    default: count = call.primitiveCount + 2; break;
  }
  LayoutKey key;
  key.shader = vertexShader;
  size_t vertexAt = 0, indexAt = 0;
  if (call.vertices) {
    size_t indexBytes = call.indices ? size_t(count) * isize : 0;
    GLuint buffer = 0;
    if (!stream_user_data(call, size_t(call.vertexCount) * call.stride, indexBytes, vertexAt, indexAt, buffer)) return;
    key.elements = buffer;
    key.buffers[0] = buffer;
    key.strides[0] = call.stride;
  } else {
    for (const DeclInput& in : *inputs) {
      if (in.stream >= 16 || key.buffers[in.stream]) continue;
      VertexBuffer* vb = streams[in.stream];
      if (!vb || strides[in.stream] == 0) continue;
      if (!vb->glBuffer) GL(GenBuffers)(1, &vb->glBuffer);
      if (vb->dirty) {
        bind_array_buffer(vb->glBuffer);
        GL(BufferData)(GL_ARRAY_BUFFER, GLsizeiptr(vb->mem.size()), vb->mem.data(), GL_STATIC_DRAW);
        vb->dirty = false;
      }
      key.buffers[in.stream] = vb->glBuffer;
      key.strides[in.stream] = strides[in.stream];
    }
    // Only an indexed draw reads the bound index buffer; DrawPrimitive draws the stream in order.
    if (call.indexed && indices) {
      if (!indices->glBuffer) GL(GenBuffers)(1, &indices->glBuffer);
      if (indices->dirty) {
        bind_array_buffer(indices->glBuffer);
        GL(BufferData)(GL_ARRAY_BUFFER, GLsizeiptr(indices->mem.size()), indices->mem.data(), GL_STATIC_DRAW);
        indices->dirty = false;
      }
      key.elements = indices->glBuffer;
    }
  }
  const Layout* layout = layout_for(key, *inputs, call.vertices != nullptr);
  if (sh.vao != layout->vao) {
    GL(BindVertexArray)(layout->vao);
    sh.vao = layout->vao;
  }
  // GL leaves the constant of an attribute an array fed undefined after the draw.
  attribConstantKnown &= ~layout->fed;
  // Inputs no stream feeds read constants: white diffuse, no specular, (0, 0, 0, 1) otherwise.
  for (GLuint i = 0; i < 16; ++i) {
    if (layout->fed & (1u << i)) continue;
    if (!vso && i == 1) set_attrib_constant(i, 1, 1, 1, 1);
    else if (!vso && (i == 2 || i == 3)) set_attrib_constant(i, 0, 0, 0, 0);
    else if (vso ? bool(vso->translated.inputMask & (1u << i)) : i < 8) set_attrib_constant(i, 0, 0, 0, 1);
  }

  // Each uniform the program has goes to GL when it differs from the value the program holds.
  {
    DrawUniforms& last = prog->last;
    const bool all = !prog->uploaded;
    auto fresh = [all](GLint l, const auto& now, auto& before) {
      if (l < 0 || (!all && std::memcmp(&now, &before, sizeof now) == 0)) return false;
      std::memcpy(&before, &now, sizeof now);
      return true;
    };
    auto m4 = [&](GLint l, const float (&now)[16], float (&before)[16]) {
      if (fresh(l, now, before)) GL(UniformMatrix4fv)(l, 1, GL_FALSE, now);
    };
    auto i1 = [&](GLint l, const GLint& now, GLint& before) {
      if (fresh(l, now, before)) GL(Uniform1i)(l, now);
    };
    auto iv = [&](GLint l, const auto& now, auto& before) {
      if (fresh(l, now, before)) GL(Uniform1iv)(l, GLsizei(sizeof now / sizeof now[0]), now);
    };
    auto f3 = [&](GLint l, const auto& now, auto& before) {
      if (fresh(l, now, before)) GL(Uniform3fv)(l, GLsizei(sizeof now / sizeof now[0] / 3), now);
    };
    auto f4 = [&](GLint l, const auto& now, auto& before) {
      if (fresh(l, now, before)) GL(Uniform4fv)(l, GLsizei(sizeof now / sizeof now[0] / 4), now);
    };
    m4(prog->wvp, u.wvp, last.wvp), m4(prog->world, u.world, last.world), m4(prog->wv, u.wv, last.wv);
    f3(prog->fog, u.fog, last.fog), f4(prog->fogColour, u.fogColour, last.fogColour), i1(prog->fogOn, u.fogOn, last.fogOn);
    f4(prog->vp, u.vp, last.vp), f4(prog->ambient, u.ambient, last.ambient);
    f4(prog->matDiffuse, u.matDiffuse, last.matDiffuse), f4(prog->matAmbient, u.matAmbient, last.matAmbient);
    f4(prog->matEmissive, u.matEmissive, last.matEmissive), f4(prog->tfactor, u.tfactor, last.tfactor);
    f3(prog->lightPos, u.lightPos, last.lightPos), f3(prog->lightDir, u.lightDir, last.lightDir);
    f4(prog->lightDiffuse, u.lightDiffuse, last.lightDiffuse), f4(prog->lightAmbient, u.lightAmbient, last.lightAmbient);
    f4(prog->lightAtten, u.lightAtten, last.lightAtten);
    i1(prog->rhw, u.rhw, last.rhw), i1(prog->lighting, u.lighting, last.lighting);
    iv(prog->sources, u.sources, last.sources), i1(prog->lightCount, u.lightCount, last.lightCount);
    iv(prog->lightType, u.lightType, last.lightType), iv(prog->tci, u.tci, last.tci);
    i1(prog->afunc, u.afunc, last.afunc);
    if (fresh(prog->aref, u.aref, last.aref)) GL(Uniform1f)(prog->aref, u.aref);
    f4(prog->shadowScale, u.shadowScale, last.shadowScale);
    for (int i = 0; i < 4; ++i) {
      if (prog->bumpEnv[i] >= 0 && (all || std::memcmp(u.bumpEnv + 4 * i, last.bumpEnv + 4 * i, 16) != 0))
        GL(Uniform4fv)(prog->bumpEnv[i], 1, u.bumpEnv + 4 * i);
      if (prog->bumpLum[i] >= 0 && (all || std::memcmp(u.bumpLum + 4 * i, last.bumpLum + 4 * i, 16) != 0))
        GL(Uniform4fv)(prog->bumpLum[i], 1, u.bumpLum + 4 * i);
    }
    std::memcpy(last.bumpEnv, u.bumpEnv, sizeof u.bumpEnv);
    std::memcpy(last.bumpLum, u.bumpLum, sizeof u.bumpLum);
    prog->uploaded = true;
  }
  if (prog->vc >= 0 && prog->lastVc != vsConstants) {
    GL(Uniform4fv)(prog->vc, GLsizei(vsConstants.size() / 4), vsConstants.data());
    prog->lastVc = vsConstants;
  }
  if (prog->pc >= 0 && prog->lastPc != psConstants) {
    GL(Uniform4fv)(prog->pc, GLsizei(psConstants.size() / 4), psConstants.data());
    prog->lastPc = psConstants;
  }

  GLenum prim = gl_primitive(call.type);
  const GLenum itype = isize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
  if (call.vertices) {
    GLint first = GLint(vertexAt / call.stride);
    if (call.indices) GL(DrawElementsBaseVertex)(prim, GLsizei(count), itype, reinterpret_cast<const void*>(indexAt), first);
    else GL(DrawArrays)(prim, first, GLsizei(count));
  } else if (call.indexed && indices) {
    GL(DrawElementsBaseVertex)(prim, GLsizei(count), itype, reinterpret_cast<const void*>(size_t(call.firstIndex) * isize),
                               GLint(call.baseVertex));
  } else {
    GL(DrawArrays)(prim, GLint(call.firstVertex), GLsizei(count));
  }
}

void GlDevice::gl_read_surface(Surface* s) {
  current();
  if (format_is_depth(s->desc.Format) || format_is_block(s->desc.Format)) return;
  GlFormat f = gl_format(s->desc.Format);
  bind_fbo(framebuffer(s, nullptr));
  if (s->mem.size() < s->desc.Size) s->mem.assign(s->desc.Size, 0);
  GL(ReadPixels)(0, 0, GLsizei(s->desc.Width), GLsizei(s->desc.Height), f.format, f.type, s->mem.data());
  // The X formats read back whatever alpha GL keeps; the device reports them opaque.
  if (s->desc.Format == D3DFMT_X8R8G8B8)
    for (size_t i = 3; i < s->mem.size(); i += 4) s->mem[i] = 0xFF;
  s->memNewer = false;
}

void GlDevice::gl_write_surface(Surface* s) {
  current();
  if (format_is_depth(s->desc.Format) || s->mem.size() < s->desc.Size) return;
  GlFormat f = gl_format(s->desc.Format);
  GLuint name = texture_of(s);
  GL(BindTexture)(GL_TEXTURE_2D, name);
  bound_here(name);
  upload_level(f, s);
}

void GlDevice::gl_copy(Surface* src, const RECT& r, Surface* dst, POINT at) {
  current();
  GLuint from = framebuffer(src, nullptr), to = framebuffer(dst, nullptr);
  GL(BindFramebuffer)(GL_READ_FRAMEBUFFER, from);
  GL(BindFramebuffer)(GL_DRAW_FRAMEBUFFER, to);
  set_scissor(false);
  GL(BlitFramebuffer)(r.left, r.top, r.right, r.bottom, at.x, at.y, at.x + (r.right - r.left), at.y + (r.bottom - r.top),
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
  sh.fbo = ~0u;
}

void GlDevice::gl_forget_surface(Surface* s) {
  if (!context) return;
  current();
  for (auto it = fbos.begin(); it != fbos.end();) {
    if (it->first.first == s || it->first.second == s) {
      if (sh.fbo == it->second) sh.fbo = ~0u;
      if (lastFbo == it->second) lastFbo = 0;
      GL(DeleteFramebuffers)(1, &it->second);
      it = fbos.erase(it);
    } else {
      ++it;
    }
  }
  if (s->glTexture) {
    forget_bound_texture(s->glTexture);
    GL(DeleteTextures)(1, &s->glTexture);
    s->glTexture = 0;
  }
}

void GlDevice::gl_read_front(std::vector<uint8_t>& out) {
  if (!frontFbo) return;
  current();
  out.assign(size_t(frontWidth) * frontHeight * 4, 0);
  bind_fbo(frontFbo);
  GL(ReadPixels)(0, 0, GLsizei(frontWidth), GLsizei(frontHeight), GL_BGRA, GL_UNSIGNED_BYTE, out.data());
}

void GlDevice::gl_forget_texture(Texture* t) {
  if (!context || !t->glTexture) return;
  current();
  forget_bound_texture(t->glTexture);
  GL(DeleteTextures)(1, &t->glTexture);
  t->glTexture = 0;
}

void GlDevice::gl_forget_buffer(uint32_t& b) {
  if (!context || !b) return;
  current();
  forget_layouts([](const LayoutKey& k, uint32_t buffer) { return k.uses(buffer); }, b);
  if (sh.arrayBuffer == b) sh.arrayBuffer = ~0u;
  GL(DeleteBuffers)(1, &b);
  b = 0;
}

void GlDevice::gl_present() {
  current();
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window, &w, &h);
  if (!rampUploaded || std::memcmp(&uploadedRamp, &gamma, sizeof gamma) != 0) {
    uint16_t rgb[256 * 3];
    for (int i = 0; i < 256; ++i) {
      rgb[i * 3] = gamma.red[i];
      rgb[i * 3 + 1] = gamma.green[i];
      rgb[i * 3 + 2] = gamma.blue[i];
    }
    GL(ActiveTexture)(GL_TEXTURE1);
    GL(BindTexture)(GL_TEXTURE_2D, rampTexture);
    GL(TexSubImage2D)(GL_TEXTURE_2D, 0, 0, 0, 256, 1, GL_RGB, GL_UNSIGNED_SHORT, rgb);
    GL(ActiveTexture)(GL_TEXTURE0);
    uploadedRamp = gamma;
    rampUploaded = true;
    // A ramp whose entries each give their own 8-bit value back leaves every pixel as it is.
    rampIdentity = true;
    for (const WORD* channel : {gamma.red, gamma.green, gamma.blue})
      for (uint32_t i = 0; i < 256; ++i)
        if ((uint32_t(channel[i]) * 255 + 32767) / 65535 != i) rampIdentity = false;
  }
  // Keep the picture as presented for GetFrontBuffer.
  uint32_t bw = backBuffer->desc.Width, bh = backBuffer->desc.Height;
  if (!frontTexture || frontWidth != bw || frontHeight != bh) {
    if (!frontTexture) GL(GenTextures)(1, &frontTexture);
    GL(BindTexture)(GL_TEXTURE_2D, frontTexture);
    GL(TexImage2D)(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(bw), GLsizei(bh), 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    if (!frontFbo) GL(GenFramebuffers)(1, &frontFbo);
    GL(BindFramebuffer)(GL_FRAMEBUFFER, frontFbo);
    GL(FramebufferTexture2D)(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, frontTexture, 0);
    frontWidth = bw;
    frontHeight = bh;
    sh.fbo = ~0u;
  }
  GL(Disable)(GL_SCISSOR_TEST);
  GL(BindFramebuffer)(GL_READ_FRAMEBUFFER, framebuffer(backBuffer, nullptr));
  GL(BindFramebuffer)(GL_DRAW_FRAMEBUFFER, frontFbo);
  GL(BlitFramebuffer)(0, 0, GLint(bw), GLint(bh), 0, 0, GLint(bw), GLint(bh), GL_COLOR_BUFFER_BIT, GL_NEAREST);
  sh.fbo = ~0u;
  sh.scissor = 0;
  if (rampIdentity) {
    // The lookup would change nothing: the picture is copied onto the window, flipped to its
    // lower-left origin, and the device's other GL state stays as it was.
    GL(BindFramebuffer)(GL_READ_FRAMEBUFFER, frontFbo);
    GL(BindFramebuffer)(GL_DRAW_FRAMEBUFFER, 0);
    GL(BlitFramebuffer)(0, 0, GLint(bw), GLint(bh), 0, h, w, 0, GL_COLOR_BUFFER_BIT,
                        GLint(bw) == w && GLint(bh) == h ? GL_NEAREST : GL_LINEAR);
    finish_present();
    return;
  }
  bind_fbo(0);
  GL(Disable)(GL_BLEND);
  GL(Disable)(GL_DEPTH_TEST);
  GL(Disable)(GL_CULL_FACE);
  GL(PolygonMode)(GL_FRONT_AND_BACK, GL_FILL);
  set_mask(0xF, sh.depthMask == 1);
  // The window has GL's lower-left origin: the lookup pass flips the picture onto it.
  GL(ClipControl)(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
  GL(Viewport)(0, 0, w, h);
  GL(UseProgram)(presentProgram);
  GL(BindVertexArray)(presentVao);
  GL(Uniform1i)(presentImage, 0);
  GL(Uniform1i)(presentRamp, 1);
  GL(ActiveTexture)(GL_TEXTURE1);
  GL(BindTexture)(GL_TEXTURE_2D, rampTexture);
  GL(ActiveTexture)(GL_TEXTURE0);
  GL(BindTexture)(GL_TEXTURE_2D, texture_of(backBuffer));
  GL(TexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  GL(TexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  GL(DrawArrays)(GL_TRIANGLES, 0, 3);
  GL(ClipControl)(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
  // Back to the device's state on the next call.
  sh = Shadow{};
  sh.scissor = 0;
  sh.program = presentProgram;
  sh.vao = presentVao;
  sh.activeUnit = 0;
  sh.unitTexture[0] = texture_of(backBuffer);
  sh.unitTexture[1] = rampTexture;
  sh.blend = 0;
  sh.depthTest = 0;
  sh.cull = 0;
  sh.polygonMode = GL_FILL;
  finish_present();
}

void GlDevice::finish_present() {
  gGammaAtPresent = true;
  SDL_GL_SwapWindow(window);
  if (gPacing && !vsync) {
    auto frame = std::chrono::microseconds(16667);
    auto now = std::chrono::steady_clock::now();
    if (lastPresent.time_since_epoch().count() != 0 && now - lastPresent < frame)
      std::this_thread::sleep_for(frame - (now - lastPresent));
    lastPresent = std::chrono::steady_clock::now();
  }
}

}  // namespace

Device* make_gl_device(Direct3D* d3d, UINT adapter, const D3DPRESENT_PARAMETERS& params) {
  return new GlDevice(d3d, adapter, params);
}

}  // namespace d3d8impl

namespace d3d8host {
void forget_gl_state() {
  if (d3d8impl::gNewestGlDevice) d3d8impl::gNewestGlDevice->forget_gl_state();
}
}  // namespace d3d8host
