// Descriptors and the few things done with them, for every POSIX room of the
// file layer (path walk, helper files, the save, the drive).
//
// One convention across the file layer's rooms: a step answers 0 or the errno
// value of its failure; a descriptor it makes comes back in an Fd. Only
// PosixHeldFiles (dos_files.h) turns an errno value into a DOS error number,
// in one place (DosErrorFromErrno through PosixHeldFiles::Fail).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>

namespace platform {

// The one owner of a descriptor: closes it when it goes out of scope.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { Reset(); }
  Fd(Fd&& other) noexcept : fd_(other.Release()) {}
  Fd& operator=(Fd&& other) noexcept;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;

  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  // Gives the descriptor up without closing it.
  int Release();
  // Closes it now (when it is open). EINTR counts as closed, as on Linux.
  // 0 or the errno value of the close.
  int Reset();

 private:
  int fd_;
};

// openat (O_CLOEXEC added), again after a signal. 0 with `fd` set, or the errno value.
int OpenAt(int directory, const std::string& name, int flags, Fd& fd, mode_t mode = 0);

// Whether two stat results are one file.
bool SameInode(const struct stat& a, const struct stat& b);
bool SameTime(const struct timespec& a, const struct timespec& b);

// Whether the entry `name` in `directory` is the file open as `fd` (no link followed).
bool NameLeadsTo(int directory, const std::string& name, int fd);

// Reads `size` bytes at `offset` into `bytes`. 0; ENODATA when the file ends first;
// or the errno value.
int ReadAllAt(int fd, char* bytes, std::size_t size, off_t offset);
// Writes all of `bytes` at `offset`. 0 or the errno value (ENOSPC for a write of nothing).
int WriteAllAt(int fd, const char* bytes, std::size_t size, off_t offset);
// Copies the whole of `from` to `to` from their starts and cuts `to` to the
// same length. 0 or the errno value.
int CopyContents(int from, int to);
// fsync. 0 or the errno value.
int Sync(int fd);
// Flushes a directory's entries to disk. A failure is ignored: until a rename
// reaches the disk, the file it replaces is still there whole.
void SyncDirectory(int directory);

}  // namespace platform
