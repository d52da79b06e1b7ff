#include "platform/core/key_wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/key_decoder.h"
#include "tests/fakes.h"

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
    for (const char* b = c.held; *b != '\0'; ++b) decoder.Feed(static_cast<std::uint8_t>(*b), kStart);
    EXPECT_EQ(WaitLimit(decoder.Deadline(), kStart + milliseconds(c.now_ms)), c.limit);
  }
  EXPECT_EQ(WaitLimit(kStart + std::chrono::microseconds(1500), kStart), milliseconds(2));
}

// A host's input as a script: what each read gives, and what it sees.
class ScriptedSource final : public platform::KeySource {
 public:
  std::vector<std::string> log;                 // "present", "read none", "read 0 ms"
  std::deque<std::uint8_t> keys;                // given by the next read
  int stop_before = 0;                          // pending before any read
  int stop_in_read = 0;                         // arrives during a read
  bool hang_up_in_read = false;                 // the input closes during a read
  std::optional<platform::WaitClock::time_point> deadline;

  void Present() override { log.push_back("present"); }
  std::optional<platform::WaitClock::time_point> Deadline() const override { return deadline; }
  void ReadKeys(std::optional<milliseconds> limit, std::deque<std::uint8_t>& codes) override {
    log.push_back(limit ? "read " + std::to_string(limit->count()) + " ms" : "read none");
    codes.insert(codes.end(), keys.begin(), keys.end());
    keys.clear();
    if (stop_in_read != 0) stop_before = stop_in_read;
    hung_up_ = hung_up_ || hang_up_in_read;
  }
  int PendingStop() const override { return stop_before; }
  bool HungUp() const override { return hung_up_; }

 private:
  bool hung_up_ = false;
};

// The one key wait: it presents before it sleeps, sleeps with no timer
// unless the source has a deadline, and ends the run for a stop (before or
// during the wait, keys or not) and for a hang-up once no key is left.
TEST(KeyWait, PresentsSleepsAndEndsForAStopOrAHangUp) {
  struct Case {
    const char* name;
    ScriptedSource source;
    std::vector<int> keys;        // read before the end (or the script's end)
    int ended;                    // exit code, or 0: the wait went on
    std::vector<std::string> log;
  };
  const auto source = [](std::deque<std::uint8_t> keys, int stop_before, int stop_in_read,
                         bool hang_up, bool deadline_passed) {
    ScriptedSource s;
    s.keys = std::move(keys);
    s.stop_before = stop_before;
    s.stop_in_read = stop_in_read;
    s.hang_up_in_read = hang_up;
    if (deadline_passed) s.deadline = platform::WaitClock::time_point{};
    return s;
  };
  Case cases[] = {
      {"a key", source({'a'}, 0, 0, false, false), {'a'}, 0,
       {"present", "read none", "present", "read none"}},
      {"an extended key whole", source({0, 72}, 0, 0, false, false), {0, 72}, 0,
       {"present", "read none", "present", "read none"}},
      {"a deadline due", source({27}, 0, 0, false, true), {27}, 0,
       {"present", "read 0 ms", "present", "read 0 ms"}},
      {"a stop before the wait: nothing presented", source({'a'}, 15, 0, false, false), {}, 143,
       {}},
      {"a stop during the wait wins over its keys", source({'a'}, 0, 2, false, false), {}, 130,
       {"present", "read none"}},
      {"a hang-up with nothing read", source({}, 0, 0, true, false), {}, 129,
       {"present", "read none"}},
      {"a hang-up after keys: the keys first", source({'q'}, 0, 0, true, false), {'q'}, 129,
       {"present", "read none", "present", "read none"}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    fakes::FakePc pc;
    platform::WaitingKeyboard keyboard(c.source);
    platform::Install({&pc.bios, &pc.hardware, &keyboard, &pc.files, &pc.termination});
    std::vector<int> keys;
    int ended = 0;
    try {
      for (std::size_t i = 0; i < c.keys.size() + 1; ++i) {
        if (i == c.keys.size()) {
          if (keyboard.KeyWaiting()) ADD_FAILURE() << "a key nobody typed";
          break;
        }
        keys.push_back(keyboard.ReadKeyCode());
      }
    } catch (const fakes::ProgramEnded& end) {
      ended = end.code;
    }
    EXPECT_EQ(keys, c.keys);
    EXPECT_EQ(ended, c.ended);
    EXPECT_EQ(c.source.log, c.log);
  }
}

}  // namespace
