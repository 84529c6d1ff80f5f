#pragma once
// A small tmpfs of a test's own, for faults a real file system gives (a full disk, a read-only
// folder): needs root, or at least the right to mount; `dir` is "" when not allowed.
#include <sys/mount.h>

#include <string>

#include "support/GameRun.h"

namespace patrol::test {

struct TmpMount {
  std::string dir;
  explicit TmpMount(const std::string& options) {
    const std::string d = freshDir("mount");
    if (mount("tmpfs", d.c_str(), "tmpfs", 0, options.c_str()) == 0) dir = d;
  }
  ~TmpMount() {
    if (!dir.empty()) umount2(dir.c_str(), MNT_DETACH);
  }
  TmpMount(const TmpMount&) = delete;
  TmpMount& operator=(const TmpMount&) = delete;
  bool remount(unsigned long flags) { return mount("tmpfs", dir.c_str(), "tmpfs", MS_REMOUNT | flags, nullptr) == 0; }
};

}  // namespace patrol::test
