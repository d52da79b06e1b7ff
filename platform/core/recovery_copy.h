// The recovery copy of a save that rewrites the data file in place, and the
// rules for what a later run does with one, the same on every host.
//
// Before such a save touches the file it writes, beside it, a copy that names
// the file (its identity on the host: device and inode, or volume and file
// ID), and holds both the bytes the file had and the bytes the save writes,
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

// What names one file on its file system.
struct FileIdentity {
  std::uint64_t device = 0;  // device number, or the volume's serial number
  std::uint64_t inode = 0;   // inode number, or the file ID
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
  bool trusted = false;   // made by this user, or by one who may write the file now
  std::string maker;      // who made it, as the lines name them
};

// What a run does with each copy, and as a whole.
enum class CopyFate {
  kLeave,     // not this run's to touch (held, or one of several)
  kRemove,    // unfinished, or stale: removed by a writer where it may
  kSettled,   // whole, this file's and the file is exactly its old bytes: removed quietly
  kPutBack,   // the old bytes go back (in memory for a reader)
};
enum class RecoveryOutcome {
  kClear,    // nothing stands in the way: read the file as it is (after the removals)
  kPutBack,  // put back the copy at `index`, then read
  kWait,     // a copy is held by a live save or a put-back: wait and look again
  kRefuse,   // a copy that may have been cut short cannot be used: stop, file untouched
};
struct RecoveryPlan {
  RecoveryOutcome outcome = RecoveryOutcome::kClear;
  std::vector<CopyFate> fates;  // one for each copy, in the order given
  std::size_t index = 0;        // kPutBack: which copy
  std::string words;            // kRefuse: why, naming the copies (by `shown` names)
  std::vector<std::string> stale;  // the names of stale copies, for the line that says so
};
// Decides what to do with `copies` found beside the file `file` whose bytes
// (its first bytes, see IsMixOf) and size are `bytes` and `size`. `shown`
// gives each copy's name as messages show it.
RecoveryPlan PlanRecovery(const FileIdentity& file, std::string_view bytes, std::uint64_t size,
                          const std::vector<FoundCopy>& copies,
                          const std::vector<std::string>& shown);

// The line a reader gives for a cut-short save it read around.
std::string ReadAroundWords(const std::string& file, const std::string& copy);
// The line a writer gives for a cut-short save it undid; `removed`: the copy too.
std::string PutBackWords(const std::string& file, const std::string& copy, bool removed);
// The line for stale copies left by saves of other contents.
std::string StaleWords(const std::string& file, const std::vector<std::string>& copies,
                       bool removed);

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
