/*
 * Runs editors::SelectEntry on queued keys and checks what it leaves in data::MenuTable, on the
 * fake screen and in the key queue. A test plants raw record bytes, queues the answers of a whole
 * session, then lets the call run until it returns or asks for a key that is not there; which of
 * the two happened is part of the result. Entry n lives in record n + 3, so entry 5 is record 8
 * throughout. The table, the settings and the key queue are shared state, so a test that loops
 * over several sessions calls Reset before each one.
 */
#include "editors/entry_editor.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/menu_data.h"
#include "screen/console.h"
#include "tests/fakes.h"

namespace {

using fakes::AttrRow;
using fakes::ScreenText;
using Bytes = std::array<std::uint8_t, data::kRecordSize>;

// Field offsets inside an entry record: a length byte, then 30 characters.
constexpr std::size_t kDescription = 0;
// Each field takes 1 + 30 = 31 bytes: the path's length byte is at 31 with its characters at 32 to
// 61, the file name's at 62 with its characters at 63 to 92.
constexpr std::size_t kPath = 31;
constexpr std::size_t kFile = 62;

// A string of `n` copies of the attribute digit `a`.
std::string Attrs(std::size_t n, char a) { return std::string(n, a); }

// Takes a record number, not an entry number. The result is a copy, so it stays as it was when the
// editor later writes to the table.
Bytes RecordBytes(int k) {
  Bytes bytes;
  std::memcpy(bytes.data(), data::MenuTable[k].Bytes, bytes.size());
  return bytes;
}

// Overwrites the whole record, length bytes included, without going through the editor, so a test
// can plant contents that could not be typed, such as a length of 200.
void SetRecordBytes(int k, const Bytes& bytes) {
  std::memcpy(data::MenuTable[k].Bytes, bytes.data(), bytes.size());
}

// `bytes` with the field at `offset` holding `text`, written by hand: the
// length byte and the characters, nothing behind them.
Bytes WithField(Bytes bytes, std::size_t offset, std::string_view text) {
  // Nothing limits the length here: `text` must have at most 30 characters, or it would run over
  // the length byte of the next field. What lay behind a shorter text stays, which is what the
  // tests expect of the editor too.
  bytes[offset] = static_cast<std::uint8_t>(text.size());
  std::memcpy(bytes.data() + offset + 1, text.data(), text.size());
  return bytes;
}

// The numbers of the records that are not all zero.
std::vector<int> ChangedRecords() {
  std::vector<int> changed;
  // Records count from 1 up to and including kRecordCount. A record planted by the test is listed
  // as well, even if the editor never wrote to it, so the result means "changed" only when the
  // table began as zeros.
  for (int k = 1; k <= data::kRecordCount; ++k) {
    if (RecordBytes(k) != Bytes{}) changed.push_back(k);
  }
  return changed;
}

class EntryEditorTest : public fakes::SystemTest {
 protected:
  // A fresh table and settings with the given page index, no keys queued.
  void Reset(std::int16_t last_page_index) {
    data::ResetMenuData();
    data::MenuSettings.LastPageIndex = last_page_index;
    // A session that ends early leaves keys unread; without this the next session would take them
    // as its first answers.
    keyboard_.codes.clear();
  }

  // Entry 5 (record 8) as a file might hold it: every byte set, so that the
  // bytes behind each length show whether they are kept.
  static Bytes OldEntryFive() {
    Bytes bytes;
    // Byte i holds 80h + i, so a lost or moved byte can be told from its neighbours. "Word
    // Processor" fills offsets 1 to 14, and offset 15 still holds 8Fh behind it.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(0x80 + i);
    bytes = WithField(bytes, kDescription, "Word Processor");
    bytes = WithField(bytes, kPath, "C:\\WP51");
    return WithField(bytes, kFile, "WP.EXE");
  }

  // Answers the entry number prompt with `answer`, then types a description
  // "Mark", Enter twice, and "0". Tells what the user met: the menu again
  // right after the answer, the entry that took "Mark", or the prompt again.
  std::string AnswerPrompt(const std::string& answer) {
    // These nine keys end the session whichever way the answer is taken. If an entry opened,
    // "Mark" becomes its description, two Enters keep path and file name, and 0 leaves. If the
    // prompt came again, "Mark" and the two bare Enters are refused as numbers in turn, and 0
    // leaves.
    const std::string after_answer = "Mark\r\r\r0\r";
    keyboard_.Type(answer + "\r" + after_answer);
    // True means SelectEntry wanted a key when none was left; false means it returned by itself.
    if (RunUntilKeysRunOut([] { editors::SelectEntry(); })) return "stuck at a prompt";
    const std::vector<int> changed = ChangedRecords();
    // No record written and all nine keys unread: the answer itself ended the editor. With the
    // same empty table but no keys left, the prompt must have swallowed them, which is the next
    // case.
    if (changed.empty() && keyboard_.codes.size() == after_answer.size()) return "back to menu";
    if (changed.empty() && keyboard_.codes.empty()) return "asked again";
    if (changed.size() == 1 && keyboard_.codes.empty() &&
        data::MenuTable[changed[0]].Entry.Description.View() == "Mark") {
      // Turns the record number back into an entry number: record 10 is entry 7.
      return "opens entry " + std::to_string(changed[0] - 3);
    }
    return "something else";
  }
};

TEST_F(EntryEditorTest, EntryNumberAnswersForEveryPageCount) {
  StartScreen();
  struct Pages {
    std::int16_t last_page_index;
    int highest;
  };
  // The highest entry is 30 for each page, with the page index held to 0 to 2: index 1 gives (1 +
  // 1) * 30 = 60, index 7 counts as 2 and gives 90, index -3 counts as 0 and gives 30.
  const Pages pages[] = {
      {0, 30}, {1, 60}, {2, 90},
      // Values only a data file can hold: the bound stays within 30 to 90.
      {3, 90}, {7, 90}, {32767, 90}, {-1, 30}, {-3, 30}, {-32768, 30},
  };
  struct Answer {
    const char* name;
    std::string answer;
    std::string expected;
  };
  // These answers give the same result for every page count, as 30 is the smallest bound and 99
  // lies above the largest. A blank is accepted before the digits but not after them, "$" starts a
  // hexadecimal number, and any spelling of zero leaves, even "-0".
  const std::vector<Answer> common = {
      {"zero", "0", "back to menu"},
      {"double zero", "00", "back to menu"},
      {"plus zero", "+0", "back to menu"},
      {"minus zero", "-0", "back to menu"},
      {"hex zero", "$0", "back to menu"},
      {"leading blank", " 7", "opens entry 7"},
      {"leading zero", "07", "opens entry 7"},
      {"plus seven", "+7", "opens entry 7"},
      {"hex capital", "$F", "opens entry 15"},
      {"hex small", "$f", "opens entry 15"},
      {"first entry", "1", "opens entry 1"},
      {"last of page one", "30", "opens entry 30"},
      {"negative", "-5", "asked again"},
      {"minus alone", "-", "asked again"},
      {"plus alone", "+", "asked again"},
      {"dollar alone", "$", "asked again"},
      {"blank alone", " ", "asked again"},
      {"trailing blank", "7 ", "asked again"},
      {"letters", "ab", "asked again"},
      {"enter alone", "", "asked again"},
      {"ninety-nine", "99", "asked again"},
  };
  for (const Pages& p : pages) {
    SCOPED_TRACE("LastPageIndex " + std::to_string(p.last_page_index));
    std::vector<Answer> answers = common;
    answers.push_back({"highest", std::to_string(p.highest), "opens entry " + std::to_string(p.highest)});
    answers.push_back({"one past highest", std::to_string(p.highest + 1), "asked again"});
    for (const Answer& row : answers) {
      SCOPED_TRACE(row.name);
      Reset(p.last_page_index);
      EXPECT_EQ(AnswerPrompt(row.answer), row.expected);
      const std::string prompt =
          "Select an entry number from 1 to " + std::to_string(p.highest) + ".  Or ZERO to exit...";
      EXPECT_EQ(fakes::RowText(23), prompt + std::string(80 - prompt.size(), ' '));
      // The bound is limited for the prompt alone: an odd index such as 32767 must still be in the
      // settings afterwards.
      EXPECT_EQ(data::MenuSettings.LastPageIndex, p.last_page_index);
    }
  }
}

// The entry editor's screen with entry 5 open, waiting for its description,
// the old values under the three input lines.
std::string EntryFiveScreen(std::string_view description, std::string_view path,
                            std::string_view file) {
  // The text starts right behind the parenthesis so that row 1 is the first line; there are 25
  // rows of 80 characters, with a line end between rows but none after the last.
  std::string screen = R"(                        Tarnavo Menu Entry Editor                               
                                                                                
                                                                                
                                                                                
                                                                                
                                                                                
                                                                                
                      Entry Number : 5                                          
                   Zero to exit...                                              
                                                                                
               Program Description :                                            
                         Old Value :                                            
                                                                                
                      Program Path :                                            
                         Old Value :                                            
                                                                                
                  Program Filename :                                            
                         Old Value :                                            
                                                                                
                                                                                
                                                                                
                                                                                
Enter a short description of the entry.                                         
                                                                                
                                                                                )";
  const auto put = [&screen](int row, std::string_view value) {  // from column 38
    // A row takes 81 characters with its line end, so row 12, column 38 is at 11 * 81 + 37 = 928.
    // Replacing as many characters as the value has keeps the rows aligned; a value over 43
    // characters would overwrite the line end.
    screen.replace(static_cast<std::size_t>((row - 1) * (80 + 1) + 37), value.size(), value);
  };
  put(12, description);
  put(15, path);
  put(18, file);
  return screen;
}

TEST_F(EntryEditorTest, OpenedEntryShowsItsOldValuesInGreen) {
  StartScreen();
  SetRecordBytes(8, OldEntryFive());
  keyboard_.Type("5\r");
  ASSERT_TRUE(RunUntilKeysRunOut([] { editors::SelectEntry(); }));  // waiting for the description
  const std::string expected = EntryFiveScreen("Word Processor", "C:\\WP51", "WP.EXE");
  EXPECT_EQ(ScreenText(), expected);
  EXPECT_EQ(AttrRow(1), Attrs(24, '7') + Attrs(25, 'F') + Attrs(31, '7'));
  EXPECT_EQ(AttrRow(8), Attrs(22, '7') + Attrs(15, 'B') + "CC" + Attrs(41, '7'));
  EXPECT_EQ(AttrRow(9), Attrs(19, '7') + Attrs(15, 'B') + Attrs(46, '7'));
  // The input line is cleared from column 38 in the number's colour, then
  // the field's two cells in white.
  EXPECT_EQ(AttrRow(11), Attrs(15, '7') + Attrs(22, 'B') + "FF" + Attrs(41, 'C'));
  // Columns 38 to 79 are 42 cells: 14 for "Word Processor" and 28 cleared ones in attribute 0.
  // Column 80 keeps its 7. Blanks look alike in both attributes, so the text comparison above
  // cannot show how far the clearing went.
  EXPECT_EQ(AttrRow(12), Attrs(25, '7') + Attrs(12, 'B') + Attrs(14, '2') + Attrs(28, '0') + "7");
  EXPECT_EQ(AttrRow(14), Attrs(22, '7') + Attrs(15, 'B') + Attrs(43, 'C'));
  EXPECT_EQ(AttrRow(15), Attrs(25, '7') + Attrs(12, 'B') + Attrs(7, '2') + Attrs(35, '0') + "7");
  EXPECT_EQ(AttrRow(17), Attrs(18, '7') + Attrs(19, 'B') + Attrs(43, 'C'));
  EXPECT_EQ(AttrRow(18), Attrs(25, '7') + Attrs(12, 'B') + Attrs(6, '2') + Attrs(36, '0') + "7");
  EXPECT_EQ(AttrRow(23), Attrs(39, '9') + Attrs(40, '0') + "7");
  EXPECT_EQ(AttrRow(24), Attrs(79, '0') + "7");
  EXPECT_EQ(screen::CursorColumn(), 38);
  EXPECT_EQ(screen::CursorRow(), 11);
}

TEST_F(EntryEditorTest, NextEntryClearsTheAnswersAndRewritesTheOldValues) {
  StartScreen();
  SetRecordBytes(8, OldEntryFive());
  // Edit entry 5, then open it again: the longer old description and the
  // typed answers must not show through.
  keyboard_.Type("5\rGames\rc:\\x\r\r5\r");
  ASSERT_TRUE(RunUntilKeysRunOut([] { editors::SelectEntry(); }));
  const std::string expected = EntryFiveScreen("Games", "C:\\X", "WP.EXE");
  EXPECT_EQ(ScreenText(), expected);
  // The cleared part grows as the value shrinks: 5 cells for "Games" and 37 behind it are again
  // 42, so nothing is left of the 14 cells of "Word Processor".
  EXPECT_EQ(AttrRow(12), Attrs(25, '7') + Attrs(12, 'B') + Attrs(5, '2') + Attrs(37, '0') + "7");
  EXPECT_EQ(AttrRow(14), Attrs(22, '7') + Attrs(15, 'B') + Attrs(43, 'C'));
  EXPECT_EQ(AttrRow(15), Attrs(25, '7') + Attrs(12, 'B') + Attrs(4, '2') + Attrs(38, '0') + "7");
}

TEST_F(EntryEditorTest, PromptReturnsAfterEditingWithoutRedraw) {
  StartScreen();
  SetRecordBytes(8, OldEntryFive());
  keyboard_.Type("5\rGames\r\r\r");
  ASSERT_TRUE(RunUntilKeysRunOut([] { editors::SelectEntry(); }));  // at the number prompt
  EXPECT_EQ(fakes::RowText(11).substr(37, 5), "Games");
  // The record already holds "Games", but the old value on the screen is rewritten only when an
  // entry is opened.
  EXPECT_EQ(fakes::RowText(12).substr(37, 14), "Word Processor");
  EXPECT_EQ(fakes::RowText(23).substr(0, 35), "Select an entry number from 1 to 60");
  EXPECT_EQ(AttrRow(24), Attrs(79, '0') + "7");
  EXPECT_EQ(screen::CursorColumn(), 38);
  EXPECT_EQ(screen::CursorRow(), 8);
}

TEST_F(EntryEditorTest, AllZeroEntryShowsEmptyOldValues) {
  StartScreen();
  SetRecordBytes(8, OldEntryFive());
  // Entry 5 is opened first so that its old values are on the screen when entry 6, whose record 9
  // was never filled, has to clear them.
  keyboard_.Type("5\r\r\r\r6\r");
  ASSERT_TRUE(RunUntilKeysRunOut([] { editors::SelectEntry(); }));
  for (const int row : {12, 15, 18}) {
    SCOPED_TRACE(row);
    EXPECT_EQ(fakes::RowText(row).substr(37), std::string(43, ' '));
    EXPECT_EQ(AttrRow(row).substr(37), Attrs(42, '0') + "7");
  }
}

TEST_F(EntryEditorTest, EditsStoreOnlyTheAnsweredFields) {
  StartScreen();
  const std::string thirty = "abcdefghijklmnopqrstuvwxyz0123";
  struct Edit {
    const char* name;
    std::string keys;  // the answers for description, path and file name
    const char* description;  // nullptr: the field's bytes stay as they were
    const char* path;
    const char* file;
  };
  // Enter on an empty field keeps all its bytes, while a single blank counts as an answer and is
  // stored with length 1. Path and file name are stored in capitals, the description as typed.
  // After "Go" the length is 2 and the bytes behind it still read "rd Processor".
  const Edit edits[] = {
      {"enter three times", "\r\r\r", nullptr, nullptr, nullptr},
      {"new description only", "Games and Fun\r\r\r", "Games and Fun", nullptr, nullptr},
      {"path and file in capitals", "\rc:\\games\\doom\rdoom.exe\r", nullptr, "C:\\GAMES\\DOOM",
       "DOOM.EXE"},
      {"all three", "Mixed Case\rd:\\Tools\rrun.bat\r", "Mixed Case", "D:\\TOOLS", "RUN.BAT"},
      {"thirty characters, the 31st ignored", thirty + "X\r\r" + thirty + "Y\r", thirty.c_str(),
       nullptr, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"},
      {"typed then erased is enter alone", "ab\b\b\rx\b\r\r", nullptr, nullptr, nullptr},
      {"a single blank is stored", " \r\r\r", " ", nullptr, nullptr},
      {"shorter text keeps the old bytes behind", "Go\r\r\r", "Go", nullptr, nullptr},
  };
  for (const Edit& row : edits) {
    SCOPED_TRACE(row.name);
    Reset(1);
    SetRecordBytes(8, OldEntryFive());
    keyboard_.Type("5\r" + row.keys + "0\r");
    EXPECT_FALSE(RunUntilKeysRunOut([] { editors::SelectEntry(); }));
    Bytes expected = OldEntryFive();
    if (row.description) expected = WithField(expected, kDescription, row.description);
    if (row.path) expected = WithField(expected, kPath, row.path);
    if (row.file) expected = WithField(expected, kFile, row.file);
    EXPECT_EQ(RecordBytes(8), expected);
    // Record 8 was planted, so it is listed even when nothing was typed; any other number would
    // mean the editor wrote into the wrong record.
    EXPECT_EQ(ChangedRecords(), std::vector<int>{8});
  }
}

TEST_F(EntryEditorTest, OverlongLengthShowsThirtyCharactersAndSavesBackUnchanged) {
  StartScreen();
  Bytes bytes;
  // Counting up from 1 puts the three control codes in the description, at offsets 6, 12 and 26.
  // The path and file name hold values from 21h up.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i + 1);
  // Each field claims 200 characters; its 30 bytes include control codes
  // (07h, 0Dh, 1Bh) that must land in the video buffer as they are.
  bytes[kDescription] = bytes[kPath] = bytes[kFile] = 200;
  SetRecordBytes(8, bytes);
  keyboard_.Type("5\r\r\r\r0\r");
  ASSERT_FALSE(RunUntilKeysRunOut([] { editors::SelectEntry(); }));
  // Only the display cuts the length to 30. Enter on each field must leave the stored 200 and
  // every other byte alone.
  EXPECT_EQ(RecordBytes(8), bytes);
  const std::pair<int, std::size_t> fields[] = {{12, kDescription}, {15, kPath}, {18, kFile}};
  for (const auto& [row, offset] : fields) {
    SCOPED_TRACE(row);
    for (int i = 0; i < 30; ++i) {
      EXPECT_EQ(fakes::CharAt(row, 38 + i), bytes[offset + 1 + static_cast<std::size_t>(i)]);
      EXPECT_EQ(fakes::AttrAt(row, 38 + i), 2);
    }
    // The 30 characters end at column 67. Following the length of 200 would draw on past the end
    // of the row and read beyond the field's own bytes.
    EXPECT_EQ(AttrRow(row).substr(67), Attrs(12, '0') + "7");  // nothing past the field
    for (int col = 68; col <= 79; ++col) EXPECT_EQ(fakes::CharAt(row, col), ' ');
  }
}

}  // namespace
