// The real PC on the Windows console: the presenter that copies the video
// buffer into a console screen buffer of the editor's own and the keyboard
// (the BIOS answers and the status port are the VGA's, platform/core/vga.h).
// Only this folder knows about Windows.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>

#include "platform/core/key_wait.h"
#include "platform/core/pc.h"

namespace platform {

// Owns every change made to the console and undoes it, once, on every exit:
// the screen buffer shown, the input mode, the title and the cursor. The key
// wait's source of keys.
class ConsoleSession final : public KeySource {
 public:
  // Makes a screen buffer of the editor's own and shows it; sets the input
  // to raw key events. On failure returns false and sets `error`.
  bool Open(std::string& error);
  // Shows the user's screen buffer again, as it was, and puts the modes and
  // title back; safe to call twice.
  void Restore();

  // Copies what changed in the video buffer, and the cursor, to the console.
  void Present() override;
  // The console's records are whole keys: nothing is ever held.
  std::optional<WaitClock::time_point> Deadline() const override { return std::nullopt; }
  // Sleeps on the console input and the stop event (no timer unless `limit`
  // is given), then reads every key event waiting into `codes`. Keys typed
  // while the size notice shows are read and dropped.
  void ReadKeys(std::optional<std::chrono::milliseconds> limit,
                std::deque<std::uint8_t>& codes) override;
  // The stop that arrived (Ctrl+Break, the window closed, logoff), or 0.
  int PendingStop() const override;
  // The console's input stays while the process runs.
  bool HungUp() const override { return false; }

 private:
  // The size of the console window, in cells.
  void WindowSize(int& columns, int& rows) const;
  bool FitsScreen() const;
  void ShowSizeNotice(int columns, int rows);
  void ApplyCursor();

  bool open_ = false;
  void* input_ = nullptr;       // HANDLE of the console input
  void* user_buffer_ = nullptr; // the screen buffer shown before the start
  void* buffer_ = nullptr;      // the editor's own
  unsigned long input_mode_ = 0;
  std::wstring title_;
  bool drawn_ = false;          // cells_ is what the console shows
  std::array<std::uint8_t, kVideoBytes> cells_{};
  bool notice_shown_ = false;
  int notice_columns_ = 0;
  int notice_rows_ = 0;
  unsigned long default_cursor_size_ = 25;
  bool cursor_shown_ = false;   // shown_cursor_ is what the console shows
  CursorState shown_cursor_;
};

// The console session of this run.
ConsoleSession& Console();

}  // namespace platform
