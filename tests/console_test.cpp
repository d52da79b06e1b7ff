/*
 * Runs the console calls against fake video memory and a fake BIOS, then reads back cells,
 * attributes, mode and cursor. TextAttr is shared by the colour and clearing calls, so tests set
 * it before relying on it. Columns and rows count from 1, offsets in video memory from 0.
 */
#include "screen/console.h"

#include <gtest/gtest.h>

#include "screen/fast_write.h"
#include "tests/fakes.h"

namespace {

class ConsoleTest : public fakes::SystemTest {};

TEST_F(ConsoleTest, StartUpTakesTheAttributeUnderTheCursorWithoutBlink) {
  platform::Cursor.column = 5;
  platform::Cursor.row = 3;
  // Column 5 of row 3 is cell 2 * 80 + 4 = 164; its attribute is the odd byte, 329. Dropping blink
  // (bit 7) turns 9Eh into 1Eh.
  platform::PokeByte(0xB800, (2 * 80 + 4) * 2 + 1, 0x9E);  // blinking yellow on blue
  screen::InitConsole();
  EXPECT_EQ(screen::TextAttr, 0x1E);
  EXPECT_TRUE(screen::BreakCheck);
}

TEST_F(ConsoleTest, GraphicsModeIsSwitchedToColorText) {
  const std::pair<std::uint8_t, std::uint8_t> cases[] = {{0x13, 3}, {4, 3}, {7, 7}, {2, 2}, {3, 3}};
  for (const auto& [mode, after] : cases) {
    SCOPED_TRACE(mode);
    bios_.mode = mode;
    screen::InitConsole();
    EXPECT_EQ(bios_.mode, after);
  }
}

TEST_F(ConsoleTest, SetTextColorKeepsTheBackground) {
  screen::TextAttr = 0x17;
  screen::SetTextColor(12);
  EXPECT_EQ(screen::TextAttr, 0x1C);
  // Adding 16 asks for blink, which lands in bit 7: 1Ch becomes 9Fh. The next call, without it,
  // must clear that bit again.
  screen::SetTextColor(15 + 16);
  EXPECT_EQ(screen::TextAttr, 0x9F);
  screen::SetTextColor(2);
  EXPECT_EQ(screen::TextAttr, 0x12);
}

TEST_F(ConsoleTest, ClearingUsesTheCurrentAttribute) {
  StartScreen();
  screen::FastWrite(std::string(80, 'x'), 4, 1, 14);
  screen::TextAttr = 0x1F;
  // Clearing includes the cursor's own column: 75 to 80 go blank, 74 cells stay.
  screen::GotoColumnRow(75, 4);
  screen::ClearToLineEnd();
  EXPECT_EQ(fakes::RowText(4), std::string(74, 'x') + std::string(6, ' '));
  EXPECT_EQ(fakes::AttrRow(4), std::string(74, 'E') + std::string(6, '*'));
  EXPECT_EQ(fakes::AttrAt(4, 80), 0x1F);
  EXPECT_EQ(fakes::CharAt(5, 1), ' ');
  EXPECT_EQ(screen::CursorColumn(), 75);

  screen::ClearScreen();
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(fakes::RowText(row), std::string(80, ' '));
  EXPECT_EQ(fakes::AttrAt(25, 80), 0x1F);
  EXPECT_EQ(screen::CursorColumn(), 1);
  EXPECT_EQ(screen::CursorRow(), 1);
}

TEST_F(ConsoleTest, WriteCharShowsAtTheCursorAndMovesRight) {
  StartScreen();
  screen::SetTextColor(15);
  screen::GotoColumnRow(80, 2);
  screen::WriteChar('Q');
  EXPECT_EQ(fakes::CharAt(2, 80), 'Q');
  EXPECT_EQ(fakes::AttrAt(2, 80), 15);
  // Column 81 is past the row: the cursor does not wrap.
  EXPECT_EQ(screen::CursorColumn(), 81);
  screen::WriteChar('R');  // off the row: nothing is stored
  EXPECT_EQ(fakes::CharAt(3, 1), ' ');
}

}  // namespace
