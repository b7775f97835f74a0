// A recorded frame of 5,000 draws with mixed states at 640x480 on the GL device (llvmpipe
// headless), run three ways on the same recording: through the renderer's state cache, with
// every recorded state sent straight to the device, and by a hand-written GL 3.3 peer on the
// device's own context (one shader pair, one vertex upload a frame, state set only where the
// recording changes it: what this driver can do at best). Reports the time per frame and the GL
// calls per draw and per stand-in call of each, and the frame-time ratios. Every timed frame
// ends with a glFinish (not counted), so the times include the driver's rasterising. The three
// run in rounds, one after another in each, the device forgetting what it knew of GL's state
// after the peer's frames; a ratio is the median of the rounds' ratios of their median frames.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host/d3d8.h"
#include "host/d3d8host.h"
#include "host/gl_funcs.h"
#include "pc/pcrend.h"
#include "pc/pcrendstate.h"
#include "pc/pcrendutil.h"
#include "../support/ratio.h"

namespace {

struct Vertex {
  float x, y, z, rhw;
  uint32_t colour;
  float u, v;
};

// One recorded step: its states (often the same as the step before) and a small triangle.
struct Step {
  uint32_t cull, zWrite, alphaTest, finalBlend, texture;
  Vertex tri[3];
};

std::vector<Step> record_frame() {
  std::vector<Step> steps(5000);
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (size_t i = 0; i < steps.size(); ++i) {
    Step& s = steps[i];
    // States change in runs, as the render lists' sections of one material do.
    uint32_t run = uint32_t(i / 16);
    s.cull = run % 3 == 0 ? D3DCULL_NONE : D3DCULL_CW;
    s.zWrite = run % 5 != 0;
    s.alphaTest = run % 7 == 0;
    s.finalBlend = (run % 4 == 0) ? 3 : (run % 9 == 0 ? 1 : 0);
    s.texture = run % 4;
    float x = float(next() % 600), y = float(next() % 440);
    uint32_t colour = 0xFF000000u | (next() & 0xFFFFFF);
    s.tri[0] = {x, y, 0.5f, 1, colour, 0, 0};
    s.tri[1] = {x + 40, y, 0.5f, 1, colour, 1, 0};
    s.tri[2] = {x, y + 40, 0.5f, 1, colour, 0, 1};
  }
  return steps;
}

constexpr double kDrawsPerFrame = 5000;

struct Run {
  double frameMs = 0;
  double fastestMs = 0;
  double glPerCall = 0;
  double glPerDraw = 0;
  double standInPerFrame = 0;
  std::vector<double> frames;       // every timed frame of every round
  std::vector<double> roundMedians;  // each round's median frame
};
Run gCached, gRaw, gPeer;
size_t gPeerPixelsUnlike = 0;

// The bench's own GL entry points: the peer's calls and the end-of-frame finish, counted apart
// from the device's.
glfuncs::GlFuncs gBenchGl;

struct Backend {
  IDirect3DTexture8* textures[4] = {};
  Backend() {
    d3d8host::set_device_kind(d3d8host::DeviceKind::Gl);
    d3d8host::set_present_pacing(false);
    if (rend_init() != 0) return;
    rend_init_resources();
    IDirect3DDevice8* dev = rend_get_device();
    for (int t = 0; t < 4; ++t) {
      dev->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &textures[t]);
      D3DLOCKED_RECT lr;
      textures[t]->LockRect(0, &lr, nullptr, 0);
      for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
          uint32_t c = ((x ^ y) & 8) ? 0xFFFFFFFFu : 0x80000000u | uint32_t(t * 0x402010);
          std::memcpy(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch + x * 4, &c, 4);
        }
      textures[t]->UnlockRect(0);
    }
  }
  ~Backend() {
    for (auto* t : textures)
      if (t) t->Release();
    rend_shutdown();
  }
};

Backend& backend() {
  static Backend b;
  return b;
}

void frame(const std::vector<Step>& steps, bool cached) {
  Backend& b = backend();
  IDirect3DDevice8* dev = rend_get_device();
  rend_begin_scene();
  dev->Clear(0, nullptr, 7, 0xFF000000, 1.0f, 0);
  dev->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  IDirect3DBaseTexture8* bound = nullptr;
  for (const Step& s : steps) {
    if (cached) {
      rend_set_cull_mode(s.cull);
      rend_set_z_write_enable(s.zWrite);
      rend_set_alpha_test(s.alphaTest);
      rend_set_final_blend(int32_t(s.finalBlend));
      if (bound != b.textures[s.texture]) {
        bound = b.textures[s.texture];
        dev->SetTexture(0, bound);
      }
    } else {
      static const uint32_t kBlend[13][4] = {{0, 2, 1, 1}, {1, 2, 1, 2}, {}, {1, 5, 1, 6}};
      const uint32_t* bl = kBlend[s.finalBlend];
      dev->SetRenderState(D3DRS_CULLMODE, s.cull);
      dev->SetRenderState(D3DRS_ZWRITEENABLE, s.zWrite);
      dev->SetRenderState(D3DRS_ALPHATESTENABLE, s.alphaTest);
      dev->SetRenderState(D3DRS_ALPHABLENDENABLE, bl[0]);
      dev->SetRenderState(D3DRS_SRCBLEND, bl[1]);
      dev->SetRenderState(D3DRS_BLENDOP, bl[2]);
      dev->SetRenderState(D3DRS_DESTBLEND, bl[3]);
      dev->SetTexture(0, b.textures[s.texture]);
    }
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, s.tri, sizeof(Vertex));
  }
  rend_mark_frame_recorded();
  rend_end_scene();
  gBenchGl.Finish();
}

// The peer: the recording drawn straight in GL 3.3 into a 640x480 colour and depth target of its
// own, blitted to the window and swapped, as the device presents. The states the device holds
// outside the recording (texture stage arguments and filters, the alpha test's function and
// reference, the depth test) are read back from it once and built into the peer's program.
class Peer {
 public:
  uint64_t calls = 0;

#define G(name) (++calls, gBenchGl.name)

  // Builds the peer's program, textures and target once.
  bool start(IDirect3DDevice8* dev, const Backend& b) {
    if (!gBenchGl.loaded) return false;
    window = d3d8host::gl_device_window();
    if (!window) return false;
    auto stage = [&](D3DTEXTURESTAGESTATETYPE t) {
      DWORD v = 0;
      dev->GetTextureStageState(0, t, &v);
      return v;
    };
    auto state = [&](D3DRENDERSTATETYPE t) {
      DWORD v = 0;
      dev->GetRenderState(t, &v);
      return v;
    };
    std::string colour = combine(D3DTOP_MODULATE, stage(D3DTSS_COLORARG1), stage(D3DTSS_COLORARG2), "rgb");
    std::string alpha = combine(stage(D3DTSS_ALPHAOP), stage(D3DTSS_ALPHAARG1), stage(D3DTSS_ALPHAARG2), "a");
    static const char* kCompare[] = {"false", "false", "<", "==", "<=", ">", "!=", ">=", "true"};
    DWORD func = state(D3DRS_ALPHAFUNC);
    std::string pass = func == D3DCMP_NEVER ? "false"
                       : func >= D3DCMP_ALWAYS || func > 8 ? "true"
                                                          : "a " + std::string(kCompare[func]) + " " +
                                                                std::to_string(state(D3DRS_ALPHAREF) & 255) + ".0";
    const std::string vs = R"(#version 330 core
layout(location = 0) in vec4 a_pos;
layout(location = 1) in vec4 a_colour;
layout(location = 4) in vec2 a_uv;
out vec4 v_colour;
out vec2 v_uv;
void main() {
  vec2 ndc = vec2((a_pos.x + 0.5) / 640.0 * 2.0 - 1.0, 1.0 - (a_pos.y + 0.5) / 480.0 * 2.0);
  float w = a_pos.w != 0.0 ? 1.0 / a_pos.w : 1.0;
  gl_Position = vec4(ndc * w, a_pos.z * w, w);
  v_colour = a_colour;
  v_uv = a_uv;
}
)";
    const std::string fs = R"(#version 330 core
in vec4 v_colour;
in vec2 v_uv;
uniform sampler2D s0;
uniform int u_alpha_test;
out vec4 o;
void main() {
  vec4 t = texture(s0, v_uv);
  vec4 c = vec4()" + colour + ", " + alpha + R"();
  float a = floor(c.a * 255.0 + 0.5);
  if (u_alpha_test != 0 && !()" + pass + R"()) discard;
  o = c;
}
)";
    program = link(vs.c_str(), fs.c_str());
    if (!program) return false;
    alphaTest = G(GetUniformLocation)(program, "u_alpha_test");

    G(GenTextures)(5, tex);
    GLint mag = stage(D3DTSS_MAGFILTER) >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST;
    GLint min = stage(D3DTSS_MINFILTER) >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST;
    GLint wrapU = stage(D3DTSS_ADDRESSU) == D3DTADDRESS_CLAMP ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    GLint wrapV = stage(D3DTSS_ADDRESSV) == D3DTADDRESS_CLAMP ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    for (int t = 0; t < 4; ++t) {
      D3DLOCKED_RECT lr{};
      if (b.textures[t]->LockRect(0, &lr, nullptr, D3DLOCK_READONLY) != D3D_OK) return false;
      G(BindTexture)(GL_TEXTURE_2D, tex[t]);
      G(TexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
      G(TexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
      G(TexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
      G(TexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapU);
      G(TexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapV);
      G(TexImage2D)(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_BGRA, GL_UNSIGNED_BYTE, lr.pBits);
      b.textures[t]->UnlockRect(0);
    }
    G(BindTexture)(GL_TEXTURE_2D, tex[4]);
    G(TexImage2D)(GL_TEXTURE_2D, 0, GL_RGBA8, 640, 480, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    G(GenTextures)(1, &depth);
    G(BindTexture)(GL_TEXTURE_2D, depth);
    G(TexImage2D)(GL_TEXTURE_2D, 0, GL_DEPTH24_STENCIL8, 640, 480, 0, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, nullptr);
    G(GenFramebuffers)(1, &fbo);
    G(BindFramebuffer)(GL_FRAMEBUFFER, fbo);
    G(FramebufferTexture2D)(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex[4], 0);
    G(FramebufferTexture2D)(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, depth, 0);
    GLenum draw = GL_COLOR_ATTACHMENT0;
    G(DrawBuffers)(1, &draw);

    G(GenVertexArrays)(1, &vao);
    G(BindVertexArray)(vao);
    G(GenBuffers)(1, &vbo);
    G(BindBuffer)(GL_ARRAY_BUFFER, vbo);
    const GLsizei stride = sizeof(Vertex);
    G(EnableVertexAttribArray)(0);
    G(VertexAttribPointer)(0, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(Vertex, x)));
    G(EnableVertexAttribArray)(1);
    G(VertexAttribPointer)(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<const void*>(offsetof(Vertex, colour)));
    G(EnableVertexAttribArray)(4);
    G(VertexAttribPointer)(4, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(Vertex, u)));
    zEnable = state(D3DRS_ZENABLE) != 0;
    zFunc = state(D3DRS_ZFUNC);
    return true;
  }

  // The states that hold for the whole recording, set before each run of frames (the device's
  // frames between the runs set their own).
  void bind() {
    G(BindVertexArray)(vao);
    G(BindBuffer)(GL_ARRAY_BUFFER, vbo);
    G(UseProgram)(program);
    G(ActiveTexture)(GL_TEXTURE0);
    G(Disable)(GL_SCISSOR_TEST);
    G(Disable)(GL_POLYGON_OFFSET_FILL);
    G(PolygonMode)(GL_FRONT_AND_BACK, GL_FILL);
    G(Viewport)(0, 0, 640, 480);
    G(DepthRange)(0.0, 1.0);
    G(ColorMask)(1, 1, 1, 1);
    if (zEnable) G(Enable)(GL_DEPTH_TEST);
    else G(Disable)(GL_DEPTH_TEST);
    static const GLenum kDepthFunc[] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    G(DepthFunc)(kDepthFunc[std::min<DWORD>(zFunc, 8)]);
    G(BlendEquation)(GL_FUNC_ADD);
    G(FrontFace)(GL_CW);  // the clockwise winding culled, as the device culls D3DCULL_CW
    G(CullFace)(GL_FRONT);
    G(ClearColor)(0, 0, 0, 1);
    G(ClearDepth)(1.0);
    G(ClearStencil)(0);
  }

  GLuint target() const { return fbo; }

  void frame(const std::vector<Step>& steps) {
    // Every state is forgotten at the start of a frame, as the first step sets them all.
    uint32_t cull = ~0u, zWrite = 1, alpha = ~0u, blend = ~0u, texture = ~0u;
    G(BindFramebuffer)(GL_FRAMEBUFFER, fbo);
    G(DepthMask)(GL_TRUE);
    G(Clear)(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    packed.resize(steps.size() * 3);
    for (size_t i = 0; i < steps.size(); ++i) std::memcpy(&packed[i * 3], steps[i].tri, sizeof steps[i].tri);
    G(BufferData)(GL_ARRAY_BUFFER, GLsizeiptr(packed.size() * sizeof(Vertex)), packed.data(), GL_STREAM_DRAW);
    int blendOn = -1;
    for (size_t i = 0; i < steps.size(); ++i) {
      const Step& s = steps[i];
      if (s.cull != cull) {
        s.cull == D3DCULL_NONE ? G(Disable)(GL_CULL_FACE) : G(Enable)(GL_CULL_FACE);
        cull = s.cull;
      }
      if (s.zWrite != zWrite) {
        G(DepthMask)(s.zWrite ? GL_TRUE : GL_FALSE);
        zWrite = s.zWrite;
      }
      if (s.alphaTest != alpha) {
        G(Uniform1i)(alphaTest, GLint(s.alphaTest));
        alpha = s.alphaTest;
      }
      if (s.finalBlend != blend) {
        // 0 opaque, 1 added, 3 mixed by the source alpha.
        int on = s.finalBlend != 0;
        if (on != blendOn) {
          on ? G(Enable)(GL_BLEND) : G(Disable)(GL_BLEND);
          blendOn = on;
        }
        if (s.finalBlend == 1) G(BlendFunc)(GL_ONE, GL_ONE);
        else if (s.finalBlend == 3) G(BlendFunc)(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        blend = s.finalBlend;
      }
      if (s.texture != texture) {
        G(BindTexture)(GL_TEXTURE_2D, tex[s.texture]);
        texture = s.texture;
      }
      G(DrawArrays)(GL_TRIANGLES, GLint(i * 3), 3);
    }
    G(BindFramebuffer)(GL_READ_FRAMEBUFFER, fbo);
    G(BindFramebuffer)(GL_DRAW_FRAMEBUFFER, 0);
    G(BlitFramebuffer)(0, 0, 640, 480, 0, 0, 640, 480, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    SDL_GL_SwapWindow(window);
    gBenchGl.Finish();
  }

 private:
  // The colour or alpha expression of a stage operation on the diffuse colour and the texture.
  static std::string combine(DWORD op, DWORD arg1, DWORD arg2, const char* part) {
    auto arg = [&](DWORD a) { return std::string((a & 15) == D3DTA_TEXTURE ? "t." : "v_colour.") + part; };
    switch (op) {
      case D3DTOP_SELECTARG1: return arg(arg1);
      case D3DTOP_SELECTARG2: return arg(arg2);
      case D3DTOP_MODULATE: return arg(arg1) + " * " + arg(arg2);
      default: return std::string("v_colour.") + part;  // disabled: the diffuse colour goes on
    }
  }

  GLuint link(const char* vs, const char* fs) {
    GLuint p = G(CreateProgram)();
    for (auto [kind, text] : {std::pair{GL_VERTEX_SHADER, vs}, std::pair{GL_FRAGMENT_SHADER, fs}}) {
      GLuint sh = G(CreateShader)(kind);
      G(ShaderSource)(sh, 1, &text, nullptr);
      G(CompileShader)(sh);
      G(AttachShader)(p, sh);
      G(DeleteShader)(sh);
    }
    G(LinkProgram)(p);
    GLint ok = 0;
    G(GetProgramiv)(p, GL_LINK_STATUS, &ok);
    if (!ok) {
      char log[1024] = {};
      G(GetProgramInfoLog)(p, sizeof log, nullptr, log);
      std::fprintf(stderr, "peer program does not link: %s\n", log);
      return 0;
    }
    return p;
  }
#undef G

  SDL_Window* window = nullptr;
  bool zEnable = false;
  DWORD zFunc = 0;
  GLuint program = 0, vao = 0, vbo = 0, fbo = 0, depth = 0, tex[5] = {};
  GLint alphaTest = -1;
  std::vector<Vertex> packed;
};

// The time of each frame; the median stands for the run, so that frames slowed by other work on
// a shared machine do not move it, and the fastest frame shows the cost with the least of that.
struct FrameTimes {
  std::vector<double> ms;
  std::chrono::steady_clock::time_point at;
  void begin() { at = std::chrono::steady_clock::now(); }
  void end() { ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - at).count()); }
  double median() {
    if (ms.empty()) return 0;
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
  }
  double fastest() const { return ms.empty() ? 0 : *std::min_element(ms.begin(), ms.end()); }
};

bool have_device(benchmark::State& state) {
  if (!rend_get_device()) backend();
  if (rend_get_device() && gBenchGl.load()) return true;
  state.SkipWithError("no GL device");
  return false;
}

// A round's median frame kept, and the medians over every round's frames as the figures.
void keep_round(Run& out, FrameTimes& times) {
  out.roundMedians.push_back(times.median());
  out.frames.insert(out.frames.end(), times.ms.begin(), times.ms.end());
  FrameTimes all;
  all.ms = out.frames;
  out.frameMs = all.median();
  out.fastestMs = all.fastest();
}

void run_frames(benchmark::State& state, bool cached, Run& out) {
  static const std::vector<Step> steps = record_frame();
  if (!have_device(state)) return;
  // The peer's frames of the round before changed GL behind the device.
  d3d8host::forget_gl_state();
  for (int i = 0; i < 10; ++i) frame(steps, cached);  // untimed: the GL driver settles on these states
  d3d8host::reset_device_calls();
  d3d8host::reset_gl_calls();
  int frames = 0;
  FrameTimes times;
  for (auto _ : state) {
    times.begin();
    frame(steps, cached);
    times.end();
    ++frames;
  }
  uint64_t standIn = d3d8host::device_calls();
  keep_round(out, times);
  out.glPerCall = standIn ? double(d3d8host::gl_calls()) / double(standIn) : 0;
  out.glPerDraw = frames ? double(d3d8host::gl_calls()) / frames / kDrawsPerFrame : 0;
  out.standInPerFrame = frames ? double(standIn) / frames : 0;
  state.counters["median_ms_per_frame"] = out.frameMs;
  state.counters["gl_calls_per_stand_in_call"] = out.glPerCall;
  state.counters["gl_calls_per_draw"] = out.glPerDraw;
}

std::vector<uint32_t> device_picture(const std::vector<Step>& steps) {
  std::vector<uint32_t> out;
  frame(steps, true);
  IDirect3DSurface8* bb = nullptr;
  if (rend_get_device()->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb) != D3D_OK || !bb) return out;
  D3DLOCKED_RECT lr{};
  if (bb->LockRect(&lr, nullptr, D3DLOCK_READONLY) == D3D_OK) {
    out.resize(640 * 480);
    for (int y = 0; y < 480; ++y) std::memcpy(&out[size_t(y) * 640], static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch, 640 * 4);
    bb->UnlockRect();
  }
  bb->Release();
  return out;
}

// The device's picture of the recording, taken before the peer first runs.
std::vector<uint32_t> gStandInPicture;

// The peer, started the first time it is asked for; null when it does not start.
Peer* the_peer(const std::vector<Step>& steps) {
  static Peer peer;
  static bool started = [&] {
    gStandInPicture = device_picture(steps);
    return peer.start(rend_get_device(), backend());
  }();
  return started ? &peer : nullptr;
}

void run_peer(benchmark::State& state) {
  static const std::vector<Step> steps = record_frame();
  if (!have_device(state)) return;
  Peer* p = the_peer(steps);
  if (!p) {
    state.SkipWithError("the peer does not start");
    return;
  }
  Peer& peer = *p;
  const std::vector<uint32_t>& standIn = gStandInPicture;
  peer.bind();
  for (int i = 0; i < 10; ++i) peer.frame(steps);
  peer.calls = 0;
  int frames = 0;
  FrameTimes times;
  for (auto _ : state) {
    times.begin();
    peer.frame(steps);
    times.end();
    ++frames;
  }
  // The peer's picture beside the device's of the same recording, read before the peer ran.
  std::vector<uint32_t> mine(640 * 480);
  gBenchGl.BindFramebuffer(GL_READ_FRAMEBUFFER, peer.target());
  gBenchGl.ReadPixels(0, 0, 640, 480, GL_BGRA, GL_UNSIGNED_BYTE, mine.data());
  gPeerPixelsUnlike = 0;
  for (size_t i = 0; i < mine.size(); ++i) gPeerPixelsUnlike += i >= standIn.size() || mine[i] != standIn[i];
  keep_round(gPeer, times);
  gPeer.glPerDraw = frames ? double(peer.calls) / frames / kDrawsPerFrame : 0;
  state.counters["median_ms_per_frame"] = gPeer.frameMs;
  state.counters["gl_calls_per_draw"] = gPeer.glPerDraw;
}

// The median of the rounds' own ratios of two runs' median frames, with its spread: the rounds
// time the device's frames and the peer's in alternation, the same number of each.
void print_round_ratio(const char* name, const Run& ours, const Run& peer) {
  std::vector<double> ratios;
  for (size_t i = 0; i < std::min(ours.roundMedians.size(), peer.roundMedians.size()); ++i)
    if (ours.roundMedians[i] > 0 && peer.roundMedians[i] > 0) ratios.push_back(ours.roundMedians[i] / peer.roundMedians[i]);
  if (ratios.empty()) {
    RatioReporter::printValue(name, 0.0);
    return;
  }
  FrameTimes r;
  r.ms = ratios;
  RatioReporter::printValue(name, r.median());
  if (ratios.size() > 1) {
    const auto [lo, hi] = std::minmax_element(ratios.begin(), ratios.end());
    std::printf("spread: %s %.3f..%.3f over %zu rounds\n", name, *lo, *hi, ratios.size());
  }
}

// The device's frame and the peer's in alternation, each pair timed on its own: the ratio of a
// pair is the least moved by other work on a shared machine.
PairRatios gPairs;
size_t gDevicePixelsChangedByPeer = 0;
void run_pairs(benchmark::State& state) {
  static const std::vector<Step> steps = record_frame();
  if (!have_device(state)) return;
  Peer* peer = the_peer(steps);
  if (!peer) {
    state.SkipWithError("the peer does not start");
    return;
  }
  auto pair = [&](bool timed) {
    FrameTimes ours, theirs;
    d3d8host::forget_gl_state();
    ours.begin();
    frame(steps, true);
    ours.end();
    peer->bind();
    theirs.begin();
    peer->frame(steps);
    theirs.end();
    if (timed) gPairs.add(ours.ms[0], theirs.ms[0]);
  };
  for (int i = 0; i < 5; ++i) pair(false);
  for (auto _ : state) pair(true);
  // The device's picture after the peer's frames, beside its picture from before the peer ever
  // ran: what it forgot it set again.
  d3d8host::forget_gl_state();
  const std::vector<uint32_t> after = device_picture(steps);
  gDevicePixelsChangedByPeer = 0;
  for (size_t i = 0; i < gStandInPicture.size(); ++i)
    gDevicePixelsChangedByPeer += i >= after.size() || after[i] != gStandInPicture[i];
}

void BM_FrameThroughStateCache(benchmark::State& state) { run_frames(state, true, gCached); }
void BM_FrameStatesStraightToDevice(benchmark::State& state) { run_frames(state, false, gRaw); }
void BM_FrameHandWrittenGlPeer(benchmark::State& state) { run_peer(state); }
BENCHMARK(BM_FrameThroughStateCache)->Unit(benchmark::kMillisecond)->Iterations(ratio_iterations(40));
BENCHMARK(BM_FrameStatesStraightToDevice)->Unit(benchmark::kMillisecond)->Iterations(ratio_iterations(40));
BENCHMARK(BM_FrameHandWrittenGlPeer)->Unit(benchmark::kMillisecond)->Iterations(ratio_iterations(40));
void BM_FramePairsWithGlPeer(benchmark::State& state) { run_pairs(state); }
BENCHMARK(BM_FramePairsWithGlPeer)->Unit(benchmark::kMillisecond)->Iterations(ratio_iterations(40));

}  // namespace

RATIO_BENCH_MAIN({
  reporter.printValue("frame_ms_state_cache", gCached.frameMs);
  reporter.printValue("frame_ms_straight_to_device", gRaw.frameMs);
  reporter.printValue("frame_ms_gl_peer", gPeer.frameMs);
  reporter.printValue("gl_calls_per_draw_state_cache", gCached.glPerDraw);
  reporter.printValue("gl_calls_per_draw_straight_to_device", gRaw.glPerDraw);
  reporter.printValue("gl_calls_per_draw_gl_peer", gPeer.glPerDraw);
  reporter.printValue("gl_calls_per_stand_in_call_state_cache", gCached.glPerCall);
  reporter.printValue("gl_calls_per_stand_in_call_straight_to_device", gRaw.glPerCall);
  reporter.printValue("stand_in_calls_per_frame_state_cache", gCached.standInPerFrame, 0);
  reporter.printValue("stand_in_calls_per_frame_straight_to_device", gRaw.standInPerFrame, 0);
  print_round_ratio("state_cache_vs_straight_frame_time", gCached, gRaw);
  reporter.printValue("gl_peer_pixels_unlike_stand_in", double(gPeerPixelsUnlike), 0);
  reporter.printValue("stand_in_pixels_changed_after_gl_peer", double(gDevicePixelsChangedByPeer), 0);
  gPairs.print("stand_in_vs_gl_peer_frame_time");
  print_round_ratio("stand_in_vs_gl_peer_frame_time_by_rounds", gCached, gPeer);
  reporter.printValue("fastest_frame_ms_state_cache", gCached.fastestMs);
  reporter.printValue("fastest_frame_ms_gl_peer", gPeer.fastestMs);
  reporter.printValue("stand_in_vs_gl_peer_fastest_frame_time", gPeer.fastestMs > 0 ? gCached.fastestMs / gPeer.fastestMs : 0.0);
})
