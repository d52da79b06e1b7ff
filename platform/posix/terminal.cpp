#include "platform/posix/terminal.h"

#include <curses.h>
#include <poll.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/core/cp437.h"
#include "platform/posix/glyphs.h"
#include "platform/posix/process.h"
#include "platform/posix/terminal_type.h"

namespace platform {

namespace {

constexpr int kWaitMs = 500;  // one blocking wait for keys in KeyWaiting

// A terminfo string capability, or nullptr when the terminal lacks it.
const char* Capability(const char* name) {
  char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return nullptr;
  return value;
}

// Sends a terminfo string at once. putp goes through stdio's buffer, not
// through ncurses' own output, so without the flush the string would wait
// there until the program ends.
void SendNow(const char* string) {
  putp(string);
  std::fflush(stdout);
}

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
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) {
    error = std::string("cannot use terminal type '") + term + "'";
    return false;
  }
  screen_ = screen;
  set_term(screen);
  open_ = true;
  raw();
  noecho();
  nonl();
  keypad(stdscr, FALSE);  // bytes as they come: the key decoder makes the keys
  nodelay(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  SetUpColours(requested);
  ChooseGlyphs();
  // Pastes marked where the terminal can mark them (BE): the key decoder
  // then types a paste as text alone, so that its line ends are no Enter.
  if (const char* marked_paste = Capability("BE")) {
    SendNow(marked_paste);
    paste_marked_ = true;
  }
  Invalidate();
  return true;
}

void TerminalSession::Restore() {
  if (!open_) return;
  open_ = false;
  if (shape_changed_) {
    // Style 0 is the shape the user's terminal is set to; Se, where the
    // terminal lacks style 0, is its reset to a fixed block.
    if (const char* set_style = Capability("Ss")) {
      SendNow(tiparm(set_style, 0));
    } else if (const char* reset = Capability("Se")) {
      SendNow(reset);
    }
  }
  if (paste_marked_) {
    if (const char* unmarked_paste = Capability("BD")) SendNow(unmarked_paste);
    paste_marked_ = false;
  }
  endwin();
  delscreen(static_cast<SCREEN*>(screen_));
  screen_ = nullptr;
  std::fflush(stdout);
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
}

void TerminalSession::ShowSizeNotice() {
  char notice[128];
  std::snprintf(notice, sizeof notice,
                "tnvedit needs an 80 x 25 terminal; this one is %d x %d. Please enlarge it.",
                COLS, LINES);
  // Drawn again when the size changes while still too small: it names the size.
  if (!notice_shown_ || notice_columns_ != COLS || notice_rows_ != LINES) {
    attrset(A_NORMAL);
    if (colour_) {
      bool bold = false;
      attron(COLOR_PAIR(ColourPair(palette_, 0x07, bold)));
    }
    erase();
    mvaddstr(0, 0, notice);
    // Back to pair 0: a cell drawn later in pair 0 (white on black) would
    // otherwise take the window's pair, the notice's grey.
    attrset(A_NORMAL);
    curs_set(0);
    refresh();
    notice_shown_ = true;
    notice_columns_ = COLS;
    notice_rows_ = LINES;
  }
}

void TerminalSession::ApplyCursor() {
  if (Cursor.start_line != shape_start_ || Cursor.end_line != shape_end_) {
    shape_start_ = Cursor.start_line;
    shape_end_ = Cursor.end_line;
    // Scan lines 6 to 7 of an 8-line cell: the PC's blinking underline.
    if (shape_start_ >= 0) {
      if (const char* set_style = Capability("Ss")) {
        const int style = shape_start_ >= 5 ? 3 : 1;
        SendNow(tiparm(set_style, style));
        shape_changed_ = true;
      }
    }
  }
  if (OnScreen(Cursor.row, Cursor.column)) {
    curs_set(1);
    move(Cursor.row - 1, Cursor.column - 1);
  } else {
    curs_set(0);
  }
}

void TerminalSession::Present() {
  if (!open_) return;
  if (!FitsScreen()) {
    ShowSizeNotice();
    return;
  }
  if (notice_shown_) {
    notice_shown_ = false;
    erase();
    Invalidate();
  }
  shown_.Update(palette_, [this](int row, int column, const ShownCell& cell) {
    bool bold = false;
    const short pair = colour_ ? ColourPair(palette_, cell.attr, bold) : 0;
    attr_t look = A_NORMAL;
    if (bold) look |= A_BOLD;
    if (cell.attr & 0x80) look |= A_BLINK;
    if (!colour_ && (cell.attr & 0x70)) look |= A_REVERSE;
    cchar_t cc;
    GlyphCell(cell.ch, look, pair, cc);
    mvadd_wch(row, column, &cc);
  });
  ApplyCursor();
  refresh();
}

void TerminalSession::ReadKeys(std::deque<std::uint8_t>& codes, int timeout_ms) {
  if (!open_) return;
  using Clock = KeyDecoder::Clock;
  int wait_ms = timeout_ms;
  if (const auto deadline = keys_.Deadline()) {  // the rest of a key sequence is due
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
    wait_ms = static_cast<int>(std::clamp<long long>(left.count(), 0, timeout_ms));
  }
  pollfd input{STDIN_FILENO, POLLIN, 0};
  const int ready = poll(&input, 1, wait_ms);
  if (ready > 0) keys_.CatchUp(watched_, Clock::now());
  // The size notice holds the keyboard: what is typed while it shows (or
  // while it is due) is dropped, not kept for the screen that comes back.
  std::deque<std::uint8_t> keys;
  const auto take = [&] {
    if (!notice_shown_ && FitsScreen()) codes.insert(codes.end(), keys.begin(), keys.end());
    keys.clear();
  };
  bool resized = false;
  for (int key = getch(); key != ERR; key = getch()) {
    if (key == KEY_RESIZE) {
      resized = true;
    } else if (key >= 0 && key <= 0xFF) {
      keys_.Feed(static_cast<std::uint8_t>(key), Clock::now(), keys);
      take();
    }
  }
  watched_ = Clock::now();  // the input is empty now
  keys_.Expire(watched_, keys);
  take();
  if (resized) {
    Invalidate();
    clearok(stdscr, TRUE);
  }
  if (ready > 0 && (input.revents & (POLLHUP | POLLERR | POLLNVAL))) hung_up_ = true;
}

void TerminalBios::VideoService(Registers& regs) {
  switch (regs.Ah()) {
    case 0x0F:  // get mode: 80-column colour text, page 0
      regs.ax = 0x5003;
      regs.bx &= 0x00FF;
      break;
    case 0x1C:  // save/restore state: a VGA answers 1Ch
      if (regs.Al() == 0x00) {
        regs.ax = static_cast<std::uint16_t>((regs.ax & 0xFF00) | 0x1C);
        regs.bx = 0x0004;
      }
      break;
    case 0x12:  // alternate select
      if (regs.Bl() == 0x10) {
        regs.bx = 0x0003;  // colour monitor, 256 KiB
        regs.cx = 0x0009;
      } else if (regs.Bl() == 0x32) {
        regs.ax = 0x1212;
      }
      break;
    case 0x01:  // cursor shape: CH start line, CL end line
      Cursor.start_line = (regs.cx >> 8) & 0x1F;
      Cursor.end_line = regs.cx & 0x1F;
      break;
    default:  // set mode and the rest: always mode 3 here
      break;
  }
}

std::uint8_t TerminalHardware::ReadStatusPort() {
  next_ = static_cast<std::uint8_t>(next_ ^ 0x09);
  return next_;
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
