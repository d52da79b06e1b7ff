#include "platform/posix/glyphs.h"

#include <array>
#include <climits>
#include <cwchar>

#include "platform/core/cp437.h"
#include "platform/posix/locale_setup.h"

namespace platform {

namespace {

struct Glyph {
  wchar_t ch = L' ';
  attr_t attrs = A_NORMAL;  // A_ALTCHARSET for the line-drawing set
};

std::array<Glyph, 256> glyphs;

// Whether the locale's character set has `glyph` as printable bytes.
bool CharsetHas(char32_t glyph) {
  char bytes[MB_LEN_MAX];
  std::mbstate_t state{};
  const std::size_t n = std::wcrtomb(bytes, static_cast<wchar_t>(glyph), &state);
  if (n == static_cast<std::size_t>(-1) || n == 0) return false;
  for (std::size_t i = 0; i < n; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte < 0x20 || (byte >= 0x7F && byte <= 0x9F)) return false;
  }
  return true;
}

// The terminal's line-drawing character, as ncurses keeps it for wide cells.
const cchar_t* LineDrawingCell(LineDrawing line) {
  switch (line) {
    case LineDrawing::kUpperLeft: return WACS_ULCORNER;
    case LineDrawing::kUpperRight: return WACS_URCORNER;
    case LineDrawing::kLowerLeft: return WACS_LLCORNER;
    case LineDrawing::kLowerRight: return WACS_LRCORNER;
    case LineDrawing::kLeftTee: return WACS_LTEE;
    case LineDrawing::kRightTee: return WACS_RTEE;
    case LineDrawing::kBottomTee: return WACS_BTEE;
    case LineDrawing::kTopTee: return WACS_TTEE;
    case LineDrawing::kHorizontal: return WACS_HLINE;
    case LineDrawing::kVertical: return WACS_VLINE;
    case LineDrawing::kCross: return WACS_PLUS;
    case LineDrawing::kBlock: return WACS_BLOCK;
    case LineDrawing::kCheckerBoard: return WACS_CKBOARD;
    case LineDrawing::kDegree: return WACS_DEGREE;
    case LineDrawing::kPlusMinus: return WACS_PLMINUS;
    case LineDrawing::kBullet: return WACS_BULLET;
    case LineDrawing::kDiamond: return WACS_DIAMOND;
    case LineDrawing::kLessEqual: return WACS_LEQUAL;
    case LineDrawing::kGreaterEqual: return WACS_GEQUAL;
    case LineDrawing::kPi: return WACS_PI;
    case LineDrawing::kSterling: return WACS_STERLING;
    case LineDrawing::kArrowLeft: return WACS_LARROW;
    case LineDrawing::kArrowRight: return WACS_RARROW;
    case LineDrawing::kArrowUp: return WACS_UARROW;
    case LineDrawing::kArrowDown: return WACS_DARROW;
    case LineDrawing::kNone: break;
  }
  return nullptr;
}

}  // namespace

void ChooseGlyphs() {
  const bool utf8 = LocaleIsUtf8();
  for (int code = 0; code < 256; ++code) {
    const auto byte = static_cast<std::uint8_t>(code);
    const char32_t unicode = Cp437ToUnicode(byte);
    Glyph& glyph = glyphs[byte];
    if (utf8 || unicode < 0x80 || CharsetHas(unicode)) {
      glyph = Glyph{static_cast<wchar_t>(unicode), A_NORMAL};
      continue;
    }
    const NarrowGlyph narrow = Cp437NarrowGlyph(byte);
    wchar_t chars[CCHARW_MAX] = {};
    attr_t attrs = A_NORMAL;
    short pair = 0;
    const cchar_t* line = LineDrawingCell(narrow.line);
    if (line != nullptr && getcchar(line, chars, &attrs, &pair, nullptr) == OK && chars[0] != 0) {
      glyph = Glyph{chars[0], attrs & A_ALTCHARSET};
    } else {
      glyph = Glyph{static_cast<wchar_t>(narrow.ascii), A_NORMAL};
    }
  }
}

void GlyphCell(std::uint8_t ch, attr_t look, short pair, cchar_t& cell) {
  const Glyph& glyph = glyphs[ch];
  const wchar_t chars[2] = {glyph.ch, L'\0'};
  setcchar(&cell, chars, look | glyph.attrs, pair, nullptr);
}

}  // namespace platform
