// Any key codes through the whole editor: the first input byte picks the data
// file (all zero or varied bytes), the rest are the keys.
#include <cstdio>
#include <cstdlib>

#include "tests/support/random_session.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::vector<std::uint8_t> file =
      data[0] % 2 == 0 ? std::vector<std::uint8_t>(8649, 0) : support::RandomDataFile(data[0]);
  const std::vector<std::uint8_t> keys(data + 1, data + size);
  const std::string failure = support::CheckRandomSession(file, keys);
  if (!failure.empty()) {
    std::fprintf(stderr, "check failed: %s\n", failure.c_str());
    std::abort();
  }
  return 0;
}
