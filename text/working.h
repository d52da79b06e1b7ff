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

// Every working text and variable, with its start-up value. A new one goes
// here too, so that ResetWorking covers it.
struct WorkingState {
  Text80 InputBuffer;   // the input field's text; WriteRow's blank run; number text
  Text80 ChoiceText;    // answers to numbered menus and the page count
  Text80 ScratchText;   // answers to the title and delay dialogs

  std::int16_t InputPosition = 0;  // characters typed so far in the field
  bool InputDone = false;          // Enter ended the field (or the colour editor)
  std::uint8_t LastKey = 0;        // last key code read
  std::int16_t EntryIndex = 0;     // converted answer of a numeric prompt
  std::int16_t NumberError = 0;    // error position of the last conversion, 0 for none
};
extern WorkingState Working;

// The working texts and variables by their own names.
inline Text80& InputBuffer = Working.InputBuffer;
inline Text80& ChoiceText = Working.ChoiceText;
inline Text80& ScratchText = Working.ScratchText;
inline std::int16_t& InputPosition = Working.InputPosition;
inline bool& InputDone = Working.InputDone;
inline std::uint8_t& LastKey = Working.LastKey;
inline std::int16_t& EntryIndex = Working.EntryIndex;
inline std::int16_t& NumberError = Working.NumberError;

// Puts every working text and variable back to its start-up value.
void ResetWorking();

}  // namespace text
