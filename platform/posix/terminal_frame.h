// The bytes of a frame, drawn by tnvedit itself through the terminal's
// terminfo strings. ncurses would send both colours at every change of
// colour and put its own default colours back after every update, which
// doubles the bytes of a frame; it still opens and closes the terminal.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/palette.h"
#include "platform/core/presenter.h"

namespace platform {

// Builds the bytes of each frame and sends them in one write(). Call Open
// once the terminal's description is loaded (after newterm).
class FrameWriter {
 public:
  void Open(PaletteMode palette, bool colour);
  // Adds `bytes` as they are (modes, cursor) to the frame being built.
  void Add(const std::string& bytes);
  // Forgets what the terminal shows: the next frame begins with a clear.
  void Forget() { known_ = false; }
  // True when the next frame must begin with a clear.
  bool MustClear() const { return !known_; }
  // Clears the screen to the look of a cleared cell (black, or the
  // terminal's own without colours).
  void Clear();
  // Draws `cell` at `row`, `column` (from 0). Right after Clear, a blank on
  // black costs nothing.
  void Cell(int row, int column, const ShownCell& cell);
  // Puts the cursor at `row`, `column` (from 0).
  void MoveTo(int row, int column);
  // The count of cells from the cursor to `column` of `row` when sending
  // that many characters costs less than the move there, else 0 (also when
  // the cursor is elsewhere).
  int GapCheaperThanMove(int row, int column) const;
  // True when the terminal is known to draw in `look`, the normal set on.
  bool InLook(const SentLook& look) const {
    return look_known_ && look == look_ && alternate_ == 0;
  }
  // Turns every attribute and colour off, as the terminal is to be left;
  // what the terminal shows is forgotten.
  void Plain();
  // Sends what was built in one write(); the rest, when the terminal takes
  // only part, in the writes that follow.
  void Flush();
  // Hands what was built to the caller instead of writing it.
  std::string Take();

 private:
  void Put(const char* capability);
  void SetLook(const SentLook& look);
  void Alternate(bool on);
  void Glyph(std::uint8_t ch);

  PaletteMode palette_ = PaletteMode::kTerminal;
  bool colour_ = false;
  bool known_ = false;        // what the terminal shows is known
  bool fresh_ = false;        // this frame began with a clear
  bool clear_fills_ = false;  // a clear leaves the cleared look in every cell
  SentLook cleared_look_;
  bool look_known_ = false;
  SentLook look_;
  int alternate_ = -1;        // the line-drawing set on (1), off (0), not known (-1)
  bool wraps_at_end_ = false; // the last cell scrolls the screen (am without xenl)
  int row_ = -1;                 // cursor as the terminal has it, -1 when not known
  int column_ = -1;
  std::string bytes_;
};

}  // namespace platform
