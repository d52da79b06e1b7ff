// One step through UTF-8 text: the lead byte says how many bytes follow.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

// The bytes of the character that `lead` begins: 1 to 4, or 0 for a byte that
// begins no well-formed character (a continuation byte, C0h, C1h, F5h to FFh).
std::size_t Utf8Length(unsigned char lead);

// Reads the character at `at` of `text` into `c` and moves `at` past it.
// False (and `at` unmoved) when the text is not well-formed there: a bad lead
// byte, a missing or wrong continuation byte, an overlong form, a surrogate,
// or a code above U+10FFFF.
bool NextUtf8(std::string_view text, std::size_t& at, char32_t& c);

}  // namespace platform
