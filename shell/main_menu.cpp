#include "shell/main_menu.h"

#include "data/menu_data.h"
#include "editors/entry_editor.h"
#include "editors/options_menu.h"
#include "input/read_field.h"
#include "platform/core/pc.h"
#include "screen/console.h"
#include "screen/fast_write.h"
#include "text/working.h"

namespace shell {

void MainMenuScreen() {
  screen::ClearScreen();
  screen::FastWrite("Tarnavo Menus -- Data File Editor", 2, 20, 15);
  screen::FastWrite("1)  ", 4, 25, 14);
  screen::FastWrite("Edit menu entries", 4, 30, 3);
  screen::FastWrite("2)  ", 5, 25, 14);
  screen::FastWrite("Configure TNV", 5, 30, 3);
  screen::FastWrite("3)  ", 6, 25, 14);
  screen::FastWrite("Exit Editor", 6, 30, 3);
  screen::FastWrite("Your choice: ", 9, 20, 10);
  for (int i = 0; i < 3; ++i) screen::FastWrite(kMakerLines[i], 17 + i, 26, 9);
}

void MainMenu() {
  using text::ChoiceText;
  for (;;) {
    MainMenuScreen();
    screen::SetTextColor(15);
    ChoiceText = input::ReadChoice(33, 9, '3');
    const std::uint8_t choice = ChoiceText[0];
    text::LastKey = choice;
    if (choice == '1') editors::SelectEntry();
    if (choice == '2') editors::OptionsMenu();
    if (choice == '3') return;
  }
}

void RunEditor() {
  screen::InitConsole();
  screen::InitScreenWriter();
  screen::BreakCheck = false;
  data::LoadMenuData();
  MainMenu();
  screen::ClearScreen();  // a blank screen behind the save, and its report should it fail
  data::SaveMenuData();
  platform::Pc().termination->Exit(0);
}

}  // namespace shell
