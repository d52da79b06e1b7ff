#include "platform/key_map.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

struct KeyCase {
  const char* name;
  int key;
  std::vector<int> codes;
};

std::vector<int> Codes(const platform::DosKey& key) {
  return std::vector<int>(key.codes, key.codes + key.count);
}

TEST(KeyMap, TerminalKeysToPcCodes) {
  const KeyCase cases[] = {
      {"letter", 'a', {'a'}},
      {"tilde", '~', {'~'}},
      {"enter", '\r', {13}},
      {"keypad enter", KEY_ENTER, {13}},
      {"ctrl-j", '\n', {10}},
      {"delete byte is backspace", 127, {8}},
      {"ctrl-h is backspace", 8, {8}},
      {"backspace key", KEY_BACKSPACE, {8}},
      {"tab", '\t', {9}},
      {"ctrl-c", 3, {3}},
      {"ctrl-z", 26, {26}},
      {"escape", 27, {27}},
      {"utf-8 byte", 0xC3, {0xC3}},
      {"up", KEY_UP, {0, 72}},
      {"down", KEY_DOWN, {0, 80}},
      {"left", KEY_LEFT, {0, 75}},
      {"right", KEY_RIGHT, {0, 77}},
      {"home", KEY_HOME, {0, 71}},
      {"end", KEY_END, {0, 79}},
      {"page up", KEY_PPAGE, {0, 73}},
      {"page down", KEY_NPAGE, {0, 81}},
      {"insert", KEY_IC, {0, 82}},
      {"delete", KEY_DC, {0, 83}},
      {"F1", KEY_F(1), {0, 59}},
      {"F10", KEY_F(10), {0, 68}},
      {"F11", KEY_F(11), {0, 133}},
      {"F12", KEY_F(12), {0, 134}},
      {"shift-tab", KEY_BTAB, {0, 15}},
      {"mouse has no code", KEY_MOUSE, {}},
      {"F13 has no code", KEY_F(13), {}},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Codes(platform::DosCodesForKey(c.key)), c.codes);
  }
}

TEST(KeyMap, AltKeysToScanCodes) {
  const KeyCase cases[] = {
      {"alt-q", 'q', {0, 16}}, {"alt-p", 'p', {0, 25}}, {"alt-a", 'a', {0, 30}},
      {"alt-l", 'l', {0, 38}}, {"alt-z", 'z', {0, 44}}, {"alt-m", 'm', {0, 50}},
      {"alt-N upper", 'N', {0, 49}}, {"alt-1", '1', {0, 120}}, {"alt-9", '9', {0, 128}},
      {"alt-0", '0', {0, 129}}, {"alt-bracket is none", '[', {}}, {"alt-enter is none", '\r', {}},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Codes(platform::DosCodesForAltKey(c.key)), c.codes);
  }
}

}  // namespace
