#include "platform/posix/dos_files.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "data/menu_data.h"
#include "tests/fakes.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using fakes::ProgramEnded;

constexpr const char* kDataFile = "TNV_DATA.DAT";
constexpr unsigned kNobody = 65534;

// `size` bytes of varied content from a fixed seed, title length 20.
Bytes VariedFile(std::size_t size) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> byte(0, 255);
  Bytes file(size);
  for (std::uint8_t& b : file) b = static_cast<std::uint8_t>(byte(random));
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

// Runs `body` in a child process, as the user nobody when we are root (so
// that permission bits apply), and reports how it ended.
template <typename Body>
ChildOutcome RunInChild(bool unprivileged, Body body) {
  int fds[2];
  if (::pipe(fds) != 0) return {"no pipe", -1, ""};
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    std::string message;
    int code = 0;
    if (unprivileged && ::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
      message = "skip: cannot become user nobody";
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

TEST_F(RealFilesTest, NoFileIsCreatedEmptyThenSavedWholeWithTheDefaults) {
  data::LoadMenuData();
  ASSERT_TRUE(fs::is_regular_file(kDataFile));
  EXPECT_EQ(fs::file_size(kDataFile), 0u);
  EXPECT_EQ(ModeOf(kDataFile), 0644u);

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

TEST_F(RealFilesTest, WhatCannotBeLoadedStopsTheStartAndIsKept) {
  struct Row {
    const char* name;
    void (*make)();
    const char* report;
  };
  const Row rows[] = {
      {"empty file", [] { WriteBytes(kDataFile, {}); }, "Runtime error 100 at 0003:0001."},
      {"file one byte short", [] { WriteBytes(kDataFile, VariedFile(data::kFileSize - 1)); },
       "Runtime error 100 at 0003:005D."},
      {"directory by the name", [] { fs::create_directory(kDataFile); },
       "Runtime error 005 at 0001:0000."},
      {"pipe by the name", [] { ::mkfifo(kDataFile, 0644); }, "Runtime error 005 at 0001:0000."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove_all(kDataFile);
    row.make();
    const auto type = fs::symlink_status(kDataFile).type();
    const Bytes before = fs::is_regular_file(kDataFile) ? ReadBytes(kDataFile) : Bytes{};

    const ProgramEnded ended = ExpectEnd([] { data::LoadMenuData(); });

    EXPECT_EQ(ended.report, row.report);
    EXPECT_EQ(fs::symlink_status(kDataFile).type(), type);
    if (type == fs::file_type::regular) {
      EXPECT_EQ(ReadBytes(kDataFile), before);
    }
    EXPECT_EQ(Names("."), std::vector<std::string>{kDataFile});
  }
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
    ASSERT_TRUE(fs::exists("store/menu.dat"));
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

// The id of a process that has ended and been reaped.
pid_t DeadPid() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return pid;
}

// ".TNV_DATA.DAT.<pid>.new": the name a save by process `pid` writes to.
std::string TempOf(pid_t pid) { return ".TNV_DATA.DAT." + std::to_string(pid) + ".new"; }

// A save removes what a save that died before its rename left behind, and
// nothing else: not a live save's new file, not another program's files.
TEST_F(RealFilesTest, SaveRemovesOnlyTheNewFilesOfDeadSaves) {
  enum class Make { kFile, kLockedFile, kLink, kDirectory };
  struct Row {
    const char* name;
    std::string leftover;
    Make make;
    bool removed;
  };
  const pid_t dead = DeadPid();
  const Row rows[] = {
      {"new file of a dead process", TempOf(dead), Make::kFile, true},
      {"new file named after this process, not open here", TempOf(::getpid()), Make::kFile, true},
      {"new file of a live process", TempOf(::getppid()), Make::kFile, false},
      {"new file locked by a live process (another pid namespace)", TempOf(dead), Make::kLockedFile,
       false},
      {"link by a dead process's name", TempOf(dead), Make::kLink, false},
      {"directory by a dead process's name", TempOf(dead), Make::kDirectory, false},
      {"random suffix", ".TNV_DATA.DAT.a1b2c3", Make::kFile, false},
      {"no leading dot", "TNV_DATA.DAT." + std::to_string(dead) + ".new", Make::kFile, false},
      {"another file's", ".OTHER.DAT." + std::to_string(dead) + ".new", Make::kFile, false},
      {"more after the suffix", TempOf(dead) + ".bak", Make::kFile, false},
      {"leading zero", ".TNV_DATA.DAT.0" + std::to_string(dead) + ".new", Make::kFile, false},
  };
  const Bytes file = VariedFile(data::kFileSize);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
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
    if (!row.removed && row.make == Make::kFile) {
      EXPECT_EQ(ReadBytes(row.leftover), (Bytes{1, 2, 3}));
    }
  }
}

// While a save runs, its new file is locked: another save beside it keeps
// away from it, however the process ids look.
TEST_F(RealFilesTest, NewFileIsLockedUntilTheClose) {
  WriteBytes(kDataFile, VariedFile(data::kFileSize));
  platform::FileHandle handle = 0;
  ASSERT_EQ(posix_files_.BeginReplace(kDataFile, handle), 0);
  const std::string temp = TempOf(::getpid());
  ASSERT_EQ(Names("."), (std::vector<std::string>{temp, kDataFile}));
  const int probe = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(probe, 0);
  EXPECT_NE(::flock(probe, LOCK_EX | LOCK_NB), 0);
  ::close(probe);

  platform::PosixDosFiles other_editor;  // the same process id: only the lock tells
  platform::FileHandle other = 0;
  EXPECT_EQ(other_editor.BeginReplace(kDataFile, other), 80);
  EXPECT_EQ(Names("."), (std::vector<std::string>{temp, kDataFile}));

  posix_files_.Abandon(handle);
  EXPECT_EQ(Names("."), std::vector<std::string>{kDataFile});
}

TEST_F(RealFilesTest, DiskFullDuringTheSaveKeepsTheOldFile) {
  const Bytes file = VariedFile(data::kFileSize);
  WriteBytes(kDataFile, file);
  const ChildOutcome outcome = RunInChild(false, [] {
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

TEST_F(RealFilesTest, FailedRenameRemovesTheNewFile) {
  WriteBytes(kDataFile, VariedFile(data::kFileSize));
  platform::FileHandle handle = 0;
  ASSERT_EQ(posix_files_.BeginReplace(kDataFile, handle), 0);
  const Bytes record(platform::kRecordBytes, 0xAA);
  ASSERT_EQ(posix_files_.WriteRecord(handle, record.data()), 0);
  fs::remove(kDataFile);
  fs::create_directory(kDataFile);  // now the rename cannot put the file in place

  EXPECT_EQ(posix_files_.Close(handle), 5);
  EXPECT_TRUE(fs::is_directory(kDataFile));
  EXPECT_EQ(Names("."), std::vector<std::string>{kDataFile});
}

TEST_F(RealFilesTest, PermissionsAreObeyedAndTheFileKept) {
  enum class Run { kLoad, kSave };
  struct Row {
    const char* name;
    unsigned file_mode;
    unsigned dir_mode;
    Run run;
    const char* report;
  };
  const Row rows[] = {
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
    WriteBytes(kDataFile, file);
    fs::permissions(kDataFile, static_cast<fs::perms>(row.file_mode));
    fs::permissions(dir_, static_cast<fs::perms>(row.dir_mode));
    if (::geteuid() == 0) {
      // The child runs as nobody: make it the owner, so the owner's bits apply.
      ASSERT_EQ(::chown(kDataFile, kNobody, kNobody), 0);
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
    EXPECT_EQ(ModeOf(kDataFile), row.file_mode);
    fs::permissions(kDataFile, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ReadBytes(kDataFile), file);
    EXPECT_EQ(Names("."), std::vector<std::string>{kDataFile});
  }
}

TEST(DosErrorFromErrnoTest, GivesTheDosNumbers) {
  struct Row {
    int error;
    int dos;
  };
  const Row rows[] = {{ENOENT, 2},  {ENOTDIR, 3}, {EMFILE, 4},   {ENFILE, 4},  {EACCES, 5},
                      {EPERM, 5},   {EISDIR, 5},  {ENOSPC, 101}, {EDQUOT, 101}, {EFBIG, 101},
                      {EROFS, 150}, {EIO, 162},   {EXDEV, 162}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.error);
    EXPECT_EQ(platform::DosErrorFromErrno(row.error), row.dos);
  }
}

}  // namespace
