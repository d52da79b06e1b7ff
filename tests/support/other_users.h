// Other users of a shared machine for the end-to-end tests of saves cut
// short: alice, bob and carol (numbers of a user database of the test's own,
// bound over /etc/passwd and /etc/group for its runs only), the group proj,
// and recovery copies laid beside a data file as they would make them.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/host.h"
#include "platform/core/recovery_copy.h"
#include "platform/posix/helper_files.h"
#include "tests/e2e/screens_and_files.h"
#include "tests/support/fault_env.h"

namespace users {

using faults::kDataFile;
using faults::ScratchDir;

inline constexpr unsigned kAlice = 4444;
inline constexpr unsigned kBob = 4343;
inline constexpr unsigned kCarol = 4545;
inline constexpr unsigned kProj = 4242;
inline const std::string kCopyName = ".TNV_DATA.DAT.Zq81mRt0Xw4c.old";

// A user database: alice, bob and carol, each with a group of their own, and
// the group proj with `members`.
class Users {
 public:
  explicit Users(const std::string& members) {
    e2e::WriteFile(dir_ / "passwd",
                   "root:x:0:0::/root:/bin/sh\n"
                   "alice:x:4444:4444::/:/bin/sh\nbob:x:4343:4343::/:/bin/sh\n"
                   "carol:x:4545:4545::/:/bin/sh\n");
    e2e::WriteFile(dir_ / "group", "root:x:0:\nalice:x:4444:\nbob:x:4343:\ncarol:x:4545:\n"
                                   "proj:x:4242:" + members + "\n");
    std::filesystem::permissions(dir_.Path(), static_cast<std::filesystem::perms>(0755));
  }

  // Runs `binary args` in `dir` with this database, as root or as `uid` with
  // its groups from it.
  e2e::PlainRun Run(const ScratchDir& dir, std::optional<unsigned> uid, const std::string& binary,
                    const std::vector<std::string>& args,
                    const std::optional<std::string>& input = std::nullopt) const {
    std::vector<std::string> all = {
        "-m", "/bin/sh", "-c",
        "mount --bind \"$1/passwd\" /etc/passwd && mount --bind \"$1/group\" /etc/group && "
        "shift && exec \"$@\"",
        "sh", dir_.Path().string()};
    if (uid) {
      all.insert(all.end(), {"setpriv", "--reuid=" + std::to_string(*uid),
                             "--regid=" + std::to_string(*uid), "--init-groups"});
    }
    all.push_back(binary);
    all.insert(all.end(), args.begin(), args.end());
    return e2e::RunWithoutTerminal("/usr/bin/unshare", all, dir.Path().string(), input);
  }

 private:
  ScratchDir dir_;
};

// bob's save in place of the data file in `dir` (he in group proj), killed
// by SIGKILL half-way through its `write`th write, as a power cut would stop
// it (tests/fault/kill_mid_write.cpp).
inline e2e::PlainRun KillBobsRewrite(const ScratchDir& dir, int write) {
  return e2e::RunWithoutTerminal(
      KILL_MID_WRITE_BINARY,
      {std::to_string(write), std::to_string(kBob), std::to_string(kBob), std::to_string(kProj)},
      dir.Path().string());
}

// The identity a recovery copy names the file at `path` by, as a save's would.
inline platform::FileIdentity GenerationAt(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info {};
  ::fstat(fd, &info);
  const platform::FileIdentity identity = platform::GenerationOf(fd, info);
  ::close(fd);
  return identity;
}

// Lays a whole recovery copy `name` beside the data file in `dir`: the data
// file's identity (this generation of it), `old_bytes` and `new_bytes`, made by `uid`:`gid`, mode 0400.
inline void PlantCopy(const ScratchDir& dir, const std::string& name, const std::string& old_bytes,
               const std::string& new_bytes, unsigned uid, unsigned gid) {
  platform::RecoveryCopy copy;
  copy.file = GenerationAt(dir / kDataFile);
  copy.old_bytes = old_bytes;
  copy.new_bytes = new_bytes;
  e2e::WriteFile(dir / name, platform::RecoveryCopyBody(copy, platform::Sha256Hex) +
                                 std::string(platform::kWholeMark));
  ASSERT_EQ(::chown((dir / name).c_str(), uid, gid), 0);
  std::filesystem::permissions(dir / name, static_cast<std::filesystem::perms>(0400));
}

// `dir` as a team's sticky directory all may write, its data file alice's,
// of group proj, `mode`.
inline void TeamDirectory(const ScratchDir& dir, const std::string& bytes, unsigned mode) {
  std::filesystem::permissions(dir.Path(), static_cast<std::filesystem::perms>(01777));
  e2e::WriteFile(dir / kDataFile, bytes);
  ASSERT_EQ(::chown((dir / kDataFile).c_str(), kAlice, kProj), 0);
  std::filesystem::permissions(dir / kDataFile, static_cast<std::filesystem::perms>(mode));
}

inline bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

}  // namespace users
