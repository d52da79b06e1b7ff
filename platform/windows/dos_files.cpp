#include "platform/windows/dos_files.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/dos_errors.h"
#include "platform/core/file_layer.h"
#include "platform/core/host.h"
#include "platform/core/recovery_copy.h"
#include "platform/core/termination.h"
#include "platform/windows/file_facts.h"
#include "platform/windows/helper_files.h"

namespace platform {

namespace {

// DOS's numbers for the network's errors (80 among them is "file exists").
constexpr int kFirstNetworkError = 50;
constexpr int kLastNetworkError = 88;

// The directory (system form, no backslash at the end) and the helper files'
// stem of the file at the system path `path`.
void PlaceOf(const std::wstring& path, std::wstring& directory, std::wstring& stem) {
  const std::size_t base = BaseStart(path);
  directory = path.substr(0, base > 0 ? base - 1 : 0);
  stem = NameStem(path.substr(base));
}

}  // namespace

// Whether the old file may be removed is asked first, so that a
// replace that would fail (and leave its own temporary files, as wine's
// does) is not begun.
unsigned long Replace(const std::wstring& path, const wchar_t* copy) {
  constexpr int kAttempts = 10;
  constexpr DWORD kPauseMs = 100;
  for (int attempt = 1;; ++attempt) {
    UniqueHandle old(::CreateFileW(path.c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    DWORD error = old.Valid() ? 0 : ::GetLastError();
    old.Reset();
    if (error == 0) {
      if (::ReplaceFileW(path.c_str(), copy, nullptr, 0, nullptr, nullptr)) return 0;
      error = ::GetLastError();
    }
    const bool in_use =
        error == ERROR_UNABLE_TO_REMOVE_REPLACED || error == ERROR_SHARING_VIOLATION;
    if (!in_use || attempt == kAttempts) return in_use ? ERROR_SHARING_VIOLATION : error;
    ::Sleep(kPauseMs);
  }
}

WindowsHeldFiles::WindowsHeldFiles(ReplaceStep replace) : replace_(replace) {}

int WindowsHeldFiles::Fail(unsigned long error) {
  const int dos = DosErrorFromWindows(error);
  // A general failure says what it was, as do a number that stands for more
  // than one of Windows' own and the network's numbers (50 to 88); the
  // others say it themselves.
  const bool network = dos >= kFirstNetworkError && dos <= kLastNetworkError && dos != kFileExists;
  if (dos == kGeneralFailure || network || (dos == kPathNotFound && error != ERROR_PATH_NOT_FOUND) ||
      (dos == kAccessDenied && error != ERROR_ACCESS_DENIED)) {
    detail_.system_words = SystemWords(error);
  }
  if (error == ERROR_FILENAME_EXCED_RANGE) detail_.system_words = "a name on it is too long";
  if (error == ERROR_SHARING_VIOLATION) {
    detail_.system_words = "the file is in use by another program";
  }
  return dos;
}

int WindowsHeldFiles::OpenHeld(std::string_view name, Held& held) {
  const std::wstring path = SystemPath(name);
  if (path.empty()) return Fail(name.empty() ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_NAME);
  if (NameTooLong(path)) return Fail(ERROR_FILENAME_EXCED_RANGE);
  UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_ACCESS_DENIED && PathNamesDirectory(name)) {
      detail_.system_words = "a directory has its name";
      return kAccessDenied;
    }
    if (error == ERROR_SHARING_VIOLATION) detail_.holder = ProcessHolding(path);
    if (error == ERROR_PATH_NOT_FOUND) detail_.system_words = MissingDirectoryWords(name);
    if (error == ERROR_ACCESS_DENIED) detail_.system_words = ReadOnlyWords(name, path);
    if (error != ERROR_FILE_NOT_FOUND) return Fail(error);
    held.path = path;  // no file: its place is held
  } else {
    if (const char* words = KindWords(file.Get())) {
      detail_.system_words = words;
      return kAccessDenied;
    }
    if (!::GetFileInformationByHandle(file.Get(), &held.loaded)) return Fail(::GetLastError());
    // Windows refuses to open such a file for writing (5, in the plain words
    // of a file that may not be written, as on POSIX); wine, run by root, lets it.
    if ((held.loaded.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
      detail_.system_words = ReadOnlyWords(name, path);
      return kAccessDenied;
    }
    held.path = FinalPath(file.Get());
    if (held.path.empty()) held.path = path;
  }
  PlaceOf(held.path, held.directory, held.stem);
  held.place = OpenToLook(held.directory + L"\\");
  if (!held.place.Valid()) return Fail(::GetLastError());
  // Messages name the helper files by the directory the user gave, where
  // that is where they lie (no link led elsewhere).
  const std::string name_text(name);
  const std::size_t cut = name_text.find_last_of("/\\:");
  const std::size_t given_base = BaseStart(path);
  if (SamePath(path.substr(0, given_base > 0 ? given_base - 1 : 0), held.directory)) {
    held.shown_directory = cut == std::string::npos ? "" : name_text.substr(0, cut + 1);
  } else {
    held.shown_directory = ShownPath(held.directory) + "\\";
  }
  held.file = std::move(file);
  return held.file.Valid() ? 0 : kFileNotFound;
}

int WindowsHeldFiles::Hold(std::string_view name, bool anew) {
  const std::string key(name);
  if (!anew && held_.count(key) != 0) return 0;
  held_.erase(key);
  Held held;
  const int result = OpenHeld(name, held);
  if (result != 0 && result != kFileNotFound) return result;
  held_[key] = std::move(held);
  return result;
}

int WindowsHeldFiles::LookAsReader(std::string_view name) {
  const std::string key(name);
  looked_.erase(key);
  const std::wstring path = SystemPath(name);
  if (path.empty()) return Fail(name.empty() ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_NAME);
  if (NameTooLong(path)) return Fail(ERROR_FILENAME_EXCED_RANGE);
  Held look;
  look.path = path;
  PlaceOf(path, look.directory, look.stem);
  const std::string name_text(name);
  const std::size_t cut = name_text.find_last_of("/\\:");
  look.shown_directory = cut == std::string::npos ? "" : name_text.substr(0, cut + 1);
  // Sharing deleting too, so that an editor's save may replace it meanwhile.
  look.file = UniqueHandle(::CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!look.file.Valid()) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_ACCESS_DENIED && PathNamesDirectory(name)) {
      detail_.system_words = "a directory has its name";
      return kAccessDenied;
    }
    if (error == ERROR_PATH_NOT_FOUND) detail_.system_words = MissingDirectoryWords(name);
    if (error == ERROR_FILE_NOT_FOUND) looked_[key] = std::move(look);  // its place looked at
    return Fail(error);
  }
  if (const char* words = KindWords(look.file.Get())) {
    detail_.system_words = words;
    return kAccessDenied;
  }
  if (!::GetFileInformationByHandle(look.file.Get(), &look.loaded)) return Fail(::GetLastError());
  looked_[key] = std::move(look);
  return 0;
}

int WindowsHeldFiles::LookedUnchanged(std::string_view name, bool& same) {
  const Held& look = HeldAt(name);
  BY_HANDLE_FILE_INFORMATION now{};
  if (!::GetFileInformationByHandle(look.file.Get(), &now)) return Fail(::GetLastError());
  same = SameContentsStamp(now, look.loaded);
  return 0;
}

bool WindowsHeldFiles::SaveUnderWay(std::string_view name) {
  // Missing while a whole copy stands beside it: a save between the steps
  // of its replace, for a moment (or one cut short there).
  if (looked_.count(std::string(name)) == 0) return false;  // no place was found
  const Held& look = HeldAt(name);
  return !WholeCopies(look.directory, look.stem).empty();
}

void WindowsHeldFiles::EndLook(std::string_view name) { looked_.erase(std::string(name)); }

int WindowsHeldFiles::LookAtHeld(std::string_view name, std::uint64_t most, FileIdentity& identity,
                                 std::string& bytes, std::uint64_t& size) {
  const HANDLE file = HeldAt(name).file.Get();
  BY_HANDLE_FILE_INFORMATION info{};
  LARGE_INTEGER length{};
  if (!::GetFileInformationByHandle(file, &info) || !::GetFileSizeEx(file, &length)) {
    return Fail(::GetLastError());
  }
  // The file ID with its creation time: one generation of the file, never a
  // later file given the same ID.
  identity = {info.dwVolumeSerialNumber,
              (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
              (static_cast<std::uint64_t>(info.ftCreationTime.dwHighDateTime) << 32) |
                  info.ftCreationTime.dwLowDateTime};
  size = static_cast<std::uint64_t>(length.QuadPart);
  return ReadWhole(file, std::min(size, most), bytes);
}

int WindowsHeldFiles::ReadWhole(HANDLE file, std::uint64_t count, std::string& bytes) {
  bytes.assign(static_cast<std::size_t>(count), '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const long long n = ReadAt(file, bytes.data() + got, bytes.size() - got, got);
    if (n < 0) return Fail(::GetLastError());
    if (n == 0) break;  // cut meanwhile
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return 0;
}

std::vector<CopyName> WindowsHeldFiles::ListCopies(std::string_view name, CopyKind kind) {
  // A save here never rewrites the file in place: it leaves no recovery copies.
  if (kind != CopyKind::kWhole) return {};
  const Held& held = HeldAt(name);
  std::vector<CopyName> copies;
  for (const std::wstring& found : WholeCopies(held.directory, held.stem)) {
    CopyName copy{Utf8FromWide(found), held.shown_directory + Utf8FromWide(found), ""};
    if (IsWholeCopyName(copy.name, Utf8FromWide(held.stem), copy.digest)) copies.push_back(copy);
  }
  return copies;
}

int WindowsHeldFiles::OpenCopy(std::string_view name, const CopyName& copy_name, bool,
                               CopyOpen& found, CopyPtr& copy) {
  auto opened = std::make_unique<NewCopy>();
  opened->path = HeldAt(name).directory + L"\\" + WideFromUtf8(copy_name.name);
  // Nobody else may have it open meanwhile: a live save's copy is its own.
  opened->own = UniqueHandle(::CreateFileW(opened->path.c_str(), GENERIC_READ | DELETE, 0, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  found = opened->own.Valid() ? CopyOpen::kTaken : CopyOpen::kGone;
  if (opened->own.Valid()) copy = std::move(opened);
  return 0;
}

int WindowsHeldFiles::ReadCopy(Copy& copy, std::uint64_t most, std::string& bytes,
                               std::uint64_t& size) {
  const HANDLE file = static_cast<NewCopy&>(copy).own.Get();
  LARGE_INTEGER length{};
  if (!::GetFileSizeEx(file, &length)) return Fail(::GetLastError());
  size = static_cast<std::uint64_t>(length.QuadPart);
  return ReadWhole(file, std::min(size, most), bytes);
}

CopyMaker WindowsHeldFiles::MakerOf(std::string_view, const Copy& copy) {
  const HANDLE file = static_cast<const NewCopy&>(copy).own.Get();
  CopyMaker maker;
  // Only a copy this user made: another's might say anything.
  maker.trusted = MadeByThisUser(file);
  maker.words = maker.trusted ? "this user" : "another user";
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileInformationByHandle(file, &info)) {
    maker.made = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
        info.ftLastWriteTime.dwLowDateTime);
  }
  return maker;
}

bool WindowsHeldFiles::RemoveCopy(std::string_view, CopyPtr copy) {
  NewCopy& found = static_cast<NewCopy&>(*copy);
  found.own.Reset();
  return ::DeleteFileW(found.path.c_str()) != FALSE;
}

int WindowsHeldFiles::PlaceWholeCopy(std::string_view name, Copy& copy, bool& placed) {
  // Where the name was taken meanwhile, another run was first: its file is opened.
  placed = TakeFreeName(static_cast<NewCopy&>(copy).own.Get(), HeldAt(name).path) == 0;
  return 0;
}

std::string WindowsHeldFiles::ShownFile(std::string_view name) {
  return ShownPath(HeldAt(name).path);
}

void WindowsHeldFiles::LetGo(std::string_view name) { held_.erase(std::string(name)); }

int WindowsHeldFiles::ReadHeld(std::string_view name, std::uint8_t* bytes, std::size_t count,
                               std::size_t& got) {
  got = 0;
  Held& held = HeldAt(name);
  // A held file reads on after what was read of it.
  while (got < count) {
    const std::size_t step = std::min<std::size_t>(count - got, 1u << 30);
    const long long n = ReadAt(held.file.Get(), bytes + got, step, held.loaded_bytes.size() + got);
    if (n < 0) return Fail(::GetLastError());
    if (n == 0) break;  // the end of the file
    got += static_cast<std::size_t>(n);
  }
  held.loaded_bytes.append(reinterpret_cast<const char*>(bytes), got);
  return 0;
}

int WindowsHeldFiles::HeldSize(std::string_view name, std::uint64_t& bytes) {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(HeldAt(name).file.Get(), &size)) return Fail(::GetLastError());
  bytes = static_cast<std::uint64_t>(size.QuadPart);
  return 0;
}

int WindowsHeldFiles::ProbeNewCopy(std::string_view name) {
  const Held& held = HeldAt(name);
  // A new copy that goes with its handle.
  std::wstring probe;
  const UniqueHandle file = CreatePrivate(
      held.directory, [&] { return NewCopyName(held.stem); }, probe, FILE_FLAG_DELETE_ON_CLOSE);
  return file.Valid() ? 0 : Fail(::GetLastError());
}

int WindowsHeldFiles::MayReplace(std::string_view name) {
  const Held& held = HeldAt(name);
  if (!held.file.Valid()) return 0;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(held.file.Get(), &info)) return Fail(::GetLastError());
  return (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? kAccessDenied : 0;
}

Change WindowsHeldFiles::LookForChange(std::string_view name, int& error) {
  unsigned long look = 0;
  const bool still = StillTheFile(name, HeldAt(name), look);
  error = look == 0 ? 0 : Fail(look);
  return still ? Change::kNone : Change::kChanged;
}

void WindowsHeldFiles::RemoveAbandonedCopies(std::string_view name) {
  const Held& held = HeldAt(name);
  ::platform::RemoveAbandonedCopies(held.directory, held.stem);
}

int WindowsHeldFiles::MakeNewCopy(std::string_view name, CopyPtr& copy, bool& rewrite_in_place) {
  rewrite_in_place = false;
  const Held& held = HeldAt(name);
  auto made = std::make_unique<NewCopy>();
  made->own = CreatePrivate(
      held.directory, [&] { return NewCopyName(held.stem); }, made->path);
  if (!made->own.Valid()) return Fail(::GetLastError());
  copy = std::move(made);
  return 0;
}

int WindowsHeldFiles::WriteCopy(Copy& copy, std::uint64_t, const std::uint8_t* bytes,
                                std::size_t count) {
  // Written in order: at the copy's own position.
  const unsigned long error =
      WriteAll(static_cast<NewCopy&>(copy).own.Get(), reinterpret_cast<const char*>(bytes), count);
  return error == 0 ? 0 : Fail(error);
}

int WindowsHeldFiles::FinishCopy(std::string_view name, Copy& copy, const std::string& records) {
  const Held& held = HeldAt(name);
  NewCopy& made = static_cast<NewCopy&>(copy);
  if (!::FlushFileBuffers(made.own.Get())) return Fail(::GetLastError());
  // Flushed: a whole save from now on, named so, so that a replace cut short
  // between its steps leaves a copy the next run puts in place.
  const std::wstring whole = WholeCopyPath(held.directory, held.stem, records);
  if (TakeFreeName(made.own.Get(), whole) == 0) made.path = whole;
  return 0;
}

int WindowsHeldFiles::KeepApart(std::string_view name, const std::string& records, Change,
                                CopyPtr) {
  return KeepRecords(HeldAt(name), records);
}

void WindowsHeldFiles::Remove(std::string_view, CopyPtr copy) {
  NewCopy& made = static_cast<NewCopy&>(*copy);
  made.own.Reset();
  ::DeleteFileW(made.path.c_str());
}

std::string WindowsHeldFiles::ShownName(std::string_view, const Copy& copy) {
  return ShownPath(static_cast<const NewCopy&>(copy).path);
}

bool WindowsHeldFiles::StillTheFile(std::string_view name, const Held& held, unsigned long& error) {
  error = 0;
  const std::wstring path = SystemPath(name);
  const UniqueHandle now = OpenToLook(path);
  if (!now.Valid()) {
    const DWORD look = ::GetLastError();
    if (!LeadsNowhere(look)) {
      error = look;
      return false;
    }
    if (held.file.Valid()) return false;  // gone
    // There was no file and there is none: is its place still the directory held?
    const UniqueHandle directory = OpenToLook(held.directory + L"\\");
    BY_HANDLE_FILE_INFORMATION then{};
    BY_HANDLE_FILE_INFORMATION there{};
    return directory.Valid() && ::GetFileInformationByHandle(held.place.Get(), &then) &&
           ::GetFileInformationByHandle(directory.Get(), &there) && SameFileId(then, there) &&
           SamePath(held.path, path);
  }
  if (!held.file.Valid()) return false;  // one has appeared
  BY_HANDLE_FILE_INFORMATION at{};
  BY_HANDLE_FILE_INFORMATION open{};
  if (!::GetFileInformationByHandle(now.Get(), &at) ||
      !::GetFileInformationByHandle(held.file.Get(), &open)) {
    error = ::GetLastError();
    return false;
  }
  if (!SameFileId(at, held.loaded) || !SameContentsStamp(open, held.loaded)) return false;
  // Where the held file lies now: moved with its directory, it is no longer
  // at its place. (Where the system cannot say, the file ID above stands.)
  const std::wstring where = FinalPath(held.file.Get());
  if (!where.empty() && !SamePath(where, held.path)) return false;
  return SameBytes(held.file.Get(), held.loaded_bytes, error);
}

int WindowsHeldFiles::KeepRecords(const Held& held, const std::string& records) {
  // Where the held directory is now (it may have been moved during the run).
  std::wstring directory = FinalPath(held.place.Get());
  while (!directory.empty() && directory.back() == L'\\') directory.pop_back();
  if (directory.empty()) directory = held.directory;
  std::wstring path;
  UniqueHandle file = CreatePrivate(
      directory, [&] { return KeptName(held.stem); }, path);
  if (!file.Valid()) return Fail(::GetLastError());
  unsigned long error = WriteAll(file.Get(), records.data(), records.size());
  if (error == 0 && !::FlushFileBuffers(file.Get())) error = ::GetLastError();
  file.Reset();
  if (error != 0) {
    ::DeleteFileW(path.c_str());
    return Fail(error);
  }
  const std::wstring base = path.substr(BaseStart(path));
  detail_.records_kept = SamePath(directory, held.directory)
                             ? held.shown_directory + Utf8FromWide(base)
                             : ShownPath(path);
  detail_.system_words = "the file was changed by another program";
  return kLockViolation;
}

void WindowsHeldFiles::HoldAgain(Held& held) {
  held.file =
      UniqueHandle(::CreateFileW(held.path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

int WindowsHeldFiles::PutInPlace(std::string_view name, CopyPtr made, const std::string& records,
                                 bool& refused) {
  refused = false;
  Held& held = HeldAt(name);
  NewCopy& file = static_cast<NewCopy&>(*made);
  const wchar_t* copy = file.path.c_str();
  unsigned long error = 0;
  const bool had_file = held.file.Valid();
  if (!had_file) {
    // No file was there: the copy takes the name only while it is free,
    // renamed through its own handle, so that no other save's clearing up
    // can take it away first.
    error = TakeFreeName(file.own.Get(), held.path);
    file.own.Reset();
    if (CannotDoThat(error)) {
      error = ::MoveFileExW(copy, held.path.c_str(), MOVEFILE_WRITE_THROUGH) ? 0 : ::GetLastError();
    }
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
      ::DeleteFileW(copy);
      return KeepRecords(held, records);
    }
  } else {
    BY_HANDLE_FILE_INFORMATION old{};
    ::GetFileInformationByHandle(held.file.Get(), &old);
    file.own.Reset();
    held.file.Reset();  // the replace must open the old file for deleting
    // The replace gives the copy the old file's attributes; given here too,
    // for a file system (or wine) whose replace cannot.
    GiveAttributes(copy, old.dwFileAttributes);
    error = replace_(held.path, copy);
    if (CannotDoThat(error)) {
      // A file system that cannot replace so.
      error =
          ::MoveFileExW(copy, held.path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
              ? 0
              : ::GetLastError();
    } else if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT) {
      // The old file was removed but the copy not moved: it takes the free name.
      error = ::MoveFileExW(copy, held.path.c_str(), MOVEFILE_WRITE_THROUGH) ? 0 : ::GetLastError();
      if (error != 0) {
        const int dos = KeepRecords(held, records);
        ::DeleteFileW(copy);
        return dos;
      }
    }
  }
  if (error != 0) {
    ::DeleteFileW(copy);
    if (had_file) HoldAgain(held);  // the old file, as it was
    return Fail(error);
  }
  HoldAgain(held);
  BY_HANDLE_FILE_INFORMATION now{};
  if (held.file.Valid() && ::GetFileInformationByHandle(held.file.Get(), &now)) held.loaded = now;
  held.loaded_bytes = records;
  held.path = held.file.Valid() && !FinalPath(held.file.Get()).empty() ? FinalPath(held.file.Get())
                                                                       : held.path;
  return 0;
}

}  // namespace platform
