#include "platform/posix/stop_signals.h"

#include <signal.h>

namespace platform {

namespace {

int holds = 0;           // holds alive now
sigset_t mask_before{};  // the mask before the first of them

volatile std::sig_atomic_t stop_signal = 0;
struct sigaction actions_before[kStopSignals.size()] {};

extern "C" void OnStopSignal(int sig) { stop_signal = sig; }

}  // namespace

void NoteStopSignals() {
  struct sigaction note {};
  note.sa_handler = OnStopSignal;
  sigemptyset(&note.sa_mask);
  note.sa_flags = 0;
  for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
    sigaction(kStopSignals[i], &note, &actions_before[i]);
  }
}

void StopNotingStopSignals() {
  for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
    sigaction(kStopSignals[i], &actions_before[i], nullptr);
  }
}

int PendingStopSignal() { return stop_signal; }

StopSignalHold::StopSignalHold() {
  if (holds++ > 0) return;
  sigset_t stops;
  sigemptyset(&stops);
  for (const int sig : kStopSignals) sigaddset(&stops, sig);
  sigprocmask(SIG_BLOCK, &stops, &mask_before);
}

StopSignalHold::~StopSignalHold() {
  if (--holds > 0) return;
  sigprocmask(SIG_SETMASK, &mask_before, nullptr);
}

void HoldStopSignalsForGood() {
  // Never destroyed, not even at exit: released there, a held signal would
  // end the process after its work was done, as if it had been cut short.
  static const StopSignalHold* const hold = new StopSignalHold();
  (void)hold;
}

}  // namespace platform
