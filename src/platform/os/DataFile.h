#pragma once
// Files the game keeps in its data folder (the window size, the key bindings, the analytics
// events) and reads from its content folder. Only regular files are used: a folder, a named
// pipe, a device or a socket in a file's place is refused with a reason (a pipe would block
// the start for ever, a device such as /dev/zero never ends), and the caller goes on with its
// defaults. Opens never block; symbolic links to regular files are followed.
#include <cstdio>
#include <string>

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
// something else is in its place or it cannot be opened. The FILE is fully buffered by
// stdio as usual; close it with fclose.
std::FILE* appendRegularFile(const std::string& path, std::string& why);

// Replaces the file with text: written to path + ".tmp", synced, then renamed over path.
// Refuses (false, with why) when path or its temporary is something other than a regular
// file, so a planted folder or pipe is never written through or replaced.
bool replaceRegularFile(const std::string& path, const std::string& text, std::string& why);

// "is a folder, not a file", "is a named pipe, not a file", ... for what lies at path, or ""
// when it is a regular file or nothing.
std::string whyNotRegular(const std::string& path);

}  // namespace patrol::os
