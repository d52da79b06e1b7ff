// The menu shell's drive, as a directory of the host stands for it (an
// emulator mounts one as C:): is a program there? The posix build looks in a
// real directory (platform/posix/drive.h); tests use a fake (tests/fakes.h).
#pragma once

#include <string>
#include <vector>

namespace platform {

// What a lookup on the drive found.
enum class DriveLookup {
  kRegularFile,     // the name stands for a regular file
  kMissing,         // no such name, or a part of the way is no directory
  kNotRegularFile,  // the name stands for a directory or a device
  kUnreadable,      // a directory on the way may not be read
};

class Drive {
 public:
  virtual ~Drive() = default;
  // Looks up ROOT\names[0]\...\names[n-1], the last one a file. Each name is
  // one DOS name (never empty, "." or ".."), matched without regard to the
  // case of its letters, as DOS matches names. No names: kMissing.
  virtual DriveLookup Find(const std::vector<std::string>& names) = 0;
};

}  // namespace platform
