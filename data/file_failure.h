// The fatal report of a failed step of the load or the save: its report code
// and its line in plain words (which file, what happened, what to do). The
// words live here, apart from the rules of the load and the save.
#pragma once

namespace data {

// The steps of the load and the save that can fail, each with its report code.
enum class FileStep {
  kOpen,
  kOpenToRead,    // dump, check and load --dry-run: the file is only read
  kCreateAtLoad,  // no file: could it be created?
  kCheckAtLoad,   // a file: could its new copy be created beside it?
  kRead,
  kReadAfterRecords,
  kCloseAtLoad,
  kCreateAtSave,
  kWrite,
  kWriteAfterRecords,
  kCloseAtSave,
};

// Ends the program with the fatal report of `step`, failed with DOS error
// `number` at `record` (1 to 93 for a read or write of one, else 0).
[[noreturn]] void FileFailure(FileStep step, int number, int record = 0);

}  // namespace data
