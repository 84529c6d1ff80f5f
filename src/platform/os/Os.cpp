/*
 * Checks links against a short list of permitted forms before handing them to the backend, and
 * records opened links and requested shares. openURL and share append to lists that takeOpened and
 * takeShared empty, all under one mutex. A share also fills a single pending slot, which stays
 * readable through pendingShare until clearPendingShare drops it, whether or not the lists have
 * been taken.
 */
#include "platform/os/Os.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "platform/backend/Backend.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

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

std::string whyLinkRefused(const std::string& url) {
  if (url.empty()) return "the address is empty";
  if (url.size() > 2048) return "the address is longer than 2048 characters";
  // Characters of a URL (RFC 3986); anything else (spaces, quotes, controls, bytes above
  // 127) must come percent-encoded.
  static const std::string kAllowed = "-._~:/?#[]@!$&'()*+,;=%";
  for (unsigned char c : url)
    if (!(std::isalnum(c) || kAllowed.find(static_cast<char>(c)) != std::string::npos))
      return "the address has a character a link cannot hold unencoded";
  auto startsWith = [&](const char* p) { return url.rfind(p, 0) == 0; };
  if (startsWith("mailto:")) return {};
  if (startsWith("market://")) {
    if (!startsWith("market://details?")) return "a market: link must open a details page (market://details?...)";
    return {};
  }
  if (startsWith("https://")) {
    const std::string rest = url.substr(8);
    const std::string authority = rest.substr(0, rest.find_first_of("/?#"));
    if (authority != kStoreHost) return "https links go to " + std::string(kStoreHost) + " only, not to '" + authority + "'";
    return {};
  }
  return "only https links to " + std::string(kStoreHost) + ", market: and mailto: links are opened";
}

namespace {
std::atomic<void (*)(const std::string&)> g_refusedLinkLog{nullptr};
}

void setRefusedLinkLog(void (*log)(const std::string& line)) { g_refusedLinkLog = log; }

void openURL(const std::string& url) {
  if (const std::string why = whyLinkRefused(url); !why.empty()) {
    if (auto* log = g_refusedLinkLog.load()) log("link refused: '" + url.substr(0, 200) + "': " + why);
    return;
  }
  {
    // The inner scope releases the mutex before the backend is called, so a slow openLink holds up
    // no other user of the lists.
    std::lock_guard<std::mutex> lock(g_mutex);
    g_opened.push_back(url);
  }
  if (!g_headless) backend::openLink(url);
}

std::string applicationIdentifier() { return kAppIdentifier; }

std::string percentEncode(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      // Room for '%', two hex digits and the terminating zero: a space (32) becomes "%20". The
      // unsigned loop variable keeps bytes above 127 to two digits.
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
  // A newer share replaces one still pending, while g_shared keeps both.
  g_pending = r;
  g_hasPending = true;
}

std::vector<std::string> takeOpened() {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::vector<std::string> out;
  // The swap leaves the shared list empty, so an entry is handed out once.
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

void releaseFreedMemory() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

double displayRate() { return backend::displayRate(); }

std::string defaultDataDir() { return backend::defaultDataDir(); }

}  // namespace patrol::os
