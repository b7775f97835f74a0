/*
 * Builds a table of OpenGL function pointers from two macro lists. Each list is expanded twice,
 * once to declare a null pointer member per entry and once to look that entry up, so the
 * declarations and the lookups can't drift apart. A GlFuncs object starts with null pointers, and
 * load() fills them in through SDL. A GL context must be current before load() runs, and load()
 * must return true before a call goes through a member. Entries in the optional list also need
 * their own null test.
 */
#pragma once
// The GL entry points the stand-in calls, loaded once through SDL from the current context.
#include <SDL2/SDL.h>
#include <GL/glcorearb.h>

namespace glfuncs {

// Each entry pairs the pointer type from glcorearb.h with the GL name stripped of its "gl" prefix,
// which the lookup puts back. Adding an entry here makes it mandatory: a context that lacks it
// makes load() return false. ClipControl, for instance, is core only from GL 4.5, and older
// contexts offer it under the same name through ARB_clip_control. Every line but the last must end
// in a backslash, or the list is cut short there.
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
  X(PFNGLBINDATTRIBLOCATIONPROC, BindAttribLocation) X(PFNGLFINISHPROC, Finish)                             \
  X(PFNGLUNIFORM4FVPROC, Uniform4fv) X(PFNGLUNIFORM1IVPROC, Uniform1iv) X(PFNGLUNIFORM3FVPROC, Uniform3fv)   \
  X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog) X(PFNGLVERTEXATTRIB4FVPROC, VertexAttrib4fv)             \
  X(PFNGLBUFFERSUBDATAPROC, BufferSubData) X(PFNGLMAPBUFFERRANGEPROC, MapBufferRange)                        \
  X(PFNGLUNMAPBUFFERPROC, UnmapBuffer) X(PFNGLFENCESYNCPROC, FenceSync)                                       \
  X(PFNGLCLIENTWAITSYNCPROC, ClientWaitSync) X(PFNGLDELETESYNCPROC, DeleteSync)

// Entry points of later GL versions, used when the context has them (null otherwise).
#define GL_OPTIONAL_FUNCS(X) X(PFNGLBUFFERSTORAGEPROC, BufferStorage)

struct GlFuncs {
// Turns X(PFNGLCLEARPROC, Clear) into the member "PFNGLCLEARPROC Clear = nullptr;", so a call
// reads like gl.Clear(mask) on an object named gl.
#define DECLARE(type, name) type name = nullptr;
  GL_FUNCS(DECLARE)
  GL_OPTIONAL_FUNCS(DECLARE)
#undef DECLARE
  bool loaded = false;

  // Loads every entry point; false when a required one is missing (then nothing may be called).
  bool load() {
    // After one success the pointers are kept for good, even if another context has become current
    // since. Where pointers depend on the context, use a separate GlFuncs object for each one.
    if (loaded) return true;
    bool ok = true;
// For Clear this looks up "glClear", the two adjacent literals being joined by the compiler. A
// miss clears ok but doesn't stop the run, so the remaining entries are still looked up. The macro
// expands to two statements and relies on the local variable ok.
#define LOAD(type, name)                                                  \
  name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name));      \
  if (!name) ok = false;
    GL_FUNCS(LOAD)
#undef LOAD
#define LOAD_OPTIONAL(type, name) name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name));
    GL_OPTIONAL_FUNCS(LOAD_OPTIONAL)
#undef LOAD_OPTIONAL
    loaded = ok;
    // On failure some members may be set and others null. Since loaded stays false, the next call
    // looks everything up again. A missing optional entry doesn't affect this result.
    return ok;
  }
};

}  // namespace glfuncs
