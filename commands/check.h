// check: what is wrong with the data file, as the menu shell would meet it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/drive.h"

namespace commands {

// True when `name` is a DOS file name: 1 to 8 characters, then optionally a
// dot and 1 to 3 more. A character is a letter (a to z stand for A to Z, as
// DOS turns names into capitals), a digit, or one of ! # $ % & ' ( ) - @ ^ _
// ` { } ~. So no blank, no second dot, none of " * + , / : ; < = > ? [ \ ] |,
// no control code and no code above 127 (drives store those differently from
// system to system, so a name that holds one may not be found).
bool IsDosName(std::string_view name);

// One problem of the data file.
struct Problem {
  int entry = 0;      // the entry it is about, 1 to 90; 0 for none
  std::string field;  // the key it is about, as dump names it; "" for none
  std::string code;   // a short word for the kind of problem, e.g. "out_of_range"
  std::string where;  // the key, "entry N", "after record 93" or "file"
  std::string what;   // the problem in plain words
};

// The problems of the data file in MenuTable and MenuSettings, as
// CheckMenuData lists them, in the same order.
std::vector<Problem> FindProblems(std::uint64_t bytes_after_records, platform::Drive* drive,
                                  std::string_view drive_name);

// The problem of a file of `size` bytes, too short to hold the 93 records.
Problem ShortFileProblem(std::uint64_t size);

// The problems as check prints them: "NAME: where: what", a line each.
std::string ProblemLines(std::string_view name, const std::vector<Problem>& problems);

// The problems as one JSON list (two-space indent, final newline): objects
// {"entry": N or null, "field": KEY or null, "problem": CODE, "message":
// "where: what"}.
std::string ProblemsJson(const std::vector<Problem>& problems);

// The problems of the data file in MenuTable and MenuSettings as the load
// left them, one line each, in record order, as "NAME: where: what":
//   a colour outside 0 to 15, screen_delay outside 0 to 99, pages outside 1
//   to 3 (where: the key, as dump names it); a title length byte above 60;
//   for each entry ("entry N"): a length byte above 30, text in an entry that
//   the page count hides, a description or path without a program file, a
//   program file that is not a DOS name or has no .COM, .EXE or .BAT
//   extension, a path with a drive letter (A to Z and a colon; the path after
//   it checked as any other), a leading backslash, an empty part or a part
//   that is not a DOS name; then, when `drive` is given, a program
//   that is no regular file there (looked up only when its file and path
//   are sound); last, the `bytes_after_records` after record 93.
// `name` is the data file and `drive_name` the drive's directory, both as the
// user named them. Texts are quoted as JSON strings. No problem: an empty list.
std::vector<std::string> CheckMenuData(std::string_view name, std::size_t bytes_after_records,
                                       platform::Drive* drive, std::string_view drive_name);

}  // namespace commands
