// The console services: a cursor and a current attribute on the same cells
// that the direct screen writer stores into, and the keyboard.
#pragma once

#include <cstdint>

namespace screen {

// The console's state, with its start-up values; ResetConsole covers it.
struct ConsoleState {
  std::uint8_t TextAttr = 7;  // the console's current attribute
  bool BreakCheck = true;     // Ctrl-Break ends the program while true
};
extern ConsoleState Console;
inline std::uint8_t& TextAttr = Console.TextAttr;
inline bool& BreakCheck = Console.BreakCheck;

// Puts the console's state back to its start-up value.
void ResetConsole();

// Start-up: text mode 3 unless the mode is 7 or 0 to 3; the current attribute
// from the cell under the cursor, blink cleared; BreakCheck on.
void InitConsole();

// Every cell becomes a blank in TextAttr; the cursor goes to (1, 1).
void ClearScreen();
// Blanks from the cursor through column 80 of its row in TextAttr; cursor stays.
void ClearToLineEnd();
// Moves the cursor to (col, row), 1-based.
void GotoColumnRow(int col, int row);
int CursorColumn();
int CursorRow();
// Foreground := low 4 bits of color; blink := color > 15; background stays.
void SetTextColor(std::uint8_t color);
// True when ReadKeyCode would answer at once; consumes nothing.
bool KeyWaiting();
// Waits for a key: its code, or 0 and then its scan code.
std::uint8_t ReadKeyCode();
// Sets the hardware cursor to scan lines 6 to 7 (BIOS video service 01h).
void SetNormalCursor();
// Shows `c` at the cursor in TextAttr and moves the cursor one column right.
void WriteChar(std::uint8_t c);

}  // namespace screen
