#include "screen/console.h"

#include "platform/core/pc.h"
#include "screen/fast_write.h"

namespace screen {

ConsoleState Console;

void ResetConsole() { Console = {}; }

namespace {

// The cell offset of the cursor in the buffer (cells outside it are dropped
// by the platform's access functions).
std::uint32_t CursorOffset() {
  const platform::CursorState& c = platform::Cursor;
  return static_cast<std::uint32_t>(platform::CellOffset(c.row, c.column));
}

void StoreBlanks(std::uint32_t from, std::uint32_t to) {
  for (std::uint32_t offset = from; offset < to; offset += 2) {
    platform::PokeWord(VideoSegment, offset, static_cast<std::uint16_t>(TextAttr << 8 | ' '));
  }
}

}  // namespace

void InitConsole() {
  platform::Registers regs;
  regs.ax = 0x0F00;
  platform::Pc().bios->VideoService(regs);
  const std::uint8_t mode = regs.Al();
  if (mode != 7 && mode > 3) {
    platform::Registers set_mode;
    set_mode.ax = 0x0003;
    platform::Pc().bios->VideoService(set_mode);
  }
  const std::uint16_t segment = mode == 7 ? platform::kMonoSegment : platform::kColorSegment;
  TextAttr = static_cast<std::uint8_t>(platform::PeekByte(segment, CursorOffset() + 1) & 0x7F);
  BreakCheck = true;
}

void ClearScreen() {
  StoreBlanks(0, platform::kVideoBytes);
  GotoColumnRow(1, 1);
}

void ClearToLineEnd() {
  const platform::CursorState& c = platform::Cursor;
  if (!platform::OnScreen(c.row, c.column)) return;
  StoreBlanks(CursorOffset(), static_cast<std::uint32_t>(platform::CellOffset(c.row + 1, 1)));
}

void GotoColumnRow(int col, int row) {
  platform::Cursor.column = col;
  platform::Cursor.row = row;
}

int CursorColumn() { return platform::Cursor.column; }
int CursorRow() { return platform::Cursor.row; }

void SetTextColor(std::uint8_t color) {
  TextAttr = static_cast<std::uint8_t>((TextAttr & 0x70) | (color & 0x0F) | (color > 15 ? 0x80 : 0));
}

bool KeyWaiting() { return platform::Pc().keyboard->KeyWaiting(); }

std::uint8_t ReadKeyCode() {
  // Ctrl-Break arrives as code 3 from the keyboard layer; with BreakCheck off
  // it is just that code, and no one here ends the program on it.
  return platform::Pc().keyboard->ReadKeyCode();
}

void SetNormalCursor() {
  platform::Registers regs;
  regs.ax = 0x0100;  // set cursor shape
  regs.cx = 0x0607;  // CH start scan line 6, CL end scan line 7
  platform::Pc().bios->VideoService(regs);
}

void WriteChar(std::uint8_t c) {
  const platform::CursorState& cursor = platform::Cursor;
  if (platform::OnScreen(cursor.row, cursor.column)) {
    platform::PokeWord(VideoSegment, CursorOffset(), static_cast<std::uint16_t>(TextAttr << 8 | c));
  }
  GotoColumnRow(cursor.column + 1, cursor.row);
}

}  // namespace screen
