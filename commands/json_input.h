// The JSON text that load reads, parsed safely: bounded in size, in one pass
// (a key given twice is found as it comes), numbers beyond any integer and
// anything after the object refused.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace commands {

using Json = nlohmann::ordered_json;

// The most bytes load reads (a whole dump is about 10 KB): kMostInputMiB MiB.
inline constexpr std::size_t kMostInputMiB = 1;
inline constexpr std::size_t kMostInputBytes = kMostInputMiB << 20;
// The most characters of a key or value that a message quotes.
inline constexpr std::size_t kMostQuoted = 40;
// The deepest nesting taken: dump writes 3 levels.
inline constexpr std::size_t kMostDepth = 16;

// `text` safe on one line: every byte outside printable ASCII as "?", and cut
// to kMostQuoted characters with "..." after it when longer.
std::string PrintableLine(std::string_view text);

// True when `bytes` (after a UTF-8 byte order mark) parse as one JSON object
// or list: JSON, never a data file, though a data file may begin with "{"
// (a border colour of 7Bh) and hold no byte below 20h.
bool IsJsonText(std::string_view bytes);

// A number written with a fraction or an exponent ("1.5", "1e0") is kept as
// it was written, in a binary value (JSON text has none of its own): every
// number load takes is whole, and a message names such a number as the user
// wrote it. Its characters; "" for any other value.
std::string WrittenNumber(const Json& value);

// Parses `text` into `json` (numbers with a fraction or an exponent as
// WrittenNumber keeps them). Answers "" or the problem, one line: more than
// kMostInputBytes, bad JSON (with its line and column; a NUL byte anywhere
// and anything but white space after the value included), nesting deeper
// than kMostDepth, a number beyond any integer, a key given twice in one
// object (named by where it stands: "KEY", "entry N: KEY" or "entries[I]: KEY").
// Of the list of entries only the first 91 objects are kept (one of them is
// always wrong); the rest are read to the end of the text, and not kept.
std::string ParseInput(std::string_view text, Json& json);

}  // namespace commands
