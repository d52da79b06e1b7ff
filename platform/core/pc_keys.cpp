#include "platform/core/pc_keys.h"

#include <array>
#include <string_view>

namespace platform {

namespace {

// The codes of one key, in PcKey order; 0 where the PC has none.
struct KeyCodes {
  std::uint8_t plain;
  std::uint8_t shift;
  std::uint8_t ctrl;
  std::uint8_t alt;
};

constexpr std::array<KeyCodes, 23> kKeyCodes = {{
    {72, 72, 0, 0},       // Up
    {80, 80, 0, 0},       // Down
    {75, 75, 115, 0},     // Left
    {77, 77, 116, 0},     // Right
    {71, 71, 119, 0},     // Home
    {79, 79, 117, 0},     // End
    {73, 73, 132, 0},     // PgUp
    {81, 81, 118, 0},     // PgDn
    {82, 82, 0, 0},       // Insert
    {83, 83, 0, 0},       // Delete
    {59, 84, 94, 104},    // F1
    {60, 85, 95, 105},    // F2
    {61, 86, 96, 106},    // F3
    {62, 87, 97, 107},    // F4
    {63, 88, 98, 108},    // F5
    {64, 89, 99, 109},    // F6
    {65, 90, 100, 110},   // F7
    {66, 91, 101, 111},   // F8
    {67, 92, 102, 112},   // F9
    {68, 93, 103, 113},   // F10
    {133, 135, 137, 139}, // F11
    {134, 136, 138, 140}, // F12
    {15, 15, 0, 0},       // Shift+Tab
}};
static_assert(kKeyCodes.size() == static_cast<std::size_t>(PcKey::kBackTab) + 1);

// Scan codes of the letters a to z, as Alt+letter gives them.
constexpr std::array<std::uint8_t, 26> kLetterScan = {30, 48, 46, 32, 18, 33, 34, 35, 23,
                                                      36, 37, 38, 50, 49, 24, 25, 16, 19,
                                                      31, 20, 22, 47, 17, 45, 21, 44};

// The keys of the top row that Alt gives codes for, from 1 to =, with their
// Alt scan codes 120 to 131: plain, then shifted (a US keyboard).
constexpr std::u32string_view kTopRow = U"1234567890-=";
constexpr std::u32string_view kTopRowShifted = U"!@#$%^&*()_+";

}  // namespace

PcKey FunctionKey(int n) { return static_cast<PcKey>(static_cast<int>(PcKey::kF1) + n - 1); }

int PcKeyScan(PcKey key, PcModifiers mods) {
  const KeyCodes& codes = kKeyCodes[static_cast<std::size_t>(key)];
  if (mods.alt) return codes.alt;
  if (mods.ctrl) return codes.ctrl;
  if (mods.shift) return codes.shift;
  return codes.plain;
}

int AltScan(char32_t c, bool shifted_forms) {
  if (c >= U'a' && c <= U'z') return kLetterScan[c - U'a'];
  if (c >= U'A' && c <= U'Z') return kLetterScan[c - U'A'];
  if (c == 0) return 0;
  std::size_t i = kTopRow.find(c);
  if (i == std::u32string_view::npos && shifted_forms) i = kTopRowShifted.find(c);
  return i == std::u32string_view::npos ? 0 : 120 + static_cast<int>(i);
}

void PushExtended(std::deque<std::uint8_t>& codes, int scan) {
  codes.push_back(0);
  codes.push_back(static_cast<std::uint8_t>(scan));
}

}  // namespace platform
