// Loads TNV_DATA.DAT in the current directory, changes its title to
// "Signalled" and saves it on the real files, as a command does: the stop
// signals are not caught. At the Nth call of one system function of the save
// it first sends itself a signal, as a user might at that moment:
//
//   signal_during_save CALL N SIGNAL [UID GID GROUP]
//
// CALL is flock (taken on the new copy as soon as it is made), fsync,
// ftruncate or renameat2. With UID, GID and GROUP it runs as that user, with
// that one supplementary group. The functions below are found before the C
// library's: the program's own code is the same as the editor's.
#include <grp.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "tests/fault/real_save.h"

namespace {

const char* signal_call = "";
int signal_at = 0;
int signal_number = 0;
int calls = 0;

// Sends the signal when this is the chosen call.
void Arrive(const char* call) {
  if (std::strcmp(call, signal_call) == 0 && ++calls == signal_at) {
    ::kill(::getpid(), signal_number);
  }
}

}  // namespace

extern "C" int flock(int fd, int operation) noexcept {
  Arrive("flock");
  return static_cast<int>(::syscall(SYS_flock, fd, operation));
}
extern "C" int fsync(int fd) {
  Arrive("fsync");
  return static_cast<int>(::syscall(SYS_fsync, fd));
}
extern "C" int ftruncate(int fd, off_t length) noexcept {
  Arrive("ftruncate");
  return static_cast<int>(::syscall(SYS_ftruncate, fd, length));
}
extern "C" int renameat2(int from_directory, const char* from, int to_directory, const char* to,
                         unsigned int flags) noexcept {
  Arrive("renameat2");
  return static_cast<int>(::syscall(SYS_renameat2, from_directory, from, to_directory, to, flags));
}

int main(int argc, char** argv) {
  if (argc != 4 && argc != 7) return 2;
  signal_call = argv[1];
  signal_at = std::atoi(argv[2]);
  signal_number = std::atoi(argv[3]);
  if (argc == 7) {
    const gid_t group = static_cast<gid_t>(std::atoi(argv[6]));
    if (::setgroups(1, &group) != 0 || ::setgid(static_cast<gid_t>(std::atoi(argv[5]))) != 0 ||
        ::setuid(static_cast<uid_t>(std::atoi(argv[4]))) != 0) {
      return 2;
    }
  }
  fault::LoadRetitleAndSave("Signalled");
  return 0;
}
