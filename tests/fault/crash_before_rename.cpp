// Loads TNV_DATA.DAT in the current directory, changes its title to
// "Crashed" and saves it on the real files, but dies by SIGKILL at the moment
// the new file would be renamed over the old one, as a power cut would stop
// it. The renames below are found before the C library's: the program's own
// code is the same as the editor's.
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include "tests/fault/real_save.h"

// Kill this process before anything is renamed.
extern "C" int rename(const char*, const char*) noexcept {
  ::kill(::getpid(), SIGKILL);
  return -1;
}
extern "C" int renameat(int, const char*, int, const char*) noexcept {
  ::kill(::getpid(), SIGKILL);
  return -1;
}
extern "C" int renameat2(int, const char*, int, const char*, unsigned int) noexcept {
  ::kill(::getpid(), SIGKILL);
  return -1;
}

int main() {
  fault::LoadRetitleAndSave("Crashed");
  return 3;  // the save went through: the rename was not ours
}
