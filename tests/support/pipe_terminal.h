// An ncurses screen reading from a pipe: terminal bytes in, PC key codes out,
// read as the editor reads them (ncurses hands over the bytes, the key
// decoder makes the keys). For tests and the fuzzer.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace support {

class PipeTerminal {
 public:
  PipeTerminal();  // an xterm-256color screen; output goes to /dev/null
  ~PipeTerminal();
  PipeTerminal(const PipeTerminal&) = delete;
  PipeTerminal& operator=(const PipeTerminal&) = delete;

  // The PC codes of `bytes` typed at once (at most a pipe's buffer), with
  // anything still held judged as if the terminal then stayed quiet.
  std::vector<int> Decode(std::string_view bytes);

 private:
  int read_fd_ = -1;
  int write_fd_ = -1;
  void* in_ = nullptr;   // FILE*
  void* out_ = nullptr;  // FILE*
  void* screen_ = nullptr;
};

// True when `codes` is a run of whole PC keys: every 0 is followed by a scan
// code that some key gives, and no other code is 0.
bool IsPcKeySequence(const std::vector<int>& codes);

}  // namespace support
