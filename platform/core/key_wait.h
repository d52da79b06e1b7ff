// How long a wait for keys may sleep: until a key, a signal, or the one
// deadline that is really due. Nothing is polled on a timer.
#pragma once

#include <chrono>
#include <optional>

#include "platform/core/key_decoder.h"

namespace platform {

// The longest the wait for input may last at `now` when `deadline` is the
// first thing due (the rest of a key sequence, a terminal's late answer):
// nullopt when nothing is due (sleep until input or a signal), zero when it
// has passed, else the time left rounded up to whole milliseconds.
std::optional<std::chrono::milliseconds> WaitLimit(std::optional<KeyDecoder::Time> deadline,
                                                   KeyDecoder::Time now);

}  // namespace platform
