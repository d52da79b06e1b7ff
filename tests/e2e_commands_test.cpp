// The real tnvedit's commands without a screen (dump, load, check) and the
// editor on a file named by PATH: the bytes they leave, what they print on
// standard output and standard error, and their exit codes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/e2e_fixture.h"

namespace {

namespace fs = std::filesystem;
using e2e::ExitStatus;

// Record offsets of an entry's three texts (entry n is record n + 3).
constexpr int kDescription = 0;
constexpr int kPath = 31;
constexpr int kFile = 62;
constexpr int EntryRecord(int n) { return n + 3; }

// The file a save writes where there was none and nothing was changed.
std::string DefaultsFile() {
  std::string bytes(e2e::kDataFileSize, '\0');
  const int colours[] = {12, 11, 14, 15, 10};
  for (int i = 0; i < 5; ++i) e2e::PutWord(bytes, 1, 2 * i, colours[i]);
  e2e::PutText(bytes, 2, 0, "Welcome to the Tarnavo Menu system");
  e2e::PutWord(bytes, 3, 0, 1);
  e2e::PutWord(bytes, 3, 2, 1);
  return bytes;
}

// Random bytes whose numbers lie in the dialogs' ranges and whose length
// bytes lie within their texts.
std::string LegalRandomFile(unsigned seed) {
  std::string bytes = e2e::VariedDataFile(seed);
  for (int i = 0; i < 5; ++i) e2e::PutWord(bytes, 1, 2 * i, (i * 5 + static_cast<int>(seed)) % 16);
  e2e::PutWord(bytes, 3, 0, static_cast<int>(seed % 100));
  for (int n = 1; n <= 90; ++n) {
    for (const int field : {kDescription, kPath, kFile}) {
      char& length = bytes[e2e::At(EntryRecord(n), field)];
      length = static_cast<char>(static_cast<unsigned char>(length) % 31);
    }
  }
  return bytes;
}

// Numbers outside every range, a title length byte of 200, text length bytes
// above 30 and 7 bytes after record 93.
std::string OddFile() {
  std::string bytes = e2e::VariedDataFile(21);
  const int colours[] = {300, -1, 32767, -32768, 16};
  for (int i = 0; i < 5; ++i) e2e::PutWord(bytes, 1, 2 * i, colours[i]);
  bytes[e2e::At(2)] = static_cast<char>(200);
  e2e::PutWord(bytes, 3, 0, -5);
  e2e::PutWord(bytes, 3, 2, 32767);
  bytes[e2e::At(EntryRecord(1), kDescription)] = 31;
  bytes[e2e::At(EntryRecord(90), kFile)] = static_cast<char>(255);
  return bytes + "TRAILER";
}

// Every byte value in the texts: the title every 7th code, the descriptions
// of entries 1 to 9 codes 00h to FFh in turn, the paths of entries 10 to 18
// and the files of entries 19 to 27 the same (small letters included).
std::string AllBytesFile() {
  std::string bytes = LegalRandomFile(3);
  std::string title;
  for (int i = 0; i < 60; ++i) title += static_cast<char>(i * 7 % 256);
  e2e::PutText(bytes, 2, 0, title);
  for (int k = 0; k < 9; ++k) {
    std::string text;
    for (int i = 0; i < 30; ++i) text += static_cast<char>((k * 30 + i) % 256);
    e2e::PutText(bytes, EntryRecord(k + 1), kDescription, text);
    e2e::PutText(bytes, EntryRecord(k + 10), kPath, text);
    e2e::PutText(bytes, EntryRecord(k + 19), kFile, text);
  }
  return bytes;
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
      {"all 256 byte values in texts", AllBytesFile(), AllBytesFile()},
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
    ASSERT_TRUE(term->WaitFor([&] { return term->ScreenText() == e2e::MenuPicture(); }))
        << term->ScreenText();
    term->Send("3\r");
    ASSERT_EQ(term->WaitExit(), ExitStatus::Code(0));

    std::string expected = row.held.value_or(DefaultsFile());
    // Without a file the editor starts from the file a fresh start saves: the
    // new title lies over the default one, whose last bytes stay behind it.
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

}  // namespace
