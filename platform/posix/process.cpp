#include "platform/posix/process.h"

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

#include "platform/core/start_undos.h"
#include "platform/posix/locale_setup.h"
#include "platform/posix/stop_signals.h"
#include "platform/posix/terminal.h"

namespace platform {

namespace {

// The locale of the environment, whose character set the terminal is sent
// (see SetUpLocale).
void StartLocale() {
  SetUpLocale();
  PushStartUndo([] { std::setlocale(LC_ALL, "C"); });
}

// With the terminal, stop signals are noted for the key wait (see
// NoteStopSignals). A file size limit makes a write fail with EFBIG (a full
// disk) instead of ending the program half-way through a save.
void StartSignals(bool note_stop_signals) {
  if (note_stop_signals) {
    NoteStopSignals();
    PushStartUndo(StopNotingStopSignals);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction before {};
  sigaction(SIGXFSZ, &ignore, &before);
  PushStartUndo([before] { sigaction(SIGXFSZ, &before, nullptr); });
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

ProcessEnd ProcessEnding() {
  return {Leave, [](int signal) { return "stopped by signal " + std::to_string(signal); }};
}

}  // namespace platform
