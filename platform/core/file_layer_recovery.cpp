// The file layer meeting saves cut short beside a file it holds (see
// file_layer.h): the loop over the copies found, over the host's held-file
// operations; what to do with each comes from recovery_copy.h.
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/core/dos_errors.h"
#include "platform/core/file_layer.h"
#include "platform/core/recovery_copy.h"
#include "platform/core/termination.h"

namespace platform {

namespace {

// The longest copy read in: the old and the new contents of such a file and
// a header. A longer one (planted, say, to fill this run's memory) is taken
// for damaged, or is no whole save.
constexpr std::uint64_t kMostCopyBytes = 2 * kMostReadBytes + 4096;

}  // namespace

int FileLayer::HoldFile(std::string_view name, bool anew) {
  const std::string key(name);
  if (!anew && held_.count(key) != 0) return 0;
  held_.erase(key);
  int held = host_->Hold(name, anew);
  if (held == kFileNotFound) {
    bool placed = false;
    if (const int error = RollForward(name, placed)) {
      host_->LetGo(name);
      return error;
    }
    // A save cut short in its last step, now in place: held anew.
    if (placed) held = host_->Hold(name, true);
  }
  if (held == 0) {
    held = RetryBounded([&](bool last_try) { return UndoCutShortSave(name, last_try); });
    if (held != 0) host_->LetGo(name);
  }
  if (held != 0 && held != kFileNotFound) return held;
  held_.insert(key);
  return held;
}

int FileLayer::LookAtCopies(std::string_view name, bool reader, FoundCopies& copies) {
  for (const CopyName& copy_name : host_->ListCopies(name, CopyKind::kRecovery)) {
    FoundCopy found;
    found.name = copy_name.name;
    CopyOpen open = CopyOpen::kGone;
    HeldFiles::CopyPtr copy;
    if (const int error = host_->OpenCopy(name, copy_name, reader, open, copy)) return error;
    if (open == CopyOpen::kGone) continue;
    if (open == CopyOpen::kHeld) found.held = true;
    if (open == CopyOpen::kUnreadable) found.maker = host_->MakerOf(name, *copy).words;
    if (open == CopyOpen::kTaken) {
      const CopyMaker maker = host_->MakerOf(name, *copy);
      found.maker = maker.words;
      found.trusted = maker.trusted;
      std::string bytes;
      std::uint64_t size = 0;
      if (const int error = host_->ReadCopy(*copy, kMostCopyBytes, bytes, size)) return error;
      found.readable = true;
      found.state = size > kMostCopyBytes ? CopyState::kDamaged
                                          : ParseRecoveryCopy(bytes, host_->Digest(), found.copy);
      copies.longest = std::max<std::uint64_t>(
          {copies.longest, found.copy.old_bytes.size(), found.copy.new_bytes.size()});
    }
    copies.shown.push_back(copy_name.shown);
    copies.found.push_back(std::move(found));
    copies.held.push_back(std::move(copy));
  }
  return 0;
}

int FileLayer::RefuseCutShort(const RecoveryPlan& plan) {
  host_->Detail().system_words = plan.words;
  host_->Detail().cut_short = true;
  return kAccessDenied;
}

int FileLayer::UndoCutShortSave(std::string_view name, bool last_try) {
  FoundCopies copies;
  if (const int error = LookAtCopies(name, false, copies)) return error;
  if (copies.found.empty()) return 0;
  FileIdentity identity;
  std::string bytes;
  std::uint64_t size = 0;
  if (const int error = host_->LookAtHeld(name, copies.longest + 1, identity, bytes, size)) {
    return error;
  }
  const RecoveryPlan plan = PlanRecovery(identity, bytes, size, copies.found, copies.shown);
  if (plan.outcome == RecoveryOutcome::kWait) {
    if (!last_try) return kLookAgain;
    host_->Detail().system_words = "a copy of a save cut short beside it is held by another run";
    return kSharingViolation;
  }
  if (plan.outcome == RecoveryOutcome::kRefuse) return RefuseCutShort(plan);
  const std::string shown = host_->ShownFile(name);
  if (plan.outcome == RecoveryOutcome::kPutBack) {
    const RecoveryCopy& copy = copies.found[plan.index].copy;
    if (const int error = host_->RewriteHeld(name, copy.old_bytes)) {
      NoteOnExit("tnvedit: " + shown + ": a save cut short could not be undone: its old "
                 "contents are kept in " + copies.shown[plan.index] + "; the next run puts "
                 "them back");
      return error;
    }
  }
  bool removed_stale = true;
  bool removed_put_back = true;
  for (std::size_t i = 0; i < copies.found.size(); ++i) {
    if (plan.fates[i] == CopyFate::kLeave) continue;
    const bool removed = host_->RemoveCopy(name, std::move(copies.held[i]));
    if (plan.fates[i] == CopyFate::kPutBack) removed_put_back = removed;
    if (!removed && std::find(plan.stale.begin(), plan.stale.end(), copies.shown[i]) !=
                        plan.stale.end()) {
      removed_stale = false;
    }
  }
  if (plan.outcome == RecoveryOutcome::kPutBack) {
    NoteOnExit(PutBackWords(shown, copies.shown[plan.index], removed_put_back));
  }
  if (!plan.stale.empty()) NoteOnExit(StaleWords(shown, plan.stale, removed_stale));
  return 0;
}

int FileLayer::ReadAround(std::string_view name, std::uint64_t most, bool last_try,
                          std::string& bytes, std::uint64_t& size) {
  // The look ends with this try, however it ends.
  struct Look {
    HeldFiles* host;
    std::string_view name;
    ~Look() { host->EndLook(name); }
  } look{host_.get(), name};
  const int looked = host_->LookAsReader(name);
  if (looked == kFileNotFound && host_->SaveUnderWay(name)) {
    // Missing for the moment of a save's last step (or since it was cut short there).
    if (!last_try) return kLookAgain;
    host_->Detail().system_words = "a save beside it had not given it its name after waiting "
                                   "for it; where the save was cut short, the next run that "
                                   "opens it for editing puts it in its place";
  }
  if (looked != 0) return looked;
  const auto names = [&] {
    std::vector<std::string> listed;
    for (const CopyName& copy : host_->ListCopies(name, CopyKind::kRecovery)) {
      listed.push_back(copy.name);
    }
    return listed;
  };
  const std::vector<std::string> listed = names();
  FoundCopies copies;
  if (const int error = LookAtCopies(name, true, copies)) return error;
  FileIdentity identity;
  std::string read;
  if (const int error =
          host_->LookAtHeld(name, std::max(most, copies.longest + 1), identity, read, size)) {
    return error;
  }
  const RecoveryPlan plan = PlanRecovery(identity, read, size, copies.found, copies.shown);
  if (plan.outcome == RecoveryOutcome::kWait && !last_try) return kLookAgain;
  if (plan.outcome == RecoveryOutcome::kWait) {
    host_->Detail().system_words = "a save beside it was still under way after waiting for it";
    return kSharingViolation;
  }
  // Nothing may have changed while it was read: no rewrite begun or ended meanwhile.
  bool same = false;
  if (const int error = host_->LookedUnchanged(name, same)) return error;
  same = same && names() == listed;
  if (!same && !last_try) return kLookAgain;
  if (!same) {
    host_->Detail().system_words = "it was written again and again while it was read";
    return kSharingViolation;
  }
  if (plan.outcome == RecoveryOutcome::kRefuse) return RefuseCutShort(plan);
  const std::string shown = host_->ShownFile(name);
  if (!plan.stale.empty()) NoteOnExit(StaleWords(shown, plan.stale, false));
  if (plan.outcome == RecoveryOutcome::kPutBack) {
    const RecoveryCopy& copy = copies.found[plan.index].copy;
    NoteOnExit(ReadAroundWords(shown, copies.shown[plan.index]));
    bytes = copy.old_bytes.substr(
        0, static_cast<std::size_t>(std::min<std::uint64_t>(copy.old_bytes.size(), most)));
    size = copy.old_bytes.size();
  } else {
    read.resize(static_cast<std::size_t>(std::min<std::uint64_t>(read.size(), most)));
    bytes = std::move(read);
  }
  return 0;
}

int FileLayer::RollForward(std::string_view name, bool& placed) {
  placed = false;
  // The newest whole copy that its maker could have put there and whose
  // bytes still have the digest its name was given for.
  HeldFiles::CopyPtr newest;
  std::string newest_shown;
  std::int64_t newest_made = 0;
  for (const CopyName& copy_name : host_->ListCopies(name, CopyKind::kWhole)) {
    CopyOpen open = CopyOpen::kGone;
    HeldFiles::CopyPtr copy;
    if (host_->OpenCopy(name, copy_name, false, open, copy) != 0 || open != CopyOpen::kTaken) {
      continue;
    }
    std::string bytes;
    std::uint64_t size = 0;
    if (host_->ReadCopy(*copy, kMostCopyBytes, bytes, size) != 0 || size > kMostCopyBytes ||
        host_->Digest()(bytes) != copy_name.digest) {
      continue;
    }
    const CopyMaker maker = host_->MakerOf(name, *copy);
    if (!maker.trusted) continue;
    if (!newest || maker.made > newest_made) {
      newest = std::move(copy);
      newest_shown = copy_name.shown;
      newest_made = maker.made;
    }
  }
  if (!newest) return 0;
  if (const int error = host_->PlaceWholeCopy(name, *newest, placed)) return error;
  if (placed) {
    NoteOnExit("tnvedit: " + host_->ShownFile(name) + " was missing: a save cut short had "
               "written it whole to " + newest_shown + ", which was put in its place");
  }
  return 0;
}

}  // namespace platform
