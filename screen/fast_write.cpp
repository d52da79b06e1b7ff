/*
 * Stores characters and attributes directly into video memory, one cell or word at a time.
 * InitScreenWriter sets the segment and SnowCheck in the shared ScreenWriter state, and the
 * row-and-column writers read them on each access. Those writers go through ForEachCell, which
 * clips to the buffer; the two Move routines take a ready segment and offset and do no clipping
 * here. Synchronised wraps each access, so the retrace rule lives in one place.
 */
#include "screen/fast_write.h"

#include <string>

#include "platform/core/pc.h"

namespace screen {

ScreenWriterState ScreenWriter;
// Ties the header's literal default to the platform's constant: changing one alone stops the
// build.
static_assert(ScreenWriterState{}.VideoSegment == platform::kColorSegment);

namespace {

// Waits for the retrace before one access, with interrupts disabled.
// Leaves interrupts disabled; the caller enables them after its access.
void WaitForRetrace() {
  platform::Hardware& hw = *platform::Pc().hardware;
  // Off before the port is polled: an interrupt between seeing the retrace and the access could
  // use up the short gap.
  hw.DisableInterrupts();
  for (;;) {
    const std::uint8_t status = hw.ReadStatusPort();
    if (status & 0x08) return;        // vertical retrace: access now
    // An unknown part of this retrace is already gone, so the loop waits for bit 0 to drop, then
    // catches its next rise.
    if (status & 0x01) continue;      // a retrace under way: let it pass
    while (!(hw.ReadStatusPort() & 0x01)) {
    }
    return;                           // the next retrace has just begun
  }
}

// Runs one access, synchronised when SnowCheck is 1.
template <typename Access>
void Synchronised(Access access) {
  if (SnowCheck == 1) {
    WaitForRetrace();
    access();
    platform::Pc().hardware->EnableInterrupts();
  } else {
    access();
  }
}

// Calls store(offset, i) for the n cells from (row, col) that lie in the buffer.
template <typename Store>
void ForEachCell(std::size_t n, int row, int col, Store store) {
  const long start = platform::CellOffset(row, col);
  for (std::size_t i = 0; i < n; ++i) {
    // Signed, so a start above the buffer gives a negative offset and is dropped instead of
    // wrapping; later cells of the same run may still land inside.
    const long offset = start + static_cast<long>(i) * 2;
    if (offset < 0 || offset >= static_cast<long>(platform::kVideoBytes)) continue;
    store(static_cast<std::uint32_t>(offset), i);
  }
}

}  // namespace

std::uint8_t GetVideoMode() {
  platform::Registers regs;
  regs.ax = 0x0F00;
  platform::Pc().bios->VideoService(regs);
  CurrentMode = regs.Al();
  return CurrentMode;
}

// The first probe answered wins, newest adapter first, because a later BIOS also answers the older
// calls.
std::uint8_t DetectAdapter() {
  GetVideoMode();
  platform::Bios& bios = *platform::Pc().bios;

  platform::Registers vga;
  vga.ax = 0x1C00;
  vga.cx = 0xFFFF;
  bios.VideoService(vga);
  if (vga.Al() == 0x1C) return AdapterType = 4;

  platform::Registers mcga;
  mcga.ax = 0x1200;
  mcga.bx = 0x0032;
  bios.VideoService(mcga);
  if (mcga.Al() == 0x12) return AdapterType = 3;

  platform::Registers ega;
  ega.ax = 0x1200;
  ega.bx = 0xFF10;
  // A preset that an EGA BIOS overwrites: CX still FFFFh means nobody answered.
  ega.cx = 0xFFFF;
  bios.VideoService(ega);
  if (ega.cx != 0xFFFF) {
    // An EGA counts only if its colour or mono report fits the current mode; BH 0 in mode 7 falls
    // through to class 0.
    const bool color_agrees = ega.Bh() == 0 && CurrentMode != 7;
    const bool mono_agrees = ega.Bh() == 1 && CurrentMode == 7;
    if (color_agrees || mono_agrees) return AdapterType = 2;
  }
  return AdapterType = CurrentMode == 7 ? 0 : 1;
}

void InitScreenWriter() {
  const std::uint8_t mode = GetVideoMode();
  VideoSegment = mode == 7 ? platform::kMonoSegment : platform::kColorSegment;
  AdapterType = DetectAdapter();
  SnowCheck = AdapterType == 1 ? 1 : 0;
}

void FastWrite(std::string_view s, int row, int col, std::uint8_t attr) {
  ForEachCell(s.size(), row, col, [&](std::uint32_t offset, std::size_t i) {
    const auto c = static_cast<std::uint8_t>(s[i]);
    Synchronised([&] {
      // Attribute in the high byte, character in the low: 'A' (41h) with attribute 15 is stored as
      // 0F41h.
      platform::PokeWord(VideoSegment, offset, static_cast<std::uint16_t>(attr << 8 | c));
    });
  });
}

void FastWriteText(std::string_view s, int row, int col) {
  ForEachCell(s.size(), row, col, [&](std::uint32_t offset, std::size_t i) {
    const auto c = static_cast<std::uint8_t>(s[i]);
    Synchronised([&] { platform::PokeByte(VideoSegment, offset, c); });
  });
}

void ChangeAttribute(std::uint16_t count, int row, int col, std::uint8_t attr) {
  ForEachCell(count, row, col, [&](std::uint32_t offset, std::size_t) {
    Synchronised([&] { platform::PokeByte(VideoSegment, offset + 1, attr); });
  });
}

void MoveFromScreen(ScreenAddress source, std::uint16_t* dest, std::uint16_t count) {
  for (std::uint16_t i = 0; i < count; ++i) {
    std::uint16_t word = 0;
    Synchronised([&] { word = platform::PeekWord(source.segment, source.offset + i * 2u); });
    dest[i] = word;
  }
}

void MoveToScreen(const std::uint16_t* source, ScreenAddress dest, std::uint16_t count) {
  for (std::uint16_t i = 0; i < count; ++i) {
    const std::uint16_t word = source[i];
    Synchronised([&] { platform::PokeWord(dest.segment, dest.offset + i * 2u, word); });
  }
}

void WriteRow(int col, int row, std::string_view s, int attr) {
  text::Text80 copy;
  // Copied first, since `s` may view InputBuffer, which the blanks overwrite next.
  copy.Assign(s);
  // From column 26 this gives 54 blanks, columns 26 to 79; from column 80 on it gives 0, never a
  // negative length.
  const int blanks = col < platform::kScreenColumns ? platform::kScreenColumns - col : 0;
  text::InputBuffer.Assign(std::string(static_cast<std::size_t>(blanks), ' '));
  FastWrite(text::InputBuffer, row, col, 0);
  FastWrite(copy, row, col, static_cast<std::uint8_t>(attr & 0xFF));
}

// Assigns in place, so the header's references to the members stay bound.
void ResetScreenWriter() { ScreenWriter = {}; }

}  // namespace screen
