// The line input field: every question the editor asks is answered here.
#pragma once

#include "input/working.h"

namespace input {

// Reads a one-line answer at (col, row), 1-based, at most max_len characters
// (1 to 80) of codes 32 to 126, echoed in the console's colour. Backspace
// erases from the end; Enter ends. Letters become capitals when upper_case.
// Returns the typed text, or NoInputMark when Enter came with nothing typed.
// Only the field's first two cells are blanked at the start.
Text80 ReadField(int col, int row, int max_len, bool upper_case);

}  // namespace input
