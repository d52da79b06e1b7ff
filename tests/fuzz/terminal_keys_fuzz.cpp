// Any terminal bytes through ncurses and the key table: only whole PC keys.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "tests/support/pipe_terminal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static support::PipeTerminal terminal;
  if (size > 4096) size = 4096;  // within one pipe buffer
  const std::vector<int> codes =
      terminal.Decode(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!support::IsPcKeySequence(codes)) {
    std::fprintf(stderr, "the decoder delivered a code no key gives\n");
    std::abort();
  }
  return 0;
}
