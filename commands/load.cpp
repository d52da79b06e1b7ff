#include "commands/load.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

#include "commands/dump.h"
#include "commands/json_input.h"
#include "commands/schema.h"
#include "data/menu_data.h"
#include "platform/core/capitals.h"
#include "platform/core/code_page.h"
#include "platform/core/utf8.h"
#include "text/bounded_text.h"

namespace commands {

namespace {

// "U+20AC".
std::string CodePointName(char32_t c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string digits;
  for (char32_t rest = c; rest != 0 || digits.size() < 4; rest >>= 4) {
    digits.insert(digits.begin(), kHex[rest & 0xF]);
  }
  return "U+" + digits;
}

// How a wrong value is named in a message: numbers and literals as written,
// "a string", "an object", "an array".
std::string Given(const Json& value) {
  if (value.is_binary()) return PrintableLine(WrittenNumber(value));
  if (value.is_string()) return "a string";
  if (value.is_object()) return "an object";
  if (value.is_array()) return "an array";
  return PrintableLine(value.dump());
}

// The whole number `value` holds, held to the 64-bit range. False when it
// holds no whole number (a fraction, a string, ...).
bool WholeNumber(const Json& value, std::int64_t& number) {
  if (value.is_number_unsigned()) {
    const auto big = value.get<std::uint64_t>();
    constexpr auto kMost = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    number = static_cast<std::int64_t>(big > kMost ? kMost : big);
    return true;
  }
  if (value.is_number_integer()) {
    number = value.get<std::int64_t>();
    return true;
  }
  return false;
}

// Checks a number setting that shows as `shown`: a whole number from `lowest`
// to `highest`, or `shown` itself. Answers "" with the value in `number`, or
// the problem.
std::string CheckNumber(const std::string& where, const Json& value, int lowest, int highest,
                        int shown, int& number) {
  std::int64_t given = 0;
  if (!WholeNumber(value, given)) return where + ": must be a whole number, not " + Given(value);
  if (given != shown && (given < lowest || given > highest)) {
    return where + ": " + PrintableLine(value.dump()) + " is out of range (" +
           std::to_string(lowest) + " to " + std::to_string(highest) + ")";
  }
  number = static_cast<int>(given);
  return {};
}

// The bytes that `text` (ShownText form) stands for, into `bytes`: at most
// `most` characters, each a glyph of the code page in use. Answers "" or the
// problem.
std::string StoredBytes(const std::string& where, std::string_view text, std::size_t most,
                        std::string& bytes) {
  std::size_t characters = 0;
  std::string outside;  // the first character that the code page lacks
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t start = at;
    char32_t c = 0;
    if (!platform::NextUtf8(text, at, c)) return where + ": not well-formed UTF-8";
    ++characters;
    const std::optional<std::uint8_t> code = platform::UnicodeToCodePage(c);
    if (code) {
      bytes += static_cast<char>(*code);
    } else if (outside.empty()) {
      outside = CodePointName(c);
      const bool visible = c >= 0x20 && !(c >= 0x7F && c <= 0x9F);
      if (visible) outside += " \"" + std::string(text.substr(start, at - start)) + "\"";
    }
  }
  if (characters > most) {
    return where + ": " + std::to_string(characters) + " characters, at most " +
           std::to_string(most);
  }
  if (!outside.empty()) {
    return where + ": " + outside + " is not a code page " + std::to_string(platform::CodePage()) +
           " character";
  }
  return {};
}

// Applies text `value` to `field` (see ApplyMenuJson); `capitals` for path
// and file. Answers "" or the problem.
template <std::size_t Max>
std::string ApplyText(const std::string& where, const Json& value, bool capitals,
                      text::BoundedText<Max>& field) {
  if (!value.is_string()) return where + ": must be a string, not " + Given(value);
  std::string bytes;
  const std::string& text = value.get_ref<const std::string&>();
  const std::string problem = StoredBytes(where, text, Max, bytes);
  if (!problem.empty()) return problem;
  // As the file shows it: its bytes stay (a § of control code 15h included,
  // which a text typed anew takes as the code page's upper-half §).
  if (text == ShownText(field.View())) return {};
  if (capitals) platform::ToDosCapitals(bytes);
  field.Assign(bytes);
  return {};
}

// The bytes that the hex digits `hex` stand for, into `bytes`. False for a
// character that is no hex digit or an odd count of digits.
bool DecodeHex(std::string_view hex, std::string& bytes) {
  const auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  if (hex.size() % 2 != 0) return false;
  bytes.clear();
  bytes.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = digit(hex[i]);
    const int low = digit(hex[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes += static_cast<char>(high << 4 | low);
  }
  return true;
}

// Sets the `count` bytes at `at` from the hex string `value` (dump --all's
// KEY_rest). Answers "" or the problem.
std::string ApplyHex(const std::string& where, const Json& value, std::uint8_t* at,
                     std::size_t count) {
  if (!value.is_string()) return where + ": must be a string of hex digits, not " + Given(value);
  const std::string& hex = value.get_ref<const std::string&>();
  if (hex.size() != 2 * count) {
    return where + ": " + std::to_string(hex.size()) +
           " hex digits, the field's hidden bytes "
           "need " +
           std::to_string(2 * count);
  }
  std::string bytes;
  if (!DecodeHex(hex, bytes)) return where + ": not a string of hex digits";
  std::copy(bytes.begin(), bytes.end(), at);
  return {};
}

// Applies bytes_after_records: the hex string of the bytes the save writes
// after record 93, into `bytes`; or, as older dumps wrote it, their count
// (none are written then). Answers "" or the problem.
std::string ApplyAfterRecords(const std::string& where, const Json& value, std::string& bytes) {
  if (value.is_number() || value.is_binary()) {
    std::int64_t count = 0;
    if (WholeNumber(value, count) && count >= 0) return {};
    return where + ": must be a whole number from 0, not " + Given(value);
  }
  if (!value.is_string()) return where + ": must be a string of hex digits, not " + Given(value);
  const std::string& hex = value.get_ref<const std::string&>();
  if (hex.size() % 2 != 0) {
    return where + ": " + std::to_string(hex.size()) + " hex digits, two a byte are needed";
  }
  if (!DecodeHex(hex, bytes)) return where + ": not a string of hex digits";
  return {};
}

// Applies KEY_length of `object` (a length byte above the maximum) to `text`,
// once the text itself is set; `where` comes before the key in a message.
// Answers "" or the problem.
template <std::size_t Max>
std::string ApplyHiddenLength(const std::string& where, const std::string& key, const Json& object,
                              text::BoundedText<Max>& text) {
  const auto length = object.find(key + kLengthSuffix);
  if (length == object.end()) return {};
  int number = 0;
  const std::string name = where + key + kLengthSuffix;
  std::string problem = CheckNumber(name, *length, static_cast<int>(Max) + 1, 255, -1, number);
  if (problem.empty() && text.Length() < Max) {
    problem = name + ": given, but the text has fewer than " + std::to_string(Max) + " characters";
  }
  if (problem.empty()) text.length = static_cast<std::uint8_t>(number);
  return problem;
}

// Applies KEY_rest and KEY_length of an entry's `object` to `text`, once the
// text itself is set. Answers "" or the problem.
std::string ApplyHiddenText(const std::string& where, const std::string& key, const Json& object,
                            data::EntryText& text) {
  const auto rest = object.find(key + kRestSuffix);
  if (rest != object.end()) {
    const std::string problem = ApplyHex(where + key + kRestSuffix, *rest,
                                         text.chars + text.Length(), text.kMax - text.Length());
    if (!problem.empty()) return problem;
  }
  return ApplyHiddenLength(where, key, object, text);
}

// True for the hidden keys of dump --all that follow `key` (KEY_rest, KEY_length).
bool IsHiddenKeyOf(const std::string& hidden, const char* key) {
  return hidden == std::string(key) + kRestSuffix || hidden == std::string(key) + kLengthSuffix;
}

// Applies one object of entries, the `index`th (from 0); `given` marks the
// entry numbers already applied. Answers "" or the problem.
std::string ApplyEntry(const Json& item, std::size_t index, bool (&given)[kEntryCount + 1],
                       data::MenuTableType& table) {
  const std::string at = std::string(kEntriesKey) + "[" + std::to_string(index) + "]";
  if (!item.is_object()) return at + ": must be an object, not " + Given(item);
  if (!item.contains(kNumberKey)) return at + ": " + kNumberKey + ": missing";
  int number = 0;
  const std::string problem =
      CheckNumber(at + ": " + kNumberKey, item.at(kNumberKey), 1, kEntryCount, 1, number);
  if (!problem.empty()) return problem;
  const std::string entry_name = "entry " + std::to_string(number) + ": ";
  if (given[number]) return entry_name + "given twice in " + kEntriesKey;
  given[number] = true;
  data::MenuEntry& entry = table[data::EntryRecord(number)].Entry;
  for (const auto& [key, value] : item.items()) {
    if (key == kNumberKey) continue;
    std::string answer = entry_name + PrintableLine(key) + ": unknown key";
    for (const EntryTextKey& text : kEntryTextKeys) {
      if (key == text.key) {
        answer = ApplyText(entry_name + key, value, text.capitals, entry.*text.field);
      } else if (IsHiddenKeyOf(key, text.key)) {
        answer.clear();
      }
    }
    if (!answer.empty()) return answer;
  }
  for (const EntryTextKey& text : kEntryTextKeys) {
    const std::string answer = ApplyHiddenText(entry_name, text.key, item, entry.*text.field);
    if (!answer.empty()) return answer;
  }
  return {};
}

// Applies the list of entries. Answers "" or the problem.
std::string ApplyEntries(const std::string& where, const Json& value, data::MenuTableType& table) {
  if (!value.is_array()) return where + ": must be an array, not " + Given(value);
  bool given[kEntryCount + 1] = {};
  for (std::size_t i = 0; i < value.size(); ++i) {
    const std::string problem = ApplyEntry(value[i], i, given, table);
    if (!problem.empty()) return problem;
  }
  return {};
}

// Applies the value of one top-level key to `state` (hidden keys wait for
// ApplyHiddenBytes). Answers "" or the problem.
std::string ApplyKey(const std::string& key, const Json& value, MenuState& state) {
  data::MenuSettingsType& settings = state.settings;
  const std::string where = PrintableLine(key);
  int number = 0;
  for (const ColorKey& color : kColorKeys) {
    if (key != color.key) continue;
    std::int16_t& setting = settings.*color.setting;
    const std::string problem = CheckNumber(where, value, 0, data::kLastColor, setting, number);
    if (problem.empty()) setting = static_cast<std::int16_t>(number);
    return problem;
  }
  if (key == kScreenDelayKey) {
    const std::string problem =
        CheckNumber(where, value, 0, data::kMostScreenDelay, settings.ScreenDelay, number);
    if (problem.empty()) settings.ScreenDelay = static_cast<std::int16_t>(number);
    return problem;
  }
  if (key == kPagesKey) {
    const std::string problem =
        CheckNumber(where, value, 1, data::kMostPages, settings.LastPageIndex + 1, number);
    if (problem.empty()) settings.LastPageIndex = static_cast<std::int16_t>(number - 1);
    return problem;
  }
  if (key == kSystemTitleKey) return ApplyText(where, value, false, settings.SystemTitle);
  if (key == kEntriesKey) return ApplyEntries(where, value, state.table);
  if (key == kRecord1RestKey || key == kRecord3RestKey || IsHiddenKeyOf(key, kSystemTitleKey)) {
    return {};
  }
  if (key == kBytesAfterRecordsKey) return ApplyAfterRecords(where, value, state.after_records);
  return where + ": unknown key";
}

// Applies the hidden bytes of records 1 to 3 (dump --all) once the settings
// are set, and stores the settings into the records as the save will.
std::string ApplyHiddenBytes(const Json& input, MenuState& state) {
  const auto hex = [&](const char* key, data::MenuRecord& record, std::size_t from) {
    const auto found = input.find(key);
    if (found == input.end()) return std::string();
    return ApplyHex(key, *found, record.Bytes + from, data::kRecordSize - from);
  };
  data::TitleText& title = state.settings.SystemTitle;
  std::string problem = hex(kRecord1RestKey, state.table[1], kRecord1RestOffset);
  if (problem.empty()) problem = ApplyHiddenLength("", kSystemTitleKey, input, title);
  if (problem.empty()) {
    // The title's rest runs on past its field into the bytes record 2 carries.
    const std::string key = std::string(kSystemTitleKey) + kRestSuffix;
    problem = hex(key.c_str(), state.table[2], 1 + title.Length());
  }
  if (problem.empty()) problem = hex(kRecord3RestKey, state.table[3], kRecord3RestOffset);
  if (problem.empty()) data::StoreSettings(state.settings, state.table);
  return problem;
}

}  // namespace

std::string ApplyMenuJson(std::string_view json_text, MenuState& state) {
  Json input;
  std::string problem = ParseInput(json_text, input);
  if (!problem.empty()) return problem;
  if (!input.is_object()) return "input: must be one JSON object, as dump writes it";
  state.after_records.clear();  // the save writes none unless they are given
  for (const auto& [key, value] : input.items()) {
    problem = ApplyKey(key, value, state);
    if (!problem.empty()) return problem;
  }
  return ApplyHiddenBytes(input, state);
}

std::string LoadMenuJson(std::string_view json_text) {
  MenuState staged{data::MenuTable, data::MenuSettings, {}};
  std::string problem = ApplyMenuJson(json_text, staged);
  if (!problem.empty()) return problem;
  data::MenuTable = staged.table;
  data::MenuSettings = staged.settings;
  return {};
}

std::vector<std::string> MenuChanges(const MenuState& before, const MenuState& after) {
  const Json old_json = MenuJson(before.table, before.settings, DumpExtent::kAll);
  const Json new_json = MenuJson(after.table, after.settings, DumpExtent::kAll);
  std::vector<std::string> lines;
  const auto compare = [&lines](const std::string& where, const Json& old_object,
                                const Json& new_object) {
    for (const auto& [key, value] : new_object.items()) {
      const Json old_value = old_object.contains(key) ? old_object.at(key) : Json();
      // A text's rest moves with its end: only a rest behind an unchanged text tells.
      const bool rest = key.ends_with(kRestSuffix);
      const std::string text = key.substr(0, key.size() - std::string_view(kRestSuffix).size());
      if (rest && new_object.contains(text) && old_object.at(text) != new_object.at(text)) continue;
      if (old_value != value) {
        lines.push_back(where + key + ": " + old_value.dump() + " -> " + value.dump());
      }
    }
    for (const auto& [key, value] : old_object.items()) {
      if (!new_object.contains(key))
        lines.push_back(where + key + ": " + value.dump() + " -> null");
    }
  };
  Json old_top = old_json;
  Json new_top = new_json;
  old_top.erase(kEntriesKey);
  new_top.erase(kEntriesKey);
  compare("", old_top, new_top);
  for (int n = 1; n <= kEntryCount; ++n) {
    const auto i = static_cast<std::size_t>(n - 1);
    compare("entry " + std::to_string(n) + ": ", old_json.at(kEntriesKey).at(i),
            new_json.at(kEntriesKey).at(i));
  }
  if (before.after_records != after.after_records) {
    lines.push_back(std::string(kBytesAfterRecordsKey) + ": " +
                    Json(HexText(before.after_records)).dump() + " -> " +
                    Json(HexText(after.after_records)).dump());
  }
  return lines;
}

}  // namespace commands
