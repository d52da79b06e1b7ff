// dump: the data file's settings and entries as JSON text, the form that
// load reads back.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "commands/schema.h"
#include "data/menu_data.h"

namespace commands {

// Text bytes as UTF-8, one character per byte: its glyph in the code page in
// use (platform/core/code_page.h), but U+0000 for 00h (on screen a blank
// too), so that no two bytes look alike.
std::string ShownText(std::string_view bytes);

// `bytes` as lower-case hex digits, two a byte.
std::string HexText(std::string_view bytes);

// What dump writes besides the fields the editor shows.
enum class DumpExtent {
  kShown,  // the fields as the editor shows them
  kAll,    // and every byte that hides behind them (schema.h: the _rest keys)
};

// MenuSettings and entries 1 to 90 of MenuTable as JSON: an object with the
// keys of schema.h (pages is LastPageIndex + 1, every number as stored),
// entries a list of 90 objects, texts as the editor shows them (at most 30
// characters, the title 60) in ShownText form; two-space indent and a final
// newline. kAll adds the hidden bytes of each record after its shown keys
// and, last, `after_records`, the file's bytes after record 93
// (`bytes_after_records`, hex as the others).
std::string DumpMenuJson(DumpExtent extent = DumpExtent::kShown,
                         std::string_view after_records = {});

// The object DumpMenuJson writes, of `table` and `settings` (without
// bytes_after_records). Records 1 to 3 of `table` give the hidden bytes.
nlohmann::ordered_json MenuJson(const data::MenuTableType& table,
                                const data::MenuSettingsType& settings, DumpExtent extent);

}  // namespace commands
