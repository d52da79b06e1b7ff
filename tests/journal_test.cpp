// The recovery copy as a journal, over runs of several users on the fake
// (held_files_fake.h): a copy outlives no rollback, and the largest copy a
// save writes is one a later run reads back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/dos_errors.h"
#include "platform/core/file_layer.h"
#include "platform/core/recovery_copy.h"
#include "platform/core/termination.h"
#include "tests/support/file_layer_contract.h"
#include "tests/support/held_files_fake.h"

namespace {

using contract::kRecords;
using contract::Load;
using contract::Save;
using platform::kRecordBytes;

constexpr const char* kDataFile = "TNV_DATA.DAT";

std::string Records(std::size_t records, char fill) {
  std::string bytes(records * kRecordBytes, fill);
  for (std::size_t i = 0; i < bytes.size(); i += 7) bytes[i] = static_cast<char>(i / 7);
  return bytes;
}

std::string WholeCopy(const platform::FileIdentity& file, const std::string& old_bytes,
                      const std::string& new_bytes) {
  return platform::RecoveryCopyBody({file, old_bytes, new_bytes}, fakes::FakeDigest) +
         std::string(platform::kWholeMark);
}

// W2's save in place was cut short; W1 may not remove its copy (a sticky
// directory) but may write it. W1 puts the old contents back, empties the
// copy, and saves in place a part of W2's edit: a mix of the copy's two
// contents. The owner's next run keeps W1's save.
TEST(JournalTest, ACopyItsPutBackCouldNotRemoveNeverUndoesALaterSave) {
  const std::string old_bytes = Records(kRecords, 'o');
  const std::string new_bytes = Records(kRecords, 'n');
  const std::string mix = new_bytes.substr(0, 50 * kRecordBytes) +
                          old_bytes.substr(50 * kRecordBytes);
  fakes::MemoryDirectory directory;
  directory.files[kDataFile] = mix;
  directory.files[".old.a"] = WholeCopy(fakes::kFakeFileIdentity, old_bytes, new_bytes);
  directory.stances[".old.a"].removable = false;

  fakes::MemoryFiles w1(directory);
  std::string read;
  ASSERT_EQ(Load(w1, kDataFile, &read), 0);
  EXPECT_EQ(read, old_bytes);
  EXPECT_EQ(directory.files[".old.a"], "") << "the copy was not made cold";
  const std::string part = new_bytes.substr(0, 10 * kRecordBytes) +
                           old_bytes.substr(10 * kRecordBytes);
  w1.Held().copy_cannot_carry = true;  // W1 may not replace the owner's file
  ASSERT_EQ(Save(w1, kDataFile, part), 0);

  fakes::MemoryFiles owner(directory);
  read.clear();
  ASSERT_EQ(Load(owner, kDataFile, &read), 0);
  EXPECT_EQ(read, part);
  EXPECT_EQ(directory.files[kDataFile], part) << "W1's save was undone";
}

// The largest file rewritten in place has a copy that the next run reads
// back and puts back; a longer one is refused before a byte is written.
TEST(JournalTest, TheLargestCopyReadBackIsOfTheLargestFileRewrittenInPlace) {
  const std::string records = Records(kRecords, 'r');
  for (const std::uint64_t size : {platform::kMostInPlaceBytes, platform::kMostInPlaceBytes + 1}) {
    const bool fits = size == platform::kMostInPlaceBytes;
    SCOPED_TRACE(fits ? "the largest" : "one byte more");
    fakes::MemoryDirectory directory;
    const std::string long_file(static_cast<std::size_t>(size), 'x');
    directory.files[kDataFile] = long_file;
    fakes::MemoryFiles editor(directory);
    ASSERT_EQ(Load(editor, kDataFile), 0);
    editor.Held().copy_cannot_carry = true;
    // The rewrite and the put-back fail: the copy stays, as a cut would leave it.
    editor.Held().FailAt(fakes::HeldStep::kRewriteHeld, platform::kDiskWriteError, 2);
    const int saved = Save(editor, kDataFile, records);
    if (!fits) {
      EXPECT_EQ(saved, platform::kAccessDenied);
      EXPECT_NE(editor.ExtendedError().system_words.find("in place"), std::string::npos)
          << editor.ExtendedError().system_words;
      EXPECT_TRUE(directory.files[kDataFile] == long_file);
      EXPECT_EQ(directory.files.size(), 1u);
      continue;
    }
    ASSERT_EQ(saved, platform::kDiskWriteError);
    ASSERT_EQ(directory.files.size(), 2u);
    fakes::MemoryFiles next(directory);
    EXPECT_EQ(Load(next, kDataFile), 0);
    EXPECT_TRUE(directory.files[kDataFile] == long_file) << "the copy was not read back";
    EXPECT_EQ(directory.files.size(), 1u);
  }
}

// Only a writer's copy is read, and then no further than its header where
// that tells of more than a file rewritten in place could have: a file
// planted or forged at a copy's name costs a run a bounded look.
TEST(JournalTest, OnlyAWritersCopyIsReadAndNoFurtherThanAFileCouldNeed) {
  const std::string old_bytes = Records(kRecords, 'o');
  const std::string new_bytes = Records(kRecords, 'n');
  const std::string body = WholeCopy(fakes::kFakeFileIdentity, old_bytes, new_bytes);
  std::string boasting = body;
  const std::string size_field = "old " + std::to_string(old_bytes.size()) + " ";
  boasting.replace(boasting.find(size_field), size_field.size(), "old 99999999999 ");
  struct Row {
    const char* name;
    std::string bytes;
    bool trusted;
    int load;
    std::vector<std::string> reads;
  };
  const Row rows[] = {
      {"planted by one who may not write the file", body, false, 0, {}},
      {"a writer's, telling of more than a file could have", boasting, true,
       platform::kAccessDenied, {"ReadCopy " + std::to_string(platform::kMostHeaderBytes)}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fakes::MemoryDirectory directory;
    directory.files[kDataFile] = new_bytes;
    directory.files[".old.a"] = row.bytes;
    directory.stances[".old.a"].trusted = row.trusted;
    fakes::MemoryFiles editor(directory);
    EXPECT_EQ(Load(editor, kDataFile), row.load);
    std::vector<std::string> reads;
    for (const std::string& step : editor.Held().log) {
      if (step.starts_with("ReadCopy")) reads.push_back(step);
    }
    EXPECT_EQ(reads, row.reads);
    EXPECT_EQ(directory.files[kDataFile], new_bytes);
    EXPECT_EQ(directory.files[".old.a"], row.bytes);
  }
}

// A finished save is never deleted: a whole copy beside the file it never
// replaced is discarded by the next save only where its maker may write the
// file; another's is left where it is.
TEST(JournalTest, AWholeCopyBesideTheFileIsDiscardedOnlyWhereItsMakerMayWriteIt) {
  const std::string old_bytes = Records(kRecords, 'o');
  const std::string saved = Records(kRecords, 's');
  const std::string whole = std::string(fakes::kFakeWholePrefix) + "a." + fakes::FakeDigest(saved);
  for (const bool trusted : {true, false}) {
    SCOPED_TRACE(trusted ? "its maker may write the file" : "its maker may not");
    fakes::MemoryDirectory directory;
    directory.files[kDataFile] = old_bytes;
    directory.files[whole] = saved;
    directory.stances[whole].trusted = trusted;
    fakes::MemoryFiles editor(directory);
    ASSERT_EQ(Load(editor, kDataFile), 0);
    ASSERT_EQ(Save(editor, kDataFile, Records(kRecords, 'n')), 0);
    EXPECT_EQ(directory.files.count(whole), trusted ? 0u : 1u);
    const std::vector<std::string>& notes = platform::ExitNotes();
    EXPECT_TRUE(std::any_of(notes.begin(), notes.end(), [&](const std::string& line) {
      return line.find(whole) != std::string::npos &&
             line.find(trusted ? "discarded" : "left where it is") != std::string::npos;
    }));
  }
}

}  // namespace
