// The bytes the presenter sends for each code page 437 byte, in the
// character set of the locale, worked out once when the terminal opens.
#pragma once

#include <cstdint>

namespace platform {

// What one code page 437 byte is sent as: up to four bytes, through the
// terminal's line-drawing set or not.
struct GlyphBytes {
  char bytes[4] = {' '};
  std::uint8_t size = 1;
  bool line_drawing = false;  // sent with the line-drawing set on
};

// Chooses how each code page 437 byte is sent, once the locale is set. In a
// UTF-8 locale each byte is sent as its Unicode glyph. In another, as that
// glyph where the locale's character set has it (never as a byte 80h to 9Fh,
// which terminals take for controls), else through the terminal's
// line-drawing set where its `acsc` (may be null) maps the character and it
// can switch to that set (`switches`), else as an ASCII stand-in.
void ChooseGlyphs(const char* acsc, bool switches);

// The bytes of code page 437 `ch`, as ChooseGlyphs chose.
const GlyphBytes& GlyphOf(std::uint8_t ch);

}  // namespace platform
