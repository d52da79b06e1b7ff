/*
 * Keeps the menu records and settings in memory, with records numbered from 1 and 16-bit values
 * stored low byte first.
 */
#include "shell/menu_data.h"

#include <cstdlib>

#include "screen/console.h"

namespace shell {

MenuTableType MenuTable{};
MenuSettingsType MenuSettings;

MenuRecord& MenuTableType::operator[](int k) {
  // An index outside 1 to kRecordCount ends the process instead of touching memory beyond the
  // table.
  if (k < 1 || k > kRecordCount) std::abort();
  return records[k - 1];
}

std::int16_t GetWord(const MenuRecord& record, std::size_t offset) {
  // Bytes FEh, FFh give FFFEh, read as -2; offset + 1 must lie inside the record too.
  return static_cast<std::int16_t>(record.Bytes[offset] | record.Bytes[offset + 1] << 8);
}

void SetWord(MenuRecord& record, std::size_t offset, std::int16_t value) {
  const auto bits = static_cast<std::uint16_t>(value);
  record.Bytes[offset] = static_cast<std::uint8_t>(bits & 0xFF);
  record.Bytes[offset + 1] = static_cast<std::uint8_t>(bits >> 8);
}

void LoadMenuData() {
  // TODO(data file): read TNV_DATA.DAT.
}

void SaveMenuData() {
  screen::ClearScreen();
  // TODO(data file): write TNV_DATA.DAT.
}

void ResetMenuData() {
  MenuTable = {};
  MenuSettings = {};
}

}  // namespace shell
