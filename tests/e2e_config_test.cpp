// The real tnvedit sets the menu shell's settings: one visit to each dialog of
// the options menu, the colour sample as the terminal shows it, the settings
// saved at exit, and the terminal's own palette on request.
#include <gtest/gtest.h>
#include <vterm.h>

#include <string>
#include <vector>

#include "platform/core/palette.h"
#include "tests/e2e/e2e_fixture.h"

namespace {

using e2e::ExitStatus;
using e2e::PlacedText;

class ConfigEndToEndTest : public e2e::E2eTest {};

// Title, delay, pages, then colours, in one run: the sample shows each
// element in its chosen colour, and the save changes records 1 to 3 in
// exactly the settings' bytes.
TEST_F(ConfigEndToEndTest, EachDialogOnceThenSaveChangesOnlyTheSettings) {
  std::string original = e2e::VariedDataFile(3);
  const int loaded_colors[5] = {12, 2, 14, 5, 15};  // Border, Description, Number, Title, Status
  for (int i = 0; i < 5; ++i) e2e::PutWord(original, 1, i * 2, loaded_colors[i]);
  e2e::WriteFile(DataFile(), original);
  const std::string new_title = "Tarnavo at the office";

  auto term = StartAtMenu();
  term->Send("2\r");
  ASSERT_TRUE(term->WaitForText("Tarnavo Menu Options")) << term->ScreenText();
  term->Send("2\r");
  ASSERT_TRUE(term->WaitForText("Old system title:")) << term->ScreenText();
  term->Send(new_title + "\r");
  term->Send("3\r");
  ASSERT_TRUE(term->WaitForText("keypresses before it blanks the screen?")) << term->ScreenText();
  term->Send("7\r");

  EXPECT_EQ(term->CursorShape(), VTERM_PROP_CURSORSHAPE_BLOCK) << "before the page count dialog";
  term->Send("4\r");
  ASSERT_TRUE(term->WaitForText("Tarnavo menus can handle")) << term->ScreenText();
  EXPECT_TRUE(term->WaitFor([&] {
    return term->CursorShape() == VTERM_PROP_CURSORSHAPE_UNDERLINE;
  })) << "cursor shape "
      << term->CursorShape();
  term->Send("3\r");

  term->Send("1\r");
  ASSERT_TRUE(term->WaitForText("SAMPLE SCREEN")) << term->ScreenText();
  // Border 12 + 3 = 15, Title kept, Status 15 + 1 = 0 (black on black),
  // Numbers kept, Descriptions 2 + 2 = 4; the last Enter is still to come.
  term->Send("   \r\r \r\r  ");
  const std::vector<PlacedText> sample = {
      {17, 49, "╔══", 15},
      {18, 80, "║", 15},
      {25, 49, "╚", 15},
      {25, 80, "╝", 15},
      {18, 62, "Title", 5},
      {23, 60, "(INPUT)", 5},
      {19, 51, "Time &         Date", 0},
      {23, 51, "Options:", 0},
      {24, 51, "Quit    Next    Previous", 0},
      {20, 51, "1", 14},
      {22, 66, "6", 14},
      {20, 53, "Description", 4},
      {22, 68, "Entries", 4},
      {22, 2, "-->", 7},
  };
  if (!term->WaitFor([&] { return e2e::TextsShown(*term, sample); })) {
    e2e::ExpectTextsShown(*term, sample);
  }

  term->Send("\r");
  ASSERT_TRUE(term->WaitFor([&] {
    return term->ScreenText().find("SAMPLE SCREEN") == std::string::npos &&
           term->RowText(1).find("Tarnavo Menu Options") != std::string::npos;
  })) << term->ScreenText();
  term->Send("5\r");
  ASSERT_TRUE(term->WaitFor([&] { return e2e::IsMenuPicture(term->ScreenText()); }))
      << term->ScreenText();
  EXPECT_EQ(term->CursorShape(), VTERM_PROP_CURSORSHAPE_UNDERLINE) << "the shape stays for the run";
  term->Send("3\r");
  ASSERT_EQ(term->WaitExit(), ExitStatus::Code(0));

  std::string expected = original;
  const int saved_colors[5] = {15, 4, 14, 5, 0};  // Border, Description, Number, Title, Status
  for (int i = 0; i < 5; ++i) e2e::PutWord(expected, 1, i * 2, saved_colors[i]);
  e2e::PutText(expected, 2, 0, new_title);
  e2e::PutWord(expected, 3, 0, 7);  // ScreenDelay
  e2e::PutWord(expected, 3, 2, 2);  // LastPageIndex: three pages
  EXPECT_EQ(e2e::DataFileDifferences(e2e::ReadFile(DataFile()), expected), "");
}

// With --palette=terminal every colour of the main menu is the terminal's own
// ANSI colour (bright yellow is 11), not an entry of the 256-colour palette.
TEST_F(ConfigEndToEndTest, TerminalPaletteShowsMenuInAnsiColors) {
  e2e::PtyOptions options = Options();
  options.args = {"--palette=terminal"};
  auto term = StartAtMenu(options);
  for (const PlacedText& t : e2e::MenuTexts()) {
    SCOPED_TRACE(t.text);
    for (int col = t.column; col < t.column + static_cast<int>(t.text.size()); ++col) {
      const e2e::CellLook look = term->CellColors(t.row, col);
      if (t.text[static_cast<std::size_t>(col - t.column)] != ' ') {  // a blank shows no foreground
        EXPECT_TRUE(look.fg.is_indexed) << "column " << col;
        EXPECT_EQ(look.fg.index, platform::AnsiColor(t.color)) << "column " << col;
      }
      EXPECT_TRUE(look.bg.is_indexed) << "column " << col;
      EXPECT_EQ(look.bg.index, 0) << "column " << col;
    }
  }
  EXPECT_EQ(term->CellColors(4, 25).fg.index, 11) << "yellow \"1)  \" is ANSI bright yellow";
}

}  // namespace
