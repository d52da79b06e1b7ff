#include "platform/windows/process.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/core/host.h"
#include "platform/core/start_undos.h"
#include "platform/windows/console.h"
#include "platform/windows/paths.h"

namespace platform {

namespace {

std::atomic<int> pending_stop{0};
HANDLE stop_event = nullptr;

int StopOf(DWORD type) {
  switch (type) {
    case CTRL_BREAK_EVENT:
      return kStopBreak;
    case CTRL_CLOSE_EVENT:
      return kStopClose;
    default:  // CTRL_LOGOFF_EVENT, CTRL_SHUTDOWN_EVENT
      return kStopLogoff;
  }
}

// The editor's handler, on a thread of its own: notes the stop and wakes
// the key wait, which ends the program. Returning from a close, logoff or
// shutdown would end the process at once, unrestored: the handler waits for
// the program to end instead (Windows allows it a few seconds).
BOOL WINAPI NoteStop(DWORD type) {
  // Ctrl+C is an ordinary key of the editor: the console, its input raw,
  // gives it as a key (wine signals it as well: taken and dropped here).
  if (type == CTRL_C_EVENT) return TRUE;
  int expected = 0;
  pending_stop.compare_exchange_strong(expected, StopOf(type));
  if (stop_event != nullptr) SetEvent(stop_event);
  if (type == CTRL_BREAK_EVENT) return TRUE;
  Sleep(INFINITE);
  return TRUE;
}

// A command's handler once its save has begun: the save finishes, and the
// command ends as it would have. A close, logoff or shutdown is held as long
// as Windows allows.
BOOL WINAPI HoldStop(DWORD type) {
  if (type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT) return TRUE;
  Sleep(INFINITE);
  return TRUE;
}

void StartHandler() {
  stop_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(NoteStop, TRUE);
  PushStartUndo([] { SetConsoleCtrlHandler(NoteStop, FALSE); });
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
      UndoStart();
      return false;
    }
  }
  return true;
}

void UndoStart() { RunStartUndos(); }

int PendingStop() { return pending_stop.load(); }

void* StopEvent() { return stop_event; }

std::string StopWords(int stop) {
  switch (stop) {
    case kStopBreak: return "Ctrl+Break";
    case kStopClose: return "the console window closed";
    case kStopLogoff: return "logoff or shutdown";
    default: return "stop " + std::to_string(stop);
  }
}

void HoldStopSignals() {
  // No undo: a stop held until the end would end the process after its
  // work was done, as if it had been cut short.
  SetConsoleCtrlHandler(HoldStop, TRUE);
}

void Leave(int code, std::string_view out_line, std::string_view err_line) {
  UndoStart();
  std::fflush(nullptr);
  WriteLine(STD_OUTPUT_HANDLE, out_line, stdout);
  for (const std::string& note : ExitNotes()) WriteLine(STD_ERROR_HANDLE, note, stderr);
  WriteLine(STD_ERROR_HANDLE, err_line, stderr);
  std::fflush(nullptr);
  std::exit(code);
}

void ProcessTermination::End(int code, std::string_view out_line, std::string_view err_line) {
  Leave(code, out_line, err_line);
}

std::string ProcessTermination::StopCause(int signal) const {
  return "ended by " + StopWords(signal);
}

}  // namespace platform
