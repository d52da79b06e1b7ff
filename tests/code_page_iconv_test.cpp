// The code pages against the C library's own conversion: what the POSIX host
// reads at start, what the build read for the other hosts, and the byte each
// character is typed and loaded as.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstddef>
#include <optional>
#include <string>

#include "platform/core/code_page.h"
#include "platform/core/cp437.h"
#include "platform/core/host.h"

namespace {

// `text` (UTF-8) converted by iconv into code page `name`; nothing where it
// refuses a character.
std::optional<std::string> IconvFromUtf8(const char* name, std::string text) {
  const iconv_t convert = iconv_open(name, "UTF-8");
  if (convert == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out(16, '\0');
  char* in = text.data();
  char* to = out.data();
  std::size_t in_left = text.size();
  std::size_t out_left = out.size();
  const bool done = iconv(convert, &in, &in_left, &to, &out_left) != static_cast<std::size_t>(-1);
  iconv_close(convert);
  if (!done) return std::nullopt;
  out.resize(out.size() - out_left);
  return out;
}

TEST(CodePageIconvTest, HostAndBuildTablesAreIconvsOwnConversion) {
  for (const int number : platform::kCodePages) {
    SCOPED_TRACE(number);
    platform::UpperHalf host{};
    platform::UpperHalf built{};
    ASSERT_TRUE(platform::HostUpperHalf(number, host));
    ASSERT_TRUE(platform::BuiltInUpperHalf(number, built));
    EXPECT_EQ(host, built);
    platform::UseCodePage(number, host);
    for (int code = 0x80; code <= 0xFF; ++code) {
      if (host[code - 0x80] == 0) continue;  // undefined: iconv has no byte to give back
      SCOPED_TRACE(code);
      const char32_t glyph = platform::CodePageToUnicode(static_cast<std::uint8_t>(code));
      std::string utf8;
      platform::AppendUtf8(utf8, glyph);
      EXPECT_EQ(IconvFromUtf8(platform::IconvName(number), utf8),
                std::string(1, static_cast<char>(code)));
      EXPECT_EQ(platform::UnicodeToCodePage(glyph), code);
    }
  }
  platform::UpperHalf none{};
  EXPECT_FALSE(platform::HostUpperHalf(999, none));
  platform::UpperHalf pc{};
  ASSERT_TRUE(platform::BuiltInUpperHalf(437, pc));
  platform::UseCodePage(437, pc);
}

}  // namespace
