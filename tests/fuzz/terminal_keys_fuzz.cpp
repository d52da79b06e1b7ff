// Any terminal bytes through ncurses and the key decoder, and straight into
// the decoder with gaps between them: only whole PC keys, nothing held for
// ever.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string_view>

#include "platform/core/key_decoder.h"
#include "tests/support/pipe_terminal.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static support::PipeTerminal terminal;
  if (size > 4096) size = 4096;  // within one pipe buffer
  const std::vector<int> codes =
      terminal.Decode(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!support::IsPcKeySequence(codes)) Fail("the decoder delivered a code no key gives");

  // Pairs of bytes: the gap before a byte in steps of 4 ms, then the byte.
  platform::KeyDecoder decoder;
  std::deque<std::uint8_t> timed;
  platform::KeyDecoder::Time now{};
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    now += std::chrono::milliseconds(data[i] * 4);
    decoder.Feed(data[i + 1], now);
  }
  if (const auto deadline = decoder.Deadline()) decoder.Expire(*deadline);
  for (platform::TerminalEvent event; decoder.Next(event);) platform::AppendCodes(event, timed);
  if (decoder.Deadline()) Fail("the decoder held bytes past their deadline");
  if (!support::IsPcKeySequence(std::vector<int>(timed.begin(), timed.end()))) {
    Fail("the decoder delivered a code no key gives, with gaps");
  }
  return 0;
}
