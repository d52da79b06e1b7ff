// Code page 437 glyphs in Unicode.
#pragma once

#include <cstdint>
#include <optional>

namespace platform {

// The Unicode character that shows `code` as a PC shows it: box drawing,
// accented letters, and the DOS glyphs of the control codes. Never a control.
char32_t Cp437ToUnicode(std::uint8_t code);

// The code whose glyph is `c`, or nothing when code page 437 has no such
// glyph. U+0020 is the blank 20h, U+0000 the code 00h (which shows as a blank),
// U+00A0 the no-break space FFh; every other glyph of Cp437ToUnicode maps back
// to its own code.
std::optional<std::uint8_t> UnicodeToCp437(char32_t c);

}  // namespace platform
