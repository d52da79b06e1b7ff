// The menu shell's drive as a directory of this Windows machine.
//
// A lookup lists each directory on the way and takes the entry whose name
// matches the DOS name without regard to the case of A-Z: the one spelt
// exactly so when there is one (a directory made case-sensitive may hold
// more than one), else the first in the order of their UTF-16 units. It
// never takes "", "." or "..", nor a name with "/", "\" or ":", so it stays
// below the directory; links and junctions in it are followed as Windows
// follows them.
#pragma once

#include <string>
#include <vector>

#include "platform/core/drive.h"

namespace platform {

class WindowsDrive final : public Drive {
 public:
  // `root` (UTF-8: "D:\retro\c", "D:/retro/c", relative, long) is the
  // directory that stands for the drive's root directory.
  explicit WindowsDrive(const std::string& root);
  // A root that cannot be listed answers kMissing when it does not exist or
  // is no directory, kUnreadable otherwise.
  DriveLookup Find(const std::vector<std::string>& names) override;

 private:
  std::wstring root_;  // system form; "" when the name could not be made whole
};

}  // namespace platform
