#pragma once
// One copy of the game per data folder. Two copies on one folder would each play on their own
// memory of the progress and overwrite each other's newer values, so the second is refused.
// The lock is a POSIX record lock on "patrol.lock" in the data folder: the kernel drops it
// with the process, however the process ends, so a killed game never leaves it behind.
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
  // A lock that could not be taken for another reason (no folder yet, a read-only folder):
  // the game runs, and this says why there is no lock ("" when there is one or no need).
  const std::string& note() const { return note_; }
  // The note only repeats what the store will say (a missing or read-only folder).
  bool noteIsQuiet() const { return quiet_; }
  // True once after another copy asked this one to come forward (main thread, once a frame).
  static bool takeRaiseRequest();
  static constexpr const char* kFileName = "patrol.lock";

 private:
  int fd_ = -1;
  bool refused_ = false, quiet_ = false;
  std::string refusal_, note_;
};

}  // namespace patrol
