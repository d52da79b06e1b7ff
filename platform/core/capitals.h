// Capitals as DOS makes them: a to z become A to Z, every other byte stays.
#pragma once

#include <string>

namespace platform {

// `c` in capitals: a to z as A to Z, any other byte as it is.
constexpr char DosCapital(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// True for A to Z and a to z.
constexpr bool IsAsciiLetter(char c) { return DosCapital(c) >= 'A' && DosCapital(c) <= 'Z'; }

// Turns a to z in `text` into capitals.
inline void ToDosCapitals(std::string& text) {
  for (char& c : text) c = DosCapital(c);
}

}  // namespace platform
