// A DOS name looked up in a directory of the host, whose names may differ
// in case: the entry the name stands for. Both hosts list their directories
// in their own way (bytes on POSIX, UTF-16 on Windows) and choose here.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/capitals.h"

namespace platform {

// True when the two names differ at most in the case of A to Z.
template <typename Char>
bool SameDosName(std::basic_string_view<Char> a, std::basic_string_view<Char> b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (DosCapitalOf(a[i]) != DosCapitalOf(b[i])) return false;
  }
  return true;
}

// Chooses among the entries of a directory, offered one by one, the one a
// DOS name stands for: the entry spelt as the name, else the least (by code
// units) of those that differ from it only in case, so that the choice never
// hangs on the order of the listing.
template <typename Char>
class DosNameMatch {
 public:
  using View = std::basic_string_view<Char>;

  explicit DosNameMatch(View name) : name_(name) {}

  // Takes entry `candidate`; true when it is spelt as the name (the listing
  // need not be read on).
  bool Offer(View candidate) {
    if (!SameDosName(candidate, name_)) return false;
    matches_.emplace_back(candidate);
    if (candidate == name_) {
      found_ = candidate;
      exact_ = true;
      return true;
    }
    if (!exact_ && (found_.empty() || candidate < View(found_))) found_ = candidate;
    return false;
  }

  // An entry spelt as the name was offered.
  bool Exact() const { return exact_; }
  // The entry chosen so far; empty when none matched.
  const std::basic_string<Char>& Found() const { return found_; }
  // Every entry offered so far that the name matches, in order of code units.
  std::vector<std::basic_string<Char>> Matches() const {
    std::vector<std::basic_string<Char>> sorted = matches_;
    std::sort(sorted.begin(), sorted.end());
    return sorted;
  }

 private:
  View name_;
  std::basic_string<Char> found_;
  std::vector<std::basic_string<Char>> matches_;
  bool exact_ = false;
};

}  // namespace platform
