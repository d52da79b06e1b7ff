#include "platform/posix/terminal.h"

#include <curses.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/core/cp437.h"
#include "platform/posix/glyphs.h"
#include "platform/posix/process.h"
#include "platform/posix/terminal_type.h"

// ncurses' own output: a character into the buffer of `screen`, and the
// buffer written out (exported by libtinfo, not declared in its headers).
extern "C" int _nc_outch_sp(SCREEN* screen, int ch);
extern "C" void _nc_flush_sp(SCREEN* screen);

namespace platform {

namespace {

constexpr int kWaitMs = 500;  // one blocking wait for keys in KeyWaiting
constexpr std::size_t kReadBlock = 4096;  // input bytes taken by one read()
// The terminal's answers come within this time of the start, or never: a
// program ended sooner waits for them, so that they do not reach the shell.
constexpr std::chrono::milliseconds kAnswerWait{500};

// A terminfo string capability, or nullptr when the terminal lacks it.
const char* Capability(const char* name) {
  char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return nullptr;
  return value;
}

// ---- resizes --------------------------------------------------------------

// The sizes the window took, each with the input position it came at, as
// the resize signal noted them; the last slot takes the newest when full.
constexpr int kMostMarks = 64;
struct RawMark {
  long long at;
  int width;
  int height;
};
RawMark raw_marks[kMostMarks];
volatile std::sig_atomic_t raw_mark_count = 0;
// Input bytes read so far; changed only while the resize signal is held.
volatile long long input_read = 0;
struct sigaction resize_before {};

// Notes where the input stands and the new size. The bytes still waiting to
// be read were typed before the resize, and only those.
extern "C" void OnResize(int) {
  const int saved_errno = errno;
  int waiting = 0;
  if (ioctl(STDIN_FILENO, FIONREAD, &waiting) != 0) waiting = 0;
  winsize size{};
  ioctl(STDOUT_FILENO, TIOCGWINSZ, &size);
  const int slot = raw_mark_count < kMostMarks ? raw_mark_count : kMostMarks - 1;
  raw_marks[slot] = RawMark{input_read + waiting, size.ws_col, size.ws_row};
  if (raw_mark_count < kMostMarks) raw_mark_count = raw_mark_count + 1;
  errno = saved_errno;
}

// Holds the resize signal for its lifetime.
class ResizeHeld {
 public:
  ResizeHeld() {
    sigset_t winch;
    sigemptyset(&winch);
    sigaddset(&winch, SIGWINCH);
    sigprocmask(SIG_BLOCK, &winch, &before_);
  }
  ~ResizeHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  ResizeHeld(const ResizeHeld&) = delete;
  ResizeHeld& operator=(const ResizeHeld&) = delete;

 private:
  sigset_t before_{};
};

bool Fits(int width, int height) { return width >= kScreenColumns && height >= kScreenRows; }

}  // namespace

TerminalSession& Session() {
  static TerminalSession session;
  return session;
}

bool TerminalSession::Open(PaletteMode requested, std::string& error) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    error = "standard input and output must be a terminal";
    return false;
  }
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') {
    error = "TERM is not set; tnvedit needs to know the terminal type";
    return false;
  }
  if (const std::string missing = MissingForScreens(term); !missing.empty()) {
    error = std::string("terminal type '") + term + "' cannot show full screens: " + missing;
    return false;
  }
  // Our own resize handler, before ncurses would set its own: it notes
  // where the input stood at each resize.
  struct sigaction resize {};
  resize.sa_handler = OnResize;
  sigemptyset(&resize.sa_mask);
  resize.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &resize, &resize_before);
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) {
    sigaction(SIGWINCH, &resize_before, nullptr);
    error = std::string("cannot use terminal type '") + term + "'";
    return false;
  }
  screen_ = screen;
  set_term(screen);
  open_ = true;
  opened_at_ = KeyDecoder::Clock::now();
  raw();
  noecho();
  nonl();
  keypad(stdscr, FALSE);  // bytes as they come: the key decoder makes the keys
  nodelay(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  typeahead(-1);  // an update is never cut short to look for keys
  SetUpColours(requested);
  ChooseGlyphs();
  frame_.Open(palette_, colour_);
  typing_fits_ = FitsScreen();
  // Alt as Escape, no wheel as arrow keys, pastes marked, where the
  // terminal's family can (see RequestsFor); sent with the first frame.
  modes_ = TerminalModes(RequestsFor(term, Capability("BE") != nullptr));
  Send(modes_.Start());
  Invalidate();
  return true;
}

void TerminalSession::Restore() {
  if (!open_) return;
  open_ = false;
  AwaitAnswers();
  frame_.Plain();  // the colours and attributes off
  if (shape_changed_) {
    // Style 0 is the shape the user's terminal is set to; Se, where the
    // terminal lacks style 0, is its reset to a fixed block.
    if (const char* set_style = Capability("Ss")) {
      Send(tiparm(set_style, 0));
    } else if (const char* reset = Capability("Se")) {
      Send(reset);
    }
  }
  Send(modes_.Finish());
  if (cursor_visible_ == 0) ShowCursor(true);
  // What is left leaves with ncurses' own last bytes, in one write.
  SCREEN* screen = static_cast<SCREEN*>(screen_);
  for (const char byte : frame_.Take()) _nc_outch_sp(screen, static_cast<unsigned char>(byte));
  endwin();
  delscreen(static_cast<SCREEN*>(screen_));
  screen_ = nullptr;
  sigaction(SIGWINCH, &resize_before, nullptr);
  std::fflush(stdout);
}

void TerminalSession::Send(const std::string& bytes) { frame_.Add(bytes); }

void TerminalSession::Flush() {
  _nc_flush_sp(static_cast<SCREEN*>(screen_));  // what ncurses sent of its own, first
  frame_.Flush();
}

void TerminalSession::ShowCursor(bool visible) {
  if (cursor_visible_ == (visible ? 1 : 0)) return;
  // Sent with the frame: ncurses' curs_set writes at once, apart from it.
  const char* string = Capability(visible ? "cnorm" : "civis");
  if (string != nullptr) Send(string);
  cursor_visible_ = visible ? 1 : 0;
}
void TerminalSession::SetUpColours(PaletteMode requested) {
  colour_ = has_colors();
  if (!colour_) return;
  start_color();
  // Pair 0 is white on black: the echo colour of every field, so typing
  // needs no colour change at all.
  if (requested == PaletteMode::kVga && COLORS >= 256 && COLOR_PAIRS > 128) {
    palette_ = PaletteMode::kVga;
    assume_default_colors(Vga256Colour(15), Vga256Colour(0));
  } else if (COLORS >= 16 && COLOR_PAIRS > 128) {
    palette_ = PaletteMode::kTerminal;
    assume_default_colors(AnsiColour(15), AnsiColour(0));
  } else {
    palette_ = PaletteMode::kEight;
    // Pair 0 stands for black on black here; the 63 others cover the rest.
    assume_default_colors(COLOR_BLACK, COLOR_BLACK);
  }
  for (int bg = 0; bg < 8; ++bg) {
    for (int fg = 0; fg < 16; ++fg) {
      bool bold = false;
      const auto attr = static_cast<std::uint8_t>(bg << 4 | fg);
      const short pair = ColourPair(palette_, attr, bold);
      if (pair == 0) continue;
      switch (palette_) {
        case PaletteMode::kVga:
          init_pair(pair, static_cast<short>(Vga256Colour(fg)), static_cast<short>(Vga256Colour(bg)));
          break;
        case PaletteMode::kTerminal:
          init_pair(pair, static_cast<short>(AnsiColour(fg)), static_cast<short>(AnsiColour(bg)));
          break;
        case PaletteMode::kEight:
          init_pair(pair, static_cast<short>(AnsiColour(fg & 7)), static_cast<short>(AnsiColour(bg)));
          break;
      }
    }
  }
}

bool TerminalSession::FitsScreen() const { return LINES >= kScreenRows && COLS >= kScreenColumns; }

void TerminalSession::Invalidate() {
  shown_.Invalidate();
  frame_.Forget();
}

void TerminalSession::ShowSizeNotice() {
  if (notice_since_ < 0) notice_since_ = input_read;  // keys typed from now on see it
  // Drawn again when the size changes while still too small: it names the size.
  if (notice_shown_ && notice_columns_ == COLS && notice_rows_ == LINES) return;
  char notice[128];
  std::snprintf(notice, sizeof notice,
                "tnvedit needs an 80 x 25 terminal; this one is %d x %d. Please enlarge it.",
                COLS, LINES);
  frame_.Forget();
  frame_.Clear();
  // Whole words, each line centred, the lines in the middle of the window;
  // a window too low shows the first lines.
  const std::vector<std::string> wrapped = WrapWords(notice, COLS);
  const int shown = std::min(static_cast<int>(wrapped.size()), LINES);
  const int top = (LINES - shown) / 2;
  for (int i = 0; i < shown; ++i) {
    const std::string& line = wrapped[static_cast<std::size_t>(i)];
    const int left = (COLS - static_cast<int>(line.size())) / 2;
    for (std::size_t at = 0; at < line.size(); ++at) {
      frame_.Cell(top + i, left + static_cast<int>(at),
                  ShownCell{static_cast<std::uint8_t>(line[at]), 0x07});
    }
  }
  ShowCursor(false);
  Flush();
  notice_shown_ = true;
  notice_columns_ = COLS;
  notice_rows_ = LINES;
}

void TerminalSession::ApplyCursor() {
  if (Cursor.start_line != shape_start_ || Cursor.end_line != shape_end_) {
    shape_start_ = Cursor.start_line;
    shape_end_ = Cursor.end_line;
    // Scan lines 6 to 7 of an 8-line cell: the PC's blinking underline.
    if (shape_start_ >= 0) {
      if (const char* set_style = Capability("Ss")) {
        const int style = shape_start_ >= 5 ? 3 : 1;
        Send(tiparm(set_style, style));
        shape_changed_ = true;
      }
    }
  }
  const bool on_screen = OnScreen(Cursor.row, Cursor.column);
  if (on_screen) frame_.MoveTo(Cursor.row - 1, Cursor.column - 1);
  ShowCursor(on_screen);
}

void TerminalSession::Present() {
  if (!open_) return;
  if (!FitsScreen()) {
    ShowSizeNotice();
    return;
  }
  if (notice_shown_) {
    notice_shown_ = false;
    Invalidate();
  }
  if (frame_.MustClear()) {
    frame_.Clear();
    shown_.Invalidate();
  }
  shown_.Update(palette_, [this](int row, int column, const ShownCell& cell) {
    ResendGap(row, column);
    frame_.Cell(row, column, cell);
  });
  ApplyCursor();
  Flush();  // one write(): what changed, the cursor and whatever was sent
}

void TerminalSession::ResendGap(int row, int column) {
  // The cells between the cursor and `column` are sent again as the terminal
  // shows them, where that costs less than a move: plain characters in the
  // look the terminal is in.
  const int gap = frame_.GapCheaperThanMove(row, column);
  if (gap == 0) return;
  ShownCell cells[kScreenColumns];
  for (int i = 0; i < gap; ++i) {
    ShownCell& cell = cells[i];
    if (!shown_.Shown(row, column - gap + i, cell) || cell.ch < 0x20 || cell.ch > 0x7E ||
        !frame_.InLook(LookOf(palette_, colour_, cell.attr))) {
      return;
    }
  }
  for (int i = 0; i < gap; ++i) frame_.Cell(row, column - gap + i, cells[i]);
}

long long TerminalSession::ReadWaiting(std::string& bytes) {
  const long long first = input_read;
  char block[kReadBlock];
  for (;;) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, 0) <= 0) break;
    if ((input.revents & POLLIN) == 0) {
      if (input.revents & (POLLHUP | POLLERR | POLLNVAL)) hung_up_ = true;
      break;
    }
    ResizeHeld held;  // the count of bytes read and the bytes read agree
    const ssize_t n = read(STDIN_FILENO, block, sizeof block);
    if (n <= 0) {
      if (n == 0 || (errno != EINTR && errno != EAGAIN)) hung_up_ = true;
      break;
    }
    bytes.append(block, static_cast<std::size_t>(n));
    input_read = input_read + n;
    if (static_cast<std::size_t>(n) < sizeof block) break;
  }
  ResizeHeld held;
  for (int i = 0; i < raw_mark_count; ++i) {
    pending_marks_.push_back(SizeMark{raw_marks[i].at, raw_marks[i].width, raw_marks[i].height});
  }
  raw_mark_count = 0;
  return first;
}

void TerminalSession::FollowResize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return;
  resizeterm(size.ws_row, size.ws_col);
  Invalidate();
}

void TerminalSession::Decode(const std::string& bytes, long long first,
                             std::deque<std::uint8_t>& codes) {
  const auto now = KeyDecoder::Clock::now();
  std::deque<std::uint8_t> keys;
  // A key is dropped when it was typed with the window too small and the
  // notice showing: at or after the input position the notice came at.
  const auto take = [&](long long position) {
    if (typing_fits_ || notice_since_ < 0 || position < notice_since_) {
      codes.insert(codes.end(), keys.begin(), keys.end());
    }
    keys.clear();
  };
  // Each byte counts at the size the window had when it was typed.
  const auto size_at = [&](long long position) {
    while (!pending_marks_.empty() && pending_marks_.front().at <= position) {
      typing_fits_ = Fits(pending_marks_.front().width, pending_marks_.front().height);
      if (typing_fits_) notice_since_ = -1;
      pending_marks_.pop_front();
    }
  };
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const long long position = first + static_cast<long long>(i);
    size_at(position);
    keys_.Feed(static_cast<std::uint8_t>(bytes[i]), now, keys);
    take(position);
  }
  // Resizes after the last byte read: the keys that follow are typed at it.
  const long long end = first + static_cast<long long>(bytes.size());
  size_at(end);
  watched_ = KeyDecoder::Clock::now();  // the input is empty now
  keys_.Expire(watched_, keys);
  take(end);
  TakeAnswers();
}

void TerminalSession::TakeAnswers() {
  for (TerminalReport report; keys_.TakeReport(report);) modes_.Take(report);
}

void TerminalSession::ReadKeys(std::deque<std::uint8_t>& codes, int timeout_ms) {
  if (!open_) return;
  using Clock = KeyDecoder::Clock;
  int wait_ms = timeout_ms;
  if (const auto deadline = keys_.Deadline()) {  // the rest of a key sequence is due
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
    wait_ms = static_cast<int>(std::clamp<long long>(left.count(), 0, timeout_ms));
  }
  // A resize cuts the wait short, also one that came just before it.
  sigset_t winch;
  sigset_t before;
  sigemptyset(&winch);
  sigaddset(&winch, SIGWINCH);
  sigprocmask(SIG_BLOCK, &winch, &before);
  if (raw_mark_count != 0) wait_ms = 0;
  const timespec wait{wait_ms / 1000, (wait_ms % 1000) * 1000000L};
  pollfd input{STDIN_FILENO, POLLIN, 0};
  const int ready = ppoll(&input, 1, &wait, &before);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  if (ready > 0) keys_.CatchUp(watched_, Clock::now());
  const std::size_t marks_before = pending_marks_.size();
  std::string bytes;
  const long long first = ReadWaiting(bytes);
  const bool resized = pending_marks_.size() != marks_before || raw_mark_count != 0;
  Decode(bytes, first, codes);
  if (resized) FollowResize();
}

void TerminalSession::AwaitAnswers() {
  using Clock = KeyDecoder::Clock;
  TakeAnswers();
  while (modes_.AnswersDue() && !hung_up_) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(opened_at_ + kAnswerWait -
                                                                  Clock::now());
    if (left.count() <= 0) break;
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, static_cast<int>(left.count())) <= 0) continue;
    std::string bytes;
    ReadWaiting(bytes);
    std::deque<std::uint8_t> dropped;  // keys typed as the program ends
    for (const char byte : bytes) keys_.Feed(static_cast<std::uint8_t>(byte), Clock::now(), dropped);
    TakeAnswers();
  }
}

bool TerminalKeyboard::KeyWaiting() {
  if (!codes_.empty()) return true;
  TerminalSession& session = Session();
  if (const int sig = PendingStopSignal()) Pc().termination->Stop(sig);
  session.Present();
  session.ReadKeys(codes_, kWaitMs);
  if (const int sig = PendingStopSignal()) Pc().termination->Stop(sig);
  if (session.HungUp() && codes_.empty()) Pc().termination->Stop(SIGHUP);
  return !codes_.empty();
}

std::uint8_t TerminalKeyboard::ReadKeyCode() {
  while (codes_.empty()) KeyWaiting();
  const std::uint8_t code = codes_.front();
  codes_.pop_front();
  return code;
}

}  // namespace platform
