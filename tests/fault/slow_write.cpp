// Loads TNV_DATA.DAT in the given directory, changes its title to "Slow" and
// saves it on the real files, as the editor does, but every pwrite goes out
// in pieces of 64 bytes, a millisecond apart: whatever the load puts back and
// the save rewrites stays half-written for a while, for other runs to meet.
//
//   slow_write DIR
//
// The pwrite() below is found before the C library's: the program's own code
// is the same as the editor's.
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>

#include "tests/fault/real_save.h"

extern "C" ssize_t pwrite(int fd, const void* bytes, size_t count, off_t offset) {
  constexpr size_t kPiece = 64;
  const char* chars = static_cast<const char*>(bytes);
  size_t done = 0;
  while (done < count) {
    const size_t piece = std::min(kPiece, count - done);
    const long n = ::syscall(SYS_pwrite64, fd, chars + done, piece, offset + static_cast<off_t>(done));
    if (n < 0) return done > 0 ? static_cast<ssize_t>(done) : -1;
    done += static_cast<size_t>(n);
    ::usleep(1000);
  }
  return static_cast<ssize_t>(done);
}

int main(int argc, char** argv) {
  if (argc != 2 || ::chdir(argv[1]) != 0) return 2;
  fault::LoadRetitleAndSave("Slow");
  return 0;
}
