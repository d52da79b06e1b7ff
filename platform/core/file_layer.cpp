/*
 * Serves opens, reads, writes and closes through a table keyed by handle, leaving the disk work to
 * the host. A read-only open loads the bytes up front and later reads copy from memory, while an
 * editing open holds the file and reads through the host. A replacement gathers its records in
 * memory; the kind StartReplace gives it decides whether Close swaps in a new copy, rewrites the
 * file in place or keeps the records apart. Those closes look for a change again before the file
 * is overwritten, so the order of their steps matters.
 */
#include "platform/core/file_layer.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "platform/core/dos_errors.h"

namespace platform {

namespace {

// How long a run waits for another run's save or put-back beside the file,
// and how often it looks again meanwhile.
constexpr auto kMostWait = std::chrono::seconds(5);
constexpr auto kWaitStep = std::chrono::milliseconds(20);

}  // namespace

int RetryBounded(const std::function<int(bool last_try)>& attempt) {
  const auto deadline = std::chrono::steady_clock::now() + kMostWait;
  for (;;) {
    // The clock is read before each try, so at least one try is made, and one begun after the
    // deadline is told it is the last. Such a try must not answer kLookAgain, as the loop has no
    // other way out.
    const int result = attempt(std::chrono::steady_clock::now() >= deadline);
    if (result != kLookAgain) return result;
    std::this_thread::sleep_for(kWaitStep);
  }
}

FileHandle FileLayer::Register(OpenFile file) {
  // Numbers count up from 5, and closing a handle does not free its number for the next open.
  const FileHandle handle = next_handle_++;
  open_[handle] = std::move(file);
  return handle;
}

int FileLayer::OpenExisting(std::string_view name, OpenMode mode, FileHandle& handle) {
  Clear();
  OpenFile file;
  file.name = std::string(name);
  if (mode == OpenMode::kReadOnly) {
    const int error = RetryBounded([&](bool last_try) {
      return ReadAround(name, kMostReadBytes, last_try, file.snapshot, file.size);
    });
    if (error != 0) return error;
  } else {
    // Opening again for editing lets go of what was held for the name.
    if (const int error = HoldFile(name, true)) return error;
    file.kind = Kind::kHeldReading;
  }
  handle = Register(std::move(file));
  return 0;
}

int FileLayer::CheckReplace(std::string_view name) {
  Clear();
  const int held = HoldFile(name, false);
  // A missing file is no failure here, since a save may create it.
  if (held != 0 && held != kFileNotFound) return held;
  return host_->ProbeNewCopy(name);
}

int FileLayer::BeginReplace(std::string_view name, FileHandle& handle) {
  Clear();
  // Held back before StartReplace makes anything beside the file. If it fails, this local's
  // destructor lets the stops through again; on success they move into the open file and last
  // until Close or Abandon drops it.
  StopsHeld stops(host_.get());
  OpenFile file;
  if (const int error = StartReplace(name, file)) return error;
  file.stops = std::move(stops);
  handle = Register(std::move(file));
  return 0;
}

int FileLayer::StartReplace(std::string_view name, OpenFile& file) {
  const int held = HoldFile(name, false);
  if (held != 0 && held != kFileNotFound) return held;
  if (const int error = host_->MayReplace(name)) return error;
  file.name = std::string(name);
  int error = 0;
  // Comes before any copy is removed or made, so that a file which is no longer the one loaded
  // leads only to a kept copy.
  file.change = host_->LookForChange(name, error);
  if (error != 0) return error;
  if (file.change != Change::kNone) {
    // Not the file loaded: nothing there is touched; the records get a file of their own.
    file.kind = Kind::kKept;
    return host_->MakeKeptCopy(name, file.copy);
  }
  host_->RemoveAbandonedCopies(name);
  if (held == 0) DiscardUnplacedCopies(name);
  bool rewrite_in_place = false;
  if (const int made = host_->MakeNewCopy(name, file.copy, rewrite_in_place)) return made;
  file.kind = Kind::kNewCopy;
  if (!rewrite_in_place) return 0;
  // Rewritten in place: the recovery copy made now, written at the close.
  file.kind = Kind::kInPlace;
  host_->Detail().in_place = true;
  // No records exist yet, so this tests only the size of the file there; CloseInPlace tests again
  // once the records' length is known.
  if (const int too_large = RefuseTooLargeInPlace(name, 0)) return too_large;
  return host_->MakeRecoveryCopy(name, file.recovery);
}

int FileLayer::ReadRecord(FileHandle handle, std::uint8_t* record) {
  std::size_t got = 0;
  if (const int error = ReadBytes(handle, record, kRecordBytes, got)) return error;
  // A short read is an error even at the end of the file, where ReadBytes itself answers 0 with
  // fewer bytes.
  return got == kRecordBytes ? 0 : kDiskReadError;
}

int FileLayer::ReadBytes(FileHandle handle, std::uint8_t* bytes, std::size_t count,
                         std::size_t& got) {
  Clear();
  got = 0;
  const auto found = open_.find(handle);
  if (found == open_.end()) return kInvalidHandle;
  OpenFile& file = found->second;
  if (file.kind == Kind::kHeldReading) return host_->ReadHeld(file.name, bytes, count, got);
  if (file.kind != Kind::kReading) return kAccessDenied;
  // From what was read at the open.
  const std::size_t at = std::min(file.read_at, file.snapshot.size());
  // With 100 bytes in the snapshot, 90 already read and 30 asked for, this gives 10; the next call
  // gives 0 bytes and still answers 0, which is how a caller sees the end.
  got = std::min(count, file.snapshot.size() - at);
  std::copy_n(file.snapshot.data() + at, got, reinterpret_cast<char*>(bytes));
  file.read_at = at + got;
  return 0;
}

int FileLayer::FileSize(FileHandle handle, std::uint64_t& bytes) {
  Clear();
  const auto found = open_.find(handle);
  if (found == open_.end()) return kInvalidHandle;
  const OpenFile& file = found->second;
  if (file.kind == Kind::kHeldReading) return host_->HeldSize(file.name, bytes);
  // A reader gets the file's full size, which can exceed the snapshot because that stops at
  // kMostReadBytes. A replacement gets the bytes written so far.
  bytes = file.kind == Kind::kReading ? file.size : file.records.size();
  return 0;
}

int FileLayer::WriteRecord(FileHandle handle, const std::uint8_t* record) {
  return WriteBytes(handle, record, kRecordBytes);
}

int FileLayer::WriteBytes(FileHandle handle, const std::uint8_t* bytes, std::size_t count) {
  Clear();
  const auto found = open_.find(handle);
  if (found == open_.end()) return kInvalidHandle;
  OpenFile& file = found->second;
  if (file.kind == Kind::kReading || file.kind == Kind::kHeldReading) return kAccessDenied;
  // Taken before the append, so it is where this block starts in the copy: two writes of 93 bytes
  // go to 0 and 93. The records are gathered for a new copy too, because its close may have to
  // keep them apart or rewrite in place.
  const std::uint64_t offset = file.records.size();
  file.records.append(reinterpret_cast<const char*>(bytes), count);
  if (file.kind != Kind::kNewCopy) return 0;  // written whole at the close
  return host_->WriteCopy(*file.copy, offset, bytes, count);
}

int FileLayer::Close(FileHandle handle) {
  Clear();
  const auto found = open_.find(handle);
  if (found == open_.end()) return kInvalidHandle;
  OpenFile file = std::move(found->second);  // its held-back stops go at the end
  // The handle goes before the work starts, so a failed close ends it too and a second Close
  // answers kInvalidHandle.
  open_.erase(found);
  switch (file.kind) {
    case Kind::kReading:
      return 0;  // read whole at the open
    case Kind::kHeldReading:
      return 0;  // held to the end
    case Kind::kKept:
      return host_->KeepApart(file.name, file.records, file.change, std::move(file.copy));
    case Kind::kInPlace:
      return CloseInPlace(file);
    case Kind::kNewCopy:
      return CloseNewCopy(file);
  }
  return 0;
}

int FileLayer::CloseNewCopy(OpenFile& file) {
  int error = host_->FinishCopy(file.name, *file.copy, file.records);
  const Change change = error == 0 ? host_->LookForChange(file.name, error) : Change::kNone;
  // Either way the finished copy must not take the file's place. An error is returned as it is; a
  // change sends the records to a kept file, with nullptr because none was made at the start.
  if (error != 0 || change != Change::kNone) {
    host_->Remove(file.name, std::move(file.copy));
    if (error != 0) return error;
    return host_->KeepApart(file.name, file.records, change, nullptr);
  }
  bool refused = false;
  const int placed = host_->PutInPlace(file.name, std::move(file.copy), file.records, refused);
  if (!refused) return placed;
  // Not ours to put a file in its place after all: rewritten in place.
  host_->Detail().in_place = true;
  if (const int too_large = RefuseTooLargeInPlace(file.name, file.records.size())) {
    return too_large;
  }
  if (const int made = host_->MakeRecoveryCopy(file.name, file.recovery)) return made;
  std::string old_bytes;
  // Also fills old_bytes, which RewriteInPlace needs to undo a failed write. Until this succeeds
  // the file must not be overwritten.
  if (const int written =
          host_->WriteRecoveryCopy(file.name, *file.recovery, file.records, old_bytes)) {
    return written;
  }
  return RewriteInPlace(file, old_bytes);
}

int FileLayer::CloseInPlace(OpenFile& file) {
  // The recovery copy first, then the old bytes compared with what was loaded
  // once more, just before they are overwritten.
  host_->Detail().in_place = true;
  if (const int error = RefuseTooLargeInPlace(file.name, file.records.size())) {
    host_->Remove(file.name, std::move(file.recovery));
    return error;
  }
  std::string old_bytes;
  if (const int written =
          host_->WriteRecoveryCopy(file.name, *file.recovery, file.records, old_bytes)) {
    return written;
  }
  int error = 0;
  const Change change = host_->LookForChange(file.name, error);
  if (change == Change::kNone && error == 0) return RewriteInPlace(file, old_bytes);
  // The file has not been written yet, so the recovery copy has nothing to undo.
  host_->Remove(file.name, std::move(file.recovery));
  if (error != 0) return error;
  return host_->KeepApart(file.name, file.records, change, nullptr);
}

int FileLayer::RewriteInPlace(OpenFile& file, const std::string& old_bytes) {
  const int error = host_->RewriteHeld(file.name, file.records);
  if (error == 0) {
    host_->Remove(file.name, std::move(file.recovery));
    return 0;
  }
  // The old contents back, from the bytes the copy was written from.
  ErrorDetail failed = host_->Detail();
  // This second rewrite can replace the host's detail, so the first failure's was saved above and
  // is set again below. The caller gets the first error even when the old contents are back, since
  // the save still failed.
  if (host_->RewriteHeld(file.name, old_bytes) == 0) {
    host_->Remove(file.name, std::move(file.recovery));
  } else {
    failed.old_kept = host_->ShownName(file.name, *file.recovery);
  }
  host_->Detail() = failed;
  return error;
}

int FileLayer::RefuseTooLargeInPlace(std::string_view name, std::uint64_t records) {
  std::uint64_t size = 0;
  if (const int error = host_->HeldSize(name, size)) return error;
  // The recovery copy carries both contents, so the longer one counts. The limit is 93 * 93 + 16 *
  // 1024 * 1024 = 16785865 bytes: a file of just that size passes, one byte more is refused.
  if (std::max(size, records) <= kMostInPlaceBytes) return 0;
  host_->Detail().system_words =
      "it has " + std::to_string(std::max(size, records)) + " bytes, more than a save that "
      "rewrites it in place keeps a copy of (" + std::to_string(kMostInPlaceBytes) +
      "); only a save that may replace it (its owner's, or any where its directory is not "
      "sticky) can write a file that long; or cut what follows its records";
  return kAccessDenied;
}

void FileLayer::Abandon(FileHandle handle) {
  const auto found = open_.find(handle);
  // An unknown handle is ignored, so abandoning one already closed does nothing.
  if (found == open_.end()) return;
  OpenFile file = std::move(found->second);
  open_.erase(found);
  // Only the copies beside the file are removed; the name stays held for editing.
  if (file.copy) host_->Remove(file.name, std::move(file.copy));
  if (file.recovery) host_->Remove(file.name, std::move(file.recovery));
}

}  // namespace platform
