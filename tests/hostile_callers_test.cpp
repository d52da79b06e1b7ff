// The real program against callers that would turn it on its own file:
// standard descriptors closed, another program's write in the save's last
// moment. (Saves cut short: cut_short_saves_test.cpp.)
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/pty_terminal.h"
#include "tests/e2e/screens_and_files.h"
#include "tests/support/fault_env.h"

namespace {

using e2e::ExitStatus;
using faults::kDataFile;
using faults::ScratchDir;

constexpr unsigned kOwner = 65534;  // nobody
constexpr unsigned kMember = 4343;
constexpr unsigned kSharedGroup = 4242;

// Runs tnvedit with `args` in `dir`, the descriptors `closed` (e.g. "2>&-")
// closed by the shell that starts it.
e2e::PlainRun RunClosed(const ScratchDir& dir, const std::vector<std::string>& args,
                        const std::string& closed, const std::optional<std::string>& input) {
  std::vector<std::string> shell_args = {"-c", "exec \"$0\" \"$@\" " + closed, TNVEDIT_BINARY};
  shell_args.insert(shell_args.end(), args.begin(), args.end());
  return e2e::RunWithoutTerminal("/bin/sh", shell_args, dir.Path().string(), input);
}

// With standard input, output or error closed, each command ends as it ends
// with all three open (but dump, whose answer would go nowhere, fails), and
// the data file keeps its bytes: no report and no answer lands in it. The file lies in a directory below: the walk to it
// leaves the lowest descriptors free again for the file itself.
TEST(HostileCallersTest, ClosedStandardDescriptorsNeverReceiveAReport) {
  struct Row {
    const char* name;
    std::vector<std::string> args;
    std::optional<std::string> input;
    const char* closed;
    std::size_t file_bytes;
    bool refused = false;  // ends with exit code 2 where the open run succeeds
  };
  const std::size_t whole = e2e::kDataFileSize;
  const Row rows[] = {
      {"load, bad JSON, standard error closed", {"load"}, "not json", "2>&-", whole},
      {"load, file too short, standard error closed", {"load"}, R"({"pages":1})", "2>&-", 8000},
      {"load, bad JSON, standard output closed", {"load"}, "not json", ">&-", whole},
      {"load, standard input closed", {"load"}, std::nullopt, "<&-", whole},
      {"dump, standard output closed", {"dump"}, std::nullopt, ">&-", whole, true},
      {"dump, file too short, standard error closed", {"dump"}, std::nullopt, "2>&-", 8000},
      {"check, standard output closed", {"check"}, std::nullopt, ">&-", whole},
      {"check, all three closed", {"check"}, std::nullopt, "<&- >&- 2>&-", whole},
      {"the editor, standard input closed", {}, std::nullopt, "<&-", whole},
      {"the editor, standard output closed", {}, std::nullopt, ">&-", whole},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir dir;
    std::filesystem::create_directory(dir / "sub");
    const std::string known = e2e::VariedDataFile(7).substr(0, row.file_bytes);
    e2e::WriteFile(dir / "sub" / kDataFile, known);
    std::vector<std::string> args = row.args;
    args.push_back(std::string("sub/") + kDataFile);
    const e2e::PlainRun open = RunClosed(dir, args, "", row.input.value_or(""));

    const e2e::PlainRun closed = RunClosed(dir, args, row.closed, row.input);

    EXPECT_EQ(closed.status, row.refused ? e2e::ExitStatus::Code(2) : open.status) << closed.err;
    EXPECT_TRUE(e2e::ReadFile(dir / "sub" / kDataFile) == known) << "the data file changed";
    EXPECT_EQ(dir.Listing(), std::vector<std::string>{"sub"});
  }
}

// The editor with standard error closed, stopped by SIGHUP at its menu: its
// last words go nowhere, not into the data file it holds.
TEST(HostileCallersTest, EditorWithStandardErrorClosedKeepsItsReportOutOfTheFile) {
  ScratchDir dir;
  std::filesystem::create_directory(dir / "sub");
  const std::string known = e2e::VariedDataFile(8);
  e2e::WriteFile(dir / "sub" / kDataFile, known);
  e2e::PtyOptions options;
  options.binary = "/bin/sh";
  options.args = {"-c", "exec \"$0\" \"$1\" 2>&-", TNVEDIT_BINARY, "sub"};
  options.working_directory = dir.Path().string();
  e2e::PtyTerminal term(options);
  ASSERT_TRUE(term.WaitForText("Your choice:")) << term.ScreenText();

  term.Signal(SIGHUP);

  EXPECT_EQ(term.WaitExit(), ExitStatus::Code(128 + SIGHUP));
  EXPECT_TRUE(e2e::ReadFile(dir / "sub" / kDataFile) == known) << "the data file changed";
  EXPECT_EQ(dir.Listing(), std::vector<std::string>{"sub"});
}

// Makes `dir` a sticky directory all may write, its data file another user's
// that a member of its group may write: the save must rewrite it in place.
// The arguments that run a fault program as that member.
std::vector<std::string> SharedInPlace(const ScratchDir& dir) {
  std::filesystem::permissions(dir.Path(), static_cast<std::filesystem::perms>(01777));
  EXPECT_EQ(::chown((dir / kDataFile).c_str(), kOwner, kSharedGroup), 0);
  std::filesystem::permissions(dir / kDataFile, static_cast<std::filesystem::perms>(0664));
  return {std::to_string(kMember), std::to_string(kMember), std::to_string(kSharedGroup)};
}

// Another program writes the file in the save's last moment (after the swap;
// for a save in place, after the old contents were put aside): its write
// survives, the save ends with 33 and this run's records are kept beside it.
TEST(HostileCallersTest, AWriteInTheSavesLastMomentSurvivesAndGives33) {
  struct Row {
    const char* name;
    const char* when;
    bool in_place;
  };
  const Row rows[] = {
      {"just after the new copy is swapped in", "swap", false},
      {"after the old contents are put aside, before the rewrite", "in-place", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.in_place && ::geteuid() != 0) {
      std::cout << "[ SKIPPED  ] the row of a save in place needs root\n";
      continue;
    }
    ScratchDir dir;
    const std::string known = e2e::VariedDataFile(12);
    e2e::WriteFile(dir / kDataFile, known);
    std::vector<std::string> args = {row.when};
    if (row.in_place) {
      const std::vector<std::string> as_member = SharedInPlace(dir);
      args.insert(args.end(), as_member.begin(), as_member.end());
    }
    const ino_t inode = faults::InodeOf(dir / kDataFile);

    const e2e::PlainRun run =
        e2e::RunWithoutTerminal(WRITE_IN_LAST_WINDOW_BINARY, args, dir.Path().string());

    EXPECT_EQ(run.status, ExitStatus::Code(33)) << run.out << run.err;
    EXPECT_NE(run.err.find("lock violation: the file was changed by another program"),
              std::string::npos)
        << run.err;
    std::string theirs = known;
    theirs.replace(500, 6, "Theirs");
    EXPECT_TRUE(e2e::ReadFile(dir / kDataFile) == theirs) << "the other program's write was lost";
    EXPECT_EQ(faults::InodeOf(dir / kDataFile), inode);
    const std::vector<std::string> names = dir.Listing();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], kDataFile);
    EXPECT_TRUE(std::regex_match(names[1], std::regex(R"(TNV_DATA\.DAT\.[0-9A-Za-z]{12}\.kept)")))
        << names[1];
    EXPECT_NE(run.err.find(names[1]), std::string::npos) << run.err;
    const std::string kept = e2e::ReadFile(dir / names[1]);
    ASSERT_EQ(kept.size(), e2e::kDataFileSize);
    EXPECT_EQ(kept.substr(93, 7), std::string(1, 6) + "Paused");
  }
}

}  // namespace
