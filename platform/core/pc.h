// The PC and DOS as the editor sees them: video memory, the BIOS video service,
// the CGA status port, the interrupt flag, the keyboard, DOS file services and
// program termination. The terminal build installs the real stand-ins
// (platform/posix); tests install fakes (tests/fakes.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// ---- Video memory ---------------------------------------------------------

inline constexpr std::uint16_t kMonoSegment = 0xB000;
inline constexpr std::uint16_t kColorSegment = 0xB800;
// The text screen: columns 1 to 80, rows 1 to 25, each cell a character
// byte followed by an attribute byte, row by row from the top-left.
inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;
inline constexpr std::size_t kVideoBytes = kScreenColumns * kScreenRows * 2;  // 4,000

// The byte offset of cell (row, col), both 1-based. A column past 80 runs on
// into the next row; the offset may lie outside the buffer (or below 0).
constexpr long CellOffset(int row, int col) {
  return (static_cast<long>(row - 1) * kScreenColumns + (col - 1)) * 2;
}
// True when (row, col), 1-based, is a cell of the screen.
constexpr bool OnScreen(int row, int col) {
  return row >= 1 && row <= kScreenRows && col >= 1 && col <= kScreenColumns;
}

// The text buffer. Both B000h and B800h address this one array. At power-on
// every cell is a blank in light grey on black (attribute 7).
extern std::array<std::uint8_t, kVideoBytes> VideoMemory;

// The cell at (row, col), 1-based: its character byte, then its attribute
// byte. nullptr for a cell off the screen.
std::uint8_t* CellAt(int row, int col);

// Fills VideoMemory with blanks in attribute 7 and puts the cursor at (1, 1).
void ResetVideo();

// Byte and word access at segment:offset. Only B000h and B800h with offsets
// 0 to 3999 reach the buffer; any other access is dropped (a read gives 0).
// A word is stored low byte first, so a cell word is attribute × 256 + char.
void PokeByte(std::uint16_t segment, std::uint32_t offset, std::uint8_t value);
std::uint8_t PeekByte(std::uint16_t segment, std::uint32_t offset);
void PokeWord(std::uint16_t segment, std::uint32_t offset, std::uint16_t value);
std::uint16_t PeekWord(std::uint16_t segment, std::uint32_t offset);

// The hardware cursor: 1-based column and row, and its shape in scan lines.
struct CursorState {
  int column = 1;
  int row = 1;
  int start_line = -1;  // -1: the terminal's own shape, never changed
  int end_line = -1;
};
extern CursorState Cursor;

// ---- BIOS video service (int 10h) ------------------------------------------

struct Registers {
  std::uint16_t ax = 0;
  std::uint16_t bx = 0;
  std::uint16_t cx = 0;
  std::uint16_t dx = 0;

  std::uint8_t Al() const { return static_cast<std::uint8_t>(ax & 0xFF); }
  std::uint8_t Ah() const { return static_cast<std::uint8_t>(ax >> 8); }
  std::uint8_t Bl() const { return static_cast<std::uint8_t>(bx & 0xFF); }
  std::uint8_t Bh() const { return static_cast<std::uint8_t>(bx >> 8); }
};

class Bios {
 public:
  virtual ~Bios() = default;
  // One call of the video service: registers in, registers out. A service
  // the BIOS lacks returns the registers as they were.
  virtual void VideoService(Registers& regs) = 0;
};

// ---- CGA status port and interrupt flag ---------------------------------------

class Hardware {
 public:
  virtual ~Hardware() = default;
  // The byte at port 3DAh: bit 0 retrace or display off, bit 3 vertical retrace.
  virtual std::uint8_t ReadStatusPort() = 0;
  virtual void DisableInterrupts() = 0;
  virtual void EnableInterrupts() = 0;
};

// ---- Keyboard -----------------------------------------------------------------

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // True when ReadKeyCode would answer at once. May sleep until a key comes
  // or something cuts the wait short (a resize, a due deadline); never spins.
  virtual bool KeyWaiting() = 0;
  // Waits for a key: its character code, or 0 followed by its scan code.
  virtual std::uint8_t ReadKeyCode() = 0;
};

// ---- DOS file services ------------------------------------------------------------
// Every call answers a DOS error number: 0 for success.

inline constexpr std::size_t kRecordBytes = 93;
using FileHandle = int;

// How an existing file is opened.
enum class OpenMode {
  kReadOnly,  // for reading only: no lock taken, nothing created, nothing held
  kEdit,      // for reading and writing, then replacing: held and locked until the program ends
};

// What is known of the last failure beyond its DOS number (DOS's "extended
// error"). Each field is empty (or 0) when it does not apply.
struct ErrorDetail {
  std::string system_words;   // the host system's own words for what went wrong
  long holder = 0;            // 32: the process id of the program that holds the file
  std::string records_kept;   // 33: the new file that holds this run's records instead
  std::string old_kept;       // a failed save could not put the old contents back in
                              // place: the file that holds them
  bool cut_short = false;     // 5: copies of a save cut short that this run cannot use
                              // lie beside the file (system_words names them)
  std::string records_kept_words = {};  // where records_kept went, in the host's words,
                                        // where not "saved in the new file NAME" (a
                                        // page's download)
  bool put_back = false;      // the file was written all the same: a save cut short
                              // was undone (or that was tried) before the failure
  bool in_place = false;      // the failed save rewrote the file in place (old_kept,
                              // if any, is then the copy the next run puts back)
};

class DosFiles {
 public:
  virtual ~DosFiles() = default;
  // Opens an existing file. 2 when it does not exist: nothing is created.
  // kEdit opens it for reading and writing and holds it, and where it lies,
  // until the program ends, so that a replacement of the same name writes the
  // very file that was opened; another program that holds it gives 32
  // (sharing violation). With 2, the place where it would lie is held.
  virtual int OpenExisting(std::string_view name, OpenMode mode, FileHandle& handle) = 0;
  // Checks that a replacement of the file could be made now (its new file can
  // be created beside it) without creating anything that stays on disk.
  virtual int CheckReplace(std::string_view name) = 0;
  // Starts replacing the file: records written go to a new file beside it
  // (or to the file itself, its old contents kept aside until the new are
  // whole). An existing file that may not be written is refused with 5 at once.
  virtual int BeginReplace(std::string_view name, FileHandle& handle) = 0;
  // Reads the next record; 100 when the file ends before a whole record.
  virtual int ReadRecord(FileHandle handle, std::uint8_t* record) = 0;
  // Reads up to `count` bytes from where the last read ended (DOS: int 21h,
  // 3Fh); `got` says how many: fewer only where the file ends, 0 past it.
  virtual int ReadBytes(FileHandle handle, std::uint8_t* bytes, std::size_t count,
                        std::size_t& got) = 0;
  // The length of an open file in bytes (DOS: the file pointer moved to its end).
  virtual int FileSize(FileHandle handle, std::uint64_t& bytes) = 0;
  // Writes the next record; 101 when fewer bytes were written.
  virtual int WriteRecord(FileHandle handle, const std::uint8_t* record) = 0;
  // Writes `count` bytes after those written before (DOS: int 21h, 40h); 101
  // when fewer were written.
  virtual int WriteBytes(FileHandle handle, const std::uint8_t* bytes, std::size_t count) = 0;
  // Closes the file (a held file stays held). For a replacement: flushes the
  // new records to disk and puts them in the old file's place; on failure the
  // old file is kept. 33 (lock violation): the file was changed, replaced or
  // removed by another program since it was opened (or, where there was none,
  // one was made): it is left as it is and the records are in a new file of
  // their own, named by ExtendedError().records_kept.
  virtual int Close(FileHandle handle) = 0;
  // Drops a replacement that will not be finished; the old file stays.
  // Any other file is closed without a report.
  virtual void Abandon(FileHandle handle) = 0;
  // What is known of the last failed call (and of an Abandon after it).
  virtual ErrorDetail ExtendedError() const = 0;
};

// ---- Program termination ---------------------------------------------------------

class Termination {
 public:
  virtual ~Termination() = default;
  // Ends the program with this exit code.
  [[noreturn]] virtual void Exit(int code) = 0;
  // The fatal run-time error report: "Runtime error NNN at SSSS:OOOO." on
  // standard output, then exit code NNN. `detail` is a plain-language line
  // for standard error (may be empty).
  [[noreturn]] virtual void RunError(int number, std::uint16_t segment, std::uint16_t offset,
                                     std::string_view detail) = 0;
  // A stop signal (or the terminal hung up) while waiting for a key: ends
  // the program without saving, exit code 128 + signal.
  [[noreturn]] virtual void Stop(int signal) = 0;
};

// ---- The installed machine ----------------------------------------------------------

struct Machine {
  Bios* bios = nullptr;
  Hardware* hardware = nullptr;
  Keyboard* keyboard = nullptr;
  DosFiles* files = nullptr;
  Termination* termination = nullptr;
};

// The machine the system runs on; set once at start (or by a test fixture).
void Install(const Machine& machine);
Machine& Pc();

// The installed Termination's Exit and RunError, for callers that must not
// go on: never return (a Termination that returned would break its contract,
// and the program is then aborted).
[[noreturn]] void EndProgram(int code);
[[noreturn]] void EndWithRunError(int number, std::uint16_t segment, std::uint16_t offset,
                                  std::string_view detail);

// The report line of a fatal run-time error, without the line end.
std::string FormatRunError(int number, std::uint16_t segment, std::uint16_t offset);

}  // namespace platform
