// The screen delay and page count dialogs of the options menu.
#pragma once

namespace editors {

// The screen delay dialog.
void EditDelay();
// The page count dialog.
void EditPages();

}  // namespace editors
