/*
 * Translates curses key codes into the bytes a DOS program gets from its keyboard: one byte for a
 * character, or 0 and a scan code for a special key. DecodeKeys draws keys from its source until
 * ERR, has each translated by DosCodesForKey, or by DosCodesForAltKey after an Escape, and queues
 * the bytes. A DosKey with count 0 means that the key has no DOS counterpart. DefineExtraKeys
 * teaches curses further escape sequences, so it needs curses to be started and should run before
 * keys are read.
 */
#include "platform/key_map.h"

#include <curses.h>

namespace platform {

namespace {

DosKey Code(int code) { return DosKey{1, {static_cast<std::uint8_t>(code), 0}}; }
DosKey Extended(int scan) { return DosKey{2, {0, static_cast<std::uint8_t>(scan)}}; }

// Scan codes of the letters a to z, as Alt+letter gives them.
constexpr std::uint8_t kLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                          49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

}  // namespace

DosKey DosCodesForKey(int key) {
  // Curses numbers its special keys above 255, so this range is plain bytes, passed on as they are
  // but for the two below.
  if (key >= 0 && key <= 255) {
    if (key == 127) return Code(8);    // DEL from the Backspace key
    if (key == 0) return Extended(3);  // Ctrl-@, as the PC gives Ctrl-2
    return Code(key);
  }
  switch (key) {
    case KEY_ENTER: return Code(13);
    case KEY_BACKSPACE: return Code(8);
    case KEY_UP: return Extended(72);
    case KEY_DOWN: return Extended(80);
    case KEY_LEFT: return Extended(75);
    case KEY_RIGHT: return Extended(77);
    case KEY_HOME: return Extended(71);
    case KEY_END: return Extended(79);
    case KEY_PPAGE: return Extended(73);
    case KEY_NPAGE: return Extended(81);
    case KEY_IC: return Extended(82);
    case KEY_DC: return Extended(83);
    case KEY_BTAB: return Extended(15);
    // F11 and F12 have cases of their own because their codes do not follow on from F10, which is
    // 59 + 9 = 68.
    case KEY_F(11): return Extended(133);
    case KEY_F(12): return Extended(134);
    default: break;
  }
  if (key >= KEY_F(1) && key <= KEY_F(10)) return Extended(59 + (key - KEY_F(1)));
  return DosKey{};
}

// `next` is the key that came after an Escape. Case makes no difference: x and X both give 0, 45.
// The digits run from 120 for 1 to 128 for 9, and 0 comes last with 129.
DosKey DosCodesForAltKey(int next) {
  if (next >= 'a' && next <= 'z') return Extended(kLetterScan[next - 'a']);
  if (next >= 'A' && next <= 'Z') return Extended(kLetterScan[next - 'A']);
  if (next >= '1' && next <= '9') return Extended(120 + (next - '1'));
  if (next == '0') return Extended(129);
  return DosKey{};
}

void DefineExtraKeys() {
  static constexpr struct {
    const char* sequence;
    int key;
  } kExtra[] = {
      {"\x1b[A", KEY_UP},    {"\x1b[B", KEY_DOWN},  {"\x1b[C", KEY_RIGHT}, {"\x1b[D", KEY_LEFT},
      {"\x1bOA", KEY_UP},    {"\x1bOB", KEY_DOWN},  {"\x1bOC", KEY_RIGHT}, {"\x1bOD", KEY_LEFT},
      {"\x1b[H", KEY_HOME},  {"\x1b[F", KEY_END},   {"\x1bOH", KEY_HOME},  {"\x1bOF", KEY_END},
      {"\x1b[1~", KEY_HOME}, {"\x1b[4~", KEY_END},  {"\x1b[7~", KEY_HOME}, {"\x1b[8~", KEY_END},
      {"\x1b[2~", KEY_IC},   {"\x1b[3~", KEY_DC},   {"\x1b[5~", KEY_PPAGE}, {"\x1b[6~", KEY_NPAGE},
      {"\x1bOM", KEY_ENTER}, {"\x1b[Z", KEY_BTAB},
  };
  for (const auto& extra : kExtra) {
    // Only a result of 0 means the sequence is free. A positive one is a key already bound to it,
    // and -1 a clash with a longer bound sequence; both are left alone.
    if (key_defined(extra.sequence) == 0) define_key(extra.sequence, extra.key);
  }
}

// `next_key` must answer ERR when no key is waiting, as nothing else ends the loop. Returns
// whether a resize was among the keys; it adds no codes.
bool DecodeKeys(const std::function<int()>& next_key, std::deque<std::uint8_t>& codes) {
  const auto push = [&codes](const DosKey& key) {
    for (int i = 0; i < key.count; ++i) codes.push_back(key.codes[i]);
  };
  bool resized = false;
  int key = next_key();
  while (key != ERR) {
    if (key == KEY_RESIZE) {
      resized = true;
    } else if (key == 27) {
      const int next = next_key();
      const DosKey alt = next == ERR ? DosKey{} : DosCodesForAltKey(next);
      // No Alt key: the Escape stands alone and the key after it goes round the loop again, not
      // lost. So a resize is still noticed, a second Escape may begin an Alt key, and ERR ends the
      // loop.
      if (alt.count == 0) {
        codes.push_back(27);
        key = next;  // judged on its own
        continue;
      }
      push(alt);
    } else {
      push(DosCodesForKey(key));
    }
    key = next_key();
  }
  return resized;
}

}  // namespace platform
