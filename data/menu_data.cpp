#include "data/menu_data.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/core/dos_errors.h"
#include "platform/core/pc.h"

namespace data {

MenuTableType MenuTable{};
MenuSettingsType MenuSettings;
DataFileState DataFile;

int ShownPages() { return std::clamp(MenuSettings.LastPageIndex + 1, 1, kMostPages); }

void UseDataFile(std::string_view name, std::string_view shown_name) {
  DataFile.Name = name;
  DataFile.ShownName = shown_name;
}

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

// The steps of the load and the save that can fail, each with its report code.
enum class FileStep {
  kOpen,
  kOpenToRead,    // dump and check: the file is only read
  kCreateAtLoad,  // no file: could it be created?
  kCheckAtLoad,   // a file: could its new copy be created beside it?
  kRead,
  kReadAfterRecords,
  kCloseAtLoad,
  kCreateAtSave,
  kWrite,
  kWriteAfterRecords,
  kCloseAtSave,
};

// The SSSS of the fatal report for a step.
std::uint16_t StepCode(FileStep step) {
  switch (step) {
    case FileStep::kOpen:
    case FileStep::kOpenToRead:
      return kOpenStep;
    case FileStep::kCreateAtLoad:
    case FileStep::kCheckAtLoad:
    case FileStep::kCreateAtSave:
      return kCreateStep;
    case FileStep::kRead:
    case FileStep::kReadAfterRecords:
      return kReadStep;
    case FileStep::kWrite:
    case FileStep::kWriteAfterRecords:
      return kWriteStep;
    case FileStep::kCloseAtLoad:
    case FileStep::kCloseAtSave:
      return kCloseStep;
  }
  return 0;
}

// `number` with a comma between each three digits: 16777216 as "16,777,216".
std::string WithCommas(std::uint64_t number) {
  // Built front to back: an insert into the string itself makes GCC 12 warn
  // falsely (-Wrestrict) inside libstdc++ in optimised builds.
  const std::string digits = std::to_string(number);
  std::string grouped;
  for (std::size_t at = 0; at < digits.size(); ++at) {
    if (at > 0 && (digits.size() - at) % 3 == 0) grouped += ',';
    grouped += digits[at];
  }
  return grouped;
}

const std::string kRecordsWord = std::to_string(kRecordCount);  // "93"

// The data file is read from standard input (dump -, check -).
bool FromStandardInput() { return DataFile.Name == "-"; }

// The data file as the plain-language lines name it.
std::string DataFileWords() {
  if (!DataFile.ShownName.empty()) return DataFile.ShownName;
  return DataFile.Name + " in the current directory";
}

// What a DOS error number means, in a few plain words; `detail` adds what the
// platform knows of it.
std::string CauseWords(int number, const platform::ErrorDetail& detail) {
  const std::string& words = detail.system_words;
  switch (number) {
    case platform::kFileNotFound:
      return "the file or a directory on its path was not found";
    case platform::kPathNotFound:
      if (!words.empty()) return "the path was not found: " + words;
      return "the path was not found (a directory on it is missing, a file stands where a "
             "directory should be, or links loop)";
    case platform::kTooManyOpenFiles:
      return "too many files are open";
    case platform::kAccessDenied:
      if (!words.empty()) return "access denied: " + words;
      return "access denied (the file or its directory may not be written, or a directory "
             "bears the name)";
    case platform::kInvalidHandle:
      return "invalid file handle (a fault of this program: please report it)";
    case platform::kNotEnoughMemory:
      return "not enough memory";
    case platform::kSharingViolation:
      return "sharing violation: another program is editing it" +
             (detail.holder > 0 ? " (process " + std::to_string(detail.holder) + ")"
                                : std::string());
    case platform::kLockViolation:
      if (!words.empty()) return "lock violation: " + words;
      return "lock violation";
    case platform::kFileExists:
      return "the name is already taken";
    case platform::kDiskReadError:
      return "the file ends before the record is complete (a whole data file has " +
             WithCommas(kFileSize) + " bytes)";
    case platform::kDiskWriteError:
      if (!words.empty()) return "write error: " + words;
      return "the disk is full";
    case platform::kDiskWriteProtected:
      return "the disk is write-protected (a read-only file system)";
    case platform::kGeneralFailure:
      if (!words.empty()) return "general failure: " + words;
      return "the device reported an input/output error";
    default:
      return "system error " + std::to_string(number);
  }
}

// What to do about a failure to write, by its cause.
std::string WriteAdvice(int number, const platform::ErrorDetail& detail) {
  switch (number) {
    case platform::kAccessDenied:
      return " Make the file and its directory writable before editing again.";
    case platform::kDiskWriteError:
      if (!detail.system_words.empty()) {
        return " Make room for the file (its size limit or the disk quota) before editing again.";
      }
      return " Free some disk space before editing again.";
    case platform::kDiskWriteProtected:
      return " Make the disk writable before editing again.";
    default:
      return " Check the disk before editing again.";
  }
}

// The plain-language line of a failed step of the save (from the creation
// of its new copy on).
std::string SaveFailureDetail(FileStep step, int number, int record,
                              const platform::ErrorDetail& detail) {
  const std::string file = DataFileWords();
  const std::string cause = CauseWords(number, detail);
  if (!detail.records_kept.empty()) {
    return file + " was left as another program left it during this run (" + cause +
           "). The changes of this run were saved in the new file " +
           detail.records_kept + " instead. Compare the two and keep the one you want.";
  }
  std::string lost =
      " The file on disk was left as it was before this run; the changes of this run were not "
      "saved.";
  if (!detail.old_kept.empty()) {
    lost = " The file may be damaged: its contents from before this run are kept in " +
           detail.old_kept + "; copy them back over it. The changes of this run were not saved.";
  }
  switch (step) {
    case FileStep::kCreateAtSave:
      return file + " could not be saved: its new copy could not be created: " + cause + "." +
             lost + WriteAdvice(number, detail);
    case FileStep::kWrite:
      return file + " could not be saved: writing record " + std::to_string(record) +
             " of " + kRecordsWord + " failed: " + cause + "." + lost + WriteAdvice(number, detail);
    case FileStep::kWriteAfterRecords:
      return file + " could not be saved: writing the bytes after its " + kRecordsWord +
             " records failed: " + cause + "." + lost + WriteAdvice(number, detail);
    default:
      return file + " could not be saved: its new copy could not be flushed to disk and put in "
                    "the old one's place: " +
             cause + "." + lost + WriteAdvice(number, detail);
  }
}

// What to do when the file could not be opened for editing, by its cause.
std::string OpenAdvice(int number, const platform::ErrorDetail& detail) {
  if (detail.cut_short) return "";  // the cause says who can help
  switch (number) {
    case platform::kPathNotFound:
      return " Check the path (make the missing directory), then start again.";
    case platform::kTooManyOpenFiles:
      return " Close some programs (or raise the limit on open files), then start again.";
    case platform::kDiskWriteProtected:
      return " Make the disk writable, or copy the file to one that is, then start again.";
    default:
      return " Make it a file you may read and write, or move it away to start with an empty "
             "one.";
  }
}

// The plain-language line of the fatal report: which file, what happened,
// what to do. `record` is 1 to 93 for a read or write, 0 otherwise.
std::string FailureDetail(FileStep step, int number, int record,
                          const platform::ErrorDetail& detail) {
  const std::string file = DataFileWords();
  const std::string cause = CauseWords(number, detail);
  switch (step) {
    case FileStep::kOpen:
      if (number == platform::kSharingViolation) {
        return file + " could not be opened: " + cause +
               (DataFile.WaitedForHolder ? ", still after waiting for it" : "") +
               ". Nothing was changed. Finish the other program first, then start again.";
      }
      return file + " could not be opened for reading and writing: " + cause +
             ". Nothing was changed." + OpenAdvice(number, detail);
    case FileStep::kOpenToRead:
      return file + " could not be opened for reading: " +
             (number == 5 && detail.system_words.empty()
                  ? "access denied (the file may not be read, or a directory bears the name)"
                  : cause) +
             ". Nothing was changed.";
    case FileStep::kCreateAtLoad:
      return file + " does not exist and could not be created: " + cause +
             ". Nothing was changed." +
             (number == platform::kDiskWriteError ? " Free some disk space, then start again."
                            : " Start the editor in a directory you may write to.");
    case FileStep::kCheckAtLoad:
      return file + " could not be edited: the new copy that the save writes beside it could "
                    "not be created: " +
             cause + ". Nothing was changed." +
             (number == platform::kDiskWriteError ? " Free some disk space, then start again."
                            : " Make its directory writable, then start again.");
    case FileStep::kRead:
      if (FromStandardInput()) {
        return file + " could not be read at record " + std::to_string(record) + " of " +
               kRecordsWord + ": " + cause + ". Give it a whole data file.";
      }
      return file + " could not be read at record " + std::to_string(record) + " of " +
             kRecordsWord + ": " + cause +
             ". The file was left as it was. If it is damaged, restore it from a backup, or move "
             "it away to start with an empty one.";
    case FileStep::kReadAfterRecords:
      if (number == platform::kNotEnoughMemory) {
        return file + " could not be read: it has more than " +
               WithCommas(kMostBytesAfterRecords) + " bytes after its " + kRecordsWord +
               " records, more than are read. Nothing was changed.";
      }
      return file + " could not be read after its " + kRecordsWord + " records: " + cause +
             ". Nothing was changed.";
    case FileStep::kCloseAtLoad:
      return file + " could not be closed after reading: " + cause +
             ". Nothing was changed. Check the disk, then start the editor again.";
    default:
      return SaveFailureDetail(step, number, record, detail);
  }
}

// Ends the program with the fatal report of a failed step.
[[noreturn]] void FileFailure(FileStep step, int number, int record = 0) {
  const platform::Machine& pc = platform::Pc();
  const std::string detail = FailureDetail(step, number, record, pc.files->ExtendedError());
  platform::EndWithRunError(number, StepCode(step), static_cast<std::uint16_t>(record), detail);
}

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

// Opens the data file as `mode` asks; another program's hold (32) is waited
// out while DataFile.WaitForHolder says so. The DOS error number, 0 when open.
int OpenDataFile(platform::OpenMode mode, platform::FileHandle& handle) {
  platform::DosFiles& files = *platform::Pc().files;
  DataFile.WaitedForHolder = false;
  for (;;) {
    const int opened = files.OpenExisting(DataFile.Name, mode, handle);
    if (opened != platform::kSharingViolation || DataFile.WaitForHolder == nullptr) return opened;
    if (!DataFile.WaitForHolder()) {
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

// Reads the 93 records of the open file into MenuTable, notes the bytes after
// them and closes it; a failure ends the program.
void ReadOpenFile(platform::FileHandle handle) {
  platform::DosFiles& files = *platform::Pc().files;
  for (int k = 1; k <= kRecordCount; ++k) {
    if (const int result = files.ReadRecord(handle, MenuTable[k].Bytes)) {
      files.Abandon(handle);
      FileFailure(FileStep::kRead, result, k);
    }
  }
  std::uint64_t size = 0;
  if (const int result = files.FileSize(handle, size)) {
    files.Abandon(handle);
    FileFailure(FileStep::kRead, result);
  }
  DataFile.BytesAfterRecords = size - std::min<std::uint64_t>(size, kFileSize);
  if (DataFile.ReadsAfterRecords) ReadAfterRecords(handle);
  CopyRecordsToSettings();
  if (const int result = files.Close(handle)) FileFailure(FileStep::kCloseAtLoad, result);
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

void LoadMenuData(platform::OpenMode mode) {
  platform::DosFiles& files = *platform::Pc().files;
  platform::FileHandle handle = 0;
  const bool editing = mode == platform::OpenMode::kEdit;
  const int opened = OpenDataFile(mode, handle);
  DataFile.BytesAfterRecords = 0;
  DataFile.AfterRecords.clear();
  DataFile.Fresh = false;
  if (opened == platform::kFileNotFound && editing) {
    // No data file: the save makes it. Until then nothing is left on disk.
    if (const int result = files.CheckReplace(DataFile.Name)) {
      FileFailure(FileStep::kCreateAtLoad, result);
    }
    StartNewFile();
    return;
  }
  if (opened != 0) FileFailure(editing ? FileStep::kOpen : FileStep::kOpenToRead, opened);
  if (const int result = editing ? files.CheckReplace(DataFile.Name) : 0) {
    files.Abandon(handle);
    FileFailure(FileStep::kCheckAtLoad, result);
  }
  ReadOpenFile(handle);
}

void PreviewMenuData() {
  platform::FileHandle handle = 0;
  const int opened = OpenDataFile(platform::OpenMode::kReadOnly, handle);
  DataFile.BytesAfterRecords = 0;
  DataFile.AfterRecords.clear();
  DataFile.Fresh = false;
  if (opened == platform::kFileNotFound) {
    StartNewFile();
    return;
  }
  if (opened != 0) FileFailure(FileStep::kOpenToRead, opened);
  ReadOpenFile(handle);
}

bool LoadWholeMenuData(std::uint64_t& size) {
  platform::DosFiles& files = *platform::Pc().files;
  platform::FileHandle handle = 0;
  DataFile.BytesAfterRecords = 0;
  DataFile.AfterRecords.clear();
  if (const int opened = OpenDataFile(platform::OpenMode::kReadOnly, handle)) {
    FileFailure(FileStep::kOpenToRead, opened);
  }
  if (const int result = files.FileSize(handle, size)) {
    files.Abandon(handle);
    FileFailure(FileStep::kRead, result);
  }
  if (size < kFileSize) {
    files.Abandon(handle);
    return false;
  }
  ReadOpenFile(handle);
  return true;
}

bool LoadMenuBytes(std::string_view first_bytes, std::uint64_t size) {
  if (size < kFileSize || first_bytes.size() < kFileSize) return false;
  for (int k = 1; k <= kRecordCount; ++k) {
    const std::string_view record = first_bytes.substr((k - 1) * kRecordSize, kRecordSize);
    std::copy(record.begin(), record.end(), MenuTable[k].Bytes);
  }
  DataFile.BytesAfterRecords = size - kFileSize;
  DataFile.AfterRecords.clear();
  if (DataFile.ReadsAfterRecords) {
    if (DataFile.BytesAfterRecords > kMostBytesAfterRecords) {
      FileFailure(FileStep::kReadAfterRecords, platform::kNotEnoughMemory);
    }
    // At most kMostBytesAfterRecords: a size_t on any host.
    DataFile.AfterRecords =
        first_bytes.substr(kFileSize, static_cast<std::size_t>(DataFile.BytesAfterRecords));
  }
  CopyRecordsToSettings();
  return true;
}

void FailShortFile(std::uint64_t size) {
  FileFailure(FileStep::kRead, platform::kDiskReadError, static_cast<int>(size / kRecordSize) + 1);
}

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
