// The held files on POSIX: opening, holding and reading. The save is in
// dos_files_save.cpp, saves cut short in dos_files_recovery.cpp.
#include "platform/posix/dos_files.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/posix/helper_files.h"
#include "platform/posix/path_walk.h"

namespace platform {

namespace {

constexpr int kOpenAttempts = 8;  // the name changed between looking and opening
constexpr const char* kRefusedLinkWords =
    "a symbolic link of another user in a directory that all may write is not followed";

// What lies at a name that is no regular file, in a few words.
const char* KindWords(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory has its name";
  if (S_ISFIFO(mode)) return "a named pipe has its name";
  if (S_ISSOCK(mode)) return "a socket has its name";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device has its name";
  return "it is not a regular file";
}

// Takes the editor's lock on the whole file. 0; EAGAIN with `holder` set when
// another process holds it. A file system without locks is edited unlocked.
int LockWholeFile(int fd, long& holder) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (::fcntl(fd, F_SETLK, &lock) == 0) return 0;
  if (errno == ENOLCK || errno == ENOTSUP || errno == ENOSYS) return 0;
  if (errno != EAGAIN && errno != EACCES) return errno;
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  holder = ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK && probe.l_pid > 0
               ? probe.l_pid
               : 0;
  return EAGAIN;
}

// Why a file that this user may not open to read and write is refused: it
// may not be read, or it may not be written ("" where that cannot be told).
std::string WhatMayNotBeDone(const Place& place) {
  const int directory = place.directory.Get();
  const char* base = place.base.c_str();
  if (::faccessat(directory, base, R_OK, AT_EACCESS) != 0) {
    return errno == EACCES ? "the file may not be read" : "";
  }
  if (::faccessat(directory, base, W_OK, AT_EACCESS) != 0) {
    return errno == EACCES ? "the file may not be written" : "";
  }
  return "";
}

}  // namespace

int PosixHeldFiles::Fail(int error_number) {
  const int dos = DosErrorFromErrno(error_number);
  // A general failure says what it was; the other numbers say it themselves,
  // but for a name too long, which is no missing directory.
  if (dos == kGeneralFailure) detail_.system_words = std::strerror(error_number);
  if (error_number == ENAMETOOLONG) detail_.system_words = "a name on it is too long";
  if (error_number == EFBIG) {
    detail_.system_words = "the file size limit of this process was reached (ulimit -f)";
  }
  if (error_number == EDQUOT) detail_.system_words = "the disk quota is used up";
  return dos;
}

int PosixHeldFiles::FailedWalk(int error_number, const Place& place, bool refused_link) {
  const int dos = Fail(error_number);
  if (refused_link) detail_.system_words = kRefusedLinkWords;
  if (error_number == ENOTDIR && !place.not_found_words.empty()) {
    detail_.system_words = place.not_found_words;
  }
  return dos;
}

int PosixHeldFiles::NotRegular(mode_t mode) {
  detail_.system_words = KindWords(mode);
  return kAccessDenied;
}

std::string PosixHeldFiles::PathFor(const Held& held, const std::string& name) {
  // The path it was reached by, while that still leads to it (links followed,
  // as the user's own commands will follow them).
  const std::string path = held.directory_path.empty() ? "." : held.directory_path;
  struct stat then {};
  struct stat now {};
  if (::fstat(held.directory.Get(), &then) != 0 ||
      (::stat(path.c_str(), &now) == 0 && SameInode(now, then))) {
    return JoinPath(held.directory_path, name);
  }
  // Moved or replaced during the run: where it is now, as the system knows it.
  char where[PATH_MAX];
  const std::string descriptor = "/proc/self/fd/" + std::to_string(held.directory.Get());
  const ssize_t length = ::readlink(descriptor.c_str(), where, sizeof where);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof where || where[0] != '/') {
    return JoinPath(held.directory_path, name);
  }
  return JoinPath(std::string(where, static_cast<std::size_t>(length)), name);
}

int PosixHeldFiles::OpenHeld(std::string_view name, Held& held) {
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    Place place;
    bool refused_link = false;
    if (const int error = FindPlace(name, place, refused_link)) {
      return FailedWalk(error, place, refused_link);
    }
    held.directory_path = place.directory_path;
    held.base = place.base;
    held.stem = NameStem(place.directory.Get(), place.base);
    if (!place.exists) {
      held.directory = std::move(place.directory);
      return kFileNotFound;
    }
    if (!S_ISREG(place.info.st_mode)) return NotRegular(place.info.st_mode);
    Fd fd;
    if (const int error = OpenRegular(place, O_RDWR, fd, held.loaded)) {
      if (error == ENOENT || error == ELOOP) continue;  // changed since the look: look again
      const int dos = Fail(error);
      if (error == EACCES) detail_.system_words = WhatMayNotBeDone(place);
      return dos;
    }
    if (!S_ISREG(held.loaded.st_mode)) return NotRegular(held.loaded.st_mode);
    if (const int error = LockWholeFile(fd.Get(), detail_.holder)) {
      if (error != EAGAIN) return Fail(error);
      detail_.system_words = "the file is locked by another program";
      return kSharingViolation;
    }
    // The lock holds the file; the name may have moved on before it was taken.
    if (!NameLeadsTo(place.directory.Get(), place.base, fd.Get())) continue;
    if (::fstat(fd.Get(), &held.loaded) != 0) return Fail(errno);
    held.fd = std::move(fd);
    held.directory = std::move(place.directory);
    return 0;
  }
  detail_.system_words = "the file was replaced again and again while it was opened";
  return kAccessDenied;
}

int PosixHeldFiles::Hold(std::string_view name, bool anew) {
  const std::string key(name);
  if (!anew && held_.count(key) != 0) return 0;
  held_.erase(key);
  Held held;
  const int result = OpenHeld(name, held);
  if (result != 0 && result != kFileNotFound) return result;
  held_[key] = std::move(held);
  return result;
}

int PosixHeldFiles::ProbeNewCopy(std::string_view name) {
  const Held& held = HeldAt(name);
  // A file without a name, gone with its descriptor; or, where the file system
  // has none of those, a new copy removed at once (or by the next save).
  Fd probe;
  int error = OpenAt(held.directory.Get(), ".", O_TMPFILE | O_RDWR, probe, 0600);
  if (error == EOPNOTSUPP || error == EISDIR || error == EINVAL) {
    std::string probe_name;
    error = CreateHelper(held.directory.Get(), held.stem, Helper::kNewCopy, probe_name, probe);
    if (error == 0) ::unlinkat(held.directory.Get(), probe_name.c_str(), 0);
  }
  return error == 0 ? 0 : Fail(error);
}

int PosixHeldFiles::ReadHeld(std::string_view name, std::uint8_t* bytes, std::size_t count,
                             std::size_t& got) {
  got = 0;
  Held& held = HeldAt(name);
  // A held file reads on after what was read of it.
  const off_t start = static_cast<off_t>(held.loaded_bytes.size());
  char* chars = reinterpret_cast<char*>(bytes);
  while (got < count) {
    const ssize_t n =
        ::pread(held.fd.Get(), chars + got, count - got, start + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(errno);
    if (n == 0) break;  // the end of the file
    got += static_cast<std::size_t>(n);
  }
  held.loaded_bytes.append(chars, got);
  return 0;
}

int PosixHeldFiles::HeldSize(std::string_view name, std::uint64_t& bytes) {
  struct stat info {};
  if (::fstat(HeldAt(name).fd.Get(), &info) != 0) return Fail(errno);
  bytes = static_cast<std::uint64_t>(info.st_size);
  return 0;
}

void PosixHeldFiles::HoldBackStops() {
  if (stop_holds_++ == 0) stop_hold_ = std::make_unique<StopSignalHold>();
}

void PosixHeldFiles::LetStopsThrough() {
  if (--stop_holds_ == 0) stop_hold_.reset();
}

}  // namespace platform
