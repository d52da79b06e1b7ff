// What the presenter decides without a terminal: the colour pair and boldness
// of an attribute, the look each cell is sent in, and which cells changed
// since the terminal last showed them. platform/posix draws the result.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/key_decoder.h"
#include "platform/core/palette.h"
#include "platform/core/pc.h"

namespace platform {

// The colour pair of attribute `attr` (foreground bits 0-3, background bits
// 4-6; blink is drawn apart) under `palette`. Pair 0 is the terminal's
// default pair: white on black, or black on black with 8 colours. `bold` is
// set when a bright foreground must be drawn bold (8 colours only).
short ColourPair(PaletteMode palette, std::uint8_t attr, bool& bold);

// What a terminal shows of a cell apart from its character: the colours as
// sent (terminal colour numbers), bold, blink and reverse.
struct SentLook {
  int fg = -1;  // colour number, -1 for none (no colours)
  int bg = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool operator==(const SentLook&) const = default;
};

// The look of PC attribute `attr` under `palette` (the colours of
// ColourPair's pair), or without colours when `colour` is false: then a
// background other than black is shown reversed.
SentLook LookOf(PaletteMode palette, bool colour, std::uint8_t attr);

// The attribute a cleared cell is taken to have: white on black, or black
// on black with 8 colours (pair 0).
std::uint8_t ClearedAttr(PaletteMode palette);

// A cell as it is sent: its character byte and the attribute it is drawn in.
struct ShownCell {
  std::uint8_t ch = 0;
  std::uint8_t attr = 0;
  bool operator==(const ShownCell&) const = default;
};
using ShownLine = std::array<ShownCell, kScreenColumns>;

// The cells of screen row `row` (1 to 25) as they are sent: glyphs in their
// own attribute, blanks in whichever attribute costs least to send (a blank
// shows only its background).
ShownLine ShownRow(PaletteMode palette, int row);

// What the terminal shows, cell by cell, as far as the presenter knows.
class ScreenMirror {
 public:
  // Forgets what the terminal shows, so that the next Update sends all.
  void Invalidate();
  // The cell the terminal shows at `row`, `column` (from 0) into `cell`;
  // false when it is not known.
  bool Shown(int row, int column, ShownCell& cell) const {
    const Slot& slot = shown_[static_cast<std::size_t>(row * kScreenColumns + column)];
    if (slot.valid) cell = slot.cell;
    return slot.valid;
  }
  // Calls send(row, column, cell), both from 0, for every cell whose look
  // differs from what the terminal shows, and takes it as shown.
  template <typename Send>
  void Update(PaletteMode palette, Send send) {
    for (int row = 0; row < kScreenRows; ++row) {
      const ShownLine looks = ShownRow(palette, row + 1);
      for (int column = 0; column < kScreenColumns; ++column) {
        const ShownCell& wanted = looks[static_cast<std::size_t>(column)];
        Slot& slot = shown_[static_cast<std::size_t>(row * kScreenColumns + column)];
        if (slot.valid && slot.cell == wanted) continue;
        slot = Slot{wanted, true};
        send(row, column, wanted);
      }
    }
  }

 private:
  struct Slot {
    ShownCell cell;
    bool valid = false;
  };
  std::array<Slot, kVideoBytes / 2> shown_{};
};

// `text` in lines of at most `width` (1 or more) characters, broken at its
// spaces; only a word longer than a whole line is cut, into pieces of it.
std::vector<std::string> WrapWords(std::string_view text, int width);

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
