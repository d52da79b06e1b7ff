/*
 * Decides whether a user may write an open file, names users in text and digests bytes with
 * SHA-256. For the write check, fstat gives the file's owner and group, the ACL is reduced to
 * plain entries, and the user database gives the groups; AclGrantsWrite weighs them together.
 * Nothing is kept here between calls, so each check asks the system again.
 */
#include "platform/posix/rights.h"

#include <acl/libacl.h>
#include <grp.h>
#include <pwd.h>
#include <sha2.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/core/recovery_copy.h"

namespace platform {

namespace {

// The password database's entry of `uid`: its name and primary group. False
// when it has none.
bool LookUpUser(uid_t uid, std::string& name, gid_t& group) {
  // The strings in entry point into this buffer, so the name is copied out before returning. An
  // entry too large for it fails the lookup, and the user counts as unknown.
  std::vector<char> buffer(16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
    return false;
  }
  name = entry.pw_name;
  group = entry.pw_gid;
  return true;
}

// The groups the user database gives `uid` now, its primary group among them.
std::vector<std::uint32_t> GroupsOf(uid_t uid) {
  std::string name;
  gid_t primary = 0;
  if (!LookUpUser(uid, name, primary)) return {};
  int count = 64;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  // When the array is too small, the call fails and sets count to the number needed: with 70
  // groups, 64 slots fail, the array grows to 70 and the next call succeeds.
  while (::getgrouplist(name.c_str(), primary, groups.data(), &count) < 0) {
    groups.resize(static_cast<std::size_t>(count));
  }
  groups.resize(static_cast<std::size_t>(count));
  return {groups.begin(), groups.end()};
}

// The access ACL of the file open as `fd` as plain entries (the mode bits
// as an ACL where it has none). False when it cannot be read.
bool ReadAcl(int fd, std::vector<AclEntry>& entries) {
  acl_t acl = ::acl_get_fd(fd);
  if (acl == nullptr) return false;
  acl_entry_t entry = nullptr;
  bool ok = true;
  for (int which = ACL_FIRST_ENTRY; ::acl_get_entry(acl, which, &entry) == 1;
       which = ACL_NEXT_ENTRY) {
    acl_tag_t tag = ACL_UNDEFINED_TAG;
    acl_permset_t permissions = nullptr;
    if (::acl_get_tag_type(entry, &tag) != 0 || ::acl_get_permset(entry, &permissions) != 0) {
      ok = false;
      break;
    }
    AclEntry plain;
    plain.write = ::acl_get_perm(permissions, ACL_WRITE) == 1;
    switch (tag) {
      case ACL_USER_OBJ: plain.tag = AclTag::kOwner; break;
      case ACL_GROUP_OBJ: plain.tag = AclTag::kOwningGroup; break;
      case ACL_MASK: plain.tag = AclTag::kMask; break;
      case ACL_OTHER: plain.tag = AclTag::kOther; break;
      case ACL_USER:
      case ACL_GROUP: {
        plain.tag = tag == ACL_USER ? AclTag::kUser : AclTag::kGroup;
        void* qualifier = ::acl_get_qualifier(entry);
        if (qualifier == nullptr) {
          ok = false;
          break;
        }
        plain.id = tag == ACL_USER ? *static_cast<uid_t*>(qualifier) : *static_cast<gid_t*>(qualifier);
        ::acl_free(qualifier);
        break;
      }
      default:
        ok = false;
    }
    // A break inside the switch leaves only the switch; this one ends the loop, and the ACL is
    // still freed below. Entries already added stay in the list.
    if (!ok) break;
    entries.push_back(plain);
  }
  ::acl_free(acl);
  return ok;
}

}  // namespace

std::string Sha256Hex(std::string_view bytes) {
  SHA2_CTX context;
  ::SHA256Init(&context);
  ::SHA256Update(&context, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  std::uint8_t digest[SHA256_DIGEST_LENGTH];
  ::SHA256Final(digest, &context);
  return LowerHex(digest, SHA256_DIGEST_LENGTH);
}

bool UserMayWrite(int fd, uid_t uid) {
  if (uid == 0) return true;
  struct stat info {};
  std::vector<AclEntry> acl;
  if (::fstat(fd, &info) != 0 || !ReadAcl(fd, acl)) return false;
  // The owner and owning-group entries carry no id of their own, so the file's ids go along with
  // them.
  return AclGrantsWrite(acl, info.st_uid, info.st_gid, uid, GroupsOf(uid));
}

std::string UserWords(uid_t uid) {
  std::string name;
  gid_t group = 0;
  if (LookUpUser(uid, name, group)) return name + " (uid " + std::to_string(uid) + ")";
  return "uid " + std::to_string(uid);
}

}  // namespace platform
