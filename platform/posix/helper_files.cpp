/*
 * Builds, recognises and clears up the files that stand beside a saved file while it is being
 * saved. NameStem cuts the file's name to a stem that leaves room for the additions, and the other
 * functions take that stem. CreateHelper makes a file and, except for a kept one, holds a flock on
 * it through the caller's descriptor; that lock is the sign of a live save. TakeAbandoned tries
 * for the same lock, so getting it shows that no save holds the file. RemoveAbandonedCopies relies
 * on this to delete leftovers, and MarkWhole renames a finished copy out of its reach.
 */
#include "platform/posix/helper_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/core/recovery_copy.h"
#include "platform/posix/rights.h"

namespace platform {

namespace {

constexpr int kNameAttempts = 100;  // fresh random names tried on a clash
// The most a helper file's name adds to the stem: a whole copy's digest and mark.
const std::size_t kHelperNameExtra = std::max<std::size_t>(6 + kRandomChars,
                                                           WholeCopyNameExtra(kRandomChars));
// Looser than the kRandomChars that RandomSuffix makes, so a name with a random part of another
// length, up to this, is still recognised.
constexpr std::size_t kLongestRandomPart = 32;

bool IsAlphanumeric(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The part of a helper name before the random letters, and the part after.
std::string Prefix(const std::string& stem, Helper kind) {
  // A kept file has no leading dot, so a plain directory listing shows it; the others are hidden.
  return kind == Helper::kKept ? stem + "." : "." + stem + ".";
}
std::string_view Suffix(Helper kind) {
  switch (kind) {
    case Helper::kNewCopy:
      return ".new";
    case Helper::kWholeCopy:
      return ".whole";
    case Helper::kOldCopy:
      return ".old";
    case Helper::kKept:
      return ".kept";
  }
  return "";
}

// Creates a private file under a fresh helper name. 0 or the errno value.
int CreatePrivate(int directory, const std::string& stem, Helper kind, std::string& name, Fd& fd) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    name = HelperName(stem, kind);
    const int error =
        OpenAt(directory, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY, fd, 0600);
    // Only a clash of names is worth another try; any other error would come back the same under a
    // new name.
    if (error != EEXIST) return error;
  }
  return EEXIST;
}

}  // namespace

FileIdentity GenerationOf(int fd, const struct stat& info) {
  FileIdentity identity{static_cast<std::uint64_t>(info.st_dev),
                        static_cast<std::uint64_t>(info.st_ino), 0};
  struct statx born {};
  // The empty path with AT_EMPTY_PATH asks about the descriptor itself, so a rename meanwhile does
  // not matter. The call can succeed without a birth time, hence the look at the mask; the birth
  // then stays 0, which means none. A birth 1 s and 5 ns after the epoch gives 1000000006.
  if (::statx(fd, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &born) == 0 &&
      (born.stx_mask & STATX_BTIME) != 0) {
    // Nanoseconds since 1970, one more so that a birth at that very moment is not "none".
    identity.birth = static_cast<std::uint64_t>(born.stx_btime.tv_sec) * 1000000000u +
                     born.stx_btime.tv_nsec + 1;
  }
  return identity;
}

std::string RandomSuffix() {
  static constexpr char kChars[] =
      "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  unsigned char bytes[kRandomChars];
  std::size_t got = 0;
  // getrandom may be interrupted by a signal or give fewer bytes than asked, so the loop goes on
  // from what it has.
  while (got < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  std::string suffix;
  // 62 is the number of characters in kChars: a byte of 200 gives 200 % 62 = 14, the letter E.
  for (std::size_t i = 0; i < kRandomChars; ++i) suffix += kChars[bytes[i] % 62];
  return suffix;
}

std::string NameStem(int directory, const std::string& base) {
  long limit = ::fpathconf(directory, _PC_NAME_MAX);
  if (limit <= 0) limit = 255;
  // The comparison comes before the subtraction because the sizes are unsigned: a limit below the
  // extra would wrap round to a huge room.
  const std::size_t room = static_cast<std::size_t>(limit) > kHelperNameExtra
                               ? static_cast<std::size_t>(limit) - kHelperNameExtra
                               : 1;
  if (base.size() <= room) return base;
  // base[cut] is the first byte left out. While it is a UTF-8 continuation byte the cut would
  // split a character, so it moves back. With room 10 and a two-byte character at bytes 9 and 10,
  // the cut goes from 10 to 9 and the whole character is dropped.
  std::size_t cut = room;
  while (cut > 1 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;
  return base.substr(0, cut);
}

std::string HelperName(const std::string& stem, Helper kind) {
  return Prefix(stem, kind) + RandomSuffix() + std::string(Suffix(kind));
}

bool IsHelperName(std::string_view name, const std::string& stem, Helper kind) {
  if (kind == Helper::kWholeCopy) {
    std::string digest;
    return IsWholeCopyName(name, stem, digest);
  }
  const std::string prefix = Prefix(stem, kind);
  const std::string_view suffix = Suffix(kind);
  // Asks for at least one random character and keeps prefix and suffix from sharing a byte. For
  // the stem "A", ".A.new" starts with ".A." and ends with ".new", but its 6 bytes are fewer than
  // the 7 of both together.
  if (name.size() <= prefix.size() + suffix.size()) return false;
  if (!name.starts_with(prefix) || !name.ends_with(suffix)) return false;
  const std::string_view middle =
      name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  if (middle.size() > kLongestRandomPart) return false;
  // A dot in the middle part is refused, so the stem "A" does not claim the helper files of a file
  // named "A.B".
  for (const char c : middle) {
    if (!IsAlphanumeric(c)) return false;
  }
  return true;
}

// A directory that cannot be opened or listed gives an empty result, the same as one without such
// files.
std::vector<std::string> HelperNames(int directory, const std::string& stem, Helper kind) {
  std::vector<std::string> found;
  Fd listing_fd;
  if (OpenAt(directory, ".", O_RDONLY | O_DIRECTORY, listing_fd) != 0) return found;
  DIR* listing = ::fdopendir(listing_fd.Get());
  if (listing == nullptr) return found;
  listing_fd.Release();  // the listing owns it now
  while (const dirent* entry = ::readdir(listing)) {
    if (IsHelperName(entry->d_name, stem, kind)) found.emplace_back(entry->d_name);
  }
  ::closedir(listing);
  return found;
}

int CreateHelper(int directory, const std::string& stem, Helper kind, std::string& name, Fd& fd) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    if (const int error = CreatePrivate(directory, stem, kind, name, fd)) return error;
    if (kind == Helper::kKept) return 0;
    // A copy that a later save's clear-up took between its creation and the
    // lock is left to it, and another name taken.
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0 && NameLeadsTo(directory, name, fd.Get())) {
      return 0;
    }
    // Closes the file, and with it drops a lock that was taken on a name already gone, before the
    // next attempt.
    fd.Reset();
  }
  return EEXIST;
}

// A failure after the open leaves `fd` open without the lock, so callers go by the result and not
// by `fd`.
int TakeAbandoned(int directory, const std::string& name, const struct stat& keep, Fd& fd,
                  struct stat& info, bool shared) {
  struct stat seen {};
  // The type is checked before the open, so that a device or FIFO is not opened just to be
  // refused. O_NONBLOCK covers a FIFO put there in between, and the SameInode check below catches
  // any other swap.
  if (::fstatat(directory, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (!S_ISREG(seen.st_mode) || SameInode(seen, keep)) return EPERM;
  if (const int error = OpenAt(directory, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, fd)) {
    return error;
  }
  if (::fstat(fd.Get(), &info) != 0) return errno;
  if (!SameInode(info, seen)) return EPERM;
  if (::flock(fd.Get(), (shared ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) return EBUSY;
  return 0;
}

int MarkWhole(int directory, const std::string& stem, std::string& name, std::string_view bytes) {
  const std::string whole = WholeCopyName(stem, RandomSuffix(), Sha256Hex(bytes));
  // RENAME_NOREPLACE keeps a file that already has the new name. Where the kernel or file system
  // does not know the flag (ENOSYS, EINVAL), a plain rename is done instead. The lock belongs to
  // the open file, not to its name, so it outlasts the rename.
  if (::renameat2(directory, name.c_str(), directory, whole.c_str(), RENAME_NOREPLACE) != 0 &&
      ((errno != EINVAL && errno != ENOSYS) ||
       ::renameat(directory, name.c_str(), directory, whole.c_str()) != 0)) {
    return errno;
  }
  name = whole;
  return 0;
}

void RemoveAbandonedCopies(int directory, const std::string& stem, const struct stat& keep) {
  for (const std::string& name : HelperNames(directory, stem, Helper::kNewCopy)) {
    Fd fd;
    struct stat info {};
    // `fd` lives to the end of this pass, so the name is removed under the lock. A save that
    // created the file but had not locked it yet then finds in CreateHelper that the name no
    // longer leads to its file, and takes another.
    if (TakeAbandoned(directory, name, keep, fd, info) == 0) ::unlinkat(directory, name.c_str(), 0);
  }
}

}  // namespace platform
