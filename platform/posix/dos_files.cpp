#include "platform/posix/dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace platform {

namespace {

constexpr int kAccessDenied = 5;
constexpr int kShortRead = 100;
constexpr int kShortWrite = 101;
constexpr int kMaxLinkHops = 40;  // as the kernel's own limit

// The part of `path` before its last "/": "" when there is none, "/" for the root.
std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The part of `path` after its last "/".
std::string BaseOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// `name` inside `directory` ("" is the current directory).
std::string JoinPath(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  if (directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

// Follows symbolic links from `name` to the path of the file they stand for,
// which need not exist yet. 0, or the DOS error number.
int ResolveLinks(std::string_view name, std::string& path) {
  path.assign(name);
  for (int hops = 0;; ++hops) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return errno == ENOENT ? 0 : DosErrorFromErrno(errno);
    if (!S_ISLNK(info.st_mode)) return 0;
    if (hops == kMaxLinkHops) return DosErrorFromErrno(ELOOP);
    std::vector<char> target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0) return DosErrorFromErrno(errno);
    if (static_cast<std::size_t>(length) == target.size()) return DosErrorFromErrno(ENAMETOOLONG);
    const std::string link(target.data(), static_cast<std::size_t>(length));
    path = link.front() == '/' ? link : JoinPath(DirectoryOf(path), link);
  }
}

// Creates `path` read/write, mode 0666 less the umask, never opening an
// existing file. The descriptor, or -1 with errno set.
int CreateExclusive(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// The process's umask, left as it was.
mode_t CurrentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// The new file that process `pid` writes while it saves `base`: ".NAME.<pid>.new".
std::string TempName(const std::string& base, pid_t pid) {
  return "." + base + "." + std::to_string(pid) + ".new";
}

// The process that named `name` as its new file for `base` (".NAME.<pid>.new"),
// or 0 when the name is not one of ours.
pid_t TempOwner(std::string_view name, const std::string& base) {
  const std::string prefix = "." + base + ".";
  constexpr std::string_view kSuffix = ".new";
  if (!name.starts_with(prefix) || !name.ends_with(kSuffix)) return 0;
  const std::string_view digits =
      name.substr(prefix.size(), name.size() - prefix.size() - kSuffix.size());
  if (digits.empty() || digits.size() > 9 || digits.front() == '0') return 0;
  pid_t pid = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return 0;
    pid = pid * 10 + (c - '0');
  }
  return pid;
}

// Removes the new file at `path` if the save that wrote it is over: its
// process `owner` is gone (or is this process, which does not hold it open)
// and nobody holds the lock that a saving process keeps on it. The lock also
// guards a save in another pid namespace. Anything in doubt is left alone.
void RemoveIfAbandoned(const std::string& path, pid_t owner) {
  if (owner != ::getpid() && !(::kill(owner, 0) != 0 && errno == ESRCH)) return;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    ::unlink(path.c_str());
  }
  ::close(fd);
}

// Removes, in `directory`, the new files for `base` that saves which died
// before their rename left behind.
void RemoveAbandonedTemps(const std::string& directory, const std::string& base) {
  DIR* listing = ::opendir(directory.empty() ? "." : directory.c_str());
  if (listing == nullptr) return;
  while (const dirent* entry = ::readdir(listing)) {
    if (const pid_t owner = TempOwner(entry->d_name, base)) {
      RemoveIfAbandoned(JoinPath(directory, entry->d_name), owner);
    }
  }
  ::closedir(listing);
}

// Flushes a directory's entries to disk. A failure is ignored: until the
// rename reaches the disk, the old file is still there whole.
void SyncDirectory(const std::string& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

int DosErrorFromErrno(int error_number) {
  switch (error_number) {
    case ENOENT:
      return 2;
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
      return 3;
    case EMFILE:
    case ENFILE:
      return 4;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
    case EBUSY:
      return kAccessDenied;
    case EBADF:
      return 6;
    case ENOMEM:
      return 8;
    case EEXIST:
      return 80;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kShortWrite;
    case EROFS:
      return 150;
    default:
      return 162;
  }
}

int PosixDosFiles::OpenExisting(std::string_view name, FileHandle& handle) {
  const std::string path(name);
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return DosErrorFromErrno(errno);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return kAccessDenied;
  }
  handle = fd;
  return 0;
}

int PosixDosFiles::CreateNew(std::string_view name, FileHandle& handle) {
  std::string path(name);
  int fd = CreateExclusive(path);
  if (fd < 0 && errno == EEXIST) {
    // A symbolic link to a file that does not exist yet: create that file.
    std::string target;
    if (ResolveLinks(name, target) == 0 && target != path) {
      path = target;
      fd = CreateExclusive(path);
    }
  }
  if (fd < 0) return DosErrorFromErrno(errno);
  handle = fd;
  return 0;
}

int PosixDosFiles::BeginReplace(std::string_view name, FileHandle& handle) {
  std::string target;
  if (const int error = ResolveLinks(name, target)) return error;

  struct stat old {};
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) return DosErrorFromErrno(errno);
  if (exists) {
    if (!S_ISREG(old.st_mode)) return kAccessDenied;
    // rename() would replace a file that we may not write; refuse it as
    // opening it for writing would be refused.
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
      return DosErrorFromErrno(errno);
    }
  }

  // A file size limit answers a write with EFBIG (disk full) rather than
  // ending the program half-way through the save.
  std::signal(SIGXFSZ, SIG_IGN);

  const std::string directory = DirectoryOf(target);
  RemoveAbandonedTemps(directory, BaseOf(target));
  const std::string temp = JoinPath(directory, TempName(BaseOf(target), ::getpid()));
  const int fd = CreateExclusive(temp);
  if (fd < 0) return DosErrorFromErrno(errno);
  // Held until the close: tells a later save that this file is still being written.
  ::flock(fd, LOCK_EX | LOCK_NB);
  if (exists && (old.st_uid != ::geteuid() || old.st_gid != ::getegid())) {
    // Keeps the owner where we may (as root); otherwise the file is ours.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
      // Not allowed: the new file belongs to us, with the old permission bits.
    }
  }
  const mode_t mode = exists ? (old.st_mode & 07777) : (0666 & ~CurrentUmask());
  if (::fchmod(fd, mode) != 0) {
    const int error = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    return DosErrorFromErrno(error);
  }
  replacements_[fd] = Replacement{temp, target, directory.empty() ? "." : directory};
  handle = fd;
  return 0;
}

int PosixDosFiles::ReadRecord(FileHandle handle, std::uint8_t* record) {
  std::size_t done = 0;
  while (done < kRecordBytes) {
    const ssize_t n = ::read(handle, record + done, kRecordBytes - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return DosErrorFromErrno(errno);
    }
    if (n == 0) return kShortRead;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

int PosixDosFiles::WriteRecord(FileHandle handle, const std::uint8_t* record) {
  std::size_t done = 0;
  while (done < kRecordBytes) {
    const ssize_t n = ::write(handle, record + done, kRecordBytes - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return DosErrorFromErrno(errno);
    }
    if (n == 0) return kShortWrite;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

int PosixDosFiles::Close(FileHandle handle) {
  const auto found = replacements_.find(handle);
  if (found == replacements_.end()) {
    // EINTR: the descriptor is closed all the same on Linux.
    if (::close(handle) != 0 && errno != EINTR) return DosErrorFromErrno(errno);
    return 0;
  }
  const Replacement replacement = found->second;
  replacements_.erase(found);
  int error = 0;
  if (::fsync(handle) != 0) error = errno;
  if (::close(handle) != 0 && errno != EINTR && error == 0) error = errno;
  if (error == 0 && ::rename(replacement.temp_path.c_str(), replacement.target_path.c_str()) != 0) {
    error = errno;
  }
  if (error != 0) {
    ::unlink(replacement.temp_path.c_str());
    return DosErrorFromErrno(error);
  }
  SyncDirectory(replacement.directory);
  return 0;
}

void PosixDosFiles::Abandon(FileHandle handle) {
  ::close(handle);
  const auto found = replacements_.find(handle);
  if (found == replacements_.end()) return;
  ::unlink(found->second.temp_path.c_str());
  replacements_.erase(found);
}

}  // namespace platform
