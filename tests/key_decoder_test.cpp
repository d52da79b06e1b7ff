#include "platform/core/key_decoder.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <deque>
#include <string>
#include <vector>

#include "tests/support/pipe_terminal.h"

namespace {

using platform::KeyDecoder;
using std::chrono::milliseconds;
using namespace std::string_literals;

const KeyDecoder::Time kStart{};

// The decoder's keys as the PC codes a caller reads; its answers into
// `answers`, where given.
void TakeCodes(KeyDecoder& decoder, std::deque<std::uint8_t>& codes,
               std::vector<platform::TerminalReport>* answers = nullptr) {
  for (platform::TerminalEvent event; decoder.Next(event);) {
    if (event.kind == platform::TerminalEvent::Kind::kAnswer && answers != nullptr) {
      answers->push_back(event.answer);
    }
    platform::AppendCodes(event, codes);
  }
}

// Feed and Expire, each followed by taking the keys they gave.
void Feed(KeyDecoder& decoder, std::uint8_t byte, KeyDecoder::Time now,
          std::deque<std::uint8_t>& codes) {
  decoder.Feed(byte, now);
  TakeCodes(decoder, codes);
}
void Expire(KeyDecoder& decoder, KeyDecoder::Time now, std::deque<std::uint8_t>& codes) {
  decoder.Expire(now);
  TakeCodes(decoder, codes);
}

// Bytes that arrive together, `at_ms` after the start.
struct Burst {
  int at_ms;
  std::string bytes;
};

// The PC codes of `bursts`; then the clock is moved on past every deadline.
std::vector<int> Decode(const std::vector<Burst>& bursts) {
  KeyDecoder decoder;
  std::deque<std::uint8_t> codes;
  KeyDecoder::Time now = kStart;
  for (const Burst& burst : bursts) {
    now = kStart + milliseconds(burst.at_ms);
    for (const char c : burst.bytes) Feed(decoder, static_cast<std::uint8_t>(c), now, codes);
  }
  Expire(decoder, now + std::chrono::seconds(1), codes);
  return std::vector<int>(codes.begin(), codes.end());
}

// The PC codes of `bytes` arriving together.
std::vector<int> Decode(const std::string& bytes) { return Decode({{0, bytes}}); }

struct Case {
  const char* name;
  std::string bytes;
  std::vector<int> codes;
};

void ExpectCodes(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Decode(c.bytes), c.codes);
  }
}

TEST(KeyDecoder, SingleBytesKeepTodaysCodes) {
  ExpectCodes({
      {"letter", "a", {'a'}},
      {"tilde", "~", {'~'}},
      {"enter", "\r", {13}},
      {"ctrl-j", "\n", {10}},
      {"delete byte is backspace", "\x7f", {8}},
      {"ctrl-h is backspace", "\x08", {8}},
      {"tab", "\t", {9}},
      {"ctrl-c", "\x03", {3}},
      {"ctrl-z", "\x1a", {26}},
      {"escape alone", "\x1b", {27}},
      {"utf-8 e acute, code page 437's 82h", "\xc3\xa9", {0x82}},
      {"utf-8 U circumflex (no 437) with a continuation byte like CSI", "\xc3\x9b" "A", {'A'}},
      {"utf-8 A with ring above, 437's 8Fh", "\xc3\x85", {0x8F}},
      {"a byte that begins no UTF-8 character", "\xff", {}},
      {"a UTF-8 character cut short", "\xe2\x96x", {'x'}},
      {"ctrl-@ is the PC's 0 and 3", "\0"s, {0, 3}},
  });
}

TEST(KeyDecoder, KeysOfEveryTerminalGivePcCodes) {
  ExpectCodes({
      // xterm, tmux and screen, cursor keys in normal and application mode
      {"up", "\x1b[A", {0, 72}},
      {"down", "\x1b[B", {0, 80}},
      {"right", "\x1b[C", {0, 77}},
      {"left", "\x1b[D", {0, 75}},
      {"up, application mode", "\x1bOA", {0, 72}},
      {"left, application mode", "\x1bOD", {0, 75}},
      {"home and end", "\x1b[H\x1b[F", {0, 71, 0, 79}},
      {"home and end, application mode", "\x1bOH\x1bOF", {0, 71, 0, 79}},
      {"insert and delete", "\x1b[2~\x1b[3~", {0, 82, 0, 83}},
      {"page up and down", "\x1b[5~\x1b[6~", {0, 73, 0, 81}},
      {"F1 to F4", "\x1bOP\x1bOQ\x1bOR\x1bOS", {0, 59, 0, 60, 0, 61, 0, 62}},
      {"F5 F6 F10", "\x1b[15~\x1b[17~\x1b[21~", {0, 63, 0, 64, 0, 68}},
      {"F11 F12", "\x1b[23~\x1b[24~", {0, 133, 0, 134}},
      {"shift-tab", "\x1b[Z", {0, 15}},
      {"keypad enter", "\x1bOM", {13}},
      {"keypad digits and signs", "\x1bOp\x1bOy\x1bOk\x1bOm\x1bOn", {'0', '9', '+', '-', '.'}},
      // VT220, screen and the Linux console: Home and End by number
      {"home and end, VT220", "\x1b[1~\x1b[4~", {0, 71, 0, 79}},
      // the Linux console
      {"linux F1 and F5", "\x1b[[A\x1b[[E", {0, 59, 0, 63}},
      {"linux shift-F3 and shift-F10", "\x1b[25~\x1b[34~", {0, 86, 0, 93}},
      // rxvt
      {"rxvt home and end", "\x1b[7~\x1b[8~", {0, 71, 0, 79}},
      {"rxvt F1", "\x1b[11~", {0, 59}},
      // 8-bit forms
      {"C1 CSI up", "\x9b" "A", {0, 72}},
      {"C1 CSI delete", "\x9b" "3~", {0, 83}},
      {"C1 SS3 F1", "\x8f" "P", {0, 59}},
  });
}

TEST(KeyDecoder, ModifiersGiveThePcCodeOfTheCombinationOrNothing) {
  ExpectCodes({
      {"ctrl-left", "\x1b[1;5D", {0, 115}},
      {"ctrl-right", "\x1b[1;5C", {0, 116}},
      {"ctrl-home", "\x1b[1;5H", {0, 119}},
      {"ctrl-end", "\x1b[1;5F", {0, 117}},
      {"ctrl-page-up", "\x1b[5;5~", {0, 132}},
      {"ctrl-page-down", "\x1b[6;5~", {0, 118}},
      {"ctrl-shift-left is ctrl-left", "\x1b[1;6D", {0, 115}},
      {"shift-right is right", "\x1b[1;2C", {0, 77}},
      {"shift-up is up", "\x1b[1;2A", {0, 72}},
      {"shift-delete is delete", "\x1b[3;2~", {0, 83}},
      {"shift-F1", "\x1b[1;2P", {0, 84}},
      {"shift-F5", "\x1b[15;2~", {0, 88}},
      {"shift-F10", "\x1b[21;2~", {0, 93}},
      {"ctrl-F1", "\x1b[1;5P", {0, 94}},
      {"ctrl-F10", "\x1b[21;5~", {0, 103}},
      {"alt-F1", "\x1b[1;3P", {0, 104}},
      {"alt-F10", "\x1b[21;3~", {0, 113}},
      {"meta-F2 is alt-F2", "\x1b[1;9Q", {0, 105}},
      {"ctrl-shift-F2 is ctrl-F2", "\x1b[1;6Q", {0, 95}},
      {"ctrl-alt-F3 is alt-F3", "\x1b[1;7R", {0, 106}},
      {"shift-F11, ctrl-F12, alt-F12", "\x1b[23;2~\x1b[24;5~\x1b[24;3~", {0, 135, 0, 138, 0, 140}},
      {"old xterm shift-F1", "\x1bO2P", {0, 84}},
      {"old xterm ctrl-F4", "\x1bO5S", {0, 97}},
      {"alt-F1 as escape and F1", "\x1b\x1bOP", {0, 104}},
      {"rxvt alt-F5", "\x1b\x1b[15~", {0, 108}},
      {"rxvt shift-up and shift-left", "\x1b[a\x1b[d", {0, 72, 0, 75}},
      {"rxvt ctrl-left and ctrl-right", "\x1bOd\x1bOc", {0, 115, 0, 116}},
      {"rxvt ctrl-home, ctrl-end", "\x1b[7^\x1b[8^", {0, 119, 0, 117}},
      {"rxvt ctrl-page-up, ctrl-page-down", "\x1b[5^\x1b[6^", {0, 132, 0, 118}},
      {"rxvt ctrl-F1", "\x1b[11^", {0, 94}},
      {"rxvt shift-delete", "\x1b[3$", {0, 83}},
      // no PC code: nothing at all
      {"ctrl-up", "\x1b[1;5A", {}},
      {"ctrl-down", "\x1b[1;5B", {}},
      {"alt-left", "\x1b[1;3D", {}},
      {"alt-left as escape and left", "\x1b\x1b[D", {}},
      {"ctrl-delete", "\x1b[3;5~", {}},
      {"ctrl-insert", "\x1b[2;5~", {}},
      {"super-left", "\x1b[1;17D", {}},
      {"rxvt ctrl-up", "\x1bOa", {}},
      {"rxvt ctrl-delete", "\x1b[3^", {}},
      {"rxvt ctrl-shift-delete", "\x1b[3@", {}},
  });
}

// Each sequence is followed by "x": the sequence gives nothing and the x
// after it is typed as it is.
TEST(KeyDecoder, SequencesOfNoKeyAreTakenWhole) {
  ExpectCodes({
      {"unknown CSI final", "\x1b[99zx", {'x'}},
      {"VT220 F13 and up have no PC key", "\x1b[35~\x1b[99~x", {'x'}},
      {"CSI with an intermediate byte", "\x1b[1 qx", {'x'}},
      {"CSI private: SGR mouse report", "\x1b[<0;10;5Mx", {'x'}},
      {"CSI private: mode report", "\x1b[?1;2$yx", {'x'}},
      {"focus in", "\x1b[Ix", {'x'}},
      {"too many parameters", "\x1b[1;1;1;1;1;1;1;1;1;1;5Dx", {'x'}},
      {"unknown SS3 final", "\x1bOzx", {'x'}},
      {"keypad 5", "\x1bOEx", {'x'}},
      {"OSC ended by BEL", "\x1b]11;rgb:0000/0000/0000\x07x", {'x'}},
      {"OSC ended by ST", "\x1b]11;rgb:ffff/ffff/ffff\x1b\\x", {'x'}},
      {"OSC holding UTF-8 with byte 9C", "\x1b]2;\xc3\x9c\x07x", {'x'}},
      {"DCS", "\x1bP1+r636f6c6f7273=323536\x1b\\x", {'x'}},
      {"APC", "\x1b_Gi=1;OK\x1b\\x", {'x'}},
      {"PM and SOS", "\x1b^note\x1b\\\x1bXnote\x1b\\x", {'x'}},
      {"C1 OSC ended by C1 ST", "\x9d" "0;title\x9cx", {'x'}},
      {"C1 DCS", "\x90" "1$r0m\x9cx", {'x'}},
      {"a string cut off by a key", "\x1b]2;ab\x1b[Ax", {0, 72, 'x'}},
      {"a sequence cut off by Enter keeps the Enter", "\x1b[1;\rx", {13, 'x'}},
      {"a sequence cut off by a key", "\x1b[1;\x1b[Bx", {0, 80, 'x'}},
      // a terminal left reporting the mouse by another program
      {"mouse press and release", "\x1b[M 5,\x1b[M#5,x", {'x'}},
      {"mouse wheel", "\x1b[M`!!\x1b[Ma!!x", {'x'}},
      {"mouse report with UTF-8 positions", "\x1b[M \xc3\xa9\xc4\x80x", {'x'}},
      {"C1 CSI mouse report", "\x9bM 5,x", {'x'}},
      {"SGR mouse report", "\x1b[<0;5;3M\x1b[<0;5;3mx", {'x'}},
      {"a mouse report cut off by Enter keeps the Enter", "\x1b[M 5\rx", {13, 'x'}},
  });
}

// A marked paste types its text and nothing else: no Enter, Escape,
// Backspace or key from it, however it is split. A pause as long as a key
// sequence's ends a paste whose end mark was lost.
TEST(KeyDecoder, PasteTypesItsTextAlone) {
  struct TimedCase {
    const char* name;
    std::vector<Burst> bursts;
    std::vector<int> codes;
  };
  const TimedCase cases[] = {
      {"text", {{0, "\x1b[200~ab c\x1b[201~"}}, {'a', 'b', ' ', 'c'}},
      {"line ends, tab, backspace, escape and nul give nothing",
       {{0, "\x1b[200~a\r\nb\tc\x7f\x08\x1b\0\x1b[201~"s}},
       {'a', 'b', 'c'}},
      {"keys inside give nothing", {{0, "\x1b[200~a\x1b[A\x1bOP\x1b[1;5Db\x1b[201~"}}, {'a', 'b'}},
      {"UTF-8 text", {{0, "\x1b[200~\xc3\xa9\x1b[201~"}}, {0x82}},
      {"keys after the paste act", {{0, "\x1b[200~a\r\x1b[201~\r\x1b[A"}}, {'a', 13, 0, 72}},
      {"C1 marks", {{0, "\x9b" "200~a\rb\x9b" "201~\r"}}, {'a', 'b', 13}},
      {"split by the link",
       {{0, "\x1b[200~a"}, {400, "\r"}, {800, "b\x1b[20"}, {1200, "1~\r"}},
       {'a', 'b', 13}},
      {"end mark lost: a pause ends the paste",
       {{0, "\x1b[200~a\r"}, {500, "b\r"}},
       {'a', 'b', 13}},
  };
  for (const TimedCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Decode(c.bursts), c.codes);
  }
}

TEST(KeyDecoder, EscapeThenLetterIsAnAltKeyElseEscapeAlone) {
  ExpectCodes({
      {"alt-q", "\x1bq", {0, 16}},
      {"alt-p", "\x1bp", {0, 25}},
      {"alt-a", "\x1b" "a", {0, 30}},
      {"alt-l", "\x1bl", {0, 38}},
      {"alt-z", "\x1bz", {0, 44}},
      {"alt-m", "\x1bm", {0, 50}},
      {"alt-N upper", "\x1bN", {0, 49}},
      {"alt-P upper, no string", "\x1bP", {0, 25}},
      {"alt-X upper, no string", "\x1bX", {0, 45}},
      {"alt-O upper, no sequence", "\x1bO", {0, 24}},
      {"alt-1", "\x1b" "1", {0, 120}},
      {"alt-9", "\x1b" "9", {0, 128}},
      {"alt-0", "\x1b" "0", {0, 129}},
      {"alt-bracket starts a sequence: nothing", "\x1b[", {}},
      {"alt-close-bracket: no PC code", "\x1b]", {}},
      {"escape then enter at once is alt-enter: no PC code", "\x1b\r", {}},
      {"escape escape alt-q", "\x1b\x1bq", {27, 0, 16}},
      {"escape escape", "\x1b\x1b", {27, 27}},
  });
}

// Alt with the top row's minus and equals gives the PC's 0,130 and 0,131;
// with a key the PC has no Alt code for, nothing at all (not Escape, not
// the character). Shift makes no difference with Alt. Each is followed by
// "x", which types itself, but for the string introducers, which wait a
// moment to know whether a string follows.
TEST(KeyDecoder, AltWithPunctuationGivesThePcCodeOrNothing) {
  ExpectCodes({
      {"alt-minus", "\x1b-x", {0, 130, 'x'}},
      {"alt-equals", "\x1b=x", {0, 131, 'x'}},
      {"alt-underscore is alt-minus (no string follows)", "\x1b_", {0, 130}},
      {"alt-plus is alt-equals", "\x1b+x", {0, 131, 'x'}},
      {"alt-shift-1 is alt-1", "\x1b!x", {0, 120, 'x'}},
      {"alt-shift-0 is alt-0", "\x1b)x", {0, 129, 'x'}},
      {"alt-shift-6 is alt-6 (no string follows)", "\x1b^", {0, 125}},
      {"alt-comma", "\x1b,x", {'x'}},
      {"alt-period", "\x1b.x", {'x'}},
      {"alt-slash", "\x1b/x", {'x'}},
      {"alt-semicolon", "\x1b;x", {'x'}},
      {"alt-quote", "\x1b'x", {'x'}},
      {"alt-open-bracket", "\x1b[", {}},
      {"alt-close-bracket", "\x1b]", {}},
      {"alt-backslash", "\x1b\\x", {'x'}},
      {"alt-backquote", "\x1b`x", {'x'}},
      {"alt-shift-comma", "\x1b<x", {'x'}},
      {"alt-shift-backquote", "\x1b~x", {'x'}},
      {"alt-backspace as DEL", "\x1b\x7fx", {'x'}},
      {"alt-backspace as ctrl-h", "\x1b\x08x", {'x'}},
      {"alt-tab", "\x1b\tx", {'x'}},
      {"alt-enter", "\x1b\rx", {'x'}},
      // what a stock xterm sends for Alt+n: a character, not guessed at
      {"alt-n as an 8-bit character", "\xc3\xaex", {0x8C, 'x'}},
      {"alt-n as a Latin-1 byte, no UTF-8", "\xeex", {'x'}},
  });
}

// The terminal's answers to the questions asked at start give no key and
// are kept, in order, for the session; inside a paste they are text.
TEST(KeyDecoder, TerminalAnswersAreKeptNotTyped) {
  using Kind = platform::TerminalReport::Kind;
  struct ReportCase {
    const char* name;
    std::string bytes;
    std::vector<int> codes;
    std::vector<platform::TerminalReport> reports;
  };
  const ReportCase cases[] = {
      {"mode set, mode reset, device attributes",
       "a\x1b[?1036;1$y\x1b[?1007;2$yb\x1b[?64;1;2;22c",
       {'a', 'b'},
       {{Kind::kMode, 1036, 1}, {Kind::kMode, 1007, 2}, {Kind::kDeviceAttributes, 0, 0}}},
      {"xterm's device attributes, 32 parameter bytes",
       "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28cz", {'z'}, {{Kind::kDeviceAttributes, 0, 0}}},
      {"device attributes of 64 parameter bytes",
       "\x1b[?" + std::string("65;1;2;6;9;15;16;17;18;21;22;28;29;42;44;52;1;2;3;4;5;6;7;8;9;0") +
           "c",
       {},
       {{Kind::kDeviceAttributes, 0, 0}}},
      {"unknown mode", "\x1b[?1039;0$y", {}, {{Kind::kMode, 1039, 0}}},
      {"C1 CSI", "\x9b?1036;3$y", {}, {{Kind::kMode, 1036, 3}}},
      {"split by the link", "\x1b[?10", {}, {}},
      {"an ANSI mode answer is no private mode", "\x1b[4;2$y", {}, {}},
      {"a private report of another kind", "\x1b[?1;2$xx", {'x'}, {}},
      {"inside a paste: text", "\x1b[200~\x1b[?1036;1$y\x1b[201~", {}, {}},
  };
  for (const ReportCase& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDecoder decoder;
    std::deque<std::uint8_t> codes;
    std::vector<platform::TerminalReport> reports;
    for (const char b : c.bytes) decoder.Feed(static_cast<std::uint8_t>(b), kStart);
    decoder.Expire(kStart + std::chrono::seconds(1));
    TakeCodes(decoder, codes, &reports);
    EXPECT_EQ(std::vector<int>(codes.begin(), codes.end()), c.codes);
    EXPECT_EQ(reports, c.reports);
  }
}

// Keys and answers leave the decoder in one stream, in the order their
// bytes came.
TEST(KeyDecoder, KeysAndAnswersComeInOneStreamInTheirOrder) {
  using platform::TerminalEvent;
  KeyDecoder decoder;
  for (const char b : std::string("a\x1b[?1036;1$y\x1b[A\x1b[?64c")) {
    decoder.Feed(static_cast<std::uint8_t>(b), kStart);
  }
  std::vector<TerminalEvent> events;
  for (TerminalEvent event; decoder.Next(event);) events.push_back(event);
  TerminalEvent a;
  a.code = 'a';
  TerminalEvent mode;
  mode.kind = TerminalEvent::Kind::kAnswer;
  mode.answer = {platform::TerminalReport::Kind::kMode, 1036, 1};
  TerminalEvent up;
  up.scan = 72;
  TerminalEvent attributes;
  attributes.kind = TerminalEvent::Kind::kAnswer;
  attributes.answer = {platform::TerminalReport::Kind::kDeviceAttributes, 0, 0};
  EXPECT_EQ(events, (std::vector<TerminalEvent>{a, mode, up, attributes}));
}

TEST(KeyDecoder, BytesOfOneKeySplitByTheLinkStillMakeOneKey) {
  struct TimedCase {
    const char* name;
    std::vector<Burst> bursts;
    std::vector<int> codes;
  };
  const TimedCase cases[] = {
      {"up split after escape", {{0, "\x1b"}, {300, "[A"}}, {0, 72}},
      {"up split after the bracket", {{0, "\x1b["}, {300, "A"}}, {0, 72}},
      {"ctrl-left byte by byte, 450 ms apart",
       {{0, "\x1b"}, {450, "["}, {900, "1"}, {1350, ";"}, {1800, "5"}, {2250, "D"}},
       {0, 115}},
      {"F1 split after O", {{0, "\x1bO"}, {499, "P"}}, {0, 59}},
      {"an OSC string split", {{0, "\x1b]11;rgb:0/0/0"}, {300, "\x07x"}}, {'x'}},
      {"a mouse report split", {{0, "\x1b[M"}, {300, " 5"}, {600, ",x"}}, {'x'}},
      {"half a second apart: the start gives nothing, the rest is text",
       {{0, "\x1b[1;"}, {500, "5D"}},
       {'5', 'D'}},
      {"escape then letter at once: alt", {{0, "\x1b"}, {50, "n"}}, {0, 49}},
      {"escape then letter later: two keys", {{0, "\x1b"}, {150, "n"}}, {27, 'n'}},
      {"escape then letter after the window", {{0, "\x1b"}, {700, "n"}}, {27, 'n'}},
      {"escape, later left arrow", {{0, "\x1b"}, {200, "\x1b[D"}}, {27, 0, 75}},
      {"two escapes apart", {{0, "\x1b"}, {300, "\x1b"}}, {27, 27}},
      {"escape and P then text later: alt-p", {{0, "\x1bP"}, {200, "x"}}, {0, 25, 'x'}},
      {"escape and close bracket then text later: alt-]", {{0, "\x1b]"}, {200, "x"}}, {'x'}},
      {"escape then enter later: two keys", {{0, "\x1b"}, {150, "\r"}}, {27, 13}},
      {"escape then comma later: two keys", {{0, "\x1b"}, {150, ","}}, {27, ','}},
  };
  for (const TimedCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Decode(c.bursts), c.codes);
  }
}

// The caller waits for more input no longer than the deadline, and what is
// held is judged only once it has passed.
TEST(KeyDecoder, DeadlineSaysHowLongToWaitForTheRest) {
  KeyDecoder decoder;
  std::deque<std::uint8_t> codes;
  EXPECT_EQ(decoder.Deadline(), std::nullopt);

  Feed(decoder, 0x1B, kStart, codes);
  ASSERT_EQ(decoder.Deadline(), kStart + milliseconds(500));
  Expire(decoder, kStart + milliseconds(499), codes);
  EXPECT_TRUE(codes.empty()) << "a lone Escape is given only after the window";
  Expire(decoder, kStart + milliseconds(500), codes);
  EXPECT_EQ(std::vector<int>(codes.begin(), codes.end()), std::vector<int>{27});
  EXPECT_EQ(decoder.Deadline(), std::nullopt);

  // Each byte of a sequence moves the deadline on.
  codes.clear();
  Feed(decoder, '\x1b', kStart + milliseconds(1000), codes);
  Feed(decoder, '[', kStart + milliseconds(1400), codes);
  EXPECT_EQ(decoder.Deadline(), kStart + milliseconds(1900));
  Feed(decoder, '1', kStart + milliseconds(1800), codes);
  EXPECT_EQ(decoder.Deadline(), kStart + milliseconds(2300));
  Feed(decoder, '~', kStart + milliseconds(2200), codes);
  EXPECT_EQ(decoder.Deadline(), std::nullopt);
  EXPECT_EQ(std::vector<int>(codes.begin(), codes.end()), (std::vector<int>{0, 71}));

  // A string introducer waits only a moment for the string.
  codes.clear();
  Feed(decoder, '\x1b', kStart + milliseconds(3000), codes);
  Feed(decoder, 'P', kStart + milliseconds(3000), codes);
  EXPECT_EQ(decoder.Deadline(), kStart + milliseconds(3100));
}

// Bytes found waiting after the program was away from the input (drawing
// on a slow link, stopped) join the bytes held, although their deadline has
// passed meanwhile: no one watched it pass. Where the input was watched
// until the deadline, the bytes held are judged by it as usual.
TEST(KeyDecoder, BytesFoundAfterAnUnwatchedDeadlineJoinTheBytesHeld) {
  struct CatchUpCase {
    const char* name;
    std::string held;   // fed at 0
    int watched_ms;     // the input last seen empty
    std::string found;  // found waiting at 2000 ms
    std::vector<int> codes;
  };
  const CatchUpCase cases[] = {
      {"escape, then [A found", "\x1b", 0, "[A", {0, 72}},
      {"escape [, then A found", "\x1b[", 10, "A", {0, 72}},
      {"ctrl-left, its end found", "\x1b[1;", 0, "5D", {0, 115}},
      {"escape, then n found: alt-n", "\x1b", 0, "n", {0, 49}},
      {"escape watched past its deadline", "\x1b", 600, "[A", {27, '[', 'A'}},
      {"escape [ watched past its deadline", "\x1b[", 600, "A", {'A'}},
      {"nothing held", "x", 0, "[A", {'x', '[', 'A'}},
  };
  for (const CatchUpCase& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDecoder decoder;
    std::deque<std::uint8_t> codes;
    for (const char b : c.held) Feed(decoder, static_cast<std::uint8_t>(b), kStart, codes);
    const KeyDecoder::Time found_at = kStart + milliseconds(2000);
    decoder.CatchUp(kStart + milliseconds(c.watched_ms), found_at);
    for (const char b : c.found) Feed(decoder, static_cast<std::uint8_t>(b), found_at, codes);
    EXPECT_EQ(std::vector<int>(codes.begin(), codes.end()), c.codes);
  }
}

// Random bytes, mostly of sequences, at random times: only whole PC keys,
// and nothing stays held once the deadline has passed.
TEST(KeyDecoder, RandomBytesGiveOnlyWholePcKeys) {
  std::uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 16;
  };
  const char kAlphabet[] = "\x1b[O~;0123ABCDPQRSabz]\\\x07\x7f\r\x00\x03\xc3\xa9\x9b\x9c\x8f\xff^$@";
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    KeyDecoder decoder;
    std::deque<std::uint8_t> codes;
    KeyDecoder::Time now = kStart;
    for (int i = 0; i < 24; ++i) {
      now += milliseconds(next() % 4 == 0 ? next() % 700 : 0);
      Feed(decoder, static_cast<std::uint8_t>(kAlphabet[next() % (sizeof kAlphabet - 1)]), now, codes);
    }
    if (const auto deadline = decoder.Deadline()) Expire(decoder, *deadline, codes);
    EXPECT_EQ(decoder.Deadline(), std::nullopt);
    EXPECT_TRUE(support::IsPcKeySequence(std::vector<int>(codes.begin(), codes.end())));
  }
}

// ncurses, set up as the editor sets it up, hands the terminal's bytes to
// the decoder unchanged.
TEST(KeyDecoder, TerminalBytesThroughNcursesGivePcCodes) {
  const Case cases[] = {
      {"text", "ab1", {'a', 'b', '1'}},
      {"enter and backspace", "\r\x7f\x08", {13, 8, 8}},
      {"cursor keys", "\x1b[A\x1b[B\x1b[D\x1b[C", {0, 72, 0, 80, 0, 75, 0, 77}},
      {"delete and insert", "\x1b[3~\x1b[2~", {0, 83, 0, 82}},
      {"F1 and F10", "\x1bOP\x1b[21~", {0, 59, 0, 68}},
      {"ctrl-left and shift-F5", "\x1b[1;5D\x1b[15;2~", {0, 115, 0, 88}},
      {"an OSC string", "\x1b]11;rgb:0/0/0\x07", {}},
      {"alt-n", "\x1bn", {0, 49}},
      {"escape alone", "\x1b", {27}},
      {"utf-8 e acute", "\xc3\xa9", {0x82}},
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

// In a locale of one byte a character, its bytes type the code page bytes
// the table names, nothing where it names none; C1 controls stay controls.
TEST(KeyDecoder, LocaleBytesTypeTheirCodePageBytes) {
  std::array<std::uint8_t, 128> codes{};
  codes[0xE9 - 0x80] = 0x82;  // é
  KeyDecoder decoder;
  decoder.ReadLocaleBytes(codes);
  std::deque<std::uint8_t> typed;
  for (const char c : "\xe9\xa4x\x9b" "A"s) Feed(decoder, static_cast<std::uint8_t>(c), kStart, typed);
  EXPECT_EQ(std::vector<int>(typed.begin(), typed.end()), (std::vector<int>{0x82, 'x', 0, 72}));
}

}  // namespace
