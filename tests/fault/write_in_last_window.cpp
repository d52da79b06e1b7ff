// Loads TNV_DATA.DAT in the current directory, changes its title to "Paused"
// and saves it on the real files, as the editor does, while another program
// writes "Theirs" at byte 500 of the data file in the last moment of the
// save: at once after the new copy is swapped with the old file (renameat2
// with RENAME_EXCHANGE), or, for a save in place, as the old contents put
// aside are flushed for the second time (the copy marked whole):
//
//   write_in_last_window swap|in-place [UID GID GROUP]
//
// With UID, GID and GROUP it runs as that user, with that one supplementary
// group. The functions below are found before the C library's: the program's
// own code is the same as the editor's.
#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "tests/fault/real_save.h"

namespace {

bool at_swap = true;
int fsyncs = 0;
bool written = false;

// Another program (a process of its own: its descriptor's close drops none of
// the saver's locks) writes to the file at `name` in `directory`.
void WriteAsAnotherProgram(int directory, const char* name) {
  if (written) return;
  written = true;
  const pid_t child = ::fork();
  if (child == 0) {
    const int fd = ::openat(directory, name, O_WRONLY | O_CLOEXEC);
    const bool done = fd >= 0 && ::pwrite(fd, "Theirs", 6, 500) == 6;
    ::_exit(done ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
}

}  // namespace

extern "C" int renameat2(int from_directory, const char* from, int to_directory, const char* to,
                         unsigned int flags) noexcept {
  const int result =
      static_cast<int>(::syscall(SYS_renameat2, from_directory, from, to_directory, to, flags));
  // Swapped: the old file is now by the name the new copy had.
  if (result == 0 && at_swap && (flags & RENAME_EXCHANGE) != 0) {
    WriteAsAnotherProgram(from_directory, from);
  }
  return result;
}

extern "C" int fsync(int fd) {
  const int result = static_cast<int>(::syscall(SYS_fsync, fd));
  if (!at_swap && ++fsyncs == 2) WriteAsAnotherProgram(AT_FDCWD, "TNV_DATA.DAT");
  return result;
}

int main(int argc, char** argv) {
  if (argc != 2 && argc != 5) return 2;
  at_swap = std::strcmp(argv[1], "swap") == 0;
  if (argc == 5) {
    const gid_t group = static_cast<gid_t>(std::atoi(argv[4]));
    if (::setgroups(1, &group) != 0 || ::setgid(static_cast<gid_t>(std::atoi(argv[3]))) != 0 ||
        ::setuid(static_cast<uid_t>(std::atoi(argv[2]))) != 0) {
      return 2;
    }
  }
  fault::LoadRetitleAndSave("Paused");
  return 0;
}
