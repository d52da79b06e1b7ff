// The line input field: every question the editor asks is answered here.
#pragma once

#include "text/working.h"

namespace input {

// Reads a one-line answer at (col, row), 1-based, at most max_len characters
// (1 to 80) of codes 32 to 126 and, typed as characters (no scan code after
// a 0), 128 to 255, echoed in the console's colour. Backspace
// erases from the end; Enter ends. Letters become capitals when upper_case.
// Returns the typed text, or NoInputMark when Enter came with nothing typed.
// Only the field's first two cells are blanked at the start.
text::Text80 ReadField(int col, int row, int max_len, bool upper_case);

// A numbered menu's answer: reads a one-character field at (col, row) until
// the answer sorts from "1" to `last` (NoInputMark and anything else are read
// again at the same place, without a word).
text::Text80 ReadChoice(int col, int row, char last);

}  // namespace input
