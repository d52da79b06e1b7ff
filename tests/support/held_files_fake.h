// A fake of a host's held-file operations (platform/core/held_files.h): one
// directory in memory, another program's hand on it, and a failure on
// request at any step, so that the file layer's rules run without a disk.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/file_layer.h"
#include "platform/core/held_files.h"

namespace fakes {

// The directory the fake's files lie in: names to bytes, shared by the
// programs (FileLayers) that a test runs on it.
struct MemoryDirectory {
  std::map<std::string, std::string> files;
  // Who made a copy of a save cut short, and what this run may do with it,
  // by its name; a copy not named here is this user's, open to all it asks.
  struct CopyStance {
    std::string maker = "this user";
    bool trusted = true;     // its maker may write the file
    int held = 0;            // how many more looks a live save holds it for
    bool readable = true;
    bool removable = true;   // the directory lets this user remove it
    bool writable = true;    // this user may write it (so empty it in place)
    bool linked = false;     // it has another name too
    std::int64_t made = 0;   // when it was written
  };
  std::map<std::string, CopyStance> stances;
  // The data file's generation: a save that puts a new file in its place
  // makes the next (the fake's file keeps its inode, as a file system that
  // hands a freed inode on at once would).
  std::uint64_t birth = 1;
};

// The fake's digest of `bytes`: 64 lower-case hex digits, as a host's
// SHA-256 gives, made from the standard library's hash.
std::string FakeDigest(std::string_view bytes);

// What the fake gives as the identity of its data file, of its first generation.
inline constexpr platform::FileIdentity kFakeFileIdentity{1, 1, 1};
// The names the fake gives the copies of saves cut short: a recovery copy
// ".old.<n>", a whole new copy ".whole.<n>.<digest of its bytes>".
inline constexpr std::string_view kFakeRecoveryPrefix = ".old.";
inline constexpr std::string_view kFakeWholePrefix = ".whole.";
// A recovery copy of a name too long to carry whole: ".old.~<n>", found by
// the identity in its header.
inline constexpr std::string_view kFakeLongPrefix = ".old.~";

// The steps a test can make fail.
enum class HeldStep { kMakeNewCopy, kWriteCopy, kFinishCopy, kPutInPlace, kRewriteHeld, kRead };

class FakeHeldFiles final : public platform::HeldFiles {
 public:
  explicit FakeHeldFiles(MemoryDirectory& directory) : directory_(directory) {}

  // A failure on request: `step` answers `dos` for its next `times` calls.
  void FailAt(HeldStep step, int dos, int times = 1) { faults_[step] = {dos, times}; }
  // The new copy cannot carry what the file has: it is rewritten in place.
  bool copy_cannot_carry = false;
  // This user may not put a file in the held one's place.
  bool put_in_place_refused = false;
  // Readers are told to look again this many times first (a save under way).
  int busy_looks = 0;
  // Every step asked of the fake, by name, in order.
  std::vector<std::string> log;

  // A save beside a missing file is under way (readers wait for it).
  bool save_under_way = false;

  int LookAsReader(std::string_view name) override;
  int LookedUnchanged(std::string_view, bool& same) override {
    same = true;
    return 0;
  }
  bool SaveUnderWay(std::string_view) override { return save_under_way; }
  void EndLook(std::string_view) override {}
  int Hold(std::string_view name, bool anew) override;
  int ReadHeld(std::string_view name, std::uint8_t* bytes, std::size_t count,
               std::size_t& got) override;
  int HeldSize(std::string_view name, std::uint64_t& bytes) override;
  int ProbeNewCopy(std::string_view name) override;
  int MayReplace(std::string_view name) override;
  platform::Change LookForChange(std::string_view name, int& error) override;
  void RemoveAbandonedCopies(std::string_view name) override;
  int MakeNewCopy(std::string_view name, CopyPtr& copy, bool& rewrite_in_place) override;
  int MakeKeptCopy(std::string_view name, CopyPtr& copy) override;
  int WriteCopy(Copy& copy, std::uint64_t offset, const std::uint8_t* bytes,
                std::size_t count) override;
  int FinishCopy(std::string_view name, Copy& copy, const std::string& records) override;
  int PutInPlace(std::string_view name, CopyPtr copy, const std::string& records,
                 bool& refused) override;
  int KeepApart(std::string_view name, const std::string& records, platform::Change change,
                CopyPtr copy) override;
  void Remove(std::string_view name, CopyPtr copy) override;
  int MakeRecoveryCopy(std::string_view name, CopyPtr& copy) override;
  int WriteRecoveryCopy(std::string_view name, Copy& copy, const std::string& records,
                        std::string& old_bytes) override;
  int RewriteHeld(std::string_view name, const std::string& bytes) override;
  std::string ShownName(std::string_view name, const Copy& copy) override;
  int LookAtHeld(std::string_view name, std::uint64_t most, platform::FileIdentity& identity,
                 std::string& bytes, std::uint64_t& size) override;
  std::vector<platform::CopyName> ListCopies(std::string_view name,
                                             platform::CopyKind kind) override;
  int OpenCopy(std::string_view name, const platform::CopyName& copy_name, bool reader,
               platform::CopyOpen& found, CopyPtr& copy) override;
  int ReadCopy(Copy& copy, std::uint64_t most, std::string& bytes, std::uint64_t& size) override;
  platform::CopyMaker MakerOf(std::string_view name, const Copy& copy) override;
  bool RemoveCopy(std::string_view name, CopyPtr copy) override;
  bool MakeCopyCold(std::string_view name, Copy& copy) override;
  int PlaceWholeCopy(std::string_view name, Copy& copy, bool& placed) override;
  platform::Digester Digest() override { return FakeDigest; }
  std::string ShownFile(std::string_view name) override { return std::string(name); }
  void LetGo(std::string_view name) override { held_.erase(std::string(name)); }
  void HoldBackStops() override { ++stop_holds_; }
  void LetStopsThrough() override { --stop_holds_; }

  // Whether stops are held back now (a save under way).
  bool StopsHeld() const { return stop_holds_ > 0; }

 private:
  struct Held {
    bool exists = false;
    std::size_t size = 0;  // the file's size when it was opened
    std::string loaded;    // what was read of it, from its start
    std::size_t read = 0;
  };
  struct NamedCopy final : Copy {
    std::string name;
  };
  // The DOS error a failure on request gives `step` now, or 0.
  int Fault(HeldStep step);
  // Makes an empty helper file "<kind>.<n>" beside the file.
  int MakeHelper(const std::string& kind, CopyPtr& copy);

  MemoryDirectory& directory_;
  std::map<std::string, Held> held_;
  std::map<HeldStep, std::pair<int, int>> faults_;
  int stop_holds_ = 0;
  int made_ = 0;
};

// A program on the memory directory: the file layer over a fake of its own.
class MemoryFiles final : public platform::FileLayer {
 public:
  explicit MemoryFiles(MemoryDirectory& directory) : MemoryFiles(new FakeHeldFiles(directory)) {}
  // Its fake, to fail steps or read its log.
  FakeHeldFiles& Held() { return *held_; }

 private:
  explicit MemoryFiles(FakeHeldFiles* held)
      : FileLayer(std::unique_ptr<platform::HeldFiles>(held)), held_(held) {}
  FakeHeldFiles* held_;
};

}  // namespace fakes
