#include "platform/core/key_decoder.h"

#include <string_view>

#include "platform/core/pc_keys.h"
#include "platform/core/utf8.h"

namespace platform {

namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kBel = 0x07;
constexpr std::size_t kMostParameterBytes = 16;  // "1;5" ... with room to spare
// A terminal's answer (CSI ? ...) may be longer: xterm's device attributes
// take 32 bytes, and a terminal that names many features more.
constexpr std::size_t kMostAnswerBytes = 256;
constexpr std::size_t kMostReports = 16;  // answers kept until the caller takes them

// ---- keys and their PC codes ------------------------------------------------

using Key = PcKey;

// Modifier keys held with a key, as xterm counts them: 1 + Shift 1 + Alt 2
// + Ctrl 4 + Meta 8. Meta is taken as Alt; anything beyond (Super, Hyper)
// makes a combination no PC gives.
struct Modifiers : PcModifiers {
  bool other = false;
};

Modifiers FromXterm(int value) {
  Modifiers mods;
  if (value <= 1) return mods;
  const int bits = value - 1;
  mods.shift = (bits & 1) != 0;
  mods.alt = (bits & (2 | 8)) != 0;
  mods.ctrl = (bits & 4) != 0;
  mods.other = bits >= 16;
  return mods;
}

// Keys that give nothing with Alt on the PC: punctuation (plain and shifted),
// Backspace (DEL or ^H), Tab and Enter.
constexpr std::string_view kAltGivesNothing = ",./;'[]\\`<>?:\"{}|~\x7f\x08\t\r";

// The key of a VT220 number, as in CSI 3 ~ (Delete); false for none. The
// Linux console and rxvt send Shift+F3 to Shift+F10 as the VT220's F13 to
// F20 (25 to 34), which is all a PC makes of those numbers.
bool NumberedKey(int number, Key& key, bool& shifted) {
  shifted = false;
  switch (number) {
    case 1: case 7: key = Key::kHome; return true;
    case 2: key = Key::kInsert; return true;
    case 3: key = Key::kDelete; return true;
    case 4: case 8: key = Key::kEnd; return true;
    case 5: key = Key::kPageUp; return true;
    case 6: key = Key::kPageDown; return true;
    case 11: case 12: case 13: case 14: case 15:
      key = FunctionKey(number - 10);
      return true;
    case 17: case 18: case 19: case 20: case 21:
      key = FunctionKey(number - 11);
      return true;
    case 23: key = Key::kF11; return true;
    case 24: key = Key::kF12; return true;
    default: break;
  }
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

// The sequences that name a key by their final byte: after CSI, after SS3
// or after either; the key, or instead a character of the keypad; the
// modifiers the form itself means; whether xterm's modifier number may come
// before the final byte after CSI (after SS3, old xterm's, it always may).
// A terminal's variant of a key is one more row.
enum class Opener : std::uint8_t { kCsi, kSs3, kEither };
struct FinalRow {
  Opener opener;
  std::uint8_t final;
  Key key;
  PcModifiers with = {};
  bool numbers = false;
  std::uint8_t character = 0;
};

constexpr PcModifiers kShift{.shift = true};
constexpr PcModifiers kCtrl{.ctrl = true};

constexpr FinalRow kFinalRows[] = {
    // The cursor keys, Home, End, F1 to F4 (xterm, VT220, Linux): CSI A, CSI 1;5D ...
    {Opener::kEither, 'A', Key::kUp, {}, true},
    {Opener::kEither, 'B', Key::kDown, {}, true},
    {Opener::kEither, 'C', Key::kRight, {}, true},
    {Opener::kEither, 'D', Key::kLeft, {}, true},
    {Opener::kEither, 'H', Key::kHome, {}, true},
    {Opener::kEither, 'F', Key::kEnd, {}, true},
    {Opener::kEither, 'P', Key::kF1, {}, true},
    {Opener::kEither, 'Q', Key::kF2, {}, true},
    {Opener::kEither, 'R', Key::kF3, {}, true},
    {Opener::kEither, 'S', Key::kF4, {}, true},
    // Shift+Tab.
    {Opener::kCsi, 'Z', Key::kBackTab},
    // rxvt's arrows with a modifier: a to d, after CSI with Shift, after SS3
    // with Ctrl.
    {Opener::kCsi, 'a', Key::kUp, kShift},
    {Opener::kCsi, 'b', Key::kDown, kShift},
    {Opener::kCsi, 'c', Key::kRight, kShift},
    {Opener::kCsi, 'd', Key::kLeft, kShift},
    {Opener::kSs3, 'a', Key::kUp, kCtrl},
    {Opener::kSs3, 'b', Key::kDown, kCtrl},
    {Opener::kSs3, 'c', Key::kRight, kCtrl},
    {Opener::kSs3, 'd', Key::kLeft, kCtrl},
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

// The row of `final` after `opener` (CSI or SS3); nullptr for none.
const FinalRow* FinalRowOf(Opener opener, std::uint8_t final) {
  for (const FinalRow& row : kFinalRows) {
    if (row.final == final && (row.opener == opener || row.opener == Opener::kEither)) return &row;
  }
  return nullptr;
}

// The final bytes after a VT220 key number (CSI 3 ~): xterm's, whose
// modifier number may follow the key's, and rxvt's forms with Ctrl, Shift,
// or both.
struct NumberedFinal {
  std::uint8_t final;
  PcModifiers with;
  bool numbers;
};
constexpr NumberedFinal kNumberedFinals[] = {
    {'~', {}, true},
    {'^', kCtrl, false},
    {'$', kShift, false},
    {'@', {.shift = true, .ctrl = true}, false},
};

// Up to three numbers of a parameter string "n;m;..."; an empty one is 0.
struct Numbers {
  int values[3] = {};
  int count = 0;
};

Numbers ParseNumbers(const std::string& text) {
  Numbers numbers;
  if (text.empty()) return numbers;
  numbers.count = 1;
  for (const char c : text) {
    if (c == ';' || c == ':') {
      if (numbers.count == 3) break;
      ++numbers.count;
    } else if (c >= '0' && c <= '9') {
      int& value = numbers.values[numbers.count - 1];
      if (value < 10000) value = value * 10 + (c - '0');
    }
  }
  return numbers;
}

bool IsFinal(std::uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }
bool IsParameter(std::uint8_t byte) { return byte >= 0x30 && byte <= 0x3F; }
bool IsIntermediate(std::uint8_t byte) { return byte >= 0x20 && byte <= 0x2F; }

// The UTF-8 continuation bytes that follow lead byte `byte` (none after a
// byte that begins no character).
int ContinuationsAfter(std::uint8_t byte) {
  const std::size_t length = Utf8Length(byte);
  return length > 1 ? static_cast<int>(length) - 1 : 0;
}

// Keeps of `codes` from index `from` on only the characters of text: a
// paste types its text, never a key or a control character.
void KeepText(std::deque<std::uint8_t>& codes, std::size_t from) {
  std::size_t kept = from;
  for (std::size_t i = from; i < codes.size(); ++i) {
    if (codes[i] == 0) {
      ++i;  // 0 and a scan code: a key
    } else if (codes[i] >= 0x20) {
      codes[kept++] = codes[i];
    }
  }
  codes.resize(kept);
}

}  // namespace

// ---- the decoder ------------------------------------------------------------

std::optional<KeyDecoder::Time> KeyDecoder::Deadline() const {
  // A paste comes in one burst: a pause as long ends it, should its end mark
  // be lost, and judges what it left held.
  if (pasting_) return pasted_at_ + kSequenceGap;
  switch (state_) {
    case State::kGround: return std::nullopt;
    case State::kEscape: return escape_at_ + kSequenceGap;
    case State::kStringStart: return last_ + kAltGap;
    default: return last_ + kSequenceGap;
  }
}

void KeyDecoder::Expire(Time now, std::deque<std::uint8_t>& codes) {
  const std::optional<Time> deadline = Deadline();
  if (!deadline || now < *deadline) return;
  const std::size_t from = codes.size();
  switch (state_) {
    case State::kEscape:
      if (doubled_) codes.push_back(27);
      codes.push_back(27);
      break;
    case State::kStringStart:  // Escape and P, X, ] ... typed: Alt and that key
      if (!PushAlt(introducer_, codes)) {
        codes.push_back(27);
        codes.push_back(introducer_);
      }
      break;
    case State::kSs3:  // Escape and O typed: Alt+O
      if (seven_bit_ && parameters_.empty() && intermediate_ == 0) {
        if (alt_) codes.push_back(27);
        PushAlt('O', codes);
      }
      break;
    default:  // an unfinished sequence, string or report gives nothing
      break;
  }
  if (pasting_) {
    KeepText(codes, from);
    pasting_ = false;
  }
  state_ = State::kGround;
  doubled_ = false;
  continuation_ = 0;
}

void KeyDecoder::CatchUp(Time watched, Time now) {
  const std::optional<Time> deadline = Deadline();
  if (!deadline || now < *deadline || watched >= *deadline) return;
  last_ = now;
  escape_at_ = now;
  if (pasting_) pasted_at_ = now;
}

void KeyDecoder::Feed(std::uint8_t byte, Time now, std::deque<std::uint8_t>& codes) {
  Expire(now, codes);
  const std::size_t from = codes.size();
  const bool pasting = pasting_;
  Take(byte, now, codes);
  if (pasting || pasting_) KeepText(codes, from);
  if (pasting_) pasted_at_ = now;
}

void KeyDecoder::Take(std::uint8_t byte, Time now, std::deque<std::uint8_t>& codes) {
  switch (state_) {
    case State::kGround: return Ground(byte, now, codes);
    case State::kEscape: return Escape(byte, now, codes);
    case State::kStringStart:  // within kAltGap (or in a paste), or Expire would have ended it
      state_ = State::kString;
      continuation_ = 0;
      return String(byte, now);
    case State::kString: return String(byte, now);
    case State::kStringEscape: return StringEscape(byte, now, codes);
    case State::kCsi: return Csi(byte, now, codes);
    case State::kLinuxFunction: return LinuxFunction(byte, now, codes);
    case State::kSs3: return Ss3(byte, now, codes);
    case State::kMouse: return Mouse(byte, now, codes);
  }
}

void KeyDecoder::StringEscape(std::uint8_t byte, Time now, std::deque<std::uint8_t>& codes) {
  if (byte == '\\') {
    state_ = State::kGround;
    return;
  }
  // The string is cut off; its Escape begins what follows.
  state_ = State::kEscape;
  escape_at_ = last_;
  doubled_ = false;
  Escape(byte, now, codes);
}

void KeyDecoder::KeepParameter(std::uint8_t byte, Time now) {
  const bool answer = !parameters_.empty() && parameters_[0] == '?';
  if (parameters_.size() < (answer ? kMostAnswerBytes : kMostParameterBytes)) {
    parameters_.push_back(static_cast<char>(byte));
  } else {
    overlong_ = true;
  }
  last_ = now;
}

void KeyDecoder::Csi(std::uint8_t byte, Time now, std::deque<std::uint8_t>& codes) {
  if (parameters_.empty() && intermediate_ == 0 && byte == '[') {
    state_ = State::kLinuxFunction;
    last_ = now;
  } else if (IsParameter(byte) && intermediate_ == 0) {
    KeepParameter(byte, now);
  } else if (byte == '$' && intermediate_ == 0 && !parameters_.empty() &&
             parameters_.find_first_not_of("0123456789") == std::string::npos) {
    FinishCsi(byte, codes);  // rxvt's Shift form, one number: CSI 3 $
  } else if (IsIntermediate(byte) || IsParameter(byte)) {
    if (intermediate_ == 0) intermediate_ = byte;
    if (IsParameter(byte)) overlong_ = true;  // a parameter after one makes it no key
    last_ = now;
  } else if (IsFinal(byte)) {
    last_ = now;
    FinishCsi(byte, codes);
  } else {  // not part of any sequence: it cuts this one off
    state_ = State::kGround;
    Ground(byte, now, codes);
  }
}

void KeyDecoder::LinuxFunction(std::uint8_t byte, Time now, std::deque<std::uint8_t>& codes) {
  state_ = State::kGround;
  if (byte >= 'A' && byte <= 'E') {
    const Key key = FunctionKey(1 + (byte - 'A'));
    Modifiers mods;
    mods.alt = alt_;
    PushKey(key, mods, codes);
  } else if (!IsFinal(byte)) {
    Ground(byte, now, codes);
  }
}

void KeyDecoder::Ss3(std::uint8_t byte, Time now, std::deque<std::uint8_t>& codes) {
  if (IsParameter(byte)) {
    KeepParameter(byte, now);
  } else if (IsFinal(byte)) {
    FinishSs3(byte, codes);
  } else {
    state_ = State::kGround;
    Ground(byte, now, codes);
  }
}

void KeyDecoder::Mouse(std::uint8_t byte, Time now, std::deque<std::uint8_t>& codes) {
  // Three characters from 20h up (in UTF-8, when the terminal reports far
  // positions so); a control character cuts the report off.
  if (continuation_ > 0 && byte >= 0x80 && byte <= 0xBF) {
    --continuation_;
  } else if (byte >= 0x20) {
    --report_left_;
    continuation_ = ContinuationsAfter(byte);
  } else {
    state_ = State::kGround;
    continuation_ = 0;
    Ground(byte, now, codes);
    return;
  }
  last_ = now;
  if (report_left_ == 0 && continuation_ == 0) state_ = State::kGround;
}

void KeyDecoder::Ground(std::uint8_t byte, Time now, std::deque<std::uint8_t>& codes) {
  // A UTF-8 character passes byte by byte; its continuation bytes 80h to BFh
  // are never taken for C1 controls.
  if (continuation_ > 0 && byte >= 0x80 && byte <= 0xBF) {
    --continuation_;
    codes.push_back(byte);
    return;
  }
  continuation_ = 0;
  switch (byte) {
    case kEsc:
      state_ = State::kEscape;
      escape_at_ = now;
      doubled_ = false;
      return;
    case 0x9B:  // CSI
      alt_ = false;
      StartSequence(State::kCsi, false, now);
      return;
    case 0x8F:  // SS3
      alt_ = false;
      StartSequence(State::kSs3, false, now);
      return;
    case 0x90: case 0x98: case 0x9D: case 0x9E: case 0x9F:  // DCS SOS OSC PM APC
      StartSequence(State::kString, false, now);
      return;
    case 0x7F:  // DEL from the Backspace key
      codes.push_back(8);
      return;
    case 0x00:  // Ctrl-@, as the PC gives Ctrl-2
      PushExtended(codes, 3);
      return;
    default:
      continuation_ = ContinuationsAfter(byte);
      codes.push_back(byte);
      return;
  }
}

void KeyDecoder::Escape(std::uint8_t byte, Time now, std::deque<std::uint8_t>& codes) {
  if (byte == '[' || byte == 'O') {
    alt_ = doubled_;  // Escape before a sequence: Alt and that key
    doubled_ = false;
    StartSequence(byte == '[' ? State::kCsi : State::kSs3, true, now);
    return;
  }
  if (doubled_) {  // the first Escape was a key of its own
    codes.push_back(27);
    doubled_ = false;
  }
  const bool close = now - escape_at_ < kAltGap;
  if (byte == kEsc) {
    if (close) {
      doubled_ = true;  // perhaps Alt and a key sequence: wait for the rest
    } else {
      codes.push_back(27);
    }
    escape_at_ = now;
    return;
  }
  state_ = State::kGround;
  if (!close) {
    codes.push_back(27);
    Ground(byte, now, codes);
    return;
  }
  switch (byte) {
    case 'P': case 'X': case ']': case '_': case '^':
      state_ = State::kStringStart;
      introducer_ = byte;
      last_ = now;
      return;
    default:
      break;
  }
  if (PushAlt(byte, codes)) return;
  codes.push_back(27);
  Ground(byte, now, codes);
}

void KeyDecoder::String(std::uint8_t byte, Time now) {
  last_ = now;
  if (continuation_ > 0 && byte >= 0x80 && byte <= 0xBF) {
    --continuation_;
    return;
  }
  continuation_ = ContinuationsAfter(byte);
  if (byte == kBel || byte == 0x9C) {
    state_ = State::kGround;
  } else if (byte == kEsc) {
    state_ = State::kStringEscape;
  }
}

void KeyDecoder::StartSequence(State state, bool seven_bit, Time now) {
  state_ = state;
  seven_bit_ = seven_bit;
  last_ = now;
  parameters_.clear();
  intermediate_ = 0;
  overlong_ = false;
  continuation_ = 0;
}

void KeyDecoder::FinishCsi(std::uint8_t final, std::deque<std::uint8_t>& codes) {
  state_ = State::kGround;
  if (!parameters_.empty() && parameters_[0] == '?') return NoteReport(final);
  // Private parameters (CSI < ... M, CSI ? ...) are reports, never keys.
  if (intermediate_ != 0 || overlong_) return;
  if (final == 'M' && parameters_.empty()) {  // a mouse report: its characters follow
    state_ = State::kMouse;
    report_left_ = 3;
    return;
  }
  if (!parameters_.empty() && (parameters_[0] < '0' || parameters_[0] > ';')) return;
  const Numbers numbers = ParseNumbers(parameters_);
  Key key{};
  Modifiers mods;
  bool shifted = false;
  if (LetterKey(final, key)) {  // CSI A, CSI 1;5D ...
    mods = FromXterm(numbers.count >= 2 ? numbers.values[1] : 1);
  } else if (final == 'Z' && numbers.count == 0) {
    key = Key::kBackTab;
  } else if (numbers.count == 0 && FinalKeyOf(kRxvtArrows, final, key)) {
    mods.shift = true;
  } else if (final == '~' && numbers.count == 1 &&
             (numbers.values[0] == 200 || numbers.values[0] == 201)) {
    pasting_ = numbers.values[0] == 200;  // a paste begins or ends
    return;
  } else if (final == '~' || final == '^' || final == '$' || final == '@') {
    if (!NumberedKey(numbers.values[0], key, shifted)) return;
    if (final == '~') mods = FromXterm(numbers.count >= 2 ? numbers.values[1] : 1);
    mods.ctrl = mods.ctrl || final == '^' || final == '@';      // rxvt's Ctrl forms
    mods.shift = mods.shift || final == '$' || final == '@' || shifted;
  } else {
    return;
  }
  mods.alt = mods.alt || alt_;
  PushKey(key, mods, codes);
}

void KeyDecoder::NoteReport(std::uint8_t final) {
  // What a paste holds is text, never the terminal's answer; and a terminal
  // answers only the few questions asked.
  if (pasting_ || overlong_ || reports_.size() >= kMostReports) return;
  const Numbers numbers = ParseNumbers(parameters_.substr(1));
  if (final == 'y' && intermediate_ == '$' && numbers.count == 2) {
    reports_.push_back({TerminalReport::Kind::kMode, numbers.values[0], numbers.values[1]});
  } else if (final == 'c' && intermediate_ == 0) {
    reports_.push_back({TerminalReport::Kind::kDeviceAttributes, 0, 0});
  }
}

bool KeyDecoder::TakeReport(TerminalReport& report) {
  if (reports_.empty()) return false;
  report = reports_.front();
  reports_.pop_front();
  return true;
}

void KeyDecoder::FinishSs3(std::uint8_t final, std::deque<std::uint8_t>& codes) {
  state_ = State::kGround;
  if (overlong_) return;
  const Numbers numbers = ParseNumbers(parameters_);
  Modifiers mods = FromXterm(numbers.count > 0 ? numbers.values[numbers.count - 1] : 1);
  mods.alt = mods.alt || alt_;
  Key key{};
  if (LetterKey(final, key)) {
    PushKey(key, mods, codes);
    return;
  }
  if (FinalKeyOf(kRxvtArrows, final, key)) {
    mods.ctrl = true;
    PushKey(key, mods, codes);
    return;
  }
  // The keypad in application mode: Enter, Tab and the characters of its keys.
  if (final == 'M') {
    codes.push_back(13);
  } else if (final == 'I') {
    codes.push_back(9);
  } else if (final >= 'p' && final <= 'y') {
    codes.push_back(static_cast<std::uint8_t>('0' + (final - 'p')));
  } else if (final >= 'j' && final <= 'o') {
    codes.push_back(static_cast<std::uint8_t>("*+,-./"[final - 'j']));
  } else if (final == 'X') {
    codes.push_back('=');
  }
}

}  // namespace platform
