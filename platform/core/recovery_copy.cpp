/*
 * Builds and reads the copies that hold a file's contents from before and after a save, and
 * decides what the copies found for a file mean for it. RecoveryCopyBody writes a text header
 * followed by both contents; ParseRecoveryCopy accepts them again only when the end mark, the
 * sizes and the digests agree. PlanRecovery sorts the copies found and compares each whole one
 * with the file through FateOfWhole and IsMixOf. Nothing here opens a file or keeps state between
 * calls: the findings come in as arguments, and the plan and its messages go out as values.
 */
#include "platform/core/recovery_copy.h"

#include <algorithm>
#include <charconv>

namespace platform {

namespace {

// The whole line is compared, format number included, so a header with another number does not
// parse.
constexpr std::string_view kFirstLine = "tnvedit recovery copy 2\n";
constexpr std::size_t kDigestChars = 64;
constexpr std::string_view kWholeSuffix = ".whole";

// Reads "<key> <number>\n" at the front of `rest`, moving past it.
bool TakeNumber(std::string_view& rest, std::string_view key, std::uint64_t& value) {
  if (!rest.starts_with(key) || rest.size() <= key.size() || rest[key.size()] != ' ') return false;
  // From here on a failure leaves `rest` without its key, so a caller must give up rather than try
  // another key.
  rest.remove_prefix(key.size() + 1);
  // Reading stops at the first character that is no digit and leaves it to the caller: a newline
  // after a plain number, a space before a digest. A sign, a leading blank or a value past 64 bits
  // fails.
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  if (error != std::errc() || end == rest.data()) return false;
  rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
  return true;
}

bool TakeChar(std::string_view& rest, char c) {
  if (rest.empty() || rest.front() != c) return false;
  rest.remove_prefix(1);
  return true;
}

// Capital digits are refused: LowerHex writes small ones, and digests are compared as text, where
// "AB" and "ab" differ.
bool IsHexDigest(std::string_view text) {
  return text.size() == kDigestChars && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// Reads "<key> <size> <digest>\n".
bool TakeContents(std::string_view& rest, std::string_view key, std::uint64_t& size,
                  std::string& digest) {
  if (!TakeNumber(rest, key, size) || !TakeChar(rest, ' ')) return false;
  // The 1 is for the newline that must follow the digest.
  if (rest.size() < kDigestChars + 1 || !IsHexDigest(rest.substr(0, kDigestChars))) return false;
  digest = std::string(rest.substr(0, kDigestChars));
  rest.remove_prefix(kDigestChars);
  return TakeChar(rest, '\n');
}

bool IsAlphanumeric(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The names of `names` joined for a line: "a, b and c".
std::string Listed(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
    text += names[i];
  }
  return text;
}

}  // namespace

std::string LowerHex(const unsigned char* bytes, std::size_t count) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (std::size_t i = 0; i < count; ++i) {
    // Two digits for every byte, leading zero included (10 gives "0a"), so a digest of 32 bytes
    // fills exactly the 64 characters IsHexDigest asks for.
    hex += kHex[bytes[i] >> 4];
    hex += kHex[bytes[i] & 15];
  }
  return hex;
}

// The end mark kWholeMark is not part of the result; ParseRecoveryCopy takes a copy without it as
// unfinished. The order of the lines is fixed, since ParseRecoveryHeader reads them in this order
// only.
std::string RecoveryCopyBody(const RecoveryCopy& copy, Digester digest) {
  std::string body(kFirstLine);
  body += "device " + std::to_string(copy.file.device) + "\n";
  body += "inode " + std::to_string(copy.file.inode) + "\n";
  body += "birth " + std::to_string(copy.file.birth) + "\n";
  body += "old " + std::to_string(copy.old_bytes.size()) + " " + digest(copy.old_bytes) + "\n";
  body += "new " + std::to_string(copy.new_bytes.size()) + " " + digest(copy.new_bytes) + "\n";
  body += "\n";
  body += copy.old_bytes;
  body += copy.new_bytes;
  return body;
}

bool ParseRecoveryHeader(std::string_view bytes, RecoveryHeader& header) {
  // Only the first kMostHeaderBytes are looked at, so the front of a large copy is enough to read
  // its header. A header that runs past the limit fails.
  std::string_view rest = bytes.substr(0, std::min(bytes.size(), kMostHeaderBytes));
  RecoveryHeader found;
  if (!rest.starts_with(kFirstLine)) return false;
  rest.remove_prefix(kFirstLine.size());
  if (!TakeNumber(rest, "device", found.file.device) || !TakeChar(rest, '\n') ||
      !TakeNumber(rest, "inode", found.file.inode) || !TakeChar(rest, '\n') ||
      !TakeNumber(rest, "birth", found.file.birth) || !TakeChar(rest, '\n') ||
      !TakeContents(rest, "old", found.old_size, found.old_digest) ||
      !TakeContents(rest, "new", found.new_size, found.new_digest) || !TakeChar(rest, '\n')) {
    return false;
  }
  // What was read is the limited view less what remains of it; the old contents start at this
  // offset.
  found.length = std::min(bytes.size(), kMostHeaderBytes) - rest.size();
  header = std::move(found);
  return true;
}

CopyState ParseRecoveryCopy(std::string_view bytes, Digester digest, RecoveryCopy& copy) {
  // Tested before the header, because the two failures part ways in PlanRecovery: an unfinished
  // copy is retired, a damaged one leads to a refusal.
  if (!bytes.ends_with(kWholeMark)) return CopyState::kUnfinished;
  const std::string_view body = bytes.substr(0, bytes.size() - kWholeMark.size());
  RecoveryHeader header;
  if (!ParseRecoveryHeader(body, header)) return CopyState::kDamaged;
  const std::string_view rest = body.substr(header.length);
  // The first test keeps the subtraction from wrapping below zero, and no sum of two sizes from
  // the header is formed that could overflow. With 10 bytes left and an old size of 4, the new
  // size must be exactly 6.
  if (header.old_size > rest.size() || header.new_size != rest.size() - header.old_size) {
    return CopyState::kDamaged;
  }
  // Both sizes now fit in `rest`, and so in a size_t on any host.
  RecoveryCopy found;
  found.file = header.file;
  found.old_bytes = std::string(rest.substr(0, static_cast<std::size_t>(header.old_size)));
  found.new_bytes = std::string(rest.substr(static_cast<std::size_t>(header.old_size)));
  // Sizes can agree while bytes have changed, so `copy` is filled only after both digests match.
  if (digest(found.old_bytes) != header.old_digest ||
      digest(found.new_bytes) != header.new_digest) {
    return CopyState::kDamaged;
  }
  copy = std::move(found);
  return CopyState::kWhole;
}

// True when each byte of the file equals the old or the new contents at the same place, as a
// rewrite in place that stopped partway would leave it. With old "abcd" and new "abXYZ", "abXd" is
// a mix and "abQd" is not. The old or the new contents in full pass as well, so FateOfWhole tests
// for the old ones separately.
bool IsMixOf(std::string_view file, std::uint64_t file_size, std::string_view old_bytes,
             std::string_view new_bytes) {
  const std::uint64_t shortest = std::min(old_bytes.size(), new_bytes.size());
  const std::uint64_t longest = std::max(old_bytes.size(), new_bytes.size());
  // A size outside the two lengths is answered without looking at the bytes. Within them `file`
  // must hold all `file_size` bytes, or the answer is false.
  if (file_size < shortest || file_size > longest || file.size() != file_size) return false;
  for (std::size_t i = 0; i < file.size(); ++i) {
    const bool as_old = i < old_bytes.size() && file[i] == old_bytes[i];
    const bool as_new = i < new_bytes.size() && file[i] == new_bytes[i];
    if (!as_old && !as_new) return false;
  }
  return true;
}

// The first class that matches decides, even when it denies: owner, named user, groups, then
// others. An owner whose own entry lacks write is refused although a group entry would grant it.
// The mask limits named users and groups, not the owner or others.
bool AclGrantsWrite(const std::vector<AclEntry>& acl, std::uint32_t owner, std::uint32_t group,
                    std::uint32_t uid, const std::vector<std::uint32_t>& groups) {
  if (uid == 0) return true;
  bool mask_write = true;  // without a mask entry nothing is masked
  // Looked up first, since the mask entry may stand anywhere in the list and the tests below need
  // it.
  for (const AclEntry& entry : acl) {
    if (entry.tag == AclTag::kMask) mask_write = entry.write;
  }
  const auto in_groups = [&](std::uint32_t gid) {
    return std::find(groups.begin(), groups.end(), gid) != groups.end();
  };
  for (const AclEntry& entry : acl) {
    if (entry.tag == AclTag::kOwner && uid == owner) return entry.write;
  }
  for (const AclEntry& entry : acl) {
    if (entry.tag == AclTag::kUser && entry.id == uid) return entry.write && mask_write;
  }
  // Groups differ from the other classes: one matching entry that grants write is enough, whatever
  // the others say. If some match and none grants, the entry for others is not consulted.
  bool group_matched = false;
  for (const AclEntry& entry : acl) {
    const bool matches = (entry.tag == AclTag::kOwningGroup && in_groups(group)) ||
                         (entry.tag == AclTag::kGroup && in_groups(entry.id));
    if (!matches) continue;
    group_matched = true;
    if (entry.write && mask_write) return true;
  }
  if (group_matched) return false;
  for (const AclEntry& entry : acl) {
    if (entry.tag == AclTag::kOther) return entry.write;
  }
  return false;
}

namespace {

// Where the copy `found` (a writer's, read whole) leaves the file: its fate,
// and whether it is stale or may tell of a mix (`live`).
CopyFate FateOfWhole(const FileIdentity& file, std::string_view bytes, std::uint64_t size,
                     const FoundCopy& found, bool& stale, bool& live) {
  const RecoveryCopy& copy = found.copy;
  stale = false;
  live = false;
  if (copy.file != file) {
    // Another generation of the file, or another file: never this one's again.
    stale = !found.by_identity;
    return found.by_identity ? CopyFate::kLeave : CopyFate::kRetire;
  }
  // Some byte or the length fits neither contents, so the file has changed in a way this save does
  // not explain, and putting the old contents back would overwrite that.
  if (!IsMixOf(bytes, size, copy.old_bytes, copy.new_bytes)) {
    stale = true;
    return CopyFate::kSettled;
  }
  if (size == copy.old_bytes.size() && bytes == copy.old_bytes) {
    return CopyFate::kSettled;  // nothing of the save reached the file
  }
  // A file that holds the new contents in full also gets here unless they equal the old ones, so a
  // copy still present then leads to the old contents being put back. The fate kLeave is
  // provisional: PlanRecovery changes it when this is the only live copy.
  live = true;
  return CopyFate::kLeave;
}

// The words of a refusal for the copies `unusable` (with why each).
std::string RefusalWords(const std::vector<std::string>& unusable, bool some_unreadable) {
  const bool several = unusable.size() > 1;
  std::string words = (several ? "copies of saves cut short lie beside it that this run cannot "
                                 "use: "
                               : "a copy of a save cut short lies beside it that this run cannot "
                                 "use: ") +
                      Listed(unusable) + "; the file may be a mix of two saves.";
  if (some_unreadable) {
    words += " Who may read the copy (its maker, or root) can put it back by running "
             "\"tnvedit load\" on the file.";
  }
  return words + " Once the file is known to be right, remove " + (several ? "them" : "it");
}

}  // namespace

// Gives each copy a fate in one pass, then settles one outcome: waiting outranks refusing, and
// refusing outranks putting back. `shown` runs parallel to `copies` and needs a name for each of
// them. One whole copy that fits the file gives kPutBack; the same copy beside a damaged one gives
// kRefuse, with both named in the words.
RecoveryPlan PlanRecovery(const FileIdentity& file, std::string_view bytes, std::uint64_t size,
                          const std::vector<FoundCopy>& copies,
                          const std::vector<std::string>& shown, bool reader) {
  RecoveryPlan plan;
  plan.fates.assign(copies.size(), CopyFate::kLeave);
  std::vector<std::size_t> live;       // copies that may tell of a mix of this file
  std::vector<std::string> unusable;   // ... that this run cannot use, with why
  bool wait = false;
  bool some_unreadable = false;
  for (std::size_t i = 0; i < copies.size(); ++i) {
    const FoundCopy& found = copies[i];
    // Tested before all else, so that a copy without trust can neither make the run wait nor cause
    // a refusal.
    if (!found.trusted) {
      plan.fates[i] = CopyFate::kIgnore;
      if (!found.by_identity) plan.ignored.push_back(shown[i] + " (made by " + found.maker + ")");
    } else if (found.held) {
      // A held copy keeps kLeave and its contents are not judged.
      wait = true;
    } else if (!found.readable) {
      // A writer's journal this run cannot read: a reader waits for it to go.
      unusable.push_back(shown[i] + " (which this user may not read; made by " + found.maker +
                         ")");
      some_unreadable = true;
      wait = wait || reader;
    } else if (found.state == CopyState::kUnfinished) {
      // It offers nothing to put back, so it does not count towards a refusal.
      plan.fates[i] = CopyFate::kRetire;
    } else if (found.state == CopyState::kDamaged) {
      unusable.push_back(shown[i] + " (damaged; made by " + found.maker + ")");
    } else {
      bool stale = false;
      bool fits = false;
      plan.fates[i] = FateOfWhole(file, bytes, size, found, stale, fits);
      if (stale) plan.stale.push_back(shown[i]);
      if (fits) live.push_back(i);
    }
  }
  // Two live copies are refused like an unusable one: the file's bytes fit both, and nothing here
  // tells which old contents are the right ones. The live copies join the list so that the message
  // names every copy in question.
  if (!unusable.empty() || live.size() > 1) {
    for (const std::size_t i : live) {
      unusable.push_back(shown[i] + " (made by " + copies[i].maker + ")");
    }
    plan.words = RefusalWords(unusable, some_unreadable);
    plan.outcome = RecoveryOutcome::kRefuse;
  }
  // Waiting replaces a refusal as the outcome, but the words of the refusal stay in the plan.
  if (wait) {
    plan.outcome = RecoveryOutcome::kWait;
  } else if (plan.outcome != RecoveryOutcome::kRefuse && live.size() == 1) {
    plan.outcome = RecoveryOutcome::kPutBack;
    plan.index = live[0];
    plan.fates[live[0]] = CopyFate::kPutBack;
  }
  return plan;
}

std::string ReadAroundWords(const std::string& file, const std::string& copy) {
  return "tnvedit: " + file + ": a save was cut short: what was read is the file's contents "
         "from before it, kept in " + copy + "; the next save (or a load) puts them back";
}

// For a copy neither removed nor emptied nothing is added, so the message does not claim that it
// is gone.
std::string PutBackWords(const std::string& file, const std::string& copy, Retired retired) {
  return "tnvedit: " + file + ": a save cut short was undone: the contents from before it were "
         "put back from " + copy +
         (retired == Retired::kRemoved    ? ", which was then removed"
          : retired == Retired::kMadeCold ? ", which was then emptied (this user may not remove "
                                            "it; it tells of nothing now)"
                                          : "");
}

// Needs at least one name, or the sentence has no subject; `removed` speaks for all of them
// together.
std::string StaleWords(const std::string& file, const std::vector<std::string>& copies,
                       bool removed) {
  return "tnvedit: " + file + ": " + Listed(copies) +
         (copies.size() > 1 ? " are copies" : " is a copy") +
         " of a save cut short that no longer fits the file (it was saved since, or the copy "
         "is of an earlier file by its name): never put back" +
         (removed ? ", removed" : "");
}

std::string IgnoredWords(const std::string& file, const std::vector<std::string>& copies) {
  return "tnvedit: " + file + ": " + Listed(copies) +
         (copies.size() > 1 ? " lie by the names of copies of saves cut short, but are no "
                              "copies that a writer of the file made: ignored"
                            : " lies by the name of a copy of a save cut short, but is no copy "
                              "that a writer of the file made: ignored");
}

// Stem "a.txt" and random part "x7" give ".a.txt.x7.", then the digest and ".whole".
// IsWholeCopyName reads this back only if the random part is 1 to 32 letters or digits and the
// digest 64 small hex digits.
std::string WholeCopyName(std::string_view stem, std::string_view random,
                          std::string_view digest) {
  // Appended piece by piece: "." + std::string(...) makes GCC 12 warn falsely
  // (-Wrestrict) inside libstdc++ in optimised builds.
  std::string name(1, '.');
  for (const std::string_view part : {stem, std::string_view("."), random, std::string_view("."),
                                      digest, kWholeSuffix}) {
    name += part;
  }
  return name;
}

// The name is taken apart from both ends, with the stem given, because a stem may hold dots itself
// and a search for dots could split it wrongly.
bool IsWholeCopyName(std::string_view name, std::string_view stem, std::string& digest) {
  std::string prefix(1, '.');
  prefix += stem;
  prefix += '.';
  if (!name.starts_with(prefix) || !name.ends_with(kWholeSuffix)) return false;
  std::string_view middle = name.substr(prefix.size());
  // The 2 is for the dot before the digest and at least one random character, 72 characters in
  // all. Without this test the subtractions below could wrap.
  if (middle.size() < kWholeSuffix.size() + kDigestChars + 2) return false;
  middle.remove_suffix(kWholeSuffix.size());
  const std::string_view hex = middle.substr(middle.size() - kDigestChars);
  const std::string_view random = middle.substr(0, middle.size() - kDigestChars - 1);
  if (middle[random.size()] != '.' || !IsHexDigest(hex) || random.empty() || random.size() > 32 ||
      !std::all_of(random.begin(), random.end(), IsAlphanumeric)) {
    return false;
  }
  digest = std::string(hex);
  return true;
}

std::size_t WholeCopyNameExtra(std::size_t random_chars) {
  // The 3 are the dots before the stem, the random part and the digest; the suffix counts its own.
  // With 8 random characters the name is 3 + 8 + 64 + 6 = 81 characters longer than the stem.
  return 3 + random_chars + kDigestChars + kWholeSuffix.size();
}

}  // namespace platform
