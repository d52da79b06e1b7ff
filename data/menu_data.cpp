#include "data/menu_data.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/pc.h"
#include "screen/console.h"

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
  kCloseAtLoad,
  kCreateAtSave,
  kWrite,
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
      return kReadStep;
    case FileStep::kWrite:
      return kWriteStep;
    case FileStep::kCloseAtLoad:
    case FileStep::kCloseAtSave:
      return kCloseStep;
  }
  return 0;
}

// The data file as the plain-language lines name it.
std::string DataFileWords() {
  if (!DataFile.ShownName.empty()) return DataFile.ShownName;
  return DataFile.Name + " in the current directory";
}

// What a DOS error number means, in a few plain words; `detail` adds what the
// platform knows of it.
std::string CauseWords(int number, const platform::ErrorDetail& detail) {
  switch (number) {
    case 2:
      return "the file or a directory on its path was not found";
    case 3:
      if (!detail.system_words.empty()) return "the path was not found: " + detail.system_words;
      return "the path was not found (a directory on it is missing, a file stands where a "
             "directory should be, or links loop)";
    case 4:
      return "too many files are open";
    case 5:
      if (!detail.system_words.empty()) return "access denied: " + detail.system_words;
      return "access denied (the file or its directory may not be written, or a directory "
             "bears the name)";
    case 32:
      return "sharing violation: another program is editing it" +
             (detail.holder > 0 ? " (process " + std::to_string(detail.holder) + ")"
                                : std::string());
    case 33:
      if (!detail.system_words.empty()) return "lock violation: " + detail.system_words;
      return "lock violation";
    case 80:
      return "the name is already taken";
    case 100:
      return "the file ends before the record is complete (a whole data file has 8,649 bytes)";
    case 101:
      return "the disk is full";
    case 150:
      return "the disk is write-protected (a read-only file system)";
    case 152:
      return "the drive is not ready";
    case 162:
      if (!detail.system_words.empty()) return "general failure: " + detail.system_words;
      return "the device reported an input/output error";
    default:
      return "system error " + std::to_string(number);
  }
}

// What to do about a failure to write, by its cause.
std::string WriteAdvice(int number) {
  switch (number) {
    case 5:
      return " Make the file and its directory writable before editing again.";
    case 101:
      return " Free some disk space before editing again.";
    case 150:
      return " Make the disk writable before editing again.";
    default:
      return " Check the disk before editing again.";
  }
}

// The plain-language line of the fatal report: which file, what happened,
// what to do. `record` is 1 to 93 for a read or write, 0 otherwise.
std::string FailureDetail(FileStep step, int number, int record,
                          const platform::ErrorDetail& detail) {
  const std::string file = DataFileWords();
  const std::string cause = CauseWords(number, detail);
  if (!detail.records_kept.empty()) {
    return file + " was changed, replaced or removed by another program during this run (" +
           cause + "), so it was left as that program left it. The changes of this run were "
           "saved in the new file " + detail.records_kept +
           " instead. Compare the two and keep the one you want.";
  }
  std::string lost =
      " The file on disk was left as it was before this run; the changes of this run were not "
      "saved.";
  if (!detail.old_kept.empty()) {
    lost = " The file may be damaged: its contents from before this run are kept in " +
           detail.old_kept + "; copy them back over it. The changes of this run were not saved.";
  }
  switch (step) {
    case FileStep::kOpen:
      if (number == 32) {
        return file + " could not be opened: " + cause +
               ". Nothing was changed. Finish the other program first, then start again.";
      }
      return file + " could not be opened for reading and writing: " + cause +
             ". Nothing was changed. Make it a file you may read and write, or move it away to "
             "start with an empty one.";
    case FileStep::kOpenToRead:
      return file + " could not be opened for reading: " +
             (number == 5 && detail.system_words.empty()
                  ? "access denied (the file may not be read, or a directory bears the name)"
                  : cause) +
             ". Nothing was changed.";
    case FileStep::kCreateAtLoad:
      return file + " does not exist and could not be created: " + cause +
             ". Nothing was changed." +
             (number == 101 ? " Free some disk space, then start again."
                            : " Start the editor in a directory you may write to.");
    case FileStep::kCheckAtLoad:
      return file + " could not be edited: the new copy that the save writes beside it could "
                    "not be created: " +
             cause + ". Nothing was changed." +
             (number == 101 ? " Free some disk space, then start again."
                            : " Make its directory writable, then start again.");
    case FileStep::kRead:
      return file + " could not be read at record " + std::to_string(record) + " of 93: " + cause +
             ". The file was left as it was. If it is damaged, restore it from a backup, or move "
             "it away to start with an empty one.";
    case FileStep::kCloseAtLoad:
      return file + " could not be closed after reading: " + cause +
             ". Nothing was changed. Check the disk, then start the editor again.";
    case FileStep::kCreateAtSave:
      return file + " could not be saved: its new copy could not be created: " + cause + "." +
             lost + WriteAdvice(number);
    case FileStep::kWrite:
      return file + " could not be saved: writing record " + std::to_string(record) +
             " of 93 failed: " + cause + "." + lost + WriteAdvice(number);
    case FileStep::kCloseAtSave:
      return file + " could not be saved: its new copy could not be flushed to disk and put in "
                    "the old one's place: " +
             cause + "." + lost + WriteAdvice(number);
  }
  return file;
}

// Ends the program with the fatal report of a failed step.
[[noreturn]] void FileFailure(FileStep step, int number, int record = 0) {
  const platform::Machine& pc = platform::Pc();
  const std::string detail = FailureDetail(step, number, record, pc.files->ExtendedError());
  pc.termination->RunError(number, StepCode(step), static_cast<std::uint16_t>(record), detail);
  std::abort();  // not reached: RunError ends the program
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
  for (;;) {
    const int opened = files.OpenExisting(DataFile.Name, mode, handle);
    if (opened != 32 || DataFile.WaitForHolder == nullptr || !DataFile.WaitForHolder()) {
      return opened;
    }
  }
}

// The table and settings of a data file that does not exist yet: the file the
// editor saves after a fresh start, so that every way of making a file makes
// the same bytes.
void StartNewFile() {
  MenuTable = {};
  MenuSettings = {};
  CopySettingsToRecords();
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
  if (opened == 2 && editing) {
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
  if (opened == 2) {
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
  CopyRecordsToSettings();
  return true;
}

void FailShortFile(std::uint64_t size) {
  FileFailure(FileStep::kRead, 100, static_cast<int>(size / kRecordSize) + 1);
}

void SaveMenuData() {
  screen::ClearScreen();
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
  if (const int result = files.Close(handle)) FileFailure(FileStep::kCloseAtSave, result);
}

void ResetMenuData() {
  MenuTable = {};
  MenuSettings = {};
  DataFile = {};
}

}  // namespace data
