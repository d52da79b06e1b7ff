// The commands without a screen (dump, load, check) run to their end. Knows
// no POSIX: the program entry finds out what needs the system and hands it in.
#pragma once

#include <string>
#include <string_view>

#include "data/file_failure.h"
#include "data/menu_data.h"
#include "entry/command_line.h"
#include "platform/core/drive.h"

namespace entry {

// Which file PATH names: `name` for the file services, `shown` for messages
// (the path as the user gave it; for a directory, with TNV_DATA.DAT after it).
struct DataFilePath {
  std::string name;
  std::string shown;
  std::string inner;  // inside the disk image `name`: the file's path there ("" for none)
};

// What a command needs of the system beyond the installed PC.
struct CommandSystem {
  bool input_closed = false;                   // standard input was closed at start
  bool output_closed = false;                  // standard output was closed at start
  bool input_terminal = false;                 // standard input is a terminal
  platform::Drive* drive = nullptr;            // check --drive=DIR; nullptr without
  int (*dos_error_from_errno)(int) = nullptr;  // the DOS number of a failed read or write
  void (*hold_stop_signals)() = nullptr;       // before load's save, so it is not cut short
};

// How the command of `line` (or the editor) loads the data file: the editor
// holds it for editing; dump and check only read it, a missing one an error
// (2), check answering for a file too short to be one; load holds it as the
// editor does (waiting for another editor with --wait), and its dry run only
// reads it, a missing one the empty table a load would start from.
data::LoadOptions LoadOptionsFor(const CommandLine& line);

// The open of the data file for the command of `line` (or the editor), as
// its fatal report names it: kOpen for a writer, kOpenToRead for a reader.
data::FileStep OpenStep(const CommandLine& line);

// Runs the command of `line` on `file` (the PC installed, the data file
// named) to its end: its exit code. A failed file operation ends the program
// with its fatal report instead.
int CommandExitCode(const CommandLine& line, const DataFilePath& file, const CommandSystem& system);

// The words that refuse `file` as a data file because it holds JSON text (a
// dump given as PATH by mistake), naming the load that was probably meant;
// "" for any other file, a missing one included.
std::string JsonFileRefusal(const DataFilePath& file);

}  // namespace entry
