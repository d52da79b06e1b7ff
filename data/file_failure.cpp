/*
 * Ends the program when a step on the data file fails, with a numeric report and one plain line
 * saying which file, what happened and what to do. The three functions at the end are the entry
 * points: FileFailure builds its line from the platform's error detail, while the other two get
 * the cause from their caller. FailureDetail words the steps before the save and hands the rest to
 * SaveFailureDetail. The file's name comes from the shared DataFile state, so that must be set
 * before a failure is reported.
 */
#include "data/file_failure.h"

#include <cstdint>
#include <string>

#include "data/data_file.h"
#include "platform/core/dos_errors.h"
#include "platform/core/pc.h"
#include "text/figures.h"

namespace data {

namespace {

// The SSSS of the fatal report for a step.
std::uint16_t StepCode(FileStep step) {
  // Several steps share one code, so only the plain line tells them apart: kCheckAtLoad and
  // kCreateAtSave both give 0002.
  switch (step) {
    case FileStep::kOpen:
    case FileStep::kOpenToRead:
      return kOpenStep;
    case FileStep::kCreateAtLoad:
    case FileStep::kCheckAtLoad:
    case FileStep::kCreateAtSave:
      return kCreateStep;
    case FileStep::kRead:
    case FileStep::kReadAfterRecords:
      return kReadStep;
    case FileStep::kWrite:
    case FileStep::kWriteAfterRecords:
      return kWriteStep;
    case FileStep::kCloseAtLoad:
    case FileStep::kCloseAtSave:
      return kCloseStep;
  }
  // Reached only by a value outside the cases above; 0 is no step's code.
  return 0;
}

const std::string kRecordsWord = std::to_string(kRecordCount);  // "93"

// The data file is read from standard input (dump -, check -).
bool FromStandardInput() { return DataFile.Name == "-"; }

// The data file as the plain-language lines name it.
std::string DataFileWords() {
  // The user's own spelling wins. Without it the line claims the current directory, so a name
  // elsewhere needs a ShownName too.
  if (!DataFile.ShownName.empty()) return DataFile.ShownName;
  return DataFile.Name + " in the current directory";
}

// What a DOS error number means, in a few plain words; `detail` adds what the
// platform knows of it.
std::string CauseWords(int number, const platform::ErrorDetail& detail) {
  // Where the platform supplied words they replace the general guess in the cases below that test
  // them; empty means it had nothing to add.
  const std::string& words = detail.system_words;
  switch (number) {
    case platform::kFileNotFound:
      return "the file or a directory on its path was not found";
    case platform::kPathNotFound:
      if (!words.empty()) return "the path was not found: " + words;
      return "the path was not found (a directory on it is missing, a file stands where a "
             "directory should be, or links loop)";
    case platform::kTooManyOpenFiles:
      return "too many files are open";
    case platform::kAccessDenied:
      if (!words.empty()) return "access denied: " + words;
      return "access denied (the file or its directory may not be written, or a directory "
             "bears the name)";
    case platform::kInvalidHandle:
      return "invalid file handle (a fault of this program: please report it)";
    case platform::kNotEnoughMemory:
      return "not enough memory";
    case platform::kInvalidFormat:
      return "invalid format (not a data file)";
    case platform::kSharingViolation:
      // A holder of 0 or less adds no process number; 412 would add " (process 412)".
      return "sharing violation: another program is editing it" +
             (detail.holder > 0 ? " (process " + std::to_string(detail.holder) + ")"
                                : std::string());
    case platform::kLockViolation:
      if (!words.empty()) return "lock violation: " + words;
      return "lock violation";
    case platform::kFileExists:
      return "the name is already taken";
    case platform::kDiskReadError:
      // kFileSize is 93 records of 93 bytes, 8,649, so the user can compare it with the size of
      // the file at hand.
      return "the file ends before the record is complete (a whole data file has " +
             text::WithCommas(kFileSize) + " bytes)";
    case platform::kDiskWriteError:
      // WriteAdvice makes the same split on empty words: a full disk without them, a size limit or
      // quota with them. Change both together, or cause and advice will disagree.
      if (!words.empty()) return "write error: " + words;
      return "the disk is full";
    case platform::kDiskWriteProtected:
      return "the disk is write-protected (a read-only file system)";
    case platform::kGeneralFailure:
      if (!words.empty()) return "general failure: " + words;
      return "the device reported an input/output error";
    default:
      return "system error " + std::to_string(number);
  }
}

// What to do about a failure to write, by its cause.
std::string WriteAdvice(int number, const platform::ErrorDetail& detail) {
  // Each advice starts with a space, because callers append it straight after a finished sentence.
  switch (number) {
    case platform::kAccessDenied:
      return " Make the file and its directory writable before editing again.";
    case platform::kDiskWriteError:
      if (!detail.system_words.empty()) {
        return " Make room for the file (its size limit or the disk quota) before editing again.";
      }
      return " Free some disk space before editing again.";
    case platform::kDiskWriteProtected:
      return " Make the disk writable before editing again.";
    default:
      return " Check the disk before editing again.";
  }
}

// The plain-language line of a failed step of the save (from the creation
// of its new copy on).
std::string SaveFailureDetail(FileStep step, int number, int record,
                              const platform::ErrorDetail& detail) {
  const std::string file = DataFileWords();
  const std::string cause = CauseWords(number, detail);
  // The run's records survive in another file, so this branch returns before the "not saved" words
  // and the advice on writing, which would be untrue or beside the point.
  if (!detail.records_kept.empty()) {
    // The platform's phrase, where given, replaces the default one; either must read on from "the
    // changes of this run were".
    const std::string kept = detail.records_kept_words.empty()
                                 ? "saved in the new file " + detail.records_kept
                                 : detail.records_kept_words;
    // After a lock violation another program has altered the file, so only the other errors may
    // say that it is as it was before this run.
    if (number != platform::kLockViolation) {
      return file + " could not be saved: " + cause +
             ". The file was left as it was before this run; the changes of this run were " +
             kept + " instead.";
    }
    return file + " was left as another program left it during this run (" + cause +
           "). The changes of this run were " + kept +
           " instead. Compare the two and keep the one you want.";
  }
  // Starts from the case where the old file is untouched; the tests below replace it when a copy
  // of the old contents was kept, a sign that the file itself may be damaged.
  std::string lost =
      " The file on disk was left as it was before this run; the changes of this run were not "
      "saved.";
  // Must be tested before the plain old_kept case, which would also match and tell the user to
  // copy by hand a file that the next run has to find in its place.
  if (!detail.old_kept.empty() && detail.in_place) {
    // The copy holds more than the old contents: the next run reads it and puts them back.
    lost = " The file may be damaged: its contents from before this run are kept in " +
           detail.old_kept + ", and the next run that opens the file puts them back; leave "
           "that copy where it is. The changes of this run were not saved.";
  } else if (!detail.old_kept.empty()) {
    lost = " The file may be damaged: its contents from before this run are kept in " +
           detail.old_kept + "; copy them back over it. The changes of this run were not saved.";
  }
  // In a save in place, the create step makes the copy of the old contents, not a new data file,
  // so the words in the switch below would mislead.
  if (detail.in_place && step == FileStep::kCreateAtSave) {
    return file + " could not be saved: the copy of its contents that a save in place writes "
                  "first could not be made: " +
           cause + "." + lost + WriteAdvice(number, detail);
  }
  // Nothing is moved into the old file's place here, so the closing words of the default case
  // would not fit either. Failed writes need no such branch, as their words hold for both ways of
  // saving.
  if (detail.in_place && step == FileStep::kCloseAtSave) {
    return file + " could not be saved: its rewrite in place could not be finished: " + cause +
           "." + lost + WriteAdvice(number, detail);
  }
  switch (step) {
    case FileStep::kCreateAtSave:
      return file + " could not be saved: its new copy could not be created: " + cause + "." +
             lost + WriteAdvice(number, detail);
    case FileStep::kWrite:
      return file + " could not be saved: writing record " + std::to_string(record) +
             " of " + kRecordsWord + " failed: " + cause + "." + lost + WriteAdvice(number, detail);
    case FileStep::kWriteAfterRecords:
      return file + " could not be saved: writing the bytes after its " + kRecordsWord +
             " records failed: " + cause + "." + lost + WriteAdvice(number, detail);
    // Takes kCloseAtSave, the one save step left. A new step without a case of its own would also
    // be reported as a failed flush.
    default:
      return file + " could not be saved: its new copy could not be flushed to disk and put in "
                    "the old one's place: " +
             cause + "." + lost + WriteAdvice(number, detail);
  }
}

// What a run that stops before its save did to the file: nothing, or only
// the put-back of a save cut short.
std::string NothingChanged(const platform::ErrorDetail& detail) {
  if (detail.put_back) {
    return " The file was written only to undo a save cut short (see the line about it); "
           "nothing else was changed.";
  }
  return " Nothing was changed.";
}

// What to do when the file could not be opened for editing, by its cause.
std::string OpenAdvice(int number, const platform::ErrorDetail& detail) {
  if (detail.cut_short) return "";  // the cause says who can help
  switch (number) {
    case platform::kFileNotFound:
      return " Check the path, then start again.";
    case platform::kPathNotFound:
      // Where the host named what stopped the path, it was a missing
      // directory, or a file, a name too long or a loop in its place.
      if (platform::NamesMissingDirectory(detail.system_words)) {
        // Comes before the test for any words at all: words that name a missing directory are not
        // empty either, and would get only the general "Correct the path".
        return " Check the path (make the missing directory), then start again.";
      }
      if (!detail.system_words.empty()) return " Correct the path, then start again.";
      return " Check the path, then start again.";
    case platform::kTooManyOpenFiles:
      return " Close some programs (or raise the limit on open files), then start again.";
    case platform::kNotEnoughMemory:
      return " Close some programs, then start again.";
    case platform::kInvalidHandle:
      return "";  // the cause asks for a report
    case platform::kDiskWriteProtected:
      return " Make the disk writable, or copy the file to one that is, then start again.";
    case platform::kGeneralFailure:
      return " Check the disk, then start again.";
    default:
      // Serves access denied and any number not listed. Moving the file away helps because a load
      // that finds no file goes on to make one. Sharing violations don't get here, since
      // FailureDetail answers them first.
      return " Make it a file you may read and write, or move it away to start with an empty "
             "one.";
  }
}

// The plain-language line of the fatal report: which file, what happened,
// what to do. `record` is 1 to 93 for a read or write, 0 otherwise.
std::string FailureDetail(FileStep step, int number, int record,
                          const platform::ErrorDetail& detail) {
  const std::string file = DataFileWords();
  const std::string cause = CauseWords(number, detail);
  switch (step) {
    case FileStep::kOpen:
      // Handled apart because the remedy lies with the other program, not with the file. When the
      // open had waited, the cause is followed by ", still after waiting for it".
      if (number == platform::kSharingViolation) {
        return file + " could not be opened: " + cause +
               (DataFile.WaitedForHolder ? ", still after waiting for it" : "") + "." +
               NothingChanged(detail) + " Finish the other program first, then start again.";
      }
      return file + " could not be opened for reading and writing: " + cause + "." +
             NothingChanged(detail) + OpenAdvice(number, detail);
    case FileStep::kOpenToRead:
      // The general words for access denied speak of writing, which an open for reading doesn't
      // ask for, so they are replaced unless the platform gave its own.
      return file + " could not be opened for reading: " +
             (number == platform::kAccessDenied && detail.system_words.empty()
                  ? "access denied (the file may not be read, or a directory bears the name)"
                  : cause) +
             ". Nothing was changed.";
    case FileStep::kCreateAtLoad:
      return file + " does not exist and could not be created: " + cause + "." +
             NothingChanged(detail) +
             (number == platform::kDiskWriteError ? " Free some disk space, then start again."
                            : " Start the editor in a directory you may write to.");
    case FileStep::kCheckAtLoad:
      // This step fails at the load, before any editing, so the user loses no work to a directory
      // that the save could not write in.
      return file + " could not be edited: the new copy that the save writes beside it could "
                    "not be created: " +
             cause + "." + NothingChanged(detail) +
             (number == platform::kDiskWriteError ? " Free some disk space, then start again."
                            : " Make its directory writable, then start again.");
    case FileStep::kRead:
      // Standard input leaves no file to restore or move away, so the advice asks for whole input
      // instead.
      if (FromStandardInput()) {
        return file + " could not be read at record " + std::to_string(record) + " of " +
               kRecordsWord + ": " + cause + ". Give it a whole data file.";
      }
      return file + " could not be read at record " + std::to_string(record) + " of " +
             kRecordsWord + ": " + cause +
             ". The file was left as it was. If it is damaged, restore it from a backup, or move "
             "it away to start with an empty one.";
    case FileStep::kReadAfterRecords:
      // Here this number stands for the limit on trailing bytes, not for a lack of memory, so the
      // line gives the limit and leaves the cause out.
      if (number == platform::kNotEnoughMemory) {
        return file + " could not be read: it has more than " +
               text::WithCommas(kMostBytesAfterRecords) + " bytes after its " + kRecordsWord +
               " records, more than are read." + NothingChanged(detail);
      }
      return file + " could not be read after its " + kRecordsWord + " records: " + cause + "." +
             NothingChanged(detail);
    case FileStep::kCloseAtLoad:
      return file + " could not be closed after reading: " + cause + "." +
             NothingChanged(detail) + " Check the disk, then start the editor again.";
    default:
      // The steps left are the four of the save. A new load step needs its own case above, or it
      // would be reported as a failed save.
      return SaveFailureDetail(step, number, record, detail);
  }
}

}  // namespace

// The caller's `words` are the whole cause; neither CauseWords nor the platform's detail is asked.
// Any step but kOpen is worded as a failed read, kOpenToRead included, and the record is given as
// 0.
void ImageFailure(FileStep step, int number, const std::string& words) {
  const std::string detail =
      DataFileWords() + " could not be " +
      (step == FileStep::kOpen ? "opened for reading and writing" : "read") + ": " + words +
      ". Nothing was changed.";
  platform::EndWithRunError(number, StepCode(step), 0, detail);
}

// `what` must read on from "it is", such as "a directory". `advice` comes without a leading space,
// which is added here, and may be empty. The error number is fixed; only the step varies.
void NotADataFile(FileStep step, const std::string& what, const std::string& advice) {
  const std::string detail = DataFileWords() + " could not be opened: invalid format: it is " +
                             what + ", not a data file. Nothing was changed." +
                             (advice.empty() ? "" : " " + advice);
  platform::EndWithRunError(platform::kInvalidFormat, StepCode(step), 0, detail);
}

// `record` is 1 to 93 for a failed record and 0 for steps without one.
void FileFailure(FileStep step, int number, int record) {
  const platform::Machine& pc = platform::Pc();
  const std::string detail = FailureDetail(step, number, record, pc.files->ExtendedError());
  // The report shows the record in hex, so record 93 appears as 005D; the range fits 16 bits, and
  // the cast loses nothing.
  platform::EndWithRunError(number, StepCode(step), static_cast<std::uint16_t>(record), detail);
}

}  // namespace data
