// load: sets the fields that a JSON text names, each checked as the editor's
// dialogs check it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "data/menu_data.h"

namespace commands {

// The table and the settings that a load changes, and the bytes after
// record 93.
struct MenuState {
  data::MenuTableType table;
  data::MenuSettingsType settings;
  std::string after_records;
};

// Applies `json_text` (ParseInput reads it), one JSON object holding any of
// dump's keys (entries: objects with a number, 1 to 90, and any of the three
// texts), to `state` as the editor would: colours 0 to 15, screen_delay 0 to
// 99, pages 1 to 3, texts of the code page's glyphs (ShownText form), at most
// 30 characters (the title 60), path and file in capitals (a to z only). A
// value equal to what dump shows now is taken as it is, odd or not, and
// changes no byte; a new text is stored as the editor stores it (length byte
// and characters). The keys of dump --all set the hidden bytes as they were
// and `after_records` becomes the bytes that bytes_after_records gives (any
// number of them); none where it is not given or is a count (the form of
// older dumps), as every save of the editor drops them. Records 1 to
// 3 of the table then hold the settings as the save writes them. Answers ""
// when all was applied; otherwise one line, "where: what" (the key, "entry N:
// key", or the line and column of bad JSON), and `state` is partly changed.
std::string ApplyMenuJson(std::string_view json_text, MenuState& state);

// ApplyMenuJson on MenuTable and MenuSettings: they change only when all of
// the text was applied.
std::string LoadMenuJson(std::string_view json_text);

// One line for each field (as dump --all names it) that differs from `before`
// to `after`, in file order: "KEY: OLD -> NEW" or "entry N: KEY: OLD -> NEW",
// each value as dump writes it (texts JSON-quoted; null where there is none),
// last bytes_after_records.
std::vector<std::string> MenuChanges(const MenuState& before, const MenuState& after);

}  // namespace commands
