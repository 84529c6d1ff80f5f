#include "platform/store/DataFolderLock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace patrol {

namespace {

std::atomic<bool> g_raise{false};

void onRaise(int) { g_raise.store(true); }

}  // namespace

bool DataFolderLock::takeRaiseRequest() { return g_raise.exchange(false); }

namespace {

// The process holding the record lock on the lock file, or 0.
pid_t holderOf(int fd) {
  struct flock who {};
  who.l_type = F_WRLCK;
  who.l_whence = SEEK_SET;
  return fcntl(fd, F_GETLK, &who) == 0 && who.l_type != F_UNLCK && who.l_pid > 0 ? who.l_pid : 0;
}

}  // namespace

DataFolderLock::DataFolderLock(const std::string& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  const std::string path = (std::filesystem::path(dir) / kFileName).string();
  // The handler first: from the moment the lock is held, a refused copy may signal.
  struct sigaction sa {};
  sa.sa_handler = onRaise;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGUSR1, &sa, nullptr);

  // The folder itself is locked too: nothing put in the lock file's place (a folder, a pipe, a
  // link), and no read-only folder where the lock file cannot be made, lets a second copy in.
  dirFd_ = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  bool folderLocked = false;
  if (dirFd_ >= 0) {
    if (flock(dirFd_, LOCK_EX | LOCK_NB) == 0) {
      folderLocked = true;
    } else if (errno == EWOULDBLOCK) {
      refuse(dir, path);
      return;
    } else {
      close(dirFd_);
      dirFd_ = -1;
    }
  }
  const std::string without =
      folderLocked ? "; the data folder itself is locked instead" : "; another copy of the game is not kept out";

  fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
  if (fd_ < 0) {
    // A folder that is missing or read-only says so through the store; anything else in the
    // lock file's place (a link, a FIFO, a directory) is named here.
    const int err = errno;
    note_ = "'" + path + "' cannot be opened (" + std::strerror(err) + ")" + without;
    quiet_ = err == ENOENT || err == ENOTDIR || (folderLocked && (err == EROFS || err == EACCES));
    return;
  }
  struct stat st {};
  if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd_);
    fd_ = -1;
    note_ = "'" + path + "' is not a regular file" + without;
    return;
  }
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  if (fcntl(fd_, F_SETLK, &fl) == 0) return;
  const int err = errno;
  if (err != EACCES && err != EAGAIN) {
    note_ = "'" + path + "' cannot be locked (" + std::strerror(err) + ")" + without;
    close(fd_);
    fd_ = -1;
    return;
  }
  refuse(dir, path);
}

// Another copy holds the folder: say so, and ask it (when the lock file names it) to come forward.
void DataFolderLock::refuse(const std::string& dir, const std::string& path) {
  refused_ = true;
  refusal_ = "another copy of the game is already running on the data folder '" + dir + "'";
  const int fd = fd_ >= 0 ? fd_ : open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  struct stat st {};
  if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
    if (const pid_t holder = holderOf(fd)) kill(holder, SIGUSR1);
  if (fd >= 0) close(fd);
  fd_ = -1;
  if (dirFd_ >= 0) close(dirFd_);
  dirFd_ = -1;
}

DataFolderLock::~DataFolderLock() {
  if (fd_ >= 0) close(fd_);
  if (dirFd_ >= 0) close(dirFd_);
}

}  // namespace patrol
