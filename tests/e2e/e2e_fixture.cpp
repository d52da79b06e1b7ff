/*
 * Turns the emulated terminal's cells back into text and PC colours, and starts the program in a
 * directory made for each test. A text is checked by slicing its row into characters and then
 * judging every cell's colours and attributes. The same cell check serves a quiet form, fit for
 * polling, and a form that records each failure. Programs started by the fixture's own options run
 * in dir_, so SetUp has to come first.
 */
#include "tests/e2e/e2e_fixture.h"

#include <cstdlib>

#include "platform/core/palette.h"

namespace e2e {

namespace fs = std::filesystem;

// ---- screens ----------------------------------------------------------------

namespace {

// xterm's colour for palette entry 16 to 255, as 0xRRGGBB: a 6 x 6 x 6 cube,
// then 24 greys. (libvterm's own cube uses other steps.)
std::uint32_t XtermRgb(int index) {
  // Entry 232 gives 8 and entry 255 gives 238. The product copies that value into all three bytes,
  // and no byte carries into the next because it stays below 256.
  if (index >= 232) return 0x010101u * static_cast<std::uint32_t>(8 + (index - 232) * 10);
  static constexpr std::uint32_t kSteps[6] = {0, 95, 135, 175, 215, 255};
  // Index 214 is cube 198: 198 / 36 = 5, 198 / 6 % 6 = 3 and 198 % 6 = 0, which gives 255, 175, 0
  // or 0xFFAF00.
  const int cube = index - 16;
  return kSteps[cube / 36] << 16 | kSteps[cube / 6 % 6] << 8 | kSteps[cube % 6];
}

}  // namespace

int ShownPcColor(const Color& color, bool foreground) {
  if (color.is_default) return foreground ? 15 : 0;
  // Direct RGB colours and the theme's 16 entries match no PC colour, so a background drawn with
  // them does not pass as black.
  if (!color.is_indexed || color.index < 16) return -1;
  const std::uint32_t shown = XtermRgb(color.index);
  // The cube cannot hit every VGA value exactly, so each channel may be off by up to 16: a shown
  // 175 accepts 159 to 191. The lowest PC colour that fits in all three channels is returned.
  for (int pc = 0; pc < 16; ++pc) {
    const std::uint32_t vga = platform::VgaRgb(pc);
    bool near = true;
    for (int shift = 0; shift <= 16; shift += 8) {
      const int d =
          static_cast<int>((shown >> shift) & 0xFF) - static_cast<int>((vga >> shift) & 0xFF);
      near = near && std::abs(d) <= 16;
    }
    if (near) return pc;
  }
  return -1;
}

namespace {

// The number of characters in UTF-8 `text`.
int CharacterCount(std::string_view text) {
  int count = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so C3 A9 counts as one
  // character.
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

}  // namespace

std::string CellsText(const PtyTerminal& term, int row, int column, int cells) {
  const std::string line = term.RowText(row);
  std::string text;
  int cell = 0;  // cells before the current character
  for (std::size_t i = 0; i < line.size(); ++i) {
    // Characters stand for cells here, which holds only while each character on the row fills one
    // cell. For column 3 and 2 cells, the characters numbered 2 and 3 from zero are kept and the
    // loop ends at number 4.
    const bool starts_character = (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80;
    if (starts_character && i > 0) ++cell;
    if (cell >= column - 1 + cells) break;
    if (cell >= column - 1) text += line[i];
  }
  return text;
}

namespace {

// "" when cell `col` of text `t` shows in the text's colour on black, plain;
// else what is wrong. A blank shows no foreground, so only its background counts.
std::string CellMismatch(const PtyTerminal& term, const PlacedText& t, int col) {
  const CellLook look = term.CellColors(t.row, col);
  const bool blank = CellsText(term, t.row, col, 1) == " ";
  std::string wrong;
  if (!blank && ShownPcColor(look.fg, true) != t.color) {
    wrong += " fg index " + std::to_string(look.fg.index);
  }
  // The default background counts as black too, since ShownPcColor gives 0 for it.
  if (ShownPcColor(look.bg, false) != 0) wrong += " bg index " + std::to_string(look.bg.index);
  if (look.bold || look.blink || look.reverse) wrong += " bold, blink or reverse";
  return wrong.empty() ? "" : "column " + std::to_string(col) + ":" + wrong;
}

}  // namespace

bool TextsShown(const PtyTerminal& term, const std::vector<PlacedText>& texts) {
  for (const PlacedText& t : texts) {
    const int cells = CharacterCount(t.text);
    if (CellsText(term, t.row, t.column, cells) != t.text) return false;
    for (int col = t.column; col < t.column + cells; ++col) {
      if (!CellMismatch(term, t, col).empty()) return false;
    }
  }
  return true;
}

void ExpectTextsShown(const PtyTerminal& term, const std::vector<PlacedText>& texts) {
  for (const PlacedText& t : texts) {
    SCOPED_TRACE(t.text);
    const int cells = CharacterCount(t.text);
    EXPECT_EQ(CellsText(term, t.row, t.column, cells), t.text)
        << "row " << t.row << " column " << t.column;
    // EXPECT does not stop the test, so one run reports every wrong cell and not just the first.
    for (int col = t.column; col < t.column + cells; ++col) {
      EXPECT_EQ(CellMismatch(term, t, col), "");
    }
  }
}

// ---- fixture ----------------------------------------------------------------

void E2eTest::SetUp() {
  std::string name = (fs::temp_directory_path() / "tnvedit-e2e-XXXXXX").string();
  // mkdtemp fills in the X's in `name`. If it fails, ASSERT leaves SetUp and GoogleTest skips the
  // test body.
  ASSERT_NE(mkdtemp(name.data()), nullptr);
  dir_ = name;
}

void E2eTest::TearDown() { fs::remove_all(dir_); }

PtyOptions E2eTest::Options() const {
  PtyOptions options;
  options.binary = TNVEDIT_BINARY;
  options.working_directory = dir_.string();
  return options;
}

std::unique_ptr<PtyTerminal> E2eTest::Start(int rows) {
  PtyOptions options = Options();
  options.rows = rows;
  return std::make_unique<PtyTerminal>(options);
}

std::unique_ptr<PtyTerminal> E2eTest::StartAtMenu() { return StartAtMenu(Options()); }

std::unique_ptr<PtyTerminal> E2eTest::StartAtMenu(const PtyOptions& options) {
  auto term = std::make_unique<PtyTerminal>(options);
  // The text can be complete before the cursor has reached the field, so both are awaited. Row and
  // column count from 1.
  const bool shown = term->WaitFor([&] {
    return e2e::IsMenuPicture(term->ScreenText()) && term->CursorPosition() == CursorPos{9, 33};
  });
  // After a timeout the test is marked as failed but goes on, with a terminal that is not null.
  EXPECT_TRUE(shown) << term->ScreenText() << term->CursorPosition();
  return term;
}

std::vector<std::string> E2eTest::DirectoryListing() const {
  std::vector<std::string> names;
  // directory_iterator leaves out . and .. and gives the names in no particular order, so callers
  // must not rely on one.
  for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename());
  return names;
}

bool E2eTest::MakeLatin1Locale(std::vector<std::string>& environment) const {
  const fs::path locales = dir_ / "locales";
  fs::create_directory(locales);
  // Because the output name contains a slash, localedef writes the locale to that directory and
  // leaves the system's locale archive alone.
  const std::string localedef = "localedef -i en_US -f ISO-8859-1 '" +
                                (locales / "en_US.ISO-8859-1").string() + "' >/dev/null 2>&1";
  std::system(localedef.c_str());  // exit code 1 may mean warnings only
  // The compiled LC_CTYPE file is the proof of success. On failure `environment` is left
  // unchanged.
  if (!fs::exists(locales / "en_US.ISO-8859-1" / "LC_CTYPE")) return false;
  environment.push_back("LANG=en_US.ISO-8859-1");
  environment.push_back("LOCPATH=" + locales.string());
  return true;
}

}  // namespace e2e
