// The process around the editor on Windows: one ordered start (the console
// control handler, the console for the editor), each step's undo kept and
// run newest first on every way out, and the one way out itself.
//
// Stops come from the console's control events, numbered as the POSIX build
// numbers its signals, so that the exit codes are the same:
//   Ctrl+Break 2 (exit code 130), the window closed 1 (129), logoff and
//   shutdown 15 (143). Ctrl+C is an ordinary key of the editor; it ends a
//   command at once (as Windows ends a console program), before its save.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/palette.h"
#include "platform/core/pc.h"
#include "platform/core/termination.h"

namespace platform {

inline constexpr int kStopBreak = 2;
inline constexpr int kStopClose = 1;
inline constexpr int kStopLogoff = 15;

struct StartOptions {
  bool console = true;  // show the editor's own screen (false: a command)
  PaletteMode palette = PaletteMode::kVga;
};

// Starts the process in order: the control handler (with the console, stops
// are noted for the key wait; without one a stop ends the command at once,
// unless HoldStopSignals holds it), then the console. On failure undoes
// what was done and returns false with `error` set.
bool StartProcess(const StartOptions& options, std::string& error);

// Undoes the start, newest step first. Safe to call twice.
void UndoStart();

// The stop (kStopBreak, kStopClose, kStopLogoff) that arrived, or 0.
int PendingStop();
// An event handle that is set when a stop arrives, for the key wait.
void* StopEvent();

// The number of a stop in words: "Ctrl+Break", "the console window closed" ...
std::string StopWords(int stop);

// The one way out: undoes the start, writes `out_line` to standard output
// and `err_line` to standard error (each with a line end, when not empty;
// as Unicode on a console, as UTF-8 bytes elsewhere), and ends the process
// with `code`.
[[noreturn]] void Leave(int code, std::string_view out_line, std::string_view err_line);

// Program termination through Leave: exit codes as the editor documents them.
class ProcessTermination final : public ReportingTermination {
 public:
  explicit ProcessTermination(ReportTo report_to = ReportTo::kStandardOutput)
      : ReportingTermination(report_to) {}

 private:
  [[noreturn]] void End(int code, std::string_view out_line, std::string_view err_line) override;
  std::string StopCause(int signal) const override;
};

}  // namespace platform
