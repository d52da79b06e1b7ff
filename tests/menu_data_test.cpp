/*
 * Checks loading and saving of the menu data file against files held in memory by FakeFiles. The
 * file is 93 records of 93 bytes: colours, title and numbers in the first three, menu entries from
 * the fourth on. A load fills the globals MenuSettings, MenuTable and DataFile, and a save writes
 * them back, keeping bytes that no field uses. Because those globals outlive a load, the table
 * tests call ResetMenuData before each row. The last test makes one file operation at a time fail
 * and checks the report, the advice and that the files are unchanged.
 */
#include "data/menu_data.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "entry/command_line.h"
#include "entry/run_command.h"
#include "platform/core/dos_errors.h"
#include "platform/core/pc.h"
#include "screen/console.h"
#include "screen/fast_write.h"
#include "tests/e2e/screens_and_files.h"
#include "tests/fakes.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using fakes::FakeFiles;
using fakes::ProgramEnded;

// Record n starts at (n - 1) * 93: record 2 at 93, record 4 at 3 * 93 = 279 and record 93 at 92 *
// 93 = 8556. The 186 used further down is the start of record 3.
constexpr std::size_t kTitleLengthAt = 93;    // record 2, offset 0
constexpr std::size_t kFirstEntryAt = 279;    // record 4
constexpr std::size_t kLastEntryAt = 8556;    // record 93
const std::string kDataFile = data::kDataFileName;

// `size` bytes of varied content from a fixed seed, with a title length of
// `title_length`.
Bytes VariedFile(std::size_t size, std::uint8_t title_length) {
  const std::string bytes = e2e::RandomBytes(size, 20240611);
  Bytes file(bytes.begin(), bytes.end());
  // The guard matters for the empty file in the failure table, which has no byte at this offset to
  // set.
  if (size > kTitleLengthAt) file[kTitleLengthAt] = title_length;
  return file;
}

// The file that a save writes when nothing was ever loaded or changed.
Bytes DefaultFile() {
  Bytes file(data::kFileSize, 0);
  // Five 16-bit numbers, low byte first: border 12, description 11, number 14, title 15 and status
  // 10.
  const std::uint8_t colors[] = {12, 0, 11, 0, 14, 0, 15, 0, 10, 0};
  std::copy(std::begin(colors), std::end(colors), file.begin());
  const std::string title = "Welcome to the Tarnavo Menu system";
  // The title is stored as a length byte and then its characters: 34 at offset 93, the text from
  // 94 to 127. The bytes behind it stay 0.
  file[kTitleLengthAt] = static_cast<std::uint8_t>(title.size());
  std::copy(title.begin(), title.end(), file.begin() + kTitleLengthAt + 1);
  // The screen delay and the last page index, both 1, again low byte first.
  const std::uint8_t numbers[] = {1, 0, 1, 0};
  std::copy(std::begin(numbers), std::end(numbers), file.begin() + 186);
  return file;
}

// The text of a screen with every cell blank.
std::string BlankScreen() {
  std::string blank;
  for (int row = 1; row <= 25; ++row) {
    // Line breaks go between rows and not after the last one, so the text has 25 * 80 + 24 = 2024
    // characters.
    if (row > 1) blank += '\n';
    blank += std::string(80, ' ');
  }
  return blank;
}

class MenuDataTest : public fakes::SystemTest {
 protected:
  MenuDataTest() { StartScreen(); }

};

TEST_F(MenuDataTest, LoadAndSaveWithoutEditsKeepTheFile) {
  struct Row {
    const char* name;
    Bytes file;
    Bytes saved;  // what the save must write
  };
  std::vector<Row> rows;
  {
    const Bytes file = VariedFile(data::kFileSize, 60);
    rows.push_back({"varied content, title of 60", file, file});
  }
  {
    const Bytes file = VariedFile(data::kFileSize + 400, 17);
    rows.push_back({"a longer file is cut to 8,649 bytes", file,
                    Bytes(file.begin(), file.begin() + data::kFileSize)});
  }
  {
    // Only the length byte may change. The characters beyond the sixtieth are not part of the
    // loaded title, yet the save has to write them back as they were.
    const Bytes file = VariedFile(data::kFileSize, 200);
    Bytes saved = file;
    saved[kTitleLengthAt] = 60;
    rows.push_back({"a title length of 200 comes back as 60", file, saved});
  }
  {
    // An entry record holds strings of 31 bytes, a length byte and room for 30 characters, so
    // their length bytes lie at 0, 31 and 62. Unlike the title's, a length too large here must not
    // be cut down, or a save without edits would change the file.
    Bytes file = VariedFile(data::kFileSize, 0);
    file[kFirstEntryAt] = 255;
    file[kFirstEntryAt + 31] = 31;
    file[kLastEntryAt + 62] = 200;
    rows.push_back({"entry length bytes above 30 are saved back exactly", file, file});
  }
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    data::ResetMenuData();
    files_.files = {{kDataFile, row.file}};
    data::LoadMenuData();
    data::SaveMenuData();
    EXPECT_EQ(files_.files.at(kDataFile), row.saved);
  }
}

// Every way in (the editor, each command, bytes from standard input) starts
// from nothing loaded: no note of a missing file, of a wait or of bytes after
// the records is left over from a load before it.
TEST_F(MenuDataTest, EveryWayInForgetsTheLoadBefore) {
  struct Row {
    const char* name;
    std::vector<const char*> args;
    bool given;           // the bytes handed in, as from standard input
    bool reads_after;     // the bytes after the records are read in
  };
  const Row rows[] = {
      {"editor", {}, false, false},
      {"dump", {"dump"}, false, false},
      {"dump --all", {"dump", "--all"}, false, true},
      {"check", {"check"}, false, false},
      {"check -", {"check", "-"}, true, false},
      {"dump --all -", {"dump", "--all", "-"}, true, true},
      {"load", {"load"}, false, false},
      {"load --dry-run", {"load", "--dry-run"}, false, true},
  };
  // Three bytes more than the records take, so each load has something behind them to count.
  const Bytes file = VariedFile(data::kFileSize + 3, 20);
  const std::string bytes(file.begin(), file.end());
  const std::string after = bytes.substr(data::kFileSize);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    data::ResetMenuData();
    files_.files = {{kDataFile, file}};
    // These four values are planted as the remains of an earlier load. None of them fits the file
    // used here, so one that survives the load fails its check below; the count, for instance,
    // must go from 99 to 3.
    data::DataFile.Fresh = true;
    data::DataFile.WaitedForHolder = true;
    data::DataFile.BytesAfterRecords = 99;
    data::DataFile.AfterRecords = "left over";
    std::vector<const char*> words{"tnvedit"};
    words.insert(words.end(), row.args.begin(), row.args.end());
    // The options come from parsing the row's words as a command line, with the program name
    // first, so the test covers what each command really asks of the load and not options put
    // together by hand.
    data::LoadOptions options =
        entry::LoadOptionsFor(entry::ParseCommandLine(static_cast<int>(words.size()), words.data()));
    // The options hold only a pointer to this object, so it has to stay alive until Load has
    // returned.
    const data::GivenBytes given{bytes, bytes.size()};
    if (row.given) options.given = &given;

    const data::LoadResult loaded = data::Load(options);

    EXPECT_TRUE(loaded.whole);
    // The size is that of the whole input, 8,652 bytes, and not just the 8,649 of the records.
    EXPECT_EQ(loaded.size, file.size());
    EXPECT_FALSE(data::DataFile.Fresh);
    EXPECT_FALSE(data::DataFile.WaitedForHolder);
    EXPECT_EQ(data::DataFile.BytesAfterRecords, after.size());
    // The number of extra bytes is noted in every case, but their content only where the row asks
    // for it; otherwise the text must be empty, with "left over" gone.
    EXPECT_EQ(data::DataFile.AfterRecords, row.reads_after ? after : "");
    EXPECT_EQ(data::MenuSettings.SystemTitle.Length(), 20);
  }
}

TEST_F(MenuDataTest, LoadTakesEachSettingFromItsOffset) {
  Bytes file = VariedFile(data::kFileSize, 5);
  // Signed 16-bit numbers, low byte first, chosen so that swapped bytes or a lost sign would show:
  // 01 02 is 0x0201, FD FF is -3, 2C 01 is 256 + 44 = 300 and FF 7F is the largest value, 0x7FFF.
  const std::uint8_t colors[] = {0x01, 0x02, 0xFD, 0xFF, 0x2C, 0x01, 0x07, 0x00, 0xFF, 0x7F};
  std::copy(std::begin(colors), std::end(colors), file.begin());
  std::copy_n("Hello", 5, file.begin() + kTitleLengthAt + 1);
  // FB FF reads as -5, so the delay keeps its sign too.
  const std::uint8_t numbers[] = {0xFB, 0xFF, 0x07, 0x00};
  std::copy(std::begin(numbers), std::end(numbers), file.begin() + 186);
  files_.files = {{kDataFile, file}};

  data::LoadMenuData();

  const data::MenuSettingsType& s = data::MenuSettings;
  EXPECT_EQ(s.BorderColor, 0x0201);
  EXPECT_EQ(s.DescriptionColor, -3);
  EXPECT_EQ(s.NumberColor, 300);
  EXPECT_EQ(s.TitleColor, 7);
  EXPECT_EQ(s.StatusColor, 0x7FFF);
  EXPECT_EQ(s.SystemTitle.View(), "Hello");
  EXPECT_EQ(s.ScreenDelay, -5);
  EXPECT_EQ(s.LastPageIndex, 7);
}

TEST_F(MenuDataTest, LongTitleLoadsAsItsFirstSixtyCharacters) {
  Bytes file = VariedFile(data::kFileSize, 200);
  files_.files = {{kDataFile, file}};
  data::LoadMenuData();
  EXPECT_EQ(data::MenuSettings.SystemTitle.length, 60);
  // The sixty characters at offsets 94 to 153, straight after the length byte.
  EXPECT_EQ(data::MenuSettings.SystemTitle.View(),
            std::string(file.begin() + kTitleLengthAt + 1, file.begin() + kTitleLengthAt + 61));
}

TEST_F(MenuDataTest, SaveStoresEditedSettingsAndKeepsCarriedBytes) {
  Bytes file = VariedFile(data::kFileSize, 10);
  // Known letters replace the random title, so that what remains of it after the shorter one is
  // stored can be told exactly.
  std::copy_n("ABCDEFGHIJ", 10, file.begin() + kTitleLengthAt + 1);
  files_.files = {{kDataFile, file}};
  data::LoadMenuData();

  data::MenuSettings.BorderColor = 1;
  data::MenuSettings.DescriptionColor = 2;
  data::MenuSettings.NumberColor = 3;
  data::MenuSettings.TitleColor = 4;
  data::MenuSettings.StatusColor = 5;
  data::MenuSettings.SystemTitle.Assign("XY");
  data::MenuSettings.ScreenDelay = 99;
  data::MenuSettings.LastPageIndex = 2;
  data::MenuTable[data::kFirstEntryRecord].Entry.Description.Assign("Editor");
  data::SaveMenuData();

  // Starts from the loaded file and changes only what was edited, so a save that disturbs any
  // other byte fails the comparison at the end.
  Bytes expected = file;
  const std::uint8_t colors[] = {1, 0, 2, 0, 3, 0, 4, 0, 5, 0};
  std::copy(std::begin(colors), std::end(colors), expected.begin());
  expected[kTitleLengthAt] = 2;  // "XY", then "CDEFGHIJ" of the old title stays behind it
  std::copy_n("XY", 2, expected.begin() + kTitleLengthAt + 1);
  const std::uint8_t numbers[] = {99, 0, 2, 0};
  std::copy(std::begin(numbers), std::end(numbers), expected.begin() + 186);
  // The description is the first string of its record: its length 6 goes to offset 279 and
  // "Editor" to 280 to 285. The rest of the old description stays.
  expected[kFirstEntryAt] = 6;
  std::copy_n("Editor", 6, expected.begin() + kFirstEntryAt + 1);
  EXPECT_EQ(files_.files.at(kDataFile), expected);
}

TEST_F(MenuDataTest, NoFileStartsEmptyAndSavesTheDefaults) {
  data::LoadMenuData();
  // With no file to open, the load only asks whether one could be put there. A refusal thus comes
  // up before the user has typed anything, and a run that never saves leaves no file behind.
  EXPECT_EQ(files_.log, (std::vector<std::string>{"open TNV_DATA.DAT", "check TNV_DATA.DAT"}));
  EXPECT_TRUE(files_.files.empty()) << "a file was made before the save";
  EXPECT_EQ(data::MenuSettings.SystemTitle.View(), "Welcome to the Tarnavo Menu system");

  // The save draws nothing (load saves with no screen); the editor clears it
  // before (MainMenuTest.ProgramSavesOnThreeAndEndsWithZero).
  screen::FastWrite("still on screen", 10, 10, 14);
  screen::GotoColumnRow(20, 12);
  const std::string shown = fakes::ScreenText();
  data::SaveMenuData();
  EXPECT_EQ(files_.files.at(kDataFile), DefaultFile());
  EXPECT_EQ(fakes::ScreenText(), shown);
  // Shows that there was something on the screen to lose; with a blank screen the comparison
  // before it would pass even if the save had cleared it.
  EXPECT_NE(shown, BlankScreen());
  EXPECT_EQ(platform::Cursor.column, 20);
  EXPECT_EQ(platform::Cursor.row, 12);
}

// Each row lets one operation fail, or gives the load a file that is too short, and checks the end
// of the program. The report's first number tells the step: 1 for opening, 2 for checking or
// starting the new copy, 3 for reading, 4 for writing, 5 for closing. The second is the record in
// hex, or 0 where no record is concerned.
TEST_F(MenuDataTest, FailedFileOperationsEndWithTheReportAndKeepTheFile) {
  enum class Run { kLoad, kSave };
  struct Row {
    const char* name;
    Run run;
    bool file_exists;
    // The size alone causes two of the failures. One byte short leaves 92 whole records and 92
    // bytes of the last, so error 100 comes at record 93, written 005D.
    std::size_t file_size;
    // The operation, how many of its kind go well first, and the error number. A write fault with
    // 49 and 101 therefore hits record 50, reported as 0032.
    std::vector<FakeFiles::Fault> faults;
    const char* report;
    const char* detail_says;
    // Parts of this must reach the user's text: a process number of 4321, for example, has to
    // appear as "(process 4321)".
    platform::ErrorDetail extended = {};  // what the files tell of the failure
    // Null where no phrase needs ruling out.
    const char* detail_never = nullptr;   // advice that does not fit
  };
  const std::vector<Row> rows = {
      {"open denied (read-only file)", Run::kLoad, true, data::kFileSize,
       {{FakeFiles::Op::kOpen, 0, 5}}, "Runtime error 005 at 0001:0000.", "access denied"},
      {"open with too many files open", Run::kLoad, true, data::kFileSize,
       {{FakeFiles::Op::kOpen, 0, 4}}, "Runtime error 004 at 0001:0000.",
       "raise the limit on open files", {}, "move it away"},
      {"open on a write-protected disk", Run::kLoad, true, data::kFileSize,
       {{FakeFiles::Op::kOpen, 0, 150}}, "Runtime error 150 at 0001:0000.",
       "Make the disk writable", {}, "move it away"},
      {"open where a directory on the path is missing", Run::kLoad, true, data::kFileSize,
       {{FakeFiles::Op::kOpen, 0, 3}}, "Runtime error 003 at 0001:0000.",
       "the directory menus does not exist. Nothing was changed. Check the path (make the "
       "missing directory)",
       {platform::NoSuchDirectoryWords("menus"), 0, "", ""}, "move it away"},
      {"open where a file stands for a directory of the path", Run::kLoad, true,
       data::kFileSize, {{FakeFiles::Op::kOpen, 0, 3}}, "Runtime error 003 at 0001:0000.",
       "ok.DAT is a file, not a directory. Nothing was changed. Correct the path",
       {"ok.DAT is a file, not a directory", 0, "", ""}, "missing directory"},
      {"open where a name on the path is too long", Run::kLoad, true, data::kFileSize,
       {{FakeFiles::Op::kOpen, 0, 3}}, "Runtime error 003 at 0001:0000.", "Correct the path",
       {"a name on it is too long", 0, "", ""}, "missing directory"},
      {"open where the path was not found, the host not saying why", Run::kLoad, true,
       data::kFileSize, {{FakeFiles::Op::kOpen, 0, 3}}, "Runtime error 003 at 0001:0000.",
       "links loop). Nothing was changed. Check the path, then start again.", {},
       "make the missing directory"},
      {"open with a handle the program never had", Run::kLoad, true, data::kFileSize,
       {{FakeFiles::Op::kOpen, 0, 6}}, "Runtime error 006 at 0001:0000.", "please report it",
       {}, "move it away"},
      {"a file that may not be read is not called unwritable", Run::kLoad, true,
       data::kFileSize, {{FakeFiles::Op::kOpen, 0, 5}}, "Runtime error 005 at 0001:0000.",
       "access denied: the file may not be read", {"the file may not be read", 0, "", ""},
       "may not be written"},
      {"copies of a save cut short stand in the way", Run::kLoad, true, data::kFileSize,
       {{FakeFiles::Op::kOpen, 0, 5}}, "Runtime error 005 at 0001:0000.",
       "access denied: a copy of a save cut short lies beside it",
       {"a copy of a save cut short lies beside it", 0, "", "", true}, "move it away"},
      {"open with a general failure", Run::kLoad, true, data::kFileSize,
       {{FakeFiles::Op::kOpen, 0, 162}}, "Runtime error 162 at 0001:0000.",
       "input/output error. Nothing was changed. Check the disk", {}, "move it away"},
      {"create refused", Run::kLoad, false, 0, {{FakeFiles::Op::kCheckReplace, 0, 5}},
       "Runtime error 005 at 0002:0000.", "could not be created"},
      {"another editor holds the file", Run::kLoad, true, data::kFileSize,
       {{FakeFiles::Op::kOpen, 0, 32}}, "Runtime error 032 at 0001:0000.", "(process 4321)",
       {"", 4321, "", ""}},
      {"no new copy can be made beside the file", Run::kLoad, true, data::kFileSize,
       {{FakeFiles::Op::kCheckReplace, 0, 5}}, "Runtime error 005 at 0002:0000.", "new copy"},
      {"an unmapped system error says what it was", Run::kLoad, true, data::kFileSize,
       {{FakeFiles::Op::kOpen, 0, 162}}, "Runtime error 162 at 0001:0000.",
       "general failure: Stale file handle", {"Stale file handle", 0, "", ""},
       "input/output"},
      {"empty file", Run::kLoad, true, 0, {},
       "Runtime error 100 at 0003:0001.", "record 1 of 93"},
      {"file one byte short", Run::kLoad, true, data::kFileSize - 1,
       {}, "Runtime error 100 at 0003:005D.", "record 93 of 93"},
      {"data error reading record 7", Run::kLoad, true, data::kFileSize,
       {{FakeFiles::Op::kRead, 6, 154}}, "Runtime error 154 at 0003:0007.", "record 7"},
      {"close after reading fails", Run::kLoad, true, data::kFileSize,
       {{FakeFiles::Op::kClose, 0, 162}}, "Runtime error 162 at 0005:0000.", "closed"},
      {"new copy refused", Run::kSave, true, data::kFileSize,
       {{FakeFiles::Op::kBeginReplace, 0, 5}}, "Runtime error 005 at 0002:0000.", "not saved"},
      {"disk full for the new copy", Run::kSave, true, data::kFileSize,
       {{FakeFiles::Op::kBeginReplace, 0, 101}}, "Runtime error 101 at 0002:0000.",
       "Free some disk space", {}, "writable"},
      {"file changed by another program", Run::kSave, true, data::kFileSize,
       {{FakeFiles::Op::kClose, 0, 33}}, "Runtime error 033 at 0005:0000.",
       "saved in the new file TNV_DATA.DAT.x7Kq2.kept", {"", 0, "TNV_DATA.DAT.x7Kq2.kept", ""},
       "not saved"},
      {"file changed by another program: the cause in words", Run::kSave, true, data::kFileSize,
       {{FakeFiles::Op::kClose, 0, 33}}, "Runtime error 033 at 0005:0000.",
       "(lock violation: the file was changed by another program)",
       {"the file was changed by another program", 0, "TNV_DATA.DAT.x7Kq2.kept", ""},
       "changed, replaced or removed"},
      {"a save refused whose changes went elsewhere says where, not that they were lost",
       Run::kSave, true, data::kFileSize, {{FakeFiles::Op::kClose, 0, 5}},
       "Runtime error 005 at 0005:0000.",
       "access denied: the browser was not allowed to write it. The file was left as it was "
       "before this run; the changes of this run were offered as a download named "
       "TNV_DATA.DAT instead.",
       {"the browser was not allowed to write it", 0, "TNV_DATA.DAT", "", false,
        "offered as a download named TNV_DATA.DAT"},
       "not saved"},
      {"old contents could not be put back", Run::kSave, true, data::kFileSize,
       {{FakeFiles::Op::kClose, 0, 162}}, "Runtime error 162 at 0005:0000.",
       "kept in .TNV_DATA.DAT.k2.old", {"", 0, "", ".TNV_DATA.DAT.k2.old"}, "left as it was"},
      {"disk full at record 50", Run::kSave, true, data::kFileSize,
       {{FakeFiles::Op::kWrite, 49, 101}}, "Runtime error 101 at 0004:0032.", "disk space"},
      {"the file size limit at record 50 is no full disk", Run::kSave, true, data::kFileSize,
       {{FakeFiles::Op::kWrite, 49, 101}}, "Runtime error 101 at 0004:0032.",
       "write error: the file size limit of this process was reached",
       {"the file size limit of this process was reached (ulimit -f)", 0, "", ""},
       "disk is full"},
      {"write-protected at record 1", Run::kSave, true, data::kFileSize,
       {{FakeFiles::Op::kWrite, 0, 150}}, "Runtime error 150 at 0004:0001.", "write-protected"},
      {"a number without words of its own at record 93", Run::kSave, true, data::kFileSize,
       {{FakeFiles::Op::kWrite, 92, 152}}, "Runtime error 152 at 0004:005D.",
       "system error 152"},
      {"flush or rename fails", Run::kSave, true, data::kFileSize,
       {{FakeFiles::Op::kClose, 0, 162}}, "Runtime error 162 at 0005:0000.", "not saved"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    data::ResetMenuData();
    // A new object drops the files, faults and detail of the row before, so that its failure
    // cannot strike again here.
    files_ = FakeFiles{};
    if (row.file_exists) files_.files[kDataFile] = VariedFile(row.file_size, 12);
    // Taken before the run for the comparison at the end. Where the row has no file it is empty,
    // and then the failed run must not have made one either.
    const auto before = files_.files;
    files_.faults = row.faults;
    files_.detail = row.extended;

    const ProgramEnded ended = ExpectEnd([&] {
      if (row.run == Run::kLoad) {
        data::LoadMenuData();
      } else {
        // The save runs without a load before it, so what it would write differs from the file,
        // and any byte of it that reached the file would show.
        data::MenuSettings.SystemTitle.Assign("Changed");
        data::MenuTable[50].Entry.ProgramFile.Assign("NEW.EXE");
        data::SaveMenuData();
      }
    });

    EXPECT_EQ(ended.report, row.report);
    // "Runtime error " has 14 characters, so the three digits start at 14: "005" becomes 5, and
    // the exit code has to be the same number.
    EXPECT_EQ(ended.code, std::stoi(std::string(row.report).substr(14, 3)));
    // Whatever went wrong, the text has to name the file it is about.
    EXPECT_NE(ended.detail.find("TNV_DATA.DAT"), std::string::npos) << ended.detail;
    EXPECT_NE(ended.detail.find(row.detail_says), std::string::npos) << ended.detail;
    if (row.detail_never != nullptr) {
      EXPECT_EQ(ended.detail.find(row.detail_never), std::string::npos) << ended.detail;
    }
    // Holds for failed saves as well: the old contents stay under the file's name, and no
    // half-written copy is left beside it.
    EXPECT_EQ(files_.files, before);
  }
}

}  // namespace
