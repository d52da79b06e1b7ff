#include "platform/posix/terminal_frame.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cwchar>

#include "platform/core/cp437.h"
#include "platform/posix/glyphs.h"

namespace platform {

namespace {

// A terminfo string capability, or nullptr when the terminal lacks it.
const char* Capability(const char* name) {
  char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<char*>(-1) || *value == '\0') return nullptr;
  return value;
}

bool Flag(const char* name) { return tigetflag(const_cast<char*>(name)) > 0; }

// Where tputs puts its bytes: the frame being built.
std::string* tputs_target = nullptr;

int PutByte(int byte) {
  tputs_target->push_back(static_cast<char>(byte));
  return byte;
}

}  // namespace

void FrameWriter::Open(PaletteMode palette, bool colour) {
  palette_ = palette;
  colour_ = colour;
  cleared_look_ = LookOf(palette, colour, ClearedAttr(palette));
  // Without colours a clear leaves the terminal's own cell, which is the
  // cleared look; with them only where the clear takes the background.
  clear_fills_ = !colour || Flag("bce");
  wraps_at_end_ = Flag("am") && !Flag("xenl");
  known_ = false;
  // ncurses' start-up turned every attribute off and put the terminal's
  // own colours back.
  look_known_ = true;
  look_ = SentLook{};
  alternate_ = 0;
  row_ = column_ = -1;
}

void FrameWriter::Add(const std::string& bytes) { bytes_ += bytes; }

void FrameWriter::Put(const char* capability) {
  if (capability == nullptr) return;
  tputs_target = &bytes_;
  tputs(capability, 1, PutByte);
  tputs_target = nullptr;
}

void FrameWriter::SetLook(const SentLook& look) {
  if (look_known_ && look == look_) return;
  // Bold, blink and reverse go off only all together, with the colours.
  const bool reset = !look_known_ || (look_.bold && !look.bold) || (look_.blink && !look.blink) ||
                     (look_.reverse && !look.reverse);
  if (reset) {
    Put(Capability("sgr0"));
    look_ = SentLook{};
    alternate_ = 0;  // sgr0 leaves the line-drawing set too, as ncurses takes it
  }
  if (look.bold && !look_.bold) Put(Capability("bold"));
  if (look.blink && !look_.blink) Put(Capability("blink"));
  if (look.reverse && !look_.reverse) Put(Capability("rev"));
  if (look.fg >= 0 && look.fg != look_.fg) {
    if (const char* setaf = Capability("setaf")) Put(tiparm(setaf, look.fg));
  }
  if (look.bg >= 0 && look.bg != look_.bg) {
    if (const char* setab = Capability("setab")) Put(tiparm(setab, look.bg));
  }
  look_ = look;
  look_known_ = true;
}

void FrameWriter::Alternate(bool on) {
  if (alternate_ == (on ? 1 : 0)) return;
  Put(Capability(on ? "smacs" : "rmacs"));
  alternate_ = on ? 1 : 0;
}

void FrameWriter::Clear() {
  SetLook(cleared_look_);
  Put(Capability("clear"));
  row_ = column_ = 0;
  known_ = true;
  fresh_ = true;
}

void FrameWriter::MoveTo(int row, int column) {
  if (row == row_ && column == column_) return;
  const char* cup = Capability("cup");
  const std::string move = cup != nullptr ? tiparm(cup, row, column) : "";
  // Right after a clear the cells passed over on the row are cleared ones:
  // blanks in the cleared look cost less than the move when they are fewer.
  const int gap = column - column_;
  if (fresh_ && clear_fills_ && row == row_ && gap > 0 && static_cast<std::size_t>(gap) < move.size() &&
      look_known_ && look_ == cleared_look_ && alternate_ == 0) {
    bytes_.append(static_cast<std::size_t>(gap), ' ');
    column_ = column;
    return;
  }
  // Where moving in bold, blink or reverse is not safe, they go off first.
  if (!Flag("msgr") && (look_.bold || look_.blink || look_.reverse)) {
    Put(Capability("sgr0"));
    look_known_ = false;
  }
  if (cup != nullptr) Put(move.c_str());
  row_ = row;
  column_ = column;
}

int FrameWriter::GapCheaperThanMove(int row, int column) const {
  if (row != row_ || column_ < 0 || column <= column_) return 0;
  const char* cup = Capability("cup");
  if (cup == nullptr) return 0;
  const int gap = column - column_;
  return static_cast<std::size_t>(gap) < std::string(tiparm(cup, row, column)).size() ? gap : 0;
}

void FrameWriter::Glyph(std::uint8_t ch) {
  cchar_t cell;
  GlyphCell(ch, A_NORMAL, 0, cell);
  wchar_t chars[CCHARW_MAX + 1] = {};
  attr_t attrs = A_NORMAL;
  short pair = 0;
  getcchar(&cell, chars, &attrs, &pair, nullptr);
  if ((attrs & A_ALTCHARSET) != 0 && chars[0] > 0 && chars[0] < 128) {
    // The line-drawing set: the terminal's own character for it.
    const chtype mapped = acs_map[chars[0]];
    const char shown = (mapped & A_CHARTEXT) != 0 ? static_cast<char>(mapped & A_CHARTEXT)
                                                   : static_cast<char>(chars[0]);
    Alternate((mapped & A_ALTCHARSET) != 0);
    bytes_ += shown;
    return;
  }
  Alternate(false);
  char bytes[MB_LEN_MAX];
  std::mbstate_t state{};
  const std::size_t n = std::wcrtomb(bytes, chars[0], &state);
  if (n == static_cast<std::size_t>(-1) || n == 0) {
    bytes_ += '?';
  } else {
    bytes_.append(bytes, n);
  }
}

void FrameWriter::Cell(int row, int column, const ShownCell& cell) {
  const SentLook look = LookOf(palette_, colour_, cell.attr);
  const bool blank = Cp437ToUnicode(cell.ch) == U' ';
  if (fresh_ && clear_fills_ && blank && look == cleared_look_) return;  // cleared already
  const bool last = row == kScreenRows - 1 && column == kScreenColumns - 1;
  if (last && wraps_at_end_ && Capability("rmam") == nullptr) return;  // would scroll
  MoveTo(row, column);
  SetLook(look);
  if (last && wraps_at_end_) Put(Capability("rmam"));
  Glyph(cell.ch);
  if (last && wraps_at_end_) Put(Capability("smam"));
  // After the last column the terminal may or may not have wrapped.
  column_ = column + 1 < kScreenColumns ? column + 1 : -1;
  if (column_ < 0) row_ = -1;
}

void FrameWriter::Plain() {
  if (alternate_ != 0) Alternate(false);
  Put(Capability("sgr0"));
  look_known_ = false;
  known_ = false;
}

void FrameWriter::Flush() {
  fresh_ = false;
  std::size_t at = 0;
  while (at < bytes_.size()) {
    const ssize_t n = write(STDOUT_FILENO, bytes_.data() + at, bytes_.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the terminal is gone: the input's hang-up ends the run
    at += static_cast<std::size_t>(n);
  }
  bytes_.clear();
}

std::string FrameWriter::Take() {
  std::string taken;
  taken.swap(bytes_);
  return taken;
}

}  // namespace platform
