/*
 * Checks the screen writer against the fake PC: adapter detection, the CGA wait for retrace,
 * clipping at the edges of the screen, and the row and word helpers. A test sets the BIOS answers
 * first, then initialises the writer, draws, and reads back the video buffer or the port log. The
 * order matters because initialising is what picks the adapter, segment and snow setting. The fake
 * PC is a VGA in mode 3 unless told otherwise, so tests of the CGA path switch `answers_vga` off
 * beforehand.
 */
#include "screen/fast_write.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/console.h"
#include "tests/fakes.h"
#include "text/working.h"

namespace {

using fakes::AttrAt;
using fakes::CharAt;

class FastWriteTest : public fakes::SystemTest {};

// The fields up to `ega_bh` set what the fake BIOS answers; the last three are the results
// expected from the writer.
struct AdapterCase {
  const char* name;
  std::uint8_t mode;
  bool vga, mcga, ega;
  std::uint16_t ega_cx;
  std::uint8_t ega_bh;
  std::uint8_t adapter;
  std::uint16_t segment;
  std::uint8_t snow;
};

// The adapter numbers run 0 MDA, 1 CGA, 2 EGA, 3 MCGA, 4 VGA. The segment follows the mode, B000h
// for mode 7 and B800h otherwise, and only a CGA needs the snow check. An EGA counts only if its
// monitor type fits the mode: BH = 1 in mode 3 does not, so the mode decides and the result is 1.
TEST_F(FastWriteTest, DetectsEveryAdapterByTheProbesAndTheMode) {
  const AdapterCase cases[] = {
      {"VGA in mode 3", 3, true, false, false, 0, 0, 4, 0xB800, 0},
      {"VGA in mode 7", 7, true, false, false, 0, 0, 4, 0xB000, 0},
      {"MCGA", 3, false, true, false, 0, 0, 3, 0xB800, 0},
      {"EGA colour monitor in colour mode", 3, false, false, true, 0x0009, 0, 2, 0xB800, 0},
      {"EGA mono monitor in mode 7", 7, false, false, true, 0x0009, 1, 2, 0xB000, 0},
      {"EGA colour monitor while mode 7 is MDA", 7, false, false, true, 0x0009, 0, 0, 0xB000, 0},
      {"EGA mono monitor in colour mode is CGA", 3, false, false, true, 0x0009, 1, 1, 0xB800, 1},
      {"EGA monitor type above 1 falls to the mode", 3, false, false, true, 0x0009, 2, 1, 0xB800, 1},
      {"EGA answering CX FFFF gives no information", 3, false, false, true, 0xFFFF, 0, 1, 0xB800, 1},
      {"CGA answers no probe", 3, false, false, false, 0, 0, 1, 0xB800, 1},
      {"CGA in 40 columns", 1, false, false, false, 0, 0, 1, 0xB800, 1},
      {"MDA answers no probe", 7, false, false, false, 0, 0, 0, 0xB000, 0},
  };
  for (const AdapterCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Overwrites the installed fake in place, since `bios_` is a reference into `pc_`; this also
    // clears the previous case's call log.
    bios_ = fakes::FakeBios{};
    bios_.mode = c.mode;
    bios_.answers_vga = c.vga;
    bios_.answers_mcga = c.mcga;
    bios_.answers_ega = c.ega;
    bios_.ega_cx = c.ega_cx;
    bios_.ega_bh = c.ega_bh;
    screen::InitScreenWriter();
    EXPECT_EQ(screen::AdapterType, c.adapter);
    EXPECT_EQ(screen::VideoSegment, c.segment);
    EXPECT_EQ(screen::SnowCheck, c.snow);
    EXPECT_EQ(screen::CurrentMode, c.mode);
  }
}

TEST_F(FastWriteTest, ProbesInOrderWithTheirRegisters) {
  // With MCGA and EGA silent by default, no probe succeeds, so detection has to go through the
  // whole sequence.
  bios_.answers_vga = false;
  screen::DetectAdapter();
  ASSERT_EQ(bios_.calls.size(), 4u);
  EXPECT_EQ(bios_.calls[0].ax, 0x0F00);
  EXPECT_EQ(bios_.calls[1].ax, 0x1C00);
  // CX goes in as FFFFh, a value the table above treats as no information, so a BIOS that ignores
  // the call cannot be mistaken for one that answered.
  EXPECT_EQ(bios_.calls[1].cx, 0xFFFF);
  EXPECT_EQ(bios_.calls[2].ax, 0x1200);
  EXPECT_EQ(bios_.calls[2].Bl(), 0x32);
  EXPECT_EQ(bios_.calls[3].ax, 0x1200);
  // BL = 10h selects the service. BH = FFh is above 1, so it cannot pass for a monitor type if it
  // comes back unchanged.
  EXPECT_EQ(bios_.calls[3].bx, 0xFF10);
  EXPECT_EQ(bios_.calls[3].cx, 0xFFFF);
}

TEST_F(FastWriteTest, CgaWriteWaitsForRetraceWithInterruptsOff) {
  bios_.answers_vga = false;  // a CGA
  screen::InitScreenWriter();
  ASSERT_EQ(screen::SnowCheck, 1);
  // A retrace under way (bit 0), then display (0), then the next retrace.
  hardware_.status = {0x01, 0x00, 0x00, 0x01};
  hardware_.watched_offset = 0;
  screen::FastWrite("A", 1, 1, 0x1E);
  // Each word is attribute then character: 0720h is a blank in attribute 7, 1E41h an "A" in 1Eh.
  // The cell may change only after the last "in 01" and before "sti", which proves the store fell
  // inside a fresh retrace with interrupts off.
  const std::vector<std::string> expected = {
      "cli cell 0720", "in 01 cell 0720", "in 00 cell 0720", "in 00 cell 0720",
      "in 01 cell 0720", "sti cell 1E41",
  };
  EXPECT_EQ(hardware_.log, expected);
}

TEST_F(FastWriteTest, CgaWriteInVerticalRetraceGoesAtOnce) {
  bios_.answers_vga = false;
  screen::InitScreenWriter();
  // Bit 3 marks vertical retrace, where one read per character is enough. The "B" goes to the
  // second cell, so the watched first cell stays 0741h.
  hardware_.status = {0x08, 0x08};
  screen::FastWrite("AB", 1, 1, 7);
  const std::vector<std::string> expected = {"cli cell 0720", "in 08 cell 0720", "sti cell 0741",
                                             "cli cell 0741", "in 08 cell 0741", "sti cell 0741"};
  EXPECT_EQ(hardware_.log, expected);
}

TEST_F(FastWriteTest, EmptyTextStoresNothingAndReadsNoPort) {
  // The CGA path is chosen because it is the one that uses the port; empty text must not even
  // switch interrupts off.
  bios_.answers_vga = false;
  screen::InitScreenWriter();
  const auto before = platform::VideoMemory;
  screen::FastWrite("", 5, 5, 15);
  EXPECT_TRUE(hardware_.log.empty());
  EXPECT_EQ(platform::VideoMemory, before);
}

TEST_F(FastWriteTest, VgaWriteTouchesNoPort) {
  StartScreen();
  screen::FastWrite("Hello", 3, 4, 14);
  EXPECT_TRUE(hardware_.log.empty());
  // Column 4 is offset 3 in the string, so the five letters fill columns 4 to 8 and column 9 keeps
  // attribute 7.
  EXPECT_EQ(fakes::RowText(3).substr(3, 5), "Hello");
  EXPECT_EQ(AttrAt(3, 4), 14);
  EXPECT_EQ(AttrAt(3, 8), 14);
  EXPECT_EQ(AttrAt(3, 9), 7);
}

TEST_F(FastWriteTest, TextPastColumn80GoesOnInTheNextRow) {
  StartScreen();
  // The buffer is one run of cells without row breaks, so the cell after row 1, column 80 is row
  // 2, column 1.
  screen::FastWrite("xyz", 1, 79, 2);
  EXPECT_EQ(CharAt(1, 79), 'x');
  EXPECT_EQ(CharAt(1, 80), 'y');
  EXPECT_EQ(CharAt(2, 1), 'z');
  EXPECT_EQ(AttrAt(2, 1), 2);
}

TEST_F(FastWriteTest, TextEndsExactlyInTheLastCell) {
  StartScreen();
  // 49 + 32 - 1 = 80, so the last character takes the final cell and nothing is cut off.
  screen::FastWrite(std::string(32, '#'), 25, 49, 12);
  EXPECT_EQ(CharAt(25, 48), ' ');
  EXPECT_EQ(CharAt(25, 49), '#');
  EXPECT_EQ(CharAt(25, 80), '#');
  EXPECT_EQ(AttrAt(25, 80), 12);
}

TEST_F(FastWriteTest, WritesOutsideTheBufferAreCutOff) {
  StartScreen();
  const auto before = platform::VideoMemory;
  // Past the last cell, before the first, and huge coordinates: only cells
  // inside the buffer may change.
  screen::FastWrite(std::string(80, '!'), 25, 75, 4);
  screen::FastWrite("??", 0, 1, 4);
  screen::FastWrite("??", 300, 250, 4);
  screen::FastWrite("??", -5, -7, 4);
  screen::FastWriteText("??", 26, 1);
  // The count reaches far past the end, but only the last cell is left to change, from attribute 4
  // to 1.
  screen::ChangeAttribute(0xFFFF, 25, 80, 1);
  screen::WriteRow(200, 25, "??", 4);
  int changed = 0;
  for (std::size_t i = 0; i < platform::kVideoBytes; ++i) changed += before[i] != platform::VideoMemory[i];
  EXPECT_EQ(CharAt(25, 80), '!');
  EXPECT_EQ(AttrAt(25, 80), 1);
  EXPECT_EQ(changed, 6 * 2 + 0);  // row 25, columns 75 to 80; the attribute change hits 25,80 only
}

TEST_F(FastWriteTest, FastWriteLeavesTheCursor) {
  StartScreen();
  // Takes the column first, whereas FastWrite takes the row first.
  screen::GotoColumnRow(10, 12);
  screen::FastWrite("text", 1, 1, 15);
  EXPECT_EQ(screen::CursorColumn(), 10);
  EXPECT_EQ(screen::CursorRow(), 12);
}

TEST_F(FastWriteTest, FastWriteTextAndChangeAttributeStoreOneByteEach) {
  StartScreen();
  screen::FastWrite("abc", 2, 2, 3);
  screen::FastWriteText("XY", 2, 2);
  // Recolours columns 3 and 4 only, so column 2 keeps 3 from the first write, giving "3CC7" with
  // the untouched column 5. The count of 0 below must change nothing.
  screen::ChangeAttribute(2, 2, 3, 12);
  screen::ChangeAttribute(0, 2, 4, 1);
  EXPECT_EQ(fakes::RowText(2).substr(1, 3), "XYc");
  EXPECT_EQ(fakes::AttrRow(2).substr(1, 4), "3CC7");
}

TEST_F(FastWriteTest, MovesWordsToAndFromTheScreen) {
  StartScreen();
  const std::uint16_t words[3] = {0x1E41, 0x1E42, 0x1E43};
  // The offset is in bytes and the count in words: 160 bytes are 80 cells, so this starts at row
  // 2, column 1.
  screen::MoveToScreen(words, {0xB800, 160}, 3);
  EXPECT_EQ(fakes::RowText(2).substr(0, 3), "ABC");
  std::uint16_t back[3] = {};
  screen::MoveFromScreen({0xB800, 160}, back, 3);
  EXPECT_EQ(back[2], 0x1E43);
  // Offset 3998 is row 25, column 80, the last of 25 * 160 = 4000 bytes.
  screen::MoveToScreen(words, {0xB800, 3998}, 3);  // only the first word lands
  EXPECT_EQ(CharAt(25, 80), 'A');
}

struct WriteRowCase {
  const char* name;
  int col;
  std::string text;
  int attr;
  std::string chars;  // row 7 after the call
  std::string attrs;
};

// Blanks in attribute 0 follow the text up to column 79, and column 80 is left alone. Text of 30
// characters at column 38 ends at column 67, leaving 68 to 79, or 12 blanks.
TEST_F(FastWriteTest, WriteRowBlanksUpToColumn79) {
  const WriteRowCase cases[] = {
      {"empty text at column 1", 1, "", 0, std::string(79, ' ') + "#", std::string(79, '0') + "E"},
      {"old value at column 38", 38, std::string(30, 'v'), 2,
       std::string(37, '#') + std::string(30, 'v') + std::string(12, ' ') + "#",
       std::string(37, 'E') + std::string(30, '2') + std::string(12, '0') + "E"},
      {"column 80 blanks nothing", 80, "Z", 9, std::string(79, '#') + "Z",
       std::string(79, 'E') + "9"},
  };
  for (const WriteRowCase& c : cases) {
    SCOPED_TRACE(c.name);
    StartScreen();
    // Fills the whole row with "#" in attribute 14 ("E"), so any cell the call leaves alone can be
    // told from one it blanked.
    screen::FastWrite(std::string(80, '#'), 7, 1, 14);
    screen::WriteRow(c.col, 7, c.text, c.attr);
    EXPECT_EQ(fakes::RowText(7), c.chars);
    EXPECT_EQ(fakes::AttrRow(7), c.attrs);
  }
}

TEST_F(FastWriteTest, WriteRowOfInputBufferStillWritesIt) {
  StartScreen();
  text::InputBuffer.Assign("from the buffer");
  // The text passed in is the shared buffer that the call itself leaves as 79 blanks, so WriteRow
  // must not lose the text to its own blanking before it reaches the screen.
  screen::WriteRow(1, 23, text::InputBuffer, 9);
  EXPECT_EQ(fakes::RowText(23).substr(0, 15), "from the buffer");
  EXPECT_EQ(text::InputBuffer.View(), std::string(79, ' '));
}

}  // namespace
