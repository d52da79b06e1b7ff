// What the Windows host knows of an open file, for its file operations:
// its bytes read and written at a place, whether two looks are of the same
// file and the same contents, what lies at a name, and who made a file.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/windows/paths.h"

namespace platform {

// Every sharing: opening to look keeps nobody out.
inline constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// ---- file contents ----

// Reads up to `size` bytes at `offset`; the count read, or -1 with
// GetLastError() set. 0 at the end of the file.
long long ReadAt(HANDLE file, void* bytes, std::size_t size, std::uint64_t offset);

// Writes all of `bytes` at the file's position. 0, or the Windows error
// (ERROR_DISK_FULL for a write that wrote nothing).
unsigned long WriteAll(HANDLE file, const char* bytes, std::size_t size);

// The first `size` bytes of `file` are `bytes`. False with `error` set when
// they could not be read.
bool SameBytes(HANDLE file, const std::string& bytes, unsigned long& error);

// ---- what a file is ----

// Whether two looks are at the same file: its volume and file ID.
bool SameFileId(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b);

// Whether two looks at a file saw the same size and last write time.
bool SameContentsStamp(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b);

// Gives the file at `path` those of `attributes` that a data file keeps
// through a save: hidden, system, archive, not content indexed.
void GiveAttributes(const wchar_t* path, DWORD attributes);

// The Windows errors of a file system (or a system) that cannot do what
// was asked in that way.
bool CannotDoThat(unsigned long error);

// Gives the open file `file` (opened with DELETE access) the name `path`,
// only while no file has it: 0 or the Windows error (ERROR_ALREADY_EXISTS
// when the name is taken).
unsigned long TakeFreeName(HANDLE file, const std::wstring& path);

// Opens whatever `path` leads to (a directory too) only to look at it:
// it keeps nobody out.
UniqueHandle OpenToLook(const std::wstring& path);

// The Windows errors that say only that a name leads nowhere.
bool LeadsNowhere(unsigned long error);

// What lies at a name that is no plain file, in a few words; null when it
// is a plain file.
const char* KindWords(HANDLE file);

// Whether the file open as `file` (with READ_CONTROL) is owned by the user
// this process runs as.
bool MadeByThisUser(HANDLE file);

}  // namespace platform
