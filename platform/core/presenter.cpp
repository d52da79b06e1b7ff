#include "platform/core/presenter.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <utility>

#include "platform/core/cp437.h"

namespace platform {

short ColourPair(PaletteMode palette, std::uint8_t attr, bool& bold) {
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  if (palette == PaletteMode::kEight) {
    bold = fg >= 8;
    return static_cast<short>(bg * 8 + (fg & 7));
  }
  bold = false;
  if (fg == 15 && bg == 0) return 0;
  return static_cast<short>(1 + bg * 16 + fg);
}

SentLook LookOf(PaletteMode palette, bool colour, std::uint8_t attr) {
  SentLook look;
  look.blink = (attr & 0x80) != 0;
  if (!colour) {
    look.reverse = (attr & 0x70) != 0;
    return look;
  }
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  switch (palette) {
    case PaletteMode::kVga:
      look.fg = Vga256Colour(fg);
      look.bg = Vga256Colour(bg);
      break;
    case PaletteMode::kTerminal:
      look.fg = AnsiColour(fg);
      look.bg = AnsiColour(bg);
      break;
    case PaletteMode::kEight:
      look.fg = AnsiColour(fg & 7);
      look.bg = AnsiColour(bg);
      look.bold = fg >= 8;
      break;
  }
  return look;
}

std::uint8_t ClearedAttr(PaletteMode palette) {
  return palette == PaletteMode::kEight ? 0x00 : 0x0F;
}

ShownLine ShownRow(PaletteMode palette, int row) {
  // A blank shows only its background, so its foreground and blink are free.
  // Between two glyphs it takes the look of the glyph before it: the colour
  // runs on and no colour change is sent. Before the first glyph or after the
  // last it takes the foreground of pair 0 (white, or black with 8 colours):
  // on black that is the terminal's own cleared cell, which costs nothing.
  const std::uint8_t cleared_foreground = ClearedAttr(palette);
  ShownLine looks{};
  const std::uint8_t* cells = CellAt(row, 1);
  if (cells == nullptr) return looks;
  int last_glyph = -1;
  for (int column = 0; column < kScreenColumns; ++column) {
    if (Cp437ToUnicode(cells[column * 2]) != U' ') last_glyph = column;
  }
  int glyph_attr = -1;  // attribute of the last glyph so far, or -1
  for (int column = 0; column < kScreenColumns; ++column) {
    const std::uint8_t ch = cells[column * 2];
    std::uint8_t attr = cells[column * 2 + 1];
    if (Cp437ToUnicode(ch) != U' ') {
      glyph_attr = attr;
    } else if (glyph_attr >= 0 && column < last_glyph && (glyph_attr & 0x70) == (attr & 0x70)) {
      attr = static_cast<std::uint8_t>(glyph_attr);
    } else {
      attr = static_cast<std::uint8_t>((attr & 0x70) | cleared_foreground);
    }
    looks[static_cast<std::size_t>(column)] = ShownCell{ch, attr};
  }
  return looks;
}

void ScreenMirror::Invalidate() {
  for (Slot& slot : shown_) slot.valid = false;
}

std::vector<std::string> WrapWords(std::string_view text, int width) {
  const auto room = static_cast<std::size_t>(width < 1 ? 1 : width);
  std::vector<std::string> lines;
  std::string line;
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] == ' ') {
      ++at;
      continue;
    }
    const std::size_t end = std::min(text.find(' ', at), text.size());
    std::string_view word = text.substr(at, end - at);
    at = end;
    if (!line.empty() && line.size() + 1 + word.size() <= room) {
      line += ' ';
      line += word;
      continue;
    }
    if (!line.empty()) lines.push_back(std::move(line));
    line.clear();
    while (word.size() > room) {  // longer than a whole line: cut
      lines.emplace_back(word.substr(0, room));
      word.remove_prefix(room);
    }
    line = word;
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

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
