// The shared working texts and variables: module-level scratch that lives for
// the whole run. No value in them outlives the procedure that filled it.
#pragma once

#include <cstdint>
#include <string_view>

#include "text/bounded_text.h"

namespace text {

using Text80 = BoundedText<80>;

// The answer for "Enter with nothing typed": one character of code 0.
inline constexpr std::string_view kNoInputMark{"\0", 1};
Text80 NoInputMark();
// True when the text is exactly NoInputMark.
bool IsNoInputMark(const Text80& text);

extern Text80 InputBuffer;   // the input field's text; WriteRow's blank run; number text
extern Text80 ChoiceText;    // answers to numbered menus and the page count
extern Text80 ScratchText;   // answers to the title and delay dialogs

extern std::int16_t InputPosition;  // characters typed so far in the field
extern bool InputDone;              // Enter ended the field (or the colour editor)
extern std::uint8_t LastKey;        // last key code read
extern std::int16_t EntryIndex;     // converted answer of a numeric prompt
extern std::int16_t NumberError;    // error position of the last conversion, 0 for none

// Puts every working text and variable back to its start-up value.
void ResetWorking();

}  // namespace text
