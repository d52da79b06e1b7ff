/*
 * Turns a Windows error number into the DOS number a caller reports, fetches the system's text for
 * it, and asks which other process has a file open. The functions keep no state between calls. The
 * number comes from range tests first and a switch after them, and the order of those tests
 * matters. The text and the process id are asked of Windows on each call, and both have a
 * fallback, so a failed lookup still gives an answer.
 */
#include "platform/windows/dos_errors.h"

#include <windows.h>
// restartmanager.h builds on windows.h.
#include <restartmanager.h>

#include <vector>

#include "platform/core/dos_errors.h"
#include "platform/windows/paths.h"

namespace platform {

namespace {

// Windows' own numbers up to this one are DOS's.
constexpr unsigned long kLastDosOwnError = 88;
// Windows errors that mingw-w64's headers do not name.
constexpr unsigned long kErrorVirusInfected = 225;
constexpr unsigned long kErrorDiskQuotaExceeded = 1295;

// The function `name` of `library` as the type it has (through the one
// function type that any other may be cast from without a warning).
template <typename Function>
Function Procedure(HMODULE library, const char* name) {
  // A name the library lacks comes through both casts as null, so the result must be tested before
  // it is called.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(::GetProcAddress(library, name)));
}

}  // namespace

int DosErrorFromWindows(unsigned long error) {
  // Must come before the test for numbers up to 88, which would return these unchanged:
  // ERROR_NOT_READY, 21, becomes 21 - 19 + 150 = 152.
  if (error >= ERROR_WRITE_PROTECT && error <= ERROR_GEN_FAILURE) {
    return static_cast<int>(error - ERROR_WRITE_PROTECT) + kDiskWriteProtected;
  }
  // Also below 88, so it too has to be caught before the next line.
  if (error == ERROR_HANDLE_DISK_FULL) return kDiskWriteError;
  // Zero is left out and ends as a general failure: call this only with the number of a real
  // error.
  if (error > 0 && error <= kLastDosOwnError) return static_cast<int>(error);
  switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_FILE_TOO_LARGE:
    case ERROR_NOT_ENOUGH_QUOTA:
    case kErrorDiskQuotaExceeded:
      return kDiskWriteError;
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
    case ERROR_CANT_RESOLVE_FILENAME:
      return kPathNotFound;
    // 183 joins ERROR_FILE_EXISTS, whose 80 was returned unchanged above.
    case ERROR_ALREADY_EXISTS:
      return kFileExists;
    case ERROR_PRIVILEGE_NOT_HELD:
    case ERROR_USER_MAPPED_FILE:
    case ERROR_DELETE_PENDING:
    case ERROR_CANT_ACCESS_FILE:
    case ERROR_FILE_READ_ONLY:
    case ERROR_UNABLE_TO_REMOVE_REPLACED:
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT:
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT_2:
    case ERROR_ACCESS_DISABLED_BY_POLICY:
    case kErrorVirusInfected:
      return kAccessDenied;
    case ERROR_NO_SYSTEM_RESOURCES:
    case ERROR_WORKING_SET_QUOTA:
    case ERROR_COMMITMENT_LIMIT:
      return kNotEnoughMemory;
    default:
      return kGeneralFailure;
  }
}

std::string SystemWords(unsigned long error) {
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the system stores a pointer to its own buffer in `text`, hence the cast,
  // and LocalFree must release it. No arguments are passed, so IGNORE_INSERTS leaves marks such as
  // %1 as they stand.
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring words = length > 0 && text != nullptr ? std::wstring(text, length) : std::wstring();
  if (text != nullptr) ::LocalFree(text);
  // Strips from the end one character at a time: "Access is denied.\r\n" becomes "Access is
  // denied".
  while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' ||
                            words.back() == L' ' || words.back() == L'.')) {
    words.pop_back();
  }
  if (words.empty()) return "Windows error " + std::to_string(error);
  return Utf8FromWide(words);
}

long ProcessHolding(const std::wstring& system_path) {
  // Loaded when needed: the Restart Manager ships with Windows, its import
  // library not with every toolchain.
  const HMODULE library = ::LoadLibraryW(L"rstrtmgr.dll");
  if (library == nullptr) return 0;
  using Start = DWORD(WINAPI*)(DWORD*, DWORD, WCHAR*);
  using Register = DWORD(WINAPI*)(DWORD, UINT, LPCWSTR*, UINT, RM_UNIQUE_PROCESS*, UINT, LPCWSTR*);
  using List = DWORD(WINAPI*)(DWORD, UINT*, UINT*, RM_PROCESS_INFO*, DWORD*);
  using End = DWORD(WINAPI*)(DWORD);
  const auto start = Procedure<Start>(library, "RmStartSession");
  const auto enrol = Procedure<Register>(library, "RmRegisterResources");
  const auto list = Procedure<List>(library, "RmGetList");
  const auto end = Procedure<End>(library, "RmEndSession");
  long holder = 0;
  DWORD session = 0;
  WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
  // All four functions must be there before a session starts, so that one started can also be
  // ended.
  if (start != nullptr && enrol != nullptr && list != nullptr && end != nullptr &&
      start(&session, 0, key) == ERROR_SUCCESS) {
    // Named as users name files: without the long path prefix.
    const std::wstring plain = WideFromUtf8(ShownPath(system_path));
    LPCWSTR names[] = {plain.c_str()};
    std::vector<RM_PROCESS_INFO> found(8);
    UINT needed = 0;
    UINT count = static_cast<UINT>(found.size());
    DWORD reasons = 0;
    if (enrol(session, 1, names, 0, nullptr, 0, nullptr) == ERROR_SUCCESS &&
        list(session, &needed, &count, found.data(), &reasons) == ERROR_SUCCESS) {
      for (UINT i = 0; i < count && i < found.size(); ++i) {
        const DWORD id = found[i].Process.dwProcessId;
        // Keeps the first process that is not this one, which may have the file open itself.
        if (id != ::GetCurrentProcessId() && holder == 0) holder = static_cast<long>(id);
      }
    }
    end(session);
  }
  ::FreeLibrary(library);
  return holder;
}

}  // namespace platform
