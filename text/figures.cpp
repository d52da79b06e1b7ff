#include "text/figures.h"

namespace text {

std::string WithCommas(std::uint64_t number) {
  // Built front to back: an insert into the string itself makes GCC 12 warn
  // falsely (-Wrestrict) inside libstdc++ in optimised builds.
  const std::string digits = std::to_string(number);
  std::string grouped;
  for (std::size_t at = 0; at < digits.size(); ++at) {
    if (at > 0 && (digits.size() - at) % 3 == 0) grouped += ',';
    grouped += digits[at];
  }
  return grouped;
}

}  // namespace text
