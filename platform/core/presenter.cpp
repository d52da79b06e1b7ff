#include "platform/core/presenter.h"

#include "platform/core/cp437.h"

namespace platform {

short ColourPair(PaletteMode palette, std::uint8_t attr, bool& bold) {
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  if (palette == PaletteMode::kEight) {
    bold = fg >= 8;
    return static_cast<short>(bg * 8 + (fg & 7));
  }
  bold = false;
  if (fg == 15 && bg == 0) return 0;
  return static_cast<short>(1 + bg * 16 + fg);
}

ShownLine ShownRow(PaletteMode palette, int row) {
  // A blank shows only its background, so its foreground and blink are free.
  // Between two glyphs it takes the look of the glyph before it: the colour
  // runs on and no colour change is sent. Before the first glyph or after the
  // last it takes the foreground of pair 0 (white, or black with 8 colours):
  // on black that is the terminal's own cleared cell, which costs nothing.
  const std::uint8_t cleared_foreground = palette == PaletteMode::kEight ? 0x00 : 0x0F;
  ShownLine looks{};
  const std::uint8_t* cells = CellAt(row, 1);
  if (cells == nullptr) return looks;
  int last_glyph = -1;
  for (int column = 0; column < kScreenColumns; ++column) {
    if (Cp437ToUnicode(cells[column * 2]) != U' ') last_glyph = column;
  }
  int glyph_attr = -1;  // attribute of the last glyph so far, or -1
  for (int column = 0; column < kScreenColumns; ++column) {
    const std::uint8_t ch = cells[column * 2];
    std::uint8_t attr = cells[column * 2 + 1];
    if (Cp437ToUnicode(ch) != U' ') {
      glyph_attr = attr;
    } else if (glyph_attr >= 0 && column < last_glyph && (glyph_attr & 0x70) == (attr & 0x70)) {
      attr = static_cast<std::uint8_t>(glyph_attr);
    } else {
      attr = static_cast<std::uint8_t>((attr & 0x70) | cleared_foreground);
    }
    looks[static_cast<std::size_t>(column)] = ShownCell{ch, attr};
  }
  return looks;
}

void ScreenMirror::Invalidate() {
  for (Slot& slot : shown_) slot.valid = false;
}

}  // namespace platform
