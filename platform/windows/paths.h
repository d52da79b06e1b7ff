// Names of files on Windows. The program holds its names in UTF-8; every
// file call takes them in their wide (UTF-16) form, absolute, behind "\\?\"
// so that no length limit of the older calls applies (long paths without a
// manifest) and no name is read as a device of DOS's (CON, NUL, COM1).
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace platform {

// Closes a Windows handle when it goes out of scope. One owner per handle.
class UniqueHandle {
 public:
  explicit UniqueHandle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
  ~UniqueHandle() { Reset(); }
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.Release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = other.Release();
    }
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  HANDLE Get() const { return handle_; }
  bool Valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE Release() {
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle;
  }
  void Reset() {
    if (Valid()) ::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_;
};

// UTF-8 to UTF-16; a byte that is no part of UTF-8 becomes U+FFFD.
std::wstring WideFromUtf8(std::string_view text);
// UTF-16 to UTF-8; half a surrogate pair becomes U+FFFD.
std::string Utf8FromWide(std::wstring_view text);

// The absolute wide form of `name` for the file calls: "\\?\C:\dir\FILE" or
// "\\?\UNC\server\share\FILE", forward slashes turned to backslashes and "."
// and ".." taken away as Windows takes them, a relative name against the
// current directory. A name already in "\\?\" or "\\.\" form is kept as it
// is. "" for an empty name or one Windows cannot make whole.
std::wstring SystemPath(std::string_view name);

// True when a component of the path in system form is longer than any file
// system of Windows allows (255 UTF-16 units), or the whole is longer than
// the system takes (32,767): no file can have such a name.
bool NameTooLong(std::wstring_view system_path);

// A path from SystemPath (or the system) as messages show it, in UTF-8:
// without "\\?\", and "\\?\UNC\" back to "\\".
std::string ShownPath(std::wstring_view system_path);

// Where the last component of a path in system form starts: after its last
// backslash (0 when it has none).
std::size_t BaseStart(std::wstring_view system_path);

// True when `name` (UTF-8) leads to a directory, links followed. The
// directory PATH of the command line ("C:\dos" or "C:\dos\") is the data file
// TNV_DATA.DAT inside it.
bool PathNamesDirectory(std::string_view name);

// True when `name` (UTF-8) ends in "/" or "\": a directory whether or not one
// is there.
bool EndsInSeparator(std::string_view name);

// True when the two paths in system form name the same place, compared as
// Windows compares names (without regard to case).
bool SamePath(std::wstring_view a, std::wstring_view b);

// What is missing on the way to `name` (UTF-8, as the user gave it), named
// as the user wrote it: "the directory D does not exist" or "D is a file,
// not a directory" for the first such directory; "" when every one is there
// or the system cannot say.
std::string MissingDirectoryWords(std::string_view name);

// The words for a file that may not be written because it has the read-only
// attribute, naming the command that clears it; "" when the file at
// `system_path` (named `name` by the user) has no such attribute.
std::string ReadOnlyWords(std::string_view name, std::wstring_view system_path);

// The path in system form of what `handle` is open on, links resolved
// ("\\?\C:\..."); "" when the system cannot say.
std::wstring FinalPath(HANDLE handle);

}  // namespace platform
