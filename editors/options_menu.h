// The configuration editor: the options menu and its dialogs.
#pragma once

namespace editors {

// Runs the options menu until its choice "5".
void OptionsMenu();
// The system title dialog.
void EditTitle();

}  // namespace editors
