// The look a PC attribute is shown in on a terminal: its colours as the
// terminal numbers them, bold, blink and reverse.
#pragma once

#include <cstdint>

#include "platform/core/palette.h"

namespace platform {

// What a terminal shows of a cell apart from its character: the colours as
// sent (terminal colour numbers), bold, blink and reverse.
struct SentLook {
  int fg = -1;  // colour number, -1 for none (no colours)
  int bg = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool operator==(const SentLook&) const = default;
};

// The look of PC attribute `attr` (foreground bits 0-3, background bits 4-6,
// blink bit 7) under `palette`, or without colours when `colour` is false:
// then a background other than black is shown reversed. With 8 colours a
// bright foreground is drawn bold.
SentLook LookOf(PaletteMode palette, bool color, std::uint8_t attr);

// True when a blank in `a` and a blank in `b` look the same: only the
// background (and reverse) of a blank shows.
inline bool SameBlankLook(const SentLook& a, const SentLook& b) {
  return a.bg == b.bg && a.reverse == b.reverse;
}

// The attribute a cleared cell is taken to have: white on black, or black
// on black with 8 colours.
std::uint8_t ClearedAttr(PaletteMode palette);

}  // namespace platform
