/*
 * Maps C library errno values to DOS error numbers, and builds and recognises the one message that
 * says a directory is missing.
 */
#include "platform/core/dos_errors.h"

#include <cerrno>

namespace platform {

int DosErrorFromErrno(int error_number) {
  switch (error_number) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
#ifdef ELOOP
    case ELOOP:
#endif
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EBUSY:
#ifdef ETXTBSY
    case ETXTBSY:
#endif
      return kAccessDenied;
    case EBADF:
      return kInvalidHandle;
    case ENOMEM:
      return kNotEnoughMemory;
    case EEXIST:
      return kFileExists;
    case ENOSPC:
    case EFBIG:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return kDiskWriteError;
    case EROFS:
      return kDiskWriteProtected;
    default:
      return kGeneralFailure;
  }
}

namespace {

// NoSuchDirectoryWords and NamesMissingDirectory both use these two pieces, so a change of wording
// here keeps them in step.
constexpr std::string_view kMissingBefore = "the directory ";
constexpr std::string_view kMissingAfter = " does not exist";

}  // namespace

std::string NoSuchDirectoryWords(std::string_view directory) {
  std::string words(kMissingBefore);
  words += directory;
  words += kMissingAfter;
  return words;
}

bool NamesMissingDirectory(std::string_view words) {
  // The two pieces take 14 and 15 characters, so at least 30 are needed: an empty directory name
  // does not count, and both substr calls below stay in range.
  return words.size() > kMissingBefore.size() + kMissingAfter.size() &&
         words.substr(0, kMissingBefore.size()) == kMissingBefore &&
         words.substr(words.size() - kMissingAfter.size()) == kMissingAfter;
}

}  // namespace platform
