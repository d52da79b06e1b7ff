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

// The longest copy read in: the old and the new contents of the largest file
// rewritten in place, and a header. A longer one is taken for damaged, or is
// no whole save.
constexpr std::uint64_t kMostCopyBytes = 2 * kMostInPlaceBytes + kMostHeaderBytes + 8;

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

void FileLayer::ReadFoundCopy(HeldFiles::Copy& copy, FoundCopy& found) {
  std::string bytes;
  std::uint64_t size = 0;
  found.state = CopyState::kDamaged;
  if (host_->ReadCopy(copy, kMostHeaderBytes, bytes, size) != 0) return;
  RecoveryHeader header;
  if (ParseRecoveryHeader(bytes, header)) {
    // Never read past the header where it tells of more than a file could
    // have: a larger file is never rewritten in place.
    if (header.old_size > kMostInPlaceBytes || header.new_size > kMostInPlaceBytes ||
        size > header.length + header.old_size + header.new_size + kWholeMark.size()) {
      return;
    }
  }
  if (size > kMostCopyBytes || host_->ReadCopy(copy, kMostCopyBytes, bytes, size) != 0) return;
  found.state = ParseRecoveryCopy(bytes, host_->Digest(), found.copy);
}

int FileLayer::LookAtCopies(std::string_view name, bool reader, FoundCopies& copies) {
  for (const CopyName& copy_name : host_->ListCopies(name, CopyKind::kRecovery)) {
    FoundCopy found;
    found.name = copy_name.name;
    found.by_identity = copy_name.by_identity;
    CopyOpen open = CopyOpen::kGone;
    HeldFiles::CopyPtr copy;
    if (const int error = host_->OpenCopy(name, copy_name, reader, open, copy)) return error;
    if (open == CopyOpen::kGone || !copy) continue;
    const CopyMaker maker = host_->MakerOf(name, *copy);
    found.maker = maker.words;
    found.trusted = maker.trusted;
    found.held = open == CopyOpen::kHeld;
    // Only a writer's copy is read, and then no further than a file could need.
    if (open == CopyOpen::kTaken && found.trusted) {
      found.readable = true;
      ReadFoundCopy(*copy, found);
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

Retired FileLayer::Retire(std::string_view name, HeldFiles::CopyPtr copy) {
  // Emptied first where it may be (never through a second name), so that it
  // tells of nothing even where its name cannot go.
  const bool cold = host_->MakeCopyCold(name, *copy);
  if (host_->RemoveCopy(name, std::move(copy))) return Retired::kRemoved;
  return cold ? Retired::kMadeCold : Retired::kKept;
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
  const RecoveryPlan plan = PlanRecovery(identity, bytes, size, copies.found, copies.shown, false);
  if (plan.outcome == RecoveryOutcome::kWait) {
    if (!last_try) return kLookAgain;
    host_->Detail().system_words = "a copy of a save cut short beside it is held by another run";
    return kSharingViolation;
  }
  const std::string shown = host_->ShownFile(name);
  if (!plan.ignored.empty()) NoteOnExit(IgnoredWords(shown, plan.ignored));
  if (plan.outcome == RecoveryOutcome::kRefuse) return RefuseCutShort(plan);
  if (plan.outcome == RecoveryOutcome::kPutBack) {
    const RecoveryCopy& copy = copies.found[plan.index].copy;
    put_back_ = true;
    if (const int error = host_->RewriteHeld(name, copy.old_bytes)) {
      NoteOnExit("tnvedit: " + shown + ": a save cut short could not be undone: its old "
                 "contents are kept in " + copies.shown[plan.index] + "; the next run puts "
                 "them back");
      return error;
    }
  }
  return RetireCopies(name, plan, copies);
}

int FileLayer::RetireCopies(std::string_view name, const RecoveryPlan& plan,
                            FoundCopies& copies) {
  // Every copy this run put back or found settled or stale is retired before
  // anything else writes the file: none may take a later save for a mix.
  bool stale_retired = true;
  Retired put_back = Retired::kKept;
  std::vector<std::string> kept;  // of this very file, and neither removed nor emptied
  for (std::size_t i = 0; i < copies.found.size(); ++i) {
    const CopyFate fate = plan.fates[i];
    if (fate != CopyFate::kRetire && fate != CopyFate::kSettled && fate != CopyFate::kPutBack) {
      continue;
    }
    const Retired retired = Retire(name, std::move(copies.held[i]));
    if (fate == CopyFate::kPutBack) put_back = retired;
    if (retired == Retired::kKept && fate != CopyFate::kRetire) {
      kept.push_back(copies.shown[i] + " (made by " + copies.found[i].maker + ")");
    }
    if (retired != Retired::kRemoved && std::find(plan.stale.begin(), plan.stale.end(),
                                                  copies.shown[i]) != plan.stale.end()) {
      stale_retired = false;
    }
  }
  const std::string shown = host_->ShownFile(name);
  if (plan.outcome == RecoveryOutcome::kPutBack) {
    NoteOnExit(PutBackWords(shown, copies.shown[plan.index], put_back));
  }
  if (!plan.stale.empty()) NoteOnExit(StaleWords(shown, plan.stale, stale_retired));
  if (kept.empty()) return 0;
  ErrorDetail& detail = host_->Detail();
  detail.cut_short = true;
  detail.system_words =
      "a copy of a save cut short beside it, " + kept.front() +
      ", still names this file, and this user may neither remove it nor empty it; while it "
      "lies there a save could be taken for a mix and undone. Root or the copy's maker can "
      "remove it (in a sticky directory, the directory's owner too)";
  return kAccessDenied;
}

int FileLayer::ReaderWaits(const RecoveryPlan& plan, bool last_try) {
  if (!last_try) return kLookAgain;
  // A writer's copy this reader may not read still there after waiting: as a refusal.
  if (!plan.words.empty()) return RefuseCutShort(plan);
  host_->Detail().system_words = "a save beside it was still under way after waiting for it";
  return kSharingViolation;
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
  const RecoveryPlan plan = PlanRecovery(identity, read, size, copies.found, copies.shown, true);
  if (plan.outcome == RecoveryOutcome::kWait) return ReaderWaits(plan, last_try);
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
  if (!plan.ignored.empty()) NoteOnExit(IgnoredWords(shown, plan.ignored));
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

HeldFiles::CopyPtr FileLayer::TakeWholeCopy(std::string_view name, const CopyName& copy_name) {
  CopyOpen open = CopyOpen::kGone;
  HeldFiles::CopyPtr copy;
  if (host_->OpenCopy(name, copy_name, false, open, copy) != 0 || open != CopyOpen::kTaken) {
    return nullptr;  // gone, or a live save's
  }
  // One whose bytes lost the digest its name carries is no save of the
  // program's (a failed swap leaves the old file by such a name).
  std::string bytes;
  std::uint64_t size = 0;
  if (host_->ReadCopy(*copy, kMostCopyBytes, bytes, size) != 0 || size > kMostCopyBytes ||
      host_->Digest()(bytes) != copy_name.digest) {
    return nullptr;
  }
  return copy;
}

int FileLayer::RollForward(std::string_view name, bool& placed) {
  placed = false;
  // The newest whole copy that its maker could have put there and whose
  // bytes still have the digest its name was given for.
  HeldFiles::CopyPtr newest;
  std::string newest_shown;
  std::int64_t newest_made = 0;
  for (const CopyName& copy_name : host_->ListCopies(name, CopyKind::kWhole)) {
    HeldFiles::CopyPtr copy = TakeWholeCopy(name, copy_name);
    if (!copy) continue;
    const CopyMaker maker = host_->MakerOf(name, *copy);
    if (!maker.trusted) {
      NoteOnExit("tnvedit: " + host_->ShownFile(name) + ": " + copy_name.shown + " is a save "
                 "written whole by " + maker.words + ", who may not write here now: left where "
                 "it is, never put in the file's place by this program (root can move it there)");
      continue;
    }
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

void FileLayer::DiscardUnplacedCopies(std::string_view name) {
  std::vector<std::string> discarded;
  std::vector<std::string> left;
  for (const CopyName& copy_name : host_->ListCopies(name, CopyKind::kWhole)) {
    HeldFiles::CopyPtr copy = TakeWholeCopy(name, copy_name);
    if (!copy) continue;
    const CopyMaker maker = host_->MakerOf(name, *copy);
    if (!maker.trusted) {
      left.push_back(copy_name.shown + " (made by " + maker.words + ")");
    } else if (host_->RemoveCopy(name, std::move(copy))) {
      discarded.push_back(copy_name.shown);
    }
  }
  const std::string shown = host_->ShownFile(name);
  for (const std::string& copy : discarded) {
    NoteOnExit("tnvedit: " + shown + ": " + copy + ", a save written whole that never took "
               "the file's place (its run ended first), was discarded");
  }
  for (const std::string& copy : left) {
    NoteOnExit("tnvedit: " + shown + ": " + copy + " is a save written whole that never took "
               "the file's place; its maker may not write the file now, so it is left where "
               "it is");
  }
}

}  // namespace platform
