// The notice a window too small for the screen shows in its place.
#pragma once

#include <string>

namespace platform {

// The notice for a window of `width` x `height` characters, in one line
// (each host breaks or cuts it as its window allows).
std::string SizeNotice(int width, int height);

}  // namespace platform
