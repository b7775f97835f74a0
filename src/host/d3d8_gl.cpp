// The GL device of the Direct3D 8 stand-in: a GL 3.3 core context on the game's SDL window (or a
// hidden window of its own, which SDL's offscreen driver gives headless). The back buffer and
// every render target are textures drawn through framebuffer objects with an upper-left origin
// and 0..1 depth (glClipControl), so row 0 of every picture is its top row, as locks expect.
// Present runs the gamma ramp as a lookup pass onto the window. Draws use one small program that
// covers the fixed-function vertex formats; GL state is shadowed so only changes reach GL.
#include <SDL2/SDL.h>
#include <GL/glcorearb.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <thread>

#include "host/d3d8_internal.h"

namespace d3d8impl {
namespace {

#define GL_FUNCS(X)                                                                                          \
  X(PFNGLGETSTRINGPROC, GetString) X(PFNGLVIEWPORTPROC, Viewport) X(PFNGLSCISSORPROC, Scissor)               \
  X(PFNGLENABLEPROC, Enable) X(PFNGLDISABLEPROC, Disable) X(PFNGLCLEARCOLORPROC, ClearColor)                 \
  X(PFNGLCLEARDEPTHPROC, ClearDepth) X(PFNGLCLEARSTENCILPROC, ClearStencil) X(PFNGLCLEARPROC, Clear)         \
  X(PFNGLCOLORMASKPROC, ColorMask) X(PFNGLDEPTHMASKPROC, DepthMask) X(PFNGLDEPTHFUNCPROC, DepthFunc)         \
  X(PFNGLDEPTHRANGEPROC, DepthRange) X(PFNGLSTENCILMASKPROC, StencilMask)                                    \
  X(PFNGLBLENDFUNCPROC, BlendFunc) X(PFNGLBLENDEQUATIONPROC, BlendEquation) X(PFNGLCULLFACEPROC, CullFace)   \
  X(PFNGLFRONTFACEPROC, FrontFace) X(PFNGLPOLYGONMODEPROC, PolygonMode)                                      \
  X(PFNGLPOLYGONOFFSETPROC, PolygonOffset) X(PFNGLGENTEXTURESPROC, GenTextures)                              \
  X(PFNGLDELETETEXTURESPROC, DeleteTextures) X(PFNGLBINDTEXTUREPROC, BindTexture)                            \
  X(PFNGLTEXIMAGE2DPROC, TexImage2D) X(PFNGLTEXSUBIMAGE2DPROC, TexSubImage2D)                                \
  X(PFNGLCOMPRESSEDTEXIMAGE2DPROC, CompressedTexImage2D) X(PFNGLTEXPARAMETERIPROC, TexParameteri)            \
  X(PFNGLTEXPARAMETERIVPROC, TexParameteriv) X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                        \
  X(PFNGLPIXELSTOREIPROC, PixelStorei) X(PFNGLREADPIXELSPROC, ReadPixels)                                    \
  X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers) X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)            \
  X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer) X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)        \
  X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus) X(PFNGLBLITFRAMEBUFFERPROC, BlitFramebuffer)    \
  X(PFNGLDRAWBUFFERSPROC, DrawBuffers) X(PFNGLREADBUFFERPROC, ReadBuffer) X(PFNGLGENBUFFERSPROC, GenBuffers) \
  X(PFNGLDELETEBUFFERSPROC, DeleteBuffers) X(PFNGLBINDBUFFERPROC, BindBuffer)                                \
  X(PFNGLBUFFERDATAPROC, BufferData) X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                            \
  X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray) X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)            \
  X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)                                               \
  X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, DisableVertexAttribArray)                                             \
  X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer) X(PFNGLVERTEXATTRIB4FPROC, VertexAttrib4f)            \
  X(PFNGLCREATESHADERPROC, CreateShader) X(PFNGLSHADERSOURCEPROC, ShaderSource)                              \
  X(PFNGLCOMPILESHADERPROC, CompileShader) X(PFNGLGETSHADERIVPROC, GetShaderiv)                              \
  X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog) X(PFNGLCREATEPROGRAMPROC, CreateProgram)                    \
  X(PFNGLATTACHSHADERPROC, AttachShader) X(PFNGLLINKPROGRAMPROC, LinkProgram)                                \
  X(PFNGLGETPROGRAMIVPROC, GetProgramiv) X(PFNGLUSEPROGRAMPROC, UseProgram)                                  \
  X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation) X(PFNGLUNIFORM1IPROC, Uniform1i)                        \
  X(PFNGLUNIFORM1FPROC, Uniform1f) X(PFNGLUNIFORM4FPROC, Uniform4f)                                          \
  X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv) X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                    \
  X(PFNGLDELETESHADERPROC, DeleteShader) X(PFNGLDRAWARRAYSPROC, DrawArrays)                                  \
  X(PFNGLDRAWELEMENTSBASEVERTEXPROC, DrawElementsBaseVertex) X(PFNGLCLIPCONTROLPROC, ClipControl)            \
  X(PFNGLBINDATTRIBLOCATIONPROC, BindAttribLocation) X(PFNGLFINISHPROC, Finish)

struct GlFuncs {
#define DECLARE(type, name) type name = nullptr;
  GL_FUNCS(DECLARE)
#undef DECLARE
  bool loaded = false;
};
GlFuncs gl;

bool load_gl() {
  if (gl.loaded) return true;
  bool ok = true;
#define LOAD(type, name)                                                  \
  gl.name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name));   \
  if (!gl.name) ok = false;
  GL_FUNCS(LOAD)
#undef LOAD
  gl.loaded = ok;
  return ok;
}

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

const char* kDrawVs = R"(#version 330 core
layout(location = 0) in vec4 a_pos;
layout(location = 1) in vec4 a_col;
layout(location = 2) in vec2 a_uv;
uniform mat4 u_wvp;
uniform int u_rhw;
uniform vec4 u_vp;
out vec4 v_col;
out vec2 v_uv;
void main() {
  if (u_rhw != 0) {
    float w = a_pos.w != 0.0 ? 1.0 / a_pos.w : 1.0;
    vec2 ndc = vec2((a_pos.x + 0.5 - u_vp.x) / u_vp.z * 2.0 - 1.0, 1.0 - (a_pos.y + 0.5 - u_vp.y) / u_vp.w * 2.0);
    gl_Position = vec4(ndc * w, a_pos.z * w, w);
  } else {
    gl_Position = u_wvp * vec4(a_pos.xyz, 1.0);
  }
  v_col = a_col;
  v_uv = a_uv;
}
)";

const char* kDrawFs = R"(#version 330 core
in vec4 v_col;
in vec2 v_uv;
uniform sampler2D u_tex;
uniform int u_tex_on;
uniform int u_cop;
uniform int u_aop;
uniform int u_afunc;
uniform float u_aref;
out vec4 o;
vec4 combine(int op, vec4 t, vec4 d) {
  if (op == 2) return t;
  if (op == 3) return d;
  if (op == 5) return min(t * d * 2.0, 1.0);
  if (op == 7) return min(t + d, 1.0);
  if (op == 10) return max(t - d, 0.0);
  return t * d;
}
void main() {
  vec4 c = v_col;
  if (u_tex_on != 0) {
    vec4 t = texture(u_tex, v_uv);
    vec4 rgb = u_cop == 1 ? c : combine(u_cop, t, c);
    vec4 a = u_aop == 1 ? c : combine(u_aop, t, c);
    c = vec4(rgb.rgb, a.a);
  }
  float a = floor(c.a * 255.0 + 0.5);
  bool pass = u_afunc == 8 || (u_afunc == 2 && a < u_aref) || (u_afunc == 3 && a == u_aref) ||
              (u_afunc == 4 && a <= u_aref) || (u_afunc == 5 && a > u_aref) || (u_afunc == 6 && a != u_aref) ||
              (u_afunc == 7 && a >= u_aref);
  if (!pass) discard;
  o = c;
}
)";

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
  GLuint fbo = ~0u, program = ~0u, texture0 = ~0u;
  int blend = -1, depthTest = -1, cull = -1, scissor = -1, polyOffset = -1;
  GLenum srcBlend = 0, dstBlend = 0, blendOp = 0, depthFunc = 0, cullFace = 0, polygonMode = 0;
  int depthMask = -1;
  DWORD colourMask = ~0u;
  float offset = -1e30f;
  D3DVIEWPORT8 viewport{~0u, ~0u, ~0u, ~0u, -1, -1};
};

struct Uniforms {
  GLint wvp, rhw, vp, texOn, cop, aop, afunc, aref, tex;
};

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

  SDL_Window* window = nullptr;
  bool ownWindow = false;
  SDL_GLContext context = nullptr;
  GLuint frontTexture = 0, frontFbo = 0;
  uint32_t frontWidth = 0, frontHeight = 0;
  GLuint vao = 0, streamVb = 0, streamIb = 0, drawProgram = 0, presentProgram = 0, rampTexture = 0;
  GLint presentImage = -1, presentRamp = -1;
  Uniforms u{};
  Shadow sh;
  std::map<std::pair<Surface*, Surface*>, GLuint> fbos;
  std::chrono::steady_clock::time_point lastPresent{};
  bool vsync = false;
  D3DGAMMARAMP uploadedRamp{};
  bool rampUploaded = false;
  // Last uniform values, to skip repeats.
  D3DMATRIX lastWvp{};
  int lastRhw = -1, lastTexOn = -1, lastCop = -1, lastAop = -1, lastAfunc = -1;
  float lastAref = -1.0f;
  float lastVp[4] = {-1, -1, -1, -1};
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
  vsync = SDL_GL_SetSwapInterval(1) == 0 && std::strcmp(SDL_GetCurrentVideoDriver(), "offscreen") != 0;
  GL(ClipControl)(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
  GL(PixelStorei)(GL_PACK_ALIGNMENT, 1);
  GL(PixelStorei)(GL_UNPACK_ALIGNMENT, 1);
  GL(GenVertexArrays)(1, &vao);
  GL(BindVertexArray)(vao);
  GL(GenBuffers)(1, &streamVb);
  GL(GenBuffers)(1, &streamIb);
  drawProgram = link(kDrawVs, kDrawFs);
  u = {GL(GetUniformLocation)(drawProgram, "u_wvp"), GL(GetUniformLocation)(drawProgram, "u_rhw"),
       GL(GetUniformLocation)(drawProgram, "u_vp"), GL(GetUniformLocation)(drawProgram, "u_tex_on"),
       GL(GetUniformLocation)(drawProgram, "u_cop"), GL(GetUniformLocation)(drawProgram, "u_aop"),
       GL(GetUniformLocation)(drawProgram, "u_afunc"), GL(GetUniformLocation)(drawProgram, "u_aref"),
       GL(GetUniformLocation)(drawProgram, "u_tex")};
  presentProgram = link(kPresentVs, kPresentFs);
  presentImage = GL(GetUniformLocation)(presentProgram, "u_image");
  presentRamp = GL(GetUniformLocation)(presentProgram, "u_ramp");
  GL(GenTextures)(1, &rampTexture);
  GL(BindTexture)(GL_TEXTURE_2D, rampTexture);
  GL(TexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  GL(TexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  GL(TexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  GL(TexImage2D)(GL_TEXTURE_2D, 0, GL_RGB16, 256, 1, 0, GL_RGB, GL_UNSIGNED_SHORT, nullptr);
  GL(UseProgram)(drawProgram);
  sh.program = drawProgram;
  GL(Uniform1i)(u.tex, 0);
  GL(Enable)(GL_SCISSOR_TEST);
  sh.scissor = 1;
  sh.texture0 = 0;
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
  GL(DeleteBuffers)(1, &streamVb);
  GL(DeleteBuffers)(1, &streamIb);
  GL(DeleteVertexArrays)(1, &vao);
  GL(DeleteProgram)(drawProgram);
  GL(DeleteProgram)(presentProgram);
  GL(DeleteTextures)(1, &rampTexture);
  if (frontFbo) GL(DeleteFramebuffers)(1, &frontFbo);
  if (frontTexture) GL(DeleteTextures)(1, &frontTexture);
  SDL_GL_MakeCurrent(window, nullptr);
  SDL_GL_DeleteContext(context);
  if (gGlDeviceWindow == window) gGlDeviceWindow = nullptr;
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
  sh.texture0 = ~0u;
}

void GlDevice::ensure_texture(Texture* t) {
  GlFormat f = gl_format(t->format);
  if (!t->glTexture) {
    GL(GenTextures)(1, &t->glTexture);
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
    sh.texture0 = ~0u;
    t->dirty = true;
  }
  if (!t->dirty) return;
  GL(BindTexture)(GL_TEXTURE_2D, t->glTexture);
  sh.texture0 = ~0u;
  for (Surface* s : t->levels) {
    if (!s->memNewer || s->mem.size() < s->desc.Size) continue;
    if (f.compressed)
      GL(CompressedTexImage2D)(GL_TEXTURE_2D, GLint(s->level), GLenum(f.internal), GLsizei(s->desc.Width),
                               GLsizei(s->desc.Height), 0, GLsizei(s->desc.Size), s->mem.data());
    else
      GL(TexSubImage2D)(GL_TEXTURE_2D, GLint(s->level), 0, 0, GLsizei(s->desc.Width), GLsizei(s->desc.Height), f.format,
                        f.type, s->mem.data());
    s->memNewer = false;
  }
  t->dirty = false;
}

GLuint GlDevice::texture_of(Surface* s) {
  ensure_surface(s);
  return s->parent ? s->parent->glTexture : s->glTexture;
}

GLuint GlDevice::framebuffer(Surface* colour, Surface* depth) {
  auto key = std::make_pair(colour, depth);
  auto it = fbos.find(key);
  if (it != fbos.end()) return it->second;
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

void GlDevice::apply_viewport() {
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

void GlDevice::gl_draw(const DrawCall& call) {
  current();
  bind_fbo(framebuffer(colourTarget, depthTarget));
  apply_viewport();
  apply_states();
  if (sh.program != drawProgram) {
    GL(UseProgram)(drawProgram);
    sh.program = drawProgram;
  }
  DWORD fvf = vertexShader < 0x10000 ? vertexShader : (D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  bool rhw = (fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
  uint32_t offset = (fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW ? 16 : 12;
  if ((fvf & D3DFVF_POSITION_MASK) > D3DFVF_XYZRHW) offset += 4 * (((fvf & D3DFVF_POSITION_MASK) - D3DFVF_XYZRHW) / 2);
  if (fvf & D3DFVF_NORMAL) offset += 12;
  if (fvf & D3DFVF_PSIZE) offset += 4;
  int diffuseAt = -1, uvAt = -1;
  if (fvf & D3DFVF_DIFFUSE) {
    diffuseAt = int(offset);
    offset += 4;
  }
  if (fvf & D3DFVF_SPECULAR) offset += 4;
  if ((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT) uvAt = int(offset);

  // Uniforms, skipped when unchanged.
  if (int(rhw) != lastRhw) {
    GL(Uniform1i)(u.rhw, rhw);
    lastRhw = rhw;
  }
  if (rhw) {
    float vp[4] = {float(viewport.X), float(viewport.Y), float(viewport.Width), float(viewport.Height)};
    if (std::memcmp(vp, lastVp, sizeof vp) != 0) {
      GL(Uniform4f)(u.vp, vp[0], vp[1], vp[2], vp[3]);
      std::memcpy(lastVp, vp, sizeof vp);
    }
  } else {
    D3DMATRIX wv{}, wvp{};
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 4; ++k) wv.m[r][c] += world.m[r][k] * view.m[k][c];
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 4; ++k) wvp.m[r][c] += wv.m[r][k] * projection.m[k][c];
    if (std::memcmp(&wvp, &lastWvp, sizeof wvp) != 0) {
      GL(UniformMatrix4fv)(u.wvp, 1, GL_FALSE, &wvp.m[0][0]);
      lastWvp = wvp;
    }
  }
  auto* tex = static_cast<Texture*>(textures[0]);
  int texOn = tex && stageStates[0][D3DTSS_COLOROP] != D3DTOP_DISABLE && uvAt >= 0;
  if (texOn) {
    ensure_texture(tex);
    if (sh.texture0 != tex->glTexture) {
      GL(BindTexture)(GL_TEXTURE_2D, tex->glTexture);
      sh.texture0 = tex->glTexture;
    }
    const auto& st = stageStates[0];
    GLint mag = st[D3DTSS_MAGFILTER] >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST;
    GLint min = st[D3DTSS_MINFILTER] >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST;
    if (tex->levels.size() > 1 && st[D3DTSS_MIPFILTER] != D3DTEXF_NONE)
      min = st[D3DTSS_MIPFILTER] == D3DTEXF_POINT ? (min == GL_LINEAR ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST)
                                                  : (min == GL_LINEAR ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR);
    GL(TexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
    GL(TexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    GL(TexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, gl_address(st[D3DTSS_ADDRESSU]));
    GL(TexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, gl_address(st[D3DTSS_ADDRESSV]));
  }
  if (texOn != lastTexOn) {
    GL(Uniform1i)(u.texOn, texOn);
    lastTexOn = texOn;
  }
  int cop = int(stageStates[0][D3DTSS_COLOROP]), aop = int(stageStates[0][D3DTSS_ALPHAOP]);
  if (cop != lastCop) {
    GL(Uniform1i)(u.cop, cop);
    lastCop = cop;
  }
  if (aop != lastAop) {
    GL(Uniform1i)(u.aop, aop);
    lastAop = aop;
  }
  int afunc = renderStates[D3DRS_ALPHATESTENABLE] ? int(renderStates[D3DRS_ALPHAFUNC]) : 8;
  float aref = float(renderStates[D3DRS_ALPHAREF] & 255);
  if (afunc != lastAfunc) {
    GL(Uniform1i)(u.afunc, afunc);
    lastAfunc = afunc;
  }
  if (aref != lastAref) {
    GL(Uniform1f)(u.aref, aref);
    lastAref = aref;
  }

  // Vertex data: the bound buffer, or the caller's memory streamed into a scratch buffer.
  GLuint buffer;
  size_t base;
  if (call.vertices) {
    buffer = streamVb;
    GL(BindBuffer)(GL_ARRAY_BUFFER, buffer);
    GL(BufferData)(GL_ARRAY_BUFFER, GLsizeiptr(size_t(call.vertexCount) * call.stride), call.vertices, GL_STREAM_DRAW);
    base = 0;
  } else {
    VertexBuffer* vb = streams[0];
    if (!vb->glBuffer) GL(GenBuffers)(1, &vb->glBuffer);
    GL(BindBuffer)(GL_ARRAY_BUFFER, vb->glBuffer);
    if (vb->dirty) {
      GL(BufferData)(GL_ARRAY_BUFFER, GLsizeiptr(vb->mem.size()), vb->mem.data(), GL_STATIC_DRAW);
      vb->dirty = false;
    }
    base = size_t(call.firstVertex) * call.stride;
  }
  auto at = [&](size_t off) { return reinterpret_cast<const void*>(base + off); };
  GL(EnableVertexAttribArray)(0);
  GL(VertexAttribPointer)(0, rhw ? 4 : 3, GL_FLOAT, GL_FALSE, GLsizei(call.stride), at(0));
  if (diffuseAt >= 0) {
    GL(EnableVertexAttribArray)(1);
    GL(VertexAttribPointer)(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, GLsizei(call.stride), at(size_t(diffuseAt)));
  } else {
    GL(DisableVertexAttribArray)(1);
    GL(VertexAttrib4f)(1, 1, 1, 1, 1);
  }
  if (uvAt >= 0) {
    GL(EnableVertexAttribArray)(2);
    GL(VertexAttribPointer)(2, 2, GL_FLOAT, GL_FALSE, GLsizei(call.stride), at(size_t(uvAt)));
  } else {
    GL(DisableVertexAttribArray)(2);
  }

  uint32_t count = 0;
  switch (call.type) {
    case D3DPT_POINTLIST: count = call.primitiveCount; break;
    case D3DPT_LINELIST: count = call.primitiveCount * 2; break;
    case D3DPT_LINESTRIP: count = call.primitiveCount + 1; break;
    case D3DPT_TRIANGLELIST: count = call.primitiveCount * 3; break;
    default: count = call.primitiveCount + 2; break;
  }
  GLenum prim = gl_primitive(call.type);
  if (call.indices) {
    size_t isize = call.indexFormat == D3DFMT_INDEX32 ? 4 : 2;
    GL(BindBuffer)(GL_ELEMENT_ARRAY_BUFFER, streamIb);
    GL(BufferData)(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(count * isize), call.indices, GL_STREAM_DRAW);
    GL(DrawElementsBaseVertex)(prim, GLsizei(count), isize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, nullptr, 0);
  } else if (!call.vertices && indices) {
    if (!indices->glBuffer) GL(GenBuffers)(1, &indices->glBuffer);
    GL(BindBuffer)(GL_ELEMENT_ARRAY_BUFFER, indices->glBuffer);
    if (indices->dirty) {
      GL(BufferData)(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices->mem.size()), indices->mem.data(), GL_STATIC_DRAW);
      indices->dirty = false;
    }
    size_t isize = indices->format == D3DFMT_INDEX32 ? 4 : 2;
    GL(DrawElementsBaseVertex)(prim, GLsizei(count), isize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                               reinterpret_cast<const void*>(size_t(call.firstIndex) * isize), GLint(call.baseVertex));
  } else {
    GL(DrawArrays)(prim, 0, GLsizei(count));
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
  GL(BindTexture)(GL_TEXTURE_2D, texture_of(s));
  sh.texture0 = ~0u;
  if (f.compressed)
    GL(CompressedTexImage2D)(GL_TEXTURE_2D, GLint(s->level), GLenum(f.internal), GLsizei(s->desc.Width),
                             GLsizei(s->desc.Height), 0, GLsizei(s->desc.Size), s->mem.data());
  else
    GL(TexSubImage2D)(GL_TEXTURE_2D, GLint(s->level), 0, 0, GLsizei(s->desc.Width), GLsizei(s->desc.Height), f.format,
                      f.type, s->mem.data());
  s->memNewer = false;
}

void GlDevice::gl_copy(Surface* src, const RECT& r, Surface* dst, POINT at) {
  current();
  GLuint from = framebuffer(src, nullptr), to = framebuffer(dst, nullptr);
  GL(BindFramebuffer)(GL_READ_FRAMEBUFFER, from);
  GL(BindFramebuffer)(GL_DRAW_FRAMEBUFFER, to);
  GL(Disable)(GL_SCISSOR_TEST);
  GL(BlitFramebuffer)(r.left, r.top, r.right, r.bottom, at.x, at.y, at.x + (r.right - r.left), at.y + (r.bottom - r.top),
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
  GL(Enable)(GL_SCISSOR_TEST);
  sh.fbo = ~0u;
}

void GlDevice::gl_forget_surface(Surface* s) {
  if (!context) return;
  current();
  for (auto it = fbos.begin(); it != fbos.end();) {
    if (it->first.first == s || it->first.second == s) {
      if (sh.fbo == it->second) sh.fbo = ~0u;
      GL(DeleteFramebuffers)(1, &it->second);
      it = fbos.erase(it);
    } else {
      ++it;
    }
  }
  if (s->glTexture) {
    GL(DeleteTextures)(1, &s->glTexture);
    s->glTexture = 0;
    sh.texture0 = ~0u;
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
  GL(DeleteTextures)(1, &t->glTexture);
  t->glTexture = 0;
  sh.texture0 = ~0u;
}

void GlDevice::gl_forget_buffer(uint32_t& b) {
  if (!context || !b) return;
  current();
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
  gGammaAtPresent = true;
  SDL_GL_SwapWindow(window);
  // Back to the device's state on the next call.
  sh = Shadow{};
  sh.scissor = 0;
  GL(Enable)(GL_SCISSOR_TEST);
  sh.scissor = 1;
  GL(UseProgram)(drawProgram);
  sh.program = drawProgram;
  sh.blend = 0;
  sh.depthTest = 0;
  sh.cull = 0;
  sh.polygonMode = GL_FILL;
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
