// Browser key events to PC codes: the named keys and their modifiers, Alt by
// the physical key whatever the layout typed, Ctrl+letter, characters as
// their code page 437 bytes, pastes, and what gives nothing.
#include "platform/web/browser_keys.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

using platform::BrowserKeyEvent;

// One key event and the exact codes AppendBrowserKeyCodes must append for it; an empty list means
// that nothing is appended.
struct Case {
  const char* name;
  BrowserKeyEvent event;
  std::vector<int> codes;
};

// Takes the character the layout typed first and the physical key second; the flags follow in the
// order Shift, Ctrl, Alt, Meta, so a Ctrl case passes false, true.
BrowserKeyEvent Key(std::string_view key, std::string_view code, bool shift = false,
                    bool ctrl = false, bool alt = false, bool meta = false) {
  return BrowserKeyEvent{key, code, shift, ctrl, alt, meta};
}

TEST(BrowserKeys, EachKeyGivesThePcCodes) {
  // With Alt, a typed letter decides: KeyQ typing "a" gives 0, 30 and not the 16 of Alt+Q. Where
  // "¡" was typed, the physical Digit1 decides and gives 0, 120. Ctrl works alike: "w" typed on
  // KeyZ gives 23, its place in the alphabet, and a Cyrillic letter falls back to the key's place.
  // Ctrl and Alt together are AltGr, which types its character.
  const Case cases[] = {
      {"F1", Key("F1", "F1"), {0, 59}},
      {"Shift+F10", Key("F10", "F10", true), {0, 93}},
      {"Alt+F12", Key("F12", "F12", false, false, true), {0, 140}},
      {"Up", Key("ArrowUp", "ArrowUp"), {0, 72}},
      {"Ctrl+Left", Key("ArrowLeft", "ArrowLeft", false, true), {0, 115}},
      {"Delete", Key("Delete", "Delete"), {0, 83}},
      {"Shift+Tab", Key("Tab", "Tab", true), {0, 15}},
      {"Tab", Key("Tab", "Tab"), {9}},
      {"Enter", Key("Enter", "Enter"), {13}},
      {"keypad Enter", Key("Enter", "NumpadEnter"), {13}},
      {"Backspace", Key("Backspace", "Backspace"), {8}},
      {"Escape", Key("Escape", "Escape"), {27}},
      {"a", Key("a", "KeyA"), {'a'}},
      {"Shift+A", Key("A", "KeyA", true), {'A'}},
      {"space", Key(" ", "Space"), {' '}},
      {"é on a French layout: its code page 437 byte", Key("é", "Digit2"), {0x82}},
      {"AltGr+E on a German layout: €, which 437 lacks", Key("€", "KeyE", false, true, true), {}},
      {"AltGr+Q on a German layout: @", Key("@", "KeyQ", false, true, true), {'@'}},
      {"Ctrl+C", Key("c", "KeyC", false, true), {3}},
      {"Ctrl+J", Key("j", "KeyJ", false, true), {10}},
      {"Ctrl+W on an AZERTY layout: the letter typed, not the place", Key("w", "KeyZ", false, true),
       {23}},
      {"Ctrl with a Cyrillic layout: the key's place", Key("с", "KeyC", false, true), {3}},
      {"Alt+Q", Key("q", "KeyQ", false, false, true), {0, 16}},
      {"Alt+A on an AZERTY layout (the key of Q)", Key("a", "KeyQ", false, false, true), {0, 30}},
      {"Option+1 on a Mac types ¡: Alt+1", Key("¡", "Digit1", false, false, true), {0, 120}},
      {"Alt+0", Key("0", "Digit0", false, false, true), {0, 129}},
      {"Alt+-", Key("-", "Minus", false, false, true), {0, 130}},
      {"Alt+Shift+= is Alt+=", Key("+", "Equal", true, false, true), {0, 131}},
      {"Alt+comma: nothing", Key(",", "Comma", false, false, true), {}},
      {"Meta+C: the browser's", Key("c", "KeyC", false, false, false, true), {}},
      {"Shift alone", Key("Shift", "ShiftLeft", true), {}},
      {"a dead key", Key("Dead", "BracketLeft"), {}},
      {"F13: the PC has none", Key("F13", "F13"), {}},
      {"an emoji", Key("\xF0\x9F\x98\x80", ""), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case, because the codes are appended and those of an earlier key would
    // otherwise stay in front.
    std::deque<std::uint8_t> codes;
    platform::AppendBrowserKeyCodes(c.event, codes);
    EXPECT_EQ(std::vector<int>(codes.begin(), codes.end()), c.codes);
  }
}

TEST(BrowserKeys, APasteTypesItsCharactersAndNothingElse) {
  std::deque<std::uint8_t> codes;
  // CR, LF, Tab and Escape are dropped, but the "[A" behind the Escape stays as two plain
  // characters. Ç becomes 80h, while the stray FFh, which is not valid UTF-8, and the € give
  // nothing.
  platform::AppendPastedCodes("C:\\WP\r\n\tÇa\x1B[A\xFF€", codes);
  // The literal is split after \x80 because the "a" would otherwise be read as one more hex digit.
  EXPECT_EQ(std::string(codes.begin(), codes.end()), "C:\\WP\x80" "a[A");
}

}  // namespace
