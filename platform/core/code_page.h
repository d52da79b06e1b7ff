// The DOS code page that the file's bytes are shown, typed, dumped and loaded
// in: 437 (the US PC's) unless the user chose another. The choice never
// changes a byte of the file. Bytes 01h to 1Fh and 7Fh keep the PC's control
// glyphs (code page 437's) in every code page, as the PC's fonts drew them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The code pages the program knows, and the one it starts in.
inline constexpr std::array<int, 11> kCodePages = {437, 850, 852, 855, 857, 860,
                                                   861, 863, 865, 866, 869};
inline constexpr int kDefaultCodePage = 437;

// The code page that `word` names ("866"), or 0 where it names none of them.
int CodePageNamed(std::string_view word);

// The known code pages as words: "437, 850, ... 866 or 869".
std::string CodePageList();

// The name the C library's iconv knows code page `number` by ("IBM850",
// "CP866"); nullptr for a number that is no known code page.
const char* IconvName(int number);

// The characters of a code page's bytes 80h to FFh, as iconv converts them;
// 0 for a byte the code page leaves undefined.
using UpperHalf = std::array<char32_t, 128>;

// Makes `number` the code page of the whole program, `upper` its upper half.
// A byte `upper` leaves undefined shows its code page 437 glyph (the PC's own
// font), or, where the code page has that glyph elsewhere, a character of the
// Private Use Area, so that every byte keeps a glyph of its own.
void UseCodePage(int number, const UpperHalf& upper);

// The code page in use (437 until UseCodePage).
int CodePage();

// The Unicode character that shows byte `code` in the code page in use;
// 00h shows as the blank. Never a control character.
char32_t CodePageToUnicode(std::uint8_t code);

// The byte whose glyph is `c` in the code page in use, or nothing where it
// has none: U+0000 is 00h, U+0020 20h. A character that is both a control
// glyph and an upper-half character (§ and ¶ in several code pages) gives the
// upper-half byte, the one the country's keyboard typed.
std::optional<std::uint8_t> UnicodeToCodePage(char32_t c);

// The upper halves as the build machine's iconv gave them when this program
// was built (a generated source, made by tools/code-page-tables): for hosts
// without the C library's iconv. False for an unknown code page.
bool BuiltInUpperHalf(int number, UpperHalf& upper);

}  // namespace platform
