// Shared pieces of the end-to-end tests: a fresh directory per test, the real
// tnvedit started in it, the main menu as a terminal shows it, the PC colour
// a terminal cell shows, and data files built byte by byte.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/pty_terminal.h"

namespace e2e {

// ---- screens ----------------------------------------------------------------

// A text at its place (row and column from 1) in a PC colour on black.
struct PlacedText {
  int row;
  int column;
  std::string text;  // UTF-8, one character per cell
  int colour;        // PC colour number, 0 to 15
};

// The texts of the main menu.
const std::vector<PlacedText>& MenuTexts();
// The 25 rows of 80 cells that show `texts` on a blank screen, each row ended
// by '\n' (compare with PtyTerminal::ScreenText()). Texts of ASCII only.
std::string ScreenPicture(const std::vector<PlacedText>& texts);
// The main menu with `answer` typed in its field.
std::string MenuPicture(char answer = ' ');

// The PC colour (0 to 15) that a cell colour shows in xterm, or -1 for none.
// The program draws the VGA palette by 256-colour entries 16 to 255 (entries
// 0 to 15 follow the user's theme) and white on black as the default pair.
int ShownPcColour(const Colour& colour, bool foreground);
// The characters of `cells` cells of `row` from `column` on, as UTF-8.
std::string CellsText(const PtyTerminal& term, int row, int column, int cells);
// Whether the terminal shows every text of `texts` as ExpectTextsShown wants
// it (for WaitFor).
bool TextsShown(const PtyTerminal& term, const std::vector<PlacedText>& texts);
// Adds a test failure for each text of `texts` that the terminal does not
// show at its place, and for every cell of it that is not in the text's
// colour on black or shows bold, blink or reverse.
void ExpectTextsShown(const PtyTerminal& term, const std::vector<PlacedText>& texts);

// ---- data files -------------------------------------------------------------

inline constexpr int kRecordSize = 93;
inline constexpr int kRecordCount = 93;
inline constexpr std::size_t kDataFileSize = kRecordSize * kRecordCount;  // 8,649

// Byte offset in the file of `offset` within record 1 to 93.
std::size_t At(int record, int offset = 0);
// Stores a 16-bit word, low byte first, at `offset` of `record`.
void PutWord(std::string& bytes, int record, int offset, int value);
// Stores a length byte and the characters of `text` at `offset` of `record`;
// the bytes after the text keep what they held.
void PutText(std::string& bytes, int record, int offset, std::string_view text);
// A whole data file of bytes drawn from `seed`, loadable and saved back as
// it is: title length at most 60, LastPageIndex 1 (two pages).
std::string VariedDataFile(unsigned seed);

// "" when `saved` equals `expected`; otherwise its size when that differs, or
// the first bytes that differ, each with its record and offset.
std::string DataFileDifferences(const std::string& saved, const std::string& expected);

// The whole file at `path` ("" when it cannot be read).
std::string ReadFile(const std::filesystem::path& path);
// Replaces the contents of the file at `path` with `bytes`, creating it.
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

// ---- fixture: a fresh empty directory per test ------------------------------

class E2eTest : public ::testing::Test {
 protected:
  // Makes the directory; removes it with all it holds.
  void SetUp() override;
  void TearDown() override;

  // How to run tnvedit in this test's directory on an 80 x 25 terminal.
  PtyOptions Options() const;
  // Starts the program; the terminal has `rows` rows.
  std::unique_ptr<PtyTerminal> Start(int rows = 25);
  // Starts the program and waits for the whole main menu with the cursor in
  // its field (a test failure if it does not come).
  std::unique_ptr<PtyTerminal> StartAtMenu();
  std::unique_ptr<PtyTerminal> StartAtMenu(const PtyOptions& options);

  // The names in this test's directory.
  std::vector<std::string> DirectoryListing() const;
  std::filesystem::path DataFile() const { return dir_ / "TNV_DATA.DAT"; }

  std::filesystem::path dir_;
};

}  // namespace e2e
