/*
 * Puts video BIOS calls and status port reads to the emulated VGA and checks what a program would
 * get back. A BIOS call takes its request in the registers and answers in the same ones, while the
 * cursor shape goes to a global that outlives the BIOS object.
 */
#include "platform/core/vga.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::Registers;

struct VideoCase {
  std::string name;
  Registers in;
  Registers out;
};

TEST(VgaBios, AnswersAsAColorVgaInMode3) {
  // AH picks the function. For 0F00h the answer 5003h is 80 columns in AH and mode 3 in AL; BH
  // becomes page 0 and BL keeps its 34h. Registers without a part in the answer hold odd values so
  // that a stray write shows.
  const VideoCase cases[] = {
      {"get mode: mode 3, 80 columns, page 0", {0x0F00, 0x1234, 1, 2}, {0x5003, 0x0034, 1, 2}},
      {"state size: 1Ch answered", {0x1C00, 0x0007, 3, 4}, {0x1C1C, 0x0004, 3, 4}},
      {"state save: no answer", {0x1C01, 0x0007, 3, 4}, {0x1C01, 0x0007, 3, 4}},
      {"alternate select 10h: colour, 256 KiB", {0x1200, 0x0010, 0, 5}, {0x1200, 0x0003, 9, 5}},
      {"alternate select 32h: supported", {0x1200, 0x0032, 7, 5}, {0x1212, 0x0032, 7, 5}},
      {"alternate select, other: unchanged", {0x1200, 0x0020, 7, 5}, {0x1200, 0x0020, 7, 5}},
      {"set mode: unchanged", {0x0003, 0x1111, 2, 3}, {0x0003, 0x1111, 2, 3}},
  };
  platform::VgaBios bios;
  for (const VideoCase& c : cases) {
    SCOPED_TRACE(c.name);
    Registers regs = c.in;
    bios.VideoService(regs);
    EXPECT_EQ(regs.ax, c.out.ax);
    EXPECT_EQ(regs.bx, c.out.bx);
    EXPECT_EQ(regs.cx, c.out.cx);
    EXPECT_EQ(regs.dx, c.out.dx);
  }
}

TEST(VgaBios, CursorShapeTakesFiveBitsOfEachLine) {
  // Put back at the end, so that later tests find the cursor as it was.
  const platform::CursorState saved = platform::Cursor;
  platform::VgaBios bios;
  Registers regs{0x0100, 0, 0x0607, 0};
  bios.VideoService(regs);
  EXPECT_EQ(platform::Cursor.start_line, 6);
  EXPECT_EQ(platform::Cursor.end_line, 7);
  // Masked with 1Fh, 2Fh becomes 0Fh and 3Eh becomes 1Eh.
  regs = {0x0100, 0, 0x2F3E, 0};  // bit 5 of CH hides the cursor on a PC: not kept
  bios.VideoService(regs);
  EXPECT_EQ(platform::Cursor.start_line, 0x0F);
  EXPECT_EQ(platform::Cursor.end_line, 0x1E);
  platform::Cursor = saved;
}

TEST(VgaHardware, StatusPortAlternatesTheRetraceBits) {
  platform::VgaHardware hardware;
  // The order of the reads matters: the first has the bits set, and the third shows that they come
  // back.
  EXPECT_EQ(hardware.ReadStatusPort(), 0x09);
  EXPECT_EQ(hardware.ReadStatusPort(), 0x00);
  EXPECT_EQ(hardware.ReadStatusPort(), 0x09);
}

}  // namespace
