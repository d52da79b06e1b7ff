// The real PC on a POSIX terminal: the presenter that mirrors the video
// buffer to it (raw mode by termios, every byte sent through the terminal's
// terminfo strings, read once) and the keyboard (the BIOS answers and the
// status port are the VGA's, platform/core/vga.h). Only this folder knows
// about curses and POSIX.
#pragma once

#include <termios.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/core/key_decoder.h"
#include "platform/core/key_wait.h"
#include "platform/core/palette.h"
#include "platform/core/pc.h"
#include "platform/core/screen_mirror.h"
#include "platform/core/terminal_modes.h"
#include "platform/posix/terminal_frame.h"

namespace platform {

// Owns every change made to the terminal and undoes it, once, on every exit;
// the key wait's source of keys.
class TerminalSession final : public KeySource {
 public:
  // Enters the full-screen mode. On failure returns false and sets `error`.
  bool Open(PaletteMode requested, std::string& error);
  // Leaves the full-screen mode and puts the terminal back; safe to call twice.
  void Restore();

  // Sends what changed in the video buffer and the cursor to the terminal.
  void Present() override;
  // Forgets what the terminal shows, so that the next Present draws all.
  void Invalidate();
  // When the bytes of a key sequence held are judged alone.
  std::optional<WaitClock::time_point> Deadline() const override { return keys_.Deadline(); }
  // Reads every key the terminal has ready into `codes`, asleep in ppoll()
  // until input comes, a signal arrives, or `limit` passes; a resize or a
  // stop signal that came before the wait (held from the check to the
  // ppoll) makes it none. Input is read in blocks. Handles a resize by
  // redrawing. Keys typed while the terminal was too small (the size notice
  // shows, or is due) are read and dropped; keys typed at full size are
  // kept, also when a resize came before the program read them.
  void ReadKeys(std::optional<std::chrono::milliseconds> limit,
                std::deque<std::uint8_t>& codes) override;
  // The stop signal that arrived, or 0.
  int PendingStop() const override;
  // The terminal's input was closed (hang-up).
  bool HungUp() const override { return hung_up_; }

 private:
  // Where the input stood when the window took a size: the count of input
  // bytes typed before it, from the start of the run.
  struct SizeMark {
    long long at = 0;
    int width = 0;   // columns
    int height = 0;  // rows
  };

  // The palette the terminal can show, `requested` where it can.
  void ChooseColors(PaletteMode requested);
  // The window's size into rows_ and columns_.
  void ReadSize();
  bool FitsScreen() const;
  void ShowSizeNotice();
  void ApplyCursor();
  // Sends `bytes` with the next update of the screen (or at the end).
  void Send(const std::string& bytes);
  // Writes the frame in one write(); the first marks the screen entered.
  void Flush();
  void ShowCursor(bool visible);
  // Reads the bytes the input has ready, in blocks, into `bytes`, and the
  // size marks the resizes left so far into pending_marks_. Returns the
  // position of the first byte read. Sets hung_up_ when the input is gone.
  long long ReadWaiting(std::string& bytes);
  // Follows the window's size after a resize: its size and a redraw.
  void FollowResize();
  // Feeds `bytes` (the first at input position `first`) to the key decoder,
  // keeping in `codes` the keys of those typed while the window was large
  // enough.
  void Decode(const std::string& bytes, long long first, std::deque<std::uint8_t>& codes);
  // Takes the terminal's answers the decoder gave; drops its keys.
  void TakeAnswers();
  // Before leaving: reads the answers still due, until the device
  // attributes come (they come last) or half a second after asking.
  void AwaitAnswers();

  bool open_ = false;
  bool hung_up_ = false;
  KeyDecoder keys_;
  KeyDecoder::Time watched_{};  // when the input was last seen empty
  // The full screen and the questions reached the terminal (first frame).
  bool entered_ = false;
  KeyDecoder::Time asked_at_{};  // when they did
  termios shell_modes_{};        // the terminal's modes before the run
  TerminalStrings strings_;
  int rows_ = 0;  // the window's size
  int columns_ = 0;
  PaletteMode palette_ = PaletteMode::kTerminal;
  bool color_ = false;
  ScreenMirror shown_;
  FrameWriter frame_;
  TerminalModes modes_;
  bool notice_shown_ = false;
  int notice_columns_ = 0;  // the terminal size the notice names
  int notice_rows_ = 0;
  bool typing_fits_ = true;  // the window was large enough when the last byte was typed
  // Input position from which keys are typed under the notice (while the
  // window stays too small), or -1.
  long long notice_since_ = -1;
  std::deque<SizeMark> pending_marks_;  // sizes taken at input not read yet
  int cursor_visible_ = -1;  // cursor shown (1), hidden (0), not yet said (-1)
  int shape_start_ = -1;  // cursor shape last asked of the terminal
  int shape_end_ = -1;
  bool shape_changed_ = false;
};

// The terminal session of this run.
TerminalSession& Session();

}  // namespace platform
