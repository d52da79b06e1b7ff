// The files a save makes beside the data file: its private new copy
// ".NAME.<random>.new" and, where the file changed during the run, the
// records kept in "NAME.<random>.kept". Their names are made from the data
// file's; where it is so long that theirs would pass the limit on a name,
// from its first UTF-16 units. The random part is 12 letters and digits from
// the system's random source.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/windows/paths.h"

namespace platform {

// What the names of the helper files of `base` (a file's name) start from.
std::wstring NameStem(const std::wstring& base);

// A fresh name for a new copy, or for kept records, of the file whose name
// has the stem `stem`.
std::wstring NewCopyName(const std::wstring& stem);
std::wstring KeptName(const std::wstring& stem);

// Creates a new private file (opened by nobody else, never over an existing
// name) in `directory` (system form) under a fresh name from `make_name`;
// `path` is set to it. `flags` may add FILE_FLAG_DELETE_ON_CLOSE. Invalid
// with GetLastError() set.
UniqueHandle CreatePrivate(const std::wstring& directory,
                           const std::function<std::wstring()>& make_name, std::wstring& path,
                           DWORD flags = 0);

// The path of a whole copy of `stem` in `directory` for a flushed new copy
// of `bytes`: ".STEM.<random>.<digest>.whole" (platform/core/recovery_copy.h).
std::wstring WholeCopyPath(const std::wstring& directory, const std::wstring& stem,
                           std::string_view bytes);
// The names of the plain files in `directory` that are whole copies of `stem`.
std::vector<std::wstring> WholeCopies(const std::wstring& directory, const std::wstring& stem);

// Removes, in `directory`, the new copies (of the file whose name has the
// stem `stem`) that saves which died before their replace left behind: plain
// files by that name pattern that nobody has open (a live save's copy shares
// nothing). Directories, links and other names are left alone.
void RemoveAbandonedCopies(const std::wstring& directory, const std::wstring& stem);

}  // namespace platform
