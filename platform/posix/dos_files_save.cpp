// The save of PosixDosFiles (see dos_files.h): a new copy swapped in, or the
// file rewritten in place with its old contents kept aside, or the records
// kept apart where the file changed; and the undoing of a save cut short.
#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/posix/dos_files.h"
#include "platform/posix/helper_files.h"
#include "platform/posix/path_walk.h"
#include "platform/core/recovery_copy.h"
#include "platform/posix/process.h"
#include "platform/posix/rights.h"

namespace platform {

namespace {

constexpr const char* kAclAttribute = "system.posix_acl_access";  // a file's access ACL
// The mode of a whole recovery copy: this user's to read alone (its group's too, see
// WriteRecoveryCopy).
constexpr mode_t kWholeOldCopyMode = 0400;

// The process's umask, left as it was.
mode_t CurrentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// Copies every extended attribute of `old` to `copy`; `old_has_acl` tells
// whether an access ACL was among them. 0; EPERM when the copy cannot carry
// one; another errno value for a failure of the disk.
int CopyAttributes(int old, int copy, bool& old_has_acl) {
  old_has_acl = false;
  ssize_t size = ::flistxattr(old, nullptr, 0);
  if (size < 0) return errno == ENOTSUP ? 0 : errno;  // ENOTSUP: a file system without them
  if (size == 0) return 0;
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
  return 0;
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
  bool old_has_acl = false;
  if (const int error = CopyAttributes(old, copy, old_has_acl)) return error;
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

// Whether the directory `held_directory` is still where `path` ("" the
// current directory) leads.
bool DirectoryStillAt(const std::string& path, int held_directory) {
  struct stat then {};
  struct stat now {};
  return ::fstat(held_directory, &then) == 0 &&
         ::stat(path.empty() ? "." : path.c_str(), &now) == 0 && SameInode(now, then);
}

}  // namespace

int PosixDosFiles::FitNewCopy(const Held& held, int copy) {
  if (!held.fd.Valid()) return ::fchmod(copy, 0666 & ~CurrentUmask()) == 0 ? 0 : errno;
  if (!MayRenameOver(held.loaded, held.directory.Get())) return EPERM;
  return GiveAttributes(copy, held.fd.Get());
}

int PosixDosFiles::CreateRecoveryCopy(const Held& held, OpenFile& file) {
  const int error =
      CreateHelper(held.directory.Get(), held.stem, Helper::kOldCopy, file.old_name, file.old);
  return error == 0 ? 0 : Fail(error);
}

int PosixDosFiles::WriteRecoveryCopy(const Held& held, OpenFile& file) {
  const int directory = held.directory.Get();
  RecoveryCopy copy;
  copy.file = {static_cast<std::uint64_t>(held.loaded.st_dev),
               static_cast<std::uint64_t>(held.loaded.st_ino)};
  copy.new_bytes = file.records;
  struct stat now {};
  int error = ::fstat(held.fd.Get(), &now) == 0 ? 0 : errno;
  if (error == 0) {
    copy.old_bytes.assign(static_cast<std::size_t>(now.st_size), '\0');
    error = ReadAllAt(held.fd.Get(), copy.old_bytes.data(), copy.old_bytes.size(), 0);
  }
  const std::string body = RecoveryCopyBody(copy, Sha256Hex);
  if (error == 0) error = WriteAllAt(file.old.Get(), body.data(), body.size(), 0);
  if (error == 0) error = Sync(file.old.Get());
  if (error == 0) {
    error = WriteAllAt(file.old.Get(), kWholeMark.data(), kWholeMark.size(),
                       static_cast<off_t>(body.size()));
  }
  if (error == 0) error = Sync(file.old.Get());
  // The file's group may read it where it may read the file (and this user
  // may give it that group): others of that group can then read around it.
  if (error == 0) {
    const bool in_file_group =
        ::fchown(file.old.Get(), static_cast<uid_t>(-1), held.loaded.st_gid) == 0;
    const mode_t mode = kWholeOldCopyMode | (in_file_group ? held.loaded.st_mode & S_IRGRP : 0);
    if (::fchmod(file.old.Get(), mode) != 0) error = errno;
  }
  if (error != 0) {
    file.old.Reset();
    ::unlinkat(directory, file.old_name.c_str(), 0);
    file.old_name.clear();
    return Fail(error);
  }
  SyncDirectory(directory);
  file.old_bytes = std::move(copy.old_bytes);
  return 0;
}

int PosixDosFiles::BeginReplace(std::string_view name, FileHandle& handle) {
  auto hold = std::make_unique<StopSignalHold>();
  const int result = StartReplace(name, handle);
  if (result == 0) open_.at(handle).hold = std::move(hold);
  return result;
}

int PosixDosFiles::StartReplace(std::string_view name, FileHandle& handle) {
  detail_ = {};
  int error = 0;
  Held* held = HeldFor(name, error);
  if (held == nullptr) return error;
  const int directory = held->directory.Get();
  OpenFile file;
  file.held_name = std::string(name);
  file.change = LookForChange(name, *held, error);
  if (error != 0) return Fail(error);
  if (file.change != Change::kNone) {
    // Not the file loaded: nothing there is touched; the records get a file of their own.
    error = CreateHelper(directory, held->stem, Helper::kKept, file.copy_name, file.own);
    if (error != 0) return Fail(error);
    file.kind = Kind::kKept;
    handle = Register(std::move(file));
    return 0;
  }
  RemoveAbandonedCopies(directory, held->stem, held->loaded, held->fd.Valid());
  error = CreateHelper(directory, held->stem, Helper::kNewCopy, file.copy_name, file.own);
  if (error != 0) return Fail(error);
  const int given = FitNewCopy(*held, file.own.Get());
  if (given == 0) {
    file.kind = Kind::kNewCopy;
    handle = Register(std::move(file));
    return 0;
  }
  file.own.Reset();
  ::unlinkat(directory, file.copy_name.c_str(), 0);
  file.copy_name.clear();
  if (given != EPERM || !held->fd.Valid()) return Fail(given);
  // Rewritten in place: the recovery copy made now, written at the close.
  if (const int dos = CreateRecoveryCopy(*held, file)) return dos;
  file.kind = Kind::kInPlace;
  handle = Register(std::move(file));
  return 0;
}

bool PosixDosFiles::UnchangedContents(const Held& held, bool with_change_time, int& error) {
  error = 0;
  struct stat now {};
  if (::fstat(held.fd.Get(), &now) != 0) {
    error = errno;
    return false;
  }
  if (now.st_size != held.loaded.st_size || !SameTime(now.st_mtim, held.loaded.st_mtim) ||
      (with_change_time && !SameTime(now.st_ctim, held.loaded.st_ctim))) {
    return false;
  }
  std::string bytes(held.loaded_bytes.size(), '\0');
  const int read = ReadAllAt(held.fd.Get(), bytes.data(), bytes.size(), 0);
  if (read != 0 && read != ENODATA) error = read;
  return read == 0 && bytes == held.loaded_bytes;
}

PosixDosFiles::Change PosixDosFiles::LookForChange(std::string_view name, const Held& held,
                                                   int& error) {
  error = 0;
  Place place;
  bool refused_link = false;
  const bool directory_there = DirectoryStillAt(held.directory_path, held.directory.Get());
  if (const int found = FindPlace(name, place, refused_link)) {
    if (CannotLook(found)) error = found;
    return directory_there ? Change::kReplaced : Change::kDirectoryMoved;
  }
  struct stat directory_now {};
  struct stat directory_then {};
  if (::fstat(place.directory.Get(), &directory_now) != 0 ||
      ::fstat(held.directory.Get(), &directory_then) != 0) {
    error = errno;
    return Change::kChanged;
  }
  if (!SameInode(directory_now, directory_then) || place.base != held.base) {
    return directory_there ? Change::kReplaced : Change::kDirectoryMoved;
  }
  if (!held.fd.Valid()) return place.exists ? Change::kMadeWhereNone : Change::kNone;
  if (!place.exists) return Change::kRemoved;
  if (!SameInode(place.info, held.loaded)) return Change::kReplaced;
  return UnchangedContents(held, true, error) ? Change::kNone : Change::kChanged;
}

int PosixDosFiles::KeepRecords(const Held& held, const std::string& records, Change change,
                               Fd fd, const std::string& name) {
  int error = WriteAllAt(fd.Get(), records.data(), records.size(), 0);
  if (error == 0) error = Sync(fd.Get());
  const int closed = fd.Reset();
  if (error == 0) error = closed;
  if (error != 0) {
    ::unlinkat(held.directory.Get(), name.c_str(), 0);
    return Fail(error);
  }
  SyncDirectory(held.directory.Get());
  detail_.records_kept = PathFor(held, name);
  switch (change) {
    case Change::kReplaced:
      detail_.system_words = "the file was replaced by a link or another file";
      break;
    case Change::kRemoved:
      detail_.system_words = "the file was removed";
      break;
    case Change::kDirectoryMoved:
      detail_.system_words = "the file's directory was moved or replaced";
      break;
    case Change::kMadeWhereNone:
      detail_.system_words = "a file was made where there was none";
      break;
    case Change::kNone:
    case Change::kChanged:
      detail_.system_words = "the file was changed by another program";
      break;
  }
  return kLockViolation;
}

int PosixDosFiles::KeepRecords(const Held& held, const std::string& records, Change change) {
  std::string name;
  Fd fd;
  if (const int error = CreateHelper(held.directory.Get(), held.stem, Helper::kKept, name, fd)) {
    return Fail(error);
  }
  return KeepRecords(held, records, change, std::move(fd), name);
}

int PosixDosFiles::CloseInPlace(Held& held, OpenFile& file) {
  // The recovery copy first, then the old bytes compared with what was loaded
  // once more, just before they are overwritten.
  if (const int dos = WriteRecoveryCopy(held, file)) return dos;
  int error = 0;
  const Change change = LookForChange(file.held_name, held, error);
  if (change == Change::kNone && error == 0) return RewriteInPlace(held, file);
  file.old.Reset();
  ::unlinkat(held.directory.Get(), file.old_name.c_str(), 0);
  if (error != 0) return Fail(error);
  return KeepRecords(held, file.records, change);
}

int PosixDosFiles::RewriteInPlace(Held& held, OpenFile& file) {
  const int fd = held.fd.Get();
  int error = WriteAllAt(fd, file.records.data(), file.records.size(), 0);
  if (error == 0 && ::ftruncate(fd, static_cast<off_t>(file.records.size())) != 0) error = errno;
  if (error == 0) error = Sync(fd);
  if (error == 0) {
    file.old.Reset();
    ::unlinkat(held.directory.Get(), file.old_name.c_str(), 0);
    SyncDirectory(held.directory.Get());
    return 0;
  }
  const int dos = Fail(error);
  // The old contents back, from the bytes the copy was written from.
  const std::string& old = file.old_bytes;
  if (WriteAllAt(fd, old.data(), old.size(), 0) == 0 &&
      ::ftruncate(fd, static_cast<off_t>(old.size())) == 0 && Sync(fd) == 0) {
    file.old.Reset();
    ::unlinkat(held.directory.Get(), file.old_name.c_str(), 0);
  } else {
    detail_.old_kept = PathFor(held, file.old_name);
    file.old.Reset();
  }
  return dos;
}

int PosixDosFiles::CloseNewCopy(Held& held, OpenFile& file) {
  const int directory = held.directory.Get();
  struct stat made {};  // the new copy, to be found at the name after the swap
  int error = ::fstat(file.own.Get(), &made) == 0 ? Sync(file.own.Get()) : errno;
  // Flushed: it is a whole save from now on, named so (a copy that keeps its
  // name is only taken for unfinished, and removed by a later save).
  if (error == 0 && MarkWhole(directory, held.stem, file.copy_name, file.records) == 0) {
    SyncDirectory(directory);
  }
  const std::string& copy = file.copy_name;
  // Its lock kept (on a second descriptor) until it is in place: no other run
  // takes it for abandoned meanwhile.
  const Fd lock(::dup(file.own.Get()));
  const int closed = file.own.Reset();
  if (error == 0) error = closed;
  const Change change = error == 0 ? LookForChange(file.held_name, held, error) : Change::kNone;
  if (error != 0 || change != Change::kNone) {
    ::unlinkat(directory, copy.c_str(), 0);
    if (error != 0) return Fail(error);
    return KeepRecords(held, file.records, change);
  }
  if (!held.fd.Valid()) {
    error = RenameNoReplace(directory, copy, held.base);
    if (error != 0) ::unlinkat(directory, copy.c_str(), 0);
    if (error == EEXIST) return KeepRecords(held, file.records, Change::kMadeWhereNone);
    if (error != 0) return Fail(error);
    SyncDirectory(directory);
    return 0;
  }
  int refused = 0;
  const int result = SwapIn(held, file, made, refused);
  if (refused == 0) return result;
  // Not ours to rename over after all: rewritten in place.
  ::unlinkat(directory, copy.c_str(), 0);
  if (const int dos = CreateRecoveryCopy(held, file)) return dos;
  if (const int dos = WriteRecoveryCopy(held, file)) return dos;
  return RewriteInPlace(held, file);
}

int PosixDosFiles::SwapIn(Held& held, OpenFile& file, const struct stat& made, int& refused) {
  const int directory = held.directory.Get();
  const char* copy = file.copy_name.c_str();
  const char* base = held.base.c_str();
  int error = 0;
  if (::renameat2(directory, copy, directory, base, RENAME_EXCHANGE) == 0) {
    // The old file is now by the copy's name: it must be the one held, as it
    // was loaded (another program may have written it in the last moment);
    // and the name must now be the new copy (which its owner may have moved away).
    struct stat swapped {};
    struct stat placed {};
    Change change = Change::kReplaced;
    if (::fstatat(directory, copy, &swapped, AT_SYMLINK_NOFOLLOW) == 0 &&
        SameInode(swapped, held.loaded) &&
        ::fstatat(directory, base, &placed, AT_SYMLINK_NOFOLLOW) == 0 && SameInode(placed, made)) {
      if (UnchangedContents(held, false, error)) {
        ::unlinkat(directory, copy, 0);
        SyncDirectory(directory);
        return 0;
      }
      change = Change::kChanged;
    }
    if (::renameat2(directory, copy, directory, base, RENAME_EXCHANGE) != 0) {
      // Not undone: the name holds the new records, the copy's name what came out.
      const int dos = Fail(errno);
      detail_.old_kept = PathFor(held, file.copy_name);
      return dos;
    }
    ::unlinkat(directory, copy, 0);
    if (error != 0) return Fail(error);
    return KeepRecords(held, file.records, change);
  }
  if (errno == EINVAL || errno == ENOSYS) {
    // No exchange on this file system: the check before stands for it.
    if (::renameat(directory, copy, directory, base) != 0) error = errno;
  } else {
    error = errno;
  }
  if (error == EPERM || error == EACCES) {
    refused = error;
    return 0;
  }
  if (error != 0) {
    ::unlinkat(directory, copy, 0);
    return Fail(error);
  }
  SyncDirectory(directory);
  return 0;
}

}  // namespace platform
