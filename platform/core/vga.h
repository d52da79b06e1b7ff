// The VGA both hosts stand in for: the answers of its BIOS video service
// and its status port. Neither needs the terminal or the console; the
// presenter of each host follows the cursor shape set here.
#pragma once

#include <cstdint>

#include "platform/core/pc.h"

namespace platform {

// BIOS video service of a colour VGA in mode 3: get mode (0Fh), save/restore
// state (1Ch), alternate select (12h) answer as the VGA does; service 01h
// sets the cursor's shape (Cursor); set mode and the rest leave the
// registers as they were, the mode always staying 3.
class VgaBios final : public Bios {
 public:
  void VideoService(Registers& regs) override;
};

// Port 3DAh alternates its retrace bits (0 and 3) at each read, so that a
// wait for retrace ends; interrupt masking does nothing.
class VgaHardware final : public Hardware {
 public:
  std::uint8_t ReadStatusPort() override;
  void DisableInterrupts() override {}
  void EnableInterrupts() override {}

 private:
  std::uint8_t next_ = 0;
};

}  // namespace platform
