#include "platform/core/disk_image.h"

#include <array>

namespace platform {

namespace {

constexpr std::size_t kSectorBytes = 512;

// The little-endian number of `width` bytes at `at` of `bytes` (0 past its end).
std::uint64_t Little(std::string_view bytes, std::size_t at, int width) {
  std::uint64_t value = 0;
  for (int k = width - 1; k >= 0; --k) {
    const std::size_t where = at + static_cast<std::size_t>(k);
    value = value << 8 | (where < bytes.size() ? static_cast<std::uint8_t>(bytes[where]) : 0u);
  }
  return value;
}

// The big-endian number of `width` bytes at `at` of `bytes` (0 past its end).
std::uint64_t Big(std::string_view bytes, std::size_t at, int width) {
  std::uint64_t value = 0;
  for (int k = 0; k < width; ++k) {
    const std::size_t where = at + static_cast<std::size_t>(k);
    value = value << 8 | (where < bytes.size() ? static_cast<std::uint8_t>(bytes[where]) : 0u);
  }
  return value;
}

bool HasAt(std::string_view bytes, std::size_t at, std::string_view text) {
  return bytes.size() >= at + text.size() && bytes.substr(at, text.size()) == text;
}

bool PowerOfTwoIn(std::uint64_t value, std::uint64_t least, std::uint64_t most) {
  return value >= least && value <= most && (value & (value - 1)) == 0;
}

// The boot signature 55h AAh at the end of the first sector.
bool BootSignature(std::string_view start) {
  return Little(start, 510, 2) == 0xAA55 && start.size() >= kSectorBytes;
}

// A VHD footer (or a dynamic VHD's copy of it): its cookie, and the one's
// complement of the sum of its bytes but the checksum's own in the checksum.
bool VhdFooter(std::string_view footer) {
  if (footer.size() < kSectorBytes || !HasAt(footer, 0, "conectix")) return false;
  std::uint32_t sum = 0;
  for (std::size_t k = 0; k < kSectorBytes; ++k) {
    if (k < 64 || k >= 68) sum += static_cast<std::uint8_t>(footer[k]);
  }
  return static_cast<std::uint32_t>(~sum) == Big(footer, 64, 4);
}

// A master boot record's partition table on a disk of `disk_bytes`: every
// entry's status 00h or 80h, at least one partition, and each one within the
// disk. The type of its first partition in `first_type`.
bool PartitionTable(std::string_view start, std::uint64_t disk_bytes, int& first_type) {
  if (!BootSignature(start)) return false;
  first_type = 0;
  for (std::size_t entry = 446; entry < 510; entry += 16) {
    const auto status = Little(start, entry, 1);
    const auto type = static_cast<int>(Little(start, entry + 4, 1));
    if (status != 0 && status != 0x80) return false;
    if (type == 0) continue;
    const std::uint64_t first = Little(start, entry + 8, 4);
    const std::uint64_t count = Little(start, entry + 12, 4);
    if (first == 0 || count == 0 || (first + count) * kSectorBytes > disk_bytes) return false;
    if (first_type == 0) first_type = type;
  }
  return first_type != 0;
}

// The kinds told by a signature in the first bytes, each with what makes it sure.
ImageKind ForeignImage(std::string_view start) {
  if (HasAt(start, 0, "conectix") && VhdFooter(start)) return ImageKind::kDynamicVhd;
  if (HasAt(start, 0, "vhdxfile")) return ImageKind::kVhdx;
  if (HasAt(start, 0, "QFI\xfb") && Big(start, 4, 4) >= 1 && Big(start, 4, 4) <= 3) {
    return ImageKind::kQcow;
  }
  if (Little(start, 64, 4) == 0xBEDA107F && HasAt(start, 0, "<<< ")) return ImageKind::kVdi;
  if ((HasAt(start, 0, "KDMV") && Little(start, 4, 4) >= 1 && Little(start, 4, 4) <= 3) ||
      HasAt(start, 0, "# Disk DescriptorFile")) {
    return ImageKind::kVmdk;
  }
  if (HasAt(start, 0x8001, "CD001") && Little(start, 0x8006, 1) == 1) return ImageKind::kIso;
  if (BootSignature(start) && HasAt(start, 3, "NTFS    ")) return ImageKind::kNtfs;
  if (BootSignature(start) && HasAt(start, 3, "EXFAT   ")) return ImageKind::kExfat;
  return ImageKind::kNone;
}

}  // namespace

int FatBootSectorBits(std::string_view sector, std::uint64_t disk_bytes) {
  if (sector.size() < kSectorBytes) return 0;
  const auto jump = Little(sector, 0, 1);
  if (!(jump == 0xE9 || (jump == 0xEB && Little(sector, 2, 1) == 0x90))) return 0;
  const std::uint64_t sector_bytes = Little(sector, 11, 2);
  const std::uint64_t per_cluster = Little(sector, 13, 1);
  const std::uint64_t reserved = Little(sector, 14, 2);
  const std::uint64_t fats = Little(sector, 16, 1);
  const std::uint64_t root_entries = Little(sector, 17, 2);
  const std::uint64_t media = Little(sector, 21, 1);
  const std::uint64_t fat16_sectors = Little(sector, 22, 2);
  const std::uint64_t fat_sectors = fat16_sectors != 0 ? fat16_sectors : Little(sector, 36, 4);
  const std::uint64_t total16 = Little(sector, 19, 2);
  const std::uint64_t total = total16 != 0 ? total16 : Little(sector, 32, 4);
  if (!PowerOfTwoIn(sector_bytes, 512, 4096) || !PowerOfTwoIn(per_cluster, 1, 128)) return 0;
  if (reserved == 0 || fats == 0 || fats > 2 || (media != 0xF0 && media < 0xF8)) return 0;
  if (fat_sectors == 0 || total == 0 || total * sector_bytes > disk_bytes) return 0;
  const bool fat32 = fat16_sectors == 0;
  if (fat32 != (root_entries == 0) || (fat32 && total16 != 0)) return 0;
  const std::uint64_t root_sectors = (root_entries * 32 + sector_bytes - 1) / sector_bytes;
  const std::uint64_t before_data = reserved + fats * fat_sectors + root_sectors;
  if (before_data >= total) return 0;
  const std::uint64_t clusters = (total - before_data) / per_cluster;
  int bits = 32;
  if (!fat32) bits = clusters < 4085 ? 12 : 16;
  if (clusters == 0 || (!fat32 && clusters >= 65525)) return 0;
  // The FAT must have an entry for every cluster (and the two before them).
  if (fat_sectors * sector_bytes * 8 / static_cast<std::uint64_t>(bits) < clusters + 2) return 0;
  return bits;
}

ImageFound RecogniseImage(std::string_view start, std::string_view end, std::uint64_t size) {
  ImageFound found;
  found.disk_bytes = size;
  if (end.size() >= kSectorBytes && size > kSectorBytes &&
      VhdFooter(end.substr(end.size() - kSectorBytes)) &&
      Big(end, end.size() - kSectorBytes + 60, 4) == 2) {
    found.fixed_vhd = true;
    found.disk_bytes = size - kSectorBytes;
  }
  found.kind = ForeignImage(start);
  if (found.kind != ImageKind::kNone) return found;
  int first_type = 0;
  if ((found.fat_bits = FatBootSectorBits(start, found.disk_bytes)) != 0) {
    found.kind = ImageKind::kFatVolume;
  } else if (PartitionTable(start, found.disk_bytes, first_type)) {
    found.kind = first_type == 0xEE ? ImageKind::kGpt : ImageKind::kPartitioned;
  } else if (found.fixed_vhd) {
    found.kind = ImageKind::kEmptyVhd;
  }
  return found;
}

std::string_view ImageKindWords(ImageKind kind) {
  static constexpr std::array<std::string_view, 13> kWords = {
      "a data file",
      "a disk image of a FAT volume",
      "a hard-disk image with a partition table",
      "a hard-disk image with a GUID partition table",
      "an NTFS volume image",
      "an exFAT volume image",
      "a dynamic VHD disk image",
      "a VHDX disk image",
      "a qcow2 disk image",
      "a VirtualBox VDI disk image",
      "a VMDK disk image",
      "an ISO 9660 CD image",
      "a fixed VHD disk image with no FAT volume or partition table in it",
  };
  const auto index = static_cast<std::size_t>(kind);
  return index < kWords.size() ? kWords[index] : kWords[0];
}

}  // namespace platform
