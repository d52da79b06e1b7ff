// Number conversion between texts and integers, in the forms the prompts take.
#pragma once

#include <cstdint>
#include <string_view>

#include "text/working.h"

namespace input {

// Text to integer: leading blanks, an optional sign, then decimal digits or
// "$" and hexadecimal digits, and nothing after. `error_position` is 0 on
// success, else the 1-based position of the offending character (one past
// the end for an empty text, blanks only, or a bare sign or "$"). A decimal
// magnitude above 2147483647 or a hex value of more than 32 bits is an error
// at the digit that overflows. After an error the value is 0.
std::int32_t TextToNumber(std::string_view text, int& error_position);

// Converts the text into EntryIndex (low 16 bits, signed) and NumberError.
void ConvertToEntryIndex(const text::Text80& answer);

// Integer to decimal text: "-" for negatives, no leading zeros or blanks.
void NumberToText(std::int32_t value, text::Text80& target);

}  // namespace input
