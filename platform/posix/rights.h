// What the recovery rules need from the system beyond files: whether a user
// may write a file by its real rights (its access ACL through libacl, the
// user's groups from the user database as they are now). The digest,
// Sha256Hex (platform/core/host.h), is libmd's SHA-256 here (a small library:
// OpenSSL's libcrypto cost the editor's start two dialogs' worth of
// instructions and a megabyte of memory, to be loaded).
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "platform/core/host.h"

namespace platform {

// Whether the user `uid` may write the file open as `fd` now: its owner,
// ACL entries and mask, and the groups the user database gives `uid` today
// (a user it does not know has none). Root may. False when the rights
// cannot be read.
bool UserMayWrite(int fd, uid_t uid);

// The user `uid` as lines name it: "name (uid N)", or "uid N".
std::string UserWords(uid_t uid);

}  // namespace platform
