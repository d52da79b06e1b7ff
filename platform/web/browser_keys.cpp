#include "platform/web/browser_keys.h"

#include <optional>

#include "platform/core/code_page.h"
#include "platform/core/pc_keys.h"
#include "platform/core/utf8.h"

namespace platform {

namespace {

// The keys without a character by their KeyboardEvent.key names.
struct NamedPcKey {
  std::string_view name;
  PcKey key;
};
constexpr NamedPcKey kNamedKeys[] = {
    {"ArrowUp", PcKey::kUp},     {"ArrowDown", PcKey::kDown},     {"ArrowLeft", PcKey::kLeft},
    {"ArrowRight", PcKey::kRight}, {"Home", PcKey::kHome},        {"End", PcKey::kEnd},
    {"PageUp", PcKey::kPageUp},  {"PageDown", PcKey::kPageDown},  {"Insert", PcKey::kInsert},
    {"Delete", PcKey::kDelete},
};

// Keys that type a control code.
struct ControlKey {
  std::string_view name;
  std::uint8_t code;
};
constexpr ControlKey kControlKeys[] = {
    {"Enter", 13}, {"Backspace", 8}, {"Tab", 9}, {"Escape", 27},
};

// The one character of `text`, or nothing when it holds none or more.
std::optional<char32_t> OnlyCharacter(std::string_view text) {
  std::size_t at = 0;
  char32_t c = 0;
  if (!NextUtf8(text, at, c) || at != text.size()) return std::nullopt;
  return c;
}

// The character of the key at physical place `code` on a US keyboard:
// "KeyQ" 'q', "Digit1" '1', "Minus" '-', "Equal" '='; 0 for any other key.
char PlaceCharacter(std::string_view code) {
  if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z') {
    return static_cast<char>(code[3] - 'A' + 'a');
  }
  if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9') {
    return code[5];
  }
  if (code == "Minus") return '-';
  if (code == "Equal") return '=';
  return 0;
}

// The character of the key of `event` for Alt and Ctrl: the letter, digit,
// - or = the layout typed, else that of the key's place (Option+1 on a Mac
// types ¡, where the PC's Alt+1 is meant).
char KeyCharacter(const BrowserKeyEvent& event) {
  if (event.key.size() == 1) {
    const char c = event.key[0];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '=') {
      return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
  }
  return PlaceCharacter(event.code);
}

// The PC key without a character of `event`; false when it is none (Tab
// counts only as Shift+Tab, alone of the modifiers).
bool NamedKey(const BrowserKeyEvent& event, PcModifiers mods, PcKey& key) {
  for (const NamedPcKey& named : kNamedKeys) {
    if (named.name != event.key) continue;
    key = named.key;
    return true;
  }
  const std::string_view name = event.key;
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F') {
    int n = 0;
    for (const char c : name.substr(1)) n = c >= '0' && c <= '9' ? n * 10 + (c - '0') : 99;
    if (n >= 1 && n <= 12) {
      key = FunctionKey(n);
      return true;
    }
  }
  if (name == "Tab" && mods.shift && !mods.ctrl && !mods.alt) {
    key = PcKey::kBackTab;
    return true;
  }
  return false;
}

// Appends the code page byte of typed character `c`; nothing for a
// control character or one the code page lacks.
void AppendCharacter(char32_t c, std::deque<std::uint8_t>& codes) {
  if (c < 0x20 || c == 0x7F) return;
  if (const std::optional<std::uint8_t> byte = UnicodeToCodePage(c)) {
    if (*byte != 0) codes.push_back(*byte);
  }
}

}  // namespace

void AppendBrowserKeyCodes(const BrowserKeyEvent& event, std::deque<std::uint8_t>& codes) {
  if (event.meta) return;  // the browser's and the system's own keys
  const PcModifiers mods{event.shift, event.ctrl, event.alt};
  if (PcKey key{}; NamedKey(event, mods, key)) {
    if (const int scan = PcKeyScan(key, mods)) PushExtended(codes, scan);
    return;
  }
  // AltGr comes as Ctrl and Alt together: the character it types counts.
  const bool alt_gr = mods.alt && mods.ctrl;
  if (mods.alt && !alt_gr) {
    if (const int alt_scan = AltScan(static_cast<char32_t>(KeyCharacter(event)), true)) {
      PushExtended(codes, alt_scan);
    }
    return;
  }
  if (mods.ctrl && !alt_gr) {
    const char letter = KeyCharacter(event);
    if (letter >= 'a' && letter <= 'z') codes.push_back(static_cast<std::uint8_t>(letter - 'a' + 1));
    return;
  }
  for (const ControlKey& control : kControlKeys) {
    if (control.name == event.key) {
      codes.push_back(control.code);
      return;
    }
  }
  if (const std::optional<char32_t> c = OnlyCharacter(event.key)) AppendCharacter(*c, codes);
}

void AppendPastedCodes(std::string_view text, std::deque<std::uint8_t>& codes) {
  std::size_t at = 0;
  while (at < text.size()) {
    char32_t c = 0;
    if (!NextUtf8(text, at, c)) {
      ++at;  // a byte that begins no character: skipped
      continue;
    }
    AppendCharacter(c, codes);
  }
}

}  // namespace platform
