/*
 * Runs the main menu on a fake screen and keyboard and compares text, colours and cursor with what
 * a user should see. The drawing tests call MainMenuScreen alone; the answer tests queue keys
 * first and then let MainMenu or the whole editor read them. A wrong answer must be asked again on
 * the same screen, 1 and 2 must lead back to a freshly drawn menu, and 3 must end it. The path
 * shown on the screen comes from global data, which is reset for each path tried.
 */
#include "shell/main_menu.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "data/menu_data.h"
#include "screen/console.h"
#include "screen/fast_write.h"
#include "tests/fakes.h"
#include "text/working.h"

namespace {

using fakes::ScreenText;

class MainMenuTest : public fakes::SystemTest {};

TEST_F(MainMenuTest, DrawsTheWholeMenuInItsColors) {
  StartScreen();
  shell::MainMenuScreen();
  // Rows 1 to 9, each padded to 80 columns. The blanks at the line ends are part of the
  // comparison, so an editor that strips them breaks the test.
  const std::string expected = std::string(80, ' ') + "\n" +
                               R"(                   Tarnavo Menus -- Data File Editor                            
                                                                                
                        1)   Edit menu entries                                  
                        2)   Configure TNV                                      
                        3)   Exit Editor                                        
                                                                                
                                                                                
                   Your choice:                                                 
)";
  EXPECT_EQ(ScreenText().substr(0, expected.size()), expected);
  // One hex digit for each column: 19 cells before the title, 33 for its characters and 28 after
  // it make 80.
  EXPECT_EQ(fakes::AttrRow(2), std::string(19, '7') + std::string(33, 'F') + std::string(28, '7'));
  EXPECT_EQ(fakes::AttrRow(4), std::string(24, '7') + "EEEE7" + std::string(17, '3') +
                                   std::string(34, '7'));
  // The 13 cells are the 12 characters of the prompt and the blank behind it, which puts the
  // answer in column 33.
  EXPECT_EQ(fakes::AttrRow(9), std::string(19, '7') + std::string(13, 'A') + std::string(48, '7'));
  const std::string maker_lines[] = {shell::kMakerLines[0], shell::kMakerLines[1],
                                     "Edits TNV_DATA.DAT in the current directory"};
  for (int row = 17; row <= 19; ++row) {
    SCOPED_TRACE(row);
    const std::string& line = maker_lines[row - 17];
    // The text starts in column 26, which leaves 55 of the 80 columns for it.
    EXPECT_EQ(fakes::RowText(row), std::string(25, ' ') + line + std::string(55 - line.size(), ' '));
    EXPECT_EQ(fakes::AttrAt(row, 26), 9);
  }
}

// Row 19 names the file being edited as it was given, marked when the save
// is to make it, its start cut where it is too long for the row.
TEST_F(MainMenuTest, TheThirdMakerLineNamesTheFile) {
  struct Row {
    const char* name;
    std::string path;  // as given; "" for none
    bool fresh;
    std::string line;
  };
  // This path has 67 characters. With "Edits " (6), "..." (3) and " (new)" (6) taken from the 55
  // columns, 40 are left, so the row shows the last 40 characters of the path.
  const std::string deep = "/srv/images/" + std::string(40, 'd') + "/c/TNV_DATA.DAT";
  const Row rows[] = {
      {"no PATH, a new file", "", true, "Edits TNV_DATA.DAT in the current directory (new)"},
      {"a directory", "/srv/dos/c/TNV_DATA.DAT", false, "Edits /srv/dos/c/TNV_DATA.DAT"},
      {"just fits",
       std::string(49, 'x'),
       false,
       "Edits " + std::string(49, 'x')},
      {"too long, new",
       deep,
       true,
       "Edits ..." + deep.substr(deep.size() - 40) + " (new)"},
      {"characters outside code page 437 and control characters",
       "caf\xc3\xa9/\xe2\x82\xac\n\xff.dat",
       false,
       "Edits caf\xc3\xa9/???.dat"},  // the screen's glyphs in UTF-8
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    data::ResetMenuData();
    if (!row.path.empty()) data::UseDataFile(row.path, row.path);
    data::DataFile.Fresh = row.fresh;
    StartScreen();
    shell::MainMenuScreen();
    // Counts characters, not bytes, by leaving out UTF-8 continuation bytes (10xxxxxx). The last
    // row's line has 19 bytes but 18 characters, so 37 blanks must follow it.
    const auto characters = std::count_if(row.line.begin(), row.line.end(),
                                          [](char c) { return (c & 0xC0) != 0x80; });
    EXPECT_EQ(fakes::RowText(19).substr(25), row.line + std::string(55 - characters, ' '));
  }
}

TEST_F(MainMenuTest, ThreeEndsTheMenu) {
  StartScreen();
  keyboard_.Type("3\r");
  shell::MainMenu();
  // The Enter must be taken along with the 3, or it would be left over for whatever reads the
  // keyboard next.
  EXPECT_TRUE(keyboard_.codes.empty());
}

}  // namespace

namespace {

struct AnswerCase {
  const char* name;
  std::string keys;   // typed after the menu is first drawn
  bool redrawn;       // the menu was drawn afresh before the keys ran out
};

// Types the keys into the main menu, marking the screen after the first key;
// a redraw clears the mark.
TEST_F(MainMenuTest, RejectedAnswersAreAskedAgainWithoutRedraw) {
  using namespace std::string_literals;
  // Alt-n arrives as 0 and 49, and 49 is also the character 1, hence the choice it makes. Its row
  // needs the s suffix, since a plain literal would end at the leading nul.
  const AnswerCase cases[] = {
      {"four", "4\r", false},
      {"zero", "0\r", false},
      {"enter alone", "\r\r", false},
      {"letter", "a\r", false},
      {"blank", " \r", false},
      {"ctrl-c and ctrl-z", "\x03\x1A\r", false},
      {"second key ignored", "41\r", false},
      {"one returns to a fresh menu", "1\r0\r", true},
      {"two returns to a fresh menu", "2\r5\r", true},
      {"backspace then one", "4\b1\r0\r", true},
      {"alt-n chooses one", "\0\x31\r0\r"s, true},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.name);
    StartScreen();
    keyboard_.codes.clear();
    // The hook below writes its mark when the count is 1, so the count has to start again for each
    // row.
    keyboard_.reads = 0;
    keyboard_.Type(c.keys);
    keyboard_.after_read = [](long reads) {
      if (reads == 1) screen::FastWrite("mark", 12, 1, 4);
    };
    // None of these answers ends the menu, so the run stops only because the keys run out.
    EXPECT_TRUE(RunUntilKeysRunOut([] { shell::MainMenu(); }));
    EXPECT_EQ(fakes::RowText(12).substr(0, 4), c.redrawn ? "    " : "mark");
    // The blanks after the prompt show that a refused answer was wiped before the question was put
    // again.
    EXPECT_EQ(fakes::RowText(9).substr(19, 15), "Your choice:   ");
    EXPECT_EQ(screen::CursorColumn(), 33);
    EXPECT_EQ(screen::CursorRow(), 9);
  }
}

TEST_F(MainMenuTest, ProgramSavesOnThreeAndEndsWithZero) {
  keyboard_.Type("3\r");
  try {
    shell::RunEditor();
    FAIL() << "the program did not end";
  } catch (const fakes::ProgramEnded& ended) {
    EXPECT_EQ(ended.code, 0);
    // An end through a runtime error would carry its report here.
    EXPECT_EQ(ended.report, "");
  }
  EXPECT_FALSE(screen::BreakCheck);
  // A blank screen in white (the colour set for the answer) with the cursor home.
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(fakes::RowText(row), std::string(80, ' '));
  EXPECT_EQ(fakes::AttrRow(1), std::string(80, 'F'));
  EXPECT_EQ(screen::CursorColumn(), 1);
  EXPECT_EQ(screen::CursorRow(), 1);
}

}  // namespace
