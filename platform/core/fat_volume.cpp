/*
 * Reads directories and files out of a FAT12, FAT16 or FAT32 volume inside a disk image, and
 * answers drive lookups from it. Open finds the volume, bare or in a partition, and works out
 * where its FAT, root directory and clusters lie; the other methods rely on those positions, so it
 * must succeed first. Find lists one directory for each name of a path, while List and ReadFile
 * follow cluster chains through the FAT. A failure comes back as a nonzero DOS error number, with
 * its explanation in words_.
 */
#include "platform/core/fat_volume.h"

#include <algorithm>
#include <array>
#include <set>

#include "platform/core/disk_image.h"
#include "platform/core/dos_errors.h"
#include "platform/core/cp437.h"

namespace platform {

namespace {

constexpr std::size_t kEntryBytes = 32;
// This value includes the volume label bit, so List must test for a long-name entry before it
// drops volume labels.
constexpr std::uint8_t kLongNameAttributes = 0x0F;
constexpr std::uint8_t kVolumeLabel = 0x08;

// Reads a little-endian number of up to 4 bytes: 34h 12h with width 2 gives 1234h. It checks no
// bounds, so the caller must have `width` bytes there.
std::uint32_t Little(const std::uint8_t* bytes, int width) {
  std::uint32_t value = 0;
  for (int k = width - 1; k >= 0; --k) value = value << 8 | bytes[k];
  return value;
}

// The partition types of a FAT volume (hidden ones too).
bool FatPartitionType(std::uint8_t type) {
  static constexpr std::array<std::uint8_t, 12> kTypes = {0x01, 0x04, 0x06, 0x0B, 0x0C, 0x0E,
                                                          0x11, 0x14, 0x16, 0x1B, 0x1C, 0x1E};
  return std::find(kTypes.begin(), kTypes.end(), type) != kTypes.end();
}

// Changes only a to z; bytes from 80h up stay as they are, so accented letters must match byte for
// byte.
char Capital(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (Capital(a[k]) != Capital(b[k])) return false;
  }
  return true;
}

// The short name of a directory entry as DOS shows it ("TNV_DATA.DAT").
std::string ShortName(const std::uint8_t* entry) {
  std::string base(reinterpret_cast<const char*>(entry), 8);
  std::string extension(reinterpret_cast<const char*>(entry) + 8, 3);
  // E5h as a first byte marks a deleted entry, so a name that really begins with that character is
  // stored with 05h instead.
  if (base[0] == '\x05') base[0] = '\xE5';
  // For a name all of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, which empties
  // the string.
  base.erase(base.find_last_not_of(' ') + 1);
  extension.erase(extension.find_last_not_of(' ') == std::string::npos
                      ? 0
                      : extension.find_last_not_of(' ') + 1);
  return extension.empty() ? base : base + "." + extension;
}

// The part of a long name one long-name entry carries (13 UCS-2 characters
// at their three places), to the first NUL.
std::u16string LongNamePart(const std::uint8_t* entry) {
  static constexpr std::array<int, 13> kAt = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
  std::u16string part;
  for (const int at : kAt) {
    const auto unit = static_cast<char16_t>(Little(entry + at, 2));
    // What follows the NUL is padding and no part of the name.
    if (unit == 0) break;
    part.push_back(unit);
  }
  return part;
}

// The checksum of a short name that its long-name entries carry.
std::uint8_t ShortNameSum(const std::uint8_t* entry) {
  std::uint8_t sum = 0;
  // Rotates the sum right by one bit and adds the next byte, modulo 256: after "A" it is 41h, and
  // "B" makes it 80h + 20h + 42h = E2h.
  for (int k = 0; k < 11; ++k) sum = static_cast<std::uint8_t>(((sum & 1) << 7) + (sum >> 1) + entry[k]);
  return sum;
}

// UTF-16 into UTF-8 (a character beyond the Basic Multilingual Plane, or a
// lone surrogate, as U+FFFD: no name of a DOS program has one).
std::string Utf8Of(const std::u16string& text) {
  std::string out;
  for (const char16_t unit : text) AppendUtf8(out, unit >= 0xD800 && unit < 0xE000 ? 0xFFFD : unit);
  return out;
}

// The names of `path`, parted by "/" or "\", empty ones dropped.
std::vector<std::string> PathNames(std::string_view path) {
  std::vector<std::string> names;
  std::string name;
  for (const char c : path) {
    if (c == '/' || c == '\\') {
      if (!name.empty()) names.push_back(name);
      name.clear();
    } else {
      name.push_back(c);
    }
  }
  if (!name.empty()) names.push_back(name);
  return names;
}

// Whether the entry `entry` is the one DOS takes `name` for.
bool NameMatches(const FatEntry& entry, std::string_view name) {
  return SameIgnoringCase(entry.short_name, name) ||
         (!entry.long_name.empty() && SameIgnoringCase(entry.long_name, name));
}

}  // namespace

int ImageBytes::ReadAt(std::uint64_t offset, std::uint8_t* bytes, std::size_t count,
                       std::string& words) {
  // The offset is tested first so that the subtraction cannot wrap, and no sum of offset and count
  // is formed that could overflow.
  if (offset > Size() || count > Size() - offset) {
    words = "a read past the image's end";
    return kDiskReadError;
  }
  return ReadWithin(offset, bytes, count, words);
}

// Has no bounds check of its own: ReadAt has made sure that the range lies within the image.
int MemoryImage::ReadWithin(std::uint64_t offset, std::uint8_t* bytes, std::size_t count,
                            std::string&) {
  std::copy_n(bytes_.data() + offset, count, reinterpret_cast<char*>(bytes));
  return 0;
}

// Records the explanation and returns the error number, so that a caller can report damage in a
// single return statement.
int FatVolume::Damaged(const std::string& words) {
  words_ = "the FAT volume is damaged: " + words;
  return kDiskReadError;
}

int FatVolume::Read(std::uint64_t offset, void* bytes, std::size_t count) {
  std::string words;
  if (const int error = image_->ReadAt(offset, static_cast<std::uint8_t*>(bytes), count, words)) {
    words_ = "the image could not be read at byte " + std::to_string(offset) + ": " + words;
    return error;
  }
  return 0;
}

// Keeps a pointer to `image`, which must therefore outlive the use of this volume. Partition 0
// means to search: a FAT boot sector at the image's start is taken first, then the first suitable
// partition. A number from 1 to 4 goes straight to that entry of the partition table.
int FatVolume::Open(ImageBytes& image, int partition) {
  image_ = &image;
  words_.clear();
  std::array<std::uint8_t, 512> sector{};
  if (image.Size() < sector.size()) return Damaged("the image is shorter than one sector");
  if (const int error = Read(0, sector.data(), sector.size())) return error;
  const std::string_view start(reinterpret_cast<const char*>(sector.data()), sector.size());
  std::uint64_t volume_bytes = image.Size();
  volume_at_ = 0;
  if (partition != 0 || FatBootSectorBits(start, volume_bytes) == 0) {
    int number = 0;
    for (int k = 1; k <= 4 && volume_at_ == 0; ++k) {
      const std::uint8_t* entry = sector.data() + 446 + 16 * (k - 1);
      // In a search an entry with a FAT type but a start of 0 is passed over, since the loop runs
      // on until volume_at_ is set. The type of a partition asked for by number is not looked at;
      // its boot sector decides below.
      if ((partition == 0 && FatPartitionType(entry[4])) || partition == k) number = k;
      if (number != k) continue;
      // Widened to 64 bits before multiplying, as a 32-bit sector number times 512 can exceed 32
      // bits. Sector 63 gives byte 32256.
      volume_at_ = std::uint64_t{Little(entry + 8, 4)} * 512;
      volume_bytes = std::uint64_t{Little(entry + 12, 4)} * 512;
    }
    if (volume_at_ == 0 || volume_at_ >= image.Size()) {
      words_ = partition == 0 ? "the image holds no FAT volume"
                              : "the image has no partition " + std::to_string(partition);
      return kInvalidFormat;
    }
    // A partition entry may claim more than the image holds, so the boot sector is measured
    // against what is really there.
    volume_bytes = std::min(volume_bytes, image.Size() - volume_at_);
    if (const int error = Read(volume_at_, sector.data(), sector.size())) return error;
  }
  // `start` is a view of `sector`, so after a partition was chosen this judges the boot sector
  // just read, not the image's first one.
  bits_ = FatBootSectorBits(start, volume_bytes);
  if (bits_ == 0) {
    words_ = "its boot sector (at byte " + std::to_string(volume_at_) +
             ") holds no FAT parameter block that fits the image";
    return kInvalidFormat;
  }
  // FatBootSectorBits has already checked these fields: the sector and cluster sizes are not zero,
  // and the volume fits in its space.
  sector_bytes_ = Little(sector.data() + 11, 2);
  cluster_bytes_ = sector_bytes_ * sector[13];
  const std::uint64_t reserved = Little(sector.data() + 14, 2);
  fats_ = sector[16];
  const std::uint64_t root_entries = Little(sector.data() + 17, 2);
  const std::uint64_t fat16 = Little(sector.data() + 22, 2);
  const std::uint64_t fat_sectors = fat16 != 0 ? fat16 : Little(sector.data() + 36, 4);
  const std::uint64_t total16 = Little(sector.data() + 19, 2);
  const std::uint64_t total = total16 != 0 ? total16 : Little(sector.data() + 32, 4);
  // The regions follow one another: reserved sectors, FATs, root directory, clusters. A floppy of
  // 2880 sectors of 512 bytes, with 1 reserved, 2 FATs of 9 sectors and 224 root entries, has its
  // FAT at 512, its root at 9728 and its data at 16896.
  fat_at_ = volume_at_ + reserved * sector_bytes_;
  fat_bytes_ = fat_sectors * sector_bytes_;
  root_at_ = fat_at_ + static_cast<std::uint64_t>(fats_) * fat_bytes_;
  root_bytes_ = (root_entries * kEntryBytes + sector_bytes_ - 1) / sector_bytes_ * sector_bytes_;
  // FAT32 keeps its root directory in a cluster chain; its root entry count is 0, so root_bytes_
  // is 0 and the data follows the FATs directly.
  root_cluster_ = bits_ == 32 ? Little(sector.data() + 44, 4) : 0;
  data_at_ = root_at_ + root_bytes_;
  // Rounds down, so leftover sectors too few for a cluster are not counted.
  clusters_ = static_cast<std::uint32_t>((volume_at_ + total * sector_bytes_ - data_at_) /
                                         cluster_bytes_);
  return 0;
}

// Cluster numbers start at 2, which lies at data_at_. A smaller number would wrap in the
// subtraction; Chain lets none through.
std::uint64_t FatVolume::ClusterAt(std::uint32_t cluster) const {
  return data_at_ + std::uint64_t{cluster - 2} * cluster_bytes_;
}

int FatVolume::NextCluster(std::uint32_t cluster, std::uint32_t& next) {
  std::array<std::uint8_t, 4> bytes{};
  // A FAT12 entry takes a byte and a half, so two clusters share three bytes. Cluster 4 is in
  // bytes 6 and 7, cluster 5 in bytes 7 and 8: the even one has the low 12 bits of its pair, the
  // odd one the high 12.
  const std::uint64_t at = bits_ == 12 ? cluster + cluster / 2 : std::uint64_t{cluster} * (bits_ / 8);
  const std::size_t width = bits_ == 32 ? 4 : 2;
  if (at + width > fat_bytes_) return Damaged("cluster " + std::to_string(cluster) + " lies past its FAT's end");
  if (const int error = Read(fat_at_ + at, bytes.data(), width)) return error;
  next = Little(bytes.data(), static_cast<int>(width));
  if (bits_ == 12) next = (cluster & 1) != 0 ? next >> 4 : next & 0xFFF;
  // The top four bits of a FAT32 entry are reserved and not part of the cluster number.
  if (bits_ == 32) next &= 0x0FFFFFFF;
  return 0;
}

// Collects the clusters from `first` on, to the end mark or until there are `most` of them (0 for
// no limit). A chain that ends before `most` still returns 0, so a caller that needs a certain
// length must check the count.
int FatVolume::Chain(std::uint32_t first, std::uint64_t most, const std::string& what,
                     std::vector<std::uint32_t>& clusters) {
  clusters.clear();
  const std::uint32_t end_mark = bits_ == 12 ? 0xFF8 : bits_ == 16 ? 0xFFF8 : 0x0FFFFFF8;
  std::set<std::uint32_t> seen;
  std::uint32_t cluster = first;
  while (most == 0 || clusters.size() < most) {
    // Catches a link to a free entry (0) as well as one past the volume, before the number is used
    // to work out a position.
    if (cluster < 2 || cluster >= clusters_ + 2) {
      return Damaged("the cluster chain of " + what + " leads to cluster " +
                     std::to_string(cluster) + ", which the volume does not have");
    }
    // Without this a chain that leads back into itself would never end when `most` is 0.
    if (!seen.insert(cluster).second) {
      return Damaged("the cluster chain of " + what + " loops at cluster " + std::to_string(cluster));
    }
    clusters.push_back(cluster);
    std::uint32_t next = 0;
    if (const int error = NextCluster(cluster, next)) return error;
    // Any value from the end mark up ends a chain, not just one.
    if (next >= end_mark) break;
    cluster = next;
  }
  return 0;
}

int FatVolume::DirectoryRanges(const FatEntry* directory, const std::string& what,
                               std::vector<std::pair<std::uint64_t, std::uint64_t>>& ranges) {
  ranges.clear();
  // The FAT12 and FAT16 root is a fixed area outside the clusters, so it has no chain to follow.
  if (directory == nullptr && bits_ != 32) {
    ranges.emplace_back(root_at_, root_bytes_);
    return 0;
  }
  std::vector<std::uint32_t> clusters;
  const std::uint32_t first = directory == nullptr ? root_cluster_ : directory->first_cluster;
  if (const int error = Chain(first, 0, what, clusters)) return error;
  for (const std::uint32_t cluster : clusters) ranges.emplace_back(ClusterAt(cluster), cluster_bytes_);
  return 0;
}

// Lists a directory, or the root for null, leaving out deleted entries, volume labels, "." and
// "..".
int FatVolume::List(const FatEntry* directory, std::vector<FatEntry>& entries) {
  entries.clear();
  const std::string what = directory == nullptr ? "the root directory" : "the directory " + directory->short_name;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
  if (const int error = DirectoryRanges(directory, what, ranges)) return error;
  // Kept outside the loop over the ranges, because the entries of one long name may run from one
  // cluster into the next.
  std::u16string long_name;
  int long_sum = -1;
  std::vector<std::uint8_t> bytes;
  for (const auto& [at, count] : ranges) {
    bytes.resize(static_cast<std::size_t>(count));
    if (const int error = Read(at, bytes.data(), bytes.size())) return error;
    for (std::size_t k = 0; k + kEntryBytes <= bytes.size(); k += kEntryBytes) {
      const std::uint8_t* entry = bytes.data() + k;
      if (entry[0] == 0) return 0;  // the directory's end
      if (entry[0] == 0xE5) {
        // A deleted entry breaks the run, so the parts gathered so far must not pass to the next
        // file.
        long_name.clear();
        continue;
      }
      if (entry[11] == kLongNameAttributes) {
        // A long name is stored last part first, and 40h marks that last part. It starts a new
        // name, and each later entry goes in front of what is there.
        if ((entry[0] & 0x40) != 0) long_name.clear();
        long_name = LongNamePart(entry) + long_name;
        long_sum = entry[13];
        continue;
      }
      FatEntry found;
      found.short_name = ShortName(entry);
      // The checksum ties a long name to its short entry. If a program that knows only short names
      // replaced the entry, the sums differ and the stale long name is dropped.
      if (!long_name.empty() && long_sum == ShortNameSum(entry)) found.long_name = Utf8Of(long_name);
      long_name.clear();
      found.attributes = entry[11];
      // Only FAT32 has the upper half of the cluster number at offset 20; on the other widths
      // those bytes are ignored.
      found.first_cluster = Little(entry + 26, 2) | (bits_ == 32 ? Little(entry + 20, 2) << 16 : 0);
      found.size = Little(entry + 28, 4);
      // A position in the whole image, not within the directory or the volume.
      found.entry_at = at + k;
      if ((found.attributes & kVolumeLabel) != 0 || found.short_name == "." || found.short_name == "..") continue;
      entries.push_back(found);
    }
  }
  return 0;
}

// Walks `path` from the root, whether or not it begins with a separator. `entry` is set only on
// success.
int FatVolume::Find(std::string_view path, FatEntry& entry, bool directory_too) {
  const std::vector<std::string> names = PathNames(path);
  words_.clear();
  std::string shown;
  std::vector<FatEntry> entries;
  const FatEntry* directory = nullptr;
  FatEntry current;
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (const int error = List(directory, entries)) return error;
    const bool last = k + 1 == names.size();
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&](const FatEntry& e) { return NameMatches(e, names[k]); });
    shown += "\\" + names[k];
    // A missing last name is error 2 and a missing earlier one error 3, as in DOS. A regular file
    // in the middle of the path counts as a missing directory.
    if (found == entries.end() || (!last && !found->IsDirectory())) {
      words_ = "the image holds no " + std::string(last ? "file " : "directory ") + shown;
      return last ? kFileNotFound : kPathNotFound;
    }
    if (last && found->IsDirectory() && !directory_too) {
      words_ = shown + " in the image is a directory";
      return kFileNotFound;
    }
    // Copied because the next List clears `entries`, which would leave `found` and any pointer
    // into it dangling.
    current = *found;
    directory = &current;
  }
  if (names.empty()) {
    words_ = "no file named inside the image";
    return kFileNotFound;
  }
  entry = current;
  return 0;
}

// Reads at most `most` bytes from the file's start. After a failed cluster read `bytes` is not
// emptied, so use it only when 0 is returned.
int FatVolume::ReadFile(const FatEntry& entry, std::uint64_t most, std::string& bytes) {
  bytes.clear();
  const std::uint64_t wanted = std::min<std::uint64_t>(entry.size, most);
  // An empty file has no clusters, and Chain would report its first cluster of 0 as damage.
  if (wanted == 0) return 0;
  // Rounds up to whole clusters: 1000 bytes in clusters of 512 need 2. Chain stops there, so
  // clusters past the wanted part are not followed.
  const std::uint64_t needed = (wanted + cluster_bytes_ - 1) / cluster_bytes_;
  std::vector<std::uint32_t> clusters;
  if (const int error = Chain(entry.first_cluster, needed, entry.short_name, clusters)) return error;
  if (clusters.size() < needed) {
    return Damaged(entry.short_name + " (" + std::to_string(entry.size) +
                   " bytes) is longer than its cluster chain (" +
                   std::to_string(clusters.size() * cluster_bytes_) + " bytes)");
  }
  // Whole clusters are read, so the string is first made large enough for them and cut to the
  // wanted length afterwards.
  bytes.resize(static_cast<std::size_t>(clusters.size() * cluster_bytes_));
  for (std::size_t k = 0; k < clusters.size(); ++k) {
    if (const int error = Read(ClusterAt(clusters[k]), bytes.data() + k * cluster_bytes_,
                               static_cast<std::size_t>(cluster_bytes_))) {
      return error;
    }
  }
  bytes.resize(static_cast<std::size_t>(wanted));
  return 0;
}

DriveLookup FatDrive::Find(const std::vector<std::string>& names) {
  if (names.empty()) return DriveLookup::kMissing;
  std::string path;
  for (const std::string& name : names) path += "\\" + name;
  FatEntry entry;
  // Directories are accepted here so that one can be told from a missing name below.
  const int error = volume_.Find(path, entry, true);
  if (error == kFileNotFound || error == kPathNotFound) return DriveLookup::kMissing;
  // What remains is a damaged volume or a failed read, so nothing can be said about whether the
  // name exists.
  if (error != 0) return DriveLookup::kUnreadable;
  return entry.IsDirectory() ? DriveLookup::kNotRegularFile : DriveLookup::kRegularFile;
}

}  // namespace platform
