/*
 * Wraps descriptor calls so that a signal does not show as a failed open, read or write: those are
 * tried again, and short transfers go on from where they stopped. Each transfer passes its own
 * offset, so the descriptor's file position is neither used nor moved.
 */
#include "platform/posix/descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

// The descriptor held so far is closed first; without the self check, a move onto itself would
// close the very one to keep.
Fd& Fd::operator=(Fd&& other) noexcept {
  if (this != &other) {
    Reset();
    fd_ = other.Release();
  }
  return *this;
}

int Fd::Release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

int Fd::Reset() {
  if (fd_ < 0) return 0;
  const int result = ::close(fd_);
  // Given up even when close fails: Linux has freed the number by then, and a second close could
  // hit a file opened since.
  fd_ = -1;
  return result != 0 && errno != EINTR ? errno : 0;
}

int OpenAt(int directory, const std::string& name, int flags, Fd& fd, mode_t mode) {
  int opened;
  do {
    opened = ::openat(directory, name.c_str(), flags | O_CLOEXEC, mode);
  } while (opened < 0 && errno == EINTR);
  if (opened < 0) return errno;
  fd = Fd(opened);
  return 0;
}

bool SameInode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool NameLeadsTo(int directory, const std::string& name, int fd) {
  struct stat at {};
  struct stat open {};
  return ::fstatat(directory, name.c_str(), &at, AT_SYMLINK_NOFOLLOW) == 0 &&
         ::fstat(fd, &open) == 0 && SameInode(at, open);
}

int ReadAllAt(int fd, char* bytes, std::size_t size, off_t offset) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, bytes + done, size - done, offset + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return ENODATA;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

int WriteAllAt(int fd, const char* bytes, std::size_t size, off_t offset) {
  std::size_t done = 0;
  while (done < size) {
    // If 4 of 10 bytes were written, the next call asks for 6 at `offset` + 4.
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
  // Writing over a longer file leaves its old tail, which is cut here.
  return ::ftruncate(to, offset) == 0 ? 0 : errno;
}

int Sync(int fd) { return ::fsync(fd) == 0 ? 0 : errno; }

void SyncDirectory(int directory) {
  Fd fd;
  // Opened anew for reading, since `directory` may be an O_PATH descriptor, which fsync refuses.
  if (OpenAt(directory, ".", O_RDONLY | O_DIRECTORY, fd) == 0) ::fsync(fd.Get());
}

}  // namespace platform
