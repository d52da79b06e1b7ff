#include "entry/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using entry::Command;

entry::CommandLine Parse(std::vector<const char*> args) {
  args.insert(args.begin(), "tnvedit");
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
  const Row rows[] = {
      {"nothing edits here", {}, Command::kEdit, "", "", vga},
      {"a path to edit", {"menus/A.DAT"}, Command::kEdit, "menus/A.DAT", "", vga},
      {"palette and path", {"--palette=terminal", "d"}, Command::kEdit, "d", "",
       platform::PaletteMode::kTerminal},
      {"dump", {"dump"}, Command::kDump, "", "", vga},
      {"load a path", {"load", "img/"}, Command::kLoad, "img/", "", vga},
      {"check with a drive", {"check", "--drive=/mnt/c", "X.DAT"}, Command::kCheck, "X.DAT",
       "/mnt/c", vga},
      {"./dump is a file", {"./dump"}, Command::kEdit, "./dump", "", vga},
      {"a command word later is a path", {"--palette=vga", "dump"}, Command::kEdit, "dump", "", vga},
      {"-- ends the options", {"dump", "--", "--odd"}, Command::kDump, "--odd", "", vga},
      {"help wins", {"check", "x", "--help"}, Command::kHelp, "", "", vga},
      {"version", {"--version"}, Command::kVersion, "", "", vga},
      {"help after -- is a path", {"--", "--help"}, Command::kEdit, "--help", "", vga},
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
  const Row rows[] = {
      {{"--bogus"}, "unknown argument '--bogus'"},
      {{"--palette=cga"}, "vga or terminal"},
      {{"dump", "--palette=vga"}, "--palette is for the editor"},
      {{"--drive=/x"}, "--drive is for check"},
      {{"check", "--drive="}, "--drive needs a directory"},
      {{"a", "b"}, "one PATH only"},
      {{"load", ""}, "PATH is empty"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.words);
    EXPECT_NE(Parse(row.args).error.find(row.words), std::string::npos) << Parse(row.args).error;
  }
}

}  // namespace
