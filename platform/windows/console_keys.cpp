#include "platform/windows/console_keys.h"

#include <algorithm>
#include <array>

#include "platform/core/cp437.h"

namespace platform {

namespace {

// A held key repeats at most this often in one event (a console that fell
// behind reports them together); more would only flood the fields.
constexpr int kMostRepeats = 32;

void Extended(std::deque<std::uint8_t>& codes, int scan) {
  codes.push_back(0);
  codes.push_back(static_cast<std::uint8_t>(scan));
}

// The scan codes of a to z, as Alt+letter gives them.
constexpr std::array<std::uint8_t, 26> kLetterScan = {30, 48, 46, 32, 18, 33, 34, 35, 23,
                                                      36, 37, 38, 50, 49, 24, 25, 16, 19,
                                                      31, 20, 22, 47, 17, 45, 21, 44};

// The scan code of Alt and `c`, or 0 where the PC has none.
int AltScan(char16_t c) {
  if (c >= u'a' && c <= u'z') return kLetterScan[c - u'a'];
  if (c >= u'A' && c <= u'Z') return kLetterScan[c - u'A'];
  if (c >= u'1' && c <= u'9') return 120 + (c - u'1');
  if (c == u'0') return 129;
  if (c == u'-') return 130;
  if (c == u'=') return 131;
  return 0;
}

// The character of a letter or digit key by its virtual key (Alt with a
// layout that gives no character), else 0.
char16_t KeyCharacter(std::uint16_t virtual_key) {
  if ((virtual_key >= '0' && virtual_key <= '9') || (virtual_key >= 'A' && virtual_key <= 'Z')) {
    return static_cast<char16_t>(virtual_key);
  }
  return 0;
}

// The PC code of a key without a character; false when the key is not one.
// `scan` is 0 where the PC has no code for the combination.
bool NamedKey(const ConsoleKeyEvent& event, bool alt, bool ctrl, bool shift, int& scan) {
  const std::uint16_t vk = event.virtual_key;
  if (vk >= kVkF1 && vk <= kVkF12) {
    const int n = vk - kVkF1;
    if (n < 10) {
      scan = alt ? 104 + n : ctrl ? 94 + n : shift ? 84 + n : 59 + n;
    } else {
      const int m = n - 10;
      scan = alt ? 139 + m : ctrl ? 137 + m : shift ? 135 + m : 133 + m;
    }
    return true;
  }
  struct Codes {
    std::uint16_t vk;
    int plain;
    int ctrl;  // 0: none
  };
  static constexpr Codes kCursorKeys[] = {
      {kVkUp, 72, 0},        {kVkDown, 80, 0},        {kVkLeft, 75, 115},
      {kVkRight, 77, 116},   {kVkHome, 71, 119},      {kVkEnd, 79, 117},
      {kVkPageUp, 73, 132},  {kVkPageDown, 81, 118},  {kVkInsert, 82, 0},
      {kVkDelete, 83, 0},
  };
  for (const Codes& key : kCursorKeys) {
    if (key.vk != vk) continue;
    // A number pad key with Num Lock on types its digit instead.
    if (event.unit != 0) return false;
    scan = alt ? 0 : ctrl ? key.ctrl : key.plain;
    return true;
  }
  if (vk == kVkTab && shift && !ctrl && !alt) {
    scan = 15;
    return true;
  }
  return false;
}

// The codes of one press of the key of `event`.
void AppendOnce(const ConsoleKeyEvent& event, std::deque<std::uint8_t>& codes) {
  const bool any_alt = (event.control & (kLeftAlt | kRightAlt)) != 0;
  const bool ctrl = (event.control & (kLeftCtrl | kRightCtrl)) != 0;
  const bool shift = (event.control & kShift) != 0;
  int scan = 0;
  if (NamedKey(event, any_alt, ctrl, shift, scan)) {
    if (scan != 0) Extended(codes, scan);
    return;
  }
  const char16_t unit = event.unit;
  // AltGr comes as Ctrl and Alt together: the character it types counts.
  const bool alt_gr = any_alt && ctrl;
  if (any_alt && !alt_gr) {
    const char16_t c = unit != 0 ? unit : KeyCharacter(event.virtual_key);
    if (const int alt_scan = AltScan(c)) Extended(codes, alt_scan);
    return;
  }
  if (unit == 0 || (unit >= 0xD800 && unit <= 0xDFFF)) return;  // no character of the BMP
  if (unit < 0x20 || unit == 0x7F) {
    if (alt_gr) return;  // Ctrl+Alt+letter: no PC code
    codes.push_back(static_cast<std::uint8_t>(unit));
    return;
  }
  if (const std::optional<std::uint8_t> byte = UnicodeToCp437(unit)) {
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
