// The editor itself (its own entry, linked in), telling of every write() it
// makes to its terminal: one line "write N" per call, N the bytes asked, to
// the file named by TNV_WRITE_LOG. The write() below is found before the C
// library's, so ncurses' writes come here too.
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

extern "C" ssize_t write(int fd, const void* bytes, size_t count) {
  const auto written = static_cast<ssize_t>(::syscall(SYS_write, fd, bytes, count));
  if (fd == STDOUT_FILENO && isatty(fd)) {
    static const int log = [] {
      const char* path = std::getenv("TNV_WRITE_LOG");
      return path == nullptr ? -1 : ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    }();
    if (log >= 0) {
      char line[32];
      const int n = std::snprintf(line, sizeof line, "write %zu\n", count);
      ::syscall(SYS_write, log, line, static_cast<size_t>(n));
    }
  }
  return written;
}
