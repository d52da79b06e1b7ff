// What the end-to-end tests and the benchmark expect of the real tnvedit
// without a test framework: the texts of its screens at their places, and
// data files built and compared byte by byte.
#pragma once

#include <cstddef>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

// ---- screens ----------------------------------------------------------------

// A text at its place (row and column from 1) in a PC colour on black.
struct PlacedText {
  int row;
  int column;
  std::string text;  // UTF-8, one character per cell
  int color;         // PC colour number, 0 to 15
};

// The texts of the main menu, editing TNV_DATA.DAT in the current directory.
const std::vector<PlacedText>& MenuTexts();
// The texts of the main menu of a run that started without a data file.
const std::vector<PlacedText>& NewFileMenuTexts();
// The 25 rows of 80 cells that show `texts` on a blank screen, each row ended
// by '\n' (compare with PtyTerminal::ScreenText()). Texts of ASCII only.
std::string ScreenPicture(const std::vector<PlacedText>& texts);
// The main menu with `answer` typed in its field, editing TNV_DATA.DAT in
// the current directory.
std::string MenuPicture(char answer = ' ');
// Whether `screen` shows the main menu with `answer` typed in its field,
// whichever file its third maker line (row 19) names.
bool IsMenuPicture(const std::string& screen, char answer = ' ');
// The entry editor screen with two pages set: its labels and the prompt.
const std::vector<PlacedText>& EntryScreenTexts();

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
// `size` bytes drawn from `seed`: every suite's one maker of varied file
// contents (each sets on them the fields its case needs). Inline, so that a
// suite without this harness (the fuzzers) needs no more than the header.
inline std::string RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
  return bytes;
}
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

}  // namespace e2e
