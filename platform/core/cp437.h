// Code page 437 glyphs in Unicode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// The Unicode character that shows `code` as a PC shows it: box drawing,
// accented letters, and the DOS glyphs of the control codes. Never a control.
char32_t Cp437ToUnicode(std::uint8_t code);

// The code whose glyph is `c`, or nothing when code page 437 has no such
// glyph. U+0020 is the blank 20h, U+0000 the code 00h (which shows as a blank),
// U+00A0 the no-break space FFh; every other glyph of Cp437ToUnicode maps back
// to its own code.
std::optional<std::uint8_t> UnicodeToCp437(char32_t c);

// Appends `c`, a character of the Basic Multilingual Plane (every glyph of
// code page 437 is one), to `out` in UTF-8.
void AppendUtf8(std::string& out, char32_t c);

}  // namespace platform

namespace platform {

// The terminal's line-drawing characters, the set of the VT100 that
// terminfo names ACS_ULCORNER, ACS_HLINE ...: single lines only.
enum class LineDrawing : std::uint8_t {
  kNone,
  kUpperLeft,
  kUpperRight,
  kLowerLeft,
  kLowerRight,
  kLeftTee,    // ├
  kRightTee,   // ┤
  kBottomTee,  // ┴
  kTopTee,     // ┬
  kHorizontal,
  kVertical,
  kCross,
  kBlock,
  kCheckerBoard,
  kDegree,
  kPlusMinus,
  kBullet,
  kDiamond,
  kLessEqual,
  kGreaterEqual,
  kPi,
  kSterling,
  kArrowLeft,
  kArrowRight,
  kArrowUp,
  kArrowDown,
};

// How a terminal whose character set lacks the glyph of `code` shows it:
// frames, blocks and a few symbols through its line-drawing set (`line`,
// double lines as single ones), and always a printable ASCII stand-in
// (`ascii`) for a terminal without that either. For 20h to 7Eh both give
// the character itself.
struct NarrowGlyph {
  LineDrawing line = LineDrawing::kNone;
  char ascii = '?';
};
NarrowGlyph Cp437NarrowGlyph(std::uint8_t code);

}  // namespace platform
