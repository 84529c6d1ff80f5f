#include "platform/store/DataFolderLock.h"

#include <fcntl.h>
#include <signal.h>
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

  fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
  if (fd_ < 0) {
    // A folder that is missing or read-only says so through the store; anything else in the
    // lock file's place (a link, a FIFO, a directory) is named here.
    const int err = errno;
    note_ = "'" + path + "' cannot be opened (" + std::strerror(err) + "); another copy of the game is not kept out";
    quiet_ = err == EROFS || err == EACCES || err == ENOENT || err == ENOTDIR;
    return;
  }
  struct stat st {};
  if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd_);
    fd_ = -1;
    note_ = "'" + path + "' is not a regular file; another copy of the game is not kept out";
    return;
  }
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  if (fcntl(fd_, F_SETLK, &fl) == 0) return;
  const int err = errno;
  if (err != EACCES && err != EAGAIN) {
    note_ = "'" + path + "' cannot be locked (" + std::strerror(err) + "); another copy of the game is not kept out";
    close(fd_);
    fd_ = -1;
    return;
  }
  refused_ = true;
  refusal_ = "another copy of the game is already running on the data folder '" + dir + "'";
  struct flock who {};
  who.l_type = F_WRLCK;
  who.l_whence = SEEK_SET;
  if (fcntl(fd_, F_GETLK, &who) == 0 && who.l_type != F_UNLCK && who.l_pid > 0) kill(who.l_pid, SIGUSR1);
  close(fd_);
  fd_ = -1;
}

DataFolderLock::~DataFolderLock() {
  if (fd_ >= 0) close(fd_);
}

}  // namespace patrol
