/*
 * Starts the process for the editor's screen and takes that start back on the way out. Each step
 * pushes its undo once it has run, and a plain command has no steps. Leave runs the undos before
 * it prints, so that its lines come after the console is restored.
 */
#include "platform/windows/process.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "platform/core/start_undos.h"
#include "platform/windows/console.h"
#include "platform/windows/paths.h"
#include "platform/windows/stops.h"

namespace platform {

namespace {

void StartHandler() {
  NoteStops();
  PushStartUndo(StopNotingStops);
}

bool StartConsole(std::string& error) {
  if (!Console().Open(error)) return false;
  PushStartUndo([] { Console().Restore(); });
  return true;
}

// Writes `line` and a line end to the standard handle `which`: as UTF-16
// on a console, so that every name shows right, else as UTF-8 bytes.
void WriteLine(DWORD which, std::string_view line, std::FILE* stream) {
  if (line.empty()) return;
  HANDLE handle = GetStdHandle(which);
  DWORD mode = 0;
  // GetConsoleMode fails on a file or pipe, which sends redirected output to the stream below.
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
    const std::wstring wide = WideFromUtf8(std::string(line) + "\r\n");
    DWORD written = 0;
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  std::fwrite(line.data(), 1, line.size(), stream);
  std::fputc('\n', stream);
  std::fflush(stream);
}

}  // namespace

bool StartProcess(const StartOptions& options, std::string& error) {
  if (options.console) {
    StartHandler();
    if (!StartConsole(error)) {
      // StartConsole pushes no undo when it fails, but the control handler is already in place and
      // must be taken back.
      UndoStart();
      return false;
    }
  }
  return true;
}

void UndoStart() { RunStartUndos(); }

void Leave(int code, std::string_view out_line, std::string_view err_line) {
  UndoStart();
  // WriteConsoleW goes past the stream buffers, so text still waiting there must go out first.
  std::fflush(nullptr);
  WriteLine(STD_OUTPUT_HANDLE, out_line, stdout);
  for (const std::string& note : ExitNotes()) WriteLine(STD_ERROR_HANDLE, note, stderr);
  WriteLine(STD_ERROR_HANDLE, err_line, stderr);
  std::fflush(nullptr);
  std::exit(code);
}

ProcessEnd ProcessEnding() {
  return {Leave, [](int stop) { return "ended by " + StopWords(stop); }};
}

}  // namespace platform
