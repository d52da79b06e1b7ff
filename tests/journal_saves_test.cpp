// The recovery copy as a journal on POSIX, end to end, between the users of
// a shared machine: any writer retires a copy before it saves, a copy names
// one generation of its file, a copy is found however it is linked or named,
// and what no writer made counts for nothing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/host.h"
#include "platform/core/recovery_copy.h"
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

// A run in a thread of its own; Ended() reads end of file once it is over.
class Background {
 public:
  explicit Background(std::function<e2e::PlainRun()> run) {
    if (::pipe2(ended_, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    thread_ = std::thread([this, run = std::move(run)] {
      result_ = run();
      ::close(ended_[1]);
    });
  }
  ~Background() {
    if (thread_.joinable()) thread_.join();
    ::close(ended_[0]);
  }
  int Ended() const { return ended_[0]; }
  e2e::PlainRun Result() {
    if (thread_.joinable()) thread_.join();
    return result_;
  }

 private:
  int ended_[2] = {-1, -1};
  e2e::PlainRun result_;
  std::thread thread_;
};

// Waits until `watch` tells of an event on a name that ends in `suffix`
// (true), or until `ended` reads end of file (false).
bool WaitForEvent(int watch, int ended, const std::string& suffix) {
  for (;;) {
    pollfd wake[2] = {{watch, POLLIN, 0}, {ended, POLLIN, 0}};
    ::poll(wake, 2, -1);
    if ((wake[0].revents & POLLIN) == 0) return false;
    alignas(inotify_event) char events[4096];
    const ssize_t got = ::read(watch, events, sizeof events);
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      const std::string name = event->len > 0 ? event->name : "";
      if (name.size() >= suffix.size() && name.substr(name.size() - suffix.size()) == suffix) {
        return true;
      }
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}

// The process that holds the editor's lock on the file at `path`, or 0.
pid_t LockHolder(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  const bool held = fd >= 0 && ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
  if (fd >= 0) ::close(fd);
  return held ? probe.l_pid : 0;
}

// bob's save in place is killed mid-rewrite in alice's sticky team
// directory; carol puts the old contents back but may not remove bob's copy,
// so she empties it, then saves the same title bob's save was writing (a mix
// of the copy's two contents). alice's next load keeps carol's save.
TEST(JournalSavesTest, AnyWriterRetiresACopyBeforeItsOwnSave) {
  if (::geteuid() != 0) GTEST_SKIP() << "other users need root";
  const Users users("alice,bob,carol");
  ScratchDir dir;
  const std::string known = e2e::VariedDataFile(51);
  TeamDirectory(dir, known, 0664);
  const e2e::PlainRun killed = KillBobsRewrite(dir, 3);
  ASSERT_EQ(killed.status, ExitStatus::Signal(SIGKILL)) << killed.err;
  ASSERT_EQ(dir.Listing().size(), 2u);

  const e2e::PlainRun carol =
      users.Run(dir, kCarol, TNVEDIT_BINARY, {"load"}, R"({"system_title": "Killed"})");
  ASSERT_EQ(carol.status, ExitStatus::Code(0)) << carol.err;
  EXPECT_TRUE(Has(carol.err, "a save cut short was undone")) << carol.err;
  const std::string carols = e2e::ReadFile(dir / kDataFile);
  ASSERT_NE(carols, known);
  for (const std::string& name : dir.Listing()) {
    if (name != kDataFile) {
      EXPECT_EQ(e2e::ReadFile(dir / name), "") << "the copy tells on";
    }
  }

  const e2e::PlainRun alice = users.Run(dir, kAlice, TNVEDIT_BINARY, {"load"}, "{}");
  EXPECT_EQ(alice.status, ExitStatus::Code(0)) << alice.err;
  EXPECT_TRUE(e2e::ReadFile(dir / kDataFile) == carols) << "carol's save was undone";
}

// On ext4 a file made after another was removed takes its inode: a copy of
// the removed file never counts for the new one, even where the new one is
// a mix of its two contents.
TEST(JournalSavesTest, ACopyOfAnEarlierFileOnTheSameInodeIsStale) {
  if (::geteuid() != 0) GTEST_SKIP() << "a loop-mounted ext4 needs root";
  ScratchDir image;
  ScratchDir dir;
  const std::string img = (image / "ext4.img").string();
  if (e2e::RunWithoutTerminal("/usr/bin/truncate", {"-s", "8M", img}, "/").status.code != 0 ||
      e2e::RunWithoutTerminal("/usr/sbin/mkfs.ext4", {"-q", "-F", img}, "/").status.code != 0 ||
      e2e::RunWithoutTerminal("/usr/bin/mount", {"-o", "loop", img, dir.Path().string()}, "/")
              .status.code != 0) {
    GTEST_SKIP() << "no loop device or ext4 here to mount an image on";
  }
  struct Unmount {
    std::string path;
    ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
  } unmount{dir.Path().string()};
  const std::string before = e2e::VariedDataFile(52);
  const std::string after = e2e::VariedDataFile(53);
  e2e::WriteFile(dir / "EARLIER.DAT", before);
  struct stat earlier {};
  ASSERT_EQ(::stat((dir / "EARLIER.DAT").c_str(), &earlier), 0);
  ASSERT_EQ(::rename((dir / "EARLIER.DAT").c_str(), (dir / kDataFile).c_str()), 0);
  PlantCopy(dir, kCopyName, before, after, 0, 0);
  std::filesystem::remove(dir / kDataFile);
  const std::string mix = after.substr(0, 4000) + before.substr(4000);
  e2e::WriteFile(dir / kDataFile, mix);
  struct stat now {};
  ASSERT_EQ(::stat((dir / kDataFile).c_str(), &now), 0);
  if (now.st_ino != earlier.st_ino) GTEST_SKIP() << "ext4 gave the new file another inode";

  const e2e::PlainRun load =
      e2e::RunWithoutTerminal(TNVEDIT_BINARY, {"load"}, dir.Path().string(), "{}");
  EXPECT_EQ(load.status, ExitStatus::Code(0)) << load.err;
  EXPECT_FALSE(Has(load.err, "a save cut short was undone")) << load.err;
  EXPECT_TRUE(e2e::ReadFile(dir / kDataFile).substr(3 * 93, 4000) == mix.substr(3 * 93, 4000))
      << "an earlier file's copy was put back";
}

// A data file of a name too long for its helpers' names to carry whole: its
// copies, under the name's first bytes, are found by the file their header
// names. A copy there of another file is left alone.
TEST(JournalSavesTest, ALongNamesCopyIsFoundByItsHeader) {
  const std::string name(196, 'L');
  const std::string other = name + "M";  // the same first bytes
  const std::string stem = name.substr(0, 255 - (3 + 12 + 64 + 6));
  const std::string before = e2e::VariedDataFile(54);
  const std::string after = e2e::VariedDataFile(55);
  const std::string mix = after.substr(0, 4000) + before.substr(4000);
  ScratchDir dir;
  e2e::WriteFile(dir / name, mix);
  e2e::WriteFile(dir / other, mix);
  const auto lay = [&](const std::string& copy_name, const std::string& of) {
    e2e::WriteFile(dir / copy_name,
                   platform::RecoveryCopyBody({users::GenerationAt(dir / of), before, after},
                                              platform::Sha256Hex) +
                       std::string(platform::kWholeMark));
    std::filesystem::permissions(dir / copy_name, static_cast<std::filesystem::perms>(0400));
  };
  const std::string mine = "." + stem + ".Zq81mRt0Xw4c.old";
  const std::string others = "." + stem + ".Other0000000.old";
  lay(mine, name);
  lay(others, other);

  const e2e::PlainRun check =
      e2e::RunWithoutTerminal(TNVEDIT_BINARY, {"check", name}, dir.Path().string());
  EXPECT_TRUE(Has(check.err, "a save was cut short")) << check.err;
  const e2e::PlainRun load =
      e2e::RunWithoutTerminal(TNVEDIT_BINARY, {"load", name}, dir.Path().string(), "{}");
  EXPECT_EQ(load.status, ExitStatus::Code(0)) << load.err;
  EXPECT_TRUE(Has(load.err, "a save cut short was undone")) << load.err;
  EXPECT_TRUE(e2e::ReadFile(dir / name).substr(3 * 93, 4000) == before.substr(3 * 93, 4000));
  EXPECT_FALSE(std::filesystem::exists(dir / mine));
  EXPECT_TRUE(e2e::ReadFile(dir / other) == mix);
  EXPECT_TRUE(std::filesystem::exists(dir / others)) << "another file's copy was touched";
}

// What lies by a copy's name that no writer of the file made counts for
// nothing: a 5-byte file carol (outside the file's group) may write but
// nobody else may read, and eight sparse files of a gigabyte each. Every
// run reads the file as it is, names them once, and leaves them be.
TEST(JournalSavesTest, FilesPlantedByOneWhoMayNotWriteTheFileAreIgnored) {
  if (::geteuid() != 0) GTEST_SKIP() << "other users need root";
  const Users users("alice,bob");
  ScratchDir dir;
  const std::string known = e2e::VariedDataFile(56);
  TeamDirectory(dir, known, 0664);
  std::vector<std::string> planted = {".TNV_DATA.DAT.Unreadable00.old"};
  e2e::WriteFile(dir / planted[0], "whole");
  for (int i = 0; i < 8; ++i) {
    planted.push_back(".TNV_DATA.DAT.Sparse00000" + std::to_string(i) + ".old");
    e2e::WriteFile(dir / planted.back(), "");
    std::filesystem::resize_file(dir / planted.back(), 1ull << 30);
  }
  for (const std::string& name : planted) {
    ASSERT_EQ(::chown((dir / name).c_str(), kCarol, kCarol), 0);
    std::filesystem::permissions(dir / name, static_cast<std::filesystem::perms>(0400));
  }
  for (const std::optional<unsigned> who : {std::optional<unsigned>(), std::optional(kBob)}) {
    for (const char* command : {"check", "dump", "load"}) {
      SCOPED_TRACE(command);
      const bool load = std::string(command) == "load";
      const e2e::PlainRun run = users.Run(dir, who, TNVEDIT_BINARY, {command},
                                          load ? std::optional<std::string>("{}") : std::nullopt);
      EXPECT_LT(run.status.code, 2) << run.err;
      EXPECT_TRUE(Has(run.err, planted[0]) && Has(run.err, "ignored")) << run.err;
      EXPECT_EQ(dir.Listing().size(), planted.size() + 1);
    }
  }
}

// A lone whole copy whose maker has since left the group that may write the
// team directory is a finished save: named, never put in place by another,
// and never deleted, neither by the run that finds the file missing nor by
// the saves after it.
TEST(JournalSavesTest, AnExMembersFinishedSaveIsNeverDeleted) {
  if (::geteuid() != 0) GTEST_SKIP() << "other users need root";
  const Users users("alice");
  ScratchDir dir;
  ASSERT_EQ(::chown(dir.Path().c_str(), 0, kProj), 0);
  std::filesystem::permissions(dir.Path(), static_cast<std::filesystem::perms>(0775));
  const std::string saved = e2e::VariedDataFile(57);
  const std::string whole =
      platform::WholeCopyName(kDataFile, "Zq81mRt0Xw4c", platform::Sha256Hex(saved));
  e2e::WriteFile(dir / whole, saved);
  ASSERT_EQ(::chown((dir / whole).c_str(), kBob, kProj), 0);
  for (int run = 0; run < 2; ++run) {
    const e2e::PlainRun load = users.Run(dir, kAlice, TNVEDIT_BINARY, {"load"}, "{}");
    EXPECT_EQ(load.status, ExitStatus::Code(0)) << load.err;
    EXPECT_TRUE(Has(load.err, whole)) << load.err;
    EXPECT_TRUE(e2e::ReadFile(dir / whole) == saved) << "run " << run;
  }
}

// bob saves alice's file in place (he may write it through proj, not
// replace it), his writes going out slowly; he is stopped once the rewrite
// has begun, until carol's dump has looked at his copy. carol, outside proj,
// may read the file but not write it: her dump waits for the save and gives
// the whole new file.
TEST(JournalSavesTest, AReaderOutsideTheGroupWaitsForASaveUnderWay) {
  if (::geteuid() != 0) GTEST_SKIP() << "other users need root";
  const Users users("alice,bob");
  ScratchDir dir;
  TeamDirectory(dir, e2e::VariedDataFile(60), 0664);
  const e2e::PlainRun old_dump = users.Run(dir, kCarol, TNVEDIT_BINARY, {"dump"});
  ASSERT_EQ(old_dump.status, ExitStatus::Code(0)) << old_dump.err;
  const int written = ::inotify_init1(IN_CLOEXEC);
  ASSERT_GE(::inotify_add_watch(written, dir.Path().c_str(), IN_MODIFY), 0);

  Background writer([&] { return users.Run(dir, kBob, SLOW_WRITE_BINARY, {dir.Path().string()}); });
  const pid_t saver =
      WaitForEvent(written, writer.Ended(), kDataFile) ? LockHolder(dir / kDataFile) : 0;
  const bool stopped = saver > 0 && ::kill(saver, SIGSTOP) == 0;
  ::close(written);
  // Watched from the stop on: what opens the copy now is the reader.
  const int opened = ::inotify_init1(IN_CLOEXEC);
  ::inotify_add_watch(opened, dir.Path().c_str(), IN_OPEN);
  Background reader([&] { return users.Run(dir, kCarol, TNVEDIT_BINARY, {"dump"}); });
  WaitForEvent(opened, reader.Ended(), ".old");
  if (stopped) ::kill(saver, SIGCONT);
  ::close(opened);
  const e2e::PlainRun dump = reader.Result();
  const e2e::PlainRun saved = writer.Result();

  ASSERT_EQ(saved.status, ExitStatus::Code(0)) << saved.err;
  const e2e::PlainRun new_dump = users.Run(dir, kCarol, TNVEDIT_BINARY, {"dump"});
  ASSERT_NE(new_dump.out, old_dump.out);
  EXPECT_EQ(dump.status, ExitStatus::Code(0)) << dump.err;
  EXPECT_TRUE(dump.out == new_dump.out || dump.out == old_dump.out) << "the reader gave a mix";
}

// alice's put-back writes her file, then her run stops (its directory may
// not be written, so no save could follow): its words never say that
// nothing was changed.
TEST(JournalSavesTest, ARunThatPutABackWroteTheFileSaysSo) {
  if (::geteuid() != 0) GTEST_SKIP() << "other users need root";
  const Users users("alice");
  ScratchDir dir;
  const std::string before = e2e::VariedDataFile(58);
  const std::string after = e2e::VariedDataFile(59);
  e2e::WriteFile(dir / kDataFile, after.substr(0, 4000) + before.substr(4000));
  ASSERT_EQ(::chown((dir / kDataFile).c_str(), kAlice, kAlice), 0);
  PlantCopy(dir, kCopyName, before, after, kAlice, kAlice);
  std::filesystem::permissions(dir.Path(), static_cast<std::filesystem::perms>(0555));
  const e2e::PlainRun load = users.Run(dir, kAlice, TNVEDIT_BINARY, {"load"}, "{}");
  EXPECT_NE(load.status.code, 0) << load.err;
  EXPECT_TRUE(Has(load.err, "a save cut short was undone")) << load.err;
  EXPECT_FALSE(Has(load.err, "Nothing was changed")) << load.err;
  EXPECT_TRUE(Has(load.err, "only to undo a save cut short")) << load.err;
}

}  // namespace
