// The characters the presenter sends for code page 437 bytes, in the
// character set of the locale.
#pragma once

#include <curses.h>

#include <cstdint>

namespace platform {

// Chooses how each code page 437 byte is sent; call once the terminal is
// open (its line-drawing set is known then). In a UTF-8 locale each byte is
// sent as its Unicode glyph. In another, as that glyph where the locale's
// character set has it (never as a byte 80h to 9Fh, which terminals take for
// controls), else through the terminal's line-drawing set, else as an ASCII
// stand-in.
void ChooseGlyphs();

// The ncurses cell that shows code page 437 `ch` in `look` and colour pair
// `pair`, as ChooseGlyphs chose.
void GlyphCell(std::uint8_t ch, attr_t look, short pair, cchar_t& cell);

}  // namespace platform
