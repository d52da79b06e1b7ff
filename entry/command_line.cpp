#include "entry/command_line.h"

#include <string_view>

namespace entry {

namespace {

// The command named by a first argument, or kEdit when it names none.
Command CommandNamed(std::string_view word) {
  if (word == "dump") return Command::kDump;
  if (word == "load") return Command::kLoad;
  if (word == "check") return Command::kCheck;
  return Command::kEdit;
}

std::string_view Name(Command command) {
  switch (command) {
    case Command::kDump:
      return "dump";
    case Command::kLoad:
      return "load";
    case Command::kCheck:
      return "check";
    default:
      return "the editor";
  }
}

// An option that only `command` takes: "" when `line` runs it, else the error.
std::string OnlyFor(const CommandLine& line, std::string_view option, Command command) {
  if (line.command == command) return {};
  return std::string(option) + " is for " + std::string(Name(command)) + ", not for " +
         std::string(Name(line.command));
}

// Reads "--wait" or "--wait=SECONDS" into `line`. "" or the error.
std::string ReadWait(std::string_view arg, CommandLine& line) {
  line.wait_seconds = kDefaultWaitSeconds;
  if (arg == "--wait") return {};
  const std::string_view value = arg.substr(7);
  int seconds = 0;
  bool digits = !value.empty() && value.size() <= 5;
  for (const char c : value) {
    digits = digits && c >= '0' && c <= '9';
    if (digits) seconds = seconds * 10 + (c - '0');
  }
  if (!digits || seconds > kMostWaitSeconds) {
    return "--wait takes a whole number of seconds, 0 to " + std::to_string(kMostWaitSeconds) +
           ", not '" + std::string(value) + "'";
  }
  line.wait_seconds = seconds;
  return {};
}

// Reads one option (--palette, --all, --dry-run, --wait, --json, --drive)
// into `line`. False when `arg` is none of them; `error` says what is wrong.
bool ReadCommandOption(std::string_view arg, CommandLine& line, std::string& error) {
  if (arg == "--all") {
    error = OnlyFor(line, arg, Command::kDump);
    line.all = true;
  } else if (arg == "--dry-run") {
    error = OnlyFor(line, arg, Command::kLoad);
    line.dry_run = true;
  } else if (arg == "--wait" || arg.starts_with("--wait=")) {
    error = OnlyFor(line, "--wait", Command::kLoad);
    if (error.empty()) error = ReadWait(arg, line);
  } else if (arg == "--json") {
    error = OnlyFor(line, arg, Command::kCheck);
    line.json = true;
  } else if (arg.starts_with("--drive=")) {
    error = OnlyFor(line, "--drive", Command::kCheck);
    line.drive = arg.substr(8);
    if (error.empty() && line.drive.empty()) error = "--drive needs a directory: --drive=DIR";
  } else if (arg.starts_with("--palette=")) {
    error = OnlyFor(line, "--palette", Command::kEdit);
    const std::string_view value = arg.substr(10);
    if (value == "vga") {
      line.palette = platform::PaletteMode::kVga;
    } else if (value == "terminal") {
      line.palette = platform::PaletteMode::kTerminal;
    } else if (error.empty()) {
      error = "--palette takes vga or terminal, not '" + std::string(value) + "'";
    }
  } else {
    return false;
  }
  return true;
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  CommandLine line;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") break;
    if (arg == "--help" || arg == "-h" || arg == "--version") {
      line.command = arg == "--version" ? Command::kVersion : Command::kHelp;
      return line;
    }
  }
  int i = 1;
  if (argc > 1) {
    line.command = CommandNamed(argv[1]);
    if (line.command != Command::kEdit) i = 2;
  }
  bool options_ended = false;
  bool have_path = false;
  for (; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const auto fail = [&line](std::string words) {
      line.error = std::move(words);
      return line;
    };
    std::string option_error;
    if (!options_ended && arg == "--") {
      options_ended = true;
    } else if (!options_ended && ReadCommandOption(arg, line, option_error)) {
      if (!option_error.empty()) return fail(option_error);
    } else if (!options_ended && arg.size() > 1 && arg.front() == '-') {
      return fail("unknown argument '" + std::string(arg) + "'");
    } else if (have_path) {
      return fail("one PATH only: '" + line.path + "' and '" + std::string(arg) + "'");
    } else if (arg.empty()) {
      return fail("PATH is empty");
    } else {
      line.path = arg;
      have_path = true;
    }
  }
  if (line.path == "-") {
    line.standard_input = true;
    if (line.command != Command::kDump && line.command != Command::kCheck) {
      line.error = "- (standard input) is a PATH for dump and check only; a file named - is ./-";
    }
  }
  return line;
}

}  // namespace entry
