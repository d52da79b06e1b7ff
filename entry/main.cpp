// tnvedit: the program entry. Reads the command line, starts the process
// (locale, signals, and the terminal or console for the editor), installs the
// PC stand-in and runs the editor or one of the commands without a screen.
// What it asks of the host goes through platform/core/host.h, so the same
// entry serves every platform the build can choose.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/menu_data.h"
#include "entry/command_line.h"
#include "entry/exit_codes.h"
#include "entry/run_command.h"
#include "platform/core/host.h"
#include "platform/core/pc.h"
#include "shell/main_menu.h"

namespace {

constexpr const char* kUsage =
    "Usage: tnvedit [--palette=vga|terminal] [PATH]\n"
    "       tnvedit dump [--all] [PATH|-]          the file as JSON on standard output\n"
    "       tnvedit load [--dry-run] [--wait[=SECONDS]] [PATH] < menu.json\n"
    "                                              set the fields that the JSON names\n"
    "       tnvedit check [--json] [--drive=DIR] [PATH|-]\n"
    "                                              list what is wrong with the file\n"
    "       tnvedit --help | --version\n"
    "\n"
    "Full-screen editor for TNV_DATA.DAT, the data file of the Tarnavo Menus\n"
    "DOS menu shell. Needs an 80 x 25 terminal. PATH is a data file, or a\n"
    "directory that holds TNV_DATA.DAT; without it, TNV_DATA.DAT in the current\n"
    "directory; - reads it from standard input (dump, check; a file named - is\n"
    "./-). A command is only ever the first argument: ./dump is a file.\n"
    "\n"
    "  --palette=vga       show the PC's VGA colours (default, 256-colour terminals)\n"
    "  --palette=terminal  show the terminal's own 16 colours instead\n"
    "  --drive=DIR         check: DIR stands for the shell's drive C: (as an\n"
    "                      emulator mounts it); each entry's program must be there\n"
    "  --json              check: the problems as one JSON list\n"
    "  --all               dump: also the bytes the editor does not show (load\n"
    "                      takes them back)\n"
    "  --dry-run           load: print what would change, change nothing\n"
    "  --wait[=SECONDS]    load: wait up to SECONDS (10) for another editor\n"
    "  --help              show this help and exit\n"
    "  --version           show the version and exit\n"
    "\n";

// After the host's examples (platform::HostHelp).
constexpr const char* kExitCodes =
    "Exit codes: 0 done (the editor saved; check found nothing wrong); 1 check\n"
    "found problems; 2 bad usage, no terminal, or a load refused (its input\n"
    "bad, closed or a terminal; PATH a JSON file); 32 another editor holds the\n"
    "file; 100 data file too short; 101 disk full; other numbers: the DOS error\n"
    "of a failed file operation.\n";

constexpr std::string_view kDataFileName = data::kDataFileName;

// A PATH that ends in a separator names a directory even where there is none
// (or a file bears its name): its TNV_DATA.DAT is then not found, and no file
// is made in the directory's place.
entry::DataFilePath ResolvePath(const std::string& path) {
  if (path.empty()) return {std::string(kDataFileName), std::string(kDataFileName)};
  const bool separated = platform::EndsInSeparator(path);
  if (separated || platform::PathNamesDirectory(path)) {
    std::string joined = path;
    if (!separated) joined += platform::DirectorySeparator(path);
    joined += kDataFileName;
    return {joined, joined};
  }
  return {path, path};
}

[[noreturn]] void UsageError(const std::string& words) {
  std::fprintf(stderr, "tnvedit: %s (see tnvedit --help)\n", words.c_str());
  std::fflush(nullptr);
  std::exit(entry::kUsageExit);
}

// Standard input was closed when the program started (it now reads the null
// device).
bool input_was_closed = false;

[[noreturn]] void RunCommand(const entry::CommandLine& line, const entry::DataFilePath& file) {
  entry::CommandSystem system;
  system.input_closed = input_was_closed;
  system.input_terminal = !system.input_closed && platform::StandardInputIsTerminal();
  system.dos_error_from_errno = platform::DosErrorFromErrno;
  system.hold_stop_signals = platform::HoldStopSignals;
  std::string error;
  if (!platform::StartHost(false, line.palette, error)) UsageError(error);
  platform::InstallCommandMachine();
  data::UseDataFile(file.name, file.shown);
  const std::unique_ptr<platform::Drive> drive = platform::HostDrive(line.drive);
  if (!line.drive.empty()) system.drive = drive.get();
  platform::EndProgram(entry::CommandExitCode(line, file, system));
}

}  // namespace

int main(int argc, char** argv) {
  input_was_closed = platform::OpenStandardStreams();  // before anything opens a file
  const std::vector<std::string> arguments = platform::ProgramArguments(argc, argv);
  std::vector<const char*> words{"tnvedit"};
  for (const std::string& argument : arguments) words.push_back(argument.c_str());
  const entry::CommandLine line =
      entry::ParseCommandLine(static_cast<int>(words.size()), words.data());
  if (!line.error.empty()) UsageError(line.error);
  if (line.command == entry::Command::kHelp) {
    const platform::HelpText host = platform::HostHelp();
    std::fputs(kUsage, stdout);
    std::fputs(host.examples, stdout);
    std::fputs(kExitCodes, stdout);
    std::fputs(host.exits, stdout);
    return entry::kDoneExit;
  }
  if (line.command == entry::Command::kVersion) {
    std::printf("tnvedit %s\n", TNV_VERSION);
    return entry::kDoneExit;
  }
  if (!line.drive.empty() && !platform::PathNamesDirectory(line.drive)) {
    UsageError("--drive=" + line.drive + ": no such directory");
  }
  const entry::DataFilePath file =
      line.standard_input ? entry::DataFilePath{"-", "standard input"} : ResolvePath(line.path);
  if (line.command != entry::Command::kEdit) RunCommand(line, file);
  const std::string refusal = entry::JsonFileRefusal(file);
  if (!refusal.empty()) {
    std::fprintf(stderr, "tnvedit: %s: %s\n", file.shown.c_str(), refusal.c_str());
    return entry::kUsageExit;
  }

  std::string error;
  if (!platform::StartHost(true, line.palette, error)) {
    std::fprintf(stderr, "tnvedit: %s\n", error.c_str());
    return entry::kUsageExit;
  }
  platform::InstallEditorMachine();
  if (!line.path.empty()) data::UseDataFile(file.name, file.shown);
  shell::RunEditor();
}
