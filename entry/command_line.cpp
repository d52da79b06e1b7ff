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
    if (!options_ended && arg == "--") {
      options_ended = true;
    } else if (!options_ended && arg.starts_with("--palette=")) {
      if (line.command != Command::kEdit) {
        return fail("--palette is for the editor, not for " + std::string(Name(line.command)));
      }
      const std::string_view value = arg.substr(10);
      if (value == "vga") {
        line.palette = platform::PaletteMode::kVga;
      } else if (value == "terminal") {
        line.palette = platform::PaletteMode::kTerminal;
      } else {
        return fail("--palette takes vga or terminal, not '" + std::string(value) + "'");
      }
    } else if (!options_ended && arg.starts_with("--drive=")) {
      if (line.command != Command::kCheck) {
        return fail("--drive is for check, not for " + std::string(Name(line.command)));
      }
      line.drive = arg.substr(8);
      if (line.drive.empty()) return fail("--drive needs a directory: --drive=DIR");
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
  return line;
}

}  // namespace entry
