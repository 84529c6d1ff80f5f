#pragma once
// Addresses of content files ("/Resources/Comp 1_4.mp4", "audio/hit.wav") resolve inside the
// game's content folder only: an address that climbs out of it ("..", a symbolic link that
// points elsewhere, a URL scheme) is refused, so a scene file cannot make the game read
// arbitrary files.
#include <string>

namespace patrol {

enum class ContentPathResult { Ok, Refused, Missing };

struct ResolvedContentPath {
  ContentPathResult result = ContentPathResult::Missing;
  std::string path;    // the file on disk (Ok only)
  std::string reason;  // why not (Refused, Missing)
};

// The address is relative to contentDir; a leading '/' names the content folder's root.
ResolvedContentPath resolveContentPath(const std::string& contentDir, const std::string& address);

}  // namespace patrol
