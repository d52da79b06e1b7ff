/*
 * Feeds lists of directory entries to a name matcher and checks which entry it settles on, for
 * narrow and for wide characters. The rule under test is that the same spelling wins, and that
 * otherwise the match least in code unit order wins however the entries are listed. Names are also
 * compared in pairs, to pin down which letters fold.
 */
#include "platform/core/dos_names.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// The entry `name` stands for among `entries`, listed in that order, and
// whether it was found spelt as the name.
template <typename Char>
std::pair<std::basic_string<Char>, bool> Choose(std::basic_string_view<Char> name,
                                                const std::vector<std::basic_string<Char>>& entries) {
  platform::DosNameMatch<Char> match(name);
  for (const auto& entry : entries) {
    // A true answer from Offer ends the walk, so the matcher does not see the entries after it.
    if (match.Offer(entry)) break;
  }
  return {match.Found(), match.Exact()};
}

TEST(DosNames, ChoosesTheSameSpellingElseTheLeastInAnyOrder) {
  struct Case {
    const char* name;
    std::vector<std::string> entries;
    std::string found;
    bool exact;
  };
  // Two rows hold the same three entries in opposite order and must both give MENU.DAT, because
  // capitals sort before small letters ('M' is 0x4D, 'm' 0x6D). In the last row only T and t fold:
  // the bytes C3 89 and C3 A9 stay different, which rules out the first entry.
  const Case cases[] = {
      {"MENU.DAT", {"menu.dat"}, "menu.dat", false},
      {"MENU.DAT", {"menu.dat", "MENU.DAT", "Menu.dat"}, "MENU.DAT", true},
      {"menu.dat", {"Menu.Dat", "MENU.DAT", "mENU.dAT"}, "MENU.DAT", false},
      {"menu.dat", {"mENU.dAT", "MENU.DAT", "Menu.Dat"}, "MENU.DAT", false},
      {"MENU", {"MENU.DAT", "MENUS", "MEN"}, "", false},
      {"a[b", {"A{B", "a[B"}, "a[B", false},  // only A to Z fold: [ is not {
      {"\xc3\xa9T\xc3\xa9", {"\xc3\x89T\xc3\x89", "\xc3\xa9t\xc3\xa9"}, "\xc3\xa9t\xc3\xa9", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [found, exact] = Choose<char>(c.name, c.entries);
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(exact, c.exact);
  }
}

TEST(DosNames, Utf16NamesFoldOnlyAToZ) {
  EXPECT_TRUE(platform::SameDosName<wchar_t>(L"Readme.TXT", L"README.txt"));
  // The t and T would fold, but U+00E9 and U+00C9 lie outside A to Z and keep the names apart.
  EXPECT_FALSE(platform::SameDosName<wchar_t>(L"\u00e9t\u00e9", L"\u00c9T\u00c9"));
  EXPECT_FALSE(platform::SameDosName<wchar_t>(L"ab", L"abc"));
  const auto [found, exact] =
      Choose<wchar_t>(L"game.exe", {L"GAME.EXE", L"Game.exe", L"game.exe", L"GAME.exe"});
  EXPECT_EQ(found, L"game.exe");
  EXPECT_TRUE(exact);
  // Both start with G, so the second letter decides: 'A' (0x41) is less than 'a' (0x61).
  EXPECT_EQ(Choose<wchar_t>(L"game.exe", {L"Game.exe", L"GAME.EXE"}).first, L"GAME.EXE");
}

}  // namespace
