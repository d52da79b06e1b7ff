// The DOS error numbers the file services answer and the program ends with
// (its exit code and the NNN of "Runtime error NNN"), named once. Their words
// are the data floor's (data/file_failure.cpp); the README's Run-time errors
// table and the man page list the same numbers.
#pragma once

#include <string>
#include <string_view>

namespace platform {

inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kInvalidHandle = 6;       // a handle the program never had: a fault of its own
inline constexpr int kNotEnoughMemory = 8;
inline constexpr int kInvalidFormat = 11;      // not a data file: a disk image
inline constexpr int kSharingViolation = 32;   // another program holds the file
inline constexpr int kLockViolation = 33;      // the file changed during the run: records kept apart
inline constexpr int kFileExists = 80;
inline constexpr int kDiskReadError = 100;     // the file ends before a whole record
inline constexpr int kDiskWriteError = 101;    // disk full, quota or file size limit
inline constexpr int kDiskWriteProtected = 150;
inline constexpr int kGeneralFailure = 162;

// The DOS error number for a C library errno value, the one table every host
// uses (a host's file layer only through its Fail):
//   ENOENT 2; ENOTDIR, ELOOP, ENAMETOOLONG 3; EMFILE, ENFILE 4;
//   EACCES, EPERM, EISDIR, ETXTBSY, EBUSY 5; EBADF 6; ENOMEM 8; EEXIST 80;
//   ENOSPC, EDQUOT, EFBIG 101 (disk full); EROFS 150 (write-protected);
//   EIO and every other value 162 (general failure).
int DosErrorFromErrno(int error_number);

// A host's words for a path not found because `directory` (as messages name
// it) does not exist: "the directory menus does not exist". Only this cause
// of error 3 is met by making a directory, so the report advises that only
// where the words say it (NamesMissingDirectory).
std::string NoSuchDirectoryWords(std::string_view directory);
// Whether a host's words for error 3 are those of NoSuchDirectoryWords.
bool NamesMissingDirectory(std::string_view words);

}  // namespace platform
