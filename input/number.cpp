/*
 * Turns typed text into 32-bit integers and integers back into decimal text. TextToNumber does the
 * parsing and hands failure back as a position, so callers test that rather than the value.
 * ConvertToEntryIndex runs it on an answer and leaves both results in shared text:: variables.
 */
#include "input/number.h"

namespace input {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::int32_t TextToNumber(std::string_view text, int& error_position) {
  const std::size_t n = text.size();
  std::size_t i = 0;
  const auto fail = [&](std::size_t at) {
    error_position = static_cast<int>(at) + 1;
    return 0;
  };
  while (i < n && text[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  const bool hex = i < n && text[i] == '$';
  if (hex) ++i;
  if (i >= n) return fail(n);

  // Wider than the result so that the test after each digit can see an overflow: FFFFFFFFh times
  // 16 plus 15 still fits.
  std::uint64_t magnitude = 0;
  for (; i < n; ++i) {
    const int digit = hex ? HexDigit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
    if (digit < 0) return fail(i);
    magnitude = magnitude * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
    // The sign plays no part in the limit, so "-2147483648" fails at its last digit, position 11.
    if (magnitude > (hex ? 0xFFFFFFFFull : 2147483647ull)) return fail(i);
  }
  error_position = 0;
  // A hex value is a 32-bit pattern read as signed; a decimal one fits already.
  const auto value = static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude));
  // Negating as unsigned avoids signed overflow: "-$80000000" stays -2147483648 and "-$FFFFFFFF"
  // gives 1.
  return negative ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(value)) : value;
}

void ConvertToEntryIndex(const text::Text80& answer) {
  int error = 0;
  const std::int32_t value = TextToNumber(answer.View(), error);
  // 70000 becomes 4464 here, with NumberError 0.
  text::EntryIndex = static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFF));
  text::NumberError = static_cast<std::int16_t>(error);
}

void NumberToText(std::int32_t value, text::Text80& target) {
  char digits[12];
  std::size_t n = 0;
  std::uint32_t magnitude =
      value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  // Runs at least once, so 0 gives "0"; the digits come lowest first and are reversed below.
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) digits[n++] = '-';
  char shown[12];
  for (std::size_t i = 0; i < n; ++i) shown[i] = digits[n - 1 - i];
  target.Assign(std::string_view(shown, n));
}

}  // namespace input
