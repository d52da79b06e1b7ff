// Loads TNV_DATA.DAT in the current directory, changes its title to "Killed"
// and saves it on the real files, as the editor does, but at the Nth call of
// pwrite writes only the first half of what it was given and dies by SIGKILL,
// as a power cut would stop it:
//
//   kill_mid_write N [UID GID GROUP]
//
// With UID, GID and GROUP it runs as that user, with that one supplementary
// group. The pwrite() below is found before the C library's: the program's
// own code is the same as the editor's.
#include <grp.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/fault/real_save.h"

namespace {

int kill_at = 0;
int calls = 0;

}  // namespace

extern "C" ssize_t pwrite(int fd, const void* bytes, size_t count, off_t offset) {
  if (++calls == kill_at) {
    ::syscall(SYS_pwrite64, fd, bytes, count / 2, offset);
    ::kill(::getpid(), SIGKILL);
  }
  return static_cast<ssize_t>(::syscall(SYS_pwrite64, fd, bytes, count, offset));
}

int main(int argc, char** argv) {
  if (argc != 2 && argc != 5) return 2;
  kill_at = std::atoi(argv[1]);
  if (argc == 5) {
    const gid_t group = static_cast<gid_t>(std::atoi(argv[4]));
    if (::setgroups(1, &group) != 0 || ::setgid(static_cast<gid_t>(std::atoi(argv[3]))) != 0 ||
        ::setuid(static_cast<uid_t>(std::atoi(argv[2]))) != 0) {
      return 2;
    }
  }
  fault::LoadRetitleAndSave("Killed");
  return 0;
}
