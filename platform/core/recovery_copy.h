// The recovery copy of a save that rewrites the data file in place, and the
// rules for what a later run does with one, the same on every host.
//
// Before such a save touches the file it writes, beside it, a copy that names
// the file (its identity on the host: device, inode and birth time, or volume,
// file ID and creation time: one generation of the file, never another file
// that takes its inode later), and holds both the bytes the file had and the bytes the save writes,
// each with its SHA-256 digest; a mark "whole" is written last, after the rest
// is flushed. The file is rewritten only once that mark is flushed; the copy
// is removed once the rewrite is flushed. A copy that is still there therefore
// tells of a save cut short, and the file may be any mix of the two contents.
//
// What a later run does with such a copy is the file layer's rule
// (file_layer.h); it is decided here, plain data in, plain data out: the
// maker's rights (AclGrantsWrite), and the fate of each copy (PlanRecovery).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The SHA-256 digest of `bytes` in lower-case hex (64 characters); the host's.
using Digester = std::string (*)(std::string_view bytes);
// `count` bytes as lower-case hex, two digits each: how a host writes its digest.
std::string LowerHex(const unsigned char* bytes, std::size_t count);

// What names one file on its file system, for as long as it lives.
struct FileIdentity {
  std::uint64_t device = 0;  // device number, or the volume's serial number
  std::uint64_t inode = 0;   // inode number, or the file ID
  std::uint64_t birth = 0;   // when it was made (a host's ticks), 0 where the system keeps none
  bool operator==(const FileIdentity&) const = default;
};

// What a recovery copy holds.
struct RecoveryCopy {
  FileIdentity file;
  std::string old_bytes;  // the whole file before the save
  std::string new_bytes;  // the whole file the save writes
};

// The mark written last: a copy ends with it once it is whole.
inline constexpr std::string_view kWholeMark = "whole\n";

// The bytes of `copy` before its mark: a header (identity, sizes, digests),
// then the old bytes, then the new. The mark follows once these are flushed.
std::string RecoveryCopyBody(const RecoveryCopy& copy, Digester digest);

// The most bytes of a copy's header (identity, sizes, digests, blank line).
inline constexpr std::size_t kMostHeaderBytes = 512;

// What a copy's header says: the file it names and the sizes of its two contents.
struct RecoveryHeader {
  FileIdentity file;
  std::uint64_t old_size = 0;
  std::uint64_t new_size = 0;
  std::string old_digest;
  std::string new_digest;
  std::size_t length = 0;  // of the header itself: the old bytes start there
};
// Reads the header at the front of `bytes` (a copy's first bytes). False
// where they hold no header this program writes.
bool ParseRecoveryHeader(std::string_view bytes, RecoveryHeader& header);

// What the bytes of a file found by a recovery copy's name are.
enum class CopyState {
  kWhole,       // a body whose sizes and digests agree, then the mark
  kUnfinished,  // no mark at its end (the save died before its rewrite began)
  kDamaged,     // marked, but not a body this program writes: never put back
};
// Reads a recovery copy from its bytes; `copy` is filled when kWhole.
CopyState ParseRecoveryCopy(std::string_view bytes, Digester digest, RecoveryCopy& copy);

// Whether `file` (the file's first bytes; `file_size` its size) is a mix of
// exactly `old_bytes` and `new_bytes`: its size between theirs, every byte
// the old or the new one at its offset. `file` must hold its first
// max(old, new) bytes where it has them.
bool IsMixOf(std::string_view file, std::uint64_t file_size, std::string_view old_bytes,
             std::string_view new_bytes);

// ---- the rights that make a maker trusted ----

enum class AclTag { kOwner, kUser, kOwningGroup, kGroup, kMask, kOther };
struct AclEntry {
  AclTag tag = AclTag::kOther;
  std::uint32_t id = 0;  // kUser, kGroup: whose
  bool write = false;
};
// Whether the user `uid`, with the groups `groups` (its primary group
// among them), may write a file owned by `owner`:`group` whose access ACL
// (or, without one, its mode bits as an ACL) is `acl`, by the POSIX ACL
// access check: owner entry, else a named user entry (under the mask), else
// any matching group entry that grants it (under the mask), else other.
// Root (uid 0) may.
bool AclGrantsWrite(const std::vector<AclEntry>& acl, std::uint32_t owner, std::uint32_t group,
                    std::uint32_t uid, const std::vector<std::uint32_t>& groups);

// ---- what a run does with the copies found beside its file ----

// A copy found beside the file, as the host saw it.
struct FoundCopy {
  std::string name;
  bool held = false;      // a live save (or a put-back) holds it: wait for it
  bool readable = false;  // its bytes were read (when not held)
  CopyState state = CopyState::kUnfinished;
  RecoveryCopy copy;      // when kWhole
  // A writer's copy: made by this user or by one who may write the file now,
  // and writable by none who may not. Nothing else at a copy's name counts.
  bool trusted = false;
  // Its name may be another file's (the file's own name too long to carry
  // it): it counts only where its header names this file.
  bool by_identity = false;
  std::string maker;      // who made it, as the lines name them
};

// What a run does with each copy, and as a whole.
enum class CopyFate {
  kLeave,     // not this run's to touch (held, unusable, or maybe another file's)
  kIgnore,    // not a writer's copy: never read, never touched, named once
  kRetire,    // unfinished, or of another file: retired by a writer where it may
  kSettled,   // of this very file, nothing of it to put back: a writer must retire it
  kPutBack,   // the old bytes go back (in memory for a reader), then as kSettled
};
enum class RecoveryOutcome {
  kClear,    // nothing stands in the way: read the file as it is (after the retirements)
  kPutBack,  // put back the copy at `index`, then read
  kWait,     // a writer's copy is held, or (for a reader) unreadable: wait and look again
  kRefuse,   // a copy that may have been cut short cannot be used: stop, file untouched
};
struct RecoveryPlan {
  RecoveryOutcome outcome = RecoveryOutcome::kClear;
  std::vector<CopyFate> fates;  // one for each copy, in the order given
  std::size_t index = 0;        // kPutBack: which copy
  std::string words;            // kRefuse (and kWait, should it last): why, naming the copies
  std::vector<std::string> stale;    // the names of stale copies, for the line that says so
  std::vector<std::string> ignored;  // copies that are no writer's, with their makers
};
// Decides what to do with `copies` found beside the file `file` whose bytes
// (its first bytes, see IsMixOf) and size are `bytes` and `size`, for a
// `reader` or a writer. `shown` gives each copy's name as messages show it.
RecoveryPlan PlanRecovery(const FileIdentity& file, std::string_view bytes, std::uint64_t size,
                          const std::vector<FoundCopy>& copies,
                          const std::vector<std::string>& shown, bool reader);

// What became of a copy a writer retires.
enum class Retired {
  kRemoved,   // its name is gone
  kMadeCold,  // emptied in place, as a journal is made cold: it tells of nothing now
  kKept,      // neither: it lies there as it was
};

// The line a reader gives for a cut-short save it read around.
std::string ReadAroundWords(const std::string& file, const std::string& copy);
// The line a writer gives for a cut-short save it undid, and what became of the copy.
std::string PutBackWords(const std::string& file, const std::string& copy, Retired retired);
// The line for stale copies left by saves of other contents.
std::string StaleWords(const std::string& file, const std::vector<std::string>& copies,
                       bool removed);
// The line for files at copies' names that no writer of the file made.
std::string IgnoredWords(const std::string& file, const std::vector<std::string>& copies);

}  // namespace platform

namespace platform {

// ---- a whole new copy: a save flushed, not yet in the file's place ----
//
// A save that replaces the file renames its flushed new copy to
// ".STEM.<random>.<digest>.whole" before it puts it in place. Found alone
// (no file by its name), such a copy is a finished save: the next writer puts
// it in place when its bytes still have that digest.

// The name of the whole copy of `stem` with the random part `random` and the
// digest `digest` of its bytes.
std::string WholeCopyName(std::string_view stem, std::string_view random, std::string_view digest);
// Whether `name` is a whole copy's name for `stem`: its digest in `digest`.
bool IsWholeCopyName(std::string_view name, std::string_view stem, std::string& digest);
// The longest part a whole copy's name adds to the stem, random part of
// `random_chars`.
std::size_t WholeCopyNameExtra(std::size_t random_chars);

}  // namespace platform
