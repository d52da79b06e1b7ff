#include "platform/posix/terminal.h"

#include <curses.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>

#include "platform/core/cp437.h"
#include "platform/core/key_wait.h"
#include "platform/core/shown_row.h"
#include "platform/core/size_notice.h"
#include "platform/core/word_wrap.h"
#include "platform/posix/glyphs.h"
#include "platform/posix/locale_setup.h"
#include "platform/posix/stop_signals.h"
#include "platform/posix/terminal_type.h"

namespace platform {

namespace {

// A hang-up ends the run as the signal a terminal's hang-up sends would.
static_assert(kHangUpStop == SIGHUP);

constexpr std::size_t kReadBlock = 4096;  // input bytes taken by one read()
// The terminal's answers come within this time of the start, or never: a
// program ended sooner waits for them, so that they do not reach the shell.
constexpr std::chrono::milliseconds kAnswerWait{500};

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
  if (const std::string missing = LoadForScreens(term); !missing.empty()) {
    error = std::string("terminal type '") + term + "' cannot show full screens: " + missing;
    return false;
  }
  if (tcgetattr(STDIN_FILENO, &shell_modes_) != 0) {
    del_curterm(cur_term);
    error = std::string("cannot use terminal type '") + term + "'";
    return false;
  }
  // The resize handler notes where the input stood at each resize.
  struct sigaction resize {};
  resize.sa_handler = OnResize;
  sigemptyset(&resize.sa_mask);
  resize.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &resize, &resize_before);
  // Raw input: every byte as it comes, no echo, no signal keys, CR kept;
  // output untranslated, so that a line feed only moves down.
  termios raw = shell_modes_;
  raw.c_iflag &= static_cast<tcflag_t>(~(BRKINT | ICRNL | INLCR | IGNCR | IXON | PARMRK | ISTRIP));
  raw.c_oflag &= static_cast<tcflag_t>(~OPOST);
  raw.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL | ICANON | ISIG | IEXTEN));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSADRAIN, &raw);
  strings_.Load();
  open_ = true;
  entered_ = false;
  ReadSize();
  ChooseColors(requested);
  ChooseGlyphs(strings_.acsc, strings_.smacs != nullptr && strings_.rmacs != nullptr);
  if (!LocaleIsUtf8()) keys_.ReadLocaleBytes(LocaleByteCodes());
  frame_.Open(strings_, palette_, color_);
  typing_fits_ = FitsScreen();
  // The full screen, then the questions (Alt as Escape, no wheel as arrow
  // keys, pastes marked, where the terminal's family can: see RequestsFor),
  // leave with the first frame: a run that ends before it sends nothing.
  frame_.Put(strings_.smcup);
  modes_ = TerminalModes(RequestsFor(term, strings_.be != nullptr));
  Send(modes_.Start());
  Invalidate();
  return true;
}

void TerminalSession::Restore() {
  if (!open_) return;
  open_ = false;
  if (entered_) {
    AwaitAnswers();
    frame_.Plain();  // the colours and attributes off
    if (shape_changed_) {
      // Style 0 is the shape the user's terminal is set to; Se, where the
      // terminal lacks style 0, is its reset to a fixed block.
      if (strings_.ss != nullptr) {
        frame_.Put(tiparm(strings_.ss, 0));
      } else {
        frame_.Put(strings_.se);
      }
    }
    Send(modes_.Finish());
    if (cursor_visible_ == 0) ShowCursor(true);
    // The shell's prompt comes on the last row, emptied, where the screen
    // stays (no full-screen mode to leave).
    if (strings_.cup != nullptr) frame_.Put(tiparm(strings_.cup, rows_ - 1, 0));
    frame_.Put(strings_.el);
    frame_.Put(strings_.rmcup);
    frame_.Flush();
  } else {
    frame_.Take();  // nothing reached the terminal: nothing to put back
  }
  tcsetattr(STDIN_FILENO, TCSADRAIN, &shell_modes_);
  del_curterm(cur_term);
  sigaction(SIGWINCH, &resize_before, nullptr);
}

void TerminalSession::Send(const std::string& bytes) { frame_.Add(bytes); }

void TerminalSession::Flush() {
  if (frame_.Flush() && !entered_) {
    entered_ = true;
    asked_at_ = KeyDecoder::Clock::now();
  }
}

void TerminalSession::ShowCursor(bool visible) {
  if (cursor_visible_ == (visible ? 1 : 0)) return;
  // Sent with the frame: ncurses' curs_set writes at once, apart from it.
  frame_.Put(visible ? strings_.cnorm : strings_.civis);
  cursor_visible_ = visible ? 1 : 0;
}
void TerminalSession::ChooseColors(PaletteMode requested) {
  color_ = strings_.colors > 0;
  if (!color_) return;
  if (requested == PaletteMode::kVga && strings_.colors >= 256) {
    palette_ = PaletteMode::kVga;
  } else if (strings_.colors >= 16) {
    palette_ = PaletteMode::kTerminal;
  } else {
    palette_ = PaletteMode::kEight;  // bright foregrounds drawn bold
  }
}

void TerminalSession::ReadSize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col != 0 && size.ws_row != 0) {
    columns_ = size.ws_col;
    rows_ = size.ws_row;
  } else {
    columns_ = strings_.size_columns;
    rows_ = strings_.size_rows;
  }
}

bool TerminalSession::FitsScreen() const { return rows_ >= kScreenRows && columns_ >= kScreenColumns; }

void TerminalSession::Invalidate() {
  shown_.Invalidate();
  frame_.Forget();
}

void TerminalSession::ShowSizeNotice() {
  if (notice_since_ < 0) notice_since_ = input_read;  // keys typed from now on see it
  // Drawn again when the size changes while still too small: it names the size.
  if (notice_shown_ && notice_columns_ == columns_ && notice_rows_ == rows_) return;
  const std::string notice = SizeNotice(columns_, rows_);
  frame_.Forget();
  frame_.Clear(shown_);
  shown_.Invalidate();
  // Whole words, each line centred, the lines in the middle of the window;
  // a window too low shows the first lines.
  const std::vector<std::string> wrapped = WrapWords(notice, columns_);
  const int shown = std::min(static_cast<int>(wrapped.size()), rows_);
  const int top = (rows_ - shown) / 2;
  for (int i = 0; i < shown; ++i) {
    const std::string& line = wrapped[static_cast<std::size_t>(i)];
    const int left = (columns_ - static_cast<int>(line.size())) / 2;
    for (std::size_t at = 0; at < line.size(); ++at) {
      frame_.Cell(top + i, left + static_cast<int>(at),
                  ShownCell{static_cast<std::uint8_t>(line[at]), 0x07});
    }
  }
  ShowCursor(false);
  Flush();
  notice_shown_ = true;
  notice_columns_ = columns_;
  notice_rows_ = rows_;
}

void TerminalSession::ApplyCursor() {
  if (Cursor.start_line != shape_start_ || Cursor.end_line != shape_end_) {
    shape_start_ = Cursor.start_line;
    shape_end_ = Cursor.end_line;
    // Scan lines 6 to 7 of an 8-line cell: the PC's blinking underline.
    if (shape_start_ >= 0) {
      if (strings_.ss != nullptr) {
        const int style = shape_start_ >= 5 ? 3 : 1;
        frame_.Put(tiparm(strings_.ss, style));
        shape_changed_ = true;
      }
    }
  }
  const bool on_screen = OnScreen(Cursor.row, Cursor.column);
  if (on_screen) frame_.MoveTo(Cursor.row - 1, Cursor.column - 1, shown_);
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
  if (frame_.MustClear()) frame_.Clear(shown_);
  ShownScreen wanted;
  for (int row = 0; row < kScreenRows; ++row) {
    wanted[static_cast<std::size_t>(row)] = ShownRow(palette_, row + 1);
  }
  frame_.Screen(wanted, shown_);
  ApplyCursor();
  Flush();  // one write(): what changed, the cursor and whatever was sent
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
  ReadSize();
  Invalidate();
}

void TerminalSession::Decode(const std::string& bytes, long long first,
                             std::deque<std::uint8_t>& codes) {
  const auto now = KeyDecoder::Clock::now();
  // A key is dropped when it was typed with the window too small and the
  // notice showing: at or after the input position the notice came at. The
  // terminal's answers are kept whenever they came.
  const auto take = [&](long long position) {
    const bool typed_shown = typing_fits_ || notice_since_ < 0 || position < notice_since_;
    for (TerminalEvent event; keys_.Next(event);) {
      if (event.kind == TerminalEvent::Kind::kAnswer) {
        modes_.Take(event.answer);
      } else if (typed_shown) {
        AppendCodes(event, codes);
      }
    }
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
    keys_.Feed(static_cast<std::uint8_t>(bytes[i]), now);
    take(position);
  }
  // Resizes after the last byte read: the keys that follow are typed at it.
  const long long end = first + static_cast<long long>(bytes.size());
  size_at(end);
  watched_ = KeyDecoder::Clock::now();  // the input is empty now
  keys_.Expire(watched_);
  take(end);
}

void TerminalSession::TakeAnswers() {
  for (TerminalEvent event; keys_.Next(event);) {
    if (event.kind == TerminalEvent::Kind::kAnswer) modes_.Take(event.answer);
  }
}

void TerminalSession::ReadKeys(std::optional<std::chrono::milliseconds> limit,
                               std::deque<std::uint8_t>& codes) {
  if (!open_) return;
  using Clock = KeyDecoder::Clock;
  // A resize or a stop signal cuts the wait short, also one that came just
  // before it: both are held from the check until ppoll lets them in.
  sigset_t held;
  sigset_t before;
  sigemptyset(&held);
  sigaddset(&held, SIGWINCH);
  for (const int sig : kStopSignals) sigaddset(&held, sig);
  sigprocmask(SIG_BLOCK, &held, &before);
  if (raw_mark_count != 0 || PendingStopSignal() != 0) limit = std::chrono::milliseconds{0};
  timespec wait{};
  if (limit) wait = timespec{limit->count() / 1000, (limit->count() % 1000) * 1000000L};
  pollfd input{STDIN_FILENO, POLLIN, 0};
  const int ready = ppoll(&input, 1, limit ? &wait : nullptr, &before);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  if (ready > 0) keys_.CatchUp(watched_, Clock::now());
  const std::size_t marks_before = pending_marks_.size();
  std::string bytes;
  const long long first = ReadWaiting(bytes);
  const bool resized = pending_marks_.size() != marks_before || raw_mark_count != 0;
  Decode(bytes, first, codes);
  if (resized) FollowResize();
}

int TerminalSession::PendingStop() const { return PendingStopSignal(); }

void TerminalSession::AwaitAnswers() {
  using Clock = KeyDecoder::Clock;
  TakeAnswers();
  while (modes_.AnswersDue() && !hung_up_) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(asked_at_ + kAnswerWait -
                                                                  Clock::now());
    if (left.count() <= 0) break;
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, static_cast<int>(left.count())) <= 0) continue;
    std::string bytes;
    ReadWaiting(bytes);
    for (const char byte : bytes) keys_.Feed(static_cast<std::uint8_t>(byte), Clock::now());
    TakeAnswers();  // and drops the keys typed as the program ends
  }
}

}  // namespace platform
