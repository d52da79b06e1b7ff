// The data file TNV_DATA.DAT: 93 records of 93 bytes, its in-memory table and
// the working settings, and the load and the save that move them to and from disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "data/data_file.h"
#include "platform/core/pc.h"
#include "text/bounded_text.h"

namespace data {

inline constexpr std::size_t kEntryTextLength = 30;  // most characters of an entry's field
inline constexpr std::size_t kTitleLength = 60;      // most characters of the title
using EntryText = text::BoundedText<kEntryTextLength>;
using TitleText = text::BoundedText<kTitleLength>;

// Records 4 to 93: one menu entry.
struct MenuEntry {
  EntryText Description;
  EntryText ProgramPath;
  EntryText ProgramFile;
};

// Record 2: the title, then carried bytes.
struct TitleRecord {
  TitleText SystemTitle;
  std::uint8_t carried[32];
};

// One 93-byte record, seen by its number: colours (1), title (2), numbers (3)
// or an entry (4 to 93). Records 1 and 3 hold 16-bit numbers, low byte first:
// read them with GetWord/SetWord.
union MenuRecord {
  std::uint8_t Bytes[kRecordSize];
  TitleRecord Title;
  MenuEntry Entry;
};
static_assert(sizeof(MenuRecord) == kRecordSize);
static_assert(sizeof(MenuEntry) == kRecordSize);

// The 16-bit signed number at `offset` of a record.
std::int16_t GetWord(const MenuRecord& record, std::size_t offset);
void SetWord(MenuRecord& record, std::size_t offset, std::int16_t value);

// Record offsets of the settings.
inline constexpr std::size_t kBorderColorOffset = 0;       // record 1
inline constexpr std::size_t kDescriptionColorOffset = 2;  // record 1
inline constexpr std::size_t kNumberColorOffset = 4;       // record 1
inline constexpr std::size_t kTitleColorOffset = 6;        // record 1
inline constexpr std::size_t kStatusColorOffset = 8;       // record 1
inline constexpr std::size_t kScreenDelayOffset = 0;       // record 3
inline constexpr std::size_t kLastPageIndexOffset = 2;     // record 3

// The file's records, numbered 1 to 93.
struct MenuTableType {
  MenuRecord records[kRecordCount];
  // Record k, 1 to 93. Any other number is a fault in the caller.
  MenuRecord& operator[](int k);
};
extern MenuTableType MenuTable;

// Entry n (1 to 90) is record n + 3.
inline constexpr int kFirstEntryRecord = 4;
constexpr int EntryRecord(int n) { return n + kFirstEntryRecord - 1; }

// The working settings. Their initial values are the built-in defaults.
struct MenuSettingsType {
  std::int16_t ScreenDelay = 1;
  std::int16_t LastPageIndex = 1;
  std::int16_t TitleColor = 15;
  std::int16_t StatusColor = 10;
  std::int16_t BorderColor = 12;
  std::int16_t DescriptionColor = 11;
  std::int16_t NumberColor = 14;
  TitleText SystemTitle = text::MakeText<kTitleLength>("Welcome to the Tarnavo Menu system");
};
extern MenuSettingsType MenuSettings;

// The values the editor writes: colours 0 to kLastColor, ScreenDelay 0 to
// kMostScreenDelay minutes (0: never blank), 1 to kMostPages pages of
// kEntriesPerPage entries.
inline constexpr int kLastColor = 15;
inline constexpr int kMostScreenDelay = 99;
inline constexpr int kMostPages = 3;
inline constexpr int kEntriesPerPage = 30;
inline constexpr int kEntryCount = kMostPages * kEntriesPerPage;  // 90
static_assert(kFirstEntryRecord + kEntryCount - 1 == kRecordCount);

// The number of entry pages the menu shows: LastPageIndex + 1, held to 1 to
// kMostPages (a data file may hold any page index; the setting stays as it is).
int ShownPages();

// A data file's bytes already read from elsewhere (standard input): its
// first bytes (its records, or all of a shorter file, and as many after them
// as are wanted) and how many it held in all.
struct GivenBytes {
  std::string_view first;
  std::uint64_t size = 0;
};

// How a load reads the data file. The defaults are the editor's.
struct LoadOptions {
  // kEdit: the file is held and locked until the program ends, and the load
  // first checks that the save will be able to write beside it (or, with no
  // file, that it could create it). kReadOnly: the file is only read.
  platform::OpenMode mode = platform::OpenMode::kEdit;
  // No such file starts an empty table (DataFile.Fresh): the file is then made
  // by the save, and nothing before it. False: it ends the program, error 2.
  bool missing_starts_empty = true;
  // A file too short to hold the 93 records answers whole = false (MenuTable
  // as it was). False: it ends the program, error 100.
  bool short_file_answers = false;
  // Reads the bytes after record 93 into DataFile.AfterRecords (at most
  // kMostBytesAfterRecords; more end the program with error 8).
  bool reads_after_records = false;
  // Asked when another program holds the file (error 32) at the open: true
  // to try again (after a pause of its own), false to fail. None: fail.
  bool (*wait_for_holder)() = nullptr;
  // Loads these bytes instead of opening DataFile.Name (only read). More
  // than kMostBytesAfterRecords after the records end the program with error
  // 8 even where they are not read in, since their count is then unknown.
  const GivenBytes* given = nullptr;
};

// What a load found: whether MenuTable holds the file's 93 records (or the
// empty table of a missing one), and the file's size in bytes (0 for none).
struct LoadResult {
  bool whole = true;
  std::uint64_t size = 0;
};

// Reads the data file into MenuTable and MenuSettings as `options` ask,
// after putting DataFile's record of the last load back to none. Any failure
// ends the program with the fatal report and leaves the file as it was.
LoadResult Load(const LoadOptions& options);
// The editor's load: Load with the default options.
void LoadMenuData();
// The settings into records 1 to 3 of `table` as the save writes them: the
// numbers, and the title as its length byte and characters only, every other
// byte of the records kept.
void StoreSettings(const MenuSettingsType& settings, MenuTableType& table);
// Copies the settings into records 1 to 3 and writes all
// 93 records (and DataFile.AfterRecords after them) to a new file that then
// replaces the file loaded. A failure ends
// the program with the fatal report; the old file is then left as it was.
void SaveMenuData();

// Puts the table (all zero), the settings (defaults) and the data file
// (TNV_DATA.DAT here) back to start-up values.
void ResetMenuData();

}  // namespace data
