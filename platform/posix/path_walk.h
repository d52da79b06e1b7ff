// The safe walk of a path: one component at a time from the current directory
// (or the root), symbolic links followed by hand as the kernel does with
// fs.protected_symlinks, whatever the machine's setting: in a directory that
// is sticky and writable by all, only a link owned by the user running the
// program or by the directory's owner. At most 40 links in all.
// Steps answer 0 or an errno value (see descriptors.h).
#pragma once

#include <sys/stat.h>

#include <deque>
#include <string>
#include <string_view>

#include "platform/posix/descriptors.h"

namespace platform {

// Whether a failure to look at a name says only that the system could not
// look (no descriptor or memory to spare, a failing disk), not what is there.
bool CannotLook(int error_number);

// The components of `path`, without empty ones and ".".
std::deque<std::string> Components(std::string_view path);

// `name` inside the directory `path` ("" is the current directory).
std::string JoinPath(const std::string& path, const std::string& name);

// Whether a symbolic link (`link`) in `directory` may be followed: in a
// sticky directory writable by all only a link of this user or of the
// directory's owner.
bool LinkMayBeFollowed(const struct stat& link, const struct stat& directory);

// Where a name leads: the directory of its last component and that component.
struct Place {
  Fd directory;                // O_PATH
  std::string directory_path;  // as messages name it: "" the current directory
  std::string base;
  bool exists = false;
  struct stat info {};  // the last component, when it exists (never a link)
  // When the walk fails with ENOTDIR: the part of the path that stopped it
  // and why, in a few words ("menus/ok.DAT is a file, not a directory").
  std::string not_found_words;
};

// Walks `name` (see above). The last component need not exist. 0, or the
// errno value (EACCES for a link that may not be followed, with
// `refused_link` set; EISDIR where the name ends in a directory).
int FindPlace(std::string_view name, Place& place, bool& refused_link);

// Opens the file at `place` without following a link: 0 with `fd` and `info`
// set (whether it is a regular file is the caller's check), or the errno value.
int OpenRegular(const Place& place, int flags, Fd& fd, struct stat& info);

}  // namespace platform
