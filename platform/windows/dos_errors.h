// DOS error numbers for what Windows and its C run-time report.
#pragma once

#include <string>

namespace platform {

// The DOS error number for a Windows error (GetLastError()). Windows' numbers
// up to 88 are DOS's own and are kept, but for the critical errors 19 to 31
// (write-protected, drive not ready, ..., general failure), which a DOS
// program meets as 150 to 162, and 39 (disk full), which it meets as 101.
// Further: ERROR_DISK_FULL, ERROR_FILE_TOO_LARGE and quotas 101; long names
// and bad names 3; ERROR_ALREADY_EXISTS 80; denials of every kind 5; lack of
// memory 8; every other 162 (general failure).
int DosErrorFromWindows(unsigned long error);

// The system's own words for a Windows error (FormatMessage), in UTF-8,
// without the line end or the full stop.
std::string SystemWords(unsigned long error);

// The process id of another program that has the file at `system_path`
// open (asked of the Restart Manager), or 0 when none is known.
long ProcessHolding(const std::wstring& system_path);

}  // namespace platform
