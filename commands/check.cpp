#include "commands/check.h"

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "commands/dump.h"
#include "commands/schema.h"
#include "data/menu_data.h"
#include "platform/core/capitals.h"
#include "text/figures.h"

namespace commands {

namespace {

// The problems found so far, and the entry and field being checked.
struct Report {
  std::vector<Problem> problems;
  int entry = 0;      // 1 to 90; 0 outside the entries
  std::string field;  // as dump names it; "" when the problem is the entry's or the file's

  void Add(std::string_view code, std::string_view where, std::string_view what) {
    problems.push_back({entry, field, std::string(code), std::string(where), std::string(what)});
  }
};

// A character DOS allows in a name.
bool IsDosNameCharacter(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
}

// A text in quotes for a message, as dump shows it in JSON: each byte as its
// glyph, a quote or backslash escaped, 00h as \u0000.
std::string Quoted(std::string_view bytes) { return nlohmann::json(ShownText(bytes)).dump(); }

// "s" unless `count` is 1.
std::string Plural(long long count) { return count == 1 ? "" : "s"; }

// A number setting outside `lowest` to `highest`.
void CheckRange(Report& report, std::string_view key, int value, int lowest, int highest) {
  if (value < lowest || value > highest) {
    report.field = key;
    report.Add("out_of_range", key,
               std::to_string(value) + " is outside " + std::to_string(lowest) + " to " +
                   std::to_string(highest));
  }
}

// A stored length byte above the text's maximum; `field` names the text
// within `where`, or is empty.
template <std::size_t Max>
void CheckLengthByte(Report& report, std::string_view where, std::string_view field,
                     const text::BoundedText<Max>& text) {
  if (text.length > Max) {
    const std::string named = field.empty() ? "" : std::string(field) + " ";
    report.field = field.empty() ? std::string(where) : std::string(field);
    for (char& c : report.field) c = c == ' ' ? '_' : c;
    report.Add("length_byte", where,
               named + "length byte " + std::to_string(text.length) + " is above its maximum of " +
                   std::to_string(Max));
  }
}

// The program file's name and extension; true when both are sound (so the
// program may be looked up).
bool CheckProgramFile(Report& report, std::string_view where, std::string_view file) {
  report.field = kProgramFileKey;
  const bool dos_name = IsDosName(file);
  if (!dos_name)
    report.Add("not_dos_name", where, "program file " + Quoted(file) + " is not a DOS 8.3 name");
  const std::size_t dot = file.rfind('.');
  std::string extension(dot == std::string_view::npos ? std::string_view() : file.substr(dot + 1));
  platform::ToDosCapitals(extension);
  const bool runs = extension == "COM" || extension == "EXE" || extension == "BAT";
  if (!runs) {
    report.Add("no_extension", where,
               "program file " + Quoted(file) + " has no .COM, .EXE or .BAT extension");
  }
  return dos_name && runs;
}

// The program path: its parts into `parts`; true when it is sound (so the
// program may be looked up). A drive letter is A to Z (either case) and a
// colon, with the backslash of the root after it; any other colon is a
// character no DOS name holds.
bool CheckProgramPath(Report& report, std::string_view where, std::string_view path,
                      std::vector<std::string>& parts) {
  report.field = kProgramPathKey;
  const std::string shown = "program path " + Quoted(path);
  bool sound = true;
  std::string_view rest = path;
  if (rest.size() >= 2 && platform::IsAsciiLetter(rest[0]) && rest[1] == ':') {
    report.Add("drive_letter", where,
               shown + " has a drive letter (the menu shell adds the drive)");
    sound = false;
    rest.remove_prefix(2);
    if (!rest.empty() && rest.front() == '\\') rest.remove_prefix(1);
  } else if (!rest.empty() && rest.front() == '\\') {
    report.Add("leading_backslash", where,
               shown + " starts with a backslash (the menu shell adds the root directory)");
    sound = false;
    rest.remove_prefix(1);
  }
  if (rest.empty()) return sound;
  bool empty_part = false;
  std::vector<std::string_view> bad_parts;  // each named once, however often it stands
  for (std::size_t start = 0;;) {
    const std::size_t end = std::min(rest.find('\\', start), rest.size());
    const std::string_view part = rest.substr(start, end - start);
    if (part.empty()) {
      empty_part = true;
    } else if (!IsDosName(part)) {
      if (std::find(bad_parts.begin(), bad_parts.end(), part) == bad_parts.end()) {
        report.Add("not_dos_name", where, shown + ": " + Quoted(part) + " is not a DOS 8.3 name");
        bad_parts.push_back(part);
      }
      sound = false;
    }
    parts.emplace_back(part);
    if (end == rest.size()) break;
    start = end + 1;
  }
  if (empty_part) {
    report.Add("empty_part", where, shown + " has an empty part");
    sound = false;
  }
  return sound;
}

// Looks the program up on the drive: PATH\FILE must be a regular file.
void CheckOnDrive(Report& report, std::string_view where, platform::Drive& drive,
                  std::string_view drive_name, std::vector<std::string> names,
                  std::string_view file) {
  std::string program = "C:";
  for (const std::string& name : names) program += "\\" + ShownText(name);
  program += "\\" + ShownText(file);
  names.emplace_back(file);
  const std::string under = " under " + std::string(drive_name);
  report.field = kProgramFileKey;
  switch (drive.Find(names)) {
    case platform::DriveLookup::kRegularFile:
      break;
    case platform::DriveLookup::kMissing:
      report.Add("not_found", where, program + " not found" + under);
      break;
    case platform::DriveLookup::kNotRegularFile:
      report.Add("not_regular_file", where, program + under + " is not a regular file");
      break;
    case platform::DriveLookup::kUnreadable:
      report.Add(
          "not_looked_up", where,
          program + under + " could not be looked up: a directory on its way may not be read");
      break;
  }
}

// The problems of entry `number` (1 to 90), shown on `pages` pages.
void CheckEntry(Report& report, int number, int pages, platform::Drive* drive,
                std::string_view drive_name) {
  const data::MenuEntry& entry = data::MenuTable[data::EntryRecord(number)].Entry;
  const std::string where = "entry " + std::to_string(number);
  report.entry = number;
  CheckLengthByte(report, where, "description", entry.Description);
  CheckLengthByte(report, where, "program path", entry.ProgramPath);
  CheckLengthByte(report, where, "program file", entry.ProgramFile);

  const std::string_view description = entry.Description.View();
  const std::string_view path = entry.ProgramPath.View();
  const std::string_view file = entry.ProgramFile.View();
  const bool holds_text = !description.empty() || !path.empty() || !file.empty();
  report.field.clear();
  if (holds_text && number > pages * data::kEntriesPerPage) {
    report.Add("hidden_entry", where,
               "holds text, but the menu shows only " + std::to_string(pages) + " page" +
                   Plural(pages) + " (entries 1 to " +
                   std::to_string(pages * data::kEntriesPerPage) + ")");
  }
  if (file.empty() && (!description.empty() || !path.empty())) {
    const std::string has = !description.empty() && !path.empty()
                                ? "a description and a program path"
                            : !description.empty() ? "a description"
                                                   : "a program path";
    report.field = kProgramFileKey;
    report.Add("no_program_file", where, "has " + has + " but no program file");
  }
  bool sound = !file.empty() && CheckProgramFile(report, where, file);
  std::vector<std::string> parts;
  if (!CheckProgramPath(report, where, path, parts)) sound = false;
  if (sound && drive != nullptr) CheckOnDrive(report, where, *drive, drive_name, parts, file);
}

}  // namespace

bool IsDosName(std::string_view name) {
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8) return false;
  if (dot != std::string_view::npos && (extension.empty() || extension.size() > 3)) return false;
  return std::all_of(base.begin(), base.end(), IsDosNameCharacter) &&
         std::all_of(extension.begin(), extension.end(), IsDosNameCharacter);
}

std::vector<Problem> FindProblems(std::uint64_t bytes_after_records, platform::Drive* drive,
                                  std::string_view drive_name) {
  Report report;
  const data::MenuSettingsType& settings = data::MenuSettings;
  // Record 1.
  for (const ColorKey& color : kColorKeys) {
    CheckRange(report, color.key, settings.*color.setting, 0, data::kLastColor);
  }
  // Record 2: its own length byte, since the setting holds at most 60.
  CheckLengthByte(report, kSystemTitleKey, "", data::MenuTable[2].Title.SystemTitle);
  // Record 3.
  CheckRange(report, kScreenDelayKey, settings.ScreenDelay, 0, data::kMostScreenDelay);
  CheckRange(report, kPagesKey, settings.LastPageIndex + 1, 1, data::kMostPages);
  // Records 4 to 93. An odd page count shows as the editor holds it, 1 to 3.
  const int pages = data::ShownPages();
  for (int number = 1; number <= kEntryCount; ++number) {
    CheckEntry(report, number, pages, drive, drive_name);
  }
  report.entry = 0;
  report.field.clear();
  if (bytes_after_records > 0) {
    report.Add("bytes_after_records", "after record " + std::to_string(data::kRecordCount),
               std::to_string(bytes_after_records) + " more byte" +
                   Plural(static_cast<long long>(bytes_after_records)) +
                   ", which the editor's next save drops");
  }
  return report.problems;
}

Problem ShortFileProblem(std::uint64_t size) {
  return {0, "", "short_file", "file",
          std::to_string(size) + " byte" + Plural(static_cast<long long>(size)) +
              ", a data file has " + text::WithCommas(data::kFileSize)};
}

std::string ProblemLines(std::string_view name, const std::vector<Problem>& problems) {
  std::string text;
  for (const Problem& problem : problems) {
    text += std::string(name) + ": " + problem.where + ": " + problem.what + "\n";
  }
  return text;
}

std::string ProblemsJson(const std::vector<Problem>& problems) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const Problem& problem : problems) {
    nlohmann::ordered_json item;
    item["entry"] = nullptr;
    if (problem.entry != 0) item["entry"] = problem.entry;
    item["field"] = nullptr;
    if (!problem.field.empty()) item["field"] = problem.field;
    item["problem"] = problem.code;
    item["message"] = problem.where + ": " + problem.what;
    list.push_back(std::move(item));
  }
  return list.dump(2) + "\n";
}

std::vector<std::string> CheckMenuData(std::string_view name, std::size_t bytes_after_records,
                                       platform::Drive* drive, std::string_view drive_name) {
  std::vector<std::string> lines;
  for (const Problem& problem : FindProblems(bytes_after_records, drive, drive_name)) {
    lines.push_back(std::string(name) + ": " + problem.where + ": " + problem.what);
  }
  return lines;
}

}  // namespace commands
