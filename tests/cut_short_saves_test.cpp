// Saves cut short, met by the next run as careful, careless and hostile users
// of a shared machine would leave them: the recovery copy of a save in place
// is put back only onto its own file, only while that file is a mix of its two
// contents, only from a maker who may write the file now; readers write
// nothing and never pass a mix on; a whole new copy standing alone is put in
// the file's place. Other users are played by numbers of a user database of
// the test's own, bound over /etc/passwd and /etc/group for its runs only.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/recovery_copy.h"
#include "platform/core/host.h"
#include "tests/e2e/pty_terminal.h"
#include "tests/e2e/screens_and_files.h"
#include "tests/support/fault_env.h"
#include "tests/support/other_users.h"

namespace {

using e2e::ExitStatus;
using faults::kDataFile;
using faults::ScratchDir;
using users::Has;
using users::kAlice;
using users::kBob;
using users::kCarol;
using users::kCopyName;
using users::KillBobsRewrite;
using users::kProj;
using users::PlantCopy;
using users::TeamDirectory;
using users::Users;

// Every name in `dir` with its bytes, mode and owner: what a reader must leave as it was.
std::map<std::string, std::string> Everything(const ScratchDir& dir) {
  std::map<std::string, std::string> all;
  for (const std::string& name : dir.Listing()) {
    struct stat info {};
    ::lstat((dir / name).c_str(), &info);
    all[name] = std::to_string(info.st_mode) + " " + std::to_string(info.st_uid) + ":" +
                std::to_string(info.st_gid) + " " + e2e::ReadFile(dir / name);
  }
  return all;
}

// What dump prints for a file of `bytes`.
std::string DumpOf(const std::string& bytes) {
  ScratchDir dir;
  e2e::WriteFile(dir / kDataFile, bytes);
  return e2e::RunWithoutTerminal(TNVEDIT_BINARY, {"dump"}, dir.Path().string()).out;
}

// bob's save in place (he may write alice's file through proj, not replace
// it) killed half-way through a write: readers give the old contents and
// touch nothing; the next writer puts them back.
TEST(CutShortSavesTest, ASaveInPlaceKilledHalfWayIsReadAroundThenPutBack) {
  if (::geteuid() != 0) GTEST_SKIP() << "other users need root";
  struct Row {
    const char* name;
    int write;  // the pwrite cut short: 1 the copy's body, 3 the rewrite
    bool mixed;
  };
  const Row rows[] = {
      {"while the recovery copy is written", 1, false},
      {"while the file is rewritten", 3, true},
  };
  const Users users("alice,bob");
  const std::string known = e2e::VariedDataFile(13) + "a tail of 27 bytes after it";
  const std::string known_dump = DumpOf(known);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir dir;
    TeamDirectory(dir, known, 0664);
    const e2e::PlainRun killed = KillBobsRewrite(dir, row.write);
    ASSERT_EQ(killed.status, ExitStatus::Signal(SIGKILL)) << killed.out << killed.err;
    ASSERT_EQ(dir.Listing().size(), 2u) << "no recovery copy was left beside it";
    ASSERT_EQ(e2e::ReadFile(dir / kDataFile) != known, row.mixed);

    const std::map<std::string, std::string> before = Everything(dir);
    for (const std::optional<unsigned> reader : {std::optional<unsigned>(), std::optional(kAlice)}) {
      const e2e::PlainRun dump = users.Run(dir, reader, TNVEDIT_BINARY, {"dump"});
      EXPECT_EQ(dump.status, ExitStatus::Code(0)) << dump.err;
      EXPECT_TRUE(dump.out == known_dump) << "a reader passed on other contents: " << dump.err;
      EXPECT_EQ(Has(dump.err, "a save was cut short"), row.mixed) << dump.err;
      const e2e::PlainRun check = users.Run(dir, reader, TNVEDIT_BINARY, {"check"});
      EXPECT_LT(check.status.code, 2) << check.err;
      const e2e::PlainRun dry =
          users.Run(dir, reader, TNVEDIT_BINARY, {"load", "--dry-run"}, R"({"pages": 2})");
      EXPECT_EQ(dry.status, ExitStatus::Code(0)) << dry.err;
      EXPECT_EQ(Everything(dir), before) << "a reader changed the directory";
    }

    const e2e::PlainRun load = users.Run(dir, std::nullopt, TNVEDIT_BINARY, {"load"}, "{}");
    EXPECT_EQ(load.status, ExitStatus::Code(0)) << load.err;
    EXPECT_TRUE(e2e::ReadFile(dir / kDataFile).substr(0, e2e::kDataFileSize) ==
                known.substr(0, e2e::kDataFileSize))
        << "the file is not the old one, whole";
    EXPECT_EQ(dir.Listing(), std::vector<std::string>{kDataFile});
    EXPECT_EQ(Has(load.err, "a save cut short was undone"), row.mixed) << load.err;
  }
}

// bob's save killed mid-rewrite; alice's load puts the old contents back and
// saves her change, but may not remove bob's copy in the sticky directory:
// she empties it instead, so it tells of nothing. Root's check never puts it
// back, and bob's next load removes it; alice's save survives both.
TEST(CutShortSavesTest, AStaleCopyAfterAnotherUsersLaterSaveIsNeverPutBack) {
  if (::geteuid() != 0) GTEST_SKIP() << "other users need root";
  const Users users("alice,bob");
  ScratchDir dir;
  const std::string known = e2e::VariedDataFile(21);
  TeamDirectory(dir, known, 0664);
  const e2e::PlainRun killed = KillBobsRewrite(dir, 3);
  ASSERT_EQ(killed.status, ExitStatus::Signal(SIGKILL)) << killed.err;

  const e2e::PlainRun alice = users.Run(dir, kAlice, TNVEDIT_BINARY, {"load"}, R"({"entries": [{"number": 4, "description": "Alice"}]})");
  ASSERT_EQ(alice.status, ExitStatus::Code(0)) << alice.err;
  EXPECT_TRUE(Has(alice.err, "a save cut short was undone")) << alice.err;
  const std::string alices = e2e::ReadFile(dir / kDataFile);
  ASSERT_TRUE(alices.find("Alice") != std::string::npos);
  ASSERT_EQ(dir.Listing().size(), 2u) << "alice could remove bob's copy after all";

  EXPECT_TRUE(Has(alice.err, "which was then emptied")) << alice.err;
  const e2e::PlainRun check = users.Run(dir, std::nullopt, TNVEDIT_BINARY, {"check"});
  EXPECT_LT(check.status.code, 2) << check.err;
  EXPECT_TRUE(e2e::ReadFile(dir / kDataFile) == alices) << "alice's save was undone";
  EXPECT_EQ(dir.Listing().size(), 2u) << "a reader removed a copy";

  const e2e::PlainRun bob = users.Run(dir, kBob, TNVEDIT_BINARY, {"load"}, "{}");
  EXPECT_EQ(bob.status, ExitStatus::Code(0)) << bob.err;
  EXPECT_TRUE(e2e::ReadFile(dir / kDataFile) == alices) << "alice's save was undone";
  EXPECT_EQ(dir.Listing(), std::vector<std::string>{kDataFile});
}

// Copies forged by users who may not write alice's file, each shaped so the
// file is a mix of its two contents: no run, root's included, puts them
// back or stops for them; each names them once and leaves them be. The last
// row is a member who may write: the same copy is put back.
TEST(CutShortSavesTest, ForgedCopiesAreNeverPutBackByRoot) {
  if (::geteuid() != 0) GTEST_SKIP() << "other users need root";
  struct Row {
    const char* name;
    const char* members;   // of proj, now
    unsigned mode;         // of alice's file
    const char* acl;       // setfacl -m, or ""
    unsigned maker;
    bool put_back;
  };
  const Row rows[] = {
      {"the group bits are the ACL mask, the group may only read", "bob", 0640, "u:4545:rw",
       kBob, false},
      {"a named entry gives bob read only", "bob", 0660, "u:4343:r", kBob, false},
      {"a former member of the file's group", "", 0664, "", kBob, false},
      {"carol, not in the group", "bob", 0664, "", kCarol, false},
      {"a member who may write", "bob", 0664, "", kBob, true},
  };
  const std::string now = e2e::VariedDataFile(22);
  const std::string forged = e2e::VariedDataFile(23);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Users users(row.members);
    for (const char* command : {"check", "dump", "load"}) {
      SCOPED_TRACE(command);
      ScratchDir dir;
      TeamDirectory(dir, now, row.mode);
      if (*row.acl != '\0') {
        ASSERT_EQ(e2e::RunWithoutTerminal("/usr/bin/setfacl", {"-m", row.acl, kDataFile},
                                          dir.Path().string())
                      .status,
                  ExitStatus::Code(0));
      }
      PlantCopy(dir, kCopyName, forged, now, row.maker, kProj);

      const bool load = std::string(command) == "load";
      const e2e::PlainRun run = users.Run(dir, std::nullopt, TNVEDIT_BINARY, {command},
                                          load ? std::optional<std::string>("{}") : std::nullopt);

      if (row.put_back) {
        EXPECT_EQ(run.status.code == 0 || run.status.code == 1, true) << run.err;
        if (load) {
          EXPECT_TRUE(e2e::ReadFile(dir / kDataFile) == forged);
        }
        continue;
      }
      EXPECT_LT(run.status.code, 2) << run.err;
      if (load) {
        EXPECT_TRUE(e2e::ReadFile(dir / kDataFile).substr(3 * 93) == now.substr(3 * 93))
            << "the forged copy was put back";
      } else {
        EXPECT_TRUE(e2e::ReadFile(dir / kDataFile) == now);
      }
      EXPECT_TRUE(Has(run.err, kCopyName) && Has(run.err, "that a writer of the file made: "
                                                          "ignored"))
          << run.err;
      EXPECT_EQ(dir.Listing().size(), 2u);
    }
  }
}

// What lies by a recovery copy's name, found by the next writer: only a copy
// that no live save holds and that is a regular file is looked at (one with
// a second name too, but never written through); a copy never finished is
// removed; another file's name is not one.
TEST(CutShortSavesTest, OnlyARegularUnheldCopyOfThisFileIsLookedAt) {
  if (::geteuid() != 0) GTEST_SKIP() << "copies of other users need root";
  enum class Fate { kPutBack, kRemoved, kLeft };
  struct Row {
    const char* name;
    std::string copy_name;
    bool whole;
    bool held;
    bool link;
    bool hard_link;
    Fate fate;
    int code;
  };
  const Row rows[] = {
      {"whole, held by nobody", kCopyName, true, false, false, false, Fate::kPutBack, 0},
      {"held by a live save", kCopyName, true, true, false, false, Fate::kLeft, 32},
      {"never finished", kCopyName, false, false, false, false, Fate::kRemoved, 0},
      {"a symbolic link", kCopyName, true, false, true, false, Fate::kLeft, 0},
      {"a copy with a second name: read, never written through", kCopyName, true, false, false,
       true, Fate::kPutBack, 0},
      {"another file's", ".OTHER.DAT.Zq81mRt0Xw4c.old", true, false, false, false, Fate::kLeft, 0},
  };
  const std::string before = e2e::VariedDataFile(15);
  const std::string after = e2e::VariedDataFile(14);
  const std::string mix = after.substr(0, 4000) + before.substr(4000);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir dir;
    e2e::WriteFile(dir / kDataFile, mix);
    const bool elsewhere = row.link || row.hard_link;
    const std::string planted = elsewhere ? "elsewhere" : row.copy_name;
    PlantCopy(dir, planted, before, after, 0, 0);
    if (!row.whole) {
      const std::string bytes = e2e::ReadFile(dir / planted);
      std::filesystem::permissions(dir / planted, static_cast<std::filesystem::perms>(0600));
      e2e::WriteFile(dir / planted, bytes.substr(0, bytes.size() - 1));
    }
    if (row.link) std::filesystem::create_symlink("elsewhere", dir / row.copy_name);
    if (row.hard_link) std::filesystem::create_hard_link(dir / "elsewhere", dir / row.copy_name);
    const int lock_fd = row.held ? ::open((dir / row.copy_name).c_str(), O_RDONLY | O_CLOEXEC) : -1;
    if (row.held) {
      ASSERT_EQ(::flock(lock_fd, LOCK_EX), 0);
    }

    const e2e::PlainRun run =
        e2e::RunWithoutTerminal(TNVEDIT_BINARY, {"load"}, dir.Path().string(), "{}");
    if (lock_fd >= 0) ::close(lock_fd);

    EXPECT_EQ(run.status, ExitStatus::Code(row.code)) << run.err;
    EXPECT_EQ(e2e::ReadFile(dir / kDataFile).substr(0, 8000) == before.substr(0, 8000),
              row.fate == Fate::kPutBack);
    if (row.fate != Fate::kPutBack && row.code != 0) {
      EXPECT_TRUE(e2e::ReadFile(dir / kDataFile) == mix);
    }
    EXPECT_EQ(std::filesystem::symlink_status(dir / row.copy_name).type() !=
                  std::filesystem::file_type::not_found,
              row.fate == Fate::kLeft);
    EXPECT_EQ(Has(run.err, "a save cut short was undone"), row.fate == Fate::kPutBack) << run.err;
    if (row.hard_link) {
      EXPECT_TRUE(e2e::ReadFile(dir / "elsewhere").find(before) != std::string::npos)
          << "the copy's other name was written through";
    }
  }
}

// A copy that cannot be put back (the disk is full) stops the run before it
// reads a file that may be mixed; the copy stays and is named. Once there is
// room, the next run puts it back.
TEST(CutShortSavesTest, ACutShortSaveThatCannotBeUndoneStopsTheRun) {
  ScratchDir dir;
  const std::size_t page = faults::PageBytes();
  if (const std::string why = dir.MountTmpfs(16 * page); !why.empty()) GTEST_SKIP() << why;
  const std::string now = e2e::VariedDataFile(16);
  const std::string before = std::string(5 * page - 100, 'o');  // longer: the file must grow
  e2e::WriteFile(dir / kDataFile, now);
  PlantCopy(dir, kCopyName, before, now, 0, 0);
  const std::string filler(16 * page, 'f');
  {
    std::FILE* out = std::fopen((dir / "filler").c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(filler.data(), 1, filler.size(), out);  // as much as fits
    std::fclose(out);
  }

  const e2e::PlainRun full =
      e2e::RunWithoutTerminal(TNVEDIT_BINARY, {"load"}, dir.Path().string(), "{}");

  EXPECT_EQ(full.status, ExitStatus::Code(101)) << full.err;
  EXPECT_TRUE(Has(full.err, "could not be undone: its old contents are kept in " + kCopyName))
      << full.err;
  EXPECT_TRUE(e2e::ReadFile(dir / kCopyName).find(before) != std::string::npos);

  std::filesystem::remove(dir / "filler");
  const e2e::PlainRun room =
      e2e::RunWithoutTerminal(TNVEDIT_BINARY, {"load"}, dir.Path().string(), "{}");

  EXPECT_EQ(room.status, ExitStatus::Code(0)) << room.err;
  EXPECT_TRUE(Has(room.err, "a save cut short was undone")) << room.err;
  // The records after the settings' three, as they were before (the load
  // saves the settings back as it reads them).
  EXPECT_TRUE(e2e::ReadFile(dir / kDataFile).substr(3 * 93, e2e::kDataFileSize - 3 * 93) ==
              before.substr(3 * 93, e2e::kDataFileSize - 3 * 93));
  EXPECT_EQ(dir.Listing(), std::vector<std::string>{kDataFile});
}

// A writer puts a copy back slowly (its writes paced by a fault program);
// readers that run meanwhile either wait for it and give the old contents,
// or fail: none exits 0 with a mix.
TEST(CutShortSavesTest, AReaderDuringAPutBackNeverPassesOnAMix) {
  ScratchDir dir;
  const std::string before = e2e::VariedDataFile(31);
  const std::string after = e2e::VariedDataFile(32);
  e2e::WriteFile(dir / kDataFile, after.substr(0, 3000) + before.substr(3000));
  PlantCopy(dir, kCopyName, before, after, ::geteuid(), ::getegid());
  const std::string old_dump = DumpOf(before);

  const pid_t writer = ::fork();
  if (writer == 0) {
    ::execl(SLOW_WRITE_BINARY, SLOW_WRITE_BINARY, dir.Path().c_str(), nullptr);
    ::_exit(127);
  }
  std::vector<std::string> read;  // what each reader that exited 0 gave
  int status = 0;
  while (::waitpid(writer, &status, WNOHANG) == 0) {
    const e2e::PlainRun dump =
        e2e::RunWithoutTerminal(TNVEDIT_BINARY, {"dump"}, dir.Path().string());
    if (dump.status.code == 0) read.push_back(dump.out);
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The writer's own save follows the put-back: its contents are whole too.
  const std::string saved_dump = DumpOf(e2e::ReadFile(dir / kDataFile));
  EXPECT_FALSE(read.empty());
  for (const std::string& out : read) {
    EXPECT_TRUE(out == old_dump || out == saved_dump) << "a reader passed on a mix";
  }
}

// A save cut short in its last step leaves its new copy whole, and no file by
// its name: the next writer puts the copy in place; readers meanwhile find no
// file and change nothing. A copy whose bytes are not those its name was
// given for, or one never marked whole, is no finished save.
TEST(CutShortSavesTest, AWholeNewCopyStandingAloneIsPutInPlace) {
  const std::string saved = e2e::VariedDataFile(41);
  const std::string whole_name =
      platform::WholeCopyName(kDataFile, "Zq81mRt0Xw4c", platform::Sha256Hex(saved));
  struct Row {
    const char* name;
    std::string copy_name;
    std::string bytes;
    bool put_in_place;
  };
  const Row rows[] = {
      {"whole", whole_name, saved, true},
      {"whole by its name, other bytes", whole_name, saved.substr(0, 8000) + "x", false},
      {"never marked whole", ".TNV_DATA.DAT.Zq81mRt0Xw4c.new", saved, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir dir;
    e2e::WriteFile(dir / row.copy_name, row.bytes);
    const std::map<std::string, std::string> before = Everything(dir);

    const e2e::PlainRun dump = e2e::RunWithoutTerminal(TNVEDIT_BINARY, {"dump"}, dir.Path().string());
    EXPECT_EQ(dump.status, ExitStatus::Code(2)) << dump.err;
    EXPECT_EQ(Everything(dir), before) << "a reader changed the directory";

    const e2e::PlainRun load =
        e2e::RunWithoutTerminal(TNVEDIT_BINARY, {"load"}, dir.Path().string(), "{}");
    EXPECT_EQ(load.status, ExitStatus::Code(0)) << load.err;
    EXPECT_EQ(e2e::ReadFile(dir / kDataFile) == saved, row.put_in_place);
    EXPECT_EQ(Has(load.err, "was put in its place"), row.put_in_place) << load.err;
    if (row.put_in_place) {
      EXPECT_EQ(dir.Listing(), std::vector<std::string>{kDataFile});
    }
  }
}

}  // namespace
