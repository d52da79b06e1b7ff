// End-to-end harness: runs a program in a pseudo-terminal and reads the
// screen it draws through libvterm, the way a user's terminal would show it.
//
// Rows and columns are counted from 1, like the editor's own screen
// coordinates (row 1 is the top, column 1 the left edge).
//
// Every wait takes a time-out that only guards against a hang: it is never a
// measure of speed. Waiting blocks in poll(); nothing spins.
//
// Typical use:
//   e2e::PtyOptions options;
//   options.binary = TNVEDIT_BINARY;
//   options.working_directory = dir;
//   e2e::PtyTerminal term(options);
//   ASSERT_TRUE(term.WaitForText("Your choice:")) << term.ScreenText();
//   term.Send("3\r");
//   const auto status = term.WaitExit();
//
// For measurements: OutputBytes() counts every byte the program wrote to the
// terminal so far (RawOutput() holds them), Pid() names the running process
// (for /proc/<pid>/stat), and ExitStatus carries the CPU time of the whole run.
// Output is counted as it is read: WaitFor the screen a key should produce,
// then take OutputBytes() to know what that frame cost.
//
// CMake: link the target `tnvpty`; tests get the binary under test as the
// macro TNVEDIT_BINARY.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace e2e {

using Duration = std::chrono::milliseconds;
inline constexpr Duration kHangGuard{10000};  // default time-out of every wait

// How a process ended: by exit(code) or by an uncaught signal.
struct ExitStatus {
  int code = -1;   // exit code, or -1 when ended by a signal
  int signal = 0;  // the signal that ended it, or 0
  // CPU time of the whole run, in microseconds, as wait4() reports it.
  long long user_cpu_us = 0;
  long long system_cpu_us = 0;

  static ExitStatus Code(int code) { return ExitStatus{code, 0}; }
  static ExitStatus Signal(int sig) { return ExitStatus{-1, sig}; }
  // Compares how the process ended; the CPU times do not take part.
  bool operator==(const ExitStatus& other) const {
    return code == other.code && signal == other.signal;
  }
};
// Prints "exit code N" or "signal N" (for test failure messages).
std::ostream& operator<<(std::ostream& out, const ExitStatus& status);

// A colour as libvterm reports it for a cell.
struct Color {
  bool is_default = false;  // the terminal's default foreground or background
  bool is_indexed = false;  // a palette index (SGR 30-37, 90-97, 38;5;N ...)
  int index = -1;           // 0 to 255 when is_indexed, else -1
  // 0xRRGGBB as libvterm renders it. Its 216-colour cube steps by 0x33, not
  // by xterm's 0, 95, 135, ...: to know what xterm shows, use the index.
  std::uint32_t rgb = 0;
};

// What a cell looks like apart from its character.
struct CellLook {
  Color fg;
  Color bg;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
};

// Row and column of the terminal cursor, both from 1.
struct CursorPos {
  int row = 0;
  int column = 0;
  bool operator==(const CursorPos&) const = default;
};
std::ostream& operator<<(std::ostream& out, const CursorPos& pos);

// What to run and in which terminal.
struct PtyOptions {
  std::string binary;                    // path of the program
  std::vector<std::string> args;         // arguments after argv[0]
  std::string working_directory = ".";   // the child's current directory
  int columns = 80;
  int rows = 25;
  // The child's whole environment is TERM=xterm-256color, LANG=C.UTF-8,
  // the parent's PATH and sanitizer options, then these NAME=value entries
  // (TERM=linux replaces TERM=xterm-256color).
  std::vector<std::string> environment;
  // Standard error to a pipe (read by ErrorOutput()) instead of the terminal.
  bool separate_stderr = false;
  // The terminal shows ISO 8859-1, one byte a character, instead of UTF-8.
  bool latin1 = false;
  // The terminal's answer to a device attributes question (CSI c) instead
  // of libvterm's own, e.g. xterm's "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c".
  std::string device_attributes;
  // The terminal stays open after the program ends, as under a shell, so
  // that answers it did not read stay in the terminal's input (InputTaken).
  bool held_open = false;
};

// One program in one pseudo-terminal. Starts it in the constructor (throws
// std::runtime_error when the terminal or the fork cannot be made); kills and
// reaps it in the destructor if it still runs.
class PtyTerminal {
 public:
  explicit PtyTerminal(const PtyOptions& options);
  ~PtyTerminal();
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  // Writes `bytes` to the program's input, as typed keys.
  void Send(std::string_view bytes);

  // Reads the program's output until `done` holds; false if the time-out
  // passes or the program ends first without `done` holding.
  bool WaitFor(const std::function<bool()>& done, Duration timeout = kHangGuard);
  // WaitFor the text to appear on one screen row.
  bool WaitForText(std::string_view text, Duration timeout = kHangGuard);
  // Waits up to `timeout` for output, then reads all that is ready (with the
  // default, only what is ready now).
  void Pump(Duration timeout = Duration{0});

  // The text of a row (1 to rows), one character per cell, as UTF-8; an
  // empty cell reads as a blank.
  std::string RowText(int row) const;
  // Every row, each ended by '\n' (for failure messages and whole-screen checks).
  std::string ScreenText() const;
  // Colours and attributes of the cell at row, column (from 1).
  CellLook CellColors(int row, int column) const;
  CursorPos CursorPosition() const;

  // Terminal state the program set through escape sequences.
  bool AltScreen() const { return alt_screen_; }          // alternate screen on
  bool CursorVisible() const { return cursor_visible_; }  // cursor shown
  int CursorShape() const { return cursor_shape_; }       // VTERM_PROP_CURSORSHAPE_*
  // The terminal's line discipline is back in the usual cooked mode
  // (canonical input, echo and signal keys on).
  bool LineModeCooked() const;

  // True when the program has read every byte sent to it (none waits in the
  // terminal's input queue).
  bool InputTaken() const;
  // Changes the terminal size; the kernel sends the program SIGWINCH.
  void Resize(int columns, int rows);
  // Sends a signal to the program.
  void Signal(int sig);
  // Closes the terminal, as when its window is closed or the line drops: the
  // kernel hangs up the program's side. Nothing can be sent or read after it.
  void HangUp();
  // Reads output until the program ends and reaps it; nullopt if it still
  // runs after `timeout`. Once reaped, answers the same status again.
  std::optional<ExitStatus> WaitExit(Duration timeout = kHangGuard);
  // False once WaitExit or WaitFor has seen the program end.
  bool Running() const { return !status_.has_value(); }

  // Every byte the program wrote to the terminal so far.
  std::size_t OutputBytes() const { return raw_output_.size(); }
  const std::string& RawOutput() const { return raw_output_; }
  // What the program wrote to standard error (with separate_stderr).
  const std::string& ErrorOutput() const { return error_output_; }
  pid_t Pid() const { return pid_; }

 private:
  friend struct VtermCallbacks;  // libvterm's callbacks into this terminal
  // Waits up to `timeout` for output and feeds all that is ready to libvterm.
  void ReadOutput(Duration timeout);
  // Reaps the program if it has ended; true once it is reaped.
  bool Reap();
  void WriteAll(std::string_view bytes);

  pid_t pid_ = -1;
  int master_fd_ = -1;
  int stderr_fd_ = -1;  // read end of the stderr pipe, or -1
  bool master_open_ = false;
  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int columns_ = 80;
  int rows_ = 25;
  bool latin1_ = false;
  bool alt_screen_ = false;
  bool cursor_visible_ = true;
  int cursor_shape_ = 1;
  std::string raw_output_;
  std::string error_output_;
  std::string pending_replies_;  // terminal answers for the program
  std::string device_attributes_;  // the answer to CSI c, or "" for libvterm's
  int held_fd_ = -1;               // the program's side, held open (held_open), or -1
  std::optional<ExitStatus> status_;
};

// The outcome of a run without a terminal.
struct PlainRun {
  ExitStatus status;
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs `binary` with standard output and error into pipes, in
// `working_directory`, with the environment PtyTerminal gives (TERM included).
// Standard input reads `input` from a file of its own, as `< file` gives it,
// or /dev/null without one. Kills the program after `timeout`.
PlainRun RunWithoutTerminal(const std::string& binary, const std::vector<std::string>& args,
                            const std::string& working_directory,
                            const std::optional<std::string>& input = std::nullopt,
                            Duration timeout = kHangGuard);

}  // namespace e2e
