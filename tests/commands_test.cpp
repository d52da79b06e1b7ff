// dump, load and check on the data file as the editor loads it (fake files).
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands/check.h"
#include "commands/dump.h"
#include "commands/json_input.h"
#include "commands/load.h"
#include "data/menu_data.h"
#include "tests/fakes.h"
#include "tests/support/data_files.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using platform::DriveLookup;

// The fake files are keyed by this name, the one the data module itself uses, so Load and Saved
// meet the editor's own loading and saving at the same map entry.
const std::string kDataFile = data::kDataFileName;
// Records are 93 bytes long and counted from 1: record 2 begins at byte 93 and record 3 at 186.
// The title field fills record 2 with its length byte and 92 characters, of which at most 60 are
// shown.
constexpr std::size_t kTitleAt = 93;     // record 2: the title's length byte
constexpr std::size_t kNumbersAt = 186;  // record 3
// An entry record is three fields of 31 bytes, each a length byte and room for 30 characters: the
// description at 0, the path at 31 and the file at 62, together 93 bytes.
constexpr std::size_t kPathOffset = 31;  // in an entry record
constexpr std::size_t kFileOffset = 62;

// Where entry n (1 to 90) begins in the file.
std::size_t EntryAt(int n) { return static_cast<std::size_t>(n + 2) * data::kRecordSize; }

// Stores a 16-bit number, low byte first.
void PutWord(Bytes& file, std::size_t at, int value) {
  // Masking each half stores negative numbers in two's complement, which the tests use for odd
  // values: 300 (012Ch) becomes 2C 01, and -5 becomes FB FF.
  file[at] = static_cast<std::uint8_t>(value & 0xFF);
  file[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// Stores a text at `at`: its length byte (`length`, or the text's size) and
// its characters.
void PutText(Bytes& file, std::size_t at, std::string_view text, int length = -1) {
  // Giving `length` separately lets a test store a length byte that disagrees with the text, such
  // as 200 before 30 characters. The default of -1 stands for the text's own size.
  file[at] = static_cast<std::uint8_t>(length < 0 ? static_cast<int>(text.size()) : length);
  // Nothing clears the bytes behind the text, so what the field held before stays there as hidden
  // bytes. Nothing checks the field's end either: the caller must pass a text that fits, or the
  // copy runs on into the next field.
  std::copy(text.begin(), text.end(), file.begin() + static_cast<long>(at) + 1);
}

// Bytes as a string, for texts with code 0 or above 127.
std::string Chars(std::initializer_list<int> codes) {
  // Appending one code at a time keeps a 0 in the middle of the text; building the string from a
  // plain literal would stop at it.
  std::string text;
  for (const int c : codes) text += static_cast<char>(c);
  return text;
}

// A whole file of random bytes whose numbers lie in the dialogs' ranges and
// whose length bytes lie within their fields.
Bytes RandomFile(unsigned seed) { return testdata::AsBytes(testdata::LegalRandomFile(seed)); }

// Every byte value in texts, paths and files in capitals (testdata).
Bytes AllBytesFile() { return testdata::AsBytes(testdata::AllBytesFile(true)); }

// The file a save writes when there was none and nothing was changed.
Bytes DefaultFile() { return testdata::AsBytes(testdata::DefaultsFile()); }

// Tests here work on the global menu data through the fake files. The usual order is Load, then a
// command, then Saved, and a test with several rows calls Load again for each row because both the
// globals and the fake file carry over from the row before.
class CommandsTest : public fakes::SystemTest {
 protected:
  CommandsTest() { StartScreen(); }

  // Loads `file` as the editor does at start; no file: none on disk.
  void Load(const std::optional<Bytes>& file) {
    // The menu data is global and Load runs many times within one test, so it is reset first to
    // keep one row's values out of the next. Clearing the fake files matters as much: a file left
    // by an earlier Saved would otherwise be found when `file` is empty.
    data::ResetMenuData();
    files_.files.clear();
    if (file) files_.files[kDataFile] = *file;
    data::LoadMenuData();
  }
  // The file as a save writes it now.
  Bytes Saved() {
    // Saving replaces the fake file, so after this call the disk no longer holds what Load put
    // there. If the save wrote no file, `at` throws and the test fails instead of comparing an
    // empty result.
    data::SaveMenuData();
    return files_.files.at(kDataFile);
  }
};

// ---- dump ----

TEST_F(CommandsTest, DumpWritesEveryKeyInOrderWithTwoSpaceIndent) {
  // With no file on disk the dump shows the defaults, which fixes each value in the head and tail
  // below.
  Load(std::nullopt);
  const std::string dump = commands::DumpMenuJson();
  // The text stops inside entry 2, so it pins the order and indent of the settings, a whole entry
  // and the comma between two entries.
  const std::string head = R"({
  "border_color": 12,
  "description_color": 11,
  "number_color": 14,
  "title_color": 15,
  "status_color": 10,
  "system_title": "Welcome to the Tarnavo Menu system",
  "screen_delay": 1,
  "pages": 2,
  "entries": [
    {
      "number": 1,
      "description": "",
      "program_path": "",
      "program_file": ""
    },
    {
      "number": 2,
)";
  // The leading line break makes the match begin at the start of a line, and the last one requires
  // the dump to end with a newline after the closing brace.
  const std::string tail = R"(
    {
      "number": 90,
      "description": "",
      "program_path": "",
      "program_file": ""
    }
  ]
}
)";
  EXPECT_EQ(dump.substr(0, head.size()), head);
  // Without this stop a dump shorter than the tail would make the unsigned subtraction below wrap
  // round, and `substr` would throw.
  ASSERT_GE(dump.size(), tail.size());
  EXPECT_EQ(dump.substr(dump.size() - tail.size()), tail);
  std::size_t objects = 0;
  // Head and tail leave the entries between them unread, so these are counted. The closing quote
  // in the searched text keeps `number_color` out of the count.
  for (std::size_t at = dump.find("\"number\": "); at != std::string::npos;
       at = dump.find("\"number\": ", at + 1)) {
    ++objects;
  }
  EXPECT_EQ(objects, 90u);
}

// Each row overwrites the start of entry 5 and compares one line of the dump. The expected lines
// hold the Unicode characters for the code page 437 bytes, so 01h has to come out as U+263A and
// 80h as U+00C7.
TEST_F(CommandsTest, DumpShowsTextsAsTheEditorShowsThem) {
  struct Row {
    const char* name;
    std::string stored;  // length byte, then characters
    std::string line;    // the description's line in the dump
  };
  // In the last row the length byte and 31 characters make 32 bytes, so the final x lands on
  // offset 31, the path's length byte. The description must still end after 30 characters,
  // whatever its length byte of 200 says.
  const std::vector<Row> rows = {
      {"00h stays apart from the blank", Chars({3, 'A', 0, ' '}), R"("description": "A\u0000 ",)"},
      {"control codes as their DOS glyphs", Chars({4, 0x01, 0x1B, 0x7F, 0x0A}),
       "\"description\": \"\u263A\u2190\u2302\u25D9\","},
      {"upper half, FFh the no-break space", Chars({3, 0x80, 0xB0, 0xFF}),
       "\"description\": \"\u00C7\u2591\u00A0\","},
      {"quote and backslash escaped", Chars({2, '"', '\\'}), R"("description": "\"\\",)"},
      {"bytes after the length are not shown", Chars({1, 'A', 'B'}), R"("description": "A",)"},
      {"a length byte above 30 shows 30", Chars({200}) + std::string(31, 'x'),
       "\"description\": \"" + std::string(30, 'x') + "\","},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The rest of the file is random, so the bytes behind a short text are unlikely to be blank or
    // zero and would show if the dump read past the length byte.
    Bytes file = RandomFile(1);
    std::copy(row.stored.begin(), row.stored.end(), file.begin() + static_cast<long>(EntryAt(5)));
    Load(file);
    const std::string dump = commands::DumpMenuJson();
    // The comma ends the number; without it a search for 5 could also stop at 50 to 59.
    const std::size_t entry = dump.find("\"number\": 5,");
    ASSERT_NE(entry, std::string::npos);
    // The dump writes an entry's number before its texts, so the first description after the
    // number belongs to the same entry.
    const std::size_t line = dump.find("\"description\": ", entry);
    EXPECT_EQ(dump.substr(line, dump.find('\n', line) - line), row.line);
  }
}

// The dump must not clamp values that lie outside the dialogs' ranges, since a later load has to
// recognise them as the ones the file holds.
TEST_F(CommandsTest, DumpWritesNumbersAsStored) {
  Bytes file = RandomFile(2);
  const int colors[] = {-32768, 300, 32767, -1, 16};
  // The five colours are 16-bit numbers at the start of record 1, so colour i lies at byte 2 * i,
  // from 0 for the border to 8 for the status line.
  for (std::size_t i = 0; i < 5; ++i) PutWord(file, 2 * i, colors[i]);
  // 70 characters are stored under a length byte of 200, yet the head below expects 60: the
  // title's maximum decides, not the length byte or the number of characters present.
  PutText(file, kTitleAt, std::string(70, 'T'), 200);
  PutWord(file, kNumbersAt, -5);
  // The file stores the number of pages less one. The largest 16-bit value, 32767, must therefore
  // be dumped as 32768, which shows that the one is added without wrapping to a negative number.
  PutWord(file, kNumbersAt + 2, 32767);
  Load(file);
  const std::string dump = commands::DumpMenuJson();
  const std::string head =
      "{\n"
      "  \"border_color\": -32768,\n"
      "  \"description_color\": 300,\n"
      "  \"number_color\": 32767,\n"
      "  \"title_color\": -1,\n"
      "  \"status_color\": 16,\n"
      "  \"system_title\": \"" +
      std::string(60, 'T') +
      "\",\n"
      "  \"screen_delay\": -5,\n"
      "  \"pages\": 32768,\n";
  EXPECT_EQ(dump.substr(0, head.size()), head);
}

// ---- dump, then load ----

TEST_F(CommandsTest, DumpLoadedOntoTheSameFileGivesItBackByteForByte) {
  // `saved` is kept apart from `file` because the two can differ: with no file a save writes the
  // defaults, and an oversized title length is cut back.
  struct Row {
    const char* name;
    std::optional<Bytes> file;
    Bytes saved;
  };
  std::vector<Row> rows;
  rows.push_back({"defaults (no file)", std::nullopt, DefaultFile()});
  rows.push_back({"random bytes, legal lengths", RandomFile(3), RandomFile(3)});
  {
    Bytes file = RandomFile(4);
    const int colors[] = {-1, 300, 32767, -32768, 16};
    for (std::size_t i = 0; i < 5; ++i) PutWord(file, 2 * i, colors[i]);
    PutWord(file, kNumbersAt, -5);
    PutWord(file, kNumbersAt + 2, 32767);
    // Length bytes above 30 in entry texts stay in `saved` as they are, here 31 and 255; of the
    // length bytes set in this row, the title's is the one a save changes.
    file[EntryAt(1)] = 31;
    file[EntryAt(90) + kFileOffset] = 255;
    // A load turns a changed path into capitals. This one comes back from the dump unchanged, so
    // its small letters have to survive.
    PutText(file, EntryAt(2) + kPathOffset, "dos\\apps");
    file[kTitleAt] = 200;
    Bytes saved = file;
    saved[kTitleAt] = 60;  // as every save of the editor mends it
    rows.push_back({"odd numbers and length bytes, a path in small letters", file, saved});
  }
  rows.push_back({"all 256 byte values in texts", AllBytesFile(), AllBytesFile()});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Load(row.file);
    const std::string dump = commands::DumpMenuJson();
    // The file is loaded afresh so that the JSON meets the state it was dumped from, not one the
    // dump might have touched.
    Load(row.file);
    EXPECT_EQ(commands::LoadMenuJson(dump), "");
    // The second dump compares what is shown, and the save after it compares the stored bytes,
    // including hidden ones that a plain dump leaves out.
    EXPECT_EQ(commands::DumpMenuJson(), dump);
    EXPECT_EQ(Saved(), row.saved);
  }
}

// Starting from the defaults, a field that the load skipped would keep its default and make the
// dumps differ. The dumps are compared instead of the files because a plain dump does not carry
// the bytes behind the texts. The source has its paths and files in capitals, as a load would
// store them.
TEST_F(CommandsTest, DumpLoadedOntoANewFileSetsEveryField) {
  Load(AllBytesFile());
  const std::string dump = commands::DumpMenuJson();
  Load(std::nullopt);
  ASSERT_EQ(commands::LoadMenuJson(dump), "");
  EXPECT_EQ(commands::DumpMenuJson(), dump);
}

// ---- load ----

// A file with odd values to keep: border colour 300, entry 7's description
// length byte 200; entry 3's path in small letters; every other value legal.
Bytes LoadBase() {
  // The fixed seed gives the same bytes on each call, so a test can compare a later save with its
  // own copy. Fields not set below keep random but legal content.
  Bytes file = RandomFile(6);
  const int colors[] = {300, 11, 14, 15, 10};
  for (std::size_t i = 0; i < 5; ++i) PutWord(file, 2 * i, colors[i]);
  PutText(file, kTitleAt, "Tarnavo");
  PutWord(file, kNumbersAt, 5);
  // Stored as 1, shown as 2 pages.
  PutWord(file, kNumbersAt + 2, 1);
  PutText(file, EntryAt(3) + kPathOffset, "abc");
  PutText(file, EntryAt(4), "Four");
  // The text is exactly 30 characters, the whole field, so the length byte of 200 still shows all
  // of it and loading the same 30 characters counts as no change.
  PutText(file, EntryAt(7), "ABCDEFGHIJKLMNOPQRSTUVWXYZabcd", 200);
  return file;
}

// Each row is loaded onto LoadBase, and three things are checked: the wording of the error, its
// form as one short line, and that a save still gives the base file.
TEST_F(CommandsTest, LoadRefusesBadInputWithOneLineAndChangesNothing) {
  constexpr std::size_t kMostInput = commands::kMostInputBytes;
  // Keys k0 to k39 make 40 different keys in one object; a row below then repeats k3, which must
  // still be found as a duplicate.
  std::string many_keys = "{\"k0\": 0";  // more keys than a look through the object takes
  for (int k = 1; k < 40; ++k) many_keys += ", \"k" + std::to_string(k) + "\": 0";
  // Holds entries 1 to 90 with the list left open, so a row can append a 91st or later element and
  // close it. With each number used once, an additional entry with a legal number has to be a
  // duplicate.
  std::string all_entries = R"({"entries": [{"number": 1})";
  for (int n = 2; n <= 90; ++n) all_entries += R"(, {"number": )" + std::to_string(n) + "}";
  // These 201 objects stand far behind the 90 entries. Rows put a syntax error or a repeated key
  // after them to see which problem is reported first when a long list has several.
  std::string many_objects = "{}";
  for (int k = 0; k < 200; ++k) many_objects += ", {\"number\": [1, {\"x\": 1}]}";
  struct Row {
    std::string json;
    std::string error;  // the whole line, or its start for bad JSON
  };
  const std::string long_title = std::string(61, 'x');
  // Columns count from 1: `{"pages": 2,` has 12 characters, so its missing rest is reported at
  // column 13. The base has border colour 300, yet 301 is refused: a value out of range is taken
  // only if it equals the stored one. An entry is named by its place, as entries[0], until its
  // number has been read, and as entry 1 after that. The last row sets two legal fields before its
  // error, so it would show a load that applied them too early.
  const std::vector<Row> rows = {
      {"{\"pages\": 2,", "input: bad JSON: parse error at line 1, column 13"},
      {"{\n  \"pages\": 2\n  \"border_color\": 1\n}",
       "input: bad JSON: parse error at line 3, column 16"},
      {"", "input: bad JSON: parse error at line 1, column 1"},
      {"{} {}", "input: bad JSON: parse error at line 1, column 4"},
      {"{\"system_title\": \"\xFF\"}", "input: bad JSON: parse error at line 1, column 19"},
      {R"({"system_title": "\ud800"})", "input: bad JSON: parse error at line 1, column 25"},
      {"[1]", "input: must be one JSON object, as dump writes it"},
      {R"({"colour": 1})", "colour: unknown key"},
      {R"({"pages": 1, "pages": 2})", "pages: given twice"},
      {R"({"border_color": "12"})", "border_color: must be a whole number, not a string"},
      {R"({"border_color": 12.0})", "border_color: must be a whole number, not 12.0"},
      {R"({"pages": 1e0})", "pages: must be a whole number, not 1e0"},
      {R"({"system_title": -2.50E+1})", "system_title: must be a string, not -2.50E+1"},
      {R"({"screen_delay": null})", "screen_delay: must be a whole number, not null"},
      {R"({"border_color": 16})", "border_color: 16 is out of range (0 to 15)"},
      {R"({"border_color": 301})", "border_color: 301 is out of range (0 to 15)"},
      {R"({"number_color": -1})", "number_color: -1 is out of range (0 to 15)"},
      {R"({"screen_delay": 100})", "screen_delay: 100 is out of range (0 to 99)"},
      {R"({"pages": 0})", "pages: 0 is out of range (1 to 3)"},
      {R"({"pages": 18446744073709551615})",
       "pages: 18446744073709551615 is out of range (1 to 3)"},
      {R"({"system_title": 5})", "system_title: must be a string, not 5"},
      {R"({"system_title": ")" + long_title + "\"}", "system_title: 61 characters, at most 60"},
      {"{\"system_title\": \"\U0001F600\"}",
       "system_title: U+1F600 \"\U0001F600\" is not a code page 437 character"},
      {R"({"entries": {}})", "entries: must be an array, not an object"},
      {R"({"entries": [7]})", "entries[0]: must be an object, not 7"},
      {R"({"entries": [{"number": 1}, {"description": "x"}]})", "entries[1]: number: missing"},
      {R"({"entries": [{"number": 91}]})", "entries[0]: number: 91 is out of range (1 to 90)"},
      {R"({"entries": [{"number": 0}]})", "entries[0]: number: 0 is out of range (1 to 90)"},
      {R"({"entries": [{"number": "7"}]})",
       "entries[0]: number: must be a whole number, not a string"},
      {R"({"entries": [{"number": 3}, {"number": 3}]})", "entry 3: given twice in entries"},
      {R"({"entries": [{"number": 1, "desc": "x"}]})", "entry 1: desc: unknown key"},
      {R"({"entries": [{"number": 1, "description": "x", "description": "y"}]})",
       "entry 1: description: given twice"},
      {R"({"entries": [{"description": "x", "description": "y", "number": 1}]})",
       "entries[0]: description: given twice"},
      {R"({"entries": [{"number": 1}, {"number": 5, "program_file": "A", "program_file": "B"}]})",
       "entry 5: program_file: given twice"},
      {R"({"system_title": {"a": 1, "a": 2}})", "input: key \"a\" given twice in one object"},
      {many_keys + R"(, "k3": 0})", "k3: given twice"},
      // Entries past the 91st are read to the end, though never looked at.
      {all_entries + R"(, {"number": 7}, )" + many_objects + "]}",
       "entry 7: given twice in entries"},
      {all_entries + ", " + many_objects + R"(, {"number": }]})",
       "input: bad JSON: parse error at line 1, column "},
      {all_entries + ", " + many_objects + R"(, {"a": 1, "a": 2}]})",
       "entries[90]: number: missing"},
      // Numbers beyond any whole number, and what may follow the object.
      {R"({"pages": 1e400})", "pages: 1e400 is out of range"},
      {R"({"pages": -1e400})", "pages: -1e400 is out of range"},
      {R"({"pages": 123456789012345678901234567890})",
       "pages: 123456789012345678901234567890 is out of range"},
      {"{\"pages\": " + std::string(5000, '9') + "}",
       "pages: " + std::string(40, '9') + "... is out of range"},
      {R"({"entries": [{"number": 1e400}]})", "entries[0]: number: 1e400 is out of range"},
      {std::string("{\"pages\": 3}\0garbage", 20),
       "input: bad JSON: parse error at line 1, column 13: a NUL byte"},
      {std::string("{\"pages\":\n 3}\n\0", 15),
       "input: bad JSON: parse error at line 3, column 1: a NUL byte"},
      {R"({"pages": 3} x)", "input: bad JSON: parse error at line 1, column 14"},
      // A key or value is quoted with at most 40 characters.
      {"{\"" + std::string(5000, 'k') + "\": 1}", std::string(40, 'k') + "...: unknown key"},
      {R"({"pages": )" + std::string(100, '[') + std::string(100, ']') + "}",
       "input: nested deeper than 16 levels"},
      {std::string(kMostInput + 1, ' '), "input: more than 1048576 bytes (1 MiB)"},
      {R"({"entries": [{"number": 1, "description": ")" + std::string(31, 'x') + "\"}]}",
       "entry 1: description: 31 characters, at most 30"},
      {R"({"entries": [{"number": 1, "program_file": ")" + std::string(31, 'x') + "\"}]}",
       "entry 1: program_file: 31 characters, at most 30"},
      {R"({"entries": [{"number": 1, "program_file": 5}]})",
       "entry 1: program_file: must be a string, not 5"},
      {"{\"entries\": [{\"number\": 1, \"description\": \"5 \u20AC\"}]}",
       "entry 1: description: U+20AC \"\u20AC\" is not a code page 437 character"},
      {R"({"entries": [{"number": 2, "program_path": "A\tB"}]})",
       "entry 2: program_path: U+0009 is not a code page 437 character"},
      {R"({"entries": [{"number": 2, "description": "\u0001"}]})",
       "entry 2: description: U+0001 is not a code page 437 character"},
      {R"({"border_color": 1, "entries": [{"number": 2, "description": "new"}, {"number": 91}]})",
       "entries[1]: number: 91 is out of range (1 to 90)"},
  };
  const Bytes base = LoadBase();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.json);
    Load(base);
    const std::string error = commands::LoadMenuJson(row.json);
    // Only the start is compared, since bad JSON is followed by more detail. An error shorter than
    // expected still fails, because `substr` then returns the shorter text.
    EXPECT_EQ(error.substr(0, row.error.size()), row.error) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
    // Some rows hold keys or numbers of 5000 characters; the bound fails if these are quoted in
    // full.
    EXPECT_LT(error.size(), 200u) << error;
    // The comparison covers the whole file, so it also catches changed hidden bytes. It relies on
    // the base's title having a legal length byte, which a save leaves alone.
    EXPECT_EQ(Saved(), base);
  }
}

// The parser's quoted token ends with its quote, before what it expected.
TEST_F(CommandsTest, BadJsonQuotesTheTokenRead) {
  // Unlike the table above, these lines are compared to their end. The words between the position
  // and the quoted token come from the JSON library, so a new release of it may call for new texts
  // here.
  Load(LoadBase());
  EXPECT_EQ(commands::LoadMenuJson("{}  x"),
            "input: bad JSON: parse error at line 1, column 5: syntax error while parsing value - "
            "invalid literal; last read: '{}  x'; expected end of input");
  EXPECT_EQ(commands::LoadMenuJson("{\"pages\": tru}"),
            "input: bad JSON: parse error at line 1, column 14: syntax error while parsing value - "
            "invalid literal; last read: '\"pages\": tru}'");
}

// The expected file is the base with the listed bytes laid over it, so a single byte changed
// elsewhere makes a row fail.
TEST_F(CommandsTest, LoadChangesOnlyTheBytesOfTheFieldsItSets) {
  struct Row {
    const char* name;
    std::string json;
    // For a text the bytes begin with its length byte; for a number they are its two bytes, low
    // byte first. An empty list means that the load succeeds and the file stays as it was.
    std::vector<std::pair<std::size_t, std::string>> changes;  // bytes stored at an offset
  };
  const std::size_t e3 = EntryAt(3);
  const std::size_t e5 = EntryAt(5);
  const std::size_t e7 = EntryAt(7);
  // A text equal to the one shown is left alone, whatever its case or length byte: path "abc"
  // stays in small letters, but "ABC" counts as a change and is written. A new text replaces its
  // length byte and its own characters only, so "Hi" over "Tarnavo" changes three bytes and the
  // old "rnavo" stays behind it. Pages 3 is stored as 2. Capitals apply to a to z alone: the bytes
  // 82h and 98h stay while "bat" becomes "BAT".
  const std::vector<Row> rows = {
      {"nothing named", "{}", {}},
      {"an empty entries list", R"({"entries": []})", {}},
      {"an odd colour as the file has it", R"({"border_color": 300})", {}},
      {"colours",
       R"({"border_color": 3, "status_color": 0})",
       {{0, Chars({3, 0})}, {8, Chars({0, 0})}}},
      {"delay and pages",
       R"({"screen_delay": 0, "pages": 3})",
       {{kNumbersAt, Chars({0, 0, 2, 0})}}},
      {"the title as the file has it", R"({"system_title": "Tarnavo"})", {}},
      {"a shorter title: only its length byte",
       R"({"system_title": "Tarn"})",
       {{kTitleAt, Chars({4})}}},
      {"a new title", R"({"system_title": "Hi"})", {{kTitleAt, Chars({2, 'H', 'i'})}}},
      {"a description keeps small letters",
       R"({"entries": [{"number": 90, "description": "new one"}]})",
       {{EntryAt(90), Chars({7}) + "new one"}}},
      {"path and file in capitals",
       R"({"entries": [{"number": 5, "program_path": "apps\\wp", "program_file": "wp.exe"}]})",
       {{e5 + kPathOffset, Chars({7}) + "APPS\\WP"}, {e5 + kFileOffset, Chars({6}) + "WP.EXE"}}},
      {"only a to z turn into capitals",
       "{\"entries\": [{\"number\": 5, \"program_file\": \"\u00E9\u00FF1.bat\"}]}",
       {{e5 + kFileOffset, Chars({7, 0x82, 0x98, '1', '.', 'B', 'A', 'T'})}}},
      {"glyphs, U+0000 and the no-break space",
       "{\"entries\": [{\"number\": 5, \"description\": \"\u263A\\u0000 \u2302\u00A0\"}]}",
       {{e5, Chars({5, 0x01, 0x00, 0x20, 0x7F, 0xFF})}}},
      {"an empty text: only its length byte",
       R"({"entries": [{"number": 4, "description": ""}]})",
       {{EntryAt(4), Chars({0})}}},
      {"a path in small letters as the file has it",
       R"({"entries": [{"number": 3, "program_path": "abc"}]})",
       {}},
      {"a changed path in small letters",
       R"({"entries": [{"number": 3, "program_path": "abd"}]})",
       {{e3 + kPathOffset, Chars({3}) + "ABD"}}},
      {"the same path in capitals",
       R"({"entries": [{"number": 3, "program_path": "ABC"}]})",
       {{e3 + kPathOffset, Chars({3}) + "ABC"}}},
      {"a length byte of 200 with the 30 characters shown",
       R"({"entries": [{"number": 7, "description": "ABCDEFGHIJKLMNOPQRSTUVWXYZabcd"}]})",
       {}},
      {"a length byte of 200 with a new text",
       R"({"entries": [{"number": 7, "description": "X"}]})",
       {{e7, Chars({1}) + "X"}}},
      {"several entries in any order",
       R"({"entries": [{"number": 90, "program_file": "A.BAT"}, {"number": 1, "description": "B"}]})",
       {{EntryAt(90) + kFileOffset, Chars({5}) + "A.BAT"}, {EntryAt(1), Chars({1}) + "B"}}},
  };
  const Bytes base = LoadBase();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Load(base);
    EXPECT_EQ(commands::LoadMenuJson(row.json), "");
    // A copy for each row; writing the changes into `base` itself would carry them into the rows
    // that follow.
    Bytes expected = base;
    for (const auto& [at, bytes] : row.changes) {
      std::copy(bytes.begin(), bytes.end(), expected.begin() + static_cast<long>(at));
    }
    EXPECT_EQ(Saved(), expected);
  }
}

// ---- check ----

TEST(DosNameTest, EightPlusThreeOfTheCharactersDosAllows) {
  // The names are C strings, so none of them can hold a 0 byte; the check of entry 12 further down
  // covers that case.
  struct Row {
    const char* name;
    bool dos;
  };
  // Two rows fill the limits exactly: "!#$%&'()" has 8 characters, and "-@^_`{}~.1_~" has 8 before
  // the dot and 3 after it. One more on either side is refused, as in "ABCDEFGHI.COM" and
  // "WP.EXEC". Small letters pass, but bytes above 127 and control codes do not.
  const Row rows[] = {
      {"WP.EXE", true},
      {"A", true},
      {"ABCDEFGH.COM", true},
      {"wp.exe", true},
      {"!#$%&'()", true},
      {"-@^_`{}~.1_~", true},
      {"", false},
      {".EXE", false},
      {"WP.", false},
      {"ABCDEFGHI.COM", false},
      {"WP.EXEC", false},
      {"A.B.C", false},
      {"WORD PRO.EXE", false},
      {"WP+.EXE", false},
      {"WP\\X", false},
      {"C:WP", false},
      {"..", false},
      {".", false},
      {"\x82T\xC9.EXE", false},
      {"W\x01P", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(commands::IsDosName(row.name), row.dos);
  }
}

// Adds programs to the data file and a fake drive to look them up on. The drive answers from
// `paths` and notes each look-up in `log`, so a test can check both the problems found and which
// programs were looked for.
class CheckTest : public CommandsTest {
 protected:
  // Entry n's path and file.
  static void PutProgram(Bytes& file, int n, std::string_view path, std::string_view name) {
    // Each length byte is taken from its text, so both fields are consistent unless a test
    // overwrites one afterwards. An empty path means a program in the root directory.
    PutText(file, EntryAt(n) + kPathOffset, path);
    PutText(file, EntryAt(n) + kFileOffset, name);
  }
  // A sound file: defaults, entry 1 "Word" in WP\WP.EXE.
  static Bytes SoundFile() {
    Bytes file = DefaultFile();
    PutText(file, EntryAt(1), "Word");
    PutProgram(file, 1, "WP", "WP.EXE");
    return file;
  }

  // A program missing from `paths` is reported as not found. Tests fill the map before calling the
  // check.
  fakes::FakeDrive drive_;
};

// The same data is checked without a drive and with one. The log must hold a single look-up, which
// comes from the second call: a null drive means that names are checked but programs are not
// looked for.
TEST_F(CheckTest, ASoundFileHasNoProblems) {
  drive_.paths["WP\\WP.EXE"] = DriveLookup::kRegularFile;
  Load(SoundFile());
  EXPECT_EQ(commands::CheckMenuData("TNV_DATA.DAT", 0, nullptr, ""), std::vector<std::string>{});
  EXPECT_EQ(commands::CheckMenuData("TNV_DATA.DAT", 0, &drive_, "c"), std::vector<std::string>{});
  EXPECT_EQ(drive_.log, std::vector<std::string>{"WP\\WP.EXE"});
}

// Each entry below is given its own kind of problem, apart from entries 1 and 9, which are sound.
// The expected list therefore fixes both the wording and the order: settings first, then entries
// by number, then the bytes after the last record.
TEST_F(CheckTest, ReportsEachProblemInRecordOrder) {
  Bytes file = SoundFile();
  // The description colour is the second 16-bit number of record 1, at byte 2.
  PutWord(file, 2, 16);  // description colour
  PutText(file, kTitleAt, std::string(61, 'T'));
  PutWord(file, kNumbersAt, 100);     // delay
  PutWord(file, kNumbersAt + 2, -1);  // pages 0: the editor shows 1 page
  // Set before the program, so entry 2 has a length problem but a sound file name, and A.BAT is
  // still looked up.
  file[EntryAt(2)] = 31;
  PutProgram(file, 2, "", "A.BAT");
  PutText(file, EntryAt(3), "Orphan");
  PutProgram(file, 4, "", "WORDPROCESSOR.EXE");
  // "WP" is a sound 8.3 name but has no extension, so it gets its own message and is not looked
  // up.
  PutProgram(file, 5, "", "WP");
  PutProgram(file, 6, "C:\\WP", "WP.EXE");
  PutProgram(file, 7, "\\WP", "WP.EXE");
  PutProgram(file, 8, "WP\\WORD PROC", "WP.EXE");
  // Looked up in small letters as stored, it still matches the drive's WP\WP.EXE, so no line is
  // expected for entry 9.
  PutProgram(file, 9, "wp", "wp.exe");
  PutProgram(file, 10, "", "MISSING.COM");
  PutProgram(file, 11, "GAMES", "DOOM.EXE");
  PutProgram(file, 12, "", Chars({'A', 0, '.', 'E', 'X', 'E'}));
  PutProgram(file, 13, "WP\\", "WP.EXE");
  PutProgram(file, 14, "LOCKED", "X.BAT");
  // A page shows 30 entries and the file shows 1 page, so entry 31 is out of sight. It gets two
  // lines, one for that and one for its missing program file.
  PutText(file, EntryAt(31), "Hidden");
  Load(file);
  // The drive has an answer for each outcome: a regular file, something else under that name, and
  // a place that may not be read. MISSING.COM is left out on purpose to be not found.
  drive_.paths = {{"WP\\WP.EXE", DriveLookup::kRegularFile},
                  {"A.BAT", DriveLookup::kRegularFile},
                  {"GAMES\\DOOM.EXE", DriveLookup::kNotRegularFile},
                  {"LOCKED\\X.BAT", DriveLookup::kUnreadable}};

  const std::vector<std::string> expected = {
      "menus/TNV.DAT: description_color: 16 is outside 0 to 15",
      "menus/TNV.DAT: system_title: length byte 61 is above its maximum of 60",
      "menus/TNV.DAT: screen_delay: 100 is outside 0 to 99",
      "menus/TNV.DAT: pages: 0 is outside 1 to 3",
      "menus/TNV.DAT: entry 2: description length byte 31 is above its maximum of 30",
      "menus/TNV.DAT: entry 3: has a description but no program file",
      "menus/TNV.DAT: entry 4: program file \"WORDPROCESSOR.EXE\" is not a DOS 8.3 name",
      "menus/TNV.DAT: entry 5: program file \"WP\" has no .COM, .EXE or .BAT extension",
      "menus/TNV.DAT: entry 6: program path \"C:\\\\WP\" has a drive letter (the menu shell "
      "adds the drive)",
      "menus/TNV.DAT: entry 7: program path \"\\\\WP\" starts with a backslash (the menu shell "
      "adds the root directory)",
      "menus/TNV.DAT: entry 8: program path \"WP\\\\WORD PROC\": \"WORD PROC\" is not a DOS "
      "8.3 name",
      "menus/TNV.DAT: entry 10: C:\\MISSING.COM not found under emu/c",
      "menus/TNV.DAT: entry 11: C:\\GAMES\\DOOM.EXE under emu/c is not a regular file",
      "menus/TNV.DAT: entry 12: program file \"A\\u0000.EXE\" is not a DOS 8.3 name",
      "menus/TNV.DAT: entry 13: program path \"WP\\\\\" has an empty part",
      "menus/TNV.DAT: entry 14: C:\\LOCKED\\X.BAT under emu/c could not be looked up: a "
      "directory on its way may not be read",
      "menus/TNV.DAT: entry 31: holds text, but the menu shows only 1 page (entries 1 to 30)",
      "menus/TNV.DAT: entry 31: has a description but no program file",
      "menus/TNV.DAT: after record 93: 5 more bytes, which the editor's next save drops",
  };
  // The 5 is the number of bytes behind the last record; it is passed in by the caller. "emu/c" is
  // used in the messages as the name of the place searched.
  const std::vector<std::string> problems =
      commands::CheckMenuData("menus/TNV.DAT", 5, &drive_, "emu/c");
  EXPECT_EQ(problems, expected);
  // Only programs with sound names are looked up, small letters as stored.
  EXPECT_EQ(drive_.log,
            (std::vector<std::string>{"WP\\WP.EXE", "A.BAT", "wp\\wp.exe", "MISSING.COM",
                                      "GAMES\\DOOM.EXE", "LOCKED\\X.BAT"}));
}

}  // namespace

namespace {

// A path is read whole: after a drive letter (A to Z, either case, and a
// colon, with the root's backslash) its parts are checked as any other's;
// any other colon is a character no DOS name holds.
TEST_F(CheckTest, PathsAreCheckedWholeAfterADriveLetter) {
  // `lines` and `codes` run side by side: the n-th code belongs to the n-th line, as both come
  // from the same problems.
  struct Row {
    const char* path;
    std::vector<std::string> lines;  // after "F: entry 1: "
    std::vector<std::string> codes;
  };
  const std::string drive = "has a drive letter (the menu shell adds the drive)";
  const std::string root = "starts with a backslash (the menu shell adds the root directory)";
  const Row rows[] = {
      {"C:\\A B\\\\X\\",
       {"program path \"C:\\\\A B\\\\\\\\X\\\\\" " + drive,
        "program path \"C:\\\\A B\\\\\\\\X\\\\\": \"A B\" is not a DOS 8.3 name",
        "program path \"C:\\\\A B\\\\\\\\X\\\\\" has an empty part"},
       {"drive_letter", "not_dos_name", "empty_part"}},
      {"\\A B\\\\X\\",
       {"program path \"\\\\A B\\\\\\\\X\\\\\" " + root,
        "program path \"\\\\A B\\\\\\\\X\\\\\": \"A B\" is not a DOS 8.3 name",
        "program path \"\\\\A B\\\\\\\\X\\\\\" has an empty part"},
       {"leading_backslash", "not_dos_name", "empty_part"}},
      {"c:APPS", {"program path \"c:APPS\" " + drive}, {"drive_letter"}},
      {"z:\\", {"program path \"z:\\\\\" " + drive}, {"drive_letter"}},
      {"1:\\X", {"program path \"1:\\\\X\": \"1:\" is not a DOS 8.3 name"}, {"not_dos_name"}},
      {"APPS\\:X", {"program path \"APPS\\\\:X\": \":X\" is not a DOS 8.3 name"}, {"not_dos_name"}},
      {"A\"B\\C",
       {"program path \"A\\\"B\\\\C\": \"A\\\"B\" is not a DOS 8.3 name"},
       {"not_dos_name"}},
      // A part that stands twice is one problem.
      {"APPS\\..\\..\\X\\..",
       {"program path \"APPS\\\\..\\\\..\\\\X\\\\..\": \"..\" is not a DOS 8.3 name"},
       {"not_dos_name"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    Bytes file = SoundFile();
    // The file name is sound, so each problem found must concern the path, which the loop below
    // relies on.
    PutProgram(file, 1, row.path, "WP.EXE");
    Load(file);
    std::vector<std::string> expected;
    for (const std::string& line : row.lines) expected.push_back("F: entry 1: " + line);
    EXPECT_EQ(commands::CheckMenuData("F", 0, nullptr, ""), expected);
    std::vector<std::string> codes;
    // The same data goes through the structured form as well, so message text and codes cannot
    // drift apart unnoticed.
    for (const commands::Problem& problem : commands::FindProblems(0, nullptr, "")) {
      EXPECT_EQ(problem.entry, 1);
      EXPECT_EQ(problem.field, "program_path");
      codes.push_back(problem.code);
    }
    EXPECT_EQ(codes, row.codes);
  }
}

// check --json: the same problems as one list, each with its entry and field
// (null where there is none), a short code and the message.
TEST_F(CheckTest, JsonListsTheSameProblemsWithEntryFieldAndCode) {
  // Three problems cover the three shapes of a list element: a setting with a field but no entry,
  // an entry with both, and trailing bytes with neither.
  Bytes file = SoundFile();
  PutWord(file, kNumbersAt, 100);
  // The name Q"\.EXE holds a quote and a backslash. The message escapes both once, and JSON
  // escapes the message again, hence the run of backslashes in the expected text.
  PutProgram(file, 2, "", "Q\"\\.EXE");
  Load(file);
  const std::vector<commands::Problem> problems = commands::FindProblems(3, nullptr, "");
  // Both sides are parsed before they are compared, so spacing and the order of keys do not
  // matter, while the order of the problems does.
  const nlohmann::json list = nlohmann::json::parse(commands::ProblemsJson(problems));
  const nlohmann::json expected = nlohmann::json::parse(R"([
    {"entry": null, "field": "screen_delay", "problem": "out_of_range",
     "message": "screen_delay: 100 is outside 0 to 99"},
    {"entry": 2, "field": "program_file", "problem": "not_dos_name",
     "message": "entry 2: program file \"Q\\\"\\\\.EXE\" is not a DOS 8.3 name"},
    {"entry": null, "field": null, "problem": "bytes_after_records",
     "message": "after record 93: 3 more bytes, which the editor's next save drops"}
  ])");
  EXPECT_EQ(list, expected) << list.dump(2);
  // The text form puts the given file name before each message and ends each line with a newline,
  // the last one too.
  EXPECT_EQ(commands::ProblemLines("F", problems),
            "F: screen_delay: 100 is outside 0 to 99\n"
            "F: entry 2: program file \"Q\\\"\\\\.EXE\" is not a DOS 8.3 name\n"
            "F: after record 93: 3 more bytes, which the editor's next save drops\n");
  // With no problems the result is still a valid JSON list, so a program reading it needs no
  // special case.
  EXPECT_EQ(commands::ProblemsJson({}), "[]\n");
}

}  // namespace

namespace {

// A file whose hidden bytes are all odd: random bytes behind every text,
// length bytes above the maximum (title 200, entry texts 31 and 255), numbers
// outside every range and random bytes after the numbers of records 1 and 3.
Bytes OddHiddenBytesFile() {
  // The base has its paths and files in capitals and uses all byte values; the steps below then
  // disturb the places that a plain dump leaves out.
  Bytes file = AllBytesFile();
  // The seed is fixed and the standard fixes this generator's sequence, so a failure can be
  // repeated.
  std::mt19937 random(17);
  // Bytes 0 to 9 hold the five colours; the 83 bytes after them belong to no field.
  for (std::size_t at = 10; at < data::kRecordSize; ++at)
    file[at] = static_cast<std::uint8_t>(random());
  // The delay and the pages take the first 4 bytes of record 3, so the remaining 89 are filled.
  for (std::size_t at = kNumbersAt + 4; at < kNumbersAt + data::kRecordSize; ++at) {
    file[at] = static_cast<std::uint8_t>(random());
  }
  PutWord(file, 0, 300);
  // Stored as -7 and so shown as -6 pages, well outside 1 to 3.
  PutWord(file, kNumbersAt + 2, -7);
  file[kTitleAt] = 200;
  file[EntryAt(1)] = 31;
  file[EntryAt(90) + kFileOffset] = 255;
  // This length is legal, but it leaves 27 characters of the path field hidden behind the text.
  file[EntryAt(45) + kPathOffset] = 3;
  return file;
}

// dump --all loaded onto a copy of its file gives the file back byte for byte:
// no mend of a length byte, every hidden byte in place. Onto another file, or
// where there is none, too, when its values are ones a load sets (numbers in
// range, paths and files in capitals). Plain dump does not (so the test can
// fail).
TEST_F(CommandsTest, DumpAllLoadedGivesTheFileBackByteForByte) {
  // The full dump is taken once for each file and loaded onto several targets, and each target has
  // to end up as the source file.
  struct Row {
    const char* name;
    Bytes file;
    bool onto_any;  // false: odd values that only a copy takes as they are
  };
  const Row rows[] = {
      {"defaults", DefaultFile(), true},
      {"all byte values, paths in capitals", AllBytesFile(), true},
      {"random bytes, paths in small letters", RandomFile(8), false},
      {"odd numbers and hidden bytes", OddHiddenBytesFile(), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Load(row.file);
    const std::string all = commands::DumpMenuJson(commands::DumpExtent::kAll);
    // The first target is a copy, which takes odd values because they equal the stored ones. Where
    // `onto_any` is false the other targets are left out: there a number such as 300 would be
    // refused and a path in small letters turned into capitals.
    std::vector<std::optional<Bytes>> targets = {row.file};
    if (row.onto_any) targets.insert(targets.end(), {std::nullopt, RandomFile(9)});
    for (const std::optional<Bytes>& target : targets) {
      SCOPED_TRACE(!target ? "no file" : *target == row.file ? "a copy" : "another file");
      Load(target);
      ASSERT_EQ(commands::LoadMenuJson(all), "");
      EXPECT_EQ(commands::DumpMenuJson(commands::DumpExtent::kAll), all);
      // In the last row this also covers the title's length byte of 200, which has to be saved as
      // it is, while a plain dump and load would leave 60.
      EXPECT_EQ(Saved(), row.file);
    }
  }
  // The counterpart with the plain dump: the values load without error, but the hidden bytes of
  // the target remain and the files differ.
  Load(AllBytesFile());
  const std::string shown = commands::DumpMenuJson();
  Load(RandomFile(9));
  ASSERT_EQ(commands::LoadMenuJson(shown), "");
  EXPECT_NE(Saved(), AllBytesFile());
}

// The hidden keys are refused as other keys are: one line, nothing changed.
TEST_F(CommandsTest, LoadRefusesBadHiddenBytes) {
  struct Row {
    std::string json;
    std::string error;
  };
  // A rest must cover its field exactly, at two hex digits a byte: record 1 has 93 - 10 = 83 bytes
  // left, so 166 digits; a title of 3 characters leaves 92 - 3 = 89, so 178; a description of 2
  // leaves 28, so 56. A length key takes only values above the field's maximum, and only with a
  // text that fills the field, since otherwise the text itself gives the length.
  const std::vector<Row> rows = {
      {R"({"record_1_rest": "00"})",
       "record_1_rest: 2 hex digits, the field's hidden bytes need 166"},
      {R"({"record_3_rest": 5})", "record_3_rest: must be a string of hex digits, not 5"},
      {R"({"record_3_rest": ")" + std::string(178, 'g') + "\"}",
       "record_3_rest: not a string of hex digits"},
      {R"({"system_title": "abc", "system_title_rest": ""})",
       "system_title_rest: 0 hex digits, the field's hidden bytes need 178"},
      {R"({"system_title_length": 60})", "system_title_length: 60 is out of range (61 to 255)"},
      {R"({"system_title": "short", "system_title_length": 61})",
       "system_title_length: given, but the text has fewer than 60 characters"},
      {R"({"entries": [{"number": 2, "description": "ab", "description_rest": "00"}]})",
       "entry 2: description_rest: 2 hex digits, the field's hidden bytes need 56"},
      {R"({"entries": [{"number": 2, "program_file_length": 256}]})",
       "entry 2: program_file_length: 256 is out of range (31 to 255)"},
      {R"({"entries": [{"number": 2, "number_rest": "00"}]})", "entry 2: number_rest: unknown key"},
      {R"({"bytes_after_records": -1})",
       "bytes_after_records: must be a whole number from 0, not -1"},
      {R"({"bytes_after_records": 1.5})",
       "bytes_after_records: must be a whole number from 0, not 1.5"},
      {R"({"bytes_after_records": "abc"})",
       "bytes_after_records: 3 hex digits, two a byte are needed"},
      {R"({"bytes_after_records": "0g"})", "bytes_after_records: not a string of hex digits"},
      {R"({"bytes_after_records": [1]})",
       "bytes_after_records: must be a string of hex digits, not an array"},
  };
  const Bytes base = LoadBase();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.json);
    Load(base);
    // The whole line is compared here, so nothing may follow the expected text.
    EXPECT_EQ(commands::LoadMenuJson(row.json), row.error);
    EXPECT_EQ(Saved(), base);
  }
}

// A dry run's lines: one for each field that would change, in file order,
// values as dump writes them; none for a value the file already shows.
TEST_F(CommandsTest, ChangesNameEachFieldThatWouldChangeInFileOrder) {
  struct Row {
    const char* name;
    std::string json;
    std::vector<std::string> lines;
  };
  // The lines follow the file and not the JSON: entry 5 is given first but listed after entry 3,
  // and the delay comes before the pages. A length byte within its maximum has no value of its own
  // and shows as null. Hex digits may be given in either case and are shown in small letters.
  const std::vector<Row> rows = {
      {"nothing", "{}", {}},
      {"values as shown", R"({"pages": 2, "border_color": 300, "system_title": "Tarnavo"})", {}},
      {"in file order",
       R"({"entries": [{"number": 5, "description": "Word \"Perfect\""},)"
       R"( {"number": 3, "program_path": "ABC"}], "pages": 3, "screen_delay": 7})",
       {"screen_delay: 5 -> 7", "pages: 2 -> 3", "entry 3: program_path: \"abc\" -> \"ABC\"",
        "entry 5: description: \"\" -> \"Word \\\"Perfect\\\"\""}},
      {"a hidden byte",
       R"({"entries": [{"number": 1, "program_file_length": 31}]})",
       {"entry 1: program_file_length: null -> 31"}},
      {"bytes after the records, last",
       R"({"bytes_after_records": "0A1b", "pages": 3})",
       {"pages: 2 -> 3", "bytes_after_records: \"\" -> \"0a1b\""}},
      {"no bytes after the records, as the file has none",
       R"({"bytes_after_records": "", "pages": 2})", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Bytes file = LoadBase();
    // The file name fills its 30 characters because a length of 31 is accepted only for a full
    // text.
    PutText(file, EntryAt(1) + kFileOffset, std::string(30, 'F'));
    // LoadBase leaves this description random; emptying it gives the expected line a known old
    // value.
    PutText(file, EntryAt(5), "");
    Load(file);
    // A snapshot of the loaded globals. The empty third member holds the bytes after the records,
    // of which this file has none.
    const commands::MenuState before{data::MenuTable, data::MenuSettings, {}};
    // The JSON is applied to this copy, so neither the globals nor the file change and the two
    // states can be compared.
    commands::MenuState after = before;
    ASSERT_EQ(commands::ApplyMenuJson(row.json, after), "");
    EXPECT_EQ(commands::MenuChanges(before, after), row.lines);
  }
}

// JSON text is told from a data file by its bytes.
TEST(JsonTextTest, TextBeginningWithABraceOrBracketIsJson) {
  // A brace or bracket at the start is needed but not enough: a dump cut short and "{ border }"
  // are both refused.
  struct Row {
    const char* name;
    std::string bytes;
    bool json;
  };
  // Filled with printable characters apart from the 0 at byte 100, so the start alone looks like
  // text.
  std::string data_file(data::kFileSize, 'x');
  data_file[0] = '{';
  data_file[100] = '\0';
  // Here no control byte gives the data file away; a brace followed by blanks is simply not
  // complete JSON.
  std::string text_data_file(data::kFileSize, ' ');
  text_data_file[0] = '{';
  // Leading white space and a byte order mark are passed over before the first character is
  // judged. The length given with "{}\0" keeps its last byte in the string, which would otherwise
  // end at the 0.
  const Row rows[] = {
      {"an object", "{\"pages\": 2}\n", true},
      {"a list after a byte order mark and white space", "\xEF\xBB\xBF \r\n\t[1]", true},
      {"a dump cut short", "{\n  \"border_color\": 12,", false},
      {"other text", "pages: 2\n", false},
      {"empty", "", false},
      {"a brace, then a control byte", "{\x01}", false},
      {"a data file that starts with a brace", data_file, false},
      {"a NUL after JSON", std::string("{}\0", 3), false},
      {"a data file of text bytes that begins with a brace", text_data_file, false},
      {"text that begins with a brace", "{ border }", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(commands::IsJsonText(row.bytes), row.json);
  }
}

}  // namespace

namespace {

// The nesting limit at its boundary: the object and 15 lists in it are 16
// levels, taken; one more list is refused.
TEST(JsonInputTest, NestingIsTakenTo16LevelsAndRefusedAt17) {
  struct Row {
    std::size_t lists;
    bool taken;
  };
  // The object counts as the first level, so 15 lists reach 16 and 16 lists reach 17.
  const Row rows[] = {{15, true}, {16, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.lists);
    const std::string text =
        R"({"pages": )" + std::string(row.lists, '[') + std::string(row.lists, ']') + "}";
    commands::Json json;
    // The parser looks at form and depth only. A list is no legal value for `pages`, yet the first
    // row is taken here, because types are checked later, when the values are applied.
    const std::string problem = commands::ParseInput(text, json);
    EXPECT_EQ(problem.empty(), row.taken) << problem;
    if (!row.taken) {
      EXPECT_EQ(problem, "input: nested deeper than 16 levels");
    }
  }
}

}  // namespace
