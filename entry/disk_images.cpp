#include "entry/disk_images.h"

#include <cstdint>

#include "data/menu_data.h"
#include "platform/core/disk_image.h"
#include "platform/core/dos_errors.h"
#include "platform/core/fat_volume.h"
#include "platform/core/host.h"
#include "text/figures.h"

namespace entry {

namespace {

// The separator of an image and the path inside it, as mtools writes it.
constexpr std::string_view kInImage = "::";

// What the file `name` is, by its first and last bytes.
platform::ImageFound LookAtFile(const std::string& name, std::uint64_t& size) {
  const std::string start = platform::ReadFileStart(name, platform::kImageStartBytes);
  const std::string end = platform::ReadFileEnd(name, platform::kImageEndBytes, size);
  return platform::RecogniseImage(start, end, size);
}

// Whether the image `found` is a drive: a FAT volume, or a partition table
// that may lead to one.
bool IsDrive(const platform::ImageFound& found) {
  return found.kind == platform::ImageKind::kFatVolume ||
         found.kind == platform::ImageKind::kPartitioned;
}

// What `found`, an image of `size` bytes, is, in words.
std::string ImageWords(const platform::ImageFound& found, std::uint64_t size) {
  std::string what(platform::ImageKindWords(found.kind));
  if (found.kind == platform::ImageKind::kFatVolume) {
    what = "a disk image of a FAT" + std::to_string(found.fat_bits) + " volume";
  }
  if (found.fixed_vhd && found.kind != platform::ImageKind::kEmptyVhd) what += " in a fixed VHD";
  return what + " (" + text::WithCommas(size) + " bytes)";
}

// What to do with the image `found`, named `shown`, instead.
std::string ImageAdvice(const platform::ImageFound& found, const std::string& shown) {
  switch (found.kind) {
    case platform::ImageKind::kFatVolume:
    case platform::ImageKind::kPartitioned:
      return "Give the image as PATH to read the file inside it (IMAGE::DIR/FILE).";
    case platform::ImageKind::kDynamicVhd:
    case platform::ImageKind::kVhdx:
    case platform::ImageKind::kQcow:
    case platform::ImageKind::kVdi:
    case platform::ImageKind::kVmdk:
      return "To reach the files on it, convert it to a raw image first: qemu-img convert -O raw " +
             shown + " drive.img";
    default:
      return "Only a FAT volume can hold the menu shell's drive.";
  }
}

// Ends the program with error 11 where `found` (of `size` bytes, `shown` as
// messages name it) is a disk image.
void RefuseFound(const platform::ImageFound& found, std::uint64_t size, const std::string& shown,
                 data::FileStep step) {
  if (found.kind == platform::ImageKind::kNone) return;
  data::NotADataFile(step, ImageWords(found, size), ImageAdvice(found, shown));
}

}  // namespace

void FindInImage(const std::string& path, DataFilePath& file) {
  const std::size_t mark = path.find(kInImage);
  if (mark != std::string::npos && mark > 0) {
    const std::string image = path.substr(0, mark);
    if (platform::PathExists(image) && !platform::PathNamesDirectory(image)) {
      // A directory (or the root) alone: its TNV_DATA.DAT.
      std::string shown = path;
      if (shown.size() == mark + kInImage.size() || shown.back() == '/' || shown.back() == '\\') {
        shown += data::kDataFileName;
      }
      file = {image, shown, shown.substr(mark + kInImage.size())};
      return;
    }
  }
  std::uint64_t size = 0;
  if (!file.name.empty() && IsDrive(LookAtFile(file.name, size))) {
    file.inner = data::kDataFileName;
    file.shown += std::string(kInImage) + std::string(data::kDataFileName);
  }
}

void RefuseDiskImage(const CommandLine& line, const DataFilePath& file) {
  const data::FileStep step = OpenStep(line);
  if (!file.inner.empty()) {
    if (step == data::FileStep::kOpen) {
      data::ImageFailure(step, platform::kAccessDenied,
                         "access denied: a file inside a disk image is only read (dump, check); "
                         "to change it, copy it out of the image (mcopy) and back");
    }
    return;
  }
  std::uint64_t size = 0;
  const platform::ImageFound found = LookAtFile(file.name, size);
  RefuseFound(found, size, file.shown, step);
}

void RefuseImageInput(const std::string& start, bool whole, std::uint64_t size, bool cut,
                      data::FileStep step) {
  // The end only where the whole input was kept; a volume or partition fits
  // an input cut short, whose size is not known.
  const std::string_view end = whole ? std::string_view(start) : std::string_view();
  const platform::ImageFound found =
      platform::RecogniseImage(start, end, cut ? UINT64_MAX : size);
  if (found.kind == platform::ImageKind::kNone) return;
  std::string what = ImageWords(found, size);
  if (cut) what = what.substr(0, what.rfind(" (")) + " (more than " + text::WithCommas(size - 1) + " bytes)";
  data::NotADataFile(step, what, ImageAdvice(found, "standard input"));
}

std::string ReadInImage(const DataFilePath& file, std::uint64_t most, std::uint64_t& size,
                        data::FileStep step) {
  int error = 0;
  std::string words;
  const std::unique_ptr<platform::ImageBytes> image =
      platform::OpenImageBytes(file.name, error, words);
  if (image == nullptr) data::ImageFailure(step, error, "the image " + file.name + ": " + words);
  platform::FatVolume volume;
  platform::FatEntry entry;
  std::string bytes;
  error = volume.Open(*image, 0);
  if (error == 0) error = volume.Find(file.inner, entry);
  if (error == 0) error = volume.ReadFile(entry, most, bytes);
  if (error != 0) data::ImageFailure(step, error, volume.Words());
  size = entry.size;
  return bytes;
}

std::unique_ptr<platform::Drive> ImageDrive(const std::string& path, std::string& error) {
  std::uint64_t size = 0;
  const platform::ImageFound found = LookAtFile(path, size);
  if (!IsDrive(found)) {
    error = found.kind == platform::ImageKind::kNone ? "no such directory or FAT disk image"
                                                       : "is " + ImageWords(found, size);
    return nullptr;
  }
  int number = 0;
  std::string words;
  std::unique_ptr<platform::ImageBytes> image = platform::OpenImageBytes(path, number, words);
  if (image == nullptr) {
    error = words;
    return nullptr;
  }
  auto drive = std::make_unique<platform::FatDrive>(std::move(image));
  if (drive->Open(0) != 0) {
    error = drive->Volume().Words();
    return nullptr;
  }
  return drive;
}

}  // namespace entry
