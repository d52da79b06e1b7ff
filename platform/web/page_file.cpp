#include "platform/web/page_file.h"

#include <algorithm>
#include <cstring>

#include "platform/core/dos_errors.h"

namespace platform {

PageDosFiles::Open* PageDosFiles::Find(FileHandle handle) {
  const auto found = open_.find(handle);
  return found == open_.end() ? nullptr : &found->second;
}

int PageDosFiles::OpenExisting(std::string_view name, OpenMode, FileHandle& handle) {
  detail_ = {};
  if (!IsPageFile(name)) return kFileNotFound;
  std::optional<std::string> bytes = file_.Bytes();
  if (!bytes) return kFileNotFound;
  handle = next_handle_++;
  open_[handle] = Open{false, std::move(*bytes), 0};
  return 0;
}

int PageDosFiles::CheckReplace(std::string_view name) {
  detail_ = {};
  return IsPageFile(name) ? 0 : kAccessDenied;
}

int PageDosFiles::BeginReplace(std::string_view name, FileHandle& handle) {
  if (const int error = CheckReplace(name)) return error;
  handle = next_handle_++;
  open_[handle] = Open{true, {}, 0};
  return 0;
}

int PageDosFiles::ReadRecord(FileHandle handle, std::uint8_t* record) {
  std::size_t got = 0;
  if (const int error = ReadBytes(handle, record, kRecordBytes, got)) return error;
  return got == kRecordBytes ? 0 : kDiskReadError;
}

int PageDosFiles::ReadBytes(FileHandle handle, std::uint8_t* bytes, std::size_t count,
                            std::size_t& got) {
  got = 0;
  Open* file = Find(handle);
  if (file == nullptr || file->writing) return kInvalidHandle;
  got = std::min(count, file->bytes.size() - file->read);
  std::memcpy(bytes, file->bytes.data() + file->read, got);
  file->read += got;
  return 0;
}

int PageDosFiles::FileSize(FileHandle handle, std::uint64_t& bytes) {
  const Open* file = Find(handle);
  if (file == nullptr) return kInvalidHandle;
  bytes = file->bytes.size();
  return 0;
}

int PageDosFiles::WriteRecord(FileHandle handle, const std::uint8_t* record) {
  return WriteBytes(handle, record, kRecordBytes);
}

int PageDosFiles::WriteBytes(FileHandle handle, const std::uint8_t* bytes, std::size_t count) {
  Open* file = Find(handle);
  if (file == nullptr || !file->writing) return kInvalidHandle;
  file->bytes.append(reinterpret_cast<const char*>(bytes), count);
  return 0;
}

int PageDosFiles::Close(FileHandle handle) {
  Open* file = Find(handle);
  if (file == nullptr) return 0;
  const Open closed = std::move(*file);
  open_.erase(handle);
  if (!closed.writing) return 0;
  detail_ = {};
  std::string kept;
  const int error = file_.Save(closed.bytes, kept);
  if (error == kLockViolation) {
    detail_.records_kept = kept;
    detail_.system_words = "the file was changed on disk since it was opened";
  }
  return error;
}

void PageDosFiles::Abandon(FileHandle handle) { open_.erase(handle); }

}  // namespace platform
