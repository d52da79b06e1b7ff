#include "platform/windows/stops.h"

#include <windows.h>

#include <atomic>

#include "platform/core/host.h"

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

}  // namespace

void NoteStops() {
  // Manual reset: a stop that came before the wait still wakes it.
  if (stop_event == nullptr) stop_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(NoteStop, TRUE);
}

void StopNotingStops() { SetConsoleCtrlHandler(NoteStop, FALSE); }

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

}  // namespace platform
