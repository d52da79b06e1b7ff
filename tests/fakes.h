// Fakes of the PC stand-in, and a fixture that runs the system's code on them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/drive.h"
#include "platform/core/pc.h"

namespace fakes {

// Thrown by the keyboard when a test has typed all its keys.
struct KeysExhausted {};

// Thrown by the termination: how the program ended.
struct ProgramEnded {
  int code = 0;
  std::string report;  // the fatal report line, empty for a normal exit
  std::string detail;
};

// A BIOS that answers like one of the adapters (or none of the probes), and
// logs every call as the registers went in.
class FakeBios final : public platform::Bios {
 public:
  std::uint8_t mode = 3;
  bool answers_vga = true;       // service 1Ch answers AL = 1Ch
  bool answers_mcga = false;     // service 12h/32h answers AL = 12h
  bool answers_ega = false;      // service 12h/10h fills in CX and BH
  std::uint16_t ega_cx = 0x0009;
  std::uint8_t ega_bh = 0;       // 0 colour monitor, 1 monochrome
  std::vector<platform::Registers> calls;

  void VideoService(platform::Registers& regs) override;
};

// The status port plays back scripted bytes (then 09h, always in retrace);
// every port read, interrupt change and the watched cell are logged in order.
class FakeHardware final : public platform::Hardware {
 public:
  std::deque<std::uint8_t> status;
  std::uint32_t watched_offset = 0;  // byte offset of the cell whose word is logged
  std::vector<std::string> log;      // "cli", "in 01", "sti", each with " cell XXXX"

  std::uint8_t ReadStatusPort() override;
  void DisableInterrupts() override;
  void EnableInterrupts() override;

 private:
  void Note(const std::string& what);
};

// Keys typed in advance. Running dry ends the run with KeysExhausted.
class FakeKeyboard final : public platform::Keyboard {
 public:
  std::deque<std::uint8_t> codes;
  long waits = 0;  // calls of KeyWaiting
  long reads = 0;  // codes read so far
  // Called after each code is read, with the count read so far: lets a test
  // mark the screen between keys to see what is redrawn.
  std::function<void(long)> after_read;

  // Queues the bytes of `text` as key codes ("\r" is Enter, "\b" Backspace).
  void Type(std::string_view text);
  // Queues one extended key: 0, then its scan code.
  void Extended(std::uint8_t scan);

  bool KeyWaiting() override;
  std::uint8_t ReadKeyCode() override;
};

// An in-memory directory of DOS files, failing on request. A failure's
// ExtendedError is `detail`.
class FakeFiles final : public platform::DosFiles {
 public:
  enum class Op { kOpen, kCheckReplace, kBeginReplace, kRead, kWrite, kClose };
  struct Fault {
    Op op;
    int nth;    // 0-based: fails the nth call of that operation
    int error;  // DOS error number to answer
  };

  std::map<std::string, std::vector<std::uint8_t>> files;
  std::vector<Fault> faults;
  std::vector<std::string> log;  // "open TNV_DATA.DAT", "read 1", ...
  platform::ErrorDetail detail;

  // Opens for editing or reading ("open" and "open to read" in the log).
  int OpenExisting(std::string_view name, platform::OpenMode mode,
                   platform::FileHandle& handle) override;
  // Creates nothing ("check" in the log).
  int CheckReplace(std::string_view name) override;
  int BeginReplace(std::string_view name, platform::FileHandle& handle) override;
  int ReadRecord(platform::FileHandle handle, std::uint8_t* record) override;
  // "read N bytes" in the log; fails as a read.
  int ReadBytes(platform::FileHandle handle, std::uint8_t* bytes, std::size_t count,
                std::size_t& got) override;
  int FileSize(platform::FileHandle handle, std::uint64_t& bytes) override;
  int WriteRecord(platform::FileHandle handle, const std::uint8_t* record) override;
  // "write N bytes" in the log; fails as a write.
  int WriteBytes(platform::FileHandle handle, const std::uint8_t* bytes,
                 std::size_t count) override;
  int Close(platform::FileHandle handle) override;
  void Abandon(platform::FileHandle handle) override;
  platform::ErrorDetail ExtendedError() const override { return detail; }

 private:
  struct Open {
    std::string name;
    bool replacing = false;
    std::size_t position = 0;
    std::vector<std::uint8_t> pending;  // the new file of a replacement
  };
  int FaultFor(Op op);
  std::map<Op, int> counts_;
  std::map<platform::FileHandle, Open> open_;
  platform::FileHandle next_handle_ = 5;
};

// Ends the run with ProgramEnded.
class FakeTermination final : public platform::Termination {
 public:
  [[noreturn]] void Exit(int code) override;
  [[noreturn]] void RunError(int number, std::uint16_t segment, std::uint16_t offset,
                             std::string_view detail) override;
  [[noreturn]] void Stop(int signal) override;
};

// The screen as text: 25 lines of 80 characters, each cell's byte as its
// code page 437 glyph in UTF-8 (00h as a blank), lines joined by "\n".
std::string ScreenText();
// One row (1-based) as text, as in ScreenText.
std::string RowText(int row);
// The attributes of one row: a hex digit per cell for 0 to 15, "*" above.
std::string AttrRow(int row);
std::uint8_t CharAt(int row, int col);
std::uint8_t AttrAt(int row, int col);

// A whole fake PC, installed for as long as it lives: every module-level
// variable back to its start-up value, the video buffer blank in attribute 7,
// a VGA in mode 3.
struct FakePc {
  FakePc();  // resets, then installs itself
  ~FakePc();
  FakePc(const FakePc&) = delete;
  FakePc& operator=(const FakePc&) = delete;

  // Puts every module-level variable and the video buffer back to their
  // start-up values and installs this PC again (the fakes keep their state).
  void Reset();

  FakeBios bios;
  FakeHardware hardware;
  FakeKeyboard keyboard;
  FakeFiles files;
  FakeTermination termination;
};

// Runs the console and screen writer start-up, as the program does.
void StartScreen();

// A drive that holds the paths a test names; every lookup is logged.
class FakeDrive final : public platform::Drive {
 public:
  // By path, the names joined by "\" in capitals ("WP\WP.EXE"): what a
  // lookup answers. Any other path is missing.
  std::map<std::string, platform::DriveLookup> paths;
  std::vector<std::string> log;  // each path looked up, as asked

  platform::DriveLookup Find(const std::vector<std::string>& names) override;
};

// Runs the system's code on a fresh fake PC.
class SystemTest : public ::testing::Test {
 protected:
  void StartScreen() { fakes::StartScreen(); }
  // Runs `body` until the keyboard runs dry; true when it ran dry.
  template <typename Body>
  bool RunUntilKeysRunOut(Body body) {
    try {
      body();
    } catch (const KeysExhausted&) {
      return true;
    }
    return false;
  }
  // Runs `body`, which must end the program; how it ended.
  template <typename Body>
  ProgramEnded ExpectEnd(Body body) {
    try {
      body();
    } catch (const ProgramEnded& ended) {
      return ended;
    }
    ADD_FAILURE() << "the program went on";
    return {};
  }

  FakePc pc_;
  FakeBios& bios_ = pc_.bios;
  FakeHardware& hardware_ = pc_.hardware;
  FakeKeyboard& keyboard_ = pc_.keyboard;
  FakeFiles& files_ = pc_.files;
  FakeTermination& termination_ = pc_.termination;
};

}  // namespace fakes
