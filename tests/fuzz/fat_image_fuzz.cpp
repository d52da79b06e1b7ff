// Any bytes over the start of a small FAT12 image (its boot sector, both
// FATs, its root directory and its first clusters): opening the volume,
// listing and finding names and reading files answers 0 or a DOS error,
// never a crash, a hang or a read outside the image.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/fat_volume.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "check failed: %s\n", what);
  std::abort();
}

void Put(std::string& bytes, std::size_t at, std::uint32_t value, int width) {
  for (int k = 0; k < width; ++k) bytes[at + static_cast<std::size_t>(k)] = static_cast<char>(value >> (8 * k));
}

// 128 sectors of 512 bytes: one reserved, two FATs of one sector, a root of
// 16 entries, 124 clusters of one sector; TNV_DATA.DAT (600 bytes) in clusters 2 and 3.
std::string SmallImage() {
  std::string image(128 * 512, '\0');
  image.replace(0, 3, "\xEB\x3C\x90");
  Put(image, 11, 512, 2);
  Put(image, 13, 1, 1);
  Put(image, 14, 1, 2);
  Put(image, 16, 2, 1);
  Put(image, 17, 16, 2);
  Put(image, 19, 128, 2);
  Put(image, 21, 0xF8, 1);
  Put(image, 22, 1, 2);
  Put(image, 510, 0xAA55, 2);
  // Clusters 0 and 1 reserved, 2 leading to 3, 3 the chain's end: in both FATs.
  for (const std::size_t fat : {512u, 1024u}) image.replace(fat, 6, "\xF8\xFF\xFF\x03\xF0\xFF");
  image.replace(1536, 11, "TNV_DATADAT");
  Put(image, 1536 + 26, 2, 2);
  Put(image, 1536 + 28, 600, 4);
  return image;
}

// Fails where the last failure was a read past the image's end.
void CheckWords(const platform::FatVolume& volume) {
  if (volume.Words().find("past the image's end") != std::string::npos) Fail(volume.Words().c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string kImage = SmallImage();
  std::string bytes = kImage;
  bytes.replace(0, std::min(size, bytes.size()), reinterpret_cast<const char*>(data),
                std::min(size, bytes.size()));
  platform::MemoryImage image(bytes);
  platform::FatVolume volume;
  if (volume.Open(image, 0) != 0) {
    if (size == 0) Fail("the image as made does not open");
    CheckWords(volume);
    return 0;
  }
  std::vector<platform::FatEntry> entries;
  volume.List(nullptr, entries);
  CheckWords(volume);
  for (const platform::FatEntry& entry : entries) {
    std::string read;
    if (entry.IsDirectory()) {
      std::vector<platform::FatEntry> inside;
      volume.List(&entry, inside);
    } else if (volume.ReadFile(entry, 1 << 20, read) == 0 && read.size() != std::min<std::uint64_t>(entry.size, 1 << 20)) {
      Fail("a file read whole is not its size");
    }
    CheckWords(volume);
  }
  platform::FatEntry found;
  std::string read;
  const bool whole = volume.Find("TNV_DATA.DAT", found) == 0 && volume.ReadFile(found, 1000, read) == 0;
  if (size == 0 && (!whole || read.size() != 600)) Fail("the image as made does not read");
  CheckWords(volume);
  volume.Find("\\A\\B\\C", found);
  CheckWords(volume);
  return 0;
}
