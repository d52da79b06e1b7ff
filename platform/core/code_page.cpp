#include "platform/core/code_page.h"

#include <algorithm>
#include <cstddef>

#include "platform/core/cp437.h"

namespace platform {

namespace {

struct IconvNameOf {
  int number;
  const char* name;
};
constexpr std::array<IconvNameOf, kCodePages.size()> kIconvNames = {{
    {437, "IBM437"},
    {850, "IBM850"},
    {852, "IBM852"},
    {855, "IBM855"},
    {857, "IBM857"},
    {860, "IBM860"},
    {861, "IBM861"},
    {863, "IBM863"},
    {865, "IBM865"},
    {866, "CP866"},
    {869, "IBM869"},
}};

// The code page in use and its glyphs; until UseCodePage, code page 437's.
int code_page = kDefaultCodePage;
bool chosen = false;
std::array<char32_t, 256> glyphs{};

// The first character of the Private Use Area, for an undefined byte whose
// code page 437 glyph the code page has elsewhere.
constexpr char32_t kPrivateUse = 0xE000;

}  // namespace

int CodePageNamed(std::string_view word) {
  for (const int number : kCodePages) {
    if (word == std::to_string(number)) return number;
  }
  return 0;
}

std::string CodePageList() {
  std::string list;
  for (std::size_t i = 0; i < kCodePages.size(); ++i) {
    if (i > 0) list += i + 1 == kCodePages.size() ? " or " : ", ";
    list += std::to_string(kCodePages[i]);
  }
  return list;
}

const char* IconvName(int number) {
  for (const IconvNameOf& known : kIconvNames) {
    if (known.number == number) return known.name;
  }
  return nullptr;
}

void UseCodePage(int number, const UpperHalf& upper) {
  for (int code = 0; code < 128; ++code)
    glyphs[code] = Cp437ToUnicode(static_cast<std::uint8_t>(code));
  for (std::size_t i = 0; i < upper.size(); ++i) glyphs[128 + i] = upper[i];
  for (std::size_t i = 0; i < upper.size(); ++i) {
    if (upper[i] != 0) continue;
    const auto code = static_cast<std::uint8_t>(128 + i);
    const char32_t pc = Cp437ToUnicode(code);
    const bool taken = std::find(glyphs.begin(), glyphs.end(), pc) != glyphs.end();
    glyphs[code] = taken ? kPrivateUse + code : pc;
  }
  code_page = number;
  chosen = true;
}

int CodePage() { return code_page; }

char32_t CodePageToUnicode(std::uint8_t code) {
  return chosen ? glyphs[code] : Cp437ToUnicode(code);
}

std::optional<std::uint8_t> UnicodeToCodePage(char32_t c) {
  if (!chosen) return UnicodeToCp437(c);
  if (c == 0) return std::uint8_t{0};
  // The upper half first: its § and ¶ win over the control glyphs 14h, 15h;
  // 00h shares the blank with 20h, which the search from 01h finds.
  for (int code = 255; code >= 128; --code) {
    if (glyphs[code] == c) return static_cast<std::uint8_t>(code);
  }
  for (int code = 1; code < 128; ++code) {
    if (glyphs[code] == c) return static_cast<std::uint8_t>(code);
  }
  return std::nullopt;
}

}  // namespace platform
