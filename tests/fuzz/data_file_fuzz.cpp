// Any bytes as TNV_DATA.DAT: load then save gives the first 8,649 bytes (a
// title length above 60 cut to 60), or the fatal report with the file untouched.
#include <cstdio>
#include <cstdlib>

#include "data/menu_data.h"
#include "tests/fakes.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "check failed: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fakes::FakePc pc;
  const std::vector<std::uint8_t> input(data, data + size);
  pc.files.files[data::kDataFileName] = input;
  try {
    data::LoadMenuData();
    data::SaveMenuData();
  } catch (const fakes::ProgramEnded& ended) {
    if (size >= data::kFileSize) Fail("a whole file was refused");
    if (ended.code != 100) Fail("a short file did not give error 100");
    if (pc.files.files[data::kDataFileName] != input) Fail("a refused file was changed");
    return 0;
  }
  if (size < data::kFileSize) Fail("a short file was accepted");
  std::vector<std::uint8_t> expected(input.begin(), input.begin() + data::kFileSize);
  if (expected[data::kRecordSize] > 60) expected[data::kRecordSize] = 60;
  if (pc.files.files[data::kDataFileName] != expected) Fail("load and save changed the file");
  return 0;
}
