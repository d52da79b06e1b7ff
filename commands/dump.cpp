/*
 * Turns the menu table and settings into a JSON object and then into text. MenuJson builds the
 * object from the table and settings it is given, so load can also use it to compare two states.
 * DumpMenuJson calls it on the global ones and adds the bytes after the records. Bytes become
 * readable glyphs through ShownText, or hex digits through HexText where they lie behind a shown
 * text or setting.
 */
#include "commands/dump.h"

#include <cstdint>

#include "platform/core/code_page.h"
#include "platform/core/cp437.h"

namespace commands {

namespace {

using Json = nlohmann::ordered_json;

// The bytes of a record from `from` to its end.
std::string_view RecordRest(const data::MenuRecord& record, std::size_t from) {
  // `from` must not exceed kRecordSize, or the unsigned length wraps round. The view borrows the
  // record's bytes.
  return {reinterpret_cast<const char*>(record.Bytes) + from, data::kRecordSize - from};
}

// Adds KEY_rest, the hex of `rest`, and for a length byte above the text's
// maximum, KEY_length.
template <std::size_t Max>
void AddHiddenText(Json& object, const std::string& key, const text::BoundedText<Max>& text,
                   std::string_view rest) {
  object[key + kRestSuffix] = HexText(rest);
  if (text.length > Max) object[key + kLengthSuffix] = text.length;
}

// The object of entry `n`, 1 to 90.
Json EntryJson(const data::MenuTableType& table, int n, DumpExtent extent) {
  // EntryRecord counts records from 1 and the array from 0, hence the - 1.
  const data::MenuEntry& entry = table.records[data::EntryRecord(n) - 1].Entry;
  Json item;
  item[kNumberKey] = n;
  for (const EntryTextKey& text : kEntryTextKeys) {
    item[text.key] = ShownText((entry.*text.field).View());
  }
  if (extent == DumpExtent::kAll) {
    for (const EntryTextKey& text : kEntryTextKeys) {
      const data::EntryText& field = entry.*text.field;
      const auto* chars = reinterpret_cast<const char*>(field.chars);
      AddHiddenText(item, text.key, field,
                    {chars + field.Length(), data::EntryText::kMax - field.Length()});
    }
  }
  return item;
}

}  // namespace

std::string ShownText(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    const auto code = static_cast<std::uint8_t>(c);
    platform::AppendUtf8(text, code == 0 ? U'\0' : platform::CodePageToUnicode(code));
  }
  return text;
}

std::string HexText(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const char c : bytes) {
    // Without the cast, a signed char from 80h up would give a negative index; E9h gives "e9".
    const auto code = static_cast<std::uint8_t>(c);
    hex += kDigits[code >> 4];
    hex += kDigits[code & 0xF];
  }
  return hex;
}

Json MenuJson(const data::MenuTableType& table, const data::MenuSettingsType& settings,
              DumpExtent extent) {
  const bool all = extent == DumpExtent::kAll;
  const data::MenuRecord* records = table.records;  // record k is records[k - 1]
  Json dump;
  for (const ColorKey& color : kColorKeys) dump[color.key] = settings.*color.setting;
  if (all) dump[kRecord1RestKey] = HexText(RecordRest(records[0], kRecord1RestOffset));
  dump[kSystemTitleKey] = ShownText(settings.SystemTitle.View());
  if (all) {
    // The title's field runs on into the bytes record 2 carries after it.
    const data::TitleText& stored = records[1].Title.SystemTitle;
    // The 1 skips the length byte: after a title of 10 characters the rest starts at byte 11. The
    // length is the record's, so it fits the title shown above only while settings hold the same
    // length.
    AddHiddenText(dump, kSystemTitleKey, stored, RecordRest(records[1], 1 + stored.Length()));
  }
  dump[kScreenDelayKey] = settings.ScreenDelay;
  dump[kPagesKey] = settings.LastPageIndex + 1;
  if (all) dump[kRecord3RestKey] = HexText(RecordRest(records[2], kRecord3RestOffset));
  // The reference points into `dump`, whose keys lie in a vector: adding another key while it is
  // in use could leave it dangling.
  Json& entries = dump[kEntriesKey] = Json::array();
  for (int n = 1; n <= kEntryCount; ++n) entries.push_back(EntryJson(table, n, extent));
  return dump;
}

std::string DumpMenuJson(DumpExtent extent, std::string_view after_records) {
  Json dump = MenuJson(data::MenuTable, data::MenuSettings, extent);
  if (extent == DumpExtent::kAll) dump[kBytesAfterRecordsKey] = HexText(after_records);
  return dump.dump(2) + "\n";
}

}  // namespace commands
