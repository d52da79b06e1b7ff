/*
 * Drives the options menu and its title dialog with scripted keys, then compares the screen,
 * attributes, cursor and stored settings with what is expected. A test queues keys, runs the code
 * until it returns or the keys run out, and inspects the shared state in platform, text and data.
 * RunUntilKeysRunOut is expected to be true where the code still waits for a key and false where
 * it came back by itself. Tests that loop over rows call Fresh first, so that one row's settings
 * do not reach the next.
 */
#include "editors/options_menu.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "data/menu_data.h"
#include "platform/core/pc.h"
#include "tests/config_fixture.h"
#include "tests/fakes.h"
#include "text/working.h"

namespace {

using config_test::kMenuPicture;
using config_test::MenuWithChoice;
using config_test::Picture;
using config_test::UnderMenu;
using fakes::AttrRow;
using fakes::ScreenText;

// Hands out typed codes like the fake keyboard, and stamps a "#" into cell
// (24, 1) as it hands out the first code, so a test can tell whether the
// screen was cleared after that key.
class MarkingKeyboard final : public platform::Keyboard {
 public:
  std::deque<std::uint8_t> codes;

  // With no code left the wait would never end, so the exception breaks out of the code under
  // test.
  bool KeyWaiting() override {
    if (codes.empty()) throw fakes::KeysExhausted{};
    return true;
  }
  std::uint8_t ReadKeyCode() override {
    if (codes.empty()) throw fakes::KeysExhausted{};
    // The mark is written once, before the first code is returned, so anything drawn or cleared in
    // answer to that key comes after it. A text cell takes two bytes, which puts row 24 at offset
    // 23 * 80 * 2 = 3680.
    if (!marked_) {
      platform::PokeByte(platform::kColorSegment, (23 * 80) * 2, '#');
      marked_ = true;
    }
    const std::uint8_t code = codes.front();
    codes.pop_front();
    return code;
  }

 private:
  bool marked_ = false;
};

class OptionsMenuTest : public config_test::ConfigTest {
 protected:
  // Swaps the fake keyboard for a marking one holding `keys`.
  void UseMarkingKeyboard(std::string_view keys) {
    for (char c : keys) marking_.codes.push_back(static_cast<std::uint8_t>(c));
    // The address of marking_ is handed over, so the keyboard has to be a member that outlives
    // this call.
    platform::Install({&bios_, &hardware_, &marking_, &files_, &termination_});
  }

  MarkingKeyboard marking_;
};

TEST_F(OptionsMenuTest, DrawsTheMenuAndWaitsForTheChoiceAtColumn38) {
  EXPECT_TRUE(RunUntilKeysRunOut([] { editors::OptionsMenu(); }));
  EXPECT_EQ(ScreenText(), kMenuPicture);
  EXPECT_EQ(AttrRow(1), std::string(24, '7') + std::string(20, 'F') + std::string(36, '7'));
  // Only the first 27 cells are compared, as these five rows share them: columns 22 to 25 in E, 26
  // in 7 and 27 in 3.
  for (int row = 3; row <= 7; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(AttrRow(row).substr(0, 27), std::string(21, '7') + "EEEE73");
  }
  EXPECT_EQ(AttrRow(6),
            std::string(21, '7') + "EEEE7" + std::string(15, '3') + std::string(39, '7'));
  // The 13 cells in A cover columns 25 to 37, so the cursor waits in the column right after them.
  EXPECT_EQ(AttrRow(9), std::string(24, '7') + std::string(13, 'A') + std::string(43, '7'));
  EXPECT_EQ(platform::Cursor.column, 38);
  EXPECT_EQ(platform::Cursor.row, 9);
}

TEST_F(OptionsMenuTest, AnswersOutsideOneToFiveAreReadAgainWithoutRedraw) {
  struct Row {
    const char* name;
    const char* rejected;
  };
  const Row rows[] = {
      {"Enter alone", "\r"}, {"zero", "0\r"},        {"six", "6\r"},     {"nine", "9\r"},
      {"a letter", "a\r"},   {"punctuation", "!\r"}, {"a blank", " \r"}, {"two answers", "0\r7\r"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Fresh();
    // A new object drops leftover codes and clears marked_, so the mark is written again for this
    // row.
    marking_ = MarkingKeyboard{};
    // The 5 ends the menu. A normal return with no codes left therefore shows that the rejected
    // answers were consumed and another one was read.
    UseMarkingKeyboard(std::string(row.rejected) + "5\r");
    ASSERT_FALSE(RunUntilKeysRunOut([] { editors::OptionsMenu(); }));
    EXPECT_TRUE(marking_.codes.empty());
    EXPECT_EQ(text::LastKey, '5');
    // The mark made at the first key survives: the menu was never cleared.
    std::string expected = MenuWithChoice('5');
    // The screen text has 80 cells and a line break for each row, so row 24 starts at 23 * 81 =
    // 1863.
    expected[23 * 81] = '#';
    EXPECT_EQ(ScreenText(), expected);
  }
}

TEST_F(OptionsMenuTest, EachChoiceRunsItsDialogThenRedrawsTheMenu) {
  struct Row {
    const char* name;
    const char* keys;  // the choice and the dialog's answers; "5" follows
    const char* title;
    std::int16_t delay;
    std::int16_t last_page;
    std::int16_t border;
  };
  // In the first row the blank is the only dialog key besides Enter, and the border ends at 13
  // instead of the 12 seen elsewhere. In the pages row the answer 3 is stored as index 2, one less
  // than typed. The last row runs 3 with answer 42, then 2 with answer X, before the closing 5.
  const Row rows[] = {
      {"1 colours", "1\r \r\r\r\r\r", "Welcome to the Tarnavo Menu system", 1, 1, 13},
      {"2 title", "2\rNew title\r", "New title", 1, 1, 12},
      {"3 delay", "3\r7\r", "Welcome to the Tarnavo Menu system", 7, 1, 12},
      {"4 pages, whose answer 3 does not end the menu", "4\r3\r",
       "Welcome to the Tarnavo Menu system", 1, 2, 12},
      {"two dialogs in one visit", "3\r42\r2\rX\r", "X", 42, 1, 12},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Fresh();
    marking_ = MarkingKeyboard{};
    UseMarkingKeyboard(std::string(row.keys) + "5\r");
    ASSERT_FALSE(RunUntilKeysRunOut([] { editors::OptionsMenu(); }));
    // An empty queue shows that the dialogs took just their own answers and left the final 5 to
    // the menu.
    EXPECT_TRUE(marking_.codes.empty());
    EXPECT_EQ(text::LastKey, '5');
    EXPECT_EQ(data::MenuSettings.SystemTitle.View(), row.title);
    EXPECT_EQ(data::MenuSettings.ScreenDelay, row.delay);
    EXPECT_EQ(data::MenuSettings.LastPageIndex, row.last_page);
    EXPECT_EQ(data::MenuSettings.BorderColor, row.border);
    // The whole screen was cleared after the dialog: the mark and the
    // dialog's rows are gone.
    EXPECT_EQ(ScreenText(), MenuWithChoice('5'));
  }
}

TEST_F(OptionsMenuTest, TitleDialogDrawsUnderTheMenuAndEchoesInTheConsoleColor) {
  // No Enter follows Hi, so the run stops inside the dialog and the unfinished entry can be
  // inspected.
  keyboard_.Type("2\rHi");
  EXPECT_TRUE(RunUntilKeysRunOut([] { editors::OptionsMenu(); }));
  EXPECT_EQ(ScreenText(), UnderMenu('2', R"(
Old system title:                                                               
          Welcome to the Tarnavo Menu system                                    
                                                                                
You may now enter the new system title.  (C/R for old value)                    
         >Hi                                                          <         
                                                                                
                                                                                
                                                                                
                                                                                
                                                                                
                                                                                
                                                                                )"));
  // The coloured runs are as long as the texts they cover: 17 cells for the heading, 34 for the
  // old title and 60 for the prompt.
  EXPECT_EQ(AttrRow(14), std::string(17, '9') + std::string(63, '7'));
  EXPECT_EQ(AttrRow(15), std::string(10, '7') + std::string(34, 'E') + std::string(36, '7'));
  EXPECT_EQ(AttrRow(17), std::string(60, '9') + std::string(20, '7'));
  // ">" and "<" in 9; the typed "Hi" in the console's colour, which the
  // dialog leaves alone.
  EXPECT_EQ(AttrRow(18),
            std::string(9, '7') + "9" + std::string(60, '7') + "9" + std::string(9, '7'));
  // The > stands in column 10 and Hi fills 11 and 12, so the next character would go to 13.
  EXPECT_EQ(platform::Cursor.column, 13);
  EXPECT_EQ(platform::Cursor.row, 18);
}

TEST_F(OptionsMenuTest, TitleAnswers) {
  const std::string sixty = "123456789 abcdefghi ABCDEFGHI !#$%&'()* 123456789 abcdefghi ";
  // The row with the 61st key needs a title that fills the field exactly; this guards the literal
  // against a miscount.
  ASSERT_EQ(sixty.size(), 60u);
  struct Row {
    const char* name;
    std::string keys;
    std::string title;
  };
  const Row rows[] = {
      {"Enter alone keeps the old title", "\r", "Old"},
      {"a typed title replaces it", "New title\r", "New title"},
      {"blanks are a title", "   \r", "   "},
      {"sixty characters fill the frame, the 61st key is ignored", sixty + "Z\r", sixty},
      {"backspace erases from the end", "Tx\bitle\r", "Title"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Fresh();
    data::MenuSettings.SystemTitle.Assign("Old");
    keyboard_.Type(row.keys);
    ASSERT_FALSE(RunUntilKeysRunOut([] { editors::EditTitle(); }));
    EXPECT_EQ(data::MenuSettings.SystemTitle.View(), row.title);
    // With Enter alone the title is the old value and not what stands in the frame, so the frame
    // is not compared.
    if (row.keys != "\r") {
      // Pads to the field's 60 cells: Title has 5 characters and gets 55 blanks. With > and < the
      // frame is 62 cells wide, from column 10 to 71.
      const std::string typed = row.title + std::string(60 - row.title.size(), ' ');
      EXPECT_EQ(fakes::RowText(18).substr(9, 62), ">" + typed + "<");
    }
    // The next visit shows the title on row 15, ending by column 70.
    keyboard_.Type("\r");
    ASSERT_FALSE(RunUntilKeysRunOut([] { editors::EditTitle(); }));
    EXPECT_EQ(fakes::RowText(15).substr(10), row.title + std::string(70 - row.title.size(), ' '));
  }
}

TEST_F(OptionsMenuTest, AShorterTitleKeepsTheOldBytesBehindItsLength) {
  data::MenuSettings.SystemTitle.Assign("ABCDEFGH");
  keyboard_.Type("xy\r");
  ASSERT_FALSE(RunUntilKeysRunOut([] { editors::EditTitle(); }));
  const data::TitleText& title = data::MenuSettings.SystemTitle;
  EXPECT_EQ(title.length, 2);
  // The buffer is read beyond its length of 2 on purpose: xy replaces A and B, and C to H must
  // still be there.
  EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(title.chars), 8), "xyCDEFGH");
}

}  // namespace
