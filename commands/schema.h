// The JSON form of the data file, as dump writes it and load and check read
// it: one table of keys, in the order dump writes them.
#pragma once

#include <cstdint>

#include "data/menu_data.h"

namespace commands {

using data::kEntryCount;

// Top-level keys.
inline constexpr const char* kBorderColorKey = "border_color";
inline constexpr const char* kDescriptionColorKey = "description_color";
inline constexpr const char* kNumberColorKey = "number_color";
inline constexpr const char* kTitleColorKey = "title_color";
inline constexpr const char* kStatusColorKey = "status_color";
inline constexpr const char* kSystemTitleKey = "system_title";
inline constexpr const char* kScreenDelayKey = "screen_delay";
inline constexpr const char* kPagesKey = "pages";
inline constexpr const char* kEntriesKey = "entries";
// The keys of one entry object.
inline constexpr const char* kNumberKey = "number";
inline constexpr const char* kDescriptionKey = "description";
inline constexpr const char* kProgramPathKey = "program_path";
inline constexpr const char* kProgramFileKey = "program_file";

// The bytes plain dump hides, as dump --all writes them (hex strings): the
// rest of records 1 and 3 after their numbers, and for each text "KEY_rest"
// (its field's bytes after the characters shown; for the title, on to the
// end of record 2) and "KEY_length" (a length byte above the field's
// maximum, written only then). Last, the bytes after record 93 (which a
// save writes only where a load gives them).
inline constexpr const char* kRecord1RestKey = "record_1_rest";
inline constexpr const char* kRecord3RestKey = "record_3_rest";
inline constexpr const char* kBytesAfterRecordsKey = "bytes_after_records";
inline constexpr const char* kRestSuffix = "_rest";
inline constexpr const char* kLengthSuffix = "_length";
// The first byte of record 1 and of record 3 after their numbers.
inline constexpr std::size_t kRecord1RestOffset = 10;
inline constexpr std::size_t kRecord3RestOffset = 4;

// The colour settings of record 1, in file order.
struct ColorKey {
  const char* key;
  std::int16_t data::MenuSettingsType::*setting;
};
inline constexpr ColorKey kColorKeys[] = {
    {kBorderColorKey, &data::MenuSettingsType::BorderColor},
    {kDescriptionColorKey, &data::MenuSettingsType::DescriptionColor},
    {kNumberColorKey, &data::MenuSettingsType::NumberColor},
    {kTitleColorKey, &data::MenuSettingsType::TitleColor},
    {kStatusColorKey, &data::MenuSettingsType::StatusColor},
};

// The three texts of an entry, in file order; path and file are stored in
// capitals.
struct EntryTextKey {
  const char* key;
  data::EntryText data::MenuEntry::*field;
  bool capitals;
};
inline constexpr EntryTextKey kEntryTextKeys[] = {
    {kDescriptionKey, &data::MenuEntry::Description, false},
    {kProgramPathKey, &data::MenuEntry::ProgramPath, true},
    {kProgramFileKey, &data::MenuEntry::ProgramFile, true},
};

}  // namespace commands
