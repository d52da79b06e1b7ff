// Console key events to PC codes: the keys of the README's Keys table, the
// characters of code page 437, and what gives nothing.
#include "platform/windows/console_keys.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

using platform::ConsoleKeyEvent;

// Starts from an empty queue, so the result is exactly what this one event appended. The bytes are
// widened to int so that the tables can mix plain numbers with character literals.
std::vector<int> Codes(const ConsoleKeyEvent& event) {
  std::deque<std::uint8_t> codes;
  platform::AppendPcCodes(event, codes);
  return std::vector<int>(codes.begin(), codes.end());
}

// A unit of 0 stands for a key that brings no character. The fields not set here keep their
// defaults, which the tables rely on to mean a single press.
ConsoleKeyEvent Key(std::uint16_t vk, std::uint32_t control = 0, char16_t unit = 0) {
  ConsoleKeyEvent event;
  event.virtual_key = vk;
  event.control = control;
  event.unit = unit;
  return event;
}

constexpr std::uint32_t kCtrl = platform::kLeftCtrl;
constexpr std::uint32_t kAlt = platform::kLeftAlt;
constexpr std::uint32_t kShift = platform::kShift;
// Windows reports AltGr as right Alt together with left Ctrl. The mapping has to tell this from a
// real Ctrl+Alt: AltGr+q must give its @, while left Alt with Ctrl+C must give nothing.
constexpr std::uint32_t kAltGr = platform::kRightAlt | platform::kLeftCtrl;
// This bit and the Num Lock bit below tell about the key or the keyboard's state and are no
// modifiers: Up with the enhanced bit set still gives the plain arrow's 72.
constexpr std::uint32_t kEnhanced = 0x0100;
constexpr std::uint32_t kNumLock = 0x0020;

// An empty list of codes means that the event must append nothing at all.
struct Case {
  const char* name;
  ConsoleKeyEvent event;
  std::vector<int> codes;
};

// A key without a character gives two codes, a 0 and then the scan code. Where several modifiers
// are held, Alt goes before Ctrl and Ctrl before Shift.
TEST(ConsoleKeys, KeysWithoutCharacterGiveThePcScanCodes) {
  // F1 to F10 start at 59 plain, 84 with Shift, 94 with Ctrl and 104 with Alt, so Shift+F5 is 84 +
  // 4 = 88. F11 and F12 have pairs of their own from 133 on: Alt+F12 is 133 + 6 + 1 = 140.
  // Shift+Tab gives its scan code although the event carries a tab character, whereas the number
  // pad's 7 follows its character.
  const Case cases[] = {
      {"F1", Key(0x70), {0, 59}},
      {"F10", Key(0x79), {0, 68}},
      {"Shift+F1", Key(0x70, kShift), {0, 84}},
      {"Shift+F5", Key(0x74, kShift), {0, 88}},
      {"Ctrl+F1", Key(0x70, kCtrl), {0, 94}},
      {"Ctrl+Shift+F10: Ctrl wins", Key(0x79, kCtrl | kShift), {0, 103}},
      {"Alt+F1", Key(0x70, kAlt), {0, 104}},
      {"Alt+Ctrl+F10: Alt wins", Key(0x79, kAlt | kCtrl), {0, 113}},
      {"F11", Key(0x7A), {0, 133}},
      {"F12", Key(0x7B), {0, 134}},
      {"Shift+F11", Key(0x7A, kShift), {0, 135}},
      {"Ctrl+F12", Key(0x7B, platform::kRightCtrl), {0, 138}},
      {"Alt+F12", Key(0x7B, platform::kRightAlt), {0, 140}},
      {"Up", Key(0x26, kEnhanced), {0, 72}},
      {"Down", Key(0x28), {0, 80}},
      {"Left", Key(0x25), {0, 75}},
      {"Right", Key(0x27), {0, 77}},
      {"Shift+Left is Left", Key(0x25, kShift), {0, 75}},
      {"Ctrl+Left", Key(0x25, kCtrl), {0, 115}},
      {"Ctrl+Right", Key(0x27, kCtrl), {0, 116}},
      {"Home", Key(0x24), {0, 71}},
      {"End", Key(0x23), {0, 79}},
      {"PgUp", Key(0x21), {0, 73}},
      {"PgDn", Key(0x22), {0, 81}},
      {"Ctrl+Home", Key(0x24, kCtrl), {0, 119}},
      {"Ctrl+End", Key(0x23, kCtrl), {0, 117}},
      {"Ctrl+PgUp", Key(0x21, kCtrl), {0, 132}},
      {"Ctrl+PgDn", Key(0x22, kCtrl), {0, 118}},
      {"Insert", Key(0x2D), {0, 82}},
      {"Delete", Key(0x2E, kEnhanced), {0, 83}},
      {"Shift+Tab", Key(0x09, kShift, u'\t'), {0, 15}},
      {"Ctrl+Up: none on the PC", Key(0x26, kCtrl), {}},
      {"Ctrl+Delete: none", Key(0x2E, kCtrl), {}},
      {"Alt+Left: none", Key(0x25, kAlt), {}},
      {"Number pad 7 with Num Lock types 7", Key(0x24, kNumLock, u'7'), {'7'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Codes(c.event), c.codes);
  }
}

// With Alt held the virtual key decides, not the character, so Alt+Shift+1 gives the same code as
// Alt+1 and Alt+q works without any character.
TEST(ConsoleKeys, AltWithLettersDigitsMinusAndEquals) {
  // Letters give their place on the keyboard, not in the alphabet: a is 30 and z is 44. The digits
  // run from 120 for 1 to 128 for 9, with 0 after them at 129, then minus and equals.
  const Case cases[] = {
      {"Alt+a", Key('A', kAlt, u'a'), {0, 30}},
      {"Alt+Shift+N", Key('N', kAlt | kShift, u'N'), {0, 49}},
      {"Alt+z", Key('Z', kAlt, u'z'), {0, 44}},
      {"Alt+1", Key('1', kAlt, u'1'), {0, 120}},
      {"Alt+9", Key('9', kAlt, u'9'), {0, 128}},
      {"Alt+0", Key('0', kAlt, u'0'), {0, 129}},
      {"Alt+Shift+1 (!) as Alt+1", Key('1', kAlt | kShift, u'!'), {0, 120}},
      {"Alt+Shift+- (_) as Alt+-", Key(0xBD, kAlt | kShift, u'_'), {0, 130}},
      {"Alt+-", Key(0xBD, kAlt, u'-'), {0, 130}},
      {"Alt+=", Key(0xBB, kAlt, u'='), {0, 131}},
      {"Alt+q without a character", Key('Q', kAlt), {0, 16}},
      {"Alt+comma: none", Key(0xBC, kAlt, u','), {}},
      {"Alt alone", Key(0x12, kAlt), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Codes(c.event), c.codes);
  }
}

TEST(ConsoleKeys, CharactersGiveTheirCodePage437Byte) {
  // A character outside the code page is dropped rather than replaced by another. The no-break
  // space gives FFh even with Ctrl and Shift held, and control characters pass with their own
  // value, Ctrl+Z as 26.
  const Case cases[] = {
      {"a", Key('A', 0, u'a'), {'a'}},
      {"Shift+a", Key('A', kShift, u'A'), {'A'}},
      {"space", Key(0x20, 0, u' '), {' '}},
      {"e acute", Key(0xDE, 0, u'\u00E9'), {0x82}},
      {"pound sign", Key('3', kShift, u'\u00A3'), {0x9C}},
      {"AltGr+q gives @ (German layout)", Key('Q', kAltGr, u'@'), {'@'}},
      {"AltGr+e gives the euro: not in 437", Key('E', kAltGr, u'\u20AC'), {}},
      {"no-break space", Key(0x20, kCtrl | kShift, u'\u00A0'), {0xFF}},
      {"Cyrillic: none in 437", Key('F', 0, u'\u0430'), {}},
      {"half a surrogate pair", Key(0, 0, u'\xD83D'), {}},
      {"Enter", Key(0x0D, 0, u'\r'), {13}},
      {"Escape", Key(0x1B, 0, u'\x1B'), {27}},
      {"Backspace", Key(0x08, 0, u'\b'), {8}},
      {"Tab", Key(0x09, 0, u'\t'), {9}},
      {"Ctrl+C is an ordinary key", Key('C', kCtrl, u'\x03'), {3}},
      {"Ctrl+Z", Key('Z', kCtrl, u'\x1A'), {26}},
      {"Ctrl+Alt+C: none", Key('C', kCtrl | kAlt, u'\x03'), {}},
      {"Shift alone", Key(0x10, kShift), {}},
      {"Caps Lock", Key(0x14), {}},
      {"Windows key", Key(0x5B), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Codes(c.event), c.codes);
  }
}

TEST(ConsoleKeys, ReleasesGiveNothingAndRepeatsRepeat) {
  ConsoleKeyEvent release = Key('A', 0, u'a');
  // The event still carries its character, so only the released state can be what silences it.
  release.down = false;
  EXPECT_EQ(Codes(release), std::vector<int>{});

  ConsoleKeyEvent held = Key(0x28);
  // The whole pair is repeated, so a 0 is never parted from its scan code.
  held.repeat = 3;
  EXPECT_EQ(Codes(held), (std::vector<int>{0, 80, 0, 80, 0, 80}));

  ConsoleKeyEvent zero = Key('X', 0, u'x');
  zero.repeat = 0;  // taken as one press
  EXPECT_EQ(Codes(zero), std::vector<int>{'x'});
}

}  // namespace
