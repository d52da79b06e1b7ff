#include "platform/posix/terminal_frame.h"

#include <curses.h>
#include <gtest/gtest.h>
#include <term.h>
#include <unistd.h>

#include <string>

#include "platform/core/screen_mirror.h"
#include "platform/posix/glyphs.h"

namespace {

using platform::FrameWriter;
using platform::PaletteMode;
using platform::ScreenMirror;
using platform::ShownCell;
using platform::ShownLine;

constexpr std::uint8_t kWhite = 0x0F;  // white on black: the cleared look

// A frame writer on the terminfo description of `term`, as the terminal
// session opens it.
class Writer {
 public:
  explicit Writer(const char* term) {
    int status = 0;
    ok_ = setupterm(term, STDERR_FILENO, &status) == OK;
    if (!ok_) return;
    strings_.Load();
    platform::ChooseGlyphs(strings_.acsc, true);
    const bool color = strings_.colors > 0;
    writer_.Open(strings_, PaletteMode::kTerminal, color);
  }
  ~Writer() {
    if (ok_) del_curterm(cur_term);
  }
  bool Ok() const { return ok_; }
  FrameWriter& Frame() { return writer_; }
  // `text` on row 0 from column 0, the rest blank, all in `attr`.
  static ShownLine Line(const std::string& text, std::uint8_t attr = kWhite) {
    ShownLine line{};
    for (std::size_t c = 0; c < line.size(); ++c) {
      line[c] = ShownCell{static_cast<std::uint8_t>(c < text.size() ? text[c] : ' '), attr};
    }
    return line;
  }
  // The terminal shows `shown` on row 0, in the look of its cells, with the
  // cursor at column `column`: what Row sends to show `wanted` instead.
  std::string Change(const ShownLine& shown, const ShownLine& wanted, int column) {
    writer_.Clear(mirror_);
    writer_.Row(0, shown, mirror_);
    writer_.MoveTo(0, column, mirror_);
    writer_.Take();
    writer_.Row(0, wanted, mirror_);
    return writer_.Take();
  }
  // The terminal shows `shown`, the cursor at its top left: what Screen
  // sends to show `wanted` instead.
  std::string ScreenChange(const platform::ShownScreen& shown, const platform::ShownScreen& wanted) {
    writer_.Clear(mirror_);
    writer_.Screen(shown, mirror_);
    writer_.MoveTo(0, 0, mirror_);
    writer_.Take();
    writer_.Screen(wanted, mirror_);
    return writer_.Take();
  }

 private:
  bool ok_ = false;
  platform::TerminalStrings strings_;
  FrameWriter writer_;
  ScreenMirror mirror_;
};

// The writer's choices against the bytes each terminal's description gives:
// a gap passed over by sending its cells again or by a move, whichever is
// shorter; a blank end of a row by el; a blank run inside a row by ech where
// the terminal has it and its erase takes the background (bce), else spaces.
TEST(FrameWriterTest, ChoosesTheCheapestBytesOfEachTerminal) {
  const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJ";
  std::string x_at_3 = letters;
  x_at_3[3] = 'X';
  std::string x_at_12 = letters;
  x_at_12[12] = 'X';
  std::string inner_blanks = letters;
  inner_blanks.replace(4, 20, std::string(20, ' '));
  struct Case {
    const char* term;
    const char* name;
    std::string wanted;
    std::string bytes;
  };
  const Case cases[] = {
      {"xterm-256color", "a gap of 3 cells: sent again", x_at_3, "abcX"},
      {"vt100", "a gap of 3 cells: sent again", x_at_3, "abcX"},
      {"xterm-256color", "a gap of 12 cells: hpa", x_at_12, "\x1b[13GX"},
      {"linux", "a gap of 12 cells: hpa", x_at_12, "\x1b[13GX"},
      {"vt100", "a gap of 12 cells: cuf, no hpa", x_at_12, "\x1b[12CX"},
      {"xterm-256color", "the end of the row blank, bce: el", "abc", "abc\x1b[K"},
      {"screen-256color", "the end of the row blank, no bce: spaces", "abc",
       "abc" + std::string(33, ' ')},
      {"vt100", "the end of the row blank, no colours: el, its padding dropped", "abc",
       "abc\x1b[K"},
      {"xterm-256color", "blanks inside the row, bce: ech", inner_blanks, "\x1b[5G\x1b[20X"},
      {"linux", "blanks inside the row, bce: ech", inner_blanks, "\x1b[5G\x1b[20X"},
      {"screen-256color", "blanks inside the row, no bce: spaces", inner_blanks,
       "\x1b[5G" + std::string(20, ' ')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.term) + ": " + c.name);
    Writer writer(c.term);
    if (!writer.Ok()) GTEST_SKIP() << "no terminfo description of " << c.term;
    EXPECT_EQ(writer.Change(Writer::Line(letters), Writer::Line(c.wanted), 0), c.bytes);
  }
}

// A blank shows only its background: a new foreground under blanks sends
// nothing, a new background does.
TEST(FrameWriterTest, BlankUnderAChangedForegroundIsNotSentAgain) {
  Writer writer("xterm-256color");
  if (!writer.Ok()) GTEST_SKIP() << "no terminfo description of xterm-256color";
  EXPECT_EQ(writer.Change(Writer::Line("", 0x1F), Writer::Line("", 0x1E), 0), "");
  EXPECT_NE(writer.Change(Writer::Line("", 0x1F), Writer::Line("", 0x2F), 0), "");
  EXPECT_EQ(writer.Change(Writer::Line("ab"), Writer::Line("ab"), 0), "");
}

// A change that leaves most of the screen blank is sent as a clear and the
// cells that are not blank, where that is shorter than erasing row by row;
// a small change is not.
TEST(FrameWriterTest, ScreenIsClearedWhereThatCostsLessThanErasingRows) {
  Writer writer("xterm-256color");
  if (!writer.Ok()) GTEST_SKIP() << "no terminfo description of xterm-256color";
  platform::ShownScreen full;
  full.fill(Writer::Line(std::string(60, 'x')));
  platform::ShownScreen almost_empty;
  almost_empty.fill(Writer::Line(""));
  almost_empty[12] = Writer::Line("Entry");
  const std::string emptied = writer.ScreenChange(full, almost_empty);
  EXPECT_NE(emptied.find("\x1b[H\x1b[2J"), std::string::npos) << emptied;
  EXPECT_LT(emptied.size(), 40u) << emptied;  // 25 erased rows cost more than that
  platform::ShownScreen one_more = full;
  one_more[12][70].ch = 'y';
  const std::string one = writer.ScreenChange(full, one_more);
  EXPECT_EQ(one.find("\x1b[2J"), std::string::npos) << one;
}

// A terminal whose smacs switches to whatever set is in place (SO and G1)
// is first told to put the line-drawing set there (enacs), once, before the
// first switch; a terminal whose smacs names the set itself is sent none.
TEST(FrameWriterTest, LineDrawingSetIsMadeReadyOnceBeforeItsFirstUse) {
  const std::string frame = "\xDA\xC4\xBF";  // code page 437: the top of a box
  struct Case {
    const char* term;
    const char* enacs;  // "" where the terminal has none
  } const cases[] = {{"linux", "\x1b)0"}, {"vt100", "\x1b(B\x1b)0"}, {"xterm-256color", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    Writer writer(c.term);
    if (!writer.Ok()) GTEST_SKIP() << "no terminfo description of " << c.term;
    const std::string first = writer.Change(Writer::Line(""), Writer::Line(frame), 0);
    const std::string again = writer.Change(Writer::Line(""), Writer::Line(frame), 0);
    const std::string enacs = c.enacs;
    if (enacs.empty()) {
      EXPECT_EQ(first.find("\x1b)"), std::string::npos) << first;
      continue;
    }
    const std::size_t ready = first.find(enacs);
    ASSERT_NE(ready, std::string::npos) << first;
    EXPECT_LT(ready, first.find('\x0e')) << first;
    EXPECT_EQ(again.find(enacs), std::string::npos) << again;
    EXPECT_NE(again.find("lqk"), std::string::npos) << again;
  }
}

}  // namespace
