// The drive lookup on a real directory tree with names in mixed case.
#include "platform/posix/drive.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::DriveLookup;

// GoogleTest constructs the fixture anew for each test, so every test has its own tree.
// OUTSIDE.EXE lies beside the drive's root, where a lookup that climbed out through .. would find
// it.
class PosixDriveTest : public ::testing::Test {
 protected:
  PosixDriveTest() {
    std::string pattern = (fs::temp_directory_path() / "tnvedit-drive-XXXXXX").string();
    // mkdtemp replaces the X's in place, so `pattern` holds the real name afterwards. ASSERT
    // macros cannot be used in a constructor, hence the abort.
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    top_ = pattern;
    root_ = top_ / "c";
    fs::create_directories(root_ / "Apps" / "Wp");
    File(root_ / "Apps" / "Wp" / "WP.exe");
    fs::create_directories(root_ / "GAMES" / "DOOM.EXE");
    File(root_ / "README.TXT");
    // A relative target is resolved from the link's own directory, so this means root_ /
    // "README.TXT" wherever the temporary directory lies.
    fs::create_symlink("README.TXT", root_ / "LINK.EXE");
    fs::create_symlink("NOTHERE.EXE", root_ / "DANGLING.EXE");
    // One name is a directory and the other a file, so the answer tells which of the two was
    // chosen. This needs a file system that distinguishes case.
    fs::create_directory(root_ / "DUP.EXE");
    File(root_ / "dup.exe");
    File(top_ / "OUTSIDE.EXE");
  }
  ~PosixDriveTest() override {
    // With an error_code remove_all reports failure without a filesystem_error, which would end
    // the process if it left a destructor.
    std::error_code ignored;
    fs::remove_all(top_, ignored);
  }
  static void File(const fs::path& path) { std::ofstream(path) << "MZ"; }

  fs::path top_;   // holds the drive and a file beside it
  fs::path root_;  // the drive's root directory
};

TEST_F(PosixDriveTest, FindsNamesWithoutRegardToCase) {
  struct Row {
    const char* name;
    std::vector<std::string> names;
    DriveLookup answer;
  };
  // "dup.exe" has an entry spelt the same, the file. "Dup.Exe" has none, and 'D' (0x44) sorts
  // before 'd' (0x64), so the directory DUP.EXE is taken and the answer is kNotRegularFile.
  const std::vector<Row> rows = {
      {"capitals", {"APPS", "WP", "WP.EXE"}, DriveLookup::kRegularFile},
      {"small letters", {"apps", "wp", "wp.exe"}, DriveLookup::kRegularFile},
      {"a file in the wrong directory", {"APPS", "WP.EXE"}, DriveLookup::kMissing},
      {"a directory where the file should be", {"GAMES", "DOOM.EXE"}, DriveLookup::kNotRegularFile},
      {"a file where a directory should be", {"README.TXT", "X.EXE"}, DriveLookup::kMissing},
      {"a link to a file", {"LINK.EXE"}, DriveLookup::kRegularFile},
      {"a link to nothing", {"DANGLING.EXE"}, DriveLookup::kMissing},
      {"the name spelt exactly so first", {"dup.exe"}, DriveLookup::kRegularFile},
      {"else the first in byte order", {"Dup.Exe"}, DriveLookup::kNotRegularFile},
      {"never out through ..", {"..", "OUTSIDE.EXE"}, DriveLookup::kMissing},
      {"never back through ..", {"APPS", "..", "README.TXT"}, DriveLookup::kMissing},
      {"no . either", {".", "README.TXT"}, DriveLookup::kMissing},
      {"no slash in a name", {"APPS/WP", "WP.EXE"}, DriveLookup::kMissing},
      {"no empty name", {"", "README.TXT"}, DriveLookup::kMissing},
      {"no names", {}, DriveLookup::kMissing},
  };
  // One drive serves all rows, so an answer must not depend on the lookups before it.
  platform::PosixDrive drive(root_.string());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(drive.Find(row.names), row.answer);
  }
}

TEST_F(PosixDriveTest, ARootThatIsNoDirectoryHoldsNothing) {
  // First a root that does not exist, then one that is a file: both must answer kMissing, like an
  // absent name.
  EXPECT_EQ(platform::PosixDrive((top_ / "none").string()).Find({"README.TXT"}),
            DriveLookup::kMissing);
  EXPECT_EQ(platform::PosixDrive((root_ / "README.TXT").string()).Find({"README.TXT"}),
            DriveLookup::kMissing);
}

}  // namespace
