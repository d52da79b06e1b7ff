/*
 * Passes bytes through a pipe into an ncurses screen and turns what getch returns into PC key
 * codes with the key decoder. The constructor sets the screen up to hand over raw bytes without
 * waiting; Decode then writes its input, drains the screen and collects the codes. If the pipe
 * could not be made, there is no screen and Decode returns nothing. A separate check tells whether
 * a run of codes consists of whole keys.
 */
#include "tests/support/pipe_terminal.h"

#include <curses.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <set>
#include <utility>

#include "platform/core/key_decoder.h"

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
  // Otherwise getch would turn a typed carriage return, 13, into a newline, 10.
  nonl();
  // Escape sequences must arrive byte by byte for the decoder; ncurses' own key values lie above
  // 255, and Decode drops those.
  keypad(stdscr, FALSE);
  meta(stdscr, TRUE);  // a pipe has no terminal modes to say it is 8-bit clean
  // The write end stays open, so a waiting getch would hang on the empty pipe; now it returns ERR,
  // which ends the loop in Decode.
  nodelay(stdscr, TRUE);
}

PipeTerminal::~PipeTerminal() {
  if (screen_ != nullptr) {
    endwin();
    delscreen(static_cast<SCREEN*>(screen_));
  }
  // This closes read_fd_ as well, so only the write end is closed by hand.
  if (in_ != nullptr) std::fclose(static_cast<FILE*>(in_));
  if (out_ != nullptr) std::fclose(static_cast<FILE*>(out_));
  if (write_fd_ >= 0) close(write_fd_);
}

std::vector<int> PipeTerminal::Decode(std::string_view bytes) {
  std::deque<std::uint8_t> codes;
  if (screen_ == nullptr) return {};
  // ncurses works on one current screen, and another PipeTerminal may have set its own since.
  set_term(static_cast<SCREEN*>(screen_));
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = write(write_fd_, bytes.data() + written, bytes.size() - written);
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  platform::KeyDecoder decoder;
  const platform::KeyDecoder::Time now{};
  for (int key = getch(); key != ERR; key = getch()) {
    if (key >= 0 && key <= 255) decoder.Feed(static_cast<std::uint8_t>(key), now);
  }
  // No real time passes: the decoder is told that its own deadline has come, so held bytes are
  // settled at once.
  if (const auto deadline = decoder.Deadline()) decoder.Expire(*deadline);
  for (platform::TerminalEvent event; decoder.Next(event);) platform::AppendCodes(event, codes);
  return std::vector<int>(codes.begin(), codes.end());
}

// {65, 0, 59} passes, and so does an empty run; {0} and {0, 1} fail, the first for want of a scan
// code, the second because no key gives 1.
bool IsPcKeySequence(const std::vector<int>& codes) {
  static const std::set<int> kScanCodes = [] {
    // Ctrl-@ 3, Shift-Tab 15, Alt+letters 16-25 30-38 44-50, F1-F10 59-68,
    // cursor keys 71-83, Shift/Ctrl/Alt+F1-F10 84-113, Ctrl+cursor keys
    // 115-119 and 132, Alt+digits 120-129, Alt+- 130, Alt+= 131, F11 F12
    // 133-140 with modifiers.
    std::set<int> scans = {3, 15, 71, 72, 73, 75, 77, 79, 80, 81, 82, 83, 132};
    for (const auto& [first, last] : {std::pair{16, 25}, {30, 38}, {44, 50}, {59, 68},
                                      {84, 113}, {115, 119}, {120, 131}, {133, 140}}) {
      for (int scan = first; scan <= last; ++scan) scans.insert(scan);
    }
    return scans;
  }();
  for (std::size_t i = 0; i < codes.size(); ++i) {
    if (codes[i] < 0 || codes[i] > 255) return false;
    if (codes[i] != 0) continue;
    if (i + 1 >= codes.size() || !kScanCodes.contains(codes[i + 1])) return false;
    // Steps over the scan code, so that it is not judged again as a code of its own.
    ++i;
  }
  return true;
}

}  // namespace support
