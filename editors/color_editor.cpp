// The colour editor and its sample of the menu shell's screen.
#include "editors/color_editor.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "data/menu_data.h"
#include "screen/console.h"
#include "screen/fast_write.h"
#include "text/working.h"

namespace editors {

namespace {

// Lets the user step through five screen elements and cycle the colour of each, with a live sample
// beneath the instructions. EditColors takes the five colours from data::MenuSettings into a local
// array, changes them there by key, and copies them back after every key. DrawSample reads its
// colour from the settings, not from the array, so that copy is what makes a change visible on the
// next pass. Nothing here writes to disk; the new colours stay in the working settings.
constexpr int kElementCount = 5;
constexpr std::uint8_t kSpace = 32;
constexpr std::uint8_t kEnter = 13;

// Code page 437 double-line box characters.
constexpr char kTopLeft = '\xC9';
constexpr char kTopRight = '\xBB';
constexpr char kBottomLeft = '\xC8';
constexpr char kBottomRight = '\xBC';
constexpr char kHorizontal = '\xCD';
constexpr std::string_view kVertical = "\xBA";

// The setting that holds the colour of element 1 to 5 (border, title and
// input, time/date/options, entry numbers, descriptions).
std::int16_t& ColorSetting(int element) {
  // Returned by reference, so the same mapping serves both to read a colour and to store one.
  data::MenuSettingsType& s = data::MenuSettings;
  switch (element) {
    case 1:
      return s.BorderColor;
    case 2:
      return s.TitleColor;
    case 3:
      return s.StatusColor;
    case 4:
      return s.NumberColor;
    default:
      return s.DescriptionColor;
  }
}

// Writes one 32-character edge of the sample's frame at row 17 or 25.
void DrawEdge(int row, char left, char right, std::uint8_t attr) {
  char edge[32];
  edge[0] = left;
  // Fills positions 1 to 30 between the corners; from column 49 the 32 characters end at column
  // 80, where DrawSample draws the right side.
  std::fill(edge + 1, edge + 31, kHorizontal);
  edge[31] = right;
  screen::FastWrite(std::string_view(edge, sizeof edge), row, 49, attr);
}

}  // namespace

void DrawSample(int element) {
  // With other numbers turned away here, the default case below can only mean element 5.
  if (element < 1 || element > kElementCount) return;
  // The low byte of the setting is the whole attribute, background and blink included.
  const auto attr = static_cast<std::uint8_t>(ColorSetting(element) & 0xFF);
  switch (element) {
    case 1:
      DrawEdge(17, kTopLeft, kTopRight, attr);
      for (int row = 18; row <= 24; ++row) screen::FastWrite(kVertical, row, 49, attr);
      for (int row = 18; row <= 24; ++row) screen::FastWrite(kVertical, row, 80, attr);
      DrawEdge(25, kBottomLeft, kBottomRight, attr);
      break;
    case 2:
      screen::FastWrite("Title", 18, 62, attr);
      screen::FastWrite("(INPUT)", 23, 60, attr);
      break;
    case 3:
      screen::FastWrite("Time &         Date", 19, 51, attr);
      screen::FastWrite("Options:", 23, 51, attr);
      screen::FastWrite("Quit    Next    Previous", 24, 51, attr);
      break;
    case 4:
      screen::FastWrite("1", 20, 51, attr);
      screen::FastWrite("2", 21, 51, attr);
      screen::FastWrite("3", 22, 51, attr);
      screen::FastWrite("4", 20, 66, attr);
      screen::FastWrite("5", 21, 66, attr);
      screen::FastWrite("6", 22, 66, attr);
      break;
    default:
      for (int col : {53, 68}) {
        screen::FastWrite("Description", 20, col, attr);
        screen::FastWrite("Of The", 21, col, attr);
        screen::FastWrite("Entries", 22, col, attr);
      }
      break;
  }
}

// Space changes the current element, Enter moves to the next, and any other key only causes a
// redraw. There is no way back to an earlier element.
void EditColors() {
  screen::FastWrite("You may now alter the colors of Tarnavo Menus.  Use the space bar to rotate",
                    14, 1, 9);
  screen::FastWrite("between the available colors.  Press return to accept the current color.", 15,
                    1, 9);
  screen::FastWrite("SAMPLE SCREEN", 16, 58, 15);
  screen::FastWrite("Border", 18, 7, 7);
  screen::FastWrite("Title and Input", 19, 7, 7);
  screen::FastWrite("Time, Date and Options", 20, 7, 7);
  screen::FastWrite("Entry Numbers", 21, 7, 7);
  screen::FastWrite("Program Descriptions", 22, 7, 7);

  std::int16_t colors[kElementCount + 1] = {};  // indexed by element, 1 to 5
  for (int e = 1; e <= kElementCount; ++e) colors[e] = ColorSetting(e);
  for (int e = 1; e <= kElementCount; ++e) DrawSample(e);

  int current = 1;
  // This flag is shared, so a true left by earlier input would end the loop after the first key.
  text::InputDone = false;
  do {
    for (int row = 18; row <= 22; ++row) screen::FastWrite("   ", row, 2, 7);
    screen::FastWrite("-->", 17 + current, 2, 7);
    DrawSample(current);
    while (!screen::KeyWaiting()) {
    }
    text::LastKey = screen::ReadKeyCode();
    if (text::LastKey == kSpace) {
      const int next = colors[current] + 1;
      // Goes round 0 to 15: 14 gives 15, then 15 gives 0. A loaded value above the range, such as
      // 30, also drops to 0.
      colors[current] = static_cast<std::int16_t>(next > data::kLastColor ? 0 : next);
    } else if (text::LastKey == kEnter) {
      ++current;
      // Enter on element 5 makes current 6, which ends the loop before an arrow or sample is drawn
      // for it.
      if (current == kElementCount + 1) text::InputDone = true;
    }
    for (int e = 1; e <= kElementCount; ++e) ColorSetting(e) = colors[e];
  } while (!text::InputDone);
}

}  // namespace editors
