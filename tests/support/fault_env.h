// What the fault tests need around the real program: a scratch directory, a
// small tmpfs mounted on it (as root), and ways to look at what is left on
// disk afterwards. Data files are built with tests/e2e/screens_and_files.h.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace faults {

inline constexpr const char* kDataFile = "TNV_DATA.DAT";

// A fresh empty directory under the system's temporary directory, removed
// with everything in it (and unmounted first, if a tmpfs was mounted on it)
// by the destructor.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  // Mounts a tmpfs of `bytes` (whole pages) on the directory. "" when it is
  // mounted, else why not (not root, or the mount was refused).
  std::string MountTmpfs(std::size_t bytes);
  // Makes the mounted tmpfs read-only. "" on success, else why not.
  std::string RemountReadOnly();

  // The names in the directory, sorted, hidden ones included.
  std::vector<std::string> Listing() const;

 private:
  std::filesystem::path path_;
  bool mounted_ = false;
  std::size_t bytes_ = 0;
};

// The inode of a file, 0 when it cannot be seen.
ino_t InodeOf(const std::filesystem::path& path);

// The memory page size: the unit in which a tmpfs counts its space.
std::size_t PageBytes();

}  // namespace faults
