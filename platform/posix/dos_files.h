// DOS file services on POSIX files.
//
// A replacement (BeginReplace) writes to a new file beside the old one,
// ".NAME.<pid>.new" after the saving process, in the directory of the file
// that the name finally stands for (symbolic links are followed, and kept).
// Close flushes it, puts it in the old one's place with rename() and flushes
// the directory; the new file gets the old one's permission bits (and owner,
// where allowed), or 0666 less the umask when there was none. The saving
// process holds a lock on its new file until the close. A save first removes
// the new files of earlier saves that died before their rename: those whose
// process is gone and whose lock nobody holds. Any other file, a live save's
// above all, is never touched.
#pragma once

#include <map>
#include <string>

#include "platform/pc.h"

namespace platform {

// The DOS error number for an errno value:
//   ENOENT 2; ENOTDIR, ELOOP, ENAMETOOLONG 3; EMFILE, ENFILE 4;
//   EACCES, EPERM, EISDIR, ETXTBSY, EBUSY 5; EBADF 6; ENOMEM 8; EEXIST 80;
//   ENOSPC, EDQUOT, EFBIG 101 (disk full); EROFS 150 (write-protected);
//   EIO and every other value 162 (general failure).
int DosErrorFromErrno(int error_number);

class PosixDosFiles final : public DosFiles {
 public:
  // Opens a regular file read/write; anything else by that name gives 5.
  int OpenExisting(std::string_view name, FileHandle& handle) override;
  // Creates the file with mode 0666 less the umask; a symbolic link to a
  // missing file creates that file; any other existing name gives 80.
  int CreateNew(std::string_view name, FileHandle& handle) override;
  int BeginReplace(std::string_view name, FileHandle& handle) override;
  int ReadRecord(FileHandle handle, std::uint8_t* record) override;
  int WriteRecord(FileHandle handle, const std::uint8_t* record) override;
  int Close(FileHandle handle) override;
  void Abandon(FileHandle handle) override;

 private:
  struct Replacement {
    std::string temp_path;    // the new file, until it is renamed
    std::string target_path;  // the file it replaces (links followed)
    std::string directory;    // where both lie, "." for the current one
  };
  std::map<FileHandle, Replacement> replacements_;  // by handle (the descriptor)
};

}  // namespace platform
