// What a host gives the file layer (file_layer.h): a narrow set of
// operations on the files it holds, over its own system calls. The rules of
// reading, holding and saving are the file layer's; a host says only how it
// does each step. Files are named as the program names them (UTF-8); a host
// keeps what it holds of each by that name.
//
// Every operation answers 0 or a DOS error number (dos_errors.h), the host's
// words for a failure set in Detail() through its own Fail, the one place
// where it turns a system error into a DOS number.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/pc.h"
#include "platform/core/recovery_copy.h"

namespace platform {

// Returned by HeldFiles::LookAtHeld: the file was cut while it was read, look
// again in a moment.
inline constexpr int kLookAgain = -1;

// The helper files of saves cut short that a run looks for beside its file.
enum class CopyKind {
  kRecovery,  // the recovery copy of a save in place (recovery_copy.h)
  kWhole,     // a new copy flushed whole, not yet in the file's place
};

// A helper file found beside the file by ListCopies.
struct CopyName {
  std::string name;    // in the file's directory
  std::string shown;   // as messages name it
  std::string digest;  // a whole copy's: the digest its name carries
  // Its name may be another file's too (the file's own name is too long for
  // its helpers' names to carry it whole): it counts only by its header.
  bool by_identity = false;
};

// What HeldFiles::OpenCopy found by a copy's name.
enum class CopyOpen {
  kTaken,       // open and locked, for as long as the copy lives
  kGone,        // nothing there any more, or not a copy (no regular file, or left empty)
  kHeld,        // a live save, or another run's put-back, holds it
  kUnreadable,  // a finished copy this user may not read (the copy knows only its maker)
};

// Who made a copy, as the recovery's rules ask it.
struct CopyMaker {
  std::string words;       // who, as lines name them
  bool trusted = false;    // this user, or one who may write the file (a whole copy:
                           // its directory) now by its real rights; and none who may
                           // not may write the copy
  std::int64_t made = 0;   // when it was last written, in the host's ticks: newer is larger
};

// What became of a held file since it was opened, as the 33 line words it.
enum class Change { kNone, kChanged, kReplaced, kRemoved, kDirectoryMoved, kMadeWhereNone };

class HeldFiles {
 public:
  // A helper file a save made beside the held file (its new copy, its kept
  // records, its recovery copy), as the host holds it: closed, and left
  // where it is, when destroyed.
  class Copy {
   public:
    virtual ~Copy() = default;
  };
  using CopyPtr = std::unique_ptr<Copy>;

  virtual ~HeldFiles() = default;

  // What is known of the last failure beyond its DOS number.
  ErrorDetail& Detail() { return detail_; }

  // ---- reading only ----
  // Looks at `name` for a reader: opens it without holding it (nobody kept
  // out, nothing written) and keeps what it was then, until EndLook. While
  // the look lasts, the operations of saves cut short below are on it. 0; 2
  // where there is no file (its place looked at all the same); or the DOS error.
  virtual int LookAsReader(std::string_view name) = 0;
  // Whether the file looked at is as it was when the look began (size,
  // times): `same`. 0 or the DOS error.
  virtual int LookedUnchanged(std::string_view name, bool& same) = 0;
  // Whether a live save beside the missing file looked at for `name` may be
  // about to give it its name.
  virtual bool SaveUnderWay(std::string_view name) = 0;
  // Ends the reader's look at `name`.
  virtual void EndLook(std::string_view name) = 0;

  // ---- the held file ----
  // Opens `name` for editing and holds it (and its place) until the program
  // ends; with `anew`, what was held for it is let go first, else an existing
  // hold is kept. 0; 2 where there is no file (its place held all the same);
  // or the DOS error (nothing held).
  virtual int Hold(std::string_view name, bool anew) = 0;
  // Reads up to `count` bytes of the held file from where the last read of it
  // ended (the host keeps what was read, to compare before a save); `got`
  // fewer only at its end.
  virtual int ReadHeld(std::string_view name, std::uint8_t* bytes, std::size_t count,
                       std::size_t& got) = 0;
  // The length of the held file in bytes.
  virtual int HeldSize(std::string_view name, std::uint64_t& bytes) = 0;
  // Whether a new copy could be made beside the held file now, leaving nothing on disk.
  virtual int ProbeNewCopy(std::string_view name) = 0;

  // ---- the save ----
  // Whether the held file may be replaced at all (5 where it is marked read-only).
  virtual int MayReplace(std::string_view name) = 0;
  // Is it still the same file: what became of the held file since it was
  // opened (kNone: it is at its name as loaded; where there was none, the
  // name is still free). `error` the DOS error where that could not be looked at.
  virtual Change LookForChange(std::string_view name, int& error) = 0;
  // Removes the new copies that earlier saves left when they died.
  virtual void RemoveAbandonedCopies(std::string_view name) = 0;
  // Makes the private new copy beside the held file, given what the held file
  // has. `rewrite_in_place` (no copy made) where a copy cannot carry it all,
  // so the file must be rewritten in place.
  virtual int MakeNewCopy(std::string_view name, CopyPtr& copy, bool& rewrite_in_place) = 0;
  // Makes the file that kept records will go to, where a host makes it when
  // the save begins (`copy` left empty where it makes it at the close).
  virtual int MakeKeptCopy(std::string_view name, CopyPtr& copy) = 0;
  // Writes `count` bytes at `offset` of the new copy.
  virtual int WriteCopy(Copy& copy, std::uint64_t offset, const std::uint8_t* bytes,
                        std::size_t count) = 0;
  // Flushes the new copy of `records` to disk and marks it whole.
  virtual int FinishCopy(std::string_view name, Copy& copy, const std::string& records) = 0;
  // Puts the whole new copy in the held file's place (the held file then the
  // new one), undoing that where what came out or went in was not what it
  // should be (33, the records kept apart). `refused` (copy removed, 0) where
  // this user may not put a file in its place: it must be rewritten in place.
  virtual int PutInPlace(std::string_view name, CopyPtr copy, const std::string& records,
                         bool& refused) = 0;
  // Keeps `records` apart in a file of their own beside the held file (in
  // `copy` where MakeKeptCopy made it): 33, its name and `change` in words in
  // Detail(); or the DOS error of the writing.
  virtual int KeepApart(std::string_view name, const std::string& records, Change change,
                        CopyPtr copy) = 0;
  // Closes and removes a helper file.
  virtual void Remove(std::string_view name, CopyPtr copy) = 0;

  // ---- rewriting in place (a host that never asks for it refuses them) ----
  // Makes the private recovery copy beside the held file, empty.
  virtual int MakeRecoveryCopy(std::string_view name, CopyPtr& copy) = 0;
  // Writes the recovery copy: the held file's identity, its whole contents
  // now (given back in `old_bytes`) and `records`, flushed, then marked whole.
  virtual int WriteRecoveryCopy(std::string_view name, Copy& copy, const std::string& records,
                                std::string& old_bytes) = 0;
  // Writes `bytes` over the held file from its start, cuts it to their
  // length and flushes it. Before anything of it was read (a put-back), what
  // it then is counts as loaded.
  virtual int RewriteHeld(std::string_view name, const std::string& bytes) = 0;
  // The helper file as messages name it.
  virtual std::string ShownName(std::string_view name, const Copy& copy) = 0;

  // ---- saves cut short (the rules are the file layer's) ----
  // The identity, first bytes (at most `most`) and size of the file held or
  // looked at for `name`. kLookAgain where it was cut while it was read.
  virtual int LookAtHeld(std::string_view name, std::uint64_t most, FileIdentity& identity,
                         std::string& bytes, std::uint64_t& size) = 0;
  // The copies of `kind` beside the file held for `name` (none where its
  // helpers' names are cut short, and so may be another file's).
  virtual std::vector<CopyName> ListCopies(std::string_view name, CopyKind kind) = 0;
  // Opens and locks the copy `copy_name` beside the file held for `name`
  // (`reader`: a reader's lock, which only keeps writers out), see CopyOpen;
  // `copy` is set for all but kGone (held or unreadable: to ask MakerOf
  // only). The DOS error of a failure to look.
  virtual int OpenCopy(std::string_view name, const CopyName& copy_name, bool reader,
                       CopyOpen& found, CopyPtr& copy) = 0;
  // The bytes of a taken copy from its start (at most `most`) and its size.
  virtual int ReadCopy(Copy& copy, std::uint64_t most, std::string& bytes,
                       std::uint64_t& size) = 0;
  // Who made `copy`, found beside the file held for `name`.
  virtual CopyMaker MakerOf(std::string_view name, const Copy& copy) = 0;
  // Removes a found copy where the directory lets this user, flushing the
  // directory: whether it is gone.
  virtual bool RemoveCopy(std::string_view name, CopyPtr copy) = 0;
  // Empties a taken copy in place, flushed, where this user may write it and
  // it has no other name (a copy is never written through a second name):
  // whether it is empty now. A host whose saves leave no recovery copies
  // need not.
  virtual bool MakeCopyCold(std::string_view, Copy&) { return false; }
  // Gives the whole copy `copy` the held file's name while that is free
  // (`placed`; not where another run was first). 0 or the DOS error.
  virtual int PlaceWholeCopy(std::string_view name, Copy& copy, bool& placed) = 0;
  // The digest the host's copies carry (Sha256Hex, platform/core/host.h).
  virtual Digester Digest() = 0;
  // The held file as messages name it.
  virtual std::string ShownFile(std::string_view name) = 0;
  // Lets go of what is held for `name`.
  virtual void LetGo(std::string_view name) = 0;

  // Holds back what must not cut a save short (the stop signals, where a
  // host has them) from the save's start until LetStopsThrough, which each
  // HoldBackStops is paired with; holds may nest.
  virtual void HoldBackStops() = 0;
  virtual void LetStopsThrough() = 0;

 protected:
  ErrorDetail detail_;
};

}  // namespace platform
