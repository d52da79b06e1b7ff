/*
 * Gives a test its own directory, optionally with a small tmpfs over it that can fill up or turn
 * read-only. Mount problems come back as text, so the caller can decide what to do.
 */
#include "tests/support/fault_env.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace faults {

namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
  std::string pattern = (fs::temp_directory_path() / "tnvedit-faults-XXXXXX").string();
  // mkdtemp replaces the X's in place, so the pattern then holds the real path.
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  // Unmounting comes first, since a mount point cannot be removed; detaching works even while
  // files there are open.
  if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string ScratchDir::MountTmpfs(std::size_t bytes) {
  if (::geteuid() != 0) return "mounting a tmpfs needs root";
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
  if (::mount("tnvedit-test", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    return std::string("mount -t tmpfs failed: ") + std::strerror(errno);
  }
  mounted_ = true;
  // Kept so that the remount can state the same size again.
  bytes_ = bytes;
  return "";
}

std::string ScratchDir::RemountReadOnly() {
  const std::string options = "size=" + std::to_string(bytes_);
  if (::mount("tnvedit-test", path_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
              options.c_str()) != 0) {
    return std::string("remounting read-only failed: ") + std::strerror(errno);
  }
  return "";
}

std::vector<std::string> ScratchDir::Listing() const {
  std::vector<std::string> names;
  // The directory iterator omits only "." and "..", so leftover hidden copies are listed.
  for (const auto& entry : fs::directory_iterator(path_)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

ino_t InodeOf(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

std::size_t PageBytes() { return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)); }

}  // namespace faults
