#include "tests/support/held_files_fake.h"

#include <algorithm>
#include <cstring>

#include "platform/core/dos_errors.h"

namespace fakes {

using platform::Change;
using platform::kFileNotFound;
using platform::kLockViolation;

int FakeHeldFiles::Fault(HeldStep step) {
  const auto found = faults_.find(step);
  if (found == faults_.end() || found->second.second == 0) return 0;
  --found->second.second;
  return found->second.first;
}

int FakeHeldFiles::MakeHelper(const std::string& kind, CopyPtr& copy) {
  auto made = std::make_unique<NamedCopy>();
  made->name = "." + kind + "." + std::to_string(++made_);
  directory_.files[made->name] = "";
  copy = std::move(made);
  return 0;
}

int FakeHeldFiles::ReadForReader(std::string_view name, std::uint64_t most, bool last_try,
                                 std::string& bytes, std::uint64_t& size) {
  log.push_back("ReadForReader");
  if (busy_looks > 0) {
    --busy_looks;
    if (!last_try) return platform::kLookAgain;
    return platform::kSharingViolation;
  }
  if (const int dos = Fault(HeldStep::kRead)) return dos;
  const auto found = directory_.files.find(std::string(name));
  if (found == directory_.files.end()) return kFileNotFound;
  size = found->second.size();
  bytes = found->second.substr(0, static_cast<std::size_t>(std::min<std::uint64_t>(size, most)));
  return 0;
}

int FakeHeldFiles::Hold(std::string_view name, bool anew) {
  const std::string key(name);
  if (!anew && held_.count(key) != 0) return 0;
  log.push_back("Hold");
  Held held;
  const auto found = directory_.files.find(key);
  held.exists = found != directory_.files.end();
  held.size = held.exists ? found->second.size() : 0;
  held_[key] = held;
  return held.exists ? 0 : kFileNotFound;
}

int FakeHeldFiles::ReadHeld(std::string_view name, std::uint8_t* bytes, std::size_t count,
                            std::size_t& got) {
  if (const int dos = Fault(HeldStep::kRead)) return dos;
  Held& held = held_.at(std::string(name));
  const std::string& now = directory_.files[std::string(name)];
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
  const bool same = found->second.size() == held.size &&
                    found->second.compare(0, held.loaded.size(), held.loaded) == 0;
  return same ? Change::kNone : Change::kChanged;
}

void FakeHeldFiles::RemoveAbandonedCopies(std::string_view) { log.push_back("RemoveAbandoned"); }

int FakeHeldFiles::MakeNewCopy(std::string_view, CopyPtr& copy, bool& rewrite_in_place) {
  log.push_back("MakeNewCopy");
  rewrite_in_place = copy_cannot_carry;
  if (const int dos = Fault(HeldStep::kMakeNewCopy)) return dos;
  return copy_cannot_carry ? 0 : MakeHelper("new", copy);
}

int FakeHeldFiles::MakeKeptCopy(std::string_view, CopyPtr&) { return 0; }

int FakeHeldFiles::WriteCopy(Copy& copy, std::uint64_t offset, const std::uint8_t* bytes,
                             std::size_t count) {
  if (const int dos = Fault(HeldStep::kWriteCopy)) return dos;
  std::string& file = directory_.files[static_cast<NamedCopy&>(copy).name];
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
  Held& held = held_.at(std::string(name));
  held.exists = true;
  held.loaded = records;
  held.size = records.size();
  return 0;
}

int FakeHeldFiles::KeepApart(std::string_view name, const std::string& records, Change,
                             CopyPtr) {
  log.push_back("KeepApart");
  const std::string kept = std::string(name) + ".kept";
  directory_.files[kept] = records;
  detail_.records_kept = kept;
  return kLockViolation;
}

void FakeHeldFiles::Remove(std::string_view, CopyPtr copy) {
  log.push_back("Remove");
  directory_.files.erase(static_cast<NamedCopy&>(*copy).name);
}

int FakeHeldFiles::MakeRecoveryCopy(std::string_view, CopyPtr& copy) {
  log.push_back("MakeRecoveryCopy");
  return MakeHelper("old", copy);
}

int FakeHeldFiles::WriteRecoveryCopy(std::string_view name, Copy& copy, const std::string&,
                                     std::string& old_bytes) {
  log.push_back("WriteRecoveryCopy");
  old_bytes = directory_.files[std::string(name)];
  directory_.files[static_cast<NamedCopy&>(copy).name] = old_bytes;
  return 0;
}

int FakeHeldFiles::RewriteHeld(std::string_view name, const std::string& bytes) {
  log.push_back("RewriteHeld");
  if (const int dos = Fault(HeldStep::kRewriteHeld)) {
    // Half written, as a full disk leaves it.
    std::string& file = directory_.files[std::string(name)];
    file.replace(0, bytes.size() / 2, bytes, 0, bytes.size() / 2);
    return dos;
  }
  directory_.files[std::string(name)] = bytes;
  held_.at(std::string(name)).loaded = bytes;
  held_.at(std::string(name)).size = bytes.size();
  return 0;
}

std::string FakeHeldFiles::ShownName(std::string_view, const Copy& copy) {
  return static_cast<const NamedCopy&>(copy).name;
}

}  // namespace fakes
