#include "platform/posix/locale_setup.h"

#include <langinfo.h>

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform {

namespace {

// The locale the environment names for characters, as setlocale reads it.
std::string NamedCharacterLocale() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return "";
}

// Whether locale name `name` (language_TERRITORY.charset@modifier) names a
// character set other than UTF-8.
bool NamesOtherCharset(const std::string& name) {
  const std::size_t dot = name.find('.');
  if (dot == std::string::npos) return false;
  std::string charset;
  for (std::size_t i = dot + 1; i < name.size() && name[i] != '@'; ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (std::isalnum(c)) charset += static_cast<char>(std::tolower(c));
  }
  return !charset.empty() && charset != "utf8";
}

bool IsCLocale(const char* name) {
  return name != nullptr && (std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0);
}

}  // namespace

bool SetUpLocale() {
  if (std::setlocale(LC_ALL, "") == nullptr) {
    // The locale named is not installed, and the C locale stays. When it
    // names another character set, ASCII is all that set surely shares.
    if (NamesOtherCharset(NamedCharacterLocale())) return LocaleIsUtf8();
  }
  if (!LocaleIsUtf8() && IsCLocale(std::setlocale(LC_CTYPE, nullptr))) {
    std::setlocale(LC_CTYPE, "C.UTF-8");
  }
  return LocaleIsUtf8();
}

bool LocaleIsUtf8() { return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0; }

}  // namespace platform
