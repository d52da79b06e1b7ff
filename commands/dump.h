// dump: the data file's settings and entries as JSON text, the form that
// load reads back.
#pragma once

#include <string>
#include <string_view>

#include "data/menu_data.h"

namespace commands {

using data::kEntryCount;

// The keys of the JSON text, in the order dump writes them.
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

// Text bytes as UTF-8, one character per byte: its code page 437 glyph, but
// U+0000 for 00h (on screen a blank too), so that no two bytes look alike.
std::string ShownText(std::string_view bytes);

// MenuSettings and entries 1 to 90 of MenuTable as JSON: an object with the
// keys above (pages is LastPageIndex + 1, every number as stored), entries a
// list of 90 objects, texts as the editor shows them (at most 30 characters,
// the title 60) in ShownText form; two-space indent and a final newline.
std::string DumpMenuJson();

}  // namespace commands
