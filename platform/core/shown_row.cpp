#include "platform/core/shown_row.h"

#include "platform/core/code_page.h"

namespace platform {

bool IsBlank(std::uint8_t ch) { return CodePageToUnicode(ch) == U' '; }

ShownLine ShownRow(PaletteMode palette, int row) {
  // A blank shows only its background, so its foreground and blink are free.
  // Between two glyphs it takes the look of the glyph before it: the colour
  // runs on and no colour change is sent. Before the first glyph or after the
  // last it takes the foreground of a cleared cell (white, or black with 8
  // colours): on black that is the terminal's own cleared cell.
  const std::uint8_t cleared_foreground = ClearedAttr(palette);
  ShownLine looks{};
  const std::uint8_t* cells = CellAt(row, 1);
  if (cells == nullptr) return looks;
  int last_glyph = -1;
  for (int column = 0; column < kScreenColumns; ++column) {
    if (!IsBlank(cells[column * 2])) last_glyph = column;
  }
  int glyph_attr = -1;  // attribute of the last glyph so far, or -1
  for (int column = 0; column < kScreenColumns; ++column) {
    const std::uint8_t ch = cells[column * 2];
    std::uint8_t attr = cells[column * 2 + 1];
    if (!IsBlank(ch)) {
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

bool SameSight(PaletteMode palette, bool color, const ShownCell& a, const ShownCell& b) {
  if (a == b) return true;
  const SentLook look_a = LookOf(palette, color, a.attr);
  const SentLook look_b = LookOf(palette, color, b.attr);
  if (IsBlank(a.ch) && IsBlank(b.ch)) return SameBlankLook(look_a, look_b);
  return a.ch == b.ch && look_a == look_b;
}

}  // namespace platform
