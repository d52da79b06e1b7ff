// The real tnvedit's commands without a screen (dump, load, check) and the
// editor on a file named by PATH: the bytes they leave, what they print on
// standard output and standard error, and their exit codes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/e2e_fixture.h"
#include "tests/support/data_files.h"

namespace {

namespace fs = std::filesystem;
using e2e::ExitStatus;

using testdata::DefaultsFile;
using testdata::EntryRecord;
using testdata::kDescription;
using testdata::kFile;
using testdata::kPath;
using testdata::LegalRandomFile;

// Numbers outside every range, a title length byte of 200, text length bytes
// above 30 and 7 bytes after record 93.
std::string OddFile() {
  std::string bytes = e2e::VariedDataFile(21);
  const int colors[] = {300, -1, 32767, -32768, 16};
  for (int i = 0; i < 5; ++i) e2e::PutWord(bytes, 1, 2 * i, colors[i]);
  bytes[e2e::At(2)] = static_cast<char>(200);
  e2e::PutWord(bytes, 3, 0, -5);
  e2e::PutWord(bytes, 3, 2, 32767);
  bytes[e2e::At(EntryRecord(1), kDescription)] = 31;
  bytes[e2e::At(EntryRecord(90), kFile)] = static_cast<char>(255);
  return bytes + "TRAILER";
}

// The number of lines of `text` (each ended by '\n').
std::size_t Lines(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

class CommandsEndToEndTest : public e2e::E2eTest {
 protected:
  // Runs tnvedit with `args` in this test's directory.
  e2e::PlainRun Run(const std::vector<std::string>& args,
                    const std::optional<std::string>& input = std::nullopt) const {
    return e2e::RunWithoutTerminal(TNVEDIT_BINARY, args, dir_.string(), input);
  }
  // The names in `sub`, a directory of this test's.
  std::vector<std::string> Listing(const std::string& sub) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_ / sub)) {
      names.push_back(entry.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // Writes `bytes` as `name` in this test's directory, making its directories.
  void Put(const fs::path& name, const std::string& bytes) const {
    fs::create_directories((dir_ / name).parent_path());
    e2e::WriteFile(dir_ / name, bytes);
  }
};

// ---- dump, then load ----

// A dump loaded onto a copy of the file gives the copy back byte for byte,
// but for what every save of the editor mends (a title length above 60, bytes
// after record 93).
TEST_F(CommandsEndToEndTest, DumpLoadedOntoACopyGivesTheFileBackByteForByte) {
  struct Row {
    const char* name;
    std::string file;
    std::string saved;
  };
  std::string odd_saved = OddFile().substr(0, e2e::kDataFileSize);
  odd_saved[e2e::At(2)] = 60;
  const std::vector<Row> rows = {
      {"defaults", DefaultsFile(), DefaultsFile()},
      {"random bytes, legal lengths", LegalRandomFile(7), LegalRandomFile(7)},
      {"odd numbers and lengths, bytes after the records", OddFile(), odd_saved},
      {"all 256 byte values in texts", testdata::AllBytesFile(false),
       testdata::AllBytesFile(false)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Put("original.dat", row.file);
    Put("copy.dat", row.file);
    const e2e::PlainRun dump = Run({"dump", "original.dat"});
    ASSERT_EQ(dump.status, ExitStatus::Code(0)) << dump.err;
    EXPECT_EQ(dump.err, "");
    EXPECT_TRUE(dump.out.starts_with("{\n  \"border_color\": ")) << dump.out;

    const e2e::PlainRun load = Run({"load", "copy.dat"}, dump.out);
    EXPECT_EQ(load.status, ExitStatus::Code(0)) << load.err;
    EXPECT_EQ(load.out, "");
    EXPECT_EQ(load.err, "");
    EXPECT_EQ(e2e::DataFileDifferences(e2e::ReadFile(dir_ / "copy.dat"), row.saved), "");
    EXPECT_EQ(e2e::ReadFile(dir_ / "original.dat"), row.file) << "dump wrote";
    EXPECT_EQ(Run({"dump", "copy.dat"}).out, dump.out);
    EXPECT_EQ(Listing("."), (std::vector<std::string>{"copy.dat", "original.dat"}));
  }
}

// One menu to many images, as the help shows it: a whole dump loaded into
// each image's directory, with a data file or none, makes the same menu.
TEST_F(CommandsEndToEndTest, OneMenuLoadedIntoManyImagesMakesTheSameMenuInEach) {
  // Paths and files in capitals, as a load stores a new one.
  std::string source = LegalRandomFile(9);
  for (int n = 1; n <= 90; ++n) {
    for (const int field : {kPath, kFile}) {
      for (int i = 1; i <= 30; ++i) {
        char& c = source[e2e::At(EntryRecord(n), field + i)];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      }
    }
  }
  Put("source/TNV_DATA.DAT", source);
  const e2e::PlainRun menu = Run({"dump", "source"});
  ASSERT_EQ(menu.status, ExitStatus::Code(0)) << menu.err;
  e2e::WriteFile(dir_ / "menu.json", menu.out);
  fs::create_directories(dir_ / "images" / "empty");
  Put("images/odd/TNV_DATA.DAT", OddFile());
  Put("images/other/TNV_DATA.DAT", e2e::VariedDataFile(4));

  const e2e::PlainRun loop = e2e::RunWithoutTerminal(
      "/bin/sh",
      {"-c", R"(for d in images/*/; do "$0" load "$d" < menu.json || exit; done)", TNVEDIT_BINARY},
      dir_.string());
  ASSERT_EQ(loop.status, ExitStatus::Code(0)) << loop.err;
  EXPECT_EQ(loop.out + loop.err, "");
  for (const char* image : {"images/empty", "images/odd/", "images/other"}) {
    SCOPED_TRACE(image);
    EXPECT_EQ(Run({"dump", image}).out, menu.out);
    EXPECT_EQ(Listing(image), std::vector<std::string>{"TNV_DATA.DAT"});
  }
}

// ---- load ----

// A load sets only the bytes of the fields it names; onto a directory without
// a data file it makes one from the defaults.
TEST_F(CommandsEndToEndTest, LoadChangesOnlyTheFieldsItNames) {
  const std::string json = R"({"pages": 3, "entries": [{"number": 90, "program_path": "apps\\wp",)"
                           R"( "program_file": "wp.exe"}]})";
  struct Row {
    const char* name;
    std::optional<std::string> file;  // none: no data file
    std::string base;                 // the file the changes are made to
  };
  const std::vector<Row> rows = {
      {"a data file", e2e::VariedDataFile(8), e2e::VariedDataFile(8)},
      {"no data file", std::nullopt, DefaultsFile()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove_all(dir_ / "menus");
    fs::create_directories(dir_ / "menus");
    if (row.file) Put("menus/TNV_DATA.DAT", *row.file);
    const e2e::PlainRun load = Run({"load", "menus"}, json);
    EXPECT_EQ(load.status, ExitStatus::Code(0)) << load.err;
    EXPECT_EQ(load.out + load.err, "");
    std::string expected = row.base;
    e2e::PutWord(expected, 3, 2, 2);
    e2e::PutText(expected, EntryRecord(90), kPath, "APPS\\WP");
    e2e::PutText(expected, EntryRecord(90), kFile, "WP.EXE");
    EXPECT_EQ(e2e::DataFileDifferences(e2e::ReadFile(dir_ / "menus/TNV_DATA.DAT"), expected), "");
    EXPECT_EQ(Listing("menus"), std::vector<std::string>{"TNV_DATA.DAT"});
  }
}

// A refused load exits with 2 and one line on standard error that names the
// file, the key and what is wrong; it writes nothing, onto a data file or
// where there is none.
TEST_F(CommandsEndToEndTest, RefusedLoadWritesNothingAndNamesTheKey) {
  struct Row {
    std::string json;
    std::string words;  // the start of what the line says after the file's name
  };
  const std::vector<Row> rows = {
      {"{\n  \"pages\": 2\n  \"title_color\": 1\n}",
       "input: bad JSON: parse error at line 3, column 15"},
      {R"({"border_color": 1, "colours": 2})", "colours: unknown key"},
      {R"({"entries": [{"number": 4, "program": "WP.EXE"}]})", "entry 4: program: unknown key"},
      {R"({"entries": [{"number": 91, "description": "x"}]})",
       "entries[0]: number: 91 is out of range (1 to 90)"},
      {R"({"entries": [{"number": 2}, {"number": 2}]})", "entry 2: given twice in entries"},
      {R"({"screen_delay": "5"})", "screen_delay: must be a whole number, not a string"},
      {R"({"pages": 1, "status_color": 16})", "status_color: 16 is out of range (0 to 15)"},
      {R"({"entries": [{"number": 1, "description": ")" + std::string(31, 'x') + "\"}]}",
       "entry 1: description: 31 characters, at most 30"},
      {"{\"system_title\": \"Price in \u20AC\"}",
       "system_title: U+20AC \"\u20AC\" is not a code page 437 character"},
  };
  const std::string file = e2e::VariedDataFile(6);
  Put("menus/TNV_DATA.DAT", file);
  fs::create_directories(dir_ / "empty");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.json);
    for (const char* path : {"menus", "empty"}) {
      SCOPED_TRACE(path);
      const e2e::PlainRun load = Run({"load", path}, row.json);
      EXPECT_EQ(load.status, ExitStatus::Code(2));
      EXPECT_EQ(load.out, "");
      const std::string start = "tnvedit: " + std::string(path) + "/TNV_DATA.DAT: " + row.words;
      EXPECT_TRUE(load.err.starts_with(start)) << load.err;
      EXPECT_TRUE(load.err.ends_with("; nothing was written\n")) << load.err;
      EXPECT_EQ(Lines(load.err), 1u) << load.err;
    }
    EXPECT_EQ(e2e::DataFileDifferences(e2e::ReadFile(dir_ / "menus/TNV_DATA.DAT"), file), "");
    EXPECT_EQ(Listing("menus"), std::vector<std::string>{"TNV_DATA.DAT"});
    EXPECT_EQ(Listing("empty"), std::vector<std::string>{});
  }
}

// While an editor holds the file, load is refused with 32 as a second editor
// is, and changes nothing; dump and check take no lock and still read it.
// Once the editor has ended, the same load goes through.
TEST_F(CommandsEndToEndTest, LoadIsRefusedWhileAnEditorHoldsTheFile) {
  const std::string file = LegalRandomFile(5);
  Put("menus/TNV_DATA.DAT", file);
  e2e::PtyOptions options = Options();
  options.args = {"menus"};
  auto editor = StartAtMenu(options);
  const std::string json = R"({"screen_delay": 42})";

  const e2e::PlainRun load = Run({"load", "menus"}, json);
  EXPECT_EQ(load.status, ExitStatus::Code(32));
  EXPECT_EQ(load.out, "");
  EXPECT_TRUE(
      load.err.starts_with("Runtime error 032 at 0001:0000.\ntnvedit: "
                           "menus/TNV_DATA.DAT could not be opened: sharing violation"))
      << load.err;
  EXPECT_NE(load.err.find("(process " + std::to_string(editor->Pid()) + ")"), std::string::npos)
      << load.err;
  EXPECT_EQ(e2e::DataFileDifferences(e2e::ReadFile(dir_ / "menus/TNV_DATA.DAT"), file), "");
  EXPECT_EQ(Listing("menus"), std::vector<std::string>{"TNV_DATA.DAT"});

  const e2e::PlainRun dump = Run({"dump", "menus"});
  EXPECT_EQ(dump.status, ExitStatus::Code(0)) << dump.err;
  EXPECT_NE(dump.out.find("\"pages\": 2,"), std::string::npos) << dump.out;
  const e2e::PlainRun check = Run({"check", "menus"});
  EXPECT_NE(check.status, ExitStatus::Code(32)) << check.err;
  EXPECT_EQ(check.err, "");

  editor->Send("3\r");
  ASSERT_EQ(editor->WaitExit(), ExitStatus::Code(0));
  const e2e::PlainRun after = Run({"load", "menus"}, json);
  EXPECT_EQ(after.status, ExitStatus::Code(0)) << after.err;
  std::string expected = file;
  e2e::PutWord(expected, 3, 0, 42);
  EXPECT_EQ(e2e::DataFileDifferences(e2e::ReadFile(dir_ / "menus/TNV_DATA.DAT"), expected), "");
}

// ---- check ----

// A file with one of each problem and a drive tree whose names are in mixed
// case: one line per problem on standard output, in record order, exit 1.
TEST_F(CommandsEndToEndTest, CheckListsEveryProblemAndLooksProgramsUpOnTheDrive) {
  std::string file = DefaultsFile();
  const auto program = [&file](int n, std::string_view path, std::string_view name) {
    e2e::PutText(file, EntryRecord(n), kDescription, "Entry");
    e2e::PutText(file, EntryRecord(n), kPath, path);
    e2e::PutText(file, EntryRecord(n), kFile, name);
  };
  e2e::PutWord(file, 1, 6, 16);  // title colour
  file[e2e::At(2)] = 61;
  e2e::PutWord(file, 3, 0, 100);  // delay
  program(1, "APPS\\WP", "WP.EXE");
  program(2, "GAMES", "doom.exe");
  program(3, "", "WP");
  program(4, "C:\\APPS", "A.COM");
  program(5, "\\APPS", "A.COM");
  program(6, "APPS\\WORD PRO", "A.COM");
  program(7, "", "WORDPROCESSOR.EXE");
  program(8, "APPS", "MISSING.BAT");
  program(9, "", "TOOLS.EXE");
  e2e::PutText(file, EntryRecord(10), kDescription, "No program");
  program(11, "APPS\\", "A.COM");
  program(12, "APPS\\WP", "WP.EXE");
  file[e2e::At(EntryRecord(12), kDescription)] = 40;
  program(61, "APPS\\WP", "WP.EXE");
  Put("menus/TNV_DATA.DAT", file + "XY");
  fs::create_directories(dir_ / "c" / "Apps" / "Wp");
  e2e::WriteFile(dir_ / "c" / "Apps" / "Wp" / "wp.Exe", "MZ");
  fs::create_directories(dir_ / "c" / "games");
  e2e::WriteFile(dir_ / "c" / "games" / "DOOM.exe", "MZ");
  fs::create_directories(dir_ / "c" / "Tools.Exe");

  const e2e::PlainRun check = Run({"check", "--drive=c", "menus"});
  EXPECT_EQ(check.status, ExitStatus::Code(1));
  EXPECT_EQ(check.err, "");
  const std::vector<std::string> problems = {
      "title_color: 16 is outside 0 to 15",
      "system_title: length byte 61 is above its maximum of 60",
      "screen_delay: 100 is outside 0 to 99",
      "entry 3: program file \"WP\" has no .COM, .EXE or .BAT extension",
      "entry 4: program path \"C:\\\\APPS\" has a drive letter (the menu shell adds the drive)",
      "entry 5: program path \"\\\\APPS\" starts with a backslash (the menu shell adds the "
      "root directory)",
      "entry 6: program path \"APPS\\\\WORD PRO\": \"WORD PRO\" is not a DOS 8.3 name",
      "entry 7: program file \"WORDPROCESSOR.EXE\" is not a DOS 8.3 name",
      "entry 8: C:\\APPS\\MISSING.BAT not found under c",
      "entry 9: C:\\TOOLS.EXE under c is not a regular file",
      "entry 10: has a description but no program file",
      "entry 11: program path \"APPS\\\\\" has an empty part",
      "entry 12: description length byte 40 is above its maximum of 30",
      "entry 61: holds text, but the menu shows only 2 pages (entries 1 to 60)",
      "after record 93: 2 more bytes, which the editor's next save drops",
  };
  std::string expected;
  for (const std::string& problem : problems) expected += "menus/TNV_DATA.DAT: " + problem + "\n";
  EXPECT_EQ(check.out, expected);

  // Without the drive nothing is looked up; a sound file has no problems.
  const e2e::PlainRun without = Run({"check", "menus"});
  EXPECT_EQ(without.out.find("under c"), std::string::npos) << without.out;
  EXPECT_EQ(Lines(without.out), Lines(check.out) - 2);
  Put("menus/TNV_DATA.DAT", DefaultsFile());
  const e2e::PlainRun sound = Run({"check", "--drive=c", "menus"});
  EXPECT_EQ(sound.status, ExitStatus::Code(0));
  EXPECT_EQ(sound.out + sound.err, "");
}

// ---- all three: the file as the user named it ----

// Every line names the file as PATH gave it: check's lines (a short file's
// too), a refused load, and the report of a file that cannot be read (on
// standard error, standard output empty, its DOS number as exit code).
TEST_F(CommandsEndToEndTest, MessagesNameTheFileAsTheUserGaveIt) {
  struct Row {
    const char* name;
    std::vector<std::string> path;  // the PATH argument, if any
    fs::path file;                  // where that leads
    std::string shown;              // how the lines name it
  };
  const std::vector<Row> rows = {
      {"no PATH", {}, "TNV_DATA.DAT", "TNV_DATA.DAT"},
      {"a directory", {"menus"}, "menus/TNV_DATA.DAT", "menus/TNV_DATA.DAT"},
      {"a directory with a slash", {"menus/"}, "menus/TNV_DATA.DAT", "menus/TNV_DATA.DAT"},
      {"a file of another name", {"./other.dat"}, "other.dat", "./other.dat"},
      {"a file named as a command", {"./dump"}, "dump", "./dump"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto args = [&row](const char* command) {
      std::vector<std::string> all = {command};
      all.insert(all.end(), row.path.begin(), row.path.end());
      return all;
    };
    std::string file = DefaultsFile();
    e2e::PutText(file, EntryRecord(1), kFile, "WP");
    Put(row.file, file);

    const e2e::PlainRun check = Run(args("check"));
    EXPECT_EQ(check.out,
              row.shown + ": entry 1: program file \"WP\" has no .COM, .EXE or .BAT extension\n");
    const e2e::PlainRun load = Run(args("load"), R"({"pages": 9})");
    EXPECT_EQ(load.err, "tnvedit: " + row.shown +
                            ": pages: 9 is out of range (1 to 3); nothing was written\n");

    Put(row.file, file.substr(0, 100));
    // check lists a short file as its problem, so a loop over files goes on.
    const e2e::PlainRun short_check = Run(args("check"));
    EXPECT_EQ(short_check.status, ExitStatus::Code(1));
    EXPECT_EQ(short_check.out, row.shown + ": file: 100 bytes, a data file has 8,649\n");
    EXPECT_EQ(short_check.err, "");
    for (const char* command : {"dump", "load"}) {
      SCOPED_TRACE(command);
      const e2e::PlainRun run = Run(args(command), "{}");
      EXPECT_EQ(run.status, ExitStatus::Code(100));
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, "Runtime error 100 at 0003:0002.\ntnvedit: " + row.shown +
                             " could not be read at record 2 of 93: the file ends before the "
                             "record is complete (a whole data file has 8,649 bytes). The file "
                             "was left as it was. If it is damaged, restore it from a backup, or "
                             "move it away to start with an empty one.\n");
    }
    EXPECT_EQ(e2e::ReadFile(dir_ / row.file), file.substr(0, 100));
    fs::remove(dir_ / row.file);
  }
}

// A PATH that ends in "/" names a directory: where there is none, or a file
// bears its name, the editor and every command stop with error 3 (path not
// found) and make nothing, no file in the directory's place.
TEST_F(CommandsEndToEndTest, APathEndingInASlashIsADirectory) {
  e2e::WriteFile(dir_ / "plain", "not a directory");
  for (const std::string path : {"missing/", "plain/"}) {
    SCOPED_TRACE(path);
    const std::string named = "tnvedit: " + path + "TNV_DATA.DAT could not be opened";
    for (const char* command : {"dump", "load", "check"}) {
      SCOPED_TRACE(command);
      const e2e::PlainRun run = Run({command, path}, "{}");
      EXPECT_EQ(run.status, ExitStatus::Code(3));
      EXPECT_EQ(run.out, "");
      EXPECT_TRUE(run.err.starts_with("Runtime error 003 at 0001:0000.\n" + named)) << run.err;
    }
    e2e::PtyOptions options = Options();
    options.args = {path};
    options.separate_stderr = true;
    e2e::PtyTerminal editor(options);
    EXPECT_EQ(editor.WaitExit(), ExitStatus::Code(3));
    EXPECT_TRUE(editor.ErrorOutput().starts_with(named)) << editor.ErrorOutput();
  }
  EXPECT_EQ(Listing("."), std::vector<std::string>{"plain"});
  EXPECT_EQ(e2e::ReadFile(dir_ / "plain"), "not a directory");
}

// dump and check only read: they work on a read-only file in a read-only
// directory, where load is refused with 5 and changes nothing. Run as the
// user nobody when the tests run as root, whom no mode bit stops.
TEST_F(CommandsEndToEndTest, DumpAndCheckReadAReadOnlyFileInAReadOnlyDirectory) {
  std::vector<std::string> prefix;
  std::string runner = TNVEDIT_BINARY;
  if (::geteuid() == 0) {
    if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "needs setpriv to run as nobody";
    runner = "/usr/bin/setpriv";
    prefix = {"--reuid=65534", "--regid=65534", "--clear-groups", TNVEDIT_BINARY};
  }
  const auto run = [&](std::vector<std::string> args, const std::optional<std::string>& input) {
    args.insert(args.begin(), prefix.begin(), prefix.end());
    return e2e::RunWithoutTerminal(runner, args, dir_.string(), input);
  };
  if (run({"--version"}, std::nullopt).status != ExitStatus::Code(0)) {
    GTEST_SKIP() << "the user nobody may not run " << TNVEDIT_BINARY;
  }
  const std::string file = LegalRandomFile(11);
  Put("menus/TNV_DATA.DAT", file);
  fs::permissions(dir_ / "menus" / "TNV_DATA.DAT", fs::perms(0444));
  fs::permissions(dir_ / "menus", fs::perms(0555));
  fs::permissions(dir_, fs::perms(0755));

  const e2e::PlainRun dump = run({"dump", "menus"}, std::nullopt);
  EXPECT_EQ(dump.status, ExitStatus::Code(0)) << dump.err;
  EXPECT_EQ(dump.out, Run({"dump", "menus"}).out);
  EXPECT_EQ(dump.err, "");
  const e2e::PlainRun check = run({"check", "menus"}, std::nullopt);
  EXPECT_EQ(check.status, Run({"check", "menus"}).status) << check.err;
  EXPECT_EQ(check.err, "");
  const e2e::PlainRun load = run({"load", "menus"}, R"({"pages": 1})");
  EXPECT_EQ(load.status, ExitStatus::Code(5));
  EXPECT_EQ(load.out, "");
  EXPECT_TRUE(load.err.starts_with("Runtime error 005 at 0001:0000.\ntnvedit: menus/TNV_DATA.DAT"))
      << load.err;
  fs::permissions(dir_ / "menus", fs::perms(0755));
  EXPECT_EQ(e2e::ReadFile(dir_ / "menus" / "TNV_DATA.DAT"), file);
  EXPECT_EQ(Listing("menus"), std::vector<std::string>{"TNV_DATA.DAT"});

  // A file that may not be read is named so, not as one that may not be written.
  fs::permissions(dir_ / "menus" / "TNV_DATA.DAT", fs::perms::none);
  for (const char* command : {"dump", "check"}) {
    SCOPED_TRACE(command);
    const e2e::PlainRun unreadable = run({command, "menus"}, std::nullopt);
    EXPECT_EQ(unreadable.status, ExitStatus::Code(5));
    EXPECT_NE(unreadable.err.find("could not be opened for reading: access denied"),
              std::string::npos)
        << unreadable.err;
    EXPECT_EQ(unreadable.err.find("written"), std::string::npos) << unreadable.err;
  }
}

// ---- the editor on a file named by PATH ----

// The editor started with a PATH saves its edit into that file, and makes
// no TNV_DATA.DAT in the current directory; a file it cannot load is named
// as PATH gave it.
TEST_F(CommandsEndToEndTest, EditorWithAPathSavesIntoThatFile) {
  struct Row {
    const char* name;
    std::string path;                 // the PATH argument
    fs::path file;                    // where that leads
    std::optional<std::string> held;  // what the file holds at start; none: no file
  };
  const std::vector<Row> rows = {
      {"a directory holding the file", "menus", "menus/TNV_DATA.DAT", e2e::VariedDataFile(2)},
      {"a directory without one", "empty/", "empty/TNV_DATA.DAT", std::nullopt},
      {"a file of another name", "other.dat", "other.dat", e2e::VariedDataFile(3)},
      {"a file named as a command", "./dump", "dump", std::nullopt},
  };
  fs::create_directories(dir_ / "empty");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.held) Put(row.file, *row.held);
    e2e::PtyOptions options = Options();
    options.args = {row.path};
    auto term = StartAtMenu(options);
    term->Send("2\r2\rSaved by path\r5\r");
    ASSERT_TRUE(term->WaitFor([&] { return e2e::IsMenuPicture(term->ScreenText()); }))
        << term->ScreenText();
    term->Send("3\r");
    ASSERT_EQ(term->WaitExit(), ExitStatus::Code(0));

    std::string expected = row.held.value_or(DefaultsFile());
    // Without a file record 2 starts out zero: the new title is all it holds.
    if (!row.held) expected.replace(e2e::At(2), 61, std::string(61, '\0'));
    e2e::PutText(expected, 2, 0, "Saved by path");
    EXPECT_EQ(e2e::DataFileDifferences(e2e::ReadFile(dir_ / row.file), expected), "");
    EXPECT_FALSE(fs::exists(DataFile())) << "TNV_DATA.DAT made in the current directory";
  }

  e2e::WriteFile(dir_ / "short.dat", std::string(100, 'x'));
  e2e::PtyOptions options = Options();
  options.args = {"short.dat"};
  options.separate_stderr = true;
  e2e::PtyTerminal term(options);
  EXPECT_EQ(term.WaitExit(), ExitStatus::Code(100));
  EXPECT_TRUE(term.ErrorOutput().starts_with("tnvedit: short.dat could not be read at record 2"))
      << term.ErrorOutput();
}

// ---- for scripts ----

// The file a fresh editor saves where there was none, then a load onto it,
// is byte for byte the file a load makes where there is none.
TEST_F(CommandsEndToEndTest, ALoadWhereThereIsNoFileMakesTheEditorsFreshFile) {
  const std::string json =
      R"({"system_title": "Menu", "entries": [{"number": 3, "description": "Word"}]})";
  fs::create_directories(dir_ / "edited");
  e2e::PtyOptions options = Options();
  options.args = {"edited"};
  auto editor = StartAtMenu(options);
  editor->Send("3\r");
  ASSERT_EQ(editor->WaitExit(), ExitStatus::Code(0));
  ASSERT_EQ(e2e::ReadFile(dir_ / "edited/TNV_DATA.DAT"), DefaultsFile());
  ASSERT_EQ(Run({"load", "edited"}, json).status, ExitStatus::Code(0));
  fs::create_directories(dir_ / "loaded");
  ASSERT_EQ(Run({"load", "loaded"}, json).status, ExitStatus::Code(0));

  const e2e::PlainRun cmp = e2e::RunWithoutTerminal(
      "/usr/bin/cmp", {"edited/TNV_DATA.DAT", "loaded/TNV_DATA.DAT"}, dir_.string());
  EXPECT_EQ(cmp.status, ExitStatus::Code(0)) << cmp.out;
  std::string expected = DefaultsFile();
  e2e::PutText(expected, 2, 0, "Menu");
  e2e::PutText(expected, EntryRecord(3), kDescription, "Word");
  EXPECT_EQ(e2e::DataFileDifferences(e2e::ReadFile(dir_ / "loaded/TNV_DATA.DAT"), expected), "");
}

// check reads a path whole after a drive letter, and only A to Z with a colon
// is one; the lines quote names as JSON strings.
TEST_F(CommandsEndToEndTest, CheckReadsEveryPathWhole) {
  std::string file = DefaultsFile();
  const char* paths[] = {"C:\\A B\\\\X\\", "\\A B\\\\X\\", "1:\\X"};
  for (int n = 1; n <= 3; ++n) {
    e2e::PutText(file, EntryRecord(n), kPath, paths[n - 1]);
    e2e::PutText(file, EntryRecord(n), kFile, "A.EXE");
  }
  Put("TNV_DATA.DAT", file);
  const e2e::PlainRun check = Run({"check"});
  EXPECT_EQ(check.status, ExitStatus::Code(1));
  const std::string c = R"("C:\\A B\\\\X\\")";
  const std::string root = R"("\\A B\\\\X\\")";
  EXPECT_EQ(check.out,
            "TNV_DATA.DAT: entry 1: program path " + c +
                " has a drive letter (the menu shell adds the drive)\n"
                "TNV_DATA.DAT: entry 1: program path " +
                c +
                ": \"A B\" is not a DOS 8.3 name\n"
                "TNV_DATA.DAT: entry 1: program path " +
                c +
                " has an empty part\n"
                "TNV_DATA.DAT: entry 2: program path " +
                root +
                " starts with a backslash (the menu shell adds the root directory)\n"
                "TNV_DATA.DAT: entry 2: program path " +
                root +
                ": \"A B\" is not a DOS 8.3 name\n"
                "TNV_DATA.DAT: entry 2: program path " +
                root +
                " has an empty part\n"
                "TNV_DATA.DAT: entry 3: program path \"1:\\\\X\": \"1:\" is not a DOS 8.3 name\n");
}

// check --json: the same problems, one JSON list that a JSON parser reads
// whole, a name holding a quote and a backslash included; the same exit codes.
TEST_F(CommandsEndToEndTest, CheckJsonIsOneListAParserReads) {
  std::string file = DefaultsFile();
  e2e::PutText(file, EntryRecord(7), kPath, "A\"B\\C");
  e2e::PutText(file, EntryRecord(7), kFile, "X.EXE");
  Put("TNV_DATA.DAT", file + "!");
  const e2e::PlainRun check = Run({"check", "--json"});
  EXPECT_EQ(check.status, ExitStatus::Code(1));
  EXPECT_EQ(check.err, "");
  const nlohmann::json list = nlohmann::json::parse(check.out);
  const nlohmann::json expected = {
      {{"entry", 7},
       {"field", "program_path"},
       {"problem", "not_dos_name"},
       {"message", "entry 7: program path \"A\\\"B\\\\C\": \"A\\\"B\" is not a DOS 8.3 name"}},
      {{"entry", nullptr},
       {"field", nullptr},
       {"problem", "bytes_after_records"},
       {"message", "after record 93: 1 more byte, which the editor's next save drops"}},
  };
  EXPECT_EQ(list, expected) << check.out;
  // A short file is a problem in the list too; a sound one an empty list.
  Put("TNV_DATA.DAT", file.substr(0, 500));
  const e2e::PlainRun short_file = Run({"check", "--json"});
  EXPECT_EQ(short_file.status, ExitStatus::Code(1));
  EXPECT_EQ(nlohmann::json::parse(short_file.out),
            nlohmann::json::parse(R"([{"entry": null, "field": null, "problem": "short_file",)"
                                  R"( "message": "file: 500 bytes, a data file has 8,649"}])"));
  Put("TNV_DATA.DAT", DefaultsFile());
  const e2e::PlainRun sound = Run({"check", "--json"});
  EXPECT_EQ(sound.status, ExitStatus::Code(0));
  EXPECT_EQ(sound.out, "[]\n");
}

// "-" reads the data file from standard input: dump and check give what they
// give for the file; a short input is what a short file is to each; a file
// named "-" is "./-".
TEST_F(CommandsEndToEndTest, ADashReadsTheDataFileFromStandardInput) {
  const std::string file = OddFile();
  Put("menu.dat", file);
  Put("-", DefaultsFile());
  const e2e::PlainRun named = Run({"dump", "menu.dat"});
  const e2e::PlainRun piped = Run({"dump", "-"}, file);
  EXPECT_EQ(piped.status, ExitStatus::Code(0)) << piped.err;
  EXPECT_EQ(piped.out, named.out);
  EXPECT_EQ(Run({"dump", "--all", "-"}, file).out, Run({"dump", "--all", "menu.dat"}).out);
  const e2e::PlainRun check = Run({"check", "-"}, file);
  EXPECT_EQ(check.status, ExitStatus::Code(1));
  EXPECT_TRUE(check.out.starts_with("standard input: border_color: 300 is outside 0 to 15\n"))
      << check.out;
  EXPECT_EQ(Run({"dump", "./-"}).out, Run({"dump", "-"}, DefaultsFile()).out);

  const e2e::PlainRun short_dump = Run({"dump", "-"}, file.substr(0, 500));
  EXPECT_EQ(short_dump.status, ExitStatus::Code(100));
  EXPECT_EQ(short_dump.out, "");
  EXPECT_TRUE(
      short_dump.err.starts_with("Runtime error 100 at 0003:0006.\ntnvedit: standard "
                                 "input could not be read at record 6 of 93"))
      << short_dump.err;
  const e2e::PlainRun short_check = Run({"check", "-"}, file.substr(0, 500));
  EXPECT_EQ(short_check.status, ExitStatus::Code(1));
  EXPECT_EQ(short_check.out, "standard input: file: 500 bytes, a data file has 8,649\n");
  EXPECT_EQ(Listing("."), (std::vector<std::string>{"-", "menu.dat"}));
  EXPECT_EQ(e2e::ReadFile(dir_ / "-"), DefaultsFile());
}

// dump --all loaded onto a copy of a file with odd hidden bytes (bytes after
// the texts' characters, length bytes above 30 and 60, bytes after record 93)
// gives it back byte for byte, where plain dump mends the title's length byte
// and every save drops the bytes after the records; read from standard input
// too. A dry run names a change to the bytes after the records in one line.
TEST_F(CommandsEndToEndTest, DumpAllLoadedOntoACopyGivesBackEveryHiddenByte) {
  const auto hex = [](const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const char c : bytes) {
      text += kDigits[static_cast<unsigned char>(c) >> 4];
      text += kDigits[static_cast<unsigned char>(c) & 0xF];
    }
    return text;
  };
  std::string every_byte;
  for (int b = 255; b >= 0; --b) every_byte += static_cast<char>(b);
  const std::string records = OddFile().substr(0, e2e::kDataFileSize);
  struct Row {
    const char* name;
    std::string file;
  };
  const std::vector<Row> rows = {
      {"7 bytes after the records", OddFile()},
      {"every byte value after the records", records + every_byte + every_byte},
      {"none after the records", records},
      {"a record's worth of zeros after the defaults", DefaultsFile() + std::string(93, '\0')},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Put("original.dat", row.file);
    Put("copy.dat", row.file);
    const e2e::PlainRun all = Run({"dump", "--all", "original.dat"});
    ASSERT_EQ(all.status, ExitStatus::Code(0)) << all.err;
    const std::string after = row.file.substr(e2e::kDataFileSize);
    EXPECT_TRUE(all.out.ends_with(",\n  \"bytes_after_records\": \"" + hex(after) + "\"\n}\n"));
    EXPECT_EQ(Run({"dump", "--all", "-"}, row.file).out, all.out);
    EXPECT_EQ(Run({"load", "--dry-run", "copy.dat"}, all.out).out, "");

    const e2e::PlainRun load = Run({"load", "copy.dat"}, all.out);
    EXPECT_EQ(load.status, ExitStatus::Code(0)) << load.err;
    EXPECT_EQ(e2e::ReadFile(dir_ / "copy.dat"), row.file);
    EXPECT_EQ(Run({"dump", "--all", "copy.dat"}).out, all.out);
    EXPECT_EQ(Listing("."), (std::vector<std::string>{"copy.dat", "original.dat"}));
  }
  // Only a load that names them writes bytes after the records.
  const std::string file = OddFile();
  Put("copy.dat", file);
  EXPECT_NE(Run({"dump", "--all", "copy.dat"}).out.find("\"system_title_length\": 200,"),
            std::string::npos);
  // The title's length byte, above 60, is mended by a load that does not name it.
  const std::string mend_and_old = "system_title_length: 200 -> null\nbytes_after_records: \"" +
                                   hex("TRAILER") + "\" -> ";
  EXPECT_EQ(Run({"load", "--dry-run", "copy.dat"}, R"({"bytes_after_records": "00Ff"})").out,
            mend_and_old + "\"00ff\"\n");
  EXPECT_EQ(Run({"load", "--dry-run", "copy.dat"}, "{}").out, mend_and_old + "\"\"\n");
  EXPECT_EQ(e2e::ReadFile(dir_ / "copy.dat"), file);
  EXPECT_EQ(Run({"load", "copy.dat"}, R"({"bytes_after_records": "00Ff"})").status,
            ExitStatus::Code(0));
  std::string mended = records;  // as every load that does not name the title's length byte
  mended[e2e::At(2)] = 60;
  EXPECT_EQ(e2e::ReadFile(dir_ / "copy.dat"), mended + std::string("\0\xff", 2));
  EXPECT_EQ(Run({"load", "copy.dat"}, R"({"bytes_after_records": 7})").status, ExitStatus::Code(0));
  EXPECT_EQ(e2e::ReadFile(dir_ / "copy.dat"), mended);
  const e2e::PlainRun odd = Run({"load", "copy.dat"}, R"({"bytes_after_records": "abc"})");
  EXPECT_EQ(odd.status, ExitStatus::Code(2));
  EXPECT_EQ(odd.err,
            "tnvedit: copy.dat: bytes_after_records: 3 hex digits, two a byte are needed; "
            "nothing was written\n");
  EXPECT_EQ(Run({"dump", "copy.dat"}).out.find("bytes_after_records"), std::string::npos);
}

// load --dry-run: a line for each field that would change, in file order;
// the file keeps its inode, bytes and times, and no lock is taken.
TEST_F(CommandsEndToEndTest, DryRunListsTheChangesAndLeavesTheFileAlone) {
  const std::string file = DefaultsFile();
  Put("menus/TNV_DATA.DAT", file);
  struct stat before {};
  ASSERT_EQ(::stat((dir_ / "menus/TNV_DATA.DAT").c_str(), &before), 0);
  e2e::PtyOptions options = Options();
  options.args = {"menus"};
  auto editor = StartAtMenu(options);  // holds the file: a dry run needs no lock
  const std::string json = R"({"entries": [{"number": 5, "description": "Word Perfect",)"
                           R"( "program_file": "wp.exe"}], "pages": 3, "system_title": "A \"B\""})";
  const e2e::PlainRun dry = Run({"load", "--dry-run", "menus"}, json);
  EXPECT_EQ(dry.status, ExitStatus::Code(0)) << dry.err;
  EXPECT_EQ(dry.err, "");
  EXPECT_EQ(dry.out,
            "system_title: \"Welcome to the Tarnavo Menu system\" -> \"A \\\"B\\\"\"\n"
            "pages: 2 -> 3\n"
            "entry 5: description: \"\" -> \"Word Perfect\"\n"
            "entry 5: program_file: \"\" -> \"WP.EXE\"\n");
  EXPECT_EQ(Run({"load", "--dry-run", "menus"}, R"({"pages": 2})").out, "");
  const e2e::PlainRun refused = Run({"load", "--dry-run", "menus"}, R"({"pages": 4})");
  EXPECT_EQ(refused.status, ExitStatus::Code(2));
  EXPECT_EQ(refused.out, "");
  fs::create_directories(dir_ / "empty");
  EXPECT_EQ(Run({"load", "--dry-run", "empty"}, R"({"pages": 3})").out, "pages: 2 -> 3\n");
  EXPECT_EQ(Listing("empty"), std::vector<std::string>{});

  struct stat after {};
  ASSERT_EQ(::stat((dir_ / "menus/TNV_DATA.DAT").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
  EXPECT_EQ(e2e::ReadFile(dir_ / "menus/TNV_DATA.DAT"), file);
  EXPECT_EQ(Listing("menus"), std::vector<std::string>{"TNV_DATA.DAT"});
  editor->Send("3\r");
  EXPECT_EQ(editor->WaitExit(), ExitStatus::Code(0));
}

// load --wait=SECONDS waits for an editor that holds the file: it goes
// through once the editor lets go within the time, and ends with 32 when the
// editor holds on past it.
TEST_F(CommandsEndToEndTest, LoadWaitsForTheHolderUpToItsTime) {
  Put("menus/TNV_DATA.DAT", DefaultsFile());
  e2e::PtyOptions options = Options();
  options.args = {"menus"};
  auto editor = StartAtMenu(options);

  const e2e::PlainRun gave_up = Run({"load", "--wait=1", "menus"}, R"({"pages": 3})");
  EXPECT_EQ(gave_up.status, ExitStatus::Code(32));
  EXPECT_TRUE(gave_up.err.starts_with("Runtime error 032 at 0001:0000.\n")) << gave_up.err;
  EXPECT_NE(gave_up.err.find("still after waiting for it"), std::string::npos) << gave_up.err;

  e2e::PlainRun waited{ExitStatus::Code(-1), "", ""};
  std::thread load([&] { waited = Run({"load", "--wait=5", "menus"}, R"({"pages": 3})"); });
  std::this_thread::sleep_for(std::chrono::seconds(1));  // the editor holds on a while
  editor->Send("3\r");
  EXPECT_EQ(editor->WaitExit(), ExitStatus::Code(0));
  load.join();
  EXPECT_EQ(waited.status, ExitStatus::Code(0)) << waited.err;
  std::string expected = DefaultsFile();
  e2e::PutWord(expected, 3, 2, 2);
  EXPECT_EQ(e2e::DataFileDifferences(e2e::ReadFile(dir_ / "menus/TNV_DATA.DAT"), expected), "");
}

// Messages that name the cause: a key twice in an entry names the entry, a
// file used as a directory is named as such (and a missing directory), a
// closed standard input is a refused load (one line, exit 2).
TEST_F(CommandsEndToEndTest, MessagesNameTheCause) {
  Put("ok.DAT", DefaultsFile());
  const e2e::PlainRun twice =
      Run({"load", "ok.DAT"},
          R"({"entries": [{"number": 4, "description": "a", "description": "b"}]})");
  EXPECT_EQ(twice.status, ExitStatus::Code(2));
  EXPECT_EQ(twice.err, "tnvedit: ok.DAT: entry 4: description: given twice; nothing was written\n");

  Put("sub/in.DAT", DefaultsFile());
  struct Row {
    const char* path;
    const char* cause;
    const char* advice;  // load's, which opens the file to write it
  };
  const char* const correct = "Nothing was changed. Correct the path, then start again.\n";
  const Row rows[] = {
      {"ok.DAT/", "ok.DAT is a file, not a directory", correct},
      {"ok.DAT/x", "ok.DAT is a file, not a directory", correct},
      {"./sub/in.DAT/TNV_DATA.DAT", "sub/in.DAT is a file, not a directory", correct},
      {"sub/gone/x.DAT", "the directory sub/gone does not exist",
       "Nothing was changed. Check the path (make the missing directory), then start again.\n"},
  };
  for (const Row& row : rows) {
    for (const char* command : {"dump", "check", "load"}) {
      SCOPED_TRACE(std::string(command) + " " + row.path);
      const e2e::PlainRun run = Run({command, row.path}, "{}");
      EXPECT_EQ(run.status, ExitStatus::Code(3));
      const std::size_t cause =
          run.err.find(std::string(" the path was not found: ") + row.cause + ". ");
      EXPECT_NE(cause, std::string::npos) << run.err;
      if (std::string(command) == "load") {
        EXPECT_NE(run.err.find(row.advice, cause), std::string::npos) << run.err;
      }
    }
  }
  EXPECT_EQ(Listing("."), (std::vector<std::string>{"ok.DAT", "sub"}));
  EXPECT_EQ(Listing("sub"), std::vector<std::string>{"in.DAT"});

  const e2e::PlainRun closed = e2e::RunWithoutTerminal(
      "/bin/sh", {"-c", R"("$0" load ok.DAT <&-)", TNVEDIT_BINARY}, dir_.string());
  EXPECT_EQ(closed.status, ExitStatus::Code(2));
  EXPECT_EQ(closed.err,
            "tnvedit: ok.DAT: load reads JSON from standard input, which is closed: tnvedit load "
            "[PATH] < menu.json; nothing was written\n");
  EXPECT_EQ(e2e::ReadFile(dir_ / "ok.DAT"), DefaultsFile());
}

// Hostile input to load: numbers beyond any integer and a NUL after the
// object are refused (exit 2, one line), and nothing is written.
TEST_F(CommandsEndToEndTest, LoadRefusesNumbersBeyondAnyIntegerAndANul) {
  const std::string file = LegalRandomFile(12);
  Put("TNV_DATA.DAT", file);
  struct Row {
    std::string json;
    std::string words;
  };
  const std::vector<Row> rows = {
      {R"({"pages": 1e400})", "pages: 1e400 is out of range"},
      {R"({"pages": -1e400})", "pages: -1e400 is out of range"},
      {"{\"pages\": " + std::string(5000, '7') + "}", "pages: " + std::string(40, '7') + "..."},
      {std::string("{\"pages\": 3}\0garbage", 20),
       "input: bad JSON: parse error at line 1, column 13: a NUL byte"},
      {std::string(1 << 20, ' ') + "{}", "input: more than 1048576 bytes (1 MiB)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.words);
    const e2e::PlainRun load = Run({"load"}, row.json);
    EXPECT_EQ(load.status, ExitStatus::Code(2));
    EXPECT_TRUE(load.err.starts_with("tnvedit: TNV_DATA.DAT: " + row.words)) << load.err;
    EXPECT_EQ(Lines(load.err), 1u);
    EXPECT_LT(load.err.size(), 200u);
  }
  EXPECT_EQ(e2e::ReadFile(dir_ / "TNV_DATA.DAT"), file);
}

// A JSON file named as the data file is refused by load and the editor
// (exit 2, naming the load that was meant) and left as it is; load with a
// terminal as standard input refuses at once.
TEST_F(CommandsEndToEndTest, AJsonFileIsNeverTakenForADataFile) {
  Put("TNV_DATA.DAT", DefaultsFile());
  const std::string dump = Run({"dump"}).out;
  Put("m.json", dump);
  const e2e::PlainRun load = Run({"load", "m.json"}, dump);
  EXPECT_EQ(load.status, ExitStatus::Code(2));
  EXPECT_EQ(load.err,
            "tnvedit: m.json: holds JSON text, not a data file; to set the fields it "
            "names: tnvedit load [PATH] < m.json; nothing was written\n");
  Put("short.json", "\xEF\xBB\xBF\n  [1, 2]\n");
  EXPECT_EQ(Run({"load", "short.json"}, "{}").status, ExitStatus::Code(2));

  e2e::PtyOptions options = Options();
  options.args = {"m.json"};
  options.separate_stderr = true;
  e2e::PtyTerminal editor(options);
  EXPECT_EQ(editor.WaitExit(), ExitStatus::Code(2));
  EXPECT_TRUE(editor.ErrorOutput().starts_with("tnvedit: m.json: holds JSON text, not a data file"))
      << editor.ErrorOutput();
  EXPECT_EQ(e2e::ReadFile(dir_ / "m.json"), dump);
  EXPECT_EQ(e2e::ReadFile(dir_ / "short.json"), "\xEF\xBB\xBF\n  [1, 2]\n");

  options.args = {"load"};
  e2e::PtyTerminal terminal_input(options);
  EXPECT_EQ(terminal_input.WaitExit(), ExitStatus::Code(2));
  EXPECT_EQ(terminal_input.ErrorOutput(),
            "tnvedit: TNV_DATA.DAT: load reads JSON from standard input, which is a terminal: "
            "tnvedit load [PATH] < menu.json; nothing was written\n");
  EXPECT_EQ(e2e::ReadFile(dir_ / "TNV_DATA.DAT"), DefaultsFile());
}

}  // namespace

namespace {

// ---- the data file found in any case ----

// In a directory TNV_DATA.DAT is looked up as it is spelt, then without
// regard to case: one such file is the data file for the editor and every
// command (a load writes into it, makes no second file); several are
// refused, each named; none: a load makes TNV_DATA.DAT.
TEST_F(CommandsEndToEndTest, TheDataFileIsFoundInAnyCase) {
  struct Row {
    const char* name;
    std::vector<std::string> files;  // in directory d
    std::string used;                // the file a command reads; "" for a refusal
  };
  const Row rows[] = {
      {"spelt exactly", {"TNV_DATA.DAT", "tnv_data.dat"}, "TNV_DATA.DAT"},
      {"lower case", {"tnv_data.dat"}, "tnv_data.dat"},
      {"mixed case", {"Tnv_Data.Dat", "TNV_DATA.DAT.bak"}, "Tnv_Data.Dat"},
      {"several", {"tnv_data.dat", "Tnv_Data.Dat"}, ""},
  };
  const std::string json = R"({"system_title": "Found"})";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove_all(dir_ / "d");
    for (const std::string& file : row.files) Put("d/" + file, OddFile());
    if (row.used.empty()) {
      for (const std::vector<std::string>& args :
           {std::vector<std::string>{"dump", "d"}, {"check", "d/"}, {"load", "d"}}) {
        const e2e::PlainRun run = Run(args, json);
        EXPECT_EQ(run.status, ExitStatus::Code(2));
        EXPECT_EQ(run.err,
                  "tnvedit: d/ holds more than one TNV_DATA.DAT in different case: Tnv_Data.Dat, "
                  "tnv_data.dat; name the one to use as PATH (see tnvedit --help)\n");
      }
      EXPECT_EQ(Listing("d"), (std::vector<std::string>{"Tnv_Data.Dat", "tnv_data.dat"}));
      continue;
    }
    const std::string used = "d/" + row.used;
    EXPECT_EQ(Run({"dump", "d"}).out, Run({"dump", used}).out);
    const e2e::PlainRun check = Run({"check", "d"});
    EXPECT_EQ(check.status, ExitStatus::Code(1));
    EXPECT_TRUE(check.out.starts_with(used + ": border_color: 300")) << check.out;
    ASSERT_EQ(Run({"load", "d"}, json).status, ExitStatus::Code(0));
    EXPECT_NE(Run({"dump", used}).out.find("\"system_title\": \"Found\""), std::string::npos);
    EXPECT_EQ(Listing("d").size(), row.files.size());
  }
  fs::remove_all(dir_ / "d");
  fs::create_directories(dir_ / "d");
  ASSERT_EQ(Run({"load", "d"}, json).status, ExitStatus::Code(0));
  EXPECT_EQ(Listing("d"), (std::vector<std::string>{"TNV_DATA.DAT"}));
}

// The editor finds the file in any case too, names it on row 19 and saves
// into it; where it is new, row 19 says so.
TEST_F(CommandsEndToEndTest, TheEditorNamesTheFileItEdits) {
  struct Row {
    const char* name;
    std::string path;      // "" for none
    std::string existing;  // the file there before; "" for none
    std::string line;      // row 19 from column 26
  };
  const std::string deep = "images/" + std::string(60, 'x') + "/c";
  const Row rows[] = {
      {"no PATH, lower case", "", "tnv_data.dat", "Edits tnv_data.dat in the current directory"},
      {"a directory, lower case", "d", "d/tnv_data.dat", "Edits d/tnv_data.dat"},
      {"a new file", "new.dat", "", "Edits new.dat (new)"},
      {"a long PATH to a new file", deep, "",
       "Edits ..." + (deep + "/TNV_DATA.DAT").substr(deep.size() + 13 - 40) + " (new)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (!row.existing.empty()) Put(row.existing, DefaultsFile());
    if (row.existing.empty() && !row.path.empty() && row.path != "new.dat") {
      fs::create_directories(dir_ / row.path);
    }
    e2e::PtyOptions options = Options();
    if (!row.path.empty()) options.args = {row.path};
    auto term = StartAtMenu(options);
    EXPECT_EQ(term->RowText(19).substr(25), row.line + std::string(55 - row.line.size(), ' '));
    term->Send("2\r2\rSaved\r5\r3\r");
    ASSERT_EQ(term->WaitExit(), ExitStatus::Code(0));
    const std::string saved = row.existing.empty()
                                  ? (row.path == "new.dat" ? row.path : row.path + "/TNV_DATA.DAT")
                                  : row.existing;
    EXPECT_NE(Run({"dump", saved}).out.find("\"system_title\": \"Saved\""), std::string::npos);
  }
  EXPECT_FALSE(fs::exists(dir_ / "TNV_DATA.DAT"));
  EXPECT_FALSE(fs::exists(dir_ / "d/TNV_DATA.DAT"));
}

// A word that looks like a misplaced option or command, where no file bears
// its name, is a usage error with a hint, and no file is made; a file of
// that name is used as any other.
TEST_F(CommandsEndToEndTest, ASlipForAnOptionMakesNoFile) {
  struct Row {
    std::vector<std::string> args;
    std::string err;
  };
  const Row rows[] = {
      {{"help"},
       "tnvedit: 'help' is not a file here; for the option: --help; for a new file of that "
       "name: ./help (see tnvedit --help)\n"},
      {{"load", "wait=5"},
       "tnvedit: 'wait=5' is not a file here; for the option: --wait=5; for a new file of that "
       "name: ./wait=5 (see tnvedit --help)\n"},
      {{"--palette=vga", "load"},
       "tnvedit: 'load' is not a file here, and a command only as the first argument: tnvedit "
       "load ...; for a new file of that name: ./load (see tnvedit --help)\n"},
  };
  for (const Row& row : rows) {
    const e2e::PlainRun run = Run(row.args, "{}");
    EXPECT_EQ(run.status, ExitStatus::Code(2));
    EXPECT_EQ(run.err, row.err);
  }
  EXPECT_EQ(Listing("."), std::vector<std::string>{});
  ASSERT_EQ(Run({"load", "--wait", "1"}, "{}").status, ExitStatus::Code(0));
  EXPECT_EQ(Listing("."), std::vector<std::string>{"TNV_DATA.DAT"});
  Put("help", DefaultsFile());
  EXPECT_EQ(Run({"dump", "help"}).out, Run({"dump"}).out);
}

// ---- JSON, endless input, nowhere to write ----

// A data file whose bytes are all 20h or above and that begins with "{"
// (border colour 7Bh) is a data file: dump --all and load give it back. A
// JSON file (or JSON on standard input) given to dump or check is refused
// as load refuses it.
TEST_F(CommandsEndToEndTest, JsonIsWhatParsesAsJson) {
  std::string file = DefaultsFile();
  for (char& c : file) c = c < 0x20 ? ' ' : c;
  file[0] = '{';
  Put("brace.dat", file);
  std::string copy = file;
  copy[e2e::At(2) + 1] = 'x';  // a change to the title that the load puts back
  Put("copy.dat", copy);
  const e2e::PlainRun dump = Run({"dump", "--all", "brace.dat"});
  ASSERT_EQ(dump.status, ExitStatus::Code(0)) << dump.err;
  EXPECT_TRUE(dump.out.starts_with("{\n  \"border_color\": 8315,")) << dump.out.substr(0, 40);
  ASSERT_EQ(Run({"load", "copy.dat"}, dump.out).status, ExitStatus::Code(0));
  EXPECT_EQ(e2e::ReadFile(dir_ / "copy.dat"), file);
  EXPECT_EQ(Run({"check", "-"}, file).status, ExitStatus::Code(1));

  const std::string json = Run({"dump", "copy.dat"}).out;
  Put("menu.json", json);
  const std::string refusal =
      "holds JSON text, not a data file; to set the fields it names: tnvedit load [PATH] < ";
  for (const std::string command : {"dump", "check"}) {
    SCOPED_TRACE(command);
    const e2e::PlainRun named = Run({command, "menu.json"});
    EXPECT_EQ(named.status, ExitStatus::Code(2));
    EXPECT_EQ(named.out, "");
    EXPECT_EQ(named.err, "tnvedit: menu.json: " + refusal + "menu.json\n");
    const e2e::PlainRun piped = Run({command, "-"}, json);
    EXPECT_EQ(piped.status, ExitStatus::Code(2));
    EXPECT_EQ(piped.err, "tnvedit: standard input: " + refusal + "menu.json\n");
  }
}

// dump - and check - read no more than a data file may hold: an endless
// input ends them at once with error 8. dump with standard output closed
// fails, having nowhere to write.
TEST_F(CommandsEndToEndTest, EndlessInputAndAClosedOutputEndACommand) {
  Put("TNV_DATA.DAT", DefaultsFile());
  struct Row {
    std::string line;
    int status;
    std::string err;  // its start
  };
  const Row rows[] = {
      {"check - < /dev/zero", 8, "Runtime error 008 at 0003:0000.\n"},
      {"dump --all - < /dev/zero", 8, "Runtime error 008 at 0003:0000.\n"},
      {"dump >&-", 2, "tnvedit: standard output is closed: dump writes its answer there\n"},
      {"load --dry-run >&- < TNV_DATA.DAT", 2, "tnvedit: standard output is closed"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    const e2e::PlainRun run =
        e2e::RunWithoutTerminal("/bin/sh", {"-c", "exec \"$0\" " + row.line, TNVEDIT_BINARY},
                                dir_.string(), std::nullopt, std::chrono::seconds(20));
    EXPECT_EQ(run.status, ExitStatus::Code(row.status));
    EXPECT_TRUE(run.err.starts_with(row.err)) << run.err;
  }
  EXPECT_EQ(e2e::ReadFile(DataFile()), DefaultsFile());
}

}  // namespace
