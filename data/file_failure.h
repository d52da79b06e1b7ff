// The fatal report of a failed step of the load or the save: its report code
// and its line in plain words (which file, what happened, what to do). The
// words live here, apart from the rules of the load and the save.
#pragma once

#include <string>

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

// Ends the program with the fatal report of error 11 (invalid format) at the
// open of `step` (kOpen or kOpenToRead): the data file is `what` (a disk
// image, in words), not a data file; `advice` says what to do instead.
// Ends the program with the fatal report of error `number` at `step` (kOpen
// or kOpenToRead) for a data file inside a disk image: `words` say what is
// wrong, and where.
[[noreturn]] void ImageFailure(FileStep step, int number, const std::string& words);

[[noreturn]] void NotADataFile(FileStep step, const std::string& what, const std::string& advice);

}  // namespace data
