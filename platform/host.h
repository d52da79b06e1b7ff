// The host system as the program entry sees it, whichever the build chose:
// a POSIX terminal (platform/posix) or the Windows console
// (platform/windows). Each folder implements every function here.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drive.h"
#include "platform/palette.h"

namespace platform {

// The arguments after the program's name, in UTF-8 (Windows: read from the
// wide command line). Also sets the standard streams up for the program:
// on Windows standard input and output in binary (no CRLF turned on or off).
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Starts the process: for the editor with its full screen in `palette`,
// else for a command without one (see StartProcess in each folder). On
// failure returns false with `error` set.
bool StartHost(bool full_screen, PaletteMode palette, std::string& error);

// Installs the real PC of the editor: screen, keyboard, files, termination.
void InstallEditorMachine();
// Installs the PC of a command: no screen, no keyboard, reports on standard
// error.
void InstallCommandMachine();

// From now until the process ends, a stop (a signal, Ctrl+Break, the
// console closed) waits: a command's save is never cut short.
void HoldStopSignals();

// The DOS error number of a C library errno value.
int DosErrorFromErrno(int error_number);

// True when `name` (UTF-8) leads to a directory, links followed.
bool PathNamesDirectory(std::string_view name);
// True when `name` ends in a directory separator ("/"; on Windows "\\" too):
// a directory whether or not one is there.
bool EndsInSeparator(std::string_view name);

// The menu shell's drive as the host directory `root` (UTF-8).
std::unique_ptr<Drive> HostDrive(const std::string& root);

}  // namespace platform
