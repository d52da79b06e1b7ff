// The screen delay and page count dialogs, and the cursor shape.
#include <cstdint>

#include "editors/options_menu.h"
#include "input/number.h"
#include "input/read_field.h"
#include "input/working.h"
#include "platform/pc.h"
#include "screen/console.h"
#include "screen/fast_write.h"
#include "shell/menu_data.h"

namespace editors {

namespace {

constexpr int kMaxDelay = 99;  // minutes; 0 means the shell never blanks

}  // namespace

void EditDelay() {
  using input::InputBuffer;
  using input::ScratchText;
  screen::FastWrite("Tarnavo Menus has a built in screen blanker that does not interfere with", 14,
                    1, 9);
  screen::FastWrite("most other screen blanking routines.  The optimum times are from 3 to 15", 15,
                    1, 9);
  screen::FastWrite("minutes.  TNV is set at 32 minutes.  How many minutes should it wait between",
                    16, 1, 9);
  // The current delay covers the "32", with at least two digits.
  input::NumberToText(shell::MenuSettings.ScreenDelay, InputBuffer);
  if (InputBuffer.Length() < 2) {
    const input::Text80 digits = InputBuffer;
    InputBuffer.Assign("0");
    InputBuffer.Append(digits[0]);
  }
  screen::FastWrite(InputBuffer, 16, 25, 14);
  screen::FastWrite("keypresses before it blanks the screen? (0 = no blank): ", 17, 1, 9);
  screen::SetTextColor(15);
  for (;;) {
    ScratchText = input::ReadField(57, 17, 2, false);
    input::ConvertToEntryIndex(ScratchText);
    if (!input::IsNoInputMark(ScratchText) && input::NumberError == 0 && input::EntryIndex >= 0 &&
        input::EntryIndex <= kMaxDelay) {
      break;
    }
  }
  shell::MenuSettings.ScreenDelay = input::EntryIndex;
}

void EditPages() {
  using input::ChoiceText;
  using input::InputBuffer;
  screen::FastWrite("Tarnavo menus can handle up to 3 pages of entries.  Each page can hold", 14, 1,
                    9);
  screen::FastWrite("30 entries, with a maximum of 90 total.  Currently, Tarnavo is configured", 15,
                    1, 9);
  screen::FastWrite("for * pages.  Enter the number of pages that you desire: ", 16, 1, 9);
  // The current count covers the "*".
  input::NumberToText(shell::MenuSettings.LastPageIndex + 1, InputBuffer);
  screen::FastWrite(InputBuffer, 16, 5, 14);
  SetNormalCursor();
  screen::SetTextColor(15);
  do {
    ChoiceText = input::ReadField(58, 16, 1, false);
  } while (input::Compare(ChoiceText, "1") < 0 || input::Compare(ChoiceText, "3") > 0);
  input::ConvertToEntryIndex(ChoiceText);
  shell::MenuSettings.LastPageIndex = static_cast<std::int16_t>(input::EntryIndex - 1);
}

void SetNormalCursor() {
  platform::Registers regs;
  regs.ax = 0x0100;  // set cursor shape
  regs.cx = 0x0607;  // CH start scan line 6, CL end scan line 7
  platform::Pc().bios->VideoService(regs);
}

}  // namespace editors
