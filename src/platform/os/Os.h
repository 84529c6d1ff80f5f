#pragma once
// What the game asks of the operating system: open a link (store pages, mail), the share
// sheet, the app's own identifier, quitting. Every link opened and every share sheet shown
// is also recorded for the automation dump.
#include <mutex>
#include <string>
#include <vector>

namespace patrol::os {

inline constexpr const char* kAppIdentifier = "com.bluesirenstudio.patrol";

// The only links the game opens: https pages of the app store (kStoreHost), the store's
// market: pages and mailto: links. "" when the address is one of them, else why not. The
// address must be plain: printable characters of a URL, no spaces, no user or port.
inline constexpr const char* kStoreHost = "play.google.com";
std::string whyLinkRefused(const std::string& url);

// Hands the link to the platform (backend::openLink; nothing when headless). Any other
// address than those above is refused with one log line and opens nothing.
void openURL(const std::string& url);
// Where a refused link's line goes (the engine hands its error log over as it starts; none
// before, and none once it is given null again).
void setRefusedLinkLog(void (*log)(const std::string& line));
std::string applicationIdentifier();
// The folder of this user's saved progress and settings: the platform's place for the
// organisation's and game's data (~/.local/share/BlueSiren/Patrol/ on Linux), else
// $HOME/.local/share/patrol.
std::string defaultDataDir();
// Frames a second of the display the window opened on: its refresh rate where the driver
// tells it (a virtual X server reports 0 or nonsense), else 60.
double displayRate();
// Gives the pages the allocator holds empty back to the system (after a load has freed what it
// built from), instead of keeping them for later allocations.
void releaseFreedMemory();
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
