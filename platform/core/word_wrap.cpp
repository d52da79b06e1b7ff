/*
 * Fills lines greedily: a word joins the current line if it fits after one space, else it starts
 * the next, so runs of spaces collapse and blank text gives no lines.
 */
#include "platform/core/word_wrap.h"

#include <algorithm>
#include <utility>

namespace platform {

std::vector<std::string> WrapWords(std::string_view text, int width) {
  const auto room = static_cast<std::size_t>(width < 1 ? 1 : width);
  std::vector<std::string> lines;
  std::string line;
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] == ' ') {
      ++at;
      continue;
    }
    const std::size_t end = std::min(text.find(' ', at), text.size());
    std::string_view word = text.substr(at, end - at);
    at = end;
    if (!line.empty() && line.size() + 1 + word.size() <= room) {
      line += ' ';
      line += word;
      continue;
    }
    if (!line.empty()) lines.push_back(std::move(line));
    line.clear();
    // With room 4, "abcdefghij" gives "abcd" and "efgh"; "ij" stays open for the next word.
    while (word.size() > room) {  // longer than a whole line: cut
      lines.emplace_back(word.substr(0, room));
      word.remove_prefix(room);
    }
    line = word;
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

}  // namespace platform
