/*
 * Checks how keys from a terminal turn into the codes a DOS program would read, at three depths.
 * The first tables ask the mapping for single keys, the next feed DecodeKeys a list of keys in
 * place of wgetch, and the last send raw bytes through a PipeTerminal. An extended key is expected
 * as two codes, a 0 and then a scan code, other keys as plain codes. The random bytes at the end
 * have no expected codes; there only the form of the result is checked.
 */
#include "platform/key_map.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/pipe_terminal.h"

namespace {

struct KeyCase {
  const char* name;
  int key;
  std::vector<int> codes;
};

// A key with a count of 0 gives an empty vector, which is how the rows expecting {} check that a
// key has no code.
std::vector<int> Codes(const platform::DosKey& key) {
  return std::vector<int>(key.codes, key.codes + key.count);
}

TEST(KeyMap, TerminalKeysToPcCodes) {
  // The scan codes are not one unbroken run: F1 to F10 take 59 to 68, but F11 and F12 are 133 and
  // 134. Both 127 and 8 must give 8, as does KEY_BACKSPACE, while Enter (13) and ctrl-j (10) stay
  // apart.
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

namespace {

// The PC codes that DecodeKeys gives for keys as wgetch returns them.
std::vector<int> DecodeAll(std::vector<int> keys) {
  // The index stops at the end of the list, so however often the decoder asks again it gets ERR,
  // as from wgetch with no input waiting.
  std::size_t next = 0;
  std::deque<std::uint8_t> codes;
  platform::DecodeKeys([&] { return next < keys.size() ? keys[next++] : ERR; }, codes);
  return std::vector<int>(codes.begin(), codes.end());
}

TEST(KeyMap, EscapeThenLetterIsAnAltKeyElseEscapeAlone) {
  struct Case {
    const char* name;
    std::vector<int> keys;
    std::vector<int> codes;
  };
  const Case cases[] = {
      {"lone escape", {27}, {27}},
      {"alt-n", {27, 'n'}, {0, 49}},
      {"escape then enter", {27, '\r'}, {27, 13}},
      {"escape escape alt-q", {27, 27, 'q'}, {27, 0, 16}},
      {"escape then arrow", {27, KEY_LEFT}, {27, 0, 75}},
      {"resize is no key", {'a', KEY_RESIZE, 'b'}, {'a', 'b'}},
      {"ctrl-@ is the PC's 0 and 3", {0}, {0, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecodeAll(c.keys), c.codes);
  }
}

}  // namespace

namespace {

TEST(KeyMap, TerminalBytesThroughNcursesGivePcCodes) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<int> codes;
  };
  using namespace std::string_literals;
  // The nul row needs the s suffix: as a plain literal it would convert to an empty string and
  // send no byte at all.
  const Case cases[] = {
      {"text", "ab1", {'a', 'b', '1'}},
      {"enter and backspace", "\r\x7f\x08", {13, 8, 8}},
      {"cursor keys", "\x1b[A\x1b[B\x1b[D\x1b[C", {0, 72, 0, 80, 0, 75, 0, 77}},
      {"delete and insert", "\x1b[3~\x1b[2~", {0, 83, 0, 82}},
      {"F1 and F10", "\x1bOP\x1b[21~", {0, 59, 0, 68}},
      {"alt-n", "\x1bn", {0, 49}},
      {"escape alone", "\x1b", {27}},
      {"utf-8 e acute", "\xc3\xa9", {0xC3, 0xA9}},
      {"ctrl-c ctrl-z", "\x03\x1a", {3, 26}},
      {"nul", "\0"s, {0, 3}},
  };
  support::PipeTerminal terminal;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<int> codes = terminal.Decode(c.bytes);
    EXPECT_EQ(codes, c.codes);
    EXPECT_TRUE(support::IsPcKeySequence(codes));
  }
}

TEST(KeyMap, RandomBytesGiveOnlyWholePcKeys) {
  support::PipeTerminal terminal;
  // The seed is fixed and runs on from round to round, so the rounds differ but a failing one
  // comes back under the same number.
  std::uint32_t seed = 12345;
  for (int round = 0; round < 200; ++round) {
    std::string bytes;
    for (int i = 0; i < 24; ++i) {
      seed = seed * 1664525u + 1013904223u;
      // Mostly escape-sequence material, so that partial sequences are common.
      const char kAlphabet[] = "\x1b[O~;0123ABCDPQRSabz\x7f\r\x00\x03\xc3\xa9\xff";
      // The upper half of the seed picks the byte, because the low bits of such a generator repeat
      // quickly. The first step gives 87628868, shifted 1337, and 1337 % 27 is 14, the letter Q.
      // The sizeof counts past the nul inside the alphabet, and the 1 taken off is the closing
      // nul.
      bytes += kAlphabet[(seed >> 16) % (sizeof kAlphabet - 1)];
    }
    SCOPED_TRACE(round);
    EXPECT_TRUE(support::IsPcKeySequence(terminal.Decode(bytes)));
  }
}

}  // namespace
