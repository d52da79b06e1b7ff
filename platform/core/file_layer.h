// The DOS file services, once for every host, over the host's held-file
// operations (held_files.h).
//
// Reading only: the file is read whole at the open (at most kMostReadBytes),
// around a save beside it; nothing is held or written. A reader that meets a
// save or a put-back under way waits for it, a bounded while (RetryBounded),
// rather than read half of it or report the file missing.
//
// Editing: the file is opened and held (its place too where there is none)
// until the program ends, so that the save writes the very file loaded.
//
// The save (BeginReplace, WriteRecord, Close):
//   - First: is it still the same file, as it was loaded? Where it is not
//     (changed, removed, replaced, its directory moved, or where there was
//     none, one made) nothing there is touched: the records go to a file of
//     their own beside it, "NAME.<random>.kept", and Close answers 33 and
//     names it.
//   - Otherwise the records go to a private new copy ".NAME.<random>.new"
//     beside it (new copies that earlier saves left when they died removed
//     first), given what the file has. Close flushes it and marks it whole
//     (".NAME.<random>.<digest>.whole"), looks at the file once more, and
//     puts the copy in the file's place; where the file changed meanwhile,
//     the copy goes and the records are kept apart as above.
//   - Where a copy cannot carry what the file has, or this user may not put
//     a file in its place, the file is rewritten in place (only a file of at
//     most kMostInPlaceBytes; a longer one is refused with 5 before anything
//     is written), keeping its identity: a private recovery copy ".NAME.<random>.old" beside it first
//     takes the file's identity, its old contents and the records, flushed
//     and marked whole (recovery_copy.h); the file is compared with what was
//     loaded once more, rewritten, cut to length and flushed, and the copy
//     removed. Should that fail, the old contents are written back; should
//     even that fail, the copy stays and ExtendedError().old_kept names it.
//   - While a save is under way the host holds its stops back.
//
// A save cut short is met by the next run, here once for every host
// (file_layer_recovery.cpp, over the host's operations on the copies beside
// the file; recovery_copy.h holds the copy's format and decides each case):
//   - Only a writer's copy counts: one whose maker may write the file now by
//     its real rights (a group, a setgid directory or a past membership is
//     never enough) and that nobody who may not write the file may write.
//     Anything else at a copy's name is never read, never put back, never
//     waited for nor a reason to stop: one line names it. A writer's copy is
//     read no further than its header where that tells of more than a file
//     rewritten in place could have (kMostInPlaceBytes).
//   - A recovery copy still beside the file tells of a save in place cut
//     short: the file may be any mix of the copy's two contents. Its old
//     contents go back only onto the very generation of the file the copy
//     names, and only while the file is a mix of exactly those two (every
//     byte the old or the new one at its offset, its size between theirs).
//     A copy of another file is stale; one of a name shared with other
//     files (cut short) counts only where it names this file.
//   - A writer (Hold, before anything is read) puts the old contents back on
//     disk under its hold, then retires every copy it put back, or found
//     settled, stale or unfinished: removed, or where it may not be, emptied
//     in place (never through a second name). A copy of this very file it
//     can do neither to stops it with 5: a later save could be taken for a
//     mix and undone. A reader writes nothing: it reads the old contents
//     from the copy and says that the next save puts them back. A writer's
//     copy that may tell of a mix but cannot be used (damaged, one of
//     several, or unreadable) stops a writer with 5, the file untouched, the
//     copies and their makers named; a reader waits for an unreadable one.
//   - A copy a live save (or another run's put-back) holds is waited for, a
//     bounded while, then 32; a reader whose file or copies changed while it
//     read looks again.
//   - A whole new copy standing where the file is missing is a finished save:
//     a writer puts the newest one whose bytes still have the digest its name
//     carries, and whose maker could have put it there, in the file's place,
//     with one line; others are left and named. Beside an existing file a
//     whole copy is a replace that never finished: the next save discards it
//     where its maker may write the file, and leaves and names it otherwise.
//     A reader that meets the file missing while a save is under way beside
//     it waits for it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include <utility>

#include "platform/core/held_files.h"
#include "platform/core/pc.h"
#include "platform/core/recovery_copy.h"

namespace platform {

// The most bytes a reader takes in at the open: the 93 records of 93 bytes
// and the most a load reads after them (16 MiB), and one more to tell that
// there are more.
inline constexpr std::uint64_t kMostReadBytes = 93 * 93 + 16 * 1024 * 1024 + 1;
// The largest file a save rewrites in place: the most a run reads, so that
// its recovery copy is one any later run reads back.
inline constexpr std::uint64_t kMostInPlaceBytes = kMostReadBytes - 1;

// Calls `attempt(last_try)` until it answers other than kLookAgain, pausing
// between tries, for at most a few seconds (the last try with `last_try`
// set): its answer.
int RetryBounded(const std::function<int(bool last_try)>& attempt);

// A host's DosFiles is a FileLayer over its HeldFiles.
class FileLayer : public DosFiles {
 public:
  explicit FileLayer(std::unique_ptr<HeldFiles> host) : host_(std::move(host)) {}
  FileLayer(const FileLayer&) = delete;
  FileLayer& operator=(const FileLayer&) = delete;

  int OpenExisting(std::string_view name, OpenMode mode, FileHandle& handle) override;
  int CheckReplace(std::string_view name) override;
  int BeginReplace(std::string_view name, FileHandle& handle) override;
  int ReadRecord(FileHandle handle, std::uint8_t* record) override;
  // A replacement gives 5.
  int ReadBytes(FileHandle handle, std::uint8_t* bytes, std::size_t count,
                std::size_t& got) override;
  int FileSize(FileHandle handle, std::uint64_t& bytes) override;
  int WriteRecord(FileHandle handle, const std::uint8_t* record) override;
  int WriteBytes(FileHandle handle, const std::uint8_t* bytes, std::size_t count) override;
  int Close(FileHandle handle) override;
  void Abandon(FileHandle handle) override;
  ErrorDetail ExtendedError() const override {
    ErrorDetail detail = host_->Detail();
    detail.put_back = detail.put_back || put_back_;
    return detail;
  }

 private:
  enum class Kind { kReading, kHeldReading, kNewCopy, kInPlace, kKept };
  // The host's stops held back for as long as this lives (none when empty).
  class StopsHeld {
   public:
    StopsHeld() = default;
    explicit StopsHeld(HeldFiles* host) : host_(host) { host_->HoldBackStops(); }
    StopsHeld(StopsHeld&& other) noexcept : host_(std::exchange(other.host_, nullptr)) {}
    StopsHeld& operator=(StopsHeld&& other) noexcept {
      std::swap(host_, other.host_);
      return *this;
    }
    ~StopsHeld() {
      if (host_ != nullptr) host_->LetStopsThrough();
    }

   private:
    HeldFiles* host_ = nullptr;
  };
  struct OpenFile {
    Kind kind = Kind::kReading;
    std::string name;               // the name opened
    std::string snapshot;           // kReading: the file's bytes from its start, as read
    std::uint64_t size = 0;         // kReading: the size of the file they are of
    std::size_t read_at = 0;        // kReading: where the next read starts
    std::string records;            // a replacement: every byte written so far
    HeldFiles::CopyPtr copy;        // kNewCopy: the new copy; kKept: the kept file, if made
    HeldFiles::CopyPtr recovery;    // kInPlace: the recovery copy
    Change change = Change::kNone;  // kKept: why the records are kept apart
    StopsHeld stops;                // a replacement's, while it lives
  };

  // The recovery copies found beside a file, each locked for as long as this lives.
  struct FoundCopies {
    std::vector<FoundCopy> found;
    std::vector<std::string> shown;
    std::vector<HeldFiles::CopyPtr> held;  // kTaken and kUnreadable: the copy
    std::uint64_t longest = 0;             // the longest contents any of them holds
  };

  // Holds `name` for editing (see HeldFiles::Hold) and meets the saves cut
  // short beside it, before anything of it is read: 0, 2 (its place held),
  // or the DOS error (nothing held).
  int HoldFile(std::string_view name, bool anew);
  // Opens, locks and reads the recovery copies beside the file held for
  // `name`, with what recovery_copy.h asks of each. 0 or the DOS error.
  int LookAtCopies(std::string_view name, bool reader, FoundCopies& copies);
  // Reads a writer's taken copy into `found`: its header first, the rest only
  // where the header tells of sizes a file could have.
  void ReadFoundCopy(HeldFiles::Copy& copy, FoundCopy& found);
  // Removes a found copy, or where it may not, empties it in place.
  Retired Retire(std::string_view name, HeldFiles::CopyPtr copy);
  // Retires the copies `plan` settled, put back or found stale, with the
  // lines for them: 0, or 5 where one of this very file stays as it was.
  int RetireCopies(std::string_view name, const RecoveryPlan& plan, FoundCopies& copies);
  // One look of a writer at the copies beside the file it now holds: puts
  // the old contents back from the one it may, removes the unfinished and
  // the stale. 0, kLookAgain while another run holds a copy, or the DOS
  // error (the file may be mixed: the run must not go on with it).
  int UndoCutShortSave(std::string_view name, bool last_try);
  // Where the file held for `name` is missing: puts the newest whole copy a
  // trusted maker left beside it in its place (`placed`). 0 or the DOS error.
  int RollForward(std::string_view name, bool& placed);
  // Takes the whole copy `copy_name` where no live save holds it and its
  // bytes still have the digest its name carries (else none).
  HeldFiles::CopyPtr TakeWholeCopy(std::string_view name, const CopyName& copy_name);
  // Where the file held for `name` is there: discards the whole copies beside
  // it (replaces that never finished) whose makers may write it, with a
  // line; names the others, left where they are.
  void DiscardUnplacedCopies(std::string_view name);
  // One look of a reader at `name` (see OpenExisting): its first bytes (at
  // most `most`) and size, read around a save cut short beside it in memory.
  // 0, kLookAgain, or the DOS error (2 where there is no file).
  int ReadAround(std::string_view name, std::uint64_t most, bool last_try, std::string& bytes,
                 std::uint64_t& size);
  // A reader's answer where `plan` waits: kLookAgain, or after the last try
  // the refusal or 32.
  int ReaderWaits(const RecoveryPlan& plan, bool last_try);
  // Sets the detail for copies of a save cut short that cannot be used
  // (`plan` refuses them): 5.
  int RefuseCutShort(const RecoveryPlan& plan);
  // BeginReplace, with the host's stops held back by the caller.
  int StartReplace(std::string_view name, OpenFile& file);
  int CloseNewCopy(OpenFile& file);
  // Writes the recovery copy, looks at the file once more, then rewrites it.
  int CloseInPlace(OpenFile& file);
  // Rewrites the held file with the records; on failure puts the old
  // contents back. 0 or the DOS error.
  int RewriteInPlace(OpenFile& file, const std::string& old_bytes);
  // 5 with words where the held file (or `records` bytes) is longer than a
  // save in place may rewrite, before anything is written; else 0.
  int RefuseTooLargeInPlace(std::string_view name, std::uint64_t records);
  FileHandle Register(OpenFile file);
  // Clears the last failure's detail.
  void Clear() { host_->Detail() = {}; }

  std::unique_ptr<HeldFiles> host_;
  std::map<FileHandle, OpenFile> open_;  // by handle
  std::set<std::string> held_;           // the names held for editing
  FileHandle next_handle_ = 5;
  bool put_back_ = false;  // a put-back wrote a file this run (or tried to)
};

}  // namespace platform
