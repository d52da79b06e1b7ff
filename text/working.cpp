#include "text/working.h"

namespace text {

Text80 InputBuffer;
Text80 ChoiceText;
Text80 ScratchText;
std::int16_t InputPosition = 0;
bool InputDone = false;
std::uint8_t LastKey = 0;
std::int16_t EntryIndex = 0;
std::int16_t NumberError = 0;

Text80 NoInputMark() { return MakeText<80>(kNoInputMark); }

bool IsNoInputMark(const Text80& text) { return text.View() == kNoInputMark; }

void ResetWorking() {
  InputBuffer = {};
  ChoiceText = {};
  ScratchText = {};
  InputPosition = 0;
  InputDone = false;
  LastKey = 0;
  EntryIndex = 0;
  NumberError = 0;
}

}  // namespace text
