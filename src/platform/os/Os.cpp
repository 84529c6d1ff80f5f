#include "platform/os/Os.h"

#include <SDL.h>

#include <cstdio>

namespace patrol::os {

namespace {
std::mutex g_mutex;
std::vector<std::string> g_opened;
std::vector<ShareRequest> g_shared;
bool g_headless = true;
bool g_hasPending = false;
ShareRequest g_pending;
}  // namespace

void setHeadless(bool headless) { g_headless = headless; }

void openURL(const std::string& url) {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_opened.push_back(url);
  }
  if (!g_headless) SDL_OpenURL(url.c_str());
}

std::string applicationIdentifier() { return kAppIdentifier; }

std::string percentEncode(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

void share(const ShareRequest& r) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_shared.push_back(r);
  g_pending = r;
  g_hasPending = true;
}

std::vector<std::string> takeOpened() {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::vector<std::string> out;
  out.swap(g_opened);
  return out;
}

std::vector<ShareRequest> takeShared() {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::vector<ShareRequest> out;
  out.swap(g_shared);
  return out;
}

bool pendingShare(ShareRequest& out) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_hasPending) return false;
  out = g_pending;
  return true;
}

void clearPendingShare() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_hasPending = false;
}

}  // namespace patrol::os
