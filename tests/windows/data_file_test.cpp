// The data file's load and save on the Windows file services: the fatal
// reports and their plain-language lines are those of the POSIX build.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "data/menu_data.h"
#include "platform/windows/dos_files.h"
#include "tests/e2e/screens_and_files.h"
#include "tests/fakes.h"

namespace {

namespace fs = std::filesystem;
using fakes::ProgramEnded;

constexpr const char* kDataFile = "TNV_DATA.DAT";

// `size` bytes of varied content from a fixed seed, title length 20, with
// the bytes a text mode would turn among them.
std::string VariedFile(std::size_t size) {
  std::string file = e2e::RandomBytes(size, 7);
  file[93] = 20;
  file.replace(200, 4, "\r\n\x1a\n");
  return file;
}

std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The system's code on real files in a fresh directory, the current one
// during the test.
class WindowsDataFileTest : public fakes::SystemTest {
 protected:
  WindowsDataFileTest() {
    StartScreen();
    platform::Install({&bios_, &hardware_, &keyboard_, &windows_files_, &termination_});
    old_dir_ = fs::current_path();
    std::random_device random;
    dir_ = fs::temp_directory_path() / ("tnvedit-data-" + std::to_string(random()));
    fs::create_directory(dir_);
    fs::current_path(dir_);
  }
  ~WindowsDataFileTest() override {
    fs::current_path(old_dir_);
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(dir_, ignored)) {
      ::SetFileAttributesW(entry.path().wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    fs::remove_all(dir_, ignored);
  }

  platform::WindowsDosFiles windows_files_;
  fs::path old_dir_;
  fs::path dir_;
};

TEST_F(WindowsDataFileTest, LoadAndSaveKeepAFileByteForByte) {
  const std::string file = VariedFile(data::kFileSize);
  e2e::WriteFile(kDataFile, file);
  data::LoadMenuData();
  data::SaveMenuData();
  EXPECT_EQ(e2e::ReadFile(kDataFile), file);
  EXPECT_EQ(Names("."), std::vector<std::string>{kDataFile});
}

// Each failure ends the run with the report and words of the POSIX build,
// and leaves the file as it was.
TEST_F(WindowsDataFileTest, FailuresGiveTheirDosReportAndKeepTheFile) {
  struct Row {
    const char* name;
    std::function<void()> before_load;
    std::function<void()> before_save;  // null: the load fails
    const char* report;
    const char* detail_says;
  };
  static std::unique_ptr<platform::WindowsDosFiles> other_program;
  const std::string file = VariedFile(data::kFileSize);
  const std::vector<Row> rows = {
      {"held by another editor",
       [&] {
         e2e::WriteFile(kDataFile, file);
         platform::FileHandle handle = 0;
         ASSERT_EQ(other_program->OpenExisting(kDataFile, platform::OpenMode::kEdit, handle), 0);
       },
       nullptr, "Runtime error 032 at 0001:0000.",
       "could not be opened: sharing violation: another program is editing it."},
      {"marked read-only",
       [&] {
         e2e::WriteFile(kDataFile, file);
         ::SetFileAttributesW(L"TNV_DATA.DAT", FILE_ATTRIBUTE_READONLY);
       },
       nullptr, "Runtime error 005 at 0001:0000.",
       "access denied: the file has the read-only attribute (attrib -r \"TNV_DATA.DAT\" clears "
       "it)"},
      {"a directory by the name", [] { fs::create_directory(kDataFile); }, nullptr,
       "Runtime error 005 at 0001:0000.", "access denied: a directory has its name"},
      {"too short", [&] { e2e::WriteFile(kDataFile, file.substr(0, data::kFileSize - 1)); }, nullptr,
       "Runtime error 100 at 0003:005D.", "record 93 of 93"},
      {"made read-only during the run", [&] { e2e::WriteFile(kDataFile, file); },
       [] { ::SetFileAttributesW(L"TNV_DATA.DAT", FILE_ATTRIBUTE_READONLY); },
       "Runtime error 005 at 0002:0000.",
       "access denied (the file or its directory may not be written"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row a fresh run: nothing held by the one before.
    other_program = std::make_unique<platform::WindowsDosFiles>();
    platform::WindowsDosFiles files;
    platform::Install({&bios_, &hardware_, &keyboard_, &files, &termination_});
    for (const std::string& name : Names(".")) {
      ::SetFileAttributesW(fs::path(name).wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
      fs::remove_all(name);
    }
    data::ResetMenuData();
    row.before_load();
    const std::vector<std::string> names = Names(".");
    const std::string bytes = fs::is_regular_file(kDataFile) ? e2e::ReadFile(kDataFile) : "";

    const ProgramEnded ended = ExpectEnd([&] {
      data::LoadMenuData();
      ASSERT_TRUE(row.before_save) << "the load went on";
      row.before_save();
      data::MenuSettings.SystemTitle.Assign("Changed");
      data::SaveMenuData();
    });

    EXPECT_EQ(ended.report, row.report);
    EXPECT_NE(ended.detail.find(row.detail_says), std::string::npos) << ended.detail;
    if (fs::is_regular_file(kDataFile)) {
      EXPECT_EQ(e2e::ReadFile(kDataFile), bytes);
    }
    EXPECT_EQ(Names("."), names);
  }
}

// Where there was no file at the load and one has appeared by the save, it
// is left as it is, and the records are saved beside it and named.
TEST_F(WindowsDataFileTest, AFileMadeDuringTheRunIsLeftAndTheRecordsKept) {
  const std::string theirs = VariedFile(data::kFileSize);
  const ProgramEnded ended = ExpectEnd([&] {
    data::LoadMenuData();
    e2e::WriteFile(kDataFile, theirs);
    data::MenuSettings.SystemTitle.Assign("Mine");
    data::SaveMenuData();
  });
  EXPECT_EQ(ended.report, "Runtime error 033 at 0005:0000.");
  const std::string kept = windows_files_.ExtendedError().records_kept;
  EXPECT_NE(ended.detail.find("saved in the new file " + kept + " instead"), std::string::npos)
      << ended.detail;
  EXPECT_EQ(e2e::ReadFile(kDataFile), theirs);
  const std::string saved = e2e::ReadFile(kept);
  ASSERT_EQ(saved.size(), data::kFileSize);
  EXPECT_EQ(saved.substr(93, 5), "\x04Mine");
  EXPECT_EQ(Names("."), (std::vector<std::string>{kDataFile, kept}));
}

}  // namespace
