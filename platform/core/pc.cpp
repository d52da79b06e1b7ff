/*
 * Keeps the machine's state in process-wide variables: the text buffer, the cursor and the
 * installed services. Byte access goes through one range check and word access is made of two byte
 * accesses, so a stray address is dropped rather than written past the buffer. Install must run
 * before EndProgram or EndWithRunError, which call through the termination pointer without testing
 * it for null.
 */
#include "platform/core/pc.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

// The initialiser leaves the same blank screen as ResetVideo, so no call is needed before first
// use.
std::array<std::uint8_t, kVideoBytes> VideoMemory = [] {
  std::array<std::uint8_t, kVideoBytes> blank{};
  for (std::size_t i = 0; i < kVideoBytes; i += 2) {
    blank[i] = ' ';
    blank[i + 1] = 7;
  }
  return blank;
}();

CursorState Cursor;

void ResetVideo() {
  for (std::size_t i = 0; i < kVideoBytes; i += 2) {
    VideoMemory[i] = ' ';
    VideoMemory[i + 1] = 7;
  }
  Cursor = CursorState{};
}

std::uint8_t* CellAt(int row, int col) {
  // The test comes first because the offset alone would take column 81 of row 1 for row 2, column
  // 1 (offset 160).
  if (!OnScreen(row, col)) return nullptr;
  return &VideoMemory[static_cast<std::size_t>(CellOffset(row, col))];
}

namespace {

// The buffer index of segment:offset, or -1 when it lies outside the buffer.
long BufferIndex(std::uint16_t segment, std::uint32_t offset) {
  if (segment != kMonoSegment && segment != kColorSegment) return -1;
  if (offset >= kVideoBytes) return -1;
  return static_cast<long>(offset);
}

Machine installed;

}  // namespace

void PokeByte(std::uint16_t segment, std::uint32_t offset, std::uint8_t value) {
  const long i = BufferIndex(segment, offset);
  if (i >= 0) VideoMemory[static_cast<std::size_t>(i)] = value;
}

std::uint8_t PeekByte(std::uint16_t segment, std::uint32_t offset) {
  const long i = BufferIndex(segment, offset);
  return i >= 0 ? VideoMemory[static_cast<std::size_t>(i)] : 0;
}

void PokeWord(std::uint16_t segment, std::uint32_t offset, std::uint16_t value) {
  // Each half is checked by itself: at offset 3999 the low byte is stored and the high byte, at
  // 4000, is dropped.
  PokeByte(segment, offset, static_cast<std::uint8_t>(value & 0xFF));
  PokeByte(segment, offset + 1, static_cast<std::uint8_t>(value >> 8));
}

std::uint16_t PeekWord(std::uint16_t segment, std::uint32_t offset) {
  return static_cast<std::uint16_t>(PeekByte(segment, offset) |
                                    (PeekByte(segment, offset + 1) << 8));
}

void Install(const Machine& machine) { installed = machine; }

Machine& Pc() { return installed; }

void EndProgram(int code) {
  installed.termination->Exit(code);
  std::abort();  // a call through the interface is not known to end
}

void EndWithRunError(int number, std::uint16_t segment, std::uint16_t offset,
                     std::string_view detail) {
  installed.termination->RunError(number, segment, offset, detail);
  std::abort();  // a call through the interface is not known to end
}

std::string FormatRunError(int number, std::uint16_t segment, std::uint16_t offset) {
  char line[64];
  // Error 5 at segment 0, offset 1Ah gives "Runtime error 005 at 0000:001A."
  std::snprintf(line, sizeof line, "Runtime error %03d at %04X:%04X.", number, segment, offset);
  return line;
}

}  // namespace platform
