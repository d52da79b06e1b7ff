#include "commands/dump.h"

#include <cstdint>
#include <nlohmann/json.hpp>

#include "platform/core/cp437.h"

namespace commands {

std::string ShownText(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    const auto code = static_cast<std::uint8_t>(c);
    platform::AppendUtf8(text, code == 0 ? U'\0' : platform::Cp437ToUnicode(code));
  }
  return text;
}

std::string DumpMenuJson() {
  const data::MenuSettingsType& settings = data::MenuSettings;
  nlohmann::ordered_json dump;
  dump[kBorderColorKey] = settings.BorderColor;
  dump[kDescriptionColorKey] = settings.DescriptionColor;
  dump[kNumberColorKey] = settings.NumberColor;
  dump[kTitleColorKey] = settings.TitleColor;
  dump[kStatusColorKey] = settings.StatusColor;
  dump[kSystemTitleKey] = ShownText(settings.SystemTitle.View());
  dump[kScreenDelayKey] = settings.ScreenDelay;
  dump[kPagesKey] = settings.LastPageIndex + 1;
  nlohmann::ordered_json& entries = dump[kEntriesKey] = nlohmann::ordered_json::array();
  for (int n = 1; n <= kEntryCount; ++n) {
    const data::MenuEntry& entry = data::MenuTable[n + data::kFirstEntryRecord - 1].Entry;
    nlohmann::ordered_json item;
    item[kNumberKey] = n;
    item[kDescriptionKey] = ShownText(entry.Description.View());
    item[kProgramPathKey] = ShownText(entry.ProgramPath.View());
    item[kProgramFileKey] = ShownText(entry.ProgramFile.View());
    entries.push_back(std::move(item));
  }
  return dump.dump(2) + "\n";
}

}  // namespace commands
