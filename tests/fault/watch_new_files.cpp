// Loads TNV_DATA.DAT in the current directory with the umask 000, changes its
// title to "Watched" and saves it on the real files, telling on standard
// error of every file that the program creates: the flags and the mode it is
// created with, and the mode it has at once, before anything else is done to
// it. The openat() below is found before the C library's: the program's own
// code is the same as the editor's.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>

#include "tests/fault/real_save.h"

// Opens as the C library would, and tells of each file created:
// "create NAME excl=E nofollow=N mode=MMMM then=MMMM".
extern "C" int openat(int directory, const char* path, int flags, ...) {
  mode_t mode = 0;
  const bool creates = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
  if (creates) {
    va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, unsigned));
    va_end(args);
  }
  const int fd = static_cast<int>(::syscall(SYS_openat, directory, path, flags, mode));
  if (fd >= 0 && creates) {
    struct stat info {};
    ::fstat(fd, &info);
    std::fprintf(stderr, "create %s excl=%d nofollow=%d mode=%04o then=%04o\n",
                 (flags & O_TMPFILE) == O_TMPFILE ? "(unnamed)" : path, (flags & O_EXCL) != 0,
                 (flags & O_NOFOLLOW) != 0, static_cast<unsigned>(mode),
                 static_cast<unsigned>(info.st_mode & 07777));
  }
  return fd;
}

int main() {
  ::umask(0);
  fault::LoadRetitleAndSave("Watched");
  return 0;
}
