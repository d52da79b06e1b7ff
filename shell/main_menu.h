// The main menu and the program's start-up order.
#pragma once

namespace shell {

// Maker lines of the main menu, rows 17 to 19.
inline constexpr const char* kMakerLines[3] = {
    "tnvedit " TNV_VERSION " -- TNV_DATA.DAT editor",
    "Free software under the MIT licence",
    "Edits TNV_DATA.DAT in the current directory",
};

// Clears the screen and draws the main menu.
void MainMenuScreen();
// Runs the main menu until choice "3" has been accepted.
void MainMenu();
// The whole program after the platform is installed: console and screen
// writer start-up, break check off, load, main menu, save. Ends through the
// platform's termination with exit code 0.
void RunEditor();

}  // namespace shell
