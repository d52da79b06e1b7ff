// The presenter as a terminal shows it: blanks are sent in whatever colour
// costs least, but never with another background than the one written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/palette.h"
#include "tests/e2e/pty_terminal.h"

namespace {

namespace fs = std::filesystem;

// The PC background colour (0 to 7) a cell shows, or -1 for none of them.
int ShownBackground(const e2e::CellLook& look) {
  if (look.bg.is_default) return 0;
  for (int pc = 0; pc < 8; ++pc) {
    if (look.bg.is_indexed && look.bg.index == platform::Vga256Color(pc)) return pc;
  }
  return -1;
}

class PresenterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = (fs::temp_directory_path() / "tnvedit-e2e-XXXXXX").string();
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    dir_ = name;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Writes a data file whose five colour settings are `colours`, in the order
  // the file keeps them: border, descriptions, entry numbers, title, time/date.
  void WriteColors(const int (&colors)[5]) {
    std::string bytes(93 * 93, '\0');
    for (int i = 0; i < 5; ++i)
      bytes[static_cast<std::size_t>(i) * 2] = static_cast<char>(colors[i]);
    std::ofstream(dir_ / "TNV_DATA.DAT", std::ios::binary) << bytes;
  }

  fs::path dir_;
};

// Row 19 of the colour editor's sample: the border at columns 49 and 80 on
// blue, "Time &         Date" at 51 to 69 on green, and between them cells
// that the options menu cleared to black. A blank may borrow the colour of
// the glyph before it only where the backgrounds agree.
TEST_F(PresenterTest, BlanksBesideColoredGlyphsKeepTheirOwnBackground) {
  WriteColors({0x1F, 0x5E, 0x3E, 0x4E, 0x2F});
  e2e::PtyOptions options;
  options.binary = TNVEDIT_BINARY;
  options.working_directory = dir_.string();
  e2e::PtyTerminal term(options);
  ASSERT_TRUE(term.WaitForText("Your choice:")) << term.ScreenText();
  term.Send("2\r");
  ASSERT_TRUE(term.WaitForText("Your Choice:")) << term.ScreenText();
  term.Send("1\r");
  const auto expected = [](int col) {
    if (col == 49 || col == 80) return 1;  // border
    if (col >= 51 && col <= 69) return 2;  // time and date, blanks inside included
    return 0;                              // cleared
  };
  // The frame may reach the terminal in several writes: wait for its last cell.
  ASSERT_TRUE(term.WaitFor([&] {
    return term.RowText(19).find("Time &         Date") != std::string::npos &&
           ShownBackground(term.CellColors(19, 80)) == expected(80);
  })) << term.ScreenText();

  for (int col = 45; col <= 80; ++col) {
    EXPECT_EQ(ShownBackground(term.CellColors(19, col)), expected(col)) << "column " << col;
  }
}

// The main menu's colours are sent as they change: the black background
// once, for the clear, and each text's foreground alone; the frame does not
// end by putting default colours back, which the next frame would undo.
TEST_F(PresenterTest, FirstFrameSendsOnlyTheColorsThatChange) {
  WriteColors({0x0F, 0x03, 0x0E, 0x0F, 0x0A});
  e2e::PtyOptions options;
  options.binary = TNVEDIT_BINARY;
  options.working_directory = dir_.string();
  e2e::PtyTerminal term(options);
  ASSERT_TRUE(term.WaitFor([&] {
    return term.RowText(19).find("Edits TNV_DATA.DAT") != std::string::npos &&
           term.CursorPosition() == e2e::CursorPos{9, 33};
  })) << term.ScreenText();
  term.Pump(e2e::Duration{100});
  const std::string& raw = term.RawOutput();
  const auto count = [&raw](const std::string& what) {
    int n = 0;
    for (std::size_t at = raw.find(what); at != std::string::npos; at = raw.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("\x1b[48;5;"), 1) << "background sent again without a change";
  const std::size_t clear = raw.find("\x1b[2J");
  ASSERT_NE(clear, std::string::npos);
  EXPECT_EQ(raw.find("\x1b[m", clear), std::string::npos) << "attributes reset after the clear";
  EXPECT_EQ(raw.find("\x1b[39;49m", clear), std::string::npos) << "colours reset after the clear";
}

}  // namespace
