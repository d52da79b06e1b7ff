/*
 * Turns names between the program's UTF-8 and the absolute wide form that Windows file calls take,
 * and answers questions about them. SystemPath is the centre: the checks that start from a user's
 * name pass it through there before asking the system, and ShownPath takes its prefixes off again
 * for messages. NameTooLong and BaseStart look at the text alone and count only backslashes as
 * separators, which is what SystemPath leaves in an ordinary path. Conversions that fail give an
 * empty string, and nothing is kept between calls.
 */
#include "platform/windows/paths.h"

#include <vector>

#include "platform/core/dos_errors.h"

namespace platform {

namespace {

constexpr std::wstring_view kLocalPrefix = L"\\\\?\\";
constexpr std::wstring_view kUncPrefix = L"\\\\?\\UNC\\";
constexpr std::wstring_view kDevicePrefix = L"\\\\.\\";

}  // namespace

std::wstring WideFromUtf8(std::string_view text) {
  // The conversion call takes a size of 0 as an error, so empty text is answered here. The size is
  // passed explicitly, so no closing zero is counted in the result.
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

std::string Utf8FromWide(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length =
      ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string narrow(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
  return narrow;
}

std::wstring SystemPath(std::string_view name) {
  // The calls below read up to the first zero, so a name with one inside would quietly mean
  // another, shorter name.
  if (name.empty() || name.find('\0') != std::string_view::npos) return {};
  std::wstring wide = WideFromUtf8(name);
  // Tested before the slashes are turned, since behind these prefixes Windows does not treat "/"
  // as a separator.
  if (wide.starts_with(kLocalPrefix) || wide.starts_with(kDevicePrefix)) return wide;
  for (wchar_t& c : wide) {
    if (c == L'/') c = L'\\';
  }
  DWORD length = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (length == 0) return {};
  std::vector<wchar_t> full(length + 1);
  length = ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  // The first call's answer counts the closing zero and this one's does not, so a length that
  // reaches the buffer's size means the path grew in between, as when the current directory
  // changed.
  if (length == 0 || length >= full.size()) return {};
  const std::wstring_view absolute(full.data(), length);
  // GetFullPathNameW can itself answer in such a form, as it may for NUL with "\\.\NUL"; a second
  // prefix would spoil it.
  if (absolute.starts_with(kLocalPrefix) || absolute.starts_with(kDevicePrefix)) {
    return std::wstring(absolute);
  }
  // "\\server\share\F" loses its two backslashes and becomes "\\?\UNC\server\share\F".
  if (absolute.starts_with(L"\\\\"))
    return std::wstring(kUncPrefix) + std::wstring(absolute.substr(2));
  return std::wstring(kLocalPrefix) + std::wstring(absolute);
}

bool NameTooLong(std::wstring_view system_path) {
  constexpr std::size_t kComponentLimit = 255;
  constexpr std::size_t kPathLimit = 32767;
  if (system_path.size() > kPathLimit) return true;
  std::size_t start = 0;
  // With "C:\AB" the parts are 0 to 2 and 3 to 5; start then becomes 6, past the size of 5, and
  // the loop ends. After a closing backslash one empty part is measured, which does no harm.
  while (start <= system_path.size()) {
    std::size_t end = system_path.find(L'\\', start);
    if (end == std::wstring_view::npos) end = system_path.size();
    if (end - start > kComponentLimit) return true;
    start = end + 1;
  }
  return false;
}

std::string ShownPath(std::wstring_view system_path) {
  // This prefix begins with the local one, so it must be tested first, or a share would be shown
  // as "UNC\server\share".
  if (system_path.starts_with(kUncPrefix)) {
    return "\\\\" + Utf8FromWide(system_path.substr(kUncPrefix.size()));
  }
  if (system_path.starts_with(kLocalPrefix))
    return Utf8FromWide(system_path.substr(kLocalPrefix.size()));
  return Utf8FromWide(system_path);
}

std::size_t BaseStart(std::wstring_view system_path) {
  const std::size_t slash = system_path.rfind(L'\\');
  return slash == std::wstring_view::npos ? 0 : slash + 1;
}

// CreateFileW opens a directory only with FILE_FLAG_BACKUP_SEMANTICS. A name that cannot be opened
// counts as no directory.
bool PathNamesDirectory(std::string_view name) {
  const std::wstring path = SystemPath(name);
  if (path.empty()) return false;
  // Opened rather than asked for its attributes, so that a link is followed.
  const UniqueHandle handle(::CreateFileW(
      path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  return handle.Valid() && ::GetFileInformationByHandle(handle.Get(), &info) &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool EndsInSeparator(std::string_view name) {
  return !name.empty() && (name.back() == '/' || name.back() == '\\');
}

// Only the text is compared: a link and its target differ here unless both went through FinalPath.
bool SamePath(std::wstring_view a, std::wstring_view b) {
  return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

std::wstring FinalPath(HANDLE handle) {
  DWORD length = ::GetFinalPathNameByHandleW(handle, nullptr, 0, FILE_NAME_NORMALIZED);
  if (length == 0) return {};
  std::vector<wchar_t> path(length + 1);
  length = ::GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                       FILE_NAME_NORMALIZED);
  if (length == 0 || length >= path.size()) return {};
  return std::wstring(path.data(), length);
}

}  // namespace platform

namespace platform {

std::string MissingDirectoryWords(std::string_view name) {
  // A network name's first two parts are a server and a share, not directories.
  if (name.size() >= 2 && (name[0] == '/' || name[0] == '\\') &&
      (name[1] == '/' || name[1] == '\\')) {
    return {};
  }
  // For "C:\a\b\F" this tries "C:" (skipped), "C:\a" and "C:\a\b"; what follows the last separator
  // is not looked at.
  for (std::size_t end = name.find_first_of("/\\"); end != std::string_view::npos;
       end = name.find_first_of("/\\", end + 1)) {
    const std::string directory(name.substr(0, end));
    if (directory.empty() || directory.back() == ':' || directory.back() == '/' ||
        directory.back() == '\\') {
      continue;  // the root, a drive's current directory, a doubled separator
    }
    const DWORD attributes = ::GetFileAttributesW(SystemPath(directory).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      const DWORD error = ::GetLastError();
      // Other errors, such as denied access, do not show that the directory is missing, so nothing
      // is claimed.
      if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return {};
      return NoSuchDirectoryWords(directory);
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return directory + " is a file, not a directory";
  }
  return {};
}

std::string ReadOnlyWords(std::string_view name, std::wstring_view system_path) {
  const DWORD attributes = ::GetFileAttributesW(std::wstring(system_path).c_str());
  // On a directory the read-only bit does not bar writing into it, so no advice is given.
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) == 0 ||
      (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return {};
  }
  return "the file has the read-only attribute (attrib -r \"" + std::string(name) +
         "\" clears it)";
}

}  // namespace platform
