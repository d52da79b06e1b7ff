// DOS file services on Windows files, with Windows' own means for what the
// POSIX build does with locks and renames.
//
// Opening for editing opens the file for reading and writing with a share
// mode that lets readers in and keeps writers out (FILE_SHARE_READ alone):
// until the program ends nobody else may write, rename or remove it, and a
// second editor or a load meets a sharing violation, 32. The file is held by
// its own path, links resolved, and what it was is kept: its file ID (volume
// serial number and file index), size, last write time and the bytes read.
// dump and check open it for reading only, sharing everything, so they work
// while an editor holds it and never keep its save from replacing it.
//
// The save (BeginReplace, WriteRecord, Close) first checks that the name
// still leads to the held file (the same file ID at the same place) and that
// it is as it was loaded. When it is not, or, where there was no file, one
// has appeared, nothing there is touched: the records go to a new file of
// their own, "NAME.<random>.kept", beside it, and Close answers 33 and names
// it. A file marked read-only is refused with 5 before anything is written.
//
// Otherwise the records go to a private new copy ".NAME.<random>.new" beside
// the file (created only where no file has that name, opened by nobody
// else). Close flushes it to disk, checks the file once more, lets go of the
// held file and puts the copy in its place with ReplaceFileW, which keeps the
// old file's security descriptor, attributes and streams (the attributes are
// given to the copy first as well, for a replace that cannot), then holds the
// new file as it held the old. Where another program has the old file open
// without sharing its removal (a virus scanner), the replace is tried again
// for a second, then fails with 32, the old file held again. Where the file
// system cannot replace a file so, MoveFileExW replaces it (write-through).
// Where there was no file, the copy takes the name only if it is still free.
// A save cut short leaves the old file whole, or the new one.
//
// Before the replace the flushed copy is renamed ".NAME.<random>.<digest>.whole";
// where the replace is cut short between its steps (the old file removed,
// the copy not yet in its place), the next run that opens the file for
// editing finds no file and puts that copy in its place (RollForward).
//
// A save first removes the new copies of earlier saves that died before
// their replace: plain files by that name pattern that nobody has open (a
// live save's copy is open and shares nothing). Nothing is made on disk by
// a run that never saves.
//
// Every name is given to the system in its wide form, absolute, behind
// "\\?\" (platform/windows/paths.h). Bytes are read and written as they are.
#pragma once

#include <windows.h>

#include <map>
#include <string>

#include "platform/core/pc.h"
#include "platform/windows/dos_errors.h"
#include "platform/windows/paths.h"

namespace platform {

class WindowsDosFiles final : public DosFiles {
 public:
  WindowsDosFiles() = default;
  WindowsDosFiles(const WindowsDosFiles&) = delete;
  WindowsDosFiles& operator=(const WindowsDosFiles&) = delete;

  // A plain file only: a directory or a device by that name gives 5.
  int OpenExisting(std::string_view name, OpenMode mode, FileHandle& handle) override;
  int CheckReplace(std::string_view name) override;
  int BeginReplace(std::string_view name, FileHandle& handle) override;
  int ReadRecord(FileHandle handle, std::uint8_t* record) override;
  // A file opened to read only (a replacement gives 5).
  int ReadBytes(FileHandle handle, std::uint8_t* bytes, std::size_t count,
                std::size_t& got) override;
  int FileSize(FileHandle handle, std::uint64_t& bytes) override;
  int WriteRecord(FileHandle handle, const std::uint8_t* record) override;
  int WriteBytes(FileHandle handle, const std::uint8_t* bytes, std::size_t count) override;
  int Close(FileHandle handle) override;
  void Abandon(FileHandle handle) override;
  ErrorDetail ExtendedError() const override { return detail_; }

 private:
  // A file opened for editing, held until the end.
  struct Held {
    std::wstring path;            // the file, links resolved, system form
    std::wstring directory;       // where it lies, system form, no backslash at the end
    std::wstring stem;            // what its helper files' names start from
    std::string shown_directory;  // that directory for messages, with its separator
    UniqueHandle file;            // read/write, sharing reading only; none: there was no file
    UniqueHandle place;           // the directory itself, sharing everything
    BY_HANDLE_FILE_INFORMATION loaded{};  // the file as it was opened
    std::string loaded_bytes;             // what was read of it, from its start
  };
  enum class Kind { kReading, kHeldReading, kNewCopy, kKept };
  struct OpenFile {
    Kind kind = Kind::kReading;
    UniqueHandle own;        // the file read or written, but the held one
    std::string held_name;   // the name opened, for a held file
    std::wstring copy_path;  // kNewCopy, kKept: the new file
    std::string records;     // every byte written so far: the records, and any after them
  };

  // Opens `name` for editing into `held`: 0, 2 when there is no file (its
  // place held all the same), or the DOS error.
  int OpenHeld(std::string_view name, Held& held);
  // Opens the file at held.path for editing again, after the replace let go
  // of it. held.file stays invalid when that fails.
  static void HoldAgain(Held& held);
  // Where the file is missing (`held` from OpenHeld's 2): puts a whole copy of
  // a save cut short in its last step in its place (the one whose bytes
  // still have the digest its name gives). True when it did.
  bool RollForward(const Held& held);
  // The file held for `name`, opening it for editing when it is not yet held.
  // Null with the DOS error in `error` when that fails (2 is no failure).
  Held* HeldFor(std::string_view name, int& error);
  // The held file is still the one at `name`, as it was opened (or, where
  // there was none, the name is still free). False with the Windows error in
  // `error` when that could not be looked at: a failure, not a change.
  bool StillTheFile(std::string_view name, const Held& held, unsigned long& error);
  // Writes `records` to a new file "NAME.<random>.kept" where the held file's
  // directory is now. 33 with its name in detail_, or the DOS error.
  int KeepRecords(const Held& held, const std::string& records);
  // Puts the flushed new copy in the held file's place. 0 or the DOS error.
  int PutInPlace(Held& held, OpenFile& file);
  // Sets detail_ for a failed system call and gives its DOS number.
  int Fail(unsigned long error);
  FileHandle Add(OpenFile file);

  std::map<std::string, Held> held_;     // by the name opened
  std::map<FileHandle, OpenFile> open_;  // by handle
  FileHandle next_handle_ = 5;
  ErrorDetail detail_;
};

}  // namespace platform
