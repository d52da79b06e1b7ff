// DOS file services on the one file a browser page opened: its bytes are
// read whole when the editor starts and held in memory; a save gives the
// page the whole new file at once, which writes it back or offers it as a
// download. Nothing else is on the page's "disk": any other name is not
// found (2), and no file is ever made or changed until the save.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/core/pc.h"

namespace platform {

// The file as the page holds it, and its way back to the user.
class PageFile {
 public:
  virtual ~PageFile() = default;
  // The name the page opened the file by (the PATH the program is given).
  virtual std::string Name() const = 0;
  // The file's bytes, or nothing when the page started a new file.
  virtual std::optional<std::string> Bytes() const = 0;
  // Gives the page the saved file: 0 when it is written back (or offered
  // as a download); 33 when the file on disk changed since it was opened,
  // with the name of the download that holds the saved bytes instead in
  // `kept`; or another DOS error number.
  virtual int Save(const std::string& bytes, std::string& kept) = 0;
};

class PageDosFiles final : public DosFiles {
 public:
  explicit PageDosFiles(PageFile& file) : file_(file) {}

  int OpenExisting(std::string_view name, OpenMode mode, FileHandle& handle) override;
  int CheckReplace(std::string_view name) override;
  int BeginReplace(std::string_view name, FileHandle& handle) override;
  int ReadRecord(FileHandle handle, std::uint8_t* record) override;
  int ReadBytes(FileHandle handle, std::uint8_t* bytes, std::size_t count,
                std::size_t& got) override;
  int FileSize(FileHandle handle, std::uint64_t& bytes) override;
  int WriteRecord(FileHandle handle, const std::uint8_t* record) override;
  int WriteBytes(FileHandle handle, const std::uint8_t* bytes, std::size_t count) override;
  int Close(FileHandle handle) override;
  void Abandon(FileHandle handle) override;
  ErrorDetail ExtendedError() const override { return detail_; }

 private:
  struct Open {
    bool writing = false;
    std::string bytes;     // reading: the file; writing: what was written so far
    std::size_t read = 0;  // reading: where the next read starts
  };
  // The open file of `handle`, or null.
  Open* Find(FileHandle handle);
  // Whether `name` is the file the page holds.
  bool IsPageFile(std::string_view name) const { return name == file_.Name(); }

  PageFile& file_;
  std::map<FileHandle, Open> open_;
  FileHandle next_handle_ = 5;
  ErrorDetail detail_;
};

}  // namespace platform
