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

#include "platform/core/pc.h"
#include "platform/core/termination.h"
#include "platform/web/page_file.h"

namespace platform {

// The file the page opened, through Module.tnv.
class BridgePageFile final : public PageFile {
 public:
  std::string Name() const override;
  std::optional<std::string> Bytes() const override;
  int Save(const std::string& bytes, std::string& kept) override;
};

// The page's key events as the PC's key codes. Before it waits, the page is
// given the video buffer and the cursor to draw.
class PageKeyboard final : public Keyboard {
 public:
  // Waits for a key when none is waiting: always true once it returns.
  bool KeyWaiting() override;
  std::uint8_t ReadKeyCode() override;

 private:
  // Shows the screen, then sleeps until the page has an event, and keeps its codes.
  void WaitForCodes();
  std::deque<std::uint8_t> codes_;
};

// Program termination: the page is told how the run ended (its exit code and
// the lines it leaves), then the program's instance ends.
class PageTermination final : public ReportingTermination {
 public:
  explicit PageTermination(ReportTo report_to = ReportTo::kStandardOutput)
      : ReportingTermination(report_to) {}

 private:
  [[noreturn]] void End(int code, std::string_view out_line, std::string_view err_line) override;
  std::string StopCause(int signal) const override;
};

// Shows the video buffer and the cursor on the page now.
void PresentToPage();

}  // namespace platform
