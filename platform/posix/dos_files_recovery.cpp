// PosixHeldFiles' operations for saves cut short (see dos_files.h; the
// rules are the file layer's, platform/core/file_layer.h): a reader's look
// at the file, and the copies beside it found, taken, read, judged by their
// maker, removed, or put in the file's place.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include "platform/core/recovery_copy.h"
#include "platform/posix/dos_files.h"
#include "platform/posix/helper_files.h"
#include "platform/posix/path_walk.h"
#include "platform/posix/rights.h"

namespace platform {

namespace {

// Reads the whole of the file open as `fd`, up to `most` bytes. 0 or the errno value.
int ReadUpTo(int fd, std::uint64_t most, std::string& bytes, std::uint64_t& size) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return errno;
  size = static_cast<std::uint64_t>(info.st_size);
  bytes.assign(static_cast<std::size_t>(std::min(size, most)), '\0');
  const int error = ReadAllAt(fd, bytes.data(), bytes.size(), 0);
  if (error == ENODATA) return EAGAIN;  // cut meanwhile: look again
  return error;
}

}  // namespace

int PosixHeldFiles::LookAtHeld(std::string_view name, std::uint64_t most, FileIdentity& identity,
                               std::string& bytes, std::uint64_t& size) {
  const int fd = HeldAt(name).fd.Get();
  struct stat info {};
  if (::fstat(fd, &info) != 0) return Fail(errno);
  identity = GenerationOf(fd, info);
  const int error = ReadUpTo(fd, most, bytes, size);
  if (error == EAGAIN) return kLookAgain;
  return error == 0 ? 0 : Fail(error);
}

std::vector<CopyName> PosixHeldFiles::ListCopies(std::string_view name, CopyKind kind) {
  const Held& held = HeldAt(name);
  // A stem cut short may be shared by another file's helpers: its recovery
  // copies count by the file their header names; a whole copy names none.
  const bool shared_stem = held.stem != held.base;
  if (shared_stem && kind == CopyKind::kWhole) return {};
  std::vector<CopyName> copies;
  const Helper helper = kind == CopyKind::kWhole ? Helper::kWholeCopy : Helper::kOldCopy;
  for (const std::string& found : HelperNames(held.directory.Get(), held.stem, helper)) {
    CopyName copy{found, JoinPath(held.directory_path, found), "", shared_stem};
    if (kind == CopyKind::kWhole && !IsWholeCopyName(found, held.base, copy.digest)) continue;
    copies.push_back(std::move(copy));
  }
  return copies;
}

int PosixHeldFiles::OpenCopy(std::string_view name, const CopyName& copy_name, bool reader,
                             CopyOpen& found, CopyPtr& copy) {
  const Held& held = HeldAt(name);
  const int directory = held.directory.Get();
  auto taken_copy = std::make_unique<FoundFile>();
  taken_copy->name = copy_name.name;
  taken_copy->whole = IsHelperName(copy_name.name, held.stem, Helper::kWholeCopy);
  struct stat none {};
  const int taken = TakeAbandoned(directory, copy_name.name, held.fd.Valid() ? held.loaded : none,
                                  taken_copy->fd, taken_copy->info, reader);
  found = CopyOpen::kGone;
  if (taken == ENOENT || taken == EPERM) return 0;  // gone, or no regular file: no copy
  if (taken == EACCES &&
      ::fstatat(directory, copy_name.name.c_str(), &taken_copy->info, AT_SYMLINK_NOFOLLOW) == 0) {
    // A copy is made writable by its maker alone and made read-only once
    // whole, before the file is touched: one still writable never was, and
    // an empty one was made cold.
    const struct stat& info = taken_copy->info;
    if ((info.st_mode & S_IWUSR) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0) return 0;
    taken_copy->fd.Reset();
    found = CopyOpen::kUnreadable;
  } else if (taken == EBUSY) {
    taken_copy->fd.Reset();  // its stat kept, to tell who made it
    found = CopyOpen::kHeld;
  } else if (taken != 0) {
    return Fail(taken);
  } else {
    // A copy with another name too (a snapshot's, say) is read all the same,
    // and never written through.
    found = CopyOpen::kTaken;
  }
  copy = std::move(taken_copy);
  return 0;
}

int PosixHeldFiles::ReadCopy(Copy& copy, std::uint64_t most, std::string& bytes,
                             std::uint64_t& size) {
  const int error = ReadUpTo(static_cast<FoundFile&>(copy).fd.Get(), most, bytes, size);
  return error == 0 ? 0 : Fail(error);
}

CopyMaker PosixHeldFiles::MakerOf(std::string_view name, const Copy& copy) {
  const Held& held = HeldAt(name);
  const FoundFile& file = static_cast<const FoundFile&>(copy);
  const uid_t uid = file.info.st_uid;
  CopyMaker maker;
  maker.words = UserWords(uid);
  maker.made = static_cast<std::int64_t>(file.info.st_mtim.tv_sec) * 1000000000 +
               file.info.st_mtim.tv_nsec;
  if (!file.whole) {
    // Its maker may write the file, and nobody else may write the copy
    // but the file's own group where that group may write the file.
    const mode_t mode = file.info.st_mode;
    const bool group_may = (mode & S_IWGRP) == 0 || (file.info.st_gid == held.loaded.st_gid &&
                                                     (held.loaded.st_mode & S_IWGRP) != 0);
    maker.trusted = (mode & S_IWOTH) == 0 && group_may && held.fd.Valid() &&
                    (uid == ::geteuid() || UserMayWrite(held.fd.Get(), uid));
  } else if (uid == ::geteuid()) {
    maker.trusted = true;
  } else {
    // A whole copy stands where there is no file: its maker must be one who
    // could have put it there.
    Fd directory;
    maker.trusted = OpenAt(held.directory.Get(), ".", O_RDONLY | O_DIRECTORY, directory) == 0 &&
                    UserMayWrite(directory.Get(), uid);
  }
  return maker;
}

bool PosixHeldFiles::RemoveCopy(std::string_view name, CopyPtr copy) {
  const int directory = HeldAt(name).directory.Get();
  const bool removed =
      ::unlinkat(directory, static_cast<FoundFile&>(*copy).name.c_str(), 0) == 0;
  SyncDirectory(directory);
  return removed;
}

bool PosixHeldFiles::MakeCopyCold(std::string_view name, Copy& copy) {
  const FoundFile& found = static_cast<FoundFile&>(copy);
  // Never written through a second name.
  if (found.info.st_nlink != 1) return false;
  // Its maker made it read-only once whole; theirs to make writable again.
  if (found.info.st_uid == ::geteuid() && found.fd.Valid()) {
    ::fchmod(found.fd.Get(), (found.info.st_mode & 07777) | S_IWUSR);
  }
  Fd fd;
  struct stat now {};
  if (OpenAt(HeldAt(name).directory.Get(), found.name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY,
             fd) != 0 ||
      ::fstat(fd.Get(), &now) != 0 || !SameInode(now, found.info) || now.st_nlink != 1) {
    return false;
  }
  return ::ftruncate(fd.Get(), 0) == 0 && Sync(fd.Get()) == 0;
}

int PosixHeldFiles::PlaceWholeCopy(std::string_view name, Copy& copy, bool& placed) {
  placed = false;
  const Held& held = HeldAt(name);
  const int directory = held.directory.Get();
  const char* from = static_cast<FoundFile&>(copy).name.c_str();
  if (::renameat2(directory, from, directory, held.base.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno == EEXIST) return 0;  // another run was first: its file is opened
    if ((errno != EINVAL && errno != ENOSYS) ||
        ::linkat(directory, from, directory, held.base.c_str(), 0) != 0) {
      return errno == EEXIST ? 0 : Fail(errno);
    }
    ::unlinkat(directory, from, 0);
  }
  SyncDirectory(directory);
  placed = true;
  return 0;
}

std::string PosixHeldFiles::ShownFile(std::string_view name) {
  const Held& held = HeldAt(name);
  return JoinPath(held.directory_path, held.base);
}

void PosixHeldFiles::LetGo(std::string_view name) { held_.erase(std::string(name)); }

int PosixHeldFiles::LookAsReader(std::string_view name) {
  const std::string key(name);
  looked_.erase(key);
  Place place;
  bool refused_link = false;
  if (const int error = FindPlace(name, place, refused_link)) {
    return FailedWalk(error, place, refused_link);
  }
  if (place.exists && !S_ISREG(place.info.st_mode)) return NotRegular(place.info.st_mode);
  Held look;
  look.directory_path = place.directory_path;
  look.base = place.base;
  look.stem = NameStem(place.directory.Get(), place.base);
  const int error = OpenRegular(place, O_RDONLY, look.fd, look.loaded);
  look.directory = std::move(place.directory);
  if (error != 0 && error != ENOENT) return Fail(error);
  const bool found = error == 0;
  if (found && !S_ISREG(look.loaded.st_mode)) return NotRegular(look.loaded.st_mode);
  looked_[key] = std::move(look);
  return found ? 0 : kFileNotFound;
}

int PosixHeldFiles::LookedUnchanged(std::string_view name, bool& same) {
  const Held& look = HeldAt(name);
  struct stat now {};
  if (::fstat(look.fd.Get(), &now) != 0) return Fail(errno);
  same = now.st_size == look.loaded.st_size && SameTime(now.st_mtim, look.loaded.st_mtim) &&
         SameTime(now.st_ctim, look.loaded.st_ctim);
  return 0;
}

bool PosixHeldFiles::SaveUnderWay(std::string_view name) {
  if (looked_.count(std::string(name)) == 0) return false;  // no place was found
  const Held& look = HeldAt(name);
  struct stat none {};
  for (const Helper kind : {Helper::kNewCopy, Helper::kWholeCopy}) {
    for (const std::string& found : HelperNames(look.directory.Get(), look.base, kind)) {
      Fd fd;
      struct stat info {};
      if (TakeAbandoned(look.directory.Get(), found, none, fd, info, true) == EBUSY) return true;
    }
  }
  return false;
}

void PosixHeldFiles::EndLook(std::string_view name) { looked_.erase(std::string(name)); }

}  // namespace platform
