// The command line of tnvedit:
//   tnvedit [--palette=vga|terminal] [PATH]        the full-screen editor
//   tnvedit dump [--all] [PATH|-]                  the file as JSON on standard output
//   tnvedit load [--dry-run] [--wait[=SECONDS]] [PATH] < menu.json
//                                                  set the fields that the JSON names
//   tnvedit check [--json] [--drive=DIR] [PATH|-]  list what is wrong with the file
//   tnvedit --help | --version
// --codepage=N (the editor and every command) chooses the DOS code page the
// file's texts are shown, typed, dumped and loaded in.
// --wait SECONDS, --drive DIR and --codepage N are taken as well as the forms with "=".
// A command is named only by the first argument, so "./dump" is a file. "--"
// ends the options: what follows is the PATH. For dump and check, "-" as PATH
// reads the data file from standard input (a file named "-" is "./-").
#pragma once

#include <string>

#include "platform/core/code_page.h"
#include "platform/core/palette.h"

namespace entry {

enum class Command { kEdit, kDump, kLoad, kCheck, kHelp, kVersion };

// The default and the longest wait of load --wait, in seconds.
inline constexpr int kDefaultWaitSeconds = 10;
inline constexpr int kMostWaitSeconds = 86400;

struct CommandLine {
  Command command = Command::kEdit;
  platform::PaletteMode palette = platform::PaletteMode::kVga;
  int code_page = 0;            // --codepage: one of platform::kCodePages; 0 when not given
  std::string path;             // PATH as the user gave it; empty when none was given
  std::string drive;            // check --drive=DIR (--drive DIR); empty when not given
  bool all = false;             // dump --all
  bool dry_run = false;         // load --dry-run
  int wait_seconds = 0;         // load --wait: how long to wait for another editor; 0: none
  bool json = false;            // check --json
  bool standard_input = false;  // dump or check with "-" as PATH
  // PATH looks like a misplaced option or command ("help", "wait=5", a
  // command word after the first argument): what was probably meant. Taken
  // only where no file or directory bears that name, so that no new file is
  // made of a slip; "" for any other PATH.
  std::string hint;
  std::string error;            // a usage error in plain words; empty when the line is good
};

// Reads argv[1] to argv[argc - 1]. --help and --version win over anything else.
CommandLine ParseCommandLine(int argc, const char* const* argv);

}  // namespace entry
