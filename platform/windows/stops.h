// The one owner of the console's stops: the control handler that notes one
// for the key wait, the event that wakes the wait, and the hold that keeps
// them back while a command's save is done.
//
// Stops come from the console's control events, numbered as the POSIX build
// numbers its signals, so that the exit codes are the same:
//   Ctrl+Break 2 (exit code 130), the window closed 1 (129), logoff and
//   shutdown 15 (143). Ctrl+C is an ordinary key of the editor; it ends a
//   command at once (as Windows ends a console program), before its save.
#pragma once

#include <string>

namespace platform {

inline constexpr int kStopBreak = 2;
inline constexpr int kStopClose = 1;
inline constexpr int kStopLogoff = 15;

// From now until StopNotingStops: a stop is noted (PendingStop) and sets
// StopEvent, and the key wait ends the run.
void NoteStops();
// Takes the handler of NoteStops away again.
void StopNotingStops();

// The stop (kStopBreak, kStopClose, kStopLogoff) that arrived, or 0.
int PendingStop();
// An event handle that is set when a stop arrives, for the key wait; null
// before NoteStops.
void* StopEvent();

// The number of a stop in words: "Ctrl+Break", "the console window closed" ...
std::string StopWords(int stop);

}  // namespace platform
