// The one wait for keys, whatever the host: the host presents the frame and
// reads what arrived (a terminal's bytes, the console's records, the page's
// events) as PC key codes; the wait sleeps only until a key, a stop, or the
// one deadline that is really due. Nothing is polled on a timer.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>

#include "platform/core/pc.h"

namespace platform {

using WaitClock = std::chrono::steady_clock;

// The stop a hang-up ends the run with: 1, as POSIX numbers SIGHUP (exit
// code 129, as for a console window closed).
inline constexpr int kHangUpStop = 1;

// The longest the wait for input may last at `now` when `deadline` is the
// first thing due (the rest of a key sequence, a terminal's late answer):
// nullopt when nothing is due (sleep until input or a stop), zero when it
// has passed, else the time left rounded up to whole milliseconds.
std::optional<std::chrono::milliseconds> WaitLimit(std::optional<WaitClock::time_point> deadline,
                                                   WaitClock::time_point now);

// A host's keyboard input, as the key wait needs it.
class KeySource {
 public:
  virtual ~KeySource() = default;
  // Shows what changed in the video buffer, and the cursor.
  virtual void Present() = 0;
  // When what is held must be judged though no input comes (the rest of a
  // key sequence); nullopt when nothing is held.
  virtual std::optional<WaitClock::time_point> Deadline() const = 0;
  // Sleeps until input comes, a stop arrives, or `limit` passes (nullopt:
  // no limit), then appends to `codes` the PC codes of the keys that arrived.
  virtual void ReadKeys(std::optional<std::chrono::milliseconds> limit,
                        std::deque<std::uint8_t>& codes) = 0;
  // The stop that arrived (a signal, Ctrl+Break, the window closed), or 0.
  virtual int PendingStop() const = 0;
  // The input is gone for good (the terminal hung up).
  virtual bool HungUp() const = 0;
};

// The keyboard over a host's KeySource. KeyWaiting presents the screen, then
// sleeps in the source until input, a stop or a due deadline; a stop, or a
// hang-up with no key left, ends the program through the installed
// Termination, without saving.
class WaitingKeyboard final : public Keyboard {
 public:
  explicit WaitingKeyboard(KeySource& source) : source_(source) {}
  bool KeyWaiting() override;
  std::uint8_t ReadKeyCode() override;

 private:
  // Ends the run when a stop is pending.
  void StopIfAsked() const;

  KeySource& source_;
  std::deque<std::uint8_t> codes_;
};

}  // namespace platform
