// Capitals as DOS makes them: a to z become A to Z, every other byte stays.
#pragma once

#include <string>

namespace platform {

// `c` in capitals, a byte or a UTF-16 unit: a to z as A to Z, any other as
// it is.
template <typename Char>
constexpr Char DosCapitalOf(Char c) {
  return c >= Char('a') && c <= Char('z') ? static_cast<Char>(c - ('a' - 'A')) : c;
}

// `c` in capitals: a to z as A to Z, any other byte as it is.
constexpr char DosCapital(char c) { return DosCapitalOf(c); }

// True for A to Z and a to z.
constexpr bool IsAsciiLetter(char c) { return DosCapital(c) >= 'A' && DosCapital(c) <= 'Z'; }

// Turns a to z in `text` into capitals.
inline void ToDosCapitals(std::string& text) {
  for (char& c : text) c = DosCapital(c);
}

}  // namespace platform
