#include "platform/os/DataFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/backend/Backend.h"

namespace patrol::os {

namespace {

std::string kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "is a folder, not a file";
  if (S_ISFIFO(mode)) return "is a named pipe, not a file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a file";
  if (S_ISSOCK(mode)) return "is a socket, not a file";
  return "is not a regular file";
}

std::string errnoText(int e) { return std::strerror(e); }

// Opens without blocking (a pipe with no writer would wait for ever) and checks, on the
// descriptor itself, that a regular file was opened; then makes the descriptor blocking.
int openRegular(const std::string& path, int flags, std::string& why, bool& missing) {
  missing = false;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    missing = errno == ENOENT;
    if (!missing || !(flags & O_CREAT)) {
      why = missing ? "does not exist" : "cannot be examined: " + errnoText(errno);
      return -1;
    }
  } else if (!S_ISREG(st.st_mode)) {
    why = kindOf(st.st_mode);
    return -1;
  }
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd < 0) {
    why = "cannot be opened: " + errnoText(errno);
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
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      out.status = FileStatus::Refused;
      out.why = "cannot be read: " + errnoText(errno);
      out.text.clear();
      ::close(fd);
      return out;
    }
    if (n == 0) break;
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
  const std::string tmp = path + ".tmp";
  bool missing = false;
  const int fd = openRegular(tmp, O_WRONLY | O_CREAT | O_TRUNC, why, missing);
  if (fd < 0) {
    why = tmp.substr(tmp.find_last_of('/') + 1) + " " + why;
    return false;
  }
  std::size_t done = 0;
  while (done < text.size()) {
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
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  if (!synced || ::rename(tmp.c_str(), path.c_str()) != 0) {
    why = "cannot be written: " + errnoText(errno);
    ::unlink(tmp.c_str());
    return false;
  }
  backend::persistData();
  return true;
}

}  // namespace patrol::os
