/*
 * Holds the one shared working state and resets it.
 */
#include "text/working.h"

namespace text {

WorkingState Working;

Text80 NoInputMark() { return MakeText<80>(kNoInputMark); }

bool IsNoInputMark(const Text80& text) { return text.View() == kNoInputMark; }

// Assigning in place keeps the header's references valid.
void ResetWorking() { Working = {}; }

}  // namespace text
