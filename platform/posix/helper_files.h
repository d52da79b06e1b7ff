// The helper files a save makes beside the file it saves, their names and
// their clear-up. Named after the file ("STEM" below, see NameStem):
//   ".STEM.<random>.new"  the new copy that takes the file's place
//   ".STEM.<random>.<digest>.whole"  a new copy flushed whole, just before it
//                         takes the file's place (platform/core/recovery_copy.h)
//   ".STEM.<random>.old"  the recovery copy of a save that rewrites the file
//                         in place (platform/core/recovery_copy.h)
//   "STEM.<random>.kept"  a run's records, kept where the file was changed
// Each is created private (mode 0600, exclusively, never through a link).
// The .new and .old copies are locked (flock) for as long as their save
// lives: one that nobody holds locked was left by a save that died.
// Steps answer 0 or an errno value (see descriptors.h).
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/recovery_copy.h"
#include "platform/posix/descriptors.h"

namespace platform {

// What a recovery copy names the file open as `fd` (`info` its stat) by:
// device, inode and, where the file system keeps it (statx), birth time.
FileIdentity GenerationOf(int fd, const struct stat& info);

enum class Helper { kNewCopy, kWholeCopy, kOldCopy, kKept };

// `kRandomChars` letters and digits from the system's random source.
inline constexpr std::size_t kRandomChars = 12;
std::string RandomSuffix();

// What the names of the helper files of `base` (in `directory`) start from:
// the name itself, or, where a helper's name would pass the file system's
// limit on a name, its first bytes (never half a UTF-8 character).
std::string NameStem(int directory, const std::string& base);

// A fresh name of a helper file of the file whose name has the stem `stem`
// (not a whole copy's: see MarkWhole).
std::string HelperName(const std::string& stem, Helper kind);

// Whether `name` is one of the helper names of the stem `stem` (any random part).
bool IsHelperName(std::string_view name, const std::string& stem, Helper kind);

// The names in `directory` that are helper names of `stem` of that kind.
std::vector<std::string> HelperNames(int directory, const std::string& stem, Helper kind);

// Creates a helper file in `directory` under a fresh name (`name`), private;
// a .new or .old copy is also locked for as long as `fd` lives. 0 or the errno value.
int CreateHelper(int directory, const std::string& stem, Helper kind, std::string& name, Fd& fd);

// Opens the helper file `name` in `directory` when it is a regular file, not
// `keep`, that no live save holds (its lock then taken, so no other run takes
// it meanwhile; `shared`: a reader's lock, which only keeps writers out).
// 0 with `fd` and `info` set; else an errno value (EBUSY for one that is
// held, EPERM for anything but a regular file).
int TakeAbandoned(int directory, const std::string& name, const struct stat& keep, Fd& fd,
                  struct stat& info, bool shared = false);

// Renames the flushed new copy `name` in `directory` (bytes `bytes`) to its
// whole copy's name, which `name` then is. 0 or the errno value (the copy
// then keeps its name).
int MarkWhole(int directory, const std::string& stem, std::string& name, std::string_view bytes);

// Removes, in `directory`, the new copies of `stem` that saves which died
// before they were whole left behind, whoever made them, where the directory
// lets this user remove them and this user can tell that no live save holds
// them; never `keep` (the file itself) and never anything but a regular
// file. Only names are removed: nothing found is written. (A whole copy is
// a finished save: the file layer decides its fate.)
void RemoveAbandonedCopies(int directory, const std::string& stem, const struct stat& keep);

}  // namespace platform
