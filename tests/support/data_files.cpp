/*
 * Builds whole data files in memory as strings, through the end-to-end tests' record writers.
 * AllBytesFile starts from LegalRandomFile and overwrites chosen texts; AsBytes converts a result
 * for the fake files.
 */
#include "tests/support/data_files.h"

#include "tests/e2e/screens_and_files.h"

namespace testdata {

std::string DefaultsFile() {
  std::string bytes(e2e::kDataFileSize, '\0');
  const int colors[] = {12, 11, 14, 15, 10};
  for (int i = 0; i < 5; ++i) e2e::PutWord(bytes, 1, 2 * i, colors[i]);
  e2e::PutText(bytes, 2, 0, "Welcome to the Tarnavo Menu system");
  e2e::PutWord(bytes, 3, 0, 1);
  e2e::PutWord(bytes, 3, 2, 1);
  return bytes;
}

std::string LegalRandomFile(unsigned seed) {
  std::string bytes = e2e::VariedDataFile(seed);
  // The remainder keeps colors within 0 to 15: seed 3 gives 3, 8, 13, 2 and 7.
  for (int i = 0; i < 5; ++i) e2e::PutWord(bytes, 1, 2 * i, (i * 5 + static_cast<int>(seed)) % 16);
  e2e::PutWord(bytes, 3, 0, static_cast<int>(seed % 100));
  for (int n = 1; n <= 90; ++n) {
    for (const int field : {kDescription, kPath, kFile}) {
      char& length = bytes[e2e::At(EntryRecord(n), field)];
      // Lengths become 0 to 30. The unsigned cast matters where char is signed, as a negative
      // remainder would be stored as a large length.
      length = static_cast<char>(static_cast<unsigned char>(length) % 31);
    }
  }
  return bytes;
}

std::string AllBytesFile(bool capitals) {
  std::string bytes = LegalRandomFile(3);
  const auto capital = [capitals](char& c) {
    if (capitals && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  };
  for (int n = 1; n <= 90; ++n) {
    for (const int field : {kPath, kFile}) {
      for (int i = 1; i <= 30; ++i) capital(bytes[e2e::At(EntryRecord(n), field + i)]);
    }
  }
  std::string title;
  for (int i = 0; i < 60; ++i) title += static_cast<char>(i * 7 % 256);
  e2e::PutText(bytes, 2, 0, title);
  for (int k = 0; k < 9; ++k) {
    std::string text;
    // Nine texts of 30 cover 270 codes, so the last wraps after FFh to 00h through 0Dh.
    for (int i = 0; i < 30; ++i) text += static_cast<char>((k * 30 + i) % 256);
    e2e::PutText(bytes, EntryRecord(k + 1), kDescription, text);
    // Capitals come after the description is stored, which keeps its small letters.
    for (char& c : text) capital(c);
    e2e::PutText(bytes, EntryRecord(k + 10), kPath, text);
    e2e::PutText(bytes, EntryRecord(k + 19), kFile, text);
  }
  return bytes;
}

std::vector<std::uint8_t> AsBytes(const std::string& bytes) { return {bytes.begin(), bytes.end()}; }

}  // namespace testdata
