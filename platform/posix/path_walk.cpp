#include "platform/posix/path_walk.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "platform/core/dos_errors.h"

namespace platform {

namespace {

constexpr int kMaxLinkHops = 40;  // as the kernel's own limit

// Where a walk stands: the directory reached, its path for messages, the
// components still to walk and the links followed so far.
struct Walk {
  Fd directory;
  std::string path;
  std::deque<std::string> parts;
  int hops = 0;
};

// The directory a walk starts from: the root for an absolute name, else the
// current one. 0 or the errno value.
// GCC 12 at -O3 takes the assignment of a short text to the string, once
// inlined into the walk, for a copy onto itself (-Wrestrict inside
// libstdc++'s char_traits; a false alarm, GCC bug 105329): silenced here only.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
int StartAt(bool absolute, Walk& walk) {
  walk.directory = Fd(::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!walk.directory.Valid()) return errno;
  walk.path = absolute ? "/" : "";
  return 0;
}
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// Follows the link `part` (`info`) of the walk's directory: its target's
// components go before those still to walk. 0 or the errno value.
int FollowLink(const std::string& part, const struct stat& info, Walk& walk, bool& refused_link) {
  if (++walk.hops > kMaxLinkHops) return ELOOP;
  struct stat directory_info {};
  if (::fstat(walk.directory.Get(), &directory_info) != 0) return errno;
  if (!LinkMayBeFollowed(info, directory_info)) {
    refused_link = true;
    return EACCES;
  }
  std::vector<char> target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
  const ssize_t length =
      ::readlinkat(walk.directory.Get(), part.c_str(), target.data(), target.size());
  if (length < 0) return errno;
  if (static_cast<std::size_t>(length) == target.size()) return ENAMETOOLONG;
  const std::string_view link(target.data(), static_cast<std::size_t>(length));
  if (link.empty()) return ENOENT;
  std::deque<std::string> spliced = Components(link);
  if (spliced.empty() && link.front() != '/') return EISDIR;  // "." or "./"
  spliced.insert(spliced.end(), walk.parts.begin(), walk.parts.end());
  walk.parts = std::move(spliced);
  if (walk.parts.empty()) return EISDIR;  // the root itself
  return link.front() == '/' ? StartAt(true, walk) : 0;
}

// Steps into the directory `part` (`info`) of the walk's directory. 0 or the errno value.
int EnterDirectory(const std::string& part, const struct stat& info, Walk& walk) {
  if (!S_ISDIR(info.st_mode)) return ENOTDIR;
  Fd next;
  if (const int error = OpenAt(walk.directory.Get(), part, O_PATH | O_DIRECTORY | O_NOFOLLOW, next)) {
    return error == ELOOP ? ENOTDIR : error;
  }
  walk.directory = std::move(next);
  walk.path = JoinPath(walk.path, part);
  return 0;
}

}  // namespace

bool CannotLook(int error_number) {
  return error_number == EMFILE || error_number == ENFILE || error_number == ENOMEM ||
         error_number == EIO;
}

std::deque<std::string> Components(std::string_view path) {
  std::deque<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    const std::string_view part = path.substr(start, slash - start);
    if (!part.empty() && part != ".") parts.emplace_back(part);
    start = slash + 1;
  }
  return parts;
}

std::string JoinPath(const std::string& path, const std::string& name) {
  if (path.empty()) return name;
  if (path.back() == '/') return path + name;
  return path + "/" + name;
}

bool LinkMayBeFollowed(const struct stat& link, const struct stat& directory) {
  const mode_t shared = S_ISVTX | S_IWOTH;
  if ((directory.st_mode & shared) != shared) return true;
  return link.st_uid == ::geteuid() || link.st_uid == directory.st_uid;
}

int FindPlace(std::string_view name, Place& place, bool& refused_link) {
  refused_link = false;
  Walk walk;
  walk.parts = Components(name);
  if (walk.parts.empty()) return name.empty() ? ENOENT : EISDIR;
  if (const int error = StartAt(name.front() == '/', walk)) return error;
  while (!walk.parts.empty()) {
    const std::string part = walk.parts.front();
    walk.parts.pop_front();
    const bool last = walk.parts.empty();
    struct stat info {};
    int error = 0;
    if (::fstatat(walk.directory.Get(), part.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) return errno;
      if (!last) {  // a directory on the way is missing: path not found
        place.not_found_words = NoSuchDirectoryWords(JoinPath(walk.path, part));
        return ENOTDIR;
      }
      place.exists = false;
    } else if (S_ISLNK(info.st_mode)) {
      error = FollowLink(part, info, walk, refused_link);
      if (error != 0) return error;
      continue;
    } else if (!last) {
      error = EnterDirectory(part, info, walk);
      if (error == ENOTDIR && !S_ISDIR(info.st_mode)) {
        place.not_found_words = JoinPath(walk.path, part) +
                                (S_ISREG(info.st_mode) ? " is a file, not a directory"
                                                       : " is not a directory");
      }
      if (error != 0) return error;
      continue;
    } else {
      place.exists = true;
      place.info = info;
    }
    if (part == "..") return EISDIR;
    place.directory = std::move(walk.directory);
    place.directory_path = walk.path;
    place.base = part;
    return 0;
  }
  return EISDIR;
}

int OpenRegular(const Place& place, int flags, Fd& fd, struct stat& info) {
  if (const int error = OpenAt(place.directory.Get(), place.base,
                               flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, fd)) {
    return error;
  }
  return ::fstat(fd.Get(), &info) == 0 ? 0 : errno;
}

}  // namespace platform
