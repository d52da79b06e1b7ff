// The real tnvedit in another code page than 437: entries typed and pasted
// in a pty saved as the code page's bytes, shown as its glyphs; the
// commands' --codepage and TNV_CODEPAGE.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/e2e_fixture.h"

namespace {

using e2e::CursorPos;
using e2e::ExitStatus;

class CodePageEndToEndTest : public e2e::E2eTest {
 protected:
  // Types `keys` as entry 5's description (Enter keeps path and file) and
  // saves; the saved file's description bytes. The old description,
  // `old_description` (the file's bytes), must show as `old_shown`.
  std::string EditDescription(const e2e::PtyOptions& options, const std::string& old_description,
                              const std::string& old_shown, const std::string& keys) {
    std::string original = e2e::VariedDataFile(5);
    e2e::PutText(original, 8, 0, old_description);  // entry 5 is record 8
    e2e::WriteFile(DataFile(), original);
    auto term = StartAtMenu(options);
    term->Send("1\r");
    EXPECT_TRUE(term->WaitFor([&] { return term->CursorPosition() == CursorPos{8, 38}; }));
    term->Send("5\r");
    EXPECT_TRUE(term->WaitFor([&] {
      return term->CursorPosition() == CursorPos{11, 38} &&
             e2e::CellsText(*term, 12, 38, 30).starts_with(old_shown);
    })) << term->ScreenText();
    term->Send(keys);
    EXPECT_TRUE(term->WaitFor([&] {
      return term->CursorPosition() == CursorPos{14, 38};
    })) << term->ScreenText();
    shown_ = e2e::CellsText(*term, 11, 38, 30);
    term->Send("\r\r0\r");
    EXPECT_TRUE(term->WaitFor([&] { return e2e::IsMenuPicture(term->ScreenText()); }))
        << term->ScreenText();
    term->Send("3\r");
    EXPECT_EQ(term->WaitExit(), ExitStatus::Code(0));
    const std::string saved = e2e::ReadFile(DataFile());
    const std::size_t at = e2e::At(8, 0);
    return saved.substr(at + 1, static_cast<unsigned char>(saved[at]));
  }

  std::string shown_;  // the typed description as the terminal showed it
};

// A Russian entry in 866 and a Czech one in 852, typed in a UTF-8 terminal
// (the code page by option and by environment), a Russian one pasted: each
// saved as the code page's bytes and shown back as typed.
TEST_F(CodePageEndToEndTest, TypedAndPastedEntriesAreSavedAsTheCodePagesBytes) {
  struct Row {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> environment;
    std::string old_bytes;  // the description in the file before
    std::string old_shown;
    std::string keys;
    std::string typed;  // what the keys type, as the screen shows it
    std::string bytes;  // the description saved
  };
  const Row rows[] = {
      {"Cyrillic in 866, --codepage",
       {"--codepage=866"},
       {},
       "\x8A\xAE\xAF\xA8\xEF",
       "Копия",
       "Ёжик Ъ\r",
       "Ёжик Ъ",
       "\xF0\xA6\xA8\xAA \x9A"},
      {"Czech in 852, TNV_CODEPAGE",
       {},
       {"TNV_CODEPAGE=852"},
       "\x9F\x82",
       "čé",
       "Příliš žluťoučký\r",
       "Příliš žluťoučký",
       "P\xFD\xA1li\xE7 \xA7lu\x9Cou\x9Fk\xEC"},
      {"a word pasted in 866, a character 866 lacks left out",
       {"--codepage", "866"},
       {},
       "A",
       "A",
       "\x1b[200~Мир Ž\x1b[201~\r",
       "Мир ",
       "\x8C\xA8\xE0 "},
      {"the option wins over the environment",
       {"--codepage=866"},
       {"TNV_CODEPAGE=852"},
       "\x9F",
       "Я",
       "я\r",
       "я",
       "\xEF"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    e2e::PtyOptions options = Options();
    options.args.insert(options.args.begin(), row.args.begin(), row.args.end());
    options.environment = row.environment;
    EXPECT_EQ(EditDescription(options, row.old_bytes, row.old_shown, row.keys), row.bytes);
    EXPECT_TRUE(shown_.starts_with(row.typed)) << shown_;
  }
}

// In a Latin-1 terminal (ISO-8859-1 locale) code page 850's letters are
// sent as Latin-1 and the Latin-1 bytes typed are saved as 850's.
TEST_F(CodePageEndToEndTest, Latin1TerminalShowsAndTypesCodePage850) {
  e2e::PtyOptions options = Options();
  options.args.insert(options.args.begin(), "--codepage=850");
  options.environment = {"TERM=rxvt-unicode-256color"};
  if (!MakeLatin1Locale(options.environment)) {
    GTEST_SKIP() << "cannot make the ISO-8859-1 locale; install the locales package";
  }
  options.latin1 = true;
  EXPECT_EQ(EditDescription(options, "\xE4\x9D", "õØ", "\xF8\xDF\xE6\r"), "\x9B\xE1\x91");
  EXPECT_TRUE(shown_.starts_with("øßæ")) << shown_;
}

// dump, load and check take the code page as the editor does; a wrong one
// is a usage error that names the code pages; 437 is the default.
TEST_F(CodePageEndToEndTest, CommandsTakeTheCodePage) {
  // tnvedit with `args`, TNV_CODEPAGE set to `variable` where not empty.
  const auto run = [this](const std::vector<std::string>& args,
                          const std::optional<std::string>& input = std::nullopt,
                          const std::string& variable = "") {
    std::vector<std::string> line = {"-u", "TNV_CODEPAGE"};
    if (!variable.empty()) line.push_back("TNV_CODEPAGE=" + variable);
    line.push_back(TNVEDIT_BINARY);
    line.insert(line.end(), args.begin(), args.end());
    return e2e::RunWithoutTerminal("/usr/bin/env", line, dir_.string(), input);
  };
  const e2e::PlainRun load =
      run({"load", "--codepage=866", "menu.dat"}, R"({"system_title": "Меню"})");
  ASSERT_EQ(load.status, ExitStatus::Code(0)) << load.err;
  const std::string saved = e2e::ReadFile(dir_ / "menu.dat");
  EXPECT_EQ(saved.substr(93, 5), "\x04\x8C\xA5\xAD\xEE");
  EXPECT_NE(run({"dump", "--codepage=866", "menu.dat"}).out.find("\"system_title\": \"Меню\""),
            std::string::npos);
  EXPECT_NE(run({"dump", "menu.dat"}, std::nullopt, "866").out.find("\"Меню\""), std::string::npos);
  EXPECT_NE(run({"dump", "menu.dat"}).out.find("\"system_title\": \"îÑ¡ε\""), std::string::npos);
  const e2e::PlainRun wrong = run({"check", "--codepage=1251", "menu.dat"});
  EXPECT_EQ(wrong.status, ExitStatus::Code(2));
  EXPECT_EQ(wrong.err,
            "tnvedit: --codepage takes 437, 850, 852, 855, 857, 860, 861, 863, 865, 866 or 869, "
            "not '1251' (see tnvedit --help)\n");
  ASSERT_EQ(run({"load", "--codepage=866", "menu.dat"},
                R"({"entries": [{"number": 1, "program_file": "ЖУКЖУКЖУК.EXE"}]})")
                .status,
            ExitStatus::Code(0));
  EXPECT_EQ(run({"check", "--codepage=866", "menu.dat"}).out,
            "menu.dat: entry 1: program file \"ЖУКЖУКЖУК.EXE\" is not a DOS 8.3 name\n");
  const e2e::PlainRun unknown = run({"dump", "menu.dat"}, std::nullopt, "cp866");
  EXPECT_EQ(unknown.status, ExitStatus::Code(2));
  EXPECT_NE(unknown.err.find("TNV_CODEPAGE=cp866 names no code page"), std::string::npos);
  const e2e::PlainRun refused =
      run({"load", "--codepage=852", "menu.dat"}, R"({"system_title": "Мир"})");
  EXPECT_EQ(refused.status, ExitStatus::Code(2));
  EXPECT_NE(refused.err.find("system_title: U+041C \"М\" is not a code page 852 character"),
            std::string::npos)
      << refused.err;
}

}  // namespace
