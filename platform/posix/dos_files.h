// The held-file operations of the file layer (platform/core/file_layer.h,
// which states the save's rules) on POSIX files, safe where other users may
// write: how this host does each step.
//
// Holding: the name is walked one component at a time (path_walk.h: a
// symbolic link that may not be followed is refused with 5), the file opened
// without following a link and locked whole with an advisory write lock
// (fcntl F_SETLK: another editor meets it and reports 32 with the pid that
// F_GETLK names); kept until the program ends are its descriptor, the
// directory it lies in (an O_PATH descriptor) and what the file was: device,
// inode, size, modification and change times, and the bytes read. Only this
// one descriptor of the file is ever closed by the program at its end, since
// closing any descriptor of a file drops the process's locks on it.
//
// Still the same file: the name walked again leads to the held inode in the
// held directory, and its size, times and bytes are as loaded.
//
// The new copy: created exclusively, not through a link, mode 0600, locked
// with flock while it lives, then given the old file's owner, group,
// extended attributes (its ACL among them; none where it had none, whatever
// ACL the directory hands down) and mode bits. It cannot carry them where
// this user may not give the owner or group away, or may not rename over
// another user's file in a sticky directory: the file is then rewritten in
// place. Put in place: swapped with the old file in one step (renameat2
// RENAME_EXCHANGE, plain renameat after the check where the file system
// cannot exchange), the swap undone where what came out is not the held file
// as loaded or what went in is not the copy; where there was no file, it
// takes the name only while it is free (RENAME_NOREPLACE, or link then unlink).
//
// The recovery copy of a rewrite in place names the file by device, inode
// and birth time (statx, where the file system keeps it), and is mode 0400
// once whole, given the file's group where this user may give it (which may
// read and write it as it may the file; others may read it as they may the
// file), so that any writer can retire it. The copies of saves cut short
// (dos_files_recovery.cpp) are found by their names beside the file
// (helper_files.h; by their header where the names' stem is cut short),
// taken only when no live save holds their flock (a reader's shared, a
// writer's exclusive, kept while the copy is open), never through a symbolic
// link, read but never written at a second name; one this user may not read
// counts only once it is read-only and not empty (its maker made it whole).
// Its maker is its owner, trusted when it is this user or when rights.h says
// the owner may write the file (a whole copy: its directory), and when no
// group or other may write it that may not write the file. A copy is retired
// by its removal, or emptied in place where the directory will not let it go.
// The old contents go back through the held descriptor; a whole copy takes
// the name by renameat2 RENAME_NOREPLACE (or link then unlink). A reader's
// look opens the file without a lock and compares its size and times at the
// end.
//
// Stops: the stop signals are held back while a save is under way (a
// StopSignalHold), so even a command that they end leaves neither a file
// half rewritten nor a new copy behind.
//
// Return convention: the operations answer 0 or a DOS error number; the rooms
// under them (descriptors, path walk, helper files) answer 0 or an errno
// value, turned into a DOS number only by Fail (DosErrorFromErrno).
#pragma once

#include <sys/stat.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/dos_errors.h"
#include "platform/core/file_layer.h"
#include "platform/core/held_files.h"
#include "platform/core/host.h"
#include "platform/posix/descriptors.h"
#include "platform/posix/helper_files.h"
#include "platform/posix/stop_signals.h"

namespace platform {

struct Place;  // path_walk.h

class PosixHeldFiles final : public HeldFiles {
 public:
  PosixHeldFiles() = default;
  PosixHeldFiles(const PosixHeldFiles&) = delete;
  PosixHeldFiles& operator=(const PosixHeldFiles&) = delete;

  // A regular file only: a directory, FIFO, socket or device by that name gives 5.
  int LookAsReader(std::string_view name) override;
  int LookedUnchanged(std::string_view name, bool& same) override;
  bool SaveUnderWay(std::string_view name) override;
  void EndLook(std::string_view name) override;
  int Hold(std::string_view name, bool anew) override;
  int ReadHeld(std::string_view name, std::uint8_t* bytes, std::size_t count,
               std::size_t& got) override;
  int HeldSize(std::string_view name, std::uint64_t& bytes) override;
  int ProbeNewCopy(std::string_view name) override;
  int MayReplace(std::string_view) override { return 0; }  // the open for writing said so
  Change LookForChange(std::string_view name, int& error) override;
  void RemoveAbandonedCopies(std::string_view name) override;
  int MakeNewCopy(std::string_view name, CopyPtr& copy, bool& rewrite_in_place) override;
  int MakeKeptCopy(std::string_view name, CopyPtr& copy) override {
    return MakeHelper(name, Helper::kKept, copy);
  }
  int WriteCopy(Copy& copy, std::uint64_t offset, const std::uint8_t* bytes,
                std::size_t count) override;
  int FinishCopy(std::string_view name, Copy& copy, const std::string& records) override;
  int PutInPlace(std::string_view name, CopyPtr copy, const std::string& records,
                 bool& refused) override;
  int KeepApart(std::string_view name, const std::string& records, Change change,
                CopyPtr copy) override;
  void Remove(std::string_view name, CopyPtr copy) override;
  int MakeRecoveryCopy(std::string_view name, CopyPtr& copy) override {
    return MakeHelper(name, Helper::kOldCopy, copy);
  }
  int WriteRecoveryCopy(std::string_view name, Copy& copy, const std::string& records,
                        std::string& old_bytes) override;
  int RewriteHeld(std::string_view name, const std::string& bytes) override;
  std::string ShownName(std::string_view name, const Copy& copy) override;
  int LookAtHeld(std::string_view name, std::uint64_t most, FileIdentity& identity,
                 std::string& bytes, std::uint64_t& size) override;
  std::vector<CopyName> ListCopies(std::string_view name, CopyKind kind) override;
  int OpenCopy(std::string_view name, const CopyName& copy_name, bool reader, CopyOpen& found,
               CopyPtr& copy) override;
  int ReadCopy(Copy& copy, std::uint64_t most, std::string& bytes, std::uint64_t& size) override;
  CopyMaker MakerOf(std::string_view name, const Copy& copy) override;
  bool RemoveCopy(std::string_view name, CopyPtr copy) override;
  bool MakeCopyCold(std::string_view name, Copy& copy) override;
  int PlaceWholeCopy(std::string_view name, Copy& copy, bool& placed) override;
  Digester Digest() override { return Sha256Hex; }
  std::string ShownFile(std::string_view name) override;
  void LetGo(std::string_view name) override;
  void HoldBackStops() override;
  void LetStopsThrough() override;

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
  // A helper file beside the held file.
  struct HelperCopy final : Copy {
    Fd fd;              // open while it is written
    Fd lock;            // a finished new copy's lock, kept until it is in place
    std::string name;   // in the held directory
    struct stat made {};  // a finished new copy, to be found at the name after the swap
  };
  // A copy of a save cut short found beside the file, locked while it lives.
  struct FoundFile final : Copy {
    Fd fd;               // none where it may not be read
    std::string name;    // in the file's directory
    struct stat info {};  // what it is: its maker, its last write
    bool whole = false;  // a whole new copy, not a recovery copy
  };

  // Makes a helper file of `kind` beside the held file of `name`, private and empty.
  int MakeHelper(std::string_view name, Helper kind, CopyPtr& copy);
  // The file a reader looks at for `name`, while it does; else the file held
  // for it (held before).
  Held& HeldAt(std::string_view name) {
    const auto look = looked_.find(std::string(name));
    return look != looked_.end() ? look->second : held_.at(std::string(name));
  }
  // Opens `name` for editing into `held`: 0, 2 when there is no file (its
  // place held all the same), or the DOS error.
  int OpenHeld(std::string_view name, Held& held);
  // Whether the held file's size, modification time and bytes are still as
  // loaded (its change time too, with `with_change_time`). False with `error`
  // set (an errno value) when it could not be read.
  static bool UnchangedContents(const Held& held, bool with_change_time, int& error);
  // What became of the held file since it was opened (see LookForChange),
  // with `error` set (an errno value) when that could not be looked at (see
  // CannotLook): a failure of the system, not a change of the file.
  Change ChangeOf(std::string_view name, const Held& held, int& error);
  // Keeps `records` apart in a kept file made now: see KeepRecords.
  int KeepNew(const Held& held, const std::string& records, Change change);
  // Writes `records` to the kept file `fd` (`name`) and closes it. 33 with
  // its name in detail_ and `change` in words, or the DOS error of the
  // writing (the file then removed).
  int KeepRecords(const Held& held, const std::string& records, Change change, Fd fd,
                  const std::string& name);
  // Swaps the flushed new copy `copy` with the held file; undoes the swap
  // when what came out or went in is not what it should be. 0, 33, or the
  // DOS error; EPERM or EACCES as `refused` where it may not be renamed over.
  int SwapIn(Held& held, const HelperCopy& copy, const std::string& records, int& refused);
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

  std::map<std::string, Held> held_;    // by the name opened
  std::map<std::string, Held> looked_;  // a reader's look, while it lasts: by the name
  std::unique_ptr<StopSignalHold> stop_hold_;  // while a save is under way
  int stop_holds_ = 0;                         // how many hold it
};

// The DOS file services on POSIX files.
class PosixDosFiles final : public FileLayer {
 public:
  PosixDosFiles() : FileLayer(std::make_unique<PosixHeldFiles>()) {}
};

}  // namespace platform
