// Disk images where a PATH is taken: recognised by their contents, never
// taken for a data file; a FAT image is a drive, and PATH may name a file
// inside it as mtools writes it (IMAGE::DIR/FILE, IMAGE::\DIR\FILE).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "data/file_failure.h"
#include "entry/command_line.h"
#include "entry/run_command.h"
#include "platform/core/drive.h"

namespace entry {

// Where `path` names a file inside a disk image (IMAGE::INNER where IMAGE is
// a file; or a FAT image alone: its TNV_DATA.DAT), `file` is set to it:
// its name the image's, its inner path, and shown as IMAGE::INNER.
void FindInImage(const std::string& path, DataFilePath& file);

// Ends the program where `file` cannot be what the command of `line` (or the
// editor) takes: a file of the host that is recognisably a disk image
// (error 11, never taken for a data file, nothing written), or a file inside
// an image given to the editor or load (error 5: files inside an image are
// only read). Returns for any other file, a missing one included.
void RefuseDiskImage(const CommandLine& line, const DataFilePath& file);

// Ends the program with error 11 where the input whose first bytes are
// `start` (`whole`: all of it) and whose size is `size` (`cut`: its reading
// stopped there, it has more) is a disk image.
void RefuseImageInput(const std::string& start, bool whole, std::uint64_t size, bool cut,
                      data::FileStep step);

// The first `most` bytes of the file inside the image that `file` names,
// and its size in `size`. A failure ends the program (at `step`).
std::string ReadInImage(const DataFilePath& file, std::uint64_t most, std::uint64_t& size,
                        data::FileStep step);

// The menu shell's drive as the FAT image `path`; nullptr with `error` in
// words where it is none.
std::unique_ptr<platform::Drive> ImageDrive(const std::string& path, std::string& error);

}  // namespace entry
