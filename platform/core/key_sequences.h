// The terminal sequences that name a PC key, as tables the key decoder
// (key_decoder.h) looks keys up in: a terminal's variant of a key is a row.
#pragma once

#include <cstdint>

#include "platform/core/pc_keys.h"

namespace platform {

// The sequences that name a key by their final byte: after CSI, after SS3
// or after either; the key, or instead a character of the keypad; the
// modifiers the form itself means; whether xterm's modifier number may come
// before the final byte after CSI (after SS3, old xterm's, it always may).
// A terminal's variant of a key is one more row.
enum class Opener : std::uint8_t { kCsi, kSs3, kEither };
struct FinalRow {
  Opener opener;
  std::uint8_t final;
  PcKey key;
  PcModifiers with = {};
  bool numbers = false;
  std::uint8_t character = 0;
};

// The row of `final` after `opener` (CSI or SS3); nullptr for none.
const FinalRow* FinalRowOf(Opener opener, std::uint8_t final);

// The final bytes after a VT220 key number (CSI 3 ~): xterm's, whose
// modifier number may follow the key's, and rxvt's forms with Ctrl, Shift,
// or both.
struct NumberedFinal {
  std::uint8_t final;
  PcModifiers with;
  bool numbers;
};

// The form of final byte `final` after a key number; nullptr for none.
const NumberedFinal* NumberedFinalOf(std::uint8_t final);

// The key of a VT220 number, as in CSI 3 ~ (Delete); false for none. The
// Linux console and rxvt send Shift+F3 to Shift+F10 as the VT220's F13 to
// F20 (25 to 34), which is all a PC makes of those numbers.
bool NumberedKey(int number, PcKey& key, bool& shifted);

}  // namespace platform
