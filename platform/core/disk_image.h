// Telling a disk image from a data file by its contents, never by its name:
// a FAT boot sector at its start (a floppy, a superfloppy), a master boot
// record with a partition table, a fixed VHD's footer at its end; and the
// images of other kinds a user may give by mistake (dynamic VHD, VHDX,
// qcow2, VDI, VMDK, an ISO, an NTFS or exFAT volume).
//
// A data file has no header, so any of its bytes may be anything: each form
// is taken only where its own fields agree with one another (a boot sector's
// parameter block, a partition table that fits the file, a footer whose
// checksum holds), never from a signature alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform {

// How many bytes of a file's start, and of its end, Recognise looks at.
inline constexpr std::size_t kImageStartBytes = 64 * 1024;
inline constexpr std::size_t kImageEndBytes = 512;

enum class ImageKind {
  kNone,           // not recognisably a disk image: a data file, as far as this can tell
  kFatVolume,      // a FAT12, FAT16 or FAT32 boot sector at the start
  kPartitioned,    // a master boot record with at least one partition that fits
  kGpt,            // a GUID partition table (behind its protective MBR)
  kNtfs,           // an NTFS volume
  kExfat,          // an exFAT volume
  kDynamicVhd,     // a dynamic or differencing VHD (a footer's copy at the start)
  kVhdx,
  kQcow,
  kVdi,
  kVmdk,
  kIso,            // an ISO 9660 CD image
  kEmptyVhd,       // a fixed VHD with neither a FAT volume nor a partition table in it
};

// What Recognise found.
struct ImageFound {
  ImageKind kind = ImageKind::kNone;
  bool fixed_vhd = false;      // a fixed VHD's footer ends the file (not part of the disk)
  int fat_bits = 0;            // kFatVolume: 12, 16 or 32
  std::uint64_t disk_bytes = 0;  // the disk's bytes: the file's, less a fixed VHD's footer
};

// What the file whose first bytes are `start` (up to kImageStartBytes), whose
// last are `end` (up to kImageEndBytes) and whose size is `size` bytes is.
ImageFound RecogniseImage(std::string_view start, std::string_view end, std::uint64_t size);

// The FAT width (12, 16 or 32) of the boot sector `sector` (at least 512
// bytes) on a disk of `disk_bytes` bytes from it on, or 0 where its
// parameter block is not a plausible FAT one.
int FatBootSectorBits(std::string_view sector, std::uint64_t disk_bytes);

// The kind of image in words, with the article ("a dynamic VHD").
std::string_view ImageKindWords(ImageKind kind);

}  // namespace platform
