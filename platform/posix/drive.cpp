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

}  // namespace

int ReadEntryNames(int dir, std::vector<std::string>& names) {
  // A descriptor of its own, so that reading leaves `dir` as it was.
  Fd reading;
  if (const int error = OpenAt(dir, ".", O_RDONLY | O_DIRECTORY, reading)) return error;
  DIR* listing = ::fdopendir(reading.Get());
  if (listing == nullptr) return errno;
  reading.Release();  // the listing owns it now
  names.clear();
  errno = 0;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (IsPlainName(name)) names.emplace_back(name);
  }
  const int error_number = errno;
  ::closedir(listing);
  return error_number;
}

PosixDrive::PosixDrive(std::string root) : root_(std::move(root)) {}

PosixDrive::~PosixDrive() = default;

// Looks `name` up in the directory open as `dir` (`path` names it among the
// drive's directories): spelt as it is first, without reading the
// directory; else in the directory's listing, read once a run. Its entry's
// name into `found`.
PosixDrive::Match PosixDrive::MatchName(int dir, const std::string& path, const std::string& name,
                                        std::string& found) {
  struct stat info {};
  if (::fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    found = name;
    return Match::kFound;
  }
  auto listing = listings_.find(path);
  if (listing == listings_.end()) {
    Listing read;
    read.error = ReadEntryNames(dir, read.names);
    listing = listings_.emplace(path, std::move(read)).first;
  }
  DosNameMatch<char> match(name);
  for (const std::string& entry : listing->second.names) match.Offer(entry);
  found = match.Found();
  if (!found.empty()) return Match::kFound;
  return listing->second.error != 0 ? Match::kUnreadable : Match::kNone;
}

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
  std::string path = root_;  // the directory open as `dir`, by the names found
  for (std::size_t i = 0; i < names.size(); ++i) {
    const Match match = MatchName(dir.Get(), path, names[i], found);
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
    path += "/" + found;
  }
  return DriveLookup::kMissing;
}

}  // namespace platform
