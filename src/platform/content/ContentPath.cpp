/*
 * Turns an address into the path of an existing regular file below the content folder, or into a
 * reason why not. The checks go from text to disk: "://" and NUL bytes first, then "..", then the
 * canonical path with its links followed, and the file itself last. A return that sets only a
 * reason reports Missing, the default result.
 */
#include "platform/content/ContentPath.h"

#include <filesystem>

namespace patrol {

namespace fs = std::filesystem;

namespace {

// Compares whole components, so root /game/data holds /game/data/a.wav but not /game/data2/a.wav.
// Both paths must already be canonical.
bool inside(const fs::path& root, const fs::path& p) {
  auto r = root.begin(), q = p.begin();
  for (; r != root.end(); ++r, ++q) {
    if (r->empty()) continue;  // a trailing separator
    if (q == p.end() || *r != *q) return false;
  }
  return true;
}

}  // namespace

ResolvedContentPath resolveContentPath(const std::string& contentDir, const std::string& address) {
  ResolvedContentPath out;
  if (address.empty()) {
    out.reason = "no address";
    return out;
  }
  if (address.find("://") != std::string::npos || address.find('\0') != std::string::npos) {
    out.result = ContentPathResult::Refused;
    out.reason = "only files of the content folder can be played";
    return out;
  }
  std::error_code ec;
  const fs::path root = fs::weakly_canonical(fs::absolute(contentDir, ec), ec);
  if (ec) {
    out.reason = "the content folder cannot be read";
    return out;
  }
  fs::path rel = fs::path(address).relative_path();  // drops a leading '/'
  // An absolute path that already names a file of the content folder is accepted as such.
  if (fs::path(address).is_absolute()) {
    const fs::path given = fs::weakly_canonical(fs::path(address), ec);
    // With root /game/data, /game/data/a.wav becomes a.wav; an absolute path from elsewhere keeps
    // its relative form and is looked up under the root.
    if (!ec && inside(root, given)) rel = given.lexically_relative(root);
  }
  for (const auto& part : rel)
    if (part == "..") {
      out.result = ContentPathResult::Refused;
      out.reason = "the address leaves the content folder";
      return out;
    }
  const fs::path full = fs::weakly_canonical(root / rel, ec);  // follows symbolic links
  if (ec || !inside(root, full)) {
    out.result = ContentPathResult::Refused;
    out.reason = "the address leaves the content folder";
    return out;
  }
  if (!fs::is_regular_file(full, ec)) {
    out.reason = "no such file";
    return out;
  }
  out.result = ContentPathResult::Ok;
  out.path = full.string();
  return out;
}

}  // namespace patrol
