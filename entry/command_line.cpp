#include "entry/command_line.h"

#include <algorithm>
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

// Whether `word` is a number of seconds as --wait takes them (digits only):
// after a bare --wait it is the seconds, never a PATH.
bool IsSeconds(std::string_view word) {
  return !word.empty() && word.find_first_not_of("0123456789") == std::string_view::npos;
}

// Reads the seconds of --wait, `value` as given ("" for none), into `line`.
// "" or the error.
std::string ReadWait(std::string_view value, CommandLine& line) {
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

// Reads one option (--palette, --codepage, --all, --dry-run, --wait, --json,
// --drive) into `line`; `next` is the argument after it (nullptr at the end),
// which --drive and a bare --codepage always take as their value and a bare --wait takes where it is a
// number: `took_next` then. False when `arg` is none of them; `error` says
// what is wrong.
bool ReadCommandOption(std::string_view arg, const char* next, CommandLine& line,
                       bool& took_next, std::string& error) {
  took_next = false;
  if (arg == "--all") {
    error = OnlyFor(line, arg, Command::kDump);
    line.all = true;
  } else if (arg == "--dry-run") {
    error = OnlyFor(line, arg, Command::kLoad);
    line.dry_run = true;
  } else if (arg == "--wait" || arg.starts_with("--wait=")) {
    error = OnlyFor(line, "--wait", Command::kLoad);
    line.wait_seconds = kDefaultWaitSeconds;
    took_next = arg == "--wait" && next != nullptr && IsSeconds(next);
    if (error.empty() && took_next) error = ReadWait(next, line);
    if (error.empty() && arg != "--wait") error = ReadWait(arg.substr(7), line);
  } else if (arg == "--json") {
    error = OnlyFor(line, arg, Command::kCheck);
    line.json = true;
  } else if (arg == "--drive" || arg.starts_with("--drive=")) {
    error = OnlyFor(line, "--drive", Command::kCheck);
    took_next = arg == "--drive" && next != nullptr;
    line.drive = took_next ? std::string_view(next) : arg.substr(std::min<std::size_t>(arg.size(), 8));
    if (error.empty() && line.drive.empty()) {
      error = "--drive needs a directory: --drive=DIR or --drive DIR";
    }
  } else if (arg == "--codepage" || arg.starts_with("--codepage=")) {
    took_next = arg == "--codepage" && next != nullptr;
    const std::string_view value =
        took_next ? std::string_view(next) : arg.substr(std::min<std::size_t>(arg.size(), 11));
    line.code_page = platform::CodePageNamed(value);
    if (line.code_page == 0) {
      error = "--codepage takes " + platform::CodePageList() + ", not '" + std::string(value) + "'";
    }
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

// The options as the user types them, for the hint at a word that misses
// its dashes: "--help", "--wait" (and "--wait=" before a value).
constexpr std::string_view kOptionNames[] = {"help", "version", "palette", "codepage", "all",
                                             "dry-run", "wait", "json", "drive"};

// The hint for a PATH `word` that looks like a misplaced option or command
// (see CommandLine::hint); "" for any other word.
std::string MisplacedHint(std::string_view word, bool first) {
  // Appended, not "'" + std::string(word): that makes GCC 12 warn falsely
  // (-Wrestrict) inside libstdc++ in optimised builds.
  std::string quoted(1, '\'');
  quoted += word;
  quoted += '\'';
  const std::string file = "; for a new file of that name: ./" + std::string(word);
  if (word == "/?") return quoted + " asks for help as DOS does: tnvedit --help";
  if (word.find_first_of("/\\") != std::string_view::npos) return {};
  if (!first && CommandNamed(word) != Command::kEdit) {
    return quoted + " is not a file here, and a command only as the first argument: tnvedit " +
           std::string(word) + " ..." + file;
  }
  const std::string_view name = word.substr(0, word.find('='));
  for (const std::string_view option : kOptionNames) {
    if (name == option) {
      return quoted + " is not a file here; for the option: --" + std::string(word) + file;
    }
  }
  return {};
}

// The hint for an unknown argument that a known option lacks a dash of:
// "-help" for "--help". "" for any other.
std::string MissingDashHint(std::string_view arg) {
  if (arg.starts_with("--")) return {};
  const std::string_view name = arg.substr(1, arg.substr(1).find('='));
  for (const std::string_view option : kOptionNames) {
    if (name == option) return "; options begin with --: -" + std::string(arg);
  }
  return {};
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
    bool took_next = false;
    const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
    if (!options_ended && arg == "--") {
      options_ended = true;
    } else if (!options_ended && ReadCommandOption(arg, next, line, took_next, option_error)) {
      if (!option_error.empty()) return fail(option_error);
      if (took_next) ++i;
    } else if (!options_ended && arg.size() > 1 && arg.front() == '-') {
      return fail("unknown argument '" + std::string(arg) + "'" + MissingDashHint(arg));
    } else if (have_path) {
      return fail("one PATH only: '" + line.path + "' and '" + std::string(arg) + "'");
    } else if (arg.empty()) {
      return fail("PATH is empty");
    } else {
      line.path = arg;
      have_path = true;
      if (!options_ended) line.hint = MisplacedHint(arg, i == 1);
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
