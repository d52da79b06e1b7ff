// Random key streams through the whole editor on a fake PC, with the checks
// that must hold whatever the keys were. Shared by a test and a fuzzer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace support {

// Runs the editor from start-up on `file` as TNV_DATA.DAT (8,649 bytes) with
// the key codes `keys`; when they run out the user's exit is stood in for by
// the save. Returns "" when every check held, else what went wrong: the saved
// file not 8,649 bytes, a carried byte changed, a setting or entry text that
// no dialog could have produced.
std::string CheckRandomSession(const std::vector<std::uint8_t>& file,
                               const std::vector<std::uint8_t>& keys);

// A key stream that reaches every screen often: menu digits, Enter, Space,
// Backspace, a few letters and signs, and now and then any code or an
// extended key. `seed` picks the stream.
std::vector<std::uint8_t> RandomKeys(std::uint32_t seed, std::size_t count);

// A data file of varied bytes with a title length of at most 60.
std::vector<std::uint8_t> RandomDataFile(std::uint32_t seed);

}  // namespace support
