#pragma once
// One copy of the game per data folder. Two copies on one folder would each play on their own
// memory of the progress and overwrite each other's newer values, so the second is refused.
// The lock is a POSIX record lock on "patrol.lock" in the data folder and a lock on the folder
// itself (flock), which nothing put in the lock file's place can take away: the kernel drops
// both with the process, however the process ends, so a killed game never leaves them behind.
// A refused copy asks the holder (SIGUSR1, to the process the kernel names as holding the
// lock) to bring its window forward.
#include <string>

namespace patrol {

class DataFolderLock {
 public:
  explicit DataFolderLock(const std::string& dir);
  ~DataFolderLock();
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;

  // False when another running copy holds the folder: then refusal() says so for the player.
  bool held() const { return !refused_; }
  const std::string& refusal() const { return refusal_; }
  // The lock file could not be made or locked (a read-only folder, something else in its
  // place): the game runs, and this says why and whether the folder lock keeps others out.
  const std::string& note() const { return note_; }
  // The note only repeats what the store will say (a missing or read-only folder).
  bool noteIsQuiet() const { return quiet_; }
  // True once after another copy asked this one to come forward (main thread, once a frame).
  static bool takeRaiseRequest();
  static constexpr const char* kFileName = "patrol.lock";

 private:
  void refuse(const std::string& dir, const std::string& path);
  int fd_ = -1, dirFd_ = -1;
  bool refused_ = false, quiet_ = false;
  std::string refusal_, note_;
};

}  // namespace patrol
