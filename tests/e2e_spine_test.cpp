// The real tnvedit in a pseudo-terminal: start-up, the main menu as a
// terminal shows it, the ways the program ends, and the command line.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/palette.h"
#include "shell/main_menu.h"
#include "tests/e2e/pty_terminal.h"

namespace {

namespace fs = std::filesystem;
using e2e::ExitStatus;
using e2e::PtyTerminal;

// ---- the main menu as the terminal should show it ---------------------------

struct MenuText {
  int row;
  int column;
  std::string text;
  int colour;  // PC colour number of the text on black
};

const std::vector<MenuText>& MenuTexts() {
  static const std::vector<MenuText> texts = {
      {2, 20, "Tarnavo Menus -- Data File Editor", 15},
      {4, 25, "1)  ", 14},
      {4, 30, "Edit menu entries", 3},
      {5, 25, "2)  ", 14},
      {5, 30, "Configure TNV", 3},
      {6, 25, "3)  ", 14},
      {6, 30, "Exit Editor", 3},
      {9, 20, "Your choice: ", 10},
      {17, 26, shell::kMakerLines[0], 9},
      {18, 26, shell::kMakerLines[1], 9},
      {19, 26, shell::kMakerLines[2], 9},
  };
  return texts;
}

// The 25 rows of the main menu, each ended by '\n'; `answer` typed in the field.
std::string MenuPicture(char answer = ' ') {
  std::vector<std::string> rows(25, std::string(80, ' '));
  for (const MenuText& t : MenuTexts()) rows[t.row - 1].replace(t.column - 1, t.text.size(), t.text);
  rows[8][32] = answer;
  std::string picture;
  for (const std::string& row : rows) picture += row + "\n";
  return picture;
}

// xterm's colour for palette entry 16 to 255, as 0xRRGGBB: a 6 x 6 x 6 cube,
// then 24 greys. (libvterm's own cube uses other steps.)
std::uint32_t XtermRgb(int index) {
  if (index >= 232) return 0x010101u * static_cast<std::uint32_t>(8 + (index - 232) * 10);
  static constexpr std::uint32_t kSteps[6] = {0, 95, 135, 175, 215, 255};
  const int cube = index - 16;
  return kSteps[cube / 36] << 16 | kSteps[cube / 6 % 6] << 8 | kSteps[cube % 6];
}

// The PC colour (0 to 15) that a cell colour shows in xterm, or -1 for none.
// The program draws the VGA palette by 256-colour entries 16 to 255 (entries
// 0 to 15 follow the user's theme) and white on black as the default pair.
int ShownPcColour(const e2e::Colour& colour, bool foreground) {
  if (colour.is_default) return foreground ? 15 : 0;
  if (!colour.is_indexed || colour.index < 16) return -1;
  const std::uint32_t shown = XtermRgb(colour.index);
  for (int pc = 0; pc < 16; ++pc) {
    const std::uint32_t vga = platform::VgaRgb(pc);
    bool near = true;
    for (int shift = 0; shift <= 16; shift += 8) {
      const int d = static_cast<int>((shown >> shift) & 0xFF) - static_cast<int>((vga >> shift) & 0xFF);
      near = near && d >= -16 && d <= 16;
    }
    if (near) return pc;
  }
  return -1;
}

// ---- a data file with something in every record -----------------------------

std::string KnownDataFile() {
  std::string bytes(93 * 93, '\0');
  const auto record = [&bytes](int k) { return bytes.begin() + (k - 1) * 93; };
  const auto put_text = [](std::string::iterator at, const std::string& text) {
    *at = static_cast<char>(text.size());
    std::copy(text.begin(), text.end(), at + 1);
  };
  const int colours[5] = {12, 11, 14, 15, 10};
  for (int i = 0; i < 5; ++i) record(1)[i * 2] = static_cast<char>(colours[i]);
  put_text(record(2), "Known title");
  record(2)[61] = '\x5A';  // carried bytes after the title
  record(3)[0] = 5;        // screen delay
  record(3)[2] = 2;        // pages
  for (int n = 1; n <= 90; ++n) {
    put_text(record(n + 3), "Entry " + std::to_string(n));
    put_text(record(n + 3) + 31, "C:\\APPS");
    put_text(record(n + 3) + 62, "APP" + std::to_string(n) + ".EXE");
  }
  return bytes;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ---- fixture: a fresh empty directory per test ------------------------------

class SpineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = (fs::temp_directory_path() / "tnvedit-e2e-XXXXXX").string();
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    dir_ = name;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::unique_ptr<PtyTerminal> Start(int rows = 25) {
    e2e::PtyOptions options;
    options.binary = TNVEDIT_BINARY;
    options.working_directory = dir_.string();
    options.rows = rows;
    return std::make_unique<PtyTerminal>(options);
  }

  // Starts the program and waits for the whole main menu with the cursor in its field.
  std::unique_ptr<PtyTerminal> StartAtMenu() {
    auto term = Start();
    const bool shown = term->WaitFor([&] {
      return term->ScreenText() == MenuPicture() && term->CursorPosition() == e2e::CursorPos{9, 33};
    });
    EXPECT_TRUE(shown) << term->ScreenText() << term->CursorPosition();
    return term;
  }

  std::vector<std::string> DirectoryListing() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename());
    return names;
  }

  fs::path dir_;
};

TEST_F(SpineTest, MainMenuShowsEveryTextAtItsPlaceInItsColour) {
  auto term = StartAtMenu();
  ASSERT_EQ(term->ScreenText(), MenuPicture());
  EXPECT_TRUE(term->AltScreen());
  EXPECT_TRUE(term->CursorVisible());
  EXPECT_FALSE(term->LineModeCooked()) << "keys must reach the program one by one, Ctrl-C included";
  for (const MenuText& t : MenuTexts()) {
    SCOPED_TRACE(t.text);
    for (int col = t.column; col < t.column + static_cast<int>(t.text.size()); ++col) {
      const e2e::CellLook look = term->CellColours(t.row, col);
      // A blank shows no foreground; the presenter picks the cheapest one.
      if (t.text[static_cast<std::size_t>(col - t.column)] != ' ') {
        EXPECT_EQ(ShownPcColour(look.fg, true), t.colour) << "column " << col << " fg index " << look.fg.index;
      }
      EXPECT_EQ(ShownPcColour(look.bg, false), 0) << "column " << col << " bg index " << look.bg.index;
      EXPECT_FALSE(look.bold || look.blink || look.reverse) << "column " << col;
    }
  }
  // Cleared cells: black background, as the console's start-up attribute has it.
  for (const auto& [row, col] : {std::pair{1, 1}, {9, 33}, {25, 80}}) {
    EXPECT_EQ(ShownPcColour(term->CellColours(row, col).bg, false), 0) << row << "," << col;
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
    fs::remove(dir_ / "TNV_DATA.DAT");  // a run stopped at the menu leaves it empty
    auto term = StartAtMenu();
    term->Send(c.keys);
    term->Send("7");
    EXPECT_TRUE(term->WaitFor([&] {
      return term->ScreenText() == MenuPicture('7') && term->CursorPosition() == e2e::CursorPos{9, 34};
    })) << term->ScreenText() << term->CursorPosition();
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
  const std::string known = KnownDataFile();
  const fs::path data_file = dir_ / "TNV_DATA.DAT";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(data_file);
    std::ofstream(data_file, std::ios::binary) << known;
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
      EXPECT_TRUE(ReadFile(data_file) == known) << "the data file changed";
      EXPECT_EQ(DirectoryListing(), std::vector<std::string>{"TNV_DATA.DAT"});
    }
  }
}

TEST_F(SpineTest, TooSmallTerminalShowsSizeNoticeUntilEnlarged) {
  auto term = Start(24);
  ASSERT_TRUE(term->WaitForText("80 x 25")) << term->ScreenText();
  EXPECT_NE(term->ScreenText().find("80 x 24"), std::string::npos) << term->ScreenText();
  term->Resize(80, 25);
  EXPECT_TRUE(term->WaitFor([&] { return term->ScreenText() == MenuPicture(); })) << term->ScreenText();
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
