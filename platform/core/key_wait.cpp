#include "platform/core/key_wait.h"

namespace platform {

std::optional<std::chrono::milliseconds> WaitLimit(std::optional<KeyDecoder::Time> deadline,
                                                   KeyDecoder::Time now) {
  if (!deadline) return std::nullopt;
  if (*deadline <= now) return std::chrono::milliseconds{0};
  return std::chrono::ceil<std::chrono::milliseconds>(*deadline - now);
}

}  // namespace platform
