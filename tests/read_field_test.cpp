/*
 * Feeds scripted key codes to input::ReadField and checks the text it returns, the cells it leaves
 * on the screen, the cursor and the shared input state. Cases start from a fresh screen, so one
 * case's echo cannot pass for another's.
 */
#include "input/read_field.h"

#include <gtest/gtest.h>

#include <string>

#include "screen/console.h"
#include "screen/fast_write.h"
#include "tests/fakes.h"

namespace {

class ReadFieldTest : public fakes::SystemTest {};

struct FieldCase {
  const char* name;
  int max_len;
  bool upper;
  std::string keys;     // "\x00" pairs are extended keys
  std::string result;   // "\0" for NoInputMark
  std::string cells;    // the field's row from its first column, 8 cells
  int cursor_offset;    // cursor column minus the field's column
};

// Built by count, because a string made from the literal "\0" would stop at the zero and come out
// empty.
const std::string kMark(1, '\0');

TEST_F(ReadFieldTest, KeySequences) {
  using namespace std::string_literals;
  // A key beyond max_len is dropped, not queued: in "123\b3\r" with length 2 the first 3 is lost,
  // the backspace removes the 2 and the second 3 fits, giving "13". After a 0, a scan code is
  // taken as a character code, so 4Bh enters K and 53h enters S.
  const FieldCase cases[] = {
      {"enter at once", 5, false, "\r", kMark, "        ", 0},
      {"typed then erased", 5, false, "ab\b\b\r", kMark, "        ", 0},
      {"one blank is text", 5, false, " \r", " ", "        ", 1},
      {"third digit ignored", 2, false, "123\r", "12", "12      ", 2},
      {"retype after backspace", 2, false, "123\b3\r", "13", "13      ", 2},
      {"second key ignored at length 1", 1, false, "45\r", "4", "4       ", 1},
      {"backspace in empty field", 3, false, "\b\bx\r", "x", "x       ", 1},
      {"backspace in a full field", 2, false, "12\b\r", "1", "1       ", 1},
      {"upper-casing", 8, true, "c:\\dos\r", "C:\\DOS", "C:\\DOS  ", 6},
      {"case kept", 8, false, "c:\\Dos\r", "c:\\Dos", "c:\\Dos  ", 6},
      {"left arrow enters K, delete S", 4, false, "\0\x4B\0\x53\r"s, "KS", "KS      ", 2},
      {"extended keys the same when upper-casing", 4, true, "\0\x4B\0\x53\r"s, "KS", "KS      ", 2},
      {"F1 enters ;", 4, false, "\0\x3B\r"s, ";", ";       ", 1},
      {"shift-tab, escape, tab, ctrl-c, line feed, DEL ignored", 4, false,
       "\0\x0F\x1B\t\x03\x0A\x7F\r"s, kMark, "        ", 0},
      {"F11 and ctrl-up: scan codes from 80h are no characters", 4, false,
       "\0\x85\0\x8D\r"s, kMark, "        ", 0},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.name);
    StartScreen();
    // The marks fill columns 10 to 17 of row 5, so any cell the field touches shows. FastWrite
    // takes the row first, ReadField the column.
    screen::FastWrite("########", 5, 10, 7);
    keyboard_.codes.clear();
    keyboard_.Type(c.keys);
    const text::Text80 result = input::ReadField(10, 5, c.max_len, c.upper);
    EXPECT_EQ(std::string(result.View()), c.result);
    std::string cells = fakes::RowText(5).substr(9, 8);
    // The field blanks two cells only; what lay behind them stays.
    EXPECT_EQ(cells.substr(0, 2), c.cells.substr(0, 2));
    for (std::size_t i = 2; i < 8; ++i) {
      // A blank expected from the third cell on means untouched, so the mark must still be there.
      EXPECT_EQ(cells[i], c.cells[i] == ' ' ? '#' : c.cells[i]) << "cell " << i;
    }
    EXPECT_EQ(screen::CursorColumn(), 10 + c.cursor_offset);
    EXPECT_EQ(screen::CursorRow(), 5);
    EXPECT_TRUE(text::InputDone);
    EXPECT_EQ(text::LastKey, 13);
  }
}

// The code page's upper half is text (Cyrillic in 866, accented letters in
// 437), capitals or not; a 0 before a code makes it a scan code.
TEST_F(ReadFieldTest, UpperHalfCharactersAreText) {
  using namespace std::string_literals;
  for (const bool upper : {false, true}) {
    SCOPED_TRACE(upper);
    StartScreen();
    keyboard_.codes.clear();
    // The literal is split after \xFF because the hex escape would otherwise swallow the letter a.
    keyboard_.Type("\x86\xEF\0\x85\xFF" "a\r"s);
    const text::Text80 result = input::ReadField(10, 5, 8, upper);
    EXPECT_EQ(std::string(result.View()), upper ? "\x86\xEF\xFF" "A" : "\x86\xEF\xFF" "a");
    EXPECT_EQ(fakes::CharAt(5, 11), 0xEF);
  }
}

TEST_F(ReadFieldTest, EchoesInTheConsoleColor) {
  StartScreen();
  screen::SetTextColor(12);
  keyboard_.Type("ab\b\r");
  input::ReadField(3, 2, 5, false);
  // Attribute 12 shows as C; the erased b's blank has it too, while the third cell keeps 7.
  EXPECT_EQ(fakes::AttrRow(2).substr(2, 3), "CC7");  // a, the erased b's blank, untouched
  EXPECT_EQ(fakes::RowText(2).substr(2, 2), "a ");
}

TEST_F(ReadFieldTest, SixtyCharactersFillTheTitleField) {
  StartScreen();
  // One key more than fits: the 61st is dropped and the cursor rests at column 11 + 60 = 71.
  keyboard_.Type(std::string(61, 'T') + "\r");
  const text::Text80 result = input::ReadField(11, 18, 60, false);
  EXPECT_EQ(result.Length(), 60u);
  EXPECT_EQ(fakes::RowText(18).substr(10, 61), std::string(60, 'T') + " ");
  EXPECT_EQ(screen::CursorColumn(), 71);
}

}  // namespace
