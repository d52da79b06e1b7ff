// Shared pieces of the end-to-end tests: a fresh directory per test, the real
// tnvedit started in it, and the PC colour a terminal cell shows. The screens'
// texts and the data file helpers are in screens_and_files.h.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/pty_terminal.h"
#include "tests/e2e/screens_and_files.h"

namespace e2e {

// ---- screens ----------------------------------------------------------------

// The PC colour (0 to 15) that a cell colour shows in xterm, or -1 for none.
// The program draws the VGA palette by 256-colour entries 16 to 255 (entries
// 0 to 15 follow the user's theme) and white on black as the default pair.
int ShownPcColor(const Color& color, bool foreground);
// The characters of `cells` cells of `row` from `column` on, as UTF-8.
std::string CellsText(const PtyTerminal& term, int row, int column, int cells);
// Whether the terminal shows every text of `texts` as ExpectTextsShown wants
// it (for WaitFor).
bool TextsShown(const PtyTerminal& term, const std::vector<PlacedText>& texts);
// Adds a test failure for each text of `texts` that the terminal does not
// show at its place, and for every cell of it that is not in the text's
// colour on black or shows bold, blink or reverse.
void ExpectTextsShown(const PtyTerminal& term, const std::vector<PlacedText>& texts);

// ---- fixture: a fresh empty directory per test ------------------------------

class E2eTest : public ::testing::Test {
 protected:
  // Makes the directory; removes it with all it holds.
  void SetUp() override;
  void TearDown() override;

  // How to run tnvedit in this test's directory on an 80 x 25 terminal.
  PtyOptions Options() const;
  // Starts the program; the terminal has `rows` rows.
  std::unique_ptr<PtyTerminal> Start(int rows = 25);
  // Starts the program and waits for the whole main menu with the cursor in
  // its field (a test failure if it does not come).
  std::unique_ptr<PtyTerminal> StartAtMenu();
  std::unique_ptr<PtyTerminal> StartAtMenu(const PtyOptions& options);

  // Makes the locale en_US.ISO-8859-1 in this test's directory and adds the
  // environment entries that choose it (LANG, LOCPATH) to `environment`;
  // false where it cannot be made (the locales package missing).
  bool MakeLatin1Locale(std::vector<std::string>& environment) const;

  // The names in this test's directory.
  std::vector<std::string> DirectoryListing() const;
  std::filesystem::path DataFile() const { return dir_ / "TNV_DATA.DAT"; }

  std::filesystem::path dir_;
};

}  // namespace e2e
