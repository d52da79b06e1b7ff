#include "tests/support/random_session.h"

#include <gtest/gtest.h>

namespace {

// Random keys through every screen and back, on a file of random bytes and on
// an all-zero one: no crash, no memory fault, and a saved file that only the
// dialogs and the entry editor changed.
TEST(RandomSession, AnyKeysLeaveAFileTheEditorCouldHaveWritten) {
  for (std::uint32_t seed = 1; seed <= 150; ++seed) {
    SCOPED_TRACE(seed);
    const std::vector<std::uint8_t> file =
        seed % 3 == 0 ? std::vector<std::uint8_t>(8649, 0) : support::RandomDataFile(seed);
    EXPECT_EQ(support::CheckRandomSession(file, support::RandomKeys(seed, 400)), "");
  }
}

}  // namespace
