// DOS file services on POSIX files, safe where other users may write.
//
// The file saved is the file loaded. Opening for editing walks the name one
// component at a time (symbolic links followed by hand, see below), opens the
// file without following a link, takes an advisory write lock on the whole of
// it (fcntl F_SETLK: another editor meets it and reports 32 with the pid that
// F_GETLK names) and keeps, until the program ends, the file's descriptor, the
// directory it lies in (an O_PATH descriptor) and what the file was: device,
// inode, size, modification and change times, and the bytes read. Only this
// one descriptor of the file is ever closed by the program at its end, since
// closing any descriptor of a file drops the process's locks on it. (Opening
// to read takes no lock; where it must undo a save cut short beside the file,
// it takes the lock on a descriptor of its own for that and closes it.)
//
// The name is walked as path_walk.h says: a symbolic link that may not be
// followed is refused with 5.
//
// The save (BeginReplace, WriteRecord, Close) first checks that the name still
// leads to the held file and that the file is as it was (the same size, times
// and bytes). When it is not (removed, replaced, swapped for a link, written by
// someone else, or, where there was no file, one has appeared) nothing there is
// touched: the records go to a new file of their own, "NAME.<random>.kept",
// mode 0600, beside it, and Close answers 33 and names it.
//
// Otherwise the records go to a new copy ".NAME.<random>.new" in the file's
// directory: created exclusively, not through a link, mode 0600, locked with
// flock while it is written, then given the old file's owner, group, extended
// attributes (its ACL among them; none where it had none, whatever ACL the
// directory hands down) and mode bits before any record is written.
// Close flushes it and swaps it with the old file in one step
// (renameat2 RENAME_EXCHANGE, plain renameat after the check where the file
// system cannot exchange); if what came out is not the held file as it was
// loaded after all (another program wrote it in the last moment before the
// swap), or what went in is not the new copy (root gives it to the file's
// owner, who may move it), the swap is undone and the records are kept as above. Where there was no
// file, the new copy takes the name only if it is still free
// (RENAME_NOREPLACE, or link then unlink).
//
// Where the new copy cannot carry all that (the editor may write the file
// through its group or ACL but may not give its owner or group away, or may
// not rename over another user's file in a sticky directory), the file is
// rewritten in place, so it keeps its identity. Before it is touched, a
// private recovery copy ".NAME.<random>.old" beside it (created at
// BeginReplace, locked, mode 0400 once whole) takes the file's identity, its
// whole old contents and the records, flushed, then marked whole
// (platform/core/recovery_copy.h); Close compares the file with what was
// loaded once more, then writes the records through the held descriptor,
// cuts the file to their length, flushes it and removes the copy. Should that
// fail, the old contents are written back; should even that fail, the copy
// stays and ExtendedError().old_kept names it.
//
// A run that opens the file for editing first looks at the recovery copies
// beside it (UndoCutShortSave): it puts the old contents back, under its lock,
// from the one copy of a save cut short that names this file, whose file is
// a mix of its two contents and whose maker it trusts; it removes unfinished
// and stale copies; it refuses (5, the file untouched) where such a copy
// cannot be used (unreadable, untrusted, damaged, or several). A run that
// opens it to read only does the same in memory (ReadAround): it writes
// nothing, gives the old contents where a save was cut short, and waits
// (bounded) while a save or a put-back beside the file is under way.
//
// Where the file is missing but a new copy of a save cut short in its last
// step lies beside it whole (".NAME.<random>.<digest>.whole", its bytes
// still of that digest), the next run that opens it for editing puts that
// copy in its place (RollForward).
//
// From BeginReplace to Close (or Abandon) the stop signals are held back (a
// StopSignalHold that the open replacement owns): one that arrives meanwhile
// is delivered when the save is whole or undone, so even a program that it
// ends (a command does not catch them) leaves neither a file half rewritten
// nor a new copy behind.
//
// A save first removes the new copies of earlier saves that died before their
// rename (helper_files.h: RemoveAbandonedCopies).
//
// Return convention: the DosFiles calls and the save's own steps below answer
// 0 or a DOS error number (dos_errors.h); the rooms under them (descriptors,
// path walk, helper files) answer 0 or an errno value, turned into a DOS
// number only by Fail (DosErrorFromErrno).
#pragma once

#include <sys/stat.h>

#include <map>
#include <memory>
#include <string>

#include "platform/core/dos_errors.h"
#include "platform/core/pc.h"
#include "platform/posix/descriptors.h"
#include "platform/posix/stop_signals.h"

namespace platform {

struct Place;  // path_walk.h

class PosixDosFiles final : public DosFiles {
 public:
  PosixDosFiles() = default;
  ~PosixDosFiles() override = default;
  PosixDosFiles(const PosixDosFiles&) = delete;
  PosixDosFiles& operator=(const PosixDosFiles&) = delete;

  // A regular file only: a directory, FIFO, socket or device by that name gives 5.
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
    Fd directory;                // where it lies (O_PATH), links followed
    std::string directory_path;  // that directory for messages: "" the current one
    std::string base;            // its name there
    std::string stem;            // what its helper files' names start from: see NameStem
    Fd fd;                       // the file, read/write and locked; none: there was none
    struct stat loaded {};       // the file as it was opened
    std::string loaded_bytes;    // what was read of it, from its start
  };
  enum class Kind { kReading, kHeldReading, kNewCopy, kInPlace, kKept };
  // What became of the held file since it was opened, as the 33 line words it.
  enum class Change { kNone, kChanged, kReplaced, kRemoved, kDirectoryMoved, kMadeWhereNone };
  struct OpenFile {
    Kind kind = Kind::kReading;
    Fd own;                  // kReading: the file; kNewCopy, kKept: the new file
    std::string held_name;   // the name opened, for a held file
    std::string copy_name;   // kNewCopy, kKept: the new file, in the held directory
    Fd old;                  // kInPlace: the copy of the old contents
    std::string old_name;    // ... and its name in the held directory
    std::string old_bytes;   // kInPlace: the file's contents before the rewrite
    std::string records;     // every byte written so far: the records, and any after them
    std::string snapshot;    // kReading: the file's bytes as read at the open (or as they
                             // were before a save cut short), from its start
    std::uint64_t snapshot_size = 0;  // kReading: the size of the file they are of
    std::size_t read_at = 0;          // kReading: where the next read starts
    Change change = Change::kNone;  // kKept: why the records are kept apart
    std::unique_ptr<StopSignalHold> hold;  // a replacement's, until it is closed or abandoned
  };

  // ---- opening (dos_files.cpp) ----
  int OpenToRead(std::string_view name, FileHandle& handle);
  // Opens `name` for editing into `held`: 0, 2 when there is no file (its
  // place held all the same), or the DOS error.
  int OpenHeld(std::string_view name, Held& held);
  // The file held for `name`, opening it for editing when it is not yet held.
  // Null with the DOS error in `error` when that fails (2 is no failure).
  Held* HeldFor(std::string_view name, int& error);
  // The descriptor records of `file` are read from or written to.
  int DescriptorOf(const OpenFile& file) const;
  FileHandle Register(OpenFile file);

  // ---- the save (dos_files_save.cpp) ----
  // BeginReplace, with the stop signals held back by the caller.
  int StartReplace(std::string_view name, FileHandle& handle);
  // Gives the new copy `copy` what the held file has, or fits a file where
  // there was none. 0 or the errno value (EPERM: rewrite in place instead).
  int FitNewCopy(const Held& held, int copy);
  // Creates the private recovery copy of `file` (empty, locked). 0 or the DOS error.
  int CreateRecoveryCopy(const Held& held, OpenFile& file);
  // Writes the recovery copy of `file`: the held file's identity, its whole
  // old contents and `file`'s records, flushed, then marked whole. 0 or the DOS
  // error (the copy then removed).
  int WriteRecoveryCopy(const Held& held, OpenFile& file);
  // What became of the held file since it was opened (kNone: it is still the
  // one at `name`, as it was; or, where there was none, the name is still
  // free). With `error` set (an errno value) when that could not be looked
  // at (see CannotLook): a failure of the system, not a change of the file.
  Change LookForChange(std::string_view name, const Held& held, int& error);
  // Whether the held file's size, modification time and bytes are still as
  // loaded (its change time too, with `with_change_time`). False with `error`
  // set when it could not be read.
  static bool UnchangedContents(const Held& held, bool with_change_time, int& error);
  // Writes `records` to the kept file `fd` (`name`) and closes it; without
  // one, makes it first. 33 with its name in detail_ and `change` in words,
  // or the DOS error of the writing (the file then removed).
  int KeepRecords(const Held& held, const std::string& records, Change change, Fd fd,
                  const std::string& name);
  int KeepRecords(const Held& held, const std::string& records, Change change);
  int CloseInPlace(Held& held, OpenFile& file);
  int CloseNewCopy(Held& held, OpenFile& file);
  // Swaps the flushed new copy (`made`) with the held file; undoes the swap
  // when what came out or went in is not what it should be. 0, 33, or the
  // DOS error; EPERM or EACCES as `refused` where it may not be renamed over.
  int SwapIn(Held& held, OpenFile& file, const struct stat& made, int& refused);
  // Rewrites the held file in place with `file`'s records; on failure puts
  // the old contents back from its copy. 0 or the DOS error.
  int RewriteInPlace(Held& held, OpenFile& file);
  // ---- saves cut short (dos_files_recovery.cpp) ----
  // Before the file open as `fd` (`base` in `directory`, locked by this run)
  // is read for editing: see the top. 0, or the DOS error (the file may be
  // mixed: the run must not go on with it).
  int UndoCutShortSave(int directory, const std::string& directory_path, const std::string& base,
                       int fd);
  // Where `base` is missing: puts a whole new copy of a save cut short in its
  // place (`placed`). 0 or the DOS error.
  int RollForward(int directory, const std::string& directory_path, const std::string& base,
                  bool& placed);
  // Reads the file at `place` for a reader into `open`'s snapshot, around a
  // save cut short beside it. 0 or the DOS error (2 where there is no file).
  int ReadAround(const Place& place, OpenFile& open);

  // Sets detail_ for a failed system call and gives its DOS number.
  int Fail(int error_number);
  // Sets detail_ for a failed walk of a name (FindPlace): its DOS number.
  int FailedWalk(int error_number, const Place& place, bool refused_link);
  // Sets detail_ for what lies at a name that is no regular file: 5.
  int NotRegular(mode_t mode);
  // `name` in the held directory, as messages name it: by the path the
  // directory was reached by, or, where that no longer leads to it (moved or
  // replaced during the run), by where it is now.
  static std::string PathFor(const Held& held, const std::string& name);

  // Declared before open_: a replacement's records may be kept beside its held file.
  std::map<std::string, Held> held_;       // by the name opened
  std::map<FileHandle, OpenFile> open_;    // by handle
  FileHandle next_handle_ = 5;
  ErrorDetail detail_;
};

}  // namespace platform
