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
constexpr int kDefaultRuns = 15;
constexpr auto kIdleWait = std::chrono::seconds(5);  // how long a prompt waits for the CPU figure
constexpr e2e::Duration kSettle{100};                // lets the rest of a frame arrive
constexpr int kTypedCharacters = 60;                 // the title field's length
constexpr int kTypicalSgrBytes = 11;                 // "\x1b[38;5;NNNm"

// ---- screens ----------------------------------------------------------------

// True when the terminal shows exactly `texts` with the cursor at `cursor`.
bool Shows(const PtyTerminal& term, const std::vector<PlacedText>& texts, CursorPos cursor) {
  return term.CursorPosition() == cursor && term.ScreenText() == e2e::ScreenPicture(texts);
}

// The fewest bytes that could draw `texts` on a cleared screen: each text's
// bytes, plus per text one cursor move to its place and one colour change.
std::size_t FrameFloor(const std::vector<PlacedText>& texts) {
  std::size_t bytes = 0;
  for (const PlacedText& t : texts) {
    const std::string move = "\x1b[" + std::to_string(t.row) + ";" + std::to_string(t.column) + "H";
    bytes += t.text.size() + move.size() + kTypicalSgrBytes;
  }
  return bytes;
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
  double idle_cpu_percent = 0;
  double peak_kib = 0;
};

// One run of dialog's menu of the same three choices.
DialogRun RunDialog() {
  const TempDir dir;
  e2e::PtyOptions options;
  options.binary = kDialog;
  options.args = {"--menu",
                  "Tarnavo Menus -- Data File Editor",
                  "15",
                  "50",
                  "3",
                  "1",
                  "Edit menu entries",
                  "2",
                  "Configure TNV",
                  "3",
                  "Exit Editor"};
  options.working_directory = dir.Path().string();
  options.separate_stderr = true;  // the answer goes there
  DialogRun run;

  const auto start = Clock::now();
  PtyTerminal term(options);
  Expect(
      term,
      [&] {
        const std::string screen = term.ScreenText();
        for (const char* item : {"Edit menu entries", "Configure TNV", "Exit Editor"}) {
          if (screen.find(item) == std::string::npos) return false;
        }
        return true;
      },
      "dialog menu");
  run.start_ms = MillisecondsSince(start);
  term.Pump(kSettle);
  run.idle_cpu_percent = IdleCpuPercent(term.Pid());
  run.peak_kib = static_cast<double>(PeakKib(term.Pid()));
  term.Send("\r");
  if (!term.WaitExit()) throw std::runtime_error("dialog did not end");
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

void Row(const std::string& figure, const std::string& ours, const std::string& theirs,
         const std::string& goal, const std::string& met) {
  std::printf("| %s | %s | %s | %s | %s |\n", figure.c_str(), ours.c_str(), theirs.c_str(),
              goal.c_str(), met.c_str());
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
    const std::string name = (drive / ("F" + std::to_string(i) + ".DAT")).string();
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
  HostileLoad hostile;
  double drive_check_ms = 0;
  try {
    for (int i = 0; i < runs; ++i) {
      std::fprintf(stderr, "\rrun %d of %d ...", i + 1, runs);
      editor.push_back(RunEditor(binary, i == 0 ? dump : fs::path()));
      if (have_counter) writes.push_back(RunCountingWrites(counter));
      if (have_dialog) dialog.push_back(RunDialog());
    }
    std::fprintf(stderr, "\n");
    hostile = RunHostileLoads(binary, runs);
    drive_check_ms = RunDriveCheck(binary, runs);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "\nbench failed: %s\n", e.what());
    return 1;
  }

  const std::size_t floor = FrameFloor(e2e::NewFileMenuTexts());
  const double frame_goal = 1.25 * static_cast<double>(floor);
  const double frame = MedianOf(editor, &EditorRun::first_frame_bytes);
  const double per_char = MedianOf(editor, &EditorRun::bytes_per_character);
  const double idle = MedianOf(editor, &EditorRun::idle_cpu_percent);
  const double peak = MedianOf(editor, &EditorRun::peak_kib);
  const auto theirs = [&](double DialogRun::*field, int decimals) {
    return have_dialog ? Format(MedianOf(dialog, field), decimals) : std::string("—");
  };

  std::printf("tnvedit in a pseudo-terminal, 80x25, TERM=xterm-256color; medians of %d runs.\n",
              runs);
  std::printf("dialog: %s --menu \"...\" 15 50 3 (the same three choices)%s.\n\n", kDialog,
              have_dialog ? "" : " -- not installed");
  std::printf("| figure | tnvedit | dialog | goal | met |\n");
  std::printf("|---|---:|---:|---|---|\n");
  Row("start to complete main menu (ms)", Format(MedianOf(editor, &EditorRun::start_ms), 1),
      theirs(&DialogRun::start_ms, 1), "—", "—");
  Row("bytes of the first complete frame", Format(frame, 0), "—",
      "≤ 1.25 × floor " + std::to_string(floor) + " = " + Format(frame_goal, 0),
      YesNo(frame <= frame_goal));
  Row("bytes per character typed in the title field", Format(per_char, 2), "—", "≤ 8",
      YesNo(per_char <= 8));
  Row("bytes from main menu to entry screen", Format(MedianOf(editor, &EditorRun::switch_bytes), 0),
      "—", "—", "—");
  const auto writes_row = [&](const char* figure, double WritesRun::*field, const char* goal,
                              double most) {
    if (!have_counter) return Row(figure, "—", "—", goal, "—");
    const double value = MedianOf(writes, field);
    Row(figure, Format(value, 1), "—", goal, most > 0 ? YesNo(value <= most) : "—");
  };
  writes_row("write() calls from start to complete main menu", &WritesRun::start_writes, "—", 0);
  writes_row("write() calls from main menu to entry screen", &WritesRun::switch_writes, "1", 1);
  writes_row("write() calls per character typed in the title field", &WritesRun::typed_writes,
             "1", 1);
  Row("CPU while a prompt waits 5 s (% of one core)", Format(idle, 2),
      theirs(&DialogRun::idle_cpu_percent, 2), "< 0.5 %", YesNo(idle < 0.5));
  const bool below_dialog = have_dialog && peak < MedianOf(dialog, &DialogRun::peak_kib);
  Row("peak resident memory, VmHWM (KiB)", Format(peak, 0), theirs(&DialogRun::peak_kib, 0),
      "below dialog", have_dialog ? YesNo(below_dialog) : "—");
  Row("load of the worst 1 MiB input (ms; " + hostile.slowest_input + ")",
      Format(hostile.slowest_ms, 1), "—", "< 500", YesNo(hostile.slowest_ms < 500));
  Row("peak resident memory of load on 1 MiB inputs (KiB)",
      Format(static_cast<double>(hostile.peak_kib), 0), "—", "< 65536",
      YesNo(hostile.peak_kib < 65536));
  Row("check --drive: " + std::to_string(kDriveEntries) + " missing programs among " +
          std::to_string(kDriveFiles) + " files (ms)",
      Format(drive_check_ms, 1), "—", "< 1000", YesNo(drive_check_ms < 1000));
  std::printf(
      "\nfloor = sum over the main menu's %zu texts of (text bytes + bytes of its cursor move "
      "\"ESC[r;cH\" + %d for a colour change \"ESC[38;5;NNNm\")\n",
      e2e::NewFileMenuTexts().size(), kTypicalSgrBytes);
  std::printf("CPU from /proc/<pid>/stat in clock ticks: one tick in 5 s is %.2f %%.\n",
              100.0 / static_cast<double>(sysconf(_SC_CLK_TCK)) /
                  std::chrono::duration<double>(kIdleWait).count());
  return 0;
}
