/*
 * Test doubles that let the system's code run against memory instead of a PC. A test fills in
 * public fields such as BIOS answers, queued keys or faults, runs the code, then looks at the
 * logs, the stored files or the video buffer. Constructing a FakePc resets the shared module state
 * and installs the fakes as the platform. The drive fake stands apart and is not installed there.
 * Running out of keys and ending the program are both signalled by exceptions, which unwind out of
 * the code under test back to the test.
 */
#include "tests/fakes.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "data/menu_data.h"
#include "platform/core/code_page.h"
#include "platform/core/cp437.h"
#include "screen/console.h"
#include "screen/fast_write.h"
#include "text/working.h"

namespace fakes {

// ---- BIOS ----

void FakeBios::VideoService(platform::Registers& regs) {
  // Logged before the switch, so the entry holds the request and not the answer written over it
  // below.
  calls.push_back(regs);
  switch (regs.Ah()) {
    case 0x0F:
      regs.ax = static_cast<std::uint16_t>(0x5000 | mode);
      break;
    case 0x00:
      mode = regs.Al();
      break;
    case 0x1C:
      if (answers_vga) regs.ax = static_cast<std::uint16_t>((regs.ax & 0xFF00) | 0x1C);
      break;
    case 0x12:
      // A probe that is switched off leaves the registers as they came in; that silence is how a
      // missing adapter shows itself to the caller.
      if (regs.Bl() == 0x32 && answers_mcga) regs.ax = 0x1212;
      if (regs.Bl() == 0x10 && answers_ega) {
        regs.cx = ega_cx;
        regs.bx = static_cast<std::uint16_t>(ega_bh << 8 | 0x03);
      }
      break;
    case 0x01:
      platform::Cursor.start_line = (regs.cx >> 8) & 0x1F;
      platform::Cursor.end_line = regs.cx & 0x1F;
      break;
    default:
      break;
  }
}

// ---- Status port and interrupt flag ----

void FakeHardware::Note(const std::string& what) {
  // The cell is read at the moment of the event, so the log shows between which two port or
  // interrupt events a store to the screen took place.
  char cell[16];
  std::snprintf(cell, sizeof cell, " cell %04X",
                platform::PeekWord(platform::kColorSegment, watched_offset));
  log.push_back(what + cell);
}

std::uint8_t FakeHardware::ReadStatusPort() {
  // 09h has bits 0 and 3 set, so code polling for either one to come on stops waiting once the
  // script is used up.
  std::uint8_t value = 0x09;
  if (!status.empty()) {
    value = status.front();
    status.pop_front();
  }
  char what[8];
  std::snprintf(what, sizeof what, "in %02X", value);
  Note(what);
  return value;
}

void FakeHardware::DisableInterrupts() { Note("cli"); }
void FakeHardware::EnableInterrupts() { Note("sti"); }

// ---- Keyboard ----

void FakeKeyboard::Type(std::string_view text) {
  for (char c : text) codes.push_back(static_cast<std::uint8_t>(c));
}

void FakeKeyboard::Extended(std::uint8_t scan) {
  // One extended key takes two reads, so it adds 2 to `reads` and runs `after_read` twice.
  codes.push_back(0);
  codes.push_back(scan);
}

bool FakeKeyboard::KeyWaiting() {
  ++waits;
  // Answering false could leave a polling loop spinning for ever, so an empty queue throws
  // instead. The call is already counted in `waits` by then.
  if (codes.empty()) throw KeysExhausted{};
  return true;
}

std::uint8_t FakeKeyboard::ReadKeyCode() {
  if (codes.empty()) throw KeysExhausted{};
  const std::uint8_t code = codes.front();
  codes.pop_front();
  ++reads;
  // Runs after the code is taken off the queue and counted, so the first call gets 1 and the
  // callback may queue further keys.
  if (after_read) after_read(reads);
  return code;
}

// ---- Files ----

int FakeFiles::FaultFor(Op op) {
  // Each call counts, failed or not, and record and byte transfers share one count per direction.
  // A fault {kRead, 2, 5} makes the third read of either kind answer 5.
  const int nth = counts_[op]++;
  for (const Fault& fault : faults) {
    if (fault.op == op && fault.nth == nth) return fault.error;
  }
  return 0;
}

int FakeFiles::OpenExisting(std::string_view name, platform::OpenMode mode,
                            platform::FileHandle& handle) {
  log.push_back((mode == platform::OpenMode::kEdit ? "open " : "open to read ") +
                std::string(name));
  if (const int error = FaultFor(Op::kOpen)) return error;
  // 2 is the DOS error for a file not found. The lookup is case-sensitive, unlike DOS itself.
  if (!files.contains(std::string(name))) return 2;
  handle = next_handle_++;
  open_[handle] = Open{std::string(name), false, 0, {}};
  return 0;
}

int FakeFiles::CheckReplace(std::string_view name) {
  log.push_back("check " + std::string(name));
  return FaultFor(Op::kCheckReplace);
}

int FakeFiles::BeginReplace(std::string_view name, platform::FileHandle& handle) {
  log.push_back("replace " + std::string(name));
  if (const int error = FaultFor(Op::kBeginReplace)) return error;
  handle = next_handle_++;
  // The stored file is left alone here; new bytes gather in `pending` until Close puts them in
  // place.
  open_[handle] = Open{std::string(name), true, 0, {}};
  return 0;
}

int FakeFiles::ReadRecord(platform::FileHandle handle, std::uint8_t* record) {
  Open& file = open_.at(handle);
  log.push_back("read " + std::to_string(file.position / platform::kRecordBytes + 1));
  if (const int error = FaultFor(Op::kRead)) return error;
  const std::vector<std::uint8_t>& bytes = files.at(file.name);
  // Less than a whole record left counts as a failure: nothing is copied and the position stays
  // where it was.
  if (file.position + platform::kRecordBytes > bytes.size()) return 100;
  std::copy_n(bytes.begin() + static_cast<long>(file.position), platform::kRecordBytes, record);
  file.position += platform::kRecordBytes;
  return 0;
}

int FakeFiles::ReadBytes(platform::FileHandle handle, std::uint8_t* bytes, std::size_t count,
                         std::size_t& got) {
  Open& file = open_.at(handle);
  log.push_back("read " + std::to_string(count) + " bytes");
  got = 0;
  if (const int error = FaultFor(Op::kRead)) return error;
  const std::vector<std::uint8_t>& stored = files.at(file.name);
  // The inner min keeps the unsigned subtraction from wrapping. With 10 bytes stored, position 8
  // and count 5, 2 bytes are delivered. At the end of the file `got` is 0 and the result is still
  // 0, so callers must look at `got`.
  got = std::min(count, stored.size() - std::min(stored.size(), file.position));
  std::copy_n(stored.begin() + static_cast<long>(file.position), got, bytes);
  file.position += got;
  return 0;
}

int FakeFiles::FileSize(platform::FileHandle handle, std::uint64_t& bytes) {
  bytes = files.at(open_.at(handle).name).size();
  return 0;
}

int FakeFiles::WriteRecord(platform::FileHandle handle, const std::uint8_t* record) {
  Open& file = open_.at(handle);
  log.push_back("write " + std::to_string(file.position / platform::kRecordBytes + 1));
  if (const int error = FaultFor(Op::kWrite)) return error;
  // A replacement collects its bytes out of sight, while a file opened with OpenExisting changes
  // in the directory at once.
  std::vector<std::uint8_t>& target = file.replacing ? file.pending : files.at(file.name);
  target.insert(target.end(), record, record + platform::kRecordBytes);
  file.position += platform::kRecordBytes;
  return 0;
}

int FakeFiles::WriteBytes(platform::FileHandle handle, const std::uint8_t* bytes,
                          std::size_t count) {
  Open& file = open_.at(handle);
  log.push_back("write " + std::to_string(count) + " bytes");
  if (const int error = FaultFor(Op::kWrite)) return error;
  std::vector<std::uint8_t>& target = file.replacing ? file.pending : files.at(file.name);
  target.insert(target.end(), bytes, bytes + count);
  file.position += count;
  return 0;
}

int FakeFiles::Close(platform::FileHandle handle) {
  // Copied because the erase destroys the entry. The handle is gone even if the close then fails,
  // and a failed close of a replacement leaves the old contents in place.
  Open file = open_.at(handle);
  open_.erase(handle);
  log.push_back("close");
  if (const int error = FaultFor(Op::kClose)) return error;
  if (file.replacing) files[file.name] = file.pending;
  return 0;
}

void FakeFiles::Abandon(platform::FileHandle handle) {
  // Dropping the entry discards `pending`, so an abandoned replacement leaves the directory as it
  // was.
  open_.erase(handle);
  log.push_back("abandon");
}

// ---- Drive ----

platform::DriveLookup FakeDrive::Find(const std::vector<std::string>& names) {
  std::string path;
  for (const std::string& name : names) path += (path.empty() ? "" : "\\") + name;
  // Logged before the capitals are made, so the log keeps the spelling the caller used while the
  // lookup ignores ASCII case.
  log.push_back(path);
  for (char& c : path) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  const auto found = paths.find(path);
  return found == paths.end() ? platform::DriveLookup::kMissing : found->second;
}

// ---- Termination ----

void FakeTermination::Exit(int code) { throw ProgramEnded{code, "", ""}; }

void FakeTermination::Stop(int signal) {
  // Follows the shell convention for a process ended by a signal: signal 15 gives code 143.
  throw ProgramEnded{128 + signal, "", "stopped by signal " + std::to_string(signal)};
}

void FakeTermination::RunError(int number, std::uint16_t segment, std::uint16_t offset,
                               std::string_view detail) {
  throw ProgramEnded{number, platform::FormatRunError(number, segment, offset),
                     std::string(detail)};
}

// ---- Screen pictures ----

namespace {

// The cell at (row, col); a test that asks for a cell off the screen fails.
const std::uint8_t* Cell(int row, int col) {
  const std::uint8_t* cell = platform::CellAt(row, col);
  if (cell == nullptr) throw std::out_of_range("no cell at row " + std::to_string(row) +
                                               ", column " + std::to_string(col));
  return cell;
}

}  // namespace

std::uint8_t CharAt(int row, int col) { return Cell(row, col)[0]; }
std::uint8_t AttrAt(int row, int col) { return Cell(row, col)[1]; }

std::string RowText(int row) {
  std::string line;
  for (int col = 1; col <= 80; ++col) {
    // A glyph outside ASCII takes several bytes, so byte offsets into the line match columns only
    // while the cells before them are ASCII.
    platform::AppendUtf8(line, platform::CodePageToUnicode(CharAt(row, col)));
  }
  return line;
}

std::string ScreenText() {
  std::string screen;
  for (int row = 1; row <= 25; ++row) {
    if (row > 1) screen += '\n';
    screen += RowText(row);
  }
  return screen;
}

std::string AttrRow(int row) {
  std::string attrs;
  for (int col = 1; col <= 80; ++col) {
    const std::uint8_t a = AttrAt(row, col);
    // Attribute 14 becomes "E"; 1Eh, which has a background colour, becomes "*".
    attrs += a < 16 ? "0123456789ABCDEF"[a] : '*';
  }
  return attrs;
}

// ---- Fixture ----

FakePc::FakePc() { Reset(); }

void FakePc::Reset() {
  platform::ResetVideo();
  screen::ResetScreenWriter();
  screen::ResetConsole();
  text::ResetWorking();
  data::ResetMenuData();
  // The platform gets pointers to this object's own members, which is why a FakePc must stay where
  // it was built.
  platform::Install({&bios, &hardware, &keyboard, &files, &termination});
}

// Runs before the members are destroyed, so the platform is not left pointing at dead fakes.
FakePc::~FakePc() { platform::Install({}); }

void StartScreen() {
  screen::InitConsole();
  screen::InitScreenWriter();
}

}  // namespace fakes
