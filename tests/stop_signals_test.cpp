#include "platform/posix/stop_signals.h"

#include <gtest/gtest.h>
#include <signal.h>

namespace {

volatile sig_atomic_t delivered = 0;
extern "C" void Note(int sig) { delivered = sig; }

bool Blocked(int sig) {
  sigset_t now;
  sigprocmask(SIG_BLOCK, nullptr, &now);
  return sigismember(&now, sig) == 1;
}

// Holds nest: a stop signal that arrives under two holds waits until the
// last of them is released, then arrives once; the mask is as before.
TEST(StopSignalsTest, ASignalUnderNestedHoldsArrivesWhenTheLastIsReleased) {
  struct sigaction note {};
  note.sa_handler = Note;
  sigemptyset(&note.sa_mask);
  for (const int sig : platform::kStopSignals) {
    SCOPED_TRACE(sig);
    struct sigaction before {};
    ASSERT_EQ(sigaction(sig, &note, &before), 0);
    delivered = 0;
    {
      const platform::StopSignalHold outer;
      {
        const platform::StopSignalHold inner;
        EXPECT_TRUE(Blocked(sig));
        raise(sig);
      }
      EXPECT_EQ(delivered, 0) << "arrived when only the inner hold was released";
      EXPECT_TRUE(Blocked(sig));
    }
    EXPECT_EQ(delivered, sig);
    EXPECT_FALSE(Blocked(sig));
    sigaction(sig, &before, nullptr);
  }
}

}  // namespace
