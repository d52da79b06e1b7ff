// The process around a command: a stop signal held for its save.
#include "platform/posix/process.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

namespace {

// Runs `body` in a child process started as a command starts (no terminal);
// its wait status.
template <typename Body>
int StatusOfCommand(Body body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::string error;
    if (!platform::StartProcess({.terminal = false}, error)) ::_exit(120);
    body();
    ::_exit(121);  // not reached: body leaves
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  return status;
}

// A stop signal that arrives once the signals are held ends nothing: the work
// goes on and the process ends with its own code. Before the hold, SIGTERM
// ends a command at once.
TEST(ProcessTest, StopSignalsHeldForASaveLetItFinishWithItsOwnCode) {
  for (const int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    SCOPED_TRACE(sig);
    const int held = StatusOfCommand([sig] {
      platform::HoldStopSignals();
      ::signal(sig, SIG_DFL);
      ::raise(sig);
      platform::Leave(7, "", "");
    });
    ASSERT_TRUE(WIFEXITED(held)) << "ended by signal " << WTERMSIG(held);
    EXPECT_EQ(WEXITSTATUS(held), 7);
  }
  const int unheld = StatusOfCommand([] {
    ::signal(SIGTERM, SIG_DFL);
    ::raise(SIGTERM);
    platform::Leave(7, "", "");
  });
  ASSERT_TRUE(WIFSIGNALED(unheld));
  EXPECT_EQ(WTERMSIG(unheld), SIGTERM);
}

}  // namespace
