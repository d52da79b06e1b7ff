// The process around the editor on Windows: one ordered start (the console
// control handler of platform/windows/stops.h, the console for the editor),
// each step's undo kept and run newest first on every way out, and the one
// way out itself.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/palette.h"
#include "platform/core/termination.h"

namespace platform {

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

// The one way out: undoes the start, writes `out_line` to standard output
// and `err_line` to standard error (each with a line end, when not empty;
// as Unicode on a console, as UTF-8 bytes elsewhere), and ends the process
// with `code`.
[[noreturn]] void Leave(int code, std::string_view out_line, std::string_view err_line);

// The process's way out for ProcessTermination: Leave, a stop named in
// words ("ended by Ctrl+Break").
ProcessEnd ProcessEnding();

}  // namespace platform
