// The real tnvedit in the terminals users bring: other terminal types and
// their key sequences, a slow link, terminals that cannot show screens, a
// window made too small, and a terminal that is not UTF-8.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/e2e_fixture.h"

namespace {

namespace fs = std::filesystem;
using e2e::CursorPos;
using e2e::Duration;
using e2e::ExitStatus;
using e2e::PtyTerminal;

// A DEC private mode set (CSI ? n h) or reset (CSI ? n l) in the output.
struct ModeChange {
  int mode = 0;
  bool set = false;
  bool operator==(const ModeChange&) const = default;
};

// Every private mode the output sets or resets, in order; a sequence that
// names several modes counts for each.
std::vector<ModeChange> ModeChanges(const std::string& output) {
  std::vector<ModeChange> changes;
  for (std::size_t at = output.find("\x1b[?"); at != std::string::npos;
       at = output.find("\x1b[?", at + 1)) {
    const std::size_t end = output.find_first_not_of("0123456789;", at + 3);
    if (end == std::string::npos) break;
    if (output[end] != 'h' && output[end] != 'l') continue;
    std::istringstream numbers(output.substr(at + 3, end - at - 3));
    for (std::string number; std::getline(numbers, number, ';');) {
      if (!number.empty()) changes.push_back({std::stoi(number), output[end] == 'h'});
    }
  }
  return changes;
}

// The state each of `modes` is left in by `changes`: "1036h 1007l ...", a
// mode never changed as "-".
std::string LastStates(const std::vector<ModeChange>& changes, const std::vector<int>& modes) {
  std::string states;
  for (const int mode : modes) {
    std::string state = std::to_string(mode) + "-";
    for (const ModeChange& change : changes) {
      if (change.mode == mode) state = std::to_string(mode) + (change.set ? "h" : "l");
    }
    states += (states.empty() ? "" : " ") + state;
  }
  return states;
}

class TerminalsEndToEndTest : public e2e::E2eTest {
 protected:
  // Keeps reading the program's output for `pause`: the keys sent before
  // and after it reach the program that far apart.
  static void Pause(PtyTerminal& term, Duration pause) {
    const auto until = std::chrono::steady_clock::now() + pause;
    while (std::chrono::steady_clock::now() < until) {
      term.Pump(std::chrono::duration_cast<Duration>(until - std::chrono::steady_clock::now()));
    }
  }

  // Runs `run` as `options` with entry 5 open on its description, then
  // Enter three times, 0 and 3 to save and end. Returns the saved file; the
  // loaded one is `original`. `output`, when given, receives every byte the
  // program sent to the terminal.
  template <typename Typing>
  std::string EditEntryFive(const e2e::PtyOptions& options, const std::string& original, Typing run,
                            std::string* output = nullptr) {
    e2e::WriteFile(DataFile(), original);
    auto term = StartAtMenu(options);
    term->Send("1\r");
    EXPECT_TRUE(term->WaitFor([&] { return term->CursorPosition() == CursorPos{8, 38}; }))
        << term->ScreenText() << term->CursorPosition();
    term->Send("5\r");
    EXPECT_TRUE(term->WaitFor([&] { return term->CursorPosition() == CursorPos{11, 38}; }))
        << term->ScreenText() << term->CursorPosition();
    run(*term);
    term->Send("\r\r\r");
    EXPECT_TRUE(term->WaitFor([&] {
      return term->RowText(23).starts_with("Select an entry number") &&
             term->CursorPosition() == CursorPos{8, 38};
    })) << term->ScreenText()
        << term->CursorPosition();
    term->Send("0\r");
    EXPECT_TRUE(term->WaitForText("Your choice:")) << term->ScreenText();
    term->Send("3\r");
    EXPECT_EQ(term->WaitExit(), ExitStatus::Code(0));
    if (output != nullptr) *output = term->RawOutput();
    return e2e::ReadFile(DataFile());
  }

  // The PC colours of every cell, row by row: for each cell its background
  // (0 to f) and, where it shows a glyph, its foreground ('.' on a blank).
  static std::string ScreenColors(const PtyTerminal& term) {
    static constexpr char kDigits[] = "0123456789abcdef";
    const auto digit = [](int color) { return color >= 0 && color < 16 ? kDigits[color] : '?'; };
    std::string colors;
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) {
        const e2e::CellLook look = term.CellColors(row, column);
        const bool blank = e2e::CellsText(term, row, column, 1) == " ";
        colors += digit(e2e::ShownPcColor(look.bg, false));
        colors += blank ? '.' : digit(e2e::ShownPcColor(look.fg, true));
      }
      colors += '\n';
    }
    return colors;
  }
};

// Keys whose sequences the terminal type's description does not list type
// what the PC types for them, or nothing: Ctrl+Left gives 0 and 115 (an
// "s" in a field), Shift+F5 0 and 88 ("X"), Ctrl+Delete nothing. Never a
// byte of the sequence. vt220 has no colours at all.
TEST_F(TerminalsEndToEndTest, KeySequencesOfAnyTerminalTypeNoSequenceBytes) {
  struct Case {
    const char* name;
    const char* term;
    std::string keys;
    std::string description;
  } const cases[] = {
      {"screen-256color, xterm's keys", "screen-256color",
       "ab\x1b[1;5D" "c\x1b[15;2~" "d\x1b[3;5~" "e", "abscXde"},
      {"linux, xterm's keys", "linux", "ab\x1b[1;5D" "c\x1b[15;2~" "d\x1b[3;5~" "e", "abscXde"},
      {"linux, the console's own F5 and Shift+F5", "linux", "ab\x1b[[E" "c\x1b[28~" "d", "ab?cXd"},
      {"vt220, rxvt's keys", "vt220", "ab\x1bOd" "c\x1b[28~" "d\x1b[3^" "e", "abscXde"},
  };
  std::string original = e2e::VariedDataFile(5);
  e2e::PutText(original, 8, 0, "Old description");  // entry 5 is record 8
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::PtyOptions options = Options();
    options.environment = {std::string("TERM=") + c.term};
    const std::string saved = EditEntryFive(options, original, [&](PtyTerminal& term) {
      term.Send(c.keys);
    });
    std::string expected = original;
    e2e::PutText(expected, 8, 0, c.description);
    EXPECT_EQ(e2e::DataFileDifferences(saved, expected), "");
  }
}

// A terminal that another program left reporting the mouse sends a report
// for each click, and a paste the terminal marks may hold line ends: neither
// types a byte of its own, nor does the paste's line end act as Enter. A
// terminal of a family that can mark pastes is asked to at start and told to
// stop at the end, whatever its description says (screen-256color lacks BE);
// one that cannot (linux) is not.
TEST_F(TerminalsEndToEndTest, MouseReportsAndPastesTypeNoGarbage) {
  struct Case {
    const char* term;
    bool marks_pastes;
  } const cases[] = {{"xterm-256color", true}, {"screen-256color", true}, {"linux", false}};
  std::string original = e2e::VariedDataFile(5);
  e2e::PutText(original, 8, 0, "Old description");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    e2e::PtyOptions options = Options();
    options.environment = {std::string("TERM=") + c.term};
    std::string output;
    const std::string saved = EditEntryFive(
        options, original,
        [&](PtyTerminal& term) {
          term.Send("a\x1b[M 5,\x1b[M#5,b\x1b[M`((\x1b[200~c\r\nd\x1b[201~e");
        },
        &output);
    std::string expected = original;
    e2e::PutText(expected, 8, 0, "abcde");
    EXPECT_EQ(e2e::DataFileDifferences(saved, expected), "");
    const std::vector<ModeChange> changes = ModeChanges(output);
    const auto marked = std::find(changes.begin(), changes.end(), ModeChange{2004, true});
    EXPECT_EQ(marked != changes.end(), c.marks_pastes);
    if (c.marks_pastes) {
      EXPECT_NE(std::find(marked, changes.end(), ModeChange{2004, false}), changes.end())
          << "pastes left marked";
    }
  }
}

// A slow link: Escape, then the rest of the Up arrow 300 ms later, or
// Escape and [, then A. Each is one Up arrow (0 and 72: an "H" in a field).
// Alt+N typed at the menu, Escape and n at once, still chooses 1.
TEST_F(TerminalsEndToEndTest, UpArrowSplitBySlowLinkIsOneKey) {
  std::string original = e2e::VariedDataFile(5);
  e2e::PutText(original, 8, 0, "Old description");
  e2e::WriteFile(DataFile(), original);
  auto term = StartAtMenu();
  term->Send("\x1bn\r");
  ASSERT_TRUE(term->WaitFor([&] { return term->CursorPosition() == CursorPos{8, 38}; }))
      << "Alt+N then Enter: the entry editor\n"
      << term->ScreenText() << term->CursorPosition();
  term->Send("5\r");
  ASSERT_TRUE(term->WaitFor([&] { return term->CursorPosition() == CursorPos{11, 38}; }))
      << term->ScreenText() << term->CursorPosition();
  term->Send("a\x1b");
  Pause(*term, Duration{300});
  term->Send("[A\x1b[");
  Pause(*term, Duration{300});
  term->Send("Ab\r\r\r");
  ASSERT_TRUE(term->WaitFor([&] {
    return term->RowText(23).starts_with("Select an entry number") &&
           term->CursorPosition() == CursorPos{8, 38};
  })) << term->ScreenText()
      << term->CursorPosition();
  term->Send("0\r3\r");
  ASSERT_EQ(term->WaitExit(), ExitStatus::Code(0));

  std::string expected = original;
  e2e::PutText(expected, 8, 0, "aHHb");
  EXPECT_EQ(e2e::DataFileDifferences(e2e::ReadFile(DataFile()), expected), "");
}

// The rest of a key that comes while the program is away from the keyboard
// (stopped here; drawing on a slow link does the same) still makes one key
// with the Escape it had read before: Up, an "H" in the field, never "[A".
TEST_F(TerminalsEndToEndTest, KeyCompletedWhileTheProgramWasAwayIsOneKey) {
  std::string original = e2e::VariedDataFile(5);
  e2e::PutText(original, 8, 0, "Old description");
  const std::string saved = EditEntryFive(Options(), original, [&](PtyTerminal& term) {
    term.Send("a\x1b");
    Pause(term, Duration{200});
    term.Signal(SIGSTOP);
    term.Send("[A");
    Pause(term, Duration{700});
    term.Signal(SIGCONT);
    term.Send("b");
  });
  std::string expected = original;
  e2e::PutText(expected, 8, 0, "aHb");
  EXPECT_EQ(e2e::DataFileDifferences(saved, expected), "");
}

// A terminal type that cannot place the cursor, clear the screen, or that
// prints on paper is refused with exit code 2 and a line that says what it
// lacks, before anything is sent to the terminal or any file is touched; so
// is a type that has no description at all.
TEST_F(TerminalsEndToEndTest, TerminalsThatCannotShowScreensAreRefusedBeforeDrawing) {
  const fs::path terminfo = dir_ / "terminfo";
  const fs::path source = dir_ / "terminfo.src";
  e2e::WriteFile(source,
                 "tnv-noclear|cursor addressing without clearing,\n"
                 "\tam, cols#80, lines#25,\n"
                 "\tcr=\\r, cud1=\\n, cup=\\E[%i%p1%d;%p2%dH, ind=\\n,\n"
                 "tnv-paper|a terminal that prints on paper,\n"
                 "\thc, cols#80,\n"
                 "\tcr=\\r, ind=\\n,\n");
  const std::string tic = "tic -o '" + terminfo.string() + "' '" + source.string() + "'";
  const bool have_entries = std::system(tic.c_str()) == 0;
  struct Case {
    const char* term;
    std::vector<std::string> lacks;
  } const cases[] = {
      {"dumb", {"(cup)", "(clear)"}},
      {"tnv-noclear", {"(clear)"}},
      {"tnv-paper", {"(hc)"}},
      {"tnv-unknown", {"no terminfo description"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    if ((std::string(c.term) == "tnv-noclear" || std::string(c.term) == "tnv-paper") &&
        !have_entries) {
      ADD_FAILURE() << "tic could not make the test's terminal types: " << tic;
      continue;
    }
    e2e::PtyOptions options = Options();
    options.environment = {std::string("TERM=") + c.term, "TERMINFO=" + terminfo.string()};
    if (std::string(c.term) == "tnv-unknown") {
      // ncurses keeps a block it allocated for a type it could not find.
      options.environment.push_back("ASAN_OPTIONS=detect_leaks=0");
    }
    options.separate_stderr = true;
    PtyTerminal term(options);
    EXPECT_EQ(term.WaitExit(), ExitStatus::Code(2));
    EXPECT_EQ(term.RawOutput(), "") << "drawn before refusing";
    EXPECT_NE(term.ErrorOutput().find(std::string("terminal type '") + c.term + "'"),
              std::string::npos)
        << term.ErrorOutput();
    for (const std::string& lack : c.lacks) {
      EXPECT_NE(term.ErrorOutput().find(lack), std::string::npos) << term.ErrorOutput();
    }
    EXPECT_FALSE(fs::exists(DataFile()));
  }
}

// Made too small, the window shows the size notice, and keys typed then are
// dropped: "3" and Enter neither end the editor nor reach the title. Made
// large again, the screen left comes back as it was, in its own colours (the
// notice's grey does not stay on the white texts), and takes keys again.
TEST_F(TerminalsEndToEndTest, SizeNoticeHoldsTheKeyboard) {
  struct Case {
    const char* name;
    const char* keys;  // from the main menu to the screen
    const char* text;  // shown once there
    CursorPos field;   // where the cursor waits once the whole screen is drawn
  } const cases[] = {
      {"main menu", "", "Your choice:", {9, 33}},
      {"title dialog", "2\r2\r", "C/R for old value", {18, 11}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(DataFile());
    auto term = StartAtMenu();
    term->Send(c.keys);
    // A frame may reach the terminal in several writes; the cursor is placed last.
    ASSERT_TRUE(term->WaitFor([&] {
      return term->ScreenText().find(c.text) != std::string::npos && term->CursorVisible() &&
             term->CursorPosition() == c.field;
    })) << term->ScreenText() << term->CursorPosition();
    const std::string before = term->ScreenText();
    const std::string colors = ScreenColors(*term);
    const CursorPos cursor = term->CursorPosition();

    term->Resize(80, 24);
    ASSERT_TRUE(term->WaitForText("this one is 80 x 24")) << term->ScreenText();
    term->Send("3\r");
    // The keys must reach the program while the notice shows, however busy
    // the machine: wait until it has read them, then a moment more.
    ASSERT_TRUE(term->WaitFor([&] { return term->InputTaken(); }));
    Pause(*term, Duration{300});
    term->Resize(80, 25);

    EXPECT_TRUE(term->WaitFor([&] {
      return term->ScreenText() == before && ScreenColors(*term) == colors &&
             term->CursorPosition() == cursor && term->CursorVisible();
    })) << "expected\n"
        << before << colors << "shown\n"
        << term->ScreenText() << ScreenColors(*term) << term->CursorPosition();
    EXPECT_TRUE(term->Running());
    term->Send("x");
    EXPECT_TRUE(term->WaitFor([&] { return term->CursorPosition().column == cursor.column + 1; }))
        << term->ScreenText() << term->CursorPosition();
    EXPECT_TRUE(term->Running());
  }
}

// Under an explicit ISO-8859-1 locale the terminal is sent ISO-8859-1: the
// title's é and ° as themselves, α as "a", and the colour page's frame in
// the terminal's line-drawing set. No byte 80h to 9Fh goes out: a Latin-1
// terminal takes those for controls. Where the switch to that set (SO) takes
// whatever set is in place (the Linux console's G1), the set is put there
// first (enacs): this terminal starts with letters there.
TEST_F(TerminalsEndToEndTest, Latin1LocaleGetsLatin1AndLineDrawing) {
  std::vector<std::string> locale;
  if (!MakeLatin1Locale(locale)) {
    GTEST_SKIP() << "cannot make the ISO-8859-1 locale; install the locales package";
  }
  std::string original = e2e::VariedDataFile(3);
  e2e::PutText(original, 2, 0, "Caf\x82 \xE0 \xF8");  // code page 437: é α °
  e2e::WriteFile(DataFile(), original);
  // The whole frame (not in xterm's type, whose repeats libvterm 0.1.4 ends a cell off).
  std::string line;
  for (int i = 0; i < 30; ++i) line += "\u2500";
  const std::string top = "\u250c" + line + "\u2510";
  const std::string bottom = "\u2514" + line + "\u2518";
  struct Case {
    const char* term;
    const char* line_drawing;  // what asks for the set: smacs, or enacs first
  } const cases[] = {{"rxvt-unicode-256color", "\x1b(0"}, {"linux", "\x1b)0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    e2e::PtyOptions options = Options();
    options.environment = {std::string("TERM=") + c.term};
    options.environment.insert(options.environment.end(), locale.begin(), locale.end());
    options.latin1 = true;
    auto term = StartAtMenu(options);
    term->Send("2\r2\r");
    EXPECT_TRUE(term->WaitForText("Caf\u00e9 a \u00b0")) << term->ScreenText();
    term->Send("\r1\r");
    EXPECT_TRUE(term->WaitFor([&] {
      bool sides = true;
      for (int row = 18; row <= 24; ++row) {
        sides = sides && e2e::CellsText(*term, row, 49, 1) == "\u2502" &&
                e2e::CellsText(*term, row, 80, 1) == "\u2502";
      }
      return sides && e2e::CellsText(*term, 17, 49, 32) == top &&
             e2e::CellsText(*term, 25, 49, 32) == bottom;
    })) << term->ScreenText();
    const std::string& output = term->RawOutput();
    EXPECT_NE(output.find(c.line_drawing), std::string::npos) << "no line-drawing set asked for";
    const auto control = std::find_if(output.begin(), output.end(), [](char byte) {
      return static_cast<unsigned char>(byte) >= 0x80 && static_cast<unsigned char>(byte) <= 0x9F;
    });
    EXPECT_EQ(control, output.end()) << "a byte 80h to 9Fh sent at " << control - output.begin();
  }
}

// At start an xterm-like terminal is asked to send Alt as an Escape prefix
// (1036, 1039), not to turn the wheel into arrow keys (1007 off) and to
// mark pastes (2004); at the end each is put back: libvterm does not know
// the first three, so they go back to their default, off. The Linux console
// is asked for none of them.
TEST_F(TerminalsEndToEndTest, ModesAskedAtStartArePutBackAtTheEnd) {
  struct Case {
    const char* term;
    std::string at_start;
    std::string at_end;
  } const cases[] = {
      {"xterm-256color", "1036h 1039h 1007l 2004h", "1036l 1039l 1007l 2004l"},
      {"screen-256color", "1036h 1039h 1007l 2004h", "1036l 1039l 1007l 2004l"},
      {"rxvt-unicode-256color", "1036h 1039h 1007l 2004h", "1036l 1039l 1007l 2004l"},
      {"linux", "1036- 1039- 1007- 2004-", "1036- 1039- 1007- 2004-"},
  };
  const std::vector<int> modes = {1036, 1039, 1007, 2004};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    fs::remove(DataFile());
    e2e::PtyOptions options = Options();
    options.environment = {std::string("TERM=") + c.term};
    auto term = StartAtMenu(options);
    term->Pump(Duration{100});
    const std::size_t started = term->OutputBytes();
    term->Send("3\r");
    ASSERT_EQ(term->WaitExit(), ExitStatus::Code(0));
    const std::string& output = term->RawOutput();
    EXPECT_EQ(LastStates(ModeChanges(output.substr(0, started)), modes), c.at_start);
    const std::vector<ModeChange> at_end = ModeChanges(output.substr(started));
    std::vector<ModeChange> put_back;
    for (const ModeChange& change : at_end) {
      if (std::find(modes.begin(), modes.end(), change.mode) != modes.end()) {
        put_back.push_back(change);
      }
    }
    EXPECT_EQ(LastStates(put_back, modes), c.at_end);
  }
}

// The terminal's answers to the questions asked at start reach the program
// while the user types: keys typed at once, before the first frame, are all
// kept, and no byte of an answer is typed into a field.
TEST_F(TerminalsEndToEndTest, AnswersToTheStartQuestionsTypeNothingAndEatNoKey) {
  std::string original = e2e::VariedDataFile(5);
  e2e::PutText(original, 8, 0, "Old description");
  e2e::WriteFile(DataFile(), original);
  PtyTerminal term(Options());
  // Typed once the terminal is in the program's hands, before any frame has
  // been read, so before the terminal has answered; then the answers come
  // amid the typing.
  ASSERT_TRUE(term.WaitFor([&] { return !term.LineModeCooked(); }, Duration{10000}));
  term.Send("1\r5\rtyped");
  term.Pump(Duration{50});
  term.Send(" ahead\r\r\r");
  ASSERT_TRUE(term.WaitFor([&] {
    return term.RowText(23).starts_with("Select an entry number") &&
           term.CursorPosition() == CursorPos{8, 38};
  })) << term.ScreenText()
      << term.CursorPosition();
  term.Send("0\r");
  ASSERT_TRUE(term.WaitForText("Your choice:")) << term.ScreenText();
  term.Send("3\r");
  ASSERT_EQ(term.WaitExit(), ExitStatus::Code(0));
  std::string expected = original;
  e2e::PutText(expected, 8, 0, "typed ahead");
  EXPECT_EQ(e2e::DataFileDifferences(e2e::ReadFile(DataFile()), expected), "");
}

// Under a shell the terminal outlives the program: whatever answers the
// program asked for and did not read would be typed at the shell's prompt.
// In a terminal that answers as xterm does (its long device attributes),
// a start that ends in an error and an exit typed as soon as the menu
// shows both leave nothing unread.
TEST_F(TerminalsEndToEndTest, AnswersNeverReachTheShell) {
  struct Case {
    const char* name;
    std::optional<std::string> file;  // the data file, or none
    std::string keys;                 // typed once the menu shows
    int exit_code;
  } const cases[] = {
      {"an empty data file", std::string(), "", 100},
      {"a short data file", e2e::VariedDataFile(3).substr(0, 100), "", 100},
      {"3 Enter as the menu shows", std::nullopt, "3\r", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(DataFile());
    if (c.file) e2e::WriteFile(DataFile(), *c.file);
    e2e::PtyOptions options = Options();
    options.device_attributes = "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
    options.held_open = true;
    PtyTerminal term(options);
    if (!c.keys.empty()) {
      ASSERT_TRUE(term.WaitForText("Your choice:")) << term.ScreenText();
      term.Send(c.keys);
    }
    EXPECT_EQ(term.WaitExit(), ExitStatus::Code(c.exit_code));
    EXPECT_TRUE(term.InputTaken()) << "answers left for the shell";
  }
}

// Alt with the keys the PC has no Alt code for types nothing; Alt+minus and
// Alt+equals are the PC's 0,130 and 0,131, which a field takes for nothing
// it types either ("\x82" and "\x83" are no characters of the field).
TEST_F(TerminalsEndToEndTest, AltWithPunctuationTypesNothing) {
  std::string original = e2e::VariedDataFile(5);
  e2e::PutText(original, 8, 0, "Old description");
  const std::string saved = EditEntryFive(Options(), original, [&](PtyTerminal& term) {
    term.Send("a\x1b,b\x1b.c\x1b/d\x1b\x7f" "e\x1b\tf");
  });
  std::string expected = original;
  e2e::PutText(expected, 8, 0, "abcdef");
  EXPECT_EQ(e2e::DataFileDifferences(saved, expected), "");
}

// The size notice wraps at word boundaries, each line centred, the lines in
// the middle of the window: read back, it is the whole sentence.
TEST_F(TerminalsEndToEndTest, SizeNoticeWrapsWholeWordsCentred) {
  auto term = StartAtMenu();
  for (const int width : {60, 55, 40, 20}) {
    SCOPED_TRACE(width);
    const std::string sentence = "tnvedit needs an 80 x 25 terminal; this one is " +
                                 std::to_string(width) + " x 25. Please enlarge it.";
    std::string read_back;
    std::vector<std::string> lines;
    term->Resize(width, 25);
    const bool shown = term->WaitFor([&] {
      read_back.clear();
      lines.clear();
      for (int row = 1; row <= 25; ++row) {
        const std::string text = term->RowText(row);
        const std::size_t first = text.find_first_not_of(' ');
        if (first == std::string::npos) continue;
        const std::string line = text.substr(first, text.find_last_not_of(' ') - first + 1);
        lines.push_back(text);
        read_back += (read_back.empty() ? "" : " ") + line;
      }
      return read_back == sentence;
    });
    EXPECT_TRUE(shown) << term->ScreenText();
    for (const std::string& text : lines) {
      const std::size_t left = text.find_first_not_of(' ');
      const std::size_t right = text.size() - 1 - text.find_last_not_of(' ');
      EXPECT_LE(left, right + 1) << "not centred: [" << text << "]";
      EXPECT_LE(right, left + 1) << "not centred: [" << text << "]";
    }
  }
  term->Resize(80, 25);
  EXPECT_TRUE(term->WaitForText("Your choice:")) << term->ScreenText();
}

// Every screen change leaves in one write(): a key echoed, a new screen, the
// size notice and the screen back. The program is the editor telling of
// each of its writes to the terminal.
TEST_F(TerminalsEndToEndTest, OneScreenChangeIsOneWrite) {
  const fs::path log = dir_ / "writes.log";
  e2e::PtyOptions options = Options();
  options.binary = COUNT_WRITES_BINARY;
  options.environment = {"TNV_WRITE_LOG=" + log.string()};
  auto term = StartAtMenu(options);
  const auto writes = [&] {
    std::ifstream in(log);
    int count = 0;
    for (std::string line; std::getline(in, line);) ++count;
    return count;
  };
  struct Step {
    const char* name;
    std::function<void()> act;
    std::function<bool()> shown;
  } const steps[] = {
      {"a key echoed", [&] { term->Send("1"); },
       [&] { return term->CursorPosition() == CursorPos{9, 34}; }},
      {"the entry screen", [&] { term->Send("\r"); },
       [&] { return term->CursorPosition() == CursorPos{8, 38}; }},
      {"the size notice", [&] { term->Resize(70, 25); },
       [&] { return term->ScreenText().find("this one is 70 x 25.") != std::string::npos; }},
      {"the screen back", [&] { term->Resize(80, 25); },
       [&] { return term->CursorPosition() == CursorPos{8, 38} && term->CursorVisible(); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    Pause(*term, Duration{200});
    const int before = writes();
    step.act();
    ASSERT_TRUE(term->WaitFor(step.shown)) << term->ScreenText() << term->CursorPosition();
    Pause(*term, Duration{200});
    EXPECT_EQ(writes() - before, 1);
  }
}

}  // namespace
