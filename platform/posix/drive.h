// The menu shell's drive as a directory of this machine.
//
// A lookup takes, in each directory on the way, the entry whose name matches
// the DOS name without regard to the case of A-Z: the one spelt exactly so
// when there is one (looked up without reading the directory), else the
// first in byte order (from the directory's listing, read at most once in
// the drive's life). It never takes
// "", "." or "..", nor a name with "/", so it stays below the directory;
// symbolic links in it are followed as the kernel follows them.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/core/drive.h"

namespace platform {

class PosixDrive final : public Drive {
 public:
  // `root` is the directory that stands for the drive's root directory.
  explicit PosixDrive(std::string root);
  // A root that cannot be opened answers kMissing when it does not exist or
  // is no directory, kUnreadable otherwise.
  ~PosixDrive() override;
  DriveLookup Find(const std::vector<std::string>& names) override;

 private:
  enum class Match { kFound, kNone, kUnreadable };
  // A directory's entries as read, and the errno value that ended the read
  // early (0: all were read).
  struct Listing {
    std::vector<std::string> names;
    int error = 0;
  };
  Match MatchName(int dir, const std::string& path, const std::string& name, std::string& found);

  std::string root_;
  std::map<std::string, Listing> listings_;  // by the directory's path from the root
};

// The names in the directory open as `dir` but "." and "..", into `names`.
// 0, or the errno value of a failed read (`names` then holds those read).
int ReadEntryNames(int dir, std::vector<std::string>& names);

}  // namespace platform
