#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace {

TEST(Cp437Test, EveryGlyphMapsBackToItsOwnCode) {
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
    std::optional<std::uint8_t> code;
  };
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

}  // namespace
