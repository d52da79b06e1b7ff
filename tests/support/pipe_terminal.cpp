#include "tests/support/pipe_terminal.h"

#include <curses.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <set>

#include "platform/key_map.h"

namespace support {

PipeTerminal::PipeTerminal() {
  int fds[2];
  if (pipe(fds) != 0) return;
  read_fd_ = fds[0];
  write_fd_ = fds[1];
  in_ = fdopen(read_fd_, "r");
  out_ = std::fopen("/dev/null", "w");
  SCREEN* screen = newterm("xterm-256color", static_cast<FILE*>(out_), static_cast<FILE*>(in_));
  screen_ = screen;
  set_term(screen);
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  platform::DefineExtraKeys();
  nodelay(stdscr, TRUE);
  set_escdelay(5);
}

PipeTerminal::~PipeTerminal() {
  if (screen_ != nullptr) {
    endwin();
    delscreen(static_cast<SCREEN*>(screen_));
  }
  if (in_ != nullptr) std::fclose(static_cast<FILE*>(in_));
  if (out_ != nullptr) std::fclose(static_cast<FILE*>(out_));
  if (write_fd_ >= 0) close(write_fd_);
}

std::vector<int> PipeTerminal::Decode(std::string_view bytes) {
  std::deque<std::uint8_t> codes;
  if (screen_ == nullptr) return {};
  set_term(static_cast<SCREEN*>(screen_));
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = write(write_fd_, bytes.data() + written, bytes.size() - written);
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  platform::DecodeKeys([] { return getch(); }, codes);
  return std::vector<int>(codes.begin(), codes.end());
}

bool IsPcKeySequence(const std::vector<int>& codes) {
  static const std::set<int> kScanCodes = [] {
    std::set<int> scans = {3, 15, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 71, 72, 73,
                           75, 77, 79, 80, 81, 82, 83, 133, 134};
    for (int c = 'a'; c <= 'z'; ++c) scans.insert(platform::DosCodesForAltKey(c).codes[1]);
    for (int c = '0'; c <= '9'; ++c) scans.insert(platform::DosCodesForAltKey(c).codes[1]);
    return scans;
  }();
  for (std::size_t i = 0; i < codes.size(); ++i) {
    if (codes[i] < 0 || codes[i] > 255) return false;
    if (codes[i] != 0) continue;
    if (i + 1 >= codes.size() || !kScanCodes.contains(codes[i + 1])) return false;
    ++i;
  }
  return true;
}

}  // namespace support
