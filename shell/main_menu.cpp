/*
 * Draws the main menu, sends each choice to its editor and runs the program from start-up to save.
 * RunEditor prepares the screen and loads the data, MainMenu loops until choice 3, and only then
 * is the data saved and the process ended.
 */
#include "shell/main_menu.h"

#include <cstdint>
#include <optional>
#include <string_view>

#include "data/menu_data.h"
#include "editors/entry_editor.h"
#include "editors/options_menu.h"
#include "input/read_field.h"
#include "platform/core/code_page.h"
#include "platform/core/exit_codes.h"
#include "platform/core/pc.h"
#include "platform/core/utf8.h"
#include "screen/console.h"
#include "screen/fast_write.h"
#include "text/working.h"

namespace shell {

namespace {

// `text` (UTF-8) as the code page's characters for the screen: a character it
// lacks, a control character or a byte that is no UTF-8 as "?".
std::string ScreenCharacters(std::string_view text) {
  std::string shown;
  for (std::size_t at = 0; at < text.size();) {
    char32_t c = 0;
    if (!platform::NextUtf8(text, at, c)) {
      // Steps over one bad byte so the loop always advances; c = 0 then fails the 20h test below
      // and shows as "?".
      ++at;
      c = 0;
    }
    const std::optional<std::uint8_t> code = platform::UnicodeToCodePage(c);
    shown += code && c >= 0x20 && c != 0x7F ? static_cast<char>(*code) : '?';
  }
  return shown;
}

}  // namespace

std::string FileLine() {
  const std::string name = data::DataFile.ShownName.empty()
                               ? data::DataFile.Name + " in the current directory"
                               : data::DataFile.ShownName;
  const std::string_view edits = "Edits ";
  const std::string_view mark = data::DataFile.Fresh ? " (new)" : "";
  const std::string_view cut = "...";
  std::string shown = ScreenCharacters(name);
  const std::size_t room = kMakerLineWidth - edits.size() - mark.size();
  // Cut after conversion, when each character is one byte. With " (new)" the room is 55 - 6 - 6 =
  // 43, so a name of 50 characters shows as "..." and its last 40.
  if (shown.size() > room) shown = std::string(cut) + shown.substr(shown.size() - (room - cut.size()));
  return std::string(edits) + shown + std::string(mark);
}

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
  for (int i = 0; i < 2; ++i) screen::FastWrite(kMakerLines[i], 17 + i, 26, 9);
  screen::FastWrite(FileLine(), 19, 26, 9);
}

void MainMenu() {
  using text::ChoiceText;
  for (;;) {
    // Redrawn on every turn, as the editors use the same screen; a choice that matches none of the
    // tests below just comes round again.
    MainMenuScreen();
    screen::SetTextColor(15);
    // Column 33 is right behind the 13-character prompt that starts at column 20.
    ChoiceText = input::ReadChoice(33, 9, '3');
    const std::uint8_t choice = ChoiceText[0];
    text::LastKey = choice;
    if (choice == '1') editors::SelectEntry();
    if (choice == '2') editors::OptionsMenu();
    if (choice == '3') return;
  }
}

void RunEditor() {
  // Before InitScreenWriter: InitConsole may switch to mode 3, and the writer picks its segment
  // from the mode it then finds.
  screen::InitConsole();
  screen::InitScreenWriter();
  // After InitConsole, which turns BreakCheck on.
  screen::BreakCheck = false;
  data::LoadMenuData();
  MainMenu();
  screen::ClearScreen();  // a blank screen behind the save, and its report should it fail
  data::SaveMenuData();
  platform::Pc().termination->Exit(platform::kDoneExit);
}

}  // namespace shell
