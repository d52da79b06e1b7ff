#include "platform/posix/drive.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <utility>

#include "platform/core/dos_names.h"
#include "platform/posix/descriptors.h"

namespace platform {

namespace {

// A name a lookup may take: not empty, not "." or "..", no "/" or NUL.
bool IsPlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

// The kind of failure an errno of open or stat is: a name that leads nowhere
// is missing, anything else unreadable.
DriveLookup FailureOf(int error_number) {
  return error_number == ENOENT || error_number == ENOTDIR || error_number == ELOOP
             ? DriveLookup::kMissing
             : DriveLookup::kUnreadable;
}

// What reading a directory for a name gave.
enum class Match { kFound, kNone, kUnreadable };

// Reads the directory open as `dir` for the entry that `name` matches (see
// the header), its name into `found`. The descriptor stays open.
Match MatchName(int dir, std::string_view name, std::string& found) {
  // A descriptor of its own, so that reading leaves `dir` as it was.
  Fd reading;
  if (OpenAt(dir, ".", O_RDONLY | O_DIRECTORY, reading) != 0) return Match::kUnreadable;
  DIR* listing = ::fdopendir(reading.Get());
  if (listing == nullptr) return Match::kUnreadable;
  reading.Release();  // the listing owns it now
  DosNameMatch<char> match(name);
  errno = 0;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view candidate = entry->d_name;
    if (IsPlainName(candidate) && match.Offer(candidate)) break;
  }
  const int error_number = errno;
  ::closedir(listing);
  if (!match.Exact() && error_number != 0) return Match::kUnreadable;
  found = match.Found();
  return found.empty() ? Match::kNone : Match::kFound;
}

}  // namespace

PosixDrive::PosixDrive(std::string root) : root_(std::move(root)) {}

DriveLookup PosixDrive::Find(const std::vector<std::string>& names) {
  if (names.empty()) return DriveLookup::kMissing;
  for (const std::string& name : names) {
    if (!IsPlainName(name)) return DriveLookup::kMissing;
  }
  Fd dir;
  if (const int error = OpenAt(AT_FDCWD, root_, O_RDONLY | O_DIRECTORY, dir)) {
    return FailureOf(error);
  }
  std::string found;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const Match match = MatchName(dir.Get(), names[i], found);
    if (match != Match::kFound) {
      return match == Match::kNone ? DriveLookup::kMissing : DriveLookup::kUnreadable;
    }
    if (i + 1 == names.size()) {
      struct stat info {};
      if (::fstatat(dir.Get(), found.c_str(), &info, 0) != 0) return FailureOf(errno);
      return S_ISREG(info.st_mode) ? DriveLookup::kRegularFile : DriveLookup::kNotRegularFile;
    }
    Fd next;
    if (const int error = OpenAt(dir.Get(), found, O_RDONLY | O_DIRECTORY, next)) {
      return FailureOf(error);
    }
    dir = std::move(next);
  }
  return DriveLookup::kMissing;
}

}  // namespace platform
