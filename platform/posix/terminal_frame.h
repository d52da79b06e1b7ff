// The bytes of a frame, drawn by tnvedit itself through the terminal's
// terminfo strings, read once into a table when the terminal opens. Each
// row that changed is drawn by the cheapest bytes the terminal offers: the
// cursor moved by cup, hpa/vpa, cuf/cub, CR, LF, BS or the cells passed over
// sent again; a colour set only where it changes; blanks erased by el or
// ech where that costs less than spaces and the erase takes the background
// (bce); the whole screen cleared first where that costs less than the rows.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/core/color_look.h"
#include "platform/core/screen_mirror.h"
#include "platform/core/shown_row.h"

namespace platform {

// What the video buffer shows, row by row, as the terminal is to show it.
using ShownScreen = std::array<ShownLine, kScreenRows>;

// The terminal's strings and flags a frame uses, read from the terminfo
// description loaded last (setupterm). A string is nullptr when the
// terminal lacks it.
struct TerminalStrings {
  const char* cup = nullptr;    // cursor to row, column
  const char* hpa = nullptr;    // cursor to column
  const char* vpa = nullptr;    // cursor to row
  const char* cuf = nullptr;    // cursor n right
  const char* cub = nullptr;    // cursor n left
  const char* cuf1 = nullptr;   // cursor one right
  const char* cub1 = nullptr;   // cursor one left (often BS)
  const char* cr = nullptr;     // cursor to column 0 (CR)
  const char* cud1 = nullptr;   // cursor one down (often LF)
  const char* el = nullptr;     // erase to the end of the row
  const char* ech = nullptr;    // erase n cells
  const char* ed = nullptr;     // erase to the end of the screen
  const char* clear = nullptr;  // clear the screen, cursor home
  const char* sgr0 = nullptr;
  const char* bold = nullptr;
  const char* blink = nullptr;
  const char* rev = nullptr;
  const char* setaf = nullptr;
  const char* setab = nullptr;
  const char* enacs = nullptr;  // line-drawing set made ready (sent once, first)
  const char* smacs = nullptr;  // line-drawing set on, off
  const char* rmacs = nullptr;
  const char* smam = nullptr;   // wrap at the margin on, off
  const char* rmam = nullptr;
  const char* civis = nullptr;  // cursor hidden, shown
  const char* cnorm = nullptr;
  const char* ss = nullptr;     // cursor style (Ss), its reset (Se)
  const char* se = nullptr;
  const char* smcup = nullptr;  // full-screen mode on, off
  const char* rmcup = nullptr;
  const char* acsc = nullptr;   // the line-drawing set's characters
  const char* be = nullptr;     // pastes can be marked (BE)
  bool bce = false;   // an erase takes the background colour
  bool am = false;    // writing the last column wraps
  bool xenl = false;  // ... only at the next character
  bool msgr = false;  // moving is safe in bold, blink or reverse
  int colors = 0;     // colours the terminal has (0: none)
  int size_rows = 0;  // its size by the description, 0 when not said
  int size_columns = 0;

  // Reads them from the terminfo description loaded last.
  void Load();
};

// Builds the bytes of each frame and sends them in one write().
class FrameWriter {
 public:
  // Takes the terminal's strings (kept by reference) and the look of the
  // frames; the first frame begins with a clear.
  void Open(const TerminalStrings& strings, PaletteMode palette, bool color);
  // Adds `bytes` as they are (modes, cursor shape) to the frame being built.
  void Add(const std::string& bytes) { bytes_ += bytes; }
  // Adds terminfo string `capability` (padding dropped); nothing for nullptr.
  void Put(const char* capability);
  // Forgets what the terminal shows: the next frame begins with a clear.
  void Forget() { known_ = false; }
  // True when the next frame must begin with a clear.
  bool MustClear() const { return !known_; }
  // Clears the screen to the look of a cleared cell and takes, in `mirror`,
  // every cell as a cleared blank where the clear leaves that look.
  void Clear(ScreenMirror& mirror);
  // Draws the cells of row `row` (from 0) that `wanted` shows otherwise than
  // `mirror` says the terminal does, by the cheapest bytes, and takes them
  // as shown in `mirror`. False when nothing in it changed.
  bool Row(int row, const ShownLine& wanted, ScreenMirror& mirror);
  // Draws every row of `wanted` that the terminal shows otherwise than
  // `mirror` says, row by row or after a clear of the screen, whichever costs
  // fewer bytes, and takes it as shown in `mirror`.
  void Screen(const ShownScreen& wanted, ScreenMirror& mirror);
  // Draws `cell` at `row`, `column` (from 0), for text outside the screen
  // mirror (the size notice).
  void Cell(int row, int column, const ShownCell& cell);
  // Puts the cursor at `row`, `column` (from 0), by the cheapest move
  // (which may send again cells `mirror` knows).
  void MoveTo(int row, int column, const ScreenMirror& mirror);
  // Turns every attribute and colour off, as the terminal is to be left;
  // what the terminal shows is forgotten.
  void Plain();
  // Sends what was built in one write(); the rest, when the terminal takes
  // only part, in the writes that follow. False when nothing was written.
  bool Flush();
  // Hands what was built to the caller instead of writing it.
  std::string Take();

 private:
  // What the terminal is in: cursor and look. Copied to try an alternative.
  struct Pen {
    int row = -1;  // cursor as the terminal has it, -1 when not known
    int column = -1;
    bool look_known = false;
    SentLook look;
    int alternate = -1;  // the line-drawing set on (1), off (0), not known (-1)
    bool alternate_ready = false;  // enacs was sent
  };
  // One row as it is being drawn: what each cell of it shows.
  struct RowState {
    int row = 0;
    std::array<ShownCell, kScreenColumns> cells{};
    std::array<bool, kScreenColumns> known{};
  };

  std::string Expand(const char* capability, int a, int b = 0) const;
  void SetLook(const SentLook& look);
  void Alternate(bool on);
  // The look to send `cell` in: a blank keeps the foreground in use.
  SentLook LookFor(const ShownCell& cell) const;
  bool CanErase(const SentLook& look) const;
  // The cheapest bytes from the cursor to `column` of `state`'s row.
  std::string MoveBytes(const RowState& state, int column) const;
  std::string ColumnMove(const RowState& state, int from, int to) const;
  void MoveIn(const RowState& state, int column);
  // Sends cell `column` of `wanted` at the cursor (moved there first).
  void Send(RowState& state, int column, const ShownCell& cell);
  // Draws the changed cells of [from, to) one by one, blank runs by ech
  // where cheaper.
  void Cells(RowState& state, const ShownLine& wanted, const bool* changed, int from, int to);
  void Erase(const char* capability, const SentLook& look);
  // Draws by `first` and, from the same start (the pen, `state`), by
  // `second`, and keeps the shorter bytes (the first's on a tie).
  template <typename State, typename First, typename Second>
  void Cheaper(State& state, First first, Second second);

  // Draws each row of `wanted` that changed, row by row.
  void Rows(const ShownScreen& wanted, ScreenMirror& mirror);

  const TerminalStrings* strings_ = nullptr;
  PaletteMode palette_ = PaletteMode::kTerminal;
  bool color_ = false;
  bool known_ = false;        // what the terminal shows is known
  bool clear_fills_ = false;  // a clear leaves the cleared look in every cell
  SentLook cleared_look_;
  Pen pen_;
  bool wraps_at_end_ = false;  // the last cell scrolls the screen (am without xenl)
  std::array<std::string, 256> setaf_;  // setaf and setab of each colour, made once
  std::array<std::string, 256> setab_;
  std::string bytes_;
};

}  // namespace platform
