// The real tnvedit in a pseudo-terminal: start-up, the main menu as a
// terminal shows it, the ways the program ends, and the command line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/e2e_fixture.h"

namespace {

namespace fs = std::filesystem;
using e2e::ExitStatus;
using e2e::MenuPicture;

class SpineTest : public e2e::E2eTest {};

TEST_F(SpineTest, MainMenuShowsEveryTextAtItsPlaceInItsColor) {
  auto term = StartAtMenu();
  ASSERT_EQ(term->ScreenText(), e2e::ScreenPicture(e2e::NewFileMenuTexts()));
  EXPECT_TRUE(term->AltScreen());
  EXPECT_TRUE(term->CursorVisible());
  EXPECT_FALSE(term->LineModeCooked()) << "keys must reach the program one by one, Ctrl-C included";
  e2e::ExpectTextsShown(*term, e2e::NewFileMenuTexts());
  // Cleared cells: black background, as the console's start-up attribute has it.
  for (const auto& [row, col] : {std::pair{1, 1}, {9, 33}, {25, 80}}) {
    EXPECT_EQ(e2e::ShownPcColor(term->CellColors(row, col).bg, false), 0) << row << "," << col;
  }
}

// Each row is typed at the menu, then "7": the 7 must land at the start of a
// blank field of an unchanged menu, in a program still running.
TEST_F(SpineTest, RejectedAnswersAndControlKeysLeaveTheMenuAsItWas) {
  struct Case {
    const char* name;
    const char* keys;
  } const cases[] = {
      {"four then Enter", "4\r"},
      {"Enter alone", "\r"},
      {"Ctrl-C", "\x03"},
      {"Ctrl-Z", "\x1a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(DataFile());  // a run stopped at the menu leaves it empty
    auto term = StartAtMenu();
    term->Send(c.keys);
    term->Send("7");
    EXPECT_TRUE(term->WaitFor([&] {
      return e2e::IsMenuPicture(term->ScreenText(), '7') &&
             term->CursorPosition() == e2e::CursorPos{9, 34};
    })) << term->ScreenText()
        << term->CursorPosition();
    EXPECT_TRUE(term->Running());
    EXPECT_EQ(term->WaitExit(e2e::Duration{0}), std::nullopt);
  }
}

// Choice 3 ends normally; a stop signal ends at once without saving. Either
// way the terminal is left as it was found.
TEST_F(SpineTest, EndingsRestoreTheTerminal) {
  struct Case {
    const char* name;
    const char* keys;
    int signal;
    ExitStatus status;
    bool file_untouched;
  } const cases[] = {
      {"choice 3", "3\r", 0, ExitStatus::Code(0), false},
      {"SIGTERM", "", SIGTERM, ExitStatus::Code(128 + SIGTERM), true},
      {"SIGHUP", "", SIGHUP, ExitStatus::Code(128 + SIGHUP), true},
      {"SIGINT", "", SIGINT, ExitStatus::Code(128 + SIGINT), true},
  };
  const std::string known = e2e::VariedDataFile(7);
  const fs::path data_file = DataFile();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(data_file);
    e2e::WriteFile(data_file, known);
    struct stat before {};
    ASSERT_EQ(stat(data_file.c_str(), &before), 0);

    auto term = StartAtMenu();
    term->Send(c.keys);
    if (c.signal != 0) term->Signal(c.signal);
    EXPECT_EQ(term->WaitExit(), c.status);
    EXPECT_FALSE(term->AltScreen());
    EXPECT_TRUE(term->CursorVisible());
    EXPECT_TRUE(term->LineModeCooked());
    if (c.file_untouched) {
      struct stat after {};
      ASSERT_EQ(stat(data_file.c_str(), &after), 0);
      EXPECT_EQ(after.st_ino, before.st_ino) << "the data file was replaced";
      EXPECT_TRUE(e2e::ReadFile(data_file) == known) << "the data file changed";
      EXPECT_EQ(DirectoryListing(), std::vector<std::string>{"TNV_DATA.DAT"});
    }
  }
}

TEST_F(SpineTest, TooSmallTerminalShowsSizeNoticeUntilEnlarged) {
  auto term = Start(24);
  ASSERT_TRUE(term->WaitForText("80 x 25")) << term->ScreenText();
  EXPECT_NE(term->ScreenText().find("80 x 24"), std::string::npos) << term->ScreenText();
  term->Resize(80, 25);
  EXPECT_TRUE(term->WaitFor([&] { return e2e::IsMenuPicture(term->ScreenText()); }))
      << term->ScreenText();
}

// Runs without a terminal: the command line is answered, nothing else happens.
TEST_F(SpineTest, CommandLineWithoutTerminal) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int code;
    std::string out_has;  // empty: standard output must be empty
    std::string err_has;  // empty: standard error must be empty
  } const cases[] = {
      {"help", {"--help"}, 0, "Usage: tnvedit", ""},
      {"version", {"--version"}, 0, "tnvedit " TNV_VERSION "\n", ""},
      {"unknown argument", {"--bogus"}, 2, "", "'--bogus'"},
      {"no terminal", {}, 2, "", "terminal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const e2e::PlainRun run = e2e::RunWithoutTerminal(TNVEDIT_BINARY, c.args, dir_.string());
    EXPECT_EQ(run.status, ExitStatus::Code(c.code));
    if (c.out_has.empty()) {
      EXPECT_EQ(run.out, "");
    } else {
      EXPECT_NE(run.out.find(c.out_has), std::string::npos) << run.out;
    }
    if (c.err_has.empty()) {
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_NE(run.err.find(c.err_has), std::string::npos) << run.err;
    }
    EXPECT_TRUE(DirectoryListing().empty()) << "created " << DirectoryListing().front();
  }
}

}  // namespace
