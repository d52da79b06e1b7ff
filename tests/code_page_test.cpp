// The code pages: the glyphs of each, built from the upper half iconv gave
// the build, and its characters shown, typed, dumped and loaded.
#include "platform/core/code_page.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "commands/dump.h"
#include "commands/load.h"
#include "data/menu_data.h"
#include "platform/core/cp437.h"
#include "platform/core/key_decoder.h"
#include "tests/fakes.h"
#include "tests/support/data_files.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Makes `number` the code page, from the tables the build read.
void Use(int number) {
  platform::UpperHalf upper{};
  ASSERT_TRUE(platform::BuiltInUpperHalf(number, upper)) << number;
  platform::UseCodePage(number, upper);
}

class CodePageTest : public fakes::SystemTest {
 protected:
  CodePageTest() { StartScreen(); }
  ~CodePageTest() override { Use(platform::kDefaultCodePage); }

  // Loads `file` as the editor does at start; no file: none on disk.
  void Load(const std::optional<Bytes>& file) {
    data::ResetMenuData();
    files_.files.clear();
    if (file) files_.files[data::kDataFileName] = *file;
    data::LoadMenuData();
  }
  Bytes Saved() {
    data::SaveMenuData();
    return files_.files.at(data::kDataFileName);
  }
};

std::string Utf8(char32_t c) {
  std::string text;
  platform::AppendUtf8(text, c);
  return text;
}

// The codes that `bytes`, typed in a UTF-8 terminal, give.
std::vector<int> Typed(const std::string& bytes) {
  platform::KeyDecoder decoder;
  const platform::KeyDecoder::Time now{};
  std::deque<std::uint8_t> codes;
  for (const char c : bytes) decoder.Feed(static_cast<std::uint8_t>(c), now);
  for (platform::TerminalEvent event; decoder.Next(event);) platform::AppendCodes(event, codes);
  return {codes.begin(), codes.end()};
}

// The characters that are both a control glyph (14h ¶, 15h §) and an
// upper-half character, and the upper-half byte typed and loaded for them.
const std::map<int, std::map<int, int>> kDoubled = {
    {850, {{0x14, 0xF4}, {0x15, 0xF5}}},
    {852, {{0x15, 0xF5}}},
    {855, {{0x15, 0xFD}}},
    {857, {{0x14, 0xF4}, {0x15, 0xF5}}},
    {863, {{0x14, 0x86}, {0x15, 0x8F}}},
    {869, {{0x15, 0xF5}}},
};

// Every byte of every code page has a glyph of its own (no control
// character), the control range keeps the PC's, and each glyph leads back to
// its byte but for the doubled § and ¶, which lead to the upper half's.
TEST_F(CodePageTest, EveryByteHasAGlyphThatLeadsBack) {
  for (const int number : platform::kCodePages) {
    SCOPED_TRACE(number);
    Use(number);
    EXPECT_EQ(platform::CodePage(), number);
    const auto doubled = kDoubled.find(number);
    for (int code = 1; code <= 255; ++code) {
      SCOPED_TRACE(code);
      const auto byte = static_cast<std::uint8_t>(code);
      const char32_t glyph = platform::CodePageToUnicode(byte);
      EXPECT_TRUE(glyph >= 0x20 && glyph != 0x7F && !(glyph >= 0x80 && glyph < 0xA0));
      if (code < 0x80) {
        EXPECT_EQ(glyph, platform::Cp437ToUnicode(byte));
      }
      int back = code;
      if (doubled != kDoubled.end() && doubled->second.contains(code)) {
        back = doubled->second.at(code);
      }
      EXPECT_EQ(platform::UnicodeToCodePage(glyph), back);
    }
    EXPECT_EQ(platform::UnicodeToCodePage(U'\0'), 0);
    EXPECT_EQ(platform::UnicodeToCodePage(U' '), 0x20);
    EXPECT_EQ(platform::CodePageToUnicode(0), U' ');
  }
}

// Code page 437 from iconv is the PC's own table, which stays the reference;
// a byte a code page leaves undefined shows the PC's glyph.
TEST_F(CodePageTest, Iconv437IsThePcsTableAndUndefinedBytesShowThePcsGlyph) {
  platform::UpperHalf upper{};
  ASSERT_TRUE(platform::BuiltInUpperHalf(437, upper));
  for (int code = 0x80; code <= 0xFF; ++code) {
    EXPECT_EQ(upper[code - 0x80], platform::Cp437ToUnicode(static_cast<std::uint8_t>(code)))
        << code;
  }
  Use(857);
  EXPECT_EQ(platform::CodePageToUnicode(0xD5), U'\u2552');  // ╒
  Use(869);
  EXPECT_EQ(platform::CodePageToUnicode(0x80), U'\u00C7');  // Ç
  EXPECT_FALSE(platform::BuiltInUpperHalf(999, upper));
}

// A few characters of each code page (their bytes as iconv converts them):
// shown, typed, dumped and loaded back to the same byte. Characters the code
// page lacks are typed as nothing and refused by load with their position.
TEST_F(CodePageTest, CharactersShownTypedDumpedAndLoadedAsTheirByte) {
  struct Row {
    int code_page;
    char32_t c;
    int byte;
  };
  const Row rows[] = {
      {437, U'é', 0x82}, {437, U'░', 0xB0}, {850, U'õ', 0xE4}, {850, U'Ø', 0x9D}, {850, U'§', 0xF5},
      {850, U'¶', 0xF4}, {852, U'č', 0x9F}, {852, U'ř', 0xFD}, {852, U'ł', 0x88}, {852, U'ő', 0x8B},
      {855, U'ђ', 0x80}, {855, U'Ж', 0xEA}, {857, U'ğ', 0xA7}, {857, U'ı', 0x8D}, {860, U'ã', 0x84},
      {860, U'Õ', 0x99}, {861, U'ð', 0x8C}, {861, U'Þ', 0x8D}, {863, U'¶', 0x86}, {863, U'È', 0x91},
      {865, U'ø', 0x9B}, {865, U'¤', 0xAF}, {866, U'Ж', 0x86}, {866, U'я', 0xEF}, {866, U'Ё', 0xF0},
      {869, U'Ω', 0xD5}, {869, U'ά', 0x9B}, {869, U'§', 0xF5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.code_page) + " " + Utf8(row.c));
    Use(row.code_page);
    const auto byte = static_cast<std::uint8_t>(row.byte);
    EXPECT_EQ(platform::CodePageToUnicode(byte), row.c);
    EXPECT_EQ(Typed(Utf8(row.c)), std::vector<int>{row.byte});
    EXPECT_EQ(commands::ShownText(std::string(1, static_cast<char>(byte))), Utf8(row.c));
    Load(std::nullopt);
    std::string json = R"({"entries": [{"number": 7, "description": "a)";
    json += Utf8(row.c);
    json += "\"}]}";
    ASSERT_EQ(commands::LoadMenuJson(json), "");
    std::string stored = "a";
    stored += static_cast<char>(byte);
    EXPECT_EQ(data::MenuTable.records[9].Entry.Description.View(), stored);
  }
  Use(866);
  EXPECT_EQ(Typed("Ž\xD0\x96"), std::vector<int>{0x86});
  EXPECT_EQ(commands::LoadMenuJson(R"({"system_title": "Жук Ž"})"),
            "system_title: U+017D \"Ž\" is not a code page 866 character");
  Use(437);
  EXPECT_EQ(Typed("Ж"), std::vector<int>{});
}

// dump --all loaded onto a copy of its file gives the file back byte for
// byte in every code page, the doubled § and ¶ of the control codes
// included; a § loaded anew takes the upper-half byte.
TEST_F(CodePageTest, DumpAllLoadedGivesTheFileBackInEveryCodePage) {
  const Bytes files[] = {
      testdata::AsBytes(testdata::AllBytesFile(true)),
      testdata::AsBytes(testdata::LegalRandomFile(3)),
      testdata::AsBytes(testdata::LegalRandomFile(4)),
  };
  for (const int number : platform::kCodePages) {
    SCOPED_TRACE(number);
    Use(number);
    for (const Bytes& file : files) {
      Load(file);
      const std::string all = commands::DumpMenuJson(commands::DumpExtent::kAll);
      Load(file);
      ASSERT_EQ(commands::LoadMenuJson(all), "");
      EXPECT_EQ(commands::DumpMenuJson(commands::DumpExtent::kAll), all);
      EXPECT_EQ(Saved(), file);
    }
  }
  Use(850);
  Load(std::nullopt);
  ASSERT_EQ(commands::LoadMenuJson(R"({"entries": [{"number": 1, "description": "§1"}]})"), "");
  EXPECT_EQ(data::MenuTable.records[3].Entry.Description.View(), "\xF5\x31");  // §1
}

}  // namespace
