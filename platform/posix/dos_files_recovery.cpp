// What PosixHeldFiles does about saves cut short (see dos_files.h and
// platform/core/recovery_copy.h): a writer puts back a save in place cut
// short before it reads, or puts a whole new copy standing alone in the
// file's place; a reader reads around them in memory and writes nothing.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include "platform/core/file_layer.h"
#include "platform/core/recovery_copy.h"
#include "platform/posix/dos_files.h"
#include "platform/posix/helper_files.h"
#include "platform/posix/path_walk.h"
#include "platform/posix/process.h"
#include "platform/posix/rights.h"

namespace platform {

namespace {

// The longest copy read in: the old and the new contents of such a file and
// a header. A longer one (planted, say, to fill this run's memory) is taken
// for damaged.
constexpr std::uint64_t kMostCopyBytes = 2 * kMostReadBytes + 4096;

FileIdentity IdentityOf(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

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

// The recovery copies beside a file, each locked (a reader's lock, or a
// writer's) for as long as this lives.
struct Copies {
  std::vector<std::string> names;
  std::vector<std::string> shown;
  std::vector<FoundCopy> found;
  std::vector<Fd> fds;
  std::uint64_t longest = 0;  // the longest contents any of them holds
};

// Looks at the recovery copies of `base` in `directory` beside the file open
// as `fd` (`file` its stat): locks and reads each it may, says whether its
// maker is trusted. 0 or the errno value of a failure to look.
int LookAtCopies(int directory, const std::string& directory_path, const std::string& base,
                 int fd, const struct stat& file, bool writer, Copies& copies) {
  for (const std::string& name : HelperNames(directory, base, Helper::kOldCopy)) {
    FoundCopy found;
    found.name = name;
    Fd copy;
    struct stat info {};
    const int taken = TakeAbandoned(directory, name, file, copy, info, !writer);
    if (taken == ENOENT || taken == EPERM) continue;  // gone, or no regular file: no copy
    struct stat seen {};
    if (taken == EACCES && ::fstatat(directory, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) == 0) {
      // A copy is made writable by its maker alone and made read-only once
      // whole, before the file is touched: one still writable never was.
      if ((seen.st_mode & S_IWUSR) != 0) continue;
      found.maker = UserWords(seen.st_uid);
    } else if (taken == EBUSY) {
      found.held = true;
    } else if (taken != 0) {
      return taken;
    } else {
      // A second name of another file is no copy of this one: never read into it.
      if (info.st_nlink != 1) continue;
      found.maker = UserWords(info.st_uid);
      std::string bytes;
      std::uint64_t size = 0;
      if (const int error = ReadUpTo(copy.Get(), kMostCopyBytes, bytes, size)) return error;
      found.readable = true;
      found.state = size > kMostCopyBytes ? CopyState::kDamaged
                                          : ParseRecoveryCopy(bytes, Sha256Hex, found.copy);
      found.trusted = info.st_uid == ::geteuid() || UserMayWrite(fd, info.st_uid);
      copies.longest = std::max<std::uint64_t>(
          {copies.longest, found.copy.old_bytes.size(), found.copy.new_bytes.size()});
    }
    copies.names.push_back(name);
    copies.shown.push_back(JoinPath(directory_path, name));
    copies.found.push_back(std::move(found));
    copies.fds.push_back(std::move(copy));
  }
  return 0;
}

// Whether a live save holds a new copy of `base` in `directory` (the file
// may be missing only for the moment of its swap).
bool SaveUnderWay(int directory, const std::string& base) {
  struct stat none {};
  for (const Helper kind : {Helper::kNewCopy, Helper::kWholeCopy}) {
    for (const std::string& name : HelperNames(directory, base, kind)) {
      Fd fd;
      struct stat info {};
      if (TakeAbandoned(directory, name, none, fd, info, true) == EBUSY) return true;
    }
  }
  return false;
}

}  // namespace

int PosixHeldFiles::RefuseCutShort(const RecoveryPlan& plan) {
  detail_.system_words = plan.words;
  detail_.cut_short = true;
  return kAccessDenied;
}

int PosixHeldFiles::UndoCutShortSave(int directory, const std::string& directory_path,
                                     const std::string& base, int fd) {
  // A stem cut short may be shared by another file's helpers: only whole names.
  if (NameStem(directory, base) != base) return 0;
  return RetryBounded(
      [&](bool last_try) { return UndoOnce(directory, directory_path, base, fd, last_try); });
}

int PosixHeldFiles::UndoOnce(int directory, const std::string& directory_path,
                             const std::string& base, int fd, bool last_try) {
  const std::string shown = JoinPath(directory_path, base);
  struct stat file {};
  if (::fstat(fd, &file) != 0) return Fail(errno);
  Copies copies;
  if (const int error = LookAtCopies(directory, directory_path, base, fd, file, true, copies)) {
    return Fail(error);
  }
  if (copies.names.empty()) return 0;
  std::string bytes;
  std::uint64_t size = 0;
  if (const int error = ReadUpTo(fd, copies.longest + 1, bytes, size)) return Fail(error);
  const RecoveryPlan plan = PlanRecovery(IdentityOf(file), bytes, size, copies.found, copies.shown);
  if (plan.outcome == RecoveryOutcome::kWait) {
    if (!last_try) return kLookAgain;
    detail_.system_words = "a copy of a save cut short beside it is held by another run";
    return kSharingViolation;
  }
  if (plan.outcome == RecoveryOutcome::kRefuse) return RefuseCutShort(plan);
  if (plan.outcome == RecoveryOutcome::kPutBack) {
    const RecoveryCopy& copy = copies.found[plan.index].copy;
    int error = WriteAllAt(fd, copy.old_bytes.data(), copy.old_bytes.size(), 0);
    if (error == 0 && ::ftruncate(fd, static_cast<off_t>(copy.old_bytes.size())) != 0) {
      error = errno;
    }
    if (error == 0) error = Sync(fd);
    if (error != 0) {
      NoteOnExit("tnvedit: " + shown + ": a save cut short could not be undone: its old "
                 "contents are kept in " + copies.shown[plan.index] + "; the next run puts "
                 "them back");
      return Fail(error);
    }
  }
  bool removed_stale = true;
  bool removed_put_back = true;
  for (std::size_t i = 0; i < copies.names.size(); ++i) {
    if (plan.fates[i] == CopyFate::kLeave) continue;
    const bool removed = ::unlinkat(directory, copies.names[i].c_str(), 0) == 0;
    if (plan.fates[i] == CopyFate::kPutBack) removed_put_back = removed;
    if (!removed && std::find(plan.stale.begin(), plan.stale.end(), copies.shown[i]) !=
                        plan.stale.end()) {
      removed_stale = false;
    }
  }
  SyncDirectory(directory);
  if (plan.outcome == RecoveryOutcome::kPutBack) {
    NoteOnExit(PutBackWords(shown, copies.shown[plan.index], removed_put_back));
  }
  if (!plan.stale.empty()) NoteOnExit(StaleWords(shown, plan.stale, removed_stale));
  return 0;
}

int PosixHeldFiles::RollForward(int directory, const std::string& directory_path,
                               const std::string& base, bool& placed) {
  placed = false;
  if (NameStem(directory, base) != base) return 0;
  struct stat none {};
  struct stat directory_info {};
  if (::fstat(directory, &directory_info) != 0) return Fail(errno);
  // The newest whole copy that its maker could have put there: this user's,
  // or one whose maker may write the directory.
  std::string newest;
  Fd newest_fd;
  struct timespec newest_time {};
  for (const std::string& name : HelperNames(directory, base, Helper::kWholeCopy)) {
    Fd fd;
    struct stat info {};
    if (TakeAbandoned(directory, name, none, fd, info) != 0 || info.st_nlink != 1) continue;
    std::string digest;
    std::string bytes;
    std::uint64_t size = 0;
    if (!IsWholeCopyName(name, base, digest) ||
        ReadUpTo(fd.Get(), kMostCopyBytes, bytes, size) != 0 || size > kMostCopyBytes ||
        Sha256Hex(bytes) != digest) {
      continue;
    }
    Fd directory_fd;
    const bool trusted = info.st_uid == ::geteuid() ||
                         (OpenAt(directory, ".", O_RDONLY | O_DIRECTORY, directory_fd) == 0 &&
                          UserMayWrite(directory_fd.Get(), info.st_uid));
    if (!trusted) continue;
    if (newest.empty() || info.st_mtim.tv_sec > newest_time.tv_sec ||
        (info.st_mtim.tv_sec == newest_time.tv_sec && info.st_mtim.tv_nsec > newest_time.tv_nsec)) {
      newest = name;
      newest_fd = std::move(fd);
      newest_time = info.st_mtim;
    }
  }
  if (newest.empty()) return 0;
  if (::renameat2(directory, newest.c_str(), directory, base.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno == EEXIST) return 0;  // another run was first: its file is opened
    if ((errno != EINVAL && errno != ENOSYS) ||
        ::linkat(directory, newest.c_str(), directory, base.c_str(), 0) != 0) {
      return errno == EEXIST ? 0 : Fail(errno);
    }
    ::unlinkat(directory, newest.c_str(), 0);
  }
  SyncDirectory(directory);
  placed = true;
  NoteOnExit("tnvedit: " + JoinPath(directory_path, base) + " was missing: a save cut short "
             "had written it whole to " + JoinPath(directory_path, newest) +
             ", which was put in its place");
  return 0;
}

int PosixHeldFiles::ReadAround(const Place& place, std::uint64_t most, bool last_try,
                               std::string& bytes, std::uint64_t& size) {
  const int directory = place.directory.Get();
  const std::string shown = JoinPath(place.directory_path, place.base);
  const bool whole_names = NameStem(directory, place.base) == place.base;
  Fd own;
  struct stat before {};
  if (const int error = OpenRegular(place, O_RDONLY, own, before)) {
    if (error == ENOENT && !last_try && SaveUnderWay(directory, place.base)) return kLookAgain;
    if (error == ENOENT) return kFileNotFound;
    return Fail(error);
  }
  if (!S_ISREG(before.st_mode)) return NotRegular(before.st_mode);
  const std::vector<std::string> listed =
      whole_names ? HelperNames(directory, place.base, Helper::kOldCopy)
                  : std::vector<std::string>();
  Copies copies;
  if (whole_names) {
    const int error =
        LookAtCopies(directory, place.directory_path, place.base, own.Get(), before, false, copies);
    if (error != 0) return Fail(error);
  }
  std::string read;
  int error = ReadUpTo(own.Get(), std::max(most, copies.longest + 1), read, size);
  if (error == EAGAIN) return kLookAgain;
  if (error != 0) return Fail(error);
  const RecoveryPlan plan = PlanRecovery(IdentityOf(before), read, size, copies.found, copies.shown);
  if (plan.outcome == RecoveryOutcome::kWait && !last_try) return kLookAgain;
  if (plan.outcome == RecoveryOutcome::kWait) {
    detail_.system_words = "a save beside it was still under way after waiting for it";
    return kSharingViolation;
  }
  // Nothing may have changed while it was read: no rewrite begun or ended meanwhile.
  struct stat after {};
  if (::fstat(own.Get(), &after) != 0) return Fail(errno);
  const bool same = after.st_size == before.st_size && SameTime(after.st_mtim, before.st_mtim) &&
                    SameTime(after.st_ctim, before.st_ctim) &&
                    (!whole_names ||
                     HelperNames(directory, place.base, Helper::kOldCopy) == listed);
  if (!same && !last_try) return kLookAgain;
  if (!same) {
    detail_.system_words = "it was written again and again while it was read";
    return kSharingViolation;
  }
  if (plan.outcome == RecoveryOutcome::kRefuse) return RefuseCutShort(plan);
  if (!plan.stale.empty()) NoteOnExit(StaleWords(shown, plan.stale, false));
  if (plan.outcome == RecoveryOutcome::kPutBack) {
    const RecoveryCopy& copy = copies.found[plan.index].copy;
    NoteOnExit(ReadAroundWords(shown, copies.shown[plan.index]));
    bytes = copy.old_bytes.substr(0, most);
    size = copy.old_bytes.size();
  } else {
    read.resize(std::min<std::size_t>(read.size(), most));
    bytes = std::move(read);
  }
  return 0;
}

}  // namespace platform
