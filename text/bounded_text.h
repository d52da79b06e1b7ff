// BoundedText: a text of code page 437 bytes with a declared maximum, laid out
// exactly as it lies in a record: one length byte, then Max character bytes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace text {

template <std::size_t Max>
struct BoundedText {
  static_assert(Max >= 1 && Max <= 255);
  static constexpr std::size_t kMax = Max;

  std::uint8_t length = 0;  // as stored; may exceed Max when read from a file
  std::uint8_t chars[Max] = {};

  // The current length, never past the field: a stored length byte above Max
  // counts as Max.
  std::size_t Length() const { return std::min<std::size_t>(length, Max); }
  std::uint8_t operator[](std::size_t i) const { return chars[i]; }
  std::string_view View() const {
    return {reinterpret_cast<const char*>(chars), Length()};
  }

  // Stores a text: the length byte and the first Max characters only; the
  // bytes behind the new length keep what they held.
  void Assign(std::string_view text) {
    const std::size_t n = std::min(text.size(), Max);
    std::copy_n(text.data(), n, reinterpret_cast<char*>(chars));
    length = static_cast<std::uint8_t>(n);
  }
  template <std::size_t M>
  void Assign(const BoundedText<M>& other) {
    Assign(other.View());
  }
  // Sets the length to n (at most Max); characters stay as they are.
  void SetLength(std::size_t n) { length = static_cast<std::uint8_t>(std::min(n, Max)); }
  // Appends one character when there is room; a full text stays as it is.
  void Append(std::uint8_t c) {
    const std::size_t n = Length();
    if (n < Max) {
      chars[n] = c;
      length = static_cast<std::uint8_t>(n + 1);
    }
  }
};

// Byte-by-byte comparison on unsigned codes; a prefix sorts first.
// Negative, zero or positive, like memcmp.
int CompareBytes(std::string_view a, std::string_view b);

template <std::size_t A, std::size_t B>
int Compare(const BoundedText<A>& a, const BoundedText<B>& b) {
  return CompareBytes(a.View(), b.View());
}
template <std::size_t A>
int Compare(const BoundedText<A>& a, std::string_view b) {
  return CompareBytes(a.View(), b);
}

template <std::size_t Max>
BoundedText<Max> MakeText(std::string_view text) {
  BoundedText<Max> t;
  t.Assign(text);
  return t;
}

}  // namespace text
