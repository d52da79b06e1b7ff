// The editor run natively as the page runs it, for the page's tests to
// compare with: the data file in the current directory (POSIX files, as the
// terminal build keeps them), the keys given as PC codes on the command line,
// and, where the keys run out, the 4,000 bytes of video memory written to
// the file named first. Prints the exit code of the run's end.
//   native_session PATH SCREEN_FILE [CODE ...]   (a code: 0 to 255, decimal)
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>

#include "data/menu_data.h"
#include "platform/core/pc.h"
#include "platform/core/termination.h"
#include "platform/core/vga.h"
#include "platform/posix/dos_files.h"
#include "shell/main_menu.h"

namespace {

const char* screen_file = nullptr;

void WriteScreen() {
  std::FILE* out = std::fopen(screen_file, "wb");
  if (out == nullptr) std::exit(3);
  std::fwrite(platform::VideoMemory.data(), 1, platform::VideoMemory.size(), out);
  std::fclose(out);
}

// The codes given; where they run out, the screen is written and the run ends.
class ScriptKeyboard final : public platform::Keyboard {
 public:
  std::deque<std::uint8_t> codes;
  bool KeyWaiting() override {
    if (codes.empty()) {
      WriteScreen();
      std::printf("waiting\n");
      std::exit(0);
    }
    return true;
  }
  std::uint8_t ReadKeyCode() override {
    KeyWaiting();
    const std::uint8_t code = codes.front();
    codes.pop_front();
    return code;
  }
};

class PrintingTermination final : public platform::ReportingTermination {
 public:
  PrintingTermination() : ReportingTermination(ReportTo::kStandardOutput) {}

 private:
  [[noreturn]] void End(int code, std::string_view out_line, std::string_view err_line) override {
    WriteScreen();
    std::printf("ended %d\n%.*s\n%.*s\n", code, static_cast<int>(out_line.size()),
                out_line.data(), static_cast<int>(err_line.size()), err_line.data());
    std::exit(0);
  }
  std::string StopCause(int signal) const override { return std::to_string(signal); }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  screen_file = argv[2];
  static platform::VgaBios bios;
  static platform::VgaHardware hardware;
  static ScriptKeyboard keyboard;
  static platform::PosixDosFiles files;
  static PrintingTermination termination;
  for (int i = 3; i < argc; ++i) {
    keyboard.codes.push_back(static_cast<std::uint8_t>(std::atoi(argv[i])));
  }
  platform::Install({&bios, &hardware, &keyboard, &files, &termination});
  data::UseDataFile(argv[1], argv[1]);
  shell::RunEditor();
}
