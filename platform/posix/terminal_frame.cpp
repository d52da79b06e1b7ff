/*
 * Turns the gap between a wanted screen and what a ScreenMirror records into short terminal
 * output, gathered in bytes_ until Flush writes it or Take hands it over. Load has to fill the
 * strings before Open expands the colours from them, and Open has to run before anything is drawn.
 * Drawing goes down from Screen through Rows, Row and Cells to Send, and along the way pen_ models
 * the cursor and attributes the terminal will have after the bytes built so far. Those bytes are
 * therefore right only when they reach the terminal complete and in order. Where two ways of
 * drawing compete, Cheaper plays both from the same start and keeps one.
 */
#include "platform/posix/terminal_frame.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/glyphs.h"

namespace platform {

namespace {

// A terminfo string capability, or nullptr when the terminal lacks it.
const char* String(const char* name) {
  char* value = tigetstr(const_cast<char*>(name));
  // tigetstr answers a null pointer for an absent string and (char*)-1 for a name that is no
  // string capability. Folding both, and the empty string, into nullptr leaves callers a single
  // test.
  if (value == nullptr || value == reinterpret_cast<char*>(-1) || *value == '\0') return nullptr;
  return value;
}

// tigetflag gives -1 for a name that is not a boolean capability, so a plain test for non-zero
// would read that as true.
bool Flag(const char* name) { return tigetflag(const_cast<char*>(name)) > 0; }

int Number(const char* name) {
  const int value = tigetnum(const_cast<char*>(name));
  // The negative answers of tigetnum (absent, or not numeric) become 0, which the header uses for
  // "not said".
  return value > 0 ? value : 0;
}

// Where tputs puts its bytes.
std::string* tputs_target = nullptr;

// The tputs callback has no argument for a destination, so the string travels through
// tputs_target, which is set only while AppendExpanded runs. Calling this at another time would
// dereference null.
int PutByte(int byte) {
  tputs_target->push_back(static_cast<char>(byte));
  return byte;
}

// `capability` with its padding dropped, appended to `out`.
void AppendExpanded(std::string& out, const char* capability) {
  if (capability == nullptr) return;
  tputs_target = &out;
  tputs(capability, 1, PutByte);
  tputs_target = nullptr;
}

// A cell the frame may send again as a plain byte to pass over it.
bool Printable(const GlyphBytes& glyph) {
  // A line-drawing glyph needs the other character set and a multi-byte one costs more than a byte
  // per cell; neither fits the one-byte-per-column count MoveIn relies on.
  return !glyph.line_drawing && glyph.size == 1 && glyph.bytes[0] >= 0x20 && glyph.bytes[0] < 0x7F;
}

}  // namespace

void TerminalStrings::Load() {
  cup = String("cup");
  hpa = String("hpa");
  vpa = String("vpa");
  cuf = String("cuf");
  cub = String("cub");
  cuf1 = String("cuf1");
  cub1 = String("cub1");
  cr = String("cr");
  cud1 = String("cud1");
  el = String("el");
  ech = String("ech");
  ed = String("ed");
  clear = String("clear");
  sgr0 = String("sgr0");
  bold = String("bold");
  blink = String("blink");
  rev = String("rev");
  setaf = String("setaf");
  setab = String("setab");
  enacs = String("enacs");
  smacs = String("smacs");
  rmacs = String("rmacs");
  smam = String("smam");
  rmam = String("rmam");
  civis = String("civis");
  cnorm = String("cnorm");
  ss = String("Ss");
  se = String("Se");
  smcup = String("smcup");
  rmcup = String("rmcup");
  acsc = String("acsc");
  be = String("BE");
  bce = Flag("bce");
  am = Flag("am");
  xenl = Flag("xenl");
  msgr = Flag("msgr");
  // Both setters are needed for colour: with one missing the count is 0, and Open then leaves both
  // colour tables empty.
  colors = setaf != nullptr && setab != nullptr ? Number("colors") : 0;
  size_rows = Number("lines");
  size_columns = Number("cols");
}

void FrameWriter::Open(const TerminalStrings& strings, PaletteMode palette, bool color) {
  strings_ = &strings;
  palette_ = palette;
  color_ = color;
  cleared_look_ = LookOf(palette, color, ClearedAttr(palette));
  // Without colours a clear leaves the terminal's own cell, which is the
  // cleared look; with them only where the clear takes the background.
  clear_fills_ = !color || strings.bce;
  wraps_at_end_ = strings.am && !strings.xenl;
  known_ = false;
  // A fresh pen knows neither cursor nor look, so the first move is absolute and the first look
  // starts with sgr0.
  pen_ = Pen{};
  for (int c = 0; c < 256; ++c) {
    setaf_[static_cast<std::size_t>(c)].clear();
    setab_[static_cast<std::size_t>(c)].clear();
    // Colours the terminal lacks keep an empty string, so SetLook can append them without effect.
    // With 8 colours, entries 0 to 7 are filled and 8 to 255 stay empty.
    if (strings.colors <= c) continue;
    setaf_[static_cast<std::size_t>(c)] = Expand(strings.setaf, c);
    setab_[static_cast<std::size_t>(c)] = Expand(strings.setab, c);
  }
}

std::string FrameWriter::Expand(const char* capability, int a, int b) const {
  std::string out;
  // A missing capability yields an empty string, which would win a contest for the fewest bytes;
  // ColumnMove and MoveBytes therefore test for nullptr before offering one.
  if (capability != nullptr) AppendExpanded(out, tiparm(capability, a, b));
  return out;
}

void FrameWriter::Put(const char* capability) { AppendExpanded(bytes_, capability); }

void FrameWriter::SetLook(const SentLook& look) {
  if (pen_.look_known && look == pen_.look) return;
  // Bold, blink and reverse go off only all together, with the colours.
  const SentLook& was = pen_.look;
  // An unknown look also forces the reset, since nothing can be added to attributes that are not
  // known. Going from plain to bold sends just bold; going from bold to plain sends sgr0 and then
  // whatever the new look still needs.
  const bool reset = !pen_.look_known || (was.bold && !look.bold) || (was.blink && !look.blink) ||
                     (was.reverse && !look.reverse);
  if (reset) {
    Put(strings_->sgr0);
    pen_.look = SentLook{};
    pen_.alternate = 0;  // sgr0 leaves the line-drawing set too
  }
  // The comparisons run against the pen as the reset left it, so after sgr0 attributes that were
  // already on are sent again if still wanted.
  if (look.bold && !pen_.look.bold) Put(strings_->bold);
  if (look.blink && !pen_.look.blink) Put(strings_->blink);
  if (look.reverse && !pen_.look.reverse) Put(strings_->rev);
  if (look.fg >= 0 && look.fg < 256 && look.fg != pen_.look.fg) {
    bytes_ += setaf_[static_cast<std::size_t>(look.fg)];
  }
  if (look.bg >= 0 && look.bg < 256 && look.bg != pen_.look.bg) {
    bytes_ += setab_[static_cast<std::size_t>(look.bg)];
  }
  pen_.look = look;
  pen_.look_known = true;
}

void FrameWriter::Alternate(bool on) {
  // The unknown state -1 equals neither 0 nor 1, so the first call sends a switch whichever set is
  // asked for.
  if (pen_.alternate == (on ? 1 : 0)) return;
  // A terminal that must be told which set its smacs switches to (the Linux
  // console's G1) is told before the first switch: an earlier program may
  // have left another set there.
  if (on && !pen_.alternate_ready) {
    Put(strings_->enacs);
    // This flag is part of the pen so that a trial Cheaper discards also forgets having sent
    // enacs.
    pen_.alternate_ready = true;
  }
  Put(on ? strings_->smacs : strings_->rmacs);
  pen_.alternate = on ? 1 : 0;
}

SentLook FrameWriter::LookFor(const ShownCell& cell) const {
  SentLook look = LookOf(palette_, color_, cell.attr);
  // Taking over the pen's look saves a colour change for a foreground that a blank does not show.
  if (IsBlank(cell.ch) && pen_.look_known && SameBlankLook(look, pen_.look)) return pen_.look;
  return look;
}

bool FrameWriter::CanErase(const SentLook& look) const {
  // An erase leaves the current background where the terminal has bce,
  // else the terminal's own: only right without colours and reverse.
  return color_ ? strings_->bce : !look.reverse;
}

void FrameWriter::Clear(ScreenMirror& mirror) {
  // The look comes before the clear because a terminal with bce fills the screen with the
  // background current at that moment.
  SetLook(cleared_look_);
  Put(strings_->clear);
  pen_.row = pen_.column = 0;
  known_ = true;
  if (clear_fills_) {
    mirror.Fill(ShownCell{' ', ClearedAttr(palette_)});
  } else {
    // The cells now hold some other background than the cleared look, so forgetting them makes the
    // next drawing send them all.
    mirror.Invalidate();
  }
}

std::string FrameWriter::ColumnMove(const RowState& state, int from, int to) const {
  const TerminalStrings& s = *strings_;
  std::string best;
  bool found = false;
  const auto offer = [&](std::string bytes) {
    if (!found || bytes.size() < best.size()) best = std::move(bytes);
    found = true;
  };
  if (from == to) return best;
  // An absolute column move does not depend on the distance; the relative candidates below compete
  // with it on length.
  if (s.hpa != nullptr) offer(Expand(s.hpa, to));
  const int n = to - from;
  if (n > 0) {
    if (s.cuf != nullptr) offer(Expand(s.cuf, n));
    if (n == 1 && s.cuf1 != nullptr) offer(Expand(s.cuf1, 0));
    // The cells passed over, sent again as they show.
    bool resend = pen_.look_known && pen_.alternate == 0;
    // Passing over cells costs one byte each: two columns right over known "ab" takes 2 bytes,
    // against 4 for ESC [ 2 C. It works only if every cell is known and would look the same in the
    // pen's current look.
    std::string cells;
    for (int c = from; c < to && resend; ++c) {
      const ShownCell& cell = state.cells[static_cast<std::size_t>(c)];
      const GlyphBytes& glyph = GlyphOf(cell.ch);
      const SentLook look = LookOf(palette_, color_, cell.attr);
      resend = state.known[static_cast<std::size_t>(c)] && Printable(glyph) &&
               (IsBlank(cell.ch) ? SameBlankLook(look, pen_.look) : look == pen_.look);
      cells += glyph.bytes[0];
    }
    if (resend) offer(cells);
  } else {
    if (s.cub != nullptr) offer(Expand(s.cub, -n));
    // Single steps left are tried up to eight columns. With a one-byte BS, three columns cost 3
    // bytes, against 4 for ESC [ 3 D.
    if (s.cub1 != nullptr && -n <= 8) {
      std::string steps;
      for (int i = 0; i < -n; ++i) AppendExpanded(steps, s.cub1);
      offer(steps);
    }
  }
  if (s.cr != nullptr && to < from) {  // back to column 0, then on
    std::string bytes;
    AppendExpanded(bytes, s.cr);
    // The recursion is one level deep: starting from column 0, `to` can't lie to the left, so this
    // branch is not entered again.
    offer(bytes + ColumnMove(state, 0, to));
  }
  // cup comes in only when no column move was possible, and it needs the row because it sets both
  // coordinates.
  if (!found) offer(s.cup != nullptr ? Expand(s.cup, state.row, to) : std::string());
  return best;
}

std::string FrameWriter::MoveBytes(const RowState& state, int column) const {
  const TerminalStrings& s = *strings_;
  const int row = state.row;
  if (pen_.row == row && pen_.column == column) return {};
  // cup is the baseline, and other moves replace it only when strictly shorter.
  std::string best = s.cup != nullptr ? Expand(s.cup, row, column) : std::string();
  const auto offer = [&](std::string bytes) {
    if (bytes.size() < best.size()) best = std::move(bytes);
  };
  // Relative moves need a known start. With the cursor unknown only absolute ones remain: cup, or
  // hpa if at least the row is known.
  if (pen_.row < 0 || pen_.column < 0) {
    if (pen_.row == row && s.hpa != nullptr) offer(Expand(s.hpa, column));
    return best;
  }
  if (pen_.row == row) {
    offer(ColumnMove(state, pen_.column, column));
    return best;
  }
  // The row changes first, so any cells sent again on the way to `column` are those of the target
  // row, which is the row `state` describes.
  if (s.vpa != nullptr) offer(Expand(s.vpa, row) + ColumnMove(state, pen_.column, column));
  // Down by line feeds (the output is not translated: LF keeps the column).
  const int down = row - pen_.row;
  // Line feeds cover at most four rows down; moves upward have only vpa and cup.
  if (down > 0 && down <= 4 && s.cud1 != nullptr) {
    std::string feeds;
    for (int i = 0; i < down; ++i) AppendExpanded(feeds, s.cud1);
    offer(feeds + ColumnMove(state, pen_.column, column));
    if (s.cr != nullptr && column < pen_.column) {
      std::string bytes;
      AppendExpanded(bytes, s.cr);
      offer(bytes + feeds + ColumnMove(state, 0, column));
    }
  }
  return best;
}

void FrameWriter::MoveIn(const RowState& state, int column) {
  if (pen_.row == state.row && pen_.column == column) return;
  const std::string move = MoveBytes(state, column);
  // Recognises a move made of cells sent again: as many bytes as columns and no ESC among them.
  // Those cells must go out in the current look, so the sgr0 below would spoil them.
  const bool sends_cells = pen_.row == state.row && column > pen_.column &&
                           move.size() == static_cast<std::size_t>(column - pen_.column) &&
                           move.find('\x1b') == std::string::npos;
  // Where moving in bold, blink or reverse is not safe, they go off first.
  if (!sends_cells && !strings_->msgr && pen_.look_known &&
      (pen_.look.bold || pen_.look.blink || pen_.look.reverse)) {
    Put(strings_->sgr0);
    // With the look marked unknown, the move computed again below can't consist of cells sent
    // again, which would now appear without their attributes.
    pen_.look_known = false;
    pen_.alternate = 0;
    bytes_ += MoveBytes(state, column);
  } else {
    bytes_ += move;
  }
  pen_.row = state.row;
  pen_.column = column;
}

void FrameWriter::Send(RowState& state, int column, const ShownCell& cell) {
  const bool last = state.row == kScreenRows - 1 && column == kScreenColumns - 1;
  if (last && wraps_at_end_ && strings_->rmam == nullptr) return;  // would scroll
  // Order matters here: the move may resend cells in the old look or drop it with sgr0, and
  // SetLook's own sgr0 leaves the line-drawing set, so the set is chosen last.
  MoveIn(state, column);
  SetLook(LookFor(cell));
  const GlyphBytes& glyph = GlyphOf(cell.ch);
  Alternate(glyph.line_drawing);
  // On a terminal that wraps at once, wrapping is off just for this one cell, so that filling the
  // bottom right corner does not scroll the screen.
  if (last && wraps_at_end_) Put(strings_->rmam);
  bytes_.append(glyph.bytes, glyph.size);
  if (last && wraps_at_end_) Put(strings_->smam);
  // Recording the cell at once lets later moves on this row pass over it by sending it again.
  state.cells[static_cast<std::size_t>(column)] = cell;
  state.known[static_cast<std::size_t>(column)] = true;
  // After the last column the terminal may or may not have wrapped.
  pen_.column = column + 1 < kScreenColumns ? column + 1 : -1;
  // A half-known position would mislead relative moves, so the row is dropped as well and the next
  // move is absolute.
  if (pen_.column < 0) pen_.row = -1;
}

void FrameWriter::Erase(const char* capability, const SentLook& look) {
  // The cursor must already be where the erase starts, and the caller must have asked CanErase.
  // The pen's look is kept if its background already matches, which saves a colour change.
  SentLook erase_look = look;
  if (pen_.look_known && SameBlankLook(look, pen_.look)) erase_look = pen_.look;
  SetLook(erase_look);
  Put(capability);
}

template <typename State, typename First, typename Second>
void FrameWriter::Cheaper(State& state, First first, Second second) {
  // Bytes, pen and `state` are all that is put back between the trials; other changes made by a
  // callback stay. Calls nest, as Cells does inside Row inside Screen, because lengths are
  // measured from `mark`.
  const Pen pen = pen_;
  const std::size_t mark = bytes_.size();
  const State before = state;
  first();
  const std::string first_bytes = bytes_.substr(mark);
  const Pen first_pen = pen_;
  const State first_state = state;
  bytes_.resize(mark);
  pen_ = pen;
  state = before;
  second();
  // The first result returns only if the second is strictly longer: 12 against 12 bytes keeps the
  // second, 13 against 12 restores the first.
  if (bytes_.size() - mark > first_bytes.size()) {
    bytes_.resize(mark);
    bytes_ += first_bytes;
    pen_ = first_pen;
    state = first_state;
  }
}

void FrameWriter::Cells(RowState& state, const ShownLine& wanted, const bool* changed, int from,
                        int to) {
  const TerminalStrings& s = *strings_;
  for (int c = from; c < to; ++c) {
    if (!changed[c]) continue;
    const ShownCell& cell = wanted[static_cast<std::size_t>(c)];
    const SentLook look = LookOf(palette_, color_, cell.attr);
    if (s.ech != nullptr && IsBlank(cell.ch) && CanErase(look)) {
      // A run of blanks on one background: erased by ech where that and
      // the move past it cost less than sending the changed ones.
      int end = c;
      int last_changed = c;
      while (end < to && IsBlank(wanted[static_cast<std::size_t>(end)].ch) &&
             SameBlankLook(LookOf(palette_, color_, wanted[static_cast<std::size_t>(end)].attr),
                           look)) {
        if (changed[end]) last_changed = end;
        ++end;
      }
      const int n = last_changed + 1 - c;
      // Shorter runs skip the trial and are sent cell by cell.
      if (n >= 4) {
        // ech leaves the cursor at the start of the run while sending cells leaves it behind the
        // last one, so both trials include the move to the next changed cell for a fair
        // comparison.
        int next = last_changed + 1;
        while (next < to && !changed[next]) ++next;
        Cheaper(
            state,
            [&] {
              for (int k = c; k <= last_changed; ++k) {
                if (changed[k]) Send(state, k, wanted[static_cast<std::size_t>(k)]);
              }
              if (next < to) MoveIn(state, next);
            },
            [&] {
              MoveIn(state, c);
              Erase(Expand(s.ech, n).c_str(), look);
              for (int k = c; k <= last_changed; ++k) {
                // ech covers unchanged blanks in the run as well, so every cell of it is recorded,
                // not just the changed ones.
                state.cells[static_cast<std::size_t>(k)] = wanted[static_cast<std::size_t>(k)];
                state.known[static_cast<std::size_t>(k)] = true;
              }
              if (next < to) MoveIn(state, next);
            });
        // The whole run is done whichever trial won; the loop's own increment steps past it.
        c = last_changed;
        continue;
      }
    }
    Send(state, c, cell);
  }
}

bool FrameWriter::Row(int row, const ShownLine& wanted, ScreenMirror& mirror) {
  RowState state;
  state.row = row;
  bool changed[kScreenColumns] = {};
  bool any = false;
  for (int c = 0; c < kScreenColumns; ++c) {
    ShownCell& shown = state.cells[static_cast<std::size_t>(c)];
    state.known[static_cast<std::size_t>(c)] = mirror.Shown(row, c, shown);
    // Cells are compared by how they look, so different contents that show alike cost no bytes; an
    // unknown cell always counts as changed.
    changed[c] = !state.known[static_cast<std::size_t>(c)] ||
                 !SameSight(palette_, color_, shown, wanted[static_cast<std::size_t>(c)]);
    any = any || changed[c];
  }
  if (!any) return false;
  // The blank end of the row: from `tail` on every cell is a blank on the
  // last cell's background.
  const ShownCell& end_cell = wanted[kScreenColumns - 1];
  const SentLook end_look = LookOf(palette_, color_, end_cell.attr);
  // If the last cell is not blank, `tail` stays at the row's width and el is not considered; a row
  // blank on one background brings it down to 0.
  int tail = kScreenColumns;
  while (tail > 0 && IsBlank(wanted[static_cast<std::size_t>(tail - 1)].ch) &&
         SameBlankLook(LookOf(palette_, color_, wanted[static_cast<std::size_t>(tail - 1)].attr),
                       end_look)) {
    --tail;
  }
  // Erasing starts at the first changed blank, not at `tail`. With text up to column 39 and blanks
  // 40 to 44 already right, el is sent from column 45.
  int first_in_tail = tail;
  while (first_in_tail < kScreenColumns && !changed[first_in_tail]) ++first_in_tail;

  if (first_in_tail < kScreenColumns && strings_->el != nullptr && CanErase(end_look)) {
    Cheaper(
        state, [&] { Cells(state, wanted, changed, 0, kScreenColumns); },
        [&] {  // the blank end of the row erased by el
          Cells(state, wanted, changed, 0, tail);
          MoveIn(state, first_in_tail);
          Erase(strings_->el, end_look);
        });
  } else {
    Cells(state, wanted, changed, 0, kScreenColumns);
  }
  for (int c = 0; c < kScreenColumns; ++c) {
    // The mirror is updated only after the trials are over, since they work on the RowState copy.
    if (changed[c]) mirror.Take(row, c, wanted[static_cast<std::size_t>(c)]);
  }
  return true;
}

void FrameWriter::Rows(const ShownScreen& wanted, ScreenMirror& mirror) {
  for (int row = 0; row < kScreenRows; ++row) {
    // The pen carries over between rows, so each row's first move starts from where the previous
    // row left the cursor.
    Row(row, wanted[static_cast<std::size_t>(row)], mirror);
  }
}

void FrameWriter::Screen(const ShownScreen& wanted, ScreenMirror& mirror) {
  // A clear that does not fill every cell leaves them unknown: all sent again.
  if (!clear_fills_ || strings_->clear == nullptr) {
    Rows(wanted, mirror);
    return;
  }
  // The mirror is itself the trial state here. After a clear it holds blanks everywhere, so Rows
  // then sends just the cells that differ from a cleared one.
  Cheaper(
      mirror, [&] { Rows(wanted, mirror); },
      [&] {
        Clear(mirror);
        Rows(wanted, mirror);
      });
}

void FrameWriter::Cell(int row, int column, const ShownCell& cell) {
  // An empty RowState marks no cell as known, so the move here never sends cells again, and no
  // mirror learns of the cell drawn.
  RowState state;
  state.row = row;
  Send(state, column, cell);
}

void FrameWriter::MoveTo(int row, int column, const ScreenMirror& mirror) {
  RowState state;
  state.row = row;
  for (int c = 0; c < kScreenColumns; ++c) {
    // The row is copied from the mirror so that the move may pass over known cells; the mirror
    // itself stays as it was.
    state.known[static_cast<std::size_t>(c)] =
        mirror.Shown(row, c, state.cells[static_cast<std::size_t>(c)]);
  }
  MoveIn(state, column);
}

void FrameWriter::Plain() {
  // An unknown character set (-1) also gets rmacs, so the terminal is left in the normal one even
  // if its state was never established.
  if (pen_.alternate != 0) Alternate(false);
  Put(strings_->sgr0);
  pen_.look_known = false;
  known_ = false;
}

bool FrameWriter::Flush() {
  const bool any = !bytes_.empty();
  std::size_t at = 0;
  while (at < bytes_.size()) {
    const ssize_t n = write(STDOUT_FILENO, bytes_.data() + at, bytes_.size() - at);
    // A signal that interrupts the write before any byte went out is no failure; the same bytes
    // are tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the terminal is gone: the input's hang-up ends the run
    at += static_cast<std::size_t>(n);
  }
  // Emptied after a failed write too, so unsent bytes are dropped, and the result tells only that
  // there was something to send.
  bytes_.clear();
  return any;
}

std::string FrameWriter::Take() {
  std::string taken;
  // The swap leaves bytes_ empty while pen_ already counts these bytes as sent, so the caller has
  // to output them before any later frame.
  taken.swap(bytes_);
  return taken;
}

}  // namespace platform
