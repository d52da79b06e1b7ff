/*
 * Small helpers over raw Windows handles and paths. Reading works at a given offset and writing at
 * the handle's own position; both report failure through their result and GetLastError() rather
 * than by throwing. The comparisons work on facts already fetched, apart from the byte comparison,
 * which reads the file through the positioned read. The rest sort error codes, rename or open
 * files, and ask who owns one.
 */
#include "platform/windows/file_facts.h"

// aclapi.h builds on windows.h.
#include <aclapi.h>

#include <cstring>
#include <vector>

namespace platform {

// ---- file contents ----

long long ReadAt(HANDLE file, void* bytes, std::size_t size, std::uint64_t offset) {
  OVERLAPPED at{};
  // The 64-bit offset is split in two halves: 0x100000002 gives Offset 2 and OffsetHigh 1.
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  if (!::ReadFile(file, bytes, static_cast<DWORD>(size), &got, &at)) {
    // With an OVERLAPPED offset, a synchronous read starting at or past the end fails with this
    // error instead of succeeding with 0 bytes, so it is turned into the plain end of file.
    if (::GetLastError() == ERROR_HANDLE_EOF) return 0;
    return -1;
  }
  return got;
}

unsigned long WriteAll(HANDLE file, const char* bytes, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    DWORD wrote = 0;
    if (!::WriteFile(file, bytes + done, static_cast<DWORD>(size - done), &wrote, nullptr)) {
      return ::GetLastError();
    }
    // A successful write of nothing would leave `done` where it is and the loop would never end.
    if (wrote == 0) return ERROR_DISK_FULL;
    done += wrote;
  }
  return 0;
}

// A file shorter than `bytes` gives false with `error` untouched, so a caller must clear `error`
// first to tell a difference from a failed read. Bytes past that length are not looked at.
bool SameBytes(HANDLE file, const std::string& bytes, unsigned long& error) {
  std::string now(bytes.size(), '\0');
  std::size_t done = 0;
  while (done < now.size()) {
    const long long n = ReadAt(file, now.data() + done, now.size() - done, done);
    if (n < 0) error = ::GetLastError();
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return now == bytes;
}

// ---- what a file is ----

bool SameFileId(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  // A file index is unique only within its volume, so the serial number has to match too.
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

bool SameContentsStamp(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.nFileSizeHigh == b.nFileSizeHigh && a.nFileSizeLow == b.nFileSizeLow &&
         a.ftLastWriteTime.dwLowDateTime == b.ftLastWriteTime.dwLowDateTime &&
         a.ftLastWriteTime.dwHighDateTime == b.ftLastWriteTime.dwHighDateTime;
}

void GiveAttributes(const wchar_t* path, DWORD attributes) {
  constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                          FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  // Read-only, for one, is dropped: 0x21 (read-only and archive) becomes 0x20.
  // FILE_ATTRIBUTE_NORMAL stands for none left.
  const DWORD given = attributes & kKept;
  ::SetFileAttributesW(path, given != 0 ? given : FILE_ATTRIBUTE_NORMAL);
}

bool CannotDoThat(unsigned long error) {
  return error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION ||
         error == ERROR_INVALID_PARAMETER || error == ERROR_CALL_NOT_IMPLEMENTED;
}

unsigned long TakeFreeName(HANDLE file, const std::wstring& path) {
  const std::size_t name_bytes = path.size() * sizeof(wchar_t);
  std::vector<std::uint8_t> buffer(sizeof(FILE_RENAME_INFO) + name_bytes);
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = FALSE;
  info->RootDirectory = nullptr;
  // Counted in bytes without a terminator: 10 UTF-16 units give 20.
  info->FileNameLength = static_cast<DWORD>(name_bytes);
  std::memcpy(info->FileName, path.data(), name_bytes);
  return ::SetFileInformationByHandle(file, FileRenameInfo, info, static_cast<DWORD>(buffer.size()))
             ? 0
             : ::GetLastError();
}

UniqueHandle OpenToLook(const std::wstring& path) {
  // Without FILE_FLAG_BACKUP_SEMANTICS a directory could not be opened.
  return UniqueHandle(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

bool LeadsNowhere(unsigned long error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
         error == ERROR_BAD_PATHNAME || error == ERROR_DIRECTORY;
}

const char* KindWords(HANDLE file) {
  const DWORD type = ::GetFileType(file);
  if (type == FILE_TYPE_PIPE) return "a named pipe has its name";
  if (type != FILE_TYPE_DISK) return "a device has its name";
  // Directories count as disk files too, so only the attributes tell them apart.
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileInformationByHandle(file, &info) &&
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return "a directory has its name";
  }
  return nullptr;
}

bool MadeByThisUser(HANDLE file) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                        nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  bool mine = false;
  HANDLE token = nullptr;
  if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
    // The first call, with no buffer, only asks for the size needed.
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<std::uint8_t> user(size);
    if (size > 0 && ::GetTokenInformation(token, TokenUser, user.data(), size, &size)) {
      // `owner` points into `descriptor`, so that is freed only after this comparison.
      mine = ::EqualSid(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, owner) != FALSE;
    }
    ::CloseHandle(token);
  }
  ::LocalFree(descriptor);
  return mine;
}

}  // namespace platform
