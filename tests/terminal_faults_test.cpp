// The real program when its terminal misbehaves: stop signals while a prompt
// waits inside a dialog, a storm of window resizes, and a terminal that is
// hung up under it.
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "shell/main_menu.h"
#include "tests/e2e/pty_terminal.h"
#include "tests/e2e/screens_and_files.h"
#include "tests/support/fault_env.h"

namespace {

using e2e::ExitStatus;
using e2e::PtyTerminal;
using faults::kDataFile;
using faults::ScratchDir;

// One step towards a prompt: keys to type, then what the screen shows once
// the program has drawn all they lead to: a text on the last row it draws,
// and the cursor where the next answer goes.
struct Step {
  const char* keys;
  int row;
  std::string text;
  e2e::CursorPos cursor;
};

// Where a prompt waits, and how to get there from the start.
struct Place {
  const char* name;
  std::vector<Step> steps;
};

const std::vector<Place>& Places() {
  const Step menu = {"", 19, "Edits TNV_DATA.DAT", {9, 33}};
  static const std::vector<Place> places = {
      {"main menu", {menu}},
      {"title dialog, half an answer typed",
       {menu,
        {"2\r", 9, "Your Choice:", {9, 38}},
        {"2\r", 18, "<", {18, 11}},
        {"New ti", 18, ">New ti", {18, 17}}}},
      {"entry description, half an answer typed",
       {menu,
        {"1\r", 23, "Select an entry number", {8, 38}},
        {"5\r", 23, "Enter a short description of the entry.", {11, 38}},
        {"Changed", 11, "Changed", {11, 45}}}},
  };
  return places;
}

// The program started in `dir` with `options`, taken to `place`.
std::unique_ptr<PtyTerminal> StartAt(const ScratchDir& dir, const Place& place,
                                     e2e::PtyOptions options = {}) {
  if (options.binary.empty()) options.binary = TNVEDIT_BINARY;
  options.working_directory = dir.Path().string();
  auto term = std::make_unique<PtyTerminal>(options);
  for (const Step& step : place.steps) {
    term->Send(step.keys);
    const bool shown = term->WaitFor([&] {
      return term->RowText(step.row).find(step.text) != std::string::npos &&
             term->CursorPosition() == step.cursor;
    });
    EXPECT_TRUE(shown) << "waiting for " << step.text << "\n"
                       << term->ScreenText() << term->CursorPosition();
  }
  return term;
}

// The data file as the test put it there: same bytes, same inode, alone.
struct KeptFile {
  std::string bytes;
  ino_t inode = 0;
};

KeptFile PutDataFile(const ScratchDir& dir) {
  const std::string bytes = e2e::VariedDataFile(11);
  e2e::WriteFile(dir / kDataFile, bytes);
  return {bytes, faults::InodeOf(dir / kDataFile)};
}

void ExpectUnsaved(const ScratchDir& dir, const KeptFile& kept) {
  EXPECT_TRUE(e2e::ReadFile(dir / kDataFile) == kept.bytes) << "the data file changed";
  EXPECT_EQ(faults::InodeOf(dir / kDataFile), kept.inode) << "the data file was replaced";
  EXPECT_EQ(dir.Listing(), std::vector<std::string>{kDataFile});
}

// SIGTERM or SIGHUP while a dialog waits for its answer: the terminal is put
// back, nothing is saved, and the code says which signal it was.
TEST(TerminalFaultsTest, StopSignalInsideADialogRestoresAndSavesNothing) {
  for (const Place& place : Places()) {
    for (const int sig : {SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(place.name) + ", signal " + std::to_string(sig));
      ScratchDir dir;
      const KeptFile kept = PutDataFile(dir);
      auto term = StartAt(dir, place);

      term->Signal(sig);

      EXPECT_EQ(term->WaitExit(), ExitStatus::Code(128 + sig));
      EXPECT_FALSE(term->AltScreen());
      EXPECT_TRUE(term->CursorVisible());
      EXPECT_TRUE(term->LineModeCooked());
      ExpectUnsaved(dir, kept);
    }
  }
}

// Fifty resizes in a row, some below 80 x 25, back to 80 x 25 at the end: the
// program lives on and shows the screen it showed before, whole, with the
// cursor where it was; the answer being typed goes on.
TEST(TerminalFaultsTest, ResizeStormEndsOnTheScreenThatWasShowing) {
  struct Size {
    int columns;
    int rows;
  };
  const Size sizes[] = {{80, 24}, {100, 30}, {80, 25}, {40, 10}, {132, 43}, {81, 26}, {79, 25}};
  constexpr int kResizes = 50;
  for (const Place& place : Places()) {
    SCOPED_TRACE(place.name);
    ScratchDir dir;
    PutDataFile(dir);
    auto term = StartAt(dir, place);
    const std::string before = term->ScreenText();
    const e2e::CursorPos cursor = term->CursorPosition();

    for (int i = 0; i < kResizes - 1; ++i) {
      const Size& size = sizes[i % std::size(sizes)];
      term->Resize(size.columns, size.rows);
      term->Pump();
    }
    term->Resize(80, 25);

    // The frame may arrive in pieces: wait for all of it, the cursor included.
    EXPECT_TRUE(term->WaitFor([&] {
      return term->ScreenText() == before && term->CursorPosition() == cursor &&
             term->CursorVisible();
    })) << "expected\n"
        << before << "shown\n"
        << term->ScreenText() << term->CursorPosition() << " visible " << term->CursorVisible();
    EXPECT_TRUE(term->Running());
    term->Send("x");
    EXPECT_TRUE(term->WaitFor([&] { return term->CursorPosition().column == cursor.column + 1; }))
        << term->ScreenText() << term->CursorPosition();
  }
}

// The sentence of the size notice as read on the screen, its lines joined.
std::string NoticeRead(const PtyTerminal& term) {
  std::string read;
  std::istringstream rows(term.ScreenText());
  for (std::string row; std::getline(rows, row);) {
    const std::size_t first = row.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    read += (read.empty() ? "" : " ") + row.substr(first, row.find_last_not_of(' ') - first + 1);
  }
  return read;
}

// A storm of resizes with a key typed after each: exactly the keys typed
// while the window was 80 x 25 or larger are kept, in the field being
// typed; those typed while it was too small are dropped. Some keys are typed
// while the program is away (stopped, as on a busy machine) and a resize
// comes before it reads them: they count at the size they were typed at.
TEST(TerminalFaultsTest, ResizeStormKeepsExactlyTheKeysTypedAtFullSize) {
  struct Typed {
    char key;       // typed at the size the window has
    bool away;      // the program is stopped from the key to the resize
    int columns;    // then the window takes this size
    int rows;
  };
  const Typed steps[] = {
      {'a', false, 80, 24}, {'b', true, 100, 30}, {'c', true, 60, 25},  {'d', false, 79, 25},
      {'e', true, 80, 25},  {'f', false, 132, 43}, {'g', true, 40, 10}, {'h', true, 81, 26},
      {'i', false, 80, 24}, {'j', false, 80, 25}, {'k', true, 80, 24},  {'l', true, 80, 25},
  };
  ScratchDir dir;
  PutDataFile(dir);
  const Place& title = Places()[1];  // the title field holds "New ti", the cursor after it
  auto term = StartAt(dir, title);
  std::string kept = "New ti";
  int columns = 80;
  int rows = 25;
  for (const Typed& step : steps) {
    SCOPED_TRACE(std::string("key ") + step.key + " at " + std::to_string(columns) + " x " +
                 std::to_string(rows));
    if (columns >= 80 && rows >= 25) kept += step.key;
    if (step.away) term->Signal(SIGSTOP);
    term->Send(std::string(1, step.key));
    if (step.away) {
      term->Pump(e2e::Duration{100});  // the key is in the terminal's input
    } else {
      ASSERT_TRUE(term->WaitFor([&] { return term->InputTaken(); }));
    }
    term->Resize(step.columns, step.rows);
    if (step.away) term->Signal(SIGCONT);
    columns = step.columns;
    rows = step.rows;
    const std::string size = std::to_string(columns) + " x " + std::to_string(rows) + ".";
    EXPECT_TRUE(term->WaitFor([&] {
      if (columns < 80 || rows < 25) return NoticeRead(*term).find(size) != std::string::npos;
      return term->RowText(18).find(">" + kept) != std::string::npos &&
             term->CursorPosition() == e2e::CursorPos{18, 11 + static_cast<int>(kept.size())};
    })) << "kept so far: " << kept << "\n"
        << term->ScreenText() << term->CursorPosition();
  }
  EXPECT_EQ(kept, "New tiacfgik") << "the table above: its keys at full size";
}

// A terminal too small shows a notice that names its size, and follows the
// size as it changes while still too small.
TEST(TerminalFaultsTest, SizeNoticeFollowsEachTooSmallSize) {
  ScratchDir dir;
  PutDataFile(dir);
  auto term = StartAt(dir, Places().front());
  term->Resize(80, 24);
  EXPECT_TRUE(term->WaitForText("this one is 80 x 24")) << term->ScreenText();
  term->Resize(79, 25);
  EXPECT_TRUE(term->WaitForText("this one is 79 x 25")) << term->ScreenText();
  term->Resize(80, 25);
  EXPECT_TRUE(term->WaitForText("Your choice:")) << term->ScreenText();
}

// The terminal goes away under the program: it ends by itself, without
// saving, also when the hang-up signal does not reach it (a shell between
// them that ignores it) and only its input tells.
TEST(TerminalFaultsTest, HangUpEndsTheProgramWithoutSaving) {
  struct Row {
    const char* name;
    bool through_shell;
  };
  for (const Row& row : {Row{"the editor owns the terminal", false},
                         Row{"a shell that ignores SIGHUP owns it", true}}) {
    for (const Place& place : Places()) {
      SCOPED_TRACE(std::string(row.name) + ", " + place.name);
      ScratchDir dir;
      const KeptFile kept = PutDataFile(dir);
      e2e::PtyOptions options;
      if (row.through_shell) {
        options.binary = "/bin/sh";
        options.args = {"-c", "trap '' HUP; \"$0\"; exit $?", TNVEDIT_BINARY};
      }
      auto term = StartAt(dir, place, options);

      term->HangUp();

      EXPECT_EQ(term->WaitExit(), ExitStatus::Code(128 + SIGHUP));
      ExpectUnsaved(dir, kept);
    }
  }
}

}  // namespace
