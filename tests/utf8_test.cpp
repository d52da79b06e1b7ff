/*
 * Checks the reading of single UTF-8 characters, and the length that a lead byte alone announces,
 * at the limits of the encoding.
 */
#include "platform/core/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One step reads one whole, well-formed character; anything else stops the
// walk where it stands.
TEST(Utf8Test, StepsOverWellFormedCharactersOnly) {
  struct Row {
    const char* name;
    std::string text;
    bool taken;
    char32_t c;  // when taken
  };
  // E2 82 AC carries the bits 0010, 000010 and 101100, which join to 20AC. F4 90 80 80 would join
  // to 110000, one past the last code point. NUL is built with a count because a plain literal
  // would end at it and give an empty text.
  const Row rows[] = {
      {"ASCII", "A", true, U'A'},
      {"NUL", std::string(1, '\0'), true, U'\0'},
      {"two bytes", "\xC3\xA9", true, U'\u00E9'},
      {"three bytes", "\xE2\x82\xAC", true, U'\u20AC'},
      {"four bytes", "\xF0\x9F\x98\x80", true, U'\U0001F600'},
      {"last code point", "\xF4\x8F\xBF\xBF", true, U'\U0010FFFF'},
      {"a continuation byte first", "\x80", false, 0},
      {"overlong two bytes", "\xC0\xAF", false, 0},
      {"overlong three bytes", "\xE0\x80\xAF", false, 0},
      {"overlong four bytes", "\xF0\x80\x80\xAF", false, 0},
      {"a surrogate", "\xED\xA0\x80", false, 0},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", false, 0},
      {"cut short", "\xE2\x82", false, 0},
      {"a wrong continuation", "\xE2\x28\xAC", false, 0},
      {"FF", "\xFF", false, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::size_t at = 0;
    char32_t c = 0;
    EXPECT_EQ(platform::NextUtf8(row.text, at, c), row.taken);
    // Each row holds one character, so a step taken ends at the text's size; a refused one leaves
    // the position at 0.
    EXPECT_EQ(at, row.taken ? row.text.size() : 0u);
    if (row.taken) {
      EXPECT_EQ(c, row.c);
    }
  }
}

TEST(Utf8Test, LeadByteLengths) {
  // Length 0 marks a byte that cannot begin a character: continuation bytes, C1, which could only
  // start an overlong form, and F5, which lies beyond U+10FFFF.
  const struct {
    unsigned char lead;
    std::size_t length;
  } rows[] = {{0x00, 1}, {0x7F, 1}, {0x80, 0}, {0xBF, 0}, {0xC1, 0}, {0xC2, 2},
              {0xDF, 2}, {0xE0, 3}, {0xEF, 3}, {0xF0, 4}, {0xF4, 4}, {0xF5, 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.lead));
    EXPECT_EQ(platform::Utf8Length(row.lead), row.length);
  }
}

}  // namespace
