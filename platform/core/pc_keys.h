// The codes the PC's keyboard service gives for its keys: one table that the
// terminal's key decoder (by escape sequence) and the Windows console's
// mapping (by virtual key) both look up, so that a key gives the same codes
// on either host.
#pragma once

#include <cstdint>
#include <deque>

namespace platform {

// The keys without a character that give 0 and a scan code.
enum class PcKey {
  kUp, kDown, kLeft, kRight, kHome, kEnd, kPageUp, kPageDown, kInsert, kDelete,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  kBackTab,  // Shift+Tab
};

// The modifier keys held with a key.
struct PcModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

// Function key `n` (1 to 12).
PcKey FunctionKey(int n);

// The scan code (given after a 0) of `key` with `mods`, or 0 where the PC's
// keyboard service has none for the combination. As on the PC, Alt outranks
// Ctrl and Ctrl outranks Shift:
//   F1-F10 59-68, Shift 84-93, Ctrl 94-103, Alt 104-113;
//   F11, F12 133/134, Shift 135/136, Ctrl 137/138, Alt 139/140;
//   Up, Down, Left, Right, Home, End, PgUp, PgDn, Insert, Delete
//   72/80/75/77/71/79/73/81/82/83, Shift the same, Ctrl+Left/Right/Home/
//   End/PgUp/PgDn 115/116/119/117/132/118 and no other Ctrl form, no Alt form;
//   Shift+Tab 15, no Ctrl or Alt form.
int PcKeyScan(PcKey key, PcModifiers mods);

// The scan code Alt gives with the key of character `c` on a US keyboard: a
// letter (either case) its key's scan code, 1 to 9 120-128, 0 129, - 130,
// = 131; with `shifted_forms`, also the shifted characters of those keys
// (! @ # $ % ^ & * ( ) _ +), since Shift changes nothing with Alt. 0 for
// any other character.
int AltScan(char32_t c, bool shifted_forms);

// Appends 0 and `scan`, the two codes of a key without a character.
void PushExtended(std::deque<std::uint8_t>& codes, int scan);

}  // namespace platform
