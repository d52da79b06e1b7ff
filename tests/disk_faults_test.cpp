// The real program on real file systems that fail: a full disk, a read-only
// one, and a crash between writing the new data file and putting it in place;
// and the mode of the files a save creates, as the system calls make them.
// Mounting needs root; without it those tests are skipped.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <cstdio>
#include <iostream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/pty_terminal.h"
#include "tests/e2e/screens_and_files.h"
#include "tests/support/fault_env.h"

namespace {

using e2e::ExitStatus;
using e2e::PtyTerminal;
using faults::kDataFile;
using faults::ScratchDir;

// The editor in `dir`, shown at its main menu with the cursor in the field.
std::unique_ptr<PtyTerminal> StartAtMenu(const ScratchDir& dir) {
  e2e::PtyOptions options;
  options.binary = TNVEDIT_BINARY;
  options.working_directory = dir.Path().string();
  auto term = std::make_unique<PtyTerminal>(options);
  const bool shown = term->WaitFor([&] {
    return term->RowText(9).find("Your choice:") != std::string::npos &&
           term->CursorPosition() == e2e::CursorPos{9, 33};
  });
  EXPECT_TRUE(shown) << term->ScreenText();
  return term;
}

// The editor in `dir`, for a start that is expected to fail.
std::unique_ptr<PtyTerminal> Start(const ScratchDir& dir) {
  e2e::PtyOptions options;
  options.binary = TNVEDIT_BINARY;
  options.working_directory = dir.Path().string();
  return std::make_unique<PtyTerminal>(options);
}

// "Runtime error NNN at SSSS:OOOO." as the editor reports it.
std::string Report(int number, int step, int record) {
  char text[64];
  std::snprintf(text, sizeof text, "Runtime error %03d at %04X:%04X.", number, step, record);
  return text;
}

// The screen shows `report` and the terminal is back as it was.
void ExpectReportedAndRestored(const PtyTerminal& term, const std::string& report) {
  EXPECT_NE(term.ScreenText().find(report), std::string::npos) << term.ScreenText();
  EXPECT_FALSE(term.AltScreen());
  EXPECT_TRUE(term.CursorVisible());
  EXPECT_TRUE(term.LineModeCooked());
}

// A tmpfs with room for the data file and `spare_pages` pages more: the new
// copy of the save does not fit. The save stops with error 101 at the record
// that found the disk full; the old file stays, the new one goes.
TEST(DiskFaultsTest, FullDiskStopsTheSaveAndKeepsTheOldFile) {
  struct Row {
    const char* name;
    std::size_t spare_pages;
  };
  const std::size_t page = faults::PageBytes();
  const std::size_t file_pages = (e2e::kDataFileSize + page - 1) / page;
  std::vector<Row> rows = {{"no room for the new file", 0}};
  if (page < e2e::kDataFileSize) rows.push_back({"room for a part of the new file", 1});
  const std::string known = e2e::VariedDataFile(11);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir dir;
    if (const std::string why = dir.MountTmpfs((file_pages + row.spare_pages) * page);
        !why.empty()) {
      GTEST_SKIP() << why;
    }
    e2e::WriteFile(dir / kDataFile, known);
    ASSERT_EQ(e2e::ReadFile(dir / kDataFile), known) << "the data file does not fit";
    const ino_t inode = faults::InodeOf(dir / kDataFile);

    auto term = StartAtMenu(dir);
    term->Send("3\r");

    EXPECT_EQ(term->WaitExit(), ExitStatus::Code(101));
    const int failed_record = static_cast<int>(row.spare_pages * page / 93 + 1);
    ExpectReportedAndRestored(*term, Report(101, 4, failed_record));
    EXPECT_TRUE(e2e::ReadFile(dir / kDataFile) == known) << "the data file changed";
    EXPECT_EQ(faults::InodeOf(dir / kDataFile), inode);
    EXPECT_EQ(dir.Listing(), std::vector<std::string>{kDataFile});
  }
}

// A read-only file system stops the editor with error 150 wherever it is
// met, and nothing on it changes.
TEST(DiskFaultsTest, ReadOnlyDiskIsReportedAndLeftAsItWas) {
  enum class When { kBeforeStart, kAtTheMenu };
  struct Row {
    const char* name;
    bool has_file;
    When when;
    int step;  // the step of the report
  };
  const Row rows[] = {
      {"data file on a read-only disk", true, When::kBeforeStart, 1},
      {"no data file on a read-only disk", false, When::kBeforeStart, 2},
      // The editor holds a data file open for writing, and the kernel does not
      // make a file system read-only under an open file: only a run without
      // one can meet a disk made read-only while it edits.
      {"disk made read-only while editing, no data file", false, When::kAtTheMenu, 2},
  };
  const std::string known = e2e::VariedDataFile(11);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir dir;
    if (const std::string why = dir.MountTmpfs(256 * 1024); !why.empty()) GTEST_SKIP() << why;
    if (row.has_file) e2e::WriteFile(dir / kDataFile, known);
    const ino_t inode = faults::InodeOf(dir / kDataFile);

    std::unique_ptr<PtyTerminal> term;
    if (row.when == When::kBeforeStart) {
      ASSERT_EQ(dir.RemountReadOnly(), "");
      term = Start(dir);
    } else {
      term = StartAtMenu(dir);
      ASSERT_EQ(dir.RemountReadOnly(), "");
      term->Send("3\r");
    }

    EXPECT_EQ(term->WaitExit(), ExitStatus::Code(150));
    ExpectReportedAndRestored(*term, Report(150, row.step, 0));
    if (row.has_file) {
      EXPECT_TRUE(e2e::ReadFile(dir / kDataFile) == known) << "the data file changed";
      EXPECT_EQ(faults::InodeOf(dir / kDataFile), inode);
      EXPECT_EQ(dir.Listing(), std::vector<std::string>{kDataFile});
    } else {
      EXPECT_EQ(dir.Listing(), std::vector<std::string>{});
    }
  }
}

// A save killed just before its rename leaves the old file whole and its new
// file beside it; the next save clears that leftover away.
TEST(DiskFaultsTest, CrashBeforeTheRenameKeepsTheOldFileAndTheNextSaveClearsUp) {
  ScratchDir dir;
  const std::string known = e2e::VariedDataFile(11);
  e2e::WriteFile(dir / kDataFile, known);

  const e2e::PlainRun crash =
      e2e::RunWithoutTerminal(CRASH_BEFORE_RENAME_BINARY, {}, dir.Path().string());
  ASSERT_EQ(crash.status, ExitStatus::Signal(SIGKILL)) << crash.out << crash.err;

  EXPECT_TRUE(e2e::ReadFile(dir / kDataFile) == known) << "the data file changed";
  const std::vector<std::string> names = dir.Listing();
  ASSERT_EQ(names.size(), 2u);
  const std::string& leftover = names[0];
  EXPECT_TRUE(std::regex_match(leftover, std::regex(R"(\.TNV_DATA\.DAT\.[0-9A-Za-z]{12}\.new)")))
      << leftover;
  EXPECT_EQ(names[1], kDataFile);
  const std::string written = e2e::ReadFile(dir / leftover);
  ASSERT_EQ(written.size(), e2e::kDataFileSize)
      << "the crash came before the new file was whole";
  EXPECT_EQ(written.substr(93, 8), std::string(1, 7) + "Crashed");

  auto term = StartAtMenu(dir);
  term->Send("3\r");
  EXPECT_EQ(term->WaitExit(), ExitStatus::Code(0));
  EXPECT_EQ(dir.Listing(), std::vector<std::string>{kDataFile});
  EXPECT_TRUE(e2e::ReadFile(dir / kDataFile) == known) << "the data file changed";
}

// A stop signal during the save of a program that does not catch it (as a
// command): the save is finished first, then the signal ends the program. The
// file holds the new records whole and nothing is left beside it, on either
// way of saving: a new copy put in place, or (a group member saving another
// user's file in a sticky directory) the file rewritten in place.
TEST(DiskFaultsTest, StopSignalDuringTheSaveEndsTheProgramOnlyOnceTheSaveIsWhole) {
  constexpr unsigned kOwner = 65534;  // nobody
  constexpr unsigned kMember = 4343;
  constexpr unsigned kSharedGroup = 4242;
  struct Row {
    const char* name;
    const char* call;
    int occurrence;
    int signal;
    bool in_place;
  };
  const Row rows[] = {
      {"SIGTERM as the new copy is made", "flock", 1, SIGTERM, false},
      {"SIGHUP as the new copy is flushed", "fsync", 1, SIGHUP, false},
      {"SIGINT as the new copy is put in place", "renameat2", 1, SIGINT, false},
      {"SIGTERM as the old contents are flushed aside", "fsync", 1, SIGTERM, true},
      {"SIGHUP as the file rewritten in place is cut", "ftruncate", 1, SIGHUP, true},
  };
  const std::string known = e2e::VariedDataFile(11);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.in_place && ::geteuid() != 0) {
      std::cout << "[ SKIPPED  ] the rows of a save in place need root\n";
      continue;
    }
    ScratchDir dir;
    e2e::WriteFile(dir / kDataFile, known);
    std::vector<std::string> args = {row.call, std::to_string(row.occurrence),
                                     std::to_string(row.signal)};
    if (row.in_place) {
      std::filesystem::permissions(dir.Path(), static_cast<std::filesystem::perms>(01777));
      ASSERT_EQ(::chown((dir / kDataFile).c_str(), kOwner, kSharedGroup), 0);
      std::filesystem::permissions(dir / kDataFile, static_cast<std::filesystem::perms>(0664));
      args.insert(args.end(),
                  {std::to_string(kMember), std::to_string(kMember), std::to_string(kSharedGroup)});
    }
    const ino_t inode = faults::InodeOf(dir / kDataFile);

    const e2e::PlainRun run =
        e2e::RunWithoutTerminal(SIGNAL_DURING_SAVE_BINARY, args, dir.Path().string());

    EXPECT_EQ(run.status, ExitStatus::Signal(row.signal)) << run.out << run.err;
    const std::string saved = e2e::ReadFile(dir / kDataFile);
    ASSERT_EQ(saved.size(), e2e::kDataFileSize);
    EXPECT_EQ(saved.substr(93, 10), std::string(1, 9) + "Signalled");
    EXPECT_EQ(saved.substr(200), known.substr(200));
    if (row.in_place) {
      EXPECT_EQ(faults::InodeOf(dir / kDataFile), inode);
    }
    EXPECT_EQ(dir.Listing(), std::vector<std::string>{kDataFile});
  }
}

// Every file a save creates is private from its first moment: created
// exclusively, not through a link, with mode 0600 even under the umask 000;
// the saved file then has the old file's mode, or 0666 less the umask where
// there was none.
TEST(DiskFaultsTest, NewCopyIsPrivateFromItsCreation) {
  struct Row {
    const char* name;
    bool has_file;
    std::filesystem::perms mode;  // of the data file before and after
  };
  const Row rows[] = {
      {"a data file of mode 0644", true, static_cast<std::filesystem::perms>(0644)},
      {"no data file", false, static_cast<std::filesystem::perms>(0666)},
  };
  const std::regex create(R"(create (\S+) excl=(\d) nofollow=(\d) mode=(\d+) then=(\d+))");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir dir;
    if (row.has_file) {
      e2e::WriteFile(dir / kDataFile, e2e::VariedDataFile(11));
      std::filesystem::permissions(dir / kDataFile, row.mode);
    }

    const e2e::PlainRun run = e2e::RunWithoutTerminal(WATCH_NEW_FILES_BINARY, {}, dir.Path().string());
    ASSERT_EQ(run.status, ExitStatus::Code(0)) << run.out << run.err;

    int new_copies = 0;
    for (auto line = std::sregex_iterator(run.err.begin(), run.err.end(), create);
         line != std::sregex_iterator(); ++line) {
      const std::string name = (*line)[1];
      SCOPED_TRACE(name);
      if (name == "(unnamed)") continue;  // the start's check: never on disk
      new_copies += std::regex_match(name, std::regex(R"(\.TNV_DATA\.DAT\.[0-9A-Za-z]{12}\.new)"));
      EXPECT_EQ((*line)[2], "1") << "not exclusive";
      EXPECT_EQ((*line)[3], "1") << "through a link";
      EXPECT_EQ((*line)[4], "0600");
      EXPECT_EQ((*line)[5], "0600");
    }
    EXPECT_EQ(new_copies, 1) << run.err;
    EXPECT_EQ(std::filesystem::status(dir / kDataFile).permissions(), row.mode);
    EXPECT_EQ(e2e::ReadFile(dir / kDataFile).substr(93, 8), std::string(1, 7) + "Watched");
    EXPECT_EQ(dir.Listing(), std::vector<std::string>{kDataFile});
  }
}

}  // namespace
