/*
 * Drives the screen delay and page count dialogs with scripted keys and checks the text, colours,
 * cursor and settings they leave. Keys are queued first, then an editor runs until it returns or
 * asks for a key that is not there; RunUntilKeysRunOut gives true in the second case. Two tests go
 * through OptionsMenu to see a dialog on the whole screen, the others call EditDelay or EditPages
 * directly. The table tests call Fresh for each row before setting the old value and typing.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "data/menu_data.h"
#include "editors/delay_pages.h"
#include "editors/options_menu.h"
#include "platform/core/pc.h"
#include "tests/config_fixture.h"
#include "tests/fakes.h"
#include "text/working.h"

namespace {

using config_test::Picture;
using config_test::UnderMenu;
using fakes::AttrRow;
using fakes::RowText;
using fakes::ScreenText;

class DelayPagesTest : public config_test::ConfigTest {};

TEST_F(DelayPagesTest, DelayDialogShowsTheDelayOverThe32AndEchoesInWhite) {
  // The 3 and Enter choose the dialog; the 4 has no Enter after it, so the dialog is still waiting
  // when its screen is compared and the stored delay stays 01 in the text.
  keyboard_.Type("3\r4");
  EXPECT_TRUE(RunUntilKeysRunOut([] { editors::OptionsMenu(); }));
  EXPECT_EQ(ScreenText(), UnderMenu('3', R"(
Tarnavo Menus has a built in screen blanker that does not interfere with        
most other screen blanking routines.  The optimum times are from 3 to 15        
minutes.  TNV is set at 01 minutes.  How many minutes should it wait between    
keypresses before it blanks the screen? (0 = no blank): 4                       
                                                                                
                                                                                
                                                                                
                                                                                
                                                                                
                                                                                
                                                                                
                                                                                )"));
  EXPECT_EQ(AttrRow(14), std::string(72, '9') + std::string(8, '7'));
  EXPECT_EQ(AttrRow(15), std::string(72, '9') + std::string(8, '7'));
  // One character stands for each cell's colour: 24 cells of 9 come before the number, so EE is
  // columns 25 and 26, the two digits of 01.
  EXPECT_EQ(AttrRow(16), std::string(24, '9') + "EE" + std::string(50, '9') + "7777");
  EXPECT_EQ(AttrRow(17), std::string(56, '9') + "FF" + std::string(22, '7'));
  // The field begins at column 57, and the echoed 4 has moved the cursor one cell on.
  EXPECT_EQ(platform::Cursor.column, 58);
  EXPECT_EQ(platform::Cursor.row, 17);
}

// The number is written over fixed text and pushes nothing along, so a long one eats what follows:
// the six characters of -32768 cover "32 min" and leave "utes. ".
TEST_F(DelayPagesTest, DelayIsShownWithAtLeastTwoDigitsAndAllItsCharacters) {
  struct Row {
    std::int16_t delay;
    const char* shown;   // columns 25 to 36 of row 16
    std::size_t length;  // characters of the delay, all in yellow
  };
  const Row rows[] = {
      {0, "00 minutes. ", 2},      {7, "07 minutes. ", 2},   {42, "42 minutes. ", 2},
      {99, "99 minutes. ", 2},     {100, "100minutes. ", 3}, {-5, "-5 minutes. ", 2},
      {-32768, "-32768utes. ", 6},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.delay);
    Fresh();
    data::MenuSettings.ScreenDelay = row.delay;
    // With no key typed, true means that the dialog was drawn and is waiting for its answer.
    EXPECT_TRUE(RunUntilKeysRunOut([] { editors::EditDelay(); }));
    EXPECT_EQ(RowText(16).substr(24, 12), row.shown);
    // One cell more than the number is compared, to show that the yellow ends with its last
    // character.
    EXPECT_EQ(AttrRow(16).substr(24, row.length + 1), std::string(row.length, 'E') + "9");
  }
}

TEST_F(DelayPagesTest, DelayAnswers) {
  struct Row {
    const char* name;
    const char* keys;
    std::int16_t stored;
    const char* field;  // columns 57 and 58 of row 17 at the end
  };
  // A refused answer is followed by a good one in the same row. The field holds two characters, so
  // 100 is stored as 10.
  const Row rows[] = {
      {"5", "5\r", 5, "5 "},
      {"05", "05\r", 5, "05"},
      {"+5", "+5\r", 5, "+5"},
      {"a leading blank", " 5\r", 5, " 5"},
      {"hexadecimal", "$F\r", 15, "$F"},
      {"hexadecimal in lower case", "$a\r", 10, "$a"},
      {"0 means never", "0\r", 0, "0 "},
      {"99", "99\r", 99, "99"},
      {"a third digit is not taken", "100\r", 10, "10"},
      {"negative, read again", "-1\r7\r", 7, "7 "},
      {"a trailing blank, read again", "5 \r7\r", 7, "7 "},
      {"a letter, read again", "1a\r7\r", 7, "7 "},
      {"a bare $, read again", "$\r7\r", 7, "7 "},
      {"a bare sign, read again", "+\r7\r", 7, "7 "},
      {"Enter alone does not keep the old value", "\r7\r", 7, "7 "},
      {"several refusals", "\r-9\rx\r12\r", 12, "12"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Fresh();
    // 42 is not the expected result of any row, so an answer that was never stored cannot pass.
    data::MenuSettings.ScreenDelay = 42;
    keyboard_.Type(row.keys);
    ASSERT_FALSE(RunUntilKeysRunOut([] { editors::EditDelay(); }));
    // An empty queue shows that the dialog read the second answer too, instead of returning after
    // the refused one.
    EXPECT_TRUE(keyboard_.codes.empty());
    EXPECT_EQ(data::MenuSettings.ScreenDelay, row.stored);
    // The 22 blanks run to column 80, so nothing of a refused answer may remain: after -1 and then
    // 7 the field reads "7 ".
    EXPECT_EQ(RowText(17).substr(56), std::string(row.field) + std::string(22, ' '));
  }
}

TEST_F(DelayPagesTest, PagesDialogShowsTheCountOverTheStar) {
  keyboard_.Type("4\r");
  EXPECT_TRUE(RunUntilKeysRunOut([] { editors::OptionsMenu(); }));
  EXPECT_EQ(ScreenText(), UnderMenu('4', R"(
Tarnavo menus can handle up to 3 pages of entries.  Each page can hold          
30 entries, with a maximum of 90 total.  Currently, Tarnavo is configured       
for 2 pages.  Enter the number of pages that you desire:                        
                                                                                
                                                                                
                                                                                
                                                                                
                                                                                
                                                                                
                                                                                
                                                                                
                                                                                )"));
  EXPECT_EQ(AttrRow(14), std::string(70, '9') + std::string(10, '7'));
  EXPECT_EQ(AttrRow(15), std::string(73, '9') + std::string(7, '7'));
  // The field's two blank cells are in white, the colour set for its echo.
  EXPECT_EQ(AttrRow(16), "9999E" + std::string(52, '9') + "FF" + std::string(21, '7'));
  // Nothing has been typed here, so the cursor is on the first of the two white cells.
  EXPECT_EQ(platform::Cursor.column, 58);
  EXPECT_EQ(platform::Cursor.row, 16);
}

// The setting holds the index of the last page and the dialog shows one more: -12 appears as -11,
// whose three characters also cover the blank and the p of "pages".
TEST_F(DelayPagesTest, PageCountIsShownWithAllItsCharacters) {
  struct Row {
    std::int16_t last_page_index;
    const char* shown;  // columns 1 to 13 of row 16
  };
  const Row rows[] = {
      {0, "for 1 pages. "},  {2, "for 3 pages. "},   {9, "for 10pages. "},
      {-1, "for 0 pages. "}, {-12, "for -11ages. "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.last_page_index);
    Fresh();
    data::MenuSettings.LastPageIndex = row.last_page_index;
    EXPECT_TRUE(RunUntilKeysRunOut([] { editors::EditPages(); }));
    EXPECT_EQ(RowText(16).substr(0, 13), row.shown);
  }
}

TEST_F(DelayPagesTest, PageAnswers) {
  struct Row {
    const char* name;
    const char* keys;
    std::int16_t stored;
  };
  // What is stored is the answer less one, for answers from 1 to 3.
  const Row rows[] = {
      {"1 page", "1\r", 0},
      {"2 pages", "2\r", 1},
      {"3 pages", "3\r", 2},
      {"0, read again", "0\r3\r", 2},
      {"4, read again", "4\r1\r", 0},
      {"9, read again", "9\r1\r", 0},
      {"a letter, read again", "a\r1\r", 0},
      {"a blank, read again", " \r1\r", 0},
      {"Enter alone, read again", "\r3\r", 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Fresh();
    data::MenuSettings.LastPageIndex = 1;
    keyboard_.Type(row.keys);
    ASSERT_FALSE(RunUntilKeysRunOut([] { editors::EditPages(); }));
    EXPECT_TRUE(keyboard_.codes.empty());
    EXPECT_EQ(data::MenuSettings.LastPageIndex, row.stored);
  }
}

TEST_F(DelayPagesTest, PagesSetsTheCursorShapeOncePerVisitEvenForTheOldValue) {
  keyboard_.Type("5\r");
  ASSERT_FALSE(RunUntilKeysRunOut([] { editors::EditDelay(); }));
  // The delay dialog leaves the cursor shape alone, so the call counted further down comes from
  // the pages dialog.
  EXPECT_EQ(CursorShapeCalls(), 0u);
  EXPECT_EQ(platform::Cursor.start_line, -1);

  // Two refused answers, then the old count again.
  keyboard_.Type("9\r\r2\r");
  ASSERT_FALSE(RunUntilKeysRunOut([] { editors::EditPages(); }));
  ASSERT_EQ(CursorShapeCalls(), 1u);
  EXPECT_EQ(bios_.calls.back().Ah(), 0x01);
  // CH holds the first scan line of the cursor and CL the last, hence 6 and 7 in the fields below.
  EXPECT_EQ(bios_.calls.back().cx, 0x0607);
  EXPECT_EQ(platform::Cursor.start_line, 6);
  EXPECT_EQ(platform::Cursor.end_line, 7);
  EXPECT_EQ(data::MenuSettings.LastPageIndex, 1);

  keyboard_.Type("3\r");
  ASSERT_FALSE(RunUntilKeysRunOut([] { editors::EditPages(); }));
  // The count runs on from the first visit, as Fresh is not called in between.
  EXPECT_EQ(CursorShapeCalls(), 2u);
}

}  // namespace
