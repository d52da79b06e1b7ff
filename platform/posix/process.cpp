#include "platform/posix/process.h"

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "platform/core/start_undos.h"
#include "platform/posix/locale_setup.h"
#include "platform/posix/stop_signals.h"
#include "platform/posix/terminal.h"

namespace platform {

namespace {

volatile std::sig_atomic_t stop_signal = 0;

extern "C" void OnStopSignal(int sig) { stop_signal = sig; }


// The locale of the environment, whose character set the terminal is sent
// (see SetUpLocale).
void StartLocale() {
  SetUpLocale();
  PushStartUndo([] { std::setlocale(LC_ALL, "C"); });
}

// A stop signal only notes itself (and cuts a wait short: no SA_RESTART); the
// key wait ends the run. A file size limit makes a write fail with EFBIG (a
// full disk) instead of ending the program half-way through a save.
void StartSignals(bool note_stop_signals) {
  struct Saved {
    int signal;
    struct sigaction action;
  };
  std::vector<Saved> saved;
  struct sigaction stop {};
  stop.sa_handler = OnStopSignal;
  sigemptyset(&stop.sa_mask);
  stop.sa_flags = 0;
  for (const int sig : kStopSignals) {
    if (!note_stop_signals) break;
    Saved before{sig, {}};
    sigaction(sig, &stop, &before.action);
    saved.push_back(before);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  Saved before{SIGXFSZ, {}};
  sigaction(SIGXFSZ, &ignore, &before.action);
  saved.push_back(before);
  PushStartUndo([saved] {
    for (const Saved& s : saved) sigaction(s.signal, &s.action, nullptr);
  });
}

bool StartTerminal(PaletteMode palette, std::string& error) {
  if (!Session().Open(palette, error)) return false;
  PushStartUndo([] { Session().Restore(); });
  return true;
}

}  // namespace

bool StartProcess(const StartOptions& options, std::string& error) {
  StartLocale();
  StartSignals(options.terminal);
  if (options.terminal && !StartTerminal(options.palette, error)) {
    UndoStart();
    return false;
  }
  return true;
}

void UndoStart() { RunStartUndos(); }

int PendingStopSignal() { return stop_signal; }

void HoldStopSignals() { HoldStopSignalsForGood(); }

bool OpenStandardDescriptors(bool& output_closed) {
  bool input_closed = false;
  output_closed = false;
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free descriptor: `fd` itself, as those below it are open.
    const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened != fd) std::_Exit(kNoStandardDescriptors);
    if (fd == STDIN_FILENO) input_closed = true;
    if (fd == STDOUT_FILENO) output_closed = true;
  }
  return input_closed;
}


void Leave(int code, std::string_view out_line, std::string_view err_line) {
  UndoStart();
  std::fflush(stdout);
  if (!out_line.empty()) {
    std::printf("%.*s\n", static_cast<int>(out_line.size()), out_line.data());
    std::fflush(stdout);
  }
  for (const std::string& note : ExitNotes()) std::fprintf(stderr, "%s\n", note.c_str());
  if (!err_line.empty()) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(err_line.size()), err_line.data());
  }
  std::fflush(nullptr);
  std::exit(code);
}

void ProcessTermination::End(int code, std::string_view out_line, std::string_view err_line) {
  Leave(code, out_line, err_line);
}

std::string ProcessTermination::StopCause(int signal) const {
  return "stopped by signal " + std::to_string(signal);
}

}  // namespace platform
