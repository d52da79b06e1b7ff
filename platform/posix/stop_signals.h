// The one owner of the stop signals (SIGTERM, SIGHUP, SIGINT, SIGQUIT): their
// list, the handler that notes one for the key wait, and the hold that keeps
// them back while work that must not be cut short is done.
#pragma once

#include <array>
#include <csignal>

namespace platform {

inline constexpr std::array<int, 4> kStopSignals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

// From now until StopNotingStopSignals: a stop signal only notes itself
// (PendingStopSignal) and cuts a wait short (no SA_RESTART); the key wait
// ends the run.
void NoteStopSignals();
// Puts back the actions the stop signals had before NoteStopSignals.
void StopNotingStopSignals();
// The stop signal that arrived while noted, or 0.
int PendingStopSignal();

// Holds the stop signals back for as long as it lives: one that arrives
// meanwhile waits, and is delivered when the last hold is released. Holds
// nest (counted): the mask from before the first is put back by the last.
class StopSignalHold {
 public:
  StopSignalHold();
  ~StopSignalHold();
  StopSignalHold(const StopSignalHold&) = delete;
  StopSignalHold& operator=(const StopSignalHold&) = delete;
};

// Holds the stop signals back until the process ends: a hold never released.
void HoldStopSignalsForGood();

}  // namespace platform
