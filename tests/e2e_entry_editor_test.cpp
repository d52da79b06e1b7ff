// The real tnvedit edits one menu entry: the entry editor screen, the old
// values, a new description, and the file saved at exit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/e2e_fixture.h"

namespace {

using e2e::CursorPos;
using e2e::ExitStatus;
using e2e::EntryScreenTexts;
using e2e::PlacedText;

class EntryEditorEndToEndTest : public e2e::E2eTest {};

// Main menu "1", entry 5, a new description, Enter twice, "0", then exit: the
// saved file differs from the loaded one only in entry 5's description, whose
// old characters past the new length stay behind it.
TEST_F(EntryEditorEndToEndTest, OneEditChangesOnlyThatDescription) {
  const std::string old_description = "Spreadsheet for the accounts";
  const std::string old_path = "OFFICE\\CALC";
  const std::string old_file = "CALC.EXE";
  const std::string new_description = "Word processor";
  std::string original = e2e::VariedDataFile(5);  // two pages
  e2e::PutText(original, 8, 0, old_description);  // entry 5 is record 8
  e2e::PutText(original, 8, 31, old_path);
  e2e::PutText(original, 8, 62, old_file);
  e2e::WriteFile(DataFile(), original);

  auto term = StartAtMenu();
  term->Send("1\r");
  const std::string entry_screen = e2e::ScreenPicture(EntryScreenTexts());
  ASSERT_TRUE(term->WaitFor([&] {
    return term->ScreenText() == entry_screen && term->CursorPosition() == CursorPos{8, 38};
  })) << term->ScreenText()
      << term->CursorPosition();
  e2e::ExpectTextsShown(*term, EntryScreenTexts());

  term->Send("5\r");
  const std::vector<PlacedText> old_values = {
      {8, 38, "5", 12},  // the number as typed
      {12, 38, old_description, 2},
      {15, 38, old_path, 2},
      {18, 38, old_file, 2},
      {23, 1, "Enter a short description of the entry.", 9},
  };
  if (!term->WaitFor([&] {
        return e2e::TextsShown(*term, old_values) && term->CursorPosition() == CursorPos{11, 38};
      })) {
    e2e::ExpectTextsShown(*term, old_values);
    FAIL() << term->ScreenText() << term->CursorPosition();
  }

  term->Send(new_description + "\r\r\r");
  ASSERT_TRUE(term->WaitFor([&] {
    return term->RowText(23).starts_with("Select an entry number") &&
           term->CursorPosition() == CursorPos{8, 38};
  })) << term->ScreenText()
      << term->CursorPosition();
  term->Send("0\r");
  ASSERT_TRUE(term->WaitFor([&] { return e2e::IsMenuPicture(term->ScreenText()); }))
      << term->ScreenText();
  term->Send("3\r");
  ASSERT_EQ(term->WaitExit(), ExitStatus::Code(0));

  std::string expected = original;
  e2e::PutText(expected, 8, 0, new_description);
  EXPECT_EQ(e2e::DataFileDifferences(e2e::ReadFile(DataFile()), expected), "");
}

}  // namespace
