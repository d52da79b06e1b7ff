#include "platform/core/presenter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/fast_write.h"
#include "tests/fakes.h"

namespace {

using platform::PaletteMode;

TEST(ColourPairTest, PairsAndBoldByPalette) {
  struct Row {
    const char* name;
    PaletteMode palette;
    std::uint8_t attr;
    short pair;
    bool bold;
  };
  const Row rows[] = {
      {"white on black is the default pair", PaletteMode::kVga, 0x0F, 0, false},
      {"light grey on black has its own pair", PaletteMode::kVga, 0x07, 8, false},
      {"bright colours need no bold with 16", PaletteMode::kTerminal, 0x1E, 31, false},
      {"blink is not part of the pair", PaletteMode::kTerminal, 0x9E, 31, false},
      {"black on black with 8 colours is pair 0", PaletteMode::kEight, 0x00, 0, false},
      {"bright is bold with 8 colours", PaletteMode::kEight, 0x0E, 6, true},
      {"background picks the block of 8", PaletteMode::kEight, 0x47, 39, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    bool bold = !row.bold;
    EXPECT_EQ(platform::ColourPair(row.palette, row.attr, bold), row.pair);
    EXPECT_EQ(bold, row.bold);
  }
}

class ShownRowTest : public fakes::SystemTest {};

// The attribute each cell of row 1 is sent in, as hex digits (0-F) or '*'.
std::string SentAttrs(PaletteMode palette) {
  std::string attrs;
  for (const platform::ShownCell& cell : platform::ShownRow(palette, 1)) {
    attrs += cell.attr < 16 ? "0123456789ABCDEF"[cell.attr] : '*';
  }
  return attrs;
}

TEST_F(ShownRowTest, BlanksBetweenGlyphsRunOnInTheColourBeforeThem) {
  screen::FastWrite("ab", 1, 3, 0x0E);
  screen::FastWrite("   ", 1, 5, 0x02);  // blanks in another foreground
  screen::FastWrite("c", 1, 8, 0x0C);
  EXPECT_EQ(SentAttrs(PaletteMode::kVga).substr(0, 10), "FFEEEEECFF");
  EXPECT_EQ(SentAttrs(PaletteMode::kEight).substr(0, 10), "00EEEEEC00");
}

TEST_F(ShownRowTest, BlanksKeepTheirBackground) {
  screen::FastWrite("x", 1, 1, 0x1E);
  screen::FastWrite("  ", 1, 2, 0x40);  // red background: shown as such
  screen::FastWrite("y", 1, 4, 0x1E);
  const platform::ShownLine line = platform::ShownRow(PaletteMode::kVga, 1);
  EXPECT_EQ(line[1].attr & 0x70, 0x40);
  EXPECT_EQ(line[2].attr & 0x70, 0x40);
}

TEST_F(ShownRowTest, MirrorSendsOnlyWhatChanged) {
  platform::ScreenMirror mirror;
  std::vector<std::pair<int, int>> sent;
  const auto record = [&sent](int row, int column, const platform::ShownCell&) {
    sent.emplace_back(row, column);
  };
  mirror.Update(PaletteMode::kVga, record);
  EXPECT_EQ(sent.size(), 2000u);
  sent.clear();
  screen::FastWrite("Q", 25, 80, 0x0F);
  mirror.Update(PaletteMode::kVga, record);
  EXPECT_EQ(sent, (std::vector<std::pair<int, int>>{{24, 79}}));
  sent.clear();
  mirror.Invalidate();
  mirror.Update(PaletteMode::kVga, record);
  EXPECT_EQ(sent.size(), 2000u);
}

}  // namespace
