/*
 * Queues the key codes a source reads and hands them out singly, going back to the source only
 * when the queue is empty.
 */
#include "platform/core/key_wait.h"

namespace platform {

std::optional<std::chrono::milliseconds> WaitLimit(std::optional<WaitClock::time_point> deadline,
                                                   WaitClock::time_point now) {
  if (!deadline) return std::nullopt;
  if (*deadline <= now) return std::chrono::milliseconds{0};
  // Rounded down, 0.4 ms left would become a zero limit and the wait would spin until the
  // deadline; this gives 1 ms.
  return std::chrono::ceil<std::chrono::milliseconds>(*deadline - now);
}

void WaitingKeyboard::StopIfAsked() const {
  if (const int stop = source_.PendingStop()) Pc().termination->Stop(stop);
}

bool WaitingKeyboard::KeyWaiting() {
  if (!codes_.empty()) return true;
  StopIfAsked();
  source_.Present();
  source_.ReadKeys(WaitLimit(source_.Deadline(), WaitClock::now()), codes_);
  // A stop may have arrived during the sleep.
  StopIfAsked();
  if (source_.HungUp() && codes_.empty()) Pc().termination->Stop(kHangUpStop);
  return !codes_.empty();
}

std::uint8_t WaitingKeyboard::ReadKeyCode() {
  while (codes_.empty()) KeyWaiting();
  const std::uint8_t code = codes_.front();
  codes_.pop_front();
  return code;
}

}  // namespace platform
