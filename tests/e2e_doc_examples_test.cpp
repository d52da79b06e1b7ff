// Every shell example of the README and the man page, run as it is written
// by /bin/sh in a directory set up for it: its exit code and what it prints.
// Each example must stand in its document word for word, and every line of
// an example block that runs tnvedit must belong to an example here, so the
// documents cannot drift from the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/e2e_fixture.h"

namespace {

namespace fs = std::filesystem;
using e2e::ExitStatus;

// The text of a document of the source tree; for the man page with its
// escaped minus signs as the reader sees them.
std::string Document(const std::string& name) {
  std::ifstream in(fs::path(TNV_SOURCE_DIR) / name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string document = text.str();
  for (std::size_t at = 0; (at = document.find("\\-", at)) != std::string::npos;) {
    document.replace(at, 2, "-");
  }
  return document;
}

// What an example is run in: TNV_DATA.DAT with entry 7 at WP\WP.EXE (missing
// from the drive), menu.json setting pages 3 and entry 5's description, a git
// history of five commits of the data file (all but the last titled "Old
// menu", HEAD~3 with a screen delay of 2), the
// directories images/a, images/b and images/dos1, the drive $HOME/dosbox/c
// holding a copy of the data file, and a curl that answers with the data file.
constexpr const char* kSetUp = R"(set -e
mkdir -p home/dosbox/c images/a images/b images/dos1 bin
printf '[user]\n\tname = Doc\n\temail = doc@example.org\n' > home/.gitconfig
git init -q .
echo '{"system_title": "Old menu"}' | tnvedit load
git add TNV_DATA.DAT && git commit -qm one
for n in 2 3 4; do
  echo "{\"screen_delay\": $n}" | tnvedit load
  git commit -qam "delay $n"
done
echo '{"system_title": "Welcome to the Tarnavo Menu system",
  "entries": [{"number": 7, "program_path": "WP", "program_file": "WP.EXE"}]}' | tnvedit load
git commit -qam "entry 7"
cp TNV_DATA.DAT home/dosbox/c/
echo '{"pages": 3, "entries": [{"number": 5, "description": "Word Perfect"}]}' > menu.json
printf '#!/bin/sh\nexec cat "%s/TNV_DATA.DAT"\n' "$PWD" > bin/curl
chmod +x bin/curl
)";

class DocExamplesTest : public e2e::E2eTest {
 protected:
  // Runs `script` by /bin/sh in `where`, HOME its home/ and tnvedit (and
  // the fake curl) first on PATH.
  static e2e::PlainRun Shell(const fs::path& where, const std::string& script) {
    const std::string program = fs::path(TNVEDIT_BINARY).parent_path().string();
    return e2e::RunWithoutTerminal(
        "/bin/sh",
        {"-c",
         "HOME=\"$PWD/home\" PATH=\"$PWD/bin:$1:$PATH\" LC_ALL=C.UTF-8; export HOME PATH LC_ALL;"
         " eval \"$2\"",
         "sh", program, script},
        where.string());
  }
};

struct Example {
  const char* document;              // README.md or doc/tnvedit.1
  std::string lines;                 // as the document writes them
  int status;                        // of the last command
  std::vector<std::string> outputs;  // each a part of standard output, in order
  std::string whole_output = "-";    // standard output exactly, where not "-"
};

const std::vector<Example>& Examples() {
  static const std::vector<Example> examples = {
      {"README.md",
       "git show HEAD~3:TNV_DATA.DAT | tnvedit dump -       # an older menu as JSON",
       0,
       {"\"system_title\": \"Old menu\"", "\"screen_delay\": 2,"}},
      {"README.md",
       "curl -s https://host/menus/TNV_DATA.DAT | tnvedit check -",
       0,
       {},
       ""},
      {"README.md", "tnvedit dump --all > menu-all.json", 0, {}, ""},
      {"README.md", "TNV_CODEPAGE=852 tnvedit dump > menu.json           # a Czech menu as JSON",
       0, {}, ""},
      {"README.md", "echo '{\"system_title\": \"Меню\"}' | tnvedit load --codepage=866", 0, {}, ""},
      {"README.md", "tnvedit load --wait=30 images/dos1 < menu.json", 0, {}, ""},
      {"README.md",
       "tnvedit load --dry-run < menu.json",
       0,
       {},
       "pages: 2 -> 3\nentry 5: description: \"\" -> \"Word Perfect\"\n"},
      {"README.md",
       "tnvedit check --json --drive=\"$HOME/dosbox/c\" | jq -r '.[] | select(.problem == "
       "\"not_found\") | .entry'",
       0,
       {},
       "7\n"},
      {"README.md",
       "echo 'TNV_DATA.DAT diff=tnvedit' >> .gitattributes\n"
       "git config diff.tnvedit.textconv 'tnvedit dump --all'\n"
       "git config diff.tnvedit.cachetextconv true\n"
       "git diff HEAD~1 -- TNV_DATA.DAT        # the changed fields, as JSON lines\n"
       "git show HEAD~3:TNV_DATA.DAT | tnvedit dump -   # an older menu whole\n"
       "git show HEAD~3:TNV_DATA.DAT | tnvedit dump --all - | tnvedit load --dry-run\n"
       "                                       # what putting it back would change",
       0,
       {"-  \"system_title\": \"Old menu\",",
        "+  \"system_title\": \"Welcome to the Tarnavo Menu system\",",
        "+      \"program_file\": \"WP.EXE\",", "\"system_title\": \"Old menu\"",
        "system_title: \"Welcome to the Tarnavo Menu system\" -> \"Old menu\"\n",
        "entry 7: program_file: \"WP.EXE\" -> \"\"\n"}},
      {"README.md",
       "tnvedit dump > menu.json && git add menu.json && git commit -m \"The menu as it is\"\n"
       "tnvedit dump | diff -u menu.json -    # what has changed in the file since\n"
       "tnvedit load < menu.json              # put the kept menu back",
       0,
       {"The menu as it is"}},
      {"README.md", "for d in images/*/; do tnvedit load \"$d\" < menu.json; done", 0, {}, ""},
      {"README.md",
       "tnvedit check --drive=\"$HOME/dosbox/c\" ~/dosbox/c",
       1,
       {"/home/dosbox/c/TNV_DATA.DAT: entry 7: C:\\WP\\WP.EXE not found under /"}},
      {"doc/tnvedit.1", "tnvedit dump > menu.json && git add menu.json", 0, {}, ""},
      {"doc/tnvedit.1",
       "echo 'TNV_DATA.DAT diff=tnvedit' >> .gitattributes\n"
       "git config diff.tnvedit.textconv 'tnvedit dump --all'\n"
       "git show HEAD~3:TNV_DATA.DAT | tnvedit dump -",
       0,
       {"\"system_title\": \"Old menu\""}},
      {"doc/tnvedit.1", "for d in images/*/; do tnvedit load \"$d\" < menu.json; done", 0, {}, ""},
      {"doc/tnvedit.1",
       "tnvedit check --drive=\"$HOME/dosbox/c\" ~/dosbox/c",
       1,
       {"entry 7: C:\\WP\\WP.EXE not found under"}},
      {"doc/tnvedit.1", "tnvedit dump --all > menu-all.json", 0, {}, ""},
      {"doc/tnvedit.1", "tnvedit load --wait=30 < menu.json", 0, {}, ""},
      {"doc/tnvedit.1",
       "tnvedit load --dry-run < menu.json",
       0,
       {"entry 5: description: \"\" -> \"Word Perfect\""}},
      {"doc/tnvedit.1", "tnvedit check --json | jq .", 0, {}, "[]\n"},
      {"README.md", "tnvedit check - < /dev/zero", 8, {}, ""},
  };
  return examples;
}

TEST_F(DocExamplesTest, EveryExampleDoesWhatItsDocumentSays) {
  fs::create_directories(dir_ / "set");
  const e2e::PlainRun set_up = Shell(dir_ / "set", kSetUp);
  ASSERT_EQ(set_up.status, ExitStatus::Code(0)) << set_up.out << set_up.err;
  for (const Example& example : Examples()) {
    SCOPED_TRACE(example.lines);
    EXPECT_NE(Document(example.document).find(example.lines), std::string::npos)
        << "not in " << example.document;
    fs::remove_all(dir_ / "run");
    fs::copy(dir_ / "set", dir_ / "run", fs::copy_options::recursive);
    const e2e::PlainRun run = Shell(dir_ / "run", example.lines);
    EXPECT_EQ(run.status, ExitStatus::Code(example.status)) << run.err;
    std::size_t from = 0;
    for (const std::string& part : example.outputs) {
      const std::size_t at = run.out.find(part, from);
      EXPECT_NE(at, std::string::npos) << part << "\nin:\n" << run.out;
      if (at != std::string::npos) from = at + part.size();
    }
    if (std::string(example.whole_output) != "-") {
      EXPECT_EQ(run.out, example.whole_output);
    }
  }
}

// Every line that runs tnvedit in a shell block of the README or in the man
// page's EXAMPLES belongs to an example above.
TEST(DocExamples, EveryExampleOfTheDocumentsIsRun) {
  std::vector<std::string> lines;
  const std::string readme = Document("README.md");
  for (std::size_t at = 0; (at = readme.find("```sh\n", at)) != std::string::npos;) {
    at += 6;
    const std::size_t end = readme.find("```", at);
    const std::string block_text = readme.substr(at, end - at);
    if (block_text.starts_with("make ")) continue;  // building, not using, the program
    std::istringstream block(block_text);
    for (std::string line; std::getline(block, line);) {
      if (line.starts_with("$ ")) line.erase(0, 2);
      if (line.find("tnvedit") != std::string::npos && !line.starts_with("make ")) {
        lines.push_back(line);
      }
    }
  }
  const std::string man = Document("doc/tnvedit.1");
  const std::size_t examples = man.find(".SH EXAMPLES");
  std::istringstream section(man.substr(examples, man.find(".SH ", examples + 1) - examples));
  for (std::string line; std::getline(section, line);) {
    if (line.find("tnvedit ") != std::string::npos) lines.push_back(line);
  }
  EXPECT_GT(lines.size(), 10u);
  for (const std::string& line : lines) {
    bool run = false;
    for (const Example& example : Examples()) run = run || example.lines.find(line) != std::string::npos;
    EXPECT_TRUE(run) << "no example runs: " << line;
  }
}

}  // namespace
