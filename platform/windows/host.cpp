// The host of platform/core/host.h on the Windows console.
#include "platform/core/host.h"

// windows.h first: shellapi.h builds on it.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/windows/console.h"
#include "platform/windows/dos_files.h"
#include "platform/windows/drive.h"
#include "platform/windows/paths.h"
#include "platform/windows/process.h"

namespace platform {

namespace {

UINT user_output_code_page = 0;  // 0: left as it was

void RestoreCodePage() {
  if (user_output_code_page != 0) SetConsoleOutputCP(user_output_code_page);
}

// Puts the console's code page back before a stop ends the process
// (answering no, so that the next handler, at last Windows' own, ends it).
BOOL WINAPI RestoreCodePageOnStop(DWORD) {
  RestoreCodePage();
  return FALSE;
}

bool IsConsole(DWORD which) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

// Messages the program prints as UTF-8 bytes show right on a console set to
// UTF-8; its own code page comes back at every way out.
void ConsoleToUtf8() {
  if (!IsConsole(STD_OUTPUT_HANDLE) && !IsConsole(STD_ERROR_HANDLE)) return;
  const UINT page = GetConsoleOutputCP();
  if (page == 0 || page == CP_UTF8 || !SetConsoleOutputCP(CP_UTF8)) return;
  user_output_code_page = page;
  std::atexit(RestoreCodePage);
  SetConsoleCtrlHandler(RestoreCodePageOnStop, TRUE);
}

// Whether the C run-time's descriptor `fd` has no handle behind it.
bool StreamClosed(int fd) {
  const intptr_t handle = _get_osfhandle(fd);
  return handle == -1 || handle == -2;  // -2: a process started without one
}

}  // namespace

HelpText HostHelp() {
  return {
      "Examples (cmd; in PowerShell run a command with < or > through cmd /c \"...\",\n"
      "which passes the bytes on as they are):\n"
      "  tnvedit C:\\DOSBox\\c                       edit the menu of an emulator's drive C:\n"
      "  tnvedit dump C:\\DOSBox\\c > menu.json      the menu as JSON\n"
      "  for /d %d in (D:\\images\\*) do tnvedit load \"%d\" < menu.json\n"
      "                                            one menu to many images\n"
      "  tnvedit check --drive=C:\\DOSBox\\c C:\\DOSBox\\c  check against a drive\n"
      "  tnvedit load --dry-run < menu.json         what a load would change\n"
      "  cmd /c \"tnvedit dump > menu.json\"         the menu as JSON, in PowerShell\n"
      "\n",
      "130, 129, 143: ended without saving by Ctrl+Break, by closing the window,\n"
      "by logoff or shutdown. More: README.txt beside tnvedit.exe.\n",
  };
}

ClosedStreams OpenStandardStreams() {
  // The file layer works with handles of its own, never the run-time's
  // descriptors, so a closed stream cannot become the data file here; it is
  // put on NUL all the same, so that a report goes nowhere.
  const bool input_closed = StreamClosed(0);
  if (input_closed) std::freopen("NUL", "rb", stdin);
  const bool output_closed = StreamClosed(1);
  if (output_closed) std::freopen("NUL", "wb", stdout);
  if (StreamClosed(2)) std::freopen("NUL", "wb", stderr);
  return {input_closed, output_closed};
}

bool StandardInputIsTerminal() { return IsConsole(STD_INPUT_HANDLE); }

char DirectorySeparator(std::string_view path) {
  const std::size_t last = path.find_last_of("/\\");
  return last == std::string_view::npos ? '\\' : path[last];
}

std::vector<std::string> ProgramArguments(int, char**) {
  // Bytes in and out as they are: no CRLF made of LF, no Ctrl+Z as the end.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  // Messages end in LF as the reports of the way out do (a console takes
  // LF for a new line as well).
  _setmode(_fileno(stderr), _O_BINARY);
  ConsoleToUtf8();
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
  if (words == nullptr) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(Utf8FromWide(words[i]));
  LocalFree(words);
  return arguments;
}

bool StartHost(bool full_screen, PaletteMode palette, std::string& error) {
  return StartProcess({.console = full_screen, .palette = palette}, error);
}

HostParts Host() {
  static WindowsDosFiles files;
  return {&Console(), &files, ProcessEnding()};
}

std::string ReadFileStart(std::string_view name, std::size_t most) {
  const HANDLE file = CreateFileW(SystemPath(name).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string bytes;
  if (GetFileType(file) == FILE_TYPE_DISK) {
    bytes.resize(most);
    std::size_t got = 0;
    DWORD n = 0;
    while (got < most && ReadFile(file, bytes.data() + got,
                                  static_cast<DWORD>(std::min<std::size_t>(most - got, 1 << 20)),
                                  &n, nullptr) && n > 0) {
      got += n;
    }
    bytes.resize(got);
  }
  CloseHandle(file);
  return bytes;
}

std::string ReadFileEnd(std::string_view name, std::size_t most, std::uint64_t& size) {
  size = 0;
  const HANDLE file = CreateFileW(SystemPath(name).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string bytes;
  LARGE_INTEGER length{};
  if (GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &length)) {
    const auto whole = static_cast<std::uint64_t>(length.QuadPart);
    const std::uint64_t from = whole - std::min<std::uint64_t>(whole, most);
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(from);
    bytes.resize(static_cast<std::size_t>(whole - from));
    DWORD n = 0;
    if (SetFilePointerEx(file, at, nullptr, FILE_BEGIN) &&
        ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr) &&
        n == bytes.size()) {
      size = whole;
    } else {
      bytes.clear();
    }
  }
  CloseHandle(file);
  return bytes;
}

namespace {

// An image's bytes through its handle.
class WindowsImageBytes : public ImageBytes {
 public:
  WindowsImageBytes(HANDLE file, std::uint64_t size) : ImageBytes(size), file_(file) {}
  ~WindowsImageBytes() override { CloseHandle(file_); }
  WindowsImageBytes(const WindowsImageBytes&) = delete;
  WindowsImageBytes& operator=(const WindowsImageBytes&) = delete;
 protected:
  int ReadWithin(std::uint64_t offset, std::uint8_t* bytes, std::size_t count,
                 std::string& words) override {
    std::size_t got = 0;
    while (got < count) {
      OVERLAPPED at{};
      at.Offset = static_cast<DWORD>((offset + got) & 0xFFFFFFFFu);
      at.OffsetHigh = static_cast<DWORD>((offset + got) >> 32);
      DWORD n = 0;
      const auto want = static_cast<DWORD>(std::min<std::size_t>(count - got, 1 << 20));
      if (!ReadFile(file_, bytes + got, want, &n, &at) || n == 0) {
        words = "the image could not be read";
        return kDiskReadError;
      }
      got += n;
    }
    return 0;
  }

 private:
  HANDLE file_;
};

}  // namespace

std::unique_ptr<ImageBytes> OpenImageBytes(std::string_view name, int& error, std::string& words) {
  const HANDLE file = CreateFileW(SystemPath(name).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  LARGE_INTEGER length{};
  if (file == INVALID_HANDLE_VALUE) {
    words = "it could not be opened";
    error = GetLastError() == ERROR_FILE_NOT_FOUND ? kFileNotFound : kAccessDenied;
    return nullptr;
  }
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &length)) {
    CloseHandle(file);
    words = "not a regular file";
    error = kAccessDenied;
    return nullptr;
  }
  return std::make_unique<WindowsImageBytes>(file, static_cast<std::uint64_t>(length.QuadPart));
}

bool PathExists(std::string_view name) {
  return GetFileAttributesW(SystemPath(name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::string> DosNameEntries(std::string_view directory, std::string_view name) {
  std::string path(directory);
  if (!path.empty() && !EndsInSeparator(path)) path += DirectorySeparator(path);
  path += name;
  if (!PathExists(path)) return {};
  return {std::string(name)};
}

std::unique_ptr<Drive> HostDrive(const std::string& root) {
  return std::make_unique<WindowsDrive>(root);
}

// No iconv here: the tables the build read from the build machine's.
bool HostUpperHalf(int number, UpperHalf& upper) { return BuiltInUpperHalf(number, upper); }

}  // namespace platform
