// Terminal keys, as ncurses reads them, to the codes a PC keyboard gives:
// a character code, or 0 followed by a scan code.
#pragma once

#include <cstdint>

namespace platform {

struct DosKey {
  int count = 0;              // 0: the key has no PC code and is dropped
  std::uint8_t codes[2] = {};
};

// The PC codes of one key as wgetch returns it (a byte, or a KEY_ code).
DosKey DosCodesForKey(int key);
// The PC codes of Escape followed at once by `next`: Alt+letter or Alt+digit.
// count 0 when that pair is no Alt key.
DosKey DosCodesForAltKey(int next);

}  // namespace platform
