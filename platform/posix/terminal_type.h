// Whether a terminal type can show the editor's screens at all.
#pragma once

#include <string>

namespace platform {

// What terminal type `term` lacks to show full screens, in words for a
// message: cursor addressing (cup), clearing the screen (clear), a screen
// rather than paper (hc). "" when it has them all, and also when its
// description cannot be read (opening the terminal then says so).
std::string MissingForScreens(const char* term);

}  // namespace platform
