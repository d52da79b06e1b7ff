#include "platform/posix/dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <string_view>
#include <vector>

namespace platform {

namespace {

constexpr int kAccessDenied = 5;
constexpr int kSharingViolation = 32;
constexpr int kLockViolation = 33;
constexpr int kShortRead = 100;
constexpr int kShortWrite = 101;
constexpr int kMaxLinkHops = 40;     // as the kernel's own limit
constexpr int kOpenAttempts = 8;     // the name changed between looking and opening
constexpr int kNameAttempts = 100;   // fresh random names tried on a clash
constexpr std::size_t kRandomChars = 12;
// What a helper file's name adds to the stem of the file's own name:
// ".STEM.<random>.new", ".STEM.<random>.old", "STEM.<random>.kept".
constexpr std::size_t kHelperNameExtra = 6 + kRandomChars;
constexpr const char* kAclAttribute = "system.posix_acl_access";  // a file's access ACL
constexpr const char* kRefusedLinkWords =
    "a symbolic link of another user in a directory that all may write is not followed";

// ---- descriptors ----

// Closes a descriptor when it goes out of scope.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { Reset(); }
  Fd(Fd&& other) noexcept : fd_(other.Release()) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = other.Release();
    }
    return *this;
  }
  int Get() const { return fd_; }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// openat, again after a signal.
int OpenAt(int directory, const std::string& name, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::openat(directory, name.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool SameInode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The entry `name` in `directory` is the file open as `fd` (no link followed).
bool NameLeadsTo(int directory, const std::string& name, int fd) {
  struct stat at {};
  struct stat open {};
  return ::fstatat(directory, name.c_str(), &at, AT_SYMLINK_NOFOLLOW) == 0 &&
         ::fstat(fd, &open) == 0 && SameInode(at, open);
}

// What lies at a name that is no regular file, in a few words.
const char* KindWords(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory has its name";
  if (S_ISFIFO(mode)) return "a named pipe has its name";
  if (S_ISSOCK(mode)) return "a socket has its name";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device has its name";
  return "it is not a regular file";
}

// ---- stop signals during a save ----

// From the start of a replacement to its close or abandon, the stop signals
// (SIGTERM, SIGHUP, SIGINT, SIGQUIT) are held back, so that one arrives only
// when the save is whole or undone: a program that they end (a command, which
// does not catch them) never leaves a file half rewritten in place or a new
// copy behind. Counted, for replacements open at the same time.
int stop_signals_held = 0;
sigset_t mask_before_replace;

void HoldStopSignals() {
  if (stop_signals_held++ > 0) return;
  sigset_t stop;
  sigemptyset(&stop);
  for (const int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) sigaddset(&stop, sig);
  sigprocmask(SIG_BLOCK, &stop, &mask_before_replace);
}

void ReleaseStopSignals() {
  if (stop_signals_held == 0 || --stop_signals_held > 0) return;
  sigprocmask(SIG_SETMASK, &mask_before_replace, nullptr);
}

// Lets the stop signals through again (see HoldStopSignals) when it goes out
// of scope.
class StopSignalsRelease {
 public:
  StopSignalsRelease() = default;
  StopSignalsRelease(const StopSignalsRelease&) = delete;
  StopSignalsRelease& operator=(const StopSignalsRelease&) = delete;
  ~StopSignalsRelease() { ReleaseStopSignals(); }
};

// ---- walking a name ----

// Whether a failure to look at a name says only that the system could not
// look (no descriptor or memory to spare, a failing disk), not what is there.
bool CannotLook(int error_number) {
  return error_number == EMFILE || error_number == ENFILE || error_number == ENOMEM ||
         error_number == EIO;
}

// The components of `path`, without empty ones and ".".
std::deque<std::string> Components(std::string_view path) {
  std::deque<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    const std::string_view part = path.substr(start, slash - start);
    if (!part.empty() && part != ".") parts.emplace_back(part);
    start = slash + 1;
  }
  return parts;
}

// `name` inside the directory `path` ("" is the current directory).
std::string JoinPath(const std::string& path, const std::string& name) {
  if (path.empty()) return name;
  if (path.back() == '/') return path + name;
  return path + "/" + name;
}

// Whether a symbolic link (`link`) in `directory` may be followed: as
// fs.protected_symlinks rules, in a sticky directory writable by all only a
// link of this user or of the directory's owner.
bool LinkMayBeFollowed(const struct stat& link, const struct stat& directory) {
  const mode_t shared = S_ISVTX | S_IWOTH;
  if ((directory.st_mode & shared) != shared) return true;
  return link.st_uid == ::geteuid() || link.st_uid == directory.st_uid;
}

// Where a name leads: the directory of its last component and that component.
struct Place {
  Fd directory;
  std::string directory_path;
  std::string base;
  bool exists = false;
  struct stat info {};  // the last component, when it exists (never a link)
};

// Walks `name` one component at a time from the current directory (or the
// root), following symbolic links by hand as LinkMayBeFollowed allows. The
// last component need not exist. 0, or the errno value (EACCES for a link
// that may not be followed, with `refused_link` set).
int FindPlace(std::string_view name, Place& place, bool& refused_link) {
  refused_link = false;
  std::deque<std::string> parts = Components(name);
  if (parts.empty()) return name.empty() ? ENOENT : EISDIR;
  const bool absolute = name.front() == '/';
  Fd directory(::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (directory.Get() < 0) return errno;
  std::string path = absolute ? "/" : "";
  int hops = 0;
  while (!parts.empty()) {
    const std::string part = parts.front();
    parts.pop_front();
    const bool last = parts.empty();
    struct stat info {};
    if (::fstatat(directory.Get(), part.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) return errno;
      if (!last) return ENOTDIR;  // a directory on the way is missing: path not found
      place.exists = false;
    } else if (S_ISLNK(info.st_mode)) {
      if (++hops > kMaxLinkHops) return ELOOP;
      struct stat directory_info {};
      if (::fstat(directory.Get(), &directory_info) != 0) return errno;
      if (!LinkMayBeFollowed(info, directory_info)) {
        refused_link = true;
        return EACCES;
      }
      std::vector<char> target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
      const ssize_t length = ::readlinkat(directory.Get(), part.c_str(), target.data(), target.size());
      if (length < 0) return errno;
      if (static_cast<std::size_t>(length) == target.size()) return ENAMETOOLONG;
      const std::string_view link(target.data(), static_cast<std::size_t>(length));
      if (link.empty()) return ENOENT;
      std::deque<std::string> spliced = Components(link);
      if (spliced.empty() && link.front() != '/') return EISDIR;  // "." or "./"
      spliced.insert(spliced.end(), parts.begin(), parts.end());
      parts = std::move(spliced);
      if (parts.empty()) return EISDIR;  // the root itself
      if (link.front() == '/') {
        directory = Fd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (directory.Get() < 0) return errno;
        path = "/";
      }
      continue;
    } else if (last) {
      place.exists = true;
      place.info = info;
    } else {
      if (!S_ISDIR(info.st_mode)) return ENOTDIR;
      Fd next(OpenAt(directory.Get(), part, O_PATH | O_DIRECTORY | O_NOFOLLOW));
      if (next.Get() < 0) return errno == ELOOP ? ENOTDIR : errno;
      directory = std::move(next);
      path = JoinPath(path, part);
      continue;
    }
    if (part == "..") return EISDIR;
    place.directory = std::move(directory);
    place.directory_path = path;
    place.base = part;
    return 0;
  }
  return EISDIR;
}

// ---- new files ----

// `kRandomChars` letters and digits from the system's random source.
std::string RandomSuffix() {
  static constexpr char kChars[] =
      "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  unsigned char bytes[kRandomChars];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  std::string suffix;
  for (std::size_t i = 0; i < kRandomChars; ++i) suffix += kChars[bytes[i] % 62];
  return suffix;
}

// What the names of the helper files of `base` (in `directory`) start from:
// the name itself, or, where a helper's name would pass the file system's
// limit on a name, its first bytes (never half a UTF-8 character).
std::string NameStem(int directory, const std::string& base) {
  long limit = ::fpathconf(directory, _PC_NAME_MAX);
  if (limit <= 0) limit = 255;
  const std::size_t room = static_cast<std::size_t>(limit) > kHelperNameExtra
                               ? static_cast<std::size_t>(limit) - kHelperNameExtra
                               : 1;
  if (base.size() <= room) return base;
  std::size_t cut = room;
  while (cut > 1 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;
  return base.substr(0, cut);
}

// The names of the helper files of the file whose name has the stem `stem`:
// its new copy, the copy of its old contents, and records kept from it.
std::string NewCopyName(const std::string& stem) {
  return "." + stem + "." + RandomSuffix() + ".new";
}
std::string OldCopyName(const std::string& stem) {
  return "." + stem + "." + RandomSuffix() + ".old";
}
std::string KeptName(const std::string& stem) { return stem + "." + RandomSuffix() + ".kept"; }

// Whether `name` is one of the new copies of the file whose name has the stem
// `stem` (".STEM.<letters and digits>.new").
bool IsNewCopyName(std::string_view name, const std::string& stem) {
  const std::string prefix = "." + stem + ".";
  constexpr std::string_view kSuffix = ".new";
  if (name.size() <= prefix.size() + kSuffix.size()) return false;
  if (!name.starts_with(prefix) || !name.ends_with(kSuffix)) return false;
  const std::string_view middle =
      name.substr(prefix.size(), name.size() - prefix.size() - kSuffix.size());
  if (middle.size() > 32) return false;
  for (const char c : middle) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!alnum) return false;
  }
  return true;
}

// Creates a new private file (mode 0600, never through a link, never an
// existing name) in `directory` under a fresh name from `make_name`, which is
// set. The descriptor, or -1 with errno set.
template <typename MakeName>
int CreatePrivate(int directory, MakeName make_name, std::string& name) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    name = make_name();
    const int fd =
        OpenAt(directory, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Creates a new copy (of the file whose name has the stem `stem`) in
// `directory` and locks it (flock) for as long as it is open, the sign to a
// later save that it is being written. A copy that a later save's clear-up
// took between its creation and the lock is left to it, and another name
// taken. The descriptor, or -1 with errno set.
int CreateNewCopy(int directory, const std::string& stem, std::string& name) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    Fd fd(CreatePrivate(directory, [&] { return NewCopyName(stem); }, name));
    if (fd.Get() < 0) return -1;
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0 && NameLeadsTo(directory, name, fd.Get())) {
      return fd.Release();
    }
  }
  errno = EEXIST;
  return -1;
}

// Removes, in `directory`, the new copies (of the file whose name has the
// stem `stem`) that saves which died before their rename left behind: regular
// files of this user that nobody holds locked, never `keep` (the held file)
// and never anything else.
void RemoveAbandonedCopies(int directory, const std::string& stem, const struct stat& keep) {
  const int listing_fd = OpenAt(directory, ".", O_RDONLY | O_DIRECTORY);
  if (listing_fd < 0) return;
  DIR* listing = ::fdopendir(listing_fd);
  if (listing == nullptr) {
    ::close(listing_fd);
    return;
  }
  std::vector<std::string> found;
  while (const dirent* entry = ::readdir(listing)) {
    if (IsNewCopyName(entry->d_name, stem)) found.emplace_back(entry->d_name);
  }
  ::closedir(listing);
  for (const std::string& name : found) {
    struct stat seen {};
    if (::fstatat(directory, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(seen.st_mode) || seen.st_uid != ::geteuid() || SameInode(seen, keep)) continue;
    const Fd fd(OpenAt(directory, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (fd.Get() < 0) continue;
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0 || !SameInode(info, seen)) continue;
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0) ::unlinkat(directory, name.c_str(), 0);
  }
}

// Writes all of `bytes` at `offset`. 0 or the errno value.
int WriteAllAt(int fd, const char* bytes, std::size_t size, off_t offset) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pwrite(fd, bytes + done, size - done, offset + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return ENOSPC;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

// Copies the whole of `from` to `to` from their starts and cuts `to` to the
// same length. 0 or the errno value.
int CopyContents(int from, int to) {
  char buffer[16384];
  off_t offset = 0;
  for (;;) {
    const ssize_t n = ::pread(from, buffer, sizeof buffer, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) break;
    if (const int error = WriteAllAt(to, buffer, static_cast<std::size_t>(n), offset)) return error;
    offset += n;
  }
  return ::ftruncate(to, offset) == 0 ? 0 : errno;
}

// fsync, 0 or the errno value.
int Sync(int fd) { return ::fsync(fd) == 0 ? 0 : errno; }

// Flushes a directory's entries to disk. A failure is ignored: until the
// rename reaches the disk, the old file is still there whole.
void SyncDirectory(int directory) {
  const int fd = OpenAt(directory, ".", O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The process's umask, left as it was.
mode_t CurrentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// Gives the new copy `copy` the owner, group, extended attributes (the ACL
// among them) and mode bits of `old`. 0; EPERM when the copy cannot carry
// them all (the file must then be rewritten in place); another errno value
// for a failure of the disk.
int GiveAttributes(int copy, int old) {
  struct stat info {};
  struct stat mine {};
  if (::fstat(old, &info) != 0 || ::fstat(copy, &mine) != 0) return errno;
  if ((info.st_uid != mine.st_uid || info.st_gid != mine.st_gid) &&
      ::fchown(copy, info.st_uid, info.st_gid) != 0) {
    return errno == EPERM || errno == EINVAL ? EPERM : errno;
  }
  ssize_t size = ::flistxattr(old, nullptr, 0);
  if (size < 0) {
    if (errno != ENOTSUP) return errno;
    size = 0;  // a file system without extended attributes
  }
  bool old_has_acl = false;
  if (size > 0) {
    std::vector<char> names(static_cast<std::size_t>(size));
    size = ::flistxattr(old, names.data(), names.size());
    if (size < 0) return errno == ERANGE ? EPERM : errno;
    for (std::size_t at = 0; at < static_cast<std::size_t>(size);) {
      const char* name = names.data() + at;
      at += std::strlen(name) + 1;
      if (std::strcmp(name, kAclAttribute) == 0) old_has_acl = true;
      const ssize_t length = ::fgetxattr(old, name, nullptr, 0);
      if (length < 0) {
        if (errno == ENODATA) continue;
        return EPERM;
      }
      std::vector<char> value(static_cast<std::size_t>(length) + 1);
      const ssize_t got = ::fgetxattr(old, name, value.data(), value.size());
      if (got < 0) return EPERM;
      if (::fsetxattr(copy, name, value.data(), static_cast<std::size_t>(got), 0) != 0) {
        return errno == ENOSPC || errno == EDQUOT ? errno : EPERM;
      }
    }
  }
  // A copy made in a directory with a default ACL has that ACL: the old file had none.
  if (!old_has_acl && ::fremovexattr(copy, kAclAttribute) != 0 && errno != ENODATA &&
      errno != ENOTSUP) {
    return EPERM;
  }
  if (::fchmod(copy, info.st_mode & 07777) != 0) return errno == EPERM ? EPERM : errno;
  return 0;
}

// Whether this user may put a new file in place of `old` in `directory`: in
// a sticky directory only the file's owner, the directory's owner or root may.
bool MayRenameOver(const struct stat& old, int directory) {
  struct stat info {};
  if (::fstat(directory, &info) != 0) return false;
  if (!(info.st_mode & S_ISVTX)) return true;
  const uid_t me = ::geteuid();
  return me == 0 || old.st_uid == me || info.st_uid == me;
}

// Moves `from` to `to` in `directory` only while `to` is free. EEXIST when it
// is taken; 0 or another errno value.
int RenameNoReplace(int directory, const std::string& from, const std::string& to) {
  if (::renameat2(directory, from.c_str(), directory, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system that cannot refuse to replace: a hard link never does.
  if (::linkat(directory, from.c_str(), directory, to.c_str(), 0) != 0) return errno;
  ::unlinkat(directory, from.c_str(), 0);
  return 0;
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

PosixDosFiles::~PosixDosFiles() {
  for (auto& [handle, file] : open_) {
    const bool own_fd = file.kind != Kind::kHeldReading && file.kind != Kind::kInPlace;
    if (own_fd && file.fd >= 0) ::close(file.fd);
    if (file.old_fd >= 0) ::close(file.old_fd);
    if (file.kind != Kind::kReading && file.kind != Kind::kHeldReading) ReleaseStopSignals();
  }
  for (auto& [name, held] : held_) {
    if (held.fd >= 0) ::close(held.fd);
    if (held.directory >= 0) ::close(held.directory);
  }
}

int PosixDosFiles::Fail(int error_number) {
  const int dos = DosErrorFromErrno(error_number);
  // A general failure says what it was; the other numbers say it themselves,
  // but for a name too long, which is no missing directory.
  if (dos == 162) detail_.system_words = std::strerror(error_number);
  if (error_number == ENAMETOOLONG) detail_.system_words = "a name on it is too long";
  return dos;
}

std::string PosixDosFiles::PathFor(const Held& held, const std::string& name) {
  // The path it was reached by, while that still leads to it (links followed,
  // as the user's own commands will follow them).
  const std::string path = held.directory_path.empty() ? "." : held.directory_path;
  struct stat then {};
  struct stat now {};
  if (::fstat(held.directory, &then) != 0 ||
      (::stat(path.c_str(), &now) == 0 && SameInode(now, then))) {
    return JoinPath(held.directory_path, name);
  }
  // Moved or replaced during the run: where it is now, as the system knows it.
  char where[PATH_MAX];
  const std::string descriptor = "/proc/self/fd/" + std::to_string(held.directory);
  const ssize_t length = ::readlink(descriptor.c_str(), where, sizeof where);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof where || where[0] != '/') {
    return JoinPath(held.directory_path, name);
  }
  return JoinPath(std::string(where, static_cast<std::size_t>(length)), name);
}

int PosixDosFiles::OpenHeld(std::string_view name, Held& held) {
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    Place place;
    bool refused_link = false;
    if (const int error = FindPlace(name, place, refused_link)) {
      const int dos = Fail(error);
      if (refused_link) detail_.system_words = kRefusedLinkWords;
      return dos;
    }
    held.directory_path = place.directory_path;
    held.base = place.base;
    held.stem = NameStem(place.directory.Get(), place.base);
    if (!place.exists) {
      held.directory = place.directory.Release();
      return 2;
    }
    if (!S_ISREG(place.info.st_mode)) {
      detail_.system_words = KindWords(place.info.st_mode);
      return kAccessDenied;
    }
    Fd fd(OpenAt(place.directory.Get(), place.base, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (fd.Get() < 0) {
      if (errno == ENOENT || errno == ELOOP) continue;  // changed since the look: look again
      return Fail(errno);
    }
    if (::fstat(fd.Get(), &held.loaded) != 0) return Fail(errno);
    if (!S_ISREG(held.loaded.st_mode)) {
      detail_.system_words = KindWords(held.loaded.st_mode);
      return kAccessDenied;
    }
    if (const int error = LockWholeFile(fd.Get(), detail_.holder)) {
      if (error == EAGAIN) {
        detail_.system_words = "the file is locked by another program";
        return kSharingViolation;
      }
      return Fail(error);
    }
    // The lock holds the file; the name may have moved on before it was taken.
    if (!NameLeadsTo(place.directory.Get(), place.base, fd.Get())) continue;
    held.fd = fd.Release();
    held.directory = place.directory.Release();
    return 0;
  }
  detail_.system_words = "the file was replaced again and again while it was opened";
  return kAccessDenied;
}

PosixDosFiles::Held* PosixDosFiles::HeldFor(std::string_view name, int& error) {
  error = 0;
  const auto found = held_.find(std::string(name));
  if (found != held_.end()) return &found->second;
  Held held;
  error = OpenHeld(name, held);
  if (error != 0 && error != 2) return nullptr;
  error = 0;
  return &(held_[std::string(name)] = held);
}

int PosixDosFiles::OpenExisting(std::string_view name, OpenMode mode, FileHandle& handle) {
  detail_ = {};
  if (mode == OpenMode::kReadOnly) {
    Place place;
    bool refused_link = false;
    if (const int error = FindPlace(name, place, refused_link)) {
      const int dos = Fail(error);
      if (refused_link) detail_.system_words = kRefusedLinkWords;
      return dos;
    }
    if (!place.exists) return 2;
    if (!S_ISREG(place.info.st_mode)) {
      detail_.system_words = KindWords(place.info.st_mode);
      return kAccessDenied;
    }
    Fd fd(OpenAt(place.directory.Get(), place.base, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (fd.Get() < 0) return Fail(errno);
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
      detail_.system_words = KindWords(info.st_mode);
      return kAccessDenied;
    }
    handle = next_handle_++;
    open_[handle] = OpenFile{Kind::kReading, fd.Release(), "", "", -1, "", ""};
    return 0;
  }

  // Opening again for editing replaces what was held for the name.
  const auto old = held_.find(std::string(name));
  if (old != held_.end()) {
    if (old->second.fd >= 0) ::close(old->second.fd);
    if (old->second.directory >= 0) ::close(old->second.directory);
    held_.erase(old);
  }
  Held held;
  const int result = OpenHeld(name, held);
  if (result != 0 && result != 2) return result;
  held_[std::string(name)] = held;
  if (result == 2) return 2;
  handle = next_handle_++;
  open_[handle] = OpenFile{Kind::kHeldReading, held.fd, std::string(name), "", -1, "", ""};
  return 0;
}

int PosixDosFiles::CheckReplace(std::string_view name) {
  detail_ = {};
  int error = 0;
  const Held* held = HeldFor(name, error);
  if (held == nullptr) return error;
  // A file without a name, gone with its descriptor; or, where the file system
  // has none of those, a new copy removed at once (or by the next save).
  int fd = OpenAt(held->directory, ".", O_TMPFILE | O_RDWR, 0600);
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    std::string probe;
    fd = CreatePrivate(held->directory, [&] { return NewCopyName(held->stem); }, probe);
    if (fd >= 0) ::unlinkat(held->directory, probe.c_str(), 0);
  }
  if (fd < 0) return Fail(errno);
  ::close(fd);
  return 0;
}

bool PosixDosFiles::StillTheFile(std::string_view name, const Held& held, int& error) {
  error = 0;
  Place place;
  bool refused_link = false;
  if (const int found = FindPlace(name, place, refused_link)) {
    if (CannotLook(found)) error = found;
    return false;
  }
  struct stat directory_now {};
  struct stat directory_then {};
  if (::fstat(place.directory.Get(), &directory_now) != 0 ||
      ::fstat(held.directory, &directory_then) != 0) {
    error = errno;
    return false;
  }
  if (!SameInode(directory_now, directory_then) || place.base != held.base) return false;
  if (held.fd < 0) return !place.exists;
  if (!place.exists || !SameInode(place.info, held.loaded)) return false;
  struct stat now {};
  if (::fstat(held.fd, &now) != 0) {
    error = errno;
    return false;
  }
  if (now.st_size != held.loaded.st_size || !SameTime(now.st_mtim, held.loaded.st_mtim) ||
      !SameTime(now.st_ctim, held.loaded.st_ctim)) {
    return false;
  }
  std::string bytes(held.loaded_bytes.size(), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pread(held.fd, bytes.data() + done, bytes.size() - done,
                              static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return bytes == held.loaded_bytes;
}

int PosixDosFiles::CreateKept(const Held& held, std::string& name) {
  const int fd = CreatePrivate(held.directory, [&] { return KeptName(held.stem); }, name);
  return fd >= 0 ? fd : -Fail(errno);
}

int PosixDosFiles::KeepRecords(const Held& held, const std::string& records, int fd,
                               const std::string& name) {
  int error = WriteAllAt(fd, records.data(), records.size(), 0);
  if (error == 0) error = Sync(fd);
  ::close(fd);
  if (error != 0) {
    ::unlinkat(held.directory, name.c_str(), 0);
    return Fail(error);
  }
  SyncDirectory(held.directory);
  detail_.records_kept = PathFor(held, name);
  detail_.system_words = "the file was changed by another program";
  return kLockViolation;
}

int PosixDosFiles::KeepRecords(const Held& held, const std::string& records) {
  std::string name;
  const int fd = CreateKept(held, name);
  if (fd < 0) return -fd;
  return KeepRecords(held, records, fd, name);
}

int PosixDosFiles::RewriteInPlace(Held& held, OpenFile& file) {
  int error = WriteAllAt(held.fd, file.records.data(), file.records.size(), 0);
  if (error == 0 && ::ftruncate(held.fd, static_cast<off_t>(file.records.size())) != 0) error = errno;
  if (error == 0) error = Sync(held.fd);
  if (error == 0) {
    ::close(file.old_fd);
    file.old_fd = -1;
    ::unlinkat(held.directory, file.old_name.c_str(), 0);
    SyncDirectory(held.directory);
    return 0;
  }
  const int dos = Fail(error);
  if (CopyContents(file.old_fd, held.fd) == 0 && Sync(held.fd) == 0) {
    ::close(file.old_fd);
    file.old_fd = -1;
    ::unlinkat(held.directory, file.old_name.c_str(), 0);
  } else {
    detail_.old_kept = PathFor(held, file.old_name);
    ::close(file.old_fd);
    file.old_fd = -1;
  }
  return dos;
}

int PosixDosFiles::BeginReplace(std::string_view name, FileHandle& handle) {
  HoldStopSignals();
  const int result = StartReplace(name, handle);
  if (result != 0) ReleaseStopSignals();
  return result;
}

int PosixDosFiles::StartReplace(std::string_view name, FileHandle& handle) {
  detail_ = {};
  int error = 0;
  Held* held = HeldFor(name, error);
  if (held == nullptr) return error;
  OpenFile file;
  file.held_name = std::string(name);

  if (!StillTheFile(name, *held, error)) {
    if (error != 0) return Fail(error);
    // Not the file loaded: nothing there is touched; the records get a file of their own.
    const int fd = CreateKept(*held, file.copy_name);
    if (fd < 0) return -fd;
    file.kind = Kind::kKept;
    file.fd = fd;
    handle = next_handle_++;
    open_[handle] = file;
    return 0;
  }

  RemoveAbandonedCopies(held->directory, held->stem, held->loaded);
  Fd copy(CreateNewCopy(held->directory, held->stem, file.copy_name));
  if (copy.Get() < 0) return Fail(errno);
  int given = 0;
  if (held->fd < 0) {
    given = ::fchmod(copy.Get(), 0666 & ~CurrentUmask()) == 0 ? 0 : errno;
  } else if (!MayRenameOver(held->loaded, held->directory)) {
    given = EPERM;
  } else {
    given = GiveAttributes(copy.Get(), held->fd);
  }
  if (given == 0) {
    file.kind = Kind::kNewCopy;
    file.fd = copy.Release();
    handle = next_handle_++;
    open_[handle] = file;
    return 0;
  }
  copy.Reset();
  ::unlinkat(held->directory, file.copy_name.c_str(), 0);
  file.copy_name.clear();
  if (given != EPERM || held->fd < 0) return Fail(given);

  // Rewritten in place: first the whole old contents to a private copy beside it.
  Fd old(CreatePrivate(held->directory, [&] { return OldCopyName(held->stem); }, file.old_name));
  if (old.Get() < 0) return Fail(errno);
  error = CopyContents(held->fd, old.Get());
  if (error == 0) error = Sync(old.Get());
  if (error != 0) {
    old.Reset();
    ::unlinkat(held->directory, file.old_name.c_str(), 0);
    return Fail(error);
  }
  SyncDirectory(held->directory);
  file.kind = Kind::kInPlace;
  file.fd = held->fd;
  file.old_fd = old.Release();
  handle = next_handle_++;
  open_[handle] = file;
  return 0;
}

int PosixDosFiles::ReadRecord(FileHandle handle, std::uint8_t* record) {
  detail_ = {};
  const auto found = open_.find(handle);
  if (found == open_.end()) return 6;
  OpenFile& file = found->second;
  Held* held = file.kind == Kind::kHeldReading ? &held_.at(file.held_name) : nullptr;
  const off_t start = held != nullptr ? static_cast<off_t>(held->loaded_bytes.size()) : -1;
  std::size_t done = 0;
  while (done < kRecordBytes) {
    const ssize_t n = start >= 0
                          ? ::pread(file.fd, record + done, kRecordBytes - done,
                                    start + static_cast<off_t>(done))
                          : ::read(file.fd, record + done, kRecordBytes - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(errno);
    }
    if (n == 0) return kShortRead;
    done += static_cast<std::size_t>(n);
  }
  if (held != nullptr) held->loaded_bytes.append(reinterpret_cast<const char*>(record), kRecordBytes);
  return 0;
}

int PosixDosFiles::FileSize(FileHandle handle, std::uint64_t& bytes) {
  detail_ = {};
  const auto found = open_.find(handle);
  if (found == open_.end()) return 6;
  struct stat info {};
  if (::fstat(found->second.fd, &info) != 0) return Fail(errno);
  bytes = static_cast<std::uint64_t>(info.st_size);
  return 0;
}

int PosixDosFiles::WriteRecord(FileHandle handle, const std::uint8_t* record) {
  detail_ = {};
  const auto found = open_.find(handle);
  if (found == open_.end()) return 6;
  OpenFile& file = found->second;
  file.records.append(reinterpret_cast<const char*>(record), kRecordBytes);
  if (file.kind != Kind::kNewCopy) return 0;  // written whole at the close
  std::size_t done = 0;
  while (done < kRecordBytes) {
    const ssize_t n = ::write(file.fd, record + done, kRecordBytes - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(errno);
    }
    if (n == 0) return kShortWrite;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

int PosixDosFiles::Close(FileHandle handle) {
  detail_ = {};
  const auto found = open_.find(handle);
  if (found == open_.end()) return 6;
  OpenFile file = found->second;
  open_.erase(found);
  if (file.kind == Kind::kHeldReading) return 0;  // held to the end
  if (file.kind == Kind::kReading) {
    // EINTR: the descriptor is closed all the same on Linux.
    if (::close(file.fd) != 0 && errno != EINTR) return Fail(errno);
    return 0;
  }

  const StopSignalsRelease release;  // once the save below is whole or undone
  Held& held = held_.at(file.held_name);
  const std::string& name = file.held_name;
  if (file.kind == Kind::kKept) return KeepRecords(held, file.records, file.fd, file.copy_name);

  if (file.kind == Kind::kInPlace) {
    int error = 0;
    if (!StillTheFile(name, held, error)) {
      ::close(file.old_fd);
      ::unlinkat(held.directory, file.old_name.c_str(), 0);
      if (error != 0) return Fail(error);
      return KeepRecords(held, file.records);
    }
    return RewriteInPlace(held, file);
  }

  // A new copy: flushed, then put in the old file's place.
  const int directory = held.directory;
  const std::string& copy = file.copy_name;
  struct stat made {};  // the new copy, to be found at the name after the swap
  int error = ::fstat(file.fd, &made) == 0 ? Sync(file.fd) : errno;
  if (::close(file.fd) != 0 && errno != EINTR && error == 0) error = errno;
  if (error != 0) {
    ::unlinkat(directory, copy.c_str(), 0);
    return Fail(error);
  }
  if (!StillTheFile(name, held, error)) {
    ::unlinkat(directory, copy.c_str(), 0);
    if (error != 0) return Fail(error);
    return KeepRecords(held, file.records);
  }
  if (held.fd < 0) {
    error = RenameNoReplace(directory, copy, held.base);
    if (error == EEXIST) {
      ::unlinkat(directory, copy.c_str(), 0);
      return KeepRecords(held, file.records);
    }
  } else if (::renameat2(directory, copy.c_str(), directory, held.base.c_str(), RENAME_EXCHANGE) ==
             0) {
    // The old file is now by the copy's name: it must be the one held; and
    // the name must now be the new copy (which its owner may have moved away).
    struct stat swapped {};
    struct stat placed {};
    if (::fstatat(directory, copy.c_str(), &swapped, AT_SYMLINK_NOFOLLOW) == 0 &&
        SameInode(swapped, held.loaded) &&
        ::fstatat(directory, held.base.c_str(), &placed, AT_SYMLINK_NOFOLLOW) == 0 &&
        SameInode(placed, made)) {
      ::unlinkat(directory, copy.c_str(), 0);
    } else {
      ::renameat2(directory, copy.c_str(), directory, held.base.c_str(), RENAME_EXCHANGE);
      ::unlinkat(directory, copy.c_str(), 0);
      return KeepRecords(held, file.records);
    }
  } else if (errno == EINVAL || errno == ENOSYS) {
    // No exchange on this file system: the check above stands for it.
    if (::renameat(directory, copy.c_str(), directory, held.base.c_str()) != 0) error = errno;
  } else {
    error = errno;
  }
  if ((error == EPERM || error == EACCES) && held.fd >= 0) {
    // Not ours to rename over after all: rewritten in place.
    ::unlinkat(directory, copy.c_str(), 0);
    std::string old_name;
    Fd old(CreatePrivate(directory, [&] { return OldCopyName(held.stem); }, old_name));
    if (old.Get() < 0) return Fail(errno);
    file.old_name = old_name;
    error = CopyContents(held.fd, old.Get());
    if (error == 0) error = Sync(old.Get());
    if (error != 0) {
      old.Reset();
      ::unlinkat(directory, old_name.c_str(), 0);
      return Fail(error);
    }
    file.old_fd = old.Release();
    return RewriteInPlace(held, file);
  }
  if (error != 0) {
    ::unlinkat(directory, copy.c_str(), 0);
    return Fail(error);
  }
  SyncDirectory(directory);
  return 0;
}

void PosixDosFiles::Abandon(FileHandle handle) {
  const auto found = open_.find(handle);
  if (found == open_.end()) return;
  const OpenFile file = found->second;
  open_.erase(found);
  switch (file.kind) {
    case Kind::kHeldReading:
      return;  // held to the end
    case Kind::kReading:
      ::close(file.fd);
      return;
    case Kind::kKept:
    case Kind::kNewCopy: {
      ::close(file.fd);
      ::unlinkat(held_.at(file.held_name).directory, file.copy_name.c_str(), 0);
      ReleaseStopSignals();
      return;
    }
    case Kind::kInPlace: {
      ::close(file.old_fd);
      ::unlinkat(held_.at(file.held_name).directory, file.old_name.c_str(), 0);
      ReleaseStopSignals();
      return;
    }
  }
}

}  // namespace platform
