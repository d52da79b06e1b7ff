// A browser's key events to the codes a PC keyboard gives: a character
// code, or 0 followed by a scan code. A plain function of the event's
// fields (KeyboardEvent.key, .code and the modifier flags), so that it needs
// no browser and its table runs with the native tests too.
#pragma once

#include <cstdint>
#include <deque>
#include <string_view>

namespace platform {

// The fields of a keydown event that decide its key.
struct BrowserKeyEvent {
  std::string_view key;   // KeyboardEvent.key: "a", "Enter", "ArrowUp", "Dead" ...
  std::string_view code;  // KeyboardEvent.code: the physical key, "KeyA", "Digit1" ...
  bool shift = false;
  bool ctrl = false;
  bool alt = false;       // Alt, or Option on a Mac
  bool meta = false;      // the Command or Windows key: the PC has none
};

// Appends the PC codes of `event` to `codes`: F1 to F12, the arrows, Home,
// End, PgUp, PgDn, Insert, Delete and Shift+Tab with their modifiers as the
// PC's table gives them (platform/core/pc_keys.h); Enter 13, Backspace 8,
// Tab 9, Escape 27; Ctrl+letter 1 to 26; Alt with a letter, a digit, - or =
// its Alt scan code (the layout's letter, else the physical key's: Option+1
// on a Mac types a character the PC's Alt+1 does not); a character typed
// (AltGr as well) its code page byte, and nothing where the code page has
// none. Keys with
// Meta, modifier keys alone, dead keys and keys the PC lacks give nothing.
void AppendBrowserKeyCodes(const BrowserKeyEvent& event, std::deque<std::uint8_t>& codes);

// Appends the codes of pasted `text` (UTF-8): its characters as typed, each
// as its code page byte; line ends, tabs and other control characters,
// and characters the code page lacks, give nothing, so that a paste never
// acts as Enter or a key (as a marked paste in a terminal).
void AppendPastedCodes(std::string_view text, std::deque<std::uint8_t>& codes);

}  // namespace platform
