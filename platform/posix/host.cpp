// The host of platform/core/host.h on a POSIX terminal.
#include "platform/core/host.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/pc.h"
#include "platform/core/vga.h"
#include "platform/posix/dos_files.h"
#include "platform/posix/drive.h"
#include "platform/posix/process.h"
#include "platform/posix/terminal.h"

namespace platform {

bool OpenStandardStreams() { return OpenStandardDescriptors(); }

bool StandardInputIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
}

bool StartHost(bool full_screen, PaletteMode palette, std::string& error) {
  return StartProcess({.terminal = full_screen, .palette = palette}, error);
}

void InstallEditorMachine() {
  static VgaBios bios;
  static VgaHardware hardware;
  static TerminalKeyboard keyboard;
  static PosixDosFiles files;
  static ProcessTermination termination;
  Install({&bios, &hardware, &keyboard, &files, &termination});
}

void InstallCommandMachine() {
  static VgaBios bios;
  static VgaHardware hardware;
  static PosixDosFiles files;
  static ProcessTermination termination(ProcessTermination::ReportTo::kStandardError);
  Install({&bios, &hardware, nullptr, &files, &termination});
}

bool PathNamesDirectory(std::string_view name) {
  const std::string path(name);
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool EndsInSeparator(std::string_view name) { return !name.empty() && name.back() == '/'; }

char DirectorySeparator() { return '/'; }

std::unique_ptr<Drive> HostDrive(const std::string& root) {
  return std::make_unique<PosixDrive>(root);
}

}  // namespace platform
