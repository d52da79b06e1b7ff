// The PC's key table, and the two hosts that look it up: the terminal's key
// decoder and the Windows console's mapping give the same codes for a key.
#include "platform/core/pc_keys.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <string>
#include <vector>

#include "platform/core/key_decoder.h"
#include "platform/windows/console_keys.h"

namespace {

using platform::PcKey;
using platform::PcModifiers;

// Designated initialisers must name the fields in the order the struct declares them: shift, then
// ctrl, then alt.
constexpr PcModifiers kPlain{};
constexpr PcModifiers kShift{.shift = true};
constexpr PcModifiers kCtrl{.ctrl = true};
constexpr PcModifiers kAlt{.alt = true};
constexpr PcModifiers kCtrlShift{.shift = true, .ctrl = true};
constexpr PcModifiers kAltCtrl{.ctrl = true, .alt = true};

TEST(PcKeys, ScanCodesWithModifiers) {
  struct Case {
    const char* name;
    PcKey key;
    PcModifiers mods;
    // 0 means that the key gives no code with these modifiers.
    int scan;
  };
  // For function keys Alt outranks Ctrl and Ctrl outranks Shift: F3 gives 96 with Ctrl and Shift
  // but 106 with Alt and Ctrl. F11 and F12 lie outside the runs of the first ten keys, in a range
  // of their own from 133 to 140. The cursor keys have separate Ctrl codes or none, and Down with
  // Shift is plain Down.
  const Case cases[] = {
      {"F1", PcKey::kF1, kPlain, 59},
      {"Shift+F10", PcKey::kF10, kShift, 93},
      {"Ctrl+F5", PcKey::kF5, kCtrl, 98},
      {"Alt+F2", PcKey::kF2, kAlt, 105},
      {"F11", PcKey::kF11, kPlain, 133},
      {"Shift+F12", PcKey::kF12, kShift, 136},
      {"Ctrl+F11", PcKey::kF11, kCtrl, 137},
      {"Alt+F12", PcKey::kF12, kAlt, 140},
      {"Ctrl+Shift+F3: Ctrl wins", PcKey::kF3, kCtrlShift, 96},
      {"Alt+Ctrl+F3: Alt wins", PcKey::kF3, kAltCtrl, 106},
      {"Up", PcKey::kUp, kPlain, 72},
      {"Shift+Down is Down", PcKey::kDown, kShift, 80},
      {"Ctrl+Up: none", PcKey::kUp, kCtrl, 0},
      {"Ctrl+Left", PcKey::kLeft, kCtrl, 115},
      {"Ctrl+Shift+Right", PcKey::kRight, kCtrlShift, 116},
      {"Ctrl+Home", PcKey::kHome, kCtrl, 119},
      {"Ctrl+End", PcKey::kEnd, kCtrl, 117},
      {"Ctrl+PgUp", PcKey::kPageUp, kCtrl, 132},
      {"Ctrl+PgDn", PcKey::kPageDown, kCtrl, 118},
      {"Insert", PcKey::kInsert, kPlain, 82},
      {"Ctrl+Delete: none", PcKey::kDelete, kCtrl, 0},
      {"Alt+Home: none", PcKey::kHome, kAlt, 0},
      {"Shift+Tab", PcKey::kBackTab, kShift, 15},
      {"Ctrl+Shift+Tab: none", PcKey::kBackTab, kCtrlShift, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::PcKeyScan(c.key, c.mods), c.scan);
  }
}

TEST(PcKeys, FunctionKeysCountFromOne) {
  // The argument is the number printed on the key, not an index from 0.
  EXPECT_EQ(platform::FunctionKey(1), PcKey::kF1);
  EXPECT_EQ(platform::FunctionKey(10), PcKey::kF10);
  EXPECT_EQ(platform::FunctionKey(12), PcKey::kF12);
}

TEST(PcKeys, AltScanCodesOfCharacters) {
  struct Case {
    char32_t c;
    int scan;          // plain forms only
    int with_shifted;  // the shifted forms of the top row as well
  };
  // Letters give one code whatever the flag. The flag matters to characters typed with Shift on
  // the top row: '!' shares the 1 key's code 120 when it is set and gives 0 when it is not.
  // Characters with no code, zero among them, give 0 either way.
  const Case cases[] = {
      {U'a', 30, 30}, {U'Q', 16, 16}, {U'm', 50, 50}, {U'z', 44, 44}, {U'1', 120, 120},
      {U'9', 128, 128}, {U'0', 129, 129}, {U'-', 130, 130}, {U'=', 131, 131},
      {U'!', 0, 120}, {U'(', 0, 128}, {U')', 0, 129}, {U'_', 0, 130}, {U'+', 0, 131},
      {U',', 0, 0}, {U'[', 0, 0}, {U' ', 0, 0}, {0, 0, 0}, {U'\u00E4', 0, 0},
  };
  for (const Case& c : cases) {
    // From C++20 on a char32_t cannot be streamed to a plain output stream, so the trace shows its
    // number, 33 for '!'.
    SCOPED_TRACE(static_cast<int>(c.c));
    EXPECT_EQ(platform::AltScan(c.c, false), c.scan);
    EXPECT_EQ(platform::AltScan(c.c, true), c.with_shifted);
  }
}

// ---- both hosts give the table's codes --------------------------------------

std::vector<int> FromTerminal(const std::string& bytes) {
  // Feeds all bytes at the same moment, then expires the decoder a second later, so that input
  // still held back is settled before the events are drained.
  platform::KeyDecoder decoder;
  std::deque<std::uint8_t> codes;
  const platform::KeyDecoder::Time now{};
  for (const char c : bytes) decoder.Feed(static_cast<std::uint8_t>(c), now);
  decoder.Expire(now + std::chrono::seconds(1));
  // Next fills the event and returns false once none is left. One key can append two codes, such
  // as 0 and 15 for Shift+Tab.
  for (platform::TerminalEvent event; decoder.Next(event);) platform::AppendCodes(event, codes);
  return std::vector<int>(codes.begin(), codes.end());
}

std::vector<int> FromConsole(std::uint16_t vk, PcModifiers mods) {
  platform::ConsoleKeyEvent event;
  event.virtual_key = vk;
  // The platform:: prefix is needed on kShift, since the bare name means the PcModifiers constant
  // above. Ctrl and Alt are tried with their left-hand bits only.
  event.control = (mods.shift ? platform::kShift : 0) | (mods.ctrl ? platform::kLeftCtrl : 0) |
                  (mods.alt ? platform::kLeftAlt : 0);
  std::deque<std::uint8_t> codes;
  platform::AppendPcCodes(event, codes);
  return std::vector<int>(codes.begin(), codes.end());
}

TEST(PcKeys, TerminalAndConsoleGiveTheSameCodes) {
  // Each key as xterm sends it with modifiers (CSI 1;m final, CSI n;m ~) and
  // by its Windows virtual key.
  struct Named {
    PcKey key;
    std::string xterm_number;  // "1" for the letter forms
    char final;
    std::uint16_t vk;
  };
  const Named keys[] = {
      {PcKey::kUp, "1", 'A', 0x26},      {PcKey::kDown, "1", 'B', 0x28},
      {PcKey::kRight, "1", 'C', 0x27},   {PcKey::kLeft, "1", 'D', 0x25},
      {PcKey::kHome, "1", 'H', 0x24},    {PcKey::kEnd, "1", 'F', 0x23},
      {PcKey::kInsert, "2", '~', 0x2D},  {PcKey::kDelete, "3", '~', 0x2E},
      {PcKey::kPageUp, "5", '~', 0x21},  {PcKey::kPageDown, "6", '~', 0x22},
      {PcKey::kF1, "1", 'P', 0x70},      {PcKey::kF2, "1", 'Q', 0x71},
      {PcKey::kF3, "1", 'R', 0x72},      {PcKey::kF4, "1", 'S', 0x73},
      {PcKey::kF5, "15", '~', 0x74},     {PcKey::kF6, "17", '~', 0x75},
      {PcKey::kF7, "18", '~', 0x76},     {PcKey::kF8, "19", '~', 0x77},
      {PcKey::kF9, "20", '~', 0x78},     {PcKey::kF10, "21", '~', 0x79},
      {PcKey::kF11, "23", '~', 0x7A},    {PcKey::kF12, "24", '~', 0x7B},
  };
  // The expected codes come from PcKeyScan itself, so this loop shows that both hosts agree with
  // the table; the table's own values are pinned by ScanCodesWithModifiers.
  for (const Named& named : keys) {
    for (int bits = 0; bits < 8; ++bits) {  // Shift 1, Alt 2, Ctrl 4, as xterm counts
      const PcModifiers mods{.shift = (bits & 1) != 0, .ctrl = (bits & 4) != 0,
                             .alt = (bits & 2) != 0};
      // The parameter is one more than the bits: Ctrl+Shift is 5 and is sent as 6, so Up becomes
      // ESC [1;6A. Without modifiers a 1 is still sent.
      const std::string sequence = "\x1b[" + named.xterm_number + ";" + std::to_string(1 + bits) +
                                   named.final;
      // Leaves out the escape byte, so the trace prints as plain text.
      SCOPED_TRACE(sequence.substr(1));
      std::vector<int> expected;
      // These keys arrive as two codes, 0 and then the scan code. Where the table has none, as for
      // Ctrl+Up, expected stays empty and both hosts must give nothing.
      if (const int scan = platform::PcKeyScan(named.key, mods)) expected = {0, scan};
      EXPECT_EQ(FromTerminal(sequence), expected);
      EXPECT_EQ(FromConsole(named.vk, mods), expected);
    }
  }
  // Shift+Tab stands apart from the loop because xterm sends it as CSI Z without a modifier
  // number, and Windows reports it as the Tab key, 0x09, with Shift held.
  EXPECT_EQ(FromTerminal("\x1b[Z"), (std::vector<int>{0, 15}));
  EXPECT_EQ(FromConsole(0x09, kShift), (std::vector<int>{0, 15}));
}

}  // namespace
