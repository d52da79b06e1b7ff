/*
 * Carries out the held-file operations on a map of names to bytes instead of a disk. Hold notes
 * whether a file exists and its size, ReadHeld gathers what is read of it, and LookForChange
 * compares both with the directory, so a change made straight in the shared map shows up. A save
 * fills a helper file in the same map, then PutInPlace or RewriteHeld stores the new bytes and
 * brings the held state up to date. ReadHeld and LookForChange expect the name to be held already,
 * since held_.at throws otherwise.
 */
#include "tests/support/held_files_fake.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

#include "platform/core/dos_errors.h"

namespace fakes {

using platform::Change;
using platform::kFileNotFound;
using platform::kLockViolation;

// Hashes the bytes once with each of four salts and joins the results: 4 times 16 digits makes 64.
// std::hash promises equal results only within one run of a program, so a digest must not be
// written into a test as a constant.
std::string FakeDigest(std::string_view bytes) {
  std::string digest;
  for (const char salt : {'a', 'b', 'c', 'd'}) {
    const std::size_t hash = std::hash<std::string>{}(std::string(bytes) + salt);
    // Sixteen digits and the closing null. The zero padding keeps each part the same width,
    // however small the hash.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    digest += hex;
  }
  return digest;
}

// Each entry holds the error and how many calls are still to fail. After FailAt(step, 5, 2) the
// answers are 5, 5 and then 0; a used-up entry stays in the map with a count of 0.
int FakeHeldFiles::Fault(HeldStep step) {
  const auto found = faults_.find(step);
  if (found == faults_.end() || found->second.second == 0) return 0;
  --found->second.second;
  return found->second.first;
}

// One counter serves all kinds, so a first "new" helper and a second "old" one are ".new.1" and
// ".old.2". The empty file is in the directory at once, so ListCopies finds an ".old." helper even
// before anything is written to it.
int FakeHeldFiles::MakeHelper(const std::string& kind, CopyPtr& copy) {
  auto made = std::make_unique<NamedCopy>();
  made->name = "." + kind + "." + std::to_string(++made_);
  directory_.files[made->name] = "";
  copy = std::move(made);
  return 0;
}

int FakeHeldFiles::LookAsReader(std::string_view name) {
  log.push_back("LookAsReader");
  // Shares its step with ReadHeld: a requested read failure is used up by whichever of the two is
  // called first.
  if (const int dos = Fault(HeldStep::kRead)) return dos;
  return directory_.files.count(std::string(name)) != 0 ? 0 : kFileNotFound;
}

int FakeHeldFiles::LookAtHeld(std::string_view name, std::uint64_t most,
                              platform::FileIdentity& identity, std::string& bytes,
                              std::uint64_t& size) {
  // With busy_looks at 2, two calls answer kLookAgain and leave the out-parameters untouched; the
  // third reads the file.
  if (busy_looks > 0) {
    --busy_looks;
    return platform::kLookAgain;
  }
  identity = {kFakeFileIdentity.device, kFakeFileIdentity.inode, directory_.birth};
  const std::string& file = directory_.files[std::string(name)];
  size = file.size();
  // `size` tells the whole length even when `bytes` is cut: 10 bytes with `most` 4 give size 10
  // and 4 bytes. The minimum is taken in 64 bits, before the cast can narrow a large `most`.
  bytes = file.substr(0, static_cast<std::size_t>(std::min<std::uint64_t>(size, most)));
  return 0;
}

std::vector<platform::CopyName> FakeHeldFiles::ListCopies(std::string_view,
                                                          platform::CopyKind kind) {
  const std::string_view prefix =
      kind == platform::CopyKind::kWhole ? kFakeWholePrefix : kFakeRecoveryPrefix;
  std::vector<platform::CopyName> copies;
  for (const auto& [name, bytes] : directory_.files) {
    if (!name.starts_with(prefix)) continue;
    // A whole copy's digest is what follows the last dot: ".whole.3.ab12" gives "ab12".
    const std::size_t dot = name.rfind('.');
    copies.push_back({name, name, kind == platform::CopyKind::kWhole ? name.substr(dot + 1) : "",
                      name.starts_with(kFakeLongPrefix)});
  }
  return copies;
}

// The outcome is told in `found`, while the return value is 0 throughout. A held or unreadable
// copy is still handed over; only kGone leaves `copy` as it was.
int FakeHeldFiles::OpenCopy(std::string_view, const platform::CopyName& copy_name, bool,
                            platform::CopyOpen& found, CopyPtr& copy) {
  found = platform::CopyOpen::kGone;
  if (directory_.files.count(copy_name.name) == 0) return 0;
  // A copy that no test described gets the default stance here, so it opens as kTaken.
  MemoryDirectory::CopyStance& stance = directory_.stances[copy_name.name];
  if (stance.held > 0) {
    // Each opening uses up one look: with `held` at 2 the copy is kHeld twice, and after that
    // `readable` decides.
    --stance.held;
    found = platform::CopyOpen::kHeld;
  } else {
    found = stance.readable ? platform::CopyOpen::kTaken : platform::CopyOpen::kUnreadable;
  }
  auto named = std::make_unique<NamedCopy>();
  named->name = copy_name.name;
  copy = std::move(named);
  return 0;
}

int FakeHeldFiles::ReadCopy(Copy& copy, std::uint64_t most, std::string& bytes,
                            std::uint64_t& size) {
  // The limit goes into the log too, so a test can check how much was asked for.
  log.push_back("ReadCopy " + std::to_string(most));
  const std::string& file = directory_.files[static_cast<NamedCopy&>(copy).name];
  size = file.size();
  bytes = file.substr(0, static_cast<std::size_t>(std::min<std::uint64_t>(size, most)));
  return 0;
}

platform::CopyMaker FakeHeldFiles::MakerOf(std::string_view, const Copy& copy) {
  const MemoryDirectory::CopyStance stance =
      directory_.stances[static_cast<const NamedCopy&>(copy).name];
  return {stance.maker, stance.trusted, stance.made};
}

bool FakeHeldFiles::RemoveCopy(std::string_view, CopyPtr copy) {
  const std::string& name = static_cast<NamedCopy&>(*copy).name;
  if (!directory_.stances[name].removable) return false;
  directory_.files.erase(name);
  return true;
}

// Empties the copy but leaves its name in the directory. A linked copy is refused, because
// emptying it would also empty the file under its other name.
bool FakeHeldFiles::MakeCopyCold(std::string_view, Copy& copy) {
  const std::string& name = static_cast<NamedCopy&>(copy).name;
  const MemoryDirectory::CopyStance& stance = directory_.stances[name];
  if (!stance.writable || stance.linked) return false;
  directory_.files[name].clear();
  return true;
}

// Never overwrites: when `name` exists, the copy stays where it is and `placed` is false, with 0
// returned all the same. Otherwise the bytes move to `name` and the generation goes up.
int FakeHeldFiles::PlaceWholeCopy(std::string_view name, Copy& copy, bool& placed) {
  const std::string& from = static_cast<NamedCopy&>(copy).name;
  placed = directory_.files.count(std::string(name)) == 0;
  if (!placed) return 0;
  directory_.files[std::string(name)] = directory_.files[from];
  directory_.files.erase(from);
  ++directory_.birth;
  return 0;
}

int FakeHeldFiles::Hold(std::string_view name, bool anew) {
  const std::string key(name);
  // A name already held keeps its read position and loaded bytes unless the caller wants it anew.
  if (!anew && held_.count(key) != 0) return 0;
  log.push_back("Hold");
  Held held;
  const auto found = directory_.files.find(key);
  held.exists = found != directory_.files.end();
  held.size = held.exists ? found->second.size() : 0;
  // A missing file is recorded as well, although the answer is kFileNotFound; LookForChange needs
  // that record to report kMadeWhereNone later.
  held_[key] = held;
  return held.exists ? 0 : kFileNotFound;
}

int FakeHeldFiles::ReadHeld(std::string_view name, std::uint8_t* bytes, std::size_t count,
                            std::size_t& got) {
  if (const int dos = Fault(HeldStep::kRead)) return dos;
  Held& held = held_.at(std::string(name));
  const std::string& now = directory_.files[std::string(name)];
  // The file may have shrunk since the last read. If 8 bytes were read and 5 are left, `at`
  // becomes 5 and `got` 0, where the plain subtraction would wrap round.
  const std::size_t at = std::min(held.read, now.size());
  got = std::min(count, now.size() - at);
  std::memcpy(bytes, now.data() + at, got);
  held.loaded.append(now, at, got);
  held.read = at + got;
  return 0;
}

int FakeHeldFiles::HeldSize(std::string_view name, std::uint64_t& bytes) {
  bytes = directory_.files[std::string(name)].size();
  return 0;
}

int FakeHeldFiles::ProbeNewCopy(std::string_view) { return 0; }

int FakeHeldFiles::MayReplace(std::string_view) { return 0; }

Change FakeHeldFiles::LookForChange(std::string_view name, int& error) {
  log.push_back("LookForChange");
  error = 0;
  const Held& held = held_.at(std::string(name));
  const auto found = directory_.files.find(std::string(name));
  if (!held.exists) return found == directory_.files.end() ? Change::kNone : Change::kMadeWhereNone;
  if (found == directory_.files.end()) return Change::kRemoved;
  // Compares the size noted at the hold, but only those bytes that were read so far, from the
  // start of the file.
  const bool same = found->second.size() == held.size &&
                    found->second.compare(0, held.loaded.size(), held.loaded) == 0;
  return same ? Change::kNone : Change::kChanged;
}

void FakeHeldFiles::RemoveAbandonedCopies(std::string_view) { log.push_back("RemoveAbandoned"); }

int FakeHeldFiles::MakeNewCopy(std::string_view, CopyPtr& copy, bool& rewrite_in_place) {
  log.push_back("MakeNewCopy");
  // Set before the failure check, so it is valid on every return. When it is true, a return of 0
  // comes without a copy, so the caller must look at it before using `copy`.
  rewrite_in_place = copy_cannot_carry;
  if (const int dos = Fault(HeldStep::kMakeNewCopy)) return dos;
  return copy_cannot_carry ? 0 : MakeHelper("new", copy);
}

int FakeHeldFiles::MakeKeptCopy(std::string_view, CopyPtr&) { return 0; }

int FakeHeldFiles::WriteCopy(Copy& copy, std::uint64_t offset, const std::uint8_t* bytes,
                             std::size_t count) {
  if (const int dos = Fault(HeldStep::kWriteCopy)) return dos;
  std::string& file = directory_.files[static_cast<NamedCopy&>(copy).name];
  // Cuts off whatever lies from `offset` on, or fills with zero bytes up to it. Writing 3 bytes at
  // offset 4 of a 6-byte copy leaves 7 bytes, so pieces must come in ascending order.
  file.resize(static_cast<std::size_t>(offset));
  file.append(reinterpret_cast<const char*>(bytes), count);
  return 0;
}

int FakeHeldFiles::FinishCopy(std::string_view, Copy&, const std::string&) {
  log.push_back("FinishCopy");
  return Fault(HeldStep::kFinishCopy);
}

int FakeHeldFiles::PutInPlace(std::string_view name, CopyPtr copy, const std::string& records,
                              bool& refused) {
  log.push_back("PutInPlace");
  const std::string copy_name = static_cast<NamedCopy&>(*copy).name;
  refused = put_in_place_refused;
  // A refusal is told by `refused`, not by an error, and comes before Fault, so it uses up no
  // requested failure. The helper goes either way and the data file keeps its old bytes.
  if (refused) {
    directory_.files.erase(copy_name);
    return 0;
  }
  if (const int dos = Fault(HeldStep::kPutInPlace)) {
    directory_.files.erase(copy_name);
    return dos;
  }
  directory_.files.erase(copy_name);
  directory_.files[std::string(name)] = records;
  ++directory_.birth;  // a new file in the old one's place
  // Without this the next LookForChange would take the program's own save for another's change.
  Held& held = held_.at(std::string(name));
  held.exists = true;
  held.loaded = records;
  held.size = records.size();
  return 0;
}

// Leaves the data file alone and stores the records under "<name>.kept". The answer is an error
// even though they were stored; detail_ carries the name they went to.
int FakeHeldFiles::KeepApart(std::string_view name, const std::string& records, Change,
                             CopyPtr) {
  log.push_back("KeepApart");
  const std::string kept = std::string(name) + ".kept";
  directory_.files[kept] = records;
  detail_.records_kept = kept;
  return kLockViolation;
}

// Unlike RemoveCopy, this asks no stance and removes the helper in any case.
void FakeHeldFiles::Remove(std::string_view, CopyPtr copy) {
  log.push_back("Remove");
  directory_.files.erase(static_cast<NamedCopy&>(*copy).name);
}

int FakeHeldFiles::MakeRecoveryCopy(std::string_view, CopyPtr& copy) {
  log.push_back("MakeRecoveryCopy");
  return MakeHelper("old", copy);
}

int FakeHeldFiles::WriteRecoveryCopy(std::string_view name, Copy& copy,
                                     const std::string& records, std::string& old_bytes) {
  log.push_back("WriteRecoveryCopy");
  // Reads the file as it is now, so this must run before RewriteHeld, or the old bytes would
  // already be gone.
  old_bytes = directory_.files[std::string(name)];
  const platform::RecoveryCopy recovery{
      {kFakeFileIdentity.device, kFakeFileIdentity.inode, directory_.birth}, old_bytes, records};
  directory_.files[static_cast<NamedCopy&>(copy).name] =
      platform::RecoveryCopyBody(recovery, FakeDigest) +
      std::string(platform::kWholeMark);
  return 0;
}

int FakeHeldFiles::RewriteHeld(std::string_view name, const std::string& bytes) {
  log.push_back("RewriteHeld");
  if (const int dos = Fault(HeldStep::kRewriteHeld)) {
    // Half written, as a full disk leaves it.
    std::string& file = directory_.files[std::string(name)];
    // For 10 new bytes the first 5 are replaced and the old rest stays. The held state is not
    // touched, so it still describes the file before the failure.
    file.replace(0, bytes.size() / 2, bytes, 0, bytes.size() / 2);
    return dos;
  }
  // The generation stays the same, since the file is rewritten and not replaced as in PutInPlace.
  directory_.files[std::string(name)] = bytes;
  Held& held = held_.at(std::string(name));
  // A put-back before anything of it was read: its reads are still to come.
  if (held.read != 0 || !held.loaded.empty()) held.loaded = bytes;
  held.size = bytes.size();
  return 0;
}

std::string FakeHeldFiles::ShownName(std::string_view, const Copy& copy) {
  return static_cast<const NamedCopy&>(copy).name;
}

}  // namespace fakes
