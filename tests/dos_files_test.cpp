#include "platform/posix/dos_files.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "data/menu_data.h"
#include "tests/e2e/screens_and_files.h"
#include "tests/fakes.h"
#include "tests/support/file_layer_contract.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using fakes::ProgramEnded;

constexpr const char* kDataFile = "TNV_DATA.DAT";
constexpr unsigned kNobody = 65534;

// `size` bytes of varied content from a fixed seed, title length 20.
Bytes VariedFile(std::size_t size) {
  const std::string bytes = e2e::RandomBytes(size, 7);
  Bytes file(bytes.begin(), bytes.end());
  if (size > 93) file[93] = 20;
  return file;
}

Bytes ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The names in a directory, sorted; hidden ones (our temporary files) included.
std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The permission bits of a file (links not followed).
unsigned ModeOf(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

// How a child process ended: its exit code and the report line, or why it
// could not run.
struct ChildOutcome {
  std::string skipped;  // non-empty: the child could not become an ordinary user
  int code = -1;
  std::string report;
};

// A user and its groups, for a child process run by root.
struct Identity {
  uid_t uid;
  gid_t gid;
  std::vector<gid_t> groups;  // supplementary groups
};

// Runs `body` in a child process, as `who` when it is given, and reports how
// it ended.
template <typename Body>
ChildOutcome RunInChildAs(const Identity* who, Body body) {
  int fds[2];
  if (::pipe(fds) != 0) return {"no pipe", -1, ""};
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    std::string message;
    int code = 0;
    if (who != nullptr &&
        (::setgroups(who->groups.size(), who->groups.data()) != 0 || ::setgid(who->gid) != 0 ||
         ::setuid(who->uid) != 0)) {
      message = "skip: cannot become user " + std::to_string(who->uid);
    } else {
      try {
        body();
        message = "went on";
      } catch (const ProgramEnded& ended) {
        message = ended.report;
        code = ended.code;
      }
    }
    if (::write(fds[1], message.data(), message.size()) < 0) code = 255;
    ::_exit(code);
  }
  ::close(fds[1]);
  std::string message;
  char buffer[256];
  ssize_t n;
  while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) message.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ChildOutcome outcome;
  if (message.starts_with("skip: ")) {
    outcome.skipped = message;
    return outcome;
  }
  outcome.code = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  outcome.report = message;
  return outcome;
}

// Runs `body` in a child process, as the user nobody when we are root (so
// that permission bits apply), and reports how it ended.
template <typename Body>
ChildOutcome RunInChild(bool unprivileged, Body body) {
  const Identity nobody{kNobody, kNobody, {}};
  return RunInChildAs(unprivileged && ::geteuid() == 0 ? &nobody : nullptr, body);
}

// The system's code on real files in a fresh temporary directory, which is
// the current directory during the test.
class RealFilesTest : public fakes::SystemTest {
 protected:
  RealFilesTest() {
    StartScreen();
    platform::Install({&bios_, &hardware_, &keyboard_, &posix_files_, &termination_});
    old_umask_ = ::umask(022);
    old_dir_ = fs::current_path();
    std::string pattern = (fs::temp_directory_path() / "tnvedit-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = pattern;
    fs::current_path(dir_);
  }
  ~RealFilesTest() override {
    fs::current_path(old_dir_);
    ::umask(old_umask_);
    std::error_code ignored;
    fs::permissions(dir_, fs::perms::owner_all, ignored);
    fs::remove_all(dir_, ignored);
  }


  platform::PosixDosFiles posix_files_;
  fs::path old_dir_;
  fs::path dir_;
  mode_t old_umask_ = 022;
};

TEST_F(RealFilesTest, NoFileIsMadeBeforeTheSaveThenSavedWholeWithTheDefaults) {
  data::LoadMenuData();
  EXPECT_EQ(Names("."), std::vector<std::string>{}) << "a file was made before the save";

  data::SaveMenuData();
  const Bytes saved = ReadBytes(kDataFile);
  ASSERT_EQ(saved.size(), data::kFileSize);
  EXPECT_EQ(Bytes(saved.begin(), saved.begin() + 10), (Bytes{12, 0, 11, 0, 14, 0, 15, 0, 10, 0}));
  EXPECT_EQ(saved[93], 34);
  EXPECT_EQ(Bytes(saved.begin() + 186, saved.begin() + 190), (Bytes{1, 0, 1, 0}));
  EXPECT_EQ(ModeOf(kDataFile), 0644u);
  EXPECT_EQ(Names("."), std::vector<std::string>{kDataFile});
}

TEST_F(RealFilesTest, LoadAndSaveKeepAFileByteForByte) {
  const Bytes file = VariedFile(data::kFileSize);
  WriteBytes(kDataFile, file);
  data::LoadMenuData();
  data::SaveMenuData();
  EXPECT_EQ(ReadBytes(kDataFile), file);
  EXPECT_EQ(Names("."), std::vector<std::string>{kDataFile});
}

// The bytes after the 93 records: read on after the records, to the end of
// the file, by a file opened to read and by one held for editing; written
// after the records by a save, which then keeps them; a handle of the other
// kind refuses the call with 5.
TEST_F(RealFilesTest, BytesAfterTheRecordsAreReadAndWrittenByTheFileServices) {
  const Bytes records = VariedFile(data::kFileSize);
  const Bytes tail = {'T', 0, 0xFF, '\n', 'A', 'I', 'L'};
  Bytes file = records;
  file.insert(file.end(), tail.begin(), tail.end());
  platform::DosFiles& files = posix_files_;
  for (const platform::OpenMode mode : {platform::OpenMode::kReadOnly, platform::OpenMode::kEdit}) {
    SCOPED_TRACE(mode == platform::OpenMode::kEdit ? "held for editing" : "opened to read");
    WriteBytes(kDataFile, file);
    platform::FileHandle handle = 0;
    ASSERT_EQ(files.OpenExisting(kDataFile, mode, handle), 0);
    std::uint8_t record[platform::kRecordBytes];
    for (int k = 1; k <= data::kRecordCount; ++k) ASSERT_EQ(files.ReadRecord(handle, record), 0);
    Bytes after(tail.size() + 10, 0xAA);
    std::size_t got = 99;
    ASSERT_EQ(files.ReadBytes(handle, after.data(), after.size(), got), 0);
    ASSERT_EQ(got, tail.size());
    EXPECT_EQ(Bytes(after.begin(), after.begin() + static_cast<long>(got)), tail);
    EXPECT_EQ(files.ReadBytes(handle, after.data(), after.size(), got), 0);
    EXPECT_EQ(got, 0u) << "read past the end";
    EXPECT_EQ(files.WriteBytes(handle, tail.data(), tail.size()), 5);
    EXPECT_EQ(files.Close(handle), 0);
    EXPECT_EQ(ReadBytes(kDataFile), file);
  }
  // The file is still held: the save writes records and bytes after them.
  const Bytes new_tail = {'n', 'e', 'w', 0, 1};
  platform::FileHandle handle = 0;
  ASSERT_EQ(files.BeginReplace(kDataFile, handle), 0);
  std::size_t got = 0;
  std::uint8_t byte = 0;
  EXPECT_EQ(files.ReadBytes(handle, &byte, 1, got), 5);
  for (int k = 0; k < data::kRecordCount; ++k) {
    ASSERT_EQ(files.WriteRecord(handle, records.data() + k * platform::kRecordBytes), 0);
  }
  ASSERT_EQ(files.WriteBytes(handle, new_tail.data(), new_tail.size()), 0);
  ASSERT_EQ(files.Close(handle), 0);
  Bytes saved = records;
  saved.insert(saved.end(), new_tail.begin(), new_tail.end());
  EXPECT_EQ(ReadBytes(kDataFile), saved);
  EXPECT_EQ(Names("."), std::vector<std::string>{kDataFile});
}

// The load reads the bytes after the records only where it is asked to, and
// the save writes back what it holds of them: none unless so asked.
TEST_F(RealFilesTest, SaveKeepsTheBytesAfterTheRecordsOnlyWhereTheLoadReadThem) {
  struct Row {
    const char* name;
    std::size_t after;  // bytes after the records
    bool read_them;
  };
  const Row rows[] = {
      {"none", 0, true},
      {"a few, read", 3, true},
      {"a few, not read", 3, false},
      {"more than a record, read", 1000, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Bytes file = VariedFile(data::kFileSize + row.after);
    WriteBytes(kDataFile, file);
    data::ResetMenuData();
    data::Load({.reads_after_records = row.read_them});
    EXPECT_EQ(data::DataFile.BytesAfterRecords, row.after);
    EXPECT_EQ(data::DataFile.AfterRecords.size(), row.read_them ? row.after : 0);
    data::SaveMenuData();
    const Bytes saved = ReadBytes(kDataFile);
    EXPECT_EQ(saved, row.read_them ? file : Bytes(file.begin(), file.begin() + data::kFileSize));
  }
  data::ResetMenuData();
}

// Makes a socket bound to `name`; false when it cannot.
bool MakeSocket(const char* name) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", name);
  const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return bound;
}

// Whatever lies at the name that is not a whole data file stops the start
// with its error, and nothing is changed or added.
TEST_F(RealFilesTest, WhatCannotBeLoadedStopsTheStartAndIsKept) {
  struct Row {
    const char* name;
    std::function<void()> make;
    const char* report;
    const char* detail_says;
  };
  const bool root = ::geteuid() == 0;
  std::vector<Row> rows = {
      {"empty file", [] { WriteBytes(kDataFile, {}); }, "Runtime error 100 at 0003:0001.",
       "record 1 of 93"},
      {"file one byte short", [] { WriteBytes(kDataFile, VariedFile(data::kFileSize - 1)); },
       "Runtime error 100 at 0003:005D.", "record 93 of 93"},
      {"directory by the name", [] { fs::create_directory(kDataFile); },
       "Runtime error 005 at 0001:0000.", "a directory has its name"},
      {"pipe by the name", [] { ::mkfifo(kDataFile, 0644); }, "Runtime error 005 at 0001:0000.",
       "a named pipe has its name"},
      {"socket by the name", [] { ASSERT_TRUE(MakeSocket(kDataFile)); },
       "Runtime error 005 at 0001:0000.", "a socket has its name"},
      {"link to a device", [] { fs::create_symlink("/dev/null", kDataFile); },
       "Runtime error 005 at 0001:0000.", "a device has its name"},
      {"link loop", [] { fs::create_symlink("LOOP.DAT", kDataFile); fs::create_symlink(kDataFile, "LOOP.DAT"); },
       "Runtime error 003 at 0001:0000.", "path was not found"},
      {"link through a missing directory", [] { fs::create_symlink("gone/menu.dat", kDataFile); },
       "Runtime error 003 at 0001:0000.", "path was not found"},
      {"name longer than a name may be",
       [] { data::UseDataFile(std::string(300, 'N'), std::string(300, 'N')); },
       "Runtime error 003 at 0001:0000.", "path was not found: a name on it is too long"},
  };
  if (root) {
    rows.push_back({"another user's link in a sticky directory all may write",
                    [&] {
                      WriteBytes("menu.dat", VariedFile(data::kFileSize));
                      fs::create_symlink("menu.dat", kDataFile);
                      ASSERT_EQ(::lchown(kDataFile, kNobody, kNobody), 0);
                      fs::permissions(dir_, static_cast<fs::perms>(01777));
                    },
                    "Runtime error 005 at 0001:0000.", "symbolic link of another user"});
  } else {
    std::cout << "[ SKIPPED  ] the row of another user's link needs root\n";
  }
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fs::permissions(dir_, fs::perms::owner_all);
    for (const std::string& name : Names(".")) fs::remove_all(name);
    data::ResetMenuData();
    row.make();
    const std::vector<std::string> names = Names(".");
    const auto type = fs::symlink_status(kDataFile).type();
    const Bytes before = type == fs::file_type::regular ? ReadBytes(kDataFile) : Bytes{};

    const ProgramEnded ended = ExpectEnd([] { data::LoadMenuData(); });

    EXPECT_EQ(ended.report, row.report);
    EXPECT_NE(ended.detail.find(row.detail_says), std::string::npos) << ended.detail;
    EXPECT_EQ(fs::symlink_status(kDataFile).type(), type);
    if (type == fs::file_type::regular) {
      EXPECT_EQ(ReadBytes(kDataFile), before);
    }
    EXPECT_EQ(Names("."), names);
  }
  fs::permissions(dir_, fs::perms::owner_all);
}

// In a sticky directory that all may write, a link is followed only when it
// belongs to the user running the editor or to the directory's owner, as
// fs.protected_symlinks does, whatever the machine's setting.
TEST_F(RealFilesTest, LinkInASharedDirectoryIsFollowedOnlyWhenTrusted) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to make links of other users";
  struct Row {
    const char* name;
    unsigned directory_mode;
    unsigned link_owner;
    const char* report;  // "" when the link is followed and the file saved
  };
  const Row rows[] = {
      {"the editor's own link", 01777, 0, ""},
      {"the directory owner's link", 01777, kNobody, ""},
      {"another user's link", 01777, kNobody - 1, "Runtime error 005 at 0001:0000."},
      {"another user's link, directory not sticky", 00777, kNobody - 1, ""},
      {"another user's link, sticky directory not writable by all", 01775, kNobody - 1, ""},
  };
  const Bytes file = VariedFile(data::kFileSize);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fs::permissions(dir_, fs::perms::owner_all);
    for (const std::string& name : Names(".")) fs::remove_all(name);
    data::ResetMenuData();
    WriteBytes("menu.dat", file);
    fs::create_symlink("menu.dat", kDataFile);
    ASSERT_EQ(::lchown(kDataFile, row.link_owner, row.link_owner), 0);
    ASSERT_EQ(::chown(dir_.c_str(), kNobody, kNobody), 0);
    fs::permissions(dir_, static_cast<fs::perms>(row.directory_mode));

    const ProgramEnded ended = ExpectEnd([] {
      data::LoadMenuData();
      data::MenuSettings.SystemTitle.Assign("Followed");
      data::SaveMenuData();
      platform::Pc().termination->Exit(0);
    });

    if (*row.report == '\0') {
      EXPECT_EQ(ended.report, "");
      EXPECT_EQ(ReadBytes("menu.dat")[94], 'F');
    } else {
      EXPECT_EQ(ended.report, row.report);
      EXPECT_EQ(ReadBytes("menu.dat"), file);
    }
    EXPECT_TRUE(fs::is_symlink(kDataFile));
    EXPECT_EQ(Names("."), (std::vector<std::string>{kDataFile, "menu.dat"}));
  }
  fs::permissions(dir_, fs::perms::owner_all);
}

TEST_F(RealFilesTest, SymbolicLinkIsKeptAndTheFileItNamesReplaced) {
  struct Row {
    const char* name;
    bool target_exists;
  };
  for (const Row& row : {Row{"link to a data file", true}, Row{"link to a missing file", false}}) {
    SCOPED_TRACE(row.name);
    fs::remove_all("store");
    fs::remove_all(kDataFile);
    data::ResetMenuData();
    fs::create_directory("store");
    if (row.target_exists) WriteBytes("store/menu.dat", VariedFile(data::kFileSize));
    fs::create_symlink("store/menu.dat", kDataFile);

    data::LoadMenuData();
    ASSERT_EQ(fs::exists("store/menu.dat"), row.target_exists) << "made before the save";
    data::MenuSettings.SystemTitle.Assign("Linked");
    data::SaveMenuData();

    ASSERT_TRUE(fs::is_symlink(kDataFile));
    EXPECT_EQ(fs::read_symlink(kDataFile), "store/menu.dat");
    const Bytes saved = ReadBytes("store/menu.dat");
    ASSERT_EQ(saved.size(), data::kFileSize);
    EXPECT_EQ(std::string(saved.begin() + 93, saved.begin() + 100), "\x06Linked");
    EXPECT_EQ(Names("store"), std::vector<std::string>{"menu.dat"});
  }
}

// Whether `text` is whole UTF-8: no character cut in two.
bool WholeUtf8(const std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80    ? 1
                               : lead >= 0xF0 ? 4
                               : lead >= 0xE0 ? 3
                               : lead >= 0xC0 ? 2
                                              : 0;
    if (length == 0 || at + length > text.size()) return false;
    for (std::size_t i = 1; i < length; ++i) {
      if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return false;
    }
    at += length;
  }
  return true;
}

// A name as long as the file system allows: the helper files of the save are
// named after its first bytes, so the save goes through as for any name (and
// the name of a kept file is never cut inside a character).
TEST_F(RealFilesTest, LongestNameIsSavedAsAnyOther) {
  const long limit = ::pathconf(".", _PC_NAME_MAX);
  ASSERT_GT(limit, 20);
  const std::string ascii(static_cast<std::size_t>(limit), 'L');
  std::string accented = "x";  // "é" is two bytes: a cut may fall inside one
  while (accented.size() + 2 <= static_cast<std::size_t>(limit)) accented += "\xC3\xA9";
  struct Row {
    const char* name;
    std::string file;
    bool file_at_start;
    bool changed_behind;  // another program writes it between the load and the save
  };
  const Row rows[] = {
      {"no file yet", ascii, false, false},
      {"a file", ascii, true, false},
      {"a file of two-byte characters", accented, true, false},
      {"a file changed behind the editor", accented, true, true},
  };
  const Bytes file = VariedFile(data::kFileSize);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    for (const std::string& name : Names(".")) fs::remove_all(name);
    if (row.file_at_start) WriteBytes(row.file, file);
    data::ResetMenuData();
    data::UseDataFile(row.file, row.file);

    const ProgramEnded ended = ExpectEnd([&] {
      data::LoadMenuData();
      data::MenuSettings.SystemTitle.Assign("Long");
      if (row.changed_behind) {
        std::fstream other(row.file, std::ios::in | std::ios::out | std::ios::binary);
        other.seekp(500);
        other.put('x');
      }
      data::SaveMenuData();
      platform::Pc().termination->Exit(0);
    });

    std::vector<std::string> expected = {row.file};
    if (row.changed_behind) {
      EXPECT_EQ(ended.report, "Runtime error 033 at 0005:0000.");
      const std::string kept = posix_files_.ExtendedError().records_kept;
      EXPECT_TRUE(WholeUtf8(kept)) << kept;
      EXPECT_EQ(ReadBytes(kept).size(), data::kFileSize);
      expected.push_back(kept);
    } else {
      EXPECT_EQ(ended.report, "") << ended.detail;
      const Bytes saved = ReadBytes(row.file);
      ASSERT_EQ(saved.size(), data::kFileSize);
      EXPECT_EQ(std::string(saved.begin() + 93, saved.begin() + 98), "\x04Long");
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names("."), expected);
  }
}

TEST_F(RealFilesTest, SaveKeepsThePermissionBitsOfTheOldFile) {
  WriteBytes(kDataFile, VariedFile(data::kFileSize));
  fs::permissions(kDataFile, static_cast<fs::perms>(0664));
  ::umask(077);
  data::LoadMenuData();
  data::MenuSettings.ScreenDelay = 42;
  data::SaveMenuData();
  EXPECT_EQ(ModeOf(kDataFile), 0664u);
  EXPECT_EQ(ReadBytes(kDataFile)[186], 42);
}

// A name a new copy of the data file could have: ".TNV_DATA.DAT.<random>.new".
constexpr const char* kLeftover = ".TNV_DATA.DAT.Zq81mRt0Xw4c.new";

// The names in the directory that are new copies of the data file.
std::vector<std::string> NewCopies() {
  std::vector<std::string> copies;
  for (const std::string& name : Names(".")) {
    if (name.starts_with(".TNV_DATA.DAT.") && name.ends_with(".new")) copies.push_back(name);
  }
  return copies;
}

// A save removes what a save that died before its rename left behind,
// whoever made it (root can tell that nobody holds it), and nothing else: not
// a live save's new file (it holds its lock), not a link or a directory, not
// another program's files.
TEST_F(RealFilesTest, SaveRemovesOnlyTheNewFilesOfDeadSaves) {
  enum class Make { kFile, kLockedFile, kOtherUsersFile, kLink, kDirectory };
  struct Row {
    const char* name;
    std::string leftover;
    Make make;
    bool removed;
  };
  const Row rows[] = {
      {"new file nobody holds", kLeftover, Make::kFile, true},
      {"new file named after a process id, as older saves named it", ".TNV_DATA.DAT.12345.new",
       Make::kFile, true},
      {"new file locked by a live save", kLeftover, Make::kLockedFile, false},
      {"another user's file by that name, held by nobody", kLeftover, Make::kOtherUsersFile,
       true},
      {"link by that name", kLeftover, Make::kLink, false},
      {"directory by that name", kLeftover, Make::kDirectory, false},
      {"no suffix", ".TNV_DATA.DAT.new", Make::kFile, false},
      {"not letters and digits", ".TNV_DATA.DAT.a-b.new", Make::kFile, false},
      {"no leading dot", "TNV_DATA.DAT.Zq81mRt0Xw4c.new", Make::kFile, false},
      {"another file's", ".OTHER.DAT.Zq81mRt0Xw4c.new", Make::kFile, false},
      {"more after the suffix", std::string(kLeftover) + ".bak", Make::kFile, false},
  };
  const Bytes file = VariedFile(data::kFileSize);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.make == Make::kOtherUsersFile && ::geteuid() != 0) {
      std::cout << "[ SKIPPED  ] the row of another user's file needs root\n";
      continue;
    }
    for (const std::string& name : Names(".")) fs::remove_all(name);
    WriteBytes(kDataFile, file);
    WriteBytes("elsewhere", {4, 5, 6});
    int lock_fd = -1;
    switch (row.make) {
      case Make::kFile:
        WriteBytes(row.leftover, {1, 2, 3});
        break;
      case Make::kLockedFile:
        WriteBytes(row.leftover, {1, 2, 3});
        lock_fd = ::open(row.leftover.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(::flock(lock_fd, LOCK_EX), 0);
        break;
      case Make::kOtherUsersFile:
        WriteBytes(row.leftover, {1, 2, 3});
        ASSERT_EQ(::chown(row.leftover.c_str(), kNobody, kNobody), 0);
        break;
      case Make::kLink:
        fs::create_symlink("elsewhere", row.leftover);
        break;
      case Make::kDirectory:
        fs::create_directory(row.leftover);
        break;
    }

    data::LoadMenuData();
    data::SaveMenuData();
    if (lock_fd >= 0) ::close(lock_fd);

    EXPECT_EQ(ReadBytes(kDataFile), file);
    EXPECT_EQ(ReadBytes("elsewhere"), (Bytes{4, 5, 6}));
    std::vector<std::string> expected = {kDataFile, "elsewhere"};
    if (!row.removed) expected.push_back(row.leftover);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names("."), expected);
    if (!row.removed && row.make != Make::kLink && row.make != Make::kDirectory) {
      EXPECT_EQ(ReadBytes(row.leftover), (Bytes{1, 2, 3}));
    }
  }
}

// While a save runs, its new file has a fresh name of its own and is locked:
// another save beside it keeps away from it.
TEST_F(RealFilesTest, NewFileIsLockedUntilTheClose) {
  WriteBytes(kDataFile, VariedFile(data::kFileSize));
  platform::FileHandle handle = 0;
  ASSERT_EQ(posix_files_.BeginReplace(kDataFile, handle), 0);
  const std::vector<std::string> copies = NewCopies();
  ASSERT_EQ(copies.size(), 1u);
  const std::string temp = copies[0];
  EXPECT_TRUE(std::regex_match(temp, std::regex(R"(\.TNV_DATA\.DAT\.[0-9A-Za-z]{12}\.new)"))) << temp;
  EXPECT_EQ(ModeOf(temp), ModeOf(kDataFile));
  const int probe = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(probe, 0);
  EXPECT_NE(::flock(probe, LOCK_EX | LOCK_NB), 0);
  ::close(probe);

  platform::PosixDosFiles other_editor;  // the same process: only the lock on the copy tells
  platform::FileHandle other = 0;
  ASSERT_EQ(other_editor.BeginReplace(kDataFile, other), 0);
  EXPECT_EQ(NewCopies().size(), 2u);
  other_editor.Abandon(other);
  EXPECT_EQ(NewCopies(), std::vector<std::string>{temp});

  posix_files_.Abandon(handle);
  EXPECT_EQ(Names("."), std::vector<std::string>{kDataFile});
}

TEST_F(RealFilesTest, DiskFullDuringTheSaveKeepsTheOldFile) {
  const Bytes file = VariedFile(data::kFileSize);
  WriteBytes(kDataFile, file);
  const ChildOutcome outcome = RunInChild(false, [] {
    std::signal(SIGXFSZ, SIG_IGN);  // as the program's start does
    data::LoadMenuData();
    data::MenuSettings.SystemTitle.Assign("Lost");
    const rlimit limit{1000, 1000};  // the disk fills in record 11
    ::setrlimit(RLIMIT_FSIZE, &limit);
    data::SaveMenuData();
  });
  EXPECT_EQ(outcome.code, 101);
  EXPECT_EQ(outcome.report, "Runtime error 101 at 0004:000B.");
  EXPECT_EQ(ReadBytes(kDataFile), file);
  EXPECT_EQ(Names("."), std::vector<std::string>{kDataFile});
}

// The name taken by something else between the start of the save and its
// end: that is left alone, the new copy removed and the records kept.
TEST_F(RealFilesTest, NameTakenDuringTheSaveIsLeftAndTheRecordsKept) {
  WriteBytes(kDataFile, VariedFile(data::kFileSize));
  platform::FileHandle handle = 0;
  ASSERT_EQ(posix_files_.BeginReplace(kDataFile, handle), 0);
  const Bytes record(platform::kRecordBytes, 0xAA);
  ASSERT_EQ(posix_files_.WriteRecord(handle, record.data()), 0);
  fs::remove(kDataFile);
  fs::create_directory(kDataFile);  // now the new copy cannot be put in place

  EXPECT_EQ(posix_files_.Close(handle), 33);
  EXPECT_TRUE(fs::is_directory(kDataFile));
  EXPECT_TRUE(fs::is_empty(kDataFile));
  const std::string kept = posix_files_.ExtendedError().records_kept;
  EXPECT_TRUE(std::regex_match(kept, std::regex(R"(TNV_DATA\.DAT\.[0-9A-Za-z]{12}\.kept)"))) << kept;
  EXPECT_EQ(ReadBytes(kept), record);
  EXPECT_EQ(ModeOf(kept), 0600u);
  EXPECT_EQ(Names("."), (std::vector<std::string>{kDataFile, kept}));
}

// When the save cannot look at the name (here: no descriptor to spare for
// walking it), that is the failure it is (4, too many open files), not taken
// for a change by another program; the file is left as it was.
TEST_F(RealFilesTest, NameThatCannotBeLookedAtIsAFailureNotAChange) {
  fs::create_directory("menus");
  const std::string file = "menus/TNV_DATA.DAT";
  const Bytes known = VariedFile(data::kFileSize);
  WriteBytes(file, known);
  data::UseDataFile(file, file);

  const ChildOutcome outcome = RunInChild(false, [&] {
    data::LoadMenuData();
    // One descriptor to spare: enough for a new file, not to walk "menus/".
    const int lowest_free = ::dup(0);
    ::close(lowest_free);
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    const rlim_t before = limit.rlim_cur;
    limit.rlim_cur = static_cast<rlim_t>(lowest_free) + 1;
    ::setrlimit(RLIMIT_NOFILE, &limit);
    platform::FileHandle handle = 0;
    const int result = platform::Pc().files->BeginReplace(file, handle);
    limit.rlim_cur = before;  // the sanitizers' report needs descriptors
    ::setrlimit(RLIMIT_NOFILE, &limit);
    if (result == 0) platform::Pc().files->Abandon(handle);
    throw ProgramEnded{result, platform::Pc().files->ExtendedError().records_kept, ""};
  });

  EXPECT_EQ(outcome.code, 4) << "records kept in " << outcome.report;
  EXPECT_EQ(ReadBytes(file), known);
  EXPECT_EQ(Names("menus"), std::vector<std::string>{"TNV_DATA.DAT"});
}

TEST_F(RealFilesTest, PermissionsAreObeyedAndTheFileKept) {
  enum class Run { kLoad, kSave };
  struct Row {
    const char* name;
    unsigned file_mode;
    unsigned dir_mode;
    Run run;
    const char* report;
    bool file = true;  // false: there is no data file
  };
  const Row rows[] = {
      {"writable file in a read-only directory stops the start", 0666, 0555, Run::kLoad,
       "Runtime error 005 at 0002:0000."},
      {"no file in a read-only directory stops the start", 0, 0555, Run::kLoad,
       "Runtime error 005 at 0002:0000.", false},
      {"read-only file stops the start", 0444, 0755, Run::kLoad, "Runtime error 005 at 0001:0000."},
      {"write-only file stops the start", 0200, 0755, Run::kLoad,
       "Runtime error 005 at 0001:0000."},
      {"read-only file in a writable directory is not replaced", 0444, 0777, Run::kSave,
       "Runtime error 005 at 0002:0000."},
      {"writable file in a read-only directory", 0666, 0555, Run::kSave,
       "Runtime error 005 at 0002:0000."},
  };
  const Bytes file = VariedFile(data::kFileSize);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fs::permissions(dir_, fs::perms::owner_all);
    fs::remove_all(kDataFile);
    if (row.file) {
      WriteBytes(kDataFile, file);
      fs::permissions(kDataFile, static_cast<fs::perms>(row.file_mode));
    }
    fs::permissions(dir_, static_cast<fs::perms>(row.dir_mode));
    if (::geteuid() == 0) {
      // The child runs as nobody: make it the owner, so the owner's bits apply.
      if (row.file) {
        ASSERT_EQ(::chown(kDataFile, kNobody, kNobody), 0);
      }
      ASSERT_EQ(::chown(dir_.c_str(), kNobody, kNobody), 0);
    }

    const ChildOutcome outcome = RunInChild(true, [&] {
      if (row.run == Run::kLoad) {
        data::LoadMenuData();
      } else {
        data::SaveMenuData();
      }
    });
    if (!outcome.skipped.empty()) GTEST_SKIP() << outcome.skipped;

    EXPECT_EQ(outcome.report, row.report);
    EXPECT_EQ(outcome.code, 5);
    fs::permissions(dir_, fs::perms::owner_all);
    if (!row.file) {
      EXPECT_EQ(Names("."), std::vector<std::string>{});
      continue;
    }
    EXPECT_EQ(ModeOf(kDataFile), row.file_mode);
    fs::permissions(kDataFile, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ReadBytes(kDataFile), file);
    EXPECT_EQ(Names("."), std::vector<std::string>{kDataFile});
  }
}

// Root edits in a sticky directory that all may write (as /tmp), where the
// user nobody owns the data file and may change it during the session.
class SharedDirectoryTest : public RealFilesTest {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to act as a second user";
    fs::permissions(dir_, static_cast<fs::perms>(01777));
  }
  // Runs `change` as the user nobody; true when it went through.
  template <typename Change>
  bool AsNobody(Change change) {
    const ChildOutcome outcome = RunInChild(true, [&] {
      if (!change()) throw ProgramEnded{1, "change failed", ""};
    });
    return outcome.skipped.empty() && outcome.code == 0;
  }
};

// What lies at a name, to compare before and after.
struct Seen {
  fs::file_type type;
  Bytes bytes;       // of a regular file
  std::string link;  // of a symbolic link
  bool operator==(const Seen&) const = default;
};

Seen SeenAt(const fs::path& path) {
  std::error_code ignored;
  Seen seen{fs::symlink_status(path, ignored).type(), {}, ""};
  if (seen.type == fs::file_type::regular) seen.bytes = ReadBytes(path);
  if (seen.type == fs::file_type::symlink) seen.link = fs::read_symlink(path, ignored);
  return seen;
}

// The file changed behind the editor between its load and its save: what is
// there is left byte for byte, and the session's records go to a new private
// file that the report names.
TEST_F(SharedDirectoryTest, FileChangedBehindTheEditorIsLeftAndTheSessionKept) {
  struct Row {
    const char* name;
    bool file_at_start;
    std::function<bool()> change;  // run as nobody
    const char* cause;             // the words of the 33 line for it
  };
  const Bytes theirs = VariedFile(data::kFileSize);
  const Bytes secret = {'s', 'e', 'c', 'r', 'e', 't'};
  const Row rows[] = {
      {"swapped for a link to another file", true,
       [] { return ::unlink(kDataFile) == 0 && ::symlink("private/secret", kDataFile) == 0; },
       "the file was replaced by a link or another file"},
      {"replaced by another file", true,
       [&] {
         WriteBytes("theirs", theirs);
         return ::rename("theirs", kDataFile) == 0;
       },
       "the file was replaced by a link or another file"},
      {"written in place", true,
       [] {
         const int fd = ::open(kDataFile, O_WRONLY | O_CLOEXEC);
         const bool written = fd >= 0 && ::pwrite(fd, "x", 1, 500) == 1;
         ::close(fd);
         return written;
       },
       "the file was changed by another program"},
      {"removed", true, [] { return ::unlink(kDataFile) == 0; }, "the file was removed"},
      {"made where there was none", false,
       [&] {
         WriteBytes(kDataFile, theirs);
         return fs::exists(kDataFile);
       },
       "a file was made where there was none"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    for (const std::string& name : Names(".")) fs::remove_all(name);
    fs::create_directory("private");
    fs::permissions("private", fs::perms::owner_all);
    WriteBytes("private/secret", secret);
    fs::permissions("private/secret", fs::perms::owner_read | fs::perms::owner_write);
    if (row.file_at_start) {
      WriteBytes(kDataFile, VariedFile(data::kFileSize));
      fs::permissions(kDataFile, static_cast<fs::perms>(0666));
      ASSERT_EQ(::chown(kDataFile, kNobody, kNobody), 0);
    }
    data::ResetMenuData();
    data::LoadMenuData();
    data::MenuSettings.SystemTitle.Assign("Session");
    ASSERT_TRUE(AsNobody(row.change));
    const Seen there = SeenAt(kDataFile);
    std::vector<std::string> names = Names(".");

    const ProgramEnded ended = ExpectEnd([] { data::SaveMenuData(); });

    EXPECT_EQ(ended.report, "Runtime error 033 at 0005:0000.");
    EXPECT_NE(ended.detail.find(std::string("(lock violation: ") + row.cause + ")"),
              std::string::npos)
        << ended.detail;
    EXPECT_TRUE(SeenAt(kDataFile) == there) << "what was at the name was changed";
    EXPECT_EQ(ReadBytes("private/secret"), secret);
    const std::string kept = posix_files_.ExtendedError().records_kept;
    EXPECT_NE(ended.detail.find("saved in the new file " + kept), std::string::npos)
        << ended.detail;
    const Bytes saved = ReadBytes(kept);
    ASSERT_EQ(saved.size(), data::kFileSize);
    EXPECT_EQ(std::string(saved.begin() + 93, saved.begin() + 101), "\x07Session");
    struct stat info {};
    ASSERT_EQ(::lstat(kept.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(info.st_uid, 0u);
    names.push_back(kept);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(Names("."), names);
  }
}

// The directory of the file moved during the run (and another put in its
// place): the records are kept beside the file where it is now, and the plain
// line names that place, not the path that now leads elsewhere.
TEST_F(RealFilesTest, KeptFileIsNamedWhereItIsWhenTheDirectoryMoved) {
  struct Row {
    const char* name;
    bool another_in_its_place;
  };
  for (const Row& row : {Row{"directory moved", false}, Row{"directory replaced", true}}) {
    SCOPED_TRACE(row.name);
    for (const std::string& name : Names(".")) fs::remove_all(name);
    fs::create_directory("menus");
    WriteBytes("menus/TNV_DATA.DAT", VariedFile(data::kFileSize));
    data::ResetMenuData();
    data::UseDataFile("menus/TNV_DATA.DAT", "menus/TNV_DATA.DAT");
    data::LoadMenuData();
    data::MenuSettings.SystemTitle.Assign("Moved");
    fs::rename("menus", "moved");
    if (row.another_in_its_place) fs::create_directory("menus");

    const ProgramEnded ended = ExpectEnd([] { data::SaveMenuData(); });

    EXPECT_EQ(ended.report, "Runtime error 033 at 0005:0000.");
    const std::string kept = posix_files_.ExtendedError().records_kept;
    EXPECT_NE(ended.detail.find("saved in the new file " + kept), std::string::npos)
        << ended.detail;
    ASSERT_TRUE(fs::is_regular_file(kept)) << kept;
    EXPECT_TRUE(fs::equivalent(fs::path(kept).parent_path(), "moved")) << kept;
    EXPECT_NE(ended.detail.find("(lock violation: the file's directory was moved or replaced)"),
              std::string::npos)
        << ended.detail;
    EXPECT_EQ(ReadBytes(kept)[94], 'M');
  }
}

// Root gives the new copy to the file's owner from its creation, so in a
// sticky directory the owner may move it away and put a link by its name just
// before the swap: the swap is undone, nothing is written through the link,
// the name keeps the old file and the records are kept in a file of root's.
TEST_F(SharedDirectoryTest, NewCopyMovedAwayBeforeTheSwapIsNotTakenForTheSave) {
  const Bytes theirs = VariedFile(data::kFileSize);
  WriteBytes(kDataFile, theirs);
  ASSERT_EQ(::chown(kDataFile, kNobody, kNobody), 0);
  fs::create_directory("private");
  fs::permissions("private", fs::perms::owner_all);
  WriteBytes("private/secret", {'s'});
  platform::FileHandle handle = 0;
  ASSERT_EQ(posix_files_.BeginReplace(kDataFile, handle), 0);
  const Bytes record(platform::kRecordBytes, 0xAA);
  for (int k = 1; k <= data::kRecordCount; ++k) {
    ASSERT_EQ(posix_files_.WriteRecord(handle, record.data()), 0);
  }
  const std::vector<std::string> copies = NewCopies();
  ASSERT_EQ(copies.size(), 1u);
  const std::string copy = copies[0];
  ASSERT_TRUE(AsNobody([&] {
    return ::rename(copy.c_str(), "moved") == 0 && ::symlink("private/secret", copy.c_str()) == 0;
  }));

  EXPECT_EQ(posix_files_.Close(handle), 33);
  EXPECT_EQ(ReadBytes(kDataFile), theirs);
  EXPECT_EQ(ReadBytes("private/secret"), Bytes{'s'});
  const std::string kept = posix_files_.ExtendedError().records_kept;
  EXPECT_EQ(ReadBytes(kept), Bytes(data::kFileSize, 0xAA));
  EXPECT_EQ(Names("."), (std::vector<std::string>{kDataFile, kept, "moved", "private"}));
}

// The raw value of an extended attribute, "" when it has none.
std::string Attribute(const char* path, const char* name) {
  char value[1024];
  const ssize_t size = ::getxattr(path, name, value, sizeof value);
  return size > 0 ? std::string(value, static_cast<std::size_t>(size)) : "";
}

// A file of another owner, shared by its group and an ACL, keeps its owner,
// group, mode, ACL and attributes whoever saves it: root gives its new copy
// all of them; a member of its group, who may give none away, rewrites it in
// place.
TEST_F(SharedDirectoryTest, SharedFileKeepsItsOwnerGroupModeAndAcl) {
  constexpr gid_t kSharedGroup = 4242;
  constexpr uid_t kMember = 4343;
  constexpr uid_t kNamedUser = 4344;
  if (std::system("command -v setfacl >/dev/null") != 0) {
    GTEST_SKIP() << "setfacl is missing (Debian package acl)";
  }
  struct Row {
    const char* name;
    std::optional<Identity> editor;  // none: root
    bool same_inode;
  };
  const Row rows[] = {
      {"root saves it", std::nullopt, false},
      {"a member of its group saves it", Identity{kMember, kMember, {kSharedGroup}}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    for (const std::string& name : Names(".")) fs::remove_all(name);
    WriteBytes(kDataFile, VariedFile(data::kFileSize));
    ASSERT_EQ(::chown(kDataFile, kNobody, kSharedGroup), 0);
    fs::permissions(kDataFile, static_cast<fs::perms>(0664));
    const std::string acl = "setfacl -m u:" + std::to_string(kNamedUser) + ":rw- " + kDataFile;
    if (std::system(acl.c_str()) != 0) GTEST_SKIP() << "this file system takes no ACL";
    ASSERT_EQ(::setxattr(kDataFile, "user.origin", "shared", 6, 0), 0);
    struct stat before {};
    ASSERT_EQ(::stat(kDataFile, &before), 0);
    const std::string acl_before = Attribute(kDataFile, "system.posix_acl_access");
    ASSERT_NE(acl_before, "");

    const ChildOutcome outcome = RunInChildAs(row.editor ? &*row.editor : nullptr, [] {
      data::LoadMenuData();
      data::MenuSettings.SystemTitle.Assign("Shared");
      data::SaveMenuData();
    });
    ASSERT_EQ(outcome.skipped, "");
    EXPECT_EQ(outcome.report, "went on");

    struct stat after {};
    ASSERT_EQ(::stat(kDataFile, &after), 0);
    EXPECT_EQ(after.st_uid, kNobody);
    EXPECT_EQ(after.st_gid, kSharedGroup);
    EXPECT_EQ(after.st_mode & 07777, 0664u);
    EXPECT_EQ(Attribute(kDataFile, "system.posix_acl_access"), acl_before);
    EXPECT_EQ(Attribute(kDataFile, "user.origin"), "shared");
    EXPECT_EQ(after.st_ino == before.st_ino, row.same_inode);
    const Bytes saved = ReadBytes(kDataFile);
    ASSERT_EQ(saved.size(), data::kFileSize);
    EXPECT_EQ(std::string(saved.begin() + 93, saved.begin() + 100), "\x06Shared");
    EXPECT_EQ(Names("."), std::vector<std::string>{kDataFile});
  }
}

// A file without an ACL in a directory whose default ACL gives a named user
// access: the saved file has no ACL either, so that user gains nothing and
// the group keeps what its mode gave it.
TEST_F(RealFilesTest, FileWithoutAnAclGetsNoneFromItsDirectory) {
  if (std::system("command -v setfacl >/dev/null") != 0) {
    GTEST_SKIP() << "setfacl is missing (Debian package acl)";
  }
  fs::create_directory("menus");
  const std::string file = "menus/TNV_DATA.DAT";
  WriteBytes(file, VariedFile(data::kFileSize));
  fs::permissions(file, static_cast<fs::perms>(0660));
  if (std::system("setfacl -d -m u:4344:rw,g::r menus") != 0) {
    GTEST_SKIP() << "this file system takes no ACL";
  }
  ASSERT_EQ(Attribute(file.c_str(), "system.posix_acl_access"), "");
  data::UseDataFile(file, file);

  data::LoadMenuData();
  data::MenuSettings.SystemTitle.Assign("Private");
  data::SaveMenuData();

  EXPECT_EQ(Attribute(file.c_str(), "system.posix_acl_access"), "") << "an ACL was added";
  EXPECT_EQ(ModeOf(file), 0660u);
  EXPECT_EQ(ReadBytes(file)[94], 'P');
  EXPECT_EQ(Names("menus"), std::vector<std::string>{"TNV_DATA.DAT"});
}

// Two editors of one file: the second stops at start with 32, names the
// first one's process and changes nothing; the first then saves.
TEST_F(SharedDirectoryTest, SecondEditorIsRefusedWhileTheFirstHoldsTheFile) {
  const Bytes file = VariedFile(data::kFileSize);
  WriteBytes(kDataFile, file);
  fs::permissions(kDataFile, static_cast<fs::perms>(0666));
  ASSERT_EQ(::chown(kDataFile, kNobody, kNobody), 0);
  int loaded[2];
  int go[2];
  ASSERT_EQ(::pipe(loaded), 0);
  ASSERT_EQ(::pipe(go), 0);
  std::fflush(nullptr);
  const pid_t first = ::fork();
  if (first == 0) {
    // The first editor, as nobody: loads, waits, then saves.
    int code = 1;
    char byte = 0;
    if (::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0) {
      try {
        data::LoadMenuData();
        if (::write(loaded[1], "l", 1) == 1 && ::read(go[0], &byte, 1) == 1) {
          data::MenuSettings.SystemTitle.Assign("First");
          data::SaveMenuData();
          code = 0;
        }
      } catch (const ProgramEnded& ended) {
        code = 2;
      }
    }
    ::_exit(code);
  }
  char byte = 0;
  ASSERT_EQ(::read(loaded[0], &byte, 1), 1);

  const ProgramEnded ended = ExpectEnd([] { data::LoadMenuData(); });

  EXPECT_EQ(ended.report, "Runtime error 032 at 0001:0000.");
  EXPECT_NE(ended.detail.find("(process " + std::to_string(first) + ")"), std::string::npos)
      << ended.detail;
  EXPECT_EQ(ReadBytes(kDataFile), file);
  EXPECT_EQ(Names("."), std::vector<std::string>{kDataFile});
  ASSERT_EQ(::write(go[1], "g", 1), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(first, &status, 0), first);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(ReadBytes(kDataFile)[94], 'F');
  for (const int fd : {loaded[0], loaded[1], go[0], go[1]}) ::close(fd);
}

using contract::FileLayerContract;

// The file layer's contract (tests/file_layer_test.cpp) on POSIX files.
INSTANTIATE_TEST_SUITE_P(
    Posix, FileLayerContract,
    ::testing::Values(contract::DiskHost(
        "posix", [] { return std::make_unique<platform::PosixDosFiles>(); })),
    contract::HostName);

}  // namespace
