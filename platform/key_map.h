// Terminal keys, as ncurses reads them, to the codes a PC keyboard gives:
// a character code, or 0 followed by a scan code.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>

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

// Teaches the current ncurses screen the cursor and editing key sequences that
// terminals send outside keypad mode too (ESC [ A as well as ESC O A).
void DefineExtraKeys();

// Decodes every key that `next_key` has ready (it answers ERR when no key is
// left) and appends their PC codes to `codes`; Escape followed at once by a
// letter or digit is that Alt key. Returns true when a KEY_RESIZE was among them.
bool DecodeKeys(const std::function<int()>& next_key, std::deque<std::uint8_t>& codes);

}  // namespace platform
