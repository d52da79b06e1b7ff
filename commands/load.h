// load: sets the fields that a JSON text names, each checked as the editor's
// dialogs check it.
#pragma once

#include <string>
#include <string_view>

namespace commands {

// Applies `json_text`, one JSON object holding any of dump's keys (entries:
// objects with a number, 1 to 90, and any of the three texts), to
// MenuSettings and MenuTable as the editor would: colours 0 to 15,
// screen_delay 0 to 99, pages 1 to 3, texts of code page 437 glyphs (ShownText
// form), at most 30 characters (the title 60), path and file in capitals (a
// to z only). A value equal to what dump shows now is taken as it is, odd or
// not, and changes no byte; a new text is stored as the editor stores it
// (length byte and characters). Answers "" when all was applied; otherwise
// one line, "where: what" (the key, "entry N: key", or the line and column
// of bad JSON), and nothing was changed.
std::string LoadMenuJson(std::string_view json_text);

}  // namespace commands
