/*
 * Translates a PC attribute byte into the colours and styles sent to a terminal, as the palette
 * mode asks.
 */
#include "platform/core/color_look.h"

namespace platform {

SentLook LookOf(PaletteMode palette, bool color, std::uint8_t attr) {
  SentLook look;
  look.blink = (attr & 0x80) != 0;
  if (!color) {
    // Both colours stay -1 here; 70h is reversed, 0Fh is not.
    look.reverse = (attr & 0x70) != 0;
    return look;
  }
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  switch (palette) {
    case PaletteMode::kVga:
      look.fg = Vga256Color(fg);
      look.bg = Vga256Color(bg);
      break;
    case PaletteMode::kTerminal:
      look.fg = AnsiColor(fg);
      look.bg = AnsiColor(bg);
      break;
    case PaletteMode::kEight:
      look.fg = AnsiColor(fg & 7);
      look.bg = AnsiColor(bg);
      // Bold carries the bit that fg & 7 drops: 1Eh gives AnsiColor(6) in bold on AnsiColor(1).
      look.bold = fg >= 8;
      break;
  }
  return look;
}

std::uint8_t ClearedAttr(PaletteMode palette) {
  return palette == PaletteMode::kEight ? 0x00 : 0x0F;
}

}  // namespace platform
