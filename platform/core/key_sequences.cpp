/*
 * Turns the parts of a terminal's control sequence into a PC key by searching small constant
 * tables. A sequence without a key number is found by its opener and final byte together. One with
 * a number takes two lookups: the number gives the key, the final byte the modifiers. Nothing here
 * keeps state, and the pointers returned are to rows that last as long as the program.
 */
#include "platform/core/key_sequences.h"

namespace platform {

namespace {

constexpr PcModifiers kShift{.shift = true};
constexpr PcModifiers kCtrl{.ctrl = true};

// The search takes the first match, so a kEither row hides a later row with the same final byte.
// Keypad rows leave the key at its zero value, so a nonzero character must be tested before the
// key is used.
constexpr FinalRow kFinalRows[] = {
    // The cursor keys, Home, End, F1 to F4 (xterm, VT220, Linux): CSI A, CSI 1;5D ...
    {Opener::kEither, 'A', PcKey::kUp, {}, true},
    {Opener::kEither, 'B', PcKey::kDown, {}, true},
    {Opener::kEither, 'C', PcKey::kRight, {}, true},
    {Opener::kEither, 'D', PcKey::kLeft, {}, true},
    {Opener::kEither, 'H', PcKey::kHome, {}, true},
    {Opener::kEither, 'F', PcKey::kEnd, {}, true},
    {Opener::kEither, 'P', PcKey::kF1, {}, true},
    {Opener::kEither, 'Q', PcKey::kF2, {}, true},
    {Opener::kEither, 'R', PcKey::kF3, {}, true},
    {Opener::kEither, 'S', PcKey::kF4, {}, true},
    // Shift+Tab.
    {Opener::kCsi, 'Z', PcKey::kBackTab},
    // rxvt's arrows with a modifier: a to d, after CSI with Shift, after SS3
    // with Ctrl.
    {Opener::kCsi, 'a', PcKey::kUp, kShift},
    {Opener::kCsi, 'b', PcKey::kDown, kShift},
    {Opener::kCsi, 'c', PcKey::kRight, kShift},
    {Opener::kCsi, 'd', PcKey::kLeft, kShift},
    {Opener::kSs3, 'a', PcKey::kUp, kCtrl},
    {Opener::kSs3, 'b', PcKey::kDown, kCtrl},
    {Opener::kSs3, 'c', PcKey::kRight, kCtrl},
    {Opener::kSs3, 'd', PcKey::kLeft, kCtrl},
    // The keypad in application mode: Enter, Tab, =, the digits, * + , - . /
    {Opener::kSs3, 'M', {}, {}, false, 13},
    {Opener::kSs3, 'I', {}, {}, false, 9},
    {Opener::kSs3, 'X', {}, {}, false, '='},
    {Opener::kSs3, 'p', {}, {}, false, '0'},
    {Opener::kSs3, 'q', {}, {}, false, '1'},
    {Opener::kSs3, 'r', {}, {}, false, '2'},
    {Opener::kSs3, 's', {}, {}, false, '3'},
    {Opener::kSs3, 't', {}, {}, false, '4'},
    {Opener::kSs3, 'u', {}, {}, false, '5'},
    {Opener::kSs3, 'v', {}, {}, false, '6'},
    {Opener::kSs3, 'w', {}, {}, false, '7'},
    {Opener::kSs3, 'x', {}, {}, false, '8'},
    {Opener::kSs3, 'y', {}, {}, false, '9'},
    {Opener::kSs3, 'j', {}, {}, false, '*'},
    {Opener::kSs3, 'k', {}, {}, false, '+'},
    {Opener::kSs3, 'l', {}, {}, false, ','},
    {Opener::kSs3, 'm', {}, {}, false, '-'},
    {Opener::kSs3, 'n', {}, {}, false, '.'},
    {Opener::kSs3, 'o', {}, {}, false, '/'},
};

// With CSI 3 ^ the 3 gives Delete and this table adds Ctrl.
constexpr NumberedFinal kNumberedFinals[] = {
    {'~', {}, true},
    {'^', kCtrl, false},
    {'$', kShift, false},
    {'@', {.shift = true, .ctrl = true}, false},
};

}  // namespace

const FinalRow* FinalRowOf(Opener opener, std::uint8_t final) {
  for (const FinalRow& row : kFinalRows) {
    if (row.final == final && (row.opener == opener || row.opener == Opener::kEither)) return &row;
  }
  return nullptr;
}

const NumberedFinal* NumberedFinalOf(std::uint8_t final) {
  for (const NumberedFinal& form : kNumberedFinals) {
    if (form.final == final) return &form;
  }
  return nullptr;
}

// On false, key is left as it was, while shifted is always written.
bool NumberedKey(int number, PcKey& key, bool& shifted) {
  shifted = false;
  switch (number) {
    case 1: case 7: key = PcKey::kHome; return true;
    case 2: key = PcKey::kInsert; return true;
    case 3: key = PcKey::kDelete; return true;
    case 4: case 8: key = PcKey::kEnd; return true;
    case 5: key = PcKey::kPageUp; return true;
    case 6: key = PcKey::kPageDown; return true;
    case 11: case 12: case 13: case 14: case 15:
      key = FunctionKey(number - 10);
      return true;
    case 17: case 18: case 19: case 20: case 21:
      // The numbers skip 16, so the offset grows by one: 15 - 10 gives F5 and 17 - 11 gives F6. 16
      // and 22 match no case and end as false.
      key = FunctionKey(number - 11);
      return true;
    case 23: key = PcKey::kF11; return true;
    case 24: key = PcKey::kF12; return true;
    default: break;
  }
  // 27 and 30 are missing from the run, so the position in the table counts, not a subtraction: 29
  // is at index 3, and 3 + 3 gives Shift+F6. The loop's bound must match the table's length.
  constexpr int kShiftedF3To10[] = {25, 26, 28, 29, 31, 32, 33, 34};
  for (int i = 0; i < 8; ++i) {
    if (number == kShiftedF3To10[i]) {
      key = FunctionKey(3 + i);
      shifted = true;
      return true;
    }
  }
  return false;
}

}  // namespace platform
