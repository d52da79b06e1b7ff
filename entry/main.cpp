// tnvedit: the program entry. Reads the command line, starts the process
// (locale, signals, and the terminal for the editor), installs the PC
// stand-in and runs the editor or one of the commands without a screen.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "commands/check.h"
#include "commands/dump.h"
#include "commands/load.h"
#include "data/menu_data.h"
#include "entry/command_line.h"
#include "platform/host.h"
#include "platform/pc.h"
#include "shell/main_menu.h"

namespace {

constexpr const char* kUsage =
    "Usage: tnvedit [--palette=vga|terminal] [PATH]\n"
    "       tnvedit dump [PATH]                  the file as JSON on standard output\n"
    "       tnvedit load [PATH] < menu.json      set the fields that the JSON names\n"
    "       tnvedit check [--drive=DIR] [PATH]   list what is wrong with the file\n"
    "       tnvedit --help | --version\n"
    "\n"
    "Full-screen editor for TNV_DATA.DAT, the data file of the Tarnavo Menus\n"
    "DOS menu shell. Needs an 80 x 25 terminal. PATH is a data file, or a\n"
    "directory that holds TNV_DATA.DAT; without it, TNV_DATA.DAT in the current\n"
    "directory. A command is only ever the first argument: ./dump is a file.\n"
    "\n"
    "  --palette=vga       show the PC's VGA colours (default, 256-colour terminals)\n"
    "  --palette=terminal  show the terminal's own 16 colours instead\n"
    "  --drive=DIR         check: DIR stands for the shell's drive C: (as an\n"
    "                      emulator mounts it); each entry's program must be there\n"
    "  --help              show this help and exit\n"
    "  --version           show the version and exit\n"
    "\n"
    "Examples:\n"
    "  tnvedit dump > menu.json && git add menu.json     keep the menu in git\n"
    "  for d in /srv/images/*/; do tnvedit load \"$d\" < menu.json; done\n"
    "                                                    one menu to many images\n"
    "  tnvedit check --drive=\"$HOME/dosbox/c\" ~/dosbox/c  check against a drive\n"
    "\n"
    "Exit codes: 0 done (the editor saved; check found nothing wrong); 1 check\n"
    "found problems; 2 bad usage, no terminal, or a load refused; 128+N ended by\n"
    "signal N without saving; 32 another editor holds the file; 100 data file\n"
    "too short; 101 disk full; other numbers: the DOS error of a failed file\n"
    "operation (see man tnvedit).\n";

constexpr std::string_view kDataFileName = data::kDataFileName;

// Which file PATH names: `name` for the file services, `shown` for messages
// (the path as the user gave it; for a directory, with TNV_DATA.DAT after it).
struct DataFilePath {
  std::string name;
  std::string shown;
};

// A PATH that ends in "/" names a directory even where there is none (or a
// file bears its name): its TNV_DATA.DAT is then not found, and no file is
// made in the directory's place.
DataFilePath ResolvePath(const std::string& path) {
  if (path.empty()) return {std::string(kDataFileName), std::string(kDataFileName)};
  if (platform::EndsInSeparator(path) || platform::PathNamesDirectory(path)) {
    const std::string joined =
        path + (platform::EndsInSeparator(path) ? "" : "/") + std::string(kDataFileName);
    return {joined, joined};
  }
  return {path, path};
}

[[noreturn]] void UsageError(const std::string& words) {
  std::fprintf(stderr, "tnvedit: %s (see tnvedit --help)\n", words.c_str());
  std::fflush(nullptr);
  std::exit(2);
}

// Installs the PC of a command: no terminal, no keyboard, reports on
// standard error.
void InstallCommandPc() { platform::InstallCommandMachine(); }

// Writes `text` to standard output; a failure ends the program with its DOS
// number (101 for a full disk).
void WriteAnswer(const std::string& text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    const int error = errno;
    std::fprintf(stderr, "tnvedit: the answer could not be written to standard output: %s\n",
                 std::strerror(error));
    platform::Pc().termination->Exit(platform::DosErrorFromErrno(error));
  }
}

// All of standard input; a failure ends the program with its DOS number.
std::string ReadInput() {
  std::string text;
  char block[4096];
  for (;;) {
    const std::size_t n = std::fread(block, 1, sizeof block, stdin);
    text.append(block, n);
    if (n < sizeof block) break;
  }
  if (std::ferror(stdin)) {
    const int error = errno;
    std::fprintf(stderr, "tnvedit: standard input could not be read: %s\n", std::strerror(error));
    platform::Pc().termination->Exit(platform::DosErrorFromErrno(error));
  }
  return text;
}

// Runs a command to its end; its exit code.
int CommandExitCode(const entry::CommandLine& line, const DataFilePath& file) {
  switch (line.command) {
    case entry::Command::kDump:
      data::LoadMenuData(platform::OpenMode::kReadOnly);
      WriteAnswer(commands::DumpMenuJson());
      return 0;
    case entry::Command::kLoad: {
      const std::string json = ReadInput();
      data::LoadMenuData(platform::OpenMode::kEdit);
      const std::string refused = commands::LoadMenuJson(json);
      if (!refused.empty()) {
        std::fprintf(stderr, "tnvedit: %s: %s; nothing was written\n", file.shown.c_str(),
                     refused.c_str());
        return 2;
      }
      platform::HoldStopSignals();  // the save is not cut short, as the editor's is not
      data::SaveMenuData();
      return 0;
    }
    case entry::Command::kCheck: {
      data::LoadMenuData(platform::OpenMode::kReadOnly);
      const std::unique_ptr<platform::Drive> drive = platform::HostDrive(line.drive);
      const std::vector<std::string> problems =
          commands::CheckMenuData(file.shown, data::DataFile.BytesAfterRecords,
                                  line.drive.empty() ? nullptr : drive.get(), line.drive);
      std::string text;
      for (const std::string& problem : problems) text += problem + "\n";
      WriteAnswer(text);
      return problems.empty() ? 0 : 1;
    }
    default:
      return 2;
  }
}

[[noreturn]] void RunCommand(const entry::CommandLine& line, const DataFilePath& file) {
  std::string error;
  if (!platform::StartHost(false, line.palette, error)) UsageError(error);
  InstallCommandPc();
  data::UseDataFile(file.name, file.shown);
  const int code = CommandExitCode(line, file);
  platform::Pc().termination->Exit(code);
  std::abort();  // not reached: Exit ends the program
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments = platform::ProgramArguments(argc, argv);
  std::vector<const char*> words{"tnvedit"};
  for (const std::string& argument : arguments) words.push_back(argument.c_str());
  const entry::CommandLine line =
      entry::ParseCommandLine(static_cast<int>(words.size()), words.data());
  if (!line.error.empty()) UsageError(line.error);
  if (line.command == entry::Command::kHelp) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (line.command == entry::Command::kVersion) {
    std::printf("tnvedit %s\n", TNV_VERSION);
    return 0;
  }
  if (!line.drive.empty()) {
    if (!platform::PathNamesDirectory(line.drive)) {
      UsageError("--drive=" + line.drive + ": no such directory");
    }
  }
  const DataFilePath file = ResolvePath(line.path);
  if (line.command != entry::Command::kEdit) RunCommand(line, file);

  std::string error;
  if (!platform::StartHost(true, line.palette, error)) {
    std::fprintf(stderr, "tnvedit: %s\n", error.c_str());
    return 2;
  }
  platform::InstallEditorMachine();
  if (!line.path.empty()) data::UseDataFile(file.name, file.shown);
  shell::RunEditor();
}
