#include "commands/json_input.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

#include "commands/schema.h"

namespace commands {

namespace {

// "line L, column C" of the byte at `at` (from 0), both counted from 1.
std::string LineAndColumn(std::string_view text, std::size_t at) {
  const std::string_view before = text.substr(0, at);
  const auto lines = std::count(before.begin(), before.end(), '\n');
  const std::size_t line_start = before.rfind('\n');
  const std::size_t column = line_start == std::string_view::npos ? at + 1 : at - line_start;
  return "line " + std::to_string(lines + 1) + ", column " + std::to_string(column);
}

// `text` with every byte outside printable ASCII as "?".
std::string SafeLine(std::string_view text) {
  std::string line(text);
  for (char& c : line) {
    if (c < 32 || c > 126) c = '?';
  }
  return line;
}

// The parser's message without its prefix, the token it quotes cut short.
std::string ParserWords(std::string_view what) {
  // what() is "[json.exception.parse_error.101] parse error at line L, column C: ...".
  const std::size_t start = what.find("] ");
  if (start != std::string_view::npos) what.remove_prefix(start + 2);
  static constexpr std::string_view kLastRead = "last read: '";
  const std::size_t quoted = what.find(kLastRead);
  if (quoted == std::string_view::npos) return SafeLine(what.substr(0, 200));
  const std::size_t token_start = quoted + kLastRead.size();
  std::string_view token = what.substr(token_start);
  // The token is quoted; what the parser expected may follow the quote.
  std::size_t end = token.rfind("'; expected ");
  if (end == std::string_view::npos) end = token.ends_with('\'') ? token.size() - 1 : token.size();
  const std::string_view after = token.substr(std::min(end + 1, token.size()));
  token = token.substr(0, end);
  return SafeLine(what.substr(0, token_start)) + PrintableLine(token) + "'" + SafeLine(after);
}

// Builds the parsed value as the parser reads it, one event at a time.
class Builder final : public nlohmann::json_sax<Json> {
 public:
  explicit Builder(Json& root) : root_(root) {}

  bool null() override { return Put(nullptr); }
  bool boolean(bool value) override { return Put(value); }
  bool number_integer(number_integer_t value) override { return Put(value); }
  bool number_unsigned(number_unsigned_t value) override { return Put(value); }
  bool number_float(number_float_t, const string_t& written) override {
    // Digits only: a whole number too big for 64 bits.
    if (written.find_first_of(".eE") == string_t::npos) return OutOfRange(written);
    return Put(Json::binary(Json::binary_t::container_type(written.begin(), written.end())));
  }
  bool string(string_t& value) override { return Put(std::move(value)); }
  bool binary(binary_t&) override { return false; }  // JSON text has none
  bool start_object(std::size_t) override { return Open(Json::object()); }
  bool start_array(std::size_t) override { return Open(Json::array()); }
  bool end_object() override { return Close(); }
  bool end_array() override { return Close(); }
  bool key(string_t& key) override;
  bool parse_error(std::size_t, const std::string& token,
                   const nlohmann::detail::exception& error) override;

  std::string problem;  // "" while all is well

 private:
  // An object or array being read.
  struct Frame {
    Json* value;  // nullptr: read to its end, not kept
    // An object's keys so far, once it has kFewKeys (before, its own keys
    // are looked through: most objects are small, and most are many).
    std::unique_ptr<std::unordered_set<std::string>> keys;
    std::string key;        // the key whose value comes next
    std::size_t items = 0;  // an array's values so far
  };
  static constexpr std::size_t kFewKeys = 16;

  bool IsNewKey(Frame& frame, const std::string& key);
  // False inside a value that is read but not kept.
  bool Keeps() const;

  bool Put(Json value);
  bool Open(Json value);
  bool Close();
  bool OutOfRange(const std::string& written);
  // How the value read next is named: "KEY" at the top, "entry N: KEY" (or
  // "entries[I]: KEY" before its number) in an entry, "input" elsewhere.
  std::string Where() const;

  Json& root_;
  std::vector<Frame> open_;  // outermost first
};

bool Builder::Keeps() const {
  if (open_.empty()) return true;
  const Frame& top = open_.back();
  if (top.value == nullptr) return false;
  // Among the first kEntryCount + 1 entries one is always wrong (a number
  // twice, or none): load never looks at those after them.
  const bool entries = open_.size() == 2 && open_[0].key == kEntriesKey && top.value->is_array();
  return !entries || top.items <= static_cast<std::size_t>(kEntryCount);
}

bool Builder::Put(Json value) {
  if (open_.empty()) {
    root_ = std::move(value);
    return true;
  }
  Frame& top = open_.back();
  if (!Keeps()) {
    ++top.items;
  } else if (top.value->is_array()) {
    top.value->get_ref<Json::array_t&>().push_back(std::move(value));
    ++top.items;
  } else {
    // Appended without a lookup: the key is known to be new.
    top.value->get_ref<Json::object_t&>().emplace_back(top.key, std::move(value));
  }
  return true;
}

bool Builder::Open(Json value) {
  if (open_.size() >= kMostDepth) {
    problem = "input: nested deeper than " + std::to_string(kMostDepth) + " levels";
    return false;
  }
  const bool kept = Keeps();  // before Put counts the value
  Put(std::move(value));
  Json* placed = kept ? &root_ : nullptr;  // nullptr: read, not kept
  if (kept && !open_.empty()) {
    Json& parent = *open_.back().value;
    placed = parent.is_array() ? &parent.get_ref<Json::array_t&>().back()
                               : &parent.get_ref<Json::object_t&>().back().second;
  }
  open_.push_back({placed, nullptr, {}, 0});
  return true;
}

bool Builder::Close() {
  open_.pop_back();
  return true;
}

std::string Builder::Where() const {
  if (open_.size() == 1 && open_[0].value->is_object()) return PrintableLine(open_[0].key);
  const bool in_entry = open_.size() == 3 && open_[0].key == kEntriesKey &&
                        open_[1].value->is_array() && open_[2].value != nullptr &&
                        open_[2].value->is_object();
  if (!in_entry) return "input";
  const Json& entry = *open_[2].value;
  std::string name = std::string(kEntriesKey) + "[" + std::to_string(open_[1].items - 1) + "]";
  const auto number = entry.find(kNumberKey);
  if (number != entry.end() && number->is_number_integer() && *number >= 1 &&
      *number <= kEntryCount) {
    name = "entry " + std::to_string(number->get<int>());
  }
  return name + ": " + PrintableLine(open_[2].key);
}

bool Builder::IsNewKey(Frame& frame, const std::string& key) {
  const Json::object_t& object = frame.value->get_ref<const Json::object_t&>();
  if (frame.keys == nullptr && object.size() < kFewKeys) {
    for (const auto& [old_key, value] : object) {
      if (old_key == key) return false;
    }
    return true;
  }
  if (frame.keys == nullptr) {
    frame.keys = std::make_unique<std::unordered_set<std::string>>();
    for (const auto& [old_key, value] : object) frame.keys->insert(old_key);
  }
  return frame.keys->insert(key).second;
}

bool Builder::key(string_t& key) {
  Frame& top = open_.back();
  top.key = key;
  if (top.value == nullptr || IsNewKey(top, key)) return true;
  if (Where() == "input") {
    problem = "input: key \"" + PrintableLine(key) + "\" given twice in one object";
  } else {
    problem = Where() + ": given twice";
  }
  return false;
}

bool Builder::OutOfRange(const std::string& written) {
  problem = Where() + ": " + PrintableLine(written) + " is out of range (beyond any whole number)";
  return false;
}

bool Builder::parse_error(std::size_t, const std::string& token,
                          const nlohmann::detail::exception& error) {
  if (error.id == 406) return OutOfRange(token);  // a number beyond any floating point
  problem = "input: bad JSON: " + ParserWords(error.what());
  return false;
}

}  // namespace

std::string PrintableLine(std::string_view text) {
  return SafeLine(text.substr(0, kMostQuoted)) + (text.size() > kMostQuoted ? "..." : "");
}

std::string WrittenNumber(const Json& value) {
  if (!value.is_binary()) return {};
  const Json::binary_t& written = value.get_binary();
  return std::string(written.begin(), written.end());
}

bool IsJsonText(std::string_view bytes) {
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\r' && c != '\n') return false;
  }
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  const std::size_t first = bytes.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos || (bytes[first] != '{' && bytes[first] != '[')) return false;
  return Json::accept(bytes.begin(), bytes.end());
}

std::string ParseInput(std::string_view text, Json& json) {
  if (text.size() > kMostInputBytes) {
    return "input: more than " + std::to_string(kMostInputBytes) +
           " bytes (" + std::to_string(kMostInputMiB) + " MiB); a whole dump is about 10 KB";
  }
  // The parser would take a NUL byte for the end of the text.
  const std::size_t nul = text.find('\0');
  if (nul != std::string_view::npos) {
    return "input: bad JSON: parse error at " + LineAndColumn(text, nul) + ": a NUL byte";
  }
  Builder builder(json);
  const bool parsed = Json::sax_parse(text.begin(), text.end(), &builder);
  if (!parsed && builder.problem.empty()) return "input: bad JSON";
  return builder.problem;
}

}  // namespace commands
