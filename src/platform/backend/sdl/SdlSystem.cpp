// What the engine asks of the system through SDL, on the desktop and in the browser alike
// (Backend.h): links, the clipboard, the display's rate.
#include <SDL.h>

#include <algorithm>

#include "platform/backend/Backend.h"

namespace patrol::backend {

void openLink(const std::string& url) { SDL_OpenURL(url.c_str()); }

bool setClipboard(const std::string& text) {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
  return SDL_SetClipboardText(text.c_str()) == 0;
}

// Its refresh rate where the driver tells it (a virtual X server reports 0 or nonsense), else 60.
double displayRate() {
  SDL_DisplayMode mode{};
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return 60.0;
  SDL_Window* window = SDL_GL_GetCurrentWindow();
  const int display = window ? std::max(0, SDL_GetWindowDisplayIndex(window)) : 0;
  if (SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate >= 30 && mode.refresh_rate <= 360)
    return mode.refresh_rate;
  return 60.0;
}

}  // namespace patrol::backend
