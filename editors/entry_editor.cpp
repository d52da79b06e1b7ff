#include "editors/entry_editor.h"

#include <algorithm>
#include <string_view>

#include "data/menu_data.h"
#include "input/number.h"
#include "input/read_field.h"
#include "screen/console.h"
#include "screen/fast_write.h"
#include "text/working.h"

namespace editors {

namespace {

constexpr int kFieldColumn = 38;  // entry number, input lines and old values start here
constexpr int kFieldLength = static_cast<int>(data::kEntryTextLength);
constexpr int kLabelColor = 11;
constexpr int kOldValueColor = 2;
constexpr int kHelpColor = 9;
constexpr std::uint8_t kNumberEchoColor = 12;
constexpr std::uint8_t kAnswerEchoColor = 15;

// The highest entry number offered and accepted: 30 a page of the pages
// the menu shows.
int HighestEntry() { return data::ShownPages() * data::kEntriesPerPage; }

// Appends the characters of `text` to `target`, as many as fit.
void AppendText(text::Text80& target, std::string_view text) {
  for (const char c : text) target.Append(static_cast<std::uint8_t>(c));
}

// Writes the entry number prompt on row 23 for entries 1 to `highest`, and
// blanks row 24.
void WriteEntryPrompt(int highest) {
  input::NumberToText(highest, text::InputBuffer);
  text::Text80 prompt = text::MakeText<80>("Select an entry number from 1 to ");
  AppendText(prompt, text::InputBuffer.View());
  AppendText(prompt, ".  Or ZERO to exit...");
  screen::WriteRow(1, 23, prompt, kHelpColor);
  screen::WriteRow(1, 24, "", kHelpColor);
}

// Blanks the input line `input_row` from column 38 and shows `value` on the
// row below it, in green. The value goes to the video buffer only, at most
// its 30 characters.
void ShowOldValue(const data::EntryText& value, int input_row) {
  screen::GotoColumnRow(kFieldColumn, input_row);
  screen::ClearToLineEnd();
  screen::WriteRow(kFieldColumn, input_row + 1, value, kOldValueColor);
}

// Shows the two help lines, reads an answer on `input_row` and stores it
// into `field` unless it is NoInputMark (Enter alone keeps the old value).
void AskField(data::EntryText& field, int input_row, bool upper_case, std::string_view help_23,
              std::string_view help_24) {
  screen::WriteRow(1, 23, help_23, kHelpColor);
  screen::WriteRow(1, 24, help_24, kHelpColor);
  text::InputBuffer = input::ReadField(kFieldColumn, input_row, kFieldLength, upper_case);
  if (!text::IsNoInputMark(text::InputBuffer)) field.Assign(text::InputBuffer);
}

}  // namespace

void EntryEditorScreen() {
  screen::ClearScreen();
  screen::FastWrite("Tarnavo Menu Entry Editor", 1, 25, 15);
  screen::FastWrite("Entry Number : ", 8, 23, kLabelColor);
  screen::FastWrite("Zero to exit...", 9, 20, kLabelColor);
  screen::FastWrite("Program Description : ", 11, 16, kLabelColor);
  screen::FastWrite("Old Value : ", 12, 26, kLabelColor);
  screen::FastWrite("Program Path : ", 14, 23, kLabelColor);
  screen::FastWrite("Old Value : ", 15, 26, kLabelColor);
  screen::FastWrite("Program Filename : ", 17, 19, kLabelColor);
  screen::FastWrite("Old Value : ", 18, 26, kLabelColor);
}

void SelectEntry() {
  using text::EntryIndex;
  EntryEditorScreen();
  for (;;) {
    screen::SetTextColor(kNumberEchoColor);
    const int highest = HighestEntry();
    WriteEntryPrompt(highest);
    text::InputBuffer = input::ReadField(kFieldColumn, 8, 2, false);
    input::ConvertToEntryIndex(text::InputBuffer);
    if (text::NumberError != 0 || EntryIndex < 0 || EntryIndex > highest) continue;
    if (EntryIndex == 0) return;
    EntryIndex = static_cast<std::int16_t>(data::EntryRecord(EntryIndex));
    EditEntry();
  }
}

void EditEntry() {
  data::MenuEntry& entry = data::MenuTable[text::EntryIndex].Entry;
  ShowOldValue(entry.Description, 11);
  ShowOldValue(entry.ProgramPath, 14);
  ShowOldValue(entry.ProgramFile, 17);
  screen::SetTextColor(kAnswerEchoColor);
  AskField(entry.Description, 11, false, "Enter a short description of the entry.", "");
  AskField(entry.ProgramPath, 14, true,
           "Enter the path of this file.  The drive and root directory are automatically",
           "added to the path.");
  AskField(entry.ProgramFile, 17, true,
           "Enter the filename AND extension. (.COM, .EXE, or .BAT)", "");
}

}  // namespace editors
