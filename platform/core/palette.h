// PC text colours on a terminal.
#pragma once

#include <cstdint>

namespace platform {

// How the presenter draws the sixteen PC colours.
enum class PaletteMode {
  kVga,       // the VGA palette by its nearest entries of a 256-colour terminal
  kTerminal,  // the terminal's own 16 ANSI colours
  kEight,     // 8 ANSI colours; bright foregrounds are drawn bold
};

// The ANSI colour number (0 to 15) of PC colour 0 to 15 (PC 1 blue is ANSI 4).
int AnsiColor(int pc_color);
// The xterm 256-colour index nearest to the VGA colour of PC colour 0 to 15.
int Vga256Color(int pc_color);
// The VGA palette as 0xRRGGBB, for PC colour 0 to 15.
std::uint32_t VgaRgb(int pc_color);

}  // namespace platform
