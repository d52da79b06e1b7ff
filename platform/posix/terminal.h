// The real PC on a POSIX terminal: the presenter that mirrors the video
// buffer through ncursesw, the keyboard, the BIOS answers, the status port
// and program termination. Only this folder knows about curses and POSIX.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "platform/core/key_decoder.h"
#include "platform/core/palette.h"
#include "platform/core/pc.h"
#include "platform/core/presenter.h"

namespace platform {

// Owns every change made to the terminal and undoes it, once, on every exit.
class TerminalSession {
 public:
  // Enters the full-screen mode. On failure returns false and sets `error`.
  bool Open(PaletteMode requested, std::string& error);
  // Leaves the full-screen mode and puts the terminal back; safe to call twice.
  void Restore();

  // Sends what changed in the video buffer and the cursor to the terminal.
  void Present();
  // Forgets what the terminal shows, so that the next Present draws all.
  void Invalidate();
  // Reads every key the terminal has ready into `codes`, waiting up to
  // `timeout_ms` for the first (less while the rest of a key sequence is
  // due). Handles a resize by redrawing. Keys typed while the size notice
  // shows are read and dropped.
  void ReadKeys(std::deque<std::uint8_t>& codes, int timeout_ms);

  // The terminal's input was closed (hang-up).
  bool HungUp() const { return hung_up_; }

 private:
  void SetUpColours(PaletteMode requested);
  bool FitsScreen() const;
  void ShowSizeNotice();
  void ApplyCursor();

  bool open_ = false;
  bool hung_up_ = false;
  KeyDecoder keys_;
  KeyDecoder::Time watched_{};  // when the input was last seen empty
  void* screen_ = nullptr;  // SCREEN*
  PaletteMode palette_ = PaletteMode::kTerminal;
  bool colour_ = false;
  ScreenMirror shown_;
  bool notice_shown_ = false;
  int notice_columns_ = 0;  // the terminal size the notice names
  int notice_rows_ = 0;
  int shape_start_ = -1;  // cursor shape last asked of the terminal
  int shape_end_ = -1;
  bool shape_changed_ = false;
  bool paste_marked_ = false;  // the terminal was asked to mark pastes
};

// The terminal session of this run, for the stand-ins below.
TerminalSession& Session();

// BIOS video service: mode 3 on a VGA; service 01h asks the terminal for an
// underline cursor (scan lines 6 to 7) where its terminfo entry can.
class TerminalBios final : public Bios {
 public:
  void VideoService(Registers& regs) override;
};

// Port 3DAh alternates its retrace bits; interrupt masking does nothing.
class TerminalHardware final : public Hardware {
 public:
  std::uint8_t ReadStatusPort() override;
  void DisableInterrupts() override {}
  void EnableInterrupts() override {}

 private:
  std::uint8_t next_ = 0;
};

// Keys from the terminal. KeyWaiting presents the screen, then blocks in
// poll() a while; a stop signal or a hang-up ends the program through the
// installed Termination, without saving.
class TerminalKeyboard final : public Keyboard {
 public:
  bool KeyWaiting() override;
  std::uint8_t ReadKeyCode() override;

 private:
  std::deque<std::uint8_t> codes_;
};

}  // namespace platform
