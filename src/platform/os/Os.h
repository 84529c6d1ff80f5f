#pragma once
// What the game asks of the operating system: open a link (store pages, mail), the share
// sheet, the app's own identifier, quitting. Every link opened and every share sheet shown
// is also recorded for the automation dump.
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace patrol::os {

inline constexpr const char* kAppIdentifier = "com.bluesirenstudio.patrol";

// Hands the link to the platform (SDL_OpenURL on desktop; nothing when headless).
void openURL(const std::string& url);
std::string applicationIdentifier();
// Percent-encodes everything but unreserved characters (RFC 3986).
std::string percentEncode(const std::string& text);

struct ShareRequest {
  std::string title, subject, body;
};
// Desktop: the in-game "Share Via" chooser shows it (the menus issue draws it).
void share(const ShareRequest& r);

// Automation: what happened since the last call.
std::vector<std::string> takeOpened();
std::vector<ShareRequest> takeShared();
void setHeadless(bool headless);
// The pending share shown by the in-game chooser, if any.
bool pendingShare(ShareRequest& out);
void clearPendingShare();

}  // namespace patrol::os
