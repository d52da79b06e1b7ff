#include "platform/posix/dos_files.h"

namespace platform {

// Not yet wired: the data file is not read or written.
int PosixDosFiles::OpenExisting(std::string_view, FileHandle&) { return 5; }
int PosixDosFiles::CreateNew(std::string_view, FileHandle&) { return 5; }
int PosixDosFiles::BeginReplace(std::string_view, FileHandle&) { return 5; }
int PosixDosFiles::ReadRecord(FileHandle, std::uint8_t*) { return 100; }
int PosixDosFiles::WriteRecord(FileHandle, const std::uint8_t*) { return 101; }
int PosixDosFiles::Close(FileHandle) { return 0; }
void PosixDosFiles::Abandon(FileHandle) {}

}  // namespace platform
