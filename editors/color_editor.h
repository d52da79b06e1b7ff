// The colour editor of the options menu, with its sample of the menu shell's screen.
#pragma once

namespace editors {

// The colour editor with its sample of the menu shell's screen.
void EditColors();
// Draws one element (1 to 5) of the sample in its current colour.
void DrawSample(int element);

}  // namespace editors
