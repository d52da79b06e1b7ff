// The process around the editor: one ordered start (locale, signals, the
// terminal), each step's undo kept and run newest first on every way out, and
// the one way out itself, for a normal end, a fatal report and a stop signal.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/palette.h"
#include "platform/core/termination.h"

namespace platform {

struct StartOptions {
  bool terminal = true;  // open the full-screen terminal (false: a command without a screen)
  PaletteMode palette = PaletteMode::kVga;
};

// Starts the process in order: the locale (the character set the terminal
// is sent), the signals (a file size limit answered as a full disk; with the
// terminal, stop signals noted for the key wait: without one they end the
// command at once, but a save holds them back until it is whole or undone,
// and a load's save lets them end the command only as the editor's would: see
// StopSignalHold), then the terminal. Each step done keeps its undo. On
// failure undoes what was done and returns false with `error` set.
bool StartProcess(const StartOptions& options, std::string& error);

// Undoes the start, newest step first. Safe to call twice.
void UndoStart();

// From now until the process ends, a stop signal waits: what follows (a
// command's save) is never cut short, and the process ends as it would have,
// with its own exit code, the signal dropped. A command calls it before its
// save, as the editor stops for a signal only where it waits for a key
// (see StopSignalHold).
void HoldStopSignals();

// Before anything else opens a file: each of standard input, output and
// error that is closed is opened on /dev/null (input for reading, the others
// for writing), so that no file the program opens takes its number and no
// report lands in it. Where even that fails, the program ends at once with
// exit code kNoStandardDescriptors, having opened nothing. True when
// standard input was closed (a load then refuses: it has nothing to read);
// `output_closed` when standard output was (a dump refuses: its answer
// would go nowhere).
inline constexpr int kNoStandardDescriptors = 2;
bool OpenStandardDescriptors(bool& output_closed);


// The one way out: undoes the start, writes `out_line` to standard output
// and `err_line` to standard error (each with a line end, when not empty),
// and ends the process with `code`.
[[noreturn]] void Leave(int code, std::string_view out_line, std::string_view err_line);

// The process's way out for ProcessTermination: Leave, a stop named by its
// signal ("stopped by signal 15").
ProcessEnd ProcessEnding();

}  // namespace platform
