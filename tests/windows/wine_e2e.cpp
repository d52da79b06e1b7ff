// tnvedit.exe under wine, in the same pseudo-terminal harness as the POSIX
// build: wine shows the console in the terminal and turns the terminal's keys
// into console key events. The main screens as the POSIX build shows them,
// keys reaching a field with the PC's codes, and a save byte for byte the
// POSIX build's.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/e2e_fixture.h"

namespace {

using e2e::ExitStatus;
using e2e::PtyTerminal;

// The first start of wine in a fresh prefix makes it: that alone may take a
// minute on a slow machine. Only a guard against a hang.
constexpr e2e::Duration kFirstScreen{180000};

class WineEndToEndTest : public e2e::E2eTest {
 protected:
  // tnvedit.exe under wine in this build's wine prefix, in the test's directory.
  e2e::PtyOptions WineOptions(const std::vector<std::string>& args = {}) const {
    e2e::PtyOptions options = Options();
    options.binary = TNV_WINE_RUN;
    options.args = {TNV_WINE_PREFIX, TNVEDIT_EXE};
    options.args.insert(options.args.end(), args.begin(), args.end());
    options.environment = {std::string("HOME=") + dir_.string()};
    return options;
  }

  std::unique_ptr<PtyTerminal> StartWineAtMenu() {
    auto term = std::make_unique<PtyTerminal>(WineOptions());
    const bool shown = term->WaitFor(
        [&] {
          // Wine puts the terminal in raw mode a moment after the first
          // screen: a key sent before would meet the line discipline
          // (Enter turned into a line feed).
          return e2e::IsMenuPicture(term->ScreenText()) &&
                 term->CursorPosition() == e2e::CursorPos{9, 33} && !term->LineModeCooked();
        },
        kFirstScreen);
    EXPECT_TRUE(shown) << term->ScreenText() << term->CursorPosition();
    return term;
  }
};

// The console's 16 colours as the terminal's ANSI colours: the PC's blue
// (bit 0) is the terminal's bit 2, red the other way round.
int AnsiOfPc(int pc) { return (pc & 0x0A) | (pc & 1) << 2 | (pc & 4) >> 2; }

TEST_F(WineEndToEndTest, MainMenuAsThePosixBuildShowsItInThePcColors) {
  auto term = StartWineAtMenu();
  for (const e2e::PlacedText& text : e2e::MenuTexts()) {
    SCOPED_TRACE(text.text);
    const e2e::CellLook look = term->CellColors(text.row, text.column);
    const bool default_white = look.fg.is_default && text.color == 7;
    EXPECT_TRUE(default_white || (look.fg.is_indexed && look.fg.index == AnsiOfPc(text.color)))
        << "foreground index " << look.fg.index;
  }
  term->Send("2\r");
  ASSERT_TRUE(term->WaitForText("Tarnavo Menu Options")) << term->ScreenText();
  for (const char* item : {"1)   Colors", "2)   System Title", "3)   Screen Delay",
                           "4)   Number of Pages", "5)   Exit to Main"}) {
    EXPECT_NE(term->ScreenText().find(item), std::string::npos) << item;
  }
  term->Send("5\r");
  ASSERT_TRUE(term->WaitFor([&] { return e2e::IsMenuPicture(term->ScreenText()); }))
      << term->ScreenText();
  term->Send("3\r");
  EXPECT_EQ(term->WaitExit(), ExitStatus::Code(0));
}

// The keys typed into the system title, as a terminal sends them: each
// reaches the field as the PC's code would (a scan code of 32 to 126 types
// that character), Ctrl+C is an ordinary key, and the save is the POSIX
// build's byte for byte.
TEST_F(WineEndToEndTest, KeysReachTheFieldAsOnThePcAndTheSaveIsThePosixBuilds) {
  const std::string original = e2e::VariedDataFile(19);
  struct Key {
    const char* name;
    const char* bytes;
    const char* typed;
  };
  const Key keys[] = {
      {"letters", "Wine ", "Wine "},
      {"Left: 0 75", "\x1b[D", "K"},
      {"Ctrl+Left: 0 115", "\x1b[1;5D", "s"},
      {"F5: 0 63", "\x1b[15~", "?"},
      {"Shift+F1: 0 84", "\x1b[1;2P", "T"},
      {"Alt+1: 0 120",
       "\x1b"
       "1",
       "x"},
      {"Ctrl+C: no character", "\x03", ""},
      {"Home: 0 71", "\x1b[H", "G"},
  };
  std::string sent;
  std::string title;
  for (const Key& key : keys) {
    sent += key.bytes;
    title += key.typed;
  }
  std::string saved[2];
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "POSIX build" : "under wine");
    e2e::WriteFile(DataFile(), original);
    auto term = run == 0 ? StartAtMenu() : StartWineAtMenu();
    term->Send("2\r");
    ASSERT_TRUE(term->WaitForText("Tarnavo Menu Options")) << term->ScreenText();
    term->Send("2\r");
    ASSERT_TRUE(term->WaitForText("Old system title:")) << term->ScreenText();
    // One key at a time, as typed, each sent once the field shows the one
    // before (Escape and a key apart are two keys).
    std::string typed;
    for (const Key& key : keys) {
      SCOPED_TRACE(key.name);
      term->Send(key.bytes);
      typed += key.typed;
      EXPECT_TRUE(term->WaitForText(">" + typed)) << term->ScreenText();
    }
    // Ctrl+C types nothing and ends nothing. Wine takes it for an interrupt
    // as well and drops the keys it has not yet handed on: Enter is sent
    // again until the options menu is back (an empty answer there is asked
    // again).
    term->Send("\x03");
    bool back = false;
    for (int attempt = 0; attempt < 10 && !back; ++attempt) {
      term->Send("\r");
      back = term->WaitFor(
          [&] { return term->ScreenText().find("Old system title:") == std::string::npos; },
          e2e::Duration{1000});
    }
    ASSERT_TRUE(back) << term->ScreenText();
    ASSERT_TRUE(term->WaitForText("Your Choice:")) << term->ScreenText();
    term->Send("5\r");
    ASSERT_TRUE(term->WaitFor([&] { return e2e::IsMenuPicture(term->ScreenText()); }))
        << term->ScreenText();
    term->Send("3\r");
    EXPECT_EQ(term->WaitExit(), ExitStatus::Code(0));
    saved[run] = e2e::ReadFile(DataFile());
  }
  std::string expected = original;
  e2e::PutText(expected, 2, 0, title);
  EXPECT_EQ(e2e::DataFileDifferences(saved[0], expected), "") << "POSIX build";
  EXPECT_EQ(e2e::DataFileDifferences(saved[1], saved[0]), "") << "under wine";
}

// A console smaller than 80 x 25 shows the size notice instead of a screen,
// and keys typed under it are dropped. (Wine 8 passes no resize of the
// terminal on to the console: the enlarged window is a real Windows' test.)
TEST_F(WineEndToEndTest, SmallConsoleShowsTheSizeNoticeAndDropsKeys) {
  e2e::PtyOptions options = WineOptions();
  options.rows = 24;
  PtyTerminal term(options);
  ASSERT_TRUE(term.WaitFor(
      [&] {
        return term.RowText(1).find(
                   "tnvedit needs an 80 x 25 terminal; this one is 80 x 24.") == 0 &&
               !term.LineModeCooked();
      },
      kFirstScreen))
      << term.ScreenText();
  term.Send("3\r");
  ASSERT_TRUE(term.WaitFor([&] { return term.InputTaken(); })) << "keys read under the notice";
  // 3 and Enter taken by the main menu would end the editor at once.
  EXPECT_FALSE(term.WaitExit(e2e::Duration{3000}).has_value()) << term.ScreenText();
  EXPECT_EQ(term.RowText(1).find("tnvedit needs an 80 x 25 terminal"), 0u) << term.ScreenText();
}

// The commands under wine answer as the POSIX build does on the same file:
// the same standard output byte for byte (no CRLF made of a line end), the
// same exit code, and a load that leaves the same bytes. A name beyond ASCII
// reaches the file through the wide command line.
TEST_F(WineEndToEndTest, CommandsAnswerAsThePosixBuild) {
  const std::string original = e2e::VariedDataFile(7);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::optional<std::string> input;
    bool writes;  // the file changes
  };
  const Case cases[] = {
      {"dump", {"dump"}, std::nullopt, false},
      {"dump of a name beyond ASCII", {"dump", "men\u00fc \u00e9t\u00e9.dat"}, std::nullopt, false},
      {"check", {"check"}, std::nullopt, false},
      {"dump of a file that is not there", {"dump", "none.dat"}, std::nullopt, false},
      {"load", {"load"}, std::string("{\"border_color\": 3, \"system_title\": \"Caf\u00e9\"}"),
       true},
      {"load refused", {"load"}, std::string("{\"border_color\": 99}"), false},
      {"dump in code page 866", {"dump", "--codepage=866"}, std::nullopt, false},
      {"load in code page 852", {"load", "--codepage", "852"},
       std::string("{\"system_title\": \"P\u0159\u00edli\u0161 \u017elu\u0165ou\u010dk\u00fd\"}"), true},
      {"load refused in code page 866", {"load", "--codepage=866"},
       std::string("{\"system_title\": \"\u0159\"}"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::PlainRun runs[2];
    std::string files[2];
    for (int run = 0; run < 2; ++run) {
      e2e::WriteFile(DataFile(), original);
      e2e::WriteFile(dir_ / "men\u00fc \u00e9t\u00e9.dat", original);
      if (run == 0) {
        runs[run] = e2e::RunWithoutTerminal(TNVEDIT_BINARY, c.args, dir_.string(), c.input);
      } else {
        std::vector<std::string> args = {TNV_WINE_PREFIX, TNVEDIT_EXE};
        args.insert(args.end(), c.args.begin(), c.args.end());
        runs[run] = e2e::RunWithoutTerminal(TNV_WINE_RUN, args, dir_.string(), c.input,
                                            kFirstScreen);
      }
      files[run] = e2e::ReadFile(DataFile());
    }
    EXPECT_EQ(runs[1].status, runs[0].status) << runs[1].err;
    EXPECT_EQ(runs[1].out, runs[0].out);
    EXPECT_EQ(e2e::DataFileDifferences(files[1], files[0]), "");
    EXPECT_EQ(files[0] != original, c.writes);
  }
}

// What tnvedit.exe says speaks Windows: its help shows cmd examples (no man
// page, no signals); a message names a path with the separators the user
// gave, a missing directory by its name as on Linux, a read-only file with
// the attrib command that clears it; and every line on standard error ends
// in LF alone, as the report of the way out does.
TEST_F(WineEndToEndTest, MessagesSpeakWindows) {
  std::filesystem::create_directories(dir_ / "dirnamed" / "TNV_DATA.DAT");
  e2e::WriteFile(dir_ / "locked.dat", e2e::VariedDataFile(3));
  std::filesystem::permissions(dir_ / "locked.dat", std::filesystem::perms::owner_read |
                                                       std::filesystem::perms::group_read |
                                                       std::filesystem::perms::others_read);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::optional<std::string> input;
    int code;
    std::string said;     // in standard output and error together
    std::string not_said;
  };
  const Case cases[] = {
      {"help", {"--help"}, std::nullopt, 0, "cmd /c \"tnvedit dump > menu.json\"", "man tnvedit"},
      {"help without signals", {"--help"}, std::nullopt, 0, "Ctrl+Break", "signal"},
      {"a directory named as the file", {"check", "dirnamed/TNV_DATA.DAT"}, std::nullopt, 2,
       "dirnamed/TNV_DATA.DAT/TNV_DATA.DAT", "\\"},
      {"a missing directory", {"dump", "nodir/menu.dat"}, std::nullopt, 3,
       "the directory nodir does not exist", "\\"},
      {"a read-only file", {"load", "locked.dat"}, std::string("{\"border_color\": 3}"), 5,
       "attrib -r \"locked.dat\"", "\\"},
      {"a bad command line", {"dump", "--json"}, std::nullopt, 2, "--json is for check", "\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {TNV_WINE_PREFIX, TNVEDIT_EXE};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const e2e::PlainRun run =
        e2e::RunWithoutTerminal(TNV_WINE_RUN, args, dir_.string(), c.input, kFirstScreen);
    EXPECT_EQ(run.status, ExitStatus::Code(c.code)) << run.err;
    const std::string both = run.out + run.err;
    EXPECT_NE(both.find(c.said), std::string::npos) << both;
    EXPECT_EQ(both.find(c.not_said), std::string::npos) << both;
    EXPECT_EQ(run.err.find('\r'), std::string::npos) << run.err;
  }
}

}  // namespace
