// The entry editor: choose an entry by number, then edit its three fields.
#pragma once

namespace editors {

// Clears the screen and draws the entry editor's fixed texts.
void EntryEditorScreen();
// Asks for entry numbers until zero; edits each accepted entry.
void SelectEntry();
// Edits the three fields of record EntryIndex (4 to 93).
void EditEntry();

}  // namespace editors
