#include "platform/core/key_decoder.h"

#include <string_view>

#include "platform/core/code_page.h"
#include "platform/core/key_sequences.h"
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

void KeyDecoder::Expire(Time now) {
  const std::optional<Time> deadline = Deadline();
  if (!deadline || now < *deadline) return;
  const std::size_t from = events_.size();
  switch (state_) {
    case State::kEscape:
      if (doubled_) Character(27);
      Character(27);
      break;
    case State::kStringStart:  // Escape and P, X, ] ... typed: Alt and that key
      if (!AltKey(introducer_)) {
        Character(27);
        Character(introducer_);
      }
      break;
    case State::kSs3:  // Escape and O typed: Alt+O
      if (seven_bit_ && parameters_.empty() && intermediate_ == 0) {
        if (alt_) Character(27);
        AltKey('O');
      }
      break;
    default:  // an unfinished sequence, string or report gives nothing
      break;
  }
  if (pasting_) {
    KeepText(from);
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

void KeyDecoder::Feed(std::uint8_t byte, Time now) {
  Expire(now);
  const std::size_t from = events_.size();
  const bool pasting = pasting_;
  Take(byte, now);
  if (pasting || pasting_) KeepText(from);
  if (pasting_) pasted_at_ = now;
}

void KeyDecoder::Take(std::uint8_t byte, Time now) {
  switch (state_) {
    case State::kGround: return Ground(byte, now);
    case State::kEscape: return Escape(byte, now);
    case State::kStringStart:  // within kAltGap (or in a paste), or Expire would have ended it
      state_ = State::kString;
      continuation_ = 0;
      return String(byte, now);
    case State::kString: return String(byte, now);
    case State::kStringEscape: return StringEscape(byte, now);
    case State::kCsi: return Csi(byte, now);
    case State::kLinuxFunction: return LinuxFunction(byte, now);
    case State::kSs3: return Ss3(byte, now);
    case State::kMouse: return Mouse(byte, now);
  }
}

void KeyDecoder::StringEscape(std::uint8_t byte, Time now) {
  if (byte == '\\') {
    state_ = State::kGround;
    return;
  }
  // The string is cut off; its Escape begins what follows.
  state_ = State::kEscape;
  escape_at_ = last_;
  doubled_ = false;
  Escape(byte, now);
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

void KeyDecoder::Csi(std::uint8_t byte, Time now) {
  if (parameters_.empty() && intermediate_ == 0 && byte == '[') {
    state_ = State::kLinuxFunction;
    last_ = now;
  } else if (IsParameter(byte) && intermediate_ == 0) {
    KeepParameter(byte, now);
  } else if (byte == '$' && intermediate_ == 0 && !parameters_.empty() &&
             parameters_.find_first_not_of("0123456789") == std::string::npos) {
    FinishCsi(byte);  // rxvt's Shift form, one number: CSI 3 $
  } else if (IsIntermediate(byte) || IsParameter(byte)) {
    if (intermediate_ == 0) intermediate_ = byte;
    if (IsParameter(byte)) overlong_ = true;  // a parameter after one makes it no key
    last_ = now;
  } else if (IsFinal(byte)) {
    last_ = now;
    FinishCsi(byte);
  } else {  // not part of any sequence: it cuts this one off
    state_ = State::kGround;
    Ground(byte, now);
  }
}

void KeyDecoder::LinuxFunction(std::uint8_t byte, Time now) {
  state_ = State::kGround;
  if (byte >= 'A' && byte <= 'E') {
    const Key key = FunctionKey(1 + (byte - 'A'));
    Modifiers mods;
    mods.alt = alt_;
    PcKeyWith(key, mods);
  } else if (!IsFinal(byte)) {
    Ground(byte, now);
  }
}

void KeyDecoder::Ss3(std::uint8_t byte, Time now) {
  if (IsParameter(byte)) {
    KeepParameter(byte, now);
  } else if (IsFinal(byte)) {
    FinishSs3(byte);
  } else {
    state_ = State::kGround;
    Ground(byte, now);
  }
}

void KeyDecoder::Mouse(std::uint8_t byte, Time now) {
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
    Ground(byte, now);
    return;
  }
  last_ = now;
  if (report_left_ == 0 && continuation_ == 0) state_ = State::kGround;
}

void KeyDecoder::Ground(std::uint8_t byte, Time now) {
  // A UTF-8 character is gathered byte by byte; its continuation bytes 80h
  // to BFh are never taken for C1 controls.
  if (continuation_ > 0 && byte >= 0x80 && byte <= 0xBF) {
    gathered_ = gathered_ << 6 | (byte & 0x3F);
    if (--continuation_ == 0) TypedCharacter(gathered_);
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
      Character(8);
      return;
    case 0x00:  // Ctrl-@, as the PC gives Ctrl-2
      Extended(3);
      return;
    default:
      HighOrPlain(byte);
      return;
  }
}

void KeyDecoder::HighOrPlain(std::uint8_t byte) {
  if (byte < 0x80) {
    Character(byte);
  } else if (!locale_bytes_) {
    // The lead byte of a UTF-8 character: the bits it holds, then its
    // continuations. A byte that begins none gives nothing.
    continuation_ = ContinuationsAfter(byte);
    gathered_ = byte & (0x7F >> Utf8Length(byte));
  } else if (const std::uint8_t code = (*locale_bytes_)[byte - 0x80]; code != 0) {
    Character(code);
  }
}

void KeyDecoder::TypedCharacter(char32_t c) {
  // Only a printable character: a C1 control or the like types nothing.
  const std::optional<std::uint8_t> code = c >= 0xA0 ? UnicodeToCodePage(c) : std::nullopt;
  if (code) Character(*code);
}

void KeyDecoder::ReadLocaleBytes(const std::array<std::uint8_t, 128>& codes) {
  locale_bytes_ = codes;
}

void KeyDecoder::Escape(std::uint8_t byte, Time now) {
  if (byte == '[' || byte == 'O') {
    alt_ = doubled_;  // Escape before a sequence: Alt and that key
    doubled_ = false;
    StartSequence(byte == '[' ? State::kCsi : State::kSs3, true, now);
    return;
  }
  if (doubled_) {  // the first Escape was a key of its own
    Character(27);
    doubled_ = false;
  }
  const bool close = now - escape_at_ < kAltGap;
  if (byte == kEsc) {
    if (close) {
      doubled_ = true;  // perhaps Alt and a key sequence: wait for the rest
    } else {
      Character(27);
    }
    escape_at_ = now;
    return;
  }
  state_ = State::kGround;
  if (!close) {
    Character(27);
    Ground(byte, now);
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
  if (AltKey(byte)) return;
  Character(27);
  Ground(byte, now);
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

void KeyDecoder::FinishCsi(std::uint8_t final) {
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
  if (final == '~' && numbers.count == 1 &&
      (numbers.values[0] == 200 || numbers.values[0] == 201)) {
    pasting_ = numbers.values[0] == 200;  // a paste begins or ends
    return;
  }
  // xterm's modifier number comes second: CSI 1;5D, CSI 3;2~.
  Modifiers mods = FromXterm(numbers.count >= 2 ? numbers.values[1] : 1);
  Key key{};
  PcModifiers with;
  if (const FinalRow* row = FinalRowOf(Opener::kCsi, final)) {
    if (numbers.count != 0 && !row->numbers) return;
    key = row->key;
    with = row->with;
  } else {
    const NumberedFinal* form = NumberedFinalOf(final);
    bool shifted = false;
    if (form == nullptr || !NumberedKey(numbers.values[0], key, shifted)) return;
    if (!form->numbers) mods = Modifiers{};
    with = form->with;
    with.shift = with.shift || shifted;
  }
  if (mods.other) return;
  mods.shift = mods.shift || with.shift;
  mods.ctrl = mods.ctrl || with.ctrl;
  mods.alt = mods.alt || alt_;
  PcKeyWith(key, mods);
}

void KeyDecoder::NoteReport(std::uint8_t final) {
  // What a paste holds is text, never the terminal's answer.
  if (pasting_ || overlong_) return;
  const Numbers numbers = ParseNumbers(parameters_.substr(1));
  TerminalEvent event;
  event.kind = TerminalEvent::Kind::kAnswer;
  if (final == 'y' && intermediate_ == '$' && numbers.count == 2) {
    event.answer = {TerminalReport::Kind::kMode, numbers.values[0], numbers.values[1]};
  } else if (final == 'c' && intermediate_ == 0) {
    event.answer = {TerminalReport::Kind::kDeviceAttributes, 0, 0};
  } else {
    return;
  }
  events_.push_back(event);
}

bool KeyDecoder::Next(TerminalEvent& event) {
  if (events_.empty()) return false;
  event = events_.front();
  events_.pop_front();
  return true;
}

void KeyDecoder::FinishSs3(std::uint8_t final) {
  state_ = State::kGround;
  if (overlong_) return;
  const FinalRow* row = FinalRowOf(Opener::kSs3, final);
  if (row == nullptr) return;
  // The keypad's characters come alone, whatever the modifiers.
  if (row->character != 0) return Character(row->character);
  // Old xterm's modifier number comes last: SS3 5A, SS3 1;5A.
  const Numbers numbers = ParseNumbers(parameters_);
  Modifiers mods = FromXterm(numbers.count > 0 ? numbers.values[numbers.count - 1] : 1);
  if (mods.other) return;
  mods.shift = mods.shift || row->with.shift;
  mods.ctrl = mods.ctrl || row->with.ctrl;
  mods.alt = mods.alt || alt_;
  PcKeyWith(row->key, mods);
}

// ---- the events -------------------------------------------------------------

void KeyDecoder::Character(std::uint8_t code) {
  TerminalEvent event;
  event.code = code;
  events_.push_back(event);
}

void KeyDecoder::Extended(int scan) {
  TerminalEvent event;
  event.scan = static_cast<std::uint8_t>(scan);
  events_.push_back(event);
}

void KeyDecoder::PcKeyWith(PcKey key, PcModifiers mods) {
  if (const int scan = PcKeyScan(key, mods)) Extended(scan);
}

bool KeyDecoder::AltKey(std::uint8_t byte) {
  // Shift makes no difference with Alt: the key's own scan code counts.
  if (const int scan = AltScan(byte, true)) {
    Extended(scan);
    return true;
  }
  return byte != 0 && kAltGivesNothing.find(static_cast<char>(byte)) != std::string_view::npos;
}

void KeyDecoder::KeepText(std::size_t from) {
  // Characters from 20h up: no extended key (code 0), no control character.
  std::size_t kept = from;
  for (std::size_t i = from; i < events_.size(); ++i) {
    const TerminalEvent& event = events_[i];
    if (event.kind != TerminalEvent::Kind::kKey || event.code >= 0x20) events_[kept++] = event;
  }
  events_.resize(kept);
}

void AppendCodes(const TerminalEvent& event, std::deque<std::uint8_t>& codes) {
  if (event.kind != TerminalEvent::Kind::kKey) return;
  codes.push_back(event.code);
  if (event.code == 0) codes.push_back(event.scan);
}

}  // namespace platform
