#pragma once
// The OpenGL entry points the renderer uses, loaded at run time through SDL once a context
// exists. Only functions that OpenGL ES 3.0 also has are listed, so the same code runs on a
// desktop 3.3 core context and on a phone's ES 3.0 context.
//
//   if (!gl::load()) fail();
//   gl::Clear(GL_COLOR_BUFFER_BIT);
// The names come from the desktop's core profile header, or where there is none (the browser's
// WebGL 2) from the ES 3.0 one, which holds every function listed here.
#if __has_include(<GL/glcorearb.h>)
#include <GL/glcorearb.h>
#else
#define GL_GLES_PROTOTYPES 0
#include <GLES3/gl3.h>
#endif

#include <string>

namespace patrol::gl {

#define PATROL_GL_FUNCTIONS(X)                                              \
  X(PFNGLGETSTRINGPROC, GetString)                                          \
  X(PFNGLGETINTEGERVPROC, GetIntegerv)                                      \
  X(PFNGLGETERRORPROC, GetError)                                            \
  X(PFNGLVIEWPORTPROC, Viewport)                                            \
  X(PFNGLSCISSORPROC, Scissor)                                              \
  X(PFNGLCLEARPROC, Clear)                                                  \
  X(PFNGLCLEARCOLORPROC, ClearColor)                                        \
  X(PFNGLENABLEPROC, Enable)                                                \
  X(PFNGLDISABLEPROC, Disable)                                              \
  X(PFNGLBLENDFUNCPROC, BlendFunc)                                          \
  X(PFNGLBLENDFUNCSEPARATEPROC, BlendFuncSeparate)                          \
  X(PFNGLDEPTHMASKPROC, DepthMask)                                          \
  X(PFNGLDEPTHFUNCPROC, DepthFunc)                                          \
  X(PFNGLCOLORMASKPROC, ColorMask)                                          \
  X(PFNGLCULLFACEPROC, CullFace)                                            \
  X(PFNGLFRONTFACEPROC, FrontFace)                                          \
  X(PFNGLPOLYGONOFFSETPROC, PolygonOffset)                                  \
  X(PFNGLPIXELSTOREIPROC, PixelStorei)                                      \
  X(PFNGLREADPIXELSPROC, ReadPixels)                                        \
  X(PFNGLFINISHPROC, Finish)                                                \
  X(PFNGLGENBUFFERSPROC, GenBuffers)                                        \
  X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                                  \
  X(PFNGLBINDBUFFERPROC, BindBuffer)                                        \
  X(PFNGLBUFFERDATAPROC, BufferData)                                        \
  X(PFNGLBUFFERSUBDATAPROC, BufferSubData)                                  \
  X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                              \
  X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)                        \
  X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                              \
  X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)              \
  X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)                      \
  X(PFNGLCREATESHADERPROC, CreateShader)                                    \
  X(PFNGLSHADERSOURCEPROC, ShaderSource)                                    \
  X(PFNGLCOMPILESHADERPROC, CompileShader)                                  \
  X(PFNGLGETSHADERIVPROC, GetShaderiv)                                      \
  X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                            \
  X(PFNGLCREATEPROGRAMPROC, CreateProgram)                                  \
  X(PFNGLATTACHSHADERPROC, AttachShader)                                    \
  X(PFNGLBINDATTRIBLOCATIONPROC, BindAttribLocation)                        \
  X(PFNGLLINKPROGRAMPROC, LinkProgram)                                      \
  X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                                    \
  X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                          \
  X(PFNGLDELETESHADERPROC, DeleteShader)                                    \
  X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                                  \
  X(PFNGLUSEPROGRAMPROC, UseProgram)                                        \
  X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                        \
  X(PFNGLUNIFORM1IPROC, Uniform1i)                                          \
  X(PFNGLUNIFORM1FPROC, Uniform1f)                                          \
  X(PFNGLUNIFORM2FPROC, Uniform2f)                                          \
  X(PFNGLUNIFORM3FPROC, Uniform3f)                                          \
  X(PFNGLUNIFORM4FPROC, Uniform4f)                                          \
  X(PFNGLUNIFORM3FVPROC, Uniform3fv)                                        \
  X(PFNGLUNIFORM4FVPROC, Uniform4fv)                                        \
  X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv)                            \
  X(PFNGLGENTEXTURESPROC, GenTextures)                                      \
  X(PFNGLDELETETEXTURESPROC, DeleteTextures)                                \
  X(PFNGLBINDTEXTUREPROC, BindTexture)                                      \
  X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                                  \
  X(PFNGLTEXIMAGE2DPROC, TexImage2D)                                        \
  X(PFNGLTEXSUBIMAGE2DPROC, TexSubImage2D)                                  \
  X(PFNGLTEXIMAGE3DPROC, TexImage3D)                                        \
  X(PFNGLTEXSUBIMAGE3DPROC, TexSubImage3D)                                  \
  X(PFNGLTEXPARAMETERIPROC, TexParameteri)                                  \
  X(PFNGLGENERATEMIPMAPPROC, GenerateMipmap)                                \
  X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                              \
  X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)                        \
  X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                              \
  X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)                    \
  X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer)              \
  X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)                \
  X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers)                            \
  X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers)                      \
  X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer)                            \
  X(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage)                      \
  X(PFNGLBLITFRAMEBUFFERPROC, BlitFramebuffer)                              \
  X(PFNGLDRAWARRAYSPROC, DrawArrays)                                        \
  X(PFNGLDRAWELEMENTSPROC, DrawElements)

#define PATROL_GL_DECLARE(type, name) extern type name;
// These are plain global variables, and load() overwrites each of them on every call. It can
// therefore be run again after a new context is made, which matters on platforms such as Windows
// where the addresses can depend on the context.
PATROL_GL_FUNCTIONS(PATROL_GL_DECLARE)
#undef PATROL_GL_DECLARE

// Loads every entry point from the current context. False (with the missing name in
// `missing`) when one is absent.
bool load(std::string* missing = nullptr);
// The result of the latest load(), and false before the first. After a failed load it is false
// even though the functions that were found keep their pointers, so test this and not a single
// pointer.
bool loaded();
// True when the current context is OpenGL ES (shaders are built as "#version 300 es").
bool isEs();
// Stores the answer that isEs() gives back; until it is called the answer is false, meaning
// desktop GL. Set it before anything that asks isEs(), such as the building of shaders.
void setEs(bool es);

// A program from a vertex and a fragment shader's source, each after the version line of the
// context ("#version 300 es" with its precisions, or "#version 330 core") and `defines`. 0 on a
// failure, with `err` saying which shader or the link, prefixed by `what` ("UI ").
GLuint buildProgram(const char* vertexSrc, const char* fragmentSrc, std::string& err, const std::string& defines = {},
                    const std::string& what = {});

}  // namespace patrol::gl
