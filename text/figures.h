// Numbers as the program's messages write them.
#pragma once

#include <cstdint>
#include <string>

namespace text {

// `number` with a comma between each three digits: 16777216 as "16,777,216".
std::string WithCommas(std::uint64_t number);

}  // namespace text
