/*
 * Looks up the OpenGL functions through SDL at run time and builds shader programs with them. One
 * function list is expanded twice, first to define the pointers and then to fill them, so the two
 * sets cannot drift apart. A GL context has to exist before load() runs, and setEs() has to come
 * before buildProgram(), which picks its GLSL header by that flag.
 */
#include "platform/render/Gl.h"

#include <SDL.h>

namespace patrol::gl {

#define PATROL_GL_DEFINE(type, name) type name = nullptr;
PATROL_GL_FUNCTIONS(PATROL_GL_DEFINE)
#undef PATROL_GL_DEFINE

namespace {
bool g_loaded = false;
bool g_es = false;
}  // namespace

bool load(std::string* missing) {
  bool ok = true;
// A missing function does not stop the loop: the rest are still looked up, and only the first
// missing name is reported, provided the caller's string came in empty.
#define PATROL_GL_LOAD(type, name)                                                 \
  name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name));                \
  if (!name) {                                                                     \
    ok = false;                                                                    \
    if (missing && missing->empty()) *missing = "gl" #name;                        \
  }
  PATROL_GL_FUNCTIONS(PATROL_GL_LOAD)
#undef PATROL_GL_LOAD
  g_loaded = ok;
  return ok;
}

bool loaded() { return g_loaded; }
bool isEs() { return g_es; }
void setEs(bool es) { g_es = es; }

namespace {

std::string shaderHeader() {
  return isEs() ? "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2DArray;\nprecision highp samplerCube;\n"
                : "#version 330 core\n";
}

GLuint compileShader(GLenum type, const char* src, std::string& err, const std::string& defines, const std::string& what) {
  // GLSL wants #version ahead of everything but comments and blanks, so the header leads, the
  // defines follow, and src must not bring a #version of its own.
  const std::string full = shaderHeader() + defines + src;
  const char* p = full.c_str();
  GLuint s = CreateShader(type);
  ShaderSource(s, 1, &p, nullptr);
  CompileShader(s);
  GLint ok = 0;
  GetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    GetShaderInfoLog(s, sizeof log, nullptr, log);
    err = what + (type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log;
    DeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

GLuint buildProgram(const char* vertexSrc, const char* fragmentSrc, std::string& err, const std::string& defines, const std::string& what) {
  const GLuint v = compileShader(GL_VERTEX_SHADER, vertexSrc, err, defines, what);
  if (!v) return 0;
  const GLuint f = compileShader(GL_FRAGMENT_SHADER, fragmentSrc, err, defines, what);
  if (!f) {
    DeleteShader(v);
    return 0;
  }
  const GLuint p = CreateProgram();
  AttachShader(p, v);
  AttachShader(p, f);
  LinkProgram(p);
  // A shader still attached is only marked for deletion and goes with the program, so both can be
  // let go here whether or not the link worked.
  DeleteShader(v);
  DeleteShader(f);
  GLint ok = 0;
  GetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    GetProgramInfoLog(p, sizeof log, nullptr, log);
    err = what + "program: " + log;
    DeleteProgram(p);
    return 0;
  }
  return p;
}

}  // namespace patrol::gl
