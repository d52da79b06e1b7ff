#include "tests/support/random_session.h"

#include <random>

#include "data/menu_data.h"
#include "shell/main_menu.h"
#include "tests/e2e/screens_and_files.h"
#include "tests/fakes.h"

namespace support {

namespace {

constexpr std::size_t kRecord = data::kRecordSize;

std::int16_t Word(const std::vector<std::uint8_t>& file, std::size_t at) {
  return static_cast<std::int16_t>(file[at] | file[at + 1] << 8);
}

// "" when `after` could come from `before` through the dialogs and the entry
// editor, else the first difference that could not.
std::string Compare(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after) {
  if (after.size() != data::kFileSize) {
    return "saved file has " + std::to_string(after.size()) + " bytes";
  }
  const auto unchanged = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      if (before[i] != after[i]) return false;
    }
    return true;
  };
  if (!unchanged(10, kRecord)) return "carried bytes of record 1 changed";
  if (!unchanged(kRecord + 61, 2 * kRecord)) return "carried bytes of record 2 changed";
  if (!unchanged(2 * kRecord + 4, 3 * kRecord)) return "carried bytes of record 3 changed";
  // Space takes a colour round 0 to 15; a negative one from the file climbs
  // towards 0 first.
  for (std::size_t at = 0; at < 10; at += 2) {
    const int was = Word(before, at);
    const int color = Word(after, at);
    const bool climbing = was < 0 && color > was && color < 0;
    if (was != color && !climbing && (color < 0 || color > 15)) return "colour out of range";
  }
  const int delay = Word(after, 2 * kRecord);
  if (Word(before, 2 * kRecord) != delay && (delay < 0 || delay > 99)) return "delay out of range";
  const int pages = Word(after, 2 * kRecord + 2);
  if (Word(before, 2 * kRecord + 2) != pages && (pages < 0 || pages > 2)) return "pages out of range";
  if (after[kRecord] > 60) return "title length above 60";

  // Every entry text is as it was, or a typed text of 1 to 30 printable
  // characters (the code page's upper half included); each byte behind it is
  // as it was or left by a longer text typed earlier.
  const auto control = [](std::uint8_t byte) { return byte < 32 || byte == 127; };
  for (std::size_t field = 3 * kRecord; field < data::kFileSize; field += 31) {
    if (unchanged(field, field + 31)) continue;
    const std::size_t length = after[field];
    if (length < 1 || length > 30) return "entry text of length " + std::to_string(length);
    for (std::size_t i = 1; i <= length; ++i) {
      if (control(after[field + i])) return "entry text with a control byte";
    }
    for (std::size_t i = field + 1 + length; i < field + 31; ++i) {
      if (after[i] != before[i] && control(after[i])) {
        return "bytes behind an entry text changed";
      }
    }
  }
  return "";
}

}  // namespace

std::string CheckRandomSession(const std::vector<std::uint8_t>& file,
                               const std::vector<std::uint8_t>& keys) {
  fakes::FakePc pc;
  pc.files.files[data::kDataFileName] = file;
  pc.keyboard.codes.assign(keys.begin(), keys.end());
  try {
    try {
      shell::RunEditor();
      return "the editor returned without ending the program";
    } catch (const fakes::KeysExhausted&) {
      data::SaveMenuData();  // the user leaves through the main menu
    }
  } catch (const fakes::ProgramEnded& ended) {
    if (ended.code != 0) return "ended with " + ended.report;
  }
  return Compare(file, pc.files.files[data::kDataFileName]);
}

std::vector<std::uint8_t> RandomKeys(std::uint32_t seed, std::size_t count) {
  static const std::string kCommon = "0123451123\r\r\r\r\r     \b\b$+-aZ";
  std::mt19937 random(seed);
  std::vector<std::uint8_t> keys;
  while (keys.size() < count) {
    const auto pick = static_cast<unsigned>(random() % 100);
    if (pick < 90) {
      keys.push_back(static_cast<std::uint8_t>(kCommon[random() % kCommon.size()]));
    } else if (pick < 95) {
      keys.push_back(0);
      keys.push_back(static_cast<std::uint8_t>(random() % 256));
    } else {
      keys.push_back(static_cast<std::uint8_t>(random() % 256));
    }
  }
  return keys;
}

std::vector<std::uint8_t> RandomDataFile(std::uint32_t seed) {
  const std::string bytes = e2e::RandomBytes(data::kFileSize, seed);
  std::vector<std::uint8_t> file(bytes.begin(), bytes.end());
  file[kRecord] = static_cast<std::uint8_t>(file[kRecord] % 61);
  return file;
}

}  // namespace support
