/*
 * Checks the code page 437 tables in both directions and the fallback glyphs for narrow terminals.
 * Tables of chosen codes pin exact results, while loops over the whole byte range hold the rules
 * that must be true of every code. The conversions are called with plain values and no fixture, so
 * the tests do not depend on each other's order.
 */
#include "platform/core/cp437.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

TEST(Cp437Test, EveryGlyphMapsBackToItsOwnCode) {
  // The round trip also proves that these 255 codes have distinct characters, since two codes
  // sharing one could not both map back. Code 0 is left out because it shows as a blank, and a
  // blank maps back to 20h. The counter is an int: an eight-bit one would wrap from 255 to 0 and
  // never end the loop.
  for (int code = 1; code <= 255; ++code) {
    SCOPED_TRACE(code);
    const auto byte = static_cast<std::uint8_t>(code);
    EXPECT_EQ(platform::UnicodeToCp437(platform::Cp437ToUnicode(byte)), byte);
  }
}

TEST(Cp437Test, BlanksAndCharactersWithoutAGlyph) {
  struct Row {
    const char* name;
    char32_t c;
    // Empty means that no code exists, which differs from a present 0x00, the answer for U+0000.
    std::optional<std::uint8_t> code;
  };
  // Codes 01h and 7Fh do have glyphs, but those are pictures with Unicode characters of their own,
  // so the control characters U+0001 and U+007F find no code.
  const Row rows[] = {
      {"U+0000 is 00h, which shows as a blank", U'\0', 0x00},
      {"the blank is 20h, not 00h", U' ', 0x20},
      {"the no-break space is FFh", U'\u00A0', 0xFF},
      {"a control code has no glyph", U'\u0001', std::nullopt},
      {"tab", U'\t', std::nullopt},
      {"DEL", U'\u007F', std::nullopt},
      {"euro sign", U'\u20AC', std::nullopt},
      {"replacement character", U'\uFFFD', std::nullopt},
      {"beyond the basic plane", U'\U0001F600', std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(platform::UnicodeToCp437(row.c), row.code);
  }
}

using platform::Cp437NarrowGlyph;
using platform::LineDrawing;

TEST(Cp437Test, NarrowGlyphsUseLineDrawingForFramesElseAStandIn) {
  struct Case {
    const char* name;
    std::uint8_t code;
    LineDrawing line;
    char ascii;
  } const cases[] = {
      {"letter", 'A', LineDrawing::kNone, 'A'},
      {"blank", ' ', LineDrawing::kNone, ' '},
      {"00h is blank", 0x00, LineDrawing::kNone, ' '},
      {"double upper left", 0xC9, LineDrawing::kUpperLeft, '+'},
      {"double upper right", 0xBB, LineDrawing::kUpperRight, '+'},
      {"double lower left", 0xC8, LineDrawing::kLowerLeft, '+'},
      {"double lower right", 0xBC, LineDrawing::kLowerRight, '+'},
      {"double horizontal", 0xCD, LineDrawing::kHorizontal, '='},
      {"double vertical", 0xBA, LineDrawing::kVertical, '|'},
      {"single upper left", 0xDA, LineDrawing::kUpperLeft, '+'},
      {"single lower right", 0xD9, LineDrawing::kLowerRight, '+'},
      {"single horizontal", 0xC4, LineDrawing::kHorizontal, '-'},
      {"single vertical", 0xB3, LineDrawing::kVertical, '|'},
      {"left tee", 0xC3, LineDrawing::kLeftTee, '+'},
      {"right tee, double to single", 0xB5, LineDrawing::kRightTee, '+'},
      {"bottom tee", 0xCA, LineDrawing::kBottomTee, '+'},
      {"top tee", 0xD1, LineDrawing::kTopTee, '+'},
      {"cross", 0xCE, LineDrawing::kCross, '+'},
      {"light shade", 0xB0, LineDrawing::kCheckerBoard, '#'},
      {"full block", 0xDB, LineDrawing::kBlock, '#'},
      {"upper half block", 0xDF, LineDrawing::kBlock, '#'},
      {"small square", 0xFE, LineDrawing::kBlock, '#'},
      {"degree", 0xF8, LineDrawing::kDegree, 'o'},
      {"plus-minus", 0xF1, LineDrawing::kPlusMinus, '+'},
      {"pound", 0x9C, LineDrawing::kSterling, 'L'},
      {"right arrow", 0x1A, LineDrawing::kArrowRight, '>'},
      {"e acute", 0x82, LineDrawing::kNone, 'e'},
      {"A umlaut", 0x8E, LineDrawing::kNone, 'A'},
      {"alpha", 0xE0, LineDrawing::kNone, 'a'},
      {"sharp s", 0xE1, LineDrawing::kNone, 'B'},
      {"one half", 0xAB, LineDrawing::kNone, '?'},
      {"smiling face", 0x01, LineDrawing::kNone, 'o'},
      {"house", 0x7F, LineDrawing::kNone, '^'},
      {"no-break space", 0xFF, LineDrawing::kNone, ' '},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const platform::NarrowGlyph glyph = Cp437NarrowGlyph(c.code);
    EXPECT_EQ(glyph.line, c.line);
    EXPECT_EQ(glyph.ascii, c.ascii);
  }
}

// Every frame piece and block (U+2500 to U+259F) has a line-drawing form;
// every stand-in is one printable ASCII character, ASCII itself unchanged.
TEST(Cp437Test, EveryCodeHasAStandInAndEveryFrameALineDrawing) {
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    const auto byte = static_cast<std::uint8_t>(code);
    const platform::NarrowGlyph glyph = Cp437NarrowGlyph(byte);
    const char32_t unicode = platform::Cp437ToUnicode(byte);
    // The check runs one way only: characters outside the range may have a line-drawing form too,
    // as the degree sign F8h does.
    if (unicode >= 0x2500 && unicode <= 0x259F) {
      EXPECT_NE(glyph.line, LineDrawing::kNone);
    }
    EXPECT_GE(glyph.ascii, 0x20);
    EXPECT_LE(glyph.ascii, 0x7E);
    if (code >= 0x20 && code <= 0x7E) {
      EXPECT_EQ(glyph.ascii, code);
    }
  }
}

}  // namespace
