#include "platform/core/recovery_copy.h"

#include <algorithm>
#include <charconv>

namespace platform {

namespace {

constexpr std::string_view kFirstLine = "tnvedit recovery copy 1\n";
constexpr std::size_t kDigestChars = 64;
constexpr std::string_view kWholeSuffix = ".whole";

// Reads "<key> <number>\n" at the front of `rest`, moving past it.
bool TakeNumber(std::string_view& rest, std::string_view key, std::uint64_t& value) {
  if (!rest.starts_with(key) || rest.size() <= key.size() || rest[key.size()] != ' ') return false;
  rest.remove_prefix(key.size() + 1);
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

bool IsHexDigest(std::string_view text) {
  return text.size() == kDigestChars && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// Reads "<key> <size> <digest>\n".
bool TakeContents(std::string_view& rest, std::string_view key, std::uint64_t& size,
                  std::string& digest) {
  if (!TakeNumber(rest, key, size) || !TakeChar(rest, ' ')) return false;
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
    hex += kHex[bytes[i] >> 4];
    hex += kHex[bytes[i] & 15];
  }
  return hex;
}

std::string RecoveryCopyBody(const RecoveryCopy& copy, Digester digest) {
  std::string body(kFirstLine);
  body += "device " + std::to_string(copy.file.device) + "\n";
  body += "inode " + std::to_string(copy.file.inode) + "\n";
  body += "old " + std::to_string(copy.old_bytes.size()) + " " + digest(copy.old_bytes) + "\n";
  body += "new " + std::to_string(copy.new_bytes.size()) + " " + digest(copy.new_bytes) + "\n";
  body += "\n";
  body += copy.old_bytes;
  body += copy.new_bytes;
  return body;
}

CopyState ParseRecoveryCopy(std::string_view bytes, Digester digest, RecoveryCopy& copy) {
  if (!bytes.ends_with(kWholeMark)) return CopyState::kUnfinished;
  std::string_view rest = bytes.substr(0, bytes.size() - kWholeMark.size());
  RecoveryCopy found;
  std::uint64_t old_size = 0;
  std::uint64_t new_size = 0;
  std::string old_digest;
  std::string new_digest;
  if (!rest.starts_with(kFirstLine)) return CopyState::kDamaged;
  rest.remove_prefix(kFirstLine.size());
  if (!TakeNumber(rest, "device", found.file.device) || !TakeChar(rest, '\n') ||
      !TakeNumber(rest, "inode", found.file.inode) || !TakeChar(rest, '\n') ||
      !TakeContents(rest, "old", old_size, old_digest) ||
      !TakeContents(rest, "new", new_size, new_digest) || !TakeChar(rest, '\n')) {
    return CopyState::kDamaged;
  }
  if (old_size > rest.size() || new_size != rest.size() - old_size) return CopyState::kDamaged;
  // Both sizes now fit in `rest`, and so in a size_t on any host.
  found.old_bytes = std::string(rest.substr(0, static_cast<std::size_t>(old_size)));
  found.new_bytes = std::string(rest.substr(static_cast<std::size_t>(old_size)));
  if (digest(found.old_bytes) != old_digest || digest(found.new_bytes) != new_digest) {
    return CopyState::kDamaged;
  }
  copy = std::move(found);
  return CopyState::kWhole;
}

bool IsMixOf(std::string_view file, std::uint64_t file_size, std::string_view old_bytes,
             std::string_view new_bytes) {
  const std::uint64_t shortest = std::min(old_bytes.size(), new_bytes.size());
  const std::uint64_t longest = std::max(old_bytes.size(), new_bytes.size());
  if (file_size < shortest || file_size > longest || file.size() != file_size) return false;
  for (std::size_t i = 0; i < file.size(); ++i) {
    const bool as_old = i < old_bytes.size() && file[i] == old_bytes[i];
    const bool as_new = i < new_bytes.size() && file[i] == new_bytes[i];
    if (!as_old && !as_new) return false;
  }
  return true;
}

bool AclGrantsWrite(const std::vector<AclEntry>& acl, std::uint32_t owner, std::uint32_t group,
                    std::uint32_t uid, const std::vector<std::uint32_t>& groups) {
  if (uid == 0) return true;
  bool mask_write = true;  // without a mask entry nothing is masked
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

RecoveryPlan PlanRecovery(const FileIdentity& file, std::string_view bytes, std::uint64_t size,
                          const std::vector<FoundCopy>& copies,
                          const std::vector<std::string>& shown) {
  RecoveryPlan plan;
  plan.fates.assign(copies.size(), CopyFate::kLeave);
  std::vector<std::size_t> live;       // copies that may tell of a mix of this file
  std::vector<std::string> unusable;   // ... that this run cannot use, with why
  for (std::size_t i = 0; i < copies.size(); ++i) {
    const FoundCopy& found = copies[i];
    if (found.held) {
      plan.outcome = RecoveryOutcome::kWait;
      continue;
    }
    if (!found.readable) {
      unusable.push_back(shown[i] + " (which this user may not read; made by " + found.maker + ")");
      continue;
    }
    if (found.state == CopyState::kUnfinished) {
      plan.fates[i] = CopyFate::kRemove;
      continue;
    }
    if (found.state == CopyState::kDamaged) {
      // Only a maker who may write the file could have left a copy whose
      // file is mixed: another's damaged copy tells of nothing.
      if (!found.trusted) {
        plan.fates[i] = CopyFate::kRemove;
        plan.stale.push_back(shown[i]);
        continue;
      }
      unusable.push_back(shown[i] + " (damaged; made by " + found.maker + ")");
      continue;
    }
    const RecoveryCopy& copy = found.copy;
    if (copy.file != file || !IsMixOf(bytes, size, copy.old_bytes, copy.new_bytes)) {
      plan.fates[i] = CopyFate::kRemove;
      plan.stale.push_back(shown[i]);
      continue;
    }
    if (size == copy.old_bytes.size() && bytes == copy.old_bytes) {
      plan.fates[i] = CopyFate::kSettled;  // nothing of the save reached the file
      continue;
    }
    if (!found.trusted) {
      unusable.push_back(shown[i] + " (made by " + found.maker +
                         ", who may not write the file, so it is not trusted)");
      continue;
    }
    live.push_back(i);
  }
  if (plan.outcome == RecoveryOutcome::kWait) return plan;
  if (!unusable.empty() || live.size() > 1) {
    for (const std::size_t i : live) {
      unusable.push_back(shown[i] + " (made by " + copies[i].maker + ")");
    }
    plan.outcome = RecoveryOutcome::kRefuse;
    plan.words = (unusable.size() > 1 ? "copies of saves cut short lie beside it that this run "
                                        "cannot put back: "
                                      : "a copy of a save cut short lies beside it that this run "
                                        "cannot put back: ") +
                 Listed(unusable) +
                 "; the file may be a mix of two saves. Its maker or root can put a copy back "
                 "by running \"tnvedit load\" (or the editor) on the file; or remove the copies "
                 "once the file is known to be right";
    return plan;
  }
  if (live.size() == 1) {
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

std::string PutBackWords(const std::string& file, const std::string& copy, bool removed) {
  return "tnvedit: " + file + ": a save cut short was undone: the contents from before it were "
         "put back from " + copy +
         (removed ? ", which was then removed"
                  : ", which this user may not remove (it no longer fits the file: it is never "
                    "put back again)");
}

std::string StaleWords(const std::string& file, const std::vector<std::string>& copies,
                       bool removed) {
  return "tnvedit: " + file + ": " + Listed(copies) +
         (copies.size() > 1 ? " are copies" : " is a copy") +
         " of a save cut short that no longer fits the file (it was saved since, or the copy "
         "is another file's): never put back" +
         (removed ? ", removed" : "");
}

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

bool IsWholeCopyName(std::string_view name, std::string_view stem, std::string& digest) {
  std::string prefix(1, '.');
  prefix += stem;
  prefix += '.';
  if (!name.starts_with(prefix) || !name.ends_with(kWholeSuffix)) return false;
  std::string_view middle = name.substr(prefix.size());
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
  return 3 + random_chars + kDigestChars + kWholeSuffix.size();
}

}  // namespace platform
