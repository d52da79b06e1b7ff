// The file layer's contract: what the DOS file services do on every host,
// whatever its system. file_layer_test.cpp holds the cases and runs them on
// the fake (held_files_fake.h); each host's own tests run them on that host
// (INSTANTIATE_TEST_SUITE_P(Host, FileLayerContract, ...)).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <functional>
#include <iterator>
#include <ostream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/core/host.h"
#include "platform/core/pc.h"
#include "platform/core/recovery_copy.h"

namespace contract {

inline constexpr std::size_t kRecords = 93;  // in a data file

// Opens `name` for editing and reads its records, as the editor's load does:
// 0, or the first DOS error (2 where there is no file, after the check).
inline int Load(platform::DosFiles& files, const std::string& name, std::string* read = nullptr) {
  platform::FileHandle handle = 0;
  if (const int opened = files.OpenExisting(name, platform::OpenMode::kEdit, handle)) {
    return opened == platform::kFileNotFound ? files.CheckReplace(name) : opened;
  }
  if (const int checked = files.CheckReplace(name)) return checked;
  std::uint8_t record[platform::kRecordBytes];
  for (std::size_t k = 0; k < kRecords; ++k) {
    if (const int result = files.ReadRecord(handle, record)) return result;
    if (read != nullptr) read->append(reinterpret_cast<const char*>(record), sizeof record);
  }
  return files.Close(handle);
}

// Saves `bytes` (whole records) as the editor's save does: 0 or the DOS
// error of the first step that fails (the save then abandoned).
inline int Save(platform::DosFiles& files, const std::string& name, const std::string& bytes) {
  platform::FileHandle handle = 0;
  if (const int begun = files.BeginReplace(name, handle)) return begun;
  for (std::size_t at = 0; at < bytes.size(); at += platform::kRecordBytes) {
    const auto* record = reinterpret_cast<const std::uint8_t*>(bytes.data() + at);
    if (const int result = files.WriteRecord(handle, record)) {
      files.Abandon(handle);
      return result;
    }
  }
  return files.Close(handle);
}

// A host under the contract: its programs, and another program's hand on
// the directory they work in.
struct Host {
  const char* name;
  // A new program's file services (two stand for two programs).
  std::function<std::unique_ptr<platform::DosFiles>()> program;
  // Writes the file `name` as another program would.
  std::function<void(const std::string& name, const std::string& bytes)> put;
  // The bytes of the file `name`, or nothing where there is none.
  std::function<std::optional<std::string>(const std::string& name)> get;
  // The names in the directory, sorted.
  std::function<std::vector<std::string>()> names;
  // The name this host gives a save's new copy of `bytes` beside the data
  // file: marked whole (carrying their digest), or not yet.
  std::function<std::string(const std::string& bytes, bool whole)> copy_name;
  // A fresh, empty directory before each case; cleared after it.
  std::function<void()> set_up = [] {};
  std::function<void()> tear_down = [] {};
};

// A host as a case's parameter is shown: by its name.
inline void PrintTo(const Host& host, std::ostream* out) { *out << host.name; }

// The name a case takes from its host.
inline std::string HostName(const ::testing::TestParamInfo<Host>& info) { return info.param.name; }

class FileLayerContract : public ::testing::TestWithParam<Host> {
 protected:
  void SetUp() override { GetParam().set_up(); }
  void TearDown() override { GetParam().tear_down(); }
};

// A host on the real disk: a fresh directory under the system's temporary
// one, the current directory during each case; `program` makes its DosFiles.
inline Host DiskHost(const char* name,
                     std::function<std::unique_ptr<platform::DosFiles>()> program) {
  namespace fs = std::filesystem;
  struct Place {
    fs::path old_dir;
    fs::path dir;
  };
  auto place = std::make_shared<Place>();
  Host host;
  host.name = name;
  host.program = std::move(program);
  host.put = [](const std::string& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  };
  host.get = [](const std::string& file) -> std::optional<std::string> {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  host.names = [] {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(".")) {
      found.push_back(entry.path().filename().string());
    }
    std::sort(found.begin(), found.end());
    return found;
  };
  host.copy_name = [](const std::string& bytes, bool whole) {
    return whole ? platform::WholeCopyName("TNV_DATA.DAT", "Zq81mRt0Xw4c", platform::Sha256Hex(bytes))
                 : std::string(".TNV_DATA.DAT.Zq81mRt0Xw4c.new");
  };
  host.set_up = [place] {
    place->old_dir = fs::current_path();
    std::random_device random;
    place->dir = fs::temp_directory_path() / ("tnvedit-contract-" + std::to_string(random()));
    fs::create_directory(place->dir);
    fs::current_path(place->dir);
  };
  host.tear_down = [place] {
    fs::current_path(place->old_dir);
    std::error_code ignored;
    fs::remove_all(place->dir, ignored);
  };
  return host;
}

}  // namespace contract
