// The menu shell's drive as a directory of this machine.
//
// A lookup reads each directory on the way and takes the entry whose name
// matches the DOS name without regard to the case of A-Z: the one spelt
// exactly so when there is one, else the first in byte order. It never takes
// "", "." or "..", nor a name with "/", so it stays below the directory;
// symbolic links in it are followed as the kernel follows them.
#pragma once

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
  DriveLookup Find(const std::vector<std::string>& names) override;

 private:
  std::string root_;
};

}  // namespace platform
