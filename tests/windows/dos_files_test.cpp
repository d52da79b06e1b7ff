// The Windows file services on real files in a fresh directory, which is the
// current directory during each test. Two WindowsDosFiles stand for two
// programs: Windows' share modes hold between handles of one process too.
#include "platform/windows/dos_files.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/host.h"
#include "platform/windows/paths.h"
#include "tests/e2e/screens_and_files.h"
#include "tests/support/file_layer_contract.h"

namespace {

namespace fs = std::filesystem;
using platform::FileHandle;
using platform::OpenMode;
using platform::WindowsDosFiles;

using contract::kRecords;
constexpr std::size_t kFileBytes = kRecords * platform::kRecordBytes;  // 8,649
constexpr const char* kDataFile = "TNV_DATA.DAT";

// `size` bytes of varied content from `seed`, with the bytes a text mode
// would turn (CR LF, a lone LF, Ctrl+Z) among them.
std::string VariedBytes(std::size_t size, unsigned seed) {
  std::string bytes = e2e::RandomBytes(size, seed);
  const std::string text_mode = "\r\n\n\x1a\r";
  std::copy(text_mode.begin(), text_mode.end(), bytes.begin() + 10);
  return bytes;
}

// The names in a directory, sorted, as UTF-8.
std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.push_back(platform::Utf8FromWide(entry.path().filename().wstring()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

using contract::Load;
using contract::Save;

class WindowsFilesTest : public ::testing::Test {
 protected:
  WindowsFilesTest() {
    old_dir_ = fs::current_path();
    std::random_device random;
    dir_ = fs::temp_directory_path() / ("tnvedit-test-" + std::to_string(random()));
    fs::create_directory(dir_);
    fs::current_path(dir_);
  }
  ~WindowsFilesTest() override {
    fs::current_path(old_dir_);
    std::error_code ignored;
    const fs::path whole(L"\\\\?\\" + dir_.wstring());  // names past 260 characters too
    for (const auto& entry : fs::recursive_directory_iterator(whole, ignored)) {
      ::SetFileAttributesW(entry.path().wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    fs::remove_all(whole, ignored);
  }

  fs::path old_dir_;
  fs::path dir_;
};

TEST_F(WindowsFilesTest, SaveReplacesTheFileByteForByteWhateverTheName) {
  struct Row {
    const char* name;
    std::string path;  // as the user gives it
    fs::path file;     // where the file lies
  };
  const std::string long_dir(120, 'L');
  const std::string absolute = platform::Utf8FromWide(dir_.wstring());
  const std::vector<Row> rows = {
      {"plain name", kDataFile, kDataFile},
      {"forward slashes", "sub/dir/TNV_DATA.DAT", fs::path("sub") / "dir" / kDataFile},
      {"absolute with backslashes", absolute + "\\abs\\TNV_DATA.DAT", fs::path("abs") / kDataFile},
      {"longer than 260 characters",
       absolute + "\\" + long_dir + "\\" + long_dir + "\\TNV_DATA.DAT",
       fs::path(long_dir) / long_dir / kDataFile},
      {"a name as long as a name may be (its helper files' names cut)",
       std::string(251, 'N') + ".DAT", std::string(251, 'N') + ".DAT"},
      {"a name out of code page 437", "M\xc3\xa9nu \xe2\x82\xac/TNV_DATA.DAT",
       fs::path(L"M\u00e9nu \u20ac") / kDataFile},
  };
  unsigned seed = 1;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Looked at behind the long path prefix, as the test's own calls have no manifest either.
    const fs::path file(L"\\\\?\\" + (dir_ / row.file).wstring());
    fs::create_directories(file.parent_path());
    const std::string old_bytes = VariedBytes(kFileBytes + 7, seed++);  // a tail after the records
    const std::string new_bytes = VariedBytes(kFileBytes, seed++);
    e2e::WriteFile(file, old_bytes);
    const std::vector<std::string> names = Names(file.parent_path());
    {
      WindowsDosFiles files;
      std::string read;
      ASSERT_EQ(Load(files, row.path, &read), 0);
      EXPECT_EQ(read, old_bytes.substr(0, kFileBytes));
      EXPECT_EQ(Names(file.parent_path()), names) << "a file was made before the save";
      ASSERT_EQ(Save(files, row.path, new_bytes), 0);
      EXPECT_EQ(e2e::ReadFile(file), new_bytes);
      // Saved again in the same run: the file held now is the new one.
      ASSERT_EQ(Save(files, row.path, old_bytes.substr(0, kFileBytes)), 0);
    }
    EXPECT_EQ(e2e::ReadFile(file), old_bytes.substr(0, kFileBytes));
    EXPECT_EQ(Names(file.parent_path()), names);
  }
}

// The bytes after the 93 records: read on after the records, to the end of
// the file, by a file opened to read and by one held for editing; written
// after the records by a save; a handle of the other kind refuses with 5.
TEST_F(WindowsFilesTest, BytesAfterTheRecordsAreReadAndWritten) {
  const std::string records = VariedBytes(kFileBytes, 5);
  const std::string tail("T\0\xff\r\n\x1aL", 7);
  e2e::WriteFile(kDataFile, records + tail);
  WindowsDosFiles files;
  for (const OpenMode mode : {OpenMode::kReadOnly, OpenMode::kEdit}) {
    SCOPED_TRACE(mode == OpenMode::kEdit ? "held for editing" : "opened to read");
    FileHandle handle = 0;
    ASSERT_EQ(files.OpenExisting(kDataFile, mode, handle), 0);
    std::uint8_t record[platform::kRecordBytes];
    for (std::size_t k = 0; k < kRecords; ++k) ASSERT_EQ(files.ReadRecord(handle, record), 0);
    std::string after(tail.size() + 10, 'x');
    std::size_t got = 99;
    auto* bytes = reinterpret_cast<std::uint8_t*>(after.data());
    ASSERT_EQ(files.ReadBytes(handle, bytes, after.size(), got), 0);
    EXPECT_EQ(after.substr(0, got), tail);
    EXPECT_EQ(files.ReadBytes(handle, bytes, after.size(), got), 0);
    EXPECT_EQ(got, 0u) << "read past the end";
    EXPECT_EQ(files.WriteBytes(handle, bytes, 1), 5);
    EXPECT_EQ(files.Close(handle), 0);
  }
  const std::string new_tail("new\0", 4);
  FileHandle handle = 0;
  ASSERT_EQ(files.BeginReplace(kDataFile, handle), 0);
  for (std::size_t at = 0; at < kFileBytes; at += platform::kRecordBytes) {
    ASSERT_EQ(files.WriteRecord(handle, reinterpret_cast<const std::uint8_t*>(records.data() + at)),
              0);
  }
  ASSERT_EQ(files.WriteBytes(handle, reinterpret_cast<const std::uint8_t*>(new_tail.data()),
                             new_tail.size()),
            0);
  ASSERT_EQ(files.Close(handle), 0);
  EXPECT_EQ(e2e::ReadFile(kDataFile), records + new_tail);
  EXPECT_EQ(Names("."), std::vector<std::string>{kDataFile});
}

TEST_F(WindowsFilesTest, ARunThatNeverSavesLeavesNothingBehind) {
  const std::string bytes = VariedBytes(kFileBytes, 4);
  e2e::WriteFile(kDataFile, bytes);
  {
    WindowsDosFiles files;
    ASSERT_EQ(Load(files, kDataFile), 0);
    // A save begun and dropped (a record failed to write) leaves no copy.
    FileHandle handle = 0;
    ASSERT_EQ(files.BeginReplace(kDataFile, handle), 0);
    ASSERT_EQ(files.WriteRecord(handle, reinterpret_cast<const std::uint8_t*>(bytes.data())), 0);
    files.Abandon(handle);
    EXPECT_EQ(Names("."), std::vector<std::string>{kDataFile});
  }
  {
    WindowsDosFiles files;
    ASSERT_EQ(Load(files, "none/../ELSE.DAT"), 0);
  }
  EXPECT_EQ(e2e::ReadFile(kDataFile), bytes);
  EXPECT_EQ(Names("."), std::vector<std::string>{kDataFile});
}

// The editor holds its file: a second editor (or a load) meets a sharing
// violation, a reader gets in, and another program may not write it.
TEST_F(WindowsFilesTest, AHeldFileGives32ToASecondEditorAndLetsReadersIn) {
  const std::string bytes = VariedBytes(kFileBytes, 5);
  e2e::WriteFile(kDataFile, bytes);
  WindowsDosFiles reader;  // opened before the editor: does not keep it out
  FileHandle early = 0;
  ASSERT_EQ(reader.OpenExisting(kDataFile, OpenMode::kReadOnly, early), 0);
  WindowsDosFiles editor;
  ASSERT_EQ(Load(editor, kDataFile), 0);

  WindowsDosFiles second;
  FileHandle handle = 0;
  EXPECT_EQ(second.OpenExisting(kDataFile, OpenMode::kEdit, handle), 32);
  EXPECT_EQ(second.ExtendedError().system_words, "the file is in use by another program");
  const HANDLE writer =
      ::CreateFileW(L"TNV_DATA.DAT", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_FALSE(::DeleteFileW(L"TNV_DATA.DAT"));
  EXPECT_FALSE(::MoveFileW(L"TNV_DATA.DAT", L"OTHER.DAT"));

  // dump and check read it while it is held, before and after the save.
  std::uint8_t record[platform::kRecordBytes];
  for (WindowsDosFiles* files : {&reader, &second}) {
    FileHandle read = 0;
    ASSERT_EQ(files->OpenExisting(kDataFile, OpenMode::kReadOnly, read), 0);
    ASSERT_EQ(files->ReadRecord(read, record), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(record), sizeof record),
              bytes.substr(0, sizeof record));
    std::uint64_t size = 0;
    EXPECT_EQ(files->FileSize(read, size), 0);
    EXPECT_EQ(size, kFileBytes);
    EXPECT_EQ(files->Close(read), 0);
  }
  EXPECT_EQ(reader.Close(early), 0);
  ASSERT_EQ(Save(editor, kDataFile, VariedBytes(kFileBytes, 6)), 0);
  EXPECT_EQ(second.OpenExisting(kDataFile, OpenMode::kEdit, handle), 32)
      << "held again after the save";
  FileHandle after = 0;
  EXPECT_EQ(second.OpenExisting(kDataFile, OpenMode::kReadOnly, after), 0);
}

// A reader (dump, check) does not keep the save from replacing the file;
// a program that has it open without sharing its deletion does: the save
// then fails and leaves the old file whole, held again, and nothing beside it.
TEST_F(WindowsFilesTest, ASaveThatCannotReplaceLeavesTheOldFileWhole) {
  const std::string old_bytes = VariedBytes(kFileBytes, 16);
  const std::string new_bytes = VariedBytes(kFileBytes, 17);
  e2e::WriteFile(kDataFile, old_bytes);
  WindowsDosFiles editor;
  ASSERT_EQ(Load(editor, kDataFile), 0);
  WindowsDosFiles dump;
  FileHandle reading = 0;
  ASSERT_EQ(dump.OpenExisting(kDataFile, OpenMode::kReadOnly, reading), 0);
  ASSERT_EQ(Save(editor, kDataFile, new_bytes), 0);
  EXPECT_EQ(e2e::ReadFile(kDataFile), new_bytes);
  dump.Abandon(reading);

  const HANDLE scanner =
      ::CreateFileW(L"TNV_DATA.DAT", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(scanner, INVALID_HANDLE_VALUE);
  EXPECT_EQ(Save(editor, kDataFile, old_bytes), 32);
  EXPECT_EQ(editor.ExtendedError().system_words, "the file is in use by another program");
  ::CloseHandle(scanner);
  EXPECT_EQ(e2e::ReadFile(kDataFile), new_bytes);
  EXPECT_EQ(Names("."), std::vector<std::string>{kDataFile});
  WindowsDosFiles second;
  FileHandle handle = 0;
  EXPECT_EQ(second.OpenExisting(kDataFile, OpenMode::kEdit, handle), 32) << "held again";
  ASSERT_EQ(Save(editor, kDataFile, old_bytes), 0);
  EXPECT_EQ(e2e::ReadFile(kDataFile), old_bytes);
}

// A file marked read-only is refused with 5 before anything is written,
// whether it was so at the load (its words then name the attribute and the
// command that clears it) or became so during the run.
TEST_F(WindowsFilesTest, AReadOnlyFileGives5AndIsLeftAsItWas) {
  const std::string bytes = VariedBytes(kFileBytes, 7);
  for (const bool before_load : {true, false}) {
    SCOPED_TRACE(before_load ? "read-only at the load" : "read-only during the run");
    ::SetFileAttributesW(L"TNV_DATA.DAT", FILE_ATTRIBUTE_NORMAL);
    e2e::WriteFile(kDataFile, bytes);
    WindowsDosFiles files;
    if (before_load) {
      ASSERT_TRUE(::SetFileAttributesW(L"TNV_DATA.DAT", FILE_ATTRIBUTE_READONLY));
      EXPECT_EQ(Load(files, kDataFile), 5);
    } else {
      ASSERT_EQ(Load(files, kDataFile), 0);
      ASSERT_TRUE(::SetFileAttributesW(L"TNV_DATA.DAT", FILE_ATTRIBUTE_READONLY));
      EXPECT_EQ(Save(files, kDataFile, VariedBytes(kFileBytes, 8)), 5);
    }
    EXPECT_EQ(files.ExtendedError().system_words,
              before_load ? "the file has the read-only attribute (attrib -r \"TNV_DATA.DAT\" "
                            "clears it)"
                          : "")
        << "the words of a file that may not be written";
    EXPECT_EQ(e2e::ReadFile(kDataFile), bytes);
    EXPECT_EQ(Names("."), std::vector<std::string>{kDataFile});
  }
}

// When the name no longer leads to the file loaded (or, where there was
// none, a file has appeared), nothing there is touched: the records go to a
// ".kept" file of their own, which Close names with 33.
TEST_F(WindowsFilesTest, AFileChangedUnderTheSaveIsLeftAndTheRecordsKept) {
  struct Row {
    const char* name;
    bool file_at_load;
    bool (*change)();                      // false when this system does not let it happen
    std::vector<std::string> files_after;  // every file but the kept one
  };
  const std::string loaded = VariedBytes(kFileBytes, 9);
  static std::string theirs;
  theirs = VariedBytes(kFileBytes, 10);
  const std::vector<Row> rows = {
      {"a file made where there was none",
       false,
       [] {
         e2e::WriteFile(fs::path("d") / kDataFile, theirs);
         return true;
       },
       {"d/TNV_DATA.DAT"}},
      // Windows refuses to move a directory that holds an open file; wine lets it.
      {"the directory moved away and another put in its place",
       true,
       [] {
         if (!::MoveFileW(L"d", L"moved")) return false;
         fs::create_directory("d");
         e2e::WriteFile(fs::path("d") / kDataFile, theirs);
         return true;
       },
       {"d/TNV_DATA.DAT", "moved/TNV_DATA.DAT"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    for (const std::string& name : Names(".")) fs::remove_all(name);
    fs::create_directory("d");
    if (row.file_at_load) e2e::WriteFile(fs::path("d") / kDataFile, loaded);
    WindowsDosFiles files;
    ASSERT_EQ(Load(files, "d\\TNV_DATA.DAT"), 0);
    if (!row.change()) {
      std::cout << "[ SKIPPED  ] " << row.name << ": this system does not let it happen\n";
      continue;
    }
    const std::string ours = VariedBytes(kFileBytes, 11);

    EXPECT_EQ(Save(files, "d\\TNV_DATA.DAT", ours), 33);

    EXPECT_EQ(e2e::ReadFile(fs::path("d") / kDataFile), theirs);
    if (row.file_at_load) {
      EXPECT_EQ(e2e::ReadFile(fs::path("moved") / kDataFile), loaded);
    }
    std::vector<std::string> found;
    std::string kept_file;
    for (const auto& entry : fs::recursive_directory_iterator(".")) {
      if (!entry.is_regular_file()) continue;
      const std::string name = entry.path().lexically_relative(".").generic_string();
      if (name.ends_with(".kept")) {
        EXPECT_TRUE(kept_file.empty()) << "two kept files: " << kept_file << ", " << name;
        kept_file = name;
      } else {
        found.push_back(name);
      }
    }
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, row.files_after);
    const std::string base = fs::path(kept_file).filename().string();
    EXPECT_EQ(base.size(), std::string("TNV_DATA.DAT.123456789012.kept").size()) << base;
    EXPECT_TRUE(base.starts_with("TNV_DATA.DAT.")) << base;
    EXPECT_EQ(e2e::ReadFile(kept_file), ours);
    const std::string named = files.ExtendedError().records_kept;
    EXPECT_TRUE(named.ends_with(base)) << named;
    EXPECT_EQ(e2e::ReadFile(platform::WideFromUtf8(named)), ours)
        << "the kept file is named where it is";
  }
}

// The file's attributes are the file's: a hidden data file stays hidden.
TEST_F(WindowsFilesTest, ASaveKeepsTheFilesAttributes) {
  constexpr DWORD kLooked = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
  const DWORD rows[] = {FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM,
                        FILE_ATTRIBUTE_ARCHIVE, FILE_ATTRIBUTE_NORMAL};
  for (const DWORD attributes : rows) {
    SCOPED_TRACE(attributes);
    ::SetFileAttributesW(L"TNV_DATA.DAT", FILE_ATTRIBUTE_NORMAL);
    e2e::WriteFile(kDataFile, VariedBytes(kFileBytes, 14));
    ASSERT_TRUE(::SetFileAttributesW(L"TNV_DATA.DAT", attributes));
    const DWORD before = ::GetFileAttributesW(L"TNV_DATA.DAT") & kLooked;
    const std::string bytes = VariedBytes(kFileBytes, 15);
    WindowsDosFiles files;
    ASSERT_EQ(Load(files, kDataFile), 0);
    ASSERT_EQ(Save(files, kDataFile, bytes), 0);
    EXPECT_EQ(::GetFileAttributesW(L"TNV_DATA.DAT") & kLooked, before);
    EXPECT_EQ(e2e::ReadFile(kDataFile), bytes);
  }
}

// A run that dies in the middle of its save (here: ends without closing it)
// leaves the old file whole; the next save puts its own in place and removes
// the dead one's copy.
TEST_F(WindowsFilesTest, ASaveCutShortLeavesTheOldFileWhole) {
  const std::string old_bytes = VariedBytes(kFileBytes, 18);
  e2e::WriteFile(kDataFile, old_bytes);
  {
    WindowsDosFiles dying;
    ASSERT_EQ(Load(dying, kDataFile), 0);
    FileHandle handle = 0;
    ASSERT_EQ(dying.BeginReplace(kDataFile, handle), 0);
    const std::string half = VariedBytes(kFileBytes / 2, 19);
    for (std::size_t at = 0; at + platform::kRecordBytes <= half.size();
         at += platform::kRecordBytes) {
      ASSERT_EQ(dying.WriteRecord(handle, reinterpret_cast<const std::uint8_t*>(half.data() + at)),
                0);
    }
  }
  EXPECT_EQ(e2e::ReadFile(kDataFile), old_bytes);
  ASSERT_EQ(Names(".").size(), 2u) << "the dead save's copy";

  const std::string new_bytes = VariedBytes(kFileBytes, 20);
  WindowsDosFiles next;
  ASSERT_EQ(Load(next, kDataFile), 0);
  ASSERT_EQ(Save(next, kDataFile, new_bytes), 0);
  EXPECT_EQ(e2e::ReadFile(kDataFile), new_bytes);
  EXPECT_EQ(Names("."), std::vector<std::string>{kDataFile});
}

// A save removes the new copies that earlier saves left when they died,
// never one that a live save has open.
TEST_F(WindowsFilesTest, ASaveRemovesDeadSavesCopiesOnly) {
  e2e::WriteFile(kDataFile, VariedBytes(kFileBytes, 12));
  e2e::WriteFile(".TNV_DATA.DAT.Ab12Cd34Ef56.new", "dead save");
  e2e::WriteFile(".TNV_DATA.DAT.notmine!.new", "not a copy's name");
  e2e::WriteFile(".OTHER.DAT.Ab12Cd34Ef56.new", "another file's copy");
  e2e::WriteFile(".TNV_DATA.DAT.Zz98Yy76Xx54.new", "live save");
  const HANDLE live = ::CreateFileW(L".TNV_DATA.DAT.Zz98Yy76Xx54.new", GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(live, INVALID_HANDLE_VALUE);
  WindowsDosFiles files;
  ASSERT_EQ(Load(files, kDataFile), 0);
  ASSERT_EQ(Save(files, kDataFile, VariedBytes(kFileBytes, 13)), 0);
  ::CloseHandle(live);
  EXPECT_EQ(Names("."), (std::vector<std::string>{".OTHER.DAT.Ab12Cd34Ef56.new",
                                                  ".TNV_DATA.DAT.Zz98Yy76Xx54.new",
                                                  ".TNV_DATA.DAT.notmine!.new", kDataFile}));
}

TEST_F(WindowsFilesTest, WhatIsNoDataFileGivesItsDosError) {
  struct Row {
    const char* name;
    std::string path;
    int edit;       // OpenExisting for editing
    int read_only;  // OpenExisting for reading
    const char* words;
  };
  fs::create_directory("ADIR");
  HANDLE pipes[2];  // one for each open below
  for (HANDLE& pipe : pipes) {
    pipe = ::CreateNamedPipeW(L"\\\\.\\pipe\\tnvedit-test-pipe", PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE,
                              PIPE_UNLIMITED_INSTANCES, 512, 512, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  }
  const std::vector<Row> rows = {
      {"no such file", "NONE.DAT", 2, 2, ""},
      {"no such directory on the way", "nodir\\TNV_DATA.DAT", 3, 3, ""},
      {"a directory by the name", "ADIR", 5, 5, "a directory has its name"},
      {"a device", "\\\\.\\NUL", 5, 5, "a device has its name"},
      {"a named pipe", "\\\\.\\pipe\\tnvedit-test-pipe", 5, 5, "a named pipe has its name"},
      {"a name past any limit", std::string(300, 'N'), 3, 3, "a name on it is too long"},
      {"a path past any limit", std::string(40000, 'N'), 3, 3, "a name on it is too long"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WindowsDosFiles files;
    FileHandle handle = 0;
    EXPECT_EQ(files.OpenExisting(row.path, OpenMode::kEdit, handle), row.edit);
    EXPECT_EQ(files.ExtendedError().system_words.find(row.words), 0u)
        << files.ExtendedError().system_words;
    EXPECT_EQ(files.OpenExisting(row.path, OpenMode::kReadOnly, handle), row.read_only);
  }
  for (const HANDLE pipe : pipes) ::CloseHandle(pipe);
  EXPECT_EQ(Names("."), std::vector<std::string>{"ADIR"});
}

TEST(DosErrorFromWindowsTest, KeepsDosNumbersAndMapsTheRest) {
  struct Row {
    unsigned long windows;
    int dos;
  };
  const Row rows[] = {
      {ERROR_FILE_NOT_FOUND, 2},     {ERROR_PATH_NOT_FOUND, 3},
      {ERROR_ACCESS_DENIED, 5},      {ERROR_SHARING_VIOLATION, 32},
      {ERROR_LOCK_VIOLATION, 33},    {ERROR_BAD_NETPATH, 53},
      {ERROR_NETNAME_DELETED, 64},   {ERROR_FILE_EXISTS, 80},
      {ERROR_WRITE_PROTECT, 150},    {ERROR_NOT_READY, 152},
      {ERROR_GEN_FAILURE, 162},      {ERROR_HANDLE_DISK_FULL, 101},
      {ERROR_DISK_FULL, 101},        {ERROR_FILENAME_EXCED_RANGE, 3},
      {ERROR_ALREADY_EXISTS, 80},    {ERROR_UNABLE_TO_REMOVE_REPLACED, 5},
      {ERROR_PRIVILEGE_NOT_HELD, 5}, {ERROR_IO_DEVICE, 162},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.windows);
    EXPECT_EQ(platform::DosErrorFromWindows(row.windows), row.dos);
  }
}

TEST(SystemPathTest, GivesAbsoluteWideNamesBehindTheLongPathPrefix) {
  const std::wstring here = fs::current_path().wstring();
  struct Row {
    const char* name;
    std::wstring expected;
  };
  const std::vector<Row> rows = {
      {"C:\\dos\\TNV_DATA.DAT", L"\\\\?\\C:\\dos\\TNV_DATA.DAT"},
      {"C:/dos/sub/../TNV_DATA.DAT", L"\\\\?\\C:\\dos\\TNV_DATA.DAT"},
      {"\\\\server\\share\\TNV_DATA.DAT", L"\\\\?\\UNC\\server\\share\\TNV_DATA.DAT"},
      {"\\\\?\\C:\\as\\given", L"\\\\?\\C:\\as\\given"},
      {"TNV_DATA.DAT", L"\\\\?\\" + here + L"\\TNV_DATA.DAT"},
      {"\xc3\xa9t\xc3\xa9.dat", L"\\\\?\\" + here + L"\\\u00e9t\u00e9.dat"},
      {"", L""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(platform::SystemPath(row.name), row.expected);
  }
  EXPECT_EQ(platform::ShownPath(L"\\\\?\\UNC\\server\\share\\X"), "\\\\server\\share\\X");
  EXPECT_EQ(platform::ShownPath(L"\\\\?\\C:\\dos\\X"), "C:\\dos\\X");
}

TEST_F(WindowsFilesTest, PathNamesDirectoryFollowsTheSystem) {
  fs::create_directories(fs::path("dos") / "sub");
  e2e::WriteFile(fs::path("dos") / kDataFile, "x");
  struct Row {
    const char* path;
    bool directory;
  };
  const Row rows[] = {{"dos", true},
                      {"dos\\", true},
                      {"dos/sub/", true},
                      {".", true},
                      {"dos\\TNV_DATA.DAT", false},
                      {"none", false},
                      {"dos/none/", false},
                      {"", false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    EXPECT_EQ(platform::PathNamesDirectory(row.path), row.directory);
  }
}

// A replace cut between its steps, as wine's own replace takes them: the old
// file is gone, the whole copy not yet in its place. The stand-in replace
// below stops there; `finish` says whether the save then goes on (the copy
// takes the name) or dies (unwinds, as if the process ended).
struct CutReplace {
  static inline bool finish = false;
  static inline std::function<void()> in_the_gap;
  struct Died {};
  static unsigned long Replace(const std::wstring& path, const wchar_t* copy) {
    if (!::DeleteFileW(path.c_str())) return ::GetLastError();
    in_the_gap();
    if (!finish) throw Died{};
    return ::MoveFileExW(copy, path.c_str(), MOVEFILE_WRITE_THROUGH) ? 0 : ::GetLastError();
  }
};

// A reader that meets the gap waits for the save rather than report the file
// missing (2); a save that dies in the gap leaves its whole copy, which the
// next run puts in place.
TEST_F(WindowsFilesTest, AReplaceCutBetweenItsStepsLosesNothing) {
  const std::string old_bytes = VariedBytes(kFileBytes, 22);
  const std::string new_bytes = VariedBytes(kFileBytes, 23);
  for (const bool finish : {true, false}) {
    SCOPED_TRACE(finish ? "the save goes on" : "the save dies in the gap");
    e2e::WriteFile(kDataFile, old_bytes);
    CutReplace::finish = finish;
    int reader_result = -1;
    std::string reader_bytes;
    std::thread reader;
    CutReplace::in_the_gap = [&] {
      if (!finish) return;
      reader = std::thread([&] {
        WindowsDosFiles dump;
        FileHandle handle = 0;
        reader_result = dump.OpenExisting(kDataFile, OpenMode::kReadOnly, handle);
        std::uint8_t record[platform::kRecordBytes];
        for (std::size_t k = 0; reader_result == 0 && k < kRecords; ++k) {
          reader_result = dump.ReadRecord(handle, record);
          reader_bytes.append(reinterpret_cast<const char*>(record), sizeof record);
        }
      });
      // The reader meets the gap: no file, the whole copy beside it.
      ::Sleep(200);
    };
    {
      WindowsDosFiles saving(CutReplace::Replace);
      ASSERT_EQ(Load(saving, kDataFile), 0);
      if (finish) {
        EXPECT_EQ(Save(saving, kDataFile, new_bytes), 0);
      } else {
        EXPECT_THROW(Save(saving, kDataFile, new_bytes), CutReplace::Died);
      }
    }
    if (finish) {
      reader.join();
      EXPECT_EQ(reader_result, 0);
      EXPECT_EQ(reader_bytes, new_bytes);
    } else {
      EXPECT_FALSE(fs::exists(kDataFile));
      WindowsDosFiles next;
      std::string read;
      ASSERT_EQ(Load(next, kDataFile, &read), 0);
      EXPECT_EQ(read, new_bytes);
    }
    EXPECT_EQ(Names("."), std::vector<std::string>{kDataFile});
    fs::remove(kDataFile);
  }
}

using contract::FileLayerContract;

// The file layer's contract (tests/file_layer_test.cpp) on Windows files.
INSTANTIATE_TEST_SUITE_P(
    Windows, FileLayerContract,
    ::testing::Values(contract::DiskHost("windows", [] { return std::make_unique<WindowsDosFiles>(); })),
    contract::HostName);

}  // namespace
