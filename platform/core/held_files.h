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

#include "platform/core/pc.h"

namespace platform {

// Returned by HeldFiles::ReadForReader: a save or a put-back beside the file is
// under way, look again in a moment.
inline constexpr int kLookAgain = -1;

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
  // The bytes of `name` from its start (at most `most`) and its whole size,
  // for a reader: nothing is held or written, a save cut short beside it is
  // read around. kLookAgain where a save or put-back is under way (unless
  // `last_try`, where that is an error).
  virtual int ReadForReader(std::string_view name, std::uint64_t most, bool last_try,
                            std::string& bytes, std::uint64_t& size) = 0;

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
  // length and flushes it.
  virtual int RewriteHeld(std::string_view name, const std::string& bytes) = 0;
  // The helper file as messages name it.
  virtual std::string ShownName(std::string_view name, const Copy& copy) = 0;

  // Holds back what must not cut a save short (the stop signals, where a
  // host has them) from the save's start until LetStopsThrough, which each
  // HoldBackStops is paired with; holds may nest.
  virtual void HoldBackStops() = 0;
  virtual void LetStopsThrough() = 0;

 protected:
  ErrorDetail detail_;
};

}  // namespace platform
