/*
 * Shows a numbered menu in a loop and hands each choice to a dialog that returns here when done.
 * The title dialog is in this code; the other three are called from elsewhere. It works on the
 * shared MenuSettings record and the shared text variables ChoiceText, LastKey and ScratchText.
 */
#include "editors/options_menu.h"

#include <cstdint>

#include "data/menu_data.h"
#include "editors/color_editor.h"
#include "editors/delay_pages.h"
#include "input/read_field.h"
#include "screen/console.h"
#include "screen/fast_write.h"
#include "text/working.h"

namespace editors {

namespace {

// Clears the screen and draws the options menu, rows 1 to 9.
void OptionsMenuScreen() {
  screen::ClearScreen();
  screen::FastWrite("Tarnavo Menu Options", 1, 25, 15);
  screen::FastWrite("1)  ", 3, 22, 14);
  screen::FastWrite("Colors", 3, 27, 3);
  screen::FastWrite("2)  ", 4, 22, 14);
  screen::FastWrite("System Title", 4, 27, 3);
  screen::FastWrite("3)  ", 5, 22, 14);
  screen::FastWrite("Screen Delay", 5, 27, 3);
  screen::FastWrite("4)  ", 6, 22, 14);
  screen::FastWrite("Number of Pages", 6, 27, 3);
  screen::FastWrite("5)  ", 7, 22, 14);
  screen::FastWrite("Exit to Main", 7, 27, 3);
  // These 13 characters from column 25 end at column 37, so the choice is read at column 38.
  screen::FastWrite("Your Choice: ", 9, 25, 10);
}

}  // namespace

void OptionsMenu() {
  using text::ChoiceText;
  for (;;) {
    // Redrawn on every pass, which clears what a dialog left, such as the title texts on rows 14
    // to 18.
    OptionsMenuScreen();
    // The field echoes in the colour the main menu left set.
    ChoiceText = input::ReadChoice(38, 9, '5');
    const std::uint8_t choice = ChoiceText[0];
    text::LastKey = choice;
    switch (choice) {
      case '1':
        EditColors();
        break;
      case '2':
        EditTitle();
        break;
      case '3':
        EditDelay();
        break;
      case '4':
        EditPages();
        break;
      // Any character but 1 to 4 leaves the menu, not just 5.
      default:
        return;
    }
  }
}

void EditTitle() {
  using text::ScratchText;
  // A reference, so the Assign below changes the shared settings themselves.
  data::TitleText& title = data::MenuSettings.SystemTitle;
  screen::FastWrite("Old system title:", 14, 1, 9);
  screen::FastWrite(title, 15, 11, 14);
  screen::FastWrite("You may now enter the new system title.  (C/R for old value)", 17, 1, 9);
  screen::FastWrite(">", 18, 10, 9);
  screen::FastWrite("<", 18, 71, 9);
  // ReadField takes column before row, the reverse of FastWrite; input starts just right of the
  // ">" in column 10.
  ScratchText = input::ReadField(11, 18, static_cast<int>(data::kTitleLength), false);
  if (!text::IsNoInputMark(ScratchText)) title.Assign(ScratchText);
}

}  // namespace editors
