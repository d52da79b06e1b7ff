#include "platform/windows/drive.h"

#include <windows.h>

#include <string_view>

#include "platform/core/dos_names.h"
#include "platform/windows/paths.h"

namespace platform {

namespace {

// A name a lookup may take: not empty, not "." or "..", no separator, drive
// or stream colon, or NUL.
bool IsPlainName(std::wstring_view name) {
  return !name.empty() && name != L"." && name != L".." &&
         name.find_first_of(std::wstring_view(L"/\\:\0", 4)) == std::wstring_view::npos;
}

// The kind of failure a Windows error of a lookup is: a name that leads
// nowhere is missing, anything else unreadable.
DriveLookup FailureOf(unsigned long error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
                 error == ERROR_DIRECTORY || error == ERROR_BAD_PATHNAME ||
                 error == ERROR_INVALID_NAME || error == ERROR_CANT_RESOLVE_FILENAME
             ? DriveLookup::kMissing
             : DriveLookup::kUnreadable;
}

// What listing a directory for a name gave.
enum class Match { kFound, kNone, kUnreadable, kNoDirectory };

// Lists `directory` (system form) for the entry that `name` matches (see the
// header), its name into `found`.
Match MatchName(const std::wstring& directory, std::wstring_view name, std::wstring& found) {
  WIN32_FIND_DATAW entry{};
  const HANDLE listing = ::FindFirstFileW((directory + L"\\*").c_str(), &entry);
  if (listing == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return Match::kNone;  // empty, not even "."
    return FailureOf(error) == DriveLookup::kMissing ? Match::kNoDirectory : Match::kUnreadable;
  }
  DosNameMatch<wchar_t> match(name);
  do {
    const std::wstring_view candidate = entry.cFileName;
    if (IsPlainName(candidate) && match.Offer(candidate)) break;
  } while (::FindNextFileW(listing, &entry));
  const DWORD error = match.Exact() ? ERROR_NO_MORE_FILES : ::GetLastError();
  ::FindClose(listing);
  if (!match.Exact() && error != ERROR_NO_MORE_FILES) return Match::kUnreadable;
  found = match.Found();
  return found.empty() ? Match::kNone : Match::kFound;
}

// What `path` (system form) leads to, links followed.
DriveLookup Kind(const std::wstring& path) {
  const UniqueHandle file(::CreateFileW(
      path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.Valid()) return FailureOf(::GetLastError());
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file.Get(), &info)) return FailureOf(::GetLastError());
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return DriveLookup::kNotRegularFile;
  return ::GetFileType(file.Get()) == FILE_TYPE_DISK ? DriveLookup::kRegularFile
                                                     : DriveLookup::kNotRegularFile;
}

}  // namespace

WindowsDrive::WindowsDrive(const std::string& root) : root_(SystemPath(root)) {
  // Without the backslash at its end: "C:\" is listed as "C:\*".
  while (!root_.empty() && root_.back() == L'\\') root_.pop_back();
}

DriveLookup WindowsDrive::Find(const std::vector<std::string>& names) {
  if (names.empty() || root_.empty()) return DriveLookup::kMissing;
  std::vector<std::wstring> wide;
  for (const std::string& name : names) {
    wide.push_back(WideFromUtf8(name));
    if (!IsPlainName(wide.back()) || name.find('\0') != std::string::npos)
      return DriveLookup::kMissing;
  }
  const DriveLookup root = Kind(root_ + L"\\");
  if (root == DriveLookup::kUnreadable) return root;
  if (root != DriveLookup::kNotRegularFile) return DriveLookup::kMissing;
  std::wstring directory = root_;
  std::wstring found;
  for (std::size_t i = 0; i < wide.size(); ++i) {
    switch (MatchName(directory, wide[i], found)) {
      case Match::kFound:
        break;
      case Match::kNone:
      case Match::kNoDirectory:
        return DriveLookup::kMissing;
      case Match::kUnreadable:
        return DriveLookup::kUnreadable;
    }
    directory += L"\\" + found;
    if (i + 1 == wide.size()) return Kind(directory);
  }
  return DriveLookup::kMissing;
}

}  // namespace platform
