// The FAT volume of an image in memory: files found by their 8.3 and long
// names and read across their clusters; damage (a loop, a chain that leaves
// the volume, a file longer than its chain, a volume larger than its image)
// told in words with where it is, and never a read outside the image.
#include "platform/core/fat_volume.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/core/dos_errors.h"

namespace {

void Put(std::string& bytes, std::size_t at, std::uint32_t value, int width) {
  for (int k = 0; k < width; ++k) bytes[at + static_cast<std::size_t>(k)] = static_cast<char>(value >> (8 * k));
}

// A 1.44 MB FAT12 floppy as a formatter leaves it: 512-byte sectors and
// clusters, one reserved sector, two FATs of 9 sectors, 224 root entries.
class Floppy {
 public:
  static constexpr std::size_t kFat = 512;
  static constexpr std::size_t kRoot = 512 * 19;
  static constexpr std::size_t kData = 512 * 33;  // cluster 2

  Floppy() : bytes_(1474560, '\0') {
    bytes_.replace(0, 3, "\xEB\x3C\x90");
    Put(bytes_, 11, 512, 2);
    Put(bytes_, 13, 1, 1);
    Put(bytes_, 14, 1, 2);
    Put(bytes_, 16, 2, 1);
    Put(bytes_, 17, 224, 2);
    Put(bytes_, 19, 2880, 2);
    Put(bytes_, 21, 0xF0, 1);
    Put(bytes_, 22, 9, 2);
    Put(bytes_, 510, 0xAA55, 2);
    SetFat(0, 0xFF0);
    SetFat(1, 0xFFF);
  }
  // Sets the entry of `cluster` in both FATs.
  void SetFat(std::uint32_t cluster, std::uint32_t value) {
    for (std::size_t fat = kFat; fat < kRoot; fat += 9 * 512) {
      const std::size_t at = fat + cluster + cluster / 2;
      const auto old = static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes_[at]) |
                                                  static_cast<std::uint8_t>(bytes_[at + 1]) << 8);
      const std::uint32_t both = (cluster & 1) != 0 ? (old & 0x000F) | value << 4
                                                     : (old & 0xF000) | value;
      Put(bytes_, at, both, 2);
    }
  }
  // Writes the short entry `name` (11 bytes) at `at`, with its long name before it.
  void Entry(std::size_t at, const std::string& name, std::uint8_t attributes,
             std::uint32_t first, std::uint32_t size, const std::u16string& long_name = u"") {
    if (!long_name.empty()) {
      std::uint8_t sum = 0;
      for (const char c : name) sum = static_cast<std::uint8_t>(((sum & 1) << 7) + (sum >> 1) + static_cast<std::uint8_t>(c));
      std::string slot(32, '\xFF');
      slot[0] = 0x41;
      slot[11] = 0x0F;
      slot[12] = 0;
      slot[13] = static_cast<char>(sum);
      Put(slot, 26, 0, 2);
      const int places[] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
      for (std::size_t k = 0; k <= long_name.size() && k < 13; ++k) {
        Put(slot, static_cast<std::size_t>(places[k]), k < long_name.size() ? long_name[k] : 0, 2);
      }
      bytes_.replace(at, 32, slot);
      at += 32;
    }
    bytes_.replace(at, 11, name);
    bytes_[at + 11] = static_cast<char>(attributes);
    Put(bytes_, at + 26, first, 2);
    Put(bytes_, at + 28, size, 4);
  }
  // Fills cluster `cluster` with `fill`.
  void Fill(std::uint32_t cluster, char fill) { bytes_.replace(kData + (cluster - 2) * 512, 512, 512, fill); }
  std::string& Bytes() { return bytes_; }

 private:
  std::string bytes_;
};

// A floppy with MENUS\Menu File.dat (1,000 bytes in clusters 5 and 6)
// and TNV_DATA.DAT (600 bytes in clusters 3 and 4) in the root.
Floppy Sample() {
  Floppy floppy;
  floppy.Entry(Floppy::kRoot, "TNV_DATADAT", 0x20, 3, 600);
  floppy.SetFat(3, 4);
  floppy.SetFat(4, 0xFFF);
  floppy.Entry(Floppy::kRoot + 32, "MENUS      ", 0x10, 2, 0);
  floppy.SetFat(2, 0xFFF);
  floppy.Entry(Floppy::kData, ".          ", 0x10, 2, 0);
  floppy.Entry(Floppy::kData + 32, "MENUFI~1DAT", 0x20, 5, 1000, u"Menu File.dat");
  floppy.SetFat(5, 6);
  floppy.SetFat(6, 0xFFF);
  for (std::uint32_t cluster = 3; cluster <= 6; ++cluster) floppy.Fill(cluster, static_cast<char>('a' + cluster));
  return floppy;
}

// Opens `image`, finds `path` and reads it: the DOS error, the bytes in `bytes`.
int ReadPath(const std::string& image, const std::string& path, std::string& bytes,
             std::string& words) {
  platform::MemoryImage memory(image);
  platform::FatVolume volume;
  platform::FatEntry entry;
  int error = volume.Open(memory, 0);
  if (error == 0) error = volume.Find(path, entry);
  if (error == 0) error = volume.ReadFile(entry, 1 << 20, bytes);
  words = volume.Words();
  return error;
}

TEST(FatVolumeTest, FilesAreFoundByTheirShortAndLongNamesInAnyCase) {
  const std::string image = Sample().Bytes();
  struct Row {
    const char* path;
    std::string bytes;
  };
  const Row rows[] = {
      {"TNV_DATA.DAT", std::string(512, 'd') + std::string(88, 'e')},
      {"\\tnv_data.dat", std::string(512, 'd') + std::string(88, 'e')},
      {"menus/menu file.DAT", std::string(512, 'f') + std::string(488, 'g')},
      {"\\MENUS\\menufi~1.dat", std::string(512, 'f') + std::string(488, 'g')},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    std::string bytes;
    std::string words;
    ASSERT_EQ(ReadPath(image, row.path, bytes, words), 0) << words;
    EXPECT_TRUE(bytes == row.bytes);
  }
}

TEST(FatVolumeTest, DamageIsToldWithWhereNeverReadPastTheImage) {
  struct Row {
    const char* name;
    void (*damage)(Floppy&);
    const char* path;
    int error;
    const char* words;
  };
  const Row rows[] = {
      {"loop", [](Floppy& f) { f.SetFat(3, 3); }, "TNV_DATA.DAT", 100,
       "the FAT volume is damaged: the cluster chain of TNV_DATA.DAT loops at cluster 3"},
      {"chain off the volume", [](Floppy& f) { f.SetFat(3, 4000); }, "TNV_DATA.DAT", 100,
       "the FAT volume is damaged: the cluster chain of TNV_DATA.DAT leads to cluster 4000, "
       "which the volume does not have"},
      {"free cluster in the chain", [](Floppy& f) { f.SetFat(3, 0); }, "TNV_DATA.DAT", 100,
       "the FAT volume is damaged: the cluster chain of TNV_DATA.DAT leads to cluster 0, which "
       "the volume does not have"},
      {"file longer than its chain", [](Floppy& f) { f.SetFat(3, 0xFFF); }, "TNV_DATA.DAT", 100,
       "the FAT volume is damaged: TNV_DATA.DAT (600 bytes) is longer than its cluster chain "
       "(512 bytes)"},
      {"directory chain loops", [](Floppy& f) { f.SetFat(2, 2); }, "MENUS/X", 100,
       "the FAT volume is damaged: the cluster chain of the directory MENUS loops at cluster 2"},
      {"volume larger than the image", [](Floppy& f) { f.Bytes().resize(1474560 - 512); },
       "TNV_DATA.DAT", 11, "the image holds no FAT volume"},
      {"a directory on the way is a file", [](Floppy&) {}, "TNV_DATA.DAT/X", 3,
       "the image holds no directory \\TNV_DATA.DAT"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Floppy floppy = Sample();
    row.damage(floppy);
    std::string bytes;
    std::string words;
    EXPECT_EQ(ReadPath(floppy.Bytes(), row.path, bytes, words), row.error);
    EXPECT_EQ(words, row.words);
  }
}

}  // namespace
