// A screen row as it is sent: each cell's character and the attribute it
// is drawn in, blanks in whichever attribute costs least.
#pragma once

#include <array>
#include <cstdint>

#include "platform/core/color_look.h"
#include "platform/core/pc.h"

namespace platform {

// A cell as it is sent: its character byte and the attribute it is drawn in.
struct ShownCell {
  std::uint8_t ch = 0;
  std::uint8_t attr = 0;
  bool operator==(const ShownCell&) const = default;
};
using ShownLine = std::array<ShownCell, kScreenColumns>;

// True when `ch` shows nothing but its background.
bool IsBlank(std::uint8_t ch);

// The cells of screen row `row` (1 to 25) as they are sent: glyphs in their
// own attribute, blanks in whichever attribute costs least to send (a blank
// shows only its background).
ShownLine ShownRow(PaletteMode palette, int row);

// True when `a` and `b` look the same on the terminal: the same glyph in
// the same look, or two blanks on the same background.
bool SameSight(PaletteMode palette, bool color, const ShownCell& a, const ShownCell& b);

}  // namespace platform
