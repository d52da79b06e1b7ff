// The save's steps on POSIX (see dos_files.h): the new copy made, given what
// the file has and swapped in; the file rewritten in place with its recovery
// copy; the records kept apart where the file changed.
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
// The mode of a whole recovery copy: this user's to read (its group's and
// others' as the file's, see WriteRecoveryCopy).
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

Change PosixHeldFiles::LookForChange(std::string_view name, int& error) {
  int system_error = 0;
  const Change change = ChangeOf(name, HeldAt(name), system_error);
  error = system_error == 0 ? 0 : Fail(system_error);
  return change;
}

void PosixHeldFiles::RemoveAbandonedCopies(std::string_view name) {
  const Held& held = HeldAt(name);
  ::platform::RemoveAbandonedCopies(held.directory.Get(), held.stem, held.loaded);
}

int PosixHeldFiles::MakeNewCopy(std::string_view name, CopyPtr& copy, bool& rewrite_in_place) {
  rewrite_in_place = false;
  const Held& held = HeldAt(name);
  const int directory = held.directory.Get();
  auto made = std::make_unique<HelperCopy>();
  if (const int error = CreateHelper(directory, held.stem, Helper::kNewCopy, made->name, made->fd)) {
    return Fail(error);
  }
  // What the held file has, or fit for a file where there was none.
  int given = 0;
  if (!held.fd.Valid()) {
    given = ::fchmod(made->fd.Get(), 0666 & ~CurrentUmask()) == 0 ? 0 : errno;
  } else if (!MayRenameOver(held.loaded, directory)) {
    given = EPERM;
  } else {
    given = GiveAttributes(made->fd.Get(), held.fd.Get());
  }
  if (given == 0) {
    copy = std::move(made);
    return 0;
  }
  made->fd.Reset();
  ::unlinkat(directory, made->name.c_str(), 0);
  if (given != EPERM || !held.fd.Valid()) return Fail(given);
  rewrite_in_place = true;
  return 0;
}

int PosixHeldFiles::MakeHelper(std::string_view name, Helper kind, CopyPtr& copy) {
  const Held& held = HeldAt(name);
  auto made = std::make_unique<HelperCopy>();
  if (const int error = CreateHelper(held.directory.Get(), held.stem, kind, made->name, made->fd)) {
    return Fail(error);
  }
  copy = std::move(made);
  return 0;
}

int PosixHeldFiles::WriteCopy(Copy& copy, std::uint64_t offset, const std::uint8_t* bytes,
                              std::size_t count) {
  const int error = WriteAllAt(static_cast<HelperCopy&>(copy).fd.Get(),
                               reinterpret_cast<const char*>(bytes), count,
                               static_cast<off_t>(offset));
  return error == 0 ? 0 : Fail(error);
}

int PosixHeldFiles::WriteRecoveryCopy(std::string_view name, Copy& copy,
                                      const std::string& records, std::string& old_bytes) {
  const Held& held = HeldAt(name);
  HelperCopy& old = static_cast<HelperCopy&>(copy);
  const int directory = held.directory.Get();
  RecoveryCopy recovery;
  recovery.file = GenerationOf(held.fd.Get(), held.loaded);
  recovery.new_bytes = records;
  struct stat now {};
  int error = ::fstat(held.fd.Get(), &now) == 0 ? 0 : errno;
  if (error == 0) {
    recovery.old_bytes.assign(static_cast<std::size_t>(now.st_size), '\0');
    error = ReadAllAt(held.fd.Get(), recovery.old_bytes.data(), recovery.old_bytes.size(), 0);
  }
  const std::string body = RecoveryCopyBody(recovery, Sha256Hex);
  if (error == 0) error = WriteAllAt(old.fd.Get(), body.data(), body.size(), 0);
  if (error == 0) error = Sync(old.fd.Get());
  if (error == 0) {
    error = WriteAllAt(old.fd.Get(), kWholeMark.data(), kWholeMark.size(),
                       static_cast<off_t>(body.size()));
  }
  if (error == 0) error = Sync(old.fd.Get());
  // Given the file's group where this user may give it (else no group
  // rights): that group may read it where it may read the file, and write
  // it (so retire it) where it may write the file; others may read it where
  // they may read the file, so that every reader finds it held while it lives.
  if (error == 0) {
    const bool in_file_group =
        ::fchown(old.fd.Get(), static_cast<uid_t>(-1), held.loaded.st_gid) == 0;
    const mode_t mode = kWholeOldCopyMode |
                        (in_file_group ? held.loaded.st_mode & (S_IRGRP | S_IWGRP) : 0) |
                        (held.loaded.st_mode & S_IROTH);
    if (::fchmod(old.fd.Get(), mode) != 0) error = errno;
  }
  if (error != 0) {
    old.fd.Reset();
    ::unlinkat(directory, old.name.c_str(), 0);
    old.name.clear();
    return Fail(error);
  }
  SyncDirectory(directory);
  old_bytes = std::move(recovery.old_bytes);
  return 0;
}

int PosixHeldFiles::RewriteHeld(std::string_view name, const std::string& bytes) {
  const int fd = HeldAt(name).fd.Get();
  int error = WriteAllAt(fd, bytes.data(), bytes.size(), 0);
  if (error == 0 && ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) error = errno;
  if (error == 0) error = Sync(fd);
  // A put-back before anything of it was read: what it now is, is what is loaded.
  Held& held = HeldAt(name);
  if (error == 0 && held.loaded_bytes.empty() && ::fstat(fd, &held.loaded) != 0) error = errno;
  return error == 0 ? 0 : Fail(error);
}

void PosixHeldFiles::Remove(std::string_view name, CopyPtr copy) {
  HelperCopy& helper = static_cast<HelperCopy&>(*copy);
  helper.fd.Reset();
  helper.lock.Reset();
  if (helper.name.empty()) return;
  const int directory = HeldAt(name).directory.Get();
  ::unlinkat(directory, helper.name.c_str(), 0);
  SyncDirectory(directory);
}

std::string PosixHeldFiles::ShownName(std::string_view name, const Copy& copy) {
  return PathFor(HeldAt(name), static_cast<const HelperCopy&>(copy).name);
}

bool PosixHeldFiles::UnchangedContents(const Held& held, bool with_change_time, int& error) {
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

Change PosixHeldFiles::ChangeOf(std::string_view name, const Held& held, int& error) {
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

int PosixHeldFiles::KeepRecords(const Held& held, const std::string& records, Change change,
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

int PosixHeldFiles::KeepNew(const Held& held, const std::string& records, Change change) {
  std::string name;
  Fd fd;
  if (const int error = CreateHelper(held.directory.Get(), held.stem, Helper::kKept, name, fd)) {
    return Fail(error);
  }
  return KeepRecords(held, records, change, std::move(fd), name);
}

int PosixHeldFiles::KeepApart(std::string_view name, const std::string& records, Change change,
                              CopyPtr copy) {
  const Held& held = HeldAt(name);
  if (!copy) return KeepNew(held, records, change);
  HelperCopy& kept = static_cast<HelperCopy&>(*copy);
  return KeepRecords(held, records, change, std::move(kept.fd), kept.name);
}

int PosixHeldFiles::FinishCopy(std::string_view name, Copy& copy, const std::string& records) {
  const Held& held = HeldAt(name);
  HelperCopy& made = static_cast<HelperCopy&>(copy);
  const int directory = held.directory.Get();
  int error = ::fstat(made.fd.Get(), &made.made) == 0 ? Sync(made.fd.Get()) : errno;
  // Flushed: it is a whole save from now on, named so (a copy that keeps its
  // name is only taken for unfinished, and removed by a later save).
  if (error == 0 && MarkWhole(directory, held.stem, made.name, records) == 0) {
    SyncDirectory(directory);
  }
  // Its lock kept (on a second descriptor) until it is in place: no other run
  // takes it for abandoned meanwhile.
  made.lock = Fd(::dup(made.fd.Get()));
  const int closed = made.fd.Reset();
  if (error == 0) error = closed;
  return error == 0 ? 0 : Fail(error);
}

int PosixHeldFiles::PutInPlace(std::string_view name, CopyPtr copy, const std::string& records,
                               bool& refused) {
  refused = false;
  Held& held = HeldAt(name);
  const HelperCopy& made = static_cast<const HelperCopy&>(*copy);
  const int directory = held.directory.Get();
  if (!held.fd.Valid()) {
    const int error = RenameNoReplace(directory, made.name, held.base);
    if (error != 0) ::unlinkat(directory, made.name.c_str(), 0);
    if (error == EEXIST) return KeepNew(held, records, Change::kMadeWhereNone);
    if (error != 0) return Fail(error);
    SyncDirectory(directory);
    return 0;
  }
  int refused_errno = 0;
  const int result = SwapIn(held, made, records, refused_errno);
  if (refused_errno == 0) return result;
  // Not ours to rename over after all: the file must be rewritten in place.
  ::unlinkat(directory, made.name.c_str(), 0);
  refused = true;
  return 0;
}

int PosixHeldFiles::SwapIn(Held& held, const HelperCopy& made_copy, const std::string& records,
                           int& refused) {
  const int directory = held.directory.Get();
  const char* copy = made_copy.name.c_str();
  const struct stat& made = made_copy.made;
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
      detail_.old_kept = PathFor(held, made_copy.name);
      return dos;
    }
    ::unlinkat(directory, copy, 0);
    if (error != 0) return Fail(error);
    return KeepNew(held, records, change);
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
