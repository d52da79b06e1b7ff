// The code pages' upper halves from the C library's iconv, for
// platform/core/host.h.
#include <iconv.h>

#include <cstddef>
#include <cstdint>

#include "platform/core/host.h"

namespace platform {

bool HostUpperHalf(int number, UpperHalf& upper) {
  const char* name = IconvName(number);
  if (name == nullptr) return false;
  const iconv_t convert = ::iconv_open("UTF-32BE", name);
  if (convert == reinterpret_cast<iconv_t>(-1)) return false;
  for (std::size_t i = 0; i < upper.size(); ++i) {
    char byte = static_cast<char>(0x80 + i);
    unsigned char utf32[8] = {};
    char* in = &byte;
    char* out = reinterpret_cast<char*>(utf32);
    std::size_t in_left = 1;
    std::size_t out_left = sizeof utf32;
    ::iconv(convert, nullptr, nullptr, nullptr, nullptr);
    // A byte the code page leaves undefined is refused (EILSEQ): 0.
    const bool converted =
        ::iconv(convert, &in, &in_left, &out, &out_left) != static_cast<std::size_t>(-1) &&
        out_left == sizeof utf32 - 4;
    upper[i] = converted
                   ? static_cast<char32_t>(utf32[0]) << 24 | static_cast<char32_t>(utf32[1]) << 16 |
                         static_cast<char32_t>(utf32[2]) << 8 | utf32[3]
                   : 0;
  }
  ::iconv_close(convert);
  return true;
}

}  // namespace platform
