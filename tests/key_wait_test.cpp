#include "platform/core/key_wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <optional>

namespace {

using platform::KeyDecoder;
using platform::WaitLimit;
using std::chrono::milliseconds;

const KeyDecoder::Time kStart{};

// The wait arms a timer only while the decoder holds bytes whose deadline
// has not come: with nothing held it sleeps until input or a signal.
TEST(KeyWait, ArmsATimerOnlyForWhatIsDue) {
  struct Case {
    const char* name;
    const char* held;  // bytes fed at kStart
    int now_ms;
    std::optional<milliseconds> limit;
  };
  const Case cases[] = {
      {"nothing held", "", 0, std::nullopt},
      {"a whole key taken", "\x1b[A", 0, std::nullopt},
      {"an Escape held", "\x1b", 0, milliseconds(500)},
      {"part of the gap gone, rounded up", "\x1b[", 300, milliseconds(200)},
      {"the deadline passed", "\x1b", 900, milliseconds(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDecoder decoder;
    std::deque<std::uint8_t> codes;
    for (const char* b = c.held; *b != '\0'; ++b) {
      decoder.Feed(static_cast<std::uint8_t>(*b), kStart, codes);
    }
    EXPECT_EQ(WaitLimit(decoder.Deadline(), kStart + milliseconds(c.now_ms)), c.limit);
  }
  EXPECT_EQ(WaitLimit(kStart + std::chrono::microseconds(1500), kStart), milliseconds(2));
}

}  // namespace
