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
#include "entry/disk_images.h"
#include "entry/run_command.h"
#include "platform/core/code_page.h"
#include "platform/core/dos_errors.h"
#include "platform/core/exit_codes.h"
#include "platform/core/host.h"
#include "platform/core/pc.h"
#include "shell/main_menu.h"

namespace {

// The usage, the options and what they do.
std::string UsageText() {
  using std::to_string;
  return "Usage: tnvedit [--palette=vga|terminal] [--codepage=N] [PATH]\n"
         "       tnvedit dump [--all] [PATH|-]          the file as JSON on standard output\n"
         "       tnvedit load [--dry-run] [--wait[=SECONDS]] [PATH] < menu.json\n"
         "                                              set the fields that the JSON names\n"
         "       tnvedit check [--json] [--drive=DIR] [PATH|-]\n"
         "                                              list what is wrong with the file\n"
         "       tnvedit --help | --version\n"
         "\n"
         "Full-screen editor for TNV_DATA.DAT, the data file of the Tarnavo Menus\n"
         "DOS menu shell. Needs an " +
         to_string(platform::kScreenColumns) + " x " + to_string(platform::kScreenRows) +
         " terminal. PATH is a data file, or a\n"
         "directory that holds TNV_DATA.DAT (in any case of its letters); without it,\n"
         "TNV_DATA.DAT in the current directory; - reads it from standard input (dump,\n"
         "check; a file named - is ./-). A command is only ever the first argument:\n"
         "./dump is a file. --wait SECONDS, --drive DIR and --codepage N may be written\n"
         "with a space. A FAT disk image is a drive: IMAGE is its TNV_DATA.DAT,\n"
         "IMAGE::DIR/FILE a file inside it (read by dump and check; --drive=IMAGE\n"
         "looks programs up in it).\n"
         "\n"
         "  --palette=vga       show the PC's VGA colours (default, 256-colour terminals)\n"
         "  --palette=terminal  show the terminal's own 16 colours instead\n"
         "  --codepage=N        the DOS code page of the texts (editor and commands):\n"
         "                      " + platform::CodePageList() + "\n"
         "                      (default " + to_string(platform::kDefaultCodePage) +
         ", or the environment's TNV_CODEPAGE)\n"
         "  --drive=DIR         check: DIR stands for the shell's drive C: (as an\n"
         "                      emulator mounts it); each entry's program must be there\n"
         "  --json              check: the problems as one JSON list\n"
         "  --all               dump: also the bytes the editor does not show (load\n"
         "                      takes them back)\n"
         "  --dry-run           load: print what would change, change nothing\n"
         "  --wait[=SECONDS]    load: wait up to SECONDS (" +
         to_string(entry::kDefaultWaitSeconds) +
         ") for another editor\n"
         "  --help              show this help and exit\n"
         "  --version           show the version and exit\n"
         "\n";
}

// The exit codes, after the host's examples (platform::HostHelp).
std::string ExitCodesText() {
  using std::to_string;
  return "Exit codes: " + to_string(platform::kDoneExit) +
         " done (the editor saved; check found nothing wrong); " +
         to_string(platform::kProblemsFoundExit) + " check\nfound problems; " +
         to_string(platform::kUsageExit) +
         " bad usage, no terminal, no such file, or a refusal (load's\n"
         "input bad, closed or a terminal; PATH a JSON file); " +
         to_string(platform::kSharingViolation) + " another editor holds\nthe file; " +
         to_string(platform::kDiskReadError) + " data file too short; " +
         to_string(platform::kDiskWriteError) +
         " disk full; other numbers: the DOS\n"
         "error of a failed file operation.\n";
}

constexpr std::string_view kDataFileName = data::kDataFileName;

[[noreturn]] void UsageError(const std::string& words) {
  std::fprintf(stderr, "tnvedit: %s (see tnvedit --help)\n", words.c_str());
  std::fflush(nullptr);
  std::exit(platform::kUsageExit);
}

// The data file in `directory` ("" for the current one, else ending in its
// separator): TNV_DATA.DAT, or the one entry whose name differs from it only
// in case (as copies from DOS disks are often named); TNV_DATA.DAT when there
// is none, for the save to make. Several such entries end the program with
// a usage error that names them.
entry::DataFilePath InDirectory(const std::string& directory) {
  const std::vector<std::string> found = platform::DosNameEntries(directory, kDataFileName);
  if (found.size() > 1) {
    std::string names;
    for (const std::string& name : found) names += (names.empty() ? "" : ", ") + name;
    UsageError((directory.empty() ? std::string("the current directory") : directory) +
               " holds more than one " + std::string(kDataFileName) +
               " in different case: " + names + "; name the one to use as PATH");
  }
  const std::string name = directory + (found.empty() ? std::string(kDataFileName) : found[0]);
  return {name, name, ""};
}

// A PATH that ends in a separator names a directory even where there is none
// (or a file bears its name): its TNV_DATA.DAT is then not found, and no file
// is made in the directory's place.
entry::DataFilePath ResolvePath(const std::string& path) {
  if (path.empty()) return InDirectory("");
  const bool separated = platform::EndsInSeparator(path);
  if (separated || platform::PathNamesDirectory(path)) {
    return InDirectory(separated ? path : path + platform::DirectorySeparator(path));
  }
  return {path, path, ""};
}

// Makes the code page of --codepage (`given`; 0 where not given), else of
// the environment's TNV_CODEPAGE, else 437, the program's. A TNV_CODEPAGE
// that names no code page, or one the system cannot convert, ends the
// program with a usage error.
void ChooseCodePage(int given) {
  int number = given;
  const char* variable = std::getenv("TNV_CODEPAGE");
  if (number == 0 && variable != nullptr && *variable != '\0') {
    number = platform::CodePageNamed(variable);
    if (number == 0) {
      UsageError("TNV_CODEPAGE=" + std::string(variable) + " names no code page; it takes " +
                 platform::CodePageList());
    }
  }
  // 437 is the PC's own table, which needs no conversion of the system's.
  if (number == 0 || number == platform::kDefaultCodePage) return;
  platform::UpperHalf upper{};
  if (!platform::HostUpperHalf(number, upper)) {
    UsageError("code page " + std::to_string(number) + ": the system cannot convert " +
               platform::IconvName(number) + " (its iconv modules are missing)");
  }
  platform::UseCodePage(number, upper);
}

// The standard streams that were closed when the program started (they now
// lead to the null device).
platform::ClosedStreams closed_at_start;

[[noreturn]] void RunCommand(const entry::CommandLine& line, const entry::DataFilePath& file) {
  entry::CommandSystem system;
  system.input_closed = closed_at_start.input;
  system.output_closed = closed_at_start.output;
  system.input_terminal = !system.input_closed && platform::StandardInputIsTerminal();
  system.dos_error_from_errno = platform::DosErrorFromErrno;
  system.hold_stop_signals = platform::HoldStopSignals;
  std::string error;
  if (!platform::StartHost(false, line.palette, error)) UsageError(error);
  platform::InstallCommandMachine(platform::Host());
  data::UseDataFile(file.name, file.shown);
  std::unique_ptr<platform::Drive> drive;
  if (!line.drive.empty() && !platform::PathNamesDirectory(line.drive)) {
    std::string words;
    drive = entry::ImageDrive(line.drive, words);
    if (drive == nullptr) UsageError("--drive=" + line.drive + ": " + words);
  } else {
    drive = platform::HostDrive(line.drive);
  }
  if (!line.drive.empty()) system.drive = drive.get();
  platform::EndProgram(entry::CommandExitCode(line, file, system));
}

}  // namespace

int main(int argc, char** argv) {
  closed_at_start = platform::OpenStandardStreams();  // before anything opens a file
  const std::vector<std::string> arguments = platform::ProgramArguments(argc, argv);
  std::vector<const char*> words{"tnvedit"};
  for (const std::string& argument : arguments) words.push_back(argument.c_str());
  const entry::CommandLine line =
      entry::ParseCommandLine(static_cast<int>(words.size()), words.data());
  if (!line.error.empty()) UsageError(line.error);
  if (line.command == entry::Command::kHelp) {
    const platform::HelpText host = platform::HostHelp();
    std::fputs(UsageText().c_str(), stdout);
    std::fputs(host.examples, stdout);
    std::fputs(ExitCodesText().c_str(), stdout);
    std::fputs(host.exits, stdout);
    return platform::kDoneExit;
  }
  if (line.command == entry::Command::kVersion) {
    std::printf("tnvedit %s\n", TNV_VERSION);
    return platform::kDoneExit;
  }
  ChooseCodePage(line.code_page);
  if (!line.drive.empty() && !platform::PathExists(line.drive)) {
    UsageError("--drive=" + line.drive + ": no such directory");
  }
  // A slip such as "tnvedit help" makes no file of that name.
  if (!line.hint.empty() && !platform::PathExists(line.path)) UsageError(line.hint);
  entry::DataFilePath file =
      line.standard_input ? entry::DataFilePath{"-", "standard input", ""} : ResolvePath(line.path);
  if (!line.standard_input) entry::FindInImage(line.path, file);
  if (line.command != entry::Command::kEdit) RunCommand(line, file);
  const std::string refusal = entry::JsonFileRefusal(file);
  if (!refusal.empty()) {
    std::fprintf(stderr, "tnvedit: %s: %s; nothing was written\n", file.shown.c_str(),
                 refusal.c_str());
    return platform::kUsageExit;
  }

  std::string error;
  if (!platform::StartHost(true, line.palette, error)) {
    std::fprintf(stderr, "tnvedit: %s\n", error.c_str());
    return platform::kUsageExit;
  }
  platform::InstallEditorMachine(platform::Host());
  // Without PATH messages name the file "in the current directory".
  if (!line.path.empty() || file.name != kDataFileName) {
    data::UseDataFile(file.name, line.path.empty() ? "" : file.shown);
  }
  entry::RefuseDiskImage(line, file);  // before anything is shown
  shell::RunEditor();
}
