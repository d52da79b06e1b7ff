// The FAT volume of a disk image, read as DOS reads its drive: the boot
// sector's parameter block, the FAT12, FAT16 or FAT32 chains, and the
// directories with their 8.3 and long names. Host-independent: the image's
// bytes come through ImageBytes, and nothing is ever read outside them.
//
// Each failure answers a DOS error number with words in Words(): 2 (a file
// not found), 3 (a directory on the way not found), or 100 for a volume that
// is damaged where it is read (what is wrong and where: a chain that loops
// or leaves the volume, a directory that runs past its cluster, a file
// longer than its chain).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/drive.h"

namespace platform {

// The bytes of an image, as a host reads them.
class ImageBytes {
 public:
  explicit ImageBytes(std::uint64_t size) : size_(size) {}
  virtual ~ImageBytes() = default;
  // Reads `count` bytes at `offset` into `bytes`: 0, or the DOS error (the
  // host's words in `words`); 100 where they do not all lie in the image.
  int ReadAt(std::uint64_t offset, std::uint8_t* bytes, std::size_t count, std::string& words);
  // The image's size in bytes, as it was opened.
  std::uint64_t Size() const { return size_; }

 protected:
  // ReadAt of bytes that lie in the image.
  virtual int ReadWithin(std::uint64_t offset, std::uint8_t* bytes, std::size_t count,
                         std::string& words) = 0;

 private:
  std::uint64_t size_;
};

// ImageBytes over bytes in memory (the page's file, tests).
class MemoryImage : public ImageBytes {
 public:
  explicit MemoryImage(std::string bytes) : ImageBytes(bytes.size()), bytes_(std::move(bytes)) {}

 protected:
  int ReadWithin(std::uint64_t offset, std::uint8_t* bytes, std::size_t count,
                 std::string& words) override;

 private:
  std::string bytes_;
};

// A directory entry of the volume (its short entry, and the long name before it).
struct FatEntry {
  std::string short_name;        // as DOS shows it: "TNV_DATA.DAT"
  std::string long_name;         // UTF-8; "" where none is stored
  std::uint8_t attributes = 0;   // 10h: a directory
  std::uint32_t first_cluster = 0;
  std::uint32_t size = 0;        // in bytes
  std::uint64_t entry_at = 0;    // where its 32 bytes lie in the image
  bool IsDirectory() const { return (attributes & 0x10) != 0; }
};

class FatVolume {
 public:
  // Opens the FAT volume of `image`: the boot sector at its start, or the
  // FAT partition `partition` (1 to 4) of its master boot record, 0 for the
  // first one that is FAT. 0, or the DOS error (11: no FAT volume there).
  int Open(ImageBytes& image, int partition);

  // Looks up `path` from the root: names parted by "/" or "\" (a leading
  // one allowed), each matched as DOS matches names (its 8.3 name in any
  // case, or its long name). 0; 2 where the last is missing (or a
  // directory); 3 where a directory on the way is; 100.
  // With `directory_too` the last may be a directory.
  int Find(std::string_view path, FatEntry& entry, bool directory_too = false);
  // The entries of the directory `entry` (of the root where `root`), no
  // deleted ones, no "." and "..", no volume label.
  int List(const FatEntry* directory, std::vector<FatEntry>& entries);
  // The first `most` bytes of the file `entry` and no more (its size where
  // smaller): 0 or the DOS error.
  int ReadFile(const FatEntry& entry, std::uint64_t most, std::string& bytes);

  // What is wrong with the last failure, and where.
  const std::string& Words() const { return words_; }
  int Bits() const { return bits_; }
  std::uint64_t ClusterBytes() const { return cluster_bytes_; }

 private:
  int Damaged(const std::string& words);
  int Read(std::uint64_t offset, void* bytes, std::size_t count);
  // The FAT's entry for `cluster` (of the first FAT) into `next`.
  int NextCluster(std::uint32_t cluster, std::uint32_t& next);
  // The chain from `first`: at most `most` clusters (all of it where
  // `most` is 0), each checked; `what` names its owner for the words.
  int Chain(std::uint32_t first, std::uint64_t most, const std::string& what,
            std::vector<std::uint32_t>& clusters);
  std::uint64_t ClusterAt(std::uint32_t cluster) const;
  // The byte ranges of a directory's entries: the root's region, or its chain.
  int DirectoryRanges(const FatEntry* directory, const std::string& what,
                      std::vector<std::pair<std::uint64_t, std::uint64_t>>& ranges);

  ImageBytes* image_ = nullptr;
  std::uint64_t volume_at_ = 0;      // the volume's first byte in the image
  int bits_ = 0;                     // 12, 16 or 32
  std::uint64_t sector_bytes_ = 0;
  std::uint64_t cluster_bytes_ = 0;
  std::uint64_t fat_at_ = 0;         // the first FAT, from the image's start
  std::uint64_t fat_bytes_ = 0;      // one FAT's bytes
  int fats_ = 0;
  std::uint64_t root_at_ = 0;        // FAT12/16: the root directory's region
  std::uint64_t root_bytes_ = 0;
  std::uint32_t root_cluster_ = 0;   // FAT32: the root directory's first cluster
  std::uint64_t data_at_ = 0;        // cluster 2
  std::uint32_t clusters_ = 0;       // the clusters of the data region
  std::string words_;
};

// The menu shell's drive as the FAT volume of an image (check --drive=IMAGE).
class FatDrive : public Drive {
 public:
  explicit FatDrive(std::unique_ptr<ImageBytes> image) : image_(std::move(image)) {}
  // Opens the volume (see FatVolume::Open): 0 or the DOS error.
  int Open(int partition) { return volume_.Open(*image_, partition); }
  const FatVolume& Volume() const { return volume_; }
  DriveLookup Find(const std::vector<std::string>& names) override;

 private:
  std::unique_ptr<ImageBytes> image_;
  FatVolume volume_;
};

}  // namespace platform
