/*
 * Asks terminfo whether a terminal type can show full screens, gathering each missing ability into
 * one comma-separated message, where an empty message means success.
 */
#include "platform/posix/terminal_type.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

namespace platform {

namespace {

bool HasString(const char* name) {
  const char* value = tigetstr(const_cast<char*>(name));
  // tigetstr gives null for an absent capability and -1 for a name that is no string capability,
  // so both count as lacking.
  return value != nullptr && value != reinterpret_cast<char*>(-1) && *value != '\0';
}

void Add(std::string& missing, const char* what) {
  if (!missing.empty()) missing += ", ";
  missing += what;
}

}  // namespace

std::string LoadForScreens(const char* term) {
  int status = 0;
  if (setupterm(term, STDOUT_FILENO, &status) != OK) {
    return status == 1 ? "it prints on paper (hc)" : "there is no terminfo description of it";
  }
  std::string missing;
  if (tigetflag(const_cast<char*>("hc")) > 0) Add(missing, "it prints on paper (hc)");
  if (!HasString("cup")) Add(missing, "it cannot move the cursor (cup)");
  if (!HasString("clear")) Add(missing, "it cannot clear the screen (clear)");
  if (!missing.empty()) del_curterm(cur_term);
  return missing;
}

}  // namespace platform
