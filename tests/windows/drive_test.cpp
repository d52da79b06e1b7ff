// The drive lookup on a real directory tree with names in mixed case.
#include "platform/windows/drive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::DriveLookup;

// Each test gets its own tree: the constructor builds it on disk before the test body runs, and
// the destructor deletes it, also after a failed expectation.
class WindowsDriveTest : public ::testing::Test {
 protected:
  WindowsDriveTest() {
    std::random_device random;
    // The random number keeps test processes running side by side from sharing, and deleting, one
    // another's tree.
    top_ = fs::temp_directory_path() / ("tnvedit-drive-" + std::to_string(random()));
    root_ = top_ / "c";
    fs::create_directories(root_ / "Apps" / "Wp");
    File(root_ / "Apps" / "Wp" / "WP.exe");
    // A directory with a program's name, so that a match by name alone isn't enough for
    // kRegularFile.
    fs::create_directories(root_ / "GAMES" / "DOOM.EXE");
    File(root_ / "README.TXT");
    File(root_ / L"\u00c9T\u00c9.EXE");
    File(top_ / "OUTSIDE.EXE");
  }
  ~WindowsDriveTest() override {
    // The overload with an error code doesn't throw on a failed removal; an exception leaving a
    // destructor would end the whole test run.
    std::error_code ignored;
    fs::remove_all(top_, ignored);
  }
  static void File(const fs::path& path) { std::ofstream(path) << "MZ"; }

  fs::path top_;   // holds the drive and a file beside it
  fs::path root_;  // the drive's root directory
};

TEST_F(WindowsDriveTest, FindsNamesWithoutRegardToCaseAndNeverLeavesTheDrive) {
  struct Row {
    const char* name;
    std::vector<std::string> names;
    DriveLookup answer;
  };
  // The refused names mostly point at something that exists: joined as plain paths, APPS, ..,
  // README.TXT would reach the real file, so kMissing shows that the name itself was turned down.
  const std::vector<Row> rows = {
      {"capitals", {"APPS", "WP", "WP.EXE"}, DriveLookup::kRegularFile},
      {"small letters", {"apps", "wp", "wp.exe"}, DriveLookup::kRegularFile},
      {"a file in the wrong directory", {"APPS", "WP.EXE"}, DriveLookup::kMissing},
      {"a directory where the file should be", {"GAMES", "DOOM.EXE"}, DriveLookup::kNotRegularFile},
      {"a file where a directory should be", {"README.TXT", "X.EXE"}, DriveLookup::kMissing},
      {"a name beyond A-Z as it is spelt", {"\xc3\x89T\xc3\x89.EXE"}, DriveLookup::kRegularFile},
      {"never out through ..", {"..", "OUTSIDE.EXE"}, DriveLookup::kMissing},
      {"never back through ..", {"APPS", "..", "README.TXT"}, DriveLookup::kMissing},
      {"no . either", {".", "README.TXT"}, DriveLookup::kMissing},
      {"no backslash in a name", {"APPS\\WP", "WP.EXE"}, DriveLookup::kMissing},
      {"no slash in a name", {"APPS/WP", "WP.EXE"}, DriveLookup::kMissing},
      {"no drive in a name", {"C:README.TXT"}, DriveLookup::kMissing},
      {"no stream of a file", {"README.TXT:x"}, DriveLookup::kMissing},
      {"no wildcard taken", {"README.*"}, DriveLookup::kMissing},
      {"no empty name", {"", "README.TXT"}, DriveLookup::kMissing},
      {"no names", {}, DriveLookup::kMissing},
  };
  // The root without a final separator, with one, and with forward slashes must all give the same
  // answers.
  for (const std::string& root : {root_.string(), root_.string() + "\\", root_.generic_string()}) {
    SCOPED_TRACE(root);
    platform::WindowsDrive drive(root);
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      EXPECT_EQ(drive.Find(row.names), row.answer);
    }
  }
}

TEST_F(WindowsDriveTest, AWholeDriveMayStandForTheShellsDrive) {
  const fs::path file = fs::absolute(root_ / "README.TXT");
  std::vector<std::string> names;
  // relative_path() drops the drive and its root: C:\Temp\README.TXT gives Temp, README.TXT.
  for (const fs::path& part : file.relative_path()) names.push_back(part.string());
  for (const std::string& root : {file.root_path().string(), file.root_name().string() + "/"}) {
    SCOPED_TRACE(root);
    EXPECT_EQ(platform::WindowsDrive(root).Find(names), DriveLookup::kRegularFile);
  }
}

TEST_F(WindowsDriveTest, ARootThatIsNoDirectoryHoldsNothing) {
  EXPECT_EQ(platform::WindowsDrive((top_ / "none").string()).Find({"README.TXT"}),
            DriveLookup::kMissing);
  // Here the root exists but is a file.
  EXPECT_EQ(platform::WindowsDrive((root_ / "README.TXT").string()).Find({"README.TXT"}),
            DriveLookup::kMissing);
}

}  // namespace
