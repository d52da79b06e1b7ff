// The host system as the program entry sees it, whichever the build chose:
// a POSIX terminal (platform/posix/host.cpp), the Windows console
// (platform/windows/host.cpp) or a browser page (platform/web/host.cpp).
// Each implements every function here but the machine's install (below,
// platform/core/machine.cpp, which is handed the host's parts), without the
// system's headers showing through.
//
// A new host, platform/<host>, supplies:
//   - its held-file operations (HeldFiles of platform/core/held_files.h),
//     over which the one file layer (file_layer.h) gives the DOS files, and
//     the drive of the menu shell (drive.h);
//   - its keyboard input: a KeySource (platform/core/key_wait.h), which
//     presents the frame, reads what arrived with a deadline, and tells of a
//     pending stop and a hang-up; the one key wait is in core;
//   - its presenter (the frame the KeySource presents) and its start
//     (StartHost) with each step's undo (platform/core/start_undos.h);
//   - its way out: a ProcessEnd (platform/core/termination.h);
//   - the functions below, and HostParts handing the rest to the machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/code_page.h"
#include "platform/core/dos_errors.h"  // DosErrorFromErrno, for the C library's errors
#include "platform/core/drive.h"
#include "platform/core/fat_volume.h"
#include "platform/core/key_wait.h"
#include "platform/core/palette.h"
#include "platform/core/pc.h"
#include "platform/core/termination.h"

namespace platform {

// The parts of --help that differ by host, each whole lines: examples in the
// host's shells, and the exit codes of a stop with where to read further.
struct HelpText {
  const char* examples;
  const char* exits;
};
HelpText HostHelp();

// Which standard streams were closed when the program started.
struct ClosedStreams {
  bool input = false;
  bool output = false;
};
// Before anything else opens a file: each standard stream that is closed is
// opened on the null device, so that no file the program opens takes its
// place and no report lands in it. Says which of input and output were.
ClosedStreams OpenStandardStreams();

// Whether standard input is a terminal (a console), where nobody types JSON.
bool StandardInputIsTerminal();

// The arguments after the program's name, in UTF-8 (Windows: read from the
// wide command line). Also sets the standard streams up for the program:
// on Windows standard input and output in binary (no CRLF turned on or off).
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Starts the process: for the editor with its full screen in `palette`,
// else for a command without one. On failure returns false with `error` set.
bool StartHost(bool full_screen, PaletteMode palette, std::string& error);

// The upper half of code page `number` (one of kCodePages) as the host's
// conversion tables give it: the C library's iconv on POSIX, the tables the
// build read from iconv elsewhere. False where the host cannot convert it.
bool HostUpperHalf(int number, UpperHalf& upper);

// What the host gives the machine: its keyboard input (for the editor), its
// DOS files and its way out, each living as long as the process.
struct HostParts {
  KeySource* keys = nullptr;
  DosFiles* files = nullptr;
  ProcessEnd end;
};
// This host's parts (its host.cpp), made on the first call. Only the program
// entry asks for them, and hands them to the machine's install.
HostParts Host();

// Installs the real PC of the editor: the VGA's BIOS and ports, the key wait
// over the host's keys, its files, and a termination that reports on
// standard output.
void InstallEditorMachine(const HostParts& host);
// Installs the PC of a command: no keyboard, reports on standard error.
void InstallCommandMachine(const HostParts& host);

// From now until the process ends, a stop (a signal, Ctrl+Break, the
// console closed) waits: a command's save is never cut short.
void HoldStopSignals();

// True when `name` (UTF-8) leads to a directory, links followed.
bool PathNamesDirectory(std::string_view name);
// True when `name` ends in a directory separator ("/"; on Windows "\\" too):
// a directory whether or not one is there.
bool EndsInSeparator(std::string_view name);
// The separator to put between the directory `path` and a name: "/"; on
// Windows the one `path` uses last, so that a message names it with one kind
// ("\\" where it has none).
char DirectorySeparator(std::string_view path);
// True when there is an entry `name` (UTF-8) of any kind, a link that leads
// nowhere included.
bool PathExists(std::string_view name);
// The entries of `directory` (UTF-8; "" for the current one) that the DOS
// name `name` stands for: `name` alone where an entry is spelt so (looked up
// without reading the directory), else every entry whose name differs from
// it only in the case of A to Z, in byte order (Windows, whose directories
// ignore case: `name` where it is there); none where nothing matches or the
// directory cannot be read.
std::vector<std::string> DosNameEntries(std::string_view directory, std::string_view name);

// The first `most` bytes of the regular file `name` (UTF-8), read without
// taking it for editing; empty where it is no regular file or cannot be read.
std::string ReadFileStart(std::string_view name, std::size_t most);
// The last `most` bytes of the regular file `name` (UTF-8), and its size in
// bytes in `size`; empty (size 0) where it is no regular file or cannot be read.
std::string ReadFileEnd(std::string_view name, std::size_t most, std::uint64_t& size);

// The regular file `name` (UTF-8) opened for reading only, as a disk
// image's bytes; nullptr where it cannot be, with the DOS error in `error`
// and the system's words in `words`.
std::unique_ptr<ImageBytes> OpenImageBytes(std::string_view name, int& error, std::string& words);

// The SHA-256 digest of `bytes` in lower-case hex (a Digester of
// platform/core/recovery_copy.h); "" where the system cannot give it.
std::string Sha256Hex(std::string_view bytes);

// The menu shell's drive as the host directory `root` (UTF-8).
std::unique_ptr<Drive> HostDrive(const std::string& root);

}  // namespace platform
