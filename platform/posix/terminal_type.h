// Whether a terminal type can show the editor's screens at all.
#pragma once

#include <string>

namespace platform {

// Loads the terminfo description of terminal type `term` (setupterm: nothing
// is sent to the terminal) and says what it lacks to show full screens, in
// words for a message: cursor addressing (cup), clearing the screen (clear),
// a screen rather than paper (hc), or a terminfo description at all. "" when
// it has them all: the description then stays loaded, for the session to
// read its strings; otherwise none is left loaded.
std::string LoadForScreens(const char* term);

}  // namespace platform
