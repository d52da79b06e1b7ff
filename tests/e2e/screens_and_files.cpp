/*
 * Builds the expected screens and data files as plain strings, so a check is one string
 * comparison. Lists of placed texts, each built once on first use and then shared, are painted
 * onto a blank grid to give a picture of the screen. Data files are held whole in a string, where
 * a record and offset are turned into a byte index and fields are overwritten in place without
 * changing the size.
 */
#include "tests/e2e/screens_and_files.h"

#include <fstream>
#include <iterator>

#include "shell/main_menu.h"

namespace e2e {

namespace fs = std::filesystem;

// ---- screens ----------------------------------------------------------------

const std::vector<PlacedText>& MenuTexts() {
  static const std::vector<PlacedText> texts = {
      {2, 20, "Tarnavo Menus -- Data File Editor", 15},
      {4, 25, "1)  ", 14},
      {4, 30, "Edit menu entries", 3},
      {5, 25, "2)  ", 14},
      {5, 30, "Configure TNV", 3},
      {6, 25, "3)  ", 14},
      {6, 30, "Exit Editor", 3},
      {9, 20, "Your choice: ", 10},
      {17, 26, shell::kMakerLines[0], 9},
      {18, 26, shell::kMakerLines[1], 9},
      {19, 26, "Edits TNV_DATA.DAT in the current directory", 9},
  };
  return texts;
}

const std::vector<PlacedText>& NewFileMenuTexts() {
  static const std::vector<PlacedText> texts = [] {
    std::vector<PlacedText> new_file = MenuTexts();
    // Relies on the data file line being last in MenuTexts(); a text added after it would get the
    // suffix instead.
    new_file.back().text += " (new)";
    return new_file;
  }();
  return texts;
}

std::string ScreenPicture(const std::vector<PlacedText>& texts) {
  std::vector<std::string> rows(25, std::string(80, ' '));
  // Replaces as many bytes as it writes, so a row stays 80 long only while the text ends by column
  // 80. Later texts overwrite earlier ones.
  for (const PlacedText& t : texts) rows[t.row - 1].replace(t.column - 1, t.text.size(), t.text);
  std::string picture;
  for (const std::string& row : rows) picture += row + "\n";
  return picture;
}

std::string MenuPicture(char answer) {
  std::vector<PlacedText> texts = MenuTexts();
  // The 13-character prompt starts at column 20, so the answer lands at column 33.
  texts.push_back({9, 33, std::string(1, answer), 15});
  return ScreenPicture(texts);
}

bool IsMenuPicture(const std::string& screen, char answer) {
  const std::size_t file_line = 18 * 81 + 25;  // row 19, column 26
  const std::string picture = MenuPicture(answer);
  // The size test comes first: it keeps the fixed offsets below within the screen.
  if (screen.size() != picture.size() || screen.compare(file_line, 6, "Edits ") != 0) return false;
  std::string shown = screen;
  // Columns 26 to 80 take the expected text, so any file name passes while every other cell must
  // match.
  shown.replace(file_line, 55, picture, file_line, 55);
  return shown == picture;
}

const std::vector<PlacedText>& EntryScreenTexts() {
  static const std::vector<PlacedText> texts = {
      {1, 25, "Tarnavo Menu Entry Editor", 15},
      {8, 23, "Entry Number : ", 11},
      {9, 20, "Zero to exit...", 11},
      {11, 16, "Program Description : ", 11},
      {12, 26, "Old Value : ", 11},
      {14, 23, "Program Path : ", 11},
      {15, 26, "Old Value : ", 11},
      {17, 19, "Program Filename : ", 11},
      {18, 26, "Old Value : ", 11},
      {23, 1, "Select an entry number from 1 to 60.  Or ZERO to exit...", 9},
  };
  return texts;
}

// ---- data files -------------------------------------------------------------

std::size_t At(int record, int offset) {
  // Record 8, offset 0 gives 7 * 93 = 651.
  return static_cast<std::size_t>((record - 1) * kRecordSize + offset);
}

void PutWord(std::string& bytes, int record, int offset, int value) {
  bytes[At(record, offset)] = static_cast<char>(value & 0xFF);
  bytes[At(record, offset) + 1] = static_cast<char>((value >> 8) & 0xFF);
}

void PutText(std::string& bytes, int record, int offset, std::string_view text) {
  // One byte holds the length, so text must be at most 255 bytes.
  bytes[At(record, offset)] = static_cast<char>(text.size());
  bytes.replace(At(record, offset) + 1, text.size(), text);
}

std::string VariedDataFile(unsigned seed) {
  // The same seed gives the same bytes, so a failure can be repeated. The fields are set after
  // this fill, which would overwrite them.
  std::string bytes = RandomBytes(kDataFileSize, seed);
  // A title length the load keeps.
  bytes[At(2)] = static_cast<char>(static_cast<unsigned char>(bytes[At(2)]) % 61);
  PutWord(bytes, 3, 2, 1);                          // LastPageIndex: entries 1 to 60
  return bytes;
}

std::string DataFileDifferences(const std::string& saved, const std::string& expected) {
  if (saved.size() != expected.size()) {
    return std::to_string(saved.size()) + " bytes, not " + std::to_string(expected.size());
  }
  std::string differences;
  int shown = 0;
  for (std::size_t i = 0; i < saved.size() && shown < 8; ++i) {
    if (saved[i] == expected[i]) continue;
    ++shown;
    // Reverses At(): byte 651 prints as record 8 offset 0. The unsigned cast prints 0xFF as 255,
    // not -1.
    differences += "record " + std::to_string(i / kRecordSize + 1) + " offset " +
                   std::to_string(i % kRecordSize) + ": " +
                   std::to_string(static_cast<unsigned char>(saved[i])) + ", not " +
                   std::to_string(static_cast<unsigned char>(expected[i])) + "\n";
  }
  return differences;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  // The temporary stream closes at the end of this statement, so the bytes are flushed before a
  // program opens the file.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace e2e
