// One draw of a translated shader pair on GL, through SDL's GL context.
#include "host/d3d8shader_gl.h"

#include "host/gl_funcs.h"

namespace d3d8shader {

namespace {

using Gl = glfuncs::GlFuncs;

// Returns the shader's name, which the caller then has to delete, or 0 with the reason in error
// and the shader object already deleted. error stays untouched on success, and run_pair_on_gl
// relies on that when it takes an empty run.error as leave to draw.
GLuint compile(Gl& gl, GLenum kind, const std::string& text, std::string& error) {
  GLuint s = gl.CreateShader(kind);
  const char* src = text.c_str();
  gl.ShaderSource(s, 1, &src, nullptr);
  gl.CompileShader(s);
  GLint ok = 0;
  gl.GetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    gl.GetShaderInfoLog(s, sizeof log, nullptr, log);
    error = std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader does not compile: " + log;
    gl.DeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

GlRun run_pair_on_gl(const Result& vs, const Result& ps, const GlInputs& in) {
  GlRun run;
  if (!vs.ok || !ps.ok) {
    run.error = "translation failed";
    return run;
  }
  // One hidden window and context for the process: the drivers stay loaded, so what they keep
  // for their lifetime is theirs, and each run costs no window.
  static SDL_Window* window = nullptr;
  static SDL_GLContext context = nullptr;
  static Gl gl;
  static std::string failure;
  // Setup is tried once per process: after a failure the text stays in failure, so later calls
  // skip this block and return the same reason.
  if (!context && failure.empty()) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      failure = std::string("no video: ") + SDL_GetError();
    } else {
      // SDL takes these attributes into account when it creates the window and context, so they
      // have to be set first.
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
      window = SDL_CreateWindow("shader check", 0, 0, 4, 4, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
      context = window ? SDL_GL_CreateContext(window) : nullptr;
      if (!context || !gl.load()) {
        failure = std::string("no GL 3.3 context: ") + SDL_GetError();
        context = nullptr;
      }
    }
  }
  if (!context) {
    run.error = failure;
    return run;
  }
  // The context outlives each call, and other code may have made a different one current since the
  // last run.
  SDL_GL_MakeCurrent(window, context);
  GLuint a = compile(gl, GL_VERTEX_SHADER, vs.glsl, run.error);
  // The fragment shader is compiled only after the vertex shader succeeds, so run.error keeps the
  // first failure.
  GLuint b = a ? compile(gl, GL_FRAGMENT_SHADER, ps.glsl, run.error) : 0;
  GLuint program = 0;
  if (a && b) {
    program = gl.CreateProgram();
    gl.AttachShader(program, a);
    gl.AttachShader(program, b);
    gl.LinkProgram(program);
    GLint ok = 0;
    gl.GetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
      char log[1024] = {};
      gl.GetProgramInfoLog(program, sizeof log, nullptr, log);
      run.error = std::string("does not link: ") + log;
    }
  }
  if (run.error.empty()) {
    GLuint fbo = 0, target = 0, vao = 0, vbo = 0, tex[4] = {};
    gl.GenTextures(1, &target);
    gl.BindTexture(GL_TEXTURE_2D, target);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl.GenFramebuffers(1, &fbo);
    // Drawing goes to a texture because the pixels of a hidden window's own framebuffer are not
    // guaranteed to exist.
    gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    gl.Viewport(0, 0, 4, 4);
    // A fragment the pixel shader discards leaves this clear value, so such a run reads back 0, 0,
    // 0, 0.
    gl.ClearColor(0, 0, 0, 0);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    gl.Disable(GL_DEPTH_TEST);
    gl.UseProgram(program);
    GLint vc = gl.GetUniformLocation(program, "vc");
    // The location is -1 when the linked program does not use the array, and the upload is then
    // skipped.
    if (vc >= 0) gl.Uniform4fv(vc, 96, &in.vsConst[0][0]);
    GLint pc = gl.GetUniformLocation(program, "pc");
    if (pc >= 0) gl.Uniform4fv(pc, 8, &in.psConst[0][0]);
    gl.GenTextures(4, tex);
    for (int i = 0; i < 4; ++i) {
      gl.ActiveTexture(GL_TEXTURE0 + GLenum(i));
      gl.BindTexture(GL_TEXTURE_2D, tex[i]);
      gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, in.textures[i]);
      gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      std::string name = "s" + std::to_string(i);
      GLint s = gl.GetUniformLocation(program, name.c_str());
      if (s >= 0) gl.Uniform1i(s, i);
    }
    // Three x, y, z, w vertices. The long edge runs from (3, -1) to (-1, 3) and passes through the
    // corner (1, 1), so a vertex shader that passes v0 through covers the whole target.
    const float tri[12] = {-1, -1, 0, 1, 3, -1, 0, 1, -1, 3, 0, 1};
    gl.GenVertexArrays(1, &vao);
    gl.BindVertexArray(vao);
    gl.GenBuffers(1, &vbo);
    gl.BindBuffer(GL_ARRAY_BUFFER, vbo);
    gl.BufferData(GL_ARRAY_BUFFER, sizeof tri, tri, GL_STATIC_DRAW);
    gl.VertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
    gl.EnableVertexAttribArray(0);
    // These locations have no array enabled, so all three vertices get the same value.
    // attributes[0] is not read, as location 0 comes from the buffer.
    for (GLuint i = 1; i < 16; ++i) gl.VertexAttrib4fv(i, in.attributes[i]);
    gl.DrawArrays(GL_TRIANGLES, 0, 3);
    // Pixel (2, 2) has its centre at 2.5 / 4 of the target, which is 0.25, 0.25 in clip space when
    // w is 1.
    gl.ReadPixels(2, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, run.rgba);
    run.ok = true;
    gl.DeleteBuffers(1, &vbo);
    gl.DeleteVertexArrays(1, &vao);
    gl.DeleteTextures(4, tex);
    gl.DeleteFramebuffers(1, &fbo);
    gl.DeleteTextures(1, &target);
  }
  // The program is still current here, so GL only marks it for deletion and frees it once another
  // program replaces it.
  if (program) gl.DeleteProgram(program);
  if (a) gl.DeleteShader(a);
  if (b) gl.DeleteShader(b);
  return run;
}

}  // namespace d3d8shader
