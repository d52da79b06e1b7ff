// The PC's keyboard, screen and termination on a browser page. The page's
// script (platform/web/page/) gives the program a `Module.tnv` object: the
// file it opened, the key events it caught, and a canvas it draws the video
// buffer on; the program calls it through the functions of page.cpp. The
// one wait for a key is asynchronous there (emscripten's Asyncify): the
// program sleeps until the page has an event for it, and the browser goes
// on meanwhile.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "platform/core/key_wait.h"
#include "platform/core/pc.h"
#include "platform/core/termination.h"
#include "platform/web/page_file.h"

namespace platform {

// The file the page opened, through Module.tnv.
class BridgePageFile final : public PageFile {
 public:
  std::string Name() const override;
  std::optional<std::string> Bytes() const override;
  PageSaved Save(const std::string& bytes) override;
};

// The page's key events as the PC's key codes, for the key wait. The page
// has no deadline, no stop and no hang-up: the wait sleeps until an event.
class PageKeys final : public KeySource {
 public:
  // Gives the page the video buffer and the cursor to draw.
  void Present() override;
  std::optional<WaitClock::time_point> Deadline() const override { return std::nullopt; }
  // Sleeps until the page has an event (`limit` is always none), and
  // appends its codes (none for a key the PC has not).
  void ReadKeys(std::optional<std::chrono::milliseconds> limit,
                std::deque<std::uint8_t>& codes) override;
  int PendingStop() const override { return 0; }
  bool HungUp() const override { return false; }
};

// The page's way out: the page is told how the run ended (its exit code and
// the lines it leaves), then the program's instance ends.
ProcessEnd PageEnd();

// Shows the video buffer and the cursor on the page now.
void PresentToPage();

}  // namespace platform
