// The data file as a file: its size, which file the load and the save work
// on and how messages name it, and the steps whose failure ends the program.
// The records' layout and the load and the save are menu_data.h's; the
// failure's words are file_failure.h's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/pc.h"

namespace data {

inline constexpr int kRecordCount = 93;
inline constexpr std::size_t kRecordSize = platform::kRecordBytes;  // 93
inline constexpr std::size_t kFileSize = kRecordCount * kRecordSize;  // 8,649 bytes
inline constexpr const char* kDataFileName = "TNV_DATA.DAT";

// A failed file operation ends the program with the fatal report
// "Runtime error NNN at SSSS:OOOO.": NNN is the DOS error number (also the
// exit code), SSSS the step that failed, OOOO the record number in hex
// (0000 when the step has none). A line in plain words follows on standard
// error: which file, what happened, what to do.
//
//   SSSS  step                                                   OOOO
//   0001  open the existing file at start (and lock it)          0000
//   0002  create: at start, check that the file (none existed)   0000
//         or the new copy the save needs can be created beside
//         it; at exit the new file that is to replace the old one
//   0003  read a record at start (or the bytes after them)       0001-005D
//                                                                (0000)
//   0004  write a record at exit (or the bytes after them)       0001-005D
//                                                                (0000)
//   0005  close: at start the file just read; at exit flush the  0000
//         new file and put it in the old one's place
//
// Error numbers: 2 file not found, 3 path not found, 4 too many open files,
// 5 access denied (also: no regular file by that name, or a link that may not
// be followed), 32 sharing violation (another program edits the file),
// 33 lock violation (another program changed, replaced or removed the file
// during the run: this run's records are in a new file of their own, named),
// 80 the name is taken (create), 100 the file ends before a whole record,
// 101 disk full, 150 write-protected (read-only file system), 162 general
// failure (an input/output error, or any other system error, named);
// others as the platform reports.
inline constexpr std::uint16_t kOpenStep = 0x0001;
inline constexpr std::uint16_t kCreateStep = 0x0002;
inline constexpr std::uint16_t kReadStep = 0x0003;
inline constexpr std::uint16_t kWriteStep = 0x0004;
inline constexpr std::uint16_t kCloseStep = 0x0005;

// The most bytes after record 93 that a load reads in (16 MiB); a file with
// more ends it with error 8, not enough memory.
inline constexpr std::uint64_t kMostBytesAfterRecords = 16 * 1024 * 1024;

// Which file the load and the save work on, how messages name it, and what
// the last load found. Default: TNV_DATA.DAT in the current directory.
struct DataFileState {
  std::string Name = kDataFileName;  // as the DOS file services get it
  std::string ShownName;             // as the user gave it; empty: the default words
  std::uint64_t BytesAfterRecords = 0;  // of the file as loaded, past record 93
  // The bytes after record 93 as the load read them in (only where its
  // options ask), written by the save after the records. The editor never
  // asks, so its save writes the 93 records alone; only a load of JSON that
  // names them writes any.
  std::string AfterRecords;
  bool Fresh = false;            // there was no file at the load: the save makes it
  bool WaitedForHolder = false;  // the open waited for the holder until told to give up
};
extern DataFileState DataFile;

// Makes the load and the save work on `name`, named `shown_name` in messages.
void UseDataFile(std::string_view name, std::string_view shown_name);

}  // namespace data
