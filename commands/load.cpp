#include "commands/load.h"

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <vector>

#include "commands/dump.h"
#include "data/menu_data.h"
#include "platform/core/cp437.h"
#include "text/bounded_text.h"

namespace commands {

namespace {

using Json = nlohmann::ordered_json;

// The table and settings as this load changes them; they replace MenuTable
// and MenuSettings only when the whole text was applied.
struct Staged {
  data::MenuTableType table;
  data::MenuSettingsType settings;
};

// `text` with every byte outside printable ASCII as "?": safe on one line.
std::string PrintableLine(std::string_view text) {
  std::string line(text);
  for (char& c : line) {
    if (c < 32 || c > 126) c = '?';
  }
  return line;
}

// "U+20AC".
std::string CodePointName(char32_t c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string digits;
  for (char32_t rest = c; rest != 0 || digits.size() < 4; rest >>= 4) {
    digits.insert(digits.begin(), kHex[rest & 0xF]);
  }
  return "U+" + digits;
}

// Parses `text` into `json`. Answers "" or the problem: bad JSON (with its
// line and column), or a key given twice in one object.
std::string Parse(std::string_view text, Json& json) {
  std::vector<std::set<std::string>> open_objects;  // the keys seen, innermost last
  std::string twice;
  const Json::parser_callback_t note_keys = [&](int, Json::parse_event_t event, Json& parsed) {
    if (event == Json::parse_event_t::object_start) {
      open_objects.emplace_back();
    } else if (event == Json::parse_event_t::object_end) {
      if (!open_objects.empty()) open_objects.pop_back();
    } else if (event == Json::parse_event_t::key && !open_objects.empty() && twice.empty()) {
      const std::string& key = parsed.get_ref<const std::string&>();
      if (!open_objects.back().insert(key).second) {
        twice = open_objects.size() == 1
                    ? PrintableLine(key) + ": given twice"
                    : "input: key \"" + PrintableLine(key) + "\" given twice in one object";
      }
    }
    return true;
  };
  try {
    json = Json::parse(text.begin(), text.end(), note_keys);
  } catch (const Json::parse_error& error) {
    // what() is "[json.exception.parse_error.101] parse error at line L, column C: ...".
    std::string_view message = error.what();
    const std::size_t start = message.find("] ");
    if (start != std::string_view::npos) message.remove_prefix(start + 2);
    return "input: bad JSON: " + PrintableLine(message);
  }
  return twice;
}

// How a wrong value is named in a message: numbers and literals as written,
// "a string", "an object", "an array".
std::string Given(const Json& value) {
  if (value.is_string()) return "a string";
  if (value.is_object()) return "an object";
  if (value.is_array()) return "an array";
  return value.dump();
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
    return where + ": " + value.dump() + " is out of range (" + std::to_string(lowest) + " to " +
           std::to_string(highest) + ")";
  }
  number = static_cast<int>(given);
  return {};
}

// Reads the character at `at` of UTF-8 `text` into `c` and moves `at` past
// it. False when the text is not well-formed there.
bool NextCodePoint(std::string_view text, std::size_t& at, char32_t& c) {
  const auto lead = static_cast<std::uint8_t>(text[at]);
  std::size_t extra = 0;
  if (lead < 0x80) {
    c = lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1;
    c = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2;
    c = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3;
    c = lead & 0x07u;
  } else {
    return false;
  }
  if (text.size() - at <= extra) return false;
  for (std::size_t k = 1; k <= extra; ++k) {
    const auto next = static_cast<std::uint8_t>(text[at + k]);
    if ((next & 0xC0) != 0x80) return false;
    c = c << 6 | (next & 0x3Fu);
  }
  at += extra + 1;
  return true;
}

// The bytes that `text` (ShownText form) stands for, into `bytes`: at most
// `most` characters, each a code page 437 glyph. Answers "" or the problem.
std::string StoredBytes(const std::string& where, std::string_view text, std::size_t most,
                        std::string& bytes) {
  std::size_t characters = 0;
  std::string outside;  // the first character that code page 437 lacks
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t start = at;
    char32_t c = 0;
    if (!NextCodePoint(text, at, c)) return where + ": not well-formed UTF-8";
    ++characters;
    const std::optional<std::uint8_t> code = platform::UnicodeToCp437(c);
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
  if (!outside.empty()) return where + ": " + outside + " is not a code page 437 character";
  return {};
}

// Applies text `value` to `field` (see LoadMenuJson); `capitals` for path
// and file. Answers "" or the problem.
template <std::size_t Max>
std::string ApplyText(const std::string& where, const Json& value, bool capitals,
                      text::BoundedText<Max>& field) {
  if (!value.is_string()) return where + ": must be a string, not " + Given(value);
  std::string bytes;
  const std::string problem = StoredBytes(where, value.get_ref<const std::string&>(), Max, bytes);
  if (!problem.empty()) return problem;
  if (bytes == field.View()) return {};  // as the file shows it: its bytes stay
  if (capitals) {
    for (char& c : bytes) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
  }
  field.Assign(bytes);
  return {};
}

// Applies one object of entries, the `index`th (from 0); `given` marks the
// entry numbers already applied. Answers "" or the problem.
std::string ApplyEntry(const Json& item, std::size_t index, bool (&given)[kEntryCount + 1],
                       data::MenuTableType& table) {
  const std::string at = std::string(kEntriesKey) + "[" + std::to_string(index) + "]";
  if (!item.is_object()) return at + ": must be an object, not " + Given(item);
  if (!item.contains(kNumberKey)) return at + ": " + kNumberKey + ": missing";
  const Json& number_value = item.at(kNumberKey);
  int number = 0;
  const std::string problem =
      CheckNumber(at + ": " + kNumberKey, number_value, 1, kEntryCount, 1, number);
  if (!problem.empty()) return problem;
  const std::string entry_name = "entry " + std::to_string(number);
  if (given[number]) return entry_name + ": given twice in " + kEntriesKey;
  given[number] = true;
  data::MenuEntry& entry = table[number + data::kFirstEntryRecord - 1].Entry;
  for (const auto& [key, value] : item.items()) {
    const std::string where = entry_name + ": " + PrintableLine(key);
    std::string answer;
    if (key == kNumberKey) {
      continue;
    } else if (key == kDescriptionKey) {
      answer = ApplyText(where, value, false, entry.Description);
    } else if (key == kProgramPathKey) {
      answer = ApplyText(where, value, true, entry.ProgramPath);
    } else if (key == kProgramFileKey) {
      answer = ApplyText(where, value, true, entry.ProgramFile);
    } else {
      answer = where + ": unknown key";
    }
    if (!answer.empty()) return answer;
  }
  return {};
}

// Applies the value of one top-level key to `staged`. Answers "" or the problem.
std::string ApplyKey(const std::string& key, const Json& value, Staged& staged) {
  data::MenuSettingsType& settings = staged.settings;
  const std::string where = PrintableLine(key);
  struct Colour {
    const char* key;
    std::int16_t& setting;
  };
  const Colour colours[] = {
      {kBorderColorKey, settings.BorderColor}, {kDescriptionColorKey, settings.DescriptionColor},
      {kNumberColorKey, settings.NumberColor}, {kTitleColorKey, settings.TitleColor},
      {kStatusColorKey, settings.StatusColor},
  };
  for (const Colour& colour : colours) {
    if (key != colour.key) continue;
    int number = 0;
    const std::string problem =
        CheckNumber(where, value, 0, data::kLastColor, colour.setting, number);
    if (problem.empty()) colour.setting = static_cast<std::int16_t>(number);
    return problem;
  }
  int number = 0;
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
  if (key == kEntriesKey) {
    if (!value.is_array()) return where + ": must be an array, not " + Given(value);
    bool given[kEntryCount + 1] = {};
    for (std::size_t i = 0; i < value.size(); ++i) {
      const std::string problem = ApplyEntry(value[i], i, given, staged.table);
      if (!problem.empty()) return problem;
    }
    return {};
  }
  return where + ": unknown key";
}

}  // namespace

std::string LoadMenuJson(std::string_view json_text) {
  Json input;
  std::string problem = Parse(json_text, input);
  if (!problem.empty()) return problem;
  if (!input.is_object()) return "input: must be one JSON object, as dump writes it";
  Staged staged{data::MenuTable, data::MenuSettings};
  for (const auto& [key, value] : input.items()) {
    problem = ApplyKey(key, value, staged);
    if (!problem.empty()) return problem;
  }
  data::MenuTable = staged.table;
  data::MenuSettings = staged.settings;
  return {};
}

}  // namespace commands
