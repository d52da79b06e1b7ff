// The command line of tnvedit:
//   tnvedit [--palette=vga|terminal] [PATH]    the full-screen editor
//   tnvedit dump [PATH]                         the file as JSON on standard output
//   tnvedit load [PATH] < menu.json             set the fields that the JSON names
//   tnvedit check [--drive=DIR] [PATH]          list what is wrong with the file
//   tnvedit --help | --version
// A command is named only by the first argument, so "./dump" is a file. "--"
// ends the options: what follows is the PATH.
#pragma once

#include <string>

#include "platform/core/palette.h"

namespace entry {

enum class Command { kEdit, kDump, kLoad, kCheck, kHelp, kVersion };

struct CommandLine {
  Command command = Command::kEdit;
  platform::PaletteMode palette = platform::PaletteMode::kVga;
  std::string path;   // PATH as the user gave it; empty when none was given
  std::string drive;  // check --drive=DIR; empty when not given
  std::string error;  // a usage error in plain words; empty when the line is good
};

// Reads argv[1] to argv[argc - 1]. --help and --version win over anything else.
CommandLine ParseCommandLine(int argc, const char* const* argv);

}  // namespace entry
