// The direct screen writer: characters and attributes stored straight into the
// video buffer at a row and column, synchronised with the retrace on a CGA.
#pragma once

#include <cstdint>

#include "text/bounded_text.h"
#include "text/working.h"

namespace screen {

// The writer's state, with its start-up values; ResetScreenWriter covers it.
struct ScreenWriterState {
  std::uint16_t VideoSegment = 0xB800;  // B000h in mode 7, else B800h
  std::uint8_t SnowCheck = 0;           // 1 on a CGA: every access waits for the retrace
  std::uint8_t CurrentMode = 3;         // BIOS video mode, as last read
  std::uint8_t AdapterType = 4;         // 0 MDA, 1 CGA, 2 EGA, 3 MCGA, 4 VGA
};
extern ScreenWriterState ScreenWriter;
inline std::uint16_t& VideoSegment = ScreenWriter.VideoSegment;
inline std::uint8_t& SnowCheck = ScreenWriter.SnowCheck;
inline std::uint8_t& CurrentMode = ScreenWriter.CurrentMode;
inline std::uint8_t& AdapterType = ScreenWriter.AdapterType;

// A far address on the screen side: segment and byte offset.
struct ScreenAddress {
  std::uint16_t segment;
  std::uint32_t offset;
};

// Reads the mode, classifies the adapter, fixes VideoSegment and SnowCheck.
void InitScreenWriter();
// The BIOS video mode (service 0Fh); also stored in CurrentMode.
std::uint8_t GetVideoMode();
// The adapter class 0 to 4 by the three BIOS probes; also stored in AdapterType.
std::uint8_t DetectAdapter();

// Writes the characters of `s` with attribute `attr` from (row, col), 1-based,
// running on into the next row past column 80. The cursor does not move.
// Cells past the end of the buffer are dropped.
void FastWrite(std::string_view s, int row, int col, std::uint8_t attr);
template <std::size_t Max>
void FastWrite(const text::BoundedText<Max>& s, int row, int col, std::uint8_t attr) {
  FastWrite(s.View(), row, col, attr);
}
// The next four are kept with the writer's interface; no screen of the program calls them.
// As FastWrite, but stores the character bytes only.
void FastWriteText(std::string_view s, int row, int col);
// Stores `attr` into the attribute byte of `count` cells from (row, col).
void ChangeAttribute(std::uint16_t count, int row, int col, std::uint8_t attr);
// Copies `count` words from the screen to `dest`, reads synchronised.
void MoveFromScreen(ScreenAddress source, std::uint16_t* dest, std::uint16_t count);
// Copies `count` words from `source` to the screen, writes synchronised.
void MoveToScreen(const std::uint16_t* source, ScreenAddress dest, std::uint16_t count);

// Blanks columns col to 79 of the row with attribute 0 (column 80 keeps what
// it held), then writes `s` (its first 80 characters) there in attr's low byte.
// Leaves the blank run in InputBuffer.
void WriteRow(int col, int row, std::string_view s, int attr);
template <std::size_t Max>
void WriteRow(int col, int row, const text::BoundedText<Max>& s, int attr) {
  WriteRow(col, row, s.View(), attr);
}

// Puts the writer's state back to its start-up value.
void ResetScreenWriter();

}  // namespace screen
