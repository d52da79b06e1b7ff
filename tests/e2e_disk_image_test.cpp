// Disk images given as PATH, made by tools we did not write (mkfs.fat,
// sfdisk, mcopy, checked by fsck.fat): never taken for a data file, a FAT
// image read as a drive, and every image left byte for byte as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/e2e_fixture.h"
#include "tests/support/data_files.h"

namespace {

namespace fs = std::filesystem;
using e2e::ExitStatus;

class DiskImageEndToEndTest : public e2e::E2eTest {
 protected:
  // Runs tnvedit with `args` in this test's directory.
  e2e::PlainRun Run(const std::vector<std::string>& args,
                    const std::optional<std::string>& input = std::nullopt) const {
    return e2e::RunWithoutTerminal(TNVEDIT_BINARY, args, dir_.string(), input);
  }
  // Runs the shell command `command` in this test's directory: a test
  // failure where it fails.
  void Shell(const std::string& command) const {
    const e2e::PlainRun run = e2e::RunWithoutTerminal("/bin/sh", {"-c", command}, dir_.string());
    ASSERT_EQ(run.status, ExitStatus::Code(0)) << command << "\n" << run.out << run.err;
  }
  // Makes the images of every kind the tools make, each holding a data file
  // in its root: their names.
  std::vector<std::string> MakeImages() const {
    e2e::WriteFile(dir_ / "menu.dat", testdata::LegalRandomFile(33) + "TAIL");
    Shell("mkfs.fat -C -F 12 f12.img 1440 && mkfs.fat -C -F 16 f16.img 32768 && "
          "mkfs.fat -C -F 32 -s 1 f32.img 40000 && truncate -s 16M disk.img && "
          "echo 'start=2048, type=6' | sfdisk -q disk.img && "
          "mkfs.fat --offset 2048 -F 16 disk.img 15360 && "
          "for i in f12.img f16.img f32.img; do mcopy -i $i menu.dat ::TNV_DATA.DAT; done && "
          "mcopy -i disk.img@@1M menu.dat ::TNV_DATA.DAT");
    return {"f12.img", "f16.img", "f32.img", "disk.img"};
  }
};

// A FAT image is a drive: IMAGE alone is its TNV_DATA.DAT, read by dump,
// check and load --dry-run as the same file in a folder; the editor and load
// refuse to write inside it (error 5), and every image stays byte for byte,
// with nothing made beside it.
TEST_F(DiskImageEndToEndTest, AFatImageIsReadAsADriveAndNeverWritten) {
  const std::vector<std::string> images = MakeImages();
  const std::vector<std::string> listing = DirectoryListing();
  const std::string dump = Run({"dump", "--all", "menu.dat"}).out;
  const std::string checked = Run({"check", "menu.dat"}).out;
  const std::string dry_run = Run({"load", "--dry-run", "menu.dat"}, "{\"system_title\": \"Changed\"}").out;
  for (const std::string& image : images) {
    SCOPED_TRACE(image);
    const std::string before = e2e::ReadFile(dir_ / image);
    for (const std::string& path : {image, image + "::tnv_data.dat", image + "::\\TNV_DATA.DAT"}) {
      SCOPED_TRACE(path);
      const e2e::PlainRun read = Run({"dump", "--all", path});
      EXPECT_EQ(read.status, ExitStatus::Code(0)) << read.err;
      EXPECT_EQ(read.out, dump);
    }
    const e2e::PlainRun check = Run({"check", image});
    EXPECT_EQ(check.status, ExitStatus::Code(1));  // the random names
    EXPECT_EQ(std::count(check.out.begin(), check.out.end(), '\n'),
              std::count(checked.begin(), checked.end(), '\n'));
    EXPECT_NE(check.out.find(image + "::TNV_DATA.DAT: entry 3: program file"), std::string::npos);
    const e2e::PlainRun dry = Run({"load", "--dry-run", image}, "{\"system_title\": \"Changed\"}");
    EXPECT_EQ(dry.out, dry_run) << dry.err;
    const e2e::PlainRun load = Run({"load", image}, "{\"pages\": 3}");
    EXPECT_EQ(load.status, ExitStatus::Code(5));
    EXPECT_EQ(load.err, "Runtime error 005 at 0001:0000.\ntnvedit: " + image +
                            "::TNV_DATA.DAT could not be opened for reading and writing: access "
                            "denied: a file inside a disk image is only read (dump, check); to "
                            "change it, copy it out of the image (mcopy) and back. Nothing was "
                            "changed.\n");
    e2e::PtyOptions options = Options();
    options.args = {image};
    options.separate_stderr = true;
    e2e::PtyTerminal editor(options);
    EXPECT_EQ(editor.WaitExit(), ExitStatus::Code(5));
    EXPECT_TRUE(e2e::ReadFile(dir_ / image) == before);
  }
  EXPECT_EQ(DirectoryListing(), listing);
  Shell("mdir -i f12.img ::TNV_DATA.DAT && fsck.fat -n f12.img");
  // On standard input an image is no data file either, whole or longer than is read.
  const e2e::PlainRun whole = Run({"dump", "-"}, e2e::ReadFile(dir_ / "f12.img"));
  EXPECT_EQ(whole.status, ExitStatus::Code(11));
  EXPECT_NE(whole.err.find("tnvedit: standard input could not be opened: invalid format: it is a "
                           "disk image of a FAT12 volume (1,474,560 bytes), not a data file. "
                           "Nothing was changed. Give the image as PATH"),
            std::string::npos) << whole.err;
  const e2e::PlainRun longer = Run({"check", "-"}, e2e::ReadFile(dir_ / "f16.img"));
  EXPECT_EQ(longer.status, ExitStatus::Code(11));
  EXPECT_NE(longer.err.find("a disk image of a FAT16 volume (more than 16,785,865 bytes)"),
            std::string::npos) << longer.err;
}

// A file in a subdirectory is found by its 8.3 names or its long names, in
// any case, the path parted by / or \; what is not there is error 2 or 3.
TEST_F(DiskImageEndToEndTest, AFileInsideIsFoundAsDosFindsIt) {
  MakeImages();
  Shell("mmd -i f32.img ::MENUS '::MENUS/Long Directory Name' && "
        "mcopy -i f32.img menu.dat '::MENUS/Long Directory Name/My Menu File.dat'");
  const std::string dump = Run({"dump", "menu.dat"}).out;
  for (const std::string inner : {"menus/long directory name/my menu file.dat",
                                  "\\MENUS\\LONGDI~1\\MYMENU~1.DAT", "Menus\\Long Directory Name/MYMENU~1.dat"}) {
    SCOPED_TRACE(inner);
    const e2e::PlainRun read = Run({"dump", "f32.img::" + inner});
    EXPECT_EQ(read.status, ExitStatus::Code(0)) << read.err;
    EXPECT_EQ(read.out, dump);
  }
  const e2e::PlainRun no_file = Run({"dump", "f32.img::MENUS/NONE.DAT"});
  EXPECT_EQ(no_file.status, ExitStatus::Code(2));
  EXPECT_EQ(no_file.err, "Runtime error 002 at 0001:0000.\ntnvedit: f32.img::MENUS/NONE.DAT could "
                         "not be read: the image holds no file \\MENUS\\NONE.DAT. Nothing was "
                         "changed.\n");
  EXPECT_EQ(Run({"dump", "f32.img::NONE/TNV_DATA.DAT"}).status, ExitStatus::Code(3));
  EXPECT_EQ(Run({"dump", "f32.img::MENUS"}).status, ExitStatus::Code(2));
}

// check --drive=IMAGE looks for each entry's program inside the image.
TEST_F(DiskImageEndToEndTest, CheckLooksForProgramsInsideTheImage) {
  MakeImages();
  e2e::WriteFile(dir_ / "wp.exe", "MZ");
  Shell("mmd -i f16.img ::APPS ::APPS/WP && mcopy -i f16.img wp.exe ::APPS/WP/WP.EXE");
  const std::string json = R"({"entries": [{"number": 1, "description": "Word",)"
                           R"( "program_path": "APPS\\WP", "program_file": "WP.EXE"},)"
                           R"( {"number": 2, "description": "Game",)"
                           R"( "program_path": "GAMES", "program_file": "GAME.EXE"}]})";
  e2e::WriteFile(dir_ / "menu.dat", testdata::DefaultsFile());
  ASSERT_EQ(Run({"load", "menu.dat"}, json).status, ExitStatus::Code(0));
  const e2e::PlainRun check = Run({"check", "--drive=f16.img", "menu.dat"});
  EXPECT_EQ(check.status, ExitStatus::Code(1));
  EXPECT_EQ(check.out.find("entry 1"), std::string::npos) << check.out;
  EXPECT_NE(check.out.find("entry 2"), std::string::npos) << check.out;
  const e2e::PlainRun refused = Run({"check", "--drive=menu.dat", "menu.dat"});
  EXPECT_EQ(refused.status, ExitStatus::Code(2));
  EXPECT_NE(refused.err.find("--drive=menu.dat: no such directory or FAT disk image"),
            std::string::npos);
}

// A damaged volume is an error 100 that says what is wrong and where: a
// loop in the file's chain (the FAT12 entry of cluster 3 made to lead back
// to cluster 2), a file longer than its chain.
TEST_F(DiskImageEndToEndTest, ADamagedVolumeIsError100WithWhereItIsDamaged) {
  MakeImages();
  std::string image = e2e::ReadFile(dir_ / "f12.img");
  std::string looped = image;
  looped[512 + 4] = static_cast<char>((looped[512 + 4] & 0x0F) | 0x20);
  looped[512 + 5] = 0;
  e2e::WriteFile(dir_ / "looped.img", looped);
  const e2e::PlainRun loop = Run({"dump", "looped.img"});
  EXPECT_EQ(loop.status, ExitStatus::Code(100));
  EXPECT_NE(loop.err.find("the FAT volume is damaged: the cluster chain of TNV_DATA.DAT loops at "
                          "cluster 2"), std::string::npos) << loop.err;
  std::string cut = image;
  cut[512 + 4] = static_cast<char>(cut[512 + 4] | 0xF0);  // cluster 3 ends the chain
  cut[512 + 5] = static_cast<char>(0xFF);
  e2e::WriteFile(dir_ / "cut.img", cut);
  const e2e::PlainRun shorter = Run({"check", "cut.img"});
  EXPECT_EQ(shorter.status, ExitStatus::Code(100));
  EXPECT_NE(shorter.err.find("TNV_DATA.DAT (8653 bytes) is longer than its cluster chain (1024 "
                             "bytes)"), std::string::npos) << shorter.err;
}

// An image of another kind is refused with error 11, naming what it is and
// how to convert it; the file is left as it was.
TEST_F(DiskImageEndToEndTest, AnImageOfAnotherKindIsRefusedWithItsConversion) {
  std::string qcow(65536, '\0');
  qcow.replace(0, 8, std::string("QFI\xfb\0\0\0\3", 8));
  e2e::WriteFile(dir_ / "drive.qcow2", qcow);
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"dump", "drive.qcow2"}, {"check", "drive.qcow2"}, {"load", "drive.qcow2"}}) {
    SCOPED_TRACE(args[0]);
    const e2e::PlainRun run = Run(args, "{}");
    EXPECT_EQ(run.status, ExitStatus::Code(11));
    EXPECT_TRUE(run.err.ends_with(
        "drive.qcow2 could not be opened: invalid format: it is a qcow2 disk image (65,536 "
        "bytes), not a data file. Nothing was changed. To reach the files on it, convert it to a "
        "raw image first: qemu-img convert -O raw drive.qcow2 drive.img\n")) << run.err;
  }
  EXPECT_TRUE(e2e::ReadFile(dir_ / "drive.qcow2") == qcow);
  const e2e::PlainRun piped = Run({"dump", "-"}, qcow);
  EXPECT_EQ(piped.status, ExitStatus::Code(11));
  EXPECT_NE(piped.err.find("standard input could not be opened: invalid format"),
            std::string::npos);
}

// A data file whose bytes happen to carry a boot signature, with a long
// tail, is a data file: it loads and saves as before.
TEST_F(DiskImageEndToEndTest, ADataFileWithABootSignatureAndALongTailStillLoads) {
  std::string file = testdata::DefaultsFile();
  file[510] = '\x55';
  file[511] = '\xAA';
  e2e::WriteFile(dir_ / "TNV_DATA.DAT", file + std::string(1474560 - file.size(), '\xF6'));
  const e2e::PlainRun load = Run({"load"}, "{\"pages\": 3}");
  EXPECT_EQ(load.status, ExitStatus::Code(0)) << load.err;
  EXPECT_EQ(fs::file_size(DataFile()), file.size());
}

}  // namespace
