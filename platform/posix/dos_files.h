// DOS file services on POSIX files.
#pragma once

#include "platform/pc.h"

namespace platform {

class PosixDosFiles final : public DosFiles {
 public:
  int OpenExisting(std::string_view name, FileHandle& handle) override;
  int CreateNew(std::string_view name, FileHandle& handle) override;
  int BeginReplace(std::string_view name, FileHandle& handle) override;
  int ReadRecord(FileHandle handle, std::uint8_t* record) override;
  int WriteRecord(FileHandle handle, const std::uint8_t* record) override;
  int Close(FileHandle handle) override;
  void Abandon(FileHandle handle) override;
};

}  // namespace platform
