// The configuration editor: the options menu and its dialogs.
#pragma once

namespace editors {

// Runs the options menu until its choice "5".
void OptionsMenu();
// The system title dialog.
void EditTitle();
// The screen delay dialog.
void EditDelay();
// The page count dialog.
void EditPages();
// Sets the hardware cursor to scan lines 6 to 7.
void SetNormalCursor();
// The colour editor with its sample of the menu shell's screen.
void EditColors();
// Draws one element (1 to 5) of the sample in its current colour.
void DrawSample(int element);

}  // namespace editors
