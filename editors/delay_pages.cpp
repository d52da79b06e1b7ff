// The screen delay and page count dialogs.
#include <cstdint>

#include "data/menu_data.h"
#include "editors/delay_pages.h"
#include "input/number.h"
#include "input/read_field.h"
#include "screen/console.h"
#include "screen/fast_write.h"
#include "text/working.h"

namespace editors {

// Two dialogs that each explain a setting, show its present value over a placeholder in the text,
// and store the answer in data::MenuSettings. Both turn the typed text into a number through
// input::ConvertToEntryIndex, which leaves its result in the shared text::EntryIndex, so that
// value must be used before another conversion replaces it.
void EditDelay() {
  using text::InputBuffer;
  using text::ScratchText;
  screen::FastWrite("Tarnavo Menus has a built in screen blanker that does not interfere with", 14,
                    1, 9);
  screen::FastWrite("most other screen blanking routines.  The optimum times are from 3 to 15", 15,
                    1, 9);
  screen::FastWrite("minutes.  TNV is set at 32 minutes.  How many minutes should it wait between",
                    16, 1, 9);
  // The current delay covers the "32", with at least two digits.
  input::NumberToText(data::MenuSettings.ScreenDelay, InputBuffer);
  if (InputBuffer.Length() < 2) {
    // The copy is needed because Assign overwrites the buffer the digit comes from: a delay of 5
    // becomes "05".
    const text::Text80 digits = InputBuffer;
    InputBuffer.Assign("0");
    InputBuffer.Append(digits[0]);
  }
  screen::FastWrite(InputBuffer, 16, 25, 14);
  screen::FastWrite("keypresses before it blanks the screen? (0 = no blank): ", 17, 1, 9);
  screen::SetTextColor(15);
  for (;;) {
    ScratchText = input::ReadField(57, 17, 2, false);
    input::ConvertToEntryIndex(ScratchText);
    // Asks again until the answer is a number from 0 to 99. An empty answer does not keep the old
    // delay, and the advised 3 to 15 is not enforced.
    if (!text::IsNoInputMark(ScratchText) && text::NumberError == 0 && text::EntryIndex >= 0 &&
        text::EntryIndex <= data::kMostScreenDelay) {
      break;
    }
  }
  data::MenuSettings.ScreenDelay = text::EntryIndex;
}

void EditPages() {
  using text::ChoiceText;
  using text::InputBuffer;
  screen::FastWrite("Tarnavo menus can handle up to 3 pages of entries.  Each page can hold", 14, 1,
                    9);
  screen::FastWrite("30 entries, with a maximum of 90 total.  Currently, Tarnavo is configured", 15,
                    1, 9);
  screen::FastWrite("for * pages.  Enter the number of pages that you desire: ", 16, 1, 9);
  // The current count covers the "*".
  input::NumberToText(data::MenuSettings.LastPageIndex + 1, InputBuffer);
  screen::FastWrite(InputBuffer, 16, 5, 14);
  screen::SetNormalCursor();
  screen::SetTextColor(15);
  ChoiceText = input::ReadChoice(58, 16, '3');
  input::ConvertToEntryIndex(ChoiceText);
  // The setting holds the index of the last page, counted from 0, so an answer of 3 is stored as
  // 2.
  data::MenuSettings.LastPageIndex = static_cast<std::int16_t>(text::EntryIndex - 1);
}

}  // namespace editors
