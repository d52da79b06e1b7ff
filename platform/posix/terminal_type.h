// Whether a terminal type can show the editor's screens at all.
#pragma once

#include <string>

namespace platform {

// What terminal type `term` lacks to show full screens, in words for a
// message: cursor addressing (cup), clearing the screen (clear), a screen
// rather than paper (hc), or a terminfo description at all. "" when it has
// them all.
std::string MissingForScreens(const char* term);

}  // namespace platform
