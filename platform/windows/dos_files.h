// The held-file operations of the file layer (platform/core/file_layer.h,
// which states the save's rules) on Windows files: how this host does each
// step, with Windows' own means for what the POSIX host does with locks and
// renames.
//
// Holding: the file is opened for reading and writing with a share mode that
// lets readers in and keeps writers out (FILE_SHARE_READ alone): until the
// program ends nobody else may write, rename or remove it, and a second
// editor or a load meets a sharing violation, 32. It is held by its own path,
// links resolved, and what it was is kept: its file ID (volume serial number
// and file index), size, last write time and the bytes read. A file marked
// read-only is refused with 5. Readers open it sharing everything, so they
// work while an editor holds it and never keep its save from replacing it.
//
// Still the same file: the name leads to the same file ID at the same place,
// and its size, last write time and bytes are as loaded.
//
// The new copy: created only where no file has that name, opened by nobody
// else. Put in place: the held file let go, the copy put in its place with
// ReplaceFileW, which keeps the old file's security descriptor, attributes
// and streams (the attributes are given to the copy first as well, for a
// replace that cannot), then the new file held as the old one was. Where
// another program has the old file open without sharing its removal (a virus
// scanner), the replace is tried again for a second, then fails with 32, the
// old file held again. Where the file system cannot replace a file so,
// MoveFileExW replaces it (write-through). Where there was no file, the copy
// takes the name only if it is still free. The file is never rewritten in
// place.
//
// A replace cut short between its steps leaves the whole copy beside no
// file. Whole copies are found by their names, opened sharing nothing (a live
// save's copy is its own), their maker trusted where their owner is this
// user, and put in place by renaming through their own handle only while
// the name is free. A reader takes any whole copy beside a missing file for
// a save under way. A save here leaves no recovery copies.
//
// Every name is given to the system in its wide form, absolute, behind
// "\\?\" (platform/windows/paths.h). Bytes are read and written as they are.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/dos_errors.h"
#include "platform/core/file_layer.h"
#include "platform/core/held_files.h"
#include "platform/core/host.h"
#include "platform/windows/dos_errors.h"
#include "platform/windows/paths.h"

namespace platform {

class WindowsHeldFiles final : public HeldFiles {
 public:
  // What puts the copy at `copy` in the place of the file at `path`: 0 or the
  // Windows error. A test may stand in for it to cut the replace short.
  using ReplaceStep = unsigned long (*)(const std::wstring& path, const wchar_t* copy);

  explicit WindowsHeldFiles(ReplaceStep replace);
  WindowsHeldFiles(const WindowsHeldFiles&) = delete;
  WindowsHeldFiles& operator=(const WindowsHeldFiles&) = delete;

  // A plain file only: a directory or a device by that name gives 5.
  int LookAsReader(std::string_view name) override;
  int LookedUnchanged(std::string_view name, bool& same) override;
  bool SaveUnderWay(std::string_view name) override;
  void EndLook(std::string_view name) override;
  int Hold(std::string_view name, bool anew) override;
  int ReadHeld(std::string_view name, std::uint8_t* bytes, std::size_t count,
               std::size_t& got) override;
  int HeldSize(std::string_view name, std::uint64_t& bytes) override;
  int ProbeNewCopy(std::string_view name) override;
  int MayReplace(std::string_view name) override;
  Change LookForChange(std::string_view name, int& error) override;
  void RemoveAbandonedCopies(std::string_view name) override;
  int MakeNewCopy(std::string_view name, CopyPtr& copy, bool& rewrite_in_place) override;
  // Kept records get their file at the close.
  int MakeKeptCopy(std::string_view, CopyPtr&) override { return 0; }
  int WriteCopy(Copy& copy, std::uint64_t offset, const std::uint8_t* bytes,
                std::size_t count) override;
  int FinishCopy(std::string_view name, Copy& copy, const std::string& records) override;
  int PutInPlace(std::string_view name, CopyPtr copy, const std::string& records,
                 bool& refused) override;
  int KeepApart(std::string_view name, const std::string& records, Change change,
                CopyPtr copy) override;
  void Remove(std::string_view name, CopyPtr copy) override;
  // Never asked for: a new copy here carries all the file has.
  int MakeRecoveryCopy(std::string_view, CopyPtr&) override { return kAccessDenied; }
  int WriteRecoveryCopy(std::string_view, Copy&, const std::string&, std::string&) override {
    return kAccessDenied;
  }
  int RewriteHeld(std::string_view, const std::string&) override { return kAccessDenied; }
  std::string ShownName(std::string_view name, const Copy& copy) override;
  int LookAtHeld(std::string_view name, std::uint64_t most, FileIdentity& identity,
                 std::string& bytes, std::uint64_t& size) override;
  // Whole copies only: a save here never rewrites the file in place.
  std::vector<CopyName> ListCopies(std::string_view name, CopyKind kind) override;
  int OpenCopy(std::string_view name, const CopyName& copy_name, bool reader, CopyOpen& found,
               CopyPtr& copy) override;
  int ReadCopy(Copy& copy, std::uint64_t most, std::string& bytes, std::uint64_t& size) override;
  // Trusted where its owner is this user.
  CopyMaker MakerOf(std::string_view name, const Copy& copy) override;
  bool RemoveCopy(std::string_view name, CopyPtr copy) override;
  int PlaceWholeCopy(std::string_view name, Copy& copy, bool& placed) override;
  Digester Digest() override { return Sha256Hex; }
  std::string ShownFile(std::string_view name) override;
  void LetGo(std::string_view name) override;
  // A console program's stops are held by the process (HoldStopSignals).
  void HoldBackStops() override {}
  void LetStopsThrough() override {}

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
  // A new copy beside the held file.
  struct NewCopy final : Copy {
    UniqueHandle own;   // opened by nobody else
    std::wstring path;  // system form
  };

  // The file a reader looks at for `name`, while it does; else the file held for it.
  Held& HeldAt(std::string_view name) {
    const auto look = looked_.find(std::string(name));
    return look != looked_.end() ? look->second : held_.at(std::string(name));
  }
  // Reads the first `count` bytes of `file` (fewer where it was cut meanwhile).
  int ReadWhole(HANDLE file, std::uint64_t count, std::string& bytes);
  // Opens `name` for editing into `held`: 0, 2 when there is no file (its
  // place held all the same), or the DOS error.
  int OpenHeld(std::string_view name, Held& held);
  // Opens the file at held.path for editing again, after the replace let go
  // of it. held.file stays invalid when that fails.
  static void HoldAgain(Held& held);
  // The held file is still the one at `name`, as it was opened (or, where
  // there was none, the name is still free). False with the Windows error in
  // `error` when that could not be looked at: a failure, not a change.
  bool StillTheFile(std::string_view name, const Held& held, unsigned long& error);
  // Writes `records` to a new file "NAME.<random>.kept" where the held file's
  // directory is now. 33 with its name in detail_, or the DOS error.
  int KeepRecords(const Held& held, const std::string& records);
  // Sets detail_ for a failed system call and gives its DOS number.
  int Fail(unsigned long error);

  ReplaceStep replace_;
  std::map<std::string, Held> held_;    // by the name opened
  std::map<std::string, Held> looked_;  // a reader's look, while it lasts: by the name
};

// The replace of a save (ReplaceFileW), again for a while where another
// program has the old file open without sharing its removal (a virus scanner,
// an indexer, a backup): 0 or the Windows error.
unsigned long Replace(const std::wstring& path, const wchar_t* copy);

// The DOS file services on Windows files; `replace` stands in for the
// replace of a save in a test.
class WindowsDosFiles final : public FileLayer {
 public:
  explicit WindowsDosFiles(WindowsHeldFiles::ReplaceStep replace = Replace)
      : FileLayer(std::make_unique<WindowsHeldFiles>(replace)) {}
};

}  // namespace platform
