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

}  // namespace patrol::gl
