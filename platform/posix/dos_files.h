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
// closing any descriptor of a file drops the process's locks on it.
//
// Symbolic links are followed as the kernel does with fs.protected_symlinks,
// whatever the machine's setting: in a directory that is sticky and writable
// by all, only a link owned by the user running the editor or by the
// directory's owner; any other is refused with 5. At most 40 links in all.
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
// system cannot exchange); if what came out is not the held file after all,
// or what went in is not the new copy (root gives it to the file's owner, who
// may move it), the swap is undone and the records are kept as above. Where there was no
// file, the new copy takes the name only if it is still free
// (RENAME_NOREPLACE, or link then unlink).
//
// Where the new copy cannot carry all that (the editor may write the file
// through its group or ACL but may not give its owner or group away, or may
// not rename over another user's file in a sticky directory), the file is
// rewritten in place, so it keeps its identity: its whole old contents are
// first copied to a private ".NAME.<random>.old" beside it and flushed; Close
// then writes the records through the held descriptor, cuts the file to their
// length and flushes it, then removes the copy. Should that fail, the old
// contents are written back from the copy; should even that fail, the copy
// stays and ExtendedError().old_kept names it.
//
// From BeginReplace to Close (or Abandon) the stop signals (SIGTERM, SIGHUP,
// SIGINT, SIGQUIT) are held back: one that arrives meanwhile is delivered when
// the save is whole or undone, so even a program that it ends (a command does
// not catch them) leaves neither a file half rewritten nor a new copy behind.
//
// A save first removes the new copies of earlier saves that died before their
// rename: those that are regular files of this user that nobody holds locked.
// Links, directories, other users' files and live saves' copies are left alone.
// The old contents of an in-place save (".old") are never removed but by
// their own save.
//
// These helper files are named after the file: where its name is so long that
// theirs would pass the file system's limit on a name, after its first bytes.
#pragma once

#include <sys/stat.h>

#include <map>
#include <string>

#include "platform/pc.h"

namespace platform {

// The DOS error number for an errno value:
//   ENOENT 2; ENOTDIR, ELOOP, ENAMETOOLONG 3; EMFILE, ENFILE 4;
//   EACCES, EPERM, EISDIR, ETXTBSY, EBUSY 5; EBADF 6; ENOMEM 8; EEXIST 80;
//   ENOSPC, EDQUOT, EFBIG 101 (disk full); EROFS 150 (write-protected);
//   EIO and every other value 162 (general failure).
int DosErrorFromErrno(int error_number);

class PosixDosFiles final : public DosFiles {
 public:
  PosixDosFiles() = default;
  ~PosixDosFiles() override;
  PosixDosFiles(const PosixDosFiles&) = delete;
  PosixDosFiles& operator=(const PosixDosFiles&) = delete;

  // A regular file only: a directory, FIFO, socket or device by that name gives 5.
  int OpenExisting(std::string_view name, OpenMode mode, FileHandle& handle) override;
  int CheckReplace(std::string_view name) override;
  int BeginReplace(std::string_view name, FileHandle& handle) override;
  int ReadRecord(FileHandle handle, std::uint8_t* record) override;
  int FileSize(FileHandle handle, std::uint64_t& bytes) override;
  int WriteRecord(FileHandle handle, const std::uint8_t* record) override;
  int Close(FileHandle handle) override;
  void Abandon(FileHandle handle) override;
  ErrorDetail ExtendedError() const override { return detail_; }

 private:
  // A file opened for editing, held until the end.
  struct Held {
    int directory = -1;          // where it lies (O_PATH), links followed
    std::string directory_path;  // that directory for messages: "" the current one
    std::string base;            // its name there
    std::string stem;            // what its helper files' names start from: see NameStem
    int fd = -1;                 // the file, read/write and locked; -1: there was none
    struct stat loaded {};       // the file as it was opened
    std::string loaded_bytes;    // what was read of it, from its start
  };
  enum class Kind { kReading, kHeldReading, kNewCopy, kInPlace, kKept };
  struct OpenFile {
    Kind kind = Kind::kReading;
    int fd = -1;             // where records are read or written; the held file's for kInPlace
    std::string held_name;   // the name opened, for a held file
    std::string copy_name;   // kNewCopy, kKept: the new file, in the held directory
    int old_fd = -1;         // kInPlace: the copy of the old contents
    std::string old_name;    // ... and its name in the held directory
    std::string records;     // every record written so far
  };

  // BeginReplace, with the stop signals held back by the caller.
  int StartReplace(std::string_view name, FileHandle& handle);
  // Opens `name` for editing into `held`: 0, 2 when there is no file (its
  // place held all the same), or the DOS error.
  int OpenHeld(std::string_view name, Held& held);
  // The file held for `name`, opening it for editing when it is not yet held.
  // Null with the DOS error in `error` when that fails (2 is no failure).
  Held* HeldFor(std::string_view name, int& error);
  // The held file is still the one at `name`, as it was opened (or, where
  // there was none, the name is still free). False with the errno value in
  // `error` when that could not be looked at (see CannotLook): a failure of
  // the system, not a change of the file.
  bool StillTheFile(std::string_view name, const Held& held, int& error);
  // Creates a new private file beside the held file for records kept from it:
  // its descriptor and `name`, or minus the DOS error.
  int CreateKept(const Held& held, std::string& name);
  // Writes `records` to the kept file `fd` (`name`), made by CreateKept, and
  // closes it; without one, makes it first. 33 with its name in detail_, or
  // the DOS error of the writing (the file then removed).
  int KeepRecords(const Held& held, const std::string& records, int fd, const std::string& name);
  int KeepRecords(const Held& held, const std::string& records);
  // Rewrites the held file in place with `records`; on failure puts the old
  // contents back from `file`'s copy. 0 or the DOS error.
  int RewriteInPlace(Held& held, OpenFile& file);
  // Sets detail_ for a failed system call and gives its DOS number.
  int Fail(int error_number);
  // `name` in the held directory, as messages name it: by the path the
  // directory was reached by, or, where that no longer leads to it (moved or
  // replaced during the run), by where it is now.
  static std::string PathFor(const Held& held, const std::string& name);

  std::map<std::string, Held> held_;       // by the name opened
  std::map<FileHandle, OpenFile> open_;    // by handle
  FileHandle next_handle_ = 5;
  ErrorDetail detail_;
};

}  // namespace platform
