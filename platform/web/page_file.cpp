/*
 * Serves the file layer from one string in memory. Hold with `anew` fills it from the page and
 * rewinds, and ReadHeld then walks through it. PutInPlace hands the new records to the page and
 * leaves that string as it was.
 */
#include "platform/web/page_file.h"

#include <algorithm>
#include <cstring>

namespace platform {

int PageHeldFiles::LookAsReader(std::string_view name) {
  return IsPageFile(name) && file_.Bytes() ? 0 : kFileNotFound;
}

int PageHeldFiles::LookAtHeld(std::string_view, std::uint64_t most, FileIdentity&,
                              std::string& bytes, std::uint64_t& size) {
  std::optional<std::string> page_bytes = file_.Bytes();
  if (!page_bytes) return kFileNotFound;
  size = page_bytes->size();
  // `size` stays the whole length when `bytes` is cut: with `most` 100, a 250-byte file gives 100
  // bytes and size 250.
  bytes = page_bytes->substr(0, static_cast<std::size_t>(std::min<std::uint64_t>(size, most)));
  return 0;
}

int PageHeldFiles::Hold(std::string_view name, bool anew) {
  // Without `anew`, both the bytes and the read position stay.
  if (!anew) return 0;
  held_.clear();
  read_ = 0;
  if (!IsPageFile(name)) return kFileNotFound;
  std::optional<std::string> bytes = file_.Bytes();
  if (!bytes) return kFileNotFound;
  held_ = std::move(*bytes);
  return 0;
}

int PageHeldFiles::ReadHeld(std::string_view, std::uint8_t* bytes, std::size_t count,
                            std::size_t& got) {
  // With 10 bytes held and 8 read, a count of 4 gets 2; the next call gets 0, still without an
  // error.
  const std::size_t at = std::min(read_, held_.size());
  got = std::min(count, held_.size() - at);
  std::memcpy(bytes, held_.data() + at, got);
  read_ = at + got;
  return 0;
}

int PageHeldFiles::HeldSize(std::string_view, std::uint64_t& bytes) {
  bytes = held_.size();
  return 0;
}

int PageHeldFiles::ProbeNewCopy(std::string_view name) {
  return IsPageFile(name) ? 0 : kAccessDenied;
}

Change PageHeldFiles::LookForChange(std::string_view, int& error) {
  error = 0;
  return Change::kNone;
}

int PageHeldFiles::MakeNewCopy(std::string_view, CopyPtr& copy, bool& rewrite_in_place) {
  rewrite_in_place = false;
  // Holds none of the new bytes: PutInPlace ignores it and saves `records`.
  copy = std::make_unique<Copy>();
  return 0;
}

int PageHeldFiles::PutInPlace(std::string_view, CopyPtr, const std::string& records,
                              bool& refused) {
  refused = false;
  const PageSaved saved = file_.Save(records);
  if (saved.error != 0) {
    detail_.system_words = saved.words;
    if (!saved.kept.empty()) {
      detail_.records_kept = saved.kept;
      detail_.records_kept_words =
          "offered as a download named " + saved.kept + " (see the browser's downloads)";
    }
  }
  return saved.error;
}

}  // namespace platform
