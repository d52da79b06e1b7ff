// The modes tnvedit asks of a terminal while it runs, the questions about
// how they stood, and how each is put back.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/key_decoder.h"

namespace platform {

// What a terminal of a family is asked for while tnvedit runs.
struct TerminalRequests {
  // Alt as an Escape prefix (DEC private modes 1036 and 1039) and no wheel
  // turned into arrow keys on the alternate screen (1007 off).
  bool alt_and_wheel = false;
  // Asked first how those modes stand (DECRQM), then its device attributes,
  // which come back after the answers: terminals whose parsers take DECRQM.
  bool asks = false;
  // Pastes marked (2004).
  bool marks_pastes = false;
};

// The requests for terminal type `term` (the value of TERM). `described_marks`:
// its terminfo description can mark pastes (BE), whatever its family.
TerminalRequests RequestsFor(std::string_view term, bool described_marks);

// The modes tnvedit sets in the terminal at start and puts back at the end:
// each as the terminal said it stood, or, without an answer, as it stands
// by default (1036, 1039 and 1007 off; pastes unmarked).
class TerminalModes {
 public:
  explicit TerminalModes(TerminalRequests requests = {}) : requests_(requests) {}
  // The bytes to send at start: the questions, then the settings.
  std::string Start() const;
  // Takes an answer of the terminal.
  void Take(const TerminalReport& report);
  // True while answers asked for have not all come back.
  bool AnswersDue() const { return requests_.asks && !attributes_seen_; }
  // The bytes that put every mode back.
  std::string Finish() const;

 private:
  static constexpr int kModes[3] = {1036, 1039, 1007};
  TerminalRequests requests_;
  int answers_[3] = {-1, -1, -1};  // DECRQM values of kModes, -1 when none came
  bool attributes_seen_ = false;
};

}  // namespace platform
