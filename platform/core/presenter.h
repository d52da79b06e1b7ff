// What the presenter decides without a terminal: the colour pair and boldness
// of an attribute, the look each cell is sent in, and which cells changed
// since the terminal last showed them. platform/posix draws the result.
#pragma once

#include <array>
#include <cstdint>

#include "platform/core/palette.h"
#include "platform/core/pc.h"

namespace platform {

// The colour pair of attribute `attr` (foreground bits 0-3, background bits
// 4-6; blink is drawn apart) under `palette`. Pair 0 is the terminal's
// default pair: white on black, or black on black with 8 colours. `bold` is
// set when a bright foreground must be drawn bold (8 colours only).
short ColourPair(PaletteMode palette, std::uint8_t attr, bool& bold);

// A cell as it is sent: its character byte and the attribute it is drawn in.
struct ShownCell {
  std::uint8_t ch = 0;
  std::uint8_t attr = 0;
  bool operator==(const ShownCell&) const = default;
};
using ShownLine = std::array<ShownCell, kScreenColumns>;

// The cells of screen row `row` (1 to 25) as they are sent: glyphs in their
// own attribute, blanks in whichever attribute costs least to send (a blank
// shows only its background).
ShownLine ShownRow(PaletteMode palette, int row);

// What the terminal shows, cell by cell, as far as the presenter knows.
class ScreenMirror {
 public:
  // Forgets what the terminal shows, so that the next Update sends all.
  void Invalidate();
  // Calls send(row, column, cell), both from 0, for every cell whose look
  // differs from what the terminal shows, and takes it as shown.
  template <typename Send>
  void Update(PaletteMode palette, Send send) {
    for (int row = 0; row < kScreenRows; ++row) {
      const ShownLine looks = ShownRow(palette, row + 1);
      for (int column = 0; column < kScreenColumns; ++column) {
        const ShownCell& wanted = looks[static_cast<std::size_t>(column)];
        Slot& slot = shown_[static_cast<std::size_t>(row * kScreenColumns + column)];
        if (slot.valid && slot.cell == wanted) continue;
        slot = Slot{wanted, true};
        send(row, column, wanted);
      }
    }
  }

 private:
  struct Slot {
    ShownCell cell;
    bool valid = false;
  };
  std::array<Slot, kVideoBytes / 2> shown_{};
};

}  // namespace platform
