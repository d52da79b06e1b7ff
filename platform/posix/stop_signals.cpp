#include "platform/posix/stop_signals.h"

#include <signal.h>

namespace platform {

namespace {

int holds = 0;           // holds alive now
sigset_t mask_before{};  // the mask before the first of them

}  // namespace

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
