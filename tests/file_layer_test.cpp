// The file layer (platform/core/file_layer.h): its contract, run here on the
// fake and by each host's tests on that host; then the save's rules, which
// only the fake can drive through every failure.
#include "platform/core/file_layer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/dos_errors.h"
#include "platform/core/recovery_copy.h"
#include "tests/support/file_layer_contract.h"
#include "tests/support/held_files_fake.h"

namespace {

using contract::FileLayerContract;
using contract::Load;
using contract::Save;
using platform::DosFiles;
using platform::FileHandle;
using platform::kRecordBytes;
using platform::OpenMode;

using contract::kRecords;
constexpr const char* kDataFile = "TNV_DATA.DAT";

// `records` whole records of bytes that differ by `seed`.
std::string Records(std::size_t records, unsigned seed) {
  std::string bytes(records * kRecordBytes, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<char>((i * 7 + seed * 31 + i / 93) & 0xFF);
  }
  return bytes;
}

// Reads `name` whole as dump does: 0 or the DOS error.
int ReadAsReader(DosFiles& files, const std::string& name, std::string& read) {
  FileHandle handle = 0;
  if (const int opened = files.OpenExisting(name, OpenMode::kReadOnly, handle)) return opened;
  std::uint8_t bytes[4096];
  std::size_t got = 0;
  do {
    if (const int result = files.ReadBytes(handle, bytes, sizeof bytes, got)) return result;
    read.append(reinterpret_cast<const char*>(bytes), got);
  } while (got > 0);
  return files.Close(handle);
}

// ---- the contract ----

TEST_P(FileLayerContract, ASaveReplacesTheFileByteForByteAndLeavesNothingBeside) {
  const std::string old_bytes = Records(kRecords, 1);
  const std::string new_bytes = Records(kRecords, 2);
  GetParam().put(kDataFile, old_bytes);
  const auto editor = GetParam().program();
  std::string read;
  ASSERT_EQ(Load(*editor, kDataFile, &read), 0);
  EXPECT_EQ(read, old_bytes);
  ASSERT_EQ(Save(*editor, kDataFile, new_bytes), 0);
  EXPECT_EQ(GetParam().get(kDataFile), new_bytes);
  EXPECT_EQ(GetParam().names(), std::vector<std::string>{kDataFile});
}

TEST_P(FileLayerContract, NoFileIsMadeUntilTheSaveGivesItTheFreeName) {
  const auto editor = GetParam().program();
  FileHandle handle = 0;
  EXPECT_EQ(editor->OpenExisting(kDataFile, OpenMode::kEdit, handle), platform::kFileNotFound);
  EXPECT_EQ(editor->CheckReplace(kDataFile), 0);
  EXPECT_TRUE(GetParam().names().empty());
  const std::string bytes = Records(kRecords, 3);
  ASSERT_EQ(Save(*editor, kDataFile, bytes), 0);
  EXPECT_EQ(GetParam().get(kDataFile), bytes);
  EXPECT_EQ(GetParam().names(), std::vector<std::string>{kDataFile});
}

TEST_P(FileLayerContract, AnAbandonedSaveLeavesTheOldFileAndNothingBeside) {
  const std::string old_bytes = Records(kRecords, 4);
  GetParam().put(kDataFile, old_bytes);
  const auto editor = GetParam().program();
  ASSERT_EQ(Load(*editor, kDataFile), 0);
  FileHandle handle = 0;
  ASSERT_EQ(editor->BeginReplace(kDataFile, handle), 0);
  const std::string half = Records(kRecords / 2, 5);
  for (std::size_t at = 0; at < half.size(); at += kRecordBytes) {
    ASSERT_EQ(editor->WriteRecord(handle, reinterpret_cast<const std::uint8_t*>(half.data() + at)),
              0);
  }
  editor->Abandon(handle);
  EXPECT_EQ(GetParam().get(kDataFile), old_bytes);
  EXPECT_EQ(GetParam().names(), std::vector<std::string>{kDataFile});
}

TEST_P(FileLayerContract, AReaderGetsTheFileWhileAnEditorHoldsItAndWritesNothing) {
  const std::string old_bytes = Records(kRecords, 6) + "tail";
  GetParam().put(kDataFile, old_bytes);
  const auto editor = GetParam().program();
  ASSERT_EQ(Load(*editor, kDataFile), 0);
  const auto reader = GetParam().program();
  FileHandle handle = 0;
  ASSERT_EQ(reader->OpenExisting(kDataFile, OpenMode::kReadOnly, handle), 0);
  std::uint64_t size = 0;
  EXPECT_EQ(reader->FileSize(handle, size), 0);
  EXPECT_EQ(size, old_bytes.size());
  const std::uint8_t record[kRecordBytes] = {};
  EXPECT_EQ(reader->WriteRecord(handle, record), platform::kAccessDenied);
  EXPECT_EQ(reader->Close(handle), 0);
  std::string read;
  ASSERT_EQ(ReadAsReader(*reader, kDataFile, read), 0);
  EXPECT_EQ(read, old_bytes);
  // The editor's save is what the next reader gets.
  const std::string new_bytes = Records(kRecords, 7);
  ASSERT_EQ(Save(*editor, kDataFile, new_bytes), 0);
  read.clear();
  ASSERT_EQ(ReadAsReader(*GetParam().program(), kDataFile, read), 0);
  EXPECT_EQ(read, new_bytes);
  EXPECT_EQ(GetParam().names(), std::vector<std::string>{kDataFile});
}

TEST_P(FileLayerContract, ShortFilesMissingFilesAndUnknownHandlesGiveTheirDosErrors) {
  GetParam().put(kDataFile, std::string(kRecordBytes + 7, 'x'));
  const auto files = GetParam().program();
  FileHandle handle = 0;
  ASSERT_EQ(files->OpenExisting(kDataFile, OpenMode::kReadOnly, handle), 0);
  std::uint8_t record[kRecordBytes];
  EXPECT_EQ(files->ReadRecord(handle, record), 0);
  EXPECT_EQ(files->ReadRecord(handle, record), platform::kDiskReadError);
  EXPECT_EQ(files->Close(handle), 0);
  EXPECT_EQ(files->ReadRecord(handle, record), platform::kInvalidHandle);
  EXPECT_EQ(files->Close(handle), platform::kInvalidHandle);
  EXPECT_EQ(files->OpenExisting("NONE.DAT", OpenMode::kReadOnly, handle), platform::kFileNotFound);
  EXPECT_EQ(GetParam().names(), std::vector<std::string>{kDataFile});
}

// A save cut short in its replace leaves its whole new copy and no file by its
// name: the next run that opens the file for editing puts the copy in place.
// A copy whose bytes are not those its name was given for, or one never
// marked whole, is no finished save.
TEST_P(FileLayerContract, AWholeCopyStandingAloneIsPutInPlace) {
  const std::string saved = Records(kRecords, 21);
  const std::string whole = GetParam().copy_name(saved, true);
  struct Row {
    const char* name;
    std::string copy_name;
    std::string bytes;
    bool put_in_place;
  };
  const Row rows[] = {
      {"whole", whole, saved, true},
      {"whole by its name, other bytes", whole, saved.substr(1) + "x", false},
      {"never marked whole", GetParam().copy_name(saved, false), saved, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    GetParam().tear_down();  // each row in a directory of its own
    GetParam().set_up();
    GetParam().put(row.copy_name, row.bytes);
    std::string read;
    ASSERT_EQ(Load(*GetParam().program(), kDataFile, &read), 0);
    EXPECT_EQ(GetParam().get(kDataFile).has_value(), row.put_in_place);
    if (row.put_in_place) {
      EXPECT_EQ(read, saved);
      EXPECT_EQ(GetParam().names(), std::vector<std::string>{kDataFile});
    }
  }
}

// The fake, its directory fresh for each case.
contract::Host FakeHost() {
  auto directory = std::make_shared<fakes::MemoryDirectory>();
  contract::Host host;
  host.name = "fake";
  host.program = [directory] { return std::make_unique<fakes::MemoryFiles>(*directory); };
  host.put = [directory](const std::string& name, const std::string& bytes) {
    directory->files[name] = bytes;
  };
  host.get = [directory](const std::string& name) -> std::optional<std::string> {
    const auto found = directory->files.find(name);
    if (found == directory->files.end()) return std::nullopt;
    return found->second;
  };
  host.names = [directory] {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : directory->files) names.push_back(name);
    return names;
  };
  host.copy_name = [](const std::string& bytes, bool whole) {
    return whole ? std::string(fakes::kFakeWholePrefix) + "a." + fakes::FakeDigest(bytes)
                 : std::string(".new.1");
  };
  host.set_up = [directory] { directory->files.clear(); };
  return host;
}

INSTANTIATE_TEST_SUITE_P(Fake, FileLayerContract, ::testing::Values(FakeHost()),
                         contract::HostName);

// ---- the save's rules, through the fake's failures ----

class FileLayerTest : public ::testing::Test {
 protected:
  fakes::MemoryDirectory directory_;
  fakes::MemoryFiles files_{directory_};
  const std::string old_bytes_ = Records(kRecords, 8);
  const std::string new_bytes_ = Records(kRecords, 9);

  void SetUp() override {
    directory_.files[kDataFile] = old_bytes_;
    ASSERT_EQ(Load(files_, kDataFile), 0);
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : directory_.files) names.push_back(name);
    return names;
  }
};

// Changed by another program before the save, or in its last moment before
// the copy takes its place: the file is left, the records kept apart (33).
TEST_F(FileLayerTest, AFileChangedUnderTheSaveIsLeftAndTheRecordsKeptApart) {
  for (const bool in_the_last_moment : {false, true}) {
    SCOPED_TRACE(in_the_last_moment ? "in the last moment" : "before the save");
    const std::string theirs = Records(kRecords, 10 + in_the_last_moment);
    FileHandle handle = 0;
    if (!in_the_last_moment) directory_.files[kDataFile] = theirs;
    ASSERT_EQ(files_.BeginReplace(kDataFile, handle), 0);
    for (std::size_t at = 0; at < new_bytes_.size(); at += kRecordBytes) {
      ASSERT_EQ(files_.WriteRecord(handle, reinterpret_cast<const std::uint8_t*>(
                                               new_bytes_.data() + at)),
                0);
    }
    if (in_the_last_moment) directory_.files[kDataFile] = theirs;
    EXPECT_EQ(files_.Close(handle), platform::kLockViolation);
    EXPECT_EQ(directory_.files[kDataFile], theirs);
    EXPECT_EQ(directory_.files["TNV_DATA.DAT.kept"], new_bytes_);
    EXPECT_EQ(files_.ExtendedError().records_kept, "TNV_DATA.DAT.kept");
    EXPECT_EQ(Names(), (std::vector<std::string>{kDataFile, "TNV_DATA.DAT.kept"}));
    directory_.files.erase("TNV_DATA.DAT.kept");
    directory_.files[kDataFile] = old_bytes_;
  }
}

// A file that no new copy can stand for is rewritten in place, its old
// contents kept aside first; the copy goes once the new contents are whole.
TEST_F(FileLayerTest, AFileNoCopyCanStandForIsRewrittenInPlaceAfterItsRecoveryCopy) {
  for (const bool refused_at_the_end : {false, true}) {
    SCOPED_TRACE(refused_at_the_end ? "its place refused at the end" : "no copy can carry it");
    fakes::FakeHeldFiles& held = files_.Held();
    held.copy_cannot_carry = !refused_at_the_end;
    held.put_in_place_refused = refused_at_the_end;
    held.log.clear();
    const std::string bytes = Records(kRecords, 12 + refused_at_the_end);
    EXPECT_EQ(Save(files_, kDataFile, bytes), 0);
    EXPECT_EQ(directory_.files[kDataFile], bytes);
    EXPECT_EQ(Names(), std::vector<std::string>{kDataFile});
    const auto at = [&](const char* step) {
      return std::find(held.log.begin(), held.log.end(), step) - held.log.begin();
    };
    EXPECT_LT(at("WriteRecoveryCopy"), at("RewriteHeld"));
    EXPECT_LT(at("RewriteHeld"), at("Remove"));
  }
}

// A rewrite that fails puts the old contents back and removes the copy;
// where even that fails, the copy stays and the error names it.
TEST_F(FileLayerTest, AFailedRewritePutsTheOldContentsBackOrKeepsTheirCopy) {
  files_.Held().copy_cannot_carry = true;
  files_.Held().FailAt(fakes::HeldStep::kRewriteHeld, platform::kDiskWriteError);
  EXPECT_EQ(Save(files_, kDataFile, new_bytes_), platform::kDiskWriteError);
  EXPECT_EQ(directory_.files[kDataFile], old_bytes_);
  EXPECT_EQ(Names(), std::vector<std::string>{kDataFile});
  EXPECT_EQ(files_.ExtendedError().old_kept, "");

  files_.Held().FailAt(fakes::HeldStep::kRewriteHeld, platform::kDiskWriteError, 2);
  EXPECT_EQ(Save(files_, kDataFile, new_bytes_), platform::kDiskWriteError);
  const std::string copy = files_.ExtendedError().old_kept;
  ASSERT_NE(copy, "");
  platform::RecoveryCopy kept;
  ASSERT_EQ(platform::ParseRecoveryCopy(directory_.files[copy], fakes::FakeDigest, kept),
            platform::CopyState::kWhole);
  EXPECT_EQ(kept.old_bytes, old_bytes_);
}

// A step of the save that fails gives its DOS error and leaves the old file
// and nothing beside it; the stops are held back only while the save runs.
TEST_F(FileLayerTest, AFailedStepLeavesTheOldFileAndNothingBeside) {
  using fakes::HeldStep;
  for (const HeldStep step : {HeldStep::kMakeNewCopy, HeldStep::kWriteCopy, HeldStep::kFinishCopy,
                              HeldStep::kPutInPlace}) {
    SCOPED_TRACE(static_cast<int>(step));
    files_.Held().FailAt(step, platform::kDiskWriteError);
    FileHandle handle = 0;
    int result = files_.BeginReplace(kDataFile, handle);
    if (result == 0) {
      EXPECT_TRUE(files_.Held().StopsHeld());
      for (std::size_t at = 0; result == 0 && at < new_bytes_.size(); at += kRecordBytes) {
        result = files_.WriteRecord(handle,
                                    reinterpret_cast<const std::uint8_t*>(new_bytes_.data() + at));
      }
      if (result == 0) {
        result = files_.Close(handle);
      } else {
        files_.Abandon(handle);
      }
    }
    EXPECT_EQ(result, platform::kDiskWriteError);
    EXPECT_FALSE(files_.Held().StopsHeld());
    EXPECT_EQ(directory_.files[kDataFile], old_bytes_);
    EXPECT_EQ(Names(), std::vector<std::string>{kDataFile});
  }
}

// A reader that meets a save under way looks again until it ends.
TEST_F(FileLayerTest, AReaderWaitsForASaveUnderWayABoundedWhile) {
  std::string read;
  files_.Held().busy_looks = 3;
  ASSERT_EQ(ReadAsReader(files_, kDataFile, read), 0);
  EXPECT_EQ(read, old_bytes_);
  EXPECT_EQ(std::count(files_.Held().log.begin(), files_.Held().log.end(), "LookAsReader"), 4);
}

// ---- saves cut short, met by the next run ----

using Stance = fakes::MemoryDirectory::CopyStance;

// A copy of a save cut short, laid beside the file before a run.
struct Planted {
  std::string name;
  std::string bytes;
  Stance stance;
};

// A recovery copy of the file `file` from `old_bytes` to `new_bytes`,
// marked whole or not.
std::string RecoveryBody(const platform::FileIdentity& file, const std::string& old_bytes,
                         const std::string& new_bytes, bool whole = true) {
  return platform::RecoveryCopyBody({file, old_bytes, new_bytes}, fakes::FakeDigest) +
         (whole ? std::string(platform::kWholeMark) : "");
}

// What a reader and then a writer do with the copies of a row: the reader
// writes nothing and gives the old contents or refuses; the writer puts back
// what it may, removes what is stale or unfinished where it may, and never
// goes on with a file that may be mixed.
TEST(FileLayerRecoveryTest, EachRunMeetsTheCopiesBesideItsFileByTheirRules) {
  const std::string old_bytes = Records(kRecords, 8);
  const std::string new_bytes = Records(kRecords, 9);
  const std::string mix = new_bytes.substr(0, 40 * kRecordBytes) +
                          old_bytes.substr(40 * kRecordBytes);
  const std::string later = Records(kRecords, 10);  // saved since: no mix of the two
  const platform::FileIdentity other_file{1, 2, 1};
  const std::string body = RecoveryBody(fakes::kFakeFileIdentity, old_bytes, new_bytes);
  const std::string copy = ".old.a";
  const std::string whole = ".whole.a." + fakes::FakeDigest(new_bytes);
  Stance untrusted;
  untrusted.maker = "bob";
  untrusted.trusted = false;
  Stance unreadable = untrusted;
  unreadable.readable = false;
  Stance held;
  held.held = 3;
  Stance planted_held = untrusted;
  planted_held.held = 1000;
  Stance fixed;
  fixed.removable = false;
  Stance stuck = fixed;
  stuck.writable = false;
  Stance linked = fixed;
  linked.linked = true;
  Stance linked_removable;
  linked_removable.linked = true;
  const platform::FileIdentity earlier_file{1, 1, 0};
  const std::string long_copy = std::string(fakes::kFakeLongPrefix) + "a";
  Stance older;
  older.made = -1;
  struct Row {
    const char* what;
    std::optional<std::string> file;  // none: no data file
    std::vector<Planted> copies;
    int reader;                        // its answer; 0: it read `reads`
    std::string reads;
    int writer;                        // its answer; 0: the file is then `after`
    std::optional<std::string> after;
    std::vector<std::string> left;     // what lies beside the file after the writer
  };
  const std::vector<Row> rows = {
      {"a mix with its trusted copy", mix, {{copy, body, {}}}, 0, old_bytes, 0, old_bytes, {}},
      {"a trusted copy waited for while a live save holds it", mix, {{copy, body, held}}, 0,
       old_bytes, 0, old_bytes, {}},
      {"nothing of the save reached the file", old_bytes, {{copy, body, {}}}, 0, old_bytes, 0,
       old_bytes, {}},
      {"stale: saved since", later, {{copy, body, {}}}, 0, later, 0, later, {}},
      {"stale: saved since, the copy not ours to remove", later, {{copy, body, fixed}}, 0, later,
       0, later, {copy}},
      {"stale: another file's copy", mix,
       {{copy, RecoveryBody(other_file, old_bytes, new_bytes), {}}}, 0, mix, 0, mix, {}},
      {"unfinished: the file never touched", old_bytes,
       {{copy, RecoveryBody(fakes::kFakeFileIdentity, old_bytes, new_bytes, false), {}}}, 0,
       old_bytes, 0, old_bytes, {}},
      {"damaged, of a maker who may not write the file: ignored", mix,
       {{copy, "whole\n", untrusted}}, 0, mix, 0, mix, {copy}},
      {"damaged, of a maker who may write it", mix, {{copy, "whole\n", {}}},
       platform::kAccessDenied, "", platform::kAccessDenied, mix, {copy}},
      {"forged: its maker may not write the file, ignored", mix, {{copy, body, untrusted}}, 0,
       mix, 0, mix, {copy}},
      {"planted where this user may not read it: ignored", mix, {{copy, body, unreadable}}, 0,
       mix, 0, mix, {copy}},
      {"planted and held for ever: never waited for", mix, {{copy, body, planted_held}}, 0, mix,
       0, mix, {copy}},
      {"an earlier file on the same inode: stale", mix,
       {{copy, RecoveryBody(earlier_file, old_bytes, new_bytes), {}}}, 0, mix, 0, mix, {}},
      {"a put-back whose copy may not be removed: emptied", mix, {{copy, body, fixed}}, 0,
       old_bytes, 0, old_bytes, {copy}},
      {"a put-back whose copy may be neither removed nor emptied", mix, {{copy, body, stuck}}, 0,
       old_bytes, platform::kAccessDenied, old_bytes, {copy}},
      {"a copy with a second name: read, never written through", mix, {{copy, body, linked}}, 0,
       old_bytes, platform::kAccessDenied, old_bytes, {copy}},
      {"a copy with a second name, removed", mix, {{copy, body, linked_removable}}, 0, old_bytes,
       0, old_bytes, {}},
      {"a long name's copy of this file", mix, {{long_copy, body, {}}}, 0, old_bytes, 0,
       old_bytes, {}},
      {"a long name's copy of another file: left alone", mix,
       {{long_copy, RecoveryBody(other_file, old_bytes, new_bytes), {}}}, 0, mix, 0, mix,
       {long_copy}},
      {"several copies of a mix", mix, {{copy, body, {}}, {".old.b", body, {}}},
       platform::kAccessDenied, "", platform::kAccessDenied, mix, {copy, ".old.b"}},
      {"a whole new copy standing alone", std::nullopt, {{whole, new_bytes, {}}},
       platform::kFileNotFound, "", 0, new_bytes, {}},
      {"the newest of two whole copies", std::nullopt,
       {{whole, new_bytes, {}}, {".whole.b." + fakes::FakeDigest(later), later, older}},
       platform::kFileNotFound, "", 0, new_bytes, {".whole.b." + fakes::FakeDigest(later)}},
      {"a whole copy whose bytes lost their digest", std::nullopt, {{whole, later, {}}},
       platform::kFileNotFound, "", 0, std::nullopt, {whole}},
      {"a whole copy of a maker who could not have put it there", std::nullopt,
       {{whole, new_bytes, untrusted}}, platform::kFileNotFound, "", 0, std::nullopt, {whole}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    fakes::MemoryDirectory laid;
    if (row.file) laid.files[kDataFile] = *row.file;
    for (const Planted& planted : row.copies) {
      laid.files[planted.name] = planted.bytes;
      laid.stances[planted.name] = planted.stance;
    }

    fakes::MemoryDirectory directory = laid;
    fakes::MemoryFiles reader(directory);
    std::string read;
    EXPECT_EQ(ReadAsReader(reader, kDataFile, read), row.reader);
    if (row.reader == 0) {
      EXPECT_EQ(read, row.reads);
    }
    EXPECT_EQ(directory.files, laid.files);
    EXPECT_EQ(reader.ExtendedError().cut_short, row.reader == platform::kAccessDenied);

    directory = laid;
    fakes::MemoryFiles writer(directory);
    EXPECT_EQ(Load(writer, kDataFile), row.writer);
    EXPECT_EQ(writer.ExtendedError().cut_short, row.writer == platform::kAccessDenied);
    const auto file = directory.files.find(kDataFile);
    EXPECT_EQ(file == directory.files.end() ? std::nullopt : std::optional(file->second),
              row.after);
    std::vector<std::string> left;
    for (const auto& [name, bytes] : directory.files) {
      if (name != kDataFile) left.push_back(name);
    }
    EXPECT_EQ(left, row.left);
  }
}

// A put-back that fails (the disk full) stops the run before it reads a file
// that may be mixed, and keeps the copy; the next run puts it back.
TEST(FileLayerRecoveryTest, ACopyThatCannotBePutBackStopsTheRunAndStays) {
  const std::string old_bytes = Records(kRecords, 8);
  const std::string new_bytes = Records(kRecords, 9);
  const std::string mix = new_bytes.substr(0, kRecordBytes) + old_bytes.substr(kRecordBytes);
  fakes::MemoryDirectory directory;
  directory.files[kDataFile] = mix;
  directory.files[".old.a"] = RecoveryBody(fakes::kFakeFileIdentity, old_bytes, new_bytes);
  fakes::MemoryFiles first(directory);
  first.Held().FailAt(fakes::HeldStep::kRewriteHeld, platform::kDiskWriteError);
  EXPECT_EQ(Load(first, kDataFile), platform::kDiskWriteError);
  EXPECT_EQ(directory.files.count(".old.a"), 1u);

  fakes::MemoryFiles next(directory);
  std::string read;
  EXPECT_EQ(Load(next, kDataFile, &read), 0);
  EXPECT_EQ(read, old_bytes);
  EXPECT_EQ(directory.files.count(".old.a"), 0u);
}

}  // namespace
