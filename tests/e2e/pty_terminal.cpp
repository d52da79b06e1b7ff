/*
 * Runs a program on a pseudo-terminal and feeds its output to libvterm, so that tests can ask what
 * the screen shows. Bytes read from the master side are kept in raw_output_ and passed to the
 * emulator, whose callbacks record modes and queue answers that are then written back to the
 * program. Nothing happens in the background: the screen changes only when a caller pumps or
 * waits. Once the exit status is collected it stays in status_, and the pid is not signalled
 * again. A separate function runs a program on pipes, without a terminal.
 */
#include "tests/e2e/pty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

constexpr Duration kReapSlice{50};  // longest single poll while a program may end

// ---- child process set-up --------------------------------------------------

// The child's environment: a known terminal and locale, the parent's PATH
// and sanitizer options, then the caller's additions; an addition replaces
// the entry of the same name.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra) {
  // The list starts afresh instead of copying the parent's environment, so settings on the
  // tester's machine do not change the results.
  std::vector<std::string> env = {"TERM=xterm-256color", "LANG=C.UTF-8"};
  const char* path = std::getenv("PATH");
  env.push_back(std::string("PATH=") + (path != nullptr ? path : "/usr/bin:/bin"));
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  }
  for (const std::string& entry : extra) {
    // Keeping the '=' stops an entry for LANG from also removing one for LANGUAGE.
    const std::string name = entry.substr(0, entry.find('=') + 1);  // "NAME="
    std::erase_if(env, [&](const std::string& old) { return old.starts_with(name); });
    env.push_back(entry);
  }
  return env;
}

// Pointers into `texts` ended by nullptr, as execve wants them.
std::vector<char*> CStrings(std::vector<std::string>& texts) {
  // The pointers stay valid only while `texts` lives and is not changed.
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// In the child after fork: enters the directory and runs the program; never
// returns. Uses only async-signal-safe calls.
[[noreturn]] void ExecChild(const std::string& directory, char* const* argv, char* const* envp) {
  // The message goes to the program's error output and 127 is the code shells use for a command
  // that cannot be run. _exit skips the exit handlers and stdio buffers copied from the parent.
  if (chdir(directory.c_str()) != 0) {
    constexpr char kMessage[] = "pty_terminal: cannot enter the working directory\n";
    [[maybe_unused]] auto n = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    _exit(127);
  }
  // execve returns only on failure. It does not search PATH, and a relative argv[0] is resolved
  // from the directory just entered.
  execve(argv[0], argv, envp);
  constexpr char kMessage[] = "pty_terminal: cannot run the program\n";
  [[maybe_unused]] auto n = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
  _exit(127);
}

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Either `code` or `signal` is filled in, depending on how the program ended. CPU times are joined
// into microseconds: 2 s and 5 us give 2000005.
ExitStatus StatusOf(int wait_status, const rusage& usage) {
  ExitStatus status;
  if (WIFEXITED(wait_status)) {
    status.code = WEXITSTATUS(wait_status);
  } else if (WIFSIGNALED(wait_status)) {
    status.signal = WTERMSIG(wait_status);
  }
  status.user_cpu_us = usage.ru_utime.tv_sec * 1000000LL + usage.ru_utime.tv_usec;
  status.system_cpu_us = usage.ru_stime.tv_sec * 1000000LL + usage.ru_stime.tv_usec;
  return status;
}

// Reads what `fd` has ready into `sink`; false at end of file or on an error
// other than "nothing more now".
bool DrainInto(int fd, std::string& sink) {
  char buffer[4096];
  for (;;) {
    // Reading goes on until nothing is ready, so `fd` must be non-blocking; otherwise this would
    // wait for the program's next output.
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      sink.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

int Milliseconds(Duration d) {
  // A negative timeout would make poll wait for ever, so it becomes 0. Waits over a minute are cut
  // to 60000 ms, and callers with a later deadline loop and poll again.
  return static_cast<int>(std::clamp<Duration::rep>(d.count(), 0, 60000));
}

// One code point as UTF-8.
void AppendUtf8(std::string& out, std::uint32_t cp) {
  // For example U+00E9 takes the two-byte branch: 0xC0 | 3 is C3 and 0x80 | 0x29 is A9.
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

// ---- libvterm callbacks ----------------------------------------------------

struct VtermCallbacks {
  // Records the terminal modes that tell whether the program restored them.
  static int SetTermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<PtyTerminal*>(user);
    switch (prop) {
      case VTERM_PROP_ALTSCREEN:
        self->alt_screen_ = value->boolean != 0;
        break;
      case VTERM_PROP_CURSORVISIBLE:
        self->cursor_visible_ = value->boolean != 0;
        break;
      case VTERM_PROP_CURSORSHAPE:
        self->cursor_shape_ = value->number;
        break;
      default:
        break;
    }
    // libvterm stores the new value of a property only if the callback returns nonzero.
    return 1;
  }

  // Keeps the terminal's answers (device reports) to send to the program.
  static void Reply(const char* bytes, std::size_t len, void* user) {
    auto* self = static_cast<PtyTerminal*>(user);
    const std::string_view reply(bytes, len);
    // A device attributes report has the form ESC [ ? ... c, and the caller's own text replaces it
    // if one was given. Other answers, such as a cursor position report ending in R, go through
    // unchanged.
    if (!self->device_attributes_.empty() && reply.starts_with("\x1b[?") && reply.ends_with('c')) {
      self->pending_replies_ += self->device_attributes_;
      return;
    }
    self->pending_replies_.append(bytes, len);
  }

  // The filled slot is the one for terminal properties. libvterm keeps the pointer to this table,
  // so it must outlive every terminal.
  static constexpr VTermScreenCallbacks kScreen = {
      nullptr, nullptr, nullptr, &SetTermProp, nullptr, nullptr, nullptr, nullptr,
  };
};

std::ostream& operator<<(std::ostream& out, const ExitStatus& status) {
  if (status.signal != 0) return out << "signal " << status.signal;
  return out << "exit code " << status.code;
}

std::ostream& operator<<(std::ostream& out, const CursorPos& pos) {
  return out << "row " << pos.row << ", column " << pos.column;
}

// ---- the terminal ----------------------------------------------------------

PtyTerminal::PtyTerminal(const PtyOptions& options)
    : columns_(options.columns),
      rows_(options.rows),
      latin1_(options.latin1),
      device_attributes_(options.device_attributes) {
  vterm_ = vterm_new(rows_, columns_);
  vterm_set_utf8(vterm_, 1);
  vterm_output_set_callback(vterm_, &VtermCallbacks::Reply, this);
  screen_ = vterm_obtain_screen(vterm_);
  // libvterm is given `this` for its callbacks, so the object must stay at its address. The
  // callbacks are set before the reset because the reset reports the initial modes through them.
  vterm_screen_set_callbacks(screen_, &VtermCallbacks::kScreen, this);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);

  // Argument and environment arrays are built before the fork, because allocating memory in the
  // child is not async-signal-safe.
  std::vector<std::string> argv_texts = {options.binary};
  argv_texts.insert(argv_texts.end(), options.args.begin(), options.args.end());
  std::vector<std::string> env_texts = ChildEnvironment(options.environment);
  const std::vector<char*> argv = CStrings(argv_texts);
  const std::vector<char*> envp = CStrings(env_texts);

  int err_pipe[2] = {-1, -1};
  if (options.separate_stderr && pipe2(err_pipe, O_CLOEXEC) != 0) {
    vterm_free(vterm_);
    throw std::runtime_error("pty_terminal: pipe failed");
  }
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows_);
  size.ws_col = static_cast<unsigned short>(columns_);
  // The child gets the terminal as its standard streams and controlling terminal, with the size
  // already set, so the program's first size query is right.
  pid_ = forkpty(&master_fd_, nullptr, nullptr, &size);
  if (pid_ == 0) {
    // The copy made by dup2 does not inherit O_CLOEXEC, so it survives the execve while both
    // original pipe ends close.
    if (err_pipe[1] >= 0) dup2(err_pipe[1], STDERR_FILENO);
    ExecChild(options.working_directory, argv.data(), envp.data());
  }
  // If the parent kept the write end, stderr_fd_ would never reach end of file.
  if (err_pipe[1] >= 0) close(err_pipe[1]);
  // A constructor that throws gets no destructor call, so what was acquired so far is released
  // here.
  if (pid_ < 0) {
    if (err_pipe[0] >= 0) close(err_pipe[0]);
    vterm_free(vterm_);
    throw std::runtime_error(std::string("pty_terminal: forkpty failed: ") + std::strerror(errno));
  }
  // Without this a program started later would inherit the master, and closing it here would no
  // longer hang up the terminal.
  fcntl(master_fd_, F_SETFD, FD_CLOEXEC);
  SetNonBlocking(master_fd_);
  if (options.held_open) {
    const char* slave = ptsname(master_fd_);
    // While this extra descriptor is open, the master does not report EIO after the program ends.
    // O_NOCTTY keeps the terminal from becoming the test process's own controlling terminal.
    if (slave != nullptr) held_fd_ = open(slave, O_RDWR | O_NOCTTY | O_CLOEXEC);
  }
  master_open_ = true;
  stderr_fd_ = err_pipe[0];
  if (stderr_fd_ >= 0) SetNonBlocking(stderr_fd_);
}

PtyTerminal::~PtyTerminal() {
  // A program still running is killed and then waited for, so no zombie remains. SIGKILL cannot be
  // caught or ignored, so the wait does not depend on the program's cooperation.
  if (!status_) {
    kill(pid_, SIGKILL);
    int ignored = 0;
    while (waitpid(pid_, &ignored, 0) < 0 && errno == EINTR) {
    }
  }
  if (stderr_fd_ >= 0) close(stderr_fd_);
  if (held_fd_ >= 0) close(held_fd_);
  if (master_fd_ >= 0) close(master_fd_);
  vterm_free(vterm_);
}

void PtyTerminal::WriteAll(std::string_view bytes) {
  while (!bytes.empty() && master_open_) {
    // The master is non-blocking, so a write may take only part of the bytes. The rest is tried
    // again, after a poll of at most 50 ms when the terminal's input buffer is full.
    const ssize_t n = write(master_fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd out{master_fd_, POLLOUT, 0};
      poll(&out, 1, Milliseconds(kReapSlice));
    } else if (n < 0 && errno != EINTR) {
      return;  // the program has gone; what it did not read is lost
    }
  }
}

void PtyTerminal::Send(std::string_view bytes) { WriteAll(bytes); }

void PtyTerminal::ReadOutput(Duration timeout) {
  pollfd fds[2];
  nfds_t count = 0;
  // Only open descriptors are entered, so a position in `fds` does not tell which stream it is;
  // the loop below compares descriptors instead.
  if (master_open_) fds[count++] = pollfd{master_fd_, POLLIN, 0};
  if (stderr_fd_ >= 0) fds[count++] = pollfd{stderr_fd_, POLLIN, 0};
  if (count == 0) {
    poll(nullptr, 0, Milliseconds(timeout));  // nothing left to read: just wait
    return;
  }
  if (poll(fds, count, Milliseconds(timeout)) <= 0) return;
  for (nfds_t i = 0; i < count; ++i) {
    // poll also reports hang-ups and errors that were not asked for. These must lead to a read as
    // well, since the read is what discovers the end of the stream.
    if (fds[i].revents == 0) continue;
    if (fds[i].fd == master_fd_) {
      // raw_output_ keeps everything ever read, so the old length marks where the bytes not yet
      // given to the emulator begin.
      const std::size_t before = raw_output_.size();
      // EIO once the program's side of the terminal is closed for good.
      master_open_ = DrainInto(master_fd_, raw_output_);
      const std::string_view fresh(raw_output_.data() + before, raw_output_.size() - before);
      if (latin1_) {
        std::string utf8;  // libvterm reads UTF-8: each byte is that code point
        for (const char c : fresh) AppendUtf8(utf8, static_cast<unsigned char>(c));
        vterm_input_write(vterm_, utf8.data(), utf8.size());
      } else {
        vterm_input_write(vterm_, fresh.data(), fresh.size());
      }
    } else if (!DrainInto(stderr_fd_, error_output_)) {
      close(stderr_fd_);
      stderr_fd_ = -1;
    }
  }
  // Answers arise while the emulator takes its input, so they are sent once that is done. A
  // program that asked for a report would otherwise wait in vain.
  if (!pending_replies_.empty()) {
    const std::string replies = std::move(pending_replies_);
    pending_replies_.clear();
    WriteAll(replies);
  }
}

void PtyTerminal::Pump(Duration timeout) { ReadOutput(timeout); }

bool PtyTerminal::Reap() {
  if (status_) return true;
  int wait_status = 0;
  rusage usage{};
  // WNOHANG returns 0 while the program runs. The status can be collected only once, which is why
  // it is kept and tested first.
  const pid_t r = wait4(pid_, &wait_status, WNOHANG, &usage);
  if (r != pid_) return false;
  status_ = StatusOf(wait_status, usage);
  return true;
}

bool PtyTerminal::WaitFor(const std::function<bool()>& done, Duration timeout) {
  const auto deadline = Clock::now() + timeout;
  // Takes in what is already waiting, so that the first check sees the current screen even with a
  // zero timeout.
  ReadOutput(Duration{0});
  for (;;) {
    if (done()) return true;
    // Output can still be unread when the process has ended, so giving up early requires both
    // streams to be finished too. With the terminal held open that does not happen, and the wait
    // lasts until the deadline.
    const bool ended = Reap() && !master_open_ && stderr_fd_ < 0;
    const auto left = std::chrono::duration_cast<Duration>(deadline - Clock::now());
    if (ended || left <= Duration{0}) return false;
    // New output ends the poll at once. The limit of 200 ms bounds how late a silent exit is
    // noticed.
    ReadOutput(std::min(left, ended ? Duration{0} : kReapSlice * 4));
  }
}

// Each row is searched on its own, so a text that wraps onto the next row is not found.
bool PtyTerminal::WaitForText(std::string_view text, Duration timeout) {
  return WaitFor(
      [&] {
        for (int row = 1; row <= rows_; ++row) {
          if (RowText(row).find(text) != std::string::npos) return true;
        }
        return false;
      },
      timeout);
}

std::optional<ExitStatus> PtyTerminal::WaitExit(Duration timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<Duration>(deadline - Clock::now());
    if (Reap()) {
      if (held_fd_ >= 0) {
        // Held open, the terminal never reports its end: read what came
        // (and answer it) until it has been quiet a while.
        for (std::size_t seen = ~std::size_t{0}; seen != raw_output_.size();) {
          seen = raw_output_.size();
          ReadOutput(Duration{300});
        }
        return status_;
      }
      // Read the rest of what it wrote: the terminal reports EIO after the last byte.
      while ((master_open_ || stderr_fd_ >= 0) && Clock::now() < deadline) {
        ReadOutput(std::chrono::duration_cast<Duration>(deadline - Clock::now()));
      }
      return status_;
    }
    // Without a result the program is left running, so the caller can wait again or send a signal.
    if (left <= Duration{0}) return std::nullopt;
    ReadOutput(std::min(left, kReapSlice));
  }
}

std::string PtyTerminal::RowText(int row) const {
  std::string text;
  if (row < 1 || row > rows_) return text;
  for (int col = 0; col < columns_; ++col) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, col}, &cell);
    if (cell.chars[0] == static_cast<std::uint32_t>(-1)) continue;  // right half of a wide glyph
    // A cell never written to counts as a blank, which keeps later characters in their columns.
    if (cell.chars[0] == 0) {
      text += ' ';
      continue;
    }
    // A cell can hold a base character followed by combining marks; the list ends at a zero or
    // when the array is full.
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
      AppendUtf8(text, cell.chars[i]);
    }
  }
  return text;
}

std::string PtyTerminal::ScreenText() const {
  std::string text;
  for (int row = 1; row <= rows_; ++row) text += RowText(row) + "\n";
  return text;
}

CellLook PtyTerminal::CellColors(int row, int column) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  // The colour is passed by value because the conversion to RGB overwrites it in place. The index,
  // and the default flag tested by the caller, have to be read before that.
  const auto convert = [this](VTermColor color, bool is_default) {
    Color out;
    out.is_default = is_default;
    out.is_indexed = VTERM_COLOR_IS_INDEXED(&color);
    if (out.is_indexed) out.index = color.indexed.idx;
    vterm_screen_convert_color_to_rgb(screen_, &color);
    out.rgb = static_cast<std::uint32_t>(color.rgb.red) << 16 |
              static_cast<std::uint32_t>(color.rgb.green) << 8 | color.rgb.blue;
    return out;
  };
  CellLook look;
  look.fg = convert(cell.fg, VTERM_COLOR_IS_DEFAULT_FG(&cell.fg));
  look.bg = convert(cell.bg, VTERM_COLOR_IS_DEFAULT_BG(&cell.bg));
  look.bold = cell.attrs.bold != 0;
  look.blink = cell.attrs.blink != 0;
  look.reverse = cell.attrs.reverse != 0;
  return look;
}

CursorPos PtyTerminal::CursorPosition() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
  // libvterm counts from 0, so its row 8, column 32 becomes row 9, column 33.
  return CursorPos{pos.row + 1, pos.col + 1};
}

bool PtyTerminal::LineModeCooked() const {
  // On Linux the master reports the modes of the program's side, so this can show whether they
  // were restored after the program ended. Line editing, echo and signal keys must all be on.
  termios modes{};
  if (tcgetattr(master_fd_, &modes) != 0) return false;
  const tcflag_t cooked = ICANON | ECHO | ISIG;
  return (modes.c_lflag & cooked) == cooked;
}

bool PtyTerminal::InputTaken() const {
  const char* slave = ptsname(master_fd_);
  if (slave == nullptr) return false;
  // FIONREAD on the program's side counts the input it has not read yet; on the master it would
  // concern the opposite direction. The descriptor is opened just for the question, and failure to
  // ask gives false.
  const int fd = open(slave, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  int waiting = 0;
  const bool asked = ioctl(fd, FIONREAD, &waiting) == 0;
  close(fd);
  return asked && waiting == 0;
}

void PtyTerminal::Resize(int columns, int rows) {
  columns_ = columns;
  rows_ = rows;
  // The emulator is resized before the kernel sends SIGWINCH, so the program's redraw is
  // interpreted at the new size.
  vterm_set_size(vterm_, rows, columns);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(master_fd_, TIOCSWINSZ, &size);
}

void PtyTerminal::Signal(int sig) {
  // Once the status has been collected, the system may give the pid to another process.
  if (!status_) kill(pid_, sig);
}

void PtyTerminal::HangUp() {
  if (master_fd_ < 0) return;
  // Closing the master hangs up the terminal, and the kernel sends SIGHUP to the session's leader.
  // The -1 keeps the destructor from closing a descriptor number that may have been reused.
  close(master_fd_);
  master_fd_ = -1;
  master_open_ = false;
}

// ---- runs without a terminal -----------------------------------------------

PlainRun RunWithoutTerminal(const std::string& binary, const std::vector<std::string>& args,
                            const std::string& working_directory,
                            const std::optional<std::string>& input, Duration timeout) {
  std::vector<std::string> argv_texts = {binary};
  argv_texts.insert(argv_texts.end(), args.begin(), args.end());
  std::vector<std::string> env_texts = ChildEnvironment({});
  const std::vector<char*> argv = CStrings(argv_texts);
  const std::vector<char*> envp = CStrings(env_texts);

  // The input in a file without a name, read from its start.
  int in_fd = -1;
  if (input) {
    // The whole input is stored before the fork, so the parent never has to write while the
    // program is blocked on full output pipes. pwrite leaves the file offset at 0, where the child
    // starts reading.
    in_fd = memfd_create("tnvedit-input", MFD_CLOEXEC);
    if (in_fd < 0 || pwrite(in_fd, input->data(), input->size(), 0) !=
                         static_cast<ssize_t>(input->size())) {
      if (in_fd >= 0) close(in_fd);
      throw std::runtime_error("pty_terminal: the input file could not be written");
    }
  }
  int out_pipe[2];
  int err_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0) {
    if (in_fd >= 0) close(in_fd);
    throw std::runtime_error("pty_terminal: pipe failed");
  }
  if (pipe2(err_pipe, O_CLOEXEC) != 0) {
    close(out_pipe[0]);
    close(out_pipe[1]);
    if (in_fd >= 0) close(in_fd);
    throw std::runtime_error("pty_terminal: pipe failed");
  }
  const pid_t pid = fork();
  if (pid == 0) {
    // Without input the program reads /dev/null and meets end of file at once.
    dup2(in_fd >= 0 ? in_fd : open("/dev/null", O_RDONLY), STDIN_FILENO);
    dup2(out_pipe[1], STDOUT_FILENO);
    dup2(err_pipe[1], STDERR_FILENO);
    setsid();  // no controlling terminal either
    ExecChild(working_directory, argv.data(), envp.data());
  }
  // The pipes reach end of file only when every write end is closed, the parent's included.
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (in_fd >= 0) close(in_fd);
  if (pid < 0) {
    close(out_pipe[0]);
    close(err_pipe[0]);
    throw std::runtime_error("pty_terminal: fork failed");
  }

  PlainRun run;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&run.out, &run.err};
  const auto deadline = Clock::now() + timeout;
  int open_count = 2;
  bool killed = false;
  // Both pipes are watched together, so a program that fills one is not stuck while the parent
  // waits on the other. The loop ends at end of file on both, not at the program's exit.
  while (open_count > 0) {
    const auto left = std::chrono::duration_cast<Duration>(deadline - Clock::now());
    // After the kill `left` stays at or below zero, so `killed` prevents a second signal and
    // switches to polls of 50 ms. The run's status then shows signal 9.
    if (left <= Duration{0} && !killed) {
      kill(pid, SIGKILL);  // hung: the pipes close when it dies
      killed = true;
    }
    if (poll(fds, 2, killed ? Milliseconds(kReapSlice) : Milliseconds(left)) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].revents == 0) continue;
      char buffer[4096];
      // These pipes are blocking, so there is a single read for each report from poll; a second
      // one could hang.
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;  // poll skips it from now on
        --open_count;
      }
    }
  }
  int wait_status = 0;
  rusage usage{};
  // The status is collected after the output, and a wait interrupted by a signal is simply
  // repeated.
  while (wait4(pid, &wait_status, 0, &usage) < 0 && errno == EINTR) {
  }
  run.status = StatusOf(wait_status, usage);
  return run;
}

}  // namespace e2e
