/*
 * Runs the colour editor on a fake keyboard and screen, and checks both the five stored colours
 * and the sample box that shows them. Colours go into data::MenuSettings and keys into the
 * keyboard; the editor then runs until it ends or the keys run out, and characters and attributes
 * are read back from the screen. Space changes the colour of the element at the "-->" marker,
 * Enter moves the marker down one row, and Enter on the fifth element ends the editor.
 */
#include "editors/color_editor.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "data/menu_data.h"
#include "editors/options_menu.h"
#include "platform/core/pc.h"
#include "tests/config_fixture.h"
#include "tests/fakes.h"
#include "text/working.h"

namespace {

using namespace std::string_literals;
using config_test::Picture;
using config_test::UnderMenu;
using fakes::AttrAt;
using fakes::AttrRow;
using fakes::ScreenText;

// The five colours in element order: border, title, status, numbers, descriptions.
using Colors = std::array<std::int16_t, 5>;
// In the expected attribute rows these show as the hex digits C, F, A, E and B.
constexpr Colors kDefaults = {12, 15, 10, 14, 11};

// Keeps the same order as GetColors, so index e means element e + 1 in both, and also in
// kElementCell.
void SetColors(const Colors& c) {
  data::MenuSettingsType& s = data::MenuSettings;
  s.BorderColor = c[0];
  s.TitleColor = c[1];
  s.StatusColor = c[2];
  s.NumberColor = c[3];
  s.DescriptionColor = c[4];
}

Colors GetColors() {
  const data::MenuSettingsType& s = data::MenuSettings;
  return {s.BorderColor, s.TitleColor, s.StatusColor, s.NumberColor, s.DescriptionColor};
}

// One cell of each element of the sample, row and column.
constexpr int kElementCell[5][2] = {{17, 49}, {18, 62}, {19, 51}, {20, 51}, {20, 53}};

// The row (18 to 22) that holds the marker, 0 when none or several do.
int MarkerRow() {
  int found = 0;
  for (int row = 18; row <= 22; ++row) {
    const std::string cells = fakes::RowText(row).substr(1, 3);
    if (cells == "-->") {
      if (found != 0) return 0;
      found = row;
    } else if (cells != "   ") {
      // Anything but the whole marker or three blanks, such as a half-erased marker, also gives 0.
      // A result of 19 therefore proves that rows 18 and 20 to 22 are blank there.
      return 0;
    }
  }
  return found;
}

class ColorEditorTest : public config_test::ConfigTest {};

TEST_F(ColorEditorTest, DrawsTheSampleUnderTheMenuInTheDefaultColors) {
  // The options menu uses up both keys, so the editor finds none, and the picture shows it as
  // first drawn, with the marker on Border.
  keyboard_.Type("1\r");
  EXPECT_TRUE(RunUntilKeysRunOut([] { editors::OptionsMenu(); }));
  EXPECT_EQ(ScreenText(), UnderMenu('1', R"(
You may now alter the colors of Tarnavo Menus.  Use the space bar to rotate     
between the available colors.  Press return to accept the current color.        
                                                         SAMPLE SCREEN          
                                                ╔══════════════════════════════╗
 -->  Border                                    ║            Title             ║
      Title and Input                           ║ Time &         Date          ║
      Time, Date and Options                    ║ 1 Description  4 Description ║
      Entry Numbers                             ║ 2 Of The       5 Of The      ║
      Program Descriptions                      ║ 3 Entries      6 Entries     ║
                                                ║ Options: (INPUT)             ║
                                                ║ Quit    Next    Previous     ║
                                                ╚══════════════════════════════╝)"));
  // AttrRow gives one hex digit for each cell: the 75 characters of the first help line are light
  // blue (9), and the 5 cells after them light grey (7).
  EXPECT_EQ(AttrRow(14), std::string(75, '9') + std::string(5, '7'));
  EXPECT_EQ(AttrRow(15), std::string(72, '9') + std::string(8, '7'));
  EXPECT_EQ(AttrRow(16), std::string(57, '7') + std::string(13, 'F') + std::string(10, '7'));
  // Columns 1 to 48 hold the marker and the labels, which stay light grey; the sample box takes
  // the 32 columns from 49 to 80.
  const std::string left = std::string(48, '7');
  EXPECT_EQ(AttrRow(17), left + std::string(32, 'C'));
  EXPECT_EQ(AttrRow(18), left + "C777777777777FFFFF7777777777777C");
  EXPECT_EQ(AttrRow(19), left + "C7AAAAAAAAAAAAAAAAAAA7777777777C");
  EXPECT_EQ(AttrRow(20), left + "C7E7BBBBBBBBBBB77E7BBBBBBBBBBB7C");
  // Two elements share this row: E for the number, a grey gap, then eleven B for "Description",
  // and the same again for entry 4.
  EXPECT_EQ(AttrRow(21), left + "C7E7BBBBBB7777777E7BBBBBB777777C");
  EXPECT_EQ(AttrRow(22), left + "C7E7BBBBBBB777777E7BBBBBBB77777C");
  // "Options:" has the status colour A, but "(INPUT)" has the title colour F, so a change to the
  // title must recolour this row too.
  EXPECT_EQ(AttrRow(23), left + "C7AAAAAAAA7FFFFFFF7777777777777C");
  EXPECT_EQ(AttrRow(24), left + "C7AAAAAAAAAAAAAAAAAAAAAAAA77777C");
  EXPECT_EQ(AttrRow(25), left + std::string(32, 'C'));
  // The editor neither moves the cursor nor echoes: it stays behind the "1".
  EXPECT_EQ(platform::Cursor.column, 39);
  EXPECT_EQ(platform::Cursor.row, 9);
}

TEST_F(ColorEditorTest, SampleUsesTheLowByteAsTheWholeAttribute) {
  // Yellow on blue for the border, black on black for the title, blinking
  // light red for the numbers.
  SetColors({0x1E, 0, 10, 0x8C, 0x10B});
  // With no keys typed the editor only draws and waits, so the values must reach the screen as
  // they are, without being brought into 0 to 15 first.
  EXPECT_TRUE(RunUntilKeysRunOut([] { editors::EditColors(); }));
  for (int col = 49; col <= 80; ++col) {
    SCOPED_TRACE(col);
    EXPECT_EQ(AttrAt(17, col), 0x1E);
    EXPECT_EQ(AttrAt(25, col), 0x1E);
  }
  for (int row = 18; row <= 24; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(AttrAt(row, 49), 0x1E);
    EXPECT_EQ(AttrAt(row, 80), 0x1E);
  }
  // The title and "(INPUT)" vanish; their characters are still there, and
  // the label "Title and Input" stays in light grey.
  std::string title;
  for (int col = 62; col <= 66; ++col) title += static_cast<char>(fakes::CharAt(18, col));
  EXPECT_EQ(title, "Title");
  // Begun as strings: GCC 12 takes a literal put before a string for a copy
  // onto itself (a false -Wrestrict alarm inside libstdc++).
  EXPECT_EQ(AttrRow(18).substr(48),
            std::string("*") + std::string(12, '7') + "00000" + std::string(13, '7') + "*");
  // AttrRow shows "*" for an attribute that one hex digit cannot hold, here the border's 1Eh.
  EXPECT_EQ(AttrRow(23).substr(48),
            std::string("*7AAAAAAAA7") + std::string(7, '0') + std::string(13, '7') + "*");
  EXPECT_EQ(fakes::RowText(19).substr(6, 15), "Title and Input");
  EXPECT_EQ(AttrRow(19).substr(6, 15), std::string(15, '7'));
  for (int row = 20; row <= 22; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(AttrAt(row, 51), 0x8C);
    EXPECT_EQ(AttrAt(row, 66), 0x8C);
    EXPECT_EQ(AttrAt(row, 53), 0x0B);  // 10Bh: only the low byte counts
  }
}

TEST_F(ColorEditorTest, KeySequences) {
  struct Row {
    const char* name;
    Colors before;
    std::string keys;
    Colors after;
    int marker_row;  // where the marker stands when the keys run out; 0: the editor ended
  };
  // Space adds one, and a result above 15 becomes 0. From 12, the fourth Space gives 0 and the
  // sixteenth gives 12 again. 32767 must give 0 as well, so the sum must not wrap to -32768 before
  // it is compared. The s suffix keeps the \0 codes in the string; without it the text would end
  // at the first one.
  const Row rows[] = {
      {"five Enters change nothing", kDefaults, "\r\r\r\r\r", kDefaults, 0},
      {"Space on 15 gives 0", kDefaults, "\r ", {12, 0, 10, 14, 11}, 19},
      {"one more Space gives 1", kDefaults, "\r  ", {12, 1, 10, 14, 11}, 19},
      {"sixteen Spaces come back to the start", kDefaults, std::string(16, ' ') + "\r\r\r\r\r",
       kDefaults, 0},
      {"code 0 then 32 acts as Space", kDefaults, "\0 "s, {13, 15, 10, 14, 11}, 18},
      {"code 0 then 13 acts as Enter", kDefaults, "\0\r "s, {12, 0, 10, 14, 11}, 19},
      {"other keys change nothing", kDefaults, "x\x1b\t\b\0H\0P"s, kDefaults, 18},
      {"Space on the fifth element, then Enter ends",
       kDefaults,
       "\r\r\r\r \r",
       {12, 15, 10, 14, 12},
       0},
      {"a value above 15 becomes 0", {0x1E, 15, 10, 14, 11}, " ", {0, 15, 10, 14, 11}, 18},
      {"a negative value goes up by one", {-3, 15, 10, 14, 11}, " ", {-2, 15, 10, 14, 11}, 18},
      {"a negative value passes 0 and cycles on",
       {-2, 15, 10, 14, 11},
       "   ",
       {1, 15, 10, 14, 11},
       18},
      {"32767 becomes 0", {32767, 15, 10, 14, 11}, " ", {0, 15, 10, 14, 11}, 18},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Fresh();
    SetColors(row.before);
    keyboard_.Type(row.keys);
    // True when the editor still wanted a key after the last one typed, false when it returned by
    // itself.
    const bool ran_dry = RunUntilKeysRunOut([] { editors::EditColors(); });
    EXPECT_EQ(GetColors(), row.after);
    if (row.marker_row == 0) {
      EXPECT_FALSE(ran_dry);
      // An editor that ends must have used up the typed keys, and it leaves InputDone set, 13 as
      // the last key and the marker on the fifth row.
      EXPECT_TRUE(keyboard_.codes.empty());
      EXPECT_TRUE(text::InputDone);
      EXPECT_EQ(text::LastKey, 13);
      EXPECT_EQ(MarkerRow(), 22);
    } else {
      EXPECT_TRUE(ran_dry);
      EXPECT_EQ(MarkerRow(), row.marker_row);
    }
    // Every element shows its colour as it now stands, and the labels stay.
    for (int e = 0; e < 5; ++e) {
      SCOPED_TRACE(e + 1);
      // The mask mirrors the low-byte rule for negative colours: a stored -2 must show as FEh,
      // which is 254.
      EXPECT_EQ(AttrAt(kElementCell[e][0], kElementCell[e][1]), row.after[e] & 0xFF);
      EXPECT_EQ(AttrAt(18 + e, 7), 7);
    }
  }
}

TEST_F(ColorEditorTest, DrawSampleDrawsNothingForOtherElementNumbers) {
  // Characters and attributes are both saved, since a stray change of colour alone would leave the
  // text equal. Valid elements are 1 to 5; the loop tries the numbers just outside, 0 and 6, and a
  // negative one.
  const std::string screen = ScreenText();
  std::string attrs;
  for (int row = 1; row <= 25; ++row) attrs += AttrRow(row);
  for (int element : {0, 6, -1}) editors::DrawSample(element);
  std::string attrs_after;
  for (int row = 1; row <= 25; ++row) attrs_after += AttrRow(row);
  EXPECT_EQ(ScreenText(), screen);
  EXPECT_EQ(attrs_after, attrs);
}

}  // namespace
