// Code page 437 glyphs in Unicode.
#pragma once

#include <cstdint>

namespace platform {

// The Unicode character that shows `code` as a PC shows it: box drawing,
// accented letters, and the DOS glyphs of the control codes. Never a control.
char32_t Cp437ToUnicode(std::uint8_t code);

}  // namespace platform
