/*
 * Reads, appends to and replaces data files, refusing what is not a regular file with a reason
 * worded to follow the file's name. replaceRegularFile() writes a temporary beside the target and
 * renames it into place, so a failed write leaves the old file as it was. replaceOrKeep() builds
 * on it: text that cannot be written yet stays in memory, by path, until retryKept() writes it or
 * drops it. Kept text reaches the disk only if retryKept() goes on being called, with a final call
 * before the process ends.
 */
#include "platform/os/DataFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

#include "platform/backend/Backend.h"

namespace patrol::os {

namespace {

// The tests look only at the file type bits, so a bare S_IFLNK can be passed as well as a mode
// from stat.
std::string kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "is a folder, not a file";
  if (S_ISFIFO(mode)) return "is a named pipe, not a file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a file";
  if (S_ISSOCK(mode)) return "is a socket, not a file";
  if (S_ISLNK(mode)) return "is a symbolic link, not a file";
  return "is not a regular file";
}

std::string errnoText(int e) { return std::strerror(e); }

// Opens without blocking (a pipe with no writer would wait for ever) and checks, on the
// descriptor itself, that a regular file was opened; then makes the descriptor blocking.
// Opens for writing never follow a symbolic link.
int openRegular(const std::string& path, int flags, std::string& why, bool& missing) {
  missing = false;
  const bool writing = (flags & O_ACCMODE) != O_RDONLY;
  if (writing) flags |= O_NOFOLLOW;
  struct stat st {};
  // Writing examines the path itself, so a link is refused below; reading follows a link to what
  // it names.
  if ((writing ? ::lstat(path.c_str(), &st) : ::stat(path.c_str(), &st)) != 0) {
    missing = errno == ENOENT;
    // A missing file is no error when the open is to create it. The missing flag then stays true
    // even if the open succeeds, so it means something only after a failure.
    if (!missing || !(flags & O_CREAT)) {
      why = missing ? "does not exist" : "cannot be examined: " + errnoText(errno);
      return -1;
    }
  } else if (!S_ISREG(st.st_mode)) {
    // A link is named by what it points at where that is no file either (a link to a device).
    struct stat target {};
    why = S_ISLNK(st.st_mode) && ::stat(path.c_str(), &target) == 0 && !S_ISREG(target.st_mode) ? kindOf(target.st_mode)
                                                                                                : kindOf(st.st_mode);
    return -1;
  }
  // The path may have changed since the check above, so the flags must cope alone: O_NONBLOCK
  // keeps a pipe from stalling the open, and O_NOCTTY keeps a terminal from becoming the
  // controlling one.
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd < 0) {
    // O_NOFOLLOW fails with ELOOP on a link; O_CREAT with O_EXCL fails with EEXIST on a name
    // already taken.
    why = errno == ELOOP    ? kindOf(S_IFLNK)
          : errno == EEXIST ? "is in the way (it appeared while the file was written)"
                            : "cannot be opened: " + errnoText(errno);
    return -1;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {  // swapped in between
    why = ::fstat(fd, &st) == 0 ? kindOf(st.st_mode) : "cannot be examined";
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace

// An empty answer also covers a path that does not exist or cannot be examined. Links are
// followed, so a link to a regular file passes.
std::string whyNotRegular(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return S_ISREG(st.st_mode) ? std::string() : kindOf(st.st_mode);
}

FileText readRegularFile(const std::string& path, std::size_t maxBytes) {
  FileText out;
  bool missing = false;
  const int fd = openRegular(path, O_RDONLY, out.why, missing);
  if (fd < 0) {
    out.status = missing ? FileStatus::Missing : FileStatus::Refused;
    return out;
  }
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    // A signal came before any byte was read: try again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      out.status = FileStatus::Refused;
      out.why = "cannot be read: " + errnoText(errno);
      out.text.clear();
      ::close(fd);
      return out;
    }
    if (n == 0) break;
    // The limit is tested on the bytes read, so a file that grows meanwhile is caught too. With a
    // limit of 100000, a first read of 65536 fits and a second of 40000 makes 105536 and is
    // refused; exactly 100000 passes.
    if (out.text.size() + static_cast<std::size_t>(n) > maxBytes) {
      out.status = FileStatus::Refused;
      out.why = "is larger than " + std::to_string(maxBytes) + " bytes";
      out.text.clear();
      ::close(fd);
      return out;
    }
    out.text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  out.status = FileStatus::Ok;
  return out;
}

std::FILE* appendRegularFile(const std::string& path, std::string& why) {
  bool missing = false;
  const int fd = openRegular(path, O_WRONLY | O_APPEND | O_CREAT, why, missing);
  if (fd < 0) return nullptr;
  // On success the stream owns the descriptor and the caller ends both with fclose(); on failure
  // the descriptor must still be closed here.
  std::FILE* f = ::fdopen(fd, "a");
  if (!f) {
    why = "cannot be opened: " + errnoText(errno);
    ::close(fd);
  }
  return f;
}

bool replaceRegularFile(const std::string& path, const std::string& text, std::string& why) {
  if (std::string w = whyNotRegular(path); !w.empty()) {
    why = w;
    return false;
  }
  // In the same folder, so that rename() stays within one file system and swaps the file in one
  // step.
  const std::string tmp = path + ".tmp";
  // Made anew: a file or a link left in its place is removed (the link, not what it names).
  struct stat st {};
  // Anything else of that name, such as a folder, is left alone and makes openRegular() fail with
  // its kind.
  if (::lstat(tmp.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))) ::unlink(tmp.c_str());
  bool missing = false;
  const int fd = openRegular(tmp, O_WRONLY | O_CREAT | O_EXCL, why, missing);
  if (fd < 0) {
    // The reason is about the temporary, so it is named: "input.json.tmp is a folder, not a file".
    // Without a slash, npos + 1 is 0 and the whole path is used.
    why = tmp.substr(tmp.find_last_of('/') + 1) + " " + why;
    return false;
  }
  std::size_t done = 0;
  while (done < text.size()) {
    // write() may take only part of the text, so the loop goes on from what it took.
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      why = "cannot be written: " + errnoText(errno);
      ::close(fd);
      ::unlink(tmp.c_str());
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  // Flushed before the rename; otherwise a system crash could leave the final name on incomplete
  // contents.
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  // A link at path is itself replaced by the new file; what it named is not changed.
  if (!synced || ::rename(tmp.c_str(), path.c_str()) != 0) {
    why = "cannot be written: " + errnoText(errno);
    ::unlink(tmp.c_str());
    return false;
  }
  backend::persistData();
  return true;
}

std::vector<std::string> removeLeftTemporaries(const std::string& folder) {
  std::vector<std::string> removed;
  std::error_code ec;
  // The error_code forms do not throw: a folder that cannot be opened gives an empty list, and an
  // error on the way ends the loop with the names removed so far.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Only these shapes of name are touched: "ghost_a.bin.tmp" goes, "notes.tmp" stays. The size
    // test keeps the position given to compare() from wrapping below zero.
    const bool ours = name == "input.json.tmp" || name == "window.json.tmp" ||
                      (name.rfind("ghost_", 0) == 0 && name.size() > 8 && name.compare(name.size() - 8, 8, ".bin.tmp") == 0);
    if (!ours) continue;
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))) continue;
    if (::unlink(it->path().c_str()) == 0) removed.push_back(name);
  }
  return removed;
}

std::string linkOutOfFolder(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return {};
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path p(path);
  fs::path target = fs::read_symlink(p, ec);
  if (ec) return "is a symbolic link that cannot be read";
  // A relative link counts from the folder it lies in, not the working folder: data/a.json naming
  // ../b.json means data/../b.json.
  if (target.is_relative()) target = p.parent_path() / target;
  // The folder of what the link finally names (a link may name another link).
  const fs::path finalTarget = fs::weakly_canonical(target, ec);
  const fs::path folder = fs::weakly_canonical(p.parent_path().empty() ? fs::path(".") : p.parent_path(), ec);
  // The final file must lie directly in the link's own folder; one in a subfolder is reported too.
  if (!ec && finalTarget.parent_path() == folder) return {};
  return "is a symbolic link to " + target.string() + ", outside the data folder";
}

namespace {

struct Kept {
  std::string text;
  // Asked again before each try that is due; when empty, the text may be written at once.
  std::function<WriteWhen()> when;
  std::chrono::steady_clock::time_point next;
  std::string why;
};
// One text a path, the latest. Paths are compared as spelled, so two spellings of one file make
// two entries.
std::map<std::string, Kept> g_kept;  // the main thread's, by path
constexpr std::chrono::seconds kRetryEvery{1};

}  // namespace

// True only when the text has been written now. After false, isKept() tells text that waits from
// text that was dropped.
bool replaceOrKeep(const std::string& path, std::string text, std::string& why, std::function<WriteWhen()> when) {
  const WriteWhen now = when ? when() : WriteWhen::Now;
  if (now == WriteWhen::Never) {
    // Drops an older text still waiting for this path as well.
    g_kept.erase(path);
    return false;
  }
  if (now == WriteWhen::Now && replaceRegularFile(path, text, why)) {
    g_kept.erase(path);
    return true;
  }
  if (now == WriteWhen::Later) why = "it waits for the progress it belongs to";
  // Takes the place of older waiting text. With Later it is due at once, so the next retryKept()
  // asks again; after a failed write it waits a second.
  g_kept[path] = Kept{std::move(text), std::move(when),
                      std::chrono::steady_clock::now() + (now == WriteWhen::Later ? std::chrono::seconds{0} : kRetryEvery), why};
  return false;
}

// Reports only entries that leave the table: written, no longer wanted or, with final, given up.
// With final the retry times are ignored and the table ends empty.
std::vector<KeptResult> retryKept(bool final) {
  std::vector<KeptResult> out;
  if (g_kept.empty()) return out;
  const auto now = std::chrono::steady_clock::now();
  for (auto it = g_kept.begin(); it != g_kept.end();) {
    Kept& k = it->second;
    if (!final && now < k.next) {
      ++it;
      continue;
    }
    const WriteWhen when = k.when ? k.when() : WriteWhen::Now;
    if (when == WriteWhen::Never) {
      out.push_back({it->first, false, "no longer wanted"});
      it = g_kept.erase(it);
      continue;
    }
    // Starts from the last reason, so an entry that is still waiting keeps it.
    std::string why = k.why;
    if (when == WriteWhen::Now && replaceRegularFile(it->first, k.text, why)) {
      out.push_back({it->first, true, {}});
      it = g_kept.erase(it);
      continue;
    }
    k.why = why;
    if (final) {
      out.push_back({it->first, false, why});
      it = g_kept.erase(it);
      continue;
    }
    // Waiting on something else is checked every frame; a failed write once a second.
    k.next = when == WriteWhen::Later ? now : now + kRetryEvery;
    ++it;
  }
  return out;
}

std::size_t keptCount() { return g_kept.size(); }
bool isKept(const std::string& path) { return g_kept.count(path) > 0; }

}  // namespace patrol::os
