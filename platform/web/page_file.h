// DOS file services on the one file a browser page opened: its bytes are
// read whole when the editor starts and held in memory; a save gives the
// page the whole new file at once, which writes it back or offers it as a
// download. Nothing else is on the page's "disk": any other name is not
// found (2), and no file is ever made or changed until the save.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/dos_errors.h"
#include "platform/core/file_layer.h"
#include "platform/core/held_files.h"

namespace platform {

// What became of a save the page was given.
struct PageSaved {
  int error = 0;      // 0 written back or offered as a download; else a DOS error number
  std::string kept;   // where not written back: the name of the download that holds it
  std::string words;  // what went wrong, in the page's words ("the file was removed ...")
};

// The file as the page holds it, and its way back to the user.
class PageFile {
 public:
  virtual ~PageFile() = default;
  // The name the page opened the file by (the PATH the program is given).
  virtual std::string Name() const = 0;
  // The file's bytes, or nothing when the page started a new file.
  virtual std::optional<std::string> Bytes() const = 0;
  // Gives the page the saved file: error 0 when it is written back (or
  // offered as a download); 33 when the file on disk was changed or removed
  // since it was opened, 5 when the browser may not write it, another DOS
  // error number for another failure; each of these with the download that
  // holds the saved bytes instead.
  virtual PageSaved Save(const std::string& bytes) = 0;
};

// The held-file operations of the file layer (platform/core/file_layer.h)
// on the page's one file: held is its bytes in memory; the new copy is the
// records the layer gathers; putting it in place gives them to the page.
class PageHeldFiles final : public HeldFiles {
 public:
  explicit PageHeldFiles(PageFile& file) : file_(file) {}

  int LookAsReader(std::string_view name) override;
  int LookedUnchanged(std::string_view, bool& same) override {
    same = true;
    return 0;
  }
  bool SaveUnderWay(std::string_view) override { return false; }
  void EndLook(std::string_view) override {}
  int Hold(std::string_view name, bool anew) override;
  int ReadHeld(std::string_view name, std::uint8_t* bytes, std::size_t count,
               std::size_t& got) override;
  int HeldSize(std::string_view name, std::uint64_t& bytes) override;
  // No other file can be made: 5 for any other name.
  int ProbeNewCopy(std::string_view name) override;
  int MayReplace(std::string_view name) override { return ProbeNewCopy(name); }
  // The page tells of a change when it is given the save.
  Change LookForChange(std::string_view, int& error) override;
  void RemoveAbandonedCopies(std::string_view) override {}
  int MakeNewCopy(std::string_view name, CopyPtr& copy, bool& rewrite_in_place) override;
  int MakeKeptCopy(std::string_view, CopyPtr&) override { return 0; }
  int WriteCopy(Copy&, std::uint64_t, const std::uint8_t*, std::size_t) override { return 0; }
  int FinishCopy(std::string_view, Copy&, const std::string&) override { return 0; }
  int PutInPlace(std::string_view name, CopyPtr copy, const std::string& records,
                 bool& refused) override;
  int KeepApart(std::string_view, const std::string&, Change, CopyPtr) override {
    return kAccessDenied;
  }
  void Remove(std::string_view, CopyPtr) override {}
  int MakeRecoveryCopy(std::string_view, CopyPtr&) override { return kAccessDenied; }
  int WriteRecoveryCopy(std::string_view, Copy&, const std::string&, std::string&) override {
    return kAccessDenied;
  }
  int RewriteHeld(std::string_view, const std::string&) override { return kAccessDenied; }
  std::string ShownName(std::string_view name, const Copy&) override { return std::string(name); }
  // The page's file as the page gives it now.
  int LookAtHeld(std::string_view name, std::uint64_t most, FileIdentity& identity,
                 std::string& bytes, std::uint64_t& size) override;
  // A page's save is never cut short beside its file: no copies.
  std::vector<CopyName> ListCopies(std::string_view, CopyKind) override { return {}; }
  int OpenCopy(std::string_view, const CopyName&, bool, CopyOpen& found, CopyPtr&) override {
    found = CopyOpen::kGone;
    return 0;
  }
  int ReadCopy(Copy&, std::uint64_t, std::string&, std::uint64_t&) override {
    return kAccessDenied;
  }
  CopyMaker MakerOf(std::string_view, const Copy&) override { return {}; }
  bool RemoveCopy(std::string_view, CopyPtr) override { return false; }
  int PlaceWholeCopy(std::string_view, Copy&, bool& placed) override {
    placed = false;
    return 0;
  }
  Digester Digest() override { return nullptr; }
  std::string ShownFile(std::string_view name) override { return std::string(name); }
  void LetGo(std::string_view) override {}
  void HoldBackStops() override {}
  void LetStopsThrough() override {}

 private:
  // Whether `name` is the file the page holds.
  bool IsPageFile(std::string_view name) const { return name == file_.Name(); }

  PageFile& file_;
  std::string held_;        // the file's bytes as opened for editing
  std::size_t read_ = 0;    // where the next read of them starts
};

// The DOS file services on the page's file.
class PageDosFiles final : public FileLayer {
 public:
  explicit PageDosFiles(PageFile& file) : FileLayer(std::make_unique<PageHeldFiles>(file)) {}
};

}  // namespace platform
