/*
 * Checks the steps that turn a PC text screen into what a terminal is sent: the look made from an
 * attribute byte, the attribute each cell goes out in, the wrapping of a notice, and the terminal
 * modes requested and later put back. Most tests run tables through plain calls; the ShownRow
 * tests first write to the screen with FastWrite and then read row 1. A TerminalModes object is
 * built from RequestsFor, gives its opening string with Start, learns from answers through Take,
 * and returns the restoring string from Finish.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/color_look.h"
#include "platform/core/screen_mirror.h"
#include "platform/core/shown_row.h"
#include "platform/core/terminal_modes.h"
#include "platform/core/word_wrap.h"
#include "screen/fast_write.h"
#include "tests/fakes.h"

namespace {

using platform::PaletteMode;

TEST(LookOfTest, ColorsAndAttributesByPalette) {
  struct Row {
    const char* name;
    PaletteMode palette;
    bool color;
    std::uint8_t attr;
    // The values stand for foreground, background, bold, blink and reverse, in that order; a
    // colour of -1 means that none is sent.
    platform::SentLook look;
  };
  // Looked up by PC colour number, so the VGA rows pin which colour is chosen and not its number
  // in the 256-colour palette.
  const int vga_white = platform::Vga256Color(15);
  const int vga_black = platform::Vga256Color(0);
  const int vga_yellow = platform::Vga256Color(14);
  const int vga_blue = platform::Vga256Color(1);
  // The low four bits of an attribute are the foreground, the next three the background and the
  // top bit blink, so 0x9E is blinking 14 on 1. Terminals number red and blue the other way round
  // from the PC: PC blue 1 becomes 4 and PC yellow 14 becomes 11. With eight colours that 11 is
  // sent as 3 in bold.
  const Row rows[] = {
      {"white on black, VGA", PaletteMode::kVga, true, 0x0F, {vga_white, vga_black}},
      {"yellow on blue, VGA", PaletteMode::kVga, true, 0x1E, {vga_yellow, vga_blue}},
      {"blink apart from the colours", PaletteMode::kVga, true, 0x9E,
       {vga_yellow, vga_blue, false, true}},
      {"16 colours: bright yellow on blue", PaletteMode::kTerminal, true, 0x1E, {11, 4}},
      {"8 colours: bright is bold", PaletteMode::kEight, true, 0x1E, {3, 4, true}},
      {"8 colours: black on black", PaletteMode::kEight, true, 0x00, {0, 0}},
      {"no colours: black background is plain", PaletteMode::kTerminal, false, 0x0F, {}},
      {"no colours: any other background reversed", PaletteMode::kTerminal, false, 0x70,
       {-1, -1, false, false, true}},
      {"no colours: blink kept", PaletteMode::kTerminal, false, 0x87,
       {-1, -1, false, true, false}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const platform::SentLook look = platform::LookOf(row.palette, row.color, row.attr);
    EXPECT_EQ(look.fg, row.look.fg);
    EXPECT_EQ(look.bg, row.look.bg);
    EXPECT_EQ(look.bold, row.look.bold);
    EXPECT_EQ(look.blink, row.look.blink);
    EXPECT_EQ(look.reverse, row.look.reverse);
  }
}

class ShownRowTest : public fakes::SystemTest {};

// The attribute each cell of row 1 is sent in, as hex digits (0-F) or '*'.
std::string SentAttrs(PaletteMode palette) {
  std::string attrs;
  for (const platform::ShownCell& cell : platform::ShownRow(palette, 1)) {
    // The digits are indexed by the attribute, so one of 16 or more, such as 0x1E, has to become
    // '*' or the index would run past the string.
    attrs += cell.attr < 16 ? "0123456789ABCDEF"[cell.attr] : '*';
  }
  return attrs;
}

TEST_F(ShownRowTest, BlanksBetweenGlyphsRunOnInTheColorBeforeThem) {
  screen::FastWrite("ab", 1, 3, 0x0E);
  screen::FastWrite("   ", 1, 5, 0x02);  // blanks in another foreground
  screen::FastWrite("c", 1, 8, 0x0C);
  // The blanks in columns 5 to 7 were written in 2 but go out in the E of "ab" before them.
  // Columns 1, 2, 9 and 10 were not written: they are expected in F with the VGA palette and in 0
  // with eight colours, so the C of the last glyph does not run on past it.
  EXPECT_EQ(SentAttrs(PaletteMode::kVga).substr(0, 10), "FFEEEEECFF");
  EXPECT_EQ(SentAttrs(PaletteMode::kEight).substr(0, 10), "00EEEEEC00");
}

TEST_F(ShownRowTest, BlanksKeepTheirBackground) {
  screen::FastWrite("x", 1, 1, 0x1E);
  screen::FastWrite("  ", 1, 2, 0x40);  // red background: shown as such
  screen::FastWrite("y", 1, 4, 0x1E);
  const platform::ShownLine line = platform::ShownRow(PaletteMode::kVga, 1);
  // The line counts from 0, so line[1] is column 2. The mask keeps the background bits and leaves
  // open which foreground the blanks are sent in.
  EXPECT_EQ(line[1].attr & 0x70, 0x40);
  EXPECT_EQ(line[2].attr & 0x70, 0x40);
}

}  // namespace

namespace {

// The size notice in lines: whole words, at every width; a word is cut only
// where it is longer than a whole line.
TEST(WrapWordsTest, BreaksAtSpacesAndCutsOnlyWordsLongerThanALine) {
  struct Row {
    const char* name;
    const char* text;
    int width;
    std::vector<std::string> lines;
  };
  // "Please enlarge it." has 18 characters, so width 17 already moves the last word down. Two
  // spaces count as one and a trailing space is dropped, which lets the five characters of "a  b "
  // fit width 3. Empty text gives no lines at all, not one empty line.
  const Row rows[] = {
      {"fits on one line", "Please enlarge it.", 18, {"Please enlarge it."}},
      {"one character short", "Please enlarge it.", 17, {"Please enlarge", "it."}},
      {"a word as long as the line", "Please enlarge it.", 7, {"Please", "enlarge", "it."}},
      {"a word longer than the line is cut", "Please enlarge", 3, {"Ple", "ase", "enl", "arg", "e"}},
      {"width 1", "ab c", 1, {"a", "b", "c"}},
      {"spaces run together", "a  b ", 3, {"a b"}},
      {"nothing", "", 10, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(platform::WrapWords(row.text, row.width), row.lines);
  }
}

// At every width from 1 to 79 the notice's lines hold its words whole (but
// where a word is longer than the width) and no line is longer than it.
TEST(WrapWordsTest, NoticeKeepsItsWordsAtEveryWidth) {
  const std::string notice =
      "tnvedit needs an 80 x 25 terminal; this one is 12 x 5. Please enlarge it.";
  for (int width = 1; width <= 79; ++width) {
    SCOPED_TRACE(width);
    const std::vector<std::string> lines = platform::WrapWords(notice, width);
    std::string joined;
    for (const std::string& line : lines) {
      EXPECT_LE(line.size(), static_cast<std::size_t>(width)) << line;
      EXPECT_FALSE(line.starts_with(' ') || line.ends_with(' ')) << line;
      if (width >= 9) joined += (joined.empty() ? "" : " ") + line;  // "terminal;" is 9
    }
    // Below 9 a cut word would gain a space where its pieces are joined, so only the length and
    // edge checks apply there.
    if (width >= 9) {
      EXPECT_EQ(joined, notice);
    }
  }
}

// Which terminals are asked for what, by the family of their type.
TEST(TerminalModesTest, RequestsByTerminalFamily) {
  struct Row {
    const char* term;
    // Second argument of RequestsFor. In the table foot has it set and is expected to mark pastes,
    // while linux and vt220 have it clear and get nothing.
    bool described_marks;
    bool alt_and_wheel;
    bool asks;
    bool marks_pastes;
  };
  // Setting modes and asking about them are separate: the screen and rxvt types have alt_and_wheel
  // without asks, so their modes are changed with no question sent first.
  const Row rows[] = {
      {"xterm-256color", true, true, true, true},
      {"xterm", false, true, true, true},
      {"xterm-kitty", false, true, true, true},
      {"tmux-256color", false, true, true, true},
      {"screen-256color", false, true, false, true},
      {"rxvt-unicode-256color", false, true, false, true},
      {"vte-256color", false, true, true, true},
      {"linux", false, false, false, false},
      {"vt220", false, false, false, false},
      {"foot", true, false, false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.term);
    const platform::TerminalRequests requests =
        platform::RequestsFor(row.term, row.described_marks);
    EXPECT_EQ(requests.alt_and_wheel, row.alt_and_wheel);
    EXPECT_EQ(requests.asks, row.asks);
    EXPECT_EQ(requests.marks_pastes, row.marks_pastes);
  }
}

// The modes are put back as the terminal said they stood; without an answer
// (or with "not known"), to their default, off.
TEST(TerminalModesTest, PutsBackWhatTheTerminalAnsweredElseTheDefault) {
  using platform::TerminalReport;
  using Kind = TerminalReport::Kind;
  struct Row {
    const char* name;
    std::vector<TerminalReport> answers;
    std::string finish;
  };
  // A mode answer carries the mode number and its state: 1 set, 2 reset, 3 set for good, 0 not
  // known. Modes answered with 1 or 3 go into the list ending in h, the others into the one ending
  // in l. Mode 2004 is not among the questions, so it is switched off in every row.
  const Row rows[] = {
      {"no answer", {}, "\x1b[?1036;1039;1007;2004l"},
      {"1036 and 1007 were set",
       {{Kind::kMode, 1036, 1}, {Kind::kMode, 1039, 2}, {Kind::kMode, 1007, 1},
        {Kind::kDeviceAttributes, 0, 0}},
       "\x1b[?1036;1007h\x1b[?1039;2004l"},
      {"set for good, not known", {{Kind::kMode, 1039, 3}, {Kind::kMode, 1036, 0}},
       "\x1b[?1039h\x1b[?1036;1007;2004l"},
      {"an answer after the device attributes is none of ours",
       {{Kind::kDeviceAttributes, 0, 0}, {Kind::kMode, 1036, 1}},
       "\x1b[?1036;1039;1007;2004l"},
      {"only the first answer counts", {{Kind::kMode, 1007, 1}, {Kind::kMode, 1007, 2}},
       "\x1b[?1007h\x1b[?1036;1039;2004l"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A new object for each row, since earlier answers decide what Finish returns.
    platform::TerminalModes modes(platform::RequestsFor("xterm-256color", true));
    // The questions come before the changes, so the answers tell how the modes stood beforehand.
    // The device attributes request, ESC [c, is the last question, which lets its answer mark the
    // end of the others. Mode 1007 is switched off while the other three go on.
    EXPECT_EQ(modes.Start(),
              "\x1b[?1036$p\x1b[?1039$p\x1b[?1007$p\x1b[c\x1b[?1036;1039;2004h\x1b[?1007l");
    for (const TerminalReport& answer : row.answers) modes.Take(answer);
    EXPECT_EQ(modes.Finish(), row.finish);
  }
}

// Answers are due from the questions until the device attributes come back;
// a terminal not asked owes none.
TEST(TerminalModesTest, AnswersAreDueUntilTheDeviceAttributes) {
  platform::TerminalModes asked(platform::RequestsFor("xterm", false));
  // Start has not been called here: answers count as due from construction on.
  EXPECT_TRUE(asked.AnswersDue());
  asked.Take({platform::TerminalReport::Kind::kMode, 1036, 2});
  EXPECT_TRUE(asked.AnswersDue());
  asked.Take({platform::TerminalReport::Kind::kDeviceAttributes, 0, 0});
  EXPECT_FALSE(asked.AnswersDue());

  const platform::TerminalModes screen(platform::RequestsFor("screen-256color", false));
  EXPECT_FALSE(screen.AnswersDue());
  // Without questions only the changes are sent, and Finish has no answers to go by, so it
  // switches all four modes off.
  EXPECT_EQ(screen.Start(), "\x1b[?1036;1039;2004h\x1b[?1007l");
  EXPECT_EQ(screen.Finish(), "\x1b[?1036;1039;1007;2004l");
  const platform::TerminalModes linux_console(platform::RequestsFor("linux", false));
  // This type gets no requests, so nothing is sent at the start and nothing needs putting back.
  EXPECT_EQ(linux_console.Start(), "");
  EXPECT_EQ(linux_console.Finish(), "");
}

}  // namespace
