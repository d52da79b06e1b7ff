#include "platform/core/palette.h"

#include <array>
#include <climits>

namespace platform {

namespace {

constexpr std::array<std::uint32_t, 16> kVga = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

constexpr std::array<int, 8> kAnsiOfPc = {0, 4, 2, 6, 1, 5, 3, 7};

// The colour of xterm palette entry 16 to 255 as 0xRRGGBB.
std::uint32_t XtermRgb(int index) {
  if (index >= 232) {
    const auto level = static_cast<std::uint32_t>(8 + (index - 232) * 10);
    return level << 16 | level << 8 | level;
  }
  static constexpr int kSteps[6] = {0, 95, 135, 175, 215, 255};
  const int cube = index - 16;
  const auto r = static_cast<std::uint32_t>(kSteps[cube / 36]);
  const auto g = static_cast<std::uint32_t>(kSteps[cube / 6 % 6]);
  const auto b = static_cast<std::uint32_t>(kSteps[cube % 6]);
  return r << 16 | g << 8 | b;
}

int Distance(std::uint32_t a, std::uint32_t b) {
  int sum = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    sum += d * d;
  }
  return sum;
}

// The nearest xterm entry 16 to 255 to `want`.
int Nearest256(std::uint32_t want) {
  int best = 16;
  int best_distance = INT_MAX;
  for (int i = 16; i < 256; ++i) {
    const int d = Distance(want, XtermRgb(i));
    if (d < best_distance) {
      best = i;
      best_distance = d;
    }
  }
  return best;
}

}  // namespace

int AnsiColor(int pc_color) {
  const int c = pc_color & 15;
  return kAnsiOfPc[static_cast<std::size_t>(c & 7)] + (c & 8);
}

std::uint32_t VgaRgb(int pc_color) { return kVga[static_cast<std::size_t>(pc_color & 15)]; }

int Vga256Color(int pc_color) {
  // Entries 0 to 15 are the terminal's own and may be themed: use 16 to 255.
  // Found once for all sixteen colours, as the presenter asks for each cell.
  static const std::array<int, 16> kNearest = [] {
    std::array<int, 16> nearest{};
    for (std::size_t c = 0; c < nearest.size(); ++c) nearest[c] = Nearest256(kVga[c]);
    return nearest;
  }();
  return kNearest[static_cast<std::size_t>(pc_color & 15)];
}

}  // namespace platform
