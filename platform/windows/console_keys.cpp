#include "platform/windows/console_keys.h"

#include <algorithm>

#include "platform/core/code_page.h"
#include "platform/core/pc_keys.h"

namespace platform {

namespace {

// A held key repeats at most this often in one event (a console that fell
// behind reports them together); more would only flood the fields.
constexpr int kMostRepeats = 32;

// The character of a letter or digit key by its virtual key (Alt with a
// layout that gives no character), else 0.
char16_t KeyCharacter(std::uint16_t virtual_key) {
  if ((virtual_key >= '0' && virtual_key <= '9') || (virtual_key >= 'A' && virtual_key <= 'Z')) {
    return static_cast<char16_t>(virtual_key);
  }
  return 0;
}

// The cursor keys by their virtual keys.
struct CursorKey {
  std::uint16_t vk;
  PcKey key;
};
constexpr CursorKey kCursorKeys[] = {
    {kVkUp, PcKey::kUp},         {kVkDown, PcKey::kDown},         {kVkLeft, PcKey::kLeft},
    {kVkRight, PcKey::kRight},   {kVkHome, PcKey::kHome},         {kVkEnd, PcKey::kEnd},
    {kVkPageUp, PcKey::kPageUp}, {kVkPageDown, PcKey::kPageDown}, {kVkInsert, PcKey::kInsert},
    {kVkDelete, PcKey::kDelete},
};

// The PC key without a character of `event`; false when the key is not one
// (Tab counts only as Shift+Tab, alone of the modifiers).
bool NamedKey(const ConsoleKeyEvent& event, PcModifiers mods, PcKey& key) {
  const std::uint16_t vk = event.virtual_key;
  if (vk >= kVkF1 && vk <= kVkF12) {
    key = FunctionKey(1 + (vk - kVkF1));
    return true;
  }
  for (const CursorKey& cursor : kCursorKeys) {
    if (cursor.vk != vk) continue;
    // A number pad key with Num Lock on types its digit instead.
    if (event.unit != 0) return false;
    key = cursor.key;
    return true;
  }
  if (vk == kVkTab && mods.shift && !mods.ctrl && !mods.alt) {
    key = PcKey::kBackTab;
    return true;
  }
  return false;
}

// The codes of one press of the key of `event`.
void AppendOnce(const ConsoleKeyEvent& event, std::deque<std::uint8_t>& codes) {
  PcModifiers mods;
  mods.alt = (event.control & (kLeftAlt | kRightAlt)) != 0;
  mods.ctrl = (event.control & (kLeftCtrl | kRightCtrl)) != 0;
  mods.shift = (event.control & kShift) != 0;
  if (PcKey key{}; NamedKey(event, mods, key)) {
    if (const int scan = PcKeyScan(key, mods)) PushExtended(codes, scan);
    return;
  }
  const char16_t unit = event.unit;
  // AltGr comes as Ctrl and Alt together: the character it types counts.
  const bool alt_gr = mods.alt && mods.ctrl;
  if (mods.alt && !alt_gr) {
    const char16_t c = unit != 0 ? unit : KeyCharacter(event.virtual_key);
    // Shift changes nothing with Alt, as on the PC: Alt+Shift+1 is Alt+1.
    if (const int alt_scan = AltScan(c, true)) PushExtended(codes, alt_scan);
    return;
  }
  if (unit == 0 || (unit >= 0xD800 && unit <= 0xDFFF)) return;  // no character of the BMP
  if (unit < 0x20 || unit == 0x7F) {
    if (alt_gr) return;  // Ctrl+Alt+letter: no PC code
    codes.push_back(static_cast<std::uint8_t>(unit));
    return;
  }
  if (const std::optional<std::uint8_t> byte = UnicodeToCodePage(unit)) {
    if (*byte != 0) codes.push_back(*byte);
  }
}

}  // namespace

void AppendPcCodes(const ConsoleKeyEvent& event, std::deque<std::uint8_t>& codes) {
  if (!event.down) return;
  const int times = std::clamp<int>(event.repeat, 1, kMostRepeats);
  for (int i = 0; i < times; ++i) AppendOnce(event, codes);
}

}  // namespace platform
