// The real tnvedit and its data file: the file made by the first save, the
// defaults written at exit, a file too short to load, a first run that never
// saved, and two editors on one file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/e2e_fixture.h"

namespace {

namespace fs = std::filesystem;
using e2e::ExitStatus;

class DataFileEndToEndTest : public e2e::E2eTest {};

// Without a data file the program makes none at start, and writes the
// built-in defaults and 90 empty entries at exit.
TEST_F(DataFileEndToEndTest, FirstStartMakesNoFileAndExitWritesDefaults) {
  auto term = StartAtMenu();
  EXPECT_EQ(DirectoryListing(), std::vector<std::string>{}) << "nothing is made before the exit";

  term->Send("3\r");
  EXPECT_EQ(term->WaitExit(), ExitStatus::Code(0));

  std::string expected(e2e::kDataFileSize, '\0');
  const unsigned char colors[10] = {12, 0, 11, 0, 14, 0, 15, 0, 10, 0};
  expected.replace(0, sizeof colors, reinterpret_cast<const char*>(colors), sizeof colors);
  expected.replace(93, 35, "\x22Welcome to the Tarnavo Menu system");
  expected.replace(186, 4, std::string("\x01\x00\x01\x00", 4));
  EXPECT_EQ(e2e::DataFileDifferences(e2e::ReadFile(DataFile()), expected), "");
  EXPECT_EQ(DirectoryListing(), std::vector<std::string>{"TNV_DATA.DAT"});
}

// A file that ends before its last record stops the start with error 100,
// reported on the restored terminal, and stays as it was.
TEST_F(DataFileEndToEndTest, ShortFileStopsStartWithError100AndStaysUnchanged) {
  struct Case {
    const char* name;
    std::size_t size;
    const char* report;  // the record whose read fails, in hex
  } const cases[] = {
      {"empty", 0, "Runtime error 100 at 0003:0001."},
      {"100 bytes", 100, "Runtime error 100 at 0003:0002."},
      {"one byte short", e2e::kDataFileSize - 1, "Runtime error 100 at 0003:005D."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = e2e::VariedDataFile(11).substr(0, c.size);
    e2e::WriteFile(DataFile(), bytes);
    struct stat before {};
    ASSERT_EQ(stat(DataFile().c_str(), &before), 0);

    e2e::PtyTerminal term(Options());
    EXPECT_EQ(term.WaitExit(), ExitStatus::Code(100));
    // The terminal is back to its normal screen, which shows the report: it
    // was written after the editor's screen was left.
    EXPECT_FALSE(term.AltScreen());
    EXPECT_TRUE(term.LineModeCooked());
    EXPECT_NE(term.ScreenText().find(c.report), std::string::npos) << term.ScreenText();

    struct stat after {};
    ASSERT_EQ(stat(DataFile().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the data file was replaced";
    EXPECT_EQ(e2e::DataFileDifferences(e2e::ReadFile(DataFile()), bytes), "");
    EXPECT_EQ(DirectoryListing(), std::vector<std::string>{"TNV_DATA.DAT"});
  }
}

// A first run that ends without its save, however it ends, leaves no file
// behind, and the next start shows the menu.
TEST_F(DataFileEndToEndTest, FirstRunEndedWithoutSavingLeavesNoFile) {
  struct Case {
    const char* name;
    int signal;  // 0: the terminal is closed
  } const cases[] = {{"killed", SIGKILL}, {"terminated", SIGTERM}, {"window closed", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      auto term = StartAtMenu();
      if (c.signal != 0) {
        term->Signal(c.signal);
      } else {
        term->HangUp();
      }
      EXPECT_TRUE(term->WaitExit().has_value());
    }
    EXPECT_EQ(DirectoryListing(), std::vector<std::string>{});

    auto next = StartAtMenu();
    next->Send("3\r");
    EXPECT_EQ(next->WaitExit(), ExitStatus::Code(0));
    EXPECT_EQ(DirectoryListing(), std::vector<std::string>{"TNV_DATA.DAT"});
    fs::remove(DataFile());
  }
}

// A second editor on the same file stops at start with error 32 and names
// the first one's process; the file is unchanged and the first one saves.
TEST_F(DataFileEndToEndTest, SecondEditorIsRefusedAndTheFirstSaves) {
  std::string bytes = e2e::VariedDataFile(5);
  e2e::WriteFile(DataFile(), bytes);
  auto first = StartAtMenu();
  first->Send("2\r2\rSaved by the first\r5\r");
  ASSERT_TRUE(first->WaitFor([&] { return e2e::IsMenuPicture(first->ScreenText()); }))
      << first->ScreenText();

  e2e::PtyOptions options = Options();
  options.separate_stderr = true;
  e2e::PtyTerminal second(options);
  EXPECT_EQ(second.WaitExit(), ExitStatus::Code(32));
  EXPECT_NE(second.ScreenText().find("Runtime error 032 at 0001:0000."), std::string::npos)
      << second.ScreenText();
  EXPECT_NE(second.ErrorOutput().find("(process " + std::to_string(first->Pid()) + ")"),
            std::string::npos)
      << second.ErrorOutput();
  EXPECT_EQ(e2e::DataFileDifferences(e2e::ReadFile(DataFile()), bytes), "");

  first->Send("3\r");
  EXPECT_EQ(first->WaitExit(), ExitStatus::Code(0));
  e2e::PutText(bytes, 2, 0, "Saved by the first");
  EXPECT_EQ(e2e::DataFileDifferences(e2e::ReadFile(DataFile()), bytes), "");
  EXPECT_EQ(DirectoryListing(), std::vector<std::string>{"TNV_DATA.DAT"});
}

}  // namespace
