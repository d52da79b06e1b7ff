// The real program against callers that would turn it on its own file:
// standard descriptors closed, another program's write in the save's last
// moment, and a save in place cut short by SIGKILL.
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

// A save in place killed half-way through one of its writes; the next run
// (here dump, as root: the copy's group is the file's, which may write it)
// finds the file as it was before that save, whole, never a mix, and the
// copy of the old contents gone.
TEST(HostileCallersTest, ASaveInPlaceKilledHalfWayIsUndoneByTheNextRun) {
  if (::geteuid() != 0) GTEST_SKIP() << "a save in place as another user needs root";
  struct Row {
    const char* name;
    int write;        // the pwrite cut short: 1 the old contents' copy, 2 the rewrite
    bool told;        // the next run says that it put the old contents back
  };
  const Row rows[] = {
      {"while the old contents are put aside", 1, false},
      {"while the file is rewritten", 2, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir dir;
    const std::string known = e2e::VariedDataFile(13) + "a tail of 27 bytes after it";
    e2e::WriteFile(dir / kDataFile, known);
    std::vector<std::string> args = {std::to_string(row.write)};
    const std::vector<std::string> as_member = SharedInPlace(dir);
    args.insert(args.end(), as_member.begin(), as_member.end());

    const e2e::PlainRun killed =
        e2e::RunWithoutTerminal(KILL_MID_WRITE_BINARY, args, dir.Path().string());
    ASSERT_EQ(killed.status, ExitStatus::Signal(SIGKILL)) << killed.out << killed.err;
    ASSERT_EQ(dir.Listing().size(), 2u) << "no copy of the old contents was left beside it";
    if (row.told) {
      ASSERT_FALSE(e2e::ReadFile(dir / kDataFile) == known) << "nothing was mixed";
    }

    const e2e::PlainRun next =
        e2e::RunWithoutTerminal(TNVEDIT_BINARY, {"dump"}, dir.Path().string());

    EXPECT_EQ(next.status, ExitStatus::Code(0)) << next.err;
    EXPECT_TRUE(e2e::ReadFile(dir / kDataFile) == known) << "the file is not the old one, whole";
    EXPECT_EQ(dir.Listing(), std::vector<std::string>{kDataFile});
    EXPECT_EQ(next.err.find("a save cut short was undone") != std::string::npos, row.told)
        << next.err;
    EXPECT_NE(next.out.find("\"pages\""), std::string::npos) << next.out;
  }
}

}  // namespace

namespace {

// What lies beside the data file by the name of an old copy, and whether the
// next run puts it back: only a whole copy that no live save holds, made by
// someone who may write the file; a copy never finished is removed (the file
// was not yet touched); anything else is left as it is.
TEST(HostileCallersTest, OnlyAWholeAbandonedTrustedOldCopyIsPutBack) {
  if (::geteuid() != 0) GTEST_SKIP() << "copies of other users need root";
  enum class Fate { kPutBack, kRemoved, kLeft };
  struct Row {
    const char* name;
    const char* command;
    std::string copy_name;
    unsigned uid;
    unsigned gid;
    unsigned mode;       // of the copy
    unsigned file_mode;  // of the data file, root's, in group kSharedGroup
    bool locked;         // by a live save
    bool link;           // a symbolic link to the old contents instead
    Fate fate;
    unsigned dir_mode = 0755;  // of the directory, in group kSharedGroup
    bool hard_link = false;    // a second name of the old contents' file instead
  };
  const std::string old = ".TNV_DATA.DAT.Zq81mRt0Xw4c.old";
  const Row rows[] = {
      {"this user's, whole, held by nobody", "dump", old, 0, 0, 0400, 0644, false, false,
       Fate::kPutBack},
      {"the same, found by load", "load", old, 0, 0, 0400, 0644, false, false, Fate::kPutBack},
      {"the same, found by the editor", "", old, 0, 0, 0400, 0644, false, false, Fate::kPutBack},
      {"held by a live save", "dump", old, 0, 0, 0400, 0644, true, false, Fate::kLeft},
      {"never finished (not marked whole)", "dump", old, 0, 0, 0600, 0644, false, false,
       Fate::kRemoved},
      {"a member's of the group that may write the file", "dump", old, kMember, kSharedGroup,
       0400, 0664, false, false, Fate::kPutBack},
      {"a member's of a group that may not write it", "dump", old, kMember, kSharedGroup, 0400,
       0644, false, false, Fate::kLeft},
      {"another user's, its group handed down by a setgid directory", "dump", old, kOwner,
       kSharedGroup, 0400, 0664, false, false, Fate::kLeft, 03777},
      {"another user's, in another group", "dump", old, kOwner, kOwner, 0400, 0666, false, false,
       Fate::kLeft},
      {"a symbolic link", "dump", old, 0, 0, 0400, 0644, false, true, Fate::kLeft},
      {"a second name of another file", "dump", old, 0, 0, 0400, 0644, false, false, Fate::kLeft,
       0755, true},
      {"another file's", "dump", ".OTHER.DAT.Zq81mRt0Xw4c.old", 0, 0, 0400, 0644, false, false,
       Fate::kLeft},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir dir;
    ASSERT_EQ(::chown(dir.Path().c_str(), 0, kSharedGroup), 0);
    std::filesystem::permissions(dir.Path(), static_cast<std::filesystem::perms>(row.dir_mode));
    const std::string now = e2e::VariedDataFile(14);
    const std::string before = e2e::VariedDataFile(15) + "and its tail";
    e2e::WriteFile(dir / kDataFile, now);
    ASSERT_EQ(::chown((dir / kDataFile).c_str(), 0, kSharedGroup), 0);
    std::filesystem::permissions(dir / kDataFile,
                                 static_cast<std::filesystem::perms>(row.file_mode));
    const std::filesystem::path copy = dir / row.copy_name;
    const bool elsewhere = row.link || row.hard_link;
    const std::filesystem::path target = elsewhere ? dir / "elsewhere" : copy;
    e2e::WriteFile(target, before);
    ASSERT_EQ(::chown(target.c_str(), row.uid, row.gid), 0);
    std::filesystem::permissions(target, static_cast<std::filesystem::perms>(row.mode));
    if (row.link) std::filesystem::create_symlink("elsewhere", copy);
    if (row.hard_link) std::filesystem::create_hard_link(dir / "elsewhere", copy);
    const int lock_fd = row.locked ? ::open(copy.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    if (row.locked) {
      ASSERT_EQ(::flock(lock_fd, LOCK_EX), 0);
    }

    int code = -1;
    std::string err;
    if (*row.command != '\0') {
      const e2e::PlainRun run = e2e::RunWithoutTerminal(
          TNVEDIT_BINARY, {row.command}, dir.Path().string(),
          std::string(row.command) == "load" ? std::optional<std::string>("{}") : std::nullopt);
      code = run.status.code;
      err = run.err;
    } else {
      e2e::PtyOptions options;
      options.binary = TNVEDIT_BINARY;
      options.working_directory = dir.Path().string();
      options.separate_stderr = true;
      e2e::PtyTerminal term(options);
      EXPECT_TRUE(term.WaitForText("Your choice:")) << term.ScreenText();
      term.Send("3\r");
      code = term.WaitExit().value_or(ExitStatus{}).code;
      err = term.ErrorOutput();
    }
    if (lock_fd >= 0) ::close(lock_fd);

    EXPECT_EQ(code, 0) << err;
    const bool put_back = e2e::ReadFile(dir / kDataFile).substr(0, e2e::kDataFileSize) ==
                          before.substr(0, e2e::kDataFileSize);
    EXPECT_EQ(put_back, row.fate == Fate::kPutBack);
    if (row.fate != Fate::kPutBack) {
      EXPECT_TRUE(e2e::ReadFile(dir / kDataFile) == now);
    }
    if (row.fate == Fate::kPutBack && std::string(row.command) == "dump") {
      EXPECT_TRUE(e2e::ReadFile(dir / kDataFile) == before) << "not put back byte for byte";
    }
    EXPECT_EQ(std::filesystem::symlink_status(copy).type() != std::filesystem::file_type::not_found,
              row.fate == Fate::kLeft);
    EXPECT_EQ(err.find("a save cut short was undone") != std::string::npos,
              row.fate == Fate::kPutBack)
        << err;
    if (elsewhere) {
      EXPECT_TRUE(e2e::ReadFile(dir / "elsewhere") == before);
    }
  }
}

}  // namespace

namespace {

// A copy of old contents that cannot be put back (the disk is full) stops the
// run before it reads a file that may be mixed; the copy stays and is named.
// Once there is room, the next run puts it back.
TEST(HostileCallersTest, ACutShortSaveThatCannotBeUndoneStopsTheRun) {
  ScratchDir dir;
  const std::size_t page = faults::PageBytes();
  if (const std::string why = dir.MountTmpfs(10 * page); !why.empty()) GTEST_SKIP() << why;
  const std::string now = e2e::VariedDataFile(16);
  const std::string before = std::string(5 * page - 100, 'o');  // longer: the file must grow
  const std::string copy = ".TNV_DATA.DAT.Zq81mRt0Xw4c.old";
  e2e::WriteFile(dir / kDataFile, now);
  e2e::WriteFile(dir / copy, before);
  std::filesystem::permissions(dir / copy, static_cast<std::filesystem::perms>(0400));
  const std::string filler(10 * page, 'f');
  {
    std::FILE* out = std::fopen((dir / "filler").c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(filler.data(), 1, filler.size(), out);  // as much as fits
    std::fclose(out);
  }

  const e2e::PlainRun full = e2e::RunWithoutTerminal(TNVEDIT_BINARY, {"dump"}, dir.Path().string());

  EXPECT_EQ(full.status, ExitStatus::Code(101)) << full.err;
  EXPECT_EQ(full.out, "");
  EXPECT_NE(full.err.find("could not be undone: its old contents are kept in " + copy),
            std::string::npos)
      << full.err;
  EXPECT_TRUE(e2e::ReadFile(dir / copy) == before);

  std::filesystem::remove(dir / "filler");
  const e2e::PlainRun room = e2e::RunWithoutTerminal(TNVEDIT_BINARY, {"dump"}, dir.Path().string());

  EXPECT_EQ(room.status, ExitStatus::Code(0)) << room.err;
  EXPECT_NE(room.err.find("a save cut short was undone"), std::string::npos) << room.err;
  EXPECT_TRUE(e2e::ReadFile(dir / kDataFile) == before);
  EXPECT_EQ(dir.Listing(), std::vector<std::string>{kDataFile});
}

}  // namespace
