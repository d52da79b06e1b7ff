// The host of platform/core/host.h on a browser page: no processes, signals
// or directories; one file, the one the page opened (page_file.h). The page
// keeps no recovery copies (a save hands the browser the whole new file at
// once), so it has no digest to make: Sha256Hex is not here.
#include "platform/core/host.h"

#include <algorithm>

#include "platform/core/dos_errors.h"
#include "platform/web/page.h"
#include "platform/web/page_file.h"

namespace platform {

namespace {

// The page has no drive of the shell to look in: every program is missing.
class NoDrive final : public Drive {
 public:
  DriveLookup Find(const std::vector<std::string>&) override { return DriveLookup::kMissing; }
};

BridgePageFile& OpenedFile() {
  static BridgePageFile file;
  return file;
}

}  // namespace

HelpText HostHelp() {
  return {"", "More: the page's own words beside the screen.\n"};
}

ClosedStreams OpenStandardStreams() { return {}; }

bool StandardInputIsTerminal() { return false; }

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
}

bool StartHost(bool, PaletteMode, std::string&) { return true; }

HostParts Host() {
  static PageKeys keys;
  static PageDosFiles files(OpenedFile());
  return {&keys, &files, PageEnd()};
}

void HoldStopSignals() {}

bool PathNamesDirectory(std::string_view) { return false; }

bool EndsInSeparator(std::string_view name) { return !name.empty() && name.back() == '/'; }

char DirectorySeparator(std::string_view) { return '/'; }

bool PathExists(std::string_view name) {
  return name == OpenedFile().Name() && OpenedFile().Bytes().has_value();
}

std::vector<std::string> DosNameEntries(std::string_view, std::string_view) { return {}; }

std::string ReadFileStart(std::string_view name, std::size_t most) {
  if (name != OpenedFile().Name()) return {};
  std::string bytes = OpenedFile().Bytes().value_or(std::string());
  if (bytes.size() > most) bytes.resize(most);
  return bytes;
}

std::string ReadFileEnd(std::string_view name, std::size_t most, std::uint64_t& size) {
  size = 0;
  if (name != OpenedFile().Name()) return {};
  const std::string bytes = OpenedFile().Bytes().value_or(std::string());
  size = bytes.size();
  return bytes.substr(bytes.size() - std::min(bytes.size(), most));
}

std::unique_ptr<ImageBytes> OpenImageBytes(std::string_view name, int& error, std::string& words) {
  if (name != OpenedFile().Name() || !OpenedFile().Bytes().has_value()) {
    words = "no such file";
    error = kFileNotFound;
    return nullptr;
  }
  return std::make_unique<MemoryImage>(*OpenedFile().Bytes());
}

std::unique_ptr<Drive> HostDrive(const std::string&) { return std::make_unique<NoDrive>(); }

// No iconv here: the tables the build read from the build machine's.
bool HostUpperHalf(int number, UpperHalf& upper) { return BuiltInUpperHalf(number, upper); }

}  // namespace platform
