// rand_s, the system's random source, is declared only when asked for.
#define _CRT_RAND_S
#include "platform/windows/helper_files.h"

#include <bcrypt.h>
#include <stdlib.h>

#include <algorithm>
#include <vector>

#include "platform/core/host.h"
#include "platform/core/recovery_copy.h"

namespace platform {

namespace {

constexpr int kNameAttempts = 100;  // fresh random names tried on a clash
// The fixed parts come to 6 in both short forms: two dots and ".new", or one dot and ".kept". With
// 12 random characters that makes 18, so a change to a name's form must change the sum below.
constexpr std::size_t kRandomChars = 12;
// The most a helper file's name adds to the stem of the file's own name:
// ".STEM.<random>.new", "STEM.<random>.kept", a whole copy's digest and mark.
const std::size_t kHelperNameExtra =
    std::max<std::size_t>(6 + kRandomChars, WholeCopyNameExtra(kRandomChars));
constexpr std::size_t kNameLimit = 255;  // UTF-16 units in one name (NTFS, FAT, exFAT)

// `kRandomChars` letters and digits from the system's random source.
std::wstring RandomSuffix() {
  static constexpr wchar_t kChars[] =
      L"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::wstring suffix;
  for (std::size_t i = 0; i < kRandomChars; ++i) {
    unsigned int value = 0;
    // If rand_s fails, the tick count stands in; adding i keeps characters made within one tick
    // from being all alike.
    if (::rand_s(&value) != 0) value = ::GetTickCount() * 2654435761u + static_cast<unsigned>(i);
    suffix += kChars[value % 62];
  }
  return suffix;
}

// Whether `name` is one of the new copies of the file whose name has the
// stem `stem` (".STEM.<letters and digits>.new"), matched as Windows matches.
bool IsNewCopyName(std::wstring_view name, const std::wstring& stem) {
  const std::wstring prefix = L"." + stem + L".";
  constexpr std::wstring_view kSuffix = L".new";
  // At least one character must stand in the middle. For the stem A, ".A.new" has 6 units and its
  // second dot would serve both prefix and suffix; 6 <= 3 + 4 refuses it before the middle's
  // length is worked out.
  if (name.size() <= prefix.size() + kSuffix.size()) return false;
  if (!SamePath(name.substr(0, prefix.size()), prefix) ||
      !SamePath(name.substr(name.size() - kSuffix.size()), kSuffix)) {
    return false;
  }
  const std::wstring_view middle =
      name.substr(prefix.size(), name.size() - prefix.size() - kSuffix.size());
  if (middle.size() > 32) return false;
  // No dot may pass: for the stem A, ".A.B.x1.new" is the copy of a file A.B, and its middle
  // "B.x1" is refused, so that RemoveAbandonedCopies leaves it alone.
  for (const wchar_t c : middle) {
    const bool alnum =
        (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
    if (!alnum) return false;
  }
  return true;
}

}  // namespace

// Each step runs only if the one before it worked, and both handles start null, so the end
// releases just what was opened, the hash before its provider.
std::string Sha256Hex(std::string_view bytes) {
  unsigned char digest[32];
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  bool done = BCRYPT_SUCCESS(
      ::BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0));
  done = done && BCRYPT_SUCCESS(::BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0));
  done = done && BCRYPT_SUCCESS(::BCryptHashData(
                     hash, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())),
                     static_cast<ULONG>(bytes.size()), 0));
  done = done && BCRYPT_SUCCESS(::BCryptFinishHash(hash, digest, sizeof digest, 0));
  if (hash != nullptr) ::BCryptDestroyHash(hash);
  if (algorithm != nullptr) ::BCryptCloseAlgorithmProvider(algorithm, 0);
  if (!done) return std::string();  // matches no digest
  return LowerHex(digest, sizeof digest);
}

std::wstring WholeCopyPath(const std::wstring& directory, const std::wstring& stem,
                           std::string_view bytes) {
  return directory + L"\\" +
         WideFromUtf8(WholeCopyName(Utf8FromWide(stem), Utf8FromWide(RandomSuffix()),
                                    Sha256Hex(bytes)));
}

// The pattern only narrows the search; IsWholeCopyName decides. Names come back without the
// directory, and a failed search looks the same as one that found nothing.
std::vector<std::wstring> WholeCopies(const std::wstring& directory, const std::wstring& stem) {
  std::vector<std::wstring> names;
  const std::wstring pattern = directory + L"\\." + stem + L".*.whole";
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  std::string digest;
  do {
    const DWORD skip = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    if ((found.dwFileAttributes & skip) == 0 &&
        IsWholeCopyName(Utf8FromWide(found.cFileName), Utf8FromWide(stem), digest)) {
      names.emplace_back(found.cFileName);
    }
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return names;
}

std::wstring NameStem(const std::wstring& base) {
  const std::size_t room = kNameLimit - kHelperNameExtra;
  if (base.size() <= room) return base;
  std::size_t cut = room;
  // base[cut] is the first unit dropped. If it is the second half of a surrogate pair, the first
  // half would end the stem alone, so it goes too and the stem is one unit shorter than room.
  if (base[cut] >= 0xDC00 && base[cut] <= 0xDFFF) --cut;
  return base.substr(0, cut);
}

// IsNewCopyName must accept what this makes, or RemoveAbandonedCopies no longer finds it.
std::wstring NewCopyName(const std::wstring& stem) {
  return L"." + stem + L"." + RandomSuffix() + L".new";
}
// The different ending keeps these records out of RemoveAbandonedCopies, which takes only names in
// ".new".
std::wstring KeptName(const std::wstring& stem) { return stem + L"." + RandomSuffix() + L".kept"; }

// CREATE_NEW fails on a taken name, so the creation itself finds a clash, with no gap after a
// check. make_name must give another name at each call, or the attempts repeat one clash. After a
// failure path still holds the last name tried.
UniqueHandle CreatePrivate(const std::wstring& directory,
                           const std::function<std::wstring()>& make_name, std::wstring& path,
                           DWORD flags) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    path = directory + L"\\" + make_name();
    UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL | flags, nullptr));
    const DWORD error = ::GetLastError();
    if (file.Valid() || (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)) {
      ::SetLastError(error);
      return file;
    }
  }
  ::SetLastError(ERROR_FILE_EXISTS);
  return UniqueHandle();
}

void RemoveAbandonedCopies(const std::wstring& directory, const std::wstring& stem) {
  const std::wstring pattern = directory + L"\\." + stem + L".*.new";
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  // Names are gathered first and deleted once the search is closed, so that the directory is not
  // changed while it is being listed. A deletion that fails is passed over.
  std::vector<std::wstring> names;
  do {
    const DWORD skip = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    if ((found.dwFileAttributes & skip) == 0 && IsNewCopyName(found.cFileName, stem)) {
      names.emplace_back(found.cFileName);
    }
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  for (const std::wstring& name : names) ::DeleteFileW((directory + L"\\" + name).c_str());
}

}  // namespace platform
