// make bench: whole-process figures of tnvedit in a pseudo-terminal (80 x 25,
// TERM=xterm-256color), beside Debian's dialog where a figure applies. Each
// figure is the median of repeated runs, each run in a fresh directory.
//
//   tnvedit_bench TNVEDIT [RUNS [DUMP_DIR]]
//
// With DUMP_DIR, the raw terminal output of each measured step of the first
// run goes to files there, to see where the bytes go.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/pty_terminal.h"
#include "tests/e2e/screens_and_files.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using e2e::CursorPos;
using e2e::PlacedText;
using e2e::PtyTerminal;

constexpr const char* kDialog = "/usr/bin/dialog";
constexpr const char* kValgrind = "/usr/bin/valgrind";
constexpr const char* kStrace = "/usr/bin/strace";
constexpr e2e::Duration kIdleWindow{10000};  // the idle wakeups' window
constexpr const char* kXtermDeviceAttributes = "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
constexpr int kDefaultRuns = 15;
constexpr auto kIdleWait = std::chrono::seconds(5);  // how long a prompt waits for the CPU figure
constexpr e2e::Duration kSettle{100};                // lets the rest of a frame arrive
constexpr int kTypedCharacters = 60;                 // the title field's length

// ---- screens ----------------------------------------------------------------

// True when the terminal shows exactly `texts` with the cursor at `cursor`.
bool Shows(const PtyTerminal& term, const std::vector<PlacedText>& texts, CursorPos cursor) {
  return term.CursorPosition() == cursor && term.ScreenText() == e2e::ScreenPicture(texts);
}

// ---- the floor of a screen change -------------------------------------------
//
// The floor of a change from one screen to another, in bytes, by this model
// (xterm-256color's strings): the rows in order, left to right; a cell is
// sent where it looks otherwise than before (a blank only by its
// background); each sent cell costs its UTF-8 bytes; reaching it costs the
// cheapest of the cells passed over, "ESC[cG", "ESC[r;cH" (a line feed
// first where the row below is the next); a colour costs "ESC[38;5;Nm" (or
// its 16-colour form) only where the part that shows changes: the
// foreground under a glyph, the background always; a run of changed blanks
// on one background costs the fewer of its spaces, "ESC[nX", or "ESC[K"
// where it reaches the end of the row. A change may also begin with a clear
// of the screen ("ESC[H ESC[2J", which leaves the background in use in every
// cell and the cursor at the top left): the floor is the cheaper of the two.

struct ShownCellLook {
  std::string ch;
  e2e::Color fg;
  e2e::Color bg;
};
using Picture = std::vector<std::vector<ShownCellLook>>;

// Every cell the terminal shows, row by row.
Picture Snapshot(const PtyTerminal& term) {
  Picture picture;
  for (int row = 1; row <= 25; ++row) {
    const std::string text = term.RowText(row);
    std::vector<ShownCellLook> cells;
    for (std::size_t at = 0; at < text.size() && cells.size() < 80;) {
      std::size_t n = 1;
      const auto lead = static_cast<unsigned char>(text[at]);
      if (lead >= 0xF0) n = 4; else if (lead >= 0xE0) n = 3; else if (lead >= 0xC0) n = 2;
      const e2e::CellLook look = term.CellColors(row, static_cast<int>(cells.size()) + 1);
      cells.push_back(ShownCellLook{text.substr(at, n), look.fg, look.bg});
      at += n;
    }
    picture.push_back(cells);
  }
  return picture;
}

// A screen cleared to the look of `cell`.
Picture ClearedPicture(const ShownCellLook& cell) {
  return Picture(25, std::vector<ShownCellLook>(80, ShownCellLook{" ", cell.fg, cell.bg}));
}

bool SameColor(const e2e::Color& a, const e2e::Color& b) {
  return a.is_default == b.is_default && a.index == b.index;
}

std::size_t SgrBytes(const e2e::Color& color) {
  if (color.is_default || !color.is_indexed) return 5;  // ESC[39m
  if (color.index < 16) return 5;                       // ESC[3Nm, ESC[9Nm
  return 7 + std::to_string(color.index).size();        // ESC[38;5;Nm
}

std::size_t Digits(int n) { return std::to_string(n).size(); }

// The floor of changing `from` into `to` row by row, by the model above, the
// terminal drawing in `fg` on `bg` at the start, the cursor at `cursor_row`,
// `cursor_column` (from 0; -1 where not known).
std::size_t RowsFloor(const Picture& from, const Picture& to, e2e::Color fg, e2e::Color bg,
                      int cursor_row = -1, int cursor_column = -1) {
  std::size_t bytes = 0;
  for (int r = 0; r < 25; ++r) {
    const auto& was = from[static_cast<std::size_t>(r)];
    const auto& now = to[static_cast<std::size_t>(r)];
    const auto blank = [&](int c) { return now[static_cast<std::size_t>(c)].ch == " "; };
    const auto changed = [&](int c) {
      const ShownCellLook& a = was[static_cast<std::size_t>(c)];
      const ShownCellLook& b = now[static_cast<std::size_t>(c)];
      if (a.ch == " " && b.ch == " ") return !SameColor(a.bg, b.bg);
      return a.ch != b.ch || !SameColor(a.fg, b.fg) || !SameColor(a.bg, b.bg);
    };
    for (int c = 0; c < 80; ++c) {
      if (!changed(c)) continue;
      // Reaching the cell.
      if (cursor_row != r || cursor_column != c) {
        std::size_t move = 4 + Digits(r + 1) + Digits(c + 1);  // ESC[r;cH
        if (cursor_row == r && c > cursor_column) {
          move = std::min<std::size_t>({move, static_cast<std::size_t>(c - cursor_column),
                                        3 + Digits(c + 1)});
        } else if (cursor_row == r - 1) {
          move = std::min(move, 1 + (c == cursor_column ? 0 : 3 + Digits(c + 1)));
        } else if (cursor_row == r) {
          move = std::min(move, 3 + Digits(c + 1));
        }
        bytes += move;
      }
      const ShownCellLook& cell = now[static_cast<std::size_t>(c)];
      if (!SameColor(bg, cell.bg)) bytes += SgrBytes(cell.bg), bg = cell.bg;
      if (cell.ch == " ") {
        // A run of changed blanks on this background.
        int end = c;
        int last = c;
        while (end < 80 && blank(end) && SameColor(now[static_cast<std::size_t>(end)].bg, bg)) {
          if (changed(end)) last = end;
          ++end;
        }
        const std::size_t spaces = static_cast<std::size_t>(last + 1 - c);
        std::size_t cost = std::min(spaces, 3 + Digits(last + 1 - c));
        if (end == 80) cost = std::min<std::size_t>(cost, 3);
        bytes += cost;
        cursor_row = r;
        cursor_column = cost == spaces ? last + 1 : c;
        c = last;
        continue;
      }
      if (!SameColor(fg, cell.fg)) bytes += SgrBytes(cell.fg), fg = cell.fg;
      bytes += cell.ch.size();
      cursor_row = r;
      cursor_column = c + 1;
    }
  }
  return bytes;
}

// The floor of changing `from` into `to`: row by row, or after a clear in
// the background of one of `to`'s blanks, whichever is less.
std::size_t ChangeFloor(const Picture& from, const Picture& to, e2e::Color fg = {true},
                        e2e::Color bg = {true}) {
  constexpr std::size_t kClearBytes = 7;  // ESC[H ESC[2J
  std::size_t floor = RowsFloor(from, to, fg, bg);
  std::vector<e2e::Color> tried;
  for (const auto& row : to) {
    for (const ShownCellLook& cell : row) {
      if (cell.ch != " ") continue;
      const auto same = [&](const e2e::Color& color) { return SameColor(color, cell.bg); };
      if (std::find_if(tried.begin(), tried.end(), same) != tried.end()) continue;
      tried.push_back(cell.bg);
      const std::size_t look = SameColor(bg, cell.bg) ? 0 : SgrBytes(cell.bg);
      const Picture cleared = ClearedPicture(ShownCellLook{" ", fg, cell.bg});
      floor = std::min(floor, kClearBytes + look + RowsFloor(cleared, to, fg, cell.bg, 0, 0));
    }
  }
  return floor;
}

// ---- the process ------------------------------------------------------------

// A fresh empty directory, removed with everything in it at the end.
class TempDir {
 public:
  TempDir() {
    std::string name = (fs::temp_directory_path() / "tnvedit-bench-XXXXXX").string();
    if (mkdtemp(name.data()) == nullptr)
      throw std::runtime_error("cannot make a temporary directory");
    path_ = name;
  }
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// CPU time (user + system) of process `pid` so far, in clock ticks.
long long CpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  const std::size_t name_end = line.rfind(')');
  if (name_end == std::string::npos) throw std::runtime_error("cannot read /proc/<pid>/stat");
  std::istringstream fields(line.substr(name_end + 1));
  std::string field;
  long long utime = 0;
  long long stime = 0;
  // After the name: field 3 (state) ... field 14 (utime), field 15 (stime).
  for (int number = 3; number <= 15 && fields >> field; ++number) {
    if (number == 14) utime = std::stoll(field);
    if (number == 15) stime = std::stoll(field);
  }
  return utime + stime;
}

// Peak resident memory of process `pid` so far (VmHWM), in KiB.
long PeakKib(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  throw std::runtime_error("no VmHWM in /proc/<pid>/status");
}

// CPU use of `pid` while it waits kIdleWait without input, in % of one core.
double IdleCpuPercent(pid_t pid) {
  const long long before = CpuTicks(pid);
  const auto start = Clock::now();
  std::this_thread::sleep_for(kIdleWait);
  const long long after = CpuTicks(pid);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return 100.0 * static_cast<double>(after - before) / static_cast<double>(sysconf(_SC_CLK_TCK)) /
         seconds;
}

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Waits for `done`; on a time-out throws with what the terminal shows.
void Expect(PtyTerminal& term, const std::function<bool()>& done, const char* what) {
  if (term.WaitFor(done)) return;
  throw std::runtime_error(std::string("no ") + what + "; the screen shows:\n" + term.ScreenText());
}

// Writes raw output bytes [from, to) of `term` to DUMP_DIR/name, when dumping.
void Dump(const fs::path& dir, const char* name, const PtyTerminal& term, std::size_t from,
          std::size_t to) {
  if (dir.empty()) return;
  std::ofstream out(dir / name, std::ios::binary);
  out.write(term.RawOutput().data() + static_cast<std::streamsize>(from),
            static_cast<std::streamsize>(to - from));
}

// ---- one run of each program -------------------------------------------------

struct EditorRun {
  double start_ms = 0;
  double first_frame_bytes = 0;
  double bytes_per_character = 0;
  double switch_bytes = 0;
  double idle_cpu_percent = 0;
  double peak_kib = 0;
};

// One whole session of tnvedit: start, wait at the menu, the entry screen and
// back, the title typed in full, back to the menu, exit.
EditorRun RunEditor(const std::string& binary, const fs::path& dump) {
  const TempDir dir;
  e2e::PtyOptions options;
  options.binary = binary;
  options.working_directory = dir.Path().string();
  EditorRun run;
  const CursorPos menu_field{9, 33};

  const auto start = Clock::now();
  PtyTerminal term(options);
  Expect(
      term, [&] { return Shows(term, e2e::NewFileMenuTexts(), menu_field); }, "main menu");
  run.start_ms = MillisecondsSince(start);
  term.Pump(kSettle);
  run.first_frame_bytes = static_cast<double>(term.OutputBytes());
  Dump(dump, "first_frame.raw", term, 0, term.OutputBytes());

  run.idle_cpu_percent = IdleCpuPercent(term.Pid());

  std::size_t before = term.OutputBytes();
  term.Send("1\r");
  Expect(
      term,
      [&] {
        return Shows(term, e2e::EntryScreenTexts(), CursorPos{8, 38});
      },
      "entry screen");
  term.Pump(kSettle);
  run.switch_bytes = static_cast<double>(term.OutputBytes() - before);
  Dump(dump, "menu_to_entry_screen.raw", term, before, term.OutputBytes());

  term.Send("0\r");
  Expect(
      term, [&] { return Shows(term, e2e::NewFileMenuTexts(), menu_field); }, "main menu again");
  term.Send("2\r");
  Expect(
      term, [&] { return term.RowText(9).find("Your Choice:") != std::string::npos; },
      "options menu");
  term.Send("2\r");
  Expect(
      term,
      [&] {
        return term.CursorPosition() == CursorPos{18, 11};
      },
      "title field");
  term.Pump(kSettle);

  static const std::string kTyped = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWX";
  before = term.OutputBytes();
  for (int i = 0; i < kTypedCharacters; ++i) {
    term.Send(std::string(1, kTyped[static_cast<std::size_t>(i)]));
    Expect(
        term,
        [&] {
          return term.RowText(18).substr(10, static_cast<std::size_t>(i) + 1) ==
                 kTyped.substr(0, static_cast<std::size_t>(i) + 1);
        },
        "typed character");
  }
  term.Pump(kSettle);
  run.bytes_per_character = static_cast<double>(term.OutputBytes() - before) / kTypedCharacters;
  Dump(dump, "typed_title.raw", term, before, term.OutputBytes());

  term.Send("\r");
  Expect(
      term,
      [&] {
        return term.CursorPosition() == CursorPos{9, 38};
      },
      "options menu again");
  term.Send("5\r");
  Expect(
      term, [&] { return Shows(term, e2e::NewFileMenuTexts(), menu_field); }, "main menu at the end");
  run.peak_kib = static_cast<double>(PeakKib(term.Pid()));
  term.Send("3\r");
  const auto status = term.WaitExit();
  if (!status || !(*status == e2e::ExitStatus::Code(0)))
    throw std::runtime_error("tnvedit did not exit with code 0");
  return run;
}

// The bytes of each screen change beside its floor, and the exit at once.
struct ScreensRun {
  double first = 0, first_floor = 0;      // the first complete frame
  double entry = 0, entry_floor = 0;      // main menu -> entry screen
  double options = 0, options_floor = 0;  // main menu -> options
  double colors = 0, colors_floor = 0;    // options -> colour editor
  double change = 0, change_floor = 0;    // one colour changed there
  double typed = 0;                       // per character typed in a field
  double backspace = 0;                   // per Backspace in a field
  double exit_ms = 0;                     // `3` Enter typed as the menu shows, to the exit
};

// Runs `step` (which sends keys and waits for their screen) and puts its
// output bytes and its floor into `bytes` and `floor`.
void Measure(PtyTerminal& term, double& bytes, double& floor, const std::function<void()>& step) {
  const Picture before = Snapshot(term);
  const std::size_t start = term.OutputBytes();
  step();
  term.Pump(kSettle);
  bytes = static_cast<double>(term.OutputBytes() - start);
  floor = static_cast<double>(ChangeFloor(before, Snapshot(term)));
}

// How to run `binary` with `args` in `dir`.
e2e::PtyOptions RunIn(const TempDir& dir, const std::string& binary,
                      const std::vector<std::string>& args) {
  e2e::PtyOptions options;
  options.binary = binary;
  options.args = args;
  options.working_directory = dir.Path().string();
  return options;
}

// One session through every screen change measured, then one run that
// exits as soon as the menu shows.
ScreensRun RunScreens(const std::string& binary, const std::vector<std::string>& args) {
  ScreensRun run;
  const CursorPos menu_field{9, 33};
  {
    const TempDir dir;
    PtyTerminal term(RunIn(dir, binary, args));
    Expect(term, [&] { return Shows(term, e2e::NewFileMenuTexts(), menu_field); }, "main menu");
    term.Pump(kSettle);
    run.first = static_cast<double>(term.OutputBytes());
    // The set-up up to the first clear (in the look of the screen's last
    // cell, a blank) counts as it is; what the screen shows by the model.
    const std::size_t clear = term.RawOutput().find("\x1b[2J");
    const std::size_t setup = clear == std::string::npos ? 0 : clear + 4;
    const Picture menu = Snapshot(term);
    const ShownCellLook& cleared = menu[24][79];
    run.first_floor = static_cast<double>(
        setup + ChangeFloor(ClearedPicture(cleared), menu, cleared.fg, cleared.bg));
    Measure(term, run.entry, run.entry_floor, [&] {
      term.Send("1\r");
      Expect(term, [&] { return Shows(term, e2e::EntryScreenTexts(), CursorPos{8, 38}); },
             "entry screen");
    });
    term.Send("0\r");
    Expect(term, [&] { return Shows(term, e2e::NewFileMenuTexts(), menu_field); }, "main menu again");
    term.Pump(kSettle);
    Measure(term, run.options, run.options_floor, [&] {
      term.Send("2\r");
      Expect(term, [&] { return term.CursorPosition() == CursorPos{9, 38}; }, "options menu");
    });
    Measure(term, run.colors, run.colors_floor, [&] {
      term.Send("1\r");
      Expect(term, [&] { return term.ScreenText().find("Program Descriptions") != std::string::npos; },
             "colour editor");
    });
    Measure(term, run.change, run.change_floor, [&] {
      const std::size_t before = term.OutputBytes();
      term.Send(" ");
      Expect(term, [&] { return term.OutputBytes() > before; }, "colour change");
    });
    term.Send("\r\r\r\r\r");
    Expect(term, [&] { return term.CursorPosition() == CursorPos{9, 38} &&
                              term.ScreenText().find("Program Descriptions") == std::string::npos; },
           "options menu again");
    term.Send("2\r");
    Expect(term, [&] { return term.CursorPosition() == CursorPos{18, 11}; }, "title field");
    term.Pump(kSettle);
    constexpr int kKeys = 10;
    std::size_t before = term.OutputBytes();
    for (int i = 0; i < kKeys; ++i) {
      term.Send("x");
      Expect(term, [&] { return term.CursorPosition() == CursorPos{18, 12 + i}; }, "typed character");
    }
    term.Pump(kSettle);
    run.typed = static_cast<double>(term.OutputBytes() - before) / kKeys;
    before = term.OutputBytes();
    for (int i = 0; i < kKeys; ++i) {
      term.Send("\x7f");
      Expect(term, [&] { return term.CursorPosition() == CursorPos{18, 20 - i}; }, "Backspace");
    }
    term.Pump(kSettle);
    run.backspace = static_cast<double>(term.OutputBytes() - before) / kKeys;
  }
  // The exit in a terminal that answers as xterm does: its device
  // attributes are 32 bytes long.
  const TempDir dir;
  e2e::PtyOptions options = RunIn(dir, binary, args);
  options.device_attributes = kXtermDeviceAttributes;
  PtyTerminal term(options);
  Expect(term, [&] { return Shows(term, e2e::NewFileMenuTexts(), menu_field); }, "main menu");
  const auto typed = Clock::now();
  term.Send("3\r");
  const auto status = term.WaitExit();
  run.exit_ms = MillisecondsSince(typed);
  if (!status || !(*status == e2e::ExitStatus::Code(0)))
    throw std::runtime_error("tnvedit did not exit with code 0");
  return run;
}

// dialog's menu of nine items, as the instruction and wakeup figures run it.
std::vector<std::string> DialogNineItems() {
  std::vector<std::string> args = {"--menu", "Tarnavo Menus -- Data File Editor", "20", "50", "9"};
  for (int i = 1; i <= 9; ++i) {
    args.push_back(std::to_string(i));
    args.push_back("Menu entry number " + std::to_string(i));
  }
  return args;
}

// True when dialog shows its nine items.
bool DialogShown(const PtyTerminal& term) {
  return term.ScreenText().find("Menu entry number 9") != std::string::npos;
}

// Instructions callgrind counts from the start to the complete menu and the
// exit (tnvedit: `3` Enter; dialog: Enter), or -1 without valgrind.
double Instructions(const std::string& program, const std::vector<std::string>& args, bool dialog) {
  if (access(kValgrind, X_OK) != 0) return -1;
  const TempDir dir;
  e2e::PtyOptions options;
  options.binary = kValgrind;
  options.args = {"--tool=callgrind", "--callgrind-out-file=/dev/null", program};
  options.args.insert(options.args.end(), args.begin(), args.end());
  options.working_directory = dir.Path().string();
  options.separate_stderr = true;
  PtyTerminal term(options);
  const e2e::Duration slow{120000};
  if (dialog) {
    Expect(term, [&] { return DialogShown(term); }, "dialog menu under valgrind");
    term.Send("\r");
  } else {
    if (!term.WaitFor([&] { return Shows(term, e2e::NewFileMenuTexts(), CursorPos{9, 33}); }, slow))
      throw std::runtime_error("no main menu under valgrind:\n" + term.ScreenText());
    term.Send("3\r");
  }
  if (!term.WaitExit(slow)) throw std::runtime_error("no exit under valgrind");
  const std::string& err = term.ErrorOutput();
  const std::size_t at = err.find("Collected :");
  if (at == std::string::npos) throw std::runtime_error("no callgrind count:\n" + err);
  return std::stod(err.substr(at + 11));
}

// System calls begun in 10 s while the program waits at its menu (strace
// from the start, counted by their time stamps), or -1 without strace.
double IdleWakeups(const std::string& program, const std::vector<std::string>& args, bool dialog) {
  if (access(kStrace, X_OK) != 0) return -1;
  const TempDir dir;
  const fs::path log = dir.Path() / "strace.log";
  e2e::PtyOptions options;
  options.binary = kStrace;
  options.args = {"-f", "-ttt", "-o", log.string(), program};
  options.args.insert(options.args.end(), args.begin(), args.end());
  options.working_directory = dir.Path().string();
  PtyTerminal term(options);
  if (dialog) {
    Expect(term, [&] { return DialogShown(term); }, "dialog menu under strace");
  } else {
    Expect(term, [&] { return Shows(term, e2e::NewFileMenuTexts(), CursorPos{9, 33}); },
           "main menu under strace");
  }
  term.Pump(e2e::Duration{1000});  // the menu's drawing done, on a loaded machine too
  const auto wall = [] {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  };
  const double from = wall();
  const auto end = Clock::now() + kIdleWindow;
  while (Clock::now() < end) {
    term.Pump(std::chrono::duration_cast<e2e::Duration>(end - Clock::now()));
  }
  const double to = wall();
  term.Send(dialog ? "\r" : "3\r");
  term.WaitExit();
  std::ifstream in(log);
  int calls = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string pid;
    double stamp = 0;
    if (!(fields >> pid >> stamp)) continue;
    if (stamp >= from && stamp <= to && line.find("resumed>") == std::string::npos) ++calls;
  }
  return calls;
}

// Writes to the terminal of one run of the editor that tells of each
// write() (the count_writes program: the editor with a write hook).
struct WritesRun {
  double start_writes = 0;    // from the start to the complete main menu
  double switch_writes = 0;   // main menu to entry screen
  double typed_writes = 0;    // per character typed in the title field
};

// Lines in the write log at `log` so far: one per write().
int WritesLogged(const fs::path& log) {
  std::ifstream in(log);
  int count = 0;
  for (std::string line; std::getline(in, line);) ++count;
  return count;
}

// Counts the write() calls of each screen change: the first frame, the
// switch to the entry screen, characters typed in the title field.
WritesRun RunCountingWrites(const std::string& binary) {
  const TempDir dir;
  const fs::path log = dir.Path() / "writes.log";
  e2e::PtyOptions options;
  options.binary = binary;
  options.working_directory = dir.Path().string();
  options.environment = {"TNV_WRITE_LOG=" + log.string()};
  WritesRun run;
  const CursorPos menu_field{9, 33};
  PtyTerminal term(options);
  Expect(
      term, [&] { return Shows(term, e2e::NewFileMenuTexts(), menu_field); }, "main menu");
  term.Pump(kSettle);
  run.start_writes = WritesLogged(log);
  int before = WritesLogged(log);
  term.Send("1\r");
  Expect(
      term, [&] { return Shows(term, e2e::EntryScreenTexts(), CursorPos{8, 38}); },
      "entry screen");
  term.Pump(kSettle);
  run.switch_writes = WritesLogged(log) - before;
  term.Send("0\r");
  Expect(
      term, [&] { return Shows(term, e2e::NewFileMenuTexts(), menu_field); }, "main menu again");
  term.Send("2\r");
  Expect(
      term, [&] { return term.RowText(9).find("Your Choice:") != std::string::npos; },
      "options menu");
  term.Send("2\r");
  Expect(
      term, [&] { return term.CursorPosition() == CursorPos{18, 11}; }, "title field");
  term.Pump(kSettle);
  constexpr int kCharacters = 10;
  before = WritesLogged(log);
  for (int i = 0; i < kCharacters; ++i) {
    term.Send("x");
    Expect(
        term, [&] { return term.CursorPosition() == CursorPos{18, 12 + i}; }, "typed character");
    term.Pump(kSettle);
  }
  run.typed_writes = static_cast<double>(WritesLogged(log) - before) / kCharacters;
  return run;
}

struct DialogRun {
  double start_ms = 0;
  double exit_ms = 0;  // Enter typed as the menu shows, to the exit
  double idle_cpu_percent = 0;
  double peak_kib = 0;
};

// One run of dialog's menu of the same three choices.
DialogRun RunDialog() {
  const TempDir dir;
  e2e::PtyOptions options;
  options.binary = kDialog;
  options.args = DialogNineItems();
  options.working_directory = dir.Path().string();
  options.separate_stderr = true;  // the answer goes there
  DialogRun run;

  const auto start = Clock::now();
  PtyTerminal term(options);
  Expect(term, [&] { return DialogShown(term); }, "dialog menu");
  run.start_ms = MillisecondsSince(start);
  term.Pump(kSettle);
  run.idle_cpu_percent = IdleCpuPercent(term.Pid());
  run.peak_kib = static_cast<double>(PeakKib(term.Pid()));
  term.Send("\r");
  if (!term.WaitExit()) throw std::runtime_error("dialog did not end");
  PtyTerminal again(options);
  Expect(again, [&] { return DialogShown(again); }, "dialog menu");
  const auto typed = Clock::now();
  again.Send("\r");
  if (!again.WaitExit()) throw std::runtime_error("dialog did not end");
  run.exit_ms = MillisecondsSince(typed);
  return run;
}

// ---- the table ----------------------------------------------------------------

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The median of `field` over `runs`.
template <typename Run>
double MedianOf(const std::vector<Run>& runs, double Run::*field) {
  std::vector<double> values;
  for (const Run& run : runs) values.push_back(run.*field);
  return Median(values);
}

std::string Format(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

const char* YesNo(bool met) { return met ? "yes" : "no"; }

// ---- load on hostile input ------------------------------------------------------

// The worst of load's runs on hostile 1 MiB inputs: the slowest input's
// median wall time and the largest peak resident memory of any run.
struct HostileLoad {
  double slowest_ms = 0;
  std::string slowest_input;
  long peak_kib = 0;
};

// Runs `binary` with `args` (standard input from `input`, the others to
// /dev/null) to its end; its wall time in ms, and its peak resident memory
// (KiB) into `peak_kib`. Throws where it ends other than with one of the
// exit codes `fine`.
double TimedCommand(const std::string& binary, const std::vector<std::string>& args,
                    const fs::path& input, std::initializer_list<int> fine, long& peak_kib) {
  const Clock::time_point start = Clock::now();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int in = open(input.c_str(), O_RDONLY);
    const int null = open("/dev/null", O_WRONLY);
    if (in < 0 || null < 0) _exit(127);
    dup2(in, 0);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<char*> argv{const_cast<char*>(binary.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) != pid) throw std::runtime_error("wait4 failed");
  const double ms = MillisecondsSince(start);
  const bool ended_fine = WIFEXITED(status) && std::find(fine.begin(), fine.end(),
                                                         WEXITSTATUS(status)) != fine.end();
  if (!ended_fine) {
    throw std::runtime_error(args.front() + " on " + input.filename().string() +
                             " ended with status " + std::to_string(status));
  }
  peak_kib = usage.ru_maxrss;  // KiB on Linux
  return ms;
}

// Runs `binary` load DIR with standard input from `input`; its wall time in ms
// and its peak resident memory (KiB) into `peak_kib`.
double TimedLoad(const std::string& binary, const fs::path& dir, const fs::path& input,
                 long& peak_kib) {
  return TimedCommand(binary, {"load", dir.string()}, input, {0, 2}, peak_kib);
}

// The hostile inputs, each 1 MiB at most: JSON that is costly to parse or to
// check, by name.
std::vector<std::pair<std::string, std::string>> HostileInputs() {
  constexpr std::size_t kMost = std::size_t{1} << 20;
  const auto fill = [kMost](std::string head, const std::string& item, const std::string& tail) {
    while (head.size() + item.size() + tail.size() < kMost) head += item;
    if (head.back() == ',') head.pop_back();
    return head + tail;
  };
  std::string keys = "{";
  for (int i = 0; keys.size() < kMost - 32; ++i) keys += "\"k" + std::to_string(i) + "\":0,";
  keys.back() = '}';
  return {
      {"empty objects in entries", fill("{\"entries\":[", "{},", "]}")},
      {"numbers in a list", fill("{\"entries\":[", "0,", "]}")},
      {"empty strings in a list", fill("{\"entries\":[", "\"\",", "]}")},
      {"unique keys in one object", keys},
      {"one long string", "{\"system_title\":\"" + std::string(kMost - 32, 'x') + "\"}"},
      {"deep nesting", std::string(kMost / 2, '[') + std::string(kMost / 2, ']')},
      {"a valid load padded with blanks",
       "{\"pages\": 3" + std::string(kMost - 32, ' ') + "}"},
  };
}

// Runs load `runs` times on each hostile input against a data file of its own.
HostileLoad RunHostileLoads(const std::string& binary, int runs) {
  const fs::path dir = fs::temp_directory_path() / ("tnvedit-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  HostileLoad worst;
  for (const auto& [name, json] : HostileInputs()) {
    const fs::path input = dir / "input.json";
    std::ofstream(input, std::ios::binary) << json;
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
      long peak = 0;
      times.push_back(TimedLoad(binary, dir, input, peak));
      worst.peak_kib = std::max(worst.peak_kib, peak);
    }
    const double median = Median(times);
    if (median > worst.slowest_ms) {
      worst.slowest_ms = median;
      worst.slowest_input = name;
    }
  }
  fs::remove_all(dir);
  return worst;
}

// ---- check --drive in a large directory ---------------------------------------

// The files in the directory that stands for the drive, and the entries
// looked up in it (all missing: each needs the whole listing).
constexpr int kDriveFiles = 200000;
constexpr int kDriveEntries = 90;

// The median wall time (ms) of check --drive over `runs` runs: a data file
// whose 90 entries name programs missing from a drive directory of
// kDriveFiles files.
double RunDriveCheck(const std::string& binary, int runs) {
  const fs::path dir = fs::temp_directory_path() / ("tnvedit-drive-" + std::to_string(getpid()));
  const fs::path drive = dir / "c";
  fs::create_directories(drive);
  for (int i = 0; i < kDriveFiles; ++i) {
    // Appended, not "F" + std::to_string(i): GCC 12 warns falsely (-Wrestrict).
    std::string base(1, 'F');
    base += std::to_string(i);
    base += ".DAT";
    const std::string name = (drive / base).string();
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) throw std::runtime_error("cannot make " + name);
    close(fd);
  }
  std::string json = "{\"pages\": 3, \"entries\": [";
  for (int n = 1; n <= kDriveEntries; ++n) {
    json += (n > 1 ? ", " : "") + std::string("{\"number\": ") + std::to_string(n) +
            ", \"program_file\": \"M" + std::to_string(n) + ".EXE\"}";
  }
  json += "]}";
  const fs::path input = dir / "menu.json";
  std::ofstream(input, std::ios::binary) << json;
  const std::string data = (dir / "TNV_DATA.DAT").string();
  long peak_kib = 0;
  TimedCommand(binary, {"load", data}, input, {0}, peak_kib);
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    times.push_back(TimedCommand(binary, {"check", "--drive=" + drive.string(), data}, "/dev/null",
                                 {1}, peak_kib));
  }
  fs::remove_all(dir);
  return Median(times);
}

// The median wall time (ms) of dump reading TNV_DATA.DAT from a sparse FAT32
// image of `megabytes` MiB made by mkfs.fat and filled by mcopy: the time
// should not grow with the image.
double RunImageDump(const std::string& binary, int megabytes, int runs) {
  const fs::path dir = fs::temp_directory_path() / ("tnvedit-image-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path image = dir / "drive.img";
  const fs::path data = dir / "TNV_DATA.DAT";
  const fs::path input = dir / "menu.json";
  std::ofstream(input, std::ios::binary) << "{}";
  long peak_kib = 0;
  TimedCommand(binary, {"load", data.string()}, input, {0}, peak_kib);
  const std::string make = "mkfs.fat -C -F 32 '" + image.string() + "' " +
                           std::to_string(megabytes * 1024) + " >/dev/null && mcopy -i '" +
                           image.string() + "' '" + data.string() + "' ::TNV_DATA.DAT";
  if (std::system(make.c_str()) != 0) throw std::runtime_error("cannot make " + image.string());
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    times.push_back(TimedCommand(binary, {"dump", image.string()}, "/dev/null", {0}, peak_kib));
  }
  fs::remove_all(dir);
  return Median(times);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: %s TNVEDIT [RUNS [DUMP_DIR]]\n", argv[0]);
    return 2;
  }
  const std::string binary = fs::absolute(argv[1]).string();
  const int runs = argc >= 3 ? std::max(1, std::atoi(argv[2])) : kDefaultRuns;
  const fs::path dump = argc >= 4 ? fs::path(argv[3]) : fs::path();
  if (!dump.empty()) fs::create_directories(dump);
  const bool have_dialog = access(kDialog, X_OK) == 0;
  // The editor with a write hook, built beside the bench.
  const std::string counter = COUNT_WRITES_BINARY;
  const bool have_counter = access(counter.c_str(), X_OK) == 0;

  std::vector<EditorRun> editor;
  std::vector<DialogRun> dialog;
  std::vector<WritesRun> writes;
  std::vector<ScreensRun> screens;
  std::vector<ScreensRun> screens_terminal;  // --palette=terminal
  HostileLoad hostile;
  double drive_check_ms = 0;
  double small_image_ms = 0;
  double large_image_ms = 0;
  double instructions_vga = -1;
  double instructions_terminal = -1;
  double instructions_dialog = -1;
  double wakeups = -1;
  double wakeups_dialog = -1;
  try {
    for (int i = 0; i < runs; ++i) {
      std::fprintf(stderr, "\rrun %d of %d ...", i + 1, runs);
      editor.push_back(RunEditor(binary, i == 0 ? dump : fs::path()));
      if (have_counter) writes.push_back(RunCountingWrites(counter));
      if (have_dialog) dialog.push_back(RunDialog());
      screens.push_back(RunScreens(binary, {}));
      screens_terminal.push_back(RunScreens(binary, {"--palette=terminal"}));
    }
    std::fprintf(stderr, "\ninstructions and idle wakeups ...\n");
    // Exact counts: one run each is enough.
    instructions_vga = Instructions(binary, {}, false);
    instructions_terminal = Instructions(binary, {"--palette=terminal"}, false);
    wakeups = IdleWakeups(binary, {}, false);
    if (have_dialog) {
      instructions_dialog = Instructions(kDialog, DialogNineItems(), true);
      wakeups_dialog = IdleWakeups(kDialog, DialogNineItems(), true);
    }
    hostile = RunHostileLoads(binary, runs);
    drive_check_ms = RunDriveCheck(binary, runs);
    small_image_ms = RunImageDump(binary, 64, runs);
    large_image_ms = RunImageDump(binary, 2048, runs);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "\nbench failed: %s\n", e.what());
    return 1;
  }

  const double idle = MedianOf(editor, &EditorRun::idle_cpu_percent);
  const double peak = MedianOf(editor, &EditorRun::peak_kib);
  const auto theirs = [&](double DialogRun::*field, int decimals) {
    return have_dialog ? Format(MedianOf(dialog, field), decimals) : std::string("—");
  };
  const auto ratio = [](double a, double b) { return b > 0 ? Format(a / b, 2) + " ×" : std::string("—"); };

  std::printf("tnvedit in a pseudo-terminal, 80x25, TERM=xterm-256color; medians of %d runs.\n",
              runs);
  std::printf("dialog: %s --menu with nine items%s.\n\n", kDialog,
              have_dialog ? "" : " -- not installed");
  std::printf("| figure | tnvedit | dialog | floor | ratio | goal | met |\n");
  std::printf("|---|---:|---:|---:|---|---|---|\n");
  const auto row = [](const std::string& figure, const std::string& ours, const std::string& dialog_figure,
                      const std::string& floor_figure, const std::string& ratio_text,
                      const std::string& goal, const std::string& met) {
    std::printf("| %s | %s | %s | %s | %s | %s | %s |\n", figure.c_str(), ours.c_str(),
                dialog_figure.c_str(), floor_figure.c_str(), ratio_text.c_str(), goal.c_str(),
                met.c_str());
  };
  const double dialog_start = have_dialog ? MedianOf(dialog, &DialogRun::start_ms) : 0;
  const double start_ms = MedianOf(editor, &EditorRun::start_ms);
  row("start to complete main menu (ms)", Format(start_ms, 1), theirs(&DialogRun::start_ms, 1), "—",
      ratio(start_ms, dialog_start) + " dialog", "—", "—");
  const auto instructions_row = [&](const char* figure, double count) {
    if (count < 0) return row(figure, "—", "—", "—", "—", "below dialog", "— (no valgrind)");
    row(figure, Format(count / 1e6, 2) + " M",
        instructions_dialog < 0 ? "—" : Format(instructions_dialog / 1e6, 2) + " M", "—",
        ratio(count, instructions_dialog) + " dialog", "below dialog",
        instructions_dialog < 0 ? "—" : YesNo(count < instructions_dialog));
  };
  instructions_row("instructions, start to main menu and exit (callgrind)", instructions_vga);
  instructions_row("the same with --palette=terminal", instructions_terminal);
  row("system calls in 10 s idle at the menu (strace)", wakeups < 0 ? "—" : Format(wakeups, 0),
      wakeups_dialog < 0 ? "—" : Format(wakeups_dialog, 0), "—", "—", "0",
      wakeups < 0 ? "—" : YesNo(wakeups == 0));
  const double exit_ms = MedianOf(screens, &ScreensRun::exit_ms);
  row("`3` Enter typed as the menu shows, to the exit, xterm's answers (ms)", Format(exit_ms, 1),
      theirs(&DialogRun::exit_ms, 1), "—",
      have_dialog ? ratio(exit_ms, MedianOf(dialog, &DialogRun::exit_ms)) + " dialog" : "—", "≤ 50",
      YesNo(exit_ms <= 50));
  const auto bytes_row = [&](const std::string& figure, const std::vector<ScreensRun>& runs_of,
                             double ScreensRun::*field, double ScreensRun::*floor_field) {
    const double value = MedianOf(runs_of, field);
    const double floor_value = MedianOf(runs_of, floor_field);
    row(figure, Format(value, 0), "—", Format(floor_value, 0), ratio(value, floor_value) + " floor",
        "≤ 1.1 × floor", YesNo(value <= 1.1 * floor_value));
  };
  for (const auto& [name, runs_of] : {std::pair<const char*, const std::vector<ScreensRun>&>{"", screens},
                                      {" (--palette=terminal)", screens_terminal}}) {
    const std::string suffix = name;
    bytes_row("bytes of the first complete frame" + suffix, runs_of, &ScreensRun::first,
              &ScreensRun::first_floor);
    bytes_row("bytes, main menu to entry screen" + suffix, runs_of, &ScreensRun::entry,
              &ScreensRun::entry_floor);
    bytes_row("bytes, main menu to options" + suffix, runs_of, &ScreensRun::options,
              &ScreensRun::options_floor);
    bytes_row("bytes, options to colour editor" + suffix, runs_of, &ScreensRun::colors,
              &ScreensRun::colors_floor);
    bytes_row("bytes, one colour changed in the colour editor" + suffix, runs_of,
              &ScreensRun::change, &ScreensRun::change_floor);
  }
  const double typed = MedianOf(screens, &ScreensRun::typed);
  row("bytes per character typed in a field", Format(typed, 2), "—", "—", "—",
      "≤ 4 (≤ 12 with its colour)", YesNo(typed <= 12));
  const double backspace = MedianOf(screens, &ScreensRun::backspace);
  row("bytes per Backspace in a field", Format(backspace, 2), "—", "—", "—", "≤ 6",
      YesNo(backspace <= 6));
  const auto writes_row = [&](const char* figure, double WritesRun::*field, const char* goal,
                              double most) {
    if (!have_counter) return row(figure, "—", "—", "—", "—", goal, "—");
    const double value = MedianOf(writes, field);
    row(figure, Format(value, 1), "—", "—", "—", goal, most > 0 ? YesNo(value <= most) : "—");
  };
  writes_row("write() calls from start to complete main menu", &WritesRun::start_writes, "—", 0);
  writes_row("write() calls from main menu to entry screen", &WritesRun::switch_writes, "1", 1);
  writes_row("write() calls per character typed in the title field", &WritesRun::typed_writes,
             "1", 1);
  row("CPU while a prompt waits 5 s (% of one core)", Format(idle, 2),
      theirs(&DialogRun::idle_cpu_percent, 2), "—", "—", "< 0.5 %", YesNo(idle < 0.5));
  const bool below_dialog = have_dialog && peak < MedianOf(dialog, &DialogRun::peak_kib);
  row("peak resident memory, VmHWM (KiB)", Format(peak, 0), theirs(&DialogRun::peak_kib, 0),
      "—", "—", "below dialog", have_dialog ? YesNo(below_dialog) : "—");
  row("load of the worst 1 MiB input (ms; " + hostile.slowest_input + ")",
      Format(hostile.slowest_ms, 1), "—", "—", "—", "< 500", YesNo(hostile.slowest_ms < 500));
  row("peak resident memory of load on 1 MiB inputs (KiB)",
      Format(static_cast<double>(hostile.peak_kib), 0), "—", "—", "—", "< 65536",
      YesNo(hostile.peak_kib < 65536));
  row("check --drive: " + std::to_string(kDriveEntries) + " missing programs among " +
          std::to_string(kDriveFiles) + " files (ms)",
      Format(drive_check_ms, 1), "—", "—", "—", "< 1000", YesNo(drive_check_ms < 1000));
  row("dump from a 2 GiB sparse FAT32 image (ms; a 64 MiB one: " + Format(small_image_ms, 1) +
          ")",
      Format(large_image_ms, 1), "—", "—", "—", "< 2 x the 64 MiB one",
      YesNo(large_image_ms < 2 * small_image_ms));
  std::printf(
      "\nfloor: the cells that look otherwise (a blank by its background), row by row, each its "
      "UTF-8 bytes; reaching one the cheapest of the cells passed over, ESC[cG, ESC[r;cH, a line "
      "feed; a colour ESC[38;5;Nm only where the part that shows changes; a run of blanks the "
      "fewer of its spaces, ESC[nX, ESC[K at the row's end; or all that after a clear "
      "(ESC[H ESC[2J), whichever is less. The first frame: its set-up bytes "
      "up to its clear as they are, then the screen from the cleared one.\n");
  std::printf("CPU from /proc/<pid>/stat in clock ticks: one tick in 5 s is %.2f %%.\n",
              100.0 / static_cast<double>(sysconf(_SC_CLK_TCK)) /
                  std::chrono::duration<double>(kIdleWait).count());
  return 0;
}
