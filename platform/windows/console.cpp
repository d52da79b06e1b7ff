#include "platform/windows/console.h"

#include <windows.h>

#include <vector>

#include "platform/core/code_page.h"
#include "platform/core/size_notice.h"
#include "platform/windows/console_keys.h"
#include "platform/windows/stops.h"

namespace platform {

namespace {

constexpr DWORD kMaxEvents = 64;

// The console's cursor size, in percent of the cell, for PC scan lines
// `start` to `end` of an 8-line cell (the CGA's; a VGA's 16 lines scale).
DWORD CursorPercent(int start, int end) {
  const int lines = end >= start ? end - start + 1 : 8 - start + end + 1;
  const int percent = lines * 100 / 8;
  return static_cast<DWORD>(percent < 1 ? 1 : percent > 100 ? 100 : percent);
}

}  // namespace

ConsoleSession& Console() {
  static ConsoleSession session;
  return session;
}

bool ConsoleSession::Open(std::string& error) {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD input_mode = 0;
  DWORD output_mode = 0;
  if (!GetConsoleMode(input, &input_mode) || !GetConsoleMode(output, &output_mode)) {
    error = "standard input and output must be a console";
    return false;
  }
  HANDLE buffer = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            CONSOLE_TEXTMODE_BUFFER, nullptr);
  if (buffer == INVALID_HANDLE_VALUE) {
    error = "cannot make a console screen buffer (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  CONSOLE_CURSOR_INFO cursor{};
  if (GetConsoleCursorInfo(output, &cursor)) default_cursor_size_ = cursor.dwSize;
  wchar_t title[1024] = L"";
  GetConsoleTitleW(title, 1024);
  title_ = title;
  input_ = input;
  user_buffer_ = output;
  buffer_ = buffer;
  input_mode_ = input_mode;
  open_ = true;
  // Key events only, each as it is pressed: no line editing, no echo, no
  // Ctrl+C taken by the console, no mouse, no selection by mouse.
  SetConsoleMode(input, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS);
  SetConsoleActiveScreenBuffer(buffer);
  // As large as the window (no scroll bars beside the screen), and never
  // smaller than the screen, so that a window too small can grow to it.
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(buffer, &info)) {
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
    const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    SetConsoleScreenBufferSize(
        buffer, COORD{static_cast<SHORT>(columns > kScreenColumns ? columns : kScreenColumns),
                      static_cast<SHORT>(rows > kScreenRows ? rows : kScreenRows)});
  }
  SetConsoleTitleW(L"tnvedit");
  drawn_ = false;
  cursor_shown_ = false;
  return true;
}

void ConsoleSession::Restore() {
  if (!open_) return;
  open_ = false;
  DWORD mode = input_mode_;
  if (mode & ENABLE_QUICK_EDIT_MODE) mode |= ENABLE_EXTENDED_FLAGS;
  SetConsoleMode(input_, mode);
  SetConsoleActiveScreenBuffer(user_buffer_);
  CloseHandle(buffer_);
  buffer_ = nullptr;
  SetConsoleTitleW(title_.c_str());
  // Keys typed for the editor are not left for the shell to read.
  FlushConsoleInputBuffer(input_);
}

void ConsoleSession::WindowSize(int& columns, int& rows) const {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(buffer_, &info)) {
    columns = kScreenColumns;
    rows = kScreenRows;
    return;
  }
  columns = info.srWindow.Right - info.srWindow.Left + 1;
  rows = info.srWindow.Bottom - info.srWindow.Top + 1;
}

bool ConsoleSession::FitsScreen() const {
  int columns = 0;
  int rows = 0;
  WindowSize(columns, rows);
  return columns >= kScreenColumns && rows >= kScreenRows;
}

void ConsoleSession::ShowSizeNotice(int columns, int rows) {
  if (notice_shown_ && notice_columns_ == columns && notice_rows_ == rows) return;
  const std::string notice = SizeNotice(columns, rows);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  GetConsoleScreenBufferInfo(buffer_, &info);
  const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
  DWORD done = 0;
  FillConsoleOutputCharacterW(buffer_, L' ', cells, COORD{0, 0}, &done);
  FillConsoleOutputAttribute(buffer_, 0x07, cells, COORD{0, 0}, &done);
  const COORD corner{info.srWindow.Left, info.srWindow.Top};
  SetConsoleCursorPosition(buffer_, corner);
  const std::wstring text(notice.begin(), notice.end());
  WriteConsoleOutputCharacterW(buffer_, text.c_str(), static_cast<DWORD>(text.size()), corner,
                               &done);
  CONSOLE_CURSOR_INFO hidden{default_cursor_size_, FALSE};
  SetConsoleCursorInfo(buffer_, &hidden);
  cursor_shown_ = false;
  notice_shown_ = true;
  notice_columns_ = columns;
  notice_rows_ = rows;
}

void ConsoleSession::ApplyCursor() {
  // Sent only when it changed: an idle editor sends nothing at all.
  if (cursor_shown_ && shown_cursor_.row == Cursor.row && shown_cursor_.column == Cursor.column &&
      shown_cursor_.start_line == Cursor.start_line && shown_cursor_.end_line == Cursor.end_line) {
    return;
  }
  shown_cursor_ = Cursor;
  cursor_shown_ = true;
  CONSOLE_CURSOR_INFO cursor{default_cursor_size_, FALSE};
  if (Cursor.start_line >= 0) cursor.dwSize = CursorPercent(Cursor.start_line, Cursor.end_line);
  if (OnScreen(Cursor.row, Cursor.column)) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(buffer_, &info);
    const COORD place{static_cast<SHORT>(info.srWindow.Left + Cursor.column - 1),
                      static_cast<SHORT>(info.srWindow.Top + Cursor.row - 1)};
    SetConsoleCursorPosition(buffer_, place);
    cursor.bVisible = TRUE;
  }
  SetConsoleCursorInfo(buffer_, &cursor);
}

void ConsoleSession::Present() {
  if (!open_) return;
  int columns = 0;
  int rows = 0;
  WindowSize(columns, rows);
  if (columns < kScreenColumns || rows < kScreenRows) {
    ShowSizeNotice(columns, rows);
    drawn_ = false;
    return;
  }
  notice_shown_ = false;
  if (!drawn_ || cells_ != VideoMemory) {
    std::vector<CHAR_INFO> cells(kVideoBytes / 2);
    for (std::size_t i = 0; i < cells.size(); ++i) {
      cells[i].Char.UnicodeChar = static_cast<WCHAR>(CodePageToUnicode(VideoMemory[2 * i]));
      // The blink bit is the console's bright background: shown without it,
      // as the PC shows a blinking cell between its blinks.
      cells[i].Attributes = static_cast<WORD>(VideoMemory[2 * i + 1] & 0x7F);
    }
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(buffer_, &info);
    SMALL_RECT area{info.srWindow.Left, info.srWindow.Top,
                    static_cast<SHORT>(info.srWindow.Left + kScreenColumns - 1),
                    static_cast<SHORT>(info.srWindow.Top + kScreenRows - 1)};
    WriteConsoleOutputW(buffer_, cells.data(), COORD{kScreenColumns, kScreenRows}, COORD{0, 0},
                        &area);
    cells_ = VideoMemory;
    drawn_ = true;
  }
  ApplyCursor();
}

void ConsoleSession::ReadKeys(std::optional<std::chrono::milliseconds> limit,
                              std::deque<std::uint8_t>& codes) {
  if (!open_) return;
  HANDLE waits[2] = {input_, StopEvent()};
  const DWORD count = waits[1] != nullptr ? 2 : 1;
  const DWORD timeout = limit ? static_cast<DWORD>(limit->count()) : INFINITE;
  if (WaitForMultipleObjects(count, waits, FALSE, timeout) != WAIT_OBJECT_0) return;
  INPUT_RECORD records[kMaxEvents];
  DWORD read = 0;
  DWORD waiting = 0;
  while (GetNumberOfConsoleInputEvents(input_, &waiting) && waiting > 0 &&
         ReadConsoleInputW(input_, records, kMaxEvents, &read) && read > 0) {
    for (DWORD i = 0; i < read; ++i) {
      if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) {
        drawn_ = false;  // drawn again, in full, where the window now lies
        cursor_shown_ = false;
      }
      if (records[i].EventType != KEY_EVENT) continue;  // mouse, focus, menu: ignored
      const KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
      const ConsoleKeyEvent event{key.bKeyDown != FALSE, key.wRepeatCount, key.wVirtualKeyCode,
                                  key.wVirtualScanCode,
                                  static_cast<char16_t>(key.uChar.UnicodeChar),
                                  key.dwControlKeyState};
      std::deque<std::uint8_t> keys;
      AppendPcCodes(event, keys);
      // The size notice holds the keyboard: keys typed under it are dropped.
      if (!notice_shown_ && FitsScreen()) codes.insert(codes.end(), keys.begin(), keys.end());
    }
  }
}

int ConsoleSession::PendingStop() const { return platform::PendingStop(); }

}  // namespace platform
