// The host of platform/core/host.h on a POSIX terminal.
#include "platform/core/host.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/core/dos_names.h"
#include "platform/posix/descriptors.h"
#include "platform/posix/dos_files.h"
#include "platform/posix/drive.h"
#include "platform/posix/process.h"
#include "platform/posix/terminal.h"

namespace platform {

HelpText HostHelp() {
  return {
      "Examples:\n"
      "  tnvedit dump > menu.json && git add menu.json     keep the menu in git\n"
      "  for d in /srv/images/*/; do tnvedit load \"$d\" < menu.json; done\n"
      "                                                    one menu to many images\n"
      "  tnvedit check --drive=\"$HOME/dosbox/c\" ~/dosbox/c  check against a drive\n"
      "  tnvedit load --dry-run < menu.json                 what a load would change\n"
      "  git show HEAD:TNV_DATA.DAT | tnvedit dump -        an older menu as JSON\n"
      "\n",
      "128+N: ended by signal N without saving. More: man tnvedit.\n",
  };
}

ClosedStreams OpenStandardStreams() {
  bool output_closed = false;
  // The call also sets output_closed, so it has to be finished before the result is put together.
  const bool input_closed = OpenStandardDescriptors(output_closed);
  return {input_closed, output_closed};
}

bool StandardInputIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  // argc can be 0 when a program is started with an empty argument list; both ends are then argv
  // and the result is empty. With argc 3 it holds argv[1] and argv[2].
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
}

bool StartHost(bool full_screen, PaletteMode palette, std::string& error) {
  return StartProcess({.terminal = full_screen, .palette = palette}, error);
}

HostParts Host() {
  // Made at the first call and kept to the end of the program, so the pointer handed out stays
  // valid and is the same each time.
  static PosixDosFiles files;
  return {&Session(), &files, ProcessEnding()};
}

bool PathNamesDirectory(std::string_view name) {
  const std::string path(name);
  struct stat info {};
  // stat follows symbolic links, so a link to a directory counts as one.
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool EndsInSeparator(std::string_view name) { return !name.empty() && name.back() == '/'; }

char DirectorySeparator(std::string_view) { return '/'; }

bool PathExists(std::string_view name) {
  struct stat info {};
  // lstat does not follow links, so a link that leads nowhere still counts as an existing name.
  return ::lstat(std::string(name).c_str(), &info) == 0;
}

// Gives nothing when the directory cannot be opened; an empty `directory` means the current one.
std::vector<std::string> DosNameEntries(std::string_view directory, std::string_view name) {
  Fd dir;
  if (OpenAt(AT_FDCWD, directory.empty() ? "." : std::string(directory),
             O_RDONLY | O_DIRECTORY, dir) != 0) {
    return {};
  }
  struct stat info {};
  const std::string exact(name);
  // A name spelt exactly so is the sole answer, even where other entries differ from it only in
  // case, and spares reading the directory.
  if (::fstatat(dir.Get(), exact.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) return {exact};
  std::vector<std::string> entries;
  ReadEntryNames(dir.Get(), entries);
  DosNameMatch<char> match(name);
  for (const std::string& entry : entries) match.Offer(entry);
  return match.Matches();
}

// A file that is missing, not regular or empty gives the same empty string. A read error ends the
// loop and what came before it is returned.
std::string ReadFileStart(std::string_view name, std::size_t most) {
  // Not blocking at the open: a FIFO by that name is refused, not waited on.
  const int fd = ::open(std::string(name).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return {};
  const Fd file(fd);
  struct stat info {};
  if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
  std::string bytes(most, '\0');
  std::size_t got = 0;
  while (got < most) {
    const ssize_t n = ::read(file.Get(), bytes.data() + got, most - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  // Cuts the buffer to what was read: with `most` 512, a file of 200 bytes gives 200.
  bytes.resize(got);
  return bytes;
}

std::string ReadFileEnd(std::string_view name, std::size_t most, std::uint64_t& size) {
  size = 0;
  const int fd = ::open(std::string(name).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return {};
  const Fd file(fd);
  struct stat info {};
  if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
  const auto whole = static_cast<std::uint64_t>(info.st_size);
  // Taking the smaller value keeps the unsigned subtraction from wrapping. With `most` 512, a file
  // of 1000 bytes is read from 488 and one of 100 bytes from 0.
  const std::uint64_t from = whole - std::min<std::uint64_t>(whole, most);
  std::string bytes(static_cast<std::size_t>(whole - from), '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::pread(file.Get(), bytes.data() + got, bytes.size() - got,
                              static_cast<off_t>(from + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got < bytes.size()) return {};  // cut meanwhile: no end to speak of
  // Set only once the whole end has been read; after each failure `size` is still 0.
  size = whole;
  return bytes;
}

namespace {

// An image's bytes through its descriptor.
class PosixImageBytes : public ImageBytes {
 public:
  // Takes over the descriptor, which closes with this object. `size` is the length when the image
  // was opened.
  PosixImageBytes(Fd file, std::uint64_t size) : ImageBytes(size), file_(std::move(file)) {}

 protected:
  // Reads all `count` bytes or fails: a short pread is carried on, an interrupted one repeated. On
  // failure `words` gets the text, the return value is the DOS error code, and `bytes` may be
  // partly filled.
  int ReadWithin(std::uint64_t offset, std::uint8_t* bytes, std::size_t count,
                 std::string& words) override {
    std::size_t got = 0;
    while (got < count) {
      const ssize_t n = ::pread(file_.Get(), bytes + got, count - got, static_cast<off_t>(offset + got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        words = std::strerror(errno);
        return DosErrorFromErrno(errno);
      }
      // End of file before `count` bytes means the file no longer reaches as far as this read.
      // Without this exit the loop would never end.
      if (n == 0) {
        words = "the image was cut short while it was read";
        return kDiskReadError;
      }
      got += static_cast<std::size_t>(n);
    }
    return 0;
  }

 private:
  Fd file_;
};

}  // namespace

// On failure returns null with both `error` and `words` set; on success it leaves them as they
// were.
std::unique_ptr<ImageBytes> OpenImageBytes(std::string_view name, int& error, std::string& words) {
  const int fd = ::open(std::string(name).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    words = std::strerror(errno);
    error = DosErrorFromErrno(errno);
    return nullptr;
  }
  Fd file(fd);
  struct stat info {};
  // The check is made on the open descriptor, so it and the size hold for the very file that is
  // read later. O_NONBLOCK at the open lets a FIFO get this far and be refused instead of waited
  // on.
  if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    words = "not a regular file";
    error = kAccessDenied;
    return nullptr;
  }
  return std::make_unique<PosixImageBytes>(std::move(file), static_cast<std::uint64_t>(info.st_size));
}

std::unique_ptr<Drive> HostDrive(const std::string& root) {
  // The root is not opened here. PosixDrive opens it at each Find, so a wrong root shows only in
  // the answer to a lookup.
  return std::make_unique<PosixDrive>(root);
}

}  // namespace platform
