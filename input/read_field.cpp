/*
 * Reads a line from the keyboard key by key, echoing it on the screen. ReadField resets the shared
 * text:: input variables, then loops until Enter sets InputDone; ReadChoice repeats it until the
 * answer is in range. InputPosition and the length of InputBuffer move together, which Backspace
 * relies on to cut the text and find the cell to blank.
 */
#include "input/read_field.h"

#include "platform/core/capitals.h"
#include "screen/console.h"

namespace input {

using text::InputBuffer;
using text::InputDone;
using text::InputPosition;
using text::LastKey;
using text::Text80;

Text80 ReadField(int col, int row, int max_len, bool upper_case) {
  InputPosition = 0;
  InputDone = false;
  InputBuffer.SetLength(0);
  screen::GotoColumnRow(col, row);
  screen::WriteChar(' ');
  screen::WriteChar(' ');
  screen::GotoColumnRow(col, row);

  bool scan_code = false;  // the code read is the scan code after a 0
  while (!InputDone) {
    if (!screen::KeyWaiting()) continue;  // KeyWaiting itself waits a while
    const bool after_zero = scan_code;
    LastKey = screen::ReadKeyCode();
    // A 0 that is itself a scan code starts no new pair, so after 0, 0 the next code is a
    // character again.
    scan_code = LastKey == 0 && !after_zero;
    // A character of the code page's upper half, never an extended key's
    // scan code (F11 is 0 and 85h).
    const bool typed = (LastKey >= 32 && LastKey <= 126) || (LastKey >= 128 && !after_zero);
    if (LastKey == 8) {
      if (InputPosition > 0) --InputPosition;
      screen::GotoColumnRow(col + InputPosition, row);
      screen::WriteChar(' ');
      screen::GotoColumnRow(col + InputPosition, row);
      InputBuffer.SetLength(static_cast<std::size_t>(InputPosition));
    } else if (LastKey == 13) {
      InputDone = true;
    } else if (typed && InputPosition != max_len) {
      // At max_len further characters are dropped, while Backspace and Enter still work.
      screen::GotoColumnRow(col + InputPosition, row);
      if (upper_case) {
        // Changes LastKey itself, so that echo and buffer get the same capital: 97 becomes 65.
        LastKey = static_cast<std::uint8_t>(platform::DosCapital(static_cast<char>(LastKey)));
      }
      screen::WriteChar(LastKey);
      ++InputPosition;
      InputBuffer.Append(LastKey);
    }
  }
  if (InputBuffer.Length() == 0) InputBuffer.Assign(text::kNoInputMark);
  return InputBuffer;
}

// Compares as text: with `last` '4', "7" sorts too high and is asked again.
Text80 ReadChoice(int col, int row, char last) {
  const char highest[1] = {last};
  Text80 answer;
  do {
    answer = ReadField(col, row, 1, false);
  } while (text::Compare(answer, "1") < 0 || text::Compare(answer, std::string_view(highest, 1)) > 0);
  return answer;
}

}  // namespace input
