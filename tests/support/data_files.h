// Whole data files for tests, built once for every suite: the unit tests
// (bytes as std::vector<std::uint8_t>, as the fake files hold them) and the
// end-to-end tests (bytes as std::string). Built on the record writers of
// tests/e2e/screens_and_files.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testdata {

// Record offsets of an entry's three texts; entry n (1 to 90) is record n + 3.
inline constexpr int kDescription = 0;
inline constexpr int kPath = 31;
inline constexpr int kFile = 62;
constexpr int EntryRecord(int n) { return n + 3; }

// The file a save writes where there was none and nothing was changed.
std::string DefaultsFile();

// Random bytes (from `seed`) whose numbers lie in the dialogs' ranges and
// whose length bytes lie within their texts.
std::string LegalRandomFile(unsigned seed);

// Every byte value in the texts of a legal random file: the title every 7th
// code, the descriptions of entries 1 to 9 codes 00h to FFh in turn, the paths
// of entries 10 to 18 and the files of entries 19 to 27 the same. With
// `capitals`, every path and file holds A to Z for a to z, as the editor
// stores them; without, small letters stay.
std::string AllBytesFile(bool capitals);

// `bytes` as the fake files hold them.
std::vector<std::uint8_t> AsBytes(const std::string& bytes);

}  // namespace testdata
