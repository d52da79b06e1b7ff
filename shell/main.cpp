// tnvedit: the program entry. Reads the command line, opens the terminal,
// installs the PC stand-in and runs the editor.
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/pc.h"
#include "platform/posix/dos_files.h"
#include "platform/posix/locale_setup.h"
#include "platform/posix/terminal.h"
#include "shell/main_menu.h"

namespace {

constexpr const char* kUsage =
    "Usage: tnvedit [--palette=vga|terminal]\n"
    "       tnvedit --help | --version\n"
    "\n"
    "Full-screen editor for TNV_DATA.DAT, the data file of the Tarnavo Menus\n"
    "DOS menu shell, in the current directory. Needs an 80 x 25 terminal.\n"
    "\n"
    "  --palette=vga       show the PC's VGA colours (default, 256-colour terminals)\n"
    "  --palette=terminal  show the terminal's own 16 colours instead\n"
    "  --help              show this help and exit\n"
    "  --version           show the version and exit\n"
    "\n"
    "Exit codes: 0 saved and ended; 2 bad usage or no terminal; 128+N ended by\n"
    "signal N without saving; 100 data file too short; 101 disk full; other\n"
    "numbers: the DOS error of a failed file operation (see man tnvedit).\n";

}  // namespace

// Arguments are taken left to right: --help or --version ends the run before later ones are looked
// at, the last --palette wins, and an unknown one returns 2 before the terminal is opened.
int main(int argc, char** argv) {
  platform::PaletteMode palette = platform::PaletteMode::kVga;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::printf("tnvedit %s\n", TNV_VERSION);
      return 0;
    }
    if (arg == "--palette=vga") {
      palette = platform::PaletteMode::kVga;
    } else if (arg == "--palette=terminal") {
      palette = platform::PaletteMode::kTerminal;
    } else {
      std::fprintf(stderr, "tnvedit: unknown argument '%s' (see tnvedit --help)\n", argv[i]);
      return 2;
    }
  }

  platform::SetUpLocale();
  std::string error;
  // The palette has to be settled by now, as Open takes it. A failure is reported on stderr and
  // shares exit code 2 with bad usage.
  if (!platform::Session().Open(palette, error)) {
    std::fprintf(stderr, "tnvedit: %s\n", error.c_str());
    return 2;
  }
  // Static, because Install is handed their addresses and the editor reaches them through Pc() for
  // the rest of the run.
  static platform::TerminalBios bios;
  static platform::TerminalHardware hardware;
  static platform::TerminalKeyboard keyboard;
  static platform::PosixDosFiles files;
  static platform::ProcessTermination termination;
  // Must come before RunEditor, whose first step already calls the installed BIOS.
  platform::Install({&bios, &hardware, &keyboard, &files, &termination});
  // Normally does not come back: RunEditor finishes by calling Exit on the termination object
  // installed above.
  shell::RunEditor();
}
