// Terminal bytes to the codes a PC keyboard gives: a character code, or 0
// followed by a scan code. The decoder is told each byte and the time it
// arrived; it reads no clock and no terminal itself, so the caller decides
// how bytes are read and the tests move the clock by hand.
//
// Every control sequence a terminal sends is taken whole: CSI (with
// parameters and intermediates), SS3, and the strings DCS, OSC, APC, PM and
// SOS up to ST or BEL, in their 7-bit (Escape) and 8-bit (C1) forms, and a
// mouse report (CSI M and its three characters) from a terminal that some
// other program left reporting the mouse. A key the PC keyboard has gives
// the PC's codes (platform/core/pc_keys.h), with Shift, Ctrl or Alt where the
// PC's keyboard service has a code for that combination; any other sequence
// gives nothing. The xterm,
// VT220, rxvt and Linux console forms are all understood, whatever the
// terminal type.
//
// What the decoder makes of the bytes is one stream of typed events, oldest
// first (Next): the keys typed, and the terminal's answers to questions
// (DECRQM, device attributes), which are no keys.
//
// A character typed or pasted arrives as its byte in the code page in use
// (platform/core/code_page.h), and gives nothing where the code page has
// none: read as UTF-8, or, for a terminal in a locale of one byte a
// character, through the table given to ReadLocaleBytes.
//
// A paste the terminal marks (CSI 200 ~ to CSI 201 ~) types its text alone:
// its line ends, tabs and other control characters, and any key sequence in
// it, give nothing, so a paste never acts as Enter, Escape or a key.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "platform/core/pc_keys.h"

namespace platform {

// An answer of the terminal to a question the program asked it: a DEC
// private mode's state (CSI ? mode ; value $ y, value 1 set, 2 reset, 3 set
// for good, 4 reset for good, 0 unknown mode), or its device attributes
// (CSI ? ... c), which every terminal sends and which comes after the
// answers to the questions asked before it.
struct TerminalReport {
  enum class Kind { kMode, kDeviceAttributes };
  Kind kind = Kind::kMode;
  int mode = 0;
  int value = 0;
  bool operator==(const TerminalReport&) const = default;
};

// One thing the terminal's bytes gave: a key (its PC code: a character
// code, or 0 and a scan code) or an answer.
struct TerminalEvent {
  enum class Kind { kKey, kAnswer };
  Kind kind = Kind::kKey;
  std::uint8_t code = 0;  // kKey: the character code, 0 for an extended key
  std::uint8_t scan = 0;  // kKey with code 0: the scan code
  TerminalReport answer;  // kAnswer
  bool operator==(const TerminalEvent&) const = default;
};

// Appends the PC codes of `event`, a key (nothing for an answer), to `codes`.
void AppendCodes(const TerminalEvent& event, std::deque<std::uint8_t>& codes);

class KeyDecoder {
 public:
  using Clock = std::chrono::steady_clock;
  using Time = Clock::time_point;

  // The bytes of one key sequence may arrive up to this far apart (a slow
  // or busy link) and still make one key. A lone Escape is known as such,
  // and given as 27, only when this much time has passed after it.
  static constexpr std::chrono::milliseconds kSequenceGap{500};
  // Escape then a letter or digit less than this far apart is Alt and that
  // key; further apart they are two keys, Escape (27) and the character.
  // A string (DCS, OSC ...) begins only when its next byte follows its
  // introducer as closely, as a terminal sends it, never as a user types.
  static constexpr std::chrono::milliseconds kAltGap{100};

  // Takes `byte`, which arrived at `now` (never before the byte before it):
  // the key or answer it completes comes out of Next. Bytes held past their
  // deadline are judged first, as Expire does.
  void Feed(std::uint8_t byte, Time now);
  // The time by which the bytes held so far are judged on their own if no
  // other byte comes: wait for input no longer than this, then Expire.
  // nullopt when no byte is held.
  std::optional<Time> Deadline() const;
  // Judges the bytes held when `now` is at or past their deadline: a lone
  // Escape gives 27, Escape and O give Alt+O, an unfinished sequence gives
  // nothing; a paste whose end mark never came ends. Does nothing before the
  // deadline.
  void Expire(Time now);
  // The caller finds bytes waiting at `now` and last saw the input empty at
  // `watched`. When the deadline of the bytes held passed in between, no one
  // watched it pass (the program was drawing on a slow link, or was
  // stopped): the bytes found may have followed the bytes held at once, so
  // the bytes held are timed as arriving at `now`, for those found to join.
  void CatchUp(Time watched, Time now);
  // Takes the oldest key or answer the bytes fed so far gave; false when
  // there is none. Answers inside a paste are text.
  bool Next(TerminalEvent& event);
  // From now on the bytes A0h to FFh (80h to 9Fh are C1 controls) that begin
  // no sequence are characters of a locale of one byte a character, not
  // UTF-8: byte b types codes[b - 80h], nothing where that is 0.
  void ReadLocaleBytes(const std::array<std::uint8_t, 128>& codes);

 private:
  enum class State {
    kGround,
    kEscape,         // Escape seen
    kStringStart,    // Escape and a string introducer (P X ] _ ^) seen
    kString,         // inside DCS, OSC, APC, PM or SOS
    kStringEscape,   // Escape inside a string: ST, or the string is cut off
    kCsi,            // CSI: parameters, intermediates, final
    kLinuxFunction,  // CSI [: the Linux console's F1 to F5
    kSs3,            // SS3: parameters (old xterm modifiers), final
    kMouse,          // CSI M: the three characters of a mouse report
  };

  // The bytes of one key, as Feed takes them, apart from a paste.
  void Take(std::uint8_t byte, Time now);

  // The steps of Take in the states of the same names.
  void Ground(std::uint8_t byte, Time now);
  void Escape(std::uint8_t byte, Time now);
  void String(std::uint8_t byte, Time now);
  void StringEscape(std::uint8_t byte, Time now);
  void Csi(std::uint8_t byte, Time now);
  void LinuxFunction(std::uint8_t byte, Time now);
  void Ss3(std::uint8_t byte, Time now);
  void Mouse(std::uint8_t byte, Time now);
  // Keeps a parameter byte of the sequence held, up to kMostParameterBytes
  // (kMostAnswerBytes for a terminal's answer, CSI ?).
  void KeepParameter(std::uint8_t byte, Time now);
  // Keeps the answer of the private sequence held, of final byte `final`.
  void NoteReport(std::uint8_t final);
  void StartSequence(State state, bool seven_bit, Time now);
  // Ends the sequence held: gives the key of final byte `final` (nothing
  // when it names no PC key).
  void FinishCsi(std::uint8_t final);
  void FinishSs3(std::uint8_t final);
  // The events given: a character code, an extended key, `key` with `mods`
  // (nothing where the PC has no code for it), what Alt and `byte` give
  // (false when they are no Alt key).
  void Character(std::uint8_t code);
  void Extended(int scan);
  void PcKeyWith(PcKey key, PcModifiers mods);
  bool AltKey(std::uint8_t byte);
  // The character of byte `byte` outside a sequence: ASCII as itself, a
  // byte from 80h on as the start of a UTF-8 character or as the locale's.
  void HighOrPlain(std::uint8_t byte);
  // Gives the code page byte of `c`, typed; nothing where it has none.
  void TypedCharacter(char32_t c);
  // Keeps only the characters of text among the events from `from` on: a
  // paste types its text, never a key or a control character.
  void KeepText(std::size_t from);

  State state_ = State::kGround;
  Time last_{};        // arrival of the last byte held
  Time escape_at_{};   // arrival of the Escape held (kEscape)
  bool doubled_ = false;     // kEscape: an Escape came just before this one
  bool alt_ = false;         // the sequence held came after Escape: Alt
  bool seven_bit_ = false;   // the sequence held began with Escape, not C1
  std::uint8_t introducer_ = 0;  // kStringStart: P X ] _ or ^
  std::string parameters_;   // parameter bytes of the sequence held
  std::uint8_t intermediate_ = 0;  // first intermediate byte of the sequence held, or 0
  bool overlong_ = false;    // more parameter bytes than any key sends
  int continuation_ = 0;     // UTF-8 continuation bytes still expected
  char32_t gathered_ = 0;    // the bits of the UTF-8 character gathered so far
  std::optional<std::array<std::uint8_t, 128>> locale_bytes_;  // see ReadLocaleBytes
  int report_left_ = 0;      // kMouse: characters of the report still due
  bool pasting_ = false;     // between a paste's marks
  Time pasted_at_{};         // arrival of the last byte of the paste
  std::deque<TerminalEvent> events_;  // keys and answers not yet taken, oldest first
};

}  // namespace platform
