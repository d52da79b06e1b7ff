// Windows console key events to the codes a PC keyboard gives: a character
// code, or 0 followed by a scan code. A plain function of the event's
// fields, so that it needs no console (and builds on any system).
#pragma once

#include <cstdint>
#include <deque>

namespace platform {

// The fields of a console key event (KEY_EVENT_RECORD) that decide its key.
struct ConsoleKeyEvent {
  bool down = true;             // bKeyDown: releases give nothing
  std::uint16_t repeat = 1;     // wRepeatCount: a held key, this many times
  std::uint16_t virtual_key = 0;
  std::uint16_t scan = 0;       // wVirtualScanCode (not used: layouts differ)
  char16_t unit = 0;            // uChar.UnicodeChar: the character typed, or 0
  std::uint32_t control = 0;    // dwControlKeyState
};

// dwControlKeyState bits, as the console sets them.
inline constexpr std::uint32_t kRightAlt = 0x0001;
inline constexpr std::uint32_t kLeftAlt = 0x0002;
inline constexpr std::uint32_t kRightCtrl = 0x0004;
inline constexpr std::uint32_t kLeftCtrl = 0x0008;
inline constexpr std::uint32_t kShift = 0x0010;

// Virtual key codes of the keys without a character.
inline constexpr std::uint16_t kVkTab = 0x09;
inline constexpr std::uint16_t kVkPageUp = 0x21;
inline constexpr std::uint16_t kVkPageDown = 0x22;
inline constexpr std::uint16_t kVkEnd = 0x23;
inline constexpr std::uint16_t kVkHome = 0x24;
inline constexpr std::uint16_t kVkLeft = 0x25;
inline constexpr std::uint16_t kVkUp = 0x26;
inline constexpr std::uint16_t kVkRight = 0x27;
inline constexpr std::uint16_t kVkDown = 0x28;
inline constexpr std::uint16_t kVkInsert = 0x2D;
inline constexpr std::uint16_t kVkDelete = 0x2E;
inline constexpr std::uint16_t kVkF1 = 0x70;
inline constexpr std::uint16_t kVkF12 = 0x7B;

// Appends the PC codes of `event` to `codes`, once for each repeat: F1 to
// F12, the arrows, Home, End, PgUp, PgDn, Insert, Delete and Shift+Tab with
// their modifiers as the PC's table gives them (platform/core/pc_keys.h);
//   Alt+letter, Alt+digit, Alt+- and Alt+= their Alt scan codes, Alt with
//   any other character nothing; a character typed (AltGr, Ctrl+Alt, as well)
//   its code page byte, a control character (Enter, Escape, Ctrl+C ...)
//   itself, and nothing where the code page has no glyph for it.
// Releases, modifier keys alone and keys the PC lacks give nothing.
void AppendPcCodes(const ConsoleKeyEvent& event, std::deque<std::uint8_t>& codes);

}  // namespace platform
