// The recovery copy's rules without a file system: its format, the mix test,
// the ACL check of its maker and what a run does with the copies it finds.
#include "platform/core/recovery_copy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/host.h"

namespace {

using platform::AclEntry;
using platform::AclTag;
using platform::CopyFate;
using platform::CopyState;
using platform::FoundCopy;
using platform::RecoveryCopy;
using platform::RecoveryOutcome;

// The old contents hold a zero byte, so their length, 21, is given; without it the string would
// end after "old". The new contents are 35 bytes, so the two sizes differ and a swap of the two
// would show.
RecoveryCopy Sample() {
  RecoveryCopy copy;
  copy.file = {2049, 131077, 1734500000123456789};
  copy.old_bytes = std::string("old\0bytes of the file", 21);
  copy.new_bytes = "new bytes, longer than the old ones";
  return copy;
}

// The mark goes last, so a copy that ends early lacks it. The body alone stands for a save that
// stopped just before this step.
std::string Whole(const RecoveryCopy& copy) {
  return platform::RecoveryCopyBody(copy, platform::Sha256Hex) +
         std::string(platform::kWholeMark);
}

TEST(RecoveryCopyTest, ReadsBackWhatItWroteAndRefusesAnythingElse) {
  const RecoveryCopy copy = Sample();
  const std::string whole = Whole(copy);
  std::string flipped_old = whole;
  // The search text ends at its zero, so it looks for "old"; starting at the first blank line
  // skips the header's "old 21". The change keeps every size, which leaves only the digest to
  // reveal it.
  flipped_old[whole.find("old\0", whole.find("\n\n"))] = 'O';
  std::string other_size = whole;
  // The replacement is as long as what it replaces, so nothing else moves and only the stated size
  // disagrees with the contents.
  other_size.replace(other_size.find("old 21"), 6, "old 20");
  struct Row {
    const char* name;
    std::string bytes;
    CopyState state;
  };
  // A copy without its closing mark is unfinished, however much of it is there, even nothing. One
  // that is marked but does not agree with itself is damaged, a different state because
  // PlanRecovery retires a writer's unfinished copy but refuses over a damaged one.
  const Row rows[] = {
      {"whole", whole, CopyState::kWhole},
      {"no mark: the save died while writing it",
       platform::RecoveryCopyBody(copy, platform::Sha256Hex), CopyState::kUnfinished},
      {"cut inside its body", whole.substr(0, whole.size() / 2), CopyState::kUnfinished},
      {"empty", "", CopyState::kUnfinished},
      {"a byte of the old contents changed", flipped_old, CopyState::kDamaged},
      {"a size that does not match the body", other_size, CopyState::kDamaged},
      {"the old format: raw old bytes", "raw old bytes\nwhole\n", CopyState::kDamaged},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RecoveryCopy read;
    ASSERT_EQ(platform::ParseRecoveryCopy(row.bytes, platform::Sha256Hex, read), row.state);
    // The parsed fields are compared only for a whole copy; for the other states the test expects
    // nothing of them.
    if (row.state == CopyState::kWhole) {
      EXPECT_EQ(read.file, copy.file);
      EXPECT_EQ(read.old_bytes, copy.old_bytes);
      EXPECT_EQ(read.new_bytes, copy.new_bytes);
    }
  }
}

// A save cut short while it rewrites the file in place can leave new bytes in some positions and
// old ones in others, at a length from the shorter size to the longer, here 8 to 12. Each byte is
// compared with the old and new byte at its own position.
TEST(RecoveryCopyTest, AMixIsEveryByteOldOrNewAndASizeBetweenThem) {
  const std::string old_bytes = "AAAAAAAA";  // 8
  const std::string new_bytes = "BBBBBBBBBBBB";  // 12
  struct Row {
    const char* name;
    std::string file;
    bool mix;
  };
  // Beyond the eighth byte only the new contents have anything to match, so the ten B's pass.
  // "BBBBAAA" has fitting bytes but only 7 of them, and the ten C's have a fitting length but no
  // fitting byte.
  const Row rows[] = {
      {"the old bytes", old_bytes, true},
      {"the new bytes", new_bytes, true},
      {"rewritten half-way, not yet grown", "BBBBAAAA", true},
      {"grown, partly written", "BBBBBBBBBB", true},
      {"a byte of neither", "BBBBXAAA", false},
      {"shorter than both", "BBBBAAA", false},
      {"longer than both", "BBBBBBBBBBBBB", false},
      {"another save's contents", "CCCCCCCCCC", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The size is passed apart from the bytes because a caller may hold just the beginning of a
    // long file.
    EXPECT_EQ(platform::IsMixOf(row.file, row.file.size(), old_bytes, new_bytes), row.mix);
  }
  // Only the file's first bytes at hand: a file longer than both is no mix.
  EXPECT_FALSE(platform::IsMixOf("BBBBBBBBBBBB", 13, old_bytes, new_bytes));
}

// The checks follow the POSIX ACL order: the owner, then a named user, then the groups, then
// everyone else, with the mask limiting named users and groups. Root may write whatever the
// entries say.
TEST(RecoveryCopyTest, AMakerMayWriteOnlyByTheFilesRealRights) {
  constexpr std::uint32_t kAlice = 1001, kBob = 1002, kCarol = 1003, kProj = 500, kOther = 600;
  // The id comes last here so that entries which name nobody can leave it out.
  const auto entry = [](AclTag tag, bool write, std::uint32_t id = 0) {
    return AclEntry{tag, id, write};
  };
  // 0664 as an ACL.
  const std::vector<AclEntry> mode_664 = {entry(AclTag::kOwner, true),
                                          entry(AclTag::kOwningGroup, true),
                                          entry(AclTag::kOther, false)};
  // chmod 640, then setfacl -m u:carol:rw: the mask is rw, the group's own entry r.
  const std::vector<AclEntry> masked = {
      entry(AclTag::kOwner, true), entry(AclTag::kUser, true, kCarol),
      entry(AclTag::kOwningGroup, false), entry(AclTag::kMask, true),
      entry(AclTag::kOther, false)};
  // The group may write, a named entry gives bob read only.
  const std::vector<AclEntry> named_read = {
      entry(AclTag::kOwner, true), entry(AclTag::kUser, false, kBob),
      entry(AclTag::kOwningGroup, true), entry(AclTag::kMask, true),
      entry(AclTag::kOther, false)};
  // A named group may write, but the mask takes writing away.
  const std::vector<AclEntry> mask_read = {
      entry(AclTag::kOwner, true), entry(AclTag::kGroup, true, kOther),
      entry(AclTag::kOwningGroup, false), entry(AclTag::kMask, false),
      entry(AclTag::kOther, false)};
  struct Row {
    const char* name;
    // A reference, so the lists above must outlive the rows.
    const std::vector<AclEntry>& acl;
    std::uint32_t uid;
    std::vector<std::uint32_t> groups;
    bool may;
  };
  // With an ACL, the group bits of the file mode show the mask. In `masked` they would read rw
  // although the owning group's own entry gives only r, so bob is refused. In `named_read` bob's
  // own entry settles the matter before his group is looked at, although that group may write.
  const Row rows[] = {
      {"the owner", mode_664, kAlice, {kAlice}, true},
      {"a member of the group that may write", mode_664, kBob, {kBob, kProj}, true},
      {"a former member", mode_664, kBob, {kBob}, false},
      {"root", mode_664, 0, {}, true},
      {"a member where the group's own entry is read, the mask rw", masked, kBob, {kProj}, false},
      {"the named user of that ACL", masked, kCarol, {kCarol}, true},
      {"a member with a named read-only entry", named_read, kBob, {kProj}, false},
      {"a member of a named group under a read-only mask", mask_read, kBob, {kOther}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Alice is the file's owner and kProj its group in every row; the maker's uid and groups vary.
    EXPECT_EQ(platform::AclGrantsWrite(row.acl, kAlice, kProj, row.uid, row.groups), row.may);
  }
}

// Only a writer's copy counts; of those, one of this very generation of the
// file whose file is a mix is put back, the rest retired or waited for.
TEST(RecoveryCopyTest, ACopyIsPutBackOnlyOntoAMixOfItsFileFromAWriter) {
  const RecoveryCopy copy = Sample();
  // Ten new bytes followed by the old ones from the eleventh on: 21 bytes in all, as a save leaves
  // the file when it stops before the file has grown.
  const std::string mix = copy.new_bytes.substr(0, 10) + copy.old_bytes.substr(10);
  // Builds a readable copy of this file; rows vary only whether its maker is a writer and what
  // state it parsed to.
  const auto found = [&](bool trusted, CopyState state = CopyState::kWhole) {
    FoundCopy f;
    f.name = std::string(1, 'c');  // not from a literal: a false -Wrestrict alarm in GCC 12
    f.readable = true;
    f.state = state;
    f.copy = copy;
    f.trusted = trusted;
    f.maker = "bob (uid 1002)";
    return f;
  };
  // Nothing of its contents is known, so its name, state and identity stay unset and the plan has
  // only the maker to go by.
  FoundCopy unreadable;
  unreadable.maker = "bob (uid 1002)";
  unreadable.trusted = true;
  FoundCopy unreadable_planted = unreadable;
  unreadable_planted.trusted = false;
  // No maker is set, since a held copy leads to waiting or is ignored, and the maker's name is
  // looked for only in refusals.
  FoundCopy held;
  held.held = true;
  held.trusted = true;
  FoundCopy held_planted = held;
  held_planted.trusted = false;
  // The same fitting copy, but found by the file's identity. If it belongs to another file it must
  // be left for that file, not retired.
  FoundCopy long_named = found(true);
  long_named.by_identity = true;
  struct Row {
    const char* name;
    platform::FileIdentity file;
    std::string bytes;
    std::vector<FoundCopy> copies;
    // True for a run that only reads. It waits over a writer's unreadable copy, where a run that
    // writes refuses.
    bool reader;
    RecoveryOutcome outcome;
    std::vector<CopyFate> fates;
  };
  const platform::FileIdentity other{2049, 99, 5};
  platform::FileIdentity later_born = copy.file;
  // Only the birth differs, as when a deleted file's inode number is used again; device and inode
  // alone would take the two for one file.
  later_born.birth += 1;
  // Trust comes first: a copy from no writer is ignored in whatever state, so it can neither block
  // a run nor change the file. Among writers' copies, a held one makes the run wait even beside
  // one that fits, and two that fit are refused because nothing tells which to put back. A copy of
  // this file that no longer applies is settled; one of another file is retired.
  const Row rows[] = {
      {"no copy", copy.file, mix, {}, false, RecoveryOutcome::kClear, {}},
      {"a writer's copy of a mix", copy.file, mix, {found(true)}, false,
       RecoveryOutcome::kPutBack, {CopyFate::kPutBack}},
      {"the whole new bytes are still the save's: rolled back", copy.file, copy.new_bytes,
       {found(true)}, false, RecoveryOutcome::kPutBack, {CopyFate::kPutBack}},
      {"the file untouched: settled", copy.file, copy.old_bytes, {found(true)}, false,
       RecoveryOutcome::kClear, {CopyFate::kSettled}},
      {"saved since by another: stale, yet of this file", copy.file, "a later save",
       {found(true)}, false, RecoveryOutcome::kClear, {CopyFate::kSettled}},
      {"another file's copy: stale", other, mix, {found(true)}, false, RecoveryOutcome::kClear,
       {CopyFate::kRetire}},
      {"a later file on the same inode: stale", later_born, mix, {found(true)}, false,
       RecoveryOutcome::kClear, {CopyFate::kRetire}},
      {"by identity, another file's: left alone", other, mix, {long_named}, false,
       RecoveryOutcome::kClear, {CopyFate::kLeave}},
      {"by identity, this file's", copy.file, mix, {long_named}, false, RecoveryOutcome::kPutBack,
       {CopyFate::kPutBack}},
      {"unfinished", copy.file, copy.old_bytes, {found(true, CopyState::kUnfinished)}, false,
       RecoveryOutcome::kClear, {CopyFate::kRetire}},
      {"no writer's: ignored", copy.file, mix, {found(false)}, false, RecoveryOutcome::kClear,
       {CopyFate::kIgnore}},
      {"damaged, a writer's", copy.file, mix, {found(true, CopyState::kDamaged)}, false,
       RecoveryOutcome::kRefuse, {CopyFate::kLeave}},
      {"damaged, no writer's: ignored", copy.file, mix, {found(false, CopyState::kDamaged)},
       false, RecoveryOutcome::kClear, {CopyFate::kIgnore}},
      {"a writer's, unreadable: the writer stops", copy.file, mix, {unreadable}, false,
       RecoveryOutcome::kRefuse, {CopyFate::kLeave}},
      {"a writer's, unreadable: the reader waits", copy.file, mix, {unreadable}, true,
       RecoveryOutcome::kWait, {CopyFate::kLeave}},
      {"unreadable, no writer's: ignored", copy.file, mix, {unreadable_planted}, true,
       RecoveryOutcome::kClear, {CopyFate::kIgnore}},
      {"two that fit", copy.file, mix, {found(true), found(true)}, false,
       RecoveryOutcome::kRefuse, {CopyFate::kLeave, CopyFate::kLeave}},
      {"one held by a live save", copy.file, mix, {found(true), held}, false,
       RecoveryOutcome::kWait, {CopyFate::kLeave, CopyFate::kLeave}},
      {"held, no writer's: never waited for", copy.file, mix, {held_planted}, true,
       RecoveryOutcome::kClear, {CopyFate::kIgnore}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Display names run parallel to the copies, one for each, in the same order.
    const std::vector<std::string> shown(row.copies.size(), "dir/copy");
    const platform::RecoveryPlan plan = platform::PlanRecovery(
        row.file, row.bytes, row.bytes.size(), row.copies, shown, row.reader);
    EXPECT_EQ(plan.outcome, row.outcome);
    // Fates are compared by position, one per copy. When the run waits or refuses, even a fitting
    // copy must stay where it is.
    EXPECT_EQ(plan.fates, row.fates);
    // A refusal leaves the decision to a person, so its words must say which copy is in the way
    // and who made it.
    if (row.outcome == RecoveryOutcome::kRefuse) {
      EXPECT_NE(plan.words.find("dir/copy"), std::string::npos) << plan.words;
      EXPECT_NE(plan.words.find("bob (uid 1002)"), std::string::npos) << plan.words;
    }
  }
}

// The digest in the name must come back unchanged, and a name that only resembles a whole copy's
// must be turned down.
TEST(RecoveryCopyTest, AWholeCopysNameCarriesItsDigest) {
  const std::string digest = platform::Sha256Hex("bytes");
  const std::string name = platform::WholeCopyName("TNV_DATA.DAT", "Zq81mRt0Xw4c", digest);
  std::string read;
  ASSERT_TRUE(platform::IsWholeCopyName(name, "TNV_DATA.DAT", read));
  EXPECT_EQ(read, digest);
  // The data file's name and the middle part are 12 characters each; the stated extra must cover
  // everything added to the former.
  EXPECT_LE(name.size(), 12 + platform::WholeCopyNameExtra(12));
  EXPECT_FALSE(platform::IsWholeCopyName(name, "OTHER.DAT", read));
  EXPECT_FALSE(platform::IsWholeCopyName(".TNV_DATA.DAT.Zq81mRt0Xw4c.new", "TNV_DATA.DAT", read));
  // The digest here is one digit short, 63 instead of 64.
  EXPECT_FALSE(platform::IsWholeCopyName(
      ".TNV_DATA.DAT.Zq81mRt0Xw4c." + digest.substr(1) + ".whole", "TNV_DATA.DAT", read));
}

}  // namespace
