// Text broken into lines at its spaces.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// `text` in lines of at most `width` (1 or more) characters, broken at its
// spaces; only a word longer than a whole line is cut, into pieces of it.
std::vector<std::string> WrapWords(std::string_view text, int width);

}  // namespace platform
