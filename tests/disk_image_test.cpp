// Telling disk images from data files by their bytes: the FAT boot sector's
// parameter block, the partition table, the VHD footer and the foreign
// signatures, each only where its fields agree; and no data file, however
// its bytes fall, taken for an image.
#include "platform/core/disk_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "tests/support/data_files.h"

namespace {

using platform::ImageKind;

void PutLittle(std::string& bytes, std::size_t at, std::uint64_t value, int width) {
  for (int k = 0; k < width; ++k) bytes[at + static_cast<std::size_t>(k)] = static_cast<char>(value >> (8 * k));
}

void PutBig(std::string& bytes, std::size_t at, std::uint64_t value, int width) {
  for (int k = 0; k < width; ++k) {
    bytes[at + static_cast<std::size_t>(k)] = static_cast<char>(value >> (8 * (width - 1 - k)));
  }
}

// A boot sector's parameter block, as a formatter writes it.
struct Bpb {
  int sector_bytes = 512;
  int per_cluster = 1;
  int reserved = 1;
  int fats = 2;
  int root_entries = 224;
  std::uint64_t total = 2880;
  int fat16_sectors = 9;
  std::uint32_t fat32_sectors = 0;
  int media = 0xF0;
};

// `bytes` zeros with the boot sector of `bpb` at their start.
std::string BootSector(const Bpb& bpb, std::size_t bytes) {
  std::string sector(bytes, '\0');
  sector[0] = '\xEB';
  sector[1] = '\x3C';
  sector[2] = '\x90';
  PutLittle(sector, 11, static_cast<std::uint64_t>(bpb.sector_bytes), 2);
  PutLittle(sector, 13, static_cast<std::uint64_t>(bpb.per_cluster), 1);
  PutLittle(sector, 14, static_cast<std::uint64_t>(bpb.reserved), 2);
  PutLittle(sector, 16, static_cast<std::uint64_t>(bpb.fats), 1);
  PutLittle(sector, 17, static_cast<std::uint64_t>(bpb.root_entries), 2);
  PutLittle(sector, bpb.total < 65536 ? 19 : 32, bpb.total, bpb.total < 65536 ? 2 : 4);
  PutLittle(sector, 21, static_cast<std::uint64_t>(bpb.media), 1);
  PutLittle(sector, 22, static_cast<std::uint64_t>(bpb.fat16_sectors), 2);
  PutLittle(sector, 36, bpb.fat32_sectors, 4);
  PutLittle(sector, 510, 0xAA55, 2);
  return sector;
}

// A VHD footer of `type` (2 fixed, 3 dynamic) with its checksum right or not.
std::string VhdFooter(int type, bool right_sum) {
  std::string footer(512, '\0');
  footer.replace(0, 8, "conectix");
  PutBig(footer, 60, static_cast<std::uint64_t>(type), 4);
  std::uint32_t sum = 0;
  for (const char byte : footer) sum += static_cast<std::uint8_t>(byte);
  PutBig(footer, 64, right_sum ? ~sum : sum, 4);
  return footer;
}

// An MBR on a disk of `bytes` with one partition of `type` at `first` for `count` sectors.
std::string Partitioned(std::size_t bytes, int type, std::uint32_t first, std::uint32_t count,
                        int status = 0x80) {
  std::string disk(bytes, '\0');
  PutLittle(disk, 446, static_cast<std::uint64_t>(status), 1);
  PutLittle(disk, 450, static_cast<std::uint64_t>(type), 1);
  PutLittle(disk, 454, first, 4);
  PutLittle(disk, 458, count, 4);
  PutLittle(disk, 510, 0xAA55, 2);
  return disk;
}

platform::ImageFound Recognise(const std::string& file) {
  const std::size_t end = std::min(file.size(), platform::kImageEndBytes);
  return platform::RecogniseImage(file.substr(0, platform::kImageStartBytes),
                                  std::string_view(file).substr(file.size() - end), file.size());
}

TEST(DiskImageTest, EachKindIsToldOnlyWhereItsFieldsAgree) {
  const std::size_t floppy = 1474560;
  const Bpb fat16{.per_cluster = 4, .reserved = 4, .root_entries = 512, .total = 65536,
                  .fat16_sectors = 64, .media = 0xF8};
  const Bpb fat32{.reserved = 32, .root_entries = 0, .total = 131072, .fat16_sectors = 0,
                  .fat32_sectors = 1009, .media = 0xF8};
  std::string iso(40000, '\0');
  iso.replace(0x8000, 7, "\x01" "CD001" "\x01");
  std::string ntfs = BootSector({}, 1 << 20);
  ntfs.replace(3, 8, "NTFS    ");
  std::string qcow(1024, '\0');
  qcow.replace(0, 8, std::string("QFI\xfb\0\0\0\3", 8));
  std::string vdi(1024, '\0');
  vdi.replace(0, 40, "<<< Oracle VM VirtualBox Disk Image >>>\n");
  PutLittle(vdi, 64, 0xBEDA107F, 4);
  struct Row {
    const char* name;
    std::string file;
    ImageKind kind;
    int bits;
    bool fixed_vhd;
  };
  const Row rows[] = {
      {"1.44 MB floppy", BootSector({}, floppy), ImageKind::kFatVolume, 12, false},
      {"FAT16 volume", BootSector(fat16, 65536 * 512), ImageKind::kFatVolume, 16, false},
      {"FAT32 volume", BootSector(fat32, 131072 * 512), ImageKind::kFatVolume, 32, false},
      {"floppy in a fixed VHD", BootSector({}, floppy) + VhdFooter(2, true),
       ImageKind::kFatVolume, 12, true},
      {"blank fixed VHD", std::string(floppy, '\0') + VhdFooter(2, true), ImageKind::kEmptyVhd, 0,
       true},
      {"footer with a wrong checksum", std::string(floppy, '\0') + VhdFooter(2, false),
       ImageKind::kNone, 0, false},
      {"dynamic VHD", VhdFooter(3, true) + std::string(4096, '\0'), ImageKind::kDynamicVhd, 0,
       false},
      {"partitioned disk", Partitioned(8 << 20, 0x06, 2048, 14336), ImageKind::kPartitioned, 0,
       false},
      {"GPT's protective MBR", Partitioned(8 << 20, 0xEE, 1, 16383, 0), ImageKind::kGpt, 0, false},
      {"partition past the disk's end", Partitioned(8 << 20, 0x06, 2048, 16384), ImageKind::kNone,
       0, false},
      {"partition status neither 00h nor 80h", Partitioned(8 << 20, 0x06, 2048, 14336, 0x20),
       ImageKind::kNone, 0, false},
      {"no partition, boot signature only", Partitioned(8 << 20, 0, 0, 0), ImageKind::kNone, 0,
       false},
      {"volume larger than the file", BootSector({}, 8649), ImageKind::kNone, 0, false},
      {"no bytes per sector", BootSector({.sector_bytes = 0}, floppy), ImageKind::kNone, 0, false},
      {"three sectors per cluster", BootSector({.per_cluster = 3}, floppy), ImageKind::kNone, 0,
       false},
      {"FAT too short for its clusters", BootSector({.fat16_sectors = 1}, floppy),
       ImageKind::kNone, 0, false},
      {"FAT16 field with too many clusters",
       BootSector({.total = 70000, .fat16_sectors = 255}, 70000 * 512), ImageKind::kNone, 0, false},
      {"NTFS volume", ntfs, ImageKind::kNtfs, 0, false},
      {"qcow2", qcow, ImageKind::kQcow, 0, false},
      {"VDI", vdi, ImageKind::kVdi, 0, false},
      {"ISO", iso, ImageKind::kIso, 0, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const platform::ImageFound found = Recognise(row.file);
    EXPECT_EQ(found.kind, row.kind);
    EXPECT_EQ(found.fat_bits, row.bits);
    EXPECT_EQ(found.fixed_vhd, row.fixed_vhd);
    EXPECT_EQ(found.disk_bytes, row.file.size() - (row.fixed_vhd ? 512 : 0));
  }
}

// A data file carries any bytes: one whose first record begins as a jump
// and whose 510th byte on reads 55h AAh, with a long tail, is still a data
// file, and so is every legal one, whatever follows its records.
TEST(DiskImageTest, NoDataFileIsTakenForAnImage) {
  std::string lookalike = testdata::DefaultsFile();
  lookalike.replace(0, 3, "\xEB\x3C\x90");
  PutLittle(lookalike, 510, 0xAA55, 2);
  PutLittle(lookalike, 11, 512, 2);  // a sector size, and nothing else agreeing
  lookalike += std::string(1474560 - lookalike.size(), '\xF6');
  EXPECT_EQ(Recognise(lookalike).kind, ImageKind::kNone);
  std::mt19937 random(33);
  for (unsigned seed = 0; seed < 200; ++seed) {
    SCOPED_TRACE(seed);
    std::string file = testdata::LegalRandomFile(seed);
    PutLittle(file, 510, 0xAA55, 2);
    file += std::string(random() % 4096, static_cast<char>(random()));
    EXPECT_EQ(Recognise(file).kind, ImageKind::kNone);
  }
}

}  // namespace
