// The bytes the presenter sends for each byte of the screen, its glyph in
// the code page in use in the character set of the locale, worked out once
// when the terminal opens.
#pragma once

#include <array>
#include <cstdint>

namespace platform {

// What one byte of the screen is sent as: up to four bytes, through the
// terminal's line-drawing set or not.
struct GlyphBytes {
  char bytes[4] = {' '};
  std::uint8_t size = 1;
  bool line_drawing = false;  // sent with the line-drawing set on
};

// Chooses how each byte is sent, once the locale and the code page are set.
// In a UTF-8 locale each byte is sent as its Unicode glyph. In another, as
// that glyph where the locale's character set has it (never as a byte 80h
// to 9Fh, which terminals take for controls), else, where code page 437 has
// the glyph, through the terminal's line-drawing set where its `acsc` (may
// be null) maps the character and it can switch to that set (`switches`),
// else as an ASCII stand-in ("?" for a glyph code page 437 lacks).
void ChooseGlyphs(const char* acsc, bool switches);

// The code page byte that each byte 80h to FFh the terminal sends in the
// locale's character set (one byte a character) stands for: 0 where it is
// no character of its own (a C1 control, the start of a longer one) or the
// code page lacks it.
std::array<std::uint8_t, 128> LocaleByteCodes();

// The bytes of `ch`, as ChooseGlyphs chose.
const GlyphBytes& GlyphOf(std::uint8_t ch);

}  // namespace platform
