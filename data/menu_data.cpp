#include "data/menu_data.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "data/file_failure.h"
#include "platform/core/dos_errors.h"
#include "platform/core/pc.h"

namespace data {

MenuTableType MenuTable{};
MenuSettingsType MenuSettings;

int ShownPages() { return std::clamp(MenuSettings.LastPageIndex + 1, 1, kMostPages); }

MenuRecord& MenuTableType::operator[](int k) {
  if (k < 1 || k > kRecordCount) std::abort();
  return records[k - 1];
}

std::int16_t GetWord(const MenuRecord& record, std::size_t offset) {
  return static_cast<std::int16_t>(record.Bytes[offset] | record.Bytes[offset + 1] << 8);
}

void SetWord(MenuRecord& record, std::size_t offset, std::int16_t value) {
  const auto bits = static_cast<std::uint16_t>(value);
  record.Bytes[offset] = static_cast<std::uint8_t>(bits & 0xFF);
  record.Bytes[offset + 1] = static_cast<std::uint8_t>(bits >> 8);
}

namespace {

// Records 1 to 3 into the working settings. A stored title length above 60
// counts as 60, so the title is saved back with 60.
void CopyRecordsToSettings() {
  MenuSettings.BorderColor = GetWord(MenuTable[1], kBorderColorOffset);
  MenuSettings.DescriptionColor = GetWord(MenuTable[1], kDescriptionColorOffset);
  MenuSettings.NumberColor = GetWord(MenuTable[1], kNumberColorOffset);
  MenuSettings.TitleColor = GetWord(MenuTable[1], kTitleColorOffset);
  MenuSettings.StatusColor = GetWord(MenuTable[1], kStatusColorOffset);
  MenuSettings.SystemTitle = MenuTable[2].Title.SystemTitle;
  MenuSettings.SystemTitle.SetLength(MenuSettings.SystemTitle.Length());
  MenuSettings.ScreenDelay = GetWord(MenuTable[3], kScreenDelayOffset);
  MenuSettings.LastPageIndex = GetWord(MenuTable[3], kLastPageIndexOffset);
}

// The working settings into records 1 to 3 (StoreSettings).
void CopySettingsToRecords() { StoreSettings(MenuSettings, MenuTable); }

// Puts the data file's state back to "nothing loaded", as every load starts.
void ForgetLoadedFile() {
  DataFile.BytesAfterRecords = 0;
  DataFile.AfterRecords.clear();
  DataFile.Fresh = false;
  DataFile.WaitedForHolder = false;
}

// Opens the data file as `options` ask; another program's hold (32) is
// waited out while their wait_for_holder says so. The DOS error number, 0
// when open.
int OpenDataFile(const LoadOptions& options, platform::FileHandle& handle) {
  platform::DosFiles& files = *platform::Pc().files;
  for (;;) {
    const int opened = files.OpenExisting(DataFile.Name, options.mode, handle);
    if (opened != platform::kSharingViolation || options.wait_for_holder == nullptr) return opened;
    if (!options.wait_for_holder()) {
      DataFile.WaitedForHolder = true;
      return opened;
    }
  }
}

// The table of a data file that does not exist yet: all zero, the settings
// kept at their defaults; the save makes the file.
void StartNewFile() {
  MenuTable = {};
  DataFile.Fresh = true;
}

// Reads DataFile.BytesAfterRecords bytes after the records of the open file
// into DataFile.AfterRecords; a failure (or too many) ends the program.
void ReadAfterRecords(platform::FileHandle handle) {
  platform::DosFiles& files = *platform::Pc().files;
  if (DataFile.BytesAfterRecords > kMostBytesAfterRecords) {
    files.Abandon(handle);
    FileFailure(FileStep::kReadAfterRecords, platform::kNotEnoughMemory);
  }
  std::string& bytes = DataFile.AfterRecords;
  bytes.assign(static_cast<std::size_t>(DataFile.BytesAfterRecords), '\0');
  std::size_t got = 0;
  if (const int result =
          files.ReadBytes(handle, reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size(), got)) {
    files.Abandon(handle);
    FileFailure(FileStep::kReadAfterRecords, result);
  }
  bytes.resize(got);  // the file was cut meanwhile: what is there
}

// The size of the open file in bytes; a failure ends the program.
std::uint64_t OpenFileSize(platform::FileHandle handle) {
  platform::DosFiles& files = *platform::Pc().files;
  std::uint64_t size = 0;
  if (const int result = files.FileSize(handle, size)) {
    files.Abandon(handle);
    FileFailure(FileStep::kRead, result);
  }
  return size;
}

// Reads the 93 records of the open file into MenuTable, notes the bytes after
// them (and reads them in where `options` ask) and closes it: the file's
// size. A failure ends the program.
std::uint64_t ReadOpenFile(platform::FileHandle handle, const LoadOptions& options) {
  platform::DosFiles& files = *platform::Pc().files;
  for (int k = 1; k <= kRecordCount; ++k) {
    if (const int result = files.ReadRecord(handle, MenuTable[k].Bytes)) {
      files.Abandon(handle);
      FileFailure(FileStep::kRead, result, k);
    }
  }
  const std::uint64_t size = OpenFileSize(handle);
  DataFile.BytesAfterRecords = size - std::min<std::uint64_t>(size, kFileSize);
  if (options.reads_after_records) ReadAfterRecords(handle);
  CopyRecordsToSettings();
  if (const int result = files.Close(handle)) FileFailure(FileStep::kCloseAtLoad, result);
  return size;
}

// Ends the program with the fatal report of a read that met the end of a
// file of `size` bytes, as a read of the file itself does.
[[noreturn]] void FailShortFile(std::uint64_t size) {
  FileFailure(FileStep::kRead, platform::kDiskReadError, static_cast<int>(size / kRecordSize) + 1);
}

// Load from the bytes `options` hand in.
LoadResult LoadGivenBytes(const LoadOptions& options) {
  const std::string_view first = options.given->first;
  const std::uint64_t size = options.given->size;
  if (size < kFileSize || first.size() < kFileSize) {
    if (!options.short_file_answers) FailShortFile(size);
    return {false, size};
  }
  for (int k = 1; k <= kRecordCount; ++k) {
    const std::string_view record = first.substr((k - 1) * kRecordSize, kRecordSize);
    std::copy(record.begin(), record.end(), MenuTable[k].Bytes);
  }
  DataFile.BytesAfterRecords = size - kFileSize;
  // More than a load reads were not read in at all, so their count is not
  // known: such a file ends the program whether their bytes were asked for or not.
  if (DataFile.BytesAfterRecords > kMostBytesAfterRecords) {
    FileFailure(FileStep::kReadAfterRecords, platform::kNotEnoughMemory);
  }
  if (options.reads_after_records) {
    // At most kMostBytesAfterRecords: a size_t on any host.
    DataFile.AfterRecords =
        first.substr(kFileSize, static_cast<std::size_t>(DataFile.BytesAfterRecords));
  }
  CopyRecordsToSettings();
  return {true, size};
}

// Load from the data file named by DataFile.Name.
LoadResult LoadNamedFile(const LoadOptions& options) {
  platform::DosFiles& files = *platform::Pc().files;
  platform::FileHandle handle = 0;
  const bool editing = options.mode == platform::OpenMode::kEdit;
  const int opened = OpenDataFile(options, handle);
  if (opened == platform::kFileNotFound && options.missing_starts_empty) {
    // No data file: the save makes it. Until then nothing is left on disk.
    if (const int result = editing ? files.CheckReplace(DataFile.Name) : 0) {
      FileFailure(FileStep::kCreateAtLoad, result);
    }
    StartNewFile();
    return {true, 0};
  }
  if (opened != 0) FileFailure(editing ? FileStep::kOpen : FileStep::kOpenToRead, opened);
  if (const int result = editing ? files.CheckReplace(DataFile.Name) : 0) {
    files.Abandon(handle);
    FileFailure(FileStep::kCheckAtLoad, result);
  }
  if (options.short_file_answers) {
    const std::uint64_t size = OpenFileSize(handle);
    if (size < kFileSize) {
      files.Abandon(handle);
      return {false, size};
    }
  }
  return {true, ReadOpenFile(handle, options)};
}

}  // namespace

void StoreSettings(const MenuSettingsType& settings, MenuTableType& table) {
  SetWord(table[1], kBorderColorOffset, settings.BorderColor);
  SetWord(table[1], kDescriptionColorOffset, settings.DescriptionColor);
  SetWord(table[1], kNumberColorOffset, settings.NumberColor);
  SetWord(table[1], kTitleColorOffset, settings.TitleColor);
  SetWord(table[1], kStatusColorOffset, settings.StatusColor);
  table[2].Title.SystemTitle.Assign(settings.SystemTitle);
  // The length byte as the setting holds it: at most 60 once loaded, more
  // only where a load gave the stored byte back on purpose.
  table[2].Title.SystemTitle.length = settings.SystemTitle.length;
  SetWord(table[3], kScreenDelayOffset, settings.ScreenDelay);
  SetWord(table[3], kLastPageIndexOffset, settings.LastPageIndex);
}

LoadResult Load(const LoadOptions& options) {
  ForgetLoadedFile();
  return options.given != nullptr ? LoadGivenBytes(options) : LoadNamedFile(options);
}

void LoadMenuData() { Load({}); }

void SaveMenuData() {
  CopySettingsToRecords();
  platform::DosFiles& files = *platform::Pc().files;
  platform::FileHandle handle = 0;
  if (const int result = files.BeginReplace(DataFile.Name, handle)) {
    FileFailure(FileStep::kCreateAtSave, result);
  }
  for (int k = 1; k <= kRecordCount; ++k) {
    if (const int result = files.WriteRecord(handle, MenuTable[k].Bytes)) {
      files.Abandon(handle);
      FileFailure(FileStep::kWrite, result, k);
    }
  }
  const std::string& after = DataFile.AfterRecords;
  if (!after.empty()) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(after.data());
    if (const int result = files.WriteBytes(handle, bytes, after.size())) {
      files.Abandon(handle);
      FileFailure(FileStep::kWriteAfterRecords, result);
    }
  }
  if (const int result = files.Close(handle)) FileFailure(FileStep::kCloseAtSave, result);
}

void ResetMenuData() {
  MenuTable = {};
  MenuSettings = {};
  DataFile = {};
}

}  // namespace data
