// The body of the fault programs: the editor's own load and save on the real
// files, with the title changed in between, and nothing on a terminal.
#pragma once

#include <string_view>

namespace fault {

// Loads TNV_DATA.DAT in the current directory through the real PC stand-in,
// sets the title to `title` and saves it. Returns when the save went through.
void LoadRetitleAndSave(std::string_view title);

}  // namespace fault
