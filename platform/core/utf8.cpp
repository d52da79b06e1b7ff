/*
 * Decodes UTF-8 strictly, one character a call: the length taken from the lead byte picks both the
 * mask for its own bits and the least code that length may carry, and the caller's variables
 * change only once every check has passed.
 */
#include "platform/core/utf8.h"

#include <cstdint>

namespace platform {

std::size_t Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

bool NextUtf8(std::string_view text, std::size_t& at, char32_t& c) {
  if (at >= text.size()) return false;
  const auto lead = static_cast<unsigned char>(text[at]);
  const std::size_t length = Utf8Length(lead);
  if (length == 0 || text.size() - at < length) return false;
  static constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t code = lead & kLeadBits[length];
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[at + k]);
    if ((next & 0xC0) != 0x80) return false;
    // E2h 82h ACh gives 2, then 82h, then 20ACh.
    code = code << 6 | (next & 0x3Fu);
  }
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  // E0h 80h 80h decodes to 0, below 800h, so it is refused.
  if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
  c = code;
  at += length;
  return true;
}

}  // namespace platform
