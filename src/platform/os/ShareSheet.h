#pragma once
// The two platform pieces behind the game's share button: the system clipboard, and the
// platform's own share sheet where there is one (Android, reached through JNI).
#include <functional>
#include <string>

#include "platform/os/Os.h"

namespace patrol::os {

// Puts text on the system clipboard. False when there is none (headless runs, no video
// subsystem); the text is then only remembered for lastClipboardText().
bool setClipboardText(const std::string& text);
// The text most recently given to setClipboardText, whether or not a clipboard took it.
std::string lastClipboardText();

// Opens the platform's share sheet for a plain-text share: on Android an ACTION_SEND intent
// with the subject and text under a chooser titled r.title, started from the current activity.
// Returns at once; nothing reports where (or whether) the text went. False where the platform
// has no share sheet (desktop): the game then shows its own chooser.
bool openNativeShareSheet(const ShareRequest& r);
// A platform whose share sheet is reached from outside this file (the browser's) installs it
// here at start-up; it answers as openNativeShareSheet does.
void setNativeShareSheet(std::function<bool(const ShareRequest&)> open);

}  // namespace patrol::os
