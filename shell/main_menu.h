// The main menu and the program's start-up order.
#pragma once

#include <cstddef>
#include <string>

namespace shell {

// The first two maker lines of the main menu, rows 17 and 18.
inline constexpr const char* kMakerLines[2] = {
    "tnvedit " TNV_VERSION " -- TNV_DATA.DAT editor",
    "Free software under the MIT licence",
};
// The most characters of a maker line: from column 26 to the row's end.
inline constexpr std::size_t kMakerLineWidth = 55;

// The third maker line, row 19: the data file being edited, as the user named
// it ("Edits TNV_DATA.DAT in the current directory" without PATH), "(new)"
// after it where the save is to make it; a name too long for the row loses
// its start to "...". Characters the code page lacks show as "?".
std::string FileLine();

// Clears the screen and draws the main menu.
void MainMenuScreen();
// Runs the main menu until choice "3" has been accepted.
void MainMenu();
// The whole program after the platform is installed: console and screen
// writer start-up, break check off, load, main menu, save. Ends through the
// platform's termination with exit code 0.
void RunEditor();

}  // namespace shell
