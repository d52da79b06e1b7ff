#include "entry/run_command.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "commands/check.h"
#include "commands/dump.h"
#include "commands/json_input.h"
#include "commands/load.h"
#include "data/file_failure.h"
#include "data/menu_data.h"
#include "entry/disk_images.h"
#include "platform/core/exit_codes.h"
#include "platform/core/host.h"
#include "platform/core/pc.h"

namespace entry {

namespace {

constexpr const char* kLoadExample = "tnvedit load [PATH] < menu.json";

// Why JSON text that came from `from` is no data file, and the load that was
// probably meant.
std::string JsonRefusalWords(const std::string& from) {
  return "holds JSON text, not a data file; to set the fields it names: tnvedit load [PATH] < " +
         from;
}

// Writes the one line of a refused load (or a refused input) on standard
// error; the exit code kUsageExit.
int Refuse(const DataFilePath& file, const std::string& words) {
  std::fprintf(stderr, "tnvedit: %s: %s; nothing was written\n", file.shown.c_str(), words.c_str());
  return platform::kUsageExit;
}

// Ends the program for a failed read or write of a standard stream.
[[noreturn]] void StreamFailure(const CommandSystem& system, const char* what) {
  const int error = errno;
  std::fprintf(stderr, "tnvedit: %s: %s\n", what, std::strerror(error));
  platform::EndProgram(system.dos_error_from_errno(error));
}

// Writes `text` to standard output; a failure ends the program with its DOS
// number (101 for a full disk).
void WriteAnswer(const CommandSystem& system, const std::string& text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    StreamFailure(system, "the answer could not be written to standard output");
  }
}

// Reads standard input: its first `keep` bytes into `kept`; answers how many
// bytes it held in all, or, where that is more than `most`, stops at the
// first byte beyond it. A failure ends the program with its DOS number.
std::uint64_t ReadInput(const CommandSystem& system, std::size_t keep, std::uint64_t most,
                        std::string& kept) {
  std::uint64_t total = 0;
  std::vector<char> block(4096);
  while (total <= most) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), most + 1 - total));
    const std::size_t n = std::fread(block.data(), 1, want, stdin);
    if (kept.size() < keep) kept.append(block.data(), std::min(n, keep - kept.size()));
    total += n;
    if (n < want) break;
  }
  if (std::ferror(stdin)) StreamFailure(system, "standard input could not be read");
  return total;
}

// The end of load --wait, and the pause between two tries to open the file.
std::chrono::steady_clock::time_point wait_until;
constexpr auto kWaitStep = std::chrono::milliseconds(100);

// LoadOptions::wait_for_holder for load --wait: pauses and answers true
// until the time is up.
bool WaitAWhile() {
  const auto now = std::chrono::steady_clock::now();
  if (now >= wait_until) return false;
  std::this_thread::sleep_for(
      std::min<std::chrono::steady_clock::duration>(kWaitStep, wait_until - now));
  return true;
}

// Loads the data file of dump, check or load as `options` ask: from
// standard input with "-", from its image for a file inside one (only read),
// else the file named. Standard input is read no further than a data file
// may reach (its records and kMostBytesAfterRecords after them): more ends
// the program as such a file does, with error 8. JSON text there is refused
// as a JSON file is, and a disk image as one given as PATH.
data::LoadResult LoadForReading(const CommandLine& line, const DataFilePath& file,
                                const CommandSystem& system, data::LoadOptions options) {
  constexpr std::uint64_t kMost = data::kFileSize + data::kMostBytesAfterRecords;
  if (!file.inner.empty()) {
    // Read whole from the image, no further than a data file may reach.
    std::uint64_t size = 0;
    const std::string bytes = ReadInImage(file, kMost, size, OpenStep(line));
    const data::GivenBytes given{bytes, size};
    options.given = &given;
    return data::Load(options);
  }
  if (!line.standard_input) return data::Load(options);
  // Enough to tell JSON text, or all that dump --all shows.
  const std::size_t keep =
      options.reads_after_records ? static_cast<std::size_t>(kMost) : commands::kMostInputBytes;
  std::string first;
  const std::uint64_t size = ReadInput(system, keep, kMost, first);
  if (size <= commands::kMostInputBytes && commands::IsJsonText(first)) {
    std::fprintf(stderr, "tnvedit: standard input: %s\n", JsonRefusalWords("menu.json").c_str());
    platform::EndProgram(platform::kUsageExit);
  }
  RefuseImageInput(first, size == first.size(), size, size > kMost, OpenStep(line));
  const data::GivenBytes given{first, size};
  options.given = &given;
  return data::Load(options);
}

// dump: the file as JSON on standard output.
int RunDump(const CommandLine& line, const DataFilePath& file, const CommandSystem& system) {
  LoadForReading(line, file, system, LoadOptionsFor(line));
  const auto extent = line.all ? commands::DumpExtent::kAll : commands::DumpExtent::kShown;
  WriteAnswer(system, commands::DumpMenuJson(extent, data::DataFile.AfterRecords));
  return platform::kDoneExit;
}

// check: the file's problems on standard output; 1 when there are any.
int RunCheck(const CommandLine& line, const DataFilePath& file, const CommandSystem& system) {
  std::vector<commands::Problem> problems;
  const data::LoadResult loaded = LoadForReading(line, file, system, LoadOptionsFor(line));
  if (loaded.whole) {
    problems = commands::FindProblems(data::DataFile.BytesAfterRecords, system.drive, line.drive);
  } else {
    problems.push_back(commands::ShortFileProblem(loaded.size));
  }
  WriteAnswer(system, line.json ? commands::ProblemsJson(problems)
                                : commands::ProblemLines(file.shown, problems));
  return problems.empty() ? platform::kDoneExit : platform::kProblemsFoundExit;
}

// load: the fields the JSON on standard input names, into the file (or, with
// --dry-run, the lines of what would change).
int RunLoad(const CommandLine& line, const DataFilePath& file, const CommandSystem& system) {
  const std::string reads = std::string("load reads JSON from standard input, ");
  if (system.input_closed) return Refuse(file, reads + "which is closed: " + kLoadExample);
  if (system.input_terminal) return Refuse(file, reads + "which is a terminal: " + kLoadExample);
  const std::string refusal = JsonFileRefusal(file);
  if (!refusal.empty()) return Refuse(file, refusal);
  std::string json;
  ReadInput(system, commands::kMostInputBytes + 1, commands::kMostInputBytes, json);
  wait_until = std::chrono::steady_clock::now() + std::chrono::seconds(line.wait_seconds);
  LoadForReading(line, file, system, LoadOptionsFor(line));
  // Where there is no file, the load starts from the file a fresh editor
  // saves, so that a file made by a load is that file with the fields set.
  if (data::DataFile.Fresh) data::StoreSettings(data::MenuSettings, data::MenuTable);
  const commands::MenuState before{data::MenuTable, data::MenuSettings,
                                   data::DataFile.AfterRecords};
  commands::MenuState after = before;
  const std::string problem = commands::ApplyMenuJson(json, after);
  if (!problem.empty()) return Refuse(file, problem);
  if (line.dry_run) {
    std::string lines;
    for (const std::string& change : commands::MenuChanges(before, after)) lines += change + "\n";
    WriteAnswer(system, lines);
    return platform::kDoneExit;
  }
  data::MenuTable = after.table;
  data::MenuSettings = after.settings;
  data::DataFile.AfterRecords = after.after_records;  // none unless the input gives them
  if (system.hold_stop_signals != nullptr) system.hold_stop_signals();
  data::SaveMenuData();
  return platform::kDoneExit;
}

}  // namespace

data::LoadOptions LoadOptionsFor(const CommandLine& line) {
  constexpr auto kReadOnly = platform::OpenMode::kReadOnly;
  switch (line.command) {
    case Command::kDump:
      return {.mode = kReadOnly, .missing_starts_empty = false, .reads_after_records = line.all};
    case Command::kCheck:
      return {.mode = kReadOnly, .missing_starts_empty = false, .short_file_answers = true};
    case Command::kLoad:
      // The dry run reads the bytes after the records for the line of a change to them.
      if (line.dry_run) return {.mode = kReadOnly, .reads_after_records = true};
      return {.wait_for_holder = line.wait_seconds > 0 ? WaitAWhile : nullptr};
    default:
      return {};  // the editor's (LoadMenuData)
  }
}

int CommandExitCode(const CommandLine& line, const DataFilePath& file,
                    const CommandSystem& system) {
  if (line.standard_input && system.input_closed) {
    std::fprintf(stderr, "tnvedit: standard input is closed: - reads the data file from it\n");
    return platform::kUsageExit;
  }
  const bool answers = line.command == Command::kDump || (line.command == Command::kLoad && line.dry_run);
  if (answers && system.output_closed) {
    std::fprintf(stderr, "tnvedit: standard output is closed: %s writes its answer there\n",
                 line.command == Command::kDump ? "dump" : "load --dry-run");
    return platform::kUsageExit;
  }
  if ((line.command == Command::kDump || line.command == Command::kCheck) &&
      !line.standard_input) {
    const std::string refusal = JsonFileRefusal(file);
    if (!refusal.empty()) {
      std::fprintf(stderr, "tnvedit: %s: %s\n", file.shown.c_str(), refusal.c_str());
      return platform::kUsageExit;
    }
  }
  if (!line.standard_input) RefuseDiskImage(line, file);
  switch (line.command) {
    case Command::kDump:
      return RunDump(line, file, system);
    case Command::kLoad:
      return RunLoad(line, file, system);
    case Command::kCheck:
      return RunCheck(line, file, system);
    default:
      return platform::kUsageExit;
  }
}

data::FileStep OpenStep(const CommandLine& line) {
  return LoadOptionsFor(line).mode == platform::OpenMode::kEdit ? data::FileStep::kOpen
                                                                 : data::FileStep::kOpenToRead;
}

std::string JsonFileRefusal(const DataFilePath& file) {
  const std::string bytes = platform::ReadFileStart(file.name, commands::kMostInputBytes);
  if (!commands::IsJsonText(bytes)) return {};
  return JsonRefusalWords(file.shown);
}

}  // namespace entry
