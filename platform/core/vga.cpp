#include "platform/core/vga.h"

namespace platform {

void VgaBios::VideoService(Registers& regs) {
  switch (regs.Ah()) {
    case 0x0F:  // get mode: 80-column colour text, page 0
      regs.ax = 0x5003;
      regs.bx &= 0x00FF;
      break;
    case 0x1C:  // save/restore state: a VGA answers 1Ch
      if (regs.Al() == 0x00) {
        regs.ax = static_cast<std::uint16_t>((regs.ax & 0xFF00) | 0x1C);
        regs.bx = 0x0004;
      }
      break;
    case 0x12:  // alternate select
      if (regs.Bl() == 0x10) {
        regs.bx = 0x0003;  // colour monitor, 256 KiB
        regs.cx = 0x0009;
      } else if (regs.Bl() == 0x32) {
        regs.ax = 0x1212;
      }
      break;
    case 0x01:  // cursor shape: CH start line, CL end line
      Cursor.start_line = (regs.cx >> 8) & 0x1F;
      Cursor.end_line = regs.cx & 0x1F;
      break;
    default:  // set mode and the rest: always mode 3 here
      break;
  }
}

std::uint8_t VgaHardware::ReadStatusPort() {
  next_ = static_cast<std::uint8_t>(next_ ^ 0x09);
  return next_;
}

}  // namespace platform
