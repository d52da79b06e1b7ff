/*
 * Feeds lists of words to entry::ParseCommandLine and checks the CommandLine that comes back. A
 * command counts only as the first word; without one the line is for the editor, and a plain word
 * is its path. A wrong line fills error, while a line that is valid but looks like a slip leaves
 * error empty and carries a hint. Each test walks a table whose rows are parsed independently, so
 * rows can be added or moved freely.
 */
#include "entry/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using entry::Command;

// Puts a program name in front as argv[0], so that rows list only the words after it. The vector
// is taken by value, which keeps the insertion out of the caller's row.
entry::CommandLine Parse(std::vector<const char*> args) {
  args.insert(args.begin(), "tnvedit");
  // No null pointer follows the last word, unlike in the argv of main, so the parser has to stop
  // at the count.
  return entry::ParseCommandLine(static_cast<int>(args.size()), args.data());
}

TEST(CommandLineTest, CommandsPathsAndOptions) {
  struct Row {
    const char* name;
    std::vector<const char*> args;
    Command command;
    std::string path;
    std::string drive;
    platform::PaletteMode palette;
  };
  const auto vga = platform::PaletteMode::kVga;
  // The two options that accept a separate value differ. --drive takes the next word even if it is
  // "--odd", which leaves the path empty; --wait takes it only if it is a number, so "5x" stays
  // the path. After "--" a word that begins with dashes is a path, and --help drops both the
  // command and the path already read.
  const Row rows[] = {
      {"nothing edits here", {}, Command::kEdit, "", "", vga},
      {"a path to edit", {"menus/A.DAT"}, Command::kEdit, "menus/A.DAT", "", vga},
      {"palette and path",
       {"--palette=terminal", "d"},
       Command::kEdit,
       "d",
       "",
       platform::PaletteMode::kTerminal},
      {"dump", {"dump"}, Command::kDump, "", "", vga},
      {"load a path", {"load", "img/"}, Command::kLoad, "img/", "", vga},
      {"check with a drive",
       {"check", "--drive=/mnt/c", "X.DAT"},
       Command::kCheck,
       "X.DAT",
       "/mnt/c",
       vga},
      {"./dump is a file", {"./dump"}, Command::kEdit, "./dump", "", vga},
      {"a command word later is a path",
       {"--palette=vga", "dump"},
       Command::kEdit,
       "dump",
       "",
       vga},
      {"-- ends the options", {"dump", "--", "--odd"}, Command::kDump, "--odd", "", vga},
      {"help wins", {"check", "x", "--help"}, Command::kHelp, "", "", vga},
      {"version", {"--version"}, Command::kVersion, "", "", vga},
      {"help after -- is a path", {"--", "--help"}, Command::kEdit, "--help", "", vga},
      {"- is standard input for dump", {"dump", "--all", "-"}, Command::kDump, "-", "", vga},
      {"a file named -", {"check", "./-"}, Command::kCheck, "./-", "", vga},
      {"--drive DIR", {"check", "--drive", "/mnt/c", "X.DAT"}, Command::kCheck, "X.DAT",
       "/mnt/c", vga},
      {"--drive takes the next word whatever it is",
       {"check", "--drive", "--odd"},
       Command::kCheck,
       "",
       "--odd",
       vga},
      {"a word after --wait that is no number is the path",
       {"load", "--wait", "5x"},
       Command::kLoad,
       "5x",
       "",
       vga},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const entry::CommandLine line = Parse(row.args);
    EXPECT_EQ(line.error, "");
    EXPECT_EQ(line.command, row.command);
    EXPECT_EQ(line.path, row.path);
    EXPECT_EQ(line.drive, row.drive);
    EXPECT_EQ(line.palette, row.palette);
  }
}

TEST(CommandLineTest, BadLinesSayWhatIsWrong) {
  struct Row {
    std::vector<const char*> args;
    std::string words;  // a part of the error
  };
  // After "=" the value must be a number from 0 to 86400, so "--wait=x" and "--wait=" are errors.
  // After a space, 86401 is still read as the number and refused, not taken as a path. A word with
  // a single dash is refused too, and the message offers the spelling with two; only a bare "-"
  // has a meaning, and only for dump and check.
  const Row rows[] = {
      {{"--bogus"}, "unknown argument '--bogus'"},
      {{"--palette=cga"}, "vga or terminal"},
      {{"dump", "--palette=vga"}, "--palette is for the editor"},
      {{"--drive=/x"}, "--drive is for check"},
      {{"check", "--drive="}, "--drive needs a directory"},
      {{"a", "b"}, "one PATH only"},
      {{"load", ""}, "PATH is empty"},
      {{"check", "--all"}, "--all is for dump, not for check"},
      {{"dump", "--dry-run"}, "--dry-run is for load, not for dump"},
      {{"--wait"}, "--wait is for load, not for the editor"},
      {{"load", "--json"}, "--json is for check, not for load"},
      {{"load", "--wait=x"}, "--wait takes a whole number of seconds, 0 to 86400, not 'x'"},
      {{"load", "--wait="}, "--wait takes a whole number of seconds"},
      {{"load", "--wait=-1"}, "--wait takes a whole number of seconds"},
      {{"load", "--wait=86401"}, "--wait takes a whole number of seconds"},
      {{"load", "-"}, "- (standard input) is a PATH for dump and check only"},
      {{"-"}, "- (standard input) is a PATH for dump and check only"},
      {{"check", "--drive"}, "--drive needs a directory: --drive=DIR or --drive DIR"},
      {{"load", "--wait", "86401"}, "--wait takes a whole number of seconds, 0 to 86400, not '86401'"},
      {{"dump", "--wait", "5"}, "--wait is for load, not for dump"},
      {{"-help"}, "unknown argument '-help'; options begin with --: --help"},
      {{"load", "-dry-run"}, "unknown argument '-dry-run'; options begin with --: --dry-run"},
      {{"--codepage=1251"},
       "--codepage takes 437, 850, 852, 855, 857, 860, 861, 863, 865, 866 or 869, not '1251'"},
      {{"dump", "--codepage=cp866"}, "--codepage takes 437, 850"},
      {{"check", "--codepage="}, "--codepage takes 437, 850"},
      {{"load", "--codepage"}, "--codepage takes 437, 850"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.words);
    // Looks for the words anywhere in the message, so a row needs only the part that matters; the
    // whole message is printed when they are absent.
    EXPECT_NE(Parse(row.args).error.find(row.words), std::string::npos) << Parse(row.args).error;
  }
}

}  // namespace

namespace {

// The options of the commands, each where it belongs.
TEST(CommandLineTest, CommandOptions) {
  struct Row {
    const char* name;
    std::vector<const char*> args;
    // standard_input is set by a bare "-" as the path, even after "--", which ends the options but
    // does not turn "-" into a file name.
    bool all, dry_run, json, standard_input;
    int wait_seconds;
  };
  // --wait without a number means 10 seconds, while --wait=0 gives the same 0 as leaving it out.
  // In "--wait 0" the 0 is the number of seconds, not a path. Paths are not compared here.
  const Row rows[] = {
      {"none", {"load"}, false, false, false, false, 0},
      {"dump --all -", {"dump", "--all", "-"}, true, false, false, true, 0},
      {"load --dry-run", {"load", "--dry-run", "x"}, false, true, false, false, 0},
      {"load --wait", {"load", "--wait"}, false, false, false, false, 10},
      {"load --wait=2", {"load", "--wait=2", "x"}, false, false, false, false, 2},
      {"load --wait=0", {"load", "--wait=0"}, false, false, false, false, 0},
      {"check --json -", {"check", "--json", "--drive=c", "-"}, false, false, true, true, 0},
      {"load --wait 5", {"load", "--wait", "5", "x"}, false, false, false, false, 5},
      {"load --wait 0 with no path", {"load", "--wait", "0"}, false, false, false, false, 0},
      {"- after -- is still standard input", {"check", "--", "-"}, false, false, false, true, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const entry::CommandLine line = Parse(row.args);
    EXPECT_EQ(line.error, "");
    EXPECT_EQ(line.all, row.all);
    EXPECT_EQ(line.dry_run, row.dry_run);
    EXPECT_EQ(line.json, row.json);
    EXPECT_EQ(line.standard_input, row.standard_input);
    EXPECT_EQ(line.wait_seconds, row.wait_seconds);
  }
}

}  // namespace

namespace {

// --codepage is for the editor and every command, with "=" or a space; 0
// where it is not given (the environment's or 437 then).
TEST(CommandLineTest, CodePageForTheEditorAndEveryCommand) {
  struct Row {
    std::vector<const char*> args;
    int code_page;
    std::string path;
  };
  // The value after a space is used up by the option, so in the dump row "852" does not become the
  // path and "-" does. When the option is given twice the last one wins: 850 and then 857 gives
  // 857.
  const Row rows[] = {
      {{"x"}, 0, "x"},
      {{"--codepage=866", "x"}, 866, "x"},
      {{"dump", "--codepage", "852", "-"}, 852, "-"},
      {{"load", "--codepage=437"}, 437, ""},
      {{"check", "--json", "--codepage", "869", "y"}, 869, "y"},
      {{"--codepage=850", "--codepage=857"}, 857, ""},
  };
  for (const Row& row : rows) {
    const entry::CommandLine line = Parse(row.args);
    SCOPED_TRACE(row.code_page);
    EXPECT_EQ(line.error, "");
    EXPECT_EQ(line.code_page, row.code_page);
    EXPECT_EQ(line.path, row.path);
  }
  // Without its dashes the word is taken as a path, so code_page would stay unset; the hint points
  // this out. The 42 is the length of the expected start and must change with that text.
  EXPECT_EQ(Parse({"codepage=866"}).hint.substr(0, 42), "'codepage=866' is not a file here; for the");
}

}  // namespace

namespace {

// A PATH that looks like a slip for an option or a command gets a hint
// (taken where no file bears that name); a path spelt as one, or after --,
// gets none.
TEST(CommandLineTest, AWordThatLooksLikeAnOptionGetsAHint) {
  struct Row {
    std::vector<const char*> args;
    std::string hint;  // its start; "" for none
  };
  // Only a whole word, or one followed by "=" and a value, counts as a slip: "help" gets a hint,
  // "helpful" and "menus/json" do not. The value is carried into the advice, so "wait=5" leads to
  // "--wait=5". "dump" gets no hint as the first word, where it is the command, but does after an
  // option, where it is a path.
  const Row rows[] = {
      {{"help"}, "'help' is not a file here; for the option: --help"},
      {{"version"}, "'version' is not a file here; for the option: --version"},
      {{"load", "wait=5"}, "'wait=5' is not a file here; for the option: --wait=5"},
      {{"check", "json"}, "'json' is not a file here; for the option: --json"},
      {{"--palette=vga", "dump"}, "'dump' is not a file here, and a command only as the first"},
      {{"/?"}, "'/?' asks for help as DOS does: tnvedit --help"},
      {{"./help"}, ""},
      {{"--", "help"}, ""},
      {{"menus/json"}, ""},
      {{"helpful"}, ""},
      {{"dump"}, ""},
  };
  for (const Row& row : rows) {
    const entry::CommandLine line = Parse(row.args);
    SCOPED_TRACE(line.path);
    EXPECT_EQ(line.error, "");
    EXPECT_EQ(line.hint.substr(0, row.hint.size()), row.hint);
    // The comparison above cannot fail for a row with an empty hint, since substr(0, 0) is "" for
    // any text; this check is what proves that no hint was given.
    EXPECT_EQ(line.hint.empty(), row.hint.empty()) << line.hint;
  }
}

}  // namespace
