// What the terminal shows, cell by cell, as far as the presenter knows.
#pragma once

#include <array>

#include "platform/core/pc.h"
#include "platform/core/shown_row.h"

namespace platform {

class ScreenMirror {
 public:
  // Forgets what the terminal shows, so that every cell is sent again.
  void Invalidate() { shown_.fill(Slot{}); }
  // Takes every cell as showing `cell` (after a clear).
  void Fill(const ShownCell& cell) { shown_.fill(Slot{cell, true}); }
  // The cell the terminal shows at `row`, `column` (from 0) into `cell`;
  // false when it is not known.
  bool Shown(int row, int column, ShownCell& cell) const {
    const Slot& slot = shown_[Index(row, column)];
    if (slot.valid) cell = slot.cell;
    return slot.valid;
  }
  // Takes `cell` as shown at `row`, `column` (from 0).
  void Take(int row, int column, const ShownCell& cell) {
    shown_[Index(row, column)] = Slot{cell, true};
  }

 private:
  struct Slot {
    ShownCell cell;
    bool valid = false;
  };
  static std::size_t Index(int row, int column) {
    return static_cast<std::size_t>(row * kScreenColumns + column);
  }
  std::array<Slot, kVideoBytes / 2> shown_{};
};

}  // namespace platform
