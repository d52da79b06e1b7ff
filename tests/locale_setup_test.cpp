/*
 * Checks which character set the program ends up with for a given set of locale variables. With
 * nothing set, or with C or POSIX, SetUpLocale must arrive at UTF-8, while a charset named by the
 * user is kept even if it is not UTF-8. Each row sets its variables, calls SetUpLocale and
 * compares its answer with what the C library reports. Environment and locale belong to the whole
 * process, so the fixture clears them first and restores the variables afterwards.
 */
#include "platform/posix/locale_setup.h"

#include <gtest/gtest.h>
#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The locale variables as the test found them, put back at the end, with
// the C locale.
class LocaleSetupTest : public ::testing::Test {
 protected:
  static constexpr const char* kNames[] = {"LC_ALL", "LC_CTYPE", "LANG", "LOCPATH"};

  void SetUp() override {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      // The value is copied because later setenv and unsetenv calls may invalidate the pointer
      // from getenv. An empty optional keeps "not set" apart from "set to an empty string".
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(name);
    }
  }
  void TearDown() override {
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
      if (saved_[i]) {
        setenv(kNames[i], saved_[i]->c_str(), 1);
      } else {
        unsetenv(kNames[i]);
      }
    }
    std::setlocale(LC_ALL, "C");
    if (!locales_.empty()) fs::remove_all(locales_);
  }

  // A directory for LOCPATH that holds en_US.ISO-8859-1, or "" when
  // localedef cannot make it.
  std::string Latin1Locales() {
    std::string dir = (fs::temp_directory_path() / "tnvedit-locale-XXXXXX").string();
    if (mkdtemp(dir.data()) == nullptr) return "";
    // Noted before localedef runs, so TearDown removes the directory even when no locale could be
    // made in it.
    locales_ = dir;
    const std::string command = "localedef -i en_US -f ISO-8859-1 '" + dir +
                                "/en_US.ISO-8859-1' >/dev/null 2>&1";
    std::system(command.c_str());  // exit code 1 may mean warnings only
    // The compiled LC_CTYPE file decides, as the exit code cannot.
    return fs::exists(locales_ / "en_US.ISO-8859-1" / "LC_CTYPE") ? dir : "";
  }

  std::vector<std::optional<std::string>> saved_;
  fs::path locales_;
};

TEST_F(LocaleSetupTest, CLocaleBecomesUtf8AndAnExplicitCharsetIsKept) {
  const std::string latin1 = Latin1Locales();
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, std::string>> environment;
    bool utf8;
    // What nl_langinfo(CODESET) must report; ANSI_X3.4-1968 is glibc's name for plain ASCII.
    std::string codeset;
  } const cases[] = {
      {"nothing set", {}, true, "UTF-8"},
      {"C", {{"LANG", "C"}}, true, "UTF-8"},
      {"POSIX in LC_ALL", {{"LC_ALL", "POSIX"}}, true, "UTF-8"},
      {"C.UTF-8", {{"LANG", "C.UTF-8"}}, true, "UTF-8"},
      {"ISO-8859-1", {{"LANG", "en_US.ISO-8859-1"}, {"LOCPATH", latin1}}, false, "ISO-8859-1"},
      {"ISO-8859-1 in LC_CTYPE", {{"LC_CTYPE", "en_US.ISO-8859-1"}, {"LOCPATH", latin1}}, false,
       "ISO-8859-1"},
      {"LC_ALL=C outranks LANG", {{"LC_ALL", "C"}, {"LANG", "en_US.ISO-8859-1"}, {"LOCPATH", latin1}},
       true, "UTF-8"},
      {"a charset the system lacks: ASCII", {{"LANG", "xx_XX.ISO-8859-15"}}, false, "ANSI_X3.4-1968"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool needs_latin1 = false;
    for (const auto& [name, value] : c.environment) {
      needs_latin1 = needs_latin1 || std::string(name) == "LOCPATH";
      setenv(name, value.c_str(), 1);
    }
    if (needs_latin1 && latin1.empty()) {
      std::cout << "skipped: localedef cannot make en_US.ISO-8859-1 (install locales)\n";
    } else {
      EXPECT_EQ(platform::SetUpLocale(), c.utf8);
      EXPECT_EQ(std::string(nl_langinfo(CODESET)), c.codeset);
      EXPECT_EQ(platform::LocaleIsUtf8(), c.utf8);
    }
    // A row sets only the variables it lists, so those of the row before must go first, or a
    // left-over LC_ALL would outrank the next row's LANG.
    for (const char* name : kNames) unsetenv(name);
    std::setlocale(LC_ALL, "C");
  }
}

}  // namespace
