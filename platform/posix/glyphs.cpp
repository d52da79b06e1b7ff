#include "platform/posix/glyphs.h"

#include <array>
#include <climits>
#include <cstring>
#include <cwchar>
#include <optional>

#include "platform/core/code_page.h"
#include "platform/core/cp437.h"
#include "platform/posix/locale_setup.h"

namespace platform {

namespace {

std::array<GlyphBytes, 256> glyphs;

// `glyph` in the locale's character set into `out`; false where the set
// lacks it, or, unless `any_bytes`, gives a control byte.
bool InCharset(char32_t glyph, bool any_bytes, GlyphBytes& out) {
  char bytes[MB_LEN_MAX];
  std::mbstate_t state{};
  const std::size_t n = std::wcrtomb(bytes, static_cast<wchar_t>(glyph), &state);
  if (n == static_cast<std::size_t>(-1) || n == 0 || n > sizeof out.bytes) return false;
  for (std::size_t i = 0; i < n && !any_bytes; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte < 0x20 || (byte >= 0x7F && byte <= 0x9F)) return false;
  }
  std::memcpy(out.bytes, bytes, n);
  out.size = static_cast<std::uint8_t>(n);
  out.line_drawing = false;
  return true;
}

// The VT100 line-drawing character that stands for `line` (the terminfo
// acsc names), or 0.
char Vt100LineCharacter(LineDrawing line) {
  switch (line) {
    case LineDrawing::kUpperLeft: return 'l';
    case LineDrawing::kUpperRight: return 'k';
    case LineDrawing::kLowerLeft: return 'm';
    case LineDrawing::kLowerRight: return 'j';
    case LineDrawing::kLeftTee: return 't';
    case LineDrawing::kRightTee: return 'u';
    case LineDrawing::kBottomTee: return 'v';
    case LineDrawing::kTopTee: return 'w';
    case LineDrawing::kHorizontal: return 'q';
    case LineDrawing::kVertical: return 'x';
    case LineDrawing::kCross: return 'n';
    case LineDrawing::kBlock: return '0';
    case LineDrawing::kCheckerBoard: return 'a';
    case LineDrawing::kDegree: return 'f';
    case LineDrawing::kPlusMinus: return 'g';
    case LineDrawing::kBullet: return '~';
    case LineDrawing::kDiamond: return '`';
    case LineDrawing::kLessEqual: return 'y';
    case LineDrawing::kGreaterEqual: return 'z';
    case LineDrawing::kPi: return '{';
    case LineDrawing::kSterling: return '}';
    case LineDrawing::kArrowLeft: return ',';
    case LineDrawing::kArrowRight: return '+';
    case LineDrawing::kArrowUp: return '-';
    case LineDrawing::kArrowDown: return '.';
    case LineDrawing::kNone: break;
  }
  return 0;
}

// The terminal's character for VT100 line-drawing character `vt100` by its
// acsc pairs, or 0 where it has none.
char TerminalLineCharacter(const char* acsc, char vt100) {
  if (acsc == nullptr || vt100 == 0) return 0;
  for (const char* pair = acsc; pair[0] != '\0' && pair[1] != '\0'; pair += 2) {
    if (pair[0] == vt100) return pair[1];
  }
  return 0;
}

}  // namespace

void ChooseGlyphs(const char* acsc, bool switches) {
  const bool utf8 = LocaleIsUtf8();
  for (int code = 0; code < 256; ++code) {
    const auto byte = static_cast<std::uint8_t>(code);
    const char32_t unicode = CodePageToUnicode(byte);
    GlyphBytes& glyph = glyphs[byte];
    // UTF-8 has every glyph; its bytes 80h to 9Fh are parts of characters.
    if (InCharset(unicode, utf8 || unicode < 0x80, glyph)) continue;
    // The stand-in of the same glyph in code page 437, else "?".
    const std::optional<std::uint8_t> twin = UnicodeToCp437(unicode);
    const NarrowGlyph narrow = twin ? Cp437NarrowGlyph(*twin) : NarrowGlyph{};
    const char line = switches ? TerminalLineCharacter(acsc, Vt100LineCharacter(narrow.line)) : 0;
    glyph = GlyphBytes{};
    if (line != 0) {
      glyph.bytes[0] = line;
      glyph.line_drawing = true;
    } else {
      glyph.bytes[0] = static_cast<char>(narrow.ascii);
    }
  }
}

std::array<std::uint8_t, 128> LocaleByteCodes() {
  std::array<std::uint8_t, 128> codes{};
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const char byte = static_cast<char>(0x80 + i);
    wchar_t c = 0;
    std::mbstate_t state{};
    if (std::mbrtowc(&c, &byte, 1, &state) != 1 || c < 0xA0) continue;
    codes[i] = UnicodeToCodePage(static_cast<char32_t>(c)).value_or(0);
  }
  return codes;
}

const GlyphBytes& GlyphOf(std::uint8_t ch) { return glyphs[ch]; }

}  // namespace platform
