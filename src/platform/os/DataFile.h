#pragma once
// Files the game keeps in its data folder (the window size, the key bindings, the analytics
// events) and reads from its content folder. Only regular files are used: a folder, a named
// pipe, a device or a socket in a file's place is refused with a reason (a pipe would block
// the start for ever, a device such as /dev/zero never ends), and the caller goes on with its
// defaults. Opens never block. Reads follow symbolic links to regular files; writes never do:
// a link in the place of a file that is appended to, or of a temporary, is refused or removed,
// never written through, so nothing outside the folder is changed by a planted link.
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace patrol::os {

enum class FileStatus { Ok, Missing, Refused };

struct FileText {
  FileStatus status = FileStatus::Missing;
  std::string text;  // Ok: the whole file
  std::string why;   // Missing or Refused: what was found ("is a folder, not a file", ...)
};

// Reads the whole of a regular file of at most maxBytes.
FileText readRegularFile(const std::string& path, std::size_t maxBytes = 16u << 20);

// Opens a regular file for appending, creating it when missing; null (with why) when
// something else (a symbolic link too) is in its place or it cannot be opened. The FILE is fully buffered by
// stdio as usual; close it with fclose.
std::FILE* appendRegularFile(const std::string& path, std::string& why);

// Replaces the file with text: written to path + ".tmp", synced, then renamed over path.
// Refuses (false, with why) when path is something other than a regular file, so a planted
// folder or pipe is never replaced. The temporary is created anew (never opened through a
// link); a file or link left in its place by an earlier run is removed first.
bool replaceRegularFile(const std::string& path, const std::string& text, std::string& why);

// Removes the temporaries replaceRegularFile leaves when the process is killed mid-write
// (ghost_*.bin.tmp, input.json.tmp, window.json.tmp) from the folder; the names removed.
std::vector<std::string> removeLeftTemporaries(const std::string& folder);

// "" when path is no symbolic link, or one to a place inside its own folder; otherwise why it
// is refused ("is a symbolic link to /elsewhere/file, outside the data folder"). For files
// that are opened by a library that would follow the link (the settings database).
std::string linkOutOfFolder(const std::string& path);

// Writes kept for later: a replacement that failed for a reason that may pass (a full disk, a
// read-only folder) is tried again, at most once a second, until it is written or a newer
// text for the same file takes its place. `when` (optional) says, before each try, whether the
// text may be written now, must wait, or is no longer wanted.
enum class WriteWhen { Now, Later, Never };
// Tries at once (unless `when` says Later); on failure keeps the text and returns false.
bool replaceOrKeep(const std::string& path, std::string text, std::string& why, std::function<WriteWhen()> when = {});
struct KeptResult {
  std::string path;
  bool written = false;  // false: given up (only when `final`) or no longer wanted
  std::string why;
};
// Tries the kept writes that are due; `final` tries every one once, whatever its time, and
// gives up on those that still fail (the process is ending). What was written or given up.
std::vector<KeptResult> retryKept(bool final = false);
// How many writes are kept; whether one is kept for this path.
std::size_t keptCount();
bool isKept(const std::string& path);

// "is a folder, not a file", "is a named pipe, not a file", ... for what lies at path, or ""
// when it is a regular file or nothing.
std::string whyNotRegular(const std::string& path);

}  // namespace patrol::os
