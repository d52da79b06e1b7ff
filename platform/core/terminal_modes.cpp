#include "platform/core/terminal_modes.h"

#include <initializer_list>
#include <iterator>

namespace platform {

TerminalRequests RequestsFor(std::string_view term, bool described_marks) {
  const auto family = [term](std::initializer_list<std::string_view> prefixes) {
    for (const std::string_view prefix : prefixes) {
      if (term.starts_with(prefix)) return true;
    }
    return false;
  };
  TerminalRequests requests;
  // xterm and those that take its modes: tmux and screen, rxvt, kitty, the
  // VTE family (gnome-terminal and others, often called xterm-256color).
  requests.alt_and_wheel =
      family({"xterm", "screen", "tmux", "rxvt", "kitty", "vte", "gnome", "konsole"});
  // GNU screen and rxvt may show a question they do not know: not asked.
  requests.asks = family({"xterm", "tmux", "kitty", "vte", "gnome", "konsole"});
  requests.marks_pastes = requests.alt_and_wheel || described_marks;
  return requests;
}

std::string TerminalModes::Start() const {
  std::string bytes;
  if (requests_.asks) {
    for (const int mode : kModes) bytes += "\x1b[?" + std::to_string(mode) + "$p";
    bytes += "\x1b[c";  // answered after the questions before it
  }
  std::string set;
  if (requests_.alt_and_wheel) set = "1036;1039";
  if (requests_.marks_pastes) set += set.empty() ? "2004" : ";2004";
  if (!set.empty()) bytes += "\x1b[?" + set + "h";
  if (requests_.alt_and_wheel) bytes += "\x1b[?1007l";
  return bytes;
}

void TerminalModes::Take(const TerminalReport& report) {
  if (report.kind == TerminalReport::Kind::kDeviceAttributes) {
    attributes_seen_ = true;
    return;
  }
  // Only the first answer counts: later ones may follow our own settings.
  for (std::size_t i = 0; i < std::size(kModes); ++i) {
    if (kModes[i] == report.mode && answers_[i] < 0 && !attributes_seen_) {
      answers_[i] = report.value;
    }
  }
}

std::string TerminalModes::Finish() const {
  std::string set;
  std::string reset;
  const auto add = [](std::string& list, int mode) {
    if (!list.empty()) list += ';';
    list += std::to_string(mode);
  };
  if (requests_.alt_and_wheel) {
    for (std::size_t i = 0; i < std::size(kModes); ++i) {
      // 1 set, 3 set for good; anything else, or no answer: off, the default.
      add(answers_[i] == 1 || answers_[i] == 3 ? set : reset, kModes[i]);
    }
  }
  if (requests_.marks_pastes) add(reset, 2004);
  std::string bytes;
  if (!set.empty()) bytes += "\x1b[?" + set + "h";
  if (!reset.empty()) bytes += "\x1b[?" + reset + "l";
  return bytes;
}

}  // namespace platform
